/*
 * Resizes indexed pixel art and chooses how to do it. UpscaleFactor, ReductionFactor and MixedStep
 * classify a size change by whole factors, for ResolveAutoScaleMethod, ScaleMethodIssue and
 * ScalePixelArt. ScalePixelArt validates the sizes, then dispatches to one of three paths:
 * nearest-neighbour sampling, the MMPX/Scale2x/Scale3x magnifiers through ScaleByFactor, or block
 * reduction. In block reduction, a TBlockTally votes each output pixel from one block. The
 * reduction reads rows through an IRowSource, so a magnified picture can feed it row by row
 * without ever being built whole.
 */
#include "algorithms/UPixelScale.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "model/ULocalization.h"

namespace qm {

namespace {

// These texts stay untranslated here; ScalePixelArt passes them through Translate before throwing.
constexpr const char* kIssueDouble = TrNoop("Vale solo per ingrandire ×2 o ×4 con le stesse proporzioni.");
constexpr const char* kIssueTriple = TrNoop("Vale solo per ingrandire ×3 con le stesse proporzioni.");
constexpr const char* kIssueReduce =
    TrNoop("Vale solo per ridurre di un fattore intero (½, ⅓, ¼…) con le stesse proporzioni.");
constexpr const char* kIssueNoGrid =
    TrNoop("Il disegno non è fatto di blocchi uguali: non c'è una griglia da ricostruire.");
constexpr const char* kIssueOtherGrid =
    TrNoop("La misura che ricostruisce la griglia è un'altra: scegli il fattore riconosciuto.");

// W' / W when the target is the source enlarged by one whole factor on both sides, else 0.
int32_t UpscaleFactor(int64_t AWidth, int64_t AHeight, int64_t ANewWidth, int64_t ANewHeight)
{
    // Non-positive sources and any shrinking side give 0, and equal sizes give 1. 16 x 16 to 48 x
    // 48 gives 3, while 16 x 16 to 32 x 48 gives 0 because the two ratios differ.
    if (AWidth <= 0 || AHeight <= 0 || ANewWidth < AWidth || ANewHeight < AHeight) return 0;
    if (ANewWidth % AWidth != 0 || ANewHeight % AHeight != 0) return 0;
    const int64_t factor = ANewWidth / AWidth;
    return factor == ANewHeight / AHeight ? static_cast<int32_t>(factor) : 0;
}

// W / W' when the source is the target enlarged by one whole factor on both sides, else 0.
int32_t ReductionFactor(int64_t AWidth, int64_t AHeight, int64_t ANewWidth, int64_t ANewHeight)
{
    // Swapping the sizes asks whether the source is a whole enlargement of the target: 64 x 64 to
    // 16 x 16 gives 4.
    return UpscaleFactor(ANewWidth, ANewHeight, AWidth, AHeight);
}

// The first enlargement 2, 3 or 4 after which a block reduction of 2 or more reaches the target.
int32_t MixedStep(int64_t AWidth, int64_t AHeight, int64_t ANewWidth, int64_t ANewHeight)
{
    // For 30 x 30 to 20 x 20, step 2 enlarges to 60 x 60, which reduces by 3, so 2 is returned.
    for (int32_t step = 2; step <= 4; ++step)
        if (ReductionFactor(AWidth * step, AHeight * step, ANewWidth, ANewHeight) >= 2) return step;
    return 0;
}

int32_t ClampSide(int64_t ASide)
{
    // Saturates, instead of wrapping, when factor times side leaves the int32 range.
    return static_cast<int32_t>(std::clamp<int64_t>(ASide, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// What one block has shown so far: counts per index, the indices in first-seen order.
struct TBlockTally {
    // Indexed by palette index. Between blocks, only the indices in Listed can be non-zero.
    std::array<int32_t, 256> Counts{};
    std::vector<uint8_t> Listed;
    int64_t Transparent = 0;
    // The caller sets this to the block's centre pixel. It is never cleared, only overwritten for
    // the next block.
    uint8_t Centre = 0;

    void Add(const uint8_t* APixels, int32_t ACount)
    {
        for (int32_t i = 0; i < ACount; ++i) {
            const uint8_t index = APixels[i];
            // Index 0 is counted apart and never listed, so it cannot win the vote.
            if (index == 0)
                ++Transparent;
            else if (Counts[index]++ == 0)
                Listed.push_back(index);
        }
    }

    // The block's pixel; clears the tally for the next block.
    uint8_t Resolve(int32_t ABlock, const TLightnessTable& ALightness)
    {
        uint8_t result = 0;
        // A block resolves to 0 only when more than half of it is index 0. In a 2 x 2 block, 2
        // such pixels (4 <= 4) still give a colour, while 3 (6 > 4) give 0.
        if (2 * Transparent <= int64_t{ABlock} * ABlock && !Listed.empty()) {
            uint8_t majority = Listed[0];
            for (size_t i = 1; i < Listed.size(); ++i) {
                const uint8_t index = Listed[i];
                // A strictly higher count wins, so a tie keeps the earlier-listed index unless the
                // challenger is the centre pixel.
                if (Counts[index] > Counts[majority] || (Counts[index] == Counts[majority] && index == Centre))
                    majority = index;
            }
            // A clearly darker colour of the block is an outline: it wins over the majority.
            result = majority;
            bool haveOutline = false;
            for (const uint8_t index : Listed) {
                // An index whose lightness is at least 0.2 below the majority's is a candidate,
                // and the lowest candidate wins; ties keep the first listed. Majority 5 at 0.7
                // with index 9 at 0.4 gives 9. The majority itself never qualifies.
                if (ALightness[index] > ALightness[majority] - 0.2) continue;
                if (!haveOutline || ALightness[index] < ALightness[result]) result = index;
                haveOutline = true;
            }
        }
        // Only the listed counts are reset, so clearing costs the number of colours seen rather
        // than 256.
        for (const uint8_t index : Listed) Counts[index] = 0;
        Listed.clear();
        Transparent = 0;
        return result;
    }
};

// The block reduction read row by row, so the picture reduced need never be held whole.
std::unique_ptr<TPixelBuffer> ReduceBlockRows(IRowSource& ARows, int32_t ABlock, const TLightnessTable& ALightness)
{
    const int32_t block = std::max(ABlock, 1);
    // Only whole blocks are read, and pixels past the last full block on the right or bottom are
    // ignored. The result is at least 1 x 1.
    const int32_t columns = ARows.Width() / block, rows = ARows.Height() / block;
    auto result = TPixelBuffer::Create(std::max(1, columns), std::max(1, rows));
    // One tally per output column gathers its block across all the block's rows before that output
    // row is resolved.
    std::vector<TBlockTally> tallies(static_cast<size_t>(columns));
    for (int32_t by = 0; by < rows; ++by) {
        // Rows from the top, each from the left: the order in which a block's indices are listed.
        for (int32_t r = 0; r < block; ++r) {
            const uint8_t* row = ARows.Row(by * block + r);
            for (int32_t bx = 0; bx < columns; ++bx) {
                TBlockTally& tally = tallies[static_cast<size_t>(bx)];
                tally.Add(row + static_cast<size_t>(bx) * block, block);
                // The centre is offset block / 2 in both directions, so for block 2 it is the
                // lower-right pixel, and for block 3 the true middle.
                if (r == block / 2) tally.Centre = row[static_cast<size_t>(bx) * block + block / 2];
            }
        }
        uint8_t* dst = result->RowData(by);
        for (int32_t bx = 0; bx < columns; ++bx) dst[bx] = tallies[static_cast<size_t>(bx)].Resolve(block, ALightness);
    }
    return result;
}

} // namespace

std::string ScaleMethodName(TScaleMethod AMethod)
{
    switch (AMethod) {
    case TScaleMethod::Auto: return TrNoop("Automatico");
    case TScaleMethod::Nearest: return TrNoop("Vicino più prossimo");
    case TScaleMethod::Mmpx: return TrNoop("MMPX");
    case TScaleMethod::Scale2x: return TrNoop("Scale2x");
    case TScaleMethod::Scale3x: return TrNoop("Scale3x");
    case TScaleMethod::Blocks: return TrNoop("Riduzione a blocchi");
    case TScaleMethod::Grid: return TrNoop("Ricostruisci la griglia");
    }
    return {};
}

TScaleMethod ResolveAutoScaleMethod(int32_t AWidth, int32_t AHeight, int32_t ANewWidth, int32_t ANewHeight)
{
    const int32_t factor = UpscaleFactor(AWidth, AHeight, ANewWidth, ANewHeight);
    // Auto comes back only when no whole factor relates the sizes, for example 10 x 10 to 35 x 35.
    if (factor == 1) return TScaleMethod::Nearest;
    if (factor == 2 || factor == 4) return TScaleMethod::Mmpx;
    if (factor == 3) return TScaleMethod::Scale3x;
    if (factor > 4) return TScaleMethod::Nearest;
    if (ReductionFactor(AWidth, AHeight, ANewWidth, ANewHeight) >= 2) return TScaleMethod::Blocks;
    return TScaleMethod::Auto;
}

std::string ScaleMethodIssue(TScaleMethod AMethod, int32_t AWidth, int32_t AHeight, int32_t ANewWidth,
                             int32_t ANewHeight, int32_t AGridFactor)
{
    switch (AMethod) {
    case TScaleMethod::Mmpx:
    case TScaleMethod::Scale2x: {
        const int32_t factor = UpscaleFactor(AWidth, AHeight, ANewWidth, ANewHeight);
        // An empty string means the method fits. Scale2x accepts 4 too, because ScaleByFactor does
        // 4 as two doublings.
        return factor == 2 || factor == 4 ? std::string() : kIssueDouble;
    }
    case TScaleMethod::Scale3x:
        return UpscaleFactor(AWidth, AHeight, ANewWidth, ANewHeight) == 3 ? std::string() : kIssueTriple;
    case TScaleMethod::Blocks:
        return ReductionFactor(AWidth, AHeight, ANewWidth, ANewHeight) >= 2 ? std::string() : kIssueReduce;
    case TScaleMethod::Grid:
        if (AGridFactor < 2) return kIssueNoGrid;
        // The products are taken in int64 so that a large size times the factor cannot overflow.
        if (AWidth != static_cast<int64_t>(ANewWidth) * AGridFactor ||
            AHeight != static_cast<int64_t>(ANewHeight) * AGridFactor)
            return kIssueOtherGrid;
        return {};
    case TScaleMethod::Auto:
    case TScaleMethod::Nearest: return {};
    }
    return {};
}

std::unique_ptr<TPixelBuffer> ScaleNearest(const TPixelBuffer& ASource, int32_t ANewWidth, int32_t ANewHeight)
{
    auto result = TPixelBuffer::Create(ANewWidth, ANewHeight);
    const int64_t width = ASource.Width(), height = ASource.Height();
    std::vector<int32_t> columns(static_cast<size_t>(ANewWidth));
    for (int64_t x = 0; x < ANewWidth; ++x)
        columns[static_cast<size_t>(x)] = static_cast<int32_t>(std::min(width - 1, width * (2 * x + 1) / (2 * ANewWidth)));
    for (int64_t y = 0; y < ANewHeight; ++y) {
        const auto sourceRow = static_cast<int32_t>(std::min(height - 1, height * (2 * y + 1) / (2 * ANewHeight)));
        const uint8_t* src = ASource.RowData(sourceRow);
        uint8_t* dst = result->RowData(static_cast<int32_t>(y));
        for (int32_t x = 0; x < ANewWidth; ++x) dst[x] = src[columns[static_cast<size_t>(x)]];
    }
    return result;
}

std::unique_ptr<TPixelBuffer> ReduceBlocks(const TPixelBuffer& ASource, int32_t ABlock, const TLightnessTable& ALightness)
{
    TBufferRows rows(ASource);
    return ReduceBlockRows(rows, ABlock, ALightness);
}

bool IsBlockUniform(const TPixelBuffer& ABuffer, int32_t ABlock)
{
    const int32_t block = std::max(ABlock, 1);
    const int32_t columns = ABuffer.Width() / block, rows = ABuffer.Height() / block;
    for (int32_t by = 0; by < rows; ++by)
        for (int32_t y = by * block; y < (by + 1) * block; ++y) {
            const uint8_t* row = ABuffer.RowData(y);
            const uint8_t* first = ABuffer.RowData(by * block);
            for (int32_t bx = 0; bx < columns; ++bx) {
                const int32_t left = bx * block;
                const uint8_t value = first[left];
                if (std::any_of(row + left, row + left + block, [value](uint8_t v) { return v != value; })) return false;
            }
        }
    return true;
}

int32_t DetectBlockSize(std::span<const TPixelBuffer* const> ABuffers)
{
    if (ABuffers.empty() || ABuffers[0] == nullptr) return 1;
    const int32_t width = ABuffers[0]->Width(), height = ABuffers[0]->Height();
    // Tries the largest size first, from half the shorter side down to 2, skipping sizes that do
    // not divide both sides of the first buffer. For 64 x 48 the first candidate is 16. Null
    // buffers are skipped.
    for (int32_t block = std::min(width, height) / 2; block >= 2; --block) {
        if (width % block != 0 || height % block != 0) continue;
        if (std::all_of(ABuffers.begin(), ABuffers.end(),
                        [block](const TPixelBuffer* B) { return B == nullptr || IsBlockUniform(*B, block); }))
            return block;
    }
    return 1;
}

std::unique_ptr<TPixelBuffer> ScaleByFactor(const TPixelBuffer& ASource, int32_t AFactor, TScaleMethod AMethod,
                                            const TLightnessTable& ALightness, bool AWrap)
{
    switch (AFactor) {
    // Factor 1 copies. At factor 2 any method other than Scale2x, Auto included, uses MMPX.
    case 1: return ASource.Clone();
    case 2:
        return AMethod == TScaleMethod::Scale2x ? Scale2xBuffer(ASource, AWrap) : MmpxBuffer(ASource, ALightness, AWrap);
    case 3: return Scale3xBuffer(ASource, AWrap);
    case 4: {
        // Factor 4 is two doublings with the same method.
        const auto half = ScaleByFactor(ASource, 2, AMethod, ALightness, AWrap);
        return ScaleByFactor(*half, 2, AMethod, ALightness, AWrap);
    }
    default:
        // Factors above 4 fall back to nearest-neighbour at the clamped product size.
        return ScaleNearest(ASource, ClampSide(static_cast<int64_t>(AFactor) * ASource.Width()),
                            ClampSide(static_cast<int64_t>(AFactor) * ASource.Height()));
    }
}

std::unique_ptr<TPixelBuffer> ScalePixelArt(const TPixelBuffer& ASource, int32_t ANewWidth, int32_t ANewHeight,
                                            TScaleMethod AMethod, const TLightnessTable& ALightness, bool AWrap)
{
    if (ANewWidth <= 0 || ANewHeight <= 0)
        throw ESpriteError(TranslateFmt("Dimensione non valida: %d x %d", ANewWidth, ANewHeight));
    const int32_t width = ASource.Width(), height = ASource.Height();
    if (ANewWidth == width && ANewHeight == height) return ASource.Clone();

    if (AMethod == TScaleMethod::Grid) {
        // Grid needs exact division, and with grid factor 1 ScaleMethodIssue returns the no-grid
        // text. ScaleNearest then samples near each block's centre: 64 to 16 picks column 2 of
        // each 4-pixel block.
        if (width % ANewWidth != 0 || height % ANewHeight != 0)
            throw ESpriteError(Translate(ScaleMethodIssue(TScaleMethod::Grid, width, height, ANewWidth, ANewHeight, 1)));
        return ScaleNearest(ASource, ANewWidth, ANewHeight);
    }

    const int32_t upscale = UpscaleFactor(width, height, ANewWidth, ANewHeight);
    const int32_t reduction = ReductionFactor(width, height, ANewWidth, ANewHeight);
    if (AMethod != TScaleMethod::Auto) {
        const std::string issue = ScaleMethodIssue(AMethod, width, height, ANewWidth, ANewHeight, 1);
        if (!issue.empty()) throw ESpriteError(Translate(issue));
        // The size is checked only once the method fits, and before any buffer is made.
        CheckBufferSize(ANewWidth, ANewHeight);
        switch (AMethod) {
        case TScaleMethod::Nearest: return ScaleNearest(ASource, ANewWidth, ANewHeight);
        case TScaleMethod::Blocks: return ReduceBlocks(ASource, reduction, ALightness);
        default: return ScaleByFactor(ASource, upscale, AMethod, ALightness, AWrap);
        }
    }

    CheckBufferSize(ANewWidth, ANewHeight);
    if (upscale >= 2) return ScaleByFactor(ASource, upscale, TScaleMethod::Auto, ALightness, AWrap);
    if (reduction >= 2) return ReduceBlocks(ASource, reduction, ALightness);
    if (const int32_t step = MixedStep(width, height, ANewWidth, ANewHeight); step != 0) {
        // The enlargement feeds the reduction row by row: it can exceed the pixel buffer's side
        // (1600 x 1600 to 1200 x 1200 passes through 4800 x 4800) although the target fits.
        const int32_t reduction = ReductionFactor(int64_t{width} * step, int64_t{height} * step, ANewWidth, ANewHeight);
        TBufferRows source(ASource);
        TMagnifiedRows enlarged(source, step == 3 ? TMagnifier::Scale3x : TMagnifier::Mmpx, ALightness, AWrap);
        // Step 2 uses one MMPX pass, step 3 one Scale3x pass, and step 4 chains two MMPX row
        // sources.
        if (step != 4) return ReduceBlockRows(enlarged, reduction, ALightness);
        TMagnifiedRows twiceEnlarged(enlarged, TMagnifier::Mmpx, ALightness, AWrap);
        return ReduceBlockRows(twiceEnlarged, reduction, ALightness);
    }
    // When no whole relation exists, the picture is enlarged by the whole part of the smaller
    // ratio, capped at 4, then sampled to the exact size. For example, 10 x 10 to 35 x 35 goes
    // through Scale3x to 30 x 30.
    const int32_t ratio = std::min(ANewWidth / width, ANewHeight / height);
    if (ratio < 2) return ScaleNearest(ASource, ANewWidth, ANewHeight);
    const auto enlarged = ScaleByFactor(ASource, std::min(ratio, 4), TScaleMethod::Auto, ALightness, AWrap);
    return ScaleNearest(*enlarged, ANewWidth, ANewHeight);
}

} // namespace qm
