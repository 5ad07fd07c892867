#include "tools/UToolTerrainBits.h"

#include <algorithm>
#include <array>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// (row zone, column zone) -> peering bit; the middle is the centre.
constexpr std::array<std::array<std::optional<TPeeringBit>, 3>, 3> ZoneBits = {{
    {TPeeringBit::TopLeft, TPeeringBit::Top, TPeeringBit::TopRight},
    {TPeeringBit::Left, std::nullopt, TPeeringBit::Right},
    {TPeeringBit::BottomLeft, TPeeringBit::Bottom, TPeeringBit::BottomRight},
}};

} // namespace

int32_t AxisZone(int32_t AValue, int32_t AStart, int32_t ASize)
{
    const int32_t border = std::max(1, ASize / 3);
    if (AValue - AStart < border) return 0;
    if (AValue < AStart + ASize - border) return 1;
    return 2;
}

std::optional<TPeeringBit> PeeringZoneAt(const TRect& ACellRect, int32_t X, int32_t Y)
{
    const int32_t row = AxisZone(Y, ACellRect.Top, ACellRect.Bottom - ACellRect.Top);
    const int32_t column = AxisZone(X, ACellRect.Left, ACellRect.Right - ACellRect.Left);
    return ZoneBits[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

TTerrainBitsTool::TTerrainBitsTool(TToolContext& AContext)
    : TToolBase(AContext, "terrain-bits", TrNoop("Bit di terreno")), FWorking(AContext)
{
}

void TTerrainBitsTool::PointerDown(const TToolPointer& P)
{
    Finish(false);
    const TSpriteDocument* document = FContext.Document();
    if (!document || !document->IsTileset()) {
        FContext.ShowRefusal(Translate("I bit di terreno si assegnano nei documenti tileset"), [](const TToolContext& AContext) {
            return AContext.Document() && !AContext.Document()->IsTileset();
        });
        return;
    }
    if (!FContext.TerrainChosen()) {
        FContext.ShowRefusal(Translate("Crea prima un terreno nel pannello Terreni"), TToolContext::NoTerrainChosen);
        return;
    }
    FWorking.Restart();
    FButton = P.Button;
    FLast = {-1, -1};
    FLastZone = kNoZone;
    ApplyAt(P);
}

void TTerrainBitsTool::PointerMove(const TToolPointer& P)
{
    if (FWorking) ApplyAt(P);
}

void TTerrainBitsTool::PointerUp(const TToolPointer&) { Finish(true); }

bool TTerrainBitsTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    if (AKey != ToolKeys::Escape || !FWorking) return false;
    Finish(false);
    return true;
}

void TTerrainBitsTool::Cancel() { Finish(false); }

void TTerrainBitsTool::ApplyAt(const TToolPointer& P)
{
    const TSpriteDocument* document = FContext.Document();
    // A drag begun in another document ends here: its copy must not be shown over this one.
    if (FWorking.DropIfStale()) return;
    TTileset* tileset = FWorking.Get();
    if (!document || !tileset) return;

    const TSheetLayout& sheet = document->Sheet();
    TPoint cell;
    if (!sheet.CellAt(P.X, P.Y, cell.X, cell.Y)) return;
    const std::optional<TPeeringBit> bit = PeeringZoneAt(sheet.CellRect(cell.X, cell.Y), P.X, P.Y);
    const int32_t zone = bit ? static_cast<int32_t>(*bit) : kCentreZone;
    if (cell == FLast && zone == FLastZone) return;
    FLast = cell;
    FLastZone = zone;

    const int32_t set = FContext.TerrainSet();
    if (set < 0 || set >= static_cast<int32_t>(tileset->TerrainSets().size())) return;
    if (bit && !TerrainModeUsesBit(tileset->TerrainSets()[static_cast<size_t>(set)]->Mode(), *bit)) return;
    const int32_t terrain = FButton == TPointerButton::Primary ? FContext.Terrain() : -1;
    // A later frame of an animated tile shows its tile's picture: exports and the autotiler take
    // no bits from it, so none are written there (a left-over record may still be cleared).
    if (const TPoint owner = tileset->FrameOwner(cell.X, cell.Y); owner.X >= 0 && terrain >= 0) {
        FContext.ShowStatus(TranslateFmt("La cella %d, %d è il frame %d della tile animata %d, %d: un frame non ha bit di terreno propri",
                                         cell.X, cell.Y, cell.X - owner.X + 1, owner.X, owner.Y));
        return;
    }

    TTileInfo* info = tileset->Tile(cell.X, cell.Y);
    if (!info || info->TerrainSet != set) {
        if (terrain < 0) return;
        info = &tileset->EnsureTile(cell.X, cell.Y);
        info->TerrainSet = set;
        info->Terrain = -1;
        info->Bits = EmptyPeeringBits();
    }
    if (bit) {
        info->Bits[static_cast<size_t>(*bit)] = terrain;
        if (terrain >= 0 && info->Terrain < 0) info->Terrain = terrain;
    } else {
        info->Terrain = terrain;
    }
    const bool noBits = std::all_of(info->Bits.begin(), info->Bits.end(), [](int32_t v) { return v < 0; });
    if (info->Terrain < 0 && noBits) {
        info->TerrainSet = -1;
        if (info->IsDefault()) tileset->RemoveTile(cell.X, cell.Y);
    }
    FWorking.Show();
}

void TTerrainBitsTool::Finish(bool ACommit) { FWorking.Finish(ACommit, Translate("Bit di terreno")); }

} // namespace qm
