#include "export/UExportFolderLock.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>

#include "model/UCoreTypes.h"
#include "model/ULocalization.h"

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

[[noreturn]] void GiveUpFolderLock(const std::string& AFolder, std::chrono::milliseconds ALimit)
{
    throw ESpriteError(TranslateFmt("Un altro export nella cartella %s è in corso da oltre %d secondi: questo export rinuncia",
                                    AFolder, static_cast<int>((ALimit.count() + 999) / 1000)));
}

} // namespace

bool TryFolderLockFor(const TFolderLockTryProc& ATry, std::chrono::milliseconds AFor)
{
    const auto deadline = std::chrono::steady_clock::now() + AFor;
    while (!ATry()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void WaitForFolderLockUpTo(const std::string& AFolder, const TFolderLockTryProc& ATry, std::chrono::milliseconds ALimit)
{
    if (!TryFolderLockFor(ATry, ALimit)) GiveUpFolderLock(AFolder, ALimit);
}

TCommandFolderLockWait::TCommandFolderLockWait(TSayProc ASay, std::chrono::milliseconds ALimit)
    : FSay(std::move(ASay)), FLimit(ALimit), FLeft(ALimit)
{
}

TCommandFolderLockScope::TCommandFolderLockScope(TCommandFolderLockWait::TSayProc ASay, std::chrono::milliseconds ALimit)
    : FWait(std::move(ASay), ALimit),
      FWaiter([this](const std::string& AFolder, const TFolderLockTryProc& ATry) { FWait.Wait(AFolder, ATry); })
{
}

void TCommandFolderLockWait::Wait(const std::string& AFolder, const TFolderLockTryProc& ATry)
{
    const auto giveUp = [&] {
        FGivenUp.insert(AFolder);
        GiveUpFolderLock(AFolder, FLimit);
    };
    if (FGivenUp.contains(AFolder)) giveUp();
    // Runs started together into one folder take their turns within a moment.
    if (TryFolderLockFor(ATry, kFolderLockQuietWait)) return;
    if (FLeft.count() <= 0) giveUp();
    if (FSaid.insert(AFolder).second && FSay) FSay(AFolder, FLeft);
    const auto start = std::chrono::steady_clock::now();
    const bool had = TryFolderLockFor(ATry, FLeft);
    FLeft -= std::min(FLeft, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
    if (!had) giveUp();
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
