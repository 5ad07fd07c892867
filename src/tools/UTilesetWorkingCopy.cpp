/*
 * Carries a tileset gesture from start to end. Restart clones the document's tileset into
 * FTileset, reusing FSpare's storage when there is one, and records the document's identity. Show
 * puts the copy on the context's preview. Finish turns it into a command through
 * MakeTilesetCommand or drops it, keeping what is left as the next spare. Stale and DropIfStale
 * compare the recorded identity with the context's current document.
 */
#include "tools/UTilesetWorkingCopy.h"

#include "model/USpriteDocument.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolContext.h"

namespace qm {

TTilesetWorkingCopy::~TTilesetWorkingCopy()
{
    // The preview is cleared only when it is this copy, so another one shown there is left alone.
    if (FTileset && FContext.PreviewTileset() == FTileset.get()) FContext.SetPreviewTileset(nullptr);
}

TTileset* TTilesetWorkingCopy::Restart()
{
    const TSpriteDocument* document = FContext.Document();
    if (FTileset && FContext.PreviewTileset() == FTileset.get()) FContext.SetPreviewTileset(nullptr);
    // A running copy is never committed here; it only becomes storage for the new one.
    if (FTileset) FSpare = std::move(FTileset);
    // Recorded even when no copy follows, so Stale still compares against the current document.
    FSource = document ? document->Identity() : 0;
    if (!document || !document->Tileset()) return nullptr;
    if (FSpare) {
        FSpare->Assign(*document->Tileset());
        FTileset = std::move(FSpare);
    } else {
        FTileset = document->Tileset()->Clone();
    }
    return FTileset.get();
}

bool TTilesetWorkingCopy::Stale() const
{
    const TSpriteDocument* document = FContext.Document();
    return FTileset && (!document || document->Identity() != FSource);
}

bool TTilesetWorkingCopy::DropIfStale()
{
    if (!Stale()) return false;
    Finish(false, {});
    return true;
}

void TTilesetWorkingCopy::Show() { FContext.SetPreviewTileset(FTileset.get()); }

void TTilesetWorkingCopy::Finish(bool ACommit, const std::string& ADescription)
{
    if (!FTileset) return;
    // FTileset is emptied first, so the object reads as having no gesture while the command runs.
    std::unique_ptr<TTileset> copy = std::move(FTileset);
    FContext.SetPreviewTileset(nullptr);
    TSpriteDocument* document = FContext.Document();
    // A document switched during the gesture must not receive another document's tileset.
    if (ACommit && document && document->Identity() == FSource && document->IsTileset()) {
        if (std::unique_ptr<ICommand> command = MakeTilesetCommand(*document, copy, ADescription))
            FContext.ExecuteCommand(std::move(command));
    }
    // A TTilesetCommand has taken the copy, leaving it null, and the spare with it; a map-cells
    // command or no command leaves it to be reused.
    FSpare = std::move(copy);
}

} // namespace qm
