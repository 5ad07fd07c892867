#include "files/UThumbnailLoader.h"

#include <array>
#include <chrono>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>

#include "algorithms/UCompositor.h"
#include "algorithms/UPngReader.h"
#include "files/UAsepriteReader.h"
#include "files/UProjectFile.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "operations/UPaletteFiles.h"

namespace qm {

namespace {

// The worker looks at its stop flag at least this often while idle.
constexpr auto kIdleWait = std::chrono::milliseconds(500);

// Refuses what should not be read for a picture the size of a stamp: anything but a regular
// file, and files too large to read in passing.
void CheckReadable(const std::string& APath)
{
    struct stat info {};
    if (::stat(APath.c_str(), &info) != 0) throw std::runtime_error("unreadable");
    if (!S_ISREG(info.st_mode)) throw std::runtime_error("not a regular file");
    if (info.st_size > kMaxThumbnailFileBytes) throw std::runtime_error("file too large");
}

// A PNG whose header declares a very large picture is refused before it is decoded.
void CheckPngSize(const std::string& APath)
{
    std::ifstream in(APath, std::ios::binary);
    std::array<unsigned char, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return;  // the reader says why
    const auto word = [&](size_t AAt) {
        return (static_cast<uint32_t>(head[AAt]) << 24) | (static_cast<uint32_t>(head[AAt + 1]) << 16) |
               (static_cast<uint32_t>(head[AAt + 2]) << 8) | static_cast<uint32_t>(head[AAt + 3]);
    };
    if (static_cast<int64_t>(word(16)) * static_cast<int64_t>(word(20)) > kMaxThumbnailPixels)
        throw std::runtime_error("picture too large");
}

TRgbaImage DocumentThumbnail(const TSpriteDocument& ADocument, int32_t AMaxSize)
{
    return FitThumbnail(RenderFrame(ADocument, 0), AMaxSize);
}

} // namespace

TRgbaImage RenderThumbnail(const TProjectEntry& AEntry, int32_t AMaxSize)
{
    if (AEntry.Kind == TProjectEntryKind::Folder) throw std::logic_error("folder");
    CheckReadable(AEntry.Path);
    switch (AEntry.Kind) {
    case TProjectEntryKind::Project: return DocumentThumbnail(*LoadProjectFile(AEntry.Path), AMaxSize);
    case TProjectEntryKind::Aseprite: {
        std::vector<TAsepriteNote> notes;
        return DocumentThumbnail(*LoadAsepriteFile(AEntry.Path, notes), AMaxSize);
    }
    case TProjectEntryKind::Image:
        CheckPngSize(AEntry.Path);
        return FitThumbnail(LoadPngFile(AEntry.Path), AMaxSize);
    case TProjectEntryKind::Palette: {
        TPalette palette;
        TPaletteMeta meta;
        LoadPaletteFile(AEntry.Path, palette, meta);
        if (palette.Count() == 0) throw std::logic_error("empty palette");
        return FitThumbnail(PaletteSwatchImage(palette), AMaxSize);
    }
    case TProjectEntryKind::Folder: break;
    }
    throw std::logic_error("folder");
}

TThumbnailLoader::TThumbnailLoader(int32_t AMaxSize, TThumbnailReady AOnReady, TThumbnailPoster APoster)
    : FMaxSize(AMaxSize), FOnReady(std::move(AOnReady)), FPoster(std::move(APoster)), FThread([this] { Run(); })
{
}

TThumbnailLoader::~TThumbnailLoader()
{
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FWake = true;
    }
    FWakeSignal.notify_all();
    if (FThread.joinable()) FThread.join();
    // Deliveries already queued on the window's thread find the gate closed.
    FGate->Open = false;
}

void TThumbnailLoader::Request(const std::vector<TProjectEntry>& AEntries)
{
    {
        std::lock_guard lock(FLock);
        FQueue.clear();
        for (const TProjectEntry& entry : AEntries)
            if (entry.Kind != TProjectEntryKind::Folder) FQueue.push_back(entry);
        FWake = true;
    }
    FWakeSignal.notify_all();
}

bool TThumbnailLoader::TakeNext(TProjectEntry& AEntry)
{
    std::lock_guard lock(FLock);
    if (FQueue.empty()) return false;
    AEntry = std::move(FQueue.front());
    FQueue.pop_front();
    return true;
}

void TThumbnailLoader::Deliver(const std::string& AKey, TRgbaImage AImage, bool AOk)
{
    FPoster([gate = FGate, onReady = FOnReady, key = AKey, image = std::move(AImage), AOk] {
        if (gate->Open && onReady) onReady(key, image, AOk);
    });
}

void TThumbnailLoader::Run()
{
    for (;;) {
        {
            std::lock_guard lock(FLock);
            if (FStopping) return;
        }
        TProjectEntry entry;
        if (!TakeNext(entry)) {
            std::unique_lock lock(FLock);
            FWakeSignal.wait_for(lock, kIdleWait, [this] { return FWake; });
            FWake = false;
            continue;
        }
        TRgbaImage image;
        bool ok = true;
        try {
            image = RenderThumbnail(entry, FMaxSize);
        } catch (...) {
            image = TRgbaImage(1, 1);
            ok = false;
        }
        {
            std::lock_guard lock(FLock);
            if (FStopping) return;
        }
        Deliver(entry.Key(), std::move(image), ok);
    }
}

} // namespace qm
