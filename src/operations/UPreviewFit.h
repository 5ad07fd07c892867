#pragma once
// How dialog previews fit a pixel picture into a box: a whole number of device pixels per
// picture pixel when at least one fits, else scaled down to fit.

#include <cstdint>
#include <memory>

namespace qm {

class TSpriteDocument;

// The deep copy a live preview runs its operation on: the project format's CloneDocument,
// handed in by whoever opens the dialog (the copy goes through the files subsystem).
using TCloneDocumentProc = std::unique_ptr<TSpriteDocument> (*)(const TSpriteDocument& ADocument);

struct TPreviewFit {
    double Scale = 0;  // logical units per picture pixel
    bool Whole = false;  // every picture pixel covers a whole number of device pixels
};

// The fit of an APictureWidth x APictureHeight picture into ABoxWidth x ABoxHeight units at
// ADeviceScale device pixels per unit. Scale 0 for an empty picture.
TPreviewFit FitPreview(double ABoxWidth, double ABoxHeight, int32_t APictureWidth, int32_t APictureHeight,
                       double ADeviceScale);
// The offset that centres ASize in ABox, rounded to whole device pixels.
double CentredOffset(double ABox, double ASize, double ADeviceScale);

} // namespace qm
