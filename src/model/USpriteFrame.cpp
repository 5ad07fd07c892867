/*
 * Implements the frame. Its id comes from a shared atomic counter. Every cel it takes in through
 * InsertCel or ReplaceCel is retained on its buffer, and released again on DeleteCel, ReplaceCel
 * or destruction, so a buffer's holder count matches the frame slots holding it. Clone and
 * CloneLinked both build through InsertCel: Clone with fresh buffer copies, CloneLinked with the
 * same buffers, which raises their holder counts and so makes them linked.
 */
#include "model/USpriteFrame.h"

#include <atomic>
#include <stdexcept>

#include "model/ULocalization.h"

namespace qm {

namespace {

// Atomic for the same reason as the layer ids: documents may be built on a worker thread.
std::atomic<int32_t> GFrameIdCounter{0};

} // namespace

TSpriteFrame::TSpriteFrame(int32_t ADuration) : FId(++GFrameIdCounter), FData(std::make_unique<TFrameData>())
{
    SetDuration(ADuration);
}

TSpriteFrame::~TSpriteFrame()
{
    // Pairs with the Retain in InsertCel and ReplaceCel; without it, buffers this frame shared
    // would keep a holder count that is too high, and IsLinked would go on reporting them linked.
    for (auto& cel : FCels) cel->Release();
}

void TSpriteFrame::SetDuration(int32_t AValue)
{
    if (AValue <= 0) throw ESpriteError(TranslateFmt("Durata del frame non valida: %d", AValue));
    FDuration = AValue;
}

std::unique_ptr<TSpriteFrame> TSpriteFrame::Clone() const
{
    auto copy = std::make_unique<TSpriteFrame>(FDuration);
    copy->FCels.reserve(FCels.size());
    for (const auto& cel : FCels) copy->InsertCel(copy->CelCount(), cel->Clone());
    copy->FData->Assign(*FData);
    return copy;
}

std::unique_ptr<TSpriteFrame> TSpriteFrame::CloneLinked() const
{
    auto copy = std::make_unique<TSpriteFrame>(FDuration);
    copy->FCels.reserve(FCels.size());
    for (const auto& cel : FCels) copy->InsertCel(copy->CelCount(), cel);
    copy->FData->Assign(*FData);
    return copy;
}

void TSpriteFrame::CheckIndex(int32_t ALayerIndex) const
{
    if (ALayerIndex < 0 || ALayerIndex >= CelCount())
        throw std::out_of_range("cel index " + std::to_string(ALayerIndex) + " out of range");
}

const std::shared_ptr<TPixelBuffer>& TSpriteFrame::CelPtr(int32_t ALayerIndex) const
{
    CheckIndex(ALayerIndex);
    return FCels[static_cast<size_t>(ALayerIndex)];
}

void TSpriteFrame::InsertCel(int32_t ALayerIndex, std::shared_ptr<TPixelBuffer> ACel)
{
    if (!ACel) throw std::invalid_argument("a frame cel cannot be null");
    if (ALayerIndex < 0 || ALayerIndex > CelCount())
        throw std::out_of_range("cel index " + std::to_string(ALayerIndex) + " out of range");
    ACel->Retain();
    FCels.insert(FCels.begin() + ALayerIndex, std::move(ACel));
}

void TSpriteFrame::DeleteCel(int32_t ALayerIndex)
{
    CheckIndex(ALayerIndex);
    FCels[static_cast<size_t>(ALayerIndex)]->Release();
    FCels.erase(FCels.begin() + ALayerIndex);
}

void TSpriteFrame::MoveCel(int32_t AFrom, int32_t ATo)
{
    CheckIndex(AFrom);
    CheckIndex(ATo);
    // Neither Retain nor Release is called, since the frame holds the cel throughout. ATo is
    // checked against the count before the erase, so even the last index is still a valid insert
    // position once the list has shrunk by one.
    auto cel = std::move(FCels[static_cast<size_t>(AFrom)]);
    FCels.erase(FCels.begin() + AFrom);
    FCels.insert(FCels.begin() + ATo, std::move(cel));
}

void TSpriteFrame::ReplaceCel(int32_t ALayerIndex, std::shared_ptr<TPixelBuffer> ACel)
{
    CheckIndex(ALayerIndex);
    if (!ACel) throw std::invalid_argument("a frame cel cannot be null");
    ACel->Retain();
    auto& slot = FCels[static_cast<size_t>(ALayerIndex)];
    slot->Release();
    slot = std::move(ACel);
}

} // namespace qm
