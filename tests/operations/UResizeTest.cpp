/*
 * Exercises document resizing. TResizeOptions picks a method and a target size, and ValidateResize
 * and ResizeWarnings report problems as text before anything changes. ResizeDocument scales the
 * pixels together with everything measured in pixels: sheet layouts, grids, fonts, reference
 * pictures, frame boxes, nine slices, tile collisions and layer effects. For a sheet, the width
 * and height given are the new cell size, not the canvas size. RunResizeDocument wraps the resize
 * as one history step, and the last test compares the nearest-neighbour result with ImageMagick's
 * sampling when that tool is installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "RenderOpsTestUtils.h"
#include "algorithms/UPngReader.h"
#include "algorithms/UPngWriter.h"
#include "effects/UEffectTypes.h"
#include "model/UBitmapFont.h"
#include "model/UGridSettings.h"
#include "model/USelection.h"
#include "model/UTileset.h"
#include "operations/UResize.h"

using namespace qm;
using namespace qm::test;

namespace {

// Starts from a default-constructed TResizeOptions, so every field except method and size keeps
// its default; the sheet test relies on ScaleSpacing being on by default.
TResizeOptions Options(int32_t AWidth, int32_t AHeight, TScaleMethod AMethod = TScaleMethod::Auto)
{
    TResizeOptions options;
    options.Method = AMethod;
    options.Width = AWidth;
    options.Height = AHeight;
    return options;
}

// A sheet of 4 x 2 cells of 16 x 16 with spacing 1 and margin 2.
std::unique_ptr<TSpriteDocument> SheetDocument()
{
    // The canvas is 2 * 2 + 4 * 16 + 3 * 1 = 71 pixels wide and 2 * 2 + 2 * 16 + 1 = 37 high.
    const TSheetLayout layout = TSheetLayout::Create(16, 16, 4, 2, 1, 2);
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, layout.SheetWidth(), layout.SheetHeight());
    document->SetSheet(layout);
    return document;
}

// An effect with one location parameter, registered for one test.
class TPointEffect final : public TEffect {
public:
    std::string Id() const override { return "test.resize-point"; }
    std::string Name() const override { return "Punto"; }
    TEffectFamily Family() const override { return TEffectFamily::Light; }
    // The resize test expects "centre", a location, to scale, and "size" to stay as it is.
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("size", "Misura", 0, 100, 4),
                TEffectParam::Point("centre", "Centro", TEffectAnchor::ZoneCenter)};
    }
    // Inks and rendering are empty, since only the parameter list matters here.
    std::vector<TAlphaColor> Inks(const TEffectSettings&) const override { return {}; }
    void Render(const TEffectInput&, int32_t, TEffectOutput&) const override {}
};

} // namespace

TEST(Resize, DefaultDoublesASpriteWithTheAutomaticMethod)
{
    TSpriteDocument document(TDocumentKind::Static, 16, 16);
    document.Cel(0, 0).SetPixel(3, 4, 2);
    // With no sizes given, the default is twice the canvas.
    const TResizeOptions options = TResizeOptions::Default(document);
    EXPECT_EQ(options.Method, TScaleMethod::Auto);
    EXPECT_EQ(options.Width, 32);
    EXPECT_EQ(options.Height, 32);
    EXPECT_TRUE(options.ScaleSpacing);
    EXPECT_TRUE(ResizeWarnings(document, options).empty());
    ResizeDocument(document, options);
    EXPECT_EQ(document.Width(), 32);
    EXPECT_EQ(document.Height(), 32);
    // One pixel becomes a 2 x 2 block: (3, 4) covers (6..7, 8..9), so (7, 9) is its last pixel.
    EXPECT_EQ(CountNonZero(document.Cel(0, 0)), 4);
    EXPECT_EQ(document.Cel(0, 0).GetPixel(7, 9), 2);
}

TEST(Resize, SheetCellsScaleWithOrWithoutTheirSpacing)
{
    auto document = SheetDocument();
    TResizeOptions options = Options(32, 24);
    // For a sheet the base size is one cell, 16 x 16, not the canvas.
    EXPECT_EQ(ResizeBaseSize(*document), (TPoint{16, 16}));
    // Spacing 1 becomes 2 and margin 2 becomes 4.
    const TSheetLayout scaled = ResizedSheetLayout(*document, options);
    EXPECT_EQ(scaled.Spacing, 2);
    EXPECT_EQ(scaled.Margin, 4);
    // 2 * 4 + 4 * 32 + 3 * 2 = 142 wide and 2 * 4 + 2 * 24 + 2 = 58 high.
    EXPECT_EQ(ResizedDocumentSize(*document, options), (TPoint{142, 58}));
    options.ScaleSpacing = false;
    EXPECT_EQ(ResizedSheetLayout(*document, options).Spacing, 1);
    EXPECT_EQ(ResizedSheetLayout(*document, options).Margin, 2);
    // With spacing and margin kept: 2 * 2 + 4 * 32 + 3 = 135 wide and 2 * 2 + 2 * 24 + 1 = 53
    // high.
    EXPECT_EQ(ResizedDocumentSize(*document, options), (TPoint{135, 53}));

    // The pixels of each cell land in the same cell of the new sheet; gaps stay transparent.
    const TRect cell = document->Sheet().CellRect(2, 1);
    // Marks the top-left pixel of cell (2, 1).
    document->Cel(0, 0).SetPixel(cell.Left, cell.Top, 6);
    options.ScaleSpacing = true;
    ResizeDocument(*document, options);
    EXPECT_EQ(document->Width(), 142);
    EXPECT_TRUE(document->Sheet().SameAs(TSheetLayout::Create(32, 24, 4, 2, 2, 4)));
    const TRect moved = document->Sheet().CellRect(2, 1);
    EXPECT_EQ(document->Cel(0, 0).GetPixel(moved.Left, moved.Top), 6);
    EXPECT_EQ(document->Cel(0, 0).GetPixel(moved.Left + 1, moved.Top), 6);
    // The 2x width doubles the pixel across, while the 1.5x height leaves it one row tall here, so
    // exactly two pixels are set.
    EXPECT_EQ(CountNonZero(document->Cel(0, 0)), 2);
}

TEST(Resize, ValidationRefusesBeforeAnyChange)
{
    TSpriteDocument document(TDocumentKind::Static, 16, 16);
    // ValidateResize returns the message as text, and an empty string when the options are valid.
    EXPECT_EQ(ValidateResize(document, Options(0, 16)), "Dimensione non valida: 0 x 16");
    try {
        // ResizeDocument throws the same message and leaves the canvas as it was.
        ResizeDocument(document, Options(0, 16));
        ADD_FAILURE();
    } catch (const ESpriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Dimensione non valida: 0 x 16");
    }
    EXPECT_EQ(document.Width(), 16);
    EXPECT_EQ(ValidateResize(document, Options(4097, 16)), "Il documento diventerebbe 4097 × 16 pixel: il massimo è 4096.");
    // 4096 on each side is the largest size allowed.
    EXPECT_EQ(ValidateResize(document, Options(4096, 4096)), "");
    auto sheet = SheetDocument();
    // Cells of 1023: 2 * 2 + 4 * 1023 + 3 * 1 = 4099 when the spacing is kept.
    TResizeOptions options = Options(1023, 16);
    options.ScaleSpacing = false;
    EXPECT_EQ(ValidateResize(*sheet, options), "Il documento diventerebbe 4099 × 37 pixel: il massimo è 4096.");
    // Sizes beyond the 32-bit range are refused, not wrapped.
    options = Options(2000000000, 16);
    // 2 * 2 + 4 * 2000000000 + 3 = 8000000007, so the message starts with an 8.
    EXPECT_EQ(ValidateResize(*sheet, options).rfind("Il documento diventerebbe 8", 0), 0u);
    // Scale3x accepts only ×3 with equal factors, and Mmpx only ×2 or ×4.
    EXPECT_EQ(ValidateResize(document, Options(32, 32, TScaleMethod::Scale3x)),
              "Vale solo per ingrandire ×3 con le stesse proporzioni.");
    EXPECT_EQ(ValidateResize(document, Options(32, 24, TScaleMethod::Mmpx)),
              "Vale solo per ingrandire ×2 o ×4 con le stesse proporzioni.");
    // A lone pixel means the canvas is not made of equal blocks, so the Grid method has nothing to
    // rebuild.
    document.Cel(0, 0).SetPixel(0, 0, 1);
    EXPECT_EQ(ValidateResize(document, Options(8, 8, TScaleMethod::Grid)),
              "Il disegno non è fatto di blocchi uguali: non c'è una griglia da ricostruire.");
}

TEST(Resize, IsometricGridKeepsProportionsAndScalesItsTiles)
{
    TSpriteDocument document(TDocumentKind::Static, 32, 32);
    // The grids are edited on a clone and then set back as a whole.
    auto grids = document.Grids().Clone();
    grids->IsoEnabled = true;
    grids->Iso.TileWidth = 15;
    grids->Iso.LevelHeight = 3;
    grids->Add(TGridDef::Create(5, 1));
    grids->Guides = {TGuide::Create(true, 10), TGuide::Create(false, 7)};
    grids->HasPivot = true;
    grids->Pivot = {3, 5};
    document.SetGrids(*grids);
    // 64 x 48 changes the proportions, which the isometric mode refuses, while 48 x 48 keeps an
    // even factor of 1.5.
    EXPECT_EQ(ValidateResize(document, Options(64, 48)),
              "Con la modalità isometrica le proporzioni devono restare le stesse.");
    EXPECT_EQ(ValidateResize(document, Options(48, 48)), "");
    ResizeDocument(document, Options(48, 48));
    const TGridSettings& scaled = document.Grids();
    // 15 * 1.5 = 22.5, which rounds to the even 22.
    EXPECT_EQ(scaled.Iso.TileWidth, 22);
    EXPECT_EQ(scaled.Iso.LevelHeight, 4);  // 4.5 rounds to even
    EXPECT_EQ(scaled.GetGrid(0).CellWidth, 8);  // 7.5 rounds to 8
    EXPECT_EQ(scaled.GetGrid(0).CellHeight, 2);  // 1.5 rounds to 2
    // Guides at 10 and 7 become 15 and 10.5, and 10.5 rounds to the even 10.
    EXPECT_EQ(scaled.Guides, (std::vector<TGuide>{TGuide::Create(true, 15), TGuide::Create(false, 10)}));
    // The pivot (3, 5) becomes (4.5, 7.5), which rounds to the even (4, 8).
    EXPECT_EQ(scaled.Pivot, (TPoint{4, 8}));
}

TEST(Resize, WarningsFollowTheFactors)
{
    TSpriteDocument document(TDocumentKind::Static, 16, 16);
    const auto warnings = [&](int32_t W, int32_t H) { return ResizeWarnings(document, Options(W, H)); };
    // Unequal factors force nearest neighbour.
    EXPECT_EQ(warnings(32, 24), (std::vector<std::string>{"Le proporzioni cambiano: si usa il vicino più prossimo."}));
    EXPECT_EQ(warnings(8, 8), (std::vector<std::string>{"Riducendo si perdono i dettagli più piccoli di un blocco."}));
    TSpriteDocument wide(TDocumentKind::Static, 20, 20);
    // Going from 20 to 8 is a factor of 0.4, both fractional and a reduction, so both warnings
    // appear in this order.
    EXPECT_EQ(ResizeWarnings(wide, Options(8, 8)),
              (std::vector<std::string>{"Il fattore non è intero: alcuni pixel diventano più larghi di altri.",
                                        "Riducendo si perdono i dettagli più piccoli di un blocco."}));
    TSpriteDocument third(TDocumentKind::Static, 48, 48);
    // Going from 48 to 16 is exactly a third, so only the reduction warning is given.
    EXPECT_EQ(ResizeWarnings(third, Options(16, 16)).size(), 1u);
    // Going from 16 to 24 is 1.5, fractional but not a reduction.
    EXPECT_EQ(warnings(24, 24), (std::vector<std::string>{"Il fattore non è intero: alcuni pixel diventano più larghi di altri."}));
}

TEST(Resize, DifferentFactorsScaleWithNearestNeighbour)
{
    TSpriteDocument document(TDocumentKind::Static, 16, 16);
    // Every row alternates an index with a blank pixel.
    document.Cel(0, 0).Assign(*BufferFromRows(std::vector<std::string>(16, "1.2.3.4.5.6.7.8.")));
    ResizeDocument(document, Options(32, 24));
    const TPixelBuffer& cel = document.Cel(0, 0);
    EXPECT_EQ(cel.Width(), 32);
    EXPECT_EQ(cel.Height(), 24);
    // At 2x across, each pixel appears twice.
    EXPECT_EQ(RowsOf(cel)[0], "11..22..33..44..55..66..77..88..");
    // The 1.5x height repeats some rows, and since all source rows match, the last row equals the
    // first.
    EXPECT_EQ(RowsOf(cel)[23], RowsOf(cel)[0]);
}

TEST(Resize, LinkedCelsStayLinkedAndAreNotifiedOnce)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 8, 8);
    document->Cel(0, 0).SetPixel(1, 1, 3);
    // Frame 1 shares frame 0's cel object, and frame 2 is added with its own.
    document->DuplicateFrameLinked(0);
    document->AddFrame(-1, 100);
    int32_t pixelChanges = 0;
    // Counts only Pixels changes; the counter's address is the key that Unsubscribe uses.
    document->Subscribe(&pixelChanges, [&](TSpriteDocument&, const TDocumentChange& AChange) {
        if (AChange.Kind == TDocumentChangeKind::Pixels) ++pixelChanges;
    });
    ResizeDocument(*document, Options(16, 16));
    document->Unsubscribe(&pixelChanges);
    // The shared cel is still one object after the resize, and the separate one is still separate.
    EXPECT_EQ(&document->Cel(0, 0), &document->Cel(0, 1));
    EXPECT_NE(&document->Cel(0, 0), &document->Cel(0, 2));
    // (1, 1) doubled covers (2..3, 2..3).
    EXPECT_EQ(document->Cel(0, 1).GetPixel(3, 3), 3);
    // The number of Pixels notifications during the resize is pinned at three.
    EXPECT_EQ(pixelChanges, 3);
}

TEST(Resize, FontMetricsScaleAndSmallKerningsDisappear)
{
    // Two 8 x 8 cells side by side make a 16 x 8 canvas.
    const TSheetLayout layout = TSheetLayout::Create(8, 8, 2, 1, 0, 0);
    TSpriteDocument document(TDocumentKind::Static, layout.SheetWidth(), layout.SheetHeight());
    document.SetSheet(layout);
    TBitmapFont font(8, 8);
    font.AddGlyph(TFontGlyph::Create('A', -1));
    font.AddGlyph(TFontGlyph::Create('B', 5));
    font.SetKerning('A', 'B', 1);
    font.SetKerning('B', 'A', -4);
    font.SetBaseline(6);
    font.SetLineHeight(1);
    font.SetSpaceWidth(1);
    document.SetFont(&font);
    // Shrinking a document that holds a font raises this warning.
    EXPECT_EQ(ResizeWarnings(document, Options(4, 4)),
              (std::vector<std::string>{"Ridurre un font può cancellare i tratti di un pixel: controlla i caratteri."}));
    ResizeDocument(document, Options(4, 4));
    ASSERT_NE(document.Font(), nullptr);
    // An advance of -1 stays -1, while 5, halved to 2.5, becomes 2.
    EXPECT_EQ(document.Font()->GetGlyph(0).Advance, -1);
    EXPECT_EQ(document.Font()->GetGlyph(1).Advance, 2);
    EXPECT_EQ(document.Font()->Baseline(), 3);
    // A line height and space width of 1 stay 1 instead of halving to nothing.
    EXPECT_EQ(document.Font()->LineHeight(), 1);
    EXPECT_EQ(document.Font()->SpaceWidth(), 1);
    // The kerning of 1 halves away and is dropped, while -4 becomes -2.
    EXPECT_EQ(document.Font()->Kernings(), (std::vector<TKerningPair>{{'B', 'A', -2}}));
    // Two cells of 4 make the canvas 8 wide.
    EXPECT_EQ(document.Width(), 8);
}

TEST(Resize, ReferencePicturesScaleWithinTheirLimits)
{
    // Builds an AWidth x 1 canvas with a reference layer that holds a 2 x 2 picture at (10, 3) and
    // one drawn pixel.
    const auto withReference = [](int32_t AWidth) {
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, AWidth, 1);
        TSpriteLayer& layer = document->AddLayer("ref", -1);
        layer.SetKind(TLayerKind::Reference);
        TReferenceImage picture = TReferenceImage::Create(2, 2, std::vector<TAlphaColor>(4, 0xFF00FF00u));
        picture.X = 10;
        picture.Y = 3;
        layer.SetReference(picture);
        document->Cel(1, 0).SetPixel(0, 0, 1);
        return document;
    };
    auto grown = withReference(10);
    // Going from 10 x 1 to 200 x 20 is a factor of 20 both ways, so the picture moves from (10, 3)
    // to (200, 60).
    ResizeDocument(*grown, Options(200, 20));
    EXPECT_EQ(grown->GetLayer(1).Reference().Scale, 1600);
    EXPECT_EQ(grown->GetLayer(1).Reference().X, 200);
    EXPECT_EQ(grown->GetLayer(1).Reference().Y, 60);
    // A reference layer's cels come back blank.
    EXPECT_TRUE(grown->Cel(1, 0).IsEmpty());
    auto shrunk = withReference(1000);
    // Going from 1000 wide to 1 is a factor of 0.001, and the scale stops at 1.
    ResizeDocument(*shrunk, Options(1, 1));
    EXPECT_EQ(shrunk->GetLayer(1).Reference().Scale, 1);
}

TEST(Resize, MeasuredThingsFollowThePixels)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 10, 10);
    TFrameData data;
    data.AddBox("hit", {1, 2, 4, 3});
    data.SetPoint("foot", {5, 9});
    data.SetEvent("step", true);
    document->SetFrameData(0, data);
    document->SetNineSlices({TNineSlice::Create(-1, 2, 1, 3, 4)});
    TSelection selection(10, 10);
    selection.SelectAll();
    document->SetSelection(selection);
    // Halves the 10 x 10 canvas to 5 x 5.
    ResizeDocument(*document, Options(5, 5));
    const TFrameData& scaled = document->GetFrame(0).Data();
    ASSERT_EQ(scaled.Boxes().size(), 1u);
    // Left 0.5 -> 0, top 1, right 2, bottom 1.5 -> 2: the box keeps a pixel on each axis.
    EXPECT_EQ(scaled.Boxes()[0].Rect, (TRect{0, 1, 2, 2}));
    // The foot point (5, 9) becomes (2.5, 4.5), which rounds to the even (2, 4).
    EXPECT_EQ(scaled.Points()[0].Pos, (TPoint{2, 4}));
    // Events carry no position and pass through unchanged.
    EXPECT_EQ(scaled.Events(), (std::vector<std::string>{"step"}));
    // 2,1,3,4 halved and rounded: 1, 0, 2 (1.5), 2, then clamped to the 5 x 5 canvas.
    EXPECT_EQ(document->NineSlices().front(), TNineSlice::Create(-1, 1, 0, 2, 2).Clamped(5, 5));
    // The selection is cleared but takes the new canvas size.
    EXPECT_TRUE(document->Selection().IsEmpty());
    EXPECT_EQ(document->Selection().Width(), 5);
}

TEST(Resize, TilesetCollisionsScaleWithTheCells)
{
    // Four 8 x 8 cells fill the 16 x 16 canvas.
    const TSheetLayout layout = TSheetLayout::Create(8, 8, 2, 2, 0, 0);
    TSpriteDocument document(TDocumentKind::Static, 16, 16);
    document.SetSheet(layout);
    TTileset tileset;
    tileset.EnsureTile(1, 0).Collisions.push_back({0, {{0, 0}, {8, 0}, {8, 3}}});
    document.SetTileset(&tileset);
    document.SetNineSlices({TNineSlice::Create(3, 2, 2, 2, 2)});
    // The cell size doubles to 16, so every collision point doubles.
    ResizeDocument(document, Options(16, 16));
    ASSERT_NE(document.Tileset(), nullptr);
    EXPECT_EQ(document.Tileset()->Tile(1, 0)->Collisions[0].Points, (std::vector<TPoint>{{0, 0}, {16, 0}, {16, 6}}));
    EXPECT_TRUE(document.Sheet().SameAs(TSheetLayout::Create(16, 16, 2, 2, 0, 0)));
}

TEST(Resize, LayerEffectsAreResampledAndTheirPointsScaled)
{
    // Registered for this test and removed at its end, so that other tests do not see it.
    ASSERT_TRUE(RegisterEffect(std::make_unique<TPointEffect>()));
    TSpriteDocument document(TDocumentKind::Static, 8, 8);
    TLayerEffect effect;
    effect.EffectId = "test.resize-point";
    // Plain values and points are kept apart, and only the points are positions.
    effect.Values = R"({"values":{"size":7},"points":{"centre":[3,5]}})";
    effect.Zone = {0, 0, 4, 2};
    effect.SelectionBounds = {1, 1, 3, 2};
    // The selection bounds span 2 x 1 pixels, so the mask has two entries.
    effect.SelectionMask = {1, 0};
    effect.Removed = {{1, 2, {1, 2, 3, 4, 5, 6, 7, 8}}};
    effect.SourceLayerId = 9;
    document.GetLayer(0).SetEffect(effect);
    ResizeDocument(document, Options(16, 16));
    const TLayerEffect& scaled = document.GetLayer(0).Effect();
    EXPECT_TRUE(scaled.HandEdited);
    // Every rectangle doubles.
    EXPECT_EQ(scaled.Zone, (TRect{0, 0, 8, 4}));
    EXPECT_EQ(scaled.SelectionBounds, (TRect{2, 2, 6, 4}));
    // Each mask entry becomes a 2 x 2 block, so the 4 x 2 mask repeats {1, 1, 0, 0} on both rows.
    EXPECT_EQ(scaled.SelectionMask, (std::vector<uint8_t>{1, 1, 0, 0, 1, 1, 0, 0}));
    ASSERT_EQ(scaled.Removed.size(), 1u);
    // The eight removed pixels become 32, four for each, and the first and last keep their values.
    EXPECT_EQ(scaled.Removed[0].Pixels.size(), 32u);
    EXPECT_EQ(scaled.Removed[0].Pixels[0], 1);
    EXPECT_EQ(scaled.Removed[0].Pixels[31], 8);
    // The source layer id is not a measure and stays 9.
    EXPECT_EQ(scaled.SourceLayerId, 9);
    const auto values = nlohmann::json::parse(scaled.Values);
    EXPECT_EQ(values["points"]["centre"], nlohmann::json::array({6, 10}));
    EXPECT_EQ(values["values"]["size"], 7);
    // The scaled values gain a "selectedFrom" key.
    EXPECT_TRUE(values.contains("selectedFrom"));
    UnregisterEffect(FindEffect("test.resize-point"));

    // An effect that is not registered keeps its text but is marked as edited by hand.
    TLayerEffect unknown;
    unknown.EffectId = "test.missing";
    unknown.Values = "{}";
    // ScaledLayerEffect takes the two factors directly, here 2 and 2.
    const TLayerEffect kept = ScaledLayerEffect(unknown, 2, 2);
    EXPECT_EQ(kept.Values, "{}");
    EXPECT_TRUE(kept.HandEdited);
}

TEST(Resize, RunIsOneStepAndAFailureLeavesEverythingAlone)
{
    TSpriteDocument document(TDocumentKind::Static, 8, 8);
    document.Cel(0, 0).SetPixel(2, 2, 1);
    THistory history(1 << 24);
    RunResizeDocument(document, history, Options(16, 16));
    // The whole resize is one step under this description.
    EXPECT_EQ(history.UndoDescription(), "Ridimensiona il documento");
    history.Undo();
    EXPECT_EQ(document.Width(), 8);
    EXPECT_EQ(document.Cel(0, 0).GetPixel(2, 2), 1);
    // Mmpx refuses a ×3 factor, so the run throws before any step is recorded.
    EXPECT_THROW(RunResizeDocument(document, history, Options(24, 24, TScaleMethod::Mmpx)), ESpriteError);
    EXPECT_FALSE(history.CanUndo());
    // The redo left by the earlier undo survives the refused run.
    EXPECT_TRUE(history.CanRedo());
    EXPECT_EQ(document.Width(), 8);
}

TEST(Resize, LuminanceTableMarksTransparencyAndFollowsTheDisplayedColours)
{
    TSpriteDocument document(TDocumentKind::Static, 4, 4);
    document.Palette().Add(0xFFFFFFFFu, "bianco");
    document.Palette().Add(0xFF000000u, "nero");
    document.Palette().Add(0xFFFF0000u, "rosso");
    const TLightnessTable table = PaletteLuminanceTable(document);
    // Index 0, transparency, is marked with 2.0, outside the 0..1 range that real colours take.
    EXPECT_EQ(table[0], 2.0);
    EXPECT_DOUBLE_EQ(table[1], 1.0);
    EXPECT_EQ(table[2], 0.0);
    // Pure red gives 0.2126, the weight red carries in the luminance.
    EXPECT_DOUBLE_EQ(table[3], 0.2126);
    // Index 4 lies past the three colours and reads 0.
    EXPECT_EQ(table[4], 0.0);
}

TEST(Resize, NearestNeighbourMatchesImageMagickSampleAtWholeFactors)
{
    // Skipped when the convert command is missing.
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-resize-XXXXXX").string();
    // mkdtemp replaces the X's in place to create a fresh folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    TSpriteDocument document(TDocumentKind::Static, 7, 5);
    // A fixed seed keeps the colours and pixels the same on every run.
    std::mt19937 random(42);
    // Nine opaque colours go to indices 1 to 9, and the pixels take indices 0 to 9.
    for (int32_t i = 1; i <= 9; ++i) document.Palette().Add(0xFF000000u | (random() & 0xFFFFFFu), "c");
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) document.Cel(0, 0).SetPixel(x, y, static_cast<uint8_t>(random() % 10));
    const auto colours = [&](const TPixelBuffer& ACel) {
        std::vector<TAlphaColor> pixels;
        for (int32_t y = 0; y < ACel.Height(); ++y)
            for (int32_t x = 0; x < ACel.Width(); ++x) pixels.push_back(document.Palette().DisplayColor(ACel.GetPixel(x, y)));
        return pixels;
    };
    {
        std::ofstream out(folder / "in.png", std::ios::binary);
        WritePngRgba(out, 7, 5, colours(document.Cel(0, 0)));
    }
    for (const int32_t factor : {2, 3}) {
        // -sample at 200% and 300% copies pixels without blending, which the Nearest method must
        // match.
        const std::string command = "convert '" + (folder / "in.png").string() + "' -sample " +
                                    std::to_string(factor * 100) + "% '" + (folder / "out.png").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const TRgbaImage expected = LoadPngFile((folder / "out.png").string());
        TSpriteDocument copy(TDocumentKind::Static, 7, 5);
        copy.Cel(0, 0).Assign(document.Cel(0, 0));
        ResizeDocument(copy, Options(7 * factor, 5 * factor, TScaleMethod::Nearest));
        ASSERT_EQ(expected.Width, 7 * factor);
        ASSERT_EQ(expected.Height, 5 * factor);
        // Compared by displayed colour, since the PNG holds colours rather than indices.
        EXPECT_EQ(colours(copy.Cel(0, 0)), expected.Pixels) << "factor " << factor;
    }
    std::filesystem::remove_all(folder);
}
