#pragma once
// Colour counting and median-cut reduction of true-colour pictures to a short colour list.

#include <cstdint>
#include <vector>

#include "model/UCoreTypes.h"
#include "algorithms/URgbaImage.h"

namespace qm {

struct TColorCount {
    TAlphaColor Color = 0;
    int32_t Count = 0;  // pixels holding exactly this colour word
};

// A run of a TColorCount array, both positions inclusive.
struct TBox {
    int32_t First = 0;
    int32_t Last = 0;
};

struct TChannelRange {
    int32_t Channel = 0;  // 0 red, 1 green, 2 blue
    int32_t Range = 0;    // largest minus smallest value of that channel
};

// At most AMaxColors colours standing for the pixels whose alpha is at least AMinAlpha: the
// distinct colours in first-seen order when they fit, else their median cut.
std::vector<TAlphaColor> QuantizeImageColors(const TRgbaImage& APicture, int32_t AMaxColors, uint8_t AMinAlpha);
// The distinct colours of the pixels whose alpha is at least AMinAlpha, in first-seen order,
// with how many pixels hold each: the count QuantizeImageColors starts from.
std::vector<TColorCount> CountImageColors(const TRgbaImage& APicture, uint8_t AMinAlpha);
// At most N count-weighted mean colours, one per box; reorders ACounts within the boxes it splits.
std::vector<TAlphaColor> MedianCut(std::vector<TColorCount>& ACounts, int32_t N);
// The channel with the strictly greatest range in the box, ties going to red, then green.
TChannelRange WidestChannel(const std::vector<TColorCount>& ACounts, const TBox& ABox);

} // namespace qm
