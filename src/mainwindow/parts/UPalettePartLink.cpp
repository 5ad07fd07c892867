// The link between a document's palette and a GIMP palette file: linking and unlinking, taking
// the file's colours when it changed on disk, writing the palette back on save, and keeping
// other tabs linked to the same file in step.

#include "mainwindow/parts/UPalettePart.h"

#include "files/UFileCommands.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPalette.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "operations/UEditingCommandRules.h"
#include "operations/UPaletteFiles.h"
#include "operations/UPaletteLink.h"
#include "operations/UPaletteOps.h"
#include "shell/UTheme.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormChoice.h"
#include "tools/UToolContext.h"
#include "views/UPixelIcon.h"
#include "views/USidePanel.h"
#include "views/core/UDocumentSession.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

#include <filesystem>

namespace qm {

namespace fs = std::filesystem;

namespace {

// Gives only the last part of the path, so "art/skin.gpl" shows as "skin.gpl" in the link row and
// in messages.
std::string FileNameOf(const std::string& APath) { return fs::path(APath).filename().string(); }

// One palette file, however its path is spelt (a link on the way included).
bool SamePath(const std::string& AFirst, const std::string& ASecond)
{
    // Lets SyncOtherLinkedSessions find tabs linked to the same file even when their stored link
    // paths are written differently.
    return ResolvedPath(AFirst) == ResolvedPath(ASecond);
}

} // namespace

// Shows the link row only while the palette is linked. It recolours the link button's icon and
// enables the link-only actions to match. When the row is hidden, the label keeps its old text.
void TPalettePart::UpdateLinkRow()
{
    if (!FHost.Document() || !FLinkRow || !FLinkLabel) return;
    const TPalette& palette = FHost.Document()->Palette();
    const bool linked = palette.Linked();
    // The row's hidden state equals the link flag only when they disagree, for example hidden and
    // linked. So setVisible and the section's Realign run only when the state really changes.
    if (FLinkRow->isHidden() == linked) {
        FLinkRow->setVisible(linked);
        if (FPaletteSection) FPaletteSection->Realign();
    }
    const TThemeTokens tokens = FHost.Theme()->GetTokens();
    if (linked) {
        // The broken flag belongs to the active session, not to the palette, so with no active
        // session the label is never shown as broken.
        const bool broken = FHost.ActiveSession() && FHost.ActiveSession()->PaletteLinkBroken;
        const std::string name = FileNameOf(palette.LinkPath());
        FLinkLabel->setText(QString::fromStdString(broken ? name + " — " + Translate("interrotto") : name));
        FLinkLabel->setToolTip(QString::fromStdString(palette.LinkPath()));
        SetTextColor(FLinkLabel, broken ? tokens.Overlay.Warning : tokens.Colors.TextMuted);
    }
    // NewIconButton stores the button's TPixelIcon as a raw pointer in the "qmIcon" property, and
    // this reads it back to switch between the accent and the text colour.
    if (FLinkButton)
        if (auto* icon = static_cast<TPixelIcon*>(FLinkButton->property("qmIcon").value<void*>()))
            icon->SetColorRole(linked ? TIconColorRole::AccentFg : TIconColorRole::Text);
    for (QAction* action : FLinkActions) action->setEnabled(linked);
}

// Asks for a save-style target file, starting from the current link path or from a file name built
// from the palette's name. Cancelling gives an empty string and changes nothing.
void TPalettePart::ActLinkPalette()
{
    if (!FHost.Document()) return;
    const TPalette& palette = FHost.Document()->Palette();
    int filter = 0;
    const std::string chosen =
        ChooseSaveFileAs(FHost.DialogOwner(), Translate("GIMP (*.gpl)|*.gpl"), FHost.DefaultDialogFolder(),
                         palette.Linked() ? palette.LinkPath() : SafeFileNamePart(palette.Name()), false, filter,
                         Translate("Collega a un file di palette"));
    if (chosen.empty()) return;
    // replace_extension swaps any extension the user typed, so "colors.txt" and "colors" both
    // become "colors.gpl".
    LinkPaletteFile(fs::path(chosen).replace_extension(".gpl").string());
    // The palette file may be new in the project folder.
    FHost.FilesWritten();
}

// There are three outcomes. A missing file gets the document's colours written and is then linked.
// An existing file with the same colours is linked without writing. A different file leads to a
// question: take the file's colours, or overwrite the file. After any successful link, the file's
// stamp is recorded as in step and the other tabs linked to this path are checked.
void TPalettePart::LinkPaletteFile(const std::string& APath)
{
    auto ops = PaletteOps();
    if (!ops || !FHost.ActiveSession()) return;
    FHost.PrepareCommand();
    const std::string name = FileNameOf(APath);
    const TPalette& palette = FHost.Document()->Palette();
    // Reads the document palette when called, not when defined. A write error is shown and gives
    // false, so the callers stop before any link command runs.
    const auto writeFile = [&] {
        try {
            WriteLinkedPalette(APath, palette);
            return true;
        } catch (const std::exception& e) {
            FHost.ShowError(Translate("Impossibile scrivere la palette collegata: ") + e.what());
            return false;
        }
    };
    // The error_code form of exists gives false on failure, so a path that cannot be checked is
    // handled like a new file and written.
    std::error_code error;
    if (fs::exists(APath, error)) {
        std::unique_ptr<TPalette> fromFile;
        try {
            fromFile = LoadLinkedPalette(APath);
        } catch (const std::exception& e) {
            FHost.ShowError(Translate("Impossibile leggere la palette: ") + e.what());
            return;
        }
        // Equal contents need neither a question nor a write; the link is made with the document's
        // colours.
        const bool same = fromFile->SameContent(&palette);
        bool useFile = false;
        if (!same) {
            // The active document's identity is taken before the modal question. If StillActive
            // rejects it afterwards, the answer is not applied.
            const uint64_t identity = ActiveIdentity();
            const int choice = ShowChoice(
                FHost.DialogOwner(), FHost.Theme(), Translate("Collega a un file di palette"),
                TranslateFmt("Il file %s ha %s e la palette del documento %s. Quali colori valgono?", name,
                             TranslatePlural("%d colore", "%d colori", fromFile->Count()),
                             TranslatePlural("%d colore", "%d colori", palette.Count())),
                {Translate("Usa il file (i colori del documento diventano quelli del file)"),
                 Translate("Scrivi nel file (il file diventa la palette del documento)")},
                0, Translate("Collega"));
            // A negative choice means the dialog was dismissed, so nothing is linked.
            if (choice < 0 || !StillActive(identity)) return;
            useFile = choice == 0;
        }
        if (useFile) {
            std::string message;
            // The file's colours may not suit the document; LinkedPaletteFits then gives the
            // message to show, and the link is dropped.
            if (!LinkedPaletteFits(*FHost.Document(), *fromFile, message)) {
                FHost.ShowError(message);
                return;
            }
            // Passing the loaded palette makes the link command take the file's colours; nullptr
            // keeps the document's own.
            if (!FHost.RunPaletteCommand([&] { ops->LinkPalette(APath, fromFile.get()); })) return;
        } else {
            if (!same && !writeFile()) return;
            if (!FHost.RunPaletteCommand([&] { ops->LinkPalette(APath, nullptr); })) return;
        }
    } else {
        if (!writeFile()) return;
        if (!FHost.RunPaletteCommand([&] { ops->LinkPalette(APath, nullptr); })) return;
    }
    // The stamp is read after any write, so later checks see the file's current state as the one
    // this document knows.
    MarkPaletteInStep(*FHost.ActiveSession(), ReadFileStamp(APath));
    UpdatePaletteInfo();
    FHost.SetStatusMessage(TranslateFmt("Palette collegata a %s", name));
    // The count of tabs it brought in step is not used here.
    SyncOtherLinkedSessions(APath);
}

// The broken flag is cleared only when the unlink command ran. The info is refreshed either way,
// so the panel matches whatever state resulted.
void TPalettePart::ActUnlinkPalette()
{
    auto ops = PaletteOps();
    if (!ops || !FHost.Document()->Palette().Linked()) return;
    if (FHost.RunPaletteCommand([&] { ops->UnlinkPalette(); })) {
        if (FHost.ActiveSession()) FHost.ActiveSession()->PaletteLinkBroken = false;
        FHost.SetStatusMessage(Translate("Palette scollegata: il documento tiene la sua copia dei colori"));
    }
    UpdatePaletteInfo();
}

// Forces a check of the active tab. An empty notice means nothing was taken from the file, which
// the status then reports as already equal.
void TPalettePart::ActReloadPalette()
{
    if (!FHost.Document() || !FHost.Document()->Palette().Linked()) return;
    const std::string notice = CheckPaletteLink(FHost.ActiveSession(), false, true);
    FHost.SetStatusMessage(notice.empty() ? Translate("La palette è già uguale al file") : notice);
}

// Only choice 0 takes the file. The default, any other answer and a dismissed dialog (negative)
// all keep the document's colours.
TLinkConflictChoice TPalettePart::AskLinkConflict(TDocumentSession& ASession, const std::string& AFileName)
{
    // Without anyone to ask, both sides stay as they are.
    if (FHost.StartOptions().CaptureMode) return TLinkConflictChoice::KeepDocument;
    const int choice = ShowChoice(
        FHost.DialogOwner(), FHost.Theme(), Translate("Palette collegata"),
        TranslateFmt("Il file %s è cambiato sul disco, ma i colori di «%s» hanno modifiche che il file non ha. Quali colori valgono?",
                     AFileName, ASession.Title()),
        {Translate("Usa il file (i colori cambiati qui si perdono)"),
         Translate("Tieni i colori del documento (il file si aggiorna al salvataggio)")},
        1, Translate("Continua"));
    return choice == 0 ? TLinkConflictChoice::UseFile : TLinkConflictChoice::KeepDocument;
}

// Wraps CheckPaletteLinkOf with hooks that know how to apply the file's colours and how to ask the
// user. FCheckingLink makes a nested call, made while one check is still running (the conflict
// question is modal), return an empty notice instead of starting a second check.
std::string TPalettePart::CheckPaletteLink(TDocumentSession* ASession, bool ADirect, bool AForce)
{
    if (!ASession || FCheckingLink) return {};
    FCheckingLink = true;
    TLinkCheckHooks hooks;
    // The active tab reloads through the host's command runner. Any other tab gets a TPaletteOps
    // built on its own document and history, and an ESpriteError there reports failure instead of
    // escaping.
    hooks.TakeOver = [this, ASession](const TPalette& AFromFile) {
        const std::string description = Translate("Palette aggiornata dal file");
        if (ASession == FHost.ActiveSession()) {
            auto ops = PaletteOps();
            return ops && FHost.RunPaletteCommand([&] { ops->ReloadLinked(AFromFile, description); });
        }
        try {
            TPaletteOps(ASession->Document(), ASession->History()).ReloadLinked(AFromFile, description);
            return true;
        } catch (const ESpriteError&) {
            return false;
        }
    };
    hooks.AskConflict = [this, ASession](const std::string& AFileName) { return AskLinkConflict(*ASession, AFileName); };
    std::string notice;
    // The flag is reset before the exception is rethrown; otherwise every later check would return
    // empty at once.
    try {
        notice = CheckPaletteLinkOf(*ASession, ADirect, AForce, hooks);
    } catch (...) {
        FCheckingLink = false;
        throw;
    }
    FCheckingLink = false;
    // Only the active tab's palette is on screen, so only its info is refreshed.
    if (ASession == FHost.ActiveSession()) UpdatePaletteInfo();
    return notice;
}

// Checks, without forcing, every other tab linked to the same file, and counts those whose check
// gave a notice. For example, two such tabs with one changed give updated = 1 for
// LinkedTabsNotice.
std::string TPalettePart::SyncOtherLinkedSessions(const std::string& APath)
{
    int32_t updated = 0;
    for (const auto& session : FHost.Sessions()) {
        if (session.get() == FHost.ActiveSession()) continue;
        const TPalette& palette = session->Document().Palette();
        if (!palette.Linked() || !SamePath(palette.LinkPath(), APath)) continue;
        if (!CheckPaletteLink(session.get(), false, false).empty()) ++updated;
    }
    return LinkedTabsNotice(updated);
}

// Runs when the document is saved. It returns false only when the question is dismissed or the
// file's colours don't fit, which stops the save. Every other path, failed writes included,
// returns true so the document is still saved.
bool TPalettePart::SaveLinkedPalette()
{
    if (!FHost.ActiveSession() || !FHost.Document() || !FHost.Document()->Palette().Linked()) return true;
    const std::string path = FHost.Document()->Palette().LinkPath();
    const TPaletteFileStamp stamp = ReadFileStamp(path);
    std::unique_ptr<TPalette> fromFile;
    // A missing file and an unreadable one both leave fromFile null for DecideLinkSave.
    if (stamp.Exists) {
        try {
            fromFile = LoadLinkedPalette(path);
        } catch (const std::exception&) {
            fromFile.reset();  // an unreadable file is replaced by the document's colours
        }
    }
    const TLinkSaveStep step = DecideLinkSave(*FHost.ActiveSession(), stamp, fromFile.get());
    switch (step) {
    case TLinkSaveStep::Nothing: return true;
    // The file already holds the document's colours; only its new stamp is recorded.
    case TLinkSaveStep::InStep:
        MarkPaletteInStep(*FHost.ActiveSession(), stamp);
        UpdatePaletteInfo();
        return true;
    case TLinkSaveStep::Ask: {
        const int choice = ShowChoice(
            FHost.DialogOwner(), FHost.Theme(), Translate("Palette collegata"),
            TranslateFmt("Il file %s è cambiato dopo che questo documento l'ha letto, e anche i colori del documento sono diversi.",
                         FileNameOf(path)),
            {Translate("Sovrascrivi il file con la palette del documento"),
             Translate("Usa il file (i colori cambiati qui si perdono)"), Translate("Scollega il documento dal file")},
            0, Translate("Continua"), true);
        // Dismissing the question returns false and stops the save.
        if (choice < 0) return false;
        auto ops = PaletteOps();
        if (choice == 1) {
            std::string message;
            if (!LinkedPaletteFits(*FHost.Document(), *fromFile, message)) {
                FHost.ShowError(message);
                return false;
            }
            // The stamp is recorded only when the reload command ran, so a failed reload leaves
            // the link out of step.
            if (FHost.RunPaletteCommand([&] { ops->ReloadLinked(*fromFile, Translate("Palette aggiornata dal file")); }))
                MarkPaletteInStep(*FHost.ActiveSession(), stamp);
            UpdatePaletteInfo();
            return true;
        }
        if (choice == 2) {
            if (FHost.RunPaletteCommand([&] { ops->UnlinkPalette(); })) FHost.ActiveSession()->PaletteLinkBroken = false;
            UpdatePaletteInfo();
            return true;
        }
        // Choice 0 (overwrite) leaves the switch and goes on to the write below, through the same
        // open-tab and write steps as Write.
        break;
    }
    case TLinkSaveStep::Write:
    case TLinkSaveStep::Foreign: break;
    }
    // The file may have become one an open tab stands for (a project saved under its name): it
    // keeps its bytes, and the document is saved all the same.
    if (const std::string open = OpenTabFileAmong({path}, OpenTabFiles(FHost.Sessions())); !open.empty()) {
        FHost.ShowError(Translate("Impossibile scrivere la palette collegata: ") + OpenTabRefusalText(open));
        UpdatePaletteInfo();
        return true;
    }
    // A file that is not the palette the link last read or wrote is replaced only when the user
    // says so; kept by default (the user's answer), and the document is saved all the same.
    if (step == TLinkSaveStep::Foreign &&
        ShowChoice(FHost.DialogOwner(), FHost.Theme(), Translate("Palette collegata"),
                   TranslateFmt("Il file %s non è la palette che questo documento ha letto o scritto l'ultima volta: non si legge come palette, o è comparso mentre il collegamento era interrotto.",
                                FileNameOf(path)),
                   {Translate("Lascia il file com'è"), Translate("Sovrascrivi il file con la palette del documento")}, 0,
                   Translate("Continua")) != 1) {
        UpdatePaletteInfo();
        return true;
    }
    try {
        // The stamp is taken after the write so it describes the new bytes. A failed write records
        // no stamp, shows the error, and the save still goes on.
        WriteLinkedPalette(path, FHost.Document()->Palette());
        MarkPaletteInStep(*FHost.ActiveSession(), ReadFileStamp(path));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile scrivere la palette collegata: ") + e.what());
    }
    UpdatePaletteInfo();
    return true;
}

// Each time the window is activated, the active tab's link is checked without forcing; the status
// line changes only when something happened.
void TPalettePart::WindowActivated()
{
    if (const std::string notice = CheckPaletteLink(FHost.ActiveSession(), false, false); !notice.empty())
        FHost.SetStatusMessage(notice);
}

} // namespace qm
