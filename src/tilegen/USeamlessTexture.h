#pragma once
// Square textures that repeat without seams, found in a palette-indexed sample (optionally
// within a mask): an exact repeat of the source when it has one, else whole windows folded
// back onto themselves along minimum-error seams and tiles quilted from patches whose last
// row and column wrap onto the first. Candidates are scored by how many of their 2 x 2 pixel
// arrangements (read with wrap-around) occur in the sample. Deterministic; searches are
// memoised per sample in a TSeamlessCache.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UPixelBuffer.h"

namespace qm {

struct TSeamlessTile {
    int32_t Size = 0;
    std::vector<uint8_t> Pixels;  // Size x Size palette indices, row by row
    double Quality = 0;           // 0..1
    int32_t Order = 0;            // the attempt that made it; negative for whole windows

    uint8_t Pixel(int32_t X, int32_t Y) const { return Pixels[static_cast<size_t>(X + Y * Size)]; }
    std::unique_ptr<TPixelBuffer> ToBuffer() const;
};

// Search results are shared with the cache and never changed.
using TSeamlessTiles = std::shared_ptr<const std::vector<TSeamlessTile>>;

class TSeamlessCache {
public:
    void Clear() { FItems.clear(); }
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // Null when the key was never stored.
    TSeamlessTiles Find(const std::string& AKey) const;
    void Store(const std::string& AKey, TSeamlessTiles ATiles) { FItems[AKey] = std::move(ATiles); }

private:
    std::unordered_map<std::string, TSeamlessTiles> FItems;
};

// Squared Oklab distances between palette indices, addressed A * 256 + B: 0 on the diagonal,
// the distance of colours A - 1 and B - 1 when both lie in 1..count, 1 for every other pair.
std::vector<double> ColorDistanceTable(const std::vector<TAlphaColor>& AColors);
// ACosts holds ALines lines of AColumns values; one column per line, each within one step of
// the next, along the cheapest path.
std::vector<int32_t> MinErrorSeam(const std::vector<double>& ACosts, int32_t ALines, int32_t AColumns);
uint32_t SpatialHash(uint32_t A, uint32_t B, uint32_t C);

// The key under which a search is cached; it covers the source, the mask and the colours.
std::string SeamlessSearchKey(const TPixelBuffer& ASource, const TPixelBuffer* AMask, const std::vector<TAlphaColor>& AColors,
                              int32_t ASide, int32_t ACount, int32_t ASeed);
// At most ACount tiles of side ASide, best first; empty when nothing fits. A pixel is usable
// where the source is not 0 and the mask (when given) is not 0.
std::vector<TSeamlessTile> ComputeSeamlessTiles(const TPixelBuffer& ASource, const TPixelBuffer* AMask,
                                                const std::vector<TAlphaColor>& AColors, int32_t ASide, int32_t ACount,
                                                int32_t ASeed);
// ComputeSeamlessTiles through ACache (when given): a stored result comes back unchanged.
TSeamlessTiles FindSeamlessTiles(const TPixelBuffer& ASource, const TPixelBuffer* AMask, const std::vector<TAlphaColor>& AColors,
                                 int32_t ASide, int32_t ACount, int32_t ASeed, TSeamlessCache* ACache);

} // namespace qm
