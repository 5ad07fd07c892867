#pragma once
// The user's order of the side panels, kept consistent with the panels the program has.

#include <string>
#include <vector>

namespace qm {

using TPanelOrder = std::vector<std::string>;

// Every default id once: the saved ids first in the user's order, each missing default id just
// after the furthest of the default ids before it.
TPanelOrder MergePanelOrder(const TPanelOrder& ASaved, const TPanelOrder& ADefaults);
// The order with AId moved before (or after) ATarget; unchanged when either is missing or both are one.
TPanelOrder MovePanelInOrder(const TPanelOrder& AOrder, const std::string& AId, const std::string& ATarget, bool AAfter);

} // namespace qm
