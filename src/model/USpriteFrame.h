#pragma once
// One animation frame: identity, duration, one cel per layer and the frame's game data.
// Frames share cels by holding the same buffer; the buffer's holder count says how many
// frame cels hold it, so a cel is linked when that count is above 1.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/UFrameData.h"
#include "model/UPixelBuffer.h"

namespace qm {

class TSpriteFrame {
public:
    // Takes the next process-wide frame id (the first frame gets 1); a duration of 0 or less
    // raises ESpriteError.
    explicit TSpriteFrame(int32_t ADuration);
    // Releases every cel; the last holder's shared_ptr frees the buffer.
    ~TSpriteFrame();
    TSpriteFrame(const TSpriteFrame&) = delete;
    TSpriteFrame& operator=(const TSpriteFrame&) = delete;

    int32_t Id() const { return FId; }
    // Only structure restore writes the id, to give a recreated frame its old identity.
    void SetId(int32_t AValue) { FId = AValue; }
    int32_t CelCount() const { return static_cast<int32_t>(FCels.size()); }
    int32_t Duration() const { return FDuration; }
    // Milliseconds; 0 or less raises ESpriteError "Durata del frame non valida: %d" and keeps
    // the old duration.
    void SetDuration(int32_t AValue);
    TFrameData& Data() { return *FData; }
    const TFrameData& Data() const { return *FData; }
    // Set on the flipped frames that the direction export builds; never copied.
    bool Mirrored() const { return FMirrored; }
    void SetMirrored(bool AValue) { FMirrored = AValue; }

    // New id, same duration, independent copies of the cels, a copy of the data.
    std::unique_ptr<TSpriteFrame> Clone() const;
    // New id, same duration, the very same cel buffers (linked with this frame).
    std::unique_ptr<TSpriteFrame> CloneLinked() const;

    // A bad index raises std::out_of_range.
    TPixelBuffer& GetCel(int32_t ALayerIndex) { return *CelPtr(ALayerIndex); }
    const TPixelBuffer& GetCel(int32_t ALayerIndex) const { return *CelPtr(ALayerIndex); }
    const std::shared_ptr<TPixelBuffer>& CelPtr(int32_t ALayerIndex) const;
    // ALayerIndex in 0..CelCount; the frame becomes a holder of ACel.
    void InsertCel(int32_t ALayerIndex, std::shared_ptr<TPixelBuffer> ACel);
    void DeleteCel(int32_t ALayerIndex);
    // A list move: removed at AFrom, then inserted at ATo.
    void MoveCel(int32_t AFrom, int32_t ATo);
    // Retains ACel before releasing the buffer it replaces, so replacing a cel by itself is
    // harmless.
    void ReplaceCel(int32_t ALayerIndex, std::shared_ptr<TPixelBuffer> ACel);
    bool IsLinked(int32_t ALayerIndex) const { return CelPtr(ALayerIndex)->Holders() > 1; }

private:
    void CheckIndex(int32_t ALayerIndex) const;

    int32_t FId;
    int32_t FDuration = 1;
    std::vector<std::shared_ptr<TPixelBuffer>> FCels;
    std::unique_ptr<TFrameData> FData;
    bool FMirrored = false;
};

} // namespace qm
