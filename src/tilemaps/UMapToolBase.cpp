/*
 * Holds what the map tools share. It walks the cells of a line and spans a rectangle between two
 * cells. It adds the random, scatter and flip options. Escape or Cancel ends a stroke without
 * committing it. Stamp writes one cell into the working map from the brush.
 */
#include "tilemaps/UMapToolBase.h"

#include <algorithm>
#include <cstdlib>

#include "model/ULocalization.h"
#include "model/UTileMap.h"
#include "model/UTileset.h"
#include "tilegen/UAutotiler.h"
#include "tilemaps/UMapToolContext.h"

namespace qm {

std::vector<TPoint> LineCells(const TPoint& A, const TPoint& B)
{
    std::vector<TPoint> cells;
    // The differences are taken in 64 bits, so distant int32 points cannot overflow.
    const int64_t dx = std::abs(int64_t{B.X} - A.X);
    const int64_t dy = -std::abs(int64_t{B.Y} - A.Y);
    const int32_t sx = B.X > A.X ? 1 : (B.X < A.X ? -1 : 0);
    const int32_t sy = B.Y > A.Y ? 1 : (B.Y < A.Y ? -1 : 0);
    // Bresenham's error term. For example, (0,0) to (3,1) starts with err 2 and yields (0,0),
    // (1,0), (2,1), (3,1).
    int64_t err = dx + dy;
    int32_t x = A.X;
    int32_t y = A.Y;
    // Both ends are always included; when A equals B the result is one cell.
    for (;;) {
        cells.push_back({x, y});
        if (x == B.X && y == B.Y) break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return cells;
}

TRect SpanRect(const TPoint& A, const TPoint& B)
{
    // The rectangle is half-open on the right and bottom. For example, (3,5) and (1,2) give {1, 2,
    // 4, 6}.
    return {std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X) + 1, std::max(A.Y, B.Y) + 1};
}

TMapToolBase::TMapToolBase(TToolContext& AContext, TMapToolContext& AMap, std::string AId, std::string AName)
    : TToolBase(AContext, std::move(AId), std::move(AName)), FMap(AMap)
{
}

void TMapToolBase::AddMapOptions(bool AFlips)
{
    FRandom = AddOption(TToolOption::CreateToggle("random", TrNoop("Casuale"), false));
    FScatter = AddOption(TToolOption::CreateNumber("scatter", TrNoop("Dispersione %"), 0, 90, 0));
    if (!AFlips) return;
    FFlipH = AddOption(TToolOption::CreateToggle("flip-h", TrNoop("Capovolgi ↔"), false));
    FFlipV = AddOption(TToolOption::CreateToggle("flip-v", TrNoop("Capovolgi ↕"), false));
    FTranspose = AddOption(TToolOption::CreateToggle("transpose", TrNoop("Trasponi"), false));
}

bool TMapToolBase::KeyDown(uint16_t AKey, TToolModifiers)
{
    // Escape is consumed only during a stroke; otherwise the key is left to others.
    if (AKey != ToolKeys::Escape || !FMap.InStroke()) return false;
    FMap.EndStroke(false, {});
    return true;
}

void TMapToolBase::Cancel() { FMap.EndStroke(false, {}); }

void TMapToolBase::Stamp(int32_t X, int32_t Y, const TPoint& AAnchor, bool AErase)
{
    TTileMap* map = FMap.Working();
    if (!map || !map->InBounds(X, Y)) return;
    // The seed mixes the stroke count with the map seed, so random choices are repeatable within a
    // stroke but change from one stroke to the next.
    const uint32_t seed = FMap.StrokeCount() * 7919u + map->Seed();
    TMapCell cell = TMapCell::Empty();
    if (!AErase) {
        // The scatter test draws from a different seed than the random tile pick. A cell is
        // skipped when its random value times 100 falls below the scatter percentage.
        if (FScatter && FScatter->Value() > 0 && FScatter->Value() > AutotileRandom(X, Y, seed ^ 0x9E3779B9u) * 100)
            return;
        const TMapPattern& brush = FMap.Brush();
        // The pattern cell at this cell's offset from the stroke's anchor.
        cell = brush.At(X - AAnchor.X, Y - AAnchor.Y);
        if (IsOn(FRandom)) {
            const std::vector<TMapCell> cells = brush.NonEmpty();
            if (!cells.empty()) {
                const auto count = static_cast<int32_t>(cells.size());
                // The min keeps the index below count even when the scaled random value reaches
                // count.
                const int32_t index = std::min(count - 1, TruncInt(AutotileRandom(X, Y, seed) * count));
                cell = cells[static_cast<size_t>(index)];
            }
        }
        if (cell.IsEmpty()) return;
        // A brush picked before its tile became a later frame of an animated tile no longer
        // names a tile of its own.
        const TTileset* tileset = FMap.WorkingTileset();
        if (tileset && tileset->FrameOwner(cell.X, cell.Y).X >= 0) return;
        // XOR lets each option toggle whatever flag the brush cell already carries.
        if (IsOn(FFlipH)) cell.Flags ^= TMapCell::kFlipHorizontal;
        if (IsOn(FFlipV)) cell.Flags ^= TMapCell::kFlipVertical;
        if (IsOn(FTranspose)) cell.Flags ^= TMapCell::kTranspose;
    }
    map->SetCell(X, Y, cell);
    map->SetCellTerrain(X, Y, -1);
}

} // namespace qm
