#include "shell/ui/UShellOpen.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMouseEvent>
#include <QUrl>

#include <sys/stat.h>

namespace qm {

namespace {

std::function<bool(const std::string&)>& Opener()
{
    static std::function<bool(const std::string&)> opener;
    return opener;
}

std::function<bool(const std::string&)>& FileManagerCaller()
{
    static std::function<bool(const std::string&)> caller;
    return caller;
}

bool DesktopOpen(const QUrl& AUrl)
{
    if (Opener()) return Opener()(AUrl.toString(QUrl::FullyEncoded).toStdString());
    return QDesktopServices::openUrl(AUrl);
}

// How long a file manager that D-Bus has to start may take to answer.
constexpr int ShowItemsTimeoutMs = 5000;

bool CallShowItems(const QUrl& AFile)
{
    const QString url = AFile.toString(QUrl::FullyEncoded);
    if (FileManagerCaller()) return FileManagerCaller()(url.toStdString());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{url} << QString();
    return bus.call(call, QDBus::Block, ShowItemsTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool IsKind(const std::string& APath, mode_t AKind)
{
    struct stat info {};
    return !APath.empty() && ::stat(APath.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == AKind;
}

} // namespace

bool OpenUrl(const std::string& AUrl)
{
    const QUrl url(QString::fromStdString(AUrl), QUrl::StrictMode);
    const QString scheme = url.scheme();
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
    return DesktopOpen(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(AFolder)).absoluteFilePath()));
}

bool RevealInExplorer(const std::string& APath)
{
    if (!IsKind(APath, S_IFREG)) return false;
    const QFileInfo file(QString::fromStdString(APath));
    if (CallShowItems(QUrl::fromLocalFile(file.absoluteFilePath()))) return true;
    return OpenFolder(file.absolutePath().toStdString());
}

void SetFileManagerCaller(std::function<bool(const std::string&)> ACaller)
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
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint())) OpenUrl(FTarget);
}

} // namespace qm
