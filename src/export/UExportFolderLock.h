#pragma once
// The exclusive lock of an export destination folder (a flock on the folder itself) and the way
// a run waits for it while another run, of this process or another, holds it. Nothing waits on
// it without a word or without an end: the thread that takes the lock says how it waits
// (TFolderLockWaiter); past a moment the window shows that it waits and offers to give up, the
// console says so on standard error, and a thread that said nothing gives up after
// kFolderLockWaitLimit.

#include <chrono>
#include <functional>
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

// Tries ATry every few milliseconds for up to AFor: whether it answered true.
bool TryFolderLockFor(const TFolderLockTryProc& ATry, std::chrono::milliseconds AFor);
// Tries ATry every few milliseconds until it answers true; when ALimit passes first, throws
// ESpriteError ("Un altro export nella cartella … è in corso da oltre … secondi").
void WaitForFolderLockUpTo(const std::string& AFolder, const TFolderLockTryProc& ATry, std::chrono::milliseconds ALimit);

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

// One command's wait for the folders its outputs write into (a console run, whatever it writes):
// one limit in all, however many outputs wait and however often each takes the lock. A wait
// past the moment (kFolderLockQuietWait) is said once per folder through ASay, with the time
// left, and waits no longer than the limit has left; once a wait for a folder gives up, every
// later output of the command into that folder gives up at once, and once the limit is spent,
// every wait past a moment does.
class TCommandFolderLockWait {
public:
    using TSayProc = std::function<void(const std::string& AFolder, std::chrono::milliseconds ALeft)>;
    explicit TCommandFolderLockWait(TSayProc ASay, std::chrono::milliseconds ALimit = kFolderLockWaitLimit);

    // Waits for AFolder as above (a TFolderLockWaitProc): throws the ESpriteError of
    // WaitForFolderLockUpTo, for the whole limit, to give up.
    void Wait(const std::string& AFolder, const TFolderLockTryProc& ATry);

private:
    TSayProc FSay;
    const std::chrono::milliseconds FLimit;
    std::chrono::milliseconds FLeft;
    std::set<std::string> FSaid;
    std::set<std::string> FGivenUp;
};

// A command's wait (TCommandFolderLockWait) as the calling thread's waiter while it lives.
class TCommandFolderLockScope {
public:
    explicit TCommandFolderLockScope(TCommandFolderLockWait::TSayProc ASay,
                                     std::chrono::milliseconds ALimit = kFolderLockWaitLimit);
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
