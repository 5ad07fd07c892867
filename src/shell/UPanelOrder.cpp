/*
 * Reconciles a saved panel order with the program's default panel list, and moves one panel
 * relative to another. Both functions return a new vector and leave their inputs untouched.
 */
#include "shell/UPanelOrder.h"

#include <algorithm>

namespace qm {

namespace {

bool Contains(const TPanelOrder& AOrder, const std::string& AId)
{
    return std::find(AOrder.begin(), AOrder.end(), AId) != AOrder.end();
}

} // namespace

TPanelOrder MergePanelOrder(const TPanelOrder& ASaved, const TPanelOrder& ADefaults)
{
    TPanelOrder result;
    for (const auto& id : ASaved)
        if (Contains(ADefaults, id) && !Contains(result, id)) result.push_back(id);
    // Example: saved [C, A, X] with defaults [A, B, C, D] keeps [C, A]. B goes just after A,
    // giving [C, A, B]. D goes after the furthest of A, B and C, at index 2, giving [C, A, B, D].
    // A missing default with no earlier default placed goes to the front.
    for (size_t i = 0; i < ADefaults.size(); ++i) {
        if (Contains(result, ADefaults[i])) continue;
        size_t insertAt = 0;
        for (size_t j = 0; j < i; ++j) {
            const auto it = std::find(result.begin(), result.end(), ADefaults[j]);
            if (it != result.end()) insertAt = std::max(insertAt, static_cast<size_t>(it - result.begin()) + 1);
        }
        result.insert(result.begin() + static_cast<std::ptrdiff_t>(insertAt), ADefaults[i]);
    }
    return result;
}

TPanelOrder MovePanelInOrder(const TPanelOrder& AOrder, const std::string& AId, const std::string& ATarget, bool AAfter)
{
    TPanelOrder result = AOrder;
    if (AId == ATarget || !Contains(result, AId) || !Contains(result, ATarget)) return result;
    // AId is erased before ATarget is looked up, so positions count from the shortened list.
    // Moving A after C in [A, B, C] gives [B, C] and then [B, C, A].
    result.erase(std::find(result.begin(), result.end(), AId));
    const auto target = std::find(result.begin(), result.end(), ATarget);
    result.insert(AAfter ? target + 1 : target, AId);
    return result;
}

} // namespace qm
