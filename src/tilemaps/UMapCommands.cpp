/*
 * Provides the window-free parts of the test-map commands. BuildCoverageView collects the missing
 * terrain combinations from TerrainCoverage, the duplicate tiles and the terrain-less tiles into
 * report rows. It names the terrains of each missing combination through TerrainLabels and
 * DescribeCombination, then merges equal rows with GroupRowsByWhatTheyCreate. Each missing row's
 * tag is its index in Missing, and the grouping uses that tag to keep apart rows that look alike
 * but create different tiles. The remaining helpers format the cursor text, turn a picker
 * selection into a brush and find a free atlas cell.
 */
#include "tilemaps/UMapCommands.h"

#include <algorithm>
#include <optional>

#include "export/UTiledExport.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USpriteDocument.h"
#include "model/UTileMap.h"
#include "model/UTileset.h"
#include "tools/UTilesetOps.h"

namespace qm {

std::string MapCursorText(const TTileMap* AMap, int32_t X, int32_t Y, bool AInside)
{
    // Returns an empty string for a null map, a cursor outside the view or a cell out of bounds.
    if (!AMap || !AInside || !AMap->InBounds(X, Y)) return "";
    const TMapCell cell = AMap->GetCell(X, Y);
    if (cell.IsEmpty()) return TranslateFmt("cella %d, %d", X, Y);
    // The tile is shown by its atlas column and row.
    return TranslateFmt("cella %d, %d · tile %d, %d", X, Y, static_cast<int32_t>(cell.X), static_cast<int32_t>(cell.Y));
}

TMapPattern PickedPattern(const std::vector<TPoint>& ATiles, int32_t AWidth, int32_t AHeight)
{
    TMapPattern pattern;
    pattern.Width = std::max(1, AWidth);
    pattern.Height = std::max(1, AHeight);
    // All cells start empty. A shorter ATiles leaves the trailing cells empty, and extra entries
    // are ignored.
    pattern.Cells.assign(static_cast<size_t>(pattern.Width) * static_cast<size_t>(pattern.Height), TMapCell::Empty());
    for (size_t i = 0; i < pattern.Cells.size() && i < ATiles.size(); ++i)
        if (ATiles[i].X >= 0)
            pattern.Cells[i] =
                TMapCell::Create(static_cast<int16_t>(ATiles[i].X), static_cast<int16_t>(ATiles[i].Y), 0);
    return pattern;
}

bool KeepsToolAfterPick(const std::string& AToolId)
{
    return AToolId == "map-brush" || AToolId == "map-line" || AToolId == "map-rect" || AToolId == "map-bucket";
}

void GroupRowsByWhatTheyCreate(std::vector<TTileReportRow>& ARows, const std::vector<TTileCombination>& AMissing)
{
    // A row's button makes the missing combination its tag names. Terrains of one colour draw
    // the same sketch, so rows are told apart by what they make, never by how they look.
    const auto creates = [&AMissing](const TTileReportRow& ARow) -> std::optional<TTileCombination> {
        // A row without a button, or with a tag out of range such as the -1 of duplicate rows,
        // creates nothing, so such rows compare on their looks alone.
        if (ARow.ActionCaption.empty() || ARow.Tag < 0 || ARow.Tag >= static_cast<int32_t>(AMissing.size())) return std::nullopt;
        return AMissing[static_cast<size_t>(ARow.Tag)];
    };
    const auto same = [&](const TTileReportRow& A, const TTileReportRow& B) {
        return A.Text == B.Text && A.Detail == B.Detail && A.HasSketch == B.HasSketch && A.ActionCaption == B.ActionCaption &&
               A.Center == B.Center && A.Bits == B.Bits && creates(A) == creates(B);
    };
    std::vector<TTileReportRow> grouped;
    std::vector<int32_t> counts;
    // Each row is compared with every row kept so far. The first of each group keeps its place, so
    // the order of the rows is preserved.
    for (TTileReportRow& row : ARows) {
        const auto found = std::find_if(grouped.begin(), grouped.end(), [&](const TTileReportRow& AKept) { return same(AKept, row); });
        if (found != grouped.end()) {
            // counts runs parallel to grouped and holds how many rows each kept row stands for.
            ++counts[static_cast<size_t>(found - grouped.begin())];
            continue;
        }
        grouped.push_back(std::move(row));
        counts.push_back(1);
    }
    for (size_t i = 0; i < grouped.size(); ++i)
        if (counts[i] > 1) {
            // For example, three equal duplicate rows become one row with "(3 volte)" appended to
            // its text and to its detail.
            grouped[i].Text = TranslateFmt("%s (%d volte)", grouped[i].Text, counts[i]);
            if (!grouped[i].Detail.empty()) grouped[i].Detail = TranslateFmt("%s (%d volte)", grouped[i].Detail, counts[i]);
        }
    ARows = std::move(grouped);
}

namespace {

// How a row names each terrain of a set: by its name, with its index where another terrain of the
// set has the same name (or it has none), so that terrains of one colour read apart.
std::vector<std::string> TerrainLabels(const std::vector<TTerrain>& ATerrains)
{
    std::vector<std::string> labels;
    for (size_t i = 0; i < ATerrains.size(); ++i) {
        const std::string& name = ATerrains[i].Name;
        // The count includes the terrain itself, so more than 1 means another terrain has the same
        // name.
        const bool shared = std::count_if(ATerrains.begin(), ATerrains.end(),
                                          [&name](const TTerrain& AOther) { return AOther.Name == name; }) > 1;
        // For example, the names Erba, Acqua, Erba read "Erba (0)", "Acqua", "Erba (2)". An
        // unnamed terrain shows only its index.
        labels.push_back(name.empty() || shared ? TranslateFmt("%s (%d)", name, static_cast<int32_t>(i)) : name);
    }
    return labels;
}

// The row of a missing combination: its detail tells where each terrain lies; where terrains of the
// set share a colour (and so draw alike), its text also names the terrains of the sketch's
// coloured cells in reading order.
void DescribeCombination(TTileReportRow& ARow, const std::vector<std::string>& ALabels, bool ANamesInText)
{
    // The sketch's cells in reading order: the value each shows and where it lies.
    const struct {
        int32_t Value;
        const char* Place;
    } cells[] = {
        {ARow.Bits[static_cast<size_t>(TPeeringBit::TopLeft)], TrNoop("in alto a sinistra")},
        {ARow.Bits[static_cast<size_t>(TPeeringBit::Top)], TrNoop("in alto")},
        {ARow.Bits[static_cast<size_t>(TPeeringBit::TopRight)], TrNoop("in alto a destra")},
        {ARow.Bits[static_cast<size_t>(TPeeringBit::Left)], TrNoop("a sinistra")},
        {ARow.Center, TrNoop("al centro")},
        {ARow.Bits[static_cast<size_t>(TPeeringBit::Right)], TrNoop("a destra")},
        {ARow.Bits[static_cast<size_t>(TPeeringBit::BottomLeft)], TrNoop("in basso a sinistra")},
        {ARow.Bits[static_cast<size_t>(TPeeringBit::Bottom)], TrNoop("in basso")},
        {ARow.Bits[static_cast<size_t>(TPeeringBit::BottomRight)], TrNoop("in basso a destra")},
    };
    std::string names, places;
    for (const auto& cell : cells) {
        // Cells with a negative value are skipped.
        if (cell.Value < 0) continue;
        // A value beyond the labels falls back to its bare index.
        const std::string label = cell.Value < static_cast<int32_t>(ALabels.size())
                                      ? ALabels[static_cast<size_t>(cell.Value)]
                                      : TranslateFmt("%s (%d)", std::string(), cell.Value);
        names += (names.empty() ? "" : ", ") + label;
        places += (places.empty() ? "" : "; ") + TranslateFmt("%s: %s", Translate(cell.Place), label);
    }
    // With no coloured cell, the row keeps its default text and gets no detail.
    if (names.empty()) return;
    if (ANamesInText) ARow.Text = TranslateFmt("Combinazione senza tile: %s", names);
    ARow.Detail = TranslateFmt("Combinazione senza tile: %s", places);
}

} // namespace

TCoverageView BuildCoverageView(const TSpriteDocument& ADocument, int32_t ASet)
{
    TCoverageView view;
    view.SetIndex = ASet;
    const TTileset* tileset = ADocument.Tileset();
    const TCoverageReport report = TerrainCoverage(tileset, ASet);
    view.Missing = report.Missing;
    std::vector<std::string> labels;
    bool sharedColors = false;
    // Colours and labels are filled only for an existing set. Otherwise the labels stay empty and
    // every description falls back to indices.
    if (tileset && ASet >= 0 && ASet < static_cast<int32_t>(tileset->TerrainSets().size())) {
        const std::vector<TTerrain>& terrains = tileset->TerrainSets()[static_cast<size_t>(ASet)]->Terrains();
        for (const TTerrain& terrain : terrains) view.Colors.push_back(TerrainSlotColor(terrain.Color));
        labels = TerrainLabels(terrains);
        // sharedColors becomes true when any colour occurs more than once.
        for (size_t i = 0; i < view.Colors.size(); ++i)
            sharedColors = sharedColors || std::count(view.Colors.begin(), view.Colors.end(), view.Colors[i]) > 1;
    }
    for (size_t i = 0; i < report.Missing.size(); ++i) {
        // The tag is the combination's index in report.Missing, which the grouping and the row's
        // button rely on.
        TTileReportRow row = TTileReportRow::Create(Translate("Combinazione senza tile"), static_cast<int32_t>(i));
        row.HasSketch = true;
        row.Center = report.Missing[i].Center < 0 ? -2 : report.Missing[i].Center;
        row.Bits = report.Missing[i].Bits;
        row.ActionCaption = Translate("Crea");
        DescribeCombination(row, labels, sharedColors);
        view.Rows.push_back(std::move(row));
    }
    for (const TTilePair& pair : DuplicateTiles(ADocument))
        view.Rows.push_back(TTileReportRow::Create(
            TranslateFmt("Tile %d, %d uguale alla tile %d, %d", pair.B.X, pair.B.Y, pair.A.X, pair.A.Y), -1));
    for (const TPoint& cell : TilesWithoutTerrain(ADocument))
        view.Rows.push_back(TTileReportRow::Create(TranslateFmt("Tile %d, %d disegnata senza terreno", cell.X, cell.Y), -1));
    // Grouping runs after all rows are added, so repeats among the duplicate and terrain-less rows
    // are merged too.
    GroupRowsByWhatTheyCreate(view.Rows, view.Missing);
    view.Summary = TranslateFmt("Set %d: %s, %s.", ASet,
                                TranslatePlural("%d combinazione richiesta", "%d combinazioni richieste", report.Required),
                                TranslateFmt("%d senza tile", static_cast<int32_t>(report.Missing.size())));
    // Notes that only the first kMaxCoverageCombinations combinations were checked.
    if (report.Truncated)
        view.Summary += " " + TranslateFmt("Troppi terreni: controllate solo le prime %d.", kMaxCoverageCombinations);
    return view;
}

bool FindFreeTileCell(const TSpriteDocument& ADocument, TPoint& ACell)
{
    const TSheetLayout& sheet = ADocument.Sheet();
    // A document that is not a sheet has no cells to offer.
    if (!sheet.IsSheet()) return false;
    // The cell uses are computed once and then queried for every cell.
    const TTileCellUses uses(ADocument);
    for (int32_t r = 0; r < sheet.Rows; ++r)
        for (int32_t c = 0; c < sheet.Columns; ++c)
            if (uses.IsFree({c, r})) {
                ACell = {c, r};
                return true;
            }
    return false;
}

} // namespace qm
