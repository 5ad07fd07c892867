#include "shell/ui/UShellOpen.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace qm {

namespace {

std::function<bool(const std::string&)>& Opener()
{
    static std::function<bool(const std::string&)> opener;
    return opener;
}

} // namespace

bool OpenUrl(const std::string& AUrl)
{
    const QUrl url(QString::fromStdString(AUrl), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) return false;
    if (Opener()) return Opener()(AUrl);
    return QDesktopServices::openUrl(url);
}

void SetUrlOpener(std::function<bool(const std::string&)> AOpener)
{
    Opener() = std::move(AOpener);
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
