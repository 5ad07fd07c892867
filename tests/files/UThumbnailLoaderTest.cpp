#include "files/UThumbnailLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <zlib.h>

#include "algorithms/UPngWriter.h"
#include "files/UAsepriteWriter.h"
#include "files/UProjectFile.h"
#include "model/UCoreTypes.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "operations/UPaletteFiles.h"
#include "ProjectTestUtils.h"

namespace qm {
namespace {

using test::TScratchFolder;

TProjectEntry EntryOf(const std::string& APath)
{
    TProjectEntry entry;
    entry.Path = APath;
    entry.Name = std::filesystem::path(APath).filename().string();
    EXPECT_TRUE(EntryKindFromFile(entry.Name, entry.Kind)) << APath;
    entry.Size = static_cast<int64_t>(std::filesystem::file_size(APath));
    return entry;
}

std::string WritePng(const std::string& APath, int32_t AWidth, int32_t AHeight, TAlphaColor AColor)
{
    std::vector<TAlphaColor> pixels(static_cast<size_t>(AWidth * AHeight), AColor);
    std::ofstream out(APath, std::ios::binary);
    WritePngRgba(out, AWidth, AHeight, pixels);
    return APath;
}

// A grey PNG of one bit per pixel, all black: small on disk however large.
std::string OneBitPng(uint32_t AWidth, uint32_t AHeight)
{
    const auto be = [](uint32_t AValue) {
        return std::string{static_cast<char>(AValue >> 24), static_cast<char>(AValue >> 16), static_cast<char>(AValue >> 8),
                           static_cast<char>(AValue)};
    };
    const auto chunk = [&](const std::string& AType, const std::string& AData) {
        const std::string body = AType + AData;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        return be(static_cast<uint32_t>(AData.size())) + body + be(static_cast<uint32_t>(crc));
    };
    const std::string raw(static_cast<size_t>(AHeight) * (1 + (AWidth + 7) / 8), '\0');
    std::string packed(compressBound(raw.size()), '\0');
    uLongf packedSize = packed.size();
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
    packed.resize(packedSize);
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", be(AWidth) + be(AHeight) + std::string("\x01\0\0\0\0", 5)) +
           chunk("IDAT", packed) + chunk("IEND", "");
}

std::unique_ptr<TSpriteDocument> RedSquare()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 8);
    document->Palette().Add(0xFFFF0000u, "red");
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) document->Cel(0, 0).SetPixel(x, y, 1);
    return document;
}

TEST(ThumbnailLoader, RendersEachKindFittedTo64)
{
    TScratchFolder folder;
    SaveProjectFile(*RedSquare(), folder / "hero.quillmere");
    SaveAsepriteFile(*RedSquare(), folder / "hero.aseprite");
    WritePng(folder / "wide.png", 200, 100, 0xFF00FF00u);
    TPalette palette;
    for (int i = 0; i < 9; ++i) palette.Add(0xFF0000FFu, "");
    SavePaletteFile(folder / "ramp.gpl", palette, {});
    SavePaletteFile(folder / "ramp.hex", palette, {});
    const struct {
        const char* Name;
        int32_t Width, Height;
        TAlphaColor Corner;
    } cases[] = {{"hero.quillmere", 64, 32, 0xFFFF0000u},
                 {"hero.aseprite", 64, 32, 0xFFFF0000u},
                 {"wide.png", 64, 32, 0xFF00FF00u},
                 {"ramp.gpl", 64, 16, 0xFF0000FFu},
                 {"ramp.hex", 64, 16, 0xFF0000FFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRgbaImage image = RenderThumbnail(EntryOf(folder / c.Name), 64);
        EXPECT_EQ(image.Width, c.Width);
        EXPECT_EQ(image.Height, c.Height);
        EXPECT_EQ(image.GetPixel(0, 0), c.Corner);
    }
}

// The thumbnail as nearest neighbour defines it, pixel by pixel from the source: shrunk by the
// factor that fits the longer side, sampling at the centres of the thumbnail's pixels, or
// enlarged by the largest whole factor that fits.
TRgbaImage NearestThumbnail(const TRgbaImage& ASource, int32_t AMaxSize)
{
    const int32_t w = ASource.Width, h = ASource.Height;
    if (w > AMaxSize || h > AMaxSize) {
        const double f = std::min(static_cast<double>(AMaxSize) / w, static_cast<double>(AMaxSize) / h);
        TRgbaImage result(std::max(1, RoundHalfEven(w * f)), std::max(1, RoundHalfEven(h * f)));
        for (int32_t y = 0; y < result.Height; ++y)
            for (int32_t x = 0; x < result.Width; ++x)
                result.Row(y)[x] = ASource.GetPixel(std::min(w - 1, static_cast<int32_t>((x + 0.5) / f)),
                                                    std::min(h - 1, static_cast<int32_t>((y + 0.5) / f)));
        return result;
    }
    const int32_t k = std::max(1, std::min(AMaxSize / w, AMaxSize / h));
    TRgbaImage result(w * k, h * k);
    for (int32_t y = 0; y < result.Height; ++y)
        for (int32_t x = 0; x < result.Width; ++x) result.Row(y)[x] = ASource.GetPixel(x / k, y / k);
    return result;
}

TEST(ThumbnailLoader, PictureThumbnailsAreTheNearestNeighboursOfEveryPixel)
{
    // Smaller than, equal to and larger than the thumbnail, odd aspect ratios; RGBA with
    // translucent and fully transparent pixels, and indexed with a transparent entry.
    const struct {
        int32_t Width, Height;
    } sizes[] = {{1, 1}, {5, 3}, {16, 16}, {33, 21}, {48, 48}, {64, 64}, {65, 64}, {64, 65},
                 {100, 7}, {7, 100}, {130, 30}, {200, 200}, {1000, 3}};
    TScratchFolder folder;
    for (const auto& size : sizes) {
        for (const bool indexed : {false, true}) {
            SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height) + (indexed ? " indexed" : " rgba"));
            TRgbaImage source(size.Width, size.Height);
            std::vector<uint8_t> indices(source.Pixels.size());
            std::vector<TAlphaColor> palette;
            for (uint32_t i = 0; i < 200; ++i) palette.push_back(i == 0 ? 0u : (0x30u + i) << 24 | i * 0x010305u);
            for (int32_t y = 0; y < size.Height; ++y)
                for (int32_t x = 0; x < size.Width; ++x) {
                    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(size.Width) + static_cast<size_t>(x);
                    indices[at] = static_cast<uint8_t>((x * 7 + y * 13) % 200);
                    source.Pixels[at] = indexed ? palette[indices[at]]
                                                : static_cast<TAlphaColor>((x * 37 + y) % 256) << 24 | static_cast<TAlphaColor>(x * 2654435761u + y * 40503u) >> 8;
                }
            const std::string path = folder / (std::to_string(size.Width) + "x" + std::to_string(size.Height) + (indexed ? "i" : "") + ".png");
            {
                std::ofstream out(path, std::ios::binary);
                if (indexed) WritePngIndexed(out, size.Width, size.Height, indices, palette);
                else WritePngRgba(out, size.Width, size.Height, source.Pixels);
            }
            const TRgbaImage expected = NearestThumbnail(source, 64);
            const TRgbaImage thumbnail = RenderThumbnail(EntryOf(path), 64);
            EXPECT_EQ(thumbnail.Width, expected.Width);
            EXPECT_EQ(thumbnail.Height, expected.Height);
            EXPECT_TRUE(thumbnail.Pixels == expected.Pixels);
        }
    }
}

TEST(ThumbnailLoader, DamagedEmptyHugeAndOddFilesRaiseInsteadOfRendering)
{
    TScratchFolder folder;
    test::WriteWholeFile(folder / "empty.gpl", "GIMP Palette\nName: none\n#\n");
    test::WriteWholeFile(folder / "broken.png", "\x89PNG\r\n\x1a\n garbage");
    test::WriteWholeFile(folder / "broken.quillmere", "{\"format\": ");
    test::WriteWholeFile(folder / "broken.aseprite", std::string(200, '\x01'));
    // A PNG whose header claims 30000 x 30000 pixels with no data behind them.
    std::string header = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\rIHDR", 8) + std::string("\0\0\x75\x30\0\0\x75\x30", 8) +
                         std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
    test::WriteWholeFile(folder / "claims.png", header);
    // A well-formed picture of 4100 x 4100 pixels (a few kilobytes, one bit per pixel), which
    // would decode to 64 MiB just for a stamp-sized preview.
    test::WriteWholeFile(folder / "large.png", OneBitPng(4100, 4100));
    // A well-formed picture followed by more bytes than a preview may read (sparse: no disk).
    const std::string huge = WritePng(folder / "huge.png", 4, 4, 0xFF000000u);
    ASSERT_EQ(::truncate(huge.c_str(), kMaxThumbnailFileBytes + 1), 0);
    const std::string hugeProject = folder / "huge.quillmere";
    test::WriteWholeFile(hugeProject, "{");
    ASSERT_EQ(::truncate(hugeProject.c_str(), kMaxThumbnailFileBytes + 1), 0);
    for (const char* name : {"empty.gpl", "broken.png", "broken.quillmere", "broken.aseprite", "claims.png", "large.png",
                             "huge.png", "huge.quillmere"}) {
        SCOPED_TRACE(name);
        EXPECT_ANY_THROW(RenderThumbnail(EntryOf(folder / name), 64));
    }
    TProjectEntry gone{"gone.png", folder / "gone.png", TProjectEntryKind::Image, 5, 1};
    EXPECT_ANY_THROW(RenderThumbnail(gone, 64));
    TProjectEntry sub{"sub", folder.Path, TProjectEntryKind::Folder, 0, 0};
    EXPECT_ANY_THROW(RenderThumbnail(sub, 64));
}

// The window's queue of pending calls as the tests see it: calls wait until the test runs them.
struct TCallQueue {
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::function<void()>> Calls;
    void Post(std::function<void()> ACall)
    {
        {
            std::lock_guard lock(Lock);
            Calls.push_back(std::move(ACall));
        }
        Changed.notify_all();
    }
    void WaitFor(size_t ACount)
    {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [&] { return Calls.size() >= ACount; });
    }
    void RunAll()
    {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(Lock);
            calls.swap(Calls);
        }
        for (auto& call : calls) call();
    }
    size_t Count()
    {
        std::lock_guard lock(Lock);
        return Calls.size();
    }
    // Runs the calls as they come, as the window does, until ADone holds after a run.
    template <typename TDone> void RunUntil(const TDone& ADone)
    {
        do {
            WaitFor(1);
            RunAll();
        } while (!ADone());
    }
    // False when fewer than ACount calls came within ALimit.
    bool WaitFor(size_t ACount, std::chrono::seconds ALimit)
    {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, ALimit, [&] { return Calls.size() >= ACount; });
    }
};

// A regular file whose opening for reading waits: it is under a write lease of this process,
// which an open breaks and waits out (as an open of a pipe without a writer would wait).
class TLeasedFile {
public:
    explicit TLeasedFile(const std::string& APath) : FSavedSignal(std::signal(SIGIO, SIG_IGN))
    {
        FFd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC);
        Held = FFd >= 0 && ::fcntl(FFd, F_SETLEASE, F_WRLCK) == 0;
    }
    ~TLeasedFile()
    {
        Release();
        if (FFd >= 0) ::close(FFd);
        std::signal(SIGIO, FSavedSignal);
    }
    void Release()
    {
        if (Held) ::fcntl(FFd, F_SETLEASE, F_UNLCK);
        Held = false;
    }
    bool Held = false;

private:
    void (*FSavedSignal)(int);
    int FFd = -1;
};

// A link is listed because it leads to a file inside the project folder; pointed at a file
// outside after the listing, the reader refuses it instead of reading the outside file, and a
// link pointed back inside is read again.
TEST(ThumbnailLoader, ALinkRetargetedOutsideTheFolderAfterTheListingIsNotRead)
{
    TScratchFolder scratch;
    const std::filesystem::path project = std::filesystem::path(scratch.Path) / "project";
    std::filesystem::create_directories(project / "inner");
    const std::string inside = WritePng((project / "inner" / "inside.png").string(), 2, 2, 0xFF00FF00u);
    const std::string outside = WritePng(scratch / "outside.png", 2, 2, 0xFFFF0000u);
    const std::filesystem::path link = project / "link.png";
    std::filesystem::create_symlink(inside, link);
    const std::vector<TProjectEntry> listed = ListProjectFolder(project.string());
    const auto found = std::find_if(listed.begin(), listed.end(), [](const TProjectEntry& AEntry) { return AEntry.Name == "link.png"; });
    ASSERT_NE(found, listed.end()) << "a link inside the folder is listed";
    const TProjectEntry entry = *found;
    EXPECT_EQ(RenderThumbnail(entry, 4).GetPixel(0, 0), 0xFF00FF00u);

    std::filesystem::remove(link);
    std::filesystem::create_symlink(outside, link);
    EXPECT_ANY_THROW(RenderThumbnail(entry, 4)) << "the outside file is not read";
    // A relative link that climbs out through ".." is refused the same way.
    std::filesystem::remove(link);
    std::filesystem::create_symlink("../outside.png", link);
    EXPECT_ANY_THROW(RenderThumbnail(entry, 4));

    std::filesystem::remove(link);
    std::filesystem::create_symlink("inner/inside.png", link);
    EXPECT_EQ(RenderThumbnail(entry, 4).GetPixel(0, 0), 0xFF00FF00u);
}

TEST(ThumbnailLoader, DeliversOnTheWindowThreadWithFailuresAsPlaceholders)
{
    TScratchFolder folder;
    const TProjectEntry good = EntryOf(WritePng(folder / "good.png", 8, 8, 0xFF112233u));
    test::WriteWholeFile(folder / "bad.png", "not a png at all");
    const TProjectEntry bad = EntryOf(folder / "bad.png");
    TProjectEntry sub{"sub", folder.Path, TProjectEntryKind::Folder, 0, 0};
    TCallQueue queue;
    std::vector<std::tuple<std::string, int32_t, bool>> received;
    {
        TThumbnailLoader loader(
            64, [&](const std::string& AKey, const TRgbaImage& AImage, bool AOk) { received.emplace_back(AKey, AImage.Width, AOk); },
            [&](std::function<void()> ACall) { queue.Post(std::move(ACall)); });
        loader.Request({sub, bad, good});
        queue.WaitFor(1);
        EXPECT_TRUE(received.empty());  // nothing arrives behind the window's back
        queue.RunUntil([&] { return received.size() >= 2; });
    }
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], std::make_tuple(bad.Key(), 1, false));
    EXPECT_EQ(received[1], std::make_tuple(good.Key(), 64, true));
}

TEST(ThumbnailLoader, AFileWhoseOpeningWouldWaitIsSkippedAtOnce)
{
    // The worker opens a file without waiting for it and checks what it opened: a file that
    // changed into something whose opening waits keeps its icon instead of holding the worker
    // (and whoever joins it: the panel being hidden, the window being closed).
    TScratchFolder folder;
    const TProjectEntry entry = EntryOf(WritePng(folder / "held.png", 4, 4, 0xFF000000u));
    TLeasedFile lease(entry.Path);
    if (!lease.Held) GTEST_SKIP() << "this file system gives no leases";
    TCallQueue queue;
    std::vector<bool> received;
    {
        TThumbnailLoader loader(
            64, [&](const std::string&, const TRgbaImage&, bool AOk) { received.push_back(AOk); },
            [&](std::function<void()> ACall) { queue.Post(std::move(ACall)); });
        loader.Request({entry});
        EXPECT_TRUE(queue.WaitFor(1, std::chrono::seconds(20))) << "the worker waits on the file";
        lease.Release();  // lets a waiting worker go, so the loader can be joined
        queue.WaitFor(1);
        queue.RunAll();
    }
    EXPECT_EQ(received, std::vector<bool>{false});
}

TEST(ThumbnailLoader, ANewRequestDropsTheUnstartedWork)
{
    TScratchFolder folder;
    std::vector<TProjectEntry> entries;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) entries.push_back(EntryOf(WritePng(folder / name, 4, 4, 0xFF000000u)));
    // The first delivery holds the worker until the second request is in.
    std::mutex lock;
    std::condition_variable changed;
    bool posted = false, released = false;
    TCallQueue queue;
    std::vector<std::string> keys;
    {
        TThumbnailLoader loader(
            64, [&](const std::string& AKey, const TRgbaImage&, bool) { keys.push_back(AKey); },
            [&](std::function<void()> ACall) {
                std::unique_lock hold(lock);
                if (!posted) {
                    posted = true;
                    changed.notify_all();
                    changed.wait(hold, [&] { return released; });
                }
                queue.Post(std::move(ACall));
            });
        loader.Request({entries[0], entries[1]});
        {
            std::unique_lock hold(lock);
            changed.wait(hold, [&] { return posted; });
        }
        loader.Request({entries[2], entries[3]});
        {
            std::lock_guard hold(lock);
            released = true;
        }
        changed.notify_all();
        queue.RunUntil([&] { return keys.size() >= 3; });
    }
    EXPECT_EQ(keys, (std::vector<std::string>{entries[0].Key(), entries[2].Key(), entries[3].Key()}));
}

TEST(ThumbnailLoader, ResultsReadyWhileTheWindowIsBusyArriveInOneCall)
{
    // While the window has not yet run the call that the first result queued, the results that
    // follow join it instead of queueing calls (and waking the window) of their own.
    TScratchFolder folder;
    std::vector<TProjectEntry> entries;
    for (int i = 0; i < 10; ++i) entries.push_back(EntryOf(WritePng(folder / ("p" + std::to_string(i) + ".png"), 8, 8, 0xFF000000u)));
    // The worker's closing of each file is seen through inotify; the window stays busy until
    // the last one is closed.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.Path.c_str(), IN_CLOSE_NOWRITE), 0);
    TCallQueue queue;
    std::vector<std::string> keys;
    size_t calls = 0;
    {
        TThumbnailLoader loader(
            64, [&](const std::string& AKey, const TRgbaImage&, bool) { keys.push_back(AKey); },
            [&](std::function<void()> ACall) {
                ++calls;  // only the worker posts
                queue.Post(std::move(ACall));
            });
        loader.Request(entries);
        for (bool last = false; !last;) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            ASSERT_GT(got, 0);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name) == "p9.png") last = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        // The last result may come after the first call took the others, in a call of its own.
        queue.RunUntil([&] { return keys.size() >= entries.size(); });
    }
    ::close(watch);
    ASSERT_EQ(keys.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(keys[i], entries[i].Key());
    EXPECT_LE(calls, 2u);
}

TEST(ThumbnailLoader, NothingArrivesAfterTheLoaderIsGone)
{
    TScratchFolder folder;
    std::vector<TProjectEntry> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(EntryOf(WritePng(folder / ("p" + std::to_string(i) + ".png"), 32, 32, 0xFF000000u)));
    TCallQueue queue;
    int received = 0;
    auto loader = std::make_unique<TThumbnailLoader>(
        64, [&](const std::string&, const TRgbaImage&, bool) { ++received; },
        [&](std::function<void()> ACall) { queue.Post(std::move(ACall)); });
    loader->Request(entries);
    queue.WaitFor(1);
    loader.reset();  // returns once the worker has ended
    const size_t pending = queue.Count();
    EXPECT_GE(pending, 1u);
    queue.RunAll();
    EXPECT_EQ(received, 0);
    EXPECT_EQ(queue.Count(), 0u);
}

} // namespace
} // namespace qm
