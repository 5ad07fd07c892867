#include "export/UExportFolderLock.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>

#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"

namespace qm {

namespace {

thread_local TFolderLockWaiter* GWaiter = nullptr;

// The folder as the texts show it: a full path.
std::string ShownFolder(const std::string& AFolder)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(AFolder.empty() ? "." : AFolder, error);
    return error ? AFolder : full.lexically_normal().string();
}

int32_t WholeSecondsUp(std::chrono::milliseconds ATime)
{
    return static_cast<int32_t>((std::max<int64_t>(ATime.count(), 0) + 999) / 1000);
}

// A wait that went to the end of the limit it had (ALimit).
std::string GiveUpText(const std::string& AFolder, std::chrono::milliseconds ALimit)
{
    return TranslateFmt("Un altro export nella cartella %s è in corso da oltre %d secondi: questo export rinuncia", AFolder,
                        WholeSecondsUp(ALimit));
}

} // namespace

bool TryFolderLockFor(const TFolderLockTryProc& ATry, std::chrono::milliseconds AFor, const std::atomic<bool>* AStop)
{
    const auto deadline = std::chrono::steady_clock::now() + AFor;
    while (!ATry()) {
        if (std::chrono::steady_clock::now() >= deadline || (AStop && AStop->load())) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void WaitForFolderLockUpTo(const std::string& AFolder, const TFolderLockTryProc& ATry, std::chrono::milliseconds ALimit)
{
    if (!TryFolderLockFor(ATry, ALimit)) throw ESpriteError(GiveUpText(AFolder, ALimit));
}

std::string FolderLockWaitText(const std::string& AFolder, std::chrono::milliseconds ALeft)
{
    return TranslateFmt("Un altro export nella cartella %s è in corso: attendo fino a %d secondi che finisca", AFolder,
                        WholeSecondsUp(ALeft));
}

TCommandFolderLockWait::TCommandFolderLockWait(TSayProc ASay, std::chrono::milliseconds ALimit, const std::atomic<bool>* AStop,
                                               TOverProc AOver)
    : FSay(std::move(ASay)), FOver(std::move(AOver)), FLimit(ALimit), FLeft(ALimit), FStop(AStop)
{
}

TCommandFolderLockScope::TCommandFolderLockScope(TCommandFolderLockWait::TSayProc ASay, std::chrono::milliseconds ALimit,
                                                 const std::atomic<bool>* AStop, TCommandFolderLockWait::TOverProc AOver)
    : FWait(std::move(ASay), ALimit, AStop, std::move(AOver)),
      FWaiter([this](const std::string& AFolder, const TFolderLockTryProc& ATry) { FWait.Wait(AFolder, ATry); })
{
}

void TCommandFolderLockWait::GiveUp(const std::string& AFolder, std::string AText)
{
    FGivenUp[ResolvedPath(AFolder)] = AText;
    throw ESpriteError(AText);
}

void TCommandFolderLockWait::Wait(const std::string& AFolder, const TFolderLockTryProc& ATry)
{
    const auto stopped = [&] {
        return ESpriteError(TranslateFmt("Export fermato mentre attendeva la cartella %s", AFolder));
    };
    // One folder however the command's exports spell it.
    if (const auto given = FGivenUp.find(ResolvedPath(AFolder)); given != FGivenUp.end()) throw ESpriteError(given->second);
    if (Stopped()) throw stopped();
    // Runs started together into one folder take their turns within a moment.
    if (TryFolderLockFor(ATry, kFolderLockQuietWait, FStop)) return;
    if (Stopped()) throw stopped();
    if (FLeft.count() <= 0)
        GiveUp(AFolder,
               TranslateFmt("Un altro export nella cartella %s è in corso: questo export rinuncia dopo %d ms di attesa, perché il comando ha già atteso tutto il suo limite di %d secondi",
                            AFolder, static_cast<int32_t>(kFolderLockQuietWait.count()), WholeSecondsUp(FLimit)));
    const std::chrono::milliseconds left = FLeft;
    // A window shows each wait while it lasts; a console says a folder's first.
    if ((FOver || FSaid.insert(ResolvedPath(AFolder)).second) && FSay) FSay(AFolder, left);
    const auto start = std::chrono::steady_clock::now();
    const bool had = TryFolderLockFor(ATry, left, FStop);
    FLeft -= std::min(FLeft, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
    if (FOver) FOver(AFolder);
    if (had) return;
    // A stop is the command's end, not the folder's: nothing is given up for later.
    if (Stopped()) throw stopped();
    // What the wait had of the limit is what it waited past its moment.
    GiveUp(AFolder, GiveUpText(AFolder, left));
}

TFolderLockWaiter::TFolderLockWaiter(TFolderLockWaitProc AWait) : FWait(std::move(AWait)), FOuter(GWaiter)
{
    GWaiter = this;
}

TFolderLockWaiter::~TFolderLockWaiter()
{
    // Also when an inner waiter outlives this one (two windows closed in the order opened).
    TFolderLockWaiter** link = &GWaiter;
    while (*link && *link != this) link = &(*link)->FOuter;
    if (*link) *link = FOuter;
}

TExportFolderLock::TExportFolderLock(const std::string& AFolder)
    : FFolder(::open(AFolder.empty() ? "." : AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (!FFolder.Valid()) return;
    bool busy = false;
    const TFolderLockTryProc attempt = [&] {
        int result = 0;
        do {
            result = ::flock(FFolder.Get(), LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        FHeld = result == 0;
        busy = !FHeld && errno == EWOULDBLOCK;
        return !busy;
    };
    if (attempt()) return;
    const std::string folder = ShownFolder(AFolder);
    if (GWaiter && GWaiter->FWait) GWaiter->FWait(folder, attempt);
    else WaitForFolderLockUpTo(folder, attempt, kFolderLockWaitLimit);
}

} // namespace qm
