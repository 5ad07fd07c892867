#pragma once
// A window's status line while its worker waits for a folder that another run holds: it says
// which folder, and goes back to what it said once the wait is over. The worker calls it from
// its own thread; the line changes on the window's thread.

#include <functional>
#include <string>

#include <QString>

class QLabel;

namespace qm {

class TFolderWaitLine {
public:
    // ALabel is the window's status line, which outlives the waits it is told of; it shows plain
    // text from now on (folder names are never taken for markup).
    explicit TFolderWaitLine(QLabel* ALabel);

    // From any thread: the status says ASentence of AFolder, the folder shortened in its middle
    // to fit the line (ElidedPathIn), and all of it in the tooltip.
    void Waits(const std::string& AFolder, std::function<std::string(const std::string&)> ASentence);
    // From any thread: the wait is over; the line says again what it said before, unless the
    // window has said something else meanwhile.
    void Over();

private:
    QLabel* FLabel;
    QString FBefore;
    QString FShown;
};

} // namespace qm
