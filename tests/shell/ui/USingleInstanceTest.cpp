#include "shell/USingleInstance.h"
#include "shell/ui/USingleInstanceWin.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <fcntl.h>
#include <fstream>
#include <csignal>
#include <sys/wait.h>

#include <QCoreApplication>
#include "support/TestPaths.h"

namespace fs = std::filesystem;
using namespace qm;

namespace {

// A private runtime folder for the socket, so tests never meet a real editor.
class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "qm-si-XXXXXX").string();
        Folder = mkdtemp(pattern.data());
        fs::permissions(Folder, fs::perms::owner_all);
        Saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        setenv("XDG_RUNTIME_DIR", Folder.c_str(), 1);
        File = Folder / "sprite.quillmere";
        std::ofstream(File) << "x";
        // The launches read no real settings: Italian, as the tests expect.
        SavedConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
        fs::create_directories(Folder / "config" / "Quillmere");
        std::ofstream(Folder / "config" / "Quillmere" / "preferences.json") << R"({"language":"it"})";
    }
    void TearDown() override
    {
        StopListening();
        SetHandOffUidsForTesting(-1, -1);
        if (SavedConfig.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", SavedConfig.c_str(), 1);
        if (Saved.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", Saved.c_str(), 1);
        fs::remove_all(Folder);
    }

    // Runs a program without blocking the event loop that answers it.
    static int Run(const QString& AProgram, const QStringList& AArgs, int ATimeoutMs = 10000)
    {
        QProcess process;
        process.start(AProgram, AArgs);
        if (!process.waitForStarted(5000)) return -1;
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ATimeoutMs)) {
            process.kill();
            process.waitForFinished();
            return -2;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
    }

    struct TLaunch {
        int ExitCode = -1;  // -2: still running after the time-out
        std::string Errors;
    };
    // Runs the editor with arguments of any bytes (file names need not be UTF-8) while this
    // thread's event loop answers it; collects its standard error.
    static TLaunch Launch(const std::vector<std::string>& AArgs, int ATimeoutMs = 20000)
    {
        const std::string editor = std::string(QM_BINARY_DIR) + "/Quillmere";
        std::vector<char*> argv{const_cast<char*>(editor.c_str())};
        for (const auto& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        int errors[2];
        if (::pipe(errors) != 0) return {};
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(errors[1], 2);
            ::close(errors[0]);
            ::execv(editor.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(errors[1]);
        ::fcntl(errors[0], F_SETFL, O_NONBLOCK);
        TLaunch launch;
        int status = 0;
        bool ended = false;
        const auto drain = [&] {
            char buffer[4096];
            for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;) launch.Errors.append(buffer, static_cast<size_t>(n));
        };
        ended = QTest::qWaitFor([&] {
            drain();
            return ended = ::waitpid(child, &status, WNOHANG) == child;
        }, ATimeoutMs);
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            launch.ExitCode = -2;
        } else {
            drain();
            launch.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -3;
        }
        ::close(errors[0]);
        return launch;
    }

    // A peer that speaks raw bytes to the socket from another thread, while this thread's event
    // loop answers; returns the reply code, or 9 when none came.
    static int ForeignPeer(const std::string& ABytes)
    {
        std::atomic<int> result{-1};
        std::thread peer([&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const std::string path = SingleInstanceFolder() + "/Quillmere.SingleInstance.Files";
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            timeval timeout{8, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            std::string reply;
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::send(fd, ABytes.data(), ABytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ABytes.size())) {
                char buffer[4];
                ssize_t n;
                while (reply.size() < 4 && (n = ::recv(fd, buffer, 4 - reply.size(), 0)) > 0) reply.append(buffer, static_cast<size_t>(n));
            }
            ::close(fd);
            result = reply.size() == 4 ? static_cast<int>(static_cast<unsigned char>(reply[0]) | (static_cast<unsigned char>(reply[1]) << 8)) : 9;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result >= 0; }, 10000));
        peer.join();
        return result;
    }

    fs::path Folder;
    fs::path File;
    std::string Saved;
    std::string SavedConfig;
};

std::string Frame(uint32_t AMagic, uint32_t ASize, const std::u16string& AText)
{
    std::string bytes;
    for (uint32_t v : {AMagic, ASize})
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    for (char16_t u : AText) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes + std::string(2, '\0');
}

} // namespace

TEST(SingleInstanceMessage, EncodeDecodeAndForwardablePaths)
{
    std::vector<std::string> paths;
    std::u16string text = EncodeFilesMessage({"/a/b.quillmere", "/c/è.png"});
    ASSERT_TRUE(DecodeFilesMessage(text, paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"/a/b.quillmere", "/c/è.png"}));
    const std::u16string header = Utf8ToUtf16("Quillmere.Files.1");
    EXPECT_TRUE(DecodeFilesMessage(header + u'\0' + u'\0' + u"/x", paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"/x"}));
    EXPECT_FALSE(DecodeFilesMessage(header, paths));
    EXPECT_FALSE(DecodeFilesMessage(header + u'\0', paths));
    EXPECT_FALSE(DecodeFilesMessage(u"Quillmere.Files.2" + std::u16string(1, u'\0') + u"/x", paths));
    // File names are bytes: names that are not UTF-8 or hold line breaks come back unchanged.
    const std::vector<std::string> odd = {"/a/caf\xE9.png", "/a/\xFF\xC3(\xED\xA0\x80", "/a/x\r\ny.quillmere", "/a/😀.png"};
    ASSERT_TRUE(DecodeFilesMessage(EncodeFilesMessage(odd), paths));
    EXPECT_EQ(paths, odd);
    EXPECT_EQ(Utf16ToUtf8(u"\xDC01\xD800x"), "\xEF\xBF\xBD\xEF\xBF\xBDx");  // other lone surrogates

    EXPECT_TRUE(ForwardablePaths({}).empty());
    EXPECT_TRUE(ForwardablePaths({"a.png", ""}).empty());
    EXPECT_TRUE(ForwardablePaths({"--theme=light", "a.png"}).empty());
    const auto full = ForwardablePaths({"a.png", "/x/../y.png"});
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0], (fs::current_path() / "a.png").string());
    EXPECT_EQ(full[1], "/y.png");
    // A path spelt as a folder reaches the running editor as one: what the system reads there.
    EXPECT_EQ(ForwardablePaths({"/x/t.quillmere/", "/x/t.quillmere/."}), (std::vector<std::string>{"/x/t.quillmere/", "/x/t.quillmere/"}));
}

TEST_F(SingleInstanceTest, SecondLaunchHandsItsFilesOverAndIsToldOfFilesThatCannotBeOpened)
{
    std::vector<std::string> received;
    StartListening([&](const std::vector<std::string>& APaths) { received.insert(received.end(), APaths.begin(), APaths.end()); });
    ASSERT_TRUE(IsListening());
    // A name that is not UTF-8 and holds a line break reaches the editor byte for byte.
    const std::string odd = (Folder / "caf\xE9\nx.quillmere").string();
    std::ofstream(odd) << "x";
    TLaunch launch = Launch({File.string(), odd});
    EXPECT_EQ(launch.ExitCode, 0) << launch.Errors;
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
    EXPECT_EQ(received, (std::vector<std::string>{File.string(), odd}));

    // Files that cannot be opened: the launch says why and ends with an error; every path still
    // reaches the window, in order, which opens the others and says what it cannot open.
    received.clear();
    const std::string missing = (Folder / "missing.png").string();
    launch = Launch({File.string(), missing, Folder.string()});
    EXPECT_EQ(launch.ExitCode, 1);
    EXPECT_EQ(launch.Errors, "Il file non esiste: " + missing + "\nNon è un file che si possa aprire: " + Folder.string() + "\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 3; }, 5000));
    EXPECT_EQ(received, (std::vector<std::string>{File.string(), missing, Folder.string()}));
    received.clear();
    launch = Launch({missing});
    EXPECT_EQ(launch.ExitCode, 1);
    EXPECT_EQ(launch.Errors, "Il file non esiste: " + missing + "\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
    EXPECT_EQ(received, std::vector<std::string>{missing});
    StopListening();
    EXPECT_FALSE(IsListening());
}

TEST_F(SingleInstanceTest, PeersOfAnotherUserAreNotHeard)
{
    std::vector<std::string> received;
    StartListening([&](const std::vector<std::string>& APaths) { received = APaths; });
    const std::u16string good = EncodeFilesMessage({File.string()});
    // The listener takes this process for another user: the peer is dropped unanswered.
    SetHandOffUidsForTesting(static_cast<long>(::getuid()) + 1, -1);
    EXPECT_EQ(ForeignPeer(Frame(FilesMessageMagic, static_cast<uint32_t>(2 * good.size() + 2), good)), 9);
    SetHandOffUidsForTesting(-1, -1);
    EXPECT_EQ(ForeignPeer(Frame(FilesMessageMagic, static_cast<uint32_t>(2 * good.size() + 2), good)), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
}

TEST_F(SingleInstanceTest, ALaunchSpeaksOnlyToASocketOfItsOwnUser)
{
    std::vector<std::string> received;
    StartListening([&](const std::vector<std::string>& APaths) { received = APaths; });
    // The launch, in another thread, while this thread's event loop would answer it.
    const auto send = [&] {
        std::atomic<int> result{-1};
        std::thread launch([&] { result = static_cast<int>(SendFilesToRunningInstance({File.string()})); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result >= 0; }, 10000));
        launch.join();
        return static_cast<THandOffResult>(result.load());
    };
    // The socket seems to belong to another user: the launch does not speak to it.
    SetHandOffUidsForTesting(-1, static_cast<long>(::getuid()) + 1);
    EXPECT_EQ(send(), THandOffResult::NotTaken);
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty());
    SetHandOffUidsForTesting(-1, -1);
    EXPECT_EQ(send(), THandOffResult::Taken);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
}

TEST_F(SingleInstanceTest, ForeignPeersAreAnsweredZero)
{
    std::vector<std::string> received;
    StartListening([&](const std::vector<std::string>& APaths) { received = APaths; });
    const std::u16string header = Utf8ToUtf16("Quillmere.Files.1");
    const std::u16string good = EncodeFilesMessage({File.string()});
    EXPECT_EQ(ForeignPeer((Frame(0x12345678, static_cast<uint32_t>(2 * good.size() + 2), good))), 0);  // wrong magic
    EXPECT_EQ(ForeignPeer((Frame(FilesMessageMagic, 0x100001, good).substr(0, 16))), 0);             // oversize
    EXPECT_EQ(ForeignPeer((Frame(FilesMessageMagic, 12, u"Hello"))), 0);                                // bad header
    EXPECT_EQ(ForeignPeer((Frame(FilesMessageMagic, static_cast<uint32_t>(2 * header.size() + 2), header))), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(ForeignPeer((Frame(FilesMessageMagic, static_cast<uint32_t>(2 * good.size() + 2), good))), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 2000));
}

// Holds back the deferred calls queued on the application object, so that a hand-off stays
// accepted but undelivered until listening stops.
class THoldDeferredCalls : public QObject {
public:
    THoldDeferredCalls() { QCoreApplication::instance()->installEventFilter(this); }
    ~THoldDeferredCalls() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        return AWatched == QCoreApplication::instance() && AEvent->type() == QEvent::MetaCall;
    }
};

TEST_F(SingleInstanceTest, AcceptedHandOffsAreDeliveredAtShutdown)
{
    std::vector<std::string> received;
    StartListening([&](const std::vector<std::string>& APaths) { received = APaths; });
    const std::u16string good = EncodeFilesMessage({File.string()});
    {
        THoldDeferredCalls hold;
        EXPECT_EQ(ForeignPeer(Frame(FilesMessageMagic, static_cast<uint32_t>(2 * good.size() + 2), good)), 1);
        QCoreApplication::processEvents();
        ASSERT_TRUE(received.empty()) << "the deferred delivery was held back";
        // Accepted but not yet delivered: stopping delivers it.
        StopListening();
    }
    EXPECT_EQ(received, (std::vector<std::string>{File.string()}));
}

TEST_F(SingleInstanceTest, ASwitchNeverHandsOverAndAnotherListenerKeepsTheRole)
{
    StartListening([](const std::vector<std::string>&) {});
    const QString editor = QString(QM_BINARY_DIR) + "/Quillmere";
    // With a switch the launch starts its own (capture-mode) window and keeps running.
    EXPECT_EQ(Run(editor, {"--capture=x", QString::fromStdString(File.string())}, 800), -2);

    // A second listener in another process finds this one and does not take over.
    StopListening();
    QProcess first;
    first.start(editor, {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(SingleInstanceFolder() + "/Quillmere.SingleInstance.Files"); }, 60000));
    StartListening([](const std::vector<std::string>&) {});
    EXPECT_FALSE(IsListening());
    EXPECT_EQ(Launch({File.string()}).ExitCode, 0);
    first.kill();
    first.waitForFinished();
}
