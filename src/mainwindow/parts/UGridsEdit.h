#pragma once
// The one way the window's parts replace the active document's grid settings.

#include <memory>
#include <string>

namespace qm {

class IWindowHost;
class TGridSettings;

// Replaces the grid settings (guides included) as one undoable step; nothing happens when they
// are the same. A refusal shows on the status line.
void ReplaceGrids(IWindowHost& AHost, std::unique_ptr<TGridSettings> ASettings, const std::string& ADescription);

} // namespace qm
