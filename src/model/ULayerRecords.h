#pragma once
// Value records that hang off a layer: the reference picture it shows, the effect whose
// output it holds, and how it scrolls in a parallax scene. No events: the layer holding
// one fires its own change when the record is replaced as a whole.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

// A true-colour picture shown by a reference layer, placed and scaled on the canvas.
struct TReferenceImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<TAlphaColor> Pixels; // row-major, element x + y * Width
    int32_t X = 0;                   // canvas position of the picture's top-left corner
    int32_t Y = 0;
    int32_t Scale = 100; // shown size in percent of the picture's own size

    static TReferenceImage Create(int32_t AWidth, int32_t AHeight, std::vector<TAlphaColor> APixels);
    // Empty when a side is not positive or Pixels holds fewer than Width * Height colours.
    bool IsEmpty() const;
    bool SameAs(const TReferenceImage& AOther) const;
    // Shrinks (never enlarges) the picture to fit the canvas and centres it.
    void FitTo(int32_t ACanvasWidth, int32_t ACanvasHeight);
    // The colour shown at document pixel DocX, DocY; 0 where the picture shows nothing.
    TAlphaColor SampleAt(int32_t DocX, int32_t DocY) const;

private:
    TAlphaColor PixelAt(int32_t AX, int32_t AY) const { return Pixels[static_cast<size_t>(AY) * Width + AX]; }
    TAlphaColor AverageCovered(int32_t DocX, int32_t DocY) const;
    TAlphaColor Bilinear(double U, double V) const;
};

// Pixels an effect took out of one cel: Zone-sized palette indices, 0 = nothing removed.
struct TEffectRemoved {
    int32_t LayerId = 0;
    int32_t FrameId = 0;
    std::vector<uint8_t> Pixels;
};

// What a layer remembers of the effect that drew it; an empty EffectId means none.
struct TLayerEffect {
    std::string EffectId;
    std::string Values; // the effect's settings as JSON text
    TRect SelectionBounds;
    std::vector<uint8_t> SelectionMask; // over SelectionBounds, non-zero = selected; empty = no selection
    TRect Zone;
    int32_t SourceLayerId = 0;
    int32_t SourceFrameId = 0;
    std::vector<int32_t> FrameIds;
    bool NewFrames = false;
    std::vector<TEffectRemoved> Removed;
    bool HandEdited = false;

    bool IsEmpty() const { return EffectId.empty(); }
    bool SameAs(const TLayerEffect& AOther) const;
};

struct TLayerParallax {
    int32_t FactorX = 100; // percent; 100 = scrolls with the view
    int32_t FactorY = 100;
    bool RepeatX = false;
    bool RepeatY = false;
    int32_t AutoX = 0; // pixels per second
    int32_t AutoY = 0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;

    static TLayerParallax Default() { return {}; }
    bool SameAs(const TLayerParallax& AOther) const;
    bool IsDefault() const { return SameAs(Default()); }
};

} // namespace qm
