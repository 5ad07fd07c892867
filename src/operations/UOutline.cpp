/*
 * Draws a one-pixel outline in one palette index. OutlineMask marks the contour pixels of a padded
 * filled-ness grid, working on rows in parallel. ApplyOutline checks the layer and the selection
 * and may add a new layer under the active one. Then, for each distinct target cel, it builds the
 * content (one layer, or the visible colour layers pasted together), computes the mask and writes
 * the colour where both the mask and the selection allow. The caption functions return translated
 * texts in the order of their enumerations.
 */
#include "operations/UOutline.h"

#include <unordered_set>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Filled-ness of the content with a one-pixel empty border, so every neighbour can be read
// without a bounds check.
std::vector<uint8_t> PaddedFill(const TPixelBuffer& AContent)
{
    const int32_t w = AContent.Width(), h = AContent.Height();
    // Each padded row is w + 2 wide: a 3 x 2 content becomes a 5 x 4 grid, with the content
    // starting at offset stride + 1.
    const size_t stride = static_cast<size_t>(w) + 2;
    std::vector<uint8_t> fill(stride * (static_cast<size_t>(h) + 2), 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = AContent.RowData(y);
        uint8_t* dst = fill.data() + (static_cast<size_t>(y) + 1) * stride + 1;
        for (int32_t x = 0; x < w; ++x) dst[x] = src[x] != 0 ? 1 : 0;
    }
    return fill;
}

// The layers the contour is read from for one frame, as one canvas-sized buffer.
std::unique_ptr<TPixelBuffer> OutlineContent(const TSpriteDocument& ADocument, int32_t AFrame, int32_t ASource,
                                             int32_t ANewLayer, TOutlineSource AKind)
{
    // For the active-layer source, the source cel is cloned as it stands, linked or not.
    if (AKind == TOutlineSource::ActiveLayer) return ADocument.Cel(ASource, AFrame).Clone();
    auto content = TPixelBuffer::Create(ADocument.Width(), ADocument.Height());
    for (int32_t l = 0; l < ADocument.LayerCount(); ++l) {
        const TSpriteLayer& layer = ADocument.GetLayer(l);
        // The outline's own new layer is left out, along with hidden and non-colour layers. Layers
        // are pasted from index 0 upward.
        if (l == ANewLayer || !layer.Visible() || !layer.IsColor()) continue;
        content->Paste(ADocument.Cel(l, AFrame), 0, 0, true);
    }
    return content;
}

} // namespace

std::unique_ptr<TPixelBuffer> OutlineMask(const TPixelBuffer& AContent, TOutlinePlacement APlacement, bool ADiagonals)
{
    const int32_t w = AContent.Width(), h = AContent.Height();
    auto mask = TPixelBuffer::Create(w, h);
    const std::vector<uint8_t> fill = PaddedFill(AContent);
    const ptrdiff_t stride = static_cast<ptrdiff_t>(w) + 2;
    // A candidate has the filled-ness `want`; it is marked when a neighbour has the other one.
    const uint8_t want = APlacement == TOutlinePlacement::Inside ? 1 : 0;
    // Rows are split in blocks of 64. Each task writes only its own rows of the mask and only
    // reads the shared fill, so the tasks need no locking.
    tbb::parallel_for(tbb::blocked_range<int32_t>(0, h, 64), [&](const tbb::blocked_range<int32_t>& ARows) {
        for (int32_t y = ARows.begin(); y != ARows.end(); ++y) {
            const uint8_t* mid = fill.data() + (static_cast<ptrdiff_t>(y) + 1) * stride + 1;
            const uint8_t* up = mid - stride;
            const uint8_t* down = mid + stride;
            uint8_t* out = mask->RowData(y);
            for (int32_t x = 0; x < w; ++x) {
                if (mid[x] != want) continue;
                // Sum of the neighbours' filled-ness: any filled neighbour for an empty
                // candidate, any empty one for a filled candidate.
                int32_t sides = up[x] + down[x] + mid[x - 1] + mid[x + 1];
                int32_t count = 4;
                if (ADiagonals) {
                    sides += up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1];
                    count = 8;
                }
                // An empty candidate is marked when any neighbour is filled (sum > 0). A filled
                // candidate is marked when any neighbour is empty (sum < count). For example, a
                // filled pixel on the content's top row has up = 0, so its 4-neighbour sum is at
                // most 3, below 4, and it is marked.
                out[x] = want == 0 ? (sides > 0 ? 1 : 0) : (sides < count ? 1 : 0);
            }
        }
    });
    return mask;
}

int32_t ApplyOutline(TSpriteDocument& ADocument, int32_t ALayerIndex, const std::vector<int32_t>& AFrames,
                     const TOutlineOptions& AOptions, const TSelection* ASelection)
{
    // The layer and selection checks come before AddLayer, so a refusal leaves the document
    // unchanged.
    if (ALayerIndex < 0 || ALayerIndex >= ADocument.LayerCount())
        throw ESpriteError(Translate("Nessun livello attivo"));
    // An empty selection is treated as no selection.
    const TSelection* selection = ASelection != nullptr && !ASelection->IsEmpty() ? ASelection : nullptr;
    if (selection != nullptr &&
        (selection->Width() != ADocument.Width() || selection->Height() != ADocument.Height()))
        throw ESpriteError(Translate("La selezione ha una dimensione diversa dal canvas"));
    int32_t source = ALayerIndex;
    int32_t target = ALayerIndex;
    int32_t newLayer = -1;
    // Only an existing target layer is checked for colour and editability; the new-layer path
    // skips these checks.
    if (AOptions.Target == TOutlineTarget::ActiveLayer) {
        const TSpriteLayer& layer = ADocument.GetLayer(ALayerIndex);
        if (!layer.IsColor()) throw ESpriteError(Translate("Il contorno si disegna sui livelli di colore"));
        if (!layer.IsEditable()) throw ESpriteError(Translate("Il livello attivo è nascosto o bloccato"));
    } else {
        // The new layer goes below the active one, which moves up by one.
        ADocument.AddLayer(AOptions.LayerName, ALayerIndex);
        // Both target and newLayer name the inserted layer, so OutlineContent can leave it out of
        // the visible-layers content.
        newLayer = target = ALayerIndex;
        source = ALayerIndex + 1;
    }

    int32_t changed = 0;
    std::unordered_set<const TPixelBuffer*> done;
    for (const int32_t frame : AFrames) {
        if (frame < 0 || frame >= ADocument.FrameCount()) continue;
        TPixelBuffer& cel = ADocument.Cel(target, frame);
        // Linked frames share one cel. The address set outlines each shared cel once, on its first
        // frame in AFrames.
        if (!done.insert(&cel).second) continue;
        const auto content = OutlineContent(ADocument, frame, source, newLayer, AOptions.Source);
        const auto mask = OutlineMask(*content, AOptions.Placement, AOptions.Diagonals);
        const int32_t w = cel.Width();
        for (int32_t y = 0; y < cel.Height(); ++y) {
            const uint8_t* marks = mask->RowData(y);
            const uint8_t* inside = selection != nullptr ? selection->Mask().RowData(y) : nullptr;
            uint8_t* row = cel.RowData(y);
            for (int32_t x = 0; x < w; ++x) {
                // Pixels that already hold the colour are skipped and not counted, so the result
                // counts only real changes.
                if (marks[x] == 0 || (inside != nullptr && inside[x] == 0) || row[x] == AOptions.Color) continue;
                row[x] = AOptions.Color;
                ++changed;
            }
        }
        // The whole canvas bounds are reported for each outlined cel, even when none of its pixels
        // changed.
        ADocument.NotifyPixelsChanged(target, frame, ADocument.Bounds());
    }
    return changed;
}

// Each caption list follows its enumeration's order, so an enum's ordinal indexes its caption.
std::vector<std::string> OutlinePlacementNames()
{
    return {Translate("Fuori, intorno al contenuto"), Translate("Dentro, sul bordo del contenuto")};
}

std::vector<std::string> OutlineNeighbourNames()
{
    return {Translate("4 vicini (solo i lati)"), Translate("8 vicini (anche le diagonali)")};
}

std::vector<std::string> OutlineSourceNames()
{
    return {Translate("Livello attivo"), Translate("Tutti i livelli visibili")};
}

std::vector<std::string> OutlineTargetNames()
{
    return {Translate("Livello attivo"), Translate("Livello nuovo sotto quello attivo")};
}

} // namespace qm
