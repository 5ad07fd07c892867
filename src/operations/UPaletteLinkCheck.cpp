#include "operations/UPaletteLinkCheck.h"

#include <filesystem>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/UPaletteLink.h"
#include "operations/UPaletteOps.h"
#include "views/core/UDocumentSession.h"

namespace qm {

namespace {

std::string FileNameOf(const std::string& APath) { return std::filesystem::path(APath).filename().string(); }

// True when the document's colours moved away from those it last shared with the file.
bool HasOwnPaletteEdits(const TDocumentSession& ASession)
{
    return ASession.PaletteInStep && !ASession.PaletteInStep->SameContent(&ASession.Document().Palette());
}

// A link found broken leaves no colours shared with the file; the document's own are the last
// the file is known to have agreed with, so later edits are told apart from them and a file
// that comes back changed asks before it replaces them. A record already kept stays.
void KeepSharedColoursOfBrokenLink(TDocumentSession& ASession)
{
    ASession.PaletteLinkBroken = true;
    if (!ASession.PaletteInStep) ASession.PaletteInStep = ASession.Document().Palette().Clone();
}

} // namespace

void MarkPaletteInStep(TDocumentSession& ASession, const TPaletteFileStamp& AStamp)
{
    ASession.PaletteStamp = AStamp;
    ASession.PaletteLinkBroken = false;
    ASession.PaletteDeclined = TPaletteFileStamp{};
    ASession.PaletteInStep = ASession.Document().Palette().Clone();
}

std::string CheckPaletteLinkOf(TDocumentSession& ASession, bool ADirect, bool AForce, const TLinkCheckHooks& AHooks)
{
    TSpriteDocument& document = ASession.Document();
    const std::string path = document.Palette().LinkPath();
    if (path.empty()) {
        ASession.PaletteLinkBroken = false;
        return {};
    }
    const TPaletteFileStamp stamp = ReadFileStamp(path);
    if (!stamp.Exists) {
        std::string notice;
        if (!ASession.PaletteLinkBroken || ADirect || AForce)
            notice = TranslateFmt("File della palette collegata non trovato: %s (si usa la copia del documento)",
                                  FileNameOf(path));
        KeepSharedColoursOfBrokenLink(ASession);
        ASession.PaletteStamp = TPaletteFileStamp{};
        return notice;
    }
    if (!ADirect && !AForce && !ASession.PaletteLinkBroken && stamp.SameAs(ASession.PaletteStamp)) return {};
    // A change the user already chose not to take is not asked about again.
    if (!ADirect && !AForce && ASession.PaletteDeclined.Exists && stamp.SameAs(ASession.PaletteDeclined)) return {};

    const TPaletteFileStamp previous = ASession.PaletteStamp;
    ASession.PaletteStamp = stamp;
    std::unique_ptr<TPalette> fromFile;
    try {
        fromFile = LoadLinkedPalette(path);
    } catch (const std::exception& e) {
        KeepSharedColoursOfBrokenLink(ASession);
        return TranslateFmt("Palette collegata non leggibile: %s", std::string(e.what()));
    }
    std::string message;
    if (!LinkedPaletteFits(document, *fromFile, message)) {
        KeepSharedColoursOfBrokenLink(ASession);
        return TranslateFmt("Palette collegata non usata: %s", message);
    }
    ASession.PaletteLinkBroken = false;
    if (fromFile->SameContent(&document.Palette())) {
        MarkPaletteInStep(ASession, stamp);
        return {};
    }
    if (ADirect) {
        document.Palette().Assign(*CloneWithLinkAndLock(document.Palette(), *fromFile));
        MarkPaletteInStep(ASession, stamp);
        return TranslateFmt("Palette aggiornata da %s", FileNameOf(path));
    }
    // Both sides changed: the user says which colours hold; neither is overwritten silently.
    if (!AForce && HasOwnPaletteEdits(ASession) && AHooks.AskConflict &&
        AHooks.AskConflict(FileNameOf(path)) == TLinkConflictChoice::KeepDocument) {
        ASession.PaletteStamp = previous;  // saving will ask again before the file is written
        ASession.PaletteDeclined = stamp;
        return TranslateFmt("Il file %s è cambiato: il documento tiene i suoi colori", FileNameOf(path));
    }
    if (!AHooks.TakeOver || !AHooks.TakeOver(*fromFile)) {
        ASession.PaletteStamp = previous;
        return {};
    }
    MarkPaletteInStep(ASession, stamp);
    return TranslateFmt("Palette aggiornata da %s", FileNameOf(path));
}

TLinkSaveStep DecideLinkSave(const TDocumentSession& ASession, const TPaletteFileStamp& AStamp,
                             const TPalette* AFromFile)
{
    if (!ASession.Document().Palette().Linked() || !AStamp.Exists) return TLinkSaveStep::Nothing;
    if (AFromFile && AFromFile->SameContent(&ASession.Document().Palette())) return TLinkSaveStep::InStep;
    // The link writes by itself only over the palette it last read or wrote: a file it cannot
    // read, or one found while the link was broken, is someone else's.
    if (!AFromFile || ASession.PaletteLinkBroken) return TLinkSaveStep::Foreign;
    return AStamp.SameAs(ASession.PaletteStamp) ? TLinkSaveStep::Write : TLinkSaveStep::Ask;
}

} // namespace qm
