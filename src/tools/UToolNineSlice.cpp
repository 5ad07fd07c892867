/*
 * Edits the nine-slice of the sheet cell under the pointer, or cell -1 when the document is not a
 * sheet, through tool options and by dragging its cut lines. SyncOptions copies the selected
 * cell's slice (FOptionCell) into the options under the FSyncing guard, and OptionChanged turns a
 * user's edit into one undo command. A press on a cell without a slice creates one in thirds; on a
 * cell with one it picks the nearest cut and starts a drag that writes previews straight into the
 * document, always from the FBefore snapshot. PointerUp restores FBefore and executes the result
 * as one command, while Escape, Cancel or a document switch restore FBefore without one.
 */
#include "tools/UToolNineSlice.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tools/UNineSliceOps.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// Distance of pixel AValue to the border line between pixels ALine - 1 and ALine.
int32_t LineDistance(int32_t AValue, int32_t ALine)
{
    return std::min(std::abs(AValue - ALine), std::abs(AValue - ALine + 1));
}

std::vector<std::string> ModeChoices() { return {TrNoop("Allunga"), TrNoop("Ripeti"), TrNoop("Adatta")}; }

} // namespace

TNineSliceTool::TNineSliceTool(TToolContext& AContext) : TToolBase(AContext, "nine-slice", TrNoop("Nine-slice"))
{
    FEnabled = AddOption(TToolOption::CreateToggle("enabled", TrNoop("Attivo"), false));
    FLeft = AddOption(TToolOption::CreateNumber("left", TrNoop("Sinistra"), 0, 4096, 0));
    FTop = AddOption(TToolOption::CreateNumber("top", TrNoop("Sopra"), 0, 4096, 0));
    FRight = AddOption(TToolOption::CreateNumber("right", TrNoop("Destra"), 0, 4096, 0));
    FBottom = AddOption(TToolOption::CreateNumber("bottom", TrNoop("Sotto"), 0, 4096, 0));
    FHorizontal = AddOption(TToolOption::CreateChoice("horizontal", TrNoop("Orizzontale"), ModeChoices(), 0));
    FVertical = AddOption(TToolOption::CreateChoice("vertical", TrNoop("Verticale"), ModeChoices(), 0));
    // Every option reports to the same handler, which tells them apart by pointer.
    for (const auto& option : GetOptions()) option->SetOnChange([this](TToolOption& AOption) { OptionChanged(AOption); });
}

// Drops the context subscription a drag may have left.
TNineSliceTool::~TNineSliceTool() { FContext.Unsubscribe(this); }

int32_t TNineSliceTool::ValidCell(int32_t ACell) const
{
    const TSpriteDocument* document = FContext.Document();
    if (!document || !document->Sheet().IsSheet()) return -1;
    // An out-of-range cell falls back to cell 0 rather than being clamped; e.g. with 6 cells, 9
    // becomes 0.
    if (ACell < 0 || ACell >= document->Sheet().Count()) return 0;
    return ACell;
}

void TNineSliceTool::SelectCell(int32_t ACell)
{
    const int32_t cell = ValidCell(ACell);
    if (cell == FOptionCell) return;
    FOptionCell = cell;
    SyncOptions();
    FContext.OptionsChanged();
}

void TNineSliceTool::ShowSliceStatus(const TNineSlice& ASlice)
{
    FContext.ShowStatus(TranslateFmt("Nine-slice: sinistra %d, sopra %d, destra %d, sotto %d", ASlice.Left,
                                     ASlice.Top, ASlice.Right, ASlice.Bottom));
}

// Writes into whatever document is current; callers check InDragDocument, directly or through
// PointerMove, first.
void TNineSliceTool::RestoreBefore() { FContext.Document()->SetNineSlices(FBefore); }

bool TNineSliceTool::InDragDocument() const
{
    const TSpriteDocument* document = FContext.Document();
    return document && document->Identity() == FDragIdentity;
}

void TNineSliceTool::EndDrag()
{
    FDown = false;
    FDragDocument = nullptr;
    FDragIdentity = 0;
    FContext.Unsubscribe(this);
}

void TNineSliceTool::ContextEvent()
{
    if (!FDown || InDragDocument()) return;
    // The context raises its events as it switches documents, while the one it leaves exists.
    TSpriteDocument* left = FDragDocument;
    // EndDrag first clears FDown, so any context event raised by the restore returns at once; the
    // restore goes to the stored document, not the current one.
    EndDrag();
    left->SetNineSlices(FBefore);
}

void TNineSliceTool::Execute(const TNineSlices& ABefore, const TNineSlices& AAfter, const std::string& ADescription)
{
    FContext.ExecuteCommand(std::make_unique<TNineSliceCommand>(*FContext.Document(), ABefore, AAfter, ADescription));
}

void TNineSliceTool::SyncOptions()
{
    const TSpriteDocument* document = FContext.Document();
    if (!document) return;
    FOptionCell = ValidCell(FOptionCell);
    const int32_t index = IndexOfNineSlice(document->NineSlices(), FOptionCell);
    struct TSyncing {
        bool& Flag;
        // FSyncing stays true for the rest of the function, early return included, so the change
        // callbacks fired by the setters below are ignored by OptionChanged.
        explicit TSyncing(bool& AFlag) : Flag(AFlag) { Flag = true; }
        ~TSyncing() { Flag = false; }
    } syncing(FSyncing);
    // Without a slice only the toggle is updated; the other options keep their last values.
    FEnabled->SetAsBoolean(index >= 0);
    if (index < 0) return;
    const TNineSlice& slice = document->NineSlices()[static_cast<size_t>(index)];
    FLeft->SetValue(slice.Left);
    FTop->SetValue(slice.Top);
    FRight->SetValue(slice.Right);
    FBottom->SetValue(slice.Bottom);
    FHorizontal->SetValue(static_cast<int32_t>(slice.Horizontal));
    FVertical->SetValue(static_cast<int32_t>(slice.Vertical));
}

void TNineSliceTool::OptionChanged(TToolOption& AOption)
{
    const TSpriteDocument* document = FContext.Document();
    // Option edits are ignored while syncing, during a drag, or when the document allows no
    // nine-slice.
    if (FSyncing || FDown || !document || !document->AllowsNineSlice()) return;
    const int32_t cell = ValidCell(FOptionCell);
    const TRect rect = document->NineSliceRect(cell);
    const TNineSlices slices = document->NineSlices();
    const int32_t index = IndexOfNineSlice(slices, cell);

    if (&AOption == FEnabled) {
        // The toggle creates a slice in thirds or removes the existing one; a toggle matching the
        // current state does nothing.
        if (FEnabled->AsBoolean() && index < 0)
            Execute(slices, WithNineSlice(slices, TNineSlice::Thirds(cell, rect)), Translate("Nuovo nine-slice"));
        else if (!FEnabled->AsBoolean() && index >= 0)
            Execute(slices, WithoutNineSlice(slices, cell), Translate("Togli il nine-slice"));
        return;
    }
    if (index < 0) {
        // Values edited for a cell without a slice are thrown away by re-reading the document.
        SyncOptions();
        FContext.OptionsChanged();
        return;
    }
    const TNineSlice& current = slices[static_cast<size_t>(index)];
    TNineSlice candidate = current;
    candidate.Left = FLeft->Value();
    candidate.Top = FTop->Value();
    candidate.Right = FRight->Value();
    candidate.Bottom = FBottom->Value();
    candidate.Horizontal = static_cast<TNineSliceMode>(FHorizontal->Value());
    candidate.Vertical = static_cast<TNineSliceMode>(FVertical->Value());
    const TNineSlice result = candidate.Clamped(rect.Width(), rect.Height());
    // When clamping brings the edit back to the current slice, no command is made and the options
    // are re-read, showing the clamped values.
    if (result.SameAs(current)) {
        SyncOptions();
        FContext.OptionsChanged();
        return;
    }
    Execute(slices, WithNineSlice(slices, result), Translate("Modifica il nine-slice"));
    ShowSliceStatus(result);
}

void TNineSliceTool::PointerHover(const TToolPointer& P)
{
    const TSpriteDocument* document = FContext.Document();
    if (!document || !document->Sheet().IsSheet()) return;
    const int32_t cell = document->NineSliceCellAt(P.X, P.Y);
    // Negative results leave the selected cell unchanged.
    if (cell >= 0) SelectCell(cell);
}

TNineSliceCut TNineSliceTool::NearestCut(const TNineSlice& ASlice, const TRect& ARect, const TToolPointer& P)
{
    const std::array<std::pair<TNineSliceCut, int32_t>, 4> lines = {{
        {TNineSliceCut::Left, LineDistance(P.X, ARect.Left + ASlice.Left)},
        {TNineSliceCut::Right, LineDistance(P.X, ARect.Right - ASlice.Right)},
        {TNineSliceCut::Top, LineDistance(P.Y, ARect.Top + ASlice.Top)},
        {TNineSliceCut::Bottom, LineDistance(P.Y, ARect.Bottom - ASlice.Bottom)},
    }};
    auto best = lines[0];
    // Ties keep the earlier entry, so the order Left, Right, Top, Bottom decides; e.g. equal
    // distances to Left and Top pick Left.
    for (const auto& line : lines)
        if (line.second < best.second) best = line;
    return best.first;
}

void TNineSliceTool::PointerDown(const TToolPointer& P)
{
    TSpriteDocument* document = FContext.Document();
    if (FDown || !document || !document->AllowsNineSlice()) return;
    const int32_t cell = document->NineSliceCellAt(P.X, P.Y);
    // A cell of -2 ends the press; any other cell must also contain the pointer.
    if (cell == -2) return;
    const TRect rect = document->NineSliceRect(cell);
    if (!rect.Contains(P.X, P.Y)) return;
    SelectCell(cell);
    const TNineSlices slices = document->NineSlices();
    const int32_t index = IndexOfNineSlice(slices, cell);

    if (P.Button == TPointerButton::Secondary) {
        if (index >= 0) Execute(slices, WithoutNineSlice(slices, cell), Translate("Togli il nine-slice"));
        return;
    }
    if (index < 0) {
        const TNineSlice thirds = TNineSlice::Thirds(cell, rect);
        Execute(slices, WithNineSlice(slices, thirds), Translate("Nuovo nine-slice"));
        ShowSliceStatus(thirds);
        return;
    }
    FCut = NearestCut(slices[static_cast<size_t>(index)], rect, P);
    FCell = cell;
    FBefore = slices;
    FDragDocument = document;
    FDragIdentity = document->Identity();
    FDown = true;
    // The subscription lets a document switch during the drag restore the snapshot.
    FContext.Subscribe(this, [this](TToolContext&, const TToolContextEvent&) { ContextEvent(); });
    // Moves the chosen cut to the press pixel at once.
    PointerMove(P);
}

void TNineSliceTool::PointerMove(const TToolPointer& P)
{
    if (!FDown) return;
    TSpriteDocument* document = FContext.Document();
    // The preview lives in the document the drag began in; after a switch there is nothing to
    // show here (the switch took the preview back).
    if (!InDragDocument()) {
        EndDrag();
        return;
    }
    const int32_t index = IndexOfNineSlice(FBefore, FCell);
    if (index < 0) return;
    const TRect rect = document->NineSliceRect(FCell);
    const int32_t w = rect.Width();
    const int32_t h = rect.Height();
    TNineSlice slice = FBefore[static_cast<size_t>(index)];
    switch (FCut) {
    case TNineSliceCut::Left: slice.Left = std::clamp(P.X - rect.Left, 0, w - 1); break;
    case TNineSliceCut::Top: slice.Top = std::clamp(P.Y - rect.Top, 0, h - 1); break;
    // Right counts the pixels after the pointer; e.g. rect Right 16, pointer X 12 gives 3, a line
    // between pixels 12 and 13.
    case TNineSliceCut::Right: slice.Right = std::clamp(rect.Right - P.X - 1, 0, w - 1); break;
    case TNineSliceCut::Bottom: slice.Bottom = std::clamp(rect.Bottom - P.Y - 1, 0, h - 1); break;
    case TNineSliceCut::None: break;
    }
    // Clamped(w, h) then fits the whole slice to the cell size.
    slice = slice.Clamped(w, h);
    // Each preview is built from FBefore, so it replaces the previous one instead of adding to it.
    document->SetNineSlices(WithNineSlice(FBefore, slice));
    ShowSliceStatus(slice);
}

void TNineSliceTool::PointerUp(const TToolPointer& P)
{
    if (!FDown) return;
    PointerMove(P);
    // The final move may have ended the drag after a document switch; then there is nothing to
    // commit.
    if (!FDown) return;
    EndDrag();
    const TNineSlices result = FContext.Document()->NineSlices();
    // The snapshot is put back before executing, so the command itself moves the document from
    // FBefore to the result and its undo returns to FBefore; an unchanged result makes no command.
    RestoreBefore();
    if (!SameNineSlices(result, FBefore)) Execute(FBefore, result, Translate("Sposta il taglio"));
}

bool TNineSliceTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    if (AKey != ToolKeys::Escape || !FDown) return false;
    Cancel();
    return true;
}

void TNineSliceTool::Cancel()
{
    // The snapshot is restored only into the document the drag began in.
    if (FDown && InDragDocument()) RestoreBefore();
    EndDrag();
    TToolBase::Cancel();
}

} // namespace qm
