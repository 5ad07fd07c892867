#pragma once
// The exclusive lock of an export destination folder (a flock on the folder itself) and the way
// a run waits for it while another run, of this process or another, holds it. Nothing waits on
// it without a word or without an end: the thread that takes the lock says how it waits
// (TFolderLockWaiter); past a moment the window shows that it waits and offers to give up, the
// console says so on standard error, and a thread that said nothing gives up after
// kFolderLockWaitLimit.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "model/UAtomicFile.h"

namespace qm {

// Tries once, without waiting, to take the lock: true once the wait is over (the lock taken, or
// the folder cannot be locked at all).
using TFolderLockTryProc = std::function<bool()>;
// Waits for the lock of AFolder (its full path), which another run holds: returns once ATry has
// answered true; throws ESpriteError, whose text says why, to give the wait up (the run is then
// abandoned with that text).
using TFolderLockWaitProc = std::function<void(const std::string& AFolder, const TFolderLockTryProc& ATry)>;

// How long a run waits for a folder when nobody watches the wait: a run holds the lock only for
// its looks at the folder, its moves into place and its record.
inline constexpr std::chrono::milliseconds kFolderLockWaitLimit{60000};

// How long a wait goes without a word: runs started together into one folder (parallel build
// jobs) take their turns within it.
inline constexpr std::chrono::milliseconds kFolderLockQuietWait{500};

// Tries ATry every few milliseconds for up to AFor, or until AStop is set: whether it answered
// true.
bool TryFolderLockFor(const TFolderLockTryProc& ATry, std::chrono::milliseconds AFor,
                      const std::atomic<bool>* AStop = nullptr);
// Tries ATry every few milliseconds until it answers true; when ALimit passes first, throws
// ESpriteError ("Un altro export nella cartella … è in corso da oltre … secondi").
void WaitForFolderLockUpTo(const std::string& AFolder, const TFolderLockTryProc& ATry, std::chrono::milliseconds ALimit);
// "Un altro export nella cartella … è in corso: attendo fino a … secondi che finisca": what a
// wait past the moment says, with the time the limit has left (whole seconds, rounded up).
std::string FolderLockWaitText(const std::string& AFolder, std::chrono::milliseconds ALeft);

// While it lives, the calling thread's runs wait for a busy folder through AWait (scopes nest;
// the latest one still alive counts). A thread without one waits up to kFolderLockWaitLimit.
class TFolderLockWaiter {
public:
    explicit TFolderLockWaiter(TFolderLockWaitProc AWait);
    ~TFolderLockWaiter();
    TFolderLockWaiter(const TFolderLockWaiter&) = delete;
    TFolderLockWaiter& operator=(const TFolderLockWaiter&) = delete;

private:
    friend class TExportFolderLock;
    TFolderLockWaitProc FWait;
    TFolderLockWaiter* FOuter;
};

// One command's wait for the folders its outputs write into (a console run, a batch, whatever it
// writes): one limit in all, however many outputs wait and however often each takes the lock. A
// wait past the moment (kFolderLockQuietWait) is said through ASay, with the time left, and waits
// no longer than the limit has left; once a wait for a folder gives up, every later output of the
// command into that folder gives up at once, with the same text, and once the limit is spent,
// every wait past a moment does, saying how long it waited and why no longer. AStop (the
// command's Stop) ends a wait within a few milliseconds: the wait throws, saying so, and so does
// every later one while it stays set.
// Without AOver (a console's lines), a folder's first wait past the moment is said and later ones
// are not; with AOver (a window that shows each wait while it lasts), every wait past the moment
// is said and AOver hears its end, however it ended.
class TCommandFolderLockWait {
public:
    using TSayProc = std::function<void(const std::string& AFolder, std::chrono::milliseconds ALeft)>;
    using TOverProc = std::function<void(const std::string& AFolder)>;
    explicit TCommandFolderLockWait(TSayProc ASay, std::chrono::milliseconds ALimit = kFolderLockWaitLimit,
                                    const std::atomic<bool>* AStop = nullptr, TOverProc AOver = {});

    // Waits for AFolder as above (a TFolderLockWaitProc): throws ESpriteError, whose text says
    // why, to give up.
    void Wait(const std::string& AFolder, const TFolderLockTryProc& ATry);

private:
    [[noreturn]] void GiveUp(const std::string& AFolder, std::string AText);
    bool Stopped() const { return FStop && FStop->load(); }

    TSayProc FSay;
    TOverProc FOver;
    const std::chrono::milliseconds FLimit;
    std::chrono::milliseconds FLeft;
    const std::atomic<bool>* FStop;
    std::set<std::string> FSaid;  // each folder said (ResolvedPath)
    std::map<std::string, std::string> FGivenUp;  // each folder given up (ResolvedPath), with the text it gave up with
};

// A command's wait (TCommandFolderLockWait) as the calling thread's waiter while it lives.
class TCommandFolderLockScope {
public:
    explicit TCommandFolderLockScope(TCommandFolderLockWait::TSayProc ASay,
                                     std::chrono::milliseconds ALimit = kFolderLockWaitLimit,
                                     const std::atomic<bool>* AStop = nullptr,
                                     TCommandFolderLockWait::TOverProc AOver = {});
    TCommandFolderLockScope(const TCommandFolderLockScope&) = delete;
    TCommandFolderLockScope& operator=(const TCommandFolderLockScope&) = delete;

private:
    TCommandFolderLockWait FWait;
    TFolderLockWaiter FWaiter;
};

// The lock of a destination folder, taken as the object is made and let go when it goes (or the
// program ends in any way). Runs into one folder, in this process or another, take their turns
// under it: their looks at what they may replace, their moves into place and their records.
// While another run holds it, the thread's waiter waits (TFolderLockWaiter); when the wait is
// given up, the constructor throws its ESpriteError. Without a folder to open, or on a file
// system that has no such locks, the object holds nothing (Held false): the run fails further
// on, where it writes, or goes on unlocked.
class TExportFolderLock {
public:
    explicit TExportFolderLock(const std::string& AFolder);
    TExportFolderLock(const TExportFolderLock&) = delete;
    TExportFolderLock& operator=(const TExportFolderLock&) = delete;

    bool Held() const { return FHeld; }
    // The folder's open descriptor.
    int Folder() const { return FFolder.Get(); }

private:
    TFileDescriptor FFolder;
    bool FHeld = false;
};

} // namespace qm
