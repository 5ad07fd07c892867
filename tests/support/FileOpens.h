#pragma once
// What opens a file, for tests of code that must never open the files it lists: TOpenWatch sees
// every open of the files of some folders (or of some files) by anyone (inotify, any user);
// THeldOpens holds every open of some files until the test lets it go, as a file whose read
// never returns holds its reader (fanotify's permission events: root with CAP_SYS_ADMIN).

#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

class TOpenWatch {
public:
    // APaths folders (their files' opens are seen, not their own) or files.
    explicit TOpenWatch(const std::vector<std::string>& APaths) : FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        FReady = FFd >= 0;
        for (const std::string& path : APaths)
            FReady = FReady && ::inotify_add_watch(FFd, path.c_str(), IN_OPEN | IN_ACCESS) >= 0;
    }
    ~TOpenWatch()
    {
        if (FFd >= 0) ::close(FFd);
    }
    TOpenWatch(const TOpenWatch&) = delete;
    TOpenWatch& operator=(const TOpenWatch&) = delete;

    bool Ready() const { return FReady; }
    // The files opened or read since the watch began (the watched file itself as "."). The
    // kernel queues an event as the open happens, so an open made before the call is in it.
    std::set<std::string> Opened()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t length = ::read(FFd, buffer, sizeof buffer);
            if (length <= 0) break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (!(event->mask & IN_ISDIR)) FOpened.insert(event->len ? std::string(event->name) : ".");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return FOpened;
    }

private:
    int FFd;
    bool FReady = false;
    std::set<std::string> FOpened;
};

class THeldOpens {
public:
    explicit THeldOpens(const std::vector<std::string>& AFiles)
    {
        FFd = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
        if (FFd < 0) {
            FRefused = errno == EPERM;
            FError = std::string("fanotify_init: ") + std::strerror(errno);
            return;
        }
        for (const std::string& file : AFiles)
            if (::fanotify_mark(FFd, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, file.c_str()) != 0) {
                FError = "fanotify_mark " + file + ": " + std::strerror(errno);
                ::close(FFd);
                FFd = -1;
                return;
            }
        FThread = std::thread([this] { Serve(); });
    }
    ~THeldOpens()
    {
        Release();
        FStop = true;
        if (FThread.joinable()) FThread.join();
        if (FFd >= 0) ::close(FFd);
    }
    THeldOpens(const THeldOpens&) = delete;
    THeldOpens& operator=(const THeldOpens&) = delete;

    bool Ready() const { return FFd >= 0; }
    // Not ready because this process may not hold opens (neither root nor CAP_SYS_ADMIN).
    bool Refused() const { return FRefused; }
    const std::string& Error() const { return FError; }
    // How many opens were held so far.
    int Held()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FCount;
    }
    // Lets every held open go on, and every later one through.
    void Release()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FReleased = true;
        for (const int fd : FHeld) Answer(fd);
        FHeld.clear();
    }

private:
    void Answer(int AEventFd)
    {
        const fanotify_response response{AEventFd, FAN_ALLOW};
        [[maybe_unused]] const ssize_t written = ::write(FFd, &response, sizeof response);
        ::close(AEventFd);
    }
    void Serve()
    {
        alignas(fanotify_event_metadata) char buffer[4096];
        while (!FStop) {
            pollfd ready{FFd, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            const ssize_t length = ::read(FFd, buffer, sizeof buffer);
            if (length <= 0) continue;
            const std::lock_guard<std::mutex> lock(FMutex);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->fd < 0) continue;
                ++FCount;
                if (FReleased) Answer(event->fd);
                else FHeld.push_back(event->fd);
            }
        }
    }

    int FFd = -1;
    bool FRefused = false;
    std::string FError;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::vector<int> FHeld;
    int FCount = 0;
    bool FReleased = false;
};

} // namespace qm::test
