/*
 * Checks TGridSettings, which holds a list of grid definitions plus snapping, isometric grid,
 * light, pivot and guide settings. The grid list validates cell sizes and throws on bad indexes.
 * Deleting a grid moves SnapGrid so snapping stays on the same grid where it can. Guides shift
 * with the content and are dropped when they leave the canvas, EffectivePivot picks a pivot by
 * priority, and Assign, Clone and SameAs are checked against every field.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/UGridSettings.h"

using namespace qm;

TEST(GridSettings, Defaults)
{
    const TGridSettings settings;
    EXPECT_EQ(settings.Count(), 0);
    EXPECT_FALSE(settings.SnapEnabled);
    EXPECT_EQ(settings.SnapMode, TSnapMode::CellCenter);
    EXPECT_EQ(settings.SnapGrid, 0);
    EXPECT_FALSE(settings.IsoEnabled);
    EXPECT_TRUE(settings.Iso.SameAs(TIsoGrid::Default()));
    EXPECT_TRUE(settings.IsoVisible);
    EXPECT_EQ(settings.IsoColor, 0x8CE0A040u);
    EXPECT_EQ(settings.Light, TLightDirection::NorthWest);
    EXPECT_FALSE(settings.HasPivot);
    EXPECT_TRUE(settings.Guides.empty());

    const TGridDef grid = TGridDef::Create(16, 8);
    // The default name puts a multiplication sign between the two cell sizes.
    EXPECT_EQ(grid.Name, "16 × 8");
    EXPECT_EQ(grid.Color, 0x8C5B9BD5u);
    EXPECT_TRUE(grid.Visible);
    EXPECT_EQ(grid.Style, TGridStyle::Solid);
    EXPECT_EQ(grid.OffsetX + grid.OffsetY, 0);
}

TEST(GridSettings, CellsOfAtLeastOnePixel)
{
    TGridSettings settings;
    EXPECT_EQ(settings.Add(TGridDef::Create(4, 4)), 0);
    // A width of 0 and a height of -1 both fail: Add throws ESpriteError with this fixed message
    // and SetGrid rejects the same definitions, leaving the list at one grid.
    for (const TGridDef& bad : {TGridDef::Create(0, 8), TGridDef::Create(8, -1)}) {
        try {
            settings.Add(bad);
            FAIL();
        } catch (const ESpriteError& e) {
            EXPECT_STREQ(e.what(), "La cella della griglia deve essere di almeno 1 × 1 pixel");
        }
        EXPECT_THROW(settings.SetGrid(0, bad), ESpriteError);
    }
    EXPECT_EQ(settings.Count(), 1);
    EXPECT_EQ(settings.GetGrid(0).CellWidth, 4);
    settings.SetGrid(0, TGridDef::Create(2, 3));
    EXPECT_EQ(settings.GetGrid(0).Name, "2 × 3");
    // Bad indexes throw std::out_of_range; unlike TFrameDataTypes::Delete, Delete here throws
    // rather than ignoring the index.
    EXPECT_THROW(settings.GetGrid(1), std::out_of_range);
    EXPECT_THROW(settings.SetGrid(-1, TGridDef::Create(2, 3)), std::out_of_range);
    EXPECT_THROW(settings.Delete(1), std::out_of_range);
}

TEST(GridSettings, DeleteKeepsSnappingOnItsGrid)
{
    const struct { const char* name; int32_t grids, snap, deleted, expected; } cases[] = {
        {"last of three while snapping to it", 3, 2, 2, 1},
        {"the only grid", 1, 0, 0, 0},
        {"a grid before the snap grid", 3, 2, 0, 1},
        {"a grid before the snap grid, snap grid in the middle", 3, 1, 0, 0},
        {"a grid after the snap grid", 3, 0, 2, 0},
        {"the snap grid itself, not the last", 3, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGridSettings settings;
        // Grid i is i+1 by i+1, so each name is distinct and identifies the snap grid after
        // deletion.
        for (int32_t i = 0; i < c.grids; ++i) settings.Add(TGridDef::Create(i + 1, i + 1));
        settings.SnapGrid = c.snap;
        const std::string snapped = settings.GetGrid(c.snap).Name;
        // Deleting before the snap grid decrements SnapGrid (2 becomes 1), and deleting after it
        // leaves it alone. Deleting the snap grid keeps the index, now on the next grid, unless it
        // was last: then 2 clamps to 1, and deleting the only grid leaves 0.
        settings.Delete(c.deleted);
        EXPECT_EQ(settings.SnapGrid, c.expected);
        if (c.deleted != c.snap) {
            EXPECT_EQ(settings.GetGrid(settings.SnapGrid).Name, snapped);
        }
    }
    TGridSettings settings;
    settings.Add(TGridDef::Create(1, 1));
    settings.SnapGrid = 3;
    // Clear empties the list but leaves SnapGrid at 3, beyond any grid.
    settings.Clear();
    EXPECT_EQ(settings.SnapGrid, 3);
}

TEST(GridSettings, OffsetGuidesFollowsTheContent)
{
    TGridSettings settings;
    settings.Guides = {TGuide::Create(true, 5), TGuide::Create(false, 40), TGuide::Create(true, 60),
                       TGuide::Create(false, 0), TGuide::Create(true, 10)};
    // With dx -10 on a 50 by 40 canvas, vertical guides move: 5 becomes -5 and is dropped, while
    // 60 becomes 50 and 10 becomes 0, both kept since 0..50 is inclusive. The horizontal guides at
    // 40 and 0 stay where they are.
    settings.OffsetGuides(-10, 0, 50, 40);
    const std::vector<TGuide> expected = {TGuide::Create(false, 40), TGuide::Create(true, 50),
                                          TGuide::Create(false, 0), TGuide::Create(true, 0)};
    EXPECT_TRUE(SameGuides(settings.Guides, expected));
    // Moving down by 1 pushes the horizontal guide at 40 to 41, past height 40, so it goes and
    // three remain; the one at 0 becomes 1.
    settings.OffsetGuides(0, 1, 50, 40);
    EXPECT_EQ(settings.Guides.size(), 3u);
    EXPECT_FALSE(SameGuides(settings.Guides, expected));
}

TEST(GridSettings, EffectivePivot)
{
    TGridSettings settings;
    // Without iso or an explicit pivot the pivot is bottom centre: 31 / 2 truncates to 15, and y
    // is the height 20.
    EXPECT_EQ(settings.EffectivePivot(31, 20), (TPoint{15, 20}));
    settings.IsoEnabled = true;
    EXPECT_EQ(settings.EffectivePivot(31, 20), (TPoint{0, 8}));
    // With iso on, x follows OriginX.
    settings.Iso.OriginX = 7;
    settings.Iso.TileWidth = 10;  // centre at y 2.5, rounded to even
    EXPECT_EQ(settings.EffectivePivot(31, 20), (TPoint{7, 2}));
    // An explicit pivot wins over both the iso and the default choice.
    settings.HasPivot = true;
    settings.Pivot = {3, 4};
    EXPECT_EQ(settings.EffectivePivot(31, 20), (TPoint{3, 4}));
}

TEST(GridSettings, AssignRaisesIsoSizesToTheirLeast)
{
    TGridSettings source;
    source.Iso.TileWidth = 1;
    source.Iso.LevelHeight = 0;
    TGridSettings target;
    // Assign raises a tile width of 1 to 2 and a level height of 0 to 1; Clone applies the same
    // Clamped rule.
    target.Assign(source);
    EXPECT_EQ(target.Iso.TileWidth, 2);
    EXPECT_EQ(target.Iso.LevelHeight, 1);
    EXPECT_EQ(source.Clone()->Iso, source.Iso.Clamped());
}

TEST(GridSettings, CloneAndSameAsCoverEveryField)
{
    TGridSettings settings;
    settings.Add(TGridDef::Create(8, 8));
    settings.Guides = {TGuide::Create(true, 3)};
    const auto copy = settings.Clone();
    EXPECT_TRUE(copy->SameAs(&settings));
    EXPECT_FALSE(copy->SameAs(nullptr));

    const std::function<void(TGridSettings&)> edits[] = {
        [](TGridSettings& s) { s.SnapEnabled = true; },
        [](TGridSettings& s) { s.SnapMode = TSnapMode::Vertex; },
        [](TGridSettings& s) { s.SnapGrid = 1; },
        [](TGridSettings& s) { s.IsoEnabled = true; },
        [](TGridSettings& s) { s.Iso.LevelHeight = 3; },
        [](TGridSettings& s) { s.IsoVisible = false; },
        [](TGridSettings& s) { s.IsoColor = 0; },
        [](TGridSettings& s) { s.Light = TLightDirection::East; },
        [](TGridSettings& s) { s.HasPivot = true; },
        [](TGridSettings& s) { s.Pivot = {1, 0}; },
        [](TGridSettings& s) { s.Guides[0].Vertical = false; },
        [](TGridSettings& s) { s.Guides.push_back({}); },
        [](TGridSettings& s) {
            TGridDef g = s.GetGrid(0);
            g.Style = TGridStyle::Dots;
            s.SetGrid(0, g);
        },
        [](TGridSettings& s) { s.Add(TGridDef::Create(8, 8)); },
    };
    for (size_t i = 0; i < std::size(edits); ++i) {
        SCOPED_TRACE(i);
        // Every edit is made on a fresh clone, must be seen by SameAs and must be undone by
        // Assign, so a field missing from either shows up by its trace index.
        const auto changed = settings.Clone();
        edits[i](*changed);
        EXPECT_FALSE(changed->SameAs(&settings));
        changed->Assign(settings);
        EXPECT_TRUE(changed->SameAs(&settings));
    }
}
