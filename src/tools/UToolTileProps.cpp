#include "tools/UToolTileProps.h"

#include <algorithm>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// Choices of the "what" option.
enum class TCopyWhat { Probability, Data, Collisions, Animation, All };

} // namespace

TTilePropsTool::TTilePropsTool(TToolContext& AContext)
    : TToolBase(AContext, "tile-props", TrNoop("Pennello delle proprietà")),
      FWhat(AddOption(TToolOption::CreateChoice(
          "what", TrNoop("Copia"),
          {TrNoop("Probabilità"), TrNoop("Dati"), TrNoop("Collisioni"), TrNoop("Animazione"), TrNoop("Tutto")}, 4))),
      FWorking(AContext)
{
}

void TTilePropsTool::PointerDown(const TToolPointer& P)
{
    Finish(false);
    const TSpriteDocument* document = FContext.Document();
    if (!document || !document->IsTileset()) {
        FContext.ShowRefusal(Translate("Le proprietà delle tile si copiano nei documenti tileset"), [](const TToolContext& AContext) {
            return AContext.Document() && !AContext.Document()->IsTileset();
        });
        return;
    }
    const TSheetLayout& sheet = document->Sheet();
    if (P.Button == TPointerButton::Secondary) {
        TPoint cell;
        if (!sheet.CellAt(P.X, P.Y, cell.X, cell.Y)) return;
        FSource = cell;
        FContext.ShowStatus(TranslateFmt("Sorgente delle proprietà: tile %d, %d", cell.X, cell.Y));
        return;
    }
    // A source chosen before the sheet shrank may lie outside it now.
    if (FSource.X < 0 || FSource.Y < 0 || FSource.X >= sheet.Columns || FSource.Y >= sheet.Rows) {
        FContext.ShowStatus(Translate("Tasto destro su una tile per sceglierla come sorgente"));
        return;
    }
    FWorking.Restart();
    FDone.clear();
    ApplyAt(P);
}

void TTilePropsTool::PointerMove(const TToolPointer& P)
{
    if (FWorking) ApplyAt(P);
}

void TTilePropsTool::PointerUp(const TToolPointer&)
{
    // Copied frames that would hide cells the test map shows or that have properties of their
    // own are asked about as the tile panel's frame count asks; a no drops the whole drag.
    const std::string question = HiddenCellsQuestion();
    Finish(question.empty() || FContext.Ask(Translate("Frame dell'animazione"), question));
}

void TTilePropsTool::Cancel() { Finish(false); }

void TTilePropsTool::ApplyAt(const TToolPointer& P)
{
    const TSpriteDocument* document = FContext.Document();
    // A drag begun in another document ends here: its copy must not be shown over this one.
    if (FWorking.DropIfStale()) return;
    TTileset* tileset = FWorking.Get();
    if (!document || !document->IsTileset() || !tileset) return;
    const TSheetLayout& sheet = document->Sheet();
    TPoint cell;
    if (!sheet.CellAt(P.X, P.Y, cell.X, cell.Y)) return;
    if (cell == FSource || std::find(FDone.begin(), FDone.end(), cell) != FDone.end()) return;
    // A later frame of an animated tile (as the drag has left the animations so far) shows its
    // tile's picture: exports and the autotiler read no record there, so none is written.
    if (const TPoint owner = tileset->FrameOwner(cell.X, cell.Y); owner.X >= 0) {
        FContext.ShowStatus(TranslateFmt("La cella %d, %d è il frame %d della tile animata %d, %d: un frame non ha proprietà proprie",
                                         cell.X, cell.Y, cell.X - owner.X + 1, owner.X, owner.Y));
        return;
    }
    FDone.push_back(cell);

    // Read from the document, not the copy: an empty source resets the chosen properties.
    const TTileInfo defaults;
    const TTileInfo* found = document->Tileset()->Tile(FSource.X, FSource.Y);
    const TTileInfo& source = found ? *found : defaults;
    TTileInfo& target = tileset->EnsureTile(cell.X, cell.Y);

    const auto what = static_cast<TCopyWhat>(FWhat->Value());
    const bool all = what == TCopyWhat::All;
    if (all || what == TCopyWhat::Probability) target.Probability = source.Probability;
    if (all || what == TCopyWhat::Data) target.Data = source.Data;
    if (all || what == TCopyWhat::Collisions) target.Collisions = source.Collisions;
    if (all || what == TCopyWhat::Animation) {
        // The frames must not run past the sheet's right edge.
        const int32_t frames = std::min(source.Frames, sheet.Columns - cell.X);
        target.SetFrames(frames, 100);
        const int32_t count = std::min<int32_t>(target.Frames, static_cast<int32_t>(source.Durations.size()));
        std::copy_n(source.Durations.begin(), count, target.Durations.begin());
    }
    tileset->Compact();
    FWorking.Show();
}

std::string TTilePropsTool::HiddenCellsQuestion() const
{
    const TSpriteDocument* document = FContext.Document();
    const TTileset* working = FWorking.Get();
    if (!working || FWorking.Stale() || !document || !document->Tileset()) return {};
    const TTileset& before = *document->Tileset();
    std::vector<TFramesGrowth> growths;
    for (const TPoint& cell : FDone) {
        const TTileInfo* now = working->Tile(cell.X, cell.Y);
        const TTileInfo* was = before.Tile(cell.X, cell.Y);
        const int32_t frames = now ? now->Frames : 1;
        if (frames > (was ? was->Frames : 1)) growths.push_back({cell, frames});
    }
    return FramesSwallowQuestion(*document, growths);
}

void TTilePropsTool::Finish(bool ACommit) { FWorking.Finish(ACommit, Translate("Pennello delle proprietà")); }

} // namespace qm
