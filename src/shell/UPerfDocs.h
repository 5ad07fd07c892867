#pragma once
// Deterministic synthetic documents for the editor's performance measurements.

#include <cstdint>
#include <memory>

namespace qm {

class TPixelBuffer;
class TSpriteDocument;

uint32_t PerfHash(int32_t A, int32_t B, int32_t C);
// 4 x 4 blocks, about ADensity eighths of them filled with indices 1..63.
void FillPerfNoise(TPixelBuffer& ABuffer, int32_t ASeed, int32_t ADensity);
void AddPerfPalette(TSpriteDocument& ADocument);
std::unique_ptr<TSpriteDocument> MakePerfStaticDocument();
std::unique_ptr<TSpriteDocument> MakePerfAnimation(int32_t AWidth, int32_t AHeight, int32_t AFrames, int32_t ALayers,
                                                   int32_t ASeed);
std::unique_ptr<TSpriteDocument> MakePerfTaggedAnimation();
std::unique_ptr<TSpriteDocument> MakePerfLinkedAnimation();
std::unique_ptr<TSpriteDocument> MakePerfTabDocument(int32_t AIndex);

} // namespace qm
