#pragma once
// The terrain-bits tool: tells autotiling which terrain each tile shows at its centre, sides
// and corners. Each sheet cell is split into a 3 x 3 grid of zones, the middle one standing for
// the centre terrain and the outer ones for the eight peering bits. The primary button paints
// the context's terrain, the secondary button erases; one drag is one undo step.

#include <cstdint>
#include <optional>

#include "model/UTileset.h"
#include "tools/UTilesetWorkingCopy.h"
#include "tools/UToolBase.h"

namespace qm {

// The zone (0, 1 or 2) of AValue along an axis of a cell starting at AStart, ASize pixels
// long. Outer zones are a third of the size (at least one pixel); a cell under three pixels
// has no middle zone, and a one-pixel cell only zone 0.
int32_t AxisZone(int32_t AValue, int32_t AStart, int32_t ASize);
// The peering bit of the zone holding pixel X, Y of the cell; nullopt for the centre zone.
std::optional<TPeeringBit> PeeringZoneAt(const TRect& ACellRect, int32_t X, int32_t Y);

class TTerrainBitsTool final : public TToolBase {
public:
    explicit TTerrainBitsTool(TToolContext& AContext);

    bool GetWritesPixels() const override { return false; }
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    // Escape during a drag drops it.
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

private:
    // Zone value of the last handled zone: -1 the centre, 0..7 a peering bit.
    static constexpr int32_t kCentreZone = -1;
    static constexpr int32_t kNoZone = -2;

    void ApplyAt(const TToolPointer& P);
    void Finish(bool ACommit);

    TTilesetWorkingCopy FWorking;
    TPointerButton FButton = TPointerButton::Primary;
    TPoint FLast{-1, -1};
    int32_t FLastZone = kNoZone;
};

} // namespace qm
