#pragma once
// One layer of a document: identity and properties. A layer holds no pixels; its pixels are
// the cels that every frame keeps at the layer's index.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/UCoreTypes.h"
#include "model/ULayerRecords.h"

namespace qm {

class TSpriteLayer {
public:
    // Called with the layer after a property changed; the document binds it while the
    // layer is in its list.
    using TChangeEvent = std::function<void(TSpriteLayer&)>;

    // Takes the next process-wide layer id (the first layer gets 1).
    explicit TSpriteLayer(std::string AName);
    TSpriteLayer(const TSpriteLayer&) = delete;
    TSpriteLayer& operator=(const TSpriteLayer&) = delete;

    int32_t Id() const { return FId; }
    const std::string& Name() const { return FName; }
    bool Visible() const { return FVisible; }
    bool Locked() const { return FLocked; }
    uint8_t Opacity() const { return FOpacity; }
    TBlendMode BlendMode() const { return FBlendMode; }
    TLayerKind Kind() const { return FKind; }
    const TReferenceImage& Reference() const { return FReference; }
    const TLayerEffect& Effect() const { return FEffect; }
    const TLayerParallax& Parallax() const { return FParallax; }
    const TChangeEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TChangeEvent AHandler) { FOnChange = std::move(AHandler); }

    // Each setter fires OnChange only when the value differs from the current one.
    void SetName(const std::string& AValue);
    void SetVisible(bool AValue);
    void SetLocked(bool AValue);
    void SetOpacity(uint8_t AValue);
    void SetBlendMode(TBlendMode AValue);
    void SetKind(TLayerKind AValue);
    void SetReference(const TReferenceImage& AValue);
    void SetEffect(const TLayerEffect& AValue);
    void SetParallax(const TLayerParallax& AValue);

    // Every property but the id is equal.
    bool SameProps(const TSpriteLayer& AOther) const;
    // Copies every property but the id and OnChange, firing OnChange once when any differed.
    void AssignProps(const TSpriteLayer& ASource);
    // A copy under a new id, with OnChange unassigned.
    std::unique_ptr<TSpriteLayer> Clone() const;
    // A copy that keeps this layer's id (structure snapshots use it).
    std::unique_ptr<TSpriteLayer> CloneWithId() const;

    // Visible, unlocked and not a reference layer.
    bool IsEditable() const { return FVisible && !FLocked && FKind != TLayerKind::Reference; }
    bool IsReference() const { return FKind == TLayerKind::Reference; }
    bool IsNormals() const { return FKind == TLayerKind::Normals; }
    bool IsColor() const { return FKind == TLayerKind::Normal; }
    // Flags a remembered effect as edited by hand (once) and fires OnChange.
    void MarkEffectHandEdited();

private:
    void CopyProps(const TSpriteLayer& ASource);
    void Changed();

    int32_t FId;
    std::string FName;
    bool FVisible = true;
    bool FLocked = false;
    uint8_t FOpacity = 255;
    TBlendMode FBlendMode = TBlendMode::Normal;
    TLayerKind FKind = TLayerKind::Normal;
    TReferenceImage FReference;
    TLayerEffect FEffect;
    TLayerParallax FParallax = TLayerParallax::Default();
    TChangeEvent FOnChange;
};

} // namespace qm
