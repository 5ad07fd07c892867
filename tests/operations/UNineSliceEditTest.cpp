#include <gtest/gtest.h>

#include "model/DocumentTestUtils.h"
#include "operations/UNineSliceEdit.h"

using namespace qm;

namespace {

constexpr TAlphaColor kRed = 0xFFFF0000u;

// A 2 x 2 sheet of 6 x 3 cells with one pixel of spacing and a margin of 1.
std::unique_ptr<TSpriteDocument> SheetDocument()
{
    const TSheetLayout sheet = TSheetLayout::Create(6, 3, 2, 2, 1, 1);
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, sheet.SheetWidth(), sheet.SheetHeight());
    document->SetSheet(sheet);
    document->Palette().Add(kRed, "rosso");
    return document;
}

TEST(NineSliceEdit, TheEditedCellIsTheClickedOneWhileItExists)
{
    auto still = test::MakeAnimation(1, 1);
    auto sheet = SheetDocument();
    struct Case {
        const TSpriteDocument* Document;
        int32_t Clicked;
        int32_t Expected;
    };
    const std::vector<Case> cases = {
        {still.get(), -1, -1}, {still.get(), 2, -1},  // no sheet: the whole canvas
        {sheet.get(), 3, 3},   {sheet.get(), 1, 1},
        {sheet.get(), 4, 0},   {sheet.get(), -1, 0},  // gone after a layout change, or never clicked
    };
    for (const Case& c : cases) EXPECT_EQ(NineSliceEditCell(*c.Document, c.Clicked), c.Expected) << c.Clicked;
}

TEST(NineSliceEdit, ACellStartsFromItsCutOrFromThirds)
{
    auto sheet = SheetDocument();
    // Cell 1 is 6 x 3: thirds are 2 across and 1 down.
    EXPECT_EQ(NineSliceEditStart(*sheet, 1), TNineSlice::Create(1, 2, 1, 2, 1));
    TNineSlice stored = TNineSlice::Create(1, 1, 1, 3, 1);
    stored.Horizontal = TNineSliceMode::Tile;
    sheet->SetNineSlices({TNineSlice::Create(0, 1, 0, 1, 0), stored});
    EXPECT_EQ(NineSliceEditStart(*sheet, 1), stored);

    auto still = test::MakeAnimation(1, 1, 9, 12);
    EXPECT_EQ(NineSliceEditStart(*still, -1), TNineSlice::Create(-1, 3, 4, 3, 4));
}

TEST(NineSliceEdit, ThePictureIsTheCellOfTheFrameShown)
{
    auto sheet = SheetDocument();
    // Cell 3 (column 1, row 1) starts at 1 + 6 + 1 = 8 across and 1 + 3 + 1 = 5 down.
    sheet->Cel(0, 0).SetPixel(8 + 5, 5 + 2, 1);
    sheet->Cel(0, 0).SetPixel(7, 4, 1);  // in the spacing, outside every cell
    const TRgbaImage picture = NineSliceEditPicture(*sheet, 0, 3);
    ASSERT_EQ(picture.Width, 6);
    ASSERT_EQ(picture.Height, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(picture.GetPixel(x, y), x == 5 && y == 2 ? kRed : 0u) << x << "," << y;

    auto animation = test::MakeAnimation(2, 1, 4, 4);
    animation->Palette().Add(kRed, "rosso");
    animation->Cel(0, 1).SetPixel(3, 0, 1);
    EXPECT_EQ(NineSliceEditPicture(*animation, 0, -1).GetPixel(3, 0), 0u);
    EXPECT_EQ(NineSliceEditPicture(*animation, 1, -1).GetPixel(3, 0), kRed);
}

} // namespace
