/*
 * Turns one terrain set of a document's tileset into LDtk auto-layer rules, and lists what an LDtk
 * export loses. LdtkRules walks the autotiler's candidate tiles and builds a 3 x 3 pattern from
 * each tile's terrain and peering bits. Tiles with equal patterns are merged into one rule that
 * keeps their ids and probabilities in parallel. LdtkExportWarnings checks each set with
 * LdtkTerrainSetUsable, runs LdtkRules on the usable ones, then counts animated tiles, tiles with
 * collisions and transposed map cells.
 */
#include "export/ULdtkRules.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilegen/UAutotiler.h"

namespace qm {

namespace {

// Pattern cell of each peering bit, in TPeeringBit order: Right, BottomRight, Bottom,
// BottomLeft, Left, TopLeft, Top, TopRight.
constexpr std::array<int32_t, 8> kPatternCell = {5, 8, 7, 6, 3, 0, 1, 2};

// Each bit writes only its own pattern cell, and the corner test reads the tile's bits rather than
// the pattern, so the visiting order does not change the result.
constexpr std::array<TPeeringBit, 8> kBitOrder = {TPeeringBit::Right, TPeeringBit::BottomRight, TPeeringBit::Bottom,
                                                  TPeeringBit::BottomLeft, TPeeringBit::Left, TPeeringBit::TopLeft,
                                                  TPeeringBit::Top, TPeeringBit::TopRight};

// The sides next to a corner bit (the bit before and after it in clockwise order).
std::pair<TPeeringBit, TPeeringBit> AdjacentSides(TPeeringBit ACorner)
{
    // With the enum order above, TopLeft (5) gives Top (6) and Left (4), and TopRight (7) gives
    // Right (0) and Top (6): the modulo wraps 7 + 1 back to 0.
    const int32_t bit = static_cast<int32_t>(ACorner);
    return {static_cast<TPeeringBit>((bit + 1) % 8), static_cast<TPeeringBit>((bit + 7) % 8)};
}

} // namespace

bool LdtkTerrainSetUsable(const TTileset& ATileset, int32_t ASet)
{
    // A negative index would become a huge size_t and be caught by at(), but it is refused here
    // first with the same exception type.
    if (ASet < 0) throw std::out_of_range("terrain set index");
    const TTerrainSet& set = *ATileset.TerrainSets().at(static_cast<size_t>(ASet));
    // A Corners set has no LDtk equivalent, and a set without terrains gives no IntGrid values, so
    // both are left without rules.
    return set.Mode() != TTerrainMode::Corners && !set.Terrains().empty();
}

std::vector<TLdtkRule> LdtkRules(const TSpriteDocument& ADocument, int32_t ASet)
{
    std::vector<TLdtkRule> rules;
    const TTileset* tileset = ADocument.Tileset();
    if (!tileset) return rules;
    if (ASet < 0) throw std::out_of_range("terrain set index");
    const TTerrainSet& set = *tileset->TerrainSets().at(static_cast<size_t>(ASet));
    const auto terrains = static_cast<int32_t>(set.Terrains().size());
    const TSheetLayout& sheet = ADocument.Sheet();
    // Maps terrain k to IntGrid value k + 1. Any index outside the set, including a negative one,
    // becomes kLdtkNothing. With 3 terrains, 2 gives 3 and 3 gives kLdtkNothing.
    const auto valueOf = [&](int32_t ATerrain) {
        return ATerrain >= 0 && ATerrain < terrains ? ATerrain + 1 : kLdtkNothing;
    };
    const TAutotiler autotiler(tileset, ASet);
    for (const TAutotileCandidate& candidate : autotiler.Candidates()) {
        const TPoint& position = candidate.Tile;
        const TTileInfo& info = *tileset->Tile(position.X, position.Y);
        // The centre cell must hold the tile's own terrain, so a tile outside the set produces no
        // rule.
        if (info.Terrain < 0 || info.Terrain >= terrains) continue;
        // Cells for which FrameOwner reports an owner (X >= 0) are skipped.
        if (tileset->FrameOwner(position.X, position.Y).X >= 0) continue;
        // A cell the sheet no longer has would alias another tile id.
        if (position.X >= sheet.Columns || position.Y >= sheet.Rows) continue;
        // Zero-initialised: every cell starts as "any", and bits the mode does not use stay that
        // way.
        std::array<int32_t, 9> pattern{};
        pattern[4] = info.Terrain + 1;
        for (const TPeeringBit bit : kBitOrder) {
            if (!TerrainModeUsesBit(set.Mode(), bit)) continue;
            // A corner is required only when both sides next to it carry the tile's own terrain.
            // Otherwise the corner cell stays "any", whatever the corner bit holds.
            if (IsCornerBit(bit)) {
                const auto [first, second] = AdjacentSides(bit);
                if (info.Bits[static_cast<size_t>(first)] != info.Terrain ||
                    info.Bits[static_cast<size_t>(second)] != info.Terrain)
                    continue;
            }
            pattern[kPatternCell[static_cast<size_t>(bit)]] = valueOf(info.Bits[static_cast<size_t>(bit)]);
        }
        // Linear search keeps the rules in the order in which each pattern is first seen.
        auto rule = std::find_if(rules.begin(), rules.end(),
                                 [&](const TLdtkRule& ARule) { return ARule.Pattern == pattern; });
        if (rule == rules.end()) {
            rules.push_back({pattern, {}, {}});
            rule = rules.end() - 1;
        }
        // Tile id is row x Columns + column; with 8 columns, column 3 of row 2 gives 19.
        rule->Tiles.push_back(position.Y * sheet.Columns + position.X);
        // Probabilities grows with Tiles, so index i of both describes the same tile.
        rule->Probabilities.push_back(info.Probability);
    }
    return rules;
}

std::vector<std::string> LdtkExportWarnings(const TSpriteDocument& ADocument)
{
    std::vector<std::string> warnings;
    const TTileset* tileset = ADocument.Tileset();
    if (!tileset) return warnings;
    const TSheetLayout& sheet = ADocument.Sheet();
    // Only a warning here; LdtkProjectText is what refuses non-square cells.
    if (sheet.CellWidth != sheet.CellHeight)
        warnings.push_back(Translate("LDtk vuole tile quadrate: il tileset non si può esportare"));
    const auto sets = static_cast<int32_t>(tileset->TerrainSets().size());
    for (int32_t s = 0; s < sets; ++s) {
        // A Corners set gets its own warning and skips the rule checks below.
        if (tileset->TerrainSets()[s]->Mode() == TTerrainMode::Corners) {
            warnings.push_back(TranslateFmt(
                "Set %d: i terreni ad angoli stanno sui vertici, che LDtk non ha; si esportano le tile senza regole",
                s));
            continue;
        }
        if (!LdtkTerrainSetUsable(*tileset, s)) continue;
        bool mixed = false;
        bool shared = false;
        // LdtkRules builds a fresh autotiler on each call, so the rules are recomputed once per
        // usable set.
        for (const TLdtkRule& rule : LdtkRules(ADocument, s)) {
            // Only a rule with two or more tiles leaves LDtk a choice.
            if (rule.Tiles.size() < 2) continue;
            shared = true;
            // A set is mixed when any probability differs from the rule's first. Mixed takes
            // precedence, so each set gives at most one of the two warnings.
            for (const double probability : rule.Probabilities)
                mixed = mixed || probability != rule.Probabilities.front();
        }
        if (mixed)
            warnings.push_back(
                TranslateFmt("Set %d: tile con gli stessi bit e probabilità diverse: in LDtk la scelta è uniforme", s));
        else if (shared)
            warnings.push_back(TranslateFmt(
                "Set %d: LDtk sceglie a caso tra le tile con gli stessi bit, quindi Ricalcola le regole può cambiarle",
                s));
    }
    int32_t animated = 0;
    int32_t colliding = 0;
    for (const TPoint& position : tileset->TilePositions()) {
        const TTileInfo& info = *tileset->Tile(position.X, position.Y);
        if (info.Frames > 1) ++animated;
        if (!info.Collisions.empty()) ++colliding;
    }
    if (animated > 0)
        warnings.push_back(TranslateFmt("Tile animate (%d): LDtk non ha animazioni, resta il primo frame", animated));
    if (colliding > 0)
        warnings.push_back(TranslatePlural("Collisioni (%d tile): LDtk non ha collisioni delle tile",
                                           "Collisioni (%d tile): LDtk non ha collisioni delle tile", colliding));
    int32_t transposed = 0;
    // Empty cells are not counted even when their flags include kTranspose.
    for (const TMapCell& cell : tileset->Map().CellData())
        if (!cell.IsEmpty() && (cell.Flags & TMapCell::kTranspose) != 0) ++transposed;
    if (transposed > 0)
        warnings.push_back(TranslatePlural(
            "%d cella trasposta nella mappa: LDtk ha solo i ribaltamenti, si scrive senza trasposta",
            "%d celle trasposte nella mappa: LDtk ha solo i ribaltamenti, si scrivono senza trasposta", transposed));
    return warnings;
}

} // namespace qm
