/*
 * Implements the map brush pattern and the shared state of the map tools. A TMapPattern is a
 * row-major block of cells read with wrapping offsets, so stamping it repeats it across the map.
 * The context stores the brush, the selection and the pick rectangle, and notifies its subscribers
 * after every set. A stroke runs as BeginStroke, edits on Working() (optionally RestoreWorking and
 * UpdatePreview on each redraw), then EndStroke to commit or drop. FOriginalMap keeps the map as
 * the stroke began, and Announce compares it with the working map only inside the written cells to
 * find what the views must repaint.
 */
#include "tilemaps/UMapToolContext.h"

#include <algorithm>

#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// (size + v mod size) mod size, mod taking the dividend's sign: 0..size - 1.
int32_t Wrap(int32_t AValue, int32_t ASize) { return (ASize + AValue % ASize) % ASize; }

} // namespace

TMapPattern TMapPattern::Single(const TMapCell& ACell) { return {1, 1, {ACell}}; }

TMapPattern TMapPattern::FromMap(const TTileMap& AMap, const TRect& ARect)
{
    TMapPattern pattern;
    // An empty or inverted rectangle still gives a 1 × 1 pattern, holding the map cell at the
    // rectangle's top-left corner.
    pattern.Width = std::max(1, ARect.Width());
    pattern.Height = std::max(1, ARect.Height());
    // The member initializer leaves one empty cell in Cells, so it is cleared before the rows are
    // appended.
    pattern.Cells.clear();
    pattern.Cells.reserve(static_cast<size_t>(pattern.Width) * static_cast<size_t>(pattern.Height));
    for (int32_t y = 0; y < pattern.Height; ++y)
        for (int32_t x = 0; x < pattern.Width; ++x) pattern.Cells.push_back(AMap.GetCell(ARect.Left + x, ARect.Top + y));
    return pattern;
}

TMapCell TMapPattern::At(int32_t DX, int32_t DY) const
{
    if (Cells.empty() || Width < 1 || Height < 1) return TMapCell::Empty();
    // Width 3 and Height 2: At(-1, 0) reads row 0, column 2, which is index 2. At(4, 3) reads row
    // 1, column 1, which is index 4.
    const size_t index = static_cast<size_t>(Wrap(DY, Height)) * static_cast<size_t>(Width) + Wrap(DX, Width);
    // This guards against a Cells vector shorter than Width * Height.
    return index < Cells.size() ? Cells[index] : TMapCell::Empty();
}

std::vector<TMapCell> TMapPattern::NonEmpty() const
{
    std::vector<TMapCell> result;
    for (const TMapCell& cell : Cells)
        if (!cell.IsEmpty()) result.push_back(cell);
    return result;
}

TMapToolContext::TMapToolContext(TToolContext& AToolContext)
    : FToolContext(AToolContext), FBrush(TMapPattern::Single(TMapCell::Create(0, 0, 0))), FWorking(AToolContext)
{
}

TMapToolContext::~TMapToolContext() = default;

TSpriteDocument* TMapToolContext::Document() const { return FToolContext.Document(); }

void TMapToolContext::Subscribe(const void* AOwner, THandler AHandler)
{
    FHandlers.emplace_back(AOwner, std::move(AHandler));
}

void TMapToolContext::Unsubscribe(const void* AOwner)
{
    std::erase_if(FHandlers, [AOwner](const auto& AEntry) { return AEntry.first == AOwner; });
}

void TMapToolContext::Changed()
{
    // Iterates over a copy, so a handler that subscribes or unsubscribes while it runs does not
    // disturb the loop. A handler removed during the run still runs this time.
    const auto handlers = FHandlers;
    for (const auto& entry : handlers)
        if (entry.second) entry.second(*this);
}

void TMapToolContext::SetBrush(const TMapPattern& AValue)
{
    FBrush = AValue;
    Changed();
}

void TMapToolContext::SetSelection(const TRect& AValue)
{
    FSelection = AValue;
    Changed();
}

void TMapToolContext::SetPickRect(const TRect& AValue)
{
    FPickRect = AValue;
    Changed();
}

void TMapToolContext::RequestTool(const std::string& AId) const
{
    if (FOnRequestTool) FOnRequestTool(AId);
}

bool TMapToolContext::HasMap() const
{
    const TSpriteDocument* document = Document();
    return document && document->IsTileset();
}

int32_t TMapToolContext::TileWidth() const
{
    const TSpriteDocument* document = Document();
    // A zero or negative sheet cell size counts as 1, so CellAt and VertexAt never divide by zero.
    return document ? std::max(1, document->Sheet().CellWidth) : 1;
}

int32_t TMapToolContext::TileHeight() const
{
    const TSpriteDocument* document = Document();
    return document ? std::max(1, document->Sheet().CellHeight) : 1;
}

TPoint TMapToolContext::CellAt(const TToolPointer& P) const
{
    // The division is done in doubles before flooring, so positions left of or above the map are
    // not truncated toward cell 0.
    return {FloorInt(static_cast<double>(P.X) / TileWidth()), FloorInt(static_cast<double>(P.Y) / TileHeight())};
}

TPoint TMapToolContext::VertexAt(const TToolPointer& P) const
{
    // With 16-pixel tiles, x = 24 gives 1.5 and rounds to 2; x = 40 gives 2.5 and also rounds to
    // 2.
    return {RoundHalfEven(static_cast<double>(P.X) / TileWidth()), RoundHalfEven(static_cast<double>(P.Y) / TileHeight())};
}

const TTileMap* TMapToolContext::CurrentMap() const
{
    // During a stroke, readers see the uncommitted edits of the working copy.
    if (FWorking) return &FWorking.Get()->Map();
    return HasMap() ? &Document()->Tileset()->Map() : nullptr;
}

bool TMapToolContext::BeginStroke()
{
    // A stroke still open is dropped uncommitted first, so a new press never stacks on an old
    // stroke.
    EndStroke(false, {});
    if (!HasMap()) return false;
    ++FStrokeCount;
    TTileset* working = FWorking.Restart();
    if (!working) return false;
    // Copied into the last stroke's storage when there is one: new memory for a large map
    // costs more than the copy.
    if (FOriginalMap) FOriginalMap->Assign(working->Map());
    else FOriginalMap = working->Map().Clone();
    // From here the working map differs from the original only in the cells it has written,
    // so restoring and comparing cost what the stroke touched, not what the map holds.
    working->Map().ResetWritten();
    // Nothing of the new stroke has been shown yet, so the first Announce reports only the
    // stroke's own difference.
    FShownDifference = {};
    Announce(true, false, {});
    return true;
}

TTileMap* TMapToolContext::Working() const { return FWorking ? &FWorking.Get()->Map() : nullptr; }

void TMapToolContext::RestoreWorking()
{
    if (!FWorking || !FOriginalMap) return;
    TTileMap& map = FWorking.Get()->Map();
    // Only the area written since the last reset is copied back, and the reset starts the next
    // redraw with nothing written.
    map.CopyArea(*FOriginalMap, map.Written());
    map.ResetWritten();
}

void TMapToolContext::UpdatePreview()
{
    if (FWorking) Announce(true, false, {});
}

void TMapToolContext::EndStroke(bool ACommit, const std::string& ADescription)
{
    // This is a no-op outside a stroke, which is why BeginStroke can call it unconditionally.
    if (!FWorking) return;
    Announce(false, ACommit, ADescription);
}

void TMapToolContext::Announce(bool AShow, bool ACommit, const std::string& ADescription)
{
    // What differs from the original now, and what differed when the copy was last shown, may
    // look different from the last picture; comparing costs far less than painting the map.
    TMapCellChanges changes;
    TRect difference;
    // When the copy is taken off (AShow false), the difference stays empty, so ShownChange becomes
    // the last shown difference: the cells that revert. If columns 2..4 were shown and now 3..6
    // differ, the union 2..6 repaints the reverted column 2 and the new columns 5 and 6.
    if (AShow && FOriginalMap &&
        TMapCellChanges::BetweenWithin(*FOriginalMap, FWorking.Get()->Map(), FWorking.Get()->Map().Written(), changes))
        difference = changes.Area();
    FShownChange = FShownDifference.Union(difference);
    FShownDifference = difference;
    // The flag is true only while Show or Finish runs, so view handlers reacting to the preview
    // change can tell a map stroke caused it and read ShownChange.
    FAnnouncing = true;
    try {
        if (AShow) FWorking.Show();
        else FWorking.Finish(ACommit, ADescription);
    } catch (...) {
        // The flag is cleared before rethrowing, so an exception never leaves it set.
        FAnnouncing = false;
        throw;
    }
    FAnnouncing = false;
}

} // namespace qm
