/*
 * Computes the scale and centring offset for drawing a picture inside a preview box.
 */
#include "operations/UPreviewFit.h"

#include <algorithm>
#include <cmath>

#include "model/UCoreTypes.h"

namespace qm {

TPreviewFit FitPreview(double ABoxWidth, double ABoxHeight, int32_t APictureWidth, int32_t APictureHeight,
                       double ADeviceScale)
{
    if (APictureWidth < 1 || APictureHeight < 1) return {};
    const double s = ADeviceScale > 0 ? ADeviceScale : 1;
    // For example, a 100-unit box at device scale 2 shows a 30-pixel picture at trunc(200 / 30) =
    // 6 device pixels per picture pixel, which is a scale of 3 units.
    const double zoom = std::min(std::trunc(ABoxWidth * s / APictureWidth), std::trunc(ABoxHeight * s / APictureHeight));
    if (zoom >= 1) return {zoom / s, true};
    // When not even one device pixel fits per picture pixel, the smaller ratio shrinks the picture
    // to fit, and a negative box size gives 0.
    return {std::max(0.0, std::min(ABoxWidth / APictureWidth, ABoxHeight / APictureHeight)), false};
}

double CentredOffset(double ABox, double ASize, double ADeviceScale)
{
    const double s = ADeviceScale > 0 ? ADeviceScale : 1;
    return RoundHalfEven((ABox - ASize) / 2 * s) / s;
}

} // namespace qm
