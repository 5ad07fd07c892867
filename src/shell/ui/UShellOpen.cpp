/*
 * Opens web links and folders with the desktop, and shows a file in the file manager. Each of
 * these goes through a replaceable hook: when set, the URL opener and the file-manager caller take
 * the place of QDesktopServices and the D-Bus FileManager1 call. Paths are checked with stat, made
 * absolute byte for byte and percent-encoded into file URLs, so names that aren't UTF-8 keep their
 * bytes. RevealInExplorer asks the file manager without waiting, falls back to opening the
 * containing folder, and reports the outcome through its callback.
 */
#include "shell/ui/UShellOpen.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace qm {

namespace {

std::function<bool(const std::string&)>& Opener()
{
    // One opener for the whole program, empty until SetUrlOpener sets it.
    static std::function<bool(const std::string&)> opener;
    return opener;
}

TFileManagerCaller& FileManagerCaller()
{
    static TFileManagerCaller caller;
    return caller;
}

bool DesktopOpen(const QUrl& AUrl)
{
    // The hook gets the fully encoded text of the URL.
    if (Opener()) return Opener()(AUrl.toString(QUrl::FullyEncoded).toStdString());
    return QDesktopServices::openUrl(AUrl);
}

// The "file://" URL of an absolute path, its bytes percent-encoded as they are: a name that is
// not valid UTF-8 keeps its bytes instead of turning into another name.
QUrl FileUrlOf(const std::string& AAbsolute)
{
    const QByteArray bytes(AAbsolute.data(), static_cast<qsizetype>(AAbsolute.size()));
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

// APath made absolute against the working folder, byte for byte.
std::string AbsoluteBytes(const std::string& APath)
{
    if (!APath.empty() && APath.front() == '/') return APath;
    std::error_code error;
    const std::string base = std::filesystem::current_path(error).string();
    // When the working folder can't be read, the relative path is returned as it was.
    return error ? APath : base + "/" + APath;
}

// How long a file manager that D-Bus has to start may take to answer.
constexpr int ShowItemsTimeoutMs = 5000;

// Asks the file manager without waiting; AAnswer hears on this thread whether it showed the file.
void CallShowItems(const QUrl& AFile, std::function<void(bool)> AAnswer)
{
    const QString url = AFile.toString(QUrl::FullyEncoded);
    if (FileManagerCaller()) return FileManagerCaller()(url.toStdString(), std::move(AAnswer));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the answer is false at once, so the caller falls back.
    if (!bus.isConnected()) return AAnswer(false);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // The file's URI list and an empty startup id.
    call << QStringList{url} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, ShowItemsTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answer = std::move(AAnswer)](QDBusPendingCallWatcher* AWatcher) {
                         // Deleted later because the watcher is still emitting the signal that
                         // runs this handler.
                         AWatcher->deleteLater();
                         answer(!AWatcher->isError());
                     });
}

bool IsKind(const std::string& APath, mode_t AKind)
{
    struct stat info {};
    // S_IFMT masks the file-type bits; stat follows symbolic links, so a link to a folder counts
    // as a folder.
    return !APath.empty() && ::stat(APath.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == AKind;
}

} // namespace

bool OpenUrl(const std::string& AUrl)
{
    const QUrl url(QString::fromStdString(AUrl), QUrl::StrictMode);
    const QString scheme = url.scheme();
    // Only http, https and mailto pass; file and any other scheme return false.
    if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) return false;
    return DesktopOpen(url);
}

void SetUrlOpener(std::function<bool(const std::string&)> AOpener)
{
    Opener() = std::move(AOpener);
}

bool OpenFolder(const std::string& AFolder)
{
    if (!IsKind(AFolder, S_IFDIR)) return false;
    std::string folder = AbsoluteBytes(AFolder);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return DesktopOpen(FileUrlOf(folder));
}

bool RevealInExplorer(const std::string& APath, std::function<void(bool AShown)> AOnDone)
{
    if (!IsKind(APath, S_IFREG)) return false;
    const std::string file = AbsoluteBytes(APath);
    // Example: "/home/a/x.png" gives "/home/a"; "/x.png" finds its slash at 0, which is raised to
    // 1, giving "/".
    const std::string folder = file.substr(0, std::max<size_t>(1, file.find_last_of('/')));
    CallShowItems(FileUrlOf(file), [folder, onDone = std::move(AOnDone)](bool AShown) {
        // The file manager declined or didn't answer, so the folder opens instead.
        const bool shown = AShown || OpenFolder(folder);
        if (onDone) onDone(shown);
    });
    // True only says the request started; whether the file was shown comes through AOnDone.
    return true;
}

void SetFileManagerCaller(TFileManagerCaller ACaller)
{
    FileManagerCaller() = std::move(ACaller);
}

TLinkLabel::TLinkLabel(const std::string& AText, const std::string& ATarget, QWidget* AParent)
    : QLabel(QString::fromStdString(AText), AParent), FTarget(ATarget)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(QString::fromStdString(ATarget));
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* AEvent)
{
    QLabel::mouseReleaseEvent(AEvent);
    // A press dragged off the label before release opens nothing; the target still passes
    // OpenUrl's scheme check.
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint())) OpenUrl(FTarget);
}

} // namespace qm
