/*
 * Covers TSheetOps, which lays a static picture out as a grid of cells, splits a sheet into
 * animation frames and packs animation frames into a sheet, along with the CopyCell, IsBlank and
 * ProposedFramesSheet helpers. Each operation either throws a refusal, read through RefusalOf,
 * which adds no history step, or records one undo step. The tests check that step's description,
 * and ExpectUndoRedoExact compares the pictures after undo and redo against a snapshot taken
 * before. MakeSheet numbers each cell with a mark so that CellMarks can read back where each
 * cell's content ended up.
 */
#include <gtest/gtest.h>

#include "OperationTestUtils.h"
#include "operations/USheetOps.h"

using namespace qm;
using namespace qm::test;

namespace {

// A static sheet of AColumns x ARows cells of ACell x ACell pixels whose cell i holds index
// i + 1 at its top-left pixel and at its bottom-right pixel.
std::unique_ptr<TSpriteDocument> MakeSheet(int32_t AColumns, int32_t ARows, int32_t ACell)
{
    // The canvas is exactly the grid, with no spacing or margin.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, AColumns * ACell, ARows * ACell);
    const TSheetLayout layout = TSheetLayout::Create(ACell, ACell, AColumns, ARows, 0, 0);
    document->SetSheet(layout);
    for (int32_t i = 0; i < layout.Count(); ++i) {
        const TRect cell = layout.CellRect(i);
        document->Cel(0, 0).SetPixel(cell.Left, cell.Top, static_cast<uint8_t>(i + 1));
        // Right and Bottom are exclusive, so Right - 1 is the cell's last column; marks start at 1
        // so that 0 reads as an empty cell.
        document->Cel(0, 0).SetPixel(cell.Right - 1, cell.Bottom - 1, static_cast<uint8_t>(i + 1));
    }
    return document;
}

// The mark at the top-left pixel of every cell of the document's sheet.
std::vector<int> CellMarks(const TSpriteDocument& ADocument)
{
    std::vector<int> marks;
    for (int32_t i = 0; i < ADocument.Sheet().Count(); ++i) {
        const TRect cell = ADocument.Sheet().CellRect(i);
        marks.push_back(ADocument.Cel(0, 0).GetPixel(cell.Left, cell.Top));
    }
    return marks;
}

struct SheetOpsTest : testing::Test {
    // Each test gets a fresh history shared by all the operations it runs.
    THistory History{1 << 26};
};

} // namespace

TEST_F(SheetOpsTest, CurrentLayoutOfAPlainPictureIsOneCell)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 40, 24);
    TSheetOps ops(*document, History);
    // Without a sheet the layout is one cell the size of the canvas, with no spacing or margin.
    EXPECT_EQ(ops.CurrentLayout(), (TSheetLayout{40, 24, 1, 1, 0, 0}));
    auto sheet = MakeSheet(3, 2, 8);
    EXPECT_EQ(TSheetOps(*sheet, History).CurrentLayout(), sheet->Sheet());
}

TEST_F(SheetOpsTest, ApplyLayoutRefusals)
{
    auto document = MakeSheet(2, 2, 64);
    TSheetOps ops(*document, History);
    // 100 columns of 64 give 6400 pixels wide; Unchecked builds the layout without its own checks,
    // so the refusal comes from ApplyLayout.
    EXPECT_EQ(RefusalOf([&] { ops.ApplyLayout(TSheetLayout::Unchecked(64, 64, 100, 1, 0, 0)); }),
              "Il foglio sarebbe di 6400 × 64 pixel: il massimo è 4096 × 4096");
    // Sizes that do not fit in 32 bits are measured, not wrapped round to something small.
    EXPECT_EQ(RefusalOf([&] { ops.ApplyLayout(TSheetLayout::Unchecked(65536, 1, 65537, 1, 0, 0)); }),
              "Il foglio sarebbe di 4295032832 × 1 pixel: il massimo è 4096 × 4096");
    // Applying the current layout again records no step.
    ops.ApplyLayout(document->Sheet());
    EXPECT_FALSE(History.CanUndo());

    auto animation = MakeAnimation(2, 1, 8, 8);
    // Animations are refused and pointed to the command that packs frames into a sheet.
    EXPECT_EQ(RefusalOf([&] { TSheetOps(*animation, History).ApplyLayout(TSheetLayout::Create(4, 4, 2, 2, 0, 0)); }),
              "Un'animazione si dispone in un foglio con \"Disponi i frame in un foglio\"");
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(SheetOpsTest, APlainPictureBecomesASheetFromItsTopLeftCorner)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 64, 32);
    document->Cel(0, 0).FillRect({0, 0, 64, 32}, 3);
    document->SetNineSlices({TNineSlice::Create(-1, 2, 2, 2, 2)});
    TSheetOps ops(*document, History);
    const auto before = DocumentPicture(*document);
    // Two 32-pixel cells keep the width at 64; only the top-left cell's area keeps the picture, so
    // (32, 0) is cleared.
    ops.ApplyLayout(TSheetLayout::Create(32, 32, 2, 1, 0, 0));
    EXPECT_EQ(document->Width(), 64);
    EXPECT_TRUE(document->Sheet().IsSheet());
    EXPECT_EQ(document->Cel(0, 0).GetPixel(31, 31), 3);
    EXPECT_EQ(document->Cel(0, 0).GetPixel(32, 0), 0);
    // The whole-canvas nine-slice is dropped once the picture becomes a sheet.
    EXPECT_TRUE(document->NineSlices().empty());
    EXPECT_EQ(History.UndoDescription(), "Disposizione del foglio");
    ExpectUndoRedoExact(*document, History, before);
}

TEST_F(SheetOpsTest, NewLayoutKeepsCellIndicesOnSheetsAndGridPlacesOnTilesets)
{
    // Two columns of four rows against the sheet's four columns of two rows.
    const TSheetLayout tall = TSheetLayout::Create(4, 4, 2, 4, 0, 0);
    auto sheet = MakeSheet(4, 2, 4);
    TSheetOps(*sheet, History).ApplyLayout(tall);
    // On a plain sheet each cell keeps its index: cell 2, marked 3, moves from (8, 0) to (0, 4),
    // and its bottom-right mark lands at (3, 7).
    EXPECT_EQ(CellMarks(*sheet), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(sheet->Cel(0, 0).GetPixel(3, 7), 3);

    auto tiles = MakeSheet(4, 2, 4);
    auto tileset = TTileset::Create();
    tileset->EnsureTile(3, 0);
    tileset->EnsureTile(1, 1);
    tiles->SetTileset(tileset.get());
    const auto before = DocumentPicture(*tiles);
    TSheetOps(*tiles, History).ApplyLayout(tall);
    // On a tileset each cell keeps its grid place: (0, 1) and (1, 1) hold marks 5 and 6, and
    // places beyond the two new columns are lost.
    EXPECT_EQ(CellMarks(*tiles), (std::vector<int>{1, 2, 5, 6, 0, 0, 0, 0}));
    ASSERT_TRUE(tiles->IsTileset());
    // The tile at (3, 0) falls outside the new grid and goes; (1, 1) stays.
    EXPECT_EQ(tiles->Tileset()->TilePositions(), (std::vector<TPoint>{{1, 1}}));
    ExpectUndoRedoExact(*tiles, History, before);
    History.Undo();
    // Undo brings the dropped tile back.
    EXPECT_NE(tiles->Tileset()->Tile(3, 0), nullptr);
}

TEST_F(SheetOpsTest, SmallerCellsKeepTheirTopLeftPixels)
{
    auto document = MakeSheet(2, 2, 32);
    // The fill overwrites cell 0's mark with 9.
    document->Cel(0, 0).FillRect({0, 0, 20, 20}, 9);
    // Each 16-pixel cell keeps the top-left 16 x 16 of its old 32-pixel cell.
    TSheetOps(*document, History).ApplyLayout(TSheetLayout::Create(16, 16, 2, 2, 0, 0));
    EXPECT_EQ(document->Width(), 32);
    EXPECT_EQ(CellMarks(*document), (std::vector<int>{9, 2, 3, 4}));
    EXPECT_EQ(document->Cel(0, 0).GetPixel(15, 15), 9);
    // (31, 31) is in new cell 3, whose top-left block was blank there.
    EXPECT_EQ(document->Cel(0, 0).GetPixel(31, 31), 0);

    // Spacing 2 and margin 1: 1 + 20 + 2 + 20 + 1 = 44.
    TSheetOps(*document, History).ApplyLayout(TSheetLayout::Create(20, 20, 2, 2, 2, 1));
    EXPECT_EQ(document->Width(), 2 + 40 + 2);
    EXPECT_EQ(CellMarks(*document), (std::vector<int>{9, 2, 3, 4}));
    // Cell 1 starts at 1 + 22 = 23; column 16 of a 20-pixel cell lies past the 16 columns of old
    // content, so it is blank.
    EXPECT_EQ(document->Cel(0, 0).GetPixel(1 + 22 + 16, 1), 0);
}

TEST_F(SheetOpsTest, NineSlicesOutsideTheNewLayoutGoAndTheOthersAreClamped)
{
    auto document = MakeSheet(3, 2, 16);
    document->SetNineSlices({TNineSlice::Create(5, 1, 1, 1, 1), TNineSlice::Create(1, 6, 6, 6, 6)});
    // Four cells remain, so the slice on cell 5 goes.
    TSheetOps(*document, History).ApplyLayout(TSheetLayout::Create(8, 8, 2, 2, 0, 0));
    ASSERT_EQ(document->NineSlices().size(), 1u);
    const TNineSlice& slice = document->NineSlices()[0];
    EXPECT_EQ(slice.Cell, 1);
    EXPECT_EQ(slice, TNineSlice::Create(1, 6, 6, 6, 6).Clamped(8, 8));
    // Borders of 6 on both sides cannot fit an 8-pixel cell, so clamping cuts them below 8 in
    // total.
    EXPECT_LT(slice.Left + slice.Right, 8);
}

TEST_F(SheetOpsTest, ApplyLayoutCutsTheFontToTheCells)
{
    auto document = MakeSheet(3, 1, 8);
    auto font = TBitmapFont::Create(8, 8);
    for (int32_t c = 0; c < 3; ++c) font->AddGlyph(TFontGlyph::Create('a' + c, 8));
    document->SetFont(font.get());
    TSheetOps(*document, History).ApplyLayout(TSheetLayout::Create(8, 8, 2, 1, 0, 0));
    ASSERT_TRUE(document->IsFont());
    // Only two cells remain, so the third glyph is cut.
    EXPECT_EQ(document->Font()->Count(), 2);
}

TEST_F(SheetOpsTest, SheetToAnimationDropsTrailingBlankCells)
{
    auto document = MakeSheet(4, 4, 4);
    for (int32_t i = 10; i < 16; ++i) document->Cel(0, 0).FillRect(document->Sheet().CellRect(i), 0);
    document->AddLayer("sopra", -1);
    // Cell 9 is row 2, column 1, with its top-left at (4, 8), so this pixel is (1, 1) within it.
    document->Cel(1, 0).SetPixel(document->Sheet().CellRect(9).Left + 1, 1 + 8, 7);
    TSheetOps ops(*document, History);
    const auto before = DocumentPicture(*document);
    ops.SheetToAnimation();
    EXPECT_EQ(document->Kind(), TDocumentKind::Animation);
    EXPECT_FALSE(document->Sheet().IsSheet());
    EXPECT_EQ(document->Width(), 4);
    // Cells 10 to 15 are blank and trailing, so cells 0 to 9 become ten frames.
    ASSERT_EQ(document->FrameCount(), 10);
    for (int32_t f = 0; f < 10; ++f) {
        EXPECT_EQ(document->GetFrame(f).Duration(), 100);
        EXPECT_EQ(document->Cel(0, f).GetPixel(0, 0), f + 1);
        EXPECT_EQ(document->Cel(0, f).GetPixel(3, 3), f + 1);
    }
    EXPECT_EQ(document->Cel(1, 9).GetPixel(1, 1), 7);
    EXPECT_EQ(History.UndoDescription(), "Converti il foglio in animazione");
    ExpectUndoRedoExact(*document, History, before);

    auto blank = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 8);
    blank->SetSheet(TSheetLayout::Create(4, 4, 2, 2, 0, 0));
    TSheetOps(*blank, History).SheetToAnimation();
    // A sheet with no content at all still gives one frame.
    EXPECT_EQ(blank->FrameCount(), 1);

    auto plain = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 8);
    EXPECT_EQ(RefusalOf([&] { TSheetOps(*plain, History).SheetToAnimation(); }), "Il documento non è un foglio");
}

TEST_F(SheetOpsTest, SheetToAnimationLeavesNoTilesetOrFontBehind)
{
    auto tiles = MakeSheet(2, 2, 8);
    auto tileset = TTileset::Create();
    tileset->EnsureTile(1, 1);
    tiles->SetTileset(tileset.get());
    const auto before = DocumentPicture(*tiles);
    TSheetOps(*tiles, History).SheetToAnimation();
    // Each of the four cells becomes a frame, and the tileset is removed in the same step.
    EXPECT_EQ(tiles->FrameCount(), 4);
    EXPECT_FALSE(tiles->IsTileset());
    ExpectUndoRedoExact(*tiles, History, before);
    History.Undo();
    EXPECT_TRUE(tiles->IsTileset());

    auto glyphs = MakeSheet(2, 1, 8);
    auto font = TBitmapFont::Create(8, 8);
    font->AddGlyph(TFontGlyph::Create('a', 8));
    glyphs->SetFont(font.get());
    TSheetOps(*glyphs, History).SheetToAnimation();
    EXPECT_FALSE(glyphs->IsFont());
}

TEST_F(SheetOpsTest, AnimationToSheetClampsColumnsAndBecomesStatic)
{
    const struct {
        int32_t Asked;
        int32_t Columns;
        int32_t Rows;
    } cases[] = {{0, 1, 5}, {9, 5, 1}, {2, 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Asked);
        auto document = MakeAnimation(5, 1, 6, 4);
        for (int32_t f = 0; f < 5; ++f) document->Cel(0, f).SetPixel(0, 0, static_cast<uint8_t>(f + 1));
        document->AddTag("corsa", 1, 3, TAnimDirection::Forward);
        TFrameData data;
        data.AddBox("colpo", {0, 0, 2, 2});
        document->EnsureFrameDataTypes(data);
        document->SetFrameData(0, data);
        TSheetOps ops(*document, History);
        const auto before = DocumentPicture(*document);
        ops.AnimationToSheet(c.Asked, 0, 0);
        EXPECT_EQ(document->Kind(), TDocumentKind::Static);
        EXPECT_EQ(document->FrameCount(), 1);
        EXPECT_EQ(document->TagCount(), 0);
        EXPECT_TRUE(document->GetFrame(0).Data().IsEmpty());
        EXPECT_EQ(document->Sheet(), TSheetLayout::Create(6, 4, c.Columns, c.Rows, 0, 0));
        std::vector<int> expected{1, 2, 3, 4, 5};
        // Cells beyond the five frames read as 0.
        expected.resize(static_cast<size_t>(c.Columns * c.Rows), 0);
        EXPECT_EQ(CellMarks(*document), expected);
        EXPECT_EQ(History.UndoDescription(), "Disponi i frame in un foglio");
        ExpectUndoRedoExact(*document, History, before);
    }
    auto still = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 4, 4);
    EXPECT_EQ(RefusalOf([&] { TSheetOps(*still, History).AnimationToSheet(2, 0, 0); }),
              "Il documento non è un'animazione");
    auto big = MakeAnimation(3, 1, 2048, 8);
    // Three 2048-pixel frames in a row would be 6144 wide.
    EXPECT_EQ(RefusalOf([&] { TSheetOps(*big, History).AnimationToSheet(3, 0, 0); }),
              "Il foglio sarebbe di 6144 × 8 pixel: il massimo è 4096 × 4096");
}

TEST_F(SheetOpsTest, AnimationToSheetGivesLinkedFramesTheirOwnCells)
{
    auto document = MakeAnimation(3, 2, 4, 4);
    document->Cel(0, 0).FillRect({0, 0, 4, 4}, 2);
    document->LinkCels(0, {1, 2}, 0);
    document->Cel(1, 2).SetPixel(1, 1, 6);
    // Three columns, spacing 1 and margin 2: 2 + 12 + 2 + 2 = 18 pixels wide.
    TSheetOps(*document, History).AnimationToSheet(3, 1, 2);
    EXPECT_EQ(document->Width(), 2 + 12 + 2 + 2);
    for (int32_t i = 0; i < 3; ++i) {
        const TRect cell = document->Sheet().CellRect(i);
        // Every cell gets its own copy of the filled content, including the frames that were
        // linked.
        EXPECT_EQ(document->Cel(0, 0).GetPixel(cell.Left + 3, cell.Top + 3), 2);
    }
    // Column 6 is the spacing between cells 0 and 1.
    EXPECT_EQ(document->Cel(0, 0).GetPixel(2 + 4, 2), 0);
    // Cell 2 starts at 2 + 2 * 5 = 12, so layer 1's pixel (1, 1) from frame 2 lands at (13, 3).
    EXPECT_EQ(document->Cel(1, 0).GetPixel(2 + 2 * 5 + 1, 2 + 1), 6);
    EXPECT_FALSE(document->IsCelLinked(0, 0));
}

TEST(CopyCellTest, CopiesTheSmallerBlockAndSkipsWhatLiesOutside)
{
    TPixelBuffer source(4, 4);
    source.FillRect({0, 0, 4, 4}, 5);
    source.SetPixel(0, 0, 0);
    TPixelBuffer target(4, 4);
    target.FillRect({0, 0, 4, 4}, 1);
    // The 2 x 3 source block is the smaller one, so it is copied to the target at (1, 1), zero
    // included.
    CopyCell(source, {0, 0, 2, 3}, target, {1, 1, 5, 5});
    EXPECT_EQ(target.GetPixel(1, 1), 0);
    EXPECT_EQ(target.GetPixel(2, 3), 5);
    // (3, 1) lies past the two copied columns and keeps its 1.
    EXPECT_EQ(target.GetPixel(3, 1), 1);
    EXPECT_EQ(target.GetPixel(0, 0), 1);
    // Only source column 0 lands inside both buffers, at target column 3.
    CopyCell(source, {-1, 0, 3, 4}, target, {2, 0, 6, 4});
    EXPECT_EQ(target.GetPixel(3, 0), 0);
    EXPECT_EQ(target.GetPixel(3, 2), 5);
    // Target column 2 pairs with source column -1, which is outside the source, so it keeps its 1.
    EXPECT_EQ(target.GetPixel(2, 0), 1);
    EXPECT_TRUE(IsBlank(TPixelBuffer(2, 2)));
    EXPECT_FALSE(IsBlank(source));
}

TEST(ProposedFramesSheetTest, ANearlySquareGridOfCanvasSizedCells)
{
    const struct {
        int32_t Frames, Columns, Rows;
    } cases[] = {{1, 1, 1}, {0, 1, 1}, {2, 2, 1}, {4, 2, 2}, {5, 3, 2}, {9, 3, 3}, {10, 4, 3}, {17, 5, 4}};
    for (const auto& c : cases) {
        const TSheetLayout layout = ProposedFramesSheet(c.Frames, 24, 16);
        EXPECT_EQ(layout.Columns, c.Columns) << c.Frames;
        EXPECT_EQ(layout.Rows, c.Rows) << c.Frames;
        EXPECT_EQ(layout.CellWidth, 24);
        EXPECT_EQ(layout.CellHeight, 16);
        EXPECT_EQ(layout.Spacing + layout.Margin, 0);
    }
    // Too large a sheet is still proposed: the layout dialog says so and keeps OK off.
    EXPECT_EQ(ProposedFramesSheet(4, 4000, 10).SheetWidth(), 8000);
}
