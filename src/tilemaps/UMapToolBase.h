#pragma once
// What every map tool shares: the map tool context, the common options (random pick from the
// brush, scatter, flips), stamping one cell with the brush, cancelling a stroke; and the cell
// line and cell rectangle between two cells. Map tools edit the cells of the document's tile
// map through map strokes, never pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "tools/UToolBase.h"

namespace qm {

class TMapToolContext;

// The cells of the line from A to B, both included, in order from A (all-octant Bresenham).
std::vector<TPoint> LineCells(const TPoint& A, const TPoint& B);
// The cell rectangle spanned by two cells, both included.
TRect SpanRect(const TPoint& A, const TPoint& B);

class TMapToolBase : public TToolBase {
public:
    // Both contexts are not owned and must outlive the tool. Creates no options.
    TMapToolBase(TToolContext& AContext, TMapToolContext& AMap, std::string AId, std::string AName);

    bool GetWritesPixels() const override { return false; }
    // Escape during a stroke drops it (handled); any other key is not handled.
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    // Drops an open stroke.
    void Cancel() override;

    TMapToolContext& Map() const { return FMap; }

protected:
    // "random" and "scatter", then with AFlips "flip-h", "flip-v" and "transpose".
    void AddMapOptions(bool AFlips);
    static bool IsErase(const TToolPointer& P) { return P.Button == TPointerButton::Secondary; }
    // Stamps the brush (laid from AAnchor) on cell X, Y of the working map, or empties the cell;
    // the cell's painted terrain goes. Nothing outside a stroke or outside the map.
    void Stamp(int32_t X, int32_t Y, const TPoint& AAnchor, bool AErase);

    TMapToolContext& FMap;

private:
    static bool IsOn(const TToolOption* AOption) { return AOption && AOption->AsBoolean(); }

    TToolOption* FRandom = nullptr;
    TToolOption* FScatter = nullptr;
    TToolOption* FFlipH = nullptr;
    TToolOption* FFlipV = nullptr;
    TToolOption* FTranspose = nullptr;
};

} // namespace qm
