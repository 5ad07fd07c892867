/*
 * Exercises the sample-tileset dialog's logic without any window. It covers the two-way conversion
 * between control values and TSampleTilesetOptions, edge-shape presets, kind-change defaults and
 * control enabling, and preview zoom and pan arithmetic. It also covers the checker backdrop,
 * sample-picture loading limits, and the TSampleWorkbench that keeps an analysis between previews.
 * The workbench tests depend on call order: each Preview or Build is followed by a check of
 * AnalysisRuns(), which shows whether a change started a fresh analysis or only generated again
 * from the kept one. Tests that compare messages call SetLanguage first, and the last test sets
 * "it" again when it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "SampleTestSupport.h"
#include "algorithms/UCompositor.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilegen/USampleDialog.h"

namespace qm {
namespace {

using test::IslandSamplePicture;
using test::TSampleWorkFolder;

// Clean-up that reads the sample at one device pixel per art pixel and keeps its frame. Tests that
// build their own TSampleAnalysis pass these same options, so their results can be compared with
// the workbench's.
TSampleCleanOptions AsItStands()
{
    TSampleCleanOptions options;
    options.Pitch = 1;
    options.TrimFrame = false;
    return options;
}

TEST(SampleDialog, ControlValuesBecomeOptionsAndBack)
{
    TSampleDialogValues v;
    v.Pitch = 3;
    v.ArtSide = 40;
    v.Colors = 12;
    v.Trim = false;
    v.Kind = 4;
    v.Template = 1;
    v.TileSize = 17;  // typed odd: used as 16
    v.TerrainName = "  Erba alta \t";
    v.Edges = 0;
    v.Outside = 2;
    v.OutsideColor = 0xFF102030;
    v.Variants = 3;
    v.Seed = 0;  // below the range: 1
    v.Outline = 2;
    v.OutlineAuto = false;
    v.OutlineColor = 0xFF405060;
    v.Relief = 1;
    v.Light = 2;
    v.Cap = 3;
    v.Plinth = 1;
    // The conversion maps combo indices straight onto enums. Kind 4 becomes Wall, Template 1
    // becomes Corners16, Edges 0 becomes FromSample, Outside 2 becomes Color and Light 2 becomes
    // East. Relief 1 sets Sunken, and the terrain name loses its leading spaces and trailing tab.
    const TSampleTilesetOptions o = SampleOptionsFromValues(v);
    EXPECT_EQ(o.Clean.Pitch, 3);
    EXPECT_EQ(o.Clean.ArtSide, 40);
    EXPECT_EQ(o.Clean.MaxColors, 12);
    EXPECT_FALSE(o.Clean.TrimFrame);
    EXPECT_EQ(o.Kind, TSampleKind::Wall);
    EXPECT_EQ(o.Template, TTileTemplate::Corners16);
    EXPECT_EQ(o.TileSize, 16);
    EXPECT_EQ(o.TerrainName, "Erba alta");
    EXPECT_EQ(o.Edges, TSampleEdgeMode::FromSample);
    EXPECT_EQ(o.Outside, TSampleOutsideMode::Color);
    EXPECT_EQ(o.Seed, 1u);
    // The edge style is not set from any control here; it follows the kind, so Wall gives the Wall
    // style.
    EXPECT_EQ(o.Edge.Style, TSampleEdgeStyle::Wall);
    EXPECT_EQ(o.Edge.OutlineColor, 0xFF405060u);
    EXPECT_TRUE(o.Edge.Sunken);
    EXPECT_EQ(o.Edge.Light, TLightDirection::East);
    EXPECT_EQ(o.Edge.Cap, 3);

    // Back into controls: the same values, the even tile side and the seed within range.
    const TSampleDialogValues back = SampleValuesFromOptions(o, 0);
    EXPECT_EQ(back.TileSize, 16);
    EXPECT_EQ(back.Seed, 1);
    EXPECT_EQ(back.Kind, 4);
    EXPECT_EQ(back.Template, 1);
    EXPECT_FALSE(back.OutlineAuto);
    EXPECT_EQ(back.OutlineColor, 0xFF405060u);
    // With OutlineAuto off, the explicit colour passes through values and back into options
    // unchanged.
    EXPECT_EQ(SampleOptionsFromValues(back).Edge.OutlineColor, o.Edge.OutlineColor);

    // Templates outside the dialog's three show as Blob 47; a combo without a choice counts as 0.
    TSampleTilesetOptions pieces = o;
    pieces.Template = TTileTemplate::PiecesBlob;
    EXPECT_EQ(SampleValuesFromOptions(pieces, 0).Template, 0);
    // Negative indices fall back to the first entry of each list.
    v.Kind = -1;
    v.Light = -1;
    EXPECT_EQ(SampleOptionsFromValues(v).Kind, TSampleKind::Fill);
    EXPECT_EQ(SampleOptionsFromValues(v).Edge.Light, TLightDirection::North);
}

TEST(SampleDialog, AutomaticOutlineColour)
{
    TSampleTilesetOptions o = TSampleTilesetOptions::Default();
    // An outline colour of zero is what the dialog shows as the automatic outline.
    o.Edge.OutlineColor = 0;
    // No colour chosen before: unchecking "automatic" then uses the dark default.
    TSampleDialogValues v = SampleValuesFromOptions(o, 0);
    EXPECT_TRUE(v.OutlineAuto);
    EXPECT_EQ(SampleOptionsFromValues(v).Edge.OutlineColor, 0u);
    v.OutlineAuto = false;
    // With no earlier pick (second argument 0), unchecking automatic yields opaque 0xFF141414.
    EXPECT_EQ(SampleOptionsFromValues(v).Edge.OutlineColor, 0xFF141414u);
    // A colour picked earlier in the dialog survives loading automatic options.
    v = SampleValuesFromOptions(o, 0xFF00FF00);
    EXPECT_EQ(v.OutlineColor, 0xFF00FF00u);
}

TEST(SampleDialog, EdgeShapes)
{
    // Each kind index from 0 to 4 is checked against the defaults of the edge style that kind maps
    // to.
    for (int32_t kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        TSampleDialogValues v;
        v.Kind = kind;
        const TSampleEdgeParams d = TSampleEdgeParams::Default(EdgeStyleForKind(static_cast<TSampleKind>(kind)));
        // Shape 0 leaves values that SampleEdgeShape reads back as 0.
        ApplySampleEdgeShape(0, v);
        EXPECT_EQ(SampleEdgeShape(v), 0);
        ApplySampleEdgeShape(1, v);
        EXPECT_EQ(v.Roughness, d.Roughness);
        EXPECT_EQ(v.Wear, d.Wear);
        // If a style's defaults are all zero, shape 1 cannot be told apart from shape 0, so 0 is
        // expected in that case.
        EXPECT_EQ(SampleEdgeShape(v), (d.Roughness | d.Roundness | d.Fringe | d.Wear) == 0 ? 0 : 1);
        // Any value moved off the preset makes the shape read as 2, custom.
        v.Fringe += 1;
        EXPECT_EQ(SampleEdgeShape(v), 2);
        const TSampleDialogValues before = v;
        ApplySampleEdgeShape(2, v);  // custom changes no value
        EXPECT_EQ(v.Roughness, before.Roughness);
        EXPECT_EQ(v.Roundness, before.Roundness);
        EXPECT_EQ(v.Fringe, before.Fringe);
        EXPECT_EQ(v.Wear, before.Wear);
    }
}

TEST(SampleDialog, KindChangesAndEnabling)
{
    TSampleTilesetOptions o = TSampleTilesetOptions::Default();
    o.Edge.OutlineColor = 0xFF223344;
    // Both the odd roughness and the outline colour are set before the kind changes. After the
    // change, roughness is back at the style default while the colour survives.
    o.Edge.Roughness = 99;

    o.Kind = TSampleKind::Wall;
    TSampleTilesetOptions wall = SampleKindChanged(o);
    // Wall switches to Sides16 with generated edges; Island below switches to Blob47 with edges
    // read from the sample.
    EXPECT_EQ(wall.Template, TTileTemplate::Sides16);
    EXPECT_EQ(wall.Edges, TSampleEdgeMode::Generated);
    EXPECT_EQ(wall.Edge.Roughness, TSampleEdgeParams::Default(TSampleEdgeStyle::Wall).Roughness);
    EXPECT_EQ(wall.Edge.OutlineColor, 0xFF223344u);

    o.Kind = TSampleKind::Island;
    const TSampleTilesetOptions island = SampleKindChanged(o);
    EXPECT_EQ(island.Edges, TSampleEdgeMode::FromSample);
    EXPECT_EQ(island.Template, TTileTemplate::Blob47);

    struct TCase {
        TSampleKind Kind;
        TSampleEdgeMode Edges;
        TSampleOutsideMode Outside;
        bool Auto, Second;
        TSampleDialogEnabling Expected;
    };
    const TCase cases[] = {
        // kind, edges, outside, automatic outline, second | Edges, column, shape, outline button, cap, outside, clear
        {TSampleKind::Island, TSampleEdgeMode::FromSample, TSampleOutsideMode::FromSample, true, false,
         {true, false, false, false, false, false, false}},
        {TSampleKind::Hole, TSampleEdgeMode::Generated, TSampleOutsideMode::Color, false, true,
         {true, true, true, true, false, true, true}},
        {TSampleKind::Fill, TSampleEdgeMode::FromSample, TSampleOutsideMode::Transparent, true, false,
         {false, true, true, false, false, false, false}},
        {TSampleKind::Wall, TSampleEdgeMode::Generated, TSampleOutsideMode::FromSample, false, false,
         {false, true, false, true, true, false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        TSampleTilesetOptions options = TSampleTilesetOptions::Default();
        options.Kind = c.Kind;
        options.Edges = c.Edges;
        options.Outside = c.Outside;
        // Auto is the automatic-outline checkbox and Second says whether a second sample is
        // loaded. Across these four cases, ClearSecond follows Second and OutlineButton is on
        // exactly where Auto is off.
        const TSampleDialogEnabling on = SampleDialogEnabling(options, c.Auto, c.Second);
        EXPECT_EQ(on.Edges, c.Expected.Edges);
        EXPECT_EQ(on.EdgeColumn, c.Expected.EdgeColumn);
        EXPECT_EQ(on.ShapeRelief, c.Expected.ShapeRelief);
        EXPECT_EQ(on.OutlineButton, c.Expected.OutlineButton);
        EXPECT_EQ(on.CapPlinth, c.Expected.CapPlinth);
        EXPECT_EQ(on.OutsideButton, c.Expected.OutsideButton);
        EXPECT_EQ(on.ClearSecond, c.Expected.ClearSecond);
    }
}

TEST(SampleDialog, ZoomAndPan)
{
    // Fitting: the whole picture in the box, 1..16 device pixels per picture pixel.
    EXPECT_EQ(SamplePreviewFitZoom(192, 64, 504, 300, 1), 2);
    // Every expected zoom here equals the floor of the smaller of box side × scale / picture side,
    // clamped to 1..16. For example, 504 × 1.5 / 192 = 3.9 gives 3, while 8 × 8 would give 300 / 8
    // = 37 and stops at 16.
    EXPECT_EQ(SamplePreviewFitZoom(192, 64, 504, 300, 1.5), 3);
    EXPECT_EQ(SamplePreviewFitZoom(8, 8, 504, 300, 1), 16);
    EXPECT_EQ(SamplePreviewFitZoom(2000, 10, 504, 300, 1), 1);
    EXPECT_EQ(SamplePreviewFitZoom(0, 0, 504, 300, 1), 1);

    // The pan never scrolls past the right or bottom edge, nor before the top-left corner.
    const TPointF far = ClampSamplePreviewPan({1000, 1000}, 400, 300, 100, 50, 1, 2);
    // A 100 × 50 box at scale 1 and zoom 2 shows 50 × 25 picture pixels. On a 400 × 300 picture
    // the pan therefore stops at 400 − 50 = 350 and 300 − 25 = 275.
    EXPECT_EQ(far, (TPointF{350, 275}));
    // On a 40 × 30 picture, x can go no higher than 40 − 50 < 0, so it becomes 0. The y limit is
    // 30 − 25 = 5, so 3 stays. On a 40 × 20 picture, the y limit drops below zero and y becomes 0
    // as well.
    EXPECT_EQ(ClampSamplePreviewPan({-5, 3}, 40, 30, 100, 50, 1, 2), (TPointF{0, 3}));
    EXPECT_EQ(ClampSamplePreviewPan({-5, 3}, 40, 20, 100, 50, 1, 2), (TPointF{0, 0}));

    // Zooming around a point keeps the picture pixel under it.
    const double scale = 1.5;
    const TPointF pan{10, 20}, point{80, 60};
    for (int32_t zoom : {1, 3, 16}) {
        const TPointF after = SamplePreviewPanAfterZoom(pan, point, scale, 2, zoom);
        // The picture coordinate under the point is pan + point × scale / zoom; both sides
        // evaluate it before (zoom 2) and after the new zoom.
        EXPECT_NEAR(pan.X + point.X * scale / 2, after.X + point.X * scale / zoom, 1e-3);
        EXPECT_NEAR(pan.Y + point.Y * scale / 2, after.Y + point.Y * scale / zoom, 1e-3);
    }
}

TEST(SampleDialog, PreviewPictureShowsTransparencyAsChecker)
{
    // Pixels left untouched in the new picture take the checker, like any pixel under half alpha.
    TRgbaImage picture(9, 5);
    picture.Row(0)[0] = 0x7F112233;  // below half alpha: checker
    picture.Row(0)[1] = 0x80112233;  // half alpha and up: its colour, opaque
    const TRgbaImage shown = SamplePreviewPicture(picture, 0xFFAAAAAA, 0xFF555555);
    EXPECT_EQ(shown.Row(0)[0], 0xFFAAAAAAu);
    EXPECT_EQ(shown.Row(0)[1], 0xFF112233u);
    // The checked pixels fit 4-pixel squares chosen by (x / 4 + y / 4): even gives the first
    // colour and odd the second. So (4, 0) gives 1, the second colour, and (4, 4) gives 2, the
    // first.
    EXPECT_EQ(shown.Row(0)[4], 0xFF555555u);
    EXPECT_EQ(shown.Row(4)[4], 0xFFAAAAAAu);
    EXPECT_EQ(shown.Row(4)[8], 0xFF555555u);
}

TEST(SampleDialog, SamplePicturesTooLargeOrNotPng)
{
    // The expected messages below are in Italian, so the language must be set first.
    SetLanguage("it");
    TSampleWorkFolder folder;
    // A header that claims 5000 x 300 pixels, followed by nothing a decoder could use: refused
    // from the header, before any decoding.
    const auto large = folder.Path() / "large.png";
    {
        std::ofstream out(large, std::ios::binary);
        const unsigned char head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      0, 0, 0x13, 0x88, 0, 0, 0x01, 0x2C, 8, 6, 0, 0, 0};
        out.write(reinterpret_cast<const char*>(head), sizeof head);
    }
    try {
        LoadSamplePicture(large.string());
        ADD_FAILURE() << "a large sample was accepted";
    } catch (const ESpriteError& error) {
        // The message quotes the size claimed in the header and the limit of kMaxSampleSide per
        // side.
        EXPECT_EQ(std::string(error.what()), "Il campione è troppo grande: 5000 × 300 pixel (al massimo 2048 per lato).");
    }
    const auto text = folder.Path() / "notes.png";
    std::ofstream(text) << "not a picture at all";
    try {
        LoadSamplePicture(text.string());
        ADD_FAILURE() << "a text file was accepted";
    } catch (const ESpriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Il file non è un PNG");
    }
    // A missing file only has to throw; the exception type is not checked.
    EXPECT_ANY_THROW(LoadSamplePicture((folder.Path() / "missing.png").string()));

    // The largest side accepted is read whole.
    const auto edge = folder.Path() / "edge.png";
    {
        std::ofstream out(edge, std::ios::binary);
        // A strip exactly kMaxSampleSide wide is still loaded, so the limit includes its own
        // value.
        TRgbaImage strip(kMaxSampleSide, 2);
        WritePngRgba(out, strip.Width, strip.Height, strip.Pixels);
    }
    EXPECT_EQ(LoadSamplePicture(edge.string()).Width, kMaxSampleSide);
}

TSampleMapRenderer NoMap()
{
    // Map renderer handed to each Preview in these tests; it just renders frame 0 of the given
    // document.
    return [](const TSpriteDocument& ADocument) { return RenderFrame(ADocument, 0); };
}

TEST(SampleDialog, WorkbenchAnalysesOnlyWhenTheCleanUpOrTheSamplesChange)
{
    SetLanguage("it");
    TSampleWorkbench bench(IslandSamplePicture());
    TSamplePreviewRequest request;
    request.Options.Clean = AsItStands();
    request.Options.Kind = TSampleKind::Island;
    request.Mode = TSamplePreviewMode::Atlas;
    // An empty cancel callback lets the preview run through; this first call performs the one
    // analysis.
    TSamplePreviewResult first = bench.Preview(request, NoMap(), {});
    ASSERT_FALSE(first.Cancelled);
    EXPECT_EQ(bench.AnalysisRuns(), 1);
    EXPECT_GT(first.Picture.Width, 0);
    // Info names the kind the analysis read and the tileset's size, in the current language.
    EXPECT_NE(first.Info.find("letto come: Isola."), std::string::npos) << first.Info;
    EXPECT_NE(first.Info.find("Tileset: 12 × "), std::string::npos) << first.Info;

    // Another seed and tile size generate again from the same analysis.
    request.Options.Seed = 7;
    request.Options.TileSize = 8;
    bench.Preview(request, NoMap(), {});
    EXPECT_EQ(bench.AnalysisRuns(), 1);
    // The build gives what the generator gives for the same options.
    std::string error;
    const auto built = bench.Build(request.Options, error);
    ASSERT_TRUE(built) << error;
    const auto analysis = TSampleAnalysis::Create(IslandSamplePicture(), AsItStands());
    const auto direct = GenerateSampleTileset(*analysis, nullptr, request.Options, error);
    ASSERT_TRUE(direct);
    // Build reuses the kept analysis, so its cels and palette size match a direct generation from
    // a fresh analysis, and the run count stays at 1.
    EXPECT_TRUE(built->Cel(0, 0).SameAs(&direct->Cel(0, 0)));
    EXPECT_EQ(built->Palette().Count(), direct->Palette().Count());
    EXPECT_EQ(bench.AnalysisRuns(), 1);

    // A second sample and other clean-up options analyse anew.
    bench.SetSecond(IslandSamplePicture(32));
    bench.Preview(request, NoMap(), {});
    EXPECT_EQ(bench.AnalysisRuns(), 2);
    request.Options.Clean.MaxColors = 3;
    bench.Preview(request, NoMap(), {});
    EXPECT_EQ(bench.AnalysisRuns(), 3);
    // Removing the second sample also makes it stale, which gives the fourth run below.
    bench.ClearSecond();
    EXPECT_FALSE(bench.HasSecond());
    bench.Preview(request, NoMap(), {});
    EXPECT_EQ(bench.AnalysisRuns(), 4);

    // A preview cancelled before it starts does nothing.
    request.Options.Clean.MaxColors = 4;
    // A cancel callback that already returns true yields Cancelled without analysing, even though
    // MaxColors changed and would otherwise start a run.
    const TSamplePreviewResult cancelled = bench.Preview(request, NoMap(), [] { return true; });
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(bench.AnalysisRuns(), 4);
}

TEST(SampleDialog, FailedAnalysisIsKeptUntilTheCleanUpChanges)
{
    SetLanguage("it");
    // An empty picture cannot be cleaned.
    TSampleWorkbench bench{TRgbaImage()};
    TSamplePreviewRequest request;
    request.Options.Clean = AsItStands();
    // The failed attempt counts as a run; its message becomes Info, and the sample summary line is
    // absent.
    const TSamplePreviewResult failed = bench.Preview(request, NoMap(), {});
    ASSERT_FALSE(failed.Info.empty());
    EXPECT_EQ(failed.Info.find("Campione:"), std::string::npos) << failed.Info;
    EXPECT_EQ(failed.Picture.Width, 0);
    EXPECT_EQ(bench.AnalysisRuns(), 1);
    // Other options neither retry nor lose the message; the build returns it.
    request.Options.Seed = 9;
    request.Mode = TSamplePreviewMode::Cleaned;
    // Changing the seed or the preview mode does not retry the analysis; the kept failure message
    // is returned again.
    EXPECT_EQ(bench.Preview(request, NoMap(), {}).Info, failed.Info);
    EXPECT_EQ(bench.AnalysisRuns(), 1);
    std::string error;
    EXPECT_FALSE(bench.Build(request.Options, error));
    EXPECT_EQ(error, failed.Info);
    EXPECT_EQ(bench.AnalysisRuns(), 1);
    // A clean-up change tries again.
    request.Options.Clean.MaxColors = 5;
    // Only the clean-up change starts a second run, which fails with the same message.
    EXPECT_EQ(bench.Preview(request, NoMap(), {}).Info, failed.Info);
    EXPECT_EQ(bench.AnalysisRuns(), 2);
}

TEST(SampleDialog, FirstPreviewSuggestsOptions)
{
    SetLanguage("it");
    TSampleWorkbench bench(IslandSamplePicture());
    TSamplePreviewRequest request;
    request.Options.Clean = AsItStands();
    // With Suggest set, the preview also proposes options and returns them in result.Options.
    request.Suggest = true;
    const TSamplePreviewResult result = bench.Preview(request, NoMap(), {});
    ASSERT_TRUE(result.Suggested);
    const auto analysis = TSampleAnalysis::Create(IslandSamplePicture(), AsItStands());
    // The proposal must match SuggestSampleOptions run on an analysis built with the same
    // clean-up.
    const TSampleTilesetOptions expected = SuggestSampleOptions(*analysis, request.Options);
    EXPECT_EQ(result.Options.Kind, expected.Kind);
    EXPECT_EQ(result.Options.Edges, expected.Edges);
    EXPECT_EQ(result.Options.TileSize, expected.TileSize);
}

// The pond of hard pixels as the dialog first previews it, everything automatic: read at its own
// pixels, it gives a tileset to show.
TEST(SampleDialog, HardPixelPondPreviewsWithTheAutomaticPitch)
{
    SetLanguage("it");
    const TRgbaImage pond = test::HardPixelPond();
    // The pond picture is produced by an external tool; a width other than 64 means it was not
    // made.
    ASSERT_EQ(pond.Width, 64) << "ImageMagick did not run";
    TSampleWorkbench bench(pond);
    TSamplePreviewRequest request;
    // Apart from Suggest, the request keeps its defaults, including the automatic pixel pitch.
    request.Suggest = true;
    const TSamplePreviewResult result = bench.Preview(request, NoMap(), {});
    EXPECT_GT(result.Picture.Width, 0) << result.Info;
    EXPECT_NE(result.Info.find("Campione: 64 × 64 px (nessuna griglia di pixel)"), std::string::npos) << result.Info;
}

// A reading that leaves nothing to show says which field sets the pitch, by its caption in the
// user's language; with the pitch set by hand, the text is the error alone.
TEST(SampleDialog, EmptyPreviewNamesThePixelPitchField)
{
    const TRgbaImage pond = test::HardPixelPond();
    ASSERT_EQ(pond.Width, 64) << "ImageMagick did not run";
    for (const char* language : {"it", "en"}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        // Read right, but its shore has no straight stretch long enough for tiles of 48.
        TSampleWorkbench bench(pond);
        TSamplePreviewRequest request;
        // Island with edges from the sample at tile size 48 makes generation fail after a
        // successful reading.
        request.Options.Kind = TSampleKind::Island;
        request.Options.Edges = TSampleEdgeMode::FromSample;
        request.Options.TileSize = 48;
        const TSamplePreviewResult result = bench.Preview(request, NoMap(), {});
        EXPECT_EQ(result.Picture.Width, 0) << result.Info;
        // The hint quotes the pitch field's caption in the current language, so both languages
        // must show it.
        const std::string field = "\"" + Translate("Passo dei pixel (0 = auto)") + "\"";
        const std::string error = Translate(
            "Un lato del terreno è troppo corto o troppo irregolare: serve un tratto dritto lungo almeno metà tile più qualche pixel.");
        EXPECT_NE(result.Info.find(error + " "), std::string::npos) << result.Info;
        EXPECT_NE(result.Info.find(field), std::string::npos) << result.Info;
        // With the pitch set by hand there is no hint, and Info ends with the error itself.
        request.Options.Clean.Pitch = 1;
        const TSamplePreviewResult set = bench.Preview(request, NoMap(), {});
        EXPECT_EQ(set.Picture.Width, 0) << set.Info;
        EXPECT_TRUE(set.Info.ends_with(error)) << set.Info;
    }
    // The English caption must differ from the Italian, or the loop would not have tested two
    // distinct captions.
    EXPECT_NE(Translate("Passo dei pixel (0 = auto)"), "Passo dei pixel (0 = auto)");
    // Italian is set again so that tests run after this one start from the same language.
    SetLanguage("it");
}

} // namespace
} // namespace qm
