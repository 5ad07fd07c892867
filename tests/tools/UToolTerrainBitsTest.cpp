/*
 * Tests the terrain-bits tool on the fixture's tileset document, along with the zone helpers it
 * relies on. AxisZone splits one axis of a cell into three bands, and PeeringZoneAt joins two
 * bands into one of eight peering bits, or nothing for the centre. A primary press or drag paints
 * the context's terrain into each zone it enters, and a secondary one erases. The whole drag works
 * on a preview copy of the tileset that the release writes back as one undo step. Refusals,
 * animated-tile frames, Escape, Cancel, the tool's destruction and document switches must leave
 * document and history untouched.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DataToolTestUtils.h"
#include "model/ULocalization.h"
#include "tools/UToolTerrainBits.h"

using namespace qm;
using namespace qm::test;

namespace {

constexpr auto Primary = TPointerButton::Primary;
constexpr auto Secondary = TPointerButton::Secondary;

// History, Document, Prepare and Tileset come from TTilesetDocFixture. As a base it is built
// before Context, which takes the history's address.
class TerrainBitsTool : public ::testing::Test, public TTilesetDocFixture {
protected:
    TerrainBitsTool()
    {
        Context.SetDocument(&Document);
        Context.SetTerrainSet(0);
        Context.SetTerrain(1);
    }

    TToolContext Context{&History};
    TTerrainBitsTool Tool{Context};
};

// Pixel positions inside cell (1, 0), whose rectangle is (16, 0, 32, 16).
constexpr TPoint kTopLeft{17, 1};
// Offsets from the cell's corner (16, 0), read through the 16-pixel bands: (1, 1) is TopLeft, (8,
// 2) Top, (14, 8) Right, (7, 7) the centre and (15, 15) BottomRight.
constexpr TPoint kTop{24, 2};
constexpr TPoint kRight{30, 8};
constexpr TPoint kCentre{23, 7};
constexpr TPoint kBottomRight{31, 15};

// Starts from the empty array and overwrites only the listed bits with a terrain index, so two
// arrays match only if the same bits hold the same terrains.
TPeeringBits Bits(std::initializer_list<std::pair<TPeeringBit, int32_t>> AValues)
{
    TPeeringBits bits = EmptyPeeringBits();
    for (const auto& [bit, value] : AValues) bits[static_cast<size_t>(bit)] = value;
    return bits;
}

} // namespace

// For 16 pixels the bands are 5, 6 and 5 wide: offsets 0-4 give zone 0, 5-10 zone 1, 11-15 zone 2.
// Two pixels give only the outer zones, and one pixel only zone 0. Coordinates start at 100 to
// show the zone depends on the offset from the cell's start.
TEST(TerrainZones, AxisZonesFollowTheCellSize)
{
    const struct {
        int32_t Size;
        std::vector<int32_t> Zones;  // zone of every offset
    } cases[] = {
        {16, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2}},
        {3, {0, 1, 2}},
        {2, {0, 2}},
        {1, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        for (int32_t offset = 0; offset < c.Size; ++offset)
            EXPECT_EQ(AxisZone(100 + offset, 100, c.Size), c.Zones[static_cast<size_t>(offset)]) << offset;
    }
}

TEST(TerrainZones, PeeringZonesOfACell)
{
    // Right and bottom are exclusive, so the last column is 31 and the last row 47.
    const TRect cell{16, 32, 32, 48};
    EXPECT_EQ(PeeringZoneAt(cell, 16, 32), TPeeringBit::TopLeft);
    EXPECT_EQ(PeeringZoneAt(cell, 24, 32), TPeeringBit::Top);
    EXPECT_EQ(PeeringZoneAt(cell, 31, 36), TPeeringBit::TopRight);
    EXPECT_EQ(PeeringZoneAt(cell, 16, 40), TPeeringBit::Left);
    // Offset (8, 8) is band 1 on both axes, the centre, which has no peering bit.
    EXPECT_EQ(PeeringZoneAt(cell, 24, 40), std::nullopt);
    EXPECT_EQ(PeeringZoneAt(cell, 31, 40), TPeeringBit::Right);
    EXPECT_EQ(PeeringZoneAt(cell, 16, 47), TPeeringBit::BottomLeft);
    EXPECT_EQ(PeeringZoneAt(cell, 24, 47), TPeeringBit::Bottom);
    EXPECT_EQ(PeeringZoneAt(cell, 31, 47), TPeeringBit::BottomRight);
}

TEST_F(TerrainBitsTool, GesturesOnTheSheet)
{
    // The defaults describe an entry with no set, no centre terrain and no bits. When Entry is
    // false no entry may exist and the other fields go unchecked.
    struct TExpected {
        bool Entry;  // cell (1, 0) has a tile info afterwards
        int32_t TerrainSet = -1;
        int32_t Terrain = -1;
        TPeeringBits Bits = EmptyPeeringBits();
    };
    // Set and Terrain are what the context holds for the case. The path's first point is the
    // press, the rest are moves, and the last is also the release. Steps counts the undo steps
    // afterwards.
    const struct {
        const char* Name;
        std::function<void(TTileset&)> Setup;
        int32_t Set;
        int32_t Terrain;
        TPointerButton Button;
        std::vector<TPoint> Path;
        TExpected Expected;
        int32_t Steps;
    } cases[] = {
        {"side bit on a tile without centre sets both", nullptr, 0, 1, Primary, {kRight},
         {true, 0, 1, Bits({{TPeeringBit::Right, 1}})}, 1},
        {"side bit on another centre changes only the bit",
         [](TTileset& t) { auto& i = t.EnsureTile(1, 0); i.TerrainSet = 0; i.Terrain = 0; }, 0, 1, Primary, {kRight},
         {true, 0, 0, Bits({{TPeeringBit::Right, 1}})}, 1},
        {"centre zone paints the centre", nullptr, 0, 0, Primary, {kCentre}, {true, 0, 0}, 1},
        {"a drag paints every zone it enters", nullptr, 0, 1, Primary, {kTopLeft, kTop, kCentre},
         {true, 0, 1, Bits({{TPeeringBit::TopLeft, 1}, {TPeeringBit::Top, 1}})}, 1},
        {"corners set ignores a side zone", nullptr, 1, 0, Primary, {kTop}, {false}, 0},
        {"sides set ignores a corner zone", nullptr, 2, 0, Primary, {kBottomRight}, {false}, 0},
        {"painting moves a tile of another set into this one",
         [](TTileset& t) {
             auto& i = t.EnsureTile(1, 0);
             i.TerrainSet = 0;
             i.Terrain = 1;
             // These bits came from set 0; painting with set 2 drops them and replaces the centre
             // terrain, leaving only the new Right bit.
             i.Bits = Bits({{TPeeringBit::Left, 1}, {TPeeringBit::Top, 0}});
         },
         2, 0, Primary, {kRight}, {true, 2, 0, Bits({{TPeeringBit::Right, 0}})}, 1},
        {"erasing the last terrain keeps an entry holding a collision",
         [](TTileset& t) {
             auto& i = t.EnsureTile(1, 0);
             i.TerrainSet = 0;
             i.Terrain = 1;
             // The collision keeps the entry alive once both terrain fields return to -1.
             i.Collisions = {{0, {{0, 0}, {4, 0}, {4, 4}}}};
         },
         0, 1, Secondary, {kCentre}, {true, -1, -1}, 1},
        {"erasing the last terrain of a plain tile removes the entry",
         [](TTileset& t) {
             auto& i = t.EnsureTile(1, 0);
             i.TerrainSet = 0;
             // The entry holds nothing but a set and one bit, so erasing that bit leaves nothing
             // to keep.
             i.Bits = Bits({{TPeeringBit::Right, 1}});
         },
         0, 1, Secondary, {kRight}, {false}, 1},
        {"erasing over another set changes nothing",
         [](TTileset& t) { auto& i = t.EnsureTile(1, 0); i.TerrainSet = 1; i.Terrain = 0; }, 0, 0, Secondary,
         {kCentre}, {true, 1, 0}, 0},
        {"erasing over an empty cell changes nothing", nullptr, 0, 0, Secondary, {kCentre}, {false}, 0},
        {"painting a bit it already has changes nothing",
         [](TTileset& t) {
             auto& i = t.EnsureTile(1, 0);
             i.TerrainSet = 0;
             i.Terrain = 1;
             // The press paints what is already stored, so no step is recorded.
             i.Bits = Bits({{TPeeringBit::Right, 1}});
         },
         0, 1, Primary, {kRight}, {true, 0, 1, Bits({{TPeeringBit::Right, 1}})}, 0},
        {"margins and the outside are passed over", nullptr, 0, 1, Primary, {{-3, 5}, {70, 60}}, {false}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with cell (1, 0) cleared and then its own setup, with an empty history
        // so Steps counts only this gesture.
        Prepare([&](TTileset& t) {
            t.RemoveTile(1, 0);
            if (c.Setup) c.Setup(t);
        });
        History.Clear();
        Context.SetTerrainSet(c.Set);
        Context.SetTerrain(c.Terrain);
        std::vector<TPoint> path = c.Path;
        // The button goes to every event of the path, so a secondary path erases throughout.
        Tool.PointerDown(Ptr(path[0].X, path[0].Y, c.Button));
        for (size_t i = 1; i < path.size(); ++i) Tool.PointerMove(Ptr(path[i].X, path[i].Y, c.Button));
        Tool.PointerUp(Ptr(path.back().X, path.back().Y, c.Button));

        const TTileInfo* info = Tileset().Tile(1, 0);
        ASSERT_EQ(info != nullptr, c.Expected.Entry);
        if (info) {
            EXPECT_EQ(info->TerrainSet, c.Expected.TerrainSet);
            EXPECT_EQ(info->Terrain, c.Expected.Terrain);
            EXPECT_EQ(info->Bits, c.Expected.Bits);
        }
        EXPECT_EQ(UndoSteps(History), c.Steps);
        if (c.Steps) {
            EXPECT_EQ(History.UndoDescription(), Translate("Bit di terreno"));
        }
        // No preview may outlive the release, whatever the case did.
        EXPECT_EQ(Context.PreviewTileset(), nullptr);
    }
}

// Moves inside the zone already painted send no further overlay event: three events in the
// top-left zone give one. (34, 8) is offset (2, 8) in cell (2, 0), its Left zone, and shows only
// in the preview copy.
TEST_F(TerrainBitsTool, TheDragIsPreviewedAndUndoneAsOneStep)
{
    TContextLog log(Context);
    Tool.PointerDown(Ptr(kTopLeft.X, kTopLeft.Y));
    Tool.PointerMove(Ptr(kTopLeft.X + 1, kTopLeft.Y + 1));  // the same zone: applied once
    Tool.PointerMove(Ptr(kTopLeft.X + 2, kTopLeft.Y));
    EXPECT_EQ(log.Count(TToolContextEventKind::Overlay), 1);
    Tool.PointerMove(Ptr(34, 8));  // next cell, left zone
    const TTileset* preview = Context.PreviewTileset();
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(preview, Document.Tileset());
    EXPECT_EQ(preview->Tile(2, 0)->Bits[static_cast<size_t>(TPeeringBit::Left)], 1);
    EXPECT_EQ(Tileset().Tile(1, 0), nullptr);  // the document waits for the release
    Tool.PointerUp(Ptr(34, 8));
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    EXPECT_EQ(Tileset().Tile(1, 0)->Terrain, 1);
    EXPECT_EQ(Tileset().Tile(2, 0)->Terrain, 1);
    EXPECT_EQ(UndoSteps(History), 1);
    // One Undo clears both cells, showing the drag was a single step.
    History.Undo();
    EXPECT_TRUE(Tileset().TilePositions().empty());
}

// Escape is taken only during a drag and Enter never is. Escape and Cancel both drop the preview,
// and the release that follows writes nothing.
TEST_F(TerrainBitsTool, EscapeAndCancelDropTheWorkingCopy)
{
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Escape, {}));  // no drag
    Tool.PointerDown(Ptr(kRight.X, kRight.Y));
    EXPECT_NE(Context.PreviewTileset(), nullptr);
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    Tool.PointerUp(Ptr(kRight.X, kRight.Y));
    Tool.PointerDown(Ptr(kRight.X, kRight.Y));
    Tool.Cancel();
    Tool.PointerUp(Ptr(kRight.X, kRight.Y));
    // A press while a drag is open drops that drag first.
    Tool.PointerDown(Ptr(kRight.X, kRight.Y));
    // The secondary press ends the open primary drag without writing it, then erases the centre of
    // an empty cell, which changes nothing.
    Tool.PointerDown(Ptr(kCentre.X, kCentre.Y, Secondary));
    Tool.PointerUp(Ptr(kCentre.X, kCentre.Y, Secondary));
    EXPECT_TRUE(Tileset().TilePositions().empty());
    EXPECT_FALSE(History.CanUndo());
}

// With no terrain sets the context's set becomes -1, and a press only posts a status text; on a
// plain document it posts another. Neither adds a step.
TEST_F(TerrainBitsTool, RefusalsAreStatusTexts)
{
    TContextLog log(Context);
    Prepare([](TTileset& t) { t.TerrainSets().clear(); });
    ASSERT_EQ(Context.TerrainSet(), -1);
    Tool.PointerDown(Ptr(kRight.X, kRight.Y, Secondary));
    EXPECT_EQ(log.LastStatus(), Translate("Crea prima un terreno nel pannello Terreni"));

    TSpriteDocument plain(TDocumentKind::Static, 16, 16);
    Context.SetDocument(&plain);
    Tool.PointerDown(Ptr(1, 1));
    EXPECT_EQ(log.LastStatus(), Translate("I bit di terreno si assegnano nei documenti tileset"));
    Tool.PointerUp(Ptr(1, 1));
    // Restores the fixture's document so the context holds no pointer to plain after it leaves
    // scope.
    Context.SetDocument(&Document);
    EXPECT_FALSE(History.CanUndo());
    EXPECT_EQ(Tool.GetName(), Translate("Bit di terreno"));
    EXPECT_FALSE(Tool.GetWritesPixels());
}

// A later frame of an animated tile shows its tile's picture, and exports and the autotiler take
// no bits from it: the tool writes none there and the status line says why, while the tile
// beside it in the same drag takes its bit; erasing still clears a record left on a frame.
TEST_F(TerrainBitsTool, AFrameOfAnAnimatedTileTakesNoBitsAndTheStatusSaysWhy)
{
    TContextLog log(Context);
    // Two frames on tile (0, 0) make cell (1, 0) its second frame; tile (0, 1) does the same to
    // (1, 1), whose entry keeps a Right bit.
    Prepare([](TTileset& t) {
        t.EnsureTile(0, 0).SetFrames(2, 100);
        t.EnsureTile(0, 1).SetFrames(2, 100);
        t.EnsureTile(1, 1).Bits[static_cast<size_t>(TPeeringBit::Right)] = 1;  // left over
        t.EnsureTile(1, 1).TerrainSet = 0;
    });
    Tool.PointerDown(Ptr(kRight.X, kRight.Y));  // cell (1, 0), frame 2 of (0, 0)
    EXPECT_EQ(log.LastStatus(), "La cella 1, 0 è il frame 2 della tile animata 0, 0: un frame non ha bit di terreno propri");
    Tool.PointerMove(Ptr(34, 8));  // cell (2, 0), a tile of its own
    Tool.PointerUp(Ptr(34, 8));
    EXPECT_EQ(Tileset().Tile(1, 0), nullptr);
    EXPECT_EQ(Tileset().Tile(2, 0)->Bits[static_cast<size_t>(TPeeringBit::Left)], 1);
    EXPECT_EQ(UndoSteps(History), 1);

    // kRight.Y + 16 = 24 lies in row 1, cell (1, 1); the secondary press clears the leftover
    // record even though the cell is a frame.
    Tool.PointerDown(Ptr(kRight.X, kRight.Y + 16, Secondary));
    Tool.PointerUp(Ptr(kRight.X, kRight.Y + 16, Secondary));
    EXPECT_EQ(Tileset().Tile(1, 1), nullptr);
}

// The destructor removes the preview the tool put in the context, even with its drag still open.
TEST_F(TerrainBitsTool, DestroyingTheToolTakesItsPreviewAway)
{
    {
        TTerrainBitsTool tool(Context);
        tool.PointerDown(Ptr(kRight.X, kRight.Y));
        EXPECT_NE(Context.PreviewTileset(), nullptr);
    }
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
}

// other gets the first document's sheet and tileset. The tool must notice the switch on its next
// move, drop the drag and record nothing in either document.
TEST_F(TerrainBitsTool, ADragNeverLandsInAnotherDocument)
{
    TSpriteDocument other(TDocumentKind::Static, 64, 48);
    other.SetSheet(Document.Sheet());
    other.SetTileset(Document.Tileset());
    Tool.PointerDown(Ptr(kRight.X, kRight.Y));
    Context.SetDocument(&other);  // a tab switch without the tool being told
    Tool.PointerMove(Ptr(kCentre.X, kCentre.Y));
    EXPECT_EQ(Context.PreviewTileset(), nullptr) << "the first document's copy shown over the second";
    Tool.PointerUp(Ptr(kCentre.X, kCentre.Y));
    EXPECT_TRUE(other.Tileset()->TilePositions().empty());
    EXPECT_TRUE(Tileset().TilePositions().empty());
    EXPECT_FALSE(History.CanUndo());
    // Points the context back at the fixture's document before other leaves scope.
    Context.SetDocument(&Document);
}
