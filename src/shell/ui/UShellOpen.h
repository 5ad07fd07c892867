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
// never started, and the file is named by its bytes, whatever its encoding. The call does not
// wait for the file manager (which D-Bus may first have to start): it answers false at once for
// anything but a regular file, true when the file manager was asked, and AOnDone (when set)
// hears later, on this thread, whether the file or its folder was shown.
bool RevealInExplorer(const std::string& APath, std::function<void(bool AShown)> AOnDone = {});
// Stands for the D-Bus call while set: it receives the file's "file://" URL and hands the answer
// (whether a file manager showed it) to AAnswer, then or later. An empty function restores it.
using TFileManagerCaller = std::function<void(const std::string& AUrl, std::function<void(bool AShown)> AAnswer)>;
void SetFileManagerCaller(TFileManagerCaller ACaller);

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
