// Palette commands: colours, groups, properties and lock; palette files, the library and the
// variants.

#include "mainwindow/UFormMain.h"

#include "algorithms/UPaletteMapping.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "operations/UPaletteFiles.h"
#include "operations/UPaletteLibrary.h"
#include "operations/UPalettePreset.h"
#include "operations/ui/UFormColorEdit.h"
#include "operations/ui/UFormPaletteProperties.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormChoice.h"
#include "tools/UToolContext.h"
#include "views/UPaletteGroupsView.h"

#include <QAction>
#include <QComboBox>

#include <filesystem>

namespace qm {

namespace {

// Each filter is a sequence of caption|pattern pairs. TrNoop only marks the text for translation,
// so Translate is applied where the filter is used, in whatever language is active at that moment.
constexpr const char* kImportFilter =
    TrNoop("Palette (*.gpl;*.hex;*.png)|*.gpl;*.hex;*.png|GIMP (*.gpl)|*.gpl|Hex (*.hex)|*.hex|Immagine PNG (*.png)|*.png");
constexpr const char* kExtractFilter = TrNoop("Immagine PNG (*.png)|*.png");
constexpr const char* kExportFilter = TrNoop("GIMP (*.gpl)|*.gpl|Hex (*.hex)|*.hex|Immagine PNG (*.png)|*.png");

// Callers read Linked() before running the command and pass it here, so the note describes the
// state the command replaced; when AWasLinked is false the text comes back unchanged.
std::string WithLinkNote(std::string AText, bool AWasLinked)
{
    if (AWasLinked) AText += " · " + Translate("la palette non è più collegata al file");
    return AText;
}

// The primary colour a colour command works on; 0 when none is chosen, and when ALockedText is
// given and the palette is locked (the text then goes to the status bar).
uint8_t ColorToChange(TFormMain& AForm, const char* ALockedText)
{
    // Valid colour indices run from 1 to Count(), and 0 stands for no colour. With 16 colours, a
    // primary of 17 returns 0, and so does a primary of 0. The context is read before the document
    // is checked.
    const uint8_t primary = AForm.Context()->PrimaryIndex();
    if (!AForm.Document() || primary == 0 || primary > AForm.Document()->Palette().Count()) return 0;
    // The lock is tested only after the range test, so a pick outside the palette returns 0
    // without showing the locked message.
    if (ALockedText && AForm.Document()->Palette().Locked()) {
        AForm.SetStatusMessage(Translate(ALockedText));
        return 0;
    }
    return primary;
}

} // namespace

void TFormMain::ActAddColor()
{
    auto ops = PaletteOps();
    if (!ops) return;
    const TPalette& palette = FDocument->Palette();
    // The lock is tested before the size limit, so a palette that is both locked and full reports
    // only the lock.
    if (palette.Locked()) {
        SetStatusMessage(Translate("La palette è bloccata: sbloccala per aggiungere colori"));
        return;
    }
    // A palette at its limit is refused. For example, with MaxColors() 32 and 32 entries, the
    // error names 32.
    if (palette.Count() >= palette.MaxColors()) {
        ShowError(TranslateFmt("La palette ha già %d colori, il suo limite. Il limite si cambia nelle proprietà della palette.",
                               palette.Count()));
        return;
    }
    const uint8_t primary = FContext->PrimaryIndex();
    // The dialog starts from the primary colour when that index is valid, otherwise from a value
    // with every channel at its maximum.
    const TAlphaColor start = primary != 0 && primary <= palette.Count() ? palette.GetColor(primary) : 0xFFFFFFFFu;
    TFormColorEdit dialog(this, FTheme, Translate("Aggiungi colore"), start, "", palette.ChannelBits());
    if (dialog.exec() != QDialog::Accepted) return;
    const TAlphaColor color = dialog.Color();
    const std::string name = dialog.EntryName();
    uint8_t added = 0;
    // The primary moves to the new entry only when the command succeeded; otherwise `added` is
    // never used.
    if (RunPaletteCommand([&] { added = ops->AddColor(color, name); })) FContext->SetPrimaryIndex(added);
}

void TFormMain::ActDuplicateColor()
{
    auto ops = PaletteOps();
    // No locked text is passed, so no locked-palette check or message happens here.
    const uint8_t primary = ColorToChange(*this, nullptr);
    if (!ops || primary == 0) return;
    uint8_t copy = 0;
    // The primary follows the copy only when the command succeeded.
    if (RunPaletteCommand([&] { copy = ops->DuplicateColor(primary); })) FContext->SetPrimaryIndex(copy);
}

void TFormMain::ActEditColor()
{
    auto ops = PaletteOps();
    const uint8_t primary = ColorToChange(*this, TrNoop("La palette è bloccata: sbloccala per modificare i colori"));
    if (!ops || primary == 0) return;
    const TPalette& palette = FDocument->Palette();
    const int32_t variant = palette.ActiveVariant();
    // ActiveVariant() is -1 for the base palette; only an index from 0 to VariantCount()-1 counts
    // as editing a variant.
    const bool inVariant = variant >= 0 && variant < palette.VariantCount();
    const std::string title = inVariant ? TranslateFmt("Modifica colore %d nella variante «%s»", static_cast<int32_t>(primary),
                                                       palette.GetVariantName(variant))
                                        : TranslateFmt("Modifica colore %d", static_cast<int32_t>(primary));
    // The dialog opens on the colour as it looks in the active variant, so the user edits what is
    // shown.
    const TAlphaColor start = inVariant ? palette.VariantColor(variant, primary) : palette.GetColor(primary);
    TFormColorEdit dialog(this, FTheme, title, start, palette.GetName(primary), palette.ChannelBits());
    if (dialog.exec() != QDialog::Accepted) return;
    const TAlphaColor color = dialog.Color();
    const std::string name = dialog.EntryName();
    // Both steps run inside a single RunPaletteCommand call, whose result is not used here.
    RunPaletteCommand([&] {
        if (!inVariant) {
            ops->SetColor(primary, color, name);
            return;
        }
        // The variant's colour and the entry's name (shared by every variant) are two steps.
        ops->SetVariantColor(variant, primary, color);
        ops->RenameColor(primary, name);
    });
}

void TFormMain::ActRenameColor()
{
    auto ops = PaletteOps();
    const uint8_t primary = ColorToChange(*this, nullptr);
    if (!ops || primary == 0) return;
    // The prompt is prefilled with the current name, and InputQuery returns one answer per prompt
    // in `answer`.
    std::vector<std::string> answer = {FDocument->Palette().GetName(primary)};
    if (!InputQuery(TranslateFmt("Rinomina colore %d", static_cast<int32_t>(primary)), {Translate("Nome")}, answer))
        return;
    // An empty answer is passed on as it is; no check for it is made here.
    RunPaletteCommand([&] { ops->RenameColor(primary, answer.front()); });
}

void TFormMain::ActRemoveColor()
{
    auto ops = PaletteOps();
    const uint8_t primary = ColorToChange(*this, TrNoop("La palette è bloccata: sbloccala per rimuovere colori"));
    if (!ops || primary == 0) return;
    const TPalette& palette = FDocument->Palette();
    uint8_t replacement = 0;
    // The replacement question is asked only when the index appears in the drawing. An unused
    // colour is removed with replacement 0.
    if (FDocument->UsedIndices()[primary]) {
        const uint8_t nearest = NearestOtherIndex(palette, primary);
        const int32_t index = primary;
        // When no other index exists (nearest is 0), the dialog offers only transparency, so
        // choice 0 then means transparent.
        const int choice =
            nearest != 0
                ? ShowChoice(this, FTheme, Translate("Rimuovi colore"),
                             TranslateFmt("Il colore %d è usato nel disegno. Cosa diventano i suoi pixel?", index),
                             {TranslateFmt("Il colore più vicino (%d)", static_cast<int32_t>(nearest)), Translate("Trasparenza")},
                             0, Translate("Rimuovi"))
                : ShowChoice(this, FTheme, Translate("Rimuovi colore"),
                             TranslateFmt("Il colore %d è usato nel disegno. I suoi pixel diventano trasparenti.", index),
                             {Translate("Trasparenza")}, 0, Translate("Rimuovi"));
        // A negative choice means the dialog was cancelled, and nothing is removed.
        if (choice < 0) return;
        // With nearest 5: choice 0 gives 5, and choice 1 gives 0, which is transparency. With
        // nearest 0, any choice gives 0.
        replacement = nearest != 0 && choice == 0 ? nearest : 0;
    }
    RunPaletteCommand([&] { ops->RemoveColor(primary, replacement); });
}

void TFormMain::ActNewGroup()
{
    auto ops = PaletteOps();
    if (!ops) return;
    // The members come from the primary and the secondary as first and last colour. An empty list
    // means the pair gave no group, and the status bar explains how to pick it.
    const std::vector<uint8_t> members = NewGroupMembers(FContext->PrimaryIndex(), FContext->SecondaryIndex());
    if (members.empty()) {
        SetStatusMessage(Translate("Scegli come primario e secondario il primo e l'ultimo colore del gruppo"));
        return;
    }
    // The suggested name numbers the group after the existing ones; with 3 groups it proposes
    // number 4.
    std::vector<std::string> answer = {TranslateFmt("Gruppo %d", FDocument->Palette().GroupCount() + 1)};
    if (!InputQuery(TranslateFmt("Nuovo gruppo: colori da %d a %d", static_cast<int32_t>(members.front()),
                                 static_cast<int32_t>(members.back())),
                    {Translate("Nome")}, answer))
        return;
    int32_t group = -1;
    // The new group is selected only when the command succeeded and the groups view exists.
    if (RunPaletteCommand([&] { group = ops->AddGroup(answer.front(), members); }) && FGroupsView)
        FGroupsView->SetSelectedGroup(group);
    // The group actions are refreshed whether or not the command succeeded, but not when the
    // prompt was cancelled.
    UpdateGroupActions();
}

void TFormMain::ActRenameGroup()
{
    auto ops = PaletteOps();
    // Without a groups view the group is -1, which ends the method silently below.
    const int32_t group = FGroupsView ? FGroupsView->GetSelectedGroup() : -1;
    // The index is checked against GroupCount() before GetGroup reads it.
    if (!ops || group < 0 || group >= FDocument->Palette().GroupCount()) return;
    std::vector<std::string> answer = {FDocument->Palette().GetGroup(group).Name};
    if (!InputQuery(Translate("Rinomina gruppo"), {Translate("Nome")}, answer)) return;
    RunPaletteCommand([&] { ops->RenameGroup(group, answer.front()); });
}

void TFormMain::ActSortGroup()
{
    auto ops = PaletteOps();
    const int32_t group = FGroupsView ? FGroupsView->GetSelectedGroup() : -1;
    // Without a selected group the method returns with no message, unlike ActDeleteGroup.
    if (!ops || group < 0) return;
    RunPaletteCommand([&] { ops->SortGroup(group); });
}

void TFormMain::ActDeleteGroup()
{
    auto ops = PaletteOps();
    if (!ops) return;
    const int32_t group = FGroupsView ? FGroupsView->GetSelectedGroup() : -1;
    // Deleting needs a selection; -1 shows a hint instead of a silent return.
    if (group < 0) {
        SetStatusMessage(Translate("Seleziona prima un gruppo con un clic sul nome"));
        return;
    }
    // The selection is cleared after a successful delete, because the old index no longer names
    // that group.
    if (RunPaletteCommand([&] { ops->DeleteGroup(group); }) && FGroupsView) FGroupsView->SetSelectedGroup(-1);
    UpdateGroupActions();
}

void TFormMain::ActPaletteProperties()
{
    auto ops = PaletteOps();
    if (!ops) return;
    // The dialog is filled from the document's current palette.
    TFormPaletteProperties dialog(this, FTheme, FDocument->Palette());
    if (dialog.exec() != QDialog::Accepted) return;
    // Leading and trailing blanks are trimmed from the name before it is stored.
    const std::string name = TrimBlanks(dialog.PaletteName());
    const int limit = dialog.MaxColors();
    const int bits = dialog.ChannelBits();
    const bool locked = dialog.Locked();
    // Name, limit, channel bits and lock go in one call, so they are applied together.
    RunPaletteCommand([&] { ops->SetProperties(name, limit, bits, locked); });
    // The palette info is refreshed even when the command failed.
    UpdatePaletteInfo();
}

void TFormMain::ActLockPalette()
{
    auto ops = PaletteOps();
    if (!ops) return;
    // The state is read before the command, and the command sets its opposite, so each call
    // toggles the lock.
    const bool locked = FDocument->Palette().Locked();
    RunPaletteCommand([&] { ops->SetLocked(!locked); });
    UpdatePaletteInfo();
}

void TFormMain::ApplyPaletteFile(const std::string& APath, const std::string& ATitle)
{
    auto ops = PaletteOps();
    if (!ops) return;
    // The file is read into a new palette, so a read error or an empty file leaves the document
    // untouched.
    std::unique_ptr<TPalette> loaded = TPalette::Create();
    TPaletteMeta meta;
    try {
        // Any std::exception from reading ends the method with an error showing the exception's
        // text.
        LoadPaletteFile(APath, *loaded, meta);
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile leggere la palette: ") + e.what());
        return;
    }
    // A file that loads with no colours is refused rather than applied.
    if (loaded->Count() == 0) {
        ShowError(Translate("Il file non contiene colori"));
        return;
    }
    // Without a name in the file, the file name without folder and extension is used:
    // "/art/sunset.gpl" gives "sunset".
    const std::string name = loaded->Name().empty() ? std::filesystem::path(APath).stem().string() : loaded->Name();
    // Choice 0 maps pixels to the nearest colour and choice 1 keeps their indices; a negative
    // choice is a cancel.
    const int choice = ShowChoice(this, FTheme, ATitle,
                                  TranslateFmt("La palette \"%s\" ha %d colori. Come si adattano i pixel del disegno?",
                                               name, loaded->Count()),
                                  {Translate("Colore più vicino"), Translate("Stessi indici")}, 0, Translate("Applica"));
    if (choice < 0) return;
    const TPaletteApplyMode mode = choice == 0 ? TPaletteApplyMode::NearestColor : TPaletteApplyMode::KeepIndices;
    // Read before applying, so the status line can say whether a link to a file was replaced.
    const bool wasLinked = FDocument->Palette().Linked();
    // ATitle also names the command passed to ApplyPalette. On failure, no status message or info
    // refresh follows.
    if (!RunPaletteCommand([&] { ops->ApplyPalette(*loaded, mode, ATitle); })) return;
    SetStatusMessage(WithLinkNote(TranslateFmt("Palette %s: %d colori", name, loaded->Count()), wasLinked));
    UpdatePaletteInfo();
}

void TFormMain::ChoosePaletteFile(const std::string& AFilter, const std::string& ATitle)
{
    if (!FDocument) return;
    // An empty path means the dialog was cancelled, and no palette is read.
    const std::string path = ChooseOpenFile(this, AFilter, DefaultDialogFolder());
    if (!path.empty()) ApplyPaletteFile(path, ATitle);
}

// Import and extraction differ only in the filter and the title; both go through ApplyPaletteFile.
void TFormMain::ActImportPalette() { ChoosePaletteFile(Translate(kImportFilter), Translate("Importa palette")); }

void TFormMain::ActExtractPalette() { ChoosePaletteFile(Translate(kExtractFilter), Translate("Estrai palette dall'immagine")); }

void TFormMain::ActExportPalette()
{
    if (!FDocument) return;
    // ChooseSaveFileAs writes the index of the chosen filter here, and CompletePaletteExportName
    // uses it to finish the name.
    int filter = 0;
    std::string path = ChooseSaveFileAs(this, Translate(kExportFilter), DefaultDialogFolder(),
                                        SafeFileNamePart(FDocument->Palette().Name()), true, filter);
    if (path.empty()) return;
    path = CompletePaletteExportName(path, filter);
    try {
        // The file is written with an empty TPaletteMeta, and any std::exception from saving
        // becomes an error message.
        SavePaletteFile(path, FDocument->Palette(), TPaletteMeta{});
        SetStatusMessage(Translate("Palette esportata in ") + path);
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile esportare la palette: ") + e.what());
    }
}

void TFormMain::ActPaletteLibrary()
{
    auto ops = PaletteOps();
    // No library means no dialog; the method returns silently.
    if (!ops || !FLibrary) return;
    TFormPalettePresets dialog(this, FTheme, *FLibrary, FDocument->Palette());
    // A dialog accepted without a preset changes nothing.
    if (dialog.exec() != QDialog::Accepted || !dialog.Preset()) return;
    const TPalettePreset& preset = *dialog.Preset();
    // The preset is built against the document's current palette, and the result is applied with
    // the mode chosen in the dialog.
    const std::unique_ptr<TPalette> built = preset.BuildFor(FDocument->Palette());
    const bool wasLinked = FDocument->Palette().Linked();
    const TPaletteApplyMode mode = dialog.Mode();
    // The command's name is "Palette " followed by the preset's name. On failure, no status
    // message or refresh follows.
    if (!RunPaletteCommand([&] { ops->ApplyPalette(*built, mode, Translate("Palette ") + preset.Name()); })) return;
    SetStatusMessage(WithLinkNote(TranslateFmt("Palette %s applicata", preset.Name()), wasLinked));
    UpdatePaletteInfo();
}

void TFormMain::ActSaveToLibrary()
{
    // No PaletteOps here: the document's palette is only read, and the copy goes to the library.
    if (!FDocument || !FLibrary) return;
    std::vector<std::string> answer = {FDocument->Palette().Name()};
    // A cancelled prompt and an empty name both end the method.
    if (!InputQuery(Translate("Salva nella libreria"), {Translate("Nome della palette")}, answer) || answer.front().empty())
        return;
    try {
        // The work is done on a clone, so the document's palette is never renamed.
        const std::unique_ptr<TPalette> copy = FDocument->Palette().Clone();
        const bool locked = copy->Locked();
        // The lock is lifted only around the rename and then restored, so the saved copy keeps the
        // document's lock state.
        copy->SetLocked(false);
        copy->SetPaletteName(answer.front());
        copy->SetLocked(locked);
        // SavePersonal returns the path it wrote, which is shown in the status bar.
        const std::string path = FLibrary->SavePersonal(*copy, "");
        SetStatusMessage(Translate("Palette salvata in ") + path);
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile salvare la palette: ") + e.what());
    }
}

void TFormMain::UpdateVariantCombo()
{
    if (!FDocument || !FVariantCombo) return;
    const TPalette& palette = FDocument->Palette();
    const std::vector<std::string> items = VariantComboItems(palette);
    // The combo is rebuilt only when the count or any item text differs from the new list, so an
    // unchanged list keeps its items.
    bool same = FVariantCombo->count() == static_cast<int>(items.size());
    for (size_t i = 0; same && i < items.size(); ++i)
        same = FVariantCombo->itemText(static_cast<int>(i)).toStdString() == items[i];
    // VariantComboChange returns while this flag is set, so the clearing, refilling and selecting
    // below are not taken as a user's choice.
    FUpdatingVariants = true;
    if (!same) {
        FVariantCombo->clear();
        for (const std::string& item : items) FVariantCombo->addItem(QString::fromStdString(item));
    }
    // Row 0 is the base palette and variant n sits at row n+1: ActiveVariant() -1 selects row 0,
    // and 2 selects row 3.
    FVariantCombo->setCurrentIndex(std::max(0, palette.ActiveVariant() + 1));
    FUpdatingVariants = false;
    // Renaming and deleting only make sense with a variant active, so both actions follow that
    // state.
    const bool active = palette.ActiveVariant() >= 0;
    if (FActRenameVariant) FActRenameVariant->setEnabled(active);
    if (FActDeleteVariant) FActDeleteVariant->setEnabled(active);
}

void TFormMain::VariantComboChange()
{
    // A current index of -1 (an empty combo) is ignored, like changes made by UpdateVariantCombo.
    if (FUpdatingVariants || !FDocument || !FVariantCombo || FVariantCombo->currentIndex() < 0) return;
    // Row minus one gives the variant: row 0 sets -1, the base palette.
    FDocument->SetActiveVariant(FVariantCombo->currentIndex() - 1);
    UpdatePaletteInfo();
    UpdateColorLabel();
}

void TFormMain::ActNewVariant()
{
    auto ops = PaletteOps();
    if (!ops) return;
    const TPalette& palette = FDocument->Palette();
    // The suggested name numbers the variant after the existing ones; with 2 variants it proposes
    // number 3.
    std::vector<std::string> answer = {TranslateFmt("Variante %d", palette.VariantCount() + 1)};
    if (!InputQuery(Translate("Nuova variante"), {Translate("Nome")}, answer)) return;
    // The new variant starts from the active one, or from the base palette when none is active
    // (-1).
    const int32_t source = std::max(-1, palette.ActiveVariant());
    int32_t added = -1;
    if (!RunPaletteCommand([&] { added = ops->AddVariant(answer.front(), source); })) return;
    // The new variant becomes active only after the command succeeded.
    FDocument->SetActiveVariant(added);
    UpdatePaletteInfo();
    SetStatusMessage(Translate("Variante creata: i colori che modifichi ora cambiano solo in questa variante"));
}

void TFormMain::ActRenameVariant()
{
    auto ops = PaletteOps();
    if (!ops) return;
    // Renaming applies to the active variant, which is chosen in the Palette panel's list; -1
    // means none.
    const int32_t active = FDocument->Palette().ActiveVariant();
    if (active < 0) {
        SetStatusMessage(Translate("Scegli prima una variante nell'elenco del pannello Palette"));
        return;
    }
    std::vector<std::string> answer = {FDocument->Palette().GetVariantName(active)};
    if (!InputQuery(Translate("Rinomina la variante"), {Translate("Nome")}, answer)) return;
    RunPaletteCommand([&] { ops->RenameVariant(active, answer.front()); });
    UpdatePaletteInfo();
}

void TFormMain::ActDeleteVariant()
{
    auto ops = PaletteOps();
    if (!ops) return;
    const int32_t active = FDocument->Palette().ActiveVariant();
    if (active < 0) {
        SetStatusMessage(Translate("Scegli prima una variante nell'elenco del pannello Palette"));
        return;
    }
    // After a successful delete, the base palette becomes active, because the old index no longer
    // names a variant.
    if (RunPaletteCommand([&] { ops->DeleteVariant(active); })) FDocument->SetActiveVariant(-1);
    // The info is refreshed even when the command failed.
    UpdatePaletteInfo();
}

} // namespace qm
