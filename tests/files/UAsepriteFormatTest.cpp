/*
 * Tests the note list the Aseprite reader and writer share, and the text each note formats to.
 * Adding a note with a kind and name that were already added only raises that note's count, and
 * the notes keep the order of first appearance. The export tests build documents in memory and
 * check which features AsepriteExportNotes reports as lost when writing, and in what order and
 * with what counts.
 */
#include <gtest/gtest.h>

#include "files/UAsepriteFormat.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {
namespace {

using K = TAsepriteNoteKind;

// Reduces notes to their kinds so a test can compare the whole order in one assertion.
std::vector<K> KindsOf(const std::vector<TAsepriteNote>& ANotes)
{
    std::vector<K> kinds;
    for (const TAsepriteNote& n : ANotes) kinds.push_back(n.Kind);
    return kinds;
}

TEST(AsepriteNotes, RepeatedKindAndNameMerge)
{
    TAsepriteNotes notes;
    notes.Add(K::ReadExternalFiles, 1);
    notes.Add(K::ReadBlendMode, 1, "Hero/Arm");
    notes.Add(K::ReadExternalFiles, 1);
    notes.Add(K::ReadBlendMode, 1, "Hero/Leg");
    notes.Add(K::ReadBlendMode, 1, "Hero/Arm");
    notes.Add(K::ReadExternalFiles, 1);
    notes.Add(K::ReadBlendMode, 1, "hero/arm");  // names compare with their letter case
    const auto& items = notes.Items();
    // Four notes remain: external files counted 3 times, "Hero/Arm" twice, "Hero/Leg" once, and
    // the lower-case "hero/arm" as its own note.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], TAsepriteNote::Create(K::ReadExternalFiles, 3, ""));
    EXPECT_EQ(items[1], TAsepriteNote::Create(K::ReadBlendMode, 2, "Hero/Arm"));
    EXPECT_EQ(items[2], TAsepriteNote::Create(K::ReadBlendMode, 1, "Hero/Leg"));
    EXPECT_EQ(FormatAsepriteNote(items[0]), "Il file usa file esterni, che non si leggono");
    TAsepriteNotes big;
    big.Add(K::ReadTileFlips, 2000000000);
    big.Add(K::ReadTileFlips, 2000000000);
    // Two counts of 2000000000 would overflow a signed 32-bit int, so the sum stops at its largest
    // value.
    EXPECT_EQ(big.Items()[0].Count, 2147483647);  // saturated, not wrapped
    EXPECT_EQ(FormatAsepriteNote(items[1]), "Livello «Hero/Arm»: modalità di fusione non disponibile, diventa Normale");
}

TEST(AsepriteNotes, EveryKindHasItsTextAndFill)
{
    const struct {
        TAsepriteNote Note;
        const char* Text;
    } cases[] = {
        {{K::ReadQuantized, 1000, ""}, "I 1000 colori del file sono stati ridotti a 255"},
        {{K::ReadTagsStatic, 3, ""}, "Il file ha un solo frame: 3 tag ignorati"},
        {{K::ReadSlicePivot, 1, "Hit"}, "Slice «Hit»: il pivot si perde"},
        {{K::WritePivot, 1, ""}, "Pivot"},
        {{K::WriteDerivedDirections, 2, ""}, "Direzioni ricavate specchiando (2): non si scrivono"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatAsepriteNote(c.Note), c.Text);
    // Every kind from 0 through WriteDerivedDirections must format to some text. Kind 31 lies past
    // that range and formats to an empty string.
    for (int32_t k = 0; k <= static_cast<int32_t>(K::WriteDerivedDirections); ++k)
        EXPECT_FALSE(FormatAsepriteNote({static_cast<K>(k), 2, "x"}).empty()) << k;
    EXPECT_EQ(FormatAsepriteNote({static_cast<K>(31), 1, ""}), "");

    // The language is switched back to Italian afterwards, because the other tests expect Italian
    // text.
    SetLanguage("en");
    EXPECT_EQ(FormatAsepriteNote({K::ReadUserData, 4, ""}), "User data ignored (4)");
    SetLanguage("it");
}

TEST(AsepriteNotes, ExportLosesNothingForPlainAnimations)
{
    auto d = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 8, 8);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("Hit", TFrameDataKind::Box, 0));
    d->SetFrameDataTypes(types);
    TGridSettings grids;
    grids.Add(TGridDef::Create(4, 4));
    d->SetGrids(grids);
    // A plain animation with one box type and one grid uses nothing the export cannot write, so no
    // note is expected.
    EXPECT_TRUE(AsepriteExportNotes(*d).empty());
}

TEST(AsepriteNotes, ExportListsWhatIsLostInOrder)
{
    auto d = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 8, 8);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("Foot", TFrameDataKind::Point, 0));
    types.Add(TFrameDataType::Create("Step", TFrameDataKind::Event, 1));
    types.Add(TFrameDataType::Create("Hand", TFrameDataKind::Point, 2));
    d->SetFrameDataTypes(types);
    TGridSettings grids;
    grids.Add(TGridDef::Create(4, 4));
    grids.HasPivot = true;
    grids.IsoEnabled = true;
    d->SetGrids(grids);
    d->Palette().Add(0xFF000000u, "");
    d->Palette().AddVariant("a", -1);
    d->Palette().AddVariant("b", -1);
    d->Palette().AddVariant("c", -1);
    d->Palette().AddGroup("g1", {1});
    d->Palette().AddGroup("g2", {1});
    d->AddLayer("ref", -1).SetKind(TLayerKind::Reference);
    d->AddLayer("normals", -1).SetKind(TLayerKind::Normals);
    // Walking east and south are drawn; west is only the mirror of east.
    d->AddFrame(-1, 100);
    TDirectionSettings directions;
    directions.Count = TDirectionCount::Four;
    d->SetDirections(directions);
    d->AddTag("walk", 0, 0, TAnimDirection::Forward).SetFacing(TFacing::E);
    d->AddTag("walk", 1, 1, TAnimDirection::Forward).SetFacing(TFacing::S);
    const auto notes = AsepriteExportNotes(*d);
    // Expected counts: 2 point types, 1 event type, 3 variants, 2 palette groups, and 2 for the
    // reference and normals layers. The west direction, which only mirrors east, is counted once
    // as derived.
    EXPECT_EQ(KindsOf(notes), (std::vector<K>{K::WritePoints, K::WriteEvents, K::WritePivot, K::WriteExtraGrids,
                                              K::WriteVariants, K::WritePaletteGroups, K::WriteReferenceLayers,
                                              K::WriteDerivedDirections}));
    EXPECT_EQ(notes[0].Count, 2);
    EXPECT_EQ(notes[1].Count, 1);
    EXPECT_EQ(notes[4].Count, 3);
    EXPECT_EQ(notes[5].Count, 2);
    EXPECT_EQ(notes[6].Count, 2);
    EXPECT_EQ(notes[7].Count, 1);
}

TEST(AsepriteNotes, SheetsAndTilesets)
{
    auto d = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 16);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("Foot", TFrameDataKind::Point, 0));
    d->SetFrameDataTypes(types);
    d->SetSheet(TSheetLayout::Create(8, 8, 2, 2, 0, 0));
    // On a sheet the point type is expected to be absent from the notes, and only the sheet note
    // appears.
    EXPECT_EQ(KindsOf(AsepriteExportNotes(*d)), std::vector<K>{K::WriteSheet});  // no frame data on a sheet
    TTileset tileset;
    d->SetTileset(&tileset);
    // Once a tileset is set, only the tileset note is expected, even though the sheet is still
    // present.
    EXPECT_EQ(KindsOf(AsepriteExportNotes(*d)), std::vector<K>{K::WriteTileset});
}

} // namespace
} // namespace qm
