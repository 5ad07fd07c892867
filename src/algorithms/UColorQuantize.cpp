#include "algorithms/UColorQuantize.h"

#include <algorithm>
#include <unordered_map>

namespace qm {

namespace {

// Channel 0 red, 1 green, 2 blue.
int32_t Channel(TAlphaColor AColor, int32_t AChannel)
{
    return AChannel == 0 ? RedOf(AColor) : (AChannel == 1 ? GreenOf(AColor) : BlueOf(AColor));
}

int32_t EntryCount(const TBox& ABox) { return ABox.Last - ABox.First + 1; }

TAlphaColor MeanColor(const std::vector<TColorCount>& ACounts, const TBox& ABox)
{
    double red = 0, green = 0, blue = 0, alpha = 0, total = 0;
    for (int32_t i = ABox.First; i <= ABox.Last; ++i) {
        const TColorCount& e = ACounts[static_cast<size_t>(i)];
        const double n = e.Count;
        total += n;
        red += n * RedOf(e.Color);
        green += n * GreenOf(e.Color);
        blue += n * BlueOf(e.Color);
        alpha += n * AlphaOf(e.Color);
    }
    auto mean = [total](double ASum) {
        return static_cast<uint8_t>(total > 0 ? std::clamp(RoundHalfEven(ASum / total), 0, 255) : 0);
    };
    return MakeAlphaColor(mean(red), mean(green), mean(blue), mean(alpha));
}

} // namespace

TChannelRange WidestChannel(const std::vector<TColorCount>& ACounts, const TBox& ABox)
{
    int32_t lo[3] = {255, 255, 255};
    int32_t hi[3] = {0, 0, 0};
    for (int32_t i = ABox.First; i <= ABox.Last; ++i)
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t v = Channel(ACounts[static_cast<size_t>(i)].Color, c);
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
        }
    TChannelRange best{0, -1};
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t range = std::max(0, hi[c] - lo[c]);
        if (range > best.Range) best = {c, range};
    }
    return best;
}

std::vector<TAlphaColor> MedianCut(std::vector<TColorCount>& ACounts, int32_t N)
{
    std::vector<TAlphaColor> result;
    if (N <= 0 || ACounts.empty()) return result;

    struct TListedBox {
        TBox Box;
        TChannelRange Widest;
    };
    auto listed = [&](TBox ABox) { return TListedBox{ABox, WidestChannel(ACounts, ABox)}; };
    // Each box remembers its widest channel; only the two halves of a split are measured again.
    std::vector<TListedBox> boxes{listed({0, static_cast<int32_t>(ACounts.size()) - 1})};
    while (static_cast<int32_t>(boxes.size()) < N) {
        int32_t chosen = -1;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const TListedBox& b = boxes[i];
            if (EntryCount(b.Box) <= 1 || b.Widest.Range <= 0) continue;
            if (chosen < 0 || b.Widest.Range > boxes[static_cast<size_t>(chosen)].Widest.Range)
                chosen = static_cast<int32_t>(i);
        }
        if (chosen < 0) break;

        const TBox box = boxes[static_cast<size_t>(chosen)].Box;
        const int32_t channel = boxes[static_cast<size_t>(chosen)].Widest.Channel;
        // A stable sort keeps equal values in their current order, so results are reproducible.
        std::stable_sort(ACounts.begin() + box.First, ACounts.begin() + box.Last + 1,
                         [channel](const TColorCount& A, const TColorCount& B) {
                             return Channel(A.Color, channel) < Channel(B.Color, channel);
                         });
        int64_t total = 0;
        for (int32_t i = box.First; i <= box.Last; ++i) total += ACounts[static_cast<size_t>(i)].Count;
        const int64_t half = total / 2;
        int32_t split = box.Last - 1;
        int64_t running = 0;
        for (int32_t i = box.First; i < box.Last; ++i) {
            running += ACounts[static_cast<size_t>(i)].Count;
            if (running >= half) {
                split = i;
                break;
            }
        }
        boxes[static_cast<size_t>(chosen)] = listed({box.First, split});
        boxes.push_back(listed({split + 1, box.Last}));
    }

    result.reserve(boxes.size());
    for (const TListedBox& b : boxes) result.push_back(MeanColor(ACounts, b.Box));
    return result;
}

std::vector<TAlphaColor> QuantizeImageColors(const TRgbaImage& APicture, int32_t AMaxColors, uint8_t AMinAlpha)
{
    if (AMaxColors <= 0) return {};
    std::vector<TColorCount> counts;
    std::unordered_map<TAlphaColor, size_t> slots;
    const size_t n = static_cast<size_t>(std::max(APicture.Width, 0)) * static_cast<size_t>(std::max(APicture.Height, 0));
    for (size_t i = 0; i < n && i < APicture.Pixels.size(); ++i) {
        const TAlphaColor c = APicture.Pixels[i];
        if (AlphaOf(c) < AMinAlpha) continue;
        const auto [it, added] = slots.try_emplace(c, counts.size());
        if (added)
            counts.push_back({c, 1});
        else
            ++counts[it->second].Count;
    }
    if (static_cast<int64_t>(counts.size()) <= AMaxColors) {
        std::vector<TAlphaColor> colors;
        colors.reserve(counts.size());
        for (const TColorCount& e : counts) colors.push_back(e.Color);
        return colors;
    }
    return MedianCut(counts, AMaxColors);
}

} // namespace qm
