#pragma once
// What the animation panel shows and which frames its commands work on, without a window: the
// preview speeds, the playback range list, the panel's height, the selected frames, frame
// stepping, the duration text, and the linked-cel questions of the frame commands.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qm {

class TSpriteDocument;

// One entry of the preview speed list: the label's source text and the player's factor.
struct TPreviewSpeed {
    const char* Label;
    double Factor;
};

// The five preview speeds, slowest first.
std::span<const TPreviewSpeed> PreviewSpeeds();
constexpr int32_t kDefaultSpeedIndex = 2;

// Film strip + row + timeline rows: up to five layer rows show without scrolling.
int32_t AnimationPanelHeight(int32_t AFilmStripHeight, int32_t ALayerCount);

// "Tutti i frame", then "Tag " and each tag's display name, translated; item k >= 1 is tag k - 1.
std::vector<std::string> PlaybackRangeItems(const TSpriteDocument& ADocument);

// The frames a frame command works on: the film strip's range when it holds the current frame and
// ends on a real frame, else the current frame alone.
void SelectedFrameRange(int32_t ACurrent, int32_t ARangeFrom, int32_t ARangeTo, int32_t AFrameCount,
                        int32_t& AFirst, int32_t& ALast);

// ACurrent + AStep, wrapping round the AFrameCount frames (0 without frames).
int32_t StepFrame(int32_t ACurrent, int32_t AFrameCount, int32_t AStep);

// "frame 3/8" for an animation, "" for a static document or none.
std::string FramePositionText(const TSpriteDocument* ADocument, int32_t ACurrent);

// A typed duration: blanks around it are dropped, the rest must be a whole number above 0.
bool ParseFrameDuration(const std::string& AText, int32_t& ADuration);
// The duration dialog's title for the frames AFirst..ALast (0-based).
std::string FrameDurationTitle(int32_t AFirst, int32_t ALast);

// The layers a frame edit changes: visible, unlocked, not reference.
std::vector<int32_t> EditableLayers(const TSpriteDocument& ADocument);
// How many frames outside AFrames share a cel with one of them on one of ALayers (each once).
int32_t CountLinkedOutside(const TSpriteDocument& ADocument, std::span<const int32_t> AFrames,
                           std::span<const int32_t> ALayers);
// The status text for frames changed through their shared cels; "" for none.
std::string LinkedFramesText(int32_t ACount);

// The cel whose drawing a link spreads: the current frame when it is among AFrames, else the frame
// the menu was opened on.
int32_t LinkSourceFrame(std::span<const int32_t> AFrames, int32_t AMenuFrame, int32_t ACurrent);
// True when linking would lose a drawing: another chosen cel is not empty and differs from the
// source's.
bool LinkLosesDrawings(const TSpriteDocument& ADocument, int32_t ALayer, std::span<const int32_t> AFrames,
                       int32_t ASource);

// The index of the first tag holding AFrame, -1 when none.
int32_t TagIndexAt(const TSpriteDocument& ADocument, int32_t AFrame);

} // namespace qm
