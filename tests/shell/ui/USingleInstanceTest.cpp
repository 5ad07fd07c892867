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
#include <fstream>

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
    }
    void TearDown() override
    {
        StopListening();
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

    EXPECT_TRUE(ForwardablePaths({}).empty());
    EXPECT_TRUE(ForwardablePaths({"a.png", ""}).empty());
    EXPECT_TRUE(ForwardablePaths({"--theme=light", "a.png"}).empty());
    const auto full = ForwardablePaths({"a.png", "/x/../y.png"});
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0], (fs::current_path() / "a.png").string());
    EXPECT_EQ(full[1], "/y.png");
}

TEST_F(SingleInstanceTest, SecondLaunchHandsItsFilesOver)
{
    std::vector<std::string> received;
    StartListening([&](const std::vector<std::string>& APaths) { received.insert(received.end(), APaths.begin(), APaths.end()); });
    ASSERT_TRUE(IsListening());
    const QString editor = QString(QM_BINARY_DIR) + "/Quillmere";
    EXPECT_EQ(Run(editor, {QString::fromStdString(File.string()), QString::fromStdString((Folder / "missing.png").string())}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 2000));
    EXPECT_EQ(received, (std::vector<std::string>{File.string()}));  // only existing regular files are opened
    StopListening();
    EXPECT_FALSE(IsListening());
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
    QTest::qWait(50);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(ForeignPeer((Frame(FilesMessageMagic, static_cast<uint32_t>(2 * good.size() + 2), good))), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 2000));
}

TEST_F(SingleInstanceTest, AcceptedHandOffsAreDeliveredAtShutdown)
{
    std::vector<std::string> received;
    StartListening([&](const std::vector<std::string>& APaths) { received = APaths; });
    const std::u16string good = EncodeFilesMessage({File.string()});
    // An accepted hand-off is delivered, at the latest when listening stops.
    EXPECT_EQ(ForeignPeer(Frame(FilesMessageMagic, static_cast<uint32_t>(2 * good.size() + 2), good)), 1);
    StopListening();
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(SingleInstanceFolder() + "/Quillmere.SingleInstance.Files"); }, 5000));
    StartListening([](const std::vector<std::string>&) {});
    EXPECT_FALSE(IsListening());
    EXPECT_EQ(Run(editor, {QString::fromStdString(File.string())}), 0);
    first.kill();
    first.waitForFinished();
}
