#pragma once
// The working copy through which the tileset tools edit a tileset during a gesture: a clone of
// the document's tileset that the canvas shows instead of the document's (the tool context's
// preview tileset) and that ends as one undo step, or is dropped.

#include <cstdint>
#include <memory>
#include <string>

#include "model/UTileset.h"

namespace qm {

class TSpriteDocument;
class TToolContext;

class TTilesetWorkingCopy {
public:
    // AContext must outlive the copy.
    explicit TTilesetWorkingCopy(TToolContext& AContext) : FContext(AContext) {}
    // Takes the copy off the context's preview when it is shown there.
    ~TTilesetWorkingCopy();
    TTilesetWorkingCopy(const TTilesetWorkingCopy&) = delete;
    TTilesetWorkingCopy& operator=(const TTilesetWorkingCopy&) = delete;

    // Null when no gesture runs.
    TTileset* Get() const { return FTileset.get(); }
    explicit operator bool() const { return FTileset != nullptr; }
    // True when a copy exists that was cloned from another document than the context's current
    // one (the user switched documents during the gesture).
    bool Stale() const;
    // Drops a stale copy (and its preview) without committing; true when it did.
    bool DropIfStale();

    // Drops any copy and clones the context document's tileset; null (and no copy) when the
    // context has no tileset document.
    TTileset* Restart();
    // Makes the copy the context's preview tileset (the canvas repaints on every call).
    void Show();
    // Lets go of the copy and clears the preview. With ACommit, a copy that differs from the
    // document's tileset becomes one command under ADescription (already translated; see
    // MakeTilesetCommand);
    // otherwise, or when the document is no longer the one the copy came from, it is dropped.
    void Finish(bool ACommit, const std::string& ADescription);

private:
    TToolContext& FContext;
    std::unique_ptr<TTileset> FTileset;
    // The last copy when no command took it: the next gesture copies into its storage, as a
    // fresh copy of a large map costs more in new memory than in copying.
    std::unique_ptr<TTileset> FSpare;
    // The identity of the document the copy was cloned from (0 for none): an address could be
    // taken again by a document made after the first one is gone.
    uint64_t FSource = 0;
};

} // namespace qm
