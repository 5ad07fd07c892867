#pragma once
// When a document's palette linked to a GIMP palette file takes the file's colours, when it
// writes its own back, and what the user is told: the window-free half of the palette link.
// The window supplies the undoable take-over and the questions.

#include <functional>
#include <memory>
#include <string>

#include "model/UPalette.h"

namespace qm {

class TDocumentSession;

enum class TLinkConflictChoice { UseFile, KeepDocument };

struct TLinkCheckHooks {
    // Takes the file's palette over as one undoable step; false when it was refused.
    std::function<bool(const TPalette& AFromFile)> TakeOver;
    // Asked when the file changed on disk while the document has palette edits the file lacks
    // (AFileName without folder). Without a hook the file wins.
    std::function<TLinkConflictChoice(const std::string& AFileName)> AskConflict;
};

// Compares the session's linked file with the stamp it last read, takes changed colours over
// and returns the notice for the user (empty when there is nothing to say). ADirect replaces
// the palette without an undo step (a document being opened); AForce re-reads even an
// unchanged file. A missing, unreadable or too short file keeps the document's colours and
// marks the link broken.
std::string CheckPaletteLinkOf(TDocumentSession& ASession, bool ADirect, bool AForce, const TLinkCheckHooks& AHooks);

// The document and its file agree as of AStamp: the link is sound.
void MarkPaletteInStep(TDocumentSession& ASession, const TPaletteFileStamp& AStamp);

// What saving a linked document does with the file.
enum class TLinkSaveStep {
    Nothing,     // not linked, or the file is gone: the file is not recreated by saving
    InStep,      // the file already holds the document's colours
    Ask,         // both the file and the document changed since they last agreed
    Write,       // the document's colours go into the file, which is as the link last left it
    Foreign,     // the file is not what the link last read or wrote: no palette can be read from
                 // it, or it is there again (another's) while the link was broken; asked first
};
// AFromFile is the file's palette, null when it could not be read.
TLinkSaveStep DecideLinkSave(const TDocumentSession& ASession, const TPaletteFileStamp& AStamp,
                             const TPalette* AFromFile);

} // namespace qm
