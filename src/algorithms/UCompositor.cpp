#include "algorithms/UCompositor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "algorithms/UNormalMap.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"

namespace qm {
namespace {

using TColorTable = std::array<TAlphaColor, 256>;

// Where document pixels go: document pixel X, Y is Pixels[(X - OriginX) + (Y - OriginY) * Width].
struct TTarget {
    TAlphaColor* Pixels;
    int32_t Width;
    int32_t OriginX;
    int32_t OriginY;

    TAlphaColor* At(int32_t X, int32_t Y) const
    {
        return Pixels + static_cast<size_t>(Y - OriginY) * static_cast<size_t>(Width) + (X - OriginX);
    }
};

TColorTable DisplayColors(const TPalette& APalette)
{
    TColorTable table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = APalette.DisplayColor(static_cast<uint8_t>(i));
    return table;
}

TColorTable NormalColors(bool AFlipY)
{
    TColorTable table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = NormalToColor(static_cast<uint8_t>(i), AFlipY);
    return table;
}

bool HasTranslucent(const TColorTable& AColors)
{
    return std::any_of(AColors.begin(), AColors.end(), [](TAlphaColor c) {
        const uint8_t alpha = AlphaOf(c);
        return alpha != 0 && alpha != 255;
    });
}

// How many bytes from ASource on (at least one, at most ACount) equal the first: eight at a
// time, the first differing byte found from the lowest set bit of the difference.
inline int32_t RunLength(const uint8_t* ASource, int32_t ACount)
{
    const uint8_t value = ASource[0];
    const uint64_t pattern = 0x0101010101010101ull * value;
    int32_t n = 1;
    for (; n + 8 <= ACount; n += 8) {
        uint64_t group;
        std::memcpy(&group, ASource + n, 8);
        if (const uint64_t difference = group ^ pattern) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(difference)
                                                                        : std::countl_zero(difference);
            return n + bit / 8;
        }
    }
    while (n < ACount && ASource[n] == value) ++n;
    return n;
}

// One colour of a layer drawn over opaque pixels: each channel of the result depends on that
// channel of the pixel alone (and the colour, opacity and mode), and the alpha on none of them,
// so BlendColor's results over the 256 greys hold every result, bit for bit.
struct TBlendEntry {
    std::array<uint8_t, 256> Red;
    std::array<uint8_t, 256> Green;
    std::array<uint8_t, 256> Blue;
    uint8_t Alpha = 0;

    TBlendEntry(TAlphaColor AColor, uint8_t AOpacity, TBlendMode AMode)
    {
        for (int32_t d = 0; d < 256; ++d) {
            const uint8_t grey = static_cast<uint8_t>(d);
            const TAlphaColor result = BlendColor(MakeAlphaColor(grey, grey, grey, 255), AColor, AOpacity, AMode);
            Red[grey] = RedOf(result);
            Green[grey] = GreenOf(result);
            Blue[grey] = BlueOf(result);
            Alpha = AlphaOf(result);
        }
    }
    TAlphaColor Over(TAlphaColor AOpaque) const
    {
        return MakeAlphaColor(Red[RedOf(AOpaque)], Green[GreenOf(AOpaque)], Blue[BlueOf(AOpaque)], Alpha);
    }
};

// The entries of one colour table drawn at one opacity and mode, made the first time a colour
// is blended and then shared by every band: a band that finds an entry still missing makes one
// and publishes it unless another band was first (then its own is dropped).
class TBlendEntries {
public:
    TBlendEntries(const TColorTable& AColors, uint8_t AOpacity, TBlendMode AMode)
        : FColors(AColors), FOpacity(AOpacity), FMode(AMode)
    {
        for (auto& entry : FEntries) entry.store(nullptr, std::memory_order_relaxed);
    }
    ~TBlendEntries()
    {
        for (auto& entry : FEntries) delete entry.load(std::memory_order_relaxed);
    }
    TBlendEntries(const TBlendEntries&) = delete;
    TBlendEntries& operator=(const TBlendEntries&) = delete;

    bool Matches(const TColorTable& AColors, uint8_t AOpacity, TBlendMode AMode) const
    {
        return &FColors == &AColors && FOpacity == AOpacity && FMode == AMode;
    }
    const TBlendEntry& Of(uint8_t AIndex)
    {
        std::atomic<TBlendEntry*>& slot = FEntries[AIndex];
        if (const TBlendEntry* entry = slot.load(std::memory_order_acquire)) return *entry;
        auto made = std::make_unique<TBlendEntry>(FColors[AIndex], FOpacity, FMode);
        TBlendEntry* expected = nullptr;
        if (slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) return *made.release();
        return *expected;
    }

private:
    const TColorTable& FColors;
    uint8_t FOpacity;
    TBlendMode FMode;
    std::array<std::atomic<TBlendEntry*>, 256> FEntries;
};

// One layer as the compositor draws it: a cel through a colour table, or a reference picture.
struct TLayerDraw {
    const TPixelBuffer* Cel = nullptr;  // null for a reference layer
    const TReferenceImage* Reference = nullptr;
    const TColorTable* Colors = nullptr;
    uint8_t Opacity = 255;
    TBlendMode Mode = TBlendMode::Normal;
    // Opaque colours are stored without blending, and so hide every layer below them.
    bool StoreOpaque = false;
    // Drawn again over the hiding pass: false for a storing layer whose colours are all either
    // opaque or fully transparent, since it then has nothing left to add there.
    bool Blends = true;
    TRect Area;  // the part of the composited area this layer has pixels for
    // Blends over opaque pixels by table on large areas (null: BlendColor for every blend).
    TBlendEntries* Entries = nullptr;
    // Pixel art repeats colours in runs, so the last blend is often asked for again.
    bool HaveLast = false;
    TAlphaColor LastTarget = 0;
    TAlphaColor LastColor = 0;
    TAlphaColor LastResult = 0;

    TAlphaColor Blend(TAlphaColor ATarget, TAlphaColor AColor)
    {
        if (!HaveLast || ATarget != LastTarget || AColor != LastColor) {
            LastTarget = ATarget;
            LastColor = AColor;
            LastResult = BlendColor(ATarget, AColor, Opacity, Mode);
            HaveLast = true;
        }
        return LastResult;
    }

    const uint8_t* Source(int32_t Y) const
    {
        return Cel->Data() + static_cast<size_t>(Y) * static_cast<size_t>(Cel->Width()) + Area.Left;
    }

    // The hiding pass of layer ALevel over row Y (ATarget and ABase at column Area.Left): each
    // pixel that no layer above hides yet and that this layer covers with an opaque colour
    // takes that colour and records ALevel in ABase. Returns how many pixels it hid. A run of
    // one index is one decision, carried out four pixels at a time.
    int32_t HideRow(int32_t Y, int32_t ALevel, TAlphaColor* ATarget, int32_t* ABase) const
    {
        using TWords = int32_t __attribute__((vector_size(16)));
        const TColorTable& colors = *Colors;
        const uint8_t* source = Source(Y);
        const int32_t width = Area.Width();
        int32_t hidden = 0;
        for (int32_t x = 0; x < width;) {
            const int32_t run = RunLength(source + x, width - x);
            const TAlphaColor color = colors[source[x]];
            if (AlphaOf(color) == 255) {
                const TWords colorWords = TWords{} + static_cast<int32_t>(color);
                const TWords levelWords = TWords{} + ALevel;
                TWords taken = {};
                int32_t k = x;
                for (; k + 4 <= x + run; k += 4) {
                    TWords base, target;
                    std::memcpy(&base, ABase + k, sizeof base);
                    std::memcpy(&target, ATarget + k, sizeof target);
                    const TWords take = base < 0;  // all bits set where the pixel is still open
                    target = (colorWords & take) | (target & ~take);
                    base = (levelWords & take) | (base & ~take);
                    taken -= take;
                    std::memcpy(ABase + k, &base, sizeof base);
                    std::memcpy(ATarget + k, &target, sizeof target);
                }
                hidden += taken[0] + taken[1] + taken[2] + taken[3];
                for (; k < x + run; ++k)
                    if (ABase[k] < 0) {
                        ATarget[k] = color;
                        ABase[k] = ALevel;
                        ++hidden;
                    }
            }
            x += run;
        }
        return hidden;
    }

    // Draws row Y of the layer over ATarget (at column Area.Left), leaving out the pixels that
    // the layer ABase names for them, or one above ALevel, has already settled.
    void DrawRow(int32_t Y, int32_t ALevel, TAlphaColor* ATarget, const int32_t* ABase)
    {
        if (Reference) {
            for (int32_t x = Area.Left, i = 0; x < Area.Right; ++x, ++i)
                if (ABase[i] < ALevel)
                    ATarget[i] = BlendColor(ATarget[i], Reference->SampleAt(x, Y), Opacity, TBlendMode::Normal);
            return;
        }
        if (StoreOpaque)
            DrawIndices<true>(Source(Y), ALevel, ATarget, ABase);
        else
            DrawIndices<false>(Source(Y), ALevel, ATarget, ABase);
    }

    // Index 0 has colour 0, and a colour of alpha 0 blends to no change, so one test of the
    // alpha covers both. A run of one index is one decision. On a storing layer an opaque
    // colour was placed by the hiding pass wherever nothing above hides it (there ABase holds
    // this level or a higher one), so only its translucent colours are left to blend.
    template <bool AStoreOpaque>
    void DrawIndices(const uint8_t* ASource, int32_t ALevel, TAlphaColor* ATarget, const int32_t* ABase)
    {
        const TColorTable& colors = *Colors;
        const int32_t width = Area.Width();
        for (int32_t x = 0; x < width;) {
            const int32_t run = RunLength(ASource + x, width - x);
            const uint8_t index = ASource[x];
            const TAlphaColor color = colors[index];
            const uint8_t alpha = AlphaOf(color);
            if (alpha == 0 || (AStoreOpaque && alpha == 255)) {
                x += run;
                continue;
            }
            const TBlendEntry* entry = Entries ? &Entries->Of(index) : nullptr;
            // Under a run the pixels often repeat too: a pixel like the one before gets its result.
            TAlphaColor before = 0, result = 0;
            bool haveBefore = false;
            for (const int32_t end = x + run; x < end; ++x) {
                if (ABase[x] >= ALevel) continue;
                const TAlphaColor target = ATarget[x];
                if (!haveBefore || target != before) {
                    before = target;
                    result = entry && AlphaOf(target) == 255 ? entry->Over(target) : Blend(target, color);
                    haveBefore = true;
                }
                ATarget[x] = result;
            }
        }
    }
};

// Below this many pixels an area is composited on the calling thread alone: a stroke's
// rectangle costs less than handing it out.
constexpr int64_t kParallelPixels = 128 * 128;
// Rows per task: enough pixels that a task outweighs its scheduling.
constexpr int64_t kPixelsPerTask = 32768;

// Composites rows [ATop, ABottom) of AArea. Each pixel still sees the layers from the bottom
// up, but a first pass from the top finds, per pixel, the highest layer that stores an opaque
// colour there: what lies below it is hidden and never read or blended, and that colour is the
// pixel's start. The second pass draws the layers above it that can still change the pixel.
void CompositeRows(std::vector<TLayerDraw>& ADraws, const TRect& AArea, const TTarget& ATarget, int32_t ATop,
                   int32_t ABottom)
{
    const int32_t width = AArea.Width();
    std::vector<int32_t> base(static_cast<size_t>(width));
    const bool anyBlends = std::any_of(ADraws.begin(), ADraws.end(), [](const TLayerDraw& d) { return d.Blends; });
    const int32_t levels = static_cast<int32_t>(ADraws.size());
    for (int32_t y = ATop; y < ABottom; ++y) {
        TAlphaColor* row = ATarget.At(AArea.Left, y);
        std::fill_n(row, width, TAlphaColor{0});
        std::fill(base.begin(), base.end(), -1);
        int32_t open = width;
        for (int32_t level = levels - 1; level >= 0 && open > 0; --level) {
            const TLayerDraw& draw = ADraws[static_cast<size_t>(level)];
            if (!draw.StoreOpaque || y < draw.Area.Top || y >= draw.Area.Bottom) continue;
            const int32_t offset = draw.Area.Left - AArea.Left;
            open -= draw.HideRow(y, level, row + offset, base.data() + offset);
        }
        if (!anyBlends) continue;
        for (int32_t level = 0; level < levels; ++level) {
            TLayerDraw& draw = ADraws[static_cast<size_t>(level)];
            if (!draw.Blends || y < draw.Area.Top || y >= draw.Area.Bottom) continue;
            const int32_t offset = draw.Area.Left - AArea.Left;
            draw.DrawRow(y, level, row + offset, base.data() + offset);
        }
    }
}

// AArea lies within the canvas and within the target. Bands of rows go to oneTBB's workers;
// every pixel is computed by the same steps as on one thread, so the result does not depend
// on how the rows are shared out.
void Composite(const TSpriteDocument& ADocument, int32_t AFrameIndex, const TRect& AArea, const TTarget& ATarget,
               int32_t AOverrideLayer, const TPixelBuffer* AOverrideCel, bool ADrawReferenceAndNormals)
{
    const TColorTable colors = DisplayColors(ADocument.Palette());
    const bool colorsTranslucent = HasTranslucent(colors);
    TColorTable normalColors{};
    bool normalColorsBuilt = false;
    bool normalsTranslucent = false;

    std::vector<TLayerDraw> draws;
    for (int32_t i = 0; i < ADocument.LayerCount(); ++i) {
        const TSpriteLayer& layer = ADocument.GetLayer(i);
        // Opacity 0 blends to no change.
        if (!layer.Visible() || layer.Opacity() == 0) continue;
        const TLayerKind kind = layer.Kind();
        if (kind != TLayerKind::Normal && !ADrawReferenceAndNormals) continue;
        TLayerDraw draw;
        draw.Opacity = layer.Opacity();
        draw.Area = AArea;
        if (kind == TLayerKind::Reference) {
            draw.Reference = &layer.Reference();
        } else {
            draw.Cel = i == AOverrideLayer && AOverrideCel ? AOverrideCel : &ADocument.Cel(i, AFrameIndex);
            // A cel should measure the canvas; one that does not is only read where it has pixels.
            draw.Area = AArea.Intersect(draw.Cel->Bounds());
            if (draw.Area.IsEmpty()) continue;
            bool translucent = colorsTranslucent;
            if (kind == TLayerKind::Normals) {
                if (!normalColorsBuilt) {
                    normalColors = NormalColors(false);
                    normalsTranslucent = HasTranslucent(normalColors);
                    normalColorsBuilt = true;
                }
                draw.Colors = &normalColors;
                translucent = normalsTranslucent;
            } else {
                draw.Colors = &colors;
                draw.Mode = layer.BlendMode();
            }
            draw.StoreOpaque = draw.Opacity == 255 && draw.Mode == TBlendMode::Normal;
            draw.Blends = !draw.StoreOpaque || translucent;
        }
        draws.push_back(draw);
    }

    const int64_t pixels = static_cast<int64_t>(AArea.Width()) * AArea.Height();
    // Large areas blend over opaque pixels by table: one set of entries per colour table,
    // opacity and mode that blends.
    std::vector<std::unique_ptr<TBlendEntries>> entries;
    if (pixels >= kParallelPixels)
        for (TLayerDraw& draw : draws) {
            if (!draw.Cel || !draw.Blends) continue;
            auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& AEntries) {
                return AEntries->Matches(*draw.Colors, draw.Opacity, draw.Mode);
            });
            if (same == entries.end())
                same = entries.insert(entries.end(), std::make_unique<TBlendEntries>(*draw.Colors, draw.Opacity, draw.Mode));
            draw.Entries = same->get();
        }
    if (pixels < kParallelPixels) {
        CompositeRows(draws, AArea, ATarget, AArea.Top, AArea.Bottom);
        return;
    }
    const int32_t grain = static_cast<int32_t>(std::max<int64_t>(1, kPixelsPerTask / AArea.Width()));
    tbb::parallel_for(tbb::blocked_range<int32_t>(AArea.Top, AArea.Bottom, static_cast<size_t>(grain)),
                      [&](const tbb::blocked_range<int32_t>& ARows) {
                          // Each band keeps its own copy: the last-blend memory is per thread.
                          std::vector<TLayerDraw> local = draws;
                          CompositeRows(local, AArea, ATarget, ARows.begin(), ARows.end());
                      });
}

// Topmost visible layer of AKind whose pixel at X, Y is not 0.
uint8_t SampleVisible(const TSpriteDocument& ADocument, int32_t AFrameIndex, int32_t X, int32_t Y, TLayerKind AKind)
{
    for (int32_t i = ADocument.LayerCount() - 1; i >= 0; --i) {
        const TSpriteLayer& layer = ADocument.GetLayer(i);
        if (!layer.Visible() || layer.Kind() != AKind) continue;
        if (const uint8_t value = ADocument.Cel(i, AFrameIndex).GetPixel(X, Y)) return value;
    }
    return 0;
}

} // namespace

void CompositeFrameArea(const TSpriteDocument& ADocument, int32_t AFrameIndex, const TRect& AArea,
                        TRgbaImage& ATarget, int32_t AOverrideLayer, const TPixelBuffer* AOverrideCel,
                        bool ADrawReferenceAndNormals)
{
    const TRect area = AArea.Intersect(ADocument.Bounds()).Intersect({0, 0, ATarget.Width, ATarget.Height});
    if (area.IsEmpty()) return;
    Composite(ADocument, AFrameIndex, area, {ATarget.Pixels.data(), ATarget.Width, 0, 0}, AOverrideLayer,
              AOverrideCel, ADrawReferenceAndNormals);
}

TRgbaImage RenderFrameArea(const TSpriteDocument& ADocument, int32_t AFrameIndex, const TRect& AArea,
                           int32_t AOverrideLayer, const TPixelBuffer* AOverrideCel)
{
    TRgbaImage image(std::max(AArea.Width(), 0), std::max(AArea.Height(), 0));
    const TRect area = AArea.Intersect(ADocument.Bounds());
    if (!area.IsEmpty())
        Composite(ADocument, AFrameIndex, area, {image.Pixels.data(), image.Width, AArea.Left, AArea.Top},
                  AOverrideLayer, AOverrideCel, false);
    return image;
}

TRgbaImage RenderFrame(const TSpriteDocument& ADocument, int32_t AFrameIndex)
{
    TRgbaImage image;
    RenderFrame(ADocument, AFrameIndex, image);
    return image;
}

void RenderFrame(const TSpriteDocument& ADocument, int32_t AFrameIndex, TRgbaImage& ATarget)
{
    // Every pixel of the canvas is written, so a picture of the right size is reused as it is.
    if (ATarget.Width != ADocument.Width() || ATarget.Height != ADocument.Height())
        ATarget.Create(ADocument.Width(), ADocument.Height());
    CompositeFrameArea(ADocument, AFrameIndex, ADocument.Bounds(), ATarget, -1, nullptr, false);
}

uint8_t SampleVisibleIndex(const TSpriteDocument& ADocument, int32_t AFrameIndex, int32_t X, int32_t Y)
{
    return SampleVisible(ADocument, AFrameIndex, X, Y, TLayerKind::Normal);
}

bool HasNormalsLayer(const TSpriteDocument& ADocument)
{
    for (int32_t i = 0; i < ADocument.LayerCount(); ++i)
        if (ADocument.GetLayer(i).Kind() == TLayerKind::Normals) return true;
    return false;
}

uint8_t SampleVisibleNormal(const TSpriteDocument& ADocument, int32_t AFrameIndex, int32_t X, int32_t Y)
{
    return SampleVisible(ADocument, AFrameIndex, X, Y, TLayerKind::Normals);
}

TRgbaImage RenderNormalMap(const TSpriteDocument& ADocument, int32_t AFrameIndex, bool AFlipY)
{
    const TRgbaImage composite = RenderFrame(ADocument, AFrameIndex);
    TRgbaImage result(composite.Width, composite.Height);

    // The visible normals cels from the top down, read by rows instead of asking per pixel.
    std::vector<const TPixelBuffer*> normals;
    for (int32_t i = ADocument.LayerCount() - 1; i >= 0; --i) {
        const TSpriteLayer& layer = ADocument.GetLayer(i);
        if (layer.Visible() && layer.Kind() == TLayerKind::Normals) normals.push_back(&ADocument.Cel(i, AFrameIndex));
    }
    const TColorTable colors = NormalColors(AFlipY);
    for (int32_t y = 0; y < composite.Height; ++y) {
        const TAlphaColor* source = composite.Row(y);
        TAlphaColor* target = result.Row(y);
        for (int32_t x = 0; x < composite.Width; ++x) {
            const uint8_t alpha = AlphaOf(source[x]);
            if (alpha == 0) continue;
            uint8_t normal = kFlatNormal;
            for (const TPixelBuffer* cel : normals)
                if (const uint8_t value = cel->GetPixel(x, y)) {
                    normal = value;
                    break;
                }
            target[x] = (colors[normal] & 0x00FFFFFFu) | (static_cast<TAlphaColor>(alpha) << 24);
        }
    }
    return result;
}

} // namespace qm
