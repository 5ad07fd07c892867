#pragma once
// Thumbnails of the project panel's files, rendered on a worker thread of their own so that the
// window never waits for a file to be read. Results reach the window's thread through a poster
// the window gives (its queue of pending calls); the loader never touches the receiver itself.
// One queued call carries every result that is ready when the window runs it, so a folder of
// small pictures does not post (and wake the window) once per file.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "views/core/UProjectFolder.h"

namespace qm {

// Files above this size are never read for a thumbnail: they keep their kind icon.
inline constexpr int64_t kMaxThumbnailFileBytes = 64ll * 1024 * 1024;
// PNG pictures whose header declares more pixels than this keep their kind icon too.
inline constexpr int64_t kMaxThumbnailPixels = 4096ll * 4096;

// The thumbnail of one entry, at most AMaxSize on each side: frame 0 of a project or Aseprite
// file, a PNG picture, or the swatches of a palette file. Throws on any failure (unreadable,
// damaged, of a newer format, too large, an empty palette, a folder). Every object it makes is
// its own, so it runs on any thread.
TRgbaImage RenderThumbnail(const TProjectEntry& AEntry, int32_t AMaxSize);

// Receives one result on the window's thread; AOk false comes with a 1 x 1 transparent picture.
using TThumbnailReady = std::function<void(const std::string& AKey, const TRgbaImage& AImage, bool AOk)>;
// Queues a call onto the window's thread and returns at once.
using TThumbnailPoster = std::function<void(std::function<void()> ACall)>;

class TThumbnailLoader {
public:
    // Starts the worker at once.
    TThumbnailLoader(int32_t AMaxSize, TThumbnailReady AOnReady, TThumbnailPoster APoster);
    // Stops and joins the worker (a render in progress finishes first); calls it posted and the
    // window has not run yet do nothing afterwards.
    ~TThumbnailLoader();
    TThumbnailLoader(const TThumbnailLoader&) = delete;
    TThumbnailLoader& operator=(const TThumbnailLoader&) = delete;

    // Replaces the pending work by the entries that are not folders, in order; the one being
    // rendered is still delivered. Returns at once.
    void Request(const std::vector<TProjectEntry>& AEntries);
    int32_t MaxSize() const { return FMaxSize; }

private:
    bool TakeNext(TProjectEntry& AEntry);
    void Deliver(std::string AKey, TRgbaImage AImage, bool AOk);
    void Run();

    struct TResult {
        std::string Key;
        TRgbaImage Image;
        bool Ok = false;
    };
    // Shared with the posted calls. Open is closed by the destructor on the window's thread,
    // where the calls run too, so a closed outbox drops them; the results wait under Lock, with
    // CallQueued true while a posted call is yet to take them.
    struct TOutbox {
        bool Open = true;
        std::mutex Lock;
        std::vector<TResult> Results;
        bool CallQueued = false;
    };

    const int32_t FMaxSize;
    const TThumbnailReady FOnReady;
    const TThumbnailPoster FPoster;
    std::shared_ptr<TOutbox> FOutbox = std::make_shared<TOutbox>();
    std::mutex FLock;
    std::condition_variable FWakeSignal;
    bool FWake = false;       // auto-reset: the worker clears it when it wakes
    bool FStopping = false;   // under FLock
    std::deque<TProjectEntry> FQueue;
    std::thread FThread;      // last: starts once everything above exists
};

} // namespace qm
