// The window-free geometry of the canvas's editing overlays: selection outline runs, ruler
// steps and ticks, footprint copies and sides, the frame data shown, and measuring labels.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "algorithms/URaster.h"
#include "model/UHistory.h"
#include "model/USelection.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tools/UToolContext.h"
#include "views/core/UCanvasEditGeometry.h"
#include "views/core/UPixelCanvasViewport.h"

using namespace qm;

namespace {

int32_t RunLength(const TRect& R) { return (R.Right - R.Left) + (R.Bottom - R.Top); }

std::vector<int32_t> Lengths(const std::vector<TRect>& ARuns)
{
    std::vector<int32_t> lengths;
    for (const TRect& r : ARuns) lengths.push_back(RunLength(r));
    return lengths;
}

} // namespace

TEST(CanvasEditGeometryTest, SelectionOutlineRunsOfRectanglesHolesAndSinglePixels)
{
    TSpriteDocument doc(TDocumentKind::Static, 32, 24);
    TSelection selection(32, 24);
    selection.SelectRect(TRect::FromSize(3, 5, 10, 4));
    doc.SetSelection(selection);
    TEdgeRuns runs = BuildSelectionEdges(&doc, nullptr);
    EXPECT_EQ(Lengths(runs.Horizontal), (std::vector<int32_t>{10, 10}));
    EXPECT_EQ(Lengths(runs.Vertical), (std::vector<int32_t>{4, 4}));
    EXPECT_EQ(runs.Horizontal[0], (TRect{3, 5, 13, 5}));
    EXPECT_EQ(runs.Vertical[1], (TRect{13, 5, 13, 9}));

    // A hole of 2 x 1 adds its four runs.
    selection.SetPixel(6, 7, false);
    selection.SetPixel(7, 7, false);
    doc.SetSelection(selection);
    runs = BuildSelectionEdges(&doc, nullptr);
    EXPECT_EQ(runs.Horizontal.size() + runs.Vertical.size(), 8u);

    // One pixel: four runs of length 1, also in the corner where the mask ends.
    selection.Clear();
    selection.SetPixel(31, 23, true);
    doc.SetSelection(selection);
    runs = BuildSelectionEdges(&doc, nullptr);
    EXPECT_EQ(runs.Horizontal, (std::vector<TRect>{{31, 23, 32, 23}, {31, 24, 32, 24}}));
    EXPECT_EQ(runs.Vertical, (std::vector<TRect>{{31, 23, 31, 24}, {32, 23, 32, 24}}));

    // No selection: no runs; no document: none either.
    selection.Clear();
    doc.SetSelection(selection);
    EXPECT_TRUE(BuildSelectionEdges(&doc, nullptr).Horizontal.empty());
    EXPECT_TRUE(BuildSelectionEdges(nullptr, nullptr).Vertical.empty());
}

TEST(CanvasEditGeometryTest, ThePreviewSelectionReplacesTheDocumentsOutline)
{
    TSpriteDocument doc(TDocumentKind::Static, 16, 16);
    THistory history(1 << 20);
    TToolContext context(&history);
    context.SetDocument(&doc);
    TSelection selection(16, 16);
    selection.SelectRect({0, 0, 4, 4});
    doc.SetSelection(selection);
    auto preview = TSelection::Create(16, 16);
    preview->SelectRect({8, 8, 10, 10});
    context.SetPreviewSelection(std::move(preview));
    EXPECT_EQ(BuildSelectionEdges(&doc, &context).Horizontal, (std::vector<TRect>{{8, 8, 10, 8}, {8, 10, 10, 10}}));
    context.SetPreviewSelection(nullptr);
    EXPECT_EQ(BuildSelectionEdges(&doc, &context).Horizontal, (std::vector<TRect>{{0, 0, 4, 0}, {0, 4, 4, 4}}));
    context.SetDocument(nullptr);
}

TEST(CanvasEditGeometryTest, MaskTracingAgreesWithTheGeneralTracerOnRandomMasks)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        const int32_t w = 1 + static_cast<int32_t>(random() % 23), h = 1 + static_cast<int32_t>(random() % 17);
        TSelection selection(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) selection.SetPixel(x, y, random() % 3 == 0);
        const TEdgeRuns fast = TraceMaskEdges(selection.Mask());
        const TEdgeRuns general = TraceRegionEdges(0, 0, w, h, [&](int32_t X, int32_t Y) {
            return X >= 0 && Y >= 0 && X < w && Y < h && selection.Contains(X, Y);
        });
        EXPECT_EQ(fast.Horizontal, general.Horizontal) << round;
        EXPECT_EQ(fast.Vertical, general.Vertical) << round;
    }
}

TEST(CanvasEditGeometryTest, RulerStepsByPixelsPerDocumentPixel)
{
    // (pixels per document pixel, major, minor)
    const std::vector<std::tuple<double, int32_t, int32_t>> cases{
        {12, 5, 1}, {1, 50, 10}, {3, 20, 4}, {2, 50, 10}, {48, 1, 1}, {24, 2, 1}, {8 / 1.5, 10, 2},
        {0.5, 100, 20}, {0.02, 2000, 400}, {0.01, 2000, 2000}, {0.1, 500, 100}, {64, 1, 1}};
    for (const auto& [k, major, minor] : cases) {
        const TRulerSteps steps = RulerSteps(k);
        EXPECT_EQ(steps.Major, major) << k;
        EXPECT_EQ(steps.Minor, minor) << k;
    }
}

TEST(CanvasEditGeometryTest, RulerTicksStartPastTheBandAndNumberEveryMajorStep)
{
    TCanvasViewport view;
    view.Zoom = 6;
    view.Origin = {104, 54};
    const std::vector<TRulerTick> ticks = RulerTicks(view, 400, false);
    // Major 10, minor 2: -16 falls at 8.5 inside the band and is left out; -14 at 20.5 is the first.
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front().Value, -14);
    EXPECT_DOUBLE_EQ(ticks.front().Pos, 20.5);
    EXPECT_FALSE(ticks.front().Major);
    EXPECT_EQ(ticks.back().Value, 50);  // Ceil((400 - 104) / 6)
    for (const TRulerTick& tick : ticks) {
        EXPECT_GE(tick.Pos, CanvasRulerBand);
        EXPECT_EQ(tick.Value % 2, 0);
        EXPECT_EQ(tick.Major, tick.Value % 10 == 0) << tick.Value;
    }
    const auto zero = std::find_if(ticks.begin(), ticks.end(), [](const TRulerTick& T) { return T.Value == 0; });
    ASSERT_NE(zero, ticks.end());
    EXPECT_DOUBLE_EQ(zero->Pos, 104.5);

    // The left ruler at scale 1.5: positions in logical pixels, on device pixel centres.
    view.Scale = 1.5;
    view.Zoom = 8;
    view.Origin = {30, 60};
    const std::vector<TRulerTick> left = RulerTicks(view, 100, true);
    ASSERT_FALSE(left.empty());
    for (const TRulerTick& tick : left) {
        EXPECT_DOUBLE_EQ(tick.Pos, (60 + tick.Value * 8 + 0.5) / 1.5);
        EXPECT_EQ(tick.Value % 2, 0);  // 8 / 1.5 per pixel: major 10, minor 2
    }
    EXPECT_EQ(left.front().Value, -4);  // (60 - 32 + 0.5) / 1.5 = 19 >= 18; -6 gives 8.3
}

TEST(CanvasEditGeometryTest, FootprintCopiesAcrossTheSymmetryAxes)
{
    // A 1-pixel pencil at (10, 5) with both axes: three mirrors at 0.45.
    const std::vector<TFootprintCopy> both = FootprintCopies({10, 5}, 1, true, TSymmetryMode::Both, 33, 20);
    ASSERT_EQ(both.size(), 4u);
    EXPECT_EQ(both[0].Origin, (TPoint{10, 5}));
    EXPECT_EQ(both[0].Opacity, 1);
    EXPECT_EQ(both[1].Origin, (TPoint{22, 5}));  // 10 mirrored across x = 16.5
    EXPECT_TRUE(both[1].MirrorX && !both[1].MirrorY);
    EXPECT_EQ(both[2].Origin, (TPoint{10, 14}));  // across y = 10
    EXPECT_EQ(both[3].Origin, (TPoint{22, 14}));
    EXPECT_TRUE(both[3].MirrorX && both[3].MirrorY);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(both[i].Opacity, 0.45);

    // Across a boundary axis (32: between columns 15 and 16) a 4-pixel brush at (3, 3) starts at 2.
    const std::vector<TFootprintCopy> vertical = FootprintCopies({3, 3}, 4, true, TSymmetryMode::Vertical, 32, 0);
    ASSERT_EQ(vertical.size(), 2u);
    EXPECT_EQ(vertical[0].Origin, (TPoint{2, 2}));
    EXPECT_EQ(vertical[1].Origin, (TPoint{26, 2}));  // covers 26..29, the mirror of 2..5

    EXPECT_EQ(FootprintCopies({3, 3}, 1, true, TSymmetryMode::Horizontal, 0, 10).size(), 2u);
    // A tool that does not write pixels (the eyedropper) or no context: the footprint only.
    EXPECT_EQ(FootprintCopies({3, 3}, 1, false, TSymmetryMode::Both, 33, 33).size(), 1u);
    EXPECT_EQ(FootprintCopies({3, 3}, 1, true, TSymmetryMode::None, 33, 33).size(), 1u);
}

TEST(CanvasEditGeometryTest, FootprintSidesOutlineTheMaskAndFollowItsMirror)
{
    const TBrushMask one = BuildBrushMask(1, false);
    const std::vector<TFootprintSide> square = FootprintSides(one, {{4, 7}, false, false, 1});
    ASSERT_EQ(square.size(), 4u);
    EXPECT_EQ(square[0].Y1, 7);
    EXPECT_EQ(square[0].NY, -1);
    EXPECT_EQ(square[1].X1, 5);
    EXPECT_EQ(square[1].NX, 1);

    // An L of three bits: 8 sides; mirrored left to right they land reflected.
    TBrushMask l;
    l.Size = 2;
    l.Bits = {true, true, true, false};
    auto key = [](const TFootprintSide& S) { return std::make_tuple(S.X1, S.Y1, S.X2, S.Y2, S.NX, S.NY); };
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>> plain, mirrored;
    for (const TFootprintSide& s : FootprintSides(l, {{0, 0}, false, false, 1}))
        plain.emplace_back(2 - s.X2, s.Y1, 2 - s.X1, s.Y2, -s.NX, s.NY);
    for (const TFootprintSide& s : FootprintSides(l, {{0, 0}, true, false, 1})) mirrored.push_back(key(s));
    EXPECT_EQ(plain.size(), 8u);
    std::sort(plain.begin(), plain.end());
    std::sort(mirrored.begin(), mirrored.end());
    EXPECT_EQ(plain, mirrored);
}

TEST(CanvasEditGeometryTest, FrameDataShownWithSelectionAndOnionGhosts)
{
    TSpriteDocument doc(TDocumentKind::Animation, 32, 32);
    for (int i = 0; i < 3; ++i) doc.AddFrame(-1, 100);
    THistory history(1 << 20);
    TToolContext context(&history);
    context.SetDocument(&doc);
    TFrameData data;
    data.AddBox("hit", {1, 1, 5, 5});
    doc.SetFrameData(2, data);
    data.AddBox("hurt", {2, 2, 6, 6});
    doc.SetFrameData(3, data);
    context.SetFrameIndex(3);
    context.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, 1));

    TFrameDataShown shown = FrameDataToShow(doc, &context, 3, true, -1);
    ASSERT_NE(shown.Data, nullptr);
    EXPECT_EQ(shown.Data->Boxes().size(), 2u);
    EXPECT_EQ(shown.SelectionIndex, 1);
    ASSERT_NE(shown.Ghosts, nullptr);
    EXPECT_EQ(shown.Ghosts, &doc.GetFrame(2).Data());
    // Onion off, or a frame override: no ghosts.
    EXPECT_EQ(FrameDataToShow(doc, &context, 3, false, -1).Ghosts, nullptr);
    EXPECT_EQ(FrameDataToShow(doc, &context, 3, true, 3).Ghosts, nullptr);
    // Another frame than the context's: its own data, nothing selected; frame 0 has no ghosts.
    shown = FrameDataToShow(doc, &context, 2, false, 2);
    EXPECT_EQ(shown.Data, &doc.GetFrame(2).Data());
    EXPECT_EQ(shown.SelectionIndex, -1);
    EXPECT_EQ(FrameDataToShow(doc, nullptr, 0, true, -1).Ghosts, nullptr);
    EXPECT_EQ(FrameDataToShow(doc, nullptr, 9, true, -1).Data, nullptr);
    // A sheet allows no frame data.
    doc.SetSheet(TSheetLayout::Create(16, 16, 2, 2, 0, 0));
    EXPECT_EQ(FrameDataToShow(doc, &context, 3, true, -1).Data, nullptr);
    context.SetDocument(nullptr);
}

TEST(CanvasEditGeometryTest, FrameDataColoursArmsAndLabelThresholds)
{
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 2));
    types.Add(TFrameDataType::Create("low", TFrameDataKind::Box, -1));
    types.Add(TFrameDataType::Create("high", TFrameDataKind::Point, 8));
    constexpr TAlphaColor text = 0xFF123456;
    EXPECT_EQ(FrameDataTypeColor(types, "hit", text), SlotColors[2]);
    EXPECT_EQ(FrameDataTypeColor(types, "low", text), text);
    EXPECT_EQ(FrameDataTypeColor(types, "high", text), text);
    EXPECT_EQ(FrameDataTypeColor(types, "Hit", text), text);  // names are case-sensitive

    EXPECT_EQ(FramePointArm(4, 1), 5);  // and no label: 4 < 6
    EXPECT_LT(4 / 1.0, FramePointLabelMinZoom);
    EXPECT_EQ(FramePointArm(8, 1), 8);
    EXPECT_EQ(FramePointArm(12, 1.5), 8);
    // A box of 10 pixels at zoom 4: 40 logical pixels, no label; 11 at zoom 4: 44, labelled.
    EXPECT_LT(10 * 4.0, FrameBoxLabelMinWidth);
    EXPECT_GE(11 * 4.0, FrameBoxLabelMinWidth);
}

TEST(CanvasEditGeometryTest, MeasureLabelsSitAwayFromTheOtherEndAndInsideTheControl)
{
    // A line whose start lies right of its end: start label right of A, finish label left of B.
    const TPointF a{300, 100}, b{100, 100};
    EXPECT_EQ(AwaySide(a.X - b.X), 1);
    EXPECT_EQ(AwaySide(b.X - a.X), -1);
    EXPECT_EQ(AwaySide(0), 1);
    const TLabelRect start = PlaceMeasureLabel(a, 1, 1, 40, 16, 800, 600);
    EXPECT_DOUBLE_EQ(start.Left, 306);
    EXPECT_DOUBLE_EQ(start.Top, 106);
    const TLabelRect finish = PlaceMeasureLabel(b, -1, 1, 40, 16, 800, 600);
    EXPECT_DOUBLE_EQ(finish.Left, 54);
    const TLabelRect centred = PlaceMeasureLabel(b, 0, 0, 40, 30, 800, 600);
    EXPECT_DOUBLE_EQ(centred.Left, 80);
    EXPECT_DOUBLE_EQ(centred.Top, 85);

    // Near the right edge the box moves left to 2 inside; when it fits nowhere, left and top win.
    EXPECT_DOUBLE_EQ(PlaceMeasureLabel({390, 50}, 1, 1, 40, 16, 400, 300).Left, 358);
    EXPECT_DOUBLE_EQ(PlaceMeasureLabel({390, 295}, 1, 1, 40, 16, 400, 300).Top, 282);
    const TLabelRect tight = PlaceMeasureLabel({5, 5}, 1, 1, 40, 16, 30, 10);
    EXPECT_DOUBLE_EQ(tight.Left, 2);
    EXPECT_DOUBLE_EQ(tight.Top, 2);

    // The size label: below a horizontal line (whichever way it runs), right of a vertical one.
    const TPointF below = MeasureSizeLabelCentre({100, 100}, {300, 100}, 50);
    EXPECT_FLOAT_EQ(below.X, 200);
    EXPECT_FLOAT_EQ(below.Y, 121);  // 15 + 6 below
    EXPECT_FLOAT_EQ(MeasureSizeLabelCentre({300, 100}, {100, 100}, 50).Y, 121);
    const TPointF right = MeasureSizeLabelCentre({100, 300}, {100, 100}, 50);
    EXPECT_FLOAT_EQ(right.X, 100 + (50 + 8) / 2.0 + 6);
    EXPECT_FLOAT_EQ(MeasureSizeLabelCentre({100, 100}, {100, 300}, 50).X, right.X);
    EXPECT_FLOAT_EQ(MeasureSizeLabelCentre({100, 100}, {100, 100}, 50).Y, 121);  // one point on screen
}
