#include "shell/UCommandSearch.h"

#include "model/UTextUtils.h"
#include "shell/UTextSearch.h"

#include <algorithm>
#include <utility>

namespace qm {

std::vector<int> FilterCommandItems(const std::string& AQuery, const std::vector<TCommandItem>& AItems)
{
    std::vector<std::pair<int, int>> kept;  // score, index
    for (size_t i = 0; i < AItems.size(); ++i) {
        const int score = SearchScore(AQuery, {AItems[i].Text, AItems[i].Source});
        if (score >= 0) kept.emplace_back(score, static_cast<int>(i));
    }
    if (!TrimBlanks(AQuery).empty())
        std::stable_sort(kept.begin(), kept.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
    std::vector<int> shown;
    shown.reserve(kept.size());
    for (const auto& entry : kept) shown.push_back(entry.second);
    return shown;
}

} // namespace qm
