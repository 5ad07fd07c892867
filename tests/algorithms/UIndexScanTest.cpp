/*
 * Checks IndexBounds, the half-open rectangle around every pixel holding one index, and
 * VisibleIndexBuffer, which flattens one frame of a document into a single index buffer.
 */
#include "algorithms/UIndexScan.h"

#include <gtest/gtest.h>

#include "model/USpriteDocument.h"

namespace qm {
namespace {

TEST(IndexScanTest, IndexBoundsEnclosesEveryPixelOfTheIndex)
{
    TPixelBuffer buffer(6, 5);
    EXPECT_TRUE(IndexBounds(buffer, 3).IsEmpty());
    EXPECT_EQ(IndexBounds(buffer, 0), (TRect{0, 0, 6, 5}));
    buffer.SetPixel(4, 1, 3);
    // The rectangle is half-open, so pixel (4, 1) alone gives {4, 1, 5, 2}. Adding (1, 3) and (5,
    // 2) widens it to left 1, top 1, right 6, bottom 4, and the index 7 pixel is ignored.
    EXPECT_EQ(IndexBounds(buffer, 3), (TRect{4, 1, 5, 2}));
    buffer.SetPixel(1, 3, 3);
    buffer.SetPixel(5, 2, 3);
    buffer.SetPixel(2, 4, 7);
    EXPECT_EQ(IndexBounds(buffer, 3), (TRect{1, 1, 6, 4}));
}

TEST(IndexScanTest, VisibleIndexBufferShowsTheTopMostVisibleColourLayer)
{
    TSpriteDocument document(TDocumentKind::Animation, 5, 3);
    document.AddLayer("reference", -1);
    document.AddLayer("normals", -1);
    document.AddLayer("hidden", -1);
    document.AddLayer("top", -1);
    document.GetLayer(1).SetKind(TLayerKind::Reference);
    document.GetLayer(2).SetKind(TLayerKind::Normals);
    document.GetLayer(3).SetVisible(false);
    // Layer l paints row l % 3 with index l + 1.
    for (int32_t layer = 0; layer < 5; ++layer)
        for (int32_t x = 0; x < 5; ++x) document.Cel(layer, 0).SetPixel(x, layer % 3, static_cast<uint8_t>(layer + 1));
    document.Cel(4, 0).SetPixel(0, 1, 0);
    const auto buffer = VisibleIndexBuffer(document, 0);
    ASSERT_EQ(buffer->Width(), 5);
    ASSERT_EQ(buffer->Height(), 3);
    // Row 0 shows layer 0 because layer 3, which also paints that row, is hidden. Row 1 shows
    // layer 4 rather than the reference layer, and its cleared x = 0 reads 0. Row 2 is painted
    // only by the normals layer and stays 0.
    const char* const expected[] = {"11111", "05555", "00000"};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(buffer->GetPixel(x, y), expected[y][x] - '0') << x << ", " << y;
}

} // namespace
} // namespace qm
