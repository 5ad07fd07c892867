#include "files/UThumbnailLoader.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <span>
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

// The entry's file opened for reading through one descriptor that is checked itself: the open
// neither blocks (a pipe swapped in since the folder was listed) nor follows a link. A link
// listed in the folder is opened at the path it leads to, the same way, and kept only when the
// file actually opened lies inside the entry's folder: the link may have been pointed elsewhere
// since the listing, even between resolving it and opening it, so the check is made on the
// open descriptor's own path.
int OpenEntry(const std::string& APath)
{
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    const int fd = ::open(APath.c_str(), kFlags);
    if (fd >= 0 || errno != ELOOP) return fd;
    const auto realPath = [](const std::string& APathOf) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(APathOf.c_str(), nullptr), &std::free);
        return resolved ? std::string(resolved.get()) : std::string();
    };
    const std::string target = realPath(APath);
    if (target.empty()) return -1;
    const int linked = ::open(target.c_str(), kFlags);
    if (linked < 0) return -1;
    const std::string opened = realPath("/proc/self/fd/" + std::to_string(linked));
    const std::string folder = realPath(std::filesystem::path(APath).parent_path().string());
    if (opened.empty() || folder.empty() || !IsPathInsideFolder(opened, folder)) {
        ::close(linked);
        errno = EACCES;
        return -1;
    }
    return linked;
}

// The bytes of the entry's file, when it is a regular file no larger than the limit. As many
// bytes are read as fstat reports, with no further read to find the end: whatever is written
// to the file meanwhile makes a later version of it (listed with another size), and the read
// stays within the limit whatever happens.
std::string ReadEntryBytes(const std::string& APath)
{
    struct TDescriptor {
        int Fd;
        ~TDescriptor()
        {
            if (Fd >= 0) ::close(Fd);
        }
    } const file{OpenEntry(APath)};
    const int fd = file.Fd;
    if (fd < 0) throw std::runtime_error("unreadable");
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw std::runtime_error("unreadable");
    if (!S_ISREG(info.st_mode)) throw std::runtime_error("not a regular file");
    if (info.st_size > kMaxThumbnailFileBytes) throw std::runtime_error("file too large");
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::runtime_error("unreadable");
        if (got == 0) break;  // cut short since fstat
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

std::span<const uint8_t> BytesOf(const std::string& AText)
{
    return {reinterpret_cast<const uint8_t*>(AText.data()), AText.size()};
}

// A PNG whose header declares a very large picture is refused before it is decoded.
void CheckPngSize(std::span<const uint8_t> ABytes)
{
    uint32_t width = 0, height = 0;
    if (!ReadPngHeaderSize(ABytes, width, height)) return;  // the reader says why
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
        return DocumentThumbnail(*ReadAsepriteBytes(BytesOf(bytes), BaseFileName(AEntry.Path), notes), AMaxSize);
    }
    case TProjectEntryKind::Image:
        CheckPngSize(BytesOf(bytes));
        return FitThumbnail(ReadPngBytes(BytesOf(bytes)), AMaxSize);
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
    // Deliveries already queued on the window's thread find the outbox closed.
    FOutbox->Open = false;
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

void TThumbnailLoader::Deliver(std::string AKey, TRgbaImage AImage, bool AOk)
{
    {
        std::lock_guard lock(FOutbox->Lock);
        FOutbox->Results.push_back({std::move(AKey), std::move(AImage), AOk});
        // The call already queued takes this result along when the window runs it.
        if (FOutbox->CallQueued) return;
        FOutbox->CallQueued = true;
    }
    FPoster([outbox = FOutbox, onReady = FOnReady] {
        std::vector<TResult> results;
        {
            std::lock_guard lock(outbox->Lock);
            results.swap(outbox->Results);
            outbox->CallQueued = false;
        }
        // A receiver may end the loader while it takes the results: the rest are dropped.
        for (const TResult& result : results)
            if (outbox->Open && onReady) onReady(result.Key, result.Image, result.Ok);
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
