/*
 * Draws the program's logo as a 32 by 32 grid of cell kinds and enlarges it four times into an
 * image. DrawQuill places each cell by its position along and across the line from the quill's tip
 * to its nib. It then adds an ink drop and a one-cell outline. CellColor turns each kind into a
 * colour, and AppLogoImage gives every image pixel the colour of the cell it falls in.
 */
#include "shell/ui/UAppLogo.h"

#include <QImage>

#include <array>
#include <cmath>

namespace qm {

namespace {

constexpr int Cells = 32;
constexpr int Scale = 4;

enum TCell : uint8_t { Empty, Vane, VaneShade, Shaft, Nib, Ink, InkLight, Outline };

// The quill runs from its tip at the top right down to the nib at the bottom left.
std::array<std::array<TCell, Cells>, Cells> DrawQuill()
{
    std::array<std::array<TCell, Cells>, Cells> cells{};
    // Tip (ax, ay) and nib (bx, by), in cell units; dx, dy is the unit direction from tip to nib.
    const double ax = 26.5, ay = 3.5, bx = 7.5, by = 25.5;
    const double length = std::hypot(bx - ax, by - ay);
    const double dx = (bx - ax) / length, dy = (by - ay) / length;
    constexpr double pi = 3.14159265358979323846;
    for (int y = 0; y < Cells; ++y)
        for (int x = 0; x < Cells; ++x) {
            const double px = x + 0.5 - ax, py = y + 0.5 - ay;
            // Cell centre relative to the tip: t is its projection on the axis as a fraction of
            // the length, and s is its signed distance across in cells.
            const double t = (px * dx + py * dy) / length;  // 0 at the tip, 1 at the nib
            const double s = px * dy - py * dx;             // across the quill
            TCell cell = Empty;
            if (t >= 0 && t <= 0.74) {
                // The s > 0 side is wider. At t = 0.37 the angle is 0.58π, sin is about 0.969, and
                // to the 0.6 that is about 0.981, so the half-width is about 5.9. At t = 0.74 the
                // argument clamps to 1 and the width falls to 0; the +0.08 keeps the tip from
                // starting at zero width.
                const double width = (s > 0 ? 6.0 : 4.6) * std::pow(std::sin(pi * std::min(1.0, t / 0.74 + 0.08)), 0.6);
                if (std::abs(s) <= width) cell = std::fmod(t * length, 3.0) < 1.0 && std::abs(s) > 1.2 ? VaneShade : Vane;
            }
            // The later tests overwrite the earlier ones, so the shaft is drawn over the vane and
            // the nib over the shaft.
            if (t >= 0.02 && t <= 0.9 && std::abs(s) <= 0.55) cell = Shaft;
            // The nib's half-width tapers from 1.7 at t = 0.86 to 0.3 at t = 1.02.
            if (t > 0.86 && t <= 1.02 && std::abs(s) <= 0.3 + 1.4 * (1.02 - t) / 0.16) cell = Nib;
            cells[y][x] = cell;
        }
    // A drop of ink under the nib.
    for (int y = 26; y < 31; ++y)
        for (int x = 2; x < 12; ++x) {
            // An ellipse centred at (7, 28.5) with radii 4.6 and 2.1. It fills only Empty cells,
            // so it never covers the nib.
            const double ex = (x + 0.5 - 7.0) / 4.6, ey = (y + 0.5 - 28.5) / 2.1;
            if (ex * ex + ey * ey <= 1.0 && cells[y][x] == Empty) cells[y][x] = (x == 5 && y == 27) ? InkLight : Ink;
        }
    // A dark outline around everything drawn.
    auto outlined = cells;
    for (int y = 0; y < Cells; ++y)
        for (int x = 0; x < Cells; ++x) {
            // Reads from cells but writes to the copy, so new outline cells don't count as
            // neighbours and the ring stays one cell thick.
            if (cells[y][x] != Empty) continue;
            const bool beside = (x > 0 && cells[y][x - 1] != Empty) || (x + 1 < Cells && cells[y][x + 1] != Empty) ||
                                (y > 0 && cells[y - 1][x] != Empty) || (y + 1 < Cells && cells[y + 1][x] != Empty);
            if (beside) outlined[y][x] = Outline;
        }
    return outlined;
}

QRgb CellColor(TCell ACell)
{
    switch (ACell) {
    case Vane: return qRgb(0xF2, 0xEE, 0xE3);
    case VaneShade: return qRgb(0xC9, 0xD4, 0xE6);
    case Shaft: return qRgb(0x8A, 0x5A, 0x3B);
    case Nib: return qRgb(0x3A, 0x40, 0x4C);
    case Ink: return qRgb(0x2F, 0x6B, 0xD8);
    case InkLight: return qRgb(0x9F, 0xC2, 0xFF);
    case Outline: return qRgb(0x1B, 0x1F, 0x2A);
    case Empty: break;
    }
    // Empty gets fully transparent black.
    return qRgba(0, 0, 0, 0);
}

} // namespace

QImage AppLogoImage()
{
    const auto cells = DrawQuill();
    // Each colour is either opaque or fully transparent, so plain QRgb values need no
    // premultiplying.
    QImage image(Cells * Scale, Cells * Scale, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, CellColor(cells[y / Scale][x / Scale]));
    return image;
}

} // namespace qm
