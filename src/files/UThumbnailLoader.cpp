#include "files/UThumbnailLoader.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "algorithms/UCompositor.h"
#include "algorithms/UPngReader.h"
#include "files/UAsepriteReader.h"
#include "files/UImageImport.h"
#include "files/UProjectFile.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "operations/UPaletteFiles.h"

namespace qm {

namespace {

// The worker looks at its stop flag at least this often while idle.
constexpr auto kIdleWait = std::chrono::milliseconds(500);

// The bytes of the entry's file, read through one descriptor that is checked itself: the open
// neither blocks (a pipe swapped in since the folder was listed) nor follows a link, and only a
// regular file no larger than the limit is read. A link listed in the folder is read at the
// path it leads to, which is opened the same way.
std::string ReadEntryBytes(const std::string& APath)
{
    std::string path = APath;
    struct stat own {};
    if (::lstat(APath.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> target(::realpath(APath.c_str(), nullptr), &std::free);
        if (!target) throw std::runtime_error("unreadable");
        path = target.get();
    }
    struct TDescriptor {
        int Fd;
        ~TDescriptor()
        {
            if (Fd >= 0) ::close(Fd);
        }
    } const file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY)};
    const int fd = file.Fd;
    if (fd < 0) throw std::runtime_error("unreadable");
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw std::runtime_error("unreadable");
    if (!S_ISREG(info.st_mode)) throw std::runtime_error("not a regular file");
    if (info.st_size > kMaxThumbnailFileBytes) throw std::runtime_error("file too large");
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::runtime_error("unreadable");
        if (got == 0) return bytes;
        // The file may grow after the check; what is read stays within the limit all the same.
        if (static_cast<int64_t>(bytes.size()) + got > kMaxThumbnailFileBytes) throw std::runtime_error("file too large");
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

// A PNG whose header declares a very large picture is refused before it is decoded.
void CheckPngSize(const std::string& ABytes)
{
    std::istringstream in(ABytes);
    uint32_t width = 0, height = 0;
    if (!ReadPngHeaderSize(in, width, height)) return;  // the reader says why
    if (static_cast<int64_t>(width) * static_cast<int64_t>(height) > kMaxThumbnailPixels)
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
    std::string bytes = ReadEntryBytes(AEntry.Path);
    switch (AEntry.Kind) {
    case TProjectEntryKind::Project: return DocumentThumbnail(*LoadProjectText(bytes, std::filesystem::path(AEntry.Path).parent_path().string()), AMaxSize);
    case TProjectEntryKind::Aseprite: {
        std::vector<TAsepriteNote> notes;
        const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return DocumentThumbnail(*ReadAsepriteBytes(data, BaseFileName(AEntry.Path), notes), AMaxSize);
    }
    case TProjectEntryKind::Image: {
        CheckPngSize(bytes);
        std::istringstream in(std::move(bytes));
        return FitThumbnail(ReadPng(in), AMaxSize);
    }
    case TProjectEntryKind::Palette: {
        TPalette palette;
        TPaletteMeta meta;
        LoadPaletteBytes(std::move(bytes), AEntry.Path, palette, meta);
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
