#pragma once
// Game data carried by an animation besides its pixels: per frame, named boxes, points and
// events that refer to the document's data types by name (exact, case-sensitive), never by
// index. TFrameDataState captures the types and every frame's data at once for undo.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

enum class TFrameDataKind { Box, Point, Event };

// The stored texts "box", "point" and "event".
std::string FrameDataKindName(TFrameDataKind AKind);
// Exact, case-sensitive; AKind is left alone when the text is not a stored one.
bool TryParseFrameDataKind(std::string_view AText, TFrameDataKind& AKind);

struct TFrameDataType {
    std::string Name;  // unique and not blank within a document (the operations see to it)
    TFrameDataKind Kind = TFrameDataKind::Box;
    int32_t Color = 0;  // slot of SlotColors

    static TFrameDataType Create(std::string AName, TFrameDataKind AKind, int32_t AColor)
    {
        return {std::move(AName), AKind, AColor};
    }
    friend bool operator==(const TFrameDataType&, const TFrameDataType&) = default;
};

// Edges on the pixel-corner grid: the box covers Left..Right - 1 and Top..Bottom - 1.
struct TFrameBox {
    std::string TypeName;
    TRect Rect;

    static TFrameBox Create(std::string ATypeName, const TRect& ARect) { return {std::move(ATypeName), ARect}; }
    friend bool operator==(const TFrameBox&, const TFrameBox&) = default;
};

// On the pixel-corner grid, so a point may lie on the far edge of the canvas.
struct TFramePoint {
    std::string TypeName;
    TPoint Pos;

    static TFramePoint Create(std::string ATypeName, TPoint APos) { return {std::move(ATypeName), APos}; }
    friend bool operator==(const TFramePoint&, const TFramePoint&) = default;
};

enum class TFlipAxis { Horizontal, Vertical };

class TFrameDataTypes {
public:
    static std::unique_ptr<TFrameDataTypes> Create() { return std::make_unique<TFrameDataTypes>(); }

    // Null leaves the list empty.
    void Assign(const TFrameDataTypes* ASource);
    void Assign(const TFrameDataTypes& ASource) { Assign(&ASource); }
    std::unique_ptr<TFrameDataTypes> Clone() const;
    // False for null; order, names (exact), kinds and colours count.
    bool SameAs(const TFrameDataTypes* AOther) const;

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // Both throw std::out_of_range for an index outside the list.
    TFrameDataType GetItem(int32_t AIndex) const;
    void SetItem(int32_t AIndex, const TFrameDataType& AValue);
    void Clear() { FItems.clear(); }
    // The index of the appended type.
    int32_t Add(const TFrameDataType& AType);
    // An index outside the list is ignored.
    void Delete(int32_t AIndex);
    // First type of exactly that name (case-sensitive), -1 when none.
    int32_t IndexOf(std::string_view AName) const;
    // The lowest colour slot 0..7 no type uses, or Count mod 8 when all are taken.
    int32_t NextColor() const;

private:
    std::vector<TFrameDataType> FItems;
};

class TFrameData {
public:
    static std::unique_ptr<TFrameData> Create() { return std::make_unique<TFrameData>(); }

    // Null leaves the data empty.
    void Assign(const TFrameData* ASource);
    void Assign(const TFrameData& ASource) { Assign(&ASource); }
    std::unique_ptr<TFrameData> Clone() const;
    // Null counts as empty data. Order matters in all three lists.
    bool SameAs(const TFrameData* AOther) const;
    bool IsEmpty() const { return FBoxes.empty() && FPoints.empty() && FEvents.empty(); }
    void Clear();

    // Appends a box after swapping reversed edges; answers its index.
    int32_t AddBox(const std::string& ATypeName, const TRect& ARect);
    // The first point of that type; false with (0, 0) when there is none.
    bool TryGetPoint(std::string_view ATypeName, TPoint& APos) const;
    // Moves the type's first point, or appends one: a type keeps one point per frame.
    void SetPoint(const std::string& ATypeName, TPoint APos);
    void RemovePoint(std::string_view ATypeName);
    bool HasEvent(std::string_view ATypeName) const;
    // Adds the event unless present, or removes its first occurrence.
    void SetEvent(const std::string& ATypeName, bool APresent);

    // Moves every box and point; nothing is clipped.
    void Offset(int32_t DX, int32_t DY);
    // Clips boxes to the canvas, dropping those left empty, and drops points outside it; a
    // point on the far edge stays.
    void ClipTo(int32_t AWidth, int32_t AHeight);
    // Mirrors one axis on the pixel-corner grid; flipping twice restores the data.
    void Flip(TFlipAxis AAxis, int32_t AWidth, int32_t AHeight);
    void RenameType(std::string_view AOld, const std::string& ANew);
    // Removes every box and point of the type and its first event entry.
    void RemoveType(std::string_view ATypeName);

    // The lists, edited in place by the frame-data tool and the file codec.
    std::vector<TFrameBox>& Boxes() { return FBoxes; }
    const std::vector<TFrameBox>& Boxes() const { return FBoxes; }
    std::vector<TFramePoint>& Points() { return FPoints; }
    const std::vector<TFramePoint>& Points() const { return FPoints; }
    std::vector<std::string>& Events() { return FEvents; }
    const std::vector<std::string>& Events() const { return FEvents; }

private:
    std::vector<TFrameBox> FBoxes;
    std::vector<TFramePoint> FPoints;
    std::vector<std::string> FEvents;
};

// Undo capture of the types and of every frame's data. Data()[i] belongs to the frame whose
// identifier is FrameIds()[i]; at capture time i is also that frame's index.
class TFrameDataState {
public:
    static std::unique_ptr<TFrameDataState> Create() { return std::make_unique<TFrameDataState>(); }

    // False for null; ids and data compare position by position.
    bool SameAs(const TFrameDataState* AOther) const;
    // The data captured for that frame, owned by the state; null when the id is not captured.
    TFrameData* DataOf(int32_t AFrameId);
    const TFrameData* DataOf(int32_t AFrameId) const;
    // Undo cost estimate.
    int64_t MemorySize() const;

    TFrameDataTypes& Types() { return FTypes; }
    const TFrameDataTypes& Types() const { return FTypes; }
    std::vector<int32_t>& FrameIds() { return FFrameIds; }
    const std::vector<int32_t>& FrameIds() const { return FFrameIds; }
    std::vector<std::unique_ptr<TFrameData>>& Data() { return FData; }
    const std::vector<std::unique_ptr<TFrameData>>& Data() const { return FData; }

private:
    TFrameDataTypes FTypes;
    std::vector<int32_t> FFrameIds;
    std::vector<std::unique_ptr<TFrameData>> FData;
};

} // namespace qm
