#include "algorithms/UColorQuantize.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <utility>

namespace qm {

namespace {

// Channel 0 red, 1 green, 2 blue.
int32_t Channel(TAlphaColor AColor, int32_t AChannel)
{
    return AChannel == 0 ? RedOf(AColor) : (AChannel == 1 ? GreenOf(AColor) : BlueOf(AColor));
}

int32_t EntryCount(const TBox& ABox) { return ABox.Last - ABox.First + 1; }

// The colour list of the median cut as two columns, colours and counts, so that a split
// reorders each column through one scratch column instead of a copy of the whole list.
struct TColorColumns {
    std::vector<TAlphaColor> Colors;
    std::vector<uint32_t> Counts;

    size_t Size() const { return Colors.size(); }
};

TChannelRange WidestOf(const TColorColumns& AList, const TBox& ABox)
{
    int32_t lo[3] = {255, 255, 255};
    int32_t hi[3] = {0, 0, 0};
    for (int32_t i = ABox.First; i <= ABox.Last; ++i) {
        const TAlphaColor color = AList.Colors[static_cast<size_t>(i)];
        const int32_t v[3] = {RedOf(color), GreenOf(color), BlueOf(color)};
        for (int32_t c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], v[c]);
            hi[c] = std::max(hi[c], v[c]);
        }
    }
    TChannelRange best{0, -1};
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t range = std::max(0, hi[c] - lo[c]);
        if (range > best.Range) best = {c, range};
    }
    return best;
}

TAlphaColor MeanColor(const TColorColumns& AList, const TBox& ABox)
{
    double red = 0, green = 0, blue = 0, alpha = 0, total = 0;
    for (int32_t i = ABox.First; i <= ABox.Last; ++i) {
        const TAlphaColor color = AList.Colors[static_cast<size_t>(i)];
        const double n = AList.Counts[static_cast<size_t>(i)];
        total += n;
        red += n * RedOf(color);
        green += n * GreenOf(color);
        blue += n * BlueOf(color);
        alpha += n * AlphaOf(color);
    }
    auto mean = [total](double ASum) {
        return static_cast<uint8_t>(total > 0 ? std::clamp(RoundHalfEven(ASum / total), 0, 255) : 0);
    };
    return MakeAlphaColor(mean(red), mean(green), mean(blue), mean(alpha));
}

// Reorders the box stably by the value of AChannel, the order std::stable_sort gives, with a
// counting sort: the counts column first (its keys still read from the unsorted colours),
// then the colours column, each through AScratch and back.
void StableSortByChannel(TColorColumns& AList, const TBox& ABox, int32_t AChannel, uint32_t* AScratch)
{
    const size_t first = static_cast<size_t>(ABox.First);
    const size_t count = static_cast<size_t>(EntryCount(ABox));
    const TAlphaColor* colors = AList.Colors.data() + first;
    std::array<size_t, 256> start{};
    for (size_t i = 0; i < count; ++i) ++start[static_cast<size_t>(Channel(colors[i], AChannel))];
    size_t total = 0;
    for (size_t& bucket : start) total += std::exchange(bucket, total);
    auto place = [&](uint32_t* AColumn) {
        std::array<size_t, 256> next = start;
        for (size_t i = 0; i < count; ++i) AScratch[next[static_cast<size_t>(Channel(colors[i], AChannel))]++] = AColumn[i];
        std::copy_n(AScratch, count, AColumn);
    };
    place(AList.Counts.data() + first);
    place(AList.Colors.data() + first);
}

std::vector<TAlphaColor> CutColumns(TColorColumns& AList, int32_t N)
{
    std::vector<TAlphaColor> result;
    if (N <= 0 || AList.Size() == 0) return result;

    struct TListedBox {
        TBox Box;
        TChannelRange Widest;
    };
    auto listed = [&](TBox ABox) { return TListedBox{ABox, WidestOf(AList, ABox)}; };
    const auto scratch = std::make_unique_for_overwrite<uint32_t[]>(AList.Size());
    // Each box remembers its widest channel; only the two halves of a split are measured again.
    std::vector<TListedBox> boxes{listed({0, static_cast<int32_t>(AList.Size()) - 1})};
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
        // A stable sort keeps equal values in their current order, so results are reproducible.
        StableSortByChannel(AList, box, boxes[static_cast<size_t>(chosen)].Widest.Channel, scratch.get());
        int64_t total = 0;
        for (int32_t i = box.First; i <= box.Last; ++i) total += AList.Counts[static_cast<size_t>(i)];
        const int64_t half = total / 2;
        int32_t split = box.Last - 1;
        int64_t running = 0;
        for (int32_t i = box.First; i < box.Last; ++i) {
            running += AList.Counts[static_cast<size_t>(i)];
            if (running >= half) {
                split = i;
                break;
            }
        }
        boxes[static_cast<size_t>(chosen)] = listed({box.First, split});
        boxes.push_back(listed({split + 1, box.Last}));
    }

    result.reserve(boxes.size());
    for (const TListedBox& b : boxes) result.push_back(MeanColor(AList, b.Box));
    return result;
}

// The pixels whose alpha is at least AMinAlpha, as their distinct colours in first-seen order
// with their counts. The positions of those pixels are sorted by colour with a stable radix
// sort (a byte per pass, passes whose byte is the same everywhere skipped), so each run of
// one colour starts at its first position; the run's length is parked at that position and
// a final walk in picture order lists the colours. Memory: two words per pixel while sorting,
// then one per pixel beside the list.
TColorColumns DistinctColors(const TRgbaImage& APicture, uint8_t AMinAlpha)
{
    const size_t n = std::min(static_cast<size_t>(std::max(APicture.Width, 0)) *
                                  static_cast<size_t>(std::max(APicture.Height, 0)),
                              APicture.Pixels.size());
    const TAlphaColor* pixels = APicture.Pixels.data();
    TColorColumns counts;
    size_t kept = 0;
    TAlphaColor some = 0;
    TAlphaColor varying = 0;
    for (size_t i = 0; i < n; ++i) {
        const TAlphaColor c = pixels[i];
        if (AlphaOf(c) < AMinAlpha) continue;
        if (kept++ == 0) some = c;
        varying |= c ^ some;
    }
    if (kept == 0) return counts;

    // Only the bits that differ somewhere are sorted on, in as few passes of at most 12 bits
    // as they need: two for opaque pictures, whose alpha byte never differs.
    const int low = varying ? std::countr_zero(varying) : 0;
    const int span = varying ? 32 - std::countl_zero(varying) - low : 0;
    const int passes = (span + 11) / 12;
    const int digitBits = passes ? (span + passes - 1) / passes : 0;
    const uint32_t digitMask = (uint32_t{1} << digitBits) - 1;
    std::vector<std::vector<size_t>> histograms(static_cast<size_t>(passes), std::vector<size_t>(size_t{1} << digitBits));

    // Both as long as the picture: the run lengths below are parked at picture positions.
    auto positions = std::make_unique_for_overwrite<uint32_t[]>(n);
    auto scratch = std::make_unique_for_overwrite<uint32_t[]>(n);
    for (size_t i = 0, k = 0; i < n; ++i) {
        const TAlphaColor c = pixels[i];
        if (AlphaOf(c) < AMinAlpha) continue;
        positions[k++] = static_cast<uint32_t>(i);
        for (int p = 0; p < passes; ++p) ++histograms[static_cast<size_t>(p)][(c >> (low + p * digitBits)) & digitMask];
    }
    for (int p = 0; p < passes; ++p) {
        std::vector<size_t>& histogram = histograms[static_cast<size_t>(p)];
        size_t total = 0;
        for (size_t& bucket : histogram) total += std::exchange(bucket, total);
        const int shift = low + p * digitBits;
        constexpr size_t kAhead = 16;
        for (size_t i = 0; i < kept; ++i) {
            if (i + kAhead < kept) __builtin_prefetch(pixels + positions[i + kAhead]);
            const uint32_t at = positions[i];
            scratch[histogram[(pixels[at] >> shift) & digitMask]++] = at;
        }
        std::swap(positions, scratch);
    }

    // Run lengths parked at each colour's first position, which a bit marks.
    std::vector<uint64_t> first((n + 63) / 64, 0);
    for (size_t i = 0; i < kept;) {
        const uint32_t at = positions[i];
        size_t end = i + 1;
        while (end < kept && pixels[positions[end]] == pixels[at]) ++end;
        scratch[at] = static_cast<uint32_t>(end - i);
        first[at / 64] |= uint64_t{1} << (at % 64);
        i = end;
    }
    positions.reset();
    size_t distinct = 0;
    for (const uint64_t word : first) distinct += static_cast<size_t>(std::popcount(word));
    counts.Colors.reserve(distinct);
    counts.Counts.reserve(distinct);
    for (size_t w = 0; w < first.size(); ++w)
        for (uint64_t bits = first[w]; bits != 0; bits &= bits - 1) {
            const size_t at = w * 64 + static_cast<size_t>(std::countr_zero(bits));
            counts.Colors.push_back(pixels[at]);
            counts.Counts.push_back(scratch[at]);
        }
    return counts;
}

} // namespace

TChannelRange WidestChannel(const std::vector<TColorCount>& ACounts, const TBox& ABox)
{
    TColorColumns list;
    for (int32_t i = ABox.First; i <= ABox.Last; ++i) list.Colors.push_back(ACounts[static_cast<size_t>(i)].Color);
    return WidestOf(list, {0, EntryCount(ABox) - 1});
}

std::vector<TAlphaColor> MedianCut(std::vector<TColorCount>& ACounts, int32_t N)
{
    TColorColumns list;
    list.Colors.reserve(ACounts.size());
    list.Counts.reserve(ACounts.size());
    for (const TColorCount& e : ACounts) {
        list.Colors.push_back(e.Color);
        list.Counts.push_back(static_cast<uint32_t>(e.Count));
    }
    std::vector<TAlphaColor> result = CutColumns(list, N);
    for (size_t i = 0; i < ACounts.size(); ++i) ACounts[i] = {list.Colors[i], static_cast<int32_t>(list.Counts[i])};
    return result;
}

std::vector<TAlphaColor> QuantizeImageColors(const TRgbaImage& APicture, int32_t AMaxColors, uint8_t AMinAlpha)
{
    if (AMaxColors <= 0) return {};
    TColorColumns counts = DistinctColors(APicture, AMinAlpha);
    if (static_cast<int64_t>(counts.Size()) <= AMaxColors) return std::move(counts.Colors);
    return CutColumns(counts, AMaxColors);
}

} // namespace qm
