#pragma once
// The state the map tools share on top of the pixel tools' TToolContext: the map brush, the map
// selection and the picker's rectangle, with a change notification, and the map stroke. A
// stroke edits a working copy of the document's tileset, which the views show through the tool
// context's preview tileset, and ends as one undo step holding the cells it changed, or is
// dropped. Belongs to the user-interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UTileMap.h"
#include "tools/UTilesetWorkingCopy.h"
#include "tools/UToolTypes.h"

namespace qm {

class TSpriteDocument;
class TTileset;
class TToolContext;

// A block of map cells that repeats when stamped: the map brush.
struct TMapPattern {
    int32_t Width = 1;
    int32_t Height = 1;
    std::vector<TMapCell> Cells{TMapCell::Empty()};  // row-major, Width * Height

    static TMapPattern Single(const TMapCell& ACell);
    // ARect's size (each side at least 1) of the map's cells from its top-left corner; cells
    // outside the map are empty.
    static TMapPattern FromMap(const TTileMap& AMap, const TRect& ARect);
    bool IsEmpty() const { return Cells.empty(); }
    // The cell at an offset, the pattern repeating in both directions; (-1, 0) is the last
    // column of the first row. Empty for an empty pattern.
    TMapCell At(int32_t DX, int32_t DY) const;
    // The non-empty cells in row-major order.
    std::vector<TMapCell> NonEmpty() const;
    bool SameAs(const TMapPattern& AOther) const
    {
        return Width == AOther.Width && Height == AOther.Height && Cells == AOther.Cells;
    }
};

class TMapToolContext {
public:
    using THandler = std::function<void(TMapToolContext& ASender)>;
    using TRequestTool = std::function<void(const std::string& AId)>;

    // AToolContext is not owned and must outlive the map context.
    explicit TMapToolContext(TToolContext& AToolContext);
    // Takes an open stroke's copy off the preview without committing it.
    ~TMapToolContext();
    TMapToolContext(const TMapToolContext&) = delete;
    TMapToolContext& operator=(const TMapToolContext&) = delete;

    TToolContext& ToolContext() const { return FToolContext; }
    TSpriteDocument* Document() const;

    // Appends the handler under AOwner; the same owner may subscribe several times and each
    // entry runs. Unsubscribe removes every entry of the owner. Handlers run in subscription
    // order over a copy of the list.
    void Subscribe(const void* AOwner, THandler AHandler);
    void Unsubscribe(const void* AOwner);

    // The setters store the value and always notify, also when it is unchanged.
    const TMapPattern& Brush() const { return FBrush; }
    void SetBrush(const TMapPattern& AValue);
    // In map cells; an empty rectangle is no selection.
    const TRect& Selection() const { return FSelection; }
    void SetSelection(const TRect& AValue);
    const TRect& PickRect() const { return FPickRect; }
    void SetPickRect(const TRect& AValue);

    const TRequestTool& OnRequestTool() const { return FOnRequestTool; }
    void SetOnRequestTool(TRequestTool AValue) { FOnRequestTool = std::move(AValue); }
    void RequestTool(const std::string& AId) const;

    // A document that carries a tileset.
    bool HasMap() const;
    // The sheet's cell size, at least 1.
    int32_t TileWidth() const;
    int32_t TileHeight() const;
    // The cell under a position in document pixels (negative left of or above the map).
    TPoint CellAt(const TToolPointer& P) const;
    // The nearest cell corner, halves going to the even neighbour.
    TPoint VertexAt(const TToolPointer& P) const;
    // The working map during a stroke, else the document's map, else null.
    const TTileMap* CurrentMap() const;

    // Ends an open stroke without committing, then clones the document's tileset as the working
    // copy and shows it; false (and no stroke) without a tileset document.
    bool BeginStroke();
    TTileMap* Working() const;
    TTileset* WorkingTileset() const { return FWorking.Get(); }
    bool InStroke() const { return static_cast<bool>(FWorking); }
    // Back to the map as it was when the stroke began.
    void RestoreWorking();
    // Shows the working copy again, so the views repaint it.
    void UpdatePreview();
    // Clears the preview, then, with ACommit and a changed tileset, executes one
    // undo step under ADescription (already translated); otherwise drops the copy.
    void EndStroke(bool ACommit, const std::string& ADescription);
    // Strokes begun so far; the map tools mix it into their random choices.
    uint32_t StrokeCount() const { return FStrokeCount; }
    // While the stroke's copy is shown, taken off or shown again, the views hear of it as a
    // change of the tool context's preview; then this answers true and ShownChange names the
    // map cells that may look different since the last time (empty: none).
    bool AnnouncingPreview() const { return FAnnouncing; }
    const TRect& ShownChange() const { return FShownChange; }

private:
    void Changed();

    TToolContext& FToolContext;
    TMapPattern FBrush;
    TRect FSelection;
    TRect FPickRect;
    std::vector<std::pair<const void*, THandler>> FHandlers;
    TTilesetWorkingCopy FWorking;
    // Shows the working copy (AShow) or takes it off, announcing the cells that changed.
    void Announce(bool AShow, bool ACommit, const std::string& ADescription);

    std::unique_ptr<TTileMap> FOriginalMap;
    // The cells in which the working map differed from the original when it was last shown.
    TRect FShownDifference;
    bool FAnnouncing = false;
    TRect FShownChange;
    uint32_t FStrokeCount = 0;
    TRequestTool FOnRequestTool;
};

} // namespace qm
