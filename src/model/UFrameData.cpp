/*
 * Keeps an animation's frame data: the document's list of data types, each frame's boxes, points
 * and events tagged with a type name, and an undo snapshot pairing frame ids with copies of that
 * data. Types and data meet only through names, and RenameType and RemoveType act on one frame's
 * data at a time. TFrameDataState compares position by position and gives a rough byte estimate.
 */
#include "model/UFrameData.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "model/UTextUtils.h"

namespace qm {

namespace {

// Stored texts in the order of the enumerators Box, Point, Event.
constexpr std::array<std::string_view, 3> kKindNames = {"box", "point", "event"};
// Number of colour slots NextColor chooses among.
constexpr int32_t kSlotCount = 8;

void CheckTypeIndex(int32_t AIndex, int32_t ACount)
{
    if (AIndex < 0 || AIndex >= ACount) throw std::out_of_range("frame-data type index out of range");
}

} // namespace

std::string FrameDataKindName(TFrameDataKind AKind) { return StoredName(kKindNames, AKind); }

bool TryParseFrameDataKind(std::string_view AText, TFrameDataKind& AKind)
{
    return TryParseStoredName(kKindNames, AText, AKind);
}

// --- TFrameDataTypes ---

void TFrameDataTypes::Assign(const TFrameDataTypes* ASource)
{
    // Without this guard, clearing would empty the source before the copy.
    if (ASource == this) return;
    FItems.clear();
    if (ASource) FItems = ASource->FItems;
}

std::unique_ptr<TFrameDataTypes> TFrameDataTypes::Clone() const
{
    auto copy = Create();
    copy->Assign(this);
    return copy;
}

// Vector equality with the defaulted operator== compares position by position.
bool TFrameDataTypes::SameAs(const TFrameDataTypes* AOther) const { return AOther && FItems == AOther->FItems; }

TFrameDataType TFrameDataTypes::GetItem(int32_t AIndex) const
{
    CheckTypeIndex(AIndex, Count());
    return FItems[static_cast<size_t>(AIndex)];
}

void TFrameDataTypes::SetItem(int32_t AIndex, const TFrameDataType& AValue)
{
    CheckTypeIndex(AIndex, Count());
    FItems[static_cast<size_t>(AIndex)] = AValue;
}

int32_t TFrameDataTypes::Add(const TFrameDataType& AType)
{
    FItems.push_back(AType);
    return Count() - 1;
}

void TFrameDataTypes::Delete(int32_t AIndex)
{
    if (AIndex >= 0 && AIndex < Count()) FItems.erase(FItems.begin() + AIndex);
}

int32_t TFrameDataTypes::IndexOf(std::string_view AName) const
{
    const auto it = std::find_if(FItems.begin(), FItems.end(), [&](const TFrameDataType& t) { return t.Name == AName; });
    return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

int32_t TFrameDataTypes::NextColor() const
{
    // Marks the slots in use; colours outside 0..7 mark nothing. Example: colours 0, 1 and 3 give
    // slot 2; with all eight slots taken by nine types, 9 mod 8 gives 1.
    std::array<bool, kSlotCount> used{};
    for (const auto& type : FItems)
        if (type.Color >= 0 && type.Color < kSlotCount) used[static_cast<size_t>(type.Color)] = true;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (!used[static_cast<size_t>(slot)]) return slot;
    return Count() % kSlotCount;
}

// --- TFrameData ---

void TFrameData::Assign(const TFrameData* ASource)
{
    // Same guard as TFrameDataTypes::Assign: Clear would otherwise erase the source.
    if (ASource == this) return;
    Clear();
    if (!ASource) return;
    FBoxes = ASource->FBoxes;
    FPoints = ASource->FPoints;
    FEvents = ASource->FEvents;
}

std::unique_ptr<TFrameData> TFrameData::Clone() const
{
    auto copy = Create();
    copy->Assign(this);
    return copy;
}

bool TFrameData::SameAs(const TFrameData* AOther) const
{
    // Empty data and null compare equal, which TFrameDataState::SameAs relies on for data entries
    // it lacks.
    if (!AOther) return IsEmpty();
    return FBoxes == AOther->FBoxes && FPoints == AOther->FPoints && FEvents == AOther->FEvents;
}

void TFrameData::Clear()
{
    FBoxes.clear();
    FPoints.clear();
    FEvents.clear();
}

int32_t TFrameData::AddBox(const std::string& ATypeName, const TRect& ARect)
{
    // Example: Left 5, Right 2 becomes Left 2, Right 5, a box covering columns 2..4.
    TRect rect = ARect;
    if (rect.Left > rect.Right) std::swap(rect.Left, rect.Right);
    if (rect.Top > rect.Bottom) std::swap(rect.Top, rect.Bottom);
    FBoxes.push_back(TFrameBox::Create(ATypeName, rect));
    return static_cast<int32_t>(FBoxes.size()) - 1;
}

bool TFrameData::TryGetPoint(std::string_view ATypeName, TPoint& APos) const
{
    const auto it = std::find_if(FPoints.begin(), FPoints.end(), [&](const TFramePoint& p) { return p.TypeName == ATypeName; });
    // Written on a miss too, so the caller's position is always defined.
    APos = it == FPoints.end() ? TPoint{} : it->Pos;
    return it != FPoints.end();
}

void TFrameData::SetPoint(const std::string& ATypeName, TPoint APos)
{
    const auto it = std::find_if(FPoints.begin(), FPoints.end(), [&](const TFramePoint& p) { return p.TypeName == ATypeName; });
    if (it != FPoints.end())
        it->Pos = APos;
    else
        FPoints.push_back(TFramePoint::Create(ATypeName, APos));
}

void TFrameData::RemovePoint(std::string_view ATypeName)
{
    // Removes every point of the type, not only the first, so duplicates left by direct edits of
    // Points() go too.
    std::erase_if(FPoints, [&](const TFramePoint& p) { return p.TypeName == ATypeName; });
}

bool TFrameData::HasEvent(std::string_view ATypeName) const
{
    return std::find(FEvents.begin(), FEvents.end(), ATypeName) != FEvents.end();
}

void TFrameData::SetEvent(const std::string& ATypeName, bool APresent)
{
    // Finds the first occurrence only; later duplicates survive a removal.
    const auto it = std::find(FEvents.begin(), FEvents.end(), ATypeName);
    if (APresent && it == FEvents.end())
        FEvents.push_back(ATypeName);
    else if (!APresent && it != FEvents.end())
        FEvents.erase(it);
}

void TFrameData::Offset(int32_t DX, int32_t DY)
{
    for (auto& box : FBoxes) box.Rect = box.Rect.Offset(DX, DY);
    for (auto& point : FPoints) point.Pos = {point.Pos.X + DX, point.Pos.Y + DY};
}

void TFrameData::ClipTo(int32_t AWidth, int32_t AHeight)
{
    for (auto& box : FBoxes) {
        const TRect& r = box.Rect;
        // Example: box (-3, 2, 10, 8) on an 8-wide canvas becomes (0, 2, 8, 8).
        box.Rect = {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, AWidth), std::min(r.Bottom, AHeight)};
    }
    std::erase_if(FBoxes, [](const TFrameBox& b) { return b.Rect.IsEmpty(); });
    std::erase_if(FPoints, [&](const TFramePoint& p) {
        // X equal to AWidth is kept: on the corner grid that is the canvas's right edge.
        return p.Pos.X < 0 || p.Pos.Y < 0 || p.Pos.X > AWidth || p.Pos.Y > AHeight;
    });
}

void TFrameData::Flip(TFlipAxis AAxis, int32_t AWidth, int32_t AHeight)
{
    if (AAxis == TFlipAxis::Horizontal) {
        // Left and right edges swap roles: columns 1..2 (Left 1, Right 3) on width 8 become Left
        // 5, Right 7, columns 5..6.
        for (auto& box : FBoxes) box.Rect = {AWidth - box.Rect.Right, box.Rect.Top, AWidth - box.Rect.Left, box.Rect.Bottom};
        // A corner point: X 0 becomes 8, the opposite edge.
        for (auto& point : FPoints) point.Pos.X = AWidth - point.Pos.X;
    } else {
        for (auto& box : FBoxes) box.Rect = {box.Rect.Left, AHeight - box.Rect.Bottom, box.Rect.Right, AHeight - box.Rect.Top};
        for (auto& point : FPoints) point.Pos.Y = AHeight - point.Pos.Y;
    }
}

void TFrameData::RenameType(std::string_view AOld, const std::string& ANew)
{
    // Names are not checked against existing ones, so renaming onto a used name merges the entries
    // of both types.
    for (auto& box : FBoxes)
        if (box.TypeName == AOld) box.TypeName = ANew;
    for (auto& point : FPoints)
        if (point.TypeName == AOld) point.TypeName = ANew;
    for (auto& event : FEvents)
        if (event == AOld) event = ANew;
}

void TFrameData::RemoveType(std::string_view ATypeName)
{
    std::erase_if(FBoxes, [&](const TFrameBox& b) { return b.TypeName == ATypeName; });
    RemovePoint(ATypeName);
    const auto it = std::find(FEvents.begin(), FEvents.end(), ATypeName);
    if (it != FEvents.end()) FEvents.erase(it);
}

// --- TFrameDataState ---

bool TFrameDataState::SameAs(const TFrameDataState* AOther) const
{
    // Types and frame ids must match exactly before any data is compared.
    if (!AOther || !FTypes.SameAs(&AOther->FTypes) || FFrameIds != AOther->FFrameIds) return false;
    // A state whose data list falls short of its ids compares the missing data as empty.
    const auto dataAt = [](const TFrameDataState& AState, size_t AIndex) -> const TFrameData* {
        return AIndex < AState.FData.size() ? AState.FData[AIndex].get() : nullptr;
    };
    for (size_t i = 0; i < FFrameIds.size(); ++i) {
        const TFrameData* mine = dataAt(*this, i);
        const TFrameData* theirs = dataAt(*AOther, i);
        // With data of its own, TFrameData::SameAs treats a null counterpart as empty; without,
        // the counterpart must be null or empty.
        if (mine ? !mine->SameAs(theirs) : !(theirs == nullptr || theirs->IsEmpty())) return false;
    }
    return true;
}

TFrameData* TFrameDataState::DataOf(int32_t AFrameId)
{
    // Shares the const lookup; the cast is sound because this object is not const.
    return const_cast<TFrameData*>(static_cast<const TFrameDataState*>(this)->DataOf(AFrameId));
}

const TFrameData* TFrameDataState::DataOf(int32_t AFrameId) const
{
    const auto it = std::find(FFrameIds.begin(), FFrameIds.end(), AFrameId);
    const size_t index = static_cast<size_t>(it - FFrameIds.begin());
    // A missing id, or a captured id without a data entry, yields null; with a repeated id the
    // first wins.
    return it == FFrameIds.end() || index >= FData.size() ? nullptr : FData[index].get();
}

int64_t TFrameDataState::MemorySize() const
{
    // Rough bytes: 64 plus 64 per type, 32 per data slot (null ones too), 48 per box, point or
    // event. Example: 2 types, 3 frames, one holding 2 boxes and an event: 64 + 128 + 96 + 144 =
    // 432.
    int64_t size = 64 + 64 * static_cast<int64_t>(FTypes.Count());
    for (const auto& data : FData) {
        size += 32;
        if (data)
            size += 48 * static_cast<int64_t>(data->Boxes().size() + data->Points().size() + data->Events().size());
    }
    return size;
}

} // namespace qm
