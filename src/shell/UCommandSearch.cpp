/*
 * Filters and ranks the command-search items. SearchScore scores each item against its shown and
 * searched text, and a negative score drops the item. When the query has words, the kept items are
 * then stably reordered.
 */
#include "shell/UCommandSearch.h"

#include "model/UTextUtils.h"
#include "shell/UTextSearch.h"

#include <algorithm>
#include <utility>

namespace qm {

std::vector<int> FilterCommandItems(const std::string& AQuery, const std::vector<TCommandItem>& AItems)
{
    struct TKept {
        bool ByCarriedName = false;
        int Score = 0;
        int Index = 0;
    };
    std::vector<TKept> kept;
    for (size_t i = 0; i < AItems.size(); ++i) {
        const TCommandItem& item = AItems[i];
        const int score = SearchScore(AQuery, {item.Text, item.Source});
        if (score < 0) continue;
        bool byCarried = false;
        // Scoring again without the carried suffix shows whether the item matched only through it.
        // Text "Ripeti Riempi" carrying "Riempi" matches the query "Riempi", but its own part
        // "Ripeti " does not, unless Source still matches.
        if (!item.Carried.empty() && item.Text.ends_with(item.Carried)) {
            const std::string own = item.Text.substr(0, item.Text.size() - item.Carried.size());
            byCarried = SearchScore(AQuery, {own, item.Source}) < 0;
        }
        kept.push_back({byCarried, score, static_cast<int>(i)});
    }
    if (!TrimBlanks(AQuery).empty())
        std::stable_sort(kept.begin(), kept.end(), [](const TKept& A, const TKept& B) {
            // Items matched by their own name come first. Within each group the higher score wins,
            // and stable_sort keeps the given order among equal scores.
            return A.ByCarriedName != B.ByCarriedName ? !A.ByCarriedName : A.Score > B.Score;
        });
    std::vector<int> shown;
    shown.reserve(kept.size());
    for (const TKept& entry : kept) shown.push_back(entry.Index);
    return shown;
}

} // namespace qm
