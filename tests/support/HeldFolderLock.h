#pragma once
// Another process holding an export destination folder's lock, as another export run does from
// its look at the folder until its files are in place: a child of the test's process that
// takes the flock on the folder and keeps it until Release (or the object goes). Between fork
// and its end the child only opens, locks, writes, reads and ends; its pipes are closed on exec,
// so that the programs a test starts meanwhile hold no end of them. A test whose waiting run never
// gets past the lock ends all the same: after kBackstop the child is let go and the test fails.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qm::test {

class THeldFolderLock {
public:
    static constexpr std::chrono::seconds kBackstop{90};

    // Returns once the child holds the lock (Held), or after a minute without it.
    explicit THeldFolderLock(const std::string& AFolder)
    {
        int ready[2], release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(release, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        const std::string folder = AFolder;
        FChild = ::fork();
        if (FChild == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (handle < 0 || ::flock(handle, LOCK_EX) != 0) ::_exit(1);
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
            // Until the test closes its end (or ends).
            while (::read(release[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        FRelease = release[1];
        if (FChild < 0) {
            ::close(ready[0]);
            return;
        }
        pollfd wait{ready[0], POLLIN, 0};
        char byte = 0;
        FHeld = ::poll(&wait, 1, 60000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        EXPECT_TRUE(FHeld) << "the child did not take the lock of " << AFolder;
        FBackstop = std::thread([this] {
            std::unique_lock<std::mutex> lock(FMutex);
            if (FReleased.wait_for(lock, kBackstop, [this] { return FChild <= 0; })) return;
            lock.unlock();
            ADD_FAILURE() << "the folder's lock was still held after " << kBackstop.count() << " s: let go";
            Release();
        });
    }
    ~THeldFolderLock()
    {
        Release();
        if (FBackstop.joinable()) FBackstop.join();
    }
    THeldFolderLock(const THeldFolderLock&) = delete;
    THeldFolderLock& operator=(const THeldFolderLock&) = delete;

    bool Held() const { return FHeld; }

    // The child lets go and ends; waited for up to a minute, then killed.
    void Release()
    {
        const std::lock_guard<std::mutex> guard(FMutex);
        if (FRelease >= 0) ::close(FRelease);
        FRelease = -1;
        FHeld = false;
        if (FChild <= 0) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int status = 0;
        while (::waitpid(FChild, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(FChild, SIGKILL);
                ::waitpid(FChild, &status, 0);
                ADD_FAILURE() << "the child holding the lock did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        FChild = -1;
        FReleased.notify_all();
    }

private:
    pid_t FChild = -1;
    int FRelease = -1;
    bool FHeld = false;
    std::mutex FMutex;
    std::condition_variable FReleased;
    std::thread FBackstop;
};

} // namespace qm::test
