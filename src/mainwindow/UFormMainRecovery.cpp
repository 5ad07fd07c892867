// The offer of the recovery snapshots that an editor which did not close properly left behind.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UExportTargetsPart.h"

#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "files/URecoveryStore.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UFormChoice.h"
#include "tools/UToolContext.h"
#include "views/UFormSaveChanges.h"
#include "views/core/UDocumentSession.h"

#include <QTime>
#include <QTimer>


namespace qm {

// FRecovery yields groups of orphaned snapshots. A group of one gets a three-way choice; a larger
// group gets the checklist built here, which OfferRecovery takes ownership of. Selected entries
// are loaded and opened as unsaved documents. Every entry of a group the user decided on is then
// deleted, whether it was recovered or not. "Decide at next start", or a dismissed dialog, skips
// the whole group and leaves its snapshots untouched.
TFormSaveChanges* TFormMain::RecoveryChecklist(const std::vector<TRecoveryEntry>& AEntries)
{
    std::vector<TSaveChangesItem> items;
    for (const TRecoveryEntry& entry : AEntries)
        items.push_back(TSaveChangesItem{RecoveryEntryTitle(entry), RecoveryEntryDetail(entry)});
    return TFormSaveChanges::CreateChecklist(
        this, FTheme, Translate("Recupero"),
        Translate("Quillmere non è stato chiuso correttamente. Ci sono copie di sicurezza di questi documenti.") + " " +
            Translate("Si aprono quelli selezionati; le copie degli altri si eliminano."),
        items, Translate("Recupera i selezionati"), Translate("Elimina le copie"),
        Translate("Decidi al prossimo avvio"));
}

void TFormMain::OfferRecovery()
{
    if (!FRecovery) return;
    std::vector<std::vector<TRecoveryEntry>> groups;
    try {
        groups = FRecovery->FindOrphanGroups();
    } catch (...) {
        // If the groups cannot be found, the offer ends silently and nothing is shown or deleted.
        return;
    }
    int32_t recovered = 0;
    for (const std::vector<TRecoveryEntry>& group : groups) {
        if (group.empty()) continue;
        bool recover = false;
        // Every entry starts selected; a single-entry group keeps this, so "recover" opens its one
        // snapshot.
        std::vector<bool> selected(group.size(), true);
        if (group.size() == 1) {
            const int choice = ShowChoice(
                this, FTheme, Translate("Recupero"),
                TranslateFmt("Quillmere non è stato chiuso correttamente. C'è una copia di sicurezza di %s del %s.",
                             RecoveryEntryName(group.front()), RecoveryTimeText(group.front().SavedAt)),
                {Translate("Recupera la copia"), Translate("Elimina la copia"), Translate("Decidi al prossimo avvio")},
                0, Translate("OK"));
            // Choice 2 or a dismissed dialog skips the group before the delete loop, so its
            // snapshot survives.
            if (choice != 0 && choice != 1) continue;
            recover = choice == 0;
        } else {
            const std::unique_ptr<TFormSaveChanges> dialog(RecoveryChecklist(group));
            const int result = dialog->exec();
            if (result != TFormSaveChanges::kResultOk && result != TFormSaveChanges::kResultNo) continue;
            recover = result == TFormSaveChanges::kResultOk;
            // The checklist's selection replaces the default; the size check in the loop treats a
            // missing flag as unselected.
            selected = dialog->Selected();
        }
        for (size_t i = 0; i < group.size(); ++i) {
            const TRecoveryEntry& entry = group[i];
            if (recover && i < selected.size() && selected[i]) {
                std::unique_ptr<TSpriteDocument> document;
                TProjectLoadReport report;
                try {
                    document = FRecovery->Load(entry, &report);
                } catch (const std::exception& e) {
                    ShowError(Translate("Impossibile leggere la copia di sicurezza: ") + e.what());
                    // The continue also skips Delete, so an unreadable snapshot stays and is
                    // offered again at the next start.
                    continue;
                }
                OpenDocument(std::move(document), entry.OriginalName);
                // Export targets outside the project's folder wait for the user's word, as after
                // opening the project itself.
                FExportTargets->HoldOutsideTargets(report.OutsideExportTargets);
                // The recovered content counts as unsaved changes, not as a clean file.
                FHistory->MarkUnsaved();
                FActive->AutosaveDirty = true;
                ++recovered;
            }
            try {
                // This is reached both for recovered entries and for entries the user declined, so
                // a decided group leaves no snapshots.
                FRecovery->Delete(entry);
            } catch (...) {
                // A snapshot that cannot be deleted is offered again at the next start.
            }
        }
    }
    // Only snapshots that loaded are counted; a group that was only deleted adds no status
    // message.
    if (recovered > 0) SetStatusMessage(Translate("Documento recuperato: salvalo per conservarlo"));
}


} // namespace qm
