/*
 * Tests the outline operation, where OutlineMask turns a pixel buffer into a mask of contour
 * pixels and ApplyOutline paints that mask in one colour into document cels and returns how many
 * pixels it changed. The two helpers build option sets and load a cel from text rows, and most
 * checks compare cels and masks row by row through RowsOf. Coverage runs from the bare mask rules
 * (outside or inside placement, four or eight neighbours, canvas edge) to the document level:
 * counting changes, linked frames, writing to a new layer, selection limits, refusals with
 * localised messages and caption lists. The language is switched to English only briefly and set
 * back to Italian, because the other expected messages are Italian.
 */
#include <gtest/gtest.h>

#include "RenderOpsTestUtils.h"
#include "model/ULocalization.h"
#include "model/USelection.h"
#include "operations/UOutline.h"

using namespace qm;
using namespace qm::test;

namespace {

// Starts from Default so that Source, Target and LayerName keep their stored values; the default
// colour 5 differs from the digits drawn as content, so painted pixels stand out in the rows.
TOutlineOptions Options(TOutlinePlacement APlacement, bool ADiagonals, uint8_t AColor = 5)
{
    TOutlineOptions options = TOutlineOptions::Default();
    options.Placement = APlacement;
    options.Diagonals = ADiagonals;
    options.Color = AColor;
    return options;
}

void Draw(TSpriteDocument& ADocument, int32_t ALayer, int32_t AFrame, const std::vector<std::string>& ARows)
{
    // Replaces the whole cel at that layer and frame with the buffer built from the rows, so each
    // call starts the picture over.
    ADocument.Cel(ALayer, AFrame).Assign(*BufferFromRows(ARows));
}

} // namespace

TEST(Outline, DefaultsAreTheStoredOnes)
{
    const TOutlineOptions options = TOutlineOptions::Default();
    EXPECT_EQ(options.Placement, TOutlinePlacement::Outside);
    EXPECT_FALSE(options.Diagonals);
    EXPECT_EQ(options.Source, TOutlineSource::ActiveLayer);
    EXPECT_EQ(options.Target, TOutlineTarget::ActiveLayer);
    EXPECT_EQ(options.Color, 1);
    EXPECT_EQ(options.LayerName, "Outline");
}

TEST(Outline, MaskAroundOnePixelFollowsTheNeighbourCount)
{
    const auto pixel = BufferFromRows({".....", ".....", "..3..", ".....", "....."});
    // Outside placement marks only empty pixels next to content: four side neighbours here, and
    // eight with diagonals, while the content pixel itself stays unmarked.
    EXPECT_EQ(RowsOf(*OutlineMask(*pixel, TOutlinePlacement::Outside, false)),
              (std::vector<std::string>{".....", "..1..", ".1.1.", "..1..", "....."}));
    EXPECT_EQ(RowsOf(*OutlineMask(*pixel, TOutlinePlacement::Outside, true)),
              (std::vector<std::string>{".....", ".111.", ".1.1.", ".111.", "....."}));
    // A lone pixel is its own edge.
    EXPECT_EQ(CountNonZero(*OutlineMask(*pixel, TOutlinePlacement::Inside, false)), 1);
}

TEST(Outline, InsideMarksTheBorderAndTheCanvasEdge)
{
    const auto square = BufferFromRows({".....", ".222.", ".222.", ".222.", "....."});
    // Inside marks content pixels that have an empty side neighbour; the centre of the 3x3 square
    // has all four sides filled, so it is the only content pixel left out.
    EXPECT_EQ(RowsOf(*OutlineMask(*square, TOutlinePlacement::Inside, false)),
              (std::vector<std::string>{".....", ".111.", ".1.1.", ".111.", "....."}));
    const auto full = BufferFromRows({"2222", "2222", "2222", "2222"});
    // The canvas edge counts as empty, so a full canvas gets its outer ring as the inside contour.
    EXPECT_EQ(RowsOf(*OutlineMask(*full, TOutlinePlacement::Inside, false)),
              (std::vector<std::string>{"1111", "1..1", "1..1", "1111"}));
    // Nothing outside a full canvas: everything beyond the edge counts as empty and is not drawn.
    EXPECT_EQ(CountNonZero(*OutlineMask(*full, TOutlinePlacement::Outside, true)), 0);
    // With diagonals, a pixel touching the content only at a corner becomes part of the contour.
    const auto diagonal = BufferFromRows({"2...", ".2..", "....", "...."});
    EXPECT_EQ(RowsOf(*OutlineMask(*diagonal, TOutlinePlacement::Inside, true)),
              (std::vector<std::string>{"1...", ".1..", "....", "...."}));
}

TEST(Outline, CountsOnlyChangedPixelsAndRepeatsToNothing)
{
    TSpriteDocument document(TDocumentKind::Static, 5, 5);
    Draw(document, 0, 0, {".....", ".....", "..3..", ".....", "....."});
    // Four side neighbours painted in colour 5 give the returned count of 4.
    EXPECT_EQ(ApplyOutline(document, 0, {0}, Options(TOutlinePlacement::Outside, false), nullptr), 4);
    EXPECT_EQ(RowsOf(document.Cel(0, 0)), (std::vector<std::string>{".....", "..5..", ".535.", "..5..", "....."}));
    // One border pixel already holds the outline colour: it is not counted.
    Draw(document, 0, 0, {".....", ".522.", ".222.", ".222.", "....."});
    // The 3x3 border holds 8 pixels and one of them is already 5, so 8 - 1 = 7.
    EXPECT_EQ(ApplyOutline(document, 0, {0}, Options(TOutlinePlacement::Inside, false), nullptr), 7);
    EXPECT_EQ(RowsOf(document.Cel(0, 0)), (std::vector<std::string>{".....", ".555.", ".525.", ".555.", "....."}));
    // The square still has content, so the mask is the same border, and every pixel in it already
    // holds 5, so nothing changes.
    EXPECT_EQ(ApplyOutline(document, 0, {0}, Options(TOutlinePlacement::Inside, false), nullptr), 0);
}

TEST(Outline, LinkedFramesAreOutlinedOnceAndBadFramesSkipped)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4, 4);
    Draw(*document, 0, 0, {"....", ".1..", "....", "...."});
    // Frame 1 shares frame 0's cel, so both frames show the same pixels.
    document->DuplicateFrameLinked(0);
    int32_t pixelChanges = 0;
    // The subscription is keyed by the counter's address, and the counter is released by
    // Unsubscribe before the lambda's captured local goes out of scope.
    document->Subscribe(&pixelChanges, [&](TSpriteDocument&, const TDocumentChange& AChange) {
        if (AChange.Kind == TDocumentChangeKind::Pixels) ++pixelChanges;
    });
    // Frames -1 and 7 are out of range and skipped; frames 0 and 1 share one cel, so the four
    // neighbours are counted once (4, not 8).
    EXPECT_EQ(ApplyOutline(*document, 0, {-1, 0, 1, 7}, Options(TOutlinePlacement::Outside, false), nullptr), 4);
    // Frame 1 shows the outline drawn through the shared cel.
    EXPECT_EQ(RowsOf(document->Cel(0, 1)), (std::vector<std::string>{".5..", "515.", ".5..", "...."}));
    // One notification for the shared cel, raised once per frame holding it.
    EXPECT_EQ(pixelChanges, 2);
    document->Unsubscribe(&pixelChanges);
}

TEST(Outline, NewLayerTakesTheContourOfTheVisiblePictureBelowTheActiveLayer)
{
    TSpriteDocument document(TDocumentKind::Static, 6, 3);
    document.AddLayer("top", -1);
    document.AddLayer("hidden", -1);
    Draw(document, 0, 0, {"......", ".1....", "......"});
    Draw(document, 1, 0, {"......", "....2.", "......"});
    Draw(document, 2, 0, {"3.....", "......", "......"});
    document.GetLayer(2).SetVisible(false);
    TOutlineOptions options = Options(TOutlinePlacement::Outside, false, 7);
    options.Source = TOutlineSource::VisibleLayers;
    options.Target = TOutlineTarget::NewLayer;
    options.LayerName = "Rim";
    // Two visible pixels, each with four side neighbours and no overlap, give 8 changed pixels in
    // the new layer.
    EXPECT_EQ(ApplyOutline(document, 1, {0}, options, nullptr), 8);
    // The new layer is inserted at the active index 1, which pushes "top" to index 2.
    ASSERT_EQ(document.LayerCount(), 4);
    EXPECT_EQ(document.GetLayer(1).Name(), "Rim");
    EXPECT_EQ(document.GetLayer(2).Name(), "top");
    // The new layer holds only the contour and none of the content it was taken from.
    EXPECT_EQ(RowsOf(document.Cel(1, 0)), (std::vector<std::string>{".7..7.", "7.77.7", ".7..7."}));
    // The layers read stay as they were.
    EXPECT_EQ(RowsOf(document.Cel(2, 0)), (std::vector<std::string>{"......", "....2.", "......"}));
}

TEST(Outline, SelectionLimitsTheContour)
{
    TSpriteDocument document(TDocumentKind::Static, 5, 5);
    Draw(document, 0, 0, {".....", ".....", "..3..", ".....", "....."});
    TSelection selection(5, 5);
    // The rectangle covers rows 0 and 1, so of the eight neighbours of (2,2) only the three in row
    // 1 are painted.
    selection.SelectRect({0, 0, 5, 2});
    EXPECT_EQ(ApplyOutline(document, 0, {0}, Options(TOutlinePlacement::Outside, true), &selection), 3);
    EXPECT_EQ(RowsOf(document.Cel(0, 0)), (std::vector<std::string>{".....", ".555.", "..3..", ".....", "....."}));
    // An empty selection limits nothing.
    Draw(document, 0, 0, {".....", ".....", "..3..", ".....", "....."});
    TSelection none(5, 5);
    // With no limit, all eight neighbours are painted.
    EXPECT_EQ(ApplyOutline(document, 0, {0}, Options(TOutlinePlacement::Outside, true), &none), 8);
}

TEST(Outline, RefusesBadTargetsWithTranslatedMessagesBeforeAnyChange)
{
    TSpriteDocument document(TDocumentKind::Static, 4, 4);
    Draw(document, 0, 0, {"....", ".1..", "....", "...."});
    // Passes when ApplyOutline throws ESpriteError with exactly AMessage, and records a failure
    // when it returns normally.
    const auto expectRefusal = [&](int32_t ALayer, const std::string& AMessage) {
        try {
            ApplyOutline(document, ALayer, {0}, Options(TOutlinePlacement::Outside, false), nullptr);
            ADD_FAILURE() << "no refusal for " << AMessage;
        } catch (const ESpriteError& e) {
            EXPECT_EQ(std::string(e.what()), AMessage);
        }
    };
    // The document has one layer, so both 1 and -1 name no layer.
    expectRefusal(1, "Nessun livello attivo");
    expectRefusal(-1, "Nessun livello attivo");
    document.GetLayer(0).SetLocked(true);
    expectRefusal(0, "Il livello attivo è nascosto o bloccato");
    document.GetLayer(0).SetLocked(false);
    document.GetLayer(0).SetVisible(false);
    expectRefusal(0, "Il livello attivo è nascosto o bloccato");
    document.GetLayer(0).SetVisible(true);
    document.GetLayer(0).SetKind(TLayerKind::Reference);
    expectRefusal(0, "Il contorno si disegna sui livelli di colore");
    // The single drawn pixel is still the only one, so none of the refused calls changed the cel.
    EXPECT_EQ(CountNonZero(document.Cel(0, 0)), 1);

    // Switched back to Italian at the end so that later tests comparing Italian text still match.
    SetLanguage("en");
    try {
        ApplyOutline(document, 3, {0}, TOutlineOptions::Default(), nullptr);
        ADD_FAILURE();
    } catch (const ESpriteError& e) {
        EXPECT_EQ(std::string(e.what()), "No active layer");
    }
    EXPECT_EQ(OutlineTargetNames().back(), "New layer below the active one");
    SetLanguage("it");
}

TEST(Outline, CaptionListsFollowTheEnumerations)
{
    // Each list holds one caption per enumeration value, in enumeration order.
    EXPECT_EQ(OutlinePlacementNames(),
              (std::vector<std::string>{"Fuori, intorno al contenuto", "Dentro, sul bordo del contenuto"}));
    EXPECT_EQ(OutlineNeighbourNames(),
              (std::vector<std::string>{"4 vicini (solo i lati)", "8 vicini (anche le diagonali)"}));
    EXPECT_EQ(OutlineSourceNames(), (std::vector<std::string>{"Livello attivo", "Tutti i livelli visibili"}));
    EXPECT_EQ(OutlineTargetNames(), (std::vector<std::string>{"Livello attivo", "Livello nuovo sotto quello attivo"}));
}
