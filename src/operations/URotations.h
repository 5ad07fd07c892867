#pragma once
// Generated rotations: from one or more source frames, a rotated copy of the animation for each
// of 2..64 evenly spaced angles, appended to the document and tagged one tag per angle (named by
// compass facing when the document's directions allow it) or one tag for all.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/URotSprite.h"
#include "model/UAnimTags.h"
#include "model/UCoreTypes.h"

namespace qm {

class THistory;
class TSpriteDocument;

enum class TRotationOutput { TagPerAngle, SingleTag };

struct TRotationOptions {
    int32_t Count = 8;  // number of angles, 2..64
    bool Clockwise = true;
    int32_t StartAngle = 0;  // degrees
    TRotateMethod Method = TRotateMethod::RotSprite;
    bool Cleanup = false;  // remove isolated pixels the rotation created
    int32_t FromFrame = 0;  // source frames, inclusive
    int32_t ToFrame = 0;
    TRotationOutput Output = TRotationOutput::TagPerAngle;
    std::string Name = "rotazione";  // trimmed before use
    bool Enlarge = true;  // grow the canvas so the rotated content fits
    TFacing SourceFacing = TFacing::None;

    static TRotationOptions Default() { return {}; }
    // Degrees in [0, 360) of angle AIndex: StartAngle plus AIndex steps of 360 / Count,
    // counter-clockwise steps going the other way.
    double Angle(int32_t AIndex) const;
};

// Three digits of the rounded angle, 0..359: "000", "045", "338".
std::string RotationAngleLabel(double AAngle);
// The facing after turning by AAngle clockwise; None unless the angle is a multiple of 45.
TFacing RotatedFacing(TFacing ASourceFacing, double AAngle);
// The tags can be named by facing: every angle turns the source facing into one of the
// document's directions, one angle per direction.
bool RotationFacingsMatch(const TSpriteDocument& ADocument, const TRotationOptions& AOptions);
// The rotation centre in doubled coordinates: the pivot, the canvas centre, or the selection's
// centre; the vertical value is moved to the horizontal one's parity.
TPoint RotationCentre2(const TSpriteDocument& ADocument);
// The tag names: one for SingleTag, else name_000, name_045, ... per angle.
std::vector<std::string> RotationTagNames(const TRotationOptions& AOptions);
// The union of the non-transparent pixels of the source frames over every layer but reference
// layers; empty when there are none.
TRect RotationContentBounds(const TSpriteDocument& ADocument, const TRotationOptions& AOptions);
// The margins (X horizontal, Y vertical) that keep the rotated content of every angle on the
// canvas; (0, 0) for empty content.
TPoint RotationEnlargeMargins(const TSpriteDocument& ADocument, const TRotationOptions& AOptions);
// Empty when the generation may run, else the translated reason.
std::string ValidateRotations(const TSpriteDocument& ADocument, const TRotationOptions& AOptions);
// Appends the rotated frames and their tags; raises ESpriteError with the validation text.
// Records no undo information.
void GenerateRotations(TSpriteDocument& ADocument, const TRotationOptions& AOptions);
// GenerateRotations as one undoable step; a failure leaves document and history as they were.
void RunGenerateRotations(TSpriteDocument& ADocument, THistory& AHistory, const TRotationOptions& AOptions);

} // namespace qm
