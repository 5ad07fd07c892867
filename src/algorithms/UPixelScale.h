#pragma once
// Resizing palette-index pixel art without blur: nearest neighbour, the edge-aware magnifiers,
// a block reduction that keeps dark outlines and the rebuild of art enlarged by a whole factor.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "algorithms/UMagnify.h"
#include "model/UPixelBuffer.h"

namespace qm {

enum class TScaleMethod { Auto, Nearest, Mmpx, Scale2x, Scale3x, Blocks, Grid };

// The Italian display name, translated where shown.
std::string ScaleMethodName(TScaleMethod AMethod);
// What Auto amounts to for these sizes; Auto itself when it takes a mixed path.
TScaleMethod ResolveAutoScaleMethod(int32_t AWidth, int32_t AHeight, int32_t ANewWidth, int32_t ANewHeight);
// Why the method cannot serve these sizes, as an Italian text translated where shown; empty
// when it can. AGridFactor is the detected block size of the art (DetectBlockSize).
std::string ScaleMethodIssue(TScaleMethod AMethod, int32_t AWidth, int32_t AHeight, int32_t ANewWidth,
                             int32_t ANewHeight, int32_t AGridFactor);

// Each target pixel takes the source pixel under its centre.
std::unique_ptr<TPixelBuffer> ScaleNearest(const TPixelBuffer& ASource, int32_t ANewWidth, int32_t ANewHeight);
// One pixel per whole n x n block: transparent when more than half of it is, else the majority
// colour, or a clearly darker colour of the block so outlines survive.
std::unique_ptr<TPixelBuffer> ReduceBlocks(const TPixelBuffer& ASource, int32_t ABlock, const TLightnessTable& ALightness);
// Every whole n x n block holds a single index.
bool IsBlockUniform(const TPixelBuffer& ABuffer, int32_t ABlock);
// The largest block size n >= 2 (dividing the first buffer's sides) of which all buffers are
// made; 1 when there is none or no buffer.
int32_t DetectBlockSize(std::span<const TPixelBuffer* const> ABuffers);
// Whole-factor enlargement: 2 by MMPX (Scale2x when asked), 3 by Scale3x, 4 by two factor-2
// steps, any other factor by nearest neighbour.
std::unique_ptr<TPixelBuffer> ScaleByFactor(const TPixelBuffer& ASource, int32_t AFactor, TScaleMethod AMethod,
                                            const TLightnessTable& ALightness, bool AWrap);
// Throws ESpriteError for a size below 1, for a method that cannot serve the sizes (its issue
// text) and the pixel buffer's size error for results beyond its limit.
std::unique_ptr<TPixelBuffer> ScalePixelArt(const TPixelBuffer& ASource, int32_t ANewWidth, int32_t ANewHeight,
                                            TScaleMethod AMethod, const TLightnessTable& ALightness, bool AWrap);

} // namespace qm
