#pragma once
// The icon and type name that the program's file dialogs show for each entry, taken from what
// the folder listing already knows (folder, link, drive) and from the file's name alone. Qt's own
// providers name a file's type from its first bytes, and a dialog's list asks on the window's
// thread: a file whose read never returns (/proc/kmsg, a stalled network mount) would freeze the
// window for good. This one never opens the files it names.

#include <QFileIconProvider>

namespace qm {

class TFileNameIconProvider : public QFileIconProvider {
public:
    // Folders, links and drives get the style's icons; a file the theme's icon of the type its
    // name says, else the style's file icon.
    QIcon icon(const QFileInfo& AInfo) const override;
    using QFileIconProvider::icon;
    // A file's type as its name says it ("PNG image"; the generic type for a name no type
    // claims); anything else as Qt names it ("Folder", "Drive", "Shortcut").
    QString type(const QFileInfo& AInfo) const override;
};

} // namespace qm
