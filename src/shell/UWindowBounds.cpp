/*
 * Puts a saved window rectangle back on the screens present now. It picks the work area that
 * overlaps most of the rectangle's title strip, then clamps the rectangle's size and position into
 * that area. The framed variants grow the client rectangle by the frame margins, fit it, and
 * shrink it back.
 */
#include "shell/UWindowBounds.h"

#include <algorithm>

namespace qm {

TRect FitBoundsToMonitors(const TRect& ABounds, const std::vector<TRect>& AWorkAreas)
{
    if (ABounds.Width() <= 0 || ABounds.Height() <= 0) return TRect{};
    // The strip is the top 30 pixels, or the whole height if the rectangle is shorter.
    const TRect strip{ABounds.Left, ABounds.Top, ABounds.Right, ABounds.Top + std::min(ABounds.Height(), 30)};
    const TRect* winner = nullptr;
    int64_t bestArea = -1;
    for (const auto& area : AWorkAreas) {
        // Widths and heights are 64-bit, so their product cannot overflow. For example, an overlap
        // of 150 x 30 scores 4500, while one only 90 pixels wide is rejected.
        const int64_t width = int64_t(std::min(strip.Right, area.Right)) - std::max(strip.Left, area.Left);
        const int64_t height = int64_t(std::min(strip.Bottom, area.Bottom)) - std::max(strip.Top, area.Top);
        if (width < 100 || height < 20) continue;
        // The comparison is strict, so on a tie the area listed first wins.
        if (width * height > bestArea) {
            bestArea = width * height;
            winner = &area;
        }
    }
    if (!winner) return TRect{};
    return FitBoundsIntoArea(ABounds, *winner);
}

TRect FitBoundsIntoArea(const TRect& ABounds, const TRect& AArea)
{
    const TRect& w = AArea;
    TRect r = ABounds;
    // Size is cut from the right and bottom edges first, so afterwards the rectangle fits in the
    // area and the two shifts on each axis leave it inside. For example, 1800..2300 in 0..1920
    // moves by -380 to 1420..1920.
    if (r.Width() > w.Width()) r.Right = r.Left + w.Width();
    if (r.Height() > w.Height()) r.Bottom = r.Top + w.Height();
    const auto shift = [&r](int32_t dx, int32_t dy) {
        r.Left += dx; r.Right += dx; r.Top += dy; r.Bottom += dy;
    };
    if (r.Right > w.Right) shift(w.Right - r.Right, 0);
    if (r.Left < w.Left) shift(w.Left - r.Left, 0);
    if (r.Bottom > w.Bottom) shift(0, w.Bottom - r.Bottom);
    if (r.Top < w.Top) shift(0, w.Top - r.Top);
    return r;
}

namespace {

TRect Grown(const TRect& AClient, const TFrameMargins& AFrame)
{
    return {AClient.Left - AFrame.Left, AClient.Top - AFrame.Top, AClient.Right + AFrame.Right, AClient.Bottom + AFrame.Bottom};
}

TRect Shrunk(const TRect& AFrameBounds, const TFrameMargins& AFrame)
{
    // The result is empty when the frame margins leave no client area.
    if (AFrameBounds.IsEmpty()) return TRect{};
    const TRect client{AFrameBounds.Left + AFrame.Left, AFrameBounds.Top + AFrame.Top, AFrameBounds.Right - AFrame.Right,
                       AFrameBounds.Bottom - AFrame.Bottom};
    return client.IsEmpty() ? TRect{} : client;
}

} // namespace

TRect FitFramedBoundsToMonitors(const TRect& AClient, const TFrameMargins& AFrame, const std::vector<TRect>& AWorkAreas)
{
    if (AClient.IsEmpty()) return TRect{};
    return Shrunk(FitBoundsToMonitors(Grown(AClient, AFrame), AWorkAreas), AFrame);
}

TRect FitFramedBoundsIntoArea(const TRect& AClient, const TFrameMargins& AFrame, const TRect& AArea)
{
    if (AClient.IsEmpty()) return TRect{};
    return Shrunk(FitBoundsIntoArea(Grown(AClient, AFrame), AArea), AFrame);
}

} // namespace qm
