#pragma once
// Web and e-mail links handed to the desktop, and a label that opens its link when clicked.

#include <QLabel>

#include <functional>
#include <string>

namespace qm {

// Opens an http, https or mailto link with the desktop's handler; any other link is refused.
// False when refused or when the desktop could not open it.
bool OpenUrl(const std::string& AUrl);
// Replaces the desktop while set (tests watch what would be opened); an empty function restores it.
void SetUrlOpener(std::function<bool(const std::string&)> AOpener);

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
