#pragma once
// Web and e-mail links, folders and files handed to the desktop, and a label that opens its link
// when clicked. Nothing here builds a command line: the desktop's own services do the opening.

#include <QLabel>

#include <functional>
#include <string>

namespace qm {

// Opens an http, https or mailto link with the desktop's handler; any other link is refused.
// False when refused or when the desktop could not open it.
bool OpenUrl(const std::string& AUrl);
// Replaces the desktop while set (tests watch what would be opened); an empty function restores it.
// Folders reach it as "file://" URLs.
void SetUrlOpener(std::function<bool(const std::string&)> AOpener);

// Opens an existing folder in the file manager; anything that is not a folder is refused.
bool OpenFolder(const std::string& AFolder);
// Shows an existing regular file selected in the file manager through the desktop's
// org.freedesktop.FileManager1.ShowItems call; when no file manager answers, opens the file's
// folder instead. The file itself is never handed to the desktop to open, so an executable is
// never started. False for anything but a regular file, and when neither way worked.
bool RevealInExplorer(const std::string& APath);
// Replaces the D-Bus call while set (it receives the file's "file://" URL and answers whether a
// file manager showed it); an empty function restores it.
void SetFileManagerCaller(std::function<bool(const std::string&)> ACaller);

// A label that shows the hand cursor, carries its link as tooltip and opens it on a click.
class TLinkLabel : public QLabel {
public:
    TLinkLabel(const std::string& AText, const std::string& ATarget, QWidget* AParent);
    const std::string& Target() const { return FTarget; }

protected:
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    std::string FTarget;
};

} // namespace qm
