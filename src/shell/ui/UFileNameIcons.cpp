#include "shell/ui/UFileNameIcons.h"

#include "model/ULocalization.h"
#include "shell/UFileFilters.h"

#include <QApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>
#include <QXmlStreamReader>

namespace qm {

namespace {

// The type that the name claims, read from the name alone: the lookup by a bare name touches no
// file, not even to ask what kind of entry it is.
QMimeType TypeOfName(const QFileInfo& AInfo)
{
    return QMimeDatabase().mimeTypeForFile(AInfo.fileName(), QMimeDatabase::MatchExtension);
}

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

} // namespace

TFileNameIconProvider::TFileNameIconProvider()
    : FLanguage(CurrentLanguage()),
      FFolder(Q(Translate("Cartella"))),
      FDrive(Q(Translate("Unità"))),
      FLink(Q(Translate("Collegamento"))),
      FUnknown(Q(Translate("Sconosciuto")))
{
    for (const TProgramFileType& type : ProgramFileTypes())
        FOwnTypes.insert(QString::fromLatin1(type.Extension), TOwnType{Q(Translate(type.Name)), type.Own});
}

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
    // The entry's kind as the listing knows it (a link is what it leads to): no file is opened.
    if (AInfo.isRoot()) return FDrive;
    if (AInfo.isDir()) return FFolder;
    if (!AInfo.isFile()) return AInfo.isSymLink() ? FLink : FUnknown;
    const auto own = FOwnTypes.constFind(AInfo.suffix().toLower());
    if (own != FOwnTypes.cend() && own->Own) return own->Name;
    const QMimeType type = TypeOfName(AInfo);
    const TDesktopName desktop = type.isDefault() ? TDesktopName{} : DesktopTypeName(type);
    if (!desktop.InLanguage.isEmpty()) return desktop.InLanguage;
    if (own != FOwnTypes.cend()) return own->Name;
    if (!desktop.English.isEmpty()) return desktop.English;
    return type.isDefault() ? FUnknown : type.name();
}

TFileNameIconProvider::TDesktopName TFileNameIconProvider::DesktopTypeName(const QMimeType& AType) const
{
    const std::lock_guard lock(FGuard);
    const auto known = FDesktopNames.constFind(AType.name());
    if (known != FDesktopNames.cend()) return *known;
    // QMimeType::comment() speaks the system's language; the database's own description of the
    // type holds the name in every language it has. A database without its descriptions (Qt's
    // built-in copy) names nothing here.
    TDesktopName name;
    QFile file(QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime/" + AType.name() + ".xml"));
    if (file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&file);
        // English is the database's own language: its names carry no language.
        const QString language = FLanguage == "en" ? QString() : Q(FLanguage);
        while (!xml.atEnd() && name.InLanguage.isEmpty()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"comment") continue;
            const QString lang = xml.attributes().value(QLatin1StringView("xml:lang")).toString();
            const QString text = xml.readElementText().trimmed();
            if (lang.isEmpty() && name.English.isEmpty()) name.English = text;
            if (lang == language) name.InLanguage = text;
        }
    }
    FDesktopNames.insert(AType.name(), name);
    return name;
}

} // namespace qm
