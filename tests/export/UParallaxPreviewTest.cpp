#include "export/UParallaxPreview.h"

#include "export/ExportTestSupport.h"
#include "model/ULocalization.h"

#include <cmath>

namespace qm {
namespace {

using namespace qm::test;

TLayerParallax Parallax(int32_t AFactorX, bool ARepeatX, int32_t AAutoX = 0, int32_t AOffsetX = 0)
{
    TLayerParallax parallax = TLayerParallax::Default();
    parallax.FactorX = AFactorX;
    parallax.RepeatX = ARepeatX;
    parallax.AutoX = AAutoX;
    parallax.OffsetX = AOffsetX;
    return parallax;
}

// A 16 x 8 picture of three layers: a still one (0 %), one that follows the camera (100 %) and
// a repeating one whose edges match in every row but row 5.
std::unique_ptr<TSpriteDocument> ThreeLayers()
{
    auto document = MakeDocument(TDocumentKind::Static, 16, 8);
    document->GetLayer(0).SetName("Still");
    document->GetLayer(0).SetParallax(Parallax(0, false));
    document->AddLayer("Follows", 1).SetParallax(Parallax(100, false, 0, 3));
    document->AddLayer("Clouds", 2).SetParallax(Parallax(50, true, 10));
    for (int32_t y = 0; y < 8; ++y) {
        document->Cel(2, 0).SetPixel(0, y, 1);
        document->Cel(2, 0).SetPixel(15, y, 1);
    }
    document->Cel(2, 0).SetPixel(15, 5, 0);  // present on the left edge only
    return document;
}

TEST(ParallaxPreview, LayersCarryTheirSpeedsAndTheSeamsOfRepeatingEdges)
{
    SetLanguage("it");
    auto document = ThreeLayers();
    document->AddLayer("Hidden", 3).SetVisible(false);
    const std::vector<TParallaxPreviewLayer> layers = BuildParallaxPreviewLayers(*document, 0);
    ASSERT_EQ(layers.size(), 3u);  // hidden layers are not played
    EXPECT_EQ(layers[0].FactorX, 0.0);
    EXPECT_EQ(layers[1].FactorX, 1.0);
    EXPECT_EQ(layers[1].OffsetX, 3);
    EXPECT_EQ(layers[2].FactorX, 0.5);
    EXPECT_EQ(layers[2].AutoX, 10);
    EXPECT_TRUE(layers[0].SeamRows.empty());  // a layer that does not repeat is not checked
    EXPECT_EQ(layers[2].SeamRows, std::vector<int32_t>{5});
    EXPECT_TRUE(layers[2].SeamColumns.empty());
    EXPECT_EQ(ParallaxSeamCount(layers), 1);
    EXPECT_EQ(ParallaxPreviewInfo(layers),
              "Giunture: 1 pixel di bordo non si attacca (Clouds), segnato in giallo. Disegna con Vista → Disegno "
              "avvolto per chiuderlo.");

    // Closing the edge at row 5 leaves nothing to mark.
    document->Cel(2, 0).SetPixel(15, 5, 1);
    const auto joined = BuildParallaxPreviewLayers(*document, 0);
    EXPECT_EQ(ParallaxSeamCount(joined), 0);
    EXPECT_EQ(ParallaxPreviewInfo(joined),
              "Trascina per spostare la camera. I livelli che si ripetono si attaccano senza giunture.");

    for (int32_t l = 0; l < document->LayerCount(); ++l) document->GetLayer(l).SetVisible(false);
    EXPECT_EQ(ParallaxPreviewInfo(BuildParallaxPreviewLayers(*document, 0)), "Non ci sono livelli di colore visibili.");
}

TEST(ParallaxPreview, TheCameraMovesEachLayerByItsFactorAndTheClockByItsAutoScroll)
{
    auto document = ThreeLayers();
    const auto layers = BuildParallaxPreviewLayers(*document, 0);
    TParallaxView view;
    // Speed 30 at 33 ms a tick: 0.99 document pixels per tick.
    AdvanceParallaxView(view, 30, 33, true, false);
    EXPECT_NEAR(view.CamX, 0.99, 1e-9);
    EXPECT_NEAR(view.Time, 0.033, 1e-9);
    // Paused, or while a drag is under way, neither the camera nor the clock moves.
    AdvanceParallaxView(view, 30, 33, false, false);
    AdvanceParallaxView(view, 30, 33, true, true);
    EXPECT_NEAR(view.CamX, 0.99, 1e-9);
    EXPECT_NEAR(view.Time, 0.033, 1e-9);

    view = TParallaxView{10, 0, 2};
    const double p = 5;  // a document pixel is 5 box units
    const auto first = [&](size_t ALayer) { return ParallaxLayerTiles(layers[ALayer], view, p, 400, 40, 1).front(); };
    EXPECT_EQ(first(0).Left, 0);                   // 0 %: stays still
    EXPECT_EQ(first(1).Left, (3 - 10) * p);         // 100 %: offset minus the camera
    EXPECT_EQ(ParallaxLayerTiles(layers[1], view, p, 400, 40, 1).size(), 1u);
    // 50 % with 10 px/s for 2 s: 20 - 5 = 15 document pixels, so tiles start one tile earlier.
    const auto clouds = ParallaxLayerTiles(layers[2], view, p, 400, 40, 1);
    ASSERT_GE(clouds.size(), 2u);
    EXPECT_EQ(clouds[0].Left, 15 * p - 2 * 16 * p);
    EXPECT_EQ(clouds[1].Left, 15 * p - 16 * p);
    EXPECT_EQ(clouds[0].Width, 16 * p);
    // The tiles reach over the whole box width.
    EXPECT_GE(clouds.back().Left + clouds.back().Width, 400);

    // On a 1.5x display an edge lands on a whole device pixel.
    view = TParallaxView{0.1, 0, 0};
    const TParallaxTileRect snapped = ParallaxLayerTiles(layers[1], view, 1, 400, 40, 1.5).front();
    EXPECT_DOUBLE_EQ(snapped.Left * 1.5, std::nearbyint(snapped.Left * 1.5));
}

TEST(ParallaxPreview, SeamSquaresSitOnBothEdgesOfEveryTileAndZoomFitsTheBox)
{
    auto document = ThreeLayers();
    const auto layers = BuildParallaxPreviewLayers(*document, 0);
    const TParallaxTileRect tile{100, 20, 16 * 4.0, 8 * 4.0};
    const auto squares = ParallaxSeamSquares(layers[2], tile, 4);
    ASSERT_EQ(squares.size(), 2u);
    EXPECT_EQ(squares[0].Left, 100);
    EXPECT_EQ(squares[0].Top, 20 + 5 * 4);
    EXPECT_EQ(squares[1].Left, 100 + 15 * 4);
    EXPECT_EQ(squares[1].Top, 20 + 5 * 4);
    EXPECT_EQ(squares[1].Width, 4);

    EXPECT_EQ(ParallaxPreviewZoom(380, 1, 64), 5);
    EXPECT_EQ(ParallaxPreviewZoom(380, 1.5, 64), 8);
    EXPECT_EQ(ParallaxPreviewZoom(380, 1, 1000), 1);  // never below 1
    // Dragging right by 50 box units at zoom 5 moves the camera 10 pixels left.
    EXPECT_EQ(DraggedCamera(30, 50, 380, 64), 20);
    EXPECT_EQ(DraggedCamera(30, 50, 380, 4000), -20);
}

} // namespace
} // namespace qm
