#pragma once
// Open and save dialogs made for one question and freed afterwards. They are Qt's own dialogs
// (not the desktop's), so they follow the theme and can be driven in tests like any window.

#include <string>

class QWidget;

namespace qm {

// AFilter as "description|patterns|…" (translated). The chosen path, or "" when cancelled.
std::string ChooseOpenFile(QWidget* AOwner, const std::string& AFilter, const std::string& AFolder);
// ADefaultExtension without the dot (empty for none) is added to a name typed without one;
// AFileName, when given, is proposed (its folder wins over AFolder).
std::string ChooseSaveFile(QWidget* AOwner, const std::string& AFilter, const std::string& ADefaultExtension,
                           const std::string& AFolder, const std::string& AFileName);
// An existing folder, starting in AFolder when given; "" when cancelled.
std::string ChooseFolder(QWidget* AOwner, const std::string& ATitle, const std::string& AFolder);

} // namespace qm
