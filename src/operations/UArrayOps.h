#pragma once
// Array copies: the selected part of one cel repeated in a row, in a grid (odd rows optionally
// shifted) or around a circle (optionally turning each copy), drawn into the same layer or into
// a new layer above it, as one undoable step.

#include <cstdint>
#include <string>

namespace qm {

class THistory;
class TPixelBuffer;
class TSelection;
class TSpriteDocument;

enum class TArrayMode { Linear, Grid, Circular };

struct TArrayOptions {
    TArrayMode Mode = TArrayMode::Linear;
    // Linear: copies besides the original; Circular: items on the circle, the original included.
    int32_t Copies = 3;
    int32_t StepX = 1;  // offset between neighbours in pixels (Linear, Grid)
    int32_t StepY = 0;
    int32_t Columns = 3;  // grid size, the original included
    int32_t Rows = 3;
    int32_t RowShift = 0;  // extra horizontal offset of odd rows
    // Circle centre in doubled canvas coordinates: even values are pixel borders, odd values
    // pixel centres.
    int32_t CenterX2 = 0;
    int32_t CenterY2 = 0;
    int32_t TotalAngle = 360;  // arc in degrees; 360 or more is a full circle
    bool RotateCopies = true;
    bool RotSprite = false;  // turn copies with RotSprite instead of nearest neighbour
    bool KeepOriginal = true;
    bool NewLayer = false;  // draw the copies on a new layer above the layer

    // A row of three copies of the piece side by side, the circle centred on the canvas.
    static TArrayOptions Default(int32_t APieceWidth, int32_t APieceHeight, int32_t ACanvasWidth,
                                 int32_t ACanvasHeight);
};

// How many copies are drawn, 0..4096.
int32_t ArrayCopyCount(const TArrayOptions& AOptions);
// The angle of circle copy AIndex in degrees.
double ArrayAngle(const TArrayOptions& AOptions, int32_t AIndex);
// The integer closest to the doubled coordinate X with the parity of ASize (defined with the
// transform tool, which places its turned content the same way).
int32_t SnapToParity(double X, int32_t ASize);

// Empty when the array may run on that layer, else the translated reason.
std::string CheckArrayTarget(const TSpriteDocument& ADocument, int32_t ALayerIndex);
// The edit itself: cuts the selected piece out of ASource, clears the original unless it is
// kept, and draws the copies into ATarget (which may be ASource). Transparent pixels of the
// piece never erase what lies under a copy; what falls outside the canvas is cut off.
void ApplyArray(TPixelBuffer& ASource, TPixelBuffer& ATarget, const TSelection& ASelection,
                const TArrayOptions& AOptions);
// Runs the array as one undoable step named ADescription; ANewLayerName names the new layer.
// Answers the layer that received the copies, or -1 when nothing changed (no step recorded).
// Raises ESpriteError with the CheckArrayTarget text before any change.
int32_t RunArray(TSpriteDocument& ADocument, THistory& AHistory, int32_t ALayerIndex, int32_t AFrameIndex,
                 const TArrayOptions& AOptions, const std::string& ANewLayerName, const std::string& ADescription);

// The options confirmed last in this process, else the defaults for the document's selection.
TArrayOptions InitialArrayOptions(const TSpriteDocument& ADocument);
void RememberArrayOptions(const TArrayOptions& AOptions);

} // namespace qm
