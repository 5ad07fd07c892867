#pragma once
// The icon and type name that the program's file dialogs show for each entry, taken from what
// the folder listing already knows (folder, link, drive) and from the file's name alone. Qt's own
// providers name a file's type from its first bytes, and a dialog's list asks on the window's
// thread: a file whose read never returns (/proc/kmsg, a stalled network mount) would freeze the
// window for good. This one never opens the files it names.
//
// Type names are said in the program's language, not the system's: Qt names a file's type in the
// system's language and folders through its own translations, which lack the text in some
// languages. The names are taken when the provider is made (so a dialog made after a change of
// language speaks the new one); the dialog's folder listing asks for them on its own thread.

#include <QFileIconProvider>
#include <QHash>
#include <QString>

#include <mutex>
#include <string>

class QMimeType;

namespace qm {

class TFileNameIconProvider : public QFileIconProvider {
public:
    TFileNameIconProvider();

    // Folders, links and drives get the style's icons; a file the theme's icon of the type its
    // name says, else the style's file icon.
    QIcon icon(const QFileInfo& AInfo) const override;
    using QFileIconProvider::icon;
    // A file's type as its name says it, in the language in force: the program's name of its own
    // format ("Progetto Quillmere"); else the desktop's name of the type ("Immagine PNG"); else
    // the program's name of an extension its filters list ("Palette GIMP"); else the desktop's
    // name in English; else "Sconosciuto". Anything else is "Cartella" (a link to one too),
    // "Unità" (the root), "Collegamento" (a link that leads nowhere) or "Sconosciuto".
    QString type(const QFileInfo& AInfo) const override;

private:
    // The desktop's name of a type in the language in force and in English, as its shared MIME
    // database says them; each empty where the database has none.
    struct TDesktopName {
        QString InLanguage, English;
    };
    TDesktopName DesktopTypeName(const QMimeType& AType) const;

    std::string FLanguage;
    QString FFolder, FDrive, FLink, FUnknown;
    // By extension: the program's name, and whether it wins over the desktop's.
    struct TOwnType {
        QString Name;
        bool Own = false;
    };
    QHash<QString, TOwnType> FOwnTypes;
    mutable std::mutex FGuard;
    mutable QHash<QString, TDesktopName> FDesktopNames;  // by type name, under FGuard
};

} // namespace qm
