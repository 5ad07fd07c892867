// The window-free logic behind the operation dialogs: the new-document setup, colours in HSV
// and hexadecimal text, preview fitting and the rotations dialog's choices and text.

#include <gtest/gtest.h>

#include "model/DocumentTestUtils.h"
#include "model/ULocalization.h"
#include "operations/UColorSpace.h"
#include "operations/UNewDocumentSetup.h"
#include "operations/UPreviewFit.h"
#include "operations/URotationChoices.h"

using namespace qm;

namespace {

class DialogLogic : public testing::Test {
protected:
    // Every test starts in Italian, so the expected texts hold whatever language an earlier test
    // left set.
    void SetUp() override { SetLanguage("it"); }
};

} // namespace

TEST_F(DialogLogic, TypeDefaultsOnlyReplaceTheUntouchedSize)
{
    // A fresh setup takes the tileset's 16 × 16 size, while a size already typed in, 48 × 48, is
    // kept.
    TNewDocumentSetup setup;
    ApplyNewDocumentTypeDefaults(setup, TNewDocumentType::Tileset);
    EXPECT_EQ(setup.Width, 16);
    EXPECT_EQ(setup.Height, 16);

    TNewDocumentSetup typed;
    typed.Width = typed.Height = 48;
    ApplyNewDocumentTypeDefaults(typed, TNewDocumentType::Tileset);
    EXPECT_EQ(typed.Width, 48);
    EXPECT_EQ(typed.Height, 48);

    // For a font, the columns and baseline are replaced even though they were set: 16 columns and
    // baseline 6 in an 8 × 8 cell.
    TNewDocumentSetup font;
    font.Columns = 5;
    font.Baseline = 2;
    ApplyNewDocumentTypeDefaults(font, TNewDocumentType::Font);
    EXPECT_EQ(font.Width, 8);
    EXPECT_EQ(font.Height, 8);
    EXPECT_EQ(font.Columns, 16);
    EXPECT_EQ(font.Baseline, 6);
}

TEST_F(DialogLogic, TilesetGridFollowsTheTemplate)
{
    TNewDocumentSetup setup;
    ApplyNewDocumentTypeDefaults(setup, TNewDocumentType::Tileset);
    bool columns = true, rows = true;
    // The flags are read and written. A template grid overrides columns and rows and clears both
    // flags.
    FollowNewDocumentGrid(setup, columns, rows);
    EXPECT_EQ(setup.Columns, 12);
    EXPECT_EQ(setup.Rows, 4);
    EXPECT_FALSE(columns);
    EXPECT_FALSE(rows);
    // 12 × 16 = 192 wide and 4 × 16 = 64 high, giving 12 × 4 = 48 tiles.
    EXPECT_EQ(NewDocumentWidth(setup), 12 * 16);
    EXPECT_EQ(NewDocumentSummary(setup), "Atlante di 192 × 64 px · 48 tile");

    setup.Template = 0;  // "Vuoto" keeps the user's grid
    setup.Columns = 3;
    setup.Rows = 2;
    // Template 0 leaves the grid alone and sets both flags back.
    FollowNewDocumentGrid(setup, columns, rows);
    EXPECT_EQ(setup.Columns, 3);
    EXPECT_EQ(setup.Rows, 2);
    EXPECT_TRUE(columns);
    EXPECT_TRUE(rows);
}

TEST_F(DialogLogic, FontRowsCountTheCharacters)
{
    TNewDocumentSetup setup;
    ApplyNewDocumentTypeDefaults(setup, TNewDocumentType::Font);
    // Charset 2 with no custom characters yet gives one row and cannot be created.
    setup.Charset = 2;
    bool columns = true, rows = true;
    FollowNewDocumentGrid(setup, columns, rows);
    EXPECT_EQ(setup.Rows, 1);
    EXPECT_FALSE(NewDocumentCanCreate(setup));

    // Duplicates count once, so "abca" is 3 characters. That fits one row of 16 columns of 8
    // pixels, 128 wide, and the columns flag stays set.
    setup.CustomChars = "abca";
    FollowNewDocumentGrid(setup, columns, rows);
    EXPECT_TRUE(columns);
    EXPECT_FALSE(rows);
    EXPECT_EQ(setup.Rows, 1);
    EXPECT_TRUE(NewDocumentCanCreate(setup));
    EXPECT_EQ(NewDocumentSummary(setup), "Foglio di 128 × 8 px · 3 caratteri");

    setup.Charset = 0;  // printable ASCII, 95 characters in 16 columns
    FollowNewDocumentGrid(setup, columns, rows);
    // 95 characters over 16 columns need 6 rows. A baseline of 20 is held to the cell height of 8.
    EXPECT_EQ(setup.Rows, 6);
    setup.Baseline = 20;
    EXPECT_EQ(NewDocumentBaseline(setup), 8);
}

TEST_F(DialogLogic, OversizedSheetCannotBeCreated)
{
    TNewDocumentSetup setup;
    setup.Type = TNewDocumentType::Sheet;
    setup.Width = setup.Height = 16;
    // 512 columns × 16 = 8192 pixels, which is over the 4096 limit. 256 columns give exactly 4096,
    // which is allowed, and 256 × 4 rows = 1024 cells.
    setup.Columns = 512;
    EXPECT_FALSE(NewDocumentCanCreate(setup));
    EXPECT_EQ(NewDocumentSummary(setup), "Foglio di 8192 × 64 px: troppo grande (massimo 4096)");
    setup.Columns = 256;
    EXPECT_TRUE(NewDocumentCanCreate(setup));
    EXPECT_EQ(NewDocumentSummary(setup), "Foglio di 4096 × 64 px · 1024 celle");
    // A static document has no summary, and its width is just the cell width.
    setup.Type = TNewDocumentType::Static;
    EXPECT_EQ(NewDocumentSummary(setup), "");
    EXPECT_EQ(NewDocumentWidth(setup), 16);
}

TEST_F(DialogLogic, HsvRoundTripsAndEdges)
{
    struct TCase {
        TAlphaColor Color;
        double Hue, Sat, Val;
    };
    // Primary and secondary colours, mid grey and black. Grey and black have zero saturation and
    // report hue 0.
    const TCase cases[] = {
        {0xFFFF0000, 0, 1, 1},   {0xFF00FF00, 120, 1, 1}, {0xFF0000FF, 240, 1, 1},
        {0xFFFF00FF, 300, 1, 1}, {0xFF808080, 0, 0, 128 / 255.0}, {0xFF000000, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        double h = -1, s = -1, v = -1;
        // The channels are taken from the ARGB value: red from bits 16 to 23, green from 8 to 15,
        // and blue from 0 to 7.
        RgbToHsv((c.Color >> 16) & 0xFF, (c.Color >> 8) & 0xFF, c.Color & 0xFF, h, s, v);
        EXPECT_NEAR(h, c.Hue, 1e-9) << std::hex << c.Color;
        EXPECT_NEAR(s, c.Sat, 1e-9);
        EXPECT_NEAR(v, c.Val, 1e-9);
        // Converting back with alpha 255 must give exactly the starting colour.
        EXPECT_EQ(HsvToRgb(h, s, v, 255), c.Color);
    }
    // A hue of 360 is red again; the alpha goes in the top byte.
    EXPECT_EQ(HsvToRgb(360, 1, 1, 0x40), 0x40FF0000u);
    // Halves go to the even neighbour: 0.5 * 255 = 127.5 gives 128, 0.3 * 255 = 76.5 gives 76.
    EXPECT_EQ(HsvToRgb(0, 0, 0.5, 255), 0xFF808080u);
    EXPECT_EQ(HsvToRgb(0, 0, 0.3, 255), 0xFF4C4C4Cu);
}

TEST_F(DialogLogic, HexTextReadsSixOrEightDigits)
{
    TAlphaColor colour = 0x12345678;
    // Five digits, a non-hex digit and a doubled '#' are all refused, and each leaves the colour
    // unchanged.
    EXPECT_FALSE(TryParseColorHex("#12345", colour));
    EXPECT_FALSE(TryParseColorHex("12345G", colour));
    EXPECT_FALSE(TryParseColorHex("##123456", colour));
    EXPECT_EQ(colour, 0x12345678u);
    // Surrounding spaces and one '#' are accepted. Eight digits are read as RRGGBBAA, so 80FF0000
    // gives red 80, green FF, blue 00 and alpha 00.
    ASSERT_TRUE(TryParseColorHex("  #80FF0000 ", colour));
    EXPECT_EQ(colour, 0x0080FF00u);
    // Six digits give an opaque colour, and lowercase digits are accepted.
    ASSERT_TRUE(TryParseColorHex("a0b1c2", colour));
    EXPECT_EQ(colour, 0xFFA0B1C2u);
    // Opaque colours print as six digits, and others as eight with alpha last.
    EXPECT_EQ(ColorHexText(0xFFA0B1C2), "#A0B1C2");
    EXPECT_EQ(ColorHexText(0x8012AB34), "#12AB3480");
}

TEST_F(DialogLogic, OpacityPercentRoundsHalvesToEven)
{
    // 96 / 255 × 100 = 37.6, which shows as 38. 38 × 255 / 100 = 96.9, which becomes 97, so the
    // round trip does not return to 96. 150 is held to 255.
    EXPECT_EQ(OpacityToPercent(96), 38);
    EXPECT_EQ(OpacityToPercent(255), 100);
    EXPECT_EQ(PercentToOpacity(100), 255);
    EXPECT_EQ(PercentToOpacity(38), 97);
    EXPECT_EQ(PercentToOpacity(2), 5);  // 5.1
    EXPECT_EQ(PercentToOpacity(150), 255);
}

TEST_F(DialogLogic, PreviewFitPrefersWholeDevicePixels)
{
    // 10 px into 100 units at scale 1.5: 15 device pixels per pixel, 10 units.
    TPreviewFit fit = FitPreview(100, 100, 10, 10, 1.5);
    EXPECT_TRUE(fit.Whole);
    EXPECT_DOUBLE_EQ(fit.Scale, 10.0);
    // Fitting 200 × 100 into 50 × 40, the width limits the scale to 0.25, which is not a whole
    // number of device pixels.
    fit = FitPreview(50, 40, 200, 100, 1);
    EXPECT_FALSE(fit.Whole);
    EXPECT_DOUBLE_EQ(fit.Scale, 0.25);
    // A zero-width image gives scale 0.
    EXPECT_DOUBLE_EQ(FitPreview(50, 40, 0, 10, 1).Scale, 0);
    EXPECT_DOUBLE_EQ(CentredOffset(10, 3, 1), 4);  // 3.5 rounds to even
    // At scale 2, 3.5 units is a whole 7 device pixels, so it is kept.
    EXPECT_DOUBLE_EQ(CentredOffset(10, 3, 2), 3.5);
}

TEST_F(DialogLogic, RotationSourcesAndInfo)
{
    // Four frames with a tag over frames 1 to 2. Captions number frames from 1.
    auto document = test::MakeAnimation(4, 1, 8, 8);
    document->AddTag("corsa", 1, 2, TAnimDirection::Forward);
    int32_t chosen = -1;
    // Active frame 2 with a one-frame range gives two sources, the active frame and the tag, and
    // the first is chosen.
    auto sources = RotationSources(*document, 2, 2, 2, chosen);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(sources[0].Caption, "Frame attivo (3)");
    EXPECT_EQ(sources[1].Caption, "Tag «corsa» (2–3)");
    // A range over frames 0 to 3 adds a selected-frames source at index 1, which becomes the
    // choice.
    sources = RotationSources(*document, 2, 0, 3, chosen);
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(sources[1].Caption, "Frame selezionati (1–4)");
    EXPECT_EQ(sources[1].FromFrame, 0);
    EXPECT_EQ(sources[1].ToFrame, 3);

    document->Palette().Add(0xFFFF0000, "rosso");
    // A small drawing in the centre of the 8 × 8 canvas gives 8 frames and 8 tags, named from 000
    // to 315.
    document->Cel(0, 0).FillRect({3, 3, 5, 5}, 1);
    TRotationOptions options;
    EXPECT_EQ(RotationInfoText(*document, options),
              "Si aggiungono 8 frame e 8 tag, da «rotazione_000» a «rotazione_315». Ruota attorno al centro del canvas.");
    // Filling the whole canvas with enlarging turned off makes the text report that the rotated
    // drawing leaves the canvas. The rfind at 0 checks only the prefix.
    document->Cel(0, 0).FillRect({0, 0, 8, 8}, 1);
    options.Output = TRotationOutput::SingleTag;
    options.Enlarge = false;
    const std::string text = RotationInfoText(*document, options);
    EXPECT_EQ(text.rfind("Si aggiungono 8 frame in un tag «rotazione». Il disegno ruotato esce dal canvas", 0), 0u) << text;
}
