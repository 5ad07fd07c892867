/*
 * Exercises the Godot StyleBox export, which turns a document's nine-slice marks into a texture
 * PNG and StyleBox resources over regions of it, with an optional test scene. Slice builds a slice
 * with four equal borders and chosen horizontal and vertical modes. The tests check the file list,
 * the golden resource and scene, the scaled texture, one box per animation frame, sheet-cell
 * naming and border clamping, and refusals that leave no PNG behind.
 */
#include "export/UGodotStyleBox.h"

#include "algorithms/UPngReader.h"
#include "export/GodotTestSupport.h"
#include "model/ULocalization.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

// The documents without a sheet here pass -1 as ACell; both modes default to Stretch.
TNineSlice Slice(int32_t ACell, int32_t ABorder, TNineSliceMode AHorizontal = TNineSliceMode::Stretch,
                 TNineSliceMode AVertical = TNineSliceMode::Stretch)
{
    TNineSlice slice = TNineSlice::Create(ACell, ABorder, ABorder, ABorder, ABorder);
    slice.Horizontal = AHorizontal;
    slice.Vertical = AVertical;
    return slice;
}

TEST(GodotStyleBox, AStaticButtonAtScaleTwo)
{
    QM_REQUIRE_TOOL("pngcheck");
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Static, 32, 32);
    document->Cel(0, 0).SetPixel(31, 0, 3);
    document->SetNineSlices({Slice(-1, 4, TNineSliceMode::Tile, TNineSliceMode::TileFit)});
    const std::string output = (folder / "button.tres").string();
    // Asking for the test scene adds "<name>-test.tscn" after the PNG and the resource; the later
    // export without it writes no scene.
    EXPECT_EQ(GodotStyleBoxFiles(*document, output, 2, true),
              (std::vector<std::string>{(folder / "button.png").string(), output,
                                        (folder / "button-test.tscn").string()}));
    ExportGodotStyleBox(*document, output, 2, false);
    EXPECT_EQ(ReadText(output), GodotGolden("button_stylebox.tres"));
    EXPECT_FALSE(fs::exists(folder / "button-test.tscn"));
    EXPECT_TRUE(PngcheckAccepts(folder / "button.png"));
    const TRgbaImage texture = LoadPngFile((folder / "button.png").string());
    EXPECT_EQ(texture.Width, 64);
    EXPECT_EQ(texture.Height, 64);
    // Pixel (31, 0) at scale 2 covers (62..63, 0..1), so (63, 1) is blue.
    EXPECT_EQ(texture.GetPixel(63, 1), kBlue);
    EXPECT_EQ(GodotReferenceCheck(output), "ok\n");
}

TEST(GodotStyleBox, TheTestSceneShowsThreePatchesInARow)
{
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Static, 16, 16);
    document->SetNineSlices({Slice(-1, 4, TNineSliceMode::Tile, TNineSliceMode::TileFit)});
    const std::string output = (folder / "panel.tres").string();
    ExportGodotStyleBox(*document, output, 1, true);
    EXPECT_EQ(ReadText(folder / "panel-test.tscn"), GodotGolden("panel_test.tscn"));
    EXPECT_EQ(GodotReferenceCheck((folder / "panel-test.tscn").string()), "ok\n");
    const auto sizes = StyleBoxTestSizes(Slice(-1, 4), 16, 16);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0], (TPoint{35, 21}));
    EXPECT_EQ(sizes[1], (TPoint{48, 33}));
    EXPECT_EQ(sizes[2], (TPoint{23, 46}));
    // Borders set the minimum.
    EXPECT_EQ(StyleBoxTestSizes(Slice(-1, 20), 4, 1)[2], (TPoint{41, 41}));
}

TEST(GodotStyleBox, AnAnimationGivesOneBoxPerFrameSideBySide)
{
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Animation, 4, 3, 3);
    // The green pixel at (0, 0) of frame 2 lands at x 8 of the 12-pixel strip, and box i reads the
    // region starting at x 4 x i.
    document->Cel(0, 2).SetPixel(0, 0, 2);
    document->SetNineSlices({Slice(-1, 1)});
    const std::string output = (folder / "name.tres").string();
    ExportGodotStyleBox(*document, output, 1, false);
    for (int32_t i = 0; i < 3; ++i) {
        const std::string text = ReadText(folder / ("name_" + std::to_string(i) + ".tres"));
        EXPECT_NE(text.find("region_rect = Rect2(" + std::to_string(4 * i) + ", 0, 4, 3)\n"), std::string::npos);
    }
    const TRgbaImage texture = LoadPngFile((folder / "name.png").string());
    EXPECT_EQ(texture.Width, 12);
    EXPECT_EQ(texture.GetPixel(8, 0), kGreen);
}

TEST(GodotStyleBox, SheetCellsAreNamedByColumnAndRowAndBordersClamped)
{
    auto document = MakeDocument(TDocumentKind::Static, 16, 8);
    // Eight 4 x 4 cells, 4 columns by 2 rows; cell 5 is column 1, row 1 (5 = 4 + 1), so the file
    // is name_1_1.tres and the region spans 4..8 on each axis, 12..24 at scale 3.
    document->SetSheet(TSheetLayout::Create(4, 4, 4, 2, 0, 0));
    TNineSlice wide = TNineSlice::Create(5, 9, 1, 9, 1);
    document->SetNineSlices({wide});
    const auto items = StyleBoxItems(*document, "/o/name.tres", 3);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].FileName, "/o/name_1_1.tres");
    EXPECT_EQ(items[0].Region, (TRect{12, 12, 24, 24}));
    // Left at most width - 1, Right at most width - Left - 1, then times the scale.
    EXPECT_EQ(items[0].Slice.Left, 9);
    // With a 4-pixel cell, left 9 clamps to 3 and becomes 9 at scale 3; right 9 may keep only 4 -
    // 3 - 1 = 0; top 1 becomes 3.
    EXPECT_EQ(items[0].Slice.Right, 0);
    EXPECT_EQ(items[0].Slice.Top, 3);

    auto plain = MakeDocument(TDocumentKind::Static, 8, 8);
    plain->SetNineSlices({Slice(2, 1)});  // a cell slice without a sheet gives nothing
    EXPECT_TRUE(StyleBoxItems(*plain, "x.tres", 1).empty());
    TTempDir folder;
    // With no item the export refuses with the nine-slice message and writes no PNG.
    try {
        ExportGodotStyleBox(*plain, (folder / "x.tres").string(), 1, true);
        FAIL() << "no refusal";
    } catch (const ESpriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  Translate("Il documento non ha nine-slice: segna i margini con lo strumento Nine-slice"));
    }
    EXPECT_FALSE(fs::exists(folder / "x.png"));
}

TEST(GodotStyleBox, AnOversizedTextureIsRefusedBeforeAllocation)
{
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Animation, 1024, 1024, 3);
    document->SetNineSlices({Slice(-1, 1)});
    // Three 1024 x 1024 frames at scale 4096 are refused and no PNG appears.
    EXPECT_THROW(ExportGodotStyleBox(*document, (folder / "big.tres").string(), 1 << 12, false), ESpriteError);
    EXPECT_FALSE(fs::exists(folder / "big.png"));
}

} // namespace
} // namespace qm
