/*
 * Checks how the tool context keeps its isometric plane, level and face colours, its terrain set
 * and terrain, and its frame-data type and selection in step with the document. The checks run
 * through the shared tool-context fixture. Each test clears the recorded Events just before the
 * steps it measures, then counts events of one kind. A setter that stores an unchanged value is
 * expected to raise nothing, while a real change raises one event. Document setters for grids,
 * tileset, frame-data types, frame data and sheet make the context revalidate, which the tests
 * observe by reading the clamped indices afterwards.
 */
#include <gtest/gtest.h>

#include "ToolContextFixture.h"
#include "model/UFrameData.h"
#include "model/UGridSettings.h"
#include "model/USheetLayout.h"
#include "model/UTileset.h"

using namespace qm;
using namespace qm::test;

namespace {

using Kind = TToolContextEventKind;

// These empty subclasses only give each group of tests its own suite name over the same fixture.
class ToolContextIso : public TToolContextFixture {};
class ToolContextTerrain : public TToolContextFixture {};
class ToolContextFrameData : public TToolContextFixture {};

// A tileset whose terrain sets hold the given numbers of terrains.
std::unique_ptr<TTileset> TilesetWith(const std::vector<int>& ATerrainCounts)
{
    auto tileset = std::make_unique<TTileset>();
    for (int count : ATerrainCounts) {
        // Every set uses CornersAndSides mode and only the terrain counts vary, so an entry of 0
        // gives a set with no terrains at all.
        auto set = std::make_unique<TTerrainSet>(TTerrainMode::CornersAndSides);
        // Every terrain gets the same name and value, since the tests refer to terrains only by
        // index.
        for (int i = 0; i < count; ++i) set->Terrains().push_back(TTerrain::Create("t", 0));
        tileset->TerrainSets().push_back(std::move(set));
    }
    return tileset;
}

} // namespace

TEST_F(ToolContextIso, PlaneAndLevelAnnounceChanges)
{
    EXPECT_EQ(Context.IsoPlane(), TIsoPlane::Top);
    EXPECT_FALSE(Context.IsoActive());
    // Events raised while the fixture was set up are dropped, so the count below covers only this
    // test's calls.
    Events.clear();
    Context.CyclePlane();
    EXPECT_EQ(Context.IsoPlane(), TIsoPlane::Left);
    Context.CyclePlane();
    EXPECT_EQ(Context.IsoPlane(), TIsoPlane::Right);
    Context.CyclePlane();
    EXPECT_EQ(Context.IsoPlane(), TIsoPlane::Top);
    Context.SetIsoLevel(2);
    Context.SetIsoLevel(2);
    Context.SetFaceColor(TIsoPlane::Left, 1); // already 1
    // The three plane cycles plus the first SetIsoLevel(2) make four. The repeated level and the
    // face colour that already holds 1 add nothing.
    EXPECT_EQ(EventsOf(Kind::Iso).size(), 4u);

    // IsoActive reads the document's grid settings. Once a clone with IsoEnabled set is handed
    // back through SetGrids, it turns true.
    auto grids = Document->Grids().Clone();
    grids->IsoEnabled = true;
    Document->SetGrids(*grids);
    EXPECT_TRUE(Context.IsoActive());
}

TEST_F(ToolContextIso, FaceColorBeyondThePaletteReadsZero)
{
    // Index 9 lies beyond the fixture's palette, so the face reads back as 0, while 8 is kept. Top
    // still holds its starting colour 1.
    Context.SetFaceColor(TIsoPlane::Right, 9);
    EXPECT_EQ(Context.GetFaceColor(TIsoPlane::Right), 0);
    Context.SetFaceColor(TIsoPlane::Right, 8);
    EXPECT_EQ(Context.GetFaceColor(TIsoPlane::Right), 8);
    EXPECT_EQ(Context.GetFaceColor(TIsoPlane::Top), 1);
}

TEST_F(ToolContextIso, FacesFromGroupRanksTheRampByLight)
{
    // The fixture's colours grow brighter with the index.
    Document->Palette().AddGroup("rampa", {6, 2, 4});
    Document->Palette().AddGroup("coppia", {7, 3});
    Events.clear();
    // Index 5 belongs to neither group, so the call fails and raises no event.
    EXPECT_FALSE(Context.FacesFromGroup(5)) << "an index in no group";
    EXPECT_TRUE(Events.empty());

    // Index 4 finds the group {6, 2, 4}. The colours are ranked by luminance, and the whole face
    // update raises a single Iso event rather than one per face.
    ASSERT_TRUE(Context.FacesFromGroup(4));
    // North-west light: Top brightest, Left middle, Right darkest.
    EXPECT_EQ(Context.GetFaceColor(TIsoPlane::Top), 6);
    EXPECT_EQ(Context.GetFaceColor(TIsoPlane::Left), 4);
    EXPECT_EQ(Context.GetFaceColor(TIsoPlane::Right), 2);
    EXPECT_EQ(EventsOf(Kind::Iso).size(), 1u);

    auto grids = Document->Grids().Clone();
    // The light direction lives in the grid settings and decides which side face ranks middle and
    // which darkest on the next FacesFromGroup.
    grids->Light = TLightDirection::East;
    Document->SetGrids(*grids);
    ASSERT_TRUE(Context.FacesFromGroup(3));
    // Two colours: brightest = middle = the lighter one; east light ranks Right above Left.
    EXPECT_EQ(Context.GetFaceColor(TIsoPlane::Top), 7);
    EXPECT_EQ(Context.GetFaceColor(TIsoPlane::Right), 7);
    EXPECT_EQ(Context.GetFaceColor(TIsoPlane::Left), 3);
}

TEST_F(ToolContextIso, EqualLuminancesKeepTheirOrder)
{
    // Slot 5 gets the same colour as slot 2, so their luminances tie and only the group order {5,
    // 2} can decide the ranking.
    Document->Palette().SetColor(5, Document->Palette().GetColor(2));
    Document->Palette().AddGroup("pari", {5, 2});
    ASSERT_TRUE(Context.FacesFromGroup(2));
    EXPECT_EQ(Context.GetFaceColor(TIsoPlane::Right), 5) << "darkest = first of the equal pair";
    EXPECT_EQ(Context.GetFaceColor(TIsoPlane::Top), 2);
}

TEST_F(ToolContextTerrain, ValidationClampsIntoTheTileset)
{
    EXPECT_EQ(Context.TerrainSet(), -1) << "no tileset";
    EXPECT_EQ(Context.Terrain(), -1);
    // A sheet layout is set first, and its events are cleared, so only the revalidation caused by
    // the tileset is counted.
    Document->SetSheet(TSheetLayout::Create(8, 8, 2, 2, 0, 0));
    Events.clear();
    // The sets hold 2, 1 and 0 terrains. Setting the tileset moves both indices from -1 to 0 and
    // announces this as one Terrain event, not one per index.
    Document->SetTileset(TilesetWith({2, 1, 0}).get());
    EXPECT_EQ(Context.TerrainSet(), 0);
    EXPECT_EQ(Context.Terrain(), 0);
    EXPECT_EQ(EventsOf(Kind::Terrain).size(), 1u);

    Events.clear();
    // Index 5 clamps to the last set, 2, which has no terrains, so the terrain falls to -1. The
    // test counts two Terrain events for this single call.
    Context.SetTerrainSet(5);
    EXPECT_EQ(Context.TerrainSet(), 2);
    EXPECT_EQ(Context.Terrain(), -1) << "the last set has no terrains";
    EXPECT_EQ(EventsOf(Kind::Terrain).size(), 2u);

    // Set 0 holds two terrains, so index 1 is valid. The repeated SetTerrain(1) changes nothing
    // and adds no event.
    Context.SetTerrainSet(0);
    Events.clear();
    Context.SetTerrain(1);
    Context.SetTerrain(1);
    EXPECT_EQ(Context.Terrain(), 1);
    EXPECT_EQ(EventsOf(Kind::Terrain).size(), 1u);

    Events.clear();
    // An empty tileset leaves no valid set, so both indices go back to -1 with a single event.
    Document->SetTileset(TilesetWith({}).get());
    EXPECT_EQ(Context.TerrainSet(), -1);
    EXPECT_EQ(Context.Terrain(), -1);
    EXPECT_EQ(EventsOf(Kind::Terrain).size(), 1u);
}

TEST_F(ToolContextTerrain, PreviewTilesetAnnouncesEveryTime)
{
    const auto tileset = TilesetWith({1});
    Events.clear();
    // Unlike the other setters here, SetPreviewTileset raises an Overlay event even when the same
    // pointer is set again.
    Context.SetPreviewTileset(tileset.get());
    Context.SetPreviewTileset(tileset.get());
    EXPECT_EQ(Context.PreviewTileset(), tileset.get());
    EXPECT_EQ(EventsOf(Kind::Overlay).size(), 2u);
    // The preview pointer is cleared while the local tileset still exists.
    Context.SetPreviewTileset(nullptr);
}

TEST_F(ToolContextFrameData, TypeFollowsTheDocumentTypes)
{
    EXPECT_EQ(Context.FrameDataType(), -1);
    auto types = std::make_unique<TFrameDataTypes>();
    types->Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 0));
    types->Add(TFrameDataType::Create("piede", TFrameDataKind::Point, 1));
    // Two types arrive, so the type index moves from -1 to the first one, 0.
    Document->SetFrameDataTypes(*types);
    EXPECT_EQ(Context.FrameDataType(), 0);
    Events.clear();
    // Index 7 clamps to the last of the two types, 1, with one FrameData event.
    Context.SetFrameDataType(7);
    EXPECT_EQ(Context.FrameDataType(), 1);
    EXPECT_EQ(EventsOf(Kind::FrameData).size(), 1u);

    // Switching to a sheet layout drops the type back to -1.
    Document->SetSheet(TSheetLayout::Create(8, 8, 2, 2, 0, 0));
    EXPECT_EQ(Context.FrameDataType(), -1) << "sheets carry no frame data";
}

TEST_F(ToolContextFrameData, SelectionDropsWhenItsBoxGoes)
{
    auto data = std::make_unique<TFrameData>();
    data->AddBox("hit", {0, 0, 4, 4});
    data->AddBox("hit", {4, 4, 8, 8});
    // Frame 0 now holds two boxes, indices 0 and 1.
    Document->SetFrameData(0, *data);
    Events.clear();
    // The first selection raises FrameData followed by Overlay. The identical second one raises
    // nothing, hence exactly two events.
    Context.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, 1));
    Context.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, 1));
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Kind, Kind::FrameData);
    EXPECT_EQ(Events[1].Kind, Kind::Overlay);
    Events.clear();
    // A Point reference with a negative index is treated as none. Selecting it is a change that
    // raises events, while the None() that follows is the same reference and leaves the count
    // unchanged.
    Context.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Point, -1));
    EXPECT_TRUE(Context.DataSelection().IsNone());
    Context.SetDataSelection(TFrameDataRef::None());
    EXPECT_EQ(Events.size(), 2u) << "two none references are the same";

    Context.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, 1));
    // Box 1 is removed and the data stored back, so the selection that pointed at it is dropped.
    data->Boxes().pop_back();
    Document->SetFrameData(0, *data);
    EXPECT_TRUE(Context.DataSelection().IsNone());

    // Validation leaves no Event reference selected, whatever SetDataSelection did with it.
    Context.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Event, 0));
    Context.ValidateFrameData();
    EXPECT_TRUE(Context.DataSelection().IsNone()) << "events are never selected";
}

TEST_F(ToolContextFrameData, ShownFrameDataPrefersThePreview)
{
    auto data = std::make_unique<TFrameData>();
    data->SetEvent("passo", true);
    Document->SetFrameData(0, *data);
    // With no preview set, ShownFrameData returns the document's data for the current frame.
    ASSERT_NE(Context.ShownFrameData(), nullptr);
    EXPECT_TRUE(Context.ShownFrameData()->HasEvent("passo"));
    TFrameData preview;
    Events.clear();
    // A preview pointer takes precedence over the document's data and is announced as one Overlay
    // event.
    Context.SetPreviewFrameData(&preview);
    EXPECT_EQ(Context.ShownFrameData(), &preview);
    EXPECT_EQ(EventsOf(Kind::Overlay).size(), 1u);
    // The preview is cleared before the document is detached. Without a document, ShownFrameData
    // returns null.
    Context.SetPreviewFrameData(nullptr);
    Context.SetDocument(nullptr);
    EXPECT_EQ(Context.ShownFrameData(), nullptr);
}

TEST(FrameDataRef, NoneAndSameAs)
{
    EXPECT_TRUE(TFrameDataRef::None().IsNone());
    // A Point reference with a negative index compares equal to none. Otherwise SameAs needs both
    // kind and index to match.
    EXPECT_TRUE(TFrameDataRef::Create(TFrameDataKind::Point, -4).SameAs(TFrameDataRef::None()));
    EXPECT_FALSE(TFrameDataRef::Create(TFrameDataKind::Point, 0).SameAs(TFrameDataRef::Create(TFrameDataKind::Box, 0)));
    EXPECT_TRUE(TFrameDataRef::Create(TFrameDataKind::Box, 2).SameAs(TFrameDataRef::Create(TFrameDataKind::Box, 2)));
}
