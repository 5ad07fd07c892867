#pragma once
// The window's one-line questions: a caption, one text field per prompt, OK and Cancel.

#include "shell/UTheme.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace qm {

// The dialog, its fields named "Answer0", "Answer1" … and filled with AValues.
std::unique_ptr<QDialog> CreateInputQuery(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ACaption,
                                          const std::vector<std::string>& APrompts,
                                          const std::vector<std::string>& AValues);
// Asks; false when cancelled. The answers replace AValues, trimmed at both ends.
bool InputQuery(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ACaption,
                const std::vector<std::string>& APrompts, std::vector<std::string>& AValues);

} // namespace qm
