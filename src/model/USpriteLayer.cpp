/*
 * Implements the layer's properties. Each setter stores the new value and calls Changed only when
 * the value differs, and Changed forwards to OnChange only while a handler is bound. AssignProps
 * compares every property at once and so fires at most once, while CopyProps writes silently,
 * which Clone relies on. Ids come from an atomic counter at construction; CloneWithId overwrites
 * the fresh id afterwards, so the counter still advances.
 */
#include "model/USpriteLayer.h"

#include <atomic>

namespace qm {

namespace {

// Atomic so that a batch worker loading documents and the user-interface thread creating
// layers never hand out one id twice.
std::atomic<int32_t> GLayerIdCounter{0};

// Assigns only when the value differs and reports whether it did; T needs operator== and
// assignment.
template <typename T>
bool StoreChanged(T& AField, const T& AValue)
{
    if (AField == AValue) return false;
    AField = AValue;
    return true;
}

} // namespace

TSpriteLayer::TSpriteLayer(std::string AName) : FId(++GLayerIdCounter), FName(std::move(AName)) {}

void TSpriteLayer::Changed()
{
    // With no handler bound, changes are stored but reported to nobody.
    if (FOnChange) FOnChange(*this);
}

void TSpriteLayer::SetName(const std::string& AValue)
{
    if (StoreChanged(FName, AValue)) Changed();
}

void TSpriteLayer::SetVisible(bool AValue)
{
    if (StoreChanged(FVisible, AValue)) Changed();
}

void TSpriteLayer::SetLocked(bool AValue)
{
    if (StoreChanged(FLocked, AValue)) Changed();
}

void TSpriteLayer::SetOpacity(uint8_t AValue)
{
    if (StoreChanged(FOpacity, AValue)) Changed();
}

void TSpriteLayer::SetBlendMode(TBlendMode AValue)
{
    if (StoreChanged(FBlendMode, AValue)) Changed();
}

void TSpriteLayer::SetKind(TLayerKind AValue)
{
    if (StoreChanged(FKind, AValue)) Changed();
}

void TSpriteLayer::SetReference(const TReferenceImage& AValue)
{
    // The record types are compared with SameAs rather than ==, as in SameProps.
    if (FReference.SameAs(AValue)) return;
    FReference = AValue;
    Changed();
}

void TSpriteLayer::SetEffect(const TLayerEffect& AValue)
{
    if (FEffect.SameAs(AValue)) return;
    FEffect = AValue;
    Changed();
}

void TSpriteLayer::SetParallax(const TLayerParallax& AValue)
{
    if (FParallax.SameAs(AValue)) return;
    FParallax = AValue;
    Changed();
}

bool TSpriteLayer::SameProps(const TSpriteLayer& AOther) const
{
    return FName == AOther.FName && FVisible == AOther.FVisible && FLocked == AOther.FLocked &&
           FOpacity == AOther.FOpacity && FBlendMode == AOther.FBlendMode && FKind == AOther.FKind &&
           FReference.SameAs(AOther.FReference) && FEffect.SameAs(AOther.FEffect) &&
           FParallax.SameAs(AOther.FParallax);
}

void TSpriteLayer::CopyProps(const TSpriteLayer& ASource)
{
    FName = ASource.FName;
    FVisible = ASource.FVisible;
    FLocked = ASource.FLocked;
    FOpacity = ASource.FOpacity;
    FBlendMode = ASource.FBlendMode;
    FKind = ASource.FKind;
    FReference = ASource.FReference;
    FEffect = ASource.FEffect;
    FParallax = ASource.FParallax;
}

void TSpriteLayer::AssignProps(const TSpriteLayer& ASource)
{
    if (SameProps(ASource)) return;
    CopyProps(ASource);
    Changed();
}

std::unique_ptr<TSpriteLayer> TSpriteLayer::Clone() const
{
    // The constructor takes a new id and the name; CopyProps then sets every other property and
    // leaves OnChange empty.
    auto copy = std::make_unique<TSpriteLayer>(FName);
    copy->CopyProps(*this);
    return copy;
}

std::unique_ptr<TSpriteLayer> TSpriteLayer::CloneWithId() const
{
    auto copy = Clone();
    copy->FId = FId;
    return copy;
}

void TSpriteLayer::MarkEffectHandEdited()
{
    // Does nothing, and fires nothing, for an empty effect or one already flagged.
    if (FEffect.IsEmpty() || FEffect.HandEdited) return;
    FEffect.HandEdited = true;
    Changed();
}

} // namespace qm
