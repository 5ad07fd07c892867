#pragma once
// What a user would find wrong in a window as it is shown: a caption, title or box text that its
// room cuts, a control lying over another one, a control the window never shows. Each probe
// lists its findings as "path/of/names "text": what is wrong", empty when there is none.

#include <string>
#include <vector>

class QWidget;

namespace qm {

// Set (true) on a picture of a popup (an open menu) that a screenshot lays over its window: it
// stands where the popup would, above the window, and covers the controls under it by design.
inline constexpr const char* kPopupPictureProperty = "qmPopupPicture";

// The path of object names (class names where a widget has none) from AWindow down to AWidget.
std::string WidgetPath(const QWidget* AWindow, const QWidget* AWidget);

// The controls of AWindow that a user sees and works with, each on its own: buttons, labels,
// fields, boxes, lists, sliders, and any widget that holds no widget of its own (a painted
// preview, a swatch). Containers that only hold and place others are not among them, nor are the
// parts a control is made of (a spin box's field, a list's scroll bars).
std::vector<const QWidget*> VisibleControls(const QWidget* AWindow);

// The buttons and labels of AWindow that show and are narrower (or, wrapping, lower) than their
// texts need; the closed faces of its combo boxes that cut their current text, the group boxes
// whose frame cuts their title, and the window's title that its width leaves no room for.
std::vector<std::string> CutTexts(const QWidget* AWindow);

// The pairs of visible controls of AWindow whose shown parts cover one another.
std::vector<std::string> CoveredControls(const QWidget* AWindow);

// The visible controls of AWindow that lie, wholly or in part, outside their window or outside a
// container that clips them, unless a scroll area holds them and scrolls as far as they reach.
std::vector<std::string> UnreachableControls(const QWidget* AWindow);

} // namespace qm
