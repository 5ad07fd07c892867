/*
 * Edits the current frame's game data (boxes, points and events) through pointer gestures.
 * PointerDown needs a document that allows frame data, a valid current frame and a chosen type,
 * then picks the gesture by the type's kind: boxes are created, moved or resized, points are
 * placed or dragged, events toggle at once, and a secondary press deletes the point or box under
 * the pointer. Each gesture clones the frame's data into FWorking, shows it as the context's
 * preview and edits it on PointerMove. EndWorking clears the preview and, when committing, writes
 * the copy as one command into the frame found by FFrameId. Escape, Cancel, or the frame
 * vanishing, drop the copy without a command.
 */
#include "tools/UToolFrameData.h"

#include <algorithm>
#include <cstdlib>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tools/UFrameDataOps.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// Unlike std::clamp this stays defined when ALow > AHigh (a box already beyond the canvas):
// the high bound wins.
int32_t ClampSoft(int32_t AValue, int32_t ALow, int32_t AHigh) { return std::min(std::max(AValue, ALow), AHigh); }

// Zero counts as positive, so a Shift square with no offset on an axis grows right or down; e.g.
// dx 0, dy -3 gives side 3 and corner (anchor X + 3, anchor Y - 3).
int32_t SignOfHalfUp(int32_t AValue) { return AValue >= 0 ? 1 : -1; }

} // namespace

TFrameDataTool::TFrameDataTool(TToolContext& AContext) : TToolBase(AContext, "frame-data", TrNoop("Dati di gioco")) {}

TFrameDataTool::~TFrameDataTool()
{
    // Clears the preview only while it still points at this tool's copy, so a preview set by
    // someone else is left alone.
    if (FWorking && FContext.PreviewFrameData() == FWorking.get()) FContext.SetPreviewFrameData(nullptr);
}

std::vector<TToolKeyHint> TFrameDataTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Maiusc"), TrNoop("riquadro quadrato"))};
}

bool TFrameDataTool::CanEdit()
{
    const TSpriteDocument* document = FContext.Document();
    if (!document) return false;
    if (document->AllowsFrameData()) return true;
    // The lambda goes with the message and holds exactly while the current document still
    // disallows frame data.
    FContext.ShowRefusal(Translate("I fogli e i tileset non hanno dati di gioco dei frame"), [](const TToolContext& AContext) {
        return AContext.Document() && !AContext.Document()->AllowsFrameData();
    });
    return false;
}

bool TFrameDataTool::CurrentType(TFrameDataType& AType)
{
    // Assumes a document; PointerDown reaches here only after CanEdit succeeded.
    const TFrameDataTypes& types = FContext.Document()->FrameDataTypes();
    const int32_t index = FContext.FrameDataType();
    if (index >= 0 && index < types.Count()) {
        AType = types.GetItem(index);
        return true;
    }
    FContext.ShowRefusal(Translate("Crea prima un tipo di dato nel pannello Dati del frame"),
                         [](const TToolContext& AContext) { return AContext.FrameDataType() < 0; });
    return false;
}

TPoint TFrameDataTool::ClampToCanvas(const TToolPointer& P) const
{
    const TSpriteDocument* document = FContext.Document();
    // Needs a document of at least 1 x 1, since std::clamp requires its low bound not above its
    // high one.
    return {std::clamp(P.X, 0, document->Width() - 1), std::clamp(P.Y, 0, document->Height() - 1)};
}

int32_t TFrameDataTool::BoxAt(const TFrameData& AData, const TToolPointer& P)
{
    const auto& boxes = AData.Boxes();
    // Walks from the end so that, where boxes overlap, the one added last wins.
    for (size_t i = boxes.size(); i-- > 0;)
        if (boxes[i].Rect.Contains(P.X, P.Y)) return static_cast<int32_t>(i);
    return -1;
}

int32_t TFrameDataTool::PointAt(const TFrameData& AData, const TToolPointer& P)
{
    // |p - (x + 0.5)| <= 1 in half units: |2p - 2x - 1| <= 2.
    const auto near = [](int32_t APos, int32_t APixel) { return std::abs(2 * APos - 2 * APixel - 1) <= 2; };
    // Example: a point at X 5 matches pointer X 4 (|10 - 8 - 1| = 1) and X 5 (|10 - 10 - 1| = 1)
    // but not X 3 or X 6 (both give 3).
    const auto& points = AData.Points();
    for (size_t i = points.size(); i-- > 0;)
        if (near(points[i].Pos.X, P.X) && near(points[i].Pos.Y, P.Y)) return static_cast<int32_t>(i);
    return -1;
}

void TFrameDataTool::BeginWorking()
{
    const TSpriteFrame& frame = FContext.Document()->GetFrame(FContext.FrameIndex());
    // The clone is the tool's own copy; the frame id is kept so the commit finds the frame even
    // after frames were reordered.
    FWorking = frame.Data().Clone();
    FFrameId = frame.Id();
    FContext.SetPreviewFrameData(FWorking.get());
}

void TFrameDataTool::Commit(const TFrameData& AData, const std::string& ADescription)
{
    TSpriteDocument* document = FContext.Document();
    THistory* history = FContext.History();
    if (!document || !history) return;
    // The frame the data was copied from, wherever it is now; gone means the gesture is lost.
    const int32_t frame = document->IndexOfFrameId(FFrameId);
    if (frame < 0) return;
    TFrameDataOps ops(*document, *history);
    // Replacing the frame's whole data with the copy makes every change of the gesture one undo
    // step; when no command comes back, nothing is executed.
    auto command = ops.BuildCommand(ADescription, [&](TFrameDataState& AState) {
        AState.Data()[static_cast<size_t>(frame)]->Assign(AData);
    });
    if (command) FContext.ExecuteCommand(std::move(command));
}

void TFrameDataTool::EndWorking(bool ACommit, const std::string& ADescription)
{
    // Reset first, so the tool is idle even when no copy exists.
    FMode = TFrameDataMode::Idle;
    if (!FWorking) return;
    // The copy is moved out before the preview is cleared, so FWorking is already empty during the
    // notifications, while the local pointer keeps the data alive until Commit has used it.
    const std::unique_ptr<TFrameData> data = std::move(FWorking);
    FContext.SetPreviewFrameData(nullptr);
    if (ACommit) Commit(*data, ADescription);
}

void TFrameDataTool::PointerDown(const TToolPointer& P)
{
    // A press during a running gesture is ignored.
    if (FMode != TFrameDataMode::Idle || !CanEdit()) return;
    const TSpriteDocument* document = FContext.Document();
    if (FContext.FrameIndex() < 0 || FContext.FrameIndex() >= document->FrameCount()) return;
    if (P.Button == TPointerButton::Secondary) {
        DeleteAt(P);
        return;
    }
    TFrameDataType type;
    if (!CurrentType(type)) return;
    FTypeName = type.Name;
    // FStart is the clamped press pixel: the first corner of a new box and the origin that a move
    // offsets from.
    FStart = ClampToCanvas(P);
    switch (type.Kind) {
    case TFrameDataKind::Box: PressBox(P, type); break;
    case TFrameDataKind::Point: PressPoint(P, type); break;
    case TFrameDataKind::Event: PressEvent(type); break;
    }
}

void TFrameDataTool::DeleteAt(const TToolPointer& P)
{
    const TFrameData& data = FContext.Document()->GetFrame(FContext.FrameIndex()).Data();
    // Points first: a point lying on a box is what the user aims at.
    if (const int32_t point = PointAt(data, P); point >= 0) {
        BeginWorking();
        FWorking->Points().erase(FWorking->Points().begin() + point);
        FContext.SetDataSelection(TFrameDataRef::None());
        // Deletion is one step: copy, erase, commit. The selection is dropped because erasing
        // shifts the later indices.
        EndWorking(true, Translate("Elimina il punto"));
    } else if (const int32_t box = BoxAt(data, P); box >= 0) {
        BeginWorking();
        FWorking->Boxes().erase(FWorking->Boxes().begin() + box);
        FContext.SetDataSelection(TFrameDataRef::None());
        EndWorking(true, Translate("Elimina il rettangolo"));
    }
}

void TFrameDataTool::PressBox(const TToolPointer& P, const TFrameDataType& AType)
{
    BeginWorking();
    // BoxAt ignores type names, so a press on a box of any type moves or resizes it.
    FIndex = BoxAt(*FWorking, P);
    if (FIndex < 0) {
        FMode = TFrameDataMode::Creating;
        FAnchor = FStart;
        // A new box starts as the 1 x 1 box at the press pixel, with the anchor on that same
        // pixel.
        FIndex = FWorking->AddBox(AType.Name, TRect::FromSize(FStart.X, FStart.Y, 1, 1));
        FContext.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, FIndex));
        FContext.SetPreviewFrameData(FWorking.get());
        return;
    }
    const TRect r = FWorking->Boxes()[static_cast<size_t>(FIndex)].Rect;
    FOriginal = r;
    FContext.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, FIndex));
    // Right and Bottom are exclusive, so Right - 1 and Bottom - 1 are the last pixels. A press
    // counts as a corner only on both an edge column and an edge row; boxes narrower or shorter
    // than 2 are only moved.
    const bool onColumn = P.X == r.Left || P.X == r.Right - 1;
    const bool onRow = P.Y == r.Top || P.Y == r.Bottom - 1;
    if (onColumn && onRow && r.Width() >= 2 && r.Height() >= 2) {
        FMode = TFrameDataMode::Resizing;
        // Anchor is the opposite corner; e.g. rect Left 2, Top 3, Right 6, Bottom 8 pressed at (5,
        // 3) anchors at (2, 7).
        FAnchor = {P.X == r.Left ? r.Right - 1 : r.Left, P.Y == r.Top ? r.Bottom - 1 : r.Top};
    } else {
        FMode = TFrameDataMode::Moving;
    }
}

void TFrameDataTool::PressPoint(const TToolPointer& P, const TFrameDataType& AType)
{
    BeginWorking();
    FMode = TFrameDataMode::MovingPoint;
    FIndex = PointAt(*FWorking, P);
    if (FIndex < 0) {
        // After SetPoint the index is found by searching from the end for a point with this type
        // name; if none is found FIndex stays -1 and moves change nothing.
        FWorking->SetPoint(AType.Name, FStart);
        const auto& points = FWorking->Points();
        for (size_t i = points.size(); i-- > 0;)
            if (points[i].TypeName == AType.Name) {
                FIndex = static_cast<int32_t>(i);
                break;
            }
    }
    FContext.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Point, FIndex));
    // Moves the point to the clamped press pixel at once and refreshes the preview.
    PointerMove(P);
}

void TFrameDataTool::PressEvent(const TFrameDataType& AType)
{
    BeginWorking();
    // The new state: true when the event was absent, so each press toggles it.
    const bool present = !FWorking->HasEvent(AType.Name);
    FWorking->SetEvent(AType.Name, present);
    EndWorking(true, present ? Translate("Aggiungi l'evento") : Translate("Togli l'evento"));
}

void TFrameDataTool::PointerMove(const TToolPointer& P)
{
    if (!FWorking || FMode == TFrameDataMode::Idle || !FContext.Document()) return;
    // The frame the copy came from is gone (deleted, or another document is shown): the
    // gesture is lost, and its copy must not stay on show over what is there now.
    if (FContext.Document()->IndexOfFrameId(FFrameId) < 0) {
        EndWorking(false);
        return;
    }
    TPoint c = ClampToCanvas(P);
    switch (FMode) {
    case TFrameDataMode::Creating:
    case TFrameDataMode::Resizing: {
        // Shift squares only a new box, not a resize.
        if (FMode == TFrameDataMode::Creating && P.Modifiers.Contains(TToolModifier::Shift)) {
            const int32_t dx = c.X - FAnchor.X;
            const int32_t dy = c.Y - FAnchor.Y;
            const int32_t side = std::max(std::abs(dx), std::abs(dy));
            // Example: anchor (10, 10), pointer (14, 12): side 4, corner (14, 14), then clamped to
            // the canvas, so near an edge the square can be cut short.
            const TToolPointer squared{FAnchor.X + side * SignOfHalfUp(dx), FAnchor.Y + side * SignOfHalfUp(dy),
                                       P.Button, P.Modifiers};
            c = ClampToCanvas(squared);
        }
        auto& boxes = FWorking->Boxes();
        if (FIndex < 0 || FIndex >= static_cast<int32_t>(boxes.size())) return;
        // Both pixels are included; e.g. anchor (10, 10) and pointer (7, 12) give Left 7, Top 10,
        // Right 11, Bottom 13, a 4 x 3 box.
        boxes[static_cast<size_t>(FIndex)].Rect = {std::min(FAnchor.X, c.X), std::min(FAnchor.Y, c.Y),
                                                   std::max(FAnchor.X, c.X) + 1, std::max(FAnchor.Y, c.Y) + 1};
        break;
    }
    case TFrameDataMode::Moving: {
        auto& boxes = FWorking->Boxes();
        if (FIndex < 0 || FIndex >= static_cast<int32_t>(boxes.size())) return;
        const TSpriteDocument* document = FContext.Document();
        // The offset is measured from the press and limited so the box stays on the canvas; e.g.
        // width 32, box Left 4, Right 10, dragged by -9 gives dx -4.
        const int32_t dx = ClampSoft(c.X - FStart.X, -FOriginal.Left, document->Width() - FOriginal.Right);
        const int32_t dy = ClampSoft(c.Y - FStart.Y, -FOriginal.Top, document->Height() - FOriginal.Bottom);
        boxes[static_cast<size_t>(FIndex)].Rect = FOriginal.Offset(dx, dy);
        break;
    }
    case TFrameDataMode::MovingPoint: {
        auto& points = FWorking->Points();
        if (FIndex < 0 || FIndex >= static_cast<int32_t>(points.size())) return;
        points[static_cast<size_t>(FIndex)].Pos = c;
        break;
    }
    case TFrameDataMode::Idle: return;
    }
    // Re-sets the preview so listeners redraw the edited copy.
    FContext.SetPreviewFrameData(FWorking.get());
}

void TFrameDataTool::PointerUp(const TToolPointer&)
{
    switch (FMode) {
    // Each finished gesture commits with a description of its kind; an idle tool does nothing.
    case TFrameDataMode::Creating: EndWorking(true, Translate("Nuovo rettangolo")); break;
    case TFrameDataMode::Moving: EndWorking(true, Translate("Sposta il rettangolo")); break;
    case TFrameDataMode::Resizing: EndWorking(true, Translate("Ridimensiona il rettangolo")); break;
    case TFrameDataMode::MovingPoint: EndWorking(true, Translate("Sposta il punto")); break;
    case TFrameDataMode::Idle: break;
    }
}

bool TFrameDataTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    // Returns true only when Escape dropped a running gesture, telling the caller the key was
    // used.
    if (AKey != ToolKeys::Escape || FMode == TFrameDataMode::Idle) return false;
    EndWorking(false);
    return true;
}

void TFrameDataTool::Cancel() { EndWorking(false); }

} // namespace qm
