// The isolated-pixel mask of the canvas: marked pixels and their count, rescans of a changed
// area with its one-pixel ring, the edit in progress, and a document of another size.

#include <gtest/gtest.h>

#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"
#include "views/core/UCanvasIsolated.h"

using namespace qm;

TEST(CanvasIsolated, MarksLonePixelsAndFollowsChangedAreas)
{
    TSpriteDocument doc(TDocumentKind::Static, 10, 6);
    doc.Palette().Add(0xFFFF0000, "");
    doc.Palette().Add(0xFF0000FF, "");
    doc.Cel(0, 0).SetPixel(2, 2, 1);  // alone
    doc.Cel(0, 0).SetPixel(7, 3, 1);  // a pair: neither is isolated
    doc.Cel(0, 0).SetPixel(8, 4, 1);
    doc.Cel(0, 0).SetPixel(5, 0, 2);  // alone on the border
    TCanvasIsolated isolated;
    EXPECT_FALSE(isolated.HasMask());
    EXPECT_TRUE(isolated.Update(doc, {0, 0, 1, 1}, 0, {}));  // no mask yet: the whole document
    EXPECT_EQ(isolated.Count(), 2);
    EXPECT_EQ(isolated.Mask()->GetPixel(2, 2), 1);
    EXPECT_EQ(isolated.Mask()->GetPixel(5, 0), 1);
    EXPECT_EQ(isolated.Mask()->GetPixel(7, 3), 0);

    // A same-coloured neighbour written at (3, 3): the area is that pixel, but the ring around
    // it is rescanned, so (2, 2) is no longer isolated.
    doc.Cel(0, 0).SetPixel(3, 3, 1);
    EXPECT_TRUE(isolated.Update(doc, {3, 3, 4, 4}, 0, {}));
    EXPECT_EQ(isolated.Count(), 1);
    EXPECT_EQ(isolated.Mask()->GetPixel(2, 2), 0);
    EXPECT_FALSE(isolated.Update(doc, {3, 3, 4, 4}, 0, {}));  // nothing changed

    // A differently coloured neighbour does not join it.
    doc.Cel(0, 0).SetPixel(8, 3, 2);
    isolated.Update(doc, {8, 3, 9, 4}, 0, {});
    EXPECT_EQ(isolated.Mask()->GetPixel(8, 3), 1);
    EXPECT_EQ(isolated.Count(), 2);

    isolated.Clear();
    EXPECT_FALSE(isolated.HasMask());
    EXPECT_EQ(isolated.Count(), 0);
}

TEST(CanvasIsolated, SeesTheEditInProgressAndRemakesAMaskOfAnotherSize)
{
    TSpriteDocument doc(TDocumentKind::Static, 6, 6);
    doc.Palette().Add(0xFFFF0000, "");
    THistory history(1 << 20);
    TToolContext context(&history);
    context.SetDocument(&doc);
    TCanvasIsolated isolated;
    EXPECT_FALSE(isolated.Update(doc, {0, 0, 6, 6}, 0, {}));
    ASSERT_TRUE(context.BeginEdit());
    context.Working()->SetPixel(4, 4, 1);
    EXPECT_TRUE(isolated.Update(doc, {4, 4, 5, 5}, 0, {context.EditLayer(), context.Working()}));
    EXPECT_EQ(isolated.Count(), 1);
    context.CancelEdit();

    doc.Cel(0, 0).SetPixel(0, 0, 1);
    doc.Resize(9, 9, TCanvasAnchor::TopLeft);
    isolated.Update(doc, {0, 0, 1, 1}, 0, {});
    EXPECT_EQ(isolated.Mask()->Width(), 9);
    EXPECT_EQ(isolated.Count(), 1);  // the whole new document was scanned
    EXPECT_EQ(isolated.Mask()->GetPixel(4, 4), 0);
    context.SetDocument(nullptr);
}
