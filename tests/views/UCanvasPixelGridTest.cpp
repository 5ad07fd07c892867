// The canvas's pixel-grid picture: one device pixel per line at every edge of the document's
// columns and rows, crossings drawn twice, nothing beyond the document's edge lines, no larger
// than those lines, remade when the view moves, and only the repainted part drawn.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "algorithms/URgbaImage.h"
#include "views/UCanvasPixelGrid.h"
#include "views/core/UPixelCanvasComposition.h"

using namespace qm;

TEST(CanvasPixelGrid, LinesLieOnTheEdgesOfTheDocumentPixels)
{
    constexpr TAlphaColor kColor = 0x80FFFFFF;
    TCanvasViewport view;
    view.Zoom = 8;
    view.Origin = {5, 3};
    TCanvasPixelGrid grid;
    QImage target(60, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        grid.Paint(painter, view, 4, 3, QSize(60, 40), kColor, QRect(0, 0, 60, 40));
    }
    const uint32_t once = PremultiplyColor(kColor);
    const uint32_t twice = PremultiplyColor(BlendColor(kColor, kColor, 255, TBlendMode::Normal));
    // Premultiplied words as drawn.
    const auto at = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(target.constScanLine(y))[x]; };
    for (int k = 0; k <= 4; ++k) EXPECT_EQ(at(5 + 8 * k, 10), once) << k;      // columns 5, 13, ..., 37
    for (int k = 0; k <= 3; ++k) EXPECT_EQ(at(20, 3 + 8 * k), once) << k;      // rows 3, 11, 19, 27
    EXPECT_EQ(at(13, 11), twice);
    EXPECT_EQ(at(37, 27), twice);  // the bottom-right corner of the edge lines
    EXPECT_EQ(at(14, 10), 0u);
    EXPECT_EQ(at(45, 10), 0u);     // right of the document
    EXPECT_EQ(at(13, 28), 0u);     // below the bottom edge line
    EXPECT_EQ(at(4, 3), 0u);       // left of the document

    // Moved by a pan, the picture is made again; a repaint of part of the control draws only it.
    view.Origin = {6, 3};
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        grid.Paint(painter, view, 4, 3, QSize(60, 40), kColor, QRect(0, 0, 20, 40));
    }
    EXPECT_EQ(at(6, 10), once);
    EXPECT_EQ(at(14, 10), once);
    EXPECT_EQ(at(5, 10), 0u);
    EXPECT_EQ(at(22, 10), 0u);  // a line, but outside the repainted part
    // The picture covers the edge lines only (columns 6 to 38, rows 3 to 27), not the control.
    EXPECT_EQ(grid.ImageOrigin(), QPoint(6, 3));
    EXPECT_EQ(grid.Image().size(), QSize(33, 25));
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(grid.Image().constScanLine(10 - 3))[22 - 6], once);
}
