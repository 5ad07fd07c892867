#include "shell/ui/UFileNameIcons.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

namespace qm {

namespace {

// The type that the name claims, read from the name alone: the lookup by a bare name touches no
// file, not even to ask what kind of entry it is.
QMimeType TypeOfName(const QFileInfo& AInfo)
{
    return QMimeDatabase().mimeTypeForFile(AInfo.fileName(), QMimeDatabase::MatchExtension);
}

} // namespace

QIcon TFileNameIconProvider::icon(const QFileInfo& AInfo) const
{
    if (AInfo.isRoot()) return icon(Drive);
    if (AInfo.isDir())
        return AInfo.isSymLink() ? QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon) : icon(Folder);
    if (!AInfo.isFile()) return icon(File);
    if (AInfo.isSymLink()) return QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon);
    const QMimeType type = TypeOfName(AInfo);
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        const QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull()) return themed;
    }
    return icon(File);
}

QString TFileNameIconProvider::type(const QFileInfo& AInfo) const
{
    // Qt's own naming reads a file's contents only for a regular file (or a link to one).
    if (!AInfo.isFile()) return QFileIconProvider::type(AInfo);
    const QMimeType type = TypeOfName(AInfo);
    return type.comment().isEmpty() ? type.name() : type.comment();
}

} // namespace qm
