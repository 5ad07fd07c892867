#pragma once
// A copy of a document's structure, made by TSpriteDocument::CaptureStructure and put back
// by TSpriteDocument::RestoreStructure. Immutable once captured.
//
// Not captured: the palette, the selection, the grid settings other than the guides, the
// export targets, the loaded format version, the frames' mirrored flags and the subscribers.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/UAnimTags.h"
#include "model/UBitmapFont.h"
#include "model/UCoreTypes.h"
#include "model/UFrameData.h"
#include "model/UGridSettings.h"
#include "model/UNineSlice.h"
#include "model/UPixelBuffer.h"
#include "model/USheetLayout.h"
#include "model/USpriteLayer.h"
#include "model/UTileset.h"

namespace qm {

class TDocumentSnapshot {
public:
    TDocumentSnapshot();
    ~TDocumentSnapshot();
    TDocumentSnapshot(const TDocumentSnapshot&) = delete;
    TDocumentSnapshot& operator=(const TDocumentSnapshot&) = delete;

    TDocumentKind Kind() const { return FKind; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // Copies that keep the document layers' ids.
    const std::vector<std::unique_ptr<TSpriteLayer>>& Layers() const { return FLayers; }
    const std::vector<int32_t>& FrameIds() const { return FFrameIds; }
    const std::vector<int32_t>& Durations() const { return FDurations; }
    // One entry per frame and layer at frame * layer count + layer: a private copy, or null
    // where the cel is the one stored at CelLinks()[same index].
    const std::vector<std::unique_ptr<TPixelBuffer>>& Cels() const { return FCels; }
    // -1 where Cels holds a copy, else the flat index of the earlier entry (same layer,
    // earlier frame, holding a copy) whose buffer this cel shares.
    const std::vector<int32_t>& CelLinks() const { return FCelLinks; }
    // True when the cels share their pixel storage with the document they were captured from.
    bool SharedCels() const { return FSharedCels; }
    const std::vector<std::unique_ptr<TAnimTag>>& Tags() const { return FTags; }
    const TSheetLayout& Sheet() const { return FSheet; }
    const TTileset* Tileset() const { return FTileset.get(); }
    const std::vector<std::unique_ptr<TFrameData>>& FrameData() const { return FFrameData; }
    const TFrameDataTypes& FrameDataTypes() const { return *FFrameDataTypes; }
    const TDirectionSettings& Directions() const { return FDirections; }
    const TNineSlices& NineSlices() const { return FNineSlices; }
    const TBitmapFont* Font() const { return FFont.get(); }
    const std::vector<TGuide>& Guides() const { return FGuides; }
    int32_t FrameCount() const { return static_cast<int32_t>(FFrameIds.size()); }
    // Bytes of the cel copies held (shared entries count once).
    int64_t MemorySize() const;

private:
    friend class TSpriteDocument;

    TDocumentKind FKind = TDocumentKind::Animation;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    std::vector<std::unique_ptr<TSpriteLayer>> FLayers;
    std::vector<int32_t> FFrameIds;
    std::vector<int32_t> FDurations;
    std::vector<std::unique_ptr<TPixelBuffer>> FCels;
    std::vector<int32_t> FCelLinks;
    bool FSharedCels = false;
    std::vector<std::unique_ptr<TAnimTag>> FTags;
    TSheetLayout FSheet;
    std::unique_ptr<TTileset> FTileset;
    std::vector<std::unique_ptr<TFrameData>> FFrameData;
    std::unique_ptr<TFrameDataTypes> FFrameDataTypes;
    TDirectionSettings FDirections;
    TNineSlices FNineSlices;
    std::unique_ptr<TBitmapFont> FFont;
    std::vector<TGuide> FGuides;
};

} // namespace qm
