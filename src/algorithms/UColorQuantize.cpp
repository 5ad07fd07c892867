#include "algorithms/UColorQuantize.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "algorithms/ULargePages.h"

namespace qm {

namespace {

int32_t EntryCount(const TBox& ABox) { return ABox.Last - ABox.First + 1; }

// The colour list of the median cut as two columns, colours and counts, so that a split
// reorders each column through one scratch column instead of a copy of the whole list. The
// counts column holds at least as many entries as the colours column, and may hold more: the
// counting of a picture's colours leaves them in memory sized by the picture.
struct TColorColumns {
    std::vector<TAlphaColor> Colors;
    std::unique_ptr<uint32_t[]> Counts;

    size_t Size() const { return Colors.size(); }
};

// Counts for AColors.size() colours from a list of them.
TColorColumns ColumnsOf(std::vector<TAlphaColor> AColors, const std::vector<uint32_t>& ACounts)
{
    TColorColumns columns{std::move(AColors), std::make_unique_for_overwrite<uint32_t[]>(ACounts.size())};
    std::copy(ACounts.begin(), ACounts.end(), columns.Counts.get());
    return columns;
}

TChannelRange WidestOf(const TColorColumns& AList, const TBox& ABox);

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

// The smallest and largest value of each channel over some colours.
struct TChannelBounds {
    int32_t Low[3] = {255, 255, 255};
    int32_t High[3] = {0, 0, 0};

    void Widen(TAlphaColor AColor)
    {
        const int32_t v[3] = {RedOf(AColor), GreenOf(AColor), BlueOf(AColor)};
        for (int32_t c = 0; c < 3; ++c) {
            Low[c] = std::min(Low[c], v[c]);
            High[c] = std::max(High[c], v[c]);
        }
    }
    TChannelRange Widest() const
    {
        TChannelRange best{0, -1};
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t range = std::max(0, High[c] - Low[c]);
            if (range > best.Range) best = {c, range};
        }
        return best;
    }
};

// Copies ACount colours and measures them: four at a time, their bytes in the lanes of a
// vector of the compiler's, each lane keeping its smallest and largest value.
TChannelBounds CopyMeasuring(const TAlphaColor* ASource, TAlphaColor* ATarget, size_t ACount)
{
    using TBytes = uint8_t __attribute__((vector_size(16)));
    TBytes low, high;
    std::memset(&low, 0xFF, sizeof low);
    std::memset(&high, 0, sizeof high);
    size_t i = 0;
    for (; i + 4 <= ACount; i += 4) {
        TBytes bytes;
        std::memcpy(&bytes, ASource + i, sizeof bytes);
        std::memcpy(ATarget + i, &bytes, sizeof bytes);
        low = bytes < low ? bytes : low;
        high = bytes > high ? bytes : high;
    }
    TChannelBounds bounds;
    for (; i < ACount; ++i) {
        ATarget[i] = ASource[i];
        bounds.Widen(ASource[i]);
    }
    // Lanes hold the bytes of words 0xAARRGGBB stored in memory order: blue, green, red, alpha.
    for (int lane = 0; ACount >= 4 && lane < 16; lane += 4)
        for (int32_t c = 0; c < 3; ++c) {
            const int byte = lane + (std::endian::native == std::endian::little ? 2 - c : 1 + c);
            bounds.Low[c] = std::min<int32_t>(bounds.Low[c], low[byte]);
            bounds.High[c] = std::max<int32_t>(bounds.High[c], high[byte]);
        }
    return bounds;
}

struct TListedBox {
    TBox Box;
    TChannelRange Widest;
    int64_t Total = 0;  // pixels in the box
};

// Reorders the box stably by the value of its widest channel, the order std::stable_sort
// gives, with a counting sort: the counts column first (its keys still read from the unsorted
// colours), then the colours column, each through AScratch and back. The colours go back in
// the pass that finds the split (the first entry where the running count reaches half the
// box, at most the one before the last) and measures both halves.
std::pair<TListedBox, TListedBox> SplitBox(TColorColumns& AList, const TListedBox& ABox, uint32_t* AScratch)
{
    const size_t count = static_cast<size_t>(EntryCount(ABox.Box));
    const int32_t channel = ABox.Widest.Channel;
    const int shift = channel == 0 ? 16 : channel == 1 ? 8 : 0;
    TAlphaColor* colors = AList.Colors.data() + ABox.Box.First;
    uint32_t* counts = AList.Counts.get() + ABox.Box.First;
    std::array<size_t, 256> start{};
    for (size_t i = 0; i < count; ++i) ++start[(colors[i] >> shift) & 0xFF];
    size_t total = 0;
    for (size_t& bucket : start) total += std::exchange(bucket, total);
    std::array<size_t, 256> next = start;
    for (size_t i = 0; i < count; ++i) AScratch[next[(colors[i] >> shift) & 0xFF]++] = counts[i];
    std::copy_n(AScratch, count, counts);
    next = start;
    for (size_t i = 0; i < count; ++i) AScratch[next[(colors[i] >> shift) & 0xFF]++] = colors[i];

    // A box that is split holds two entries or more.
    const int64_t half = ABox.Total / 2;
    size_t split = count - 2;
    int64_t running = 0;
    uint32_t lowRed = 255, lowGreen = 255, lowBlue = 255, highRed = 0, highGreen = 0, highBlue = 0;
    size_t i = 0;
    for (; i + 1 < count; ++i) {
        const TAlphaColor color = AScratch[i];
        colors[i] = color;
        const uint32_t red = RedOf(color), green = GreenOf(color), blue = BlueOf(color);
        lowRed = std::min(lowRed, red);
        lowGreen = std::min(lowGreen, green);
        lowBlue = std::min(lowBlue, blue);
        highRed = std::max(highRed, red);
        highGreen = std::max(highGreen, green);
        highBlue = std::max(highBlue, blue);
        running += counts[i];
        if (running >= half) {
            split = i++;
            break;
        }
    }
    TChannelBounds lower;
    lower.Low[0] = static_cast<int32_t>(lowRed);
    lower.Low[1] = static_cast<int32_t>(lowGreen);
    lower.Low[2] = static_cast<int32_t>(lowBlue);
    lower.High[0] = static_cast<int32_t>(highRed);
    lower.High[1] = static_cast<int32_t>(highGreen);
    lower.High[2] = static_cast<int32_t>(highBlue);
    const TChannelBounds upper = CopyMeasuring(AScratch + i, colors + i, count - i);
    const int32_t at = ABox.Box.First + static_cast<int32_t>(split);
    return {TListedBox{{ABox.Box.First, at}, lower.Widest(), running},
            TListedBox{{at + 1, ABox.Box.Last}, upper.Widest(), ABox.Total - running}};
}

std::vector<TAlphaColor> CutColumns(TColorColumns& AList, int32_t N)
{
    std::vector<TAlphaColor> result;
    if (N <= 0 || AList.Size() == 0) return result;

    const auto scratch = std::make_unique_for_overwrite<uint32_t[]>(AList.Size());
    AdviseLargePages(scratch.get(), AList.Size() * sizeof(uint32_t));
    // Each box remembers its widest channel and its pixel count; only the two halves of a
    // split are measured again, in the pass that puts the split box in order.
    int64_t total = 0;
    for (size_t i = 0; i < AList.Size(); ++i) total += AList.Counts[i];
    std::vector<TListedBox> boxes{
        TListedBox{{0, static_cast<int32_t>(AList.Size()) - 1}, WidestOf(AList, {0, static_cast<int32_t>(AList.Size()) - 1}), total}};
    while (static_cast<int32_t>(boxes.size()) < N) {
        int32_t chosen = -1;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const TListedBox& b = boxes[i];
            if (EntryCount(b.Box) <= 1 || b.Widest.Range <= 0) continue;
            if (chosen < 0 || b.Widest.Range > boxes[static_cast<size_t>(chosen)].Widest.Range)
                chosen = static_cast<int32_t>(i);
        }
        if (chosen < 0) break;
        // A stable sort keeps equal values in their current order, so results are reproducible.
        const auto [lower, upper] = SplitBox(AList, boxes[static_cast<size_t>(chosen)], scratch.get());
        boxes[static_cast<size_t>(chosen)] = lower;
        boxes.push_back(upper);
    }

    result.reserve(boxes.size());
    for (const TListedBox& b : boxes) result.push_back(MeanColor(AList, b.Box));
    return result;
}

// Few colours (pixel art): one pass with a small open-addressed table of list positions,
// each run of equal pixels counted at once. False, with the list unfinished, as soon as there
// are more than kFewColors distinct colours.
constexpr size_t kFewColors = 4096;

bool CountFewColors(const TAlphaColor* APixels, size_t ACount, uint8_t AMinAlpha, TColorColumns& AList)
{
    std::vector<TAlphaColor> colors;
    std::vector<uint32_t> counts;
    constexpr int kSlotBits = 14;  // four slots or more per colour
    constexpr size_t kMask = (size_t{1} << kSlotBits) - 1;
    std::vector<uint32_t> slots(size_t{1} << kSlotBits, 0);  // list position + 1; 0 is free
    for (size_t i = 0; i < ACount;) {
        const TAlphaColor color = APixels[i];
        const size_t start = i;
        while (++i < ACount && APixels[i] == color) {
        }
        if (AlphaOf(color) < AMinAlpha) continue;
        const uint32_t run = static_cast<uint32_t>(i - start);
        for (size_t slot = (color * 0x9E3779B1u) >> (32 - kSlotBits);; slot = (slot + 1) & kMask) {
            const uint32_t entry = slots[slot];
            if (entry == 0) {
                if (colors.size() == kFewColors) return false;
                colors.push_back(color);
                counts.push_back(run);
                slots[slot] = static_cast<uint32_t>(colors.size());
                break;
            }
            if (colors[entry - 1] == color) {
                counts[entry - 1] += run;
                break;
            }
        }
    }
    AList = ColumnsOf(std::move(colors), counts);
    return true;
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
    if (CountFewColors(pixels, n, AMinAlpha, counts)) return counts;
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
    AdviseLargePages(positions.get(), n * sizeof(uint32_t));
    AdviseLargePages(scratch.get(), n * sizeof(uint32_t));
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
    AdviseLargePages(counts.Colors.data(), distinct * sizeof(TAlphaColor));
    // The k-th colour is first seen at a position k or later, so its run length moves down
    // within the same memory, which becomes the counts column.
    uint32_t* runs = scratch.get();
    for (size_t w = 0; w < first.size(); ++w)
        for (uint64_t bits = first[w]; bits != 0; bits &= bits - 1) {
            const size_t at = w * 64 + static_cast<size_t>(std::countr_zero(bits));
            runs[counts.Colors.size()] = runs[at];
            counts.Colors.push_back(pixels[at]);
        }
    counts.Counts = std::move(scratch);
    return counts;
}

TChannelRange WidestOf(const TColorColumns& AList, const TBox& ABox)
{
    TChannelBounds bounds;
    for (int32_t i = ABox.First; i <= ABox.Last; ++i) bounds.Widen(AList.Colors[static_cast<size_t>(i)]);
    return bounds.Widest();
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
    std::vector<TAlphaColor> colors;
    std::vector<uint32_t> counts;
    colors.reserve(ACounts.size());
    counts.reserve(ACounts.size());
    for (const TColorCount& e : ACounts) {
        colors.push_back(e.Color);
        counts.push_back(static_cast<uint32_t>(e.Count));
    }
    TColorColumns list = ColumnsOf(std::move(colors), counts);
    std::vector<TAlphaColor> result = CutColumns(list, N);
    for (size_t i = 0; i < ACounts.size(); ++i) ACounts[i] = {list.Colors[i], static_cast<int32_t>(list.Counts[i])};
    return result;
}

std::vector<TColorCount> CountImageColors(const TRgbaImage& APicture, uint8_t AMinAlpha)
{
    const TColorColumns counts = DistinctColors(APicture, AMinAlpha);
    std::vector<TColorCount> list(counts.Size());
    for (size_t i = 0; i < list.size(); ++i) list[i] = {counts.Colors[i], static_cast<int32_t>(counts.Counts[i])};
    return list;
}

std::vector<TAlphaColor> QuantizeImageColors(const TRgbaImage& APicture, int32_t AMaxColors, uint8_t AMinAlpha)
{
    if (AMaxColors <= 0) return {};
    TColorColumns counts = DistinctColors(APicture, AMinAlpha);
    if (static_cast<int64_t>(counts.Size()) <= AMaxColors) return std::move(counts.Colors);
    return CutColumns(counts, AMaxColors);
}

} // namespace qm
