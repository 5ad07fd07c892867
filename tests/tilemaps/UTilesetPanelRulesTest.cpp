/*
 * Tests the tileset panel's rules, which are free functions. They cover terrain list rows and hit
 * tests, which menu captions are enabled for the chosen set and terrain, text to durations and
 * data values, undoable tile-info edits, physics mask bit numbers, frame data texts and seam
 * report texts. The fixture sets the language to Italian, so the expected captions and names are
 * the Italian ones. It builds a 40 x 16 static document, one corners terrain set and three
 * terrains.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "support/UndoSteps.h"
#include "tilemaps/UTilesetPanelRules.h"
#include "tools/UTilesetOps.h"

namespace qm {
namespace {

using test::UndoSteps;

class TilesetPanelRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage("it");
        Document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 40, 16);
        // Cells of 4 x 4 pixels, 10 columns by 4 rows, cover the 40 x 16 document exactly.
        Document->SetSheet(TSheetLayout::Create(4, 4, 10, 4, 0, 0));
        auto tileset = TTileset::Create();
        tileset->TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::Corners));
        for (const char* name : {"erba", "sabbia", "acqua"})
            tileset->TerrainSets()[0]->Terrains().push_back(TTerrain::Create(name, 1));
        Document->SetTileset(tileset.get());
    }
    std::unique_ptr<TSpriteDocument> Document;
};

TEST_F(TilesetPanelRulesTest, TerrainListRowsAndSetItems)
{
    // The row count is the chosen set's terrain count: 3 here.
    EXPECT_EQ(TerrainRowCount(Document.get(), 0), 3);
    // A set index out of range, or a null document, gives 0 rows rather than failing.
    EXPECT_EQ(TerrainRowCount(Document.get(), 1), 0);
    EXPECT_EQ(TerrainRowCount(Document.get(), -1), 0);
    EXPECT_EQ(TerrainRowCount(nullptr, 0), 0);
    // Three rows of 26: 78 high; 77 is the last row, 78 below it.
    EXPECT_EQ(ListRowAt(77, 26, 3), 2);
    EXPECT_EQ(ListRowAt(78, 26, 3), -1);
    // A point just above the list is -1, not row 0 as truncating -0.5 would give.
    EXPECT_EQ(ListRowAt(-0.5, 26, 3), -1);
    EXPECT_EQ(TerrainSetItems(*Document->Tileset()), std::vector<std::string>{"Set 0 · Angoli"});
    // With three terrains the next name takes number 4; a set index that does not exist starts
    // again at 1.
    EXPECT_EQ(NewTerrainName(*Document->Tileset(), 0), "Terreno 4");
    EXPECT_EQ(NewTerrainName(*Document->Tileset(), 5), "Terreno 1");
    // Indices outside the table clamp to its first or last slot colour.
    EXPECT_EQ(SlotColorClamped(9), SlotColors[7]);
    EXPECT_EQ(SlotColorClamped(-3), SlotColors[0]);
}

TEST_F(TilesetPanelRulesTest, TilesetEntriesFollowTheCurrentSetAndTerrain)
{
    struct TCase {
        const char* Caption;
        // The expected enabled state with no set chosen, with set 0 alone, and with set 0 and
        // terrain 2.
        bool NoSet, SetOnly, SetAndTerrain;
    };
    const TCase cases[] = {
        {"Nuovo terrain set…", true, true, true},          {"Controlla le giunzioni…", true, true, true},
        {"Mostra le collisioni", true, true, true},        {"Modalità del terrain set…", false, true, true},
        {"Elimina il terrain set", false, true, true},     {"Nuovo terreno…", false, true, true},
        {"Copertura delle combinazioni…", false, true, true}, {"Modifica il terreno…", false, false, true},
        {"Elimina il terreno", false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(TilesetEntryEnabled(c.Caption, Document.get(), -1, -1), c.NoSet);
        EXPECT_EQ(TilesetEntryEnabled(c.Caption, Document.get(), 0, -1), c.SetOnly);
        EXPECT_EQ(TilesetEntryEnabled(c.Caption, Document.get(), 0, 2), c.SetAndTerrain);
        // Terrain 3 is past the three terrains, so entries that need a terrain stay disabled as if
        // none were chosen.
        EXPECT_FALSE(TilesetEntryEnabled(c.Caption, Document.get(), 0, 3) && !c.SetOnly);
    }
    TSpriteDocument sprite(TDocumentKind::Static, 8, 8);
    // A document with no tileset disables even the entries that need no set.
    EXPECT_FALSE(TilesetEntryEnabled("Nuovo terrain set…", &sprite, -1, -1));
}

TEST_F(TilesetPanelRulesTest, DurationsTextsAreReadPartByPart)
{
    // Commas, semicolons and blanks separate the parts. Text that is not a whole number becomes
    // 100 ("abc", "2.5"), and numbers clamp to 1..60000: 0 and -5 become 1, and 70000 becomes
    // 60000.
    EXPECT_EQ(ParseDurations("120, 80;60  abc\t0 70000 -5 2.5"),
              (std::vector<int32_t>{120, 80, 60, 100, 1, 60000, 1, 100}));
    // Separators alone yield no durations at all.
    EXPECT_TRUE(ParseDurations("  ,; ").empty());

    TTileInfo info;
    info.SetFrames(3, 100);
    // A list shorter than the frames repeats its last value: {50} fills all three, {10, 20} gives
    // 10, 20, 20.
    ApplyDurations(info, {50});
    EXPECT_EQ(info.Durations, (std::vector<int32_t>{50, 50, 50}));
    ApplyDurations(info, {10, 20});
    EXPECT_EQ(info.Durations, (std::vector<int32_t>{10, 20, 20}));
    // An empty list leaves the durations as they were.
    ApplyDurations(info, {});
    EXPECT_EQ(info.Durations, (std::vector<int32_t>{10, 20, 20}));
    EXPECT_EQ(DurationsText(info), "10, 20, 20");

    // The frames of an animation are the cells to the right of the tile.
    EXPECT_EQ(FramesForTile(16, 10, 8), 2);
    EXPECT_EQ(FramesForTile(16, 10, -1), 10);
    EXPECT_EQ(FramesForTile(3, 40, 0), 3);
    EXPECT_EQ(FramesForTile(0, 10, 9), 1);
}

TEST_F(TilesetPanelRulesTest, DataValuesAreStoredInTheLayersKind)
{
    struct TCase {
        TDataKind Kind;
        const char* Text;
        const char* Stored;
    };
    // Floats accept a decimal comma and surrounding blanks, and store "0" for text that is
    // unreadable or infinite. Ints store "0" for fractions and for values too large, and blank
    // text stores an empty string.
    const TCase cases[] = {
        {TDataKind::Float, "1,5", "1.5"},  {TDataKind::Float, " 0.25 ", "0.25"}, {TDataKind::Float, "abc", "0"},
        {TDataKind::Float, "inf", "0"},    {TDataKind::Int, "2.5", "0"},         {TDataKind::Int, " 42 ", "42"},
        {TDataKind::Int, "-7", "-7"},      {TDataKind::Int, "99999999999", "0"}, {TDataKind::Text, "  a b ", "a b"},
        {TDataKind::Int, "   ", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(DataValueFromText(c.Kind, c.Text), c.Stored) << c.Text;

    TTileset tileset;
    // A tileset without data layers gives an empty signature.
    EXPECT_EQ(TileDataSignature(&tileset), "");
    tileset.DataLayers().push_back(TDataLayer::Create("solido", TDataKind::Bool));
    tileset.DataLayers().push_back(TDataLayer::Create("peso", TDataKind::Float));
    // Each layer adds its name, \x01, its kind as a number and \x02, in layer order.
    EXPECT_EQ(TileDataSignature(&tileset), std::string("solido\x01") + "0\x02peso\x01" + "2\x02");
}

TEST_F(TilesetPanelRulesTest, EditingATileCreatesAndDropsItsInfo)
{
    THistory history(1 << 24);
    TTilesetOps ops(*Document, history);
    const auto setProbability = [&](double AValue) {
        // Edits tile (2, 1) as one undo step named by the caption. It returns whether anything
        // changed.
        return EditTileInfo(ops, {2, 1}, "Probabilità", [AValue](TTileInfo& AInfo) { AInfo.Probability = AValue; });
    };
    ASSERT_TRUE(setProbability(2.5));
    ASSERT_NE(Document->Tileset()->Tile(2, 1), nullptr);
    EXPECT_EQ(Document->Tileset()->Tile(2, 1)->Probability, 2.5);
    EXPECT_FALSE(setProbability(2.5));  // nothing changes: no step
    ASSERT_TRUE(setProbability(1.0));
    EXPECT_EQ(Document->Tileset()->Tile(2, 1), nullptr);  // back to the defaults: no entry
    // Only the two real changes became steps.
    EXPECT_EQ(UndoSteps(history), 2);
    history.Undo();
    // Undoing the return to defaults brings the entry back with 2.5.
    EXPECT_EQ(Document->Tileset()->Tile(2, 1)->Probability, 2.5);
}

TEST(TilesetPanelRules, PhysicsBitsShowTheNearestSingleBit)
{
    // Numbers run from 1 to 32; 0 and 1 both give 1, and bit 3 of a mask is 8, so 8 gives 4.
    EXPECT_EQ(MaskBitNumber(0), 1);
    EXPECT_EQ(MaskBitNumber(1), 1);
    EXPECT_EQ(MaskBitNumber(8), 4);
    EXPECT_EQ(MaskBitNumber(3), 3);
    EXPECT_EQ(MaskBitNumber(0x80000000u), 32);
    // The inverse maps a number to its single bit: 3 gives 1 << 2 = 4.
    EXPECT_EQ(MaskOfBitNumber(3), 4u);
    EXPECT_EQ(MaskOfBitNumber(32), 0x80000000u);
}

TEST(TilesetPanelRules, FrameDataValuesAndProposals)
{
    SetLanguage("it");
    TSpriteDocument document(TDocumentKind::Animation, 32, 32);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 0));
    types.Add(TFrameDataType::Create("mano", TFrameDataKind::Point, 1));
    types.Add(TFrameDataType::Create("passo", TFrameDataKind::Event, 2));
    document.SetFrameDataTypes(types);
    TFrameData data;
    for (int32_t i = 0; i < 3; ++i) data.AddBox("hit", {0, 0, 4, 4});
    // "HIT" is not counted with the three "hit" boxes, so names match case by case.
    data.AddBox("HIT", {0, 0, 2, 2});
    document.SetFrameData(0, data);

    EXPECT_EQ(FrameDataRowCount(&document), 3);
    EXPECT_EQ(FrameDataValueText(document, 0, 0), "× 3");
    // A point type with no value shows a dash.
    EXPECT_EQ(FrameDataValueText(document, 0, 1), "—");
    data.SetPoint("mano", {12, 7});
    document.SetFrameData(0, data);
    EXPECT_EQ(FrameDataValueText(document, 0, 1), "12, 7");
    // An event type shows no text, and neither does frame 5, which has no data.
    EXPECT_EQ(FrameDataValueText(document, 0, 2), "");
    EXPECT_EQ(FrameDataValueText(document, 5, 0), "");

    // With three types present, the proposal is numbered 4, is a box and takes colour 3.
    const TFrameDataType proposal = ProposedFrameDataType(types);
    EXPECT_EQ(proposal.Name, "dato 4");
    EXPECT_EQ(proposal.Kind, TFrameDataKind::Box);
    EXPECT_EQ(proposal.Color, 3);

    TSpriteDocument tileset(TDocumentKind::Static, 8, 8);
    tileset.SetSheet(TSheetLayout::Create(4, 4, 2, 2, 0, 0));
    auto info = TTileset::Create();
    tileset.SetTileset(info.get());
    // A tileset document has no frame data rows.
    EXPECT_EQ(FrameDataRowCount(&tileset), 0);
}

TEST(TilesetPanelRules, SeamReportTexts)
{
    SetLanguage("it");
    EXPECT_EQ(SeamIssueText({{4, 0}, TSeamSide::Bottom, {1, 2}}), "Tile 4, 0: bordo inferiore diverso dalla tile 1, 2");
    EXPECT_EQ(SeamSummary(2), "2 bordi diversi da quelli delle altre tile con gli stessi bit, segnati in rosso sul canvas.");
}

} // namespace
} // namespace qm
