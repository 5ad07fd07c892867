/*
 * Implements the tileset checks on two paths. RequiredCombinations drives TCombinationWalk over an
 * ordered list of peering bits, and TerrainCoverage asks TAutotiler for an exact tile for each
 * result. DuplicateTiles and TilesWithoutTerrain go through ForEachDrawnCell, which renders frame
 * 0 once and keys each cell with CellPixelKey. The seam check reuses that same keying. The walk's
 * truncation flag is shared across all of its Runs, so once the limit is hit, later centres add
 * nothing.
 */
#include "tilemaps/UTileChecks.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "algorithms/UCompositor.h"
#include "model/USpriteDocument.h"
#include "tilegen/UAutotiler.h"

namespace qm {

namespace {

constexpr size_t Bit(TPeeringBit ABit) { return static_cast<size_t>(ABit); }

// Depth-first enumeration over an ordered list of bits, the first bit the outermost loop.
class TCombinationWalk {
public:
    // The result vector and the flag are held by reference and must outlive the walk.
    TCombinationWalk(int32_t ACount, std::vector<TTileCombination>& AResult, bool& ATruncated)
        : FCount(ACount), FResult(AResult), FTruncated(ATruncated)
    {
    }

    // AEnumerate tells whether a bit runs over -1 and every terrain (else it is -2); it sees
    // the bits set so far.
    void Run(TTileCombination ACombination, const std::vector<TPeeringBit>& AOrder,
             const std::function<bool(TPeeringBit, const TTileCombination&)>& AEnumerate)
    {
        // Run owns its copy of the combination, which Step then overwrites bit by bit in place.
        Step(ACombination, AOrder, AEnumerate, 0);
    }

private:
    void Step(TTileCombination& ACombination, const std::vector<TPeeringBit>& AOrder,
              const std::function<bool(TPeeringBit, const TTileCombination&)>& AEnumerate, size_t ADepth)
    {
        if (FTruncated) return;
        if (ADepth == AOrder.size()) {
            // Reaching a full combination when the list already holds the limit sets the flag
            // instead of adding it. So Truncated means at least one further combination existed,
            // for example the 4097th.
            if (static_cast<int32_t>(FResult.size()) >= kMaxCoverageCombinations)
                FTruncated = true;
            else
                FResult.push_back(ACombination);
            return;
        }
        const TPeeringBit bit = AOrder[ADepth];
        // A bit that is not enumerated becomes kAnyTerrain, and the walk goes one level deeper
        // with just that value.
        if (!AEnumerate(bit, ACombination)) {
            ACombination.Bits[Bit(bit)] = kAnyTerrain;
            Step(ACombination, AOrder, AEnumerate, ADepth + 1);
            return;
        }
        // The bit takes -1 and then every terrain, giving FCount + 1 choices, and the loop stops
        // as soon as truncation is set.
        for (int32_t value = -1; value < FCount && !FTruncated; ++value) {
            ACombination.Bits[Bit(bit)] = value;
            Step(ACombination, AOrder, AEnumerate, ADepth + 1);
        }
    }

    int32_t FCount;
    std::vector<TTileCombination>& FResult;
    bool& FTruncated;
};

// The sheet cells in reading order with their pixel keys, drawn cells only.
template <typename TVisit>
void ForEachDrawnCell(const TSpriteDocument& ADocument, const TVisit& AVisit)
{
    const TSheetLayout& sheet = ADocument.Sheet();
    // The composite is built once for the whole sheet, not once per cell.
    const TRgbaImage image = RenderFrame(ADocument, 0);
    for (int32_t row = 0; row < sheet.Rows; ++row)
        for (int32_t column = 0; column < sheet.Columns; ++column) {
            bool drawn = false;
            std::string key = CellPixelKey(image, sheet.CellRect(column, row), drawn);
            if (drawn) AVisit(TPoint{column, row}, std::move(key));
        }
}

} // namespace

std::string CellPixelKey(const TRgbaImage& AImage, const TRect& ARect, bool& ADrawn)
{
    ADrawn = false;
    std::string key;
    // An empty rectangle yields an empty key with ADrawn false.
    if (ARect.IsEmpty()) return key;
    key.reserve(static_cast<size_t>(ARect.Width()) * static_cast<size_t>(ARect.Height()) * 4);
    for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
        for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
            TAlphaColor colour = 0;
            if (x >= 0 && y >= 0 && x < AImage.Width && y < AImage.Height) colour = AImage.GetPixel(x, y);
            // Every fully transparent pixel is written as 0, so differing colours hidden under
            // zero alpha cannot make two keys differ.
            if (AlphaOf(colour) == 0)
                colour = 0;
            else
                ADrawn = true;
            // Four bytes per pixel, lowest byte first, matching the size reserved above.
            for (int shift = 0; shift < 32; shift += 8) key.push_back(static_cast<char>((colour >> shift) & 0xFF));
        }
    // Clearing the key makes every undrawn area share one empty key, whatever its size.
    if (!ADrawn) key.clear();
    return key;
}

std::vector<TTileCombination> RequiredCombinations(TTerrainMode AMode, int32_t ATerrainCount, bool& ATruncated)
{
    ATruncated = false;
    std::vector<TTileCombination> result;
    if (ATerrainCount <= 0) return result;
    TCombinationWalk walk(ATerrainCount, result, ATruncated);
    const auto always = [](TPeeringBit, const TTileCombination&) { return true; };
    using B = TPeeringBit;
    switch (AMode) {
    // Only the four corners are enumerated and the centre stays -1. The one combination with every
    // bit negative is then removed. For example, with 2 terrains this gives 3^4 - 1 = 80.
    case TTerrainMode::Corners: {
        TTileCombination start;
        start.Bits.fill(kAnyTerrain);
        walk.Run(start, {B::TopLeft, B::TopRight, B::BottomRight, B::BottomLeft}, always);
        std::erase_if(result, [](const TTileCombination& c) {
            return std::all_of(c.Bits.begin(), c.Bits.end(), [](int32_t v) { return v < 0; });
        });
        break;
    }
    case TTerrainMode::Sides:
        // Each terrain is a centre with the four sides enumerated, giving (n+1)^4 per centre. For
        // example, with 2 terrains this gives 2 × 81 = 162.
        for (int32_t t = 0; t < ATerrainCount && !ATruncated; ++t) {
            TTileCombination start;
            start.Center = t;
            start.Bits.fill(kAnyTerrain);
            walk.Run(start, {B::Right, B::Bottom, B::Left, B::Top}, always);
        }
        break;
    case TTerrainMode::CornersAndSides: {
        // A corner is enumerated only when the bits just before and after it in the eight-bit
        // array both equal the centre; otherwise it becomes any. The sides come first in the order
        // below, so they are already set when a corner is reached.
        const auto sidesContinue = [](TPeeringBit ABit, const TTileCombination& C) {
            if (!IsCornerBit(ABit)) return true;
            const size_t corner = Bit(ABit);
            return C.Bits[(corner + 7) % 8] == C.Center && C.Bits[(corner + 1) % 8] == C.Center;
        };
        for (int32_t t = 0; t < ATerrainCount && !ATruncated; ++t) {
            TTileCombination start;
            start.Center = t;
            walk.Run(start, {B::Right, B::Bottom, B::Left, B::Top, B::BottomRight, B::BottomLeft, B::TopLeft, B::TopRight},
                     sidesContinue);
        }
        break;
    }
    }
    return result;
}

TCoverageReport TerrainCoverage(const TTileset* ATileset, int32_t ASet)
{
    TCoverageReport report;
    // A null tileset or out-of-range set returns the empty report, with Required 0.
    if (!ATileset || ASet < 0 || ASet >= static_cast<int32_t>(ATileset->TerrainSets().size())) return report;
    const TTerrainSet& set = *ATileset->TerrainSets()[static_cast<size_t>(ASet)];
    const std::vector<TTileCombination> required =
        RequiredCombinations(set.Mode(), static_cast<int32_t>(set.Terrains().size()), report.Truncated);
    report.Required = static_cast<int32_t>(required.size());
    TAutotiler autotiler(ATileset, ASet);
    for (const TTileCombination& combination : required)
        if (!autotiler.HasExact(combination.Center, combination.Bits)) report.Missing.push_back(combination);
    return report;
}

void ApplyTileCombination(TTileInfo& AInfo, int32_t ASet, const TTileCombination& ACombination)
{
    AInfo.TerrainSet = ASet;
    AInfo.Terrain = ACombination.Center;
    for (size_t i = 0; i < 8; ++i) AInfo.Bits[i] = ACombination.Bits[i] == kAnyTerrain ? -1 : ACombination.Bits[i];
    // With no centre, the tile takes the terrain of the first bit in array order that holds 0 or
    // more.
    for (size_t i = 0; i < 8 && AInfo.Terrain < 0; ++i)
        if (AInfo.Bits[i] >= 0) AInfo.Terrain = AInfo.Bits[i];
}

std::vector<TTilePair> DuplicateTiles(const TSpriteDocument& ADocument)
{
    std::vector<TTilePair> result;
    if (!ADocument.Sheet().IsSheet()) return result;
    std::unordered_map<std::string, TPoint> first;
    ForEachDrawnCell(ADocument, [&](const TPoint& ACell, std::string AKey) {
        // The first occurrence keeps the key, so three identical cells A, B, C give the pairs (A,
        // B) and (A, C).
        const auto [entry, added] = first.emplace(std::move(AKey), ACell);
        if (!added) result.push_back({entry->second, ACell});
    });
    return result;
}

std::vector<TPoint> TilesWithoutTerrain(const TSpriteDocument& ADocument)
{
    std::vector<TPoint> result;
    const TTileset* tileset = ADocument.Tileset();
    if (!tileset) return result;
    ForEachDrawnCell(ADocument, [&](const TPoint& ACell, const std::string&) {
        // A cell counts as lacking terrain whenever TerrainSetOf returns null for its tile info.
        if (!tileset->TerrainSetOf(tileset->Tile(ACell.X, ACell.Y))) result.push_back(ACell);
    });
    return result;
}

} // namespace qm
