/*
 * Checks BuildNewDocument, which turns a TNewDocumentRequest and an optional palette preset into a
 * document. Without a preset, a plain animation gets the 16-colour default palette and no sheet. A
 * font request gets one glyph per requested code point and the requested baseline. A tileset
 * request gets the terrain set of its template, while the preset's colours replace the palette.
 */
#include <gtest/gtest.h>

#include "model/UBitmapFont.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "operations/PaletteTestUtils.h"
#include "operations/UNewDocument.h"
#include "operations/UPalettePreset.h"

using namespace qm;
using namespace qm::test;

namespace {

TEST(NewDocument, PlainAnimationGetsTheDefaultPaletteAndNoSheet)
{
    TNewDocumentRequest request;
    request.Kind = TDocumentKind::Animation;
    request.Width = 48;
    request.Height = 20;
    // A null preset leaves the default palette in place.
    const auto document = BuildNewDocument(request, nullptr);
    EXPECT_EQ(document->Kind(), TDocumentKind::Animation);
    EXPECT_EQ(document->Width(), 48);
    EXPECT_EQ(document->Height(), 20);
    EXPECT_FALSE(document->Sheet().IsSheet());
    EXPECT_FALSE(document->IsFont());
    EXPECT_FALSE(document->IsTileset());
    EXPECT_EQ(document->Palette().Name(), "Quillmere 16");
    EXPECT_EQ(document->Palette().Count(), 16);
}

TEST(NewDocument, FontGetsOneGlyphPerCharacterWithItsBaseline)
{
    TNewDocumentRequest request;
    request.IsSheet = request.IsFont = true;
    // The arguments are cell width and height, columns, rows, spacing and margin: 16 cells of 8 ×
    // 10, which matches the 128 × 10 canvas.
    request.Layout = TSheetLayout::Create(8, 10, 16, 1, 0, 0);
    request.Width = 128;
    request.Height = 10;
    request.CodePoints = {65, 66, 0x00E8};
    request.Baseline = 7;
    const auto document = BuildNewDocument(request, nullptr);
    ASSERT_TRUE(document->IsFont());
    EXPECT_EQ(document->Sheet().CellWidth, 8);
    EXPECT_EQ(document->Sheet().Columns, 16);
    const TBitmapFont& font = *document->Font();
    EXPECT_EQ(font.Baseline(), 7);
    ASSERT_EQ(font.Count(), 3);
    EXPECT_EQ(font.GetGlyph(2), TFontGlyph::Create(0x00E8, -1));
}

TEST(NewDocument, TilesetFollowsItsTemplateAndPresetReplacesThePalette)
{
    TTempFolder folder;
    // A two-colour palette file, after which the document must hold exactly 2 colours.
    WriteText(folder.File("warm.gpl"), "GIMP Palette\nName: Warm\n255 0 0\n0 255 0\n");
    const TPalettePreset preset(folder.File("warm.gpl"), true);
    TNewDocumentRequest request;
    request.IsSheet = request.IsTileset = true;
    request.Layout = TSheetLayout::Create(16, 16, 4, 4, 0, 0);
    request.Width = request.Height = 64;
    // The Corners16 template must yield exactly one terrain set.
    request.Template = TTileTemplate::Corners16;
    const auto document = BuildNewDocument(request, &preset);
    ASSERT_TRUE(document->IsTileset());
    ASSERT_EQ(document->Tileset()->TerrainSets().size(), 1u);
    EXPECT_EQ(document->Palette().Count(), 2);
    EXPECT_EQ(document->Palette().GetColor(1), 0xFFFF0000u);
}

} // namespace
