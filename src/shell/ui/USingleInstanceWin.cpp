#include "shell/ui/USingleInstanceWin.h"

#include "shell/UOpenPaths.h"
#include "shell/USingleInstance.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qm {

namespace fs = std::filesystem;

namespace {

constexpr char GSocketName[] = "Quillmere.SingleInstance.Files";
constexpr char GLockName[] = "Quillmere.SingleInstance.lock";

// A folder that belongs to us and that nobody else may enter.
bool IsPrivateFolder(const fs::path& AFolder)
{
    struct stat st {};
    return ::lstat(AFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

std::string SocketPath() { return (fs::path(SingleInstanceFolder()) / GSocketName).string(); }

void WriteU32(std::string& AOut, uint32_t AValue)
{
    for (int i = 0; i < 4; ++i) AOut += static_cast<char>((AValue >> (8 * i)) & 0xFF);
}

uint32_t ReadU32(const char* AData)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(AData[i]);
    return value;
}

class TListener;
std::unique_ptr<TListener> GListener;

long GPeerUid = -1;
long GSocketOwnerUid = -1;

uid_t TrustedUid(long AOverride) { return AOverride >= 0 ? static_cast<uid_t>(AOverride) : ::getuid(); }

// One connection: reads magic and size (8 bytes), then the text, decodes it and answers.
class TListener {
public:
    TListener(TFilesReceivedProc AOnFiles, std::function<bool()> AHeld)
        : FOnFiles(std::move(AOnFiles)), FHeld(std::move(AHeld))
    {
    }

    bool Listen()
    {
        FServer = std::make_unique<QLocalServer>();
        FServer->setSocketOptions(QLocalServer::UserAccessOption);
        const QString path = QString::fromStdString(SocketPath());
        QLocalServer::removeServer(path);
        if (!FServer->listen(path)) return false;
        QObject::connect(FServer.get(), &QLocalServer::newConnection, [this] { Accept(); });
        return true;
    }

    // Hands the waiting messages on once no dialog and no menu is open and nothing holds the
    // window's documents. Such a window runs its own event loop inside the command that opened
    // it, and that command may still use the active document when its loop returns: the files
    // wait until the window has closed, and a call from the loop after that opens them. A hold
    // keeps them waiting until its owner says it has gone (HandOnWaitingFiles).
    void FlushWhenNoDialog()
    {
        if (FPending.empty() || (FHeld && FHeld())) return;
        QWidget* open = QApplication::activeModalWidget();
        if (!open) open = QApplication::activePopupWidget();
        if (!open) {
            Flush();
            return;
        }
        if (FWaitingFor == open) return;
        FWaitingFor = open;
        open->installEventFilter(&FCloseWatch);
        QObject::connect(open, &QObject::destroyed, &FCloseWatch, [this] { DialogClosed(); });
    }

    // Hands on every accepted message that is still waiting.
    void Flush()
    {
        while (!FPending.empty()) {
            auto paths = std::move(FPending.front());
            FPending.pop_front();
            if (FOnFiles) FOnFiles(paths);
        }
    }

    ~TListener()
    {
        if (FServer) {
            FServer->close();
            QLocalServer::removeServer(QString::fromStdString(SocketPath()));
        }
    }

private:
    void Accept()
    {
        while (QLocalSocket* socket = FServer->nextPendingConnection()) {
            if (!PeerIsUs(socket)) {
                socket->disconnectFromServer();
                socket->deleteLater();
                continue;
            }
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] { Read(socket, *buffer); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // A peer that never finishes its message is dropped.
            QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
        }
    }

    static bool PeerIsUs(QLocalSocket* ASocket)
    {
        struct ucred cred {};
        socklen_t length = sizeof cred;
        return ::getsockopt(static_cast<int>(ASocket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 &&
               cred.uid == TrustedUid(GPeerUid);
    }

    void Read(QLocalSocket* ASocket, QByteArray& ABuffer)
    {
        ABuffer += ASocket->readAll();
        if (ABuffer.size() < 8) return;
        const uint32_t magic = ReadU32(ABuffer.constData());
        const uint32_t size = ReadU32(ABuffer.constData() + 4);
        if (magic != FilesMessageMagic || size < 2 || size > FilesMessageMaxBytes) {
            Answer(ASocket, 0);
            return;
        }
        if (static_cast<uint64_t>(ABuffer.size()) < 8ull + size) return;
        std::u16string text;
        const char* data = ABuffer.constData() + 8;
        for (uint32_t i = 0; i + 1 < size / 2; ++i)
            text += static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) | (static_cast<unsigned char>(data[2 * i + 1]) << 8));
        std::vector<std::string> paths;
        // Decoded before answering: a message that holds no path is answered 0, so the sending
        // launch opens its files itself.
        if (!DecodeFilesMessage(text, paths)) {
            Answer(ASocket, HandOffNotTaken);
            return;
        }
        // Checked before answering too: the launch learns that a file cannot be opened and
        // says so on its standard error, which a launcher without a terminal shows nobody. So
        // every path goes on to the window, which opens the files it can and says which paths
        // it could not open.
        const bool all = std::all_of(paths.begin(), paths.end(),
                                     [](const std::string& APath) { return CheckOpenPath(APath) == TOpenPathCheck::Ok; });
        FPending.push_back(std::move(paths));
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            if (GListener) GListener->FlushWhenNoDialog();
        });
        Answer(ASocket, all ? HandOffTaken : HandOffRefused);
    }

    static void Answer(QLocalSocket* ASocket, uint32_t ACode)
    {
        std::string reply;
        WriteU32(reply, ACode);
        ASocket->write(reply.data(), static_cast<qint64>(reply.size()));
        ASocket->flush();
        ASocket->disconnectFromServer();
    }

    void DialogClosed()
    {
        if (FWaitingFor) {
            FWaitingFor->removeEventFilter(&FCloseWatch);
            QObject::disconnect(FWaitingFor, &QObject::destroyed, &FCloseWatch, nullptr);
        }
        FWaitingFor = nullptr;
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            if (GListener) GListener->FlushWhenNoDialog();
        });
    }

    // Hears the dialog or menu that the waiting messages wait for being hidden.
    class TCloseWatch : public QObject {
    public:
        explicit TCloseWatch(TListener& AListener) : FListener(AListener) {}
        bool eventFilter(QObject* AWatched, QEvent* AEvent) override
        {
            if (AEvent->type() == QEvent::Hide && AWatched == FListener.FWaitingFor) FListener.DialogClosed();
            return false;
        }

    private:
        TListener& FListener;
    };

    TFilesReceivedProc FOnFiles;
    std::function<bool()> FHeld;
    std::unique_ptr<QLocalServer> FServer;
    std::deque<std::vector<std::string>> FPending;
    TCloseWatch FCloseWatch{*this};
    QPointer<QWidget> FWaitingFor;
};

} // namespace

std::string SingleInstanceFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    fs::path folder;
    if (runtime && *runtime && fs::path(runtime).is_absolute() && IsPrivateFolder(runtime)) {
        folder = fs::path(runtime) / "quillmere";
    } else {
        folder = fs::temp_directory_path() / ("quillmere-" + std::to_string(::getuid()));
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // Someone else's folder, or one others may enter, is never used.
    return IsPrivateFolder(folder) ? folder.string() : std::string();
}

void WithInstanceMutex(const std::function<void()>& AProc)
{
    const std::string folder = SingleInstanceFolder();
    int fd = folder.empty() ? -1 : ::open((fs::path(folder) / GLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool locked = false;
    if (fd >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
        while (!(locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    struct TRelease {
        int Fd;
        bool Locked;
        ~TRelease()
        {
            if (Fd >= 0) {
                if (Locked) ::flock(Fd, LOCK_UN);
                ::close(Fd);
            }
        }
    } release{fd, locked};
    AProc();
}

uint32_t SendToRunningInstanceWin(uint32_t AMagic, const std::u16string& AText, int ATimeoutMs)
{
    const std::string path = SocketPath();
    bool present = false;
    WithInstanceMutex([&] {
        struct stat st {};
        // Only a socket of ours, in a folder of ours, is spoken to.
        present = !SingleInstanceFolder().empty() && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
                  st.st_uid == TrustedUid(GSocketOwnerUid);
    });
    if (!present) return 0;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(ATimeoutMs)) return 0;
    std::string message;
    WriteU32(message, AMagic);
    const uint64_t bytes = 2ull * AText.size() + 2;
    WriteU32(message, static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFull)));
    for (char16_t unit : AText) {
        message += static_cast<char>(unit & 0xFF);
        message += static_cast<char>(unit >> 8);
    }
    message.append(2, '\0');
    socket.write(message.data(), static_cast<qint64>(message.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    QByteArray reply;
    while (reply.size() < 4) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return 0;
        if (socket.bytesToWrite() > 0) socket.waitForBytesWritten(static_cast<int>(left));
        if (!socket.waitForReadyRead(static_cast<int>(left)) && socket.bytesAvailable() == 0) {
            if (socket.state() != QLocalSocket::ConnectedState) break;
            continue;
        }
        reply += socket.readAll();
    }
    return reply.size() >= 4 ? ReadU32(reply.constData()) : 0;
}

THandOffResult SendFilesToRunningInstance(const std::vector<std::string>& APaths)
{
    if (APaths.empty()) return THandOffResult::NotTaken;
    const std::u16string text = EncodeFilesMessage(APaths);
    if (2ull * text.size() + 2 > FilesMessageMaxBytes) return THandOffResult::NotTaken;
    switch (SendToRunningInstanceWin(FilesMessageMagic, text)) {
    case HandOffTaken: return THandOffResult::Taken;
    case HandOffRefused: return THandOffResult::Refused;
    default: return THandOffResult::NotTaken;
    }
}

void SetHandOffUidsForTesting(long APeerUid, long ASocketOwnerUid)
{
    GPeerUid = APeerUid;
    GSocketOwnerUid = ASocketOwnerUid;
}

void StartListening(TFilesReceivedProc AOnFiles, std::function<bool()> AHeld)
{
    if (GListener) return;
    WithInstanceMutex([&] {
        if (SingleInstanceFolder().empty()) return;
        // Another editor that answers keeps the role.
        QLocalSocket probe;
        probe.connectToServer(QString::fromStdString(SocketPath()));
        if (probe.waitForConnected(500)) {
            probe.abort();
            return;
        }
        auto listener = std::make_unique<TListener>(std::move(AOnFiles), std::move(AHeld));
        if (listener->Listen()) GListener = std::move(listener);
    });
}

void StopListening()
{
    if (!GListener) return;
    auto listener = std::move(GListener);
    listener->Flush();
}

void HandOnWaitingFiles()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (GListener) GListener->FlushWhenNoDialog();
    });
}

bool IsListening() { return GListener != nullptr; }

} // namespace qm
