// Recovery snapshots of modified documents while the editor runs (autosave), and the offer of
// the snapshots that an editor which did not close properly left behind.

#include "mainwindow/UFormMain.h"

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

void TFormMain::StartRecoveryTimers()
{
    if (!FRecovery) return;
    FAutosaveTimer = new QTimer(this);
    connect(FAutosaveTimer, &QTimer::timeout, this, [this] { AutosaveTick(); });
    FAutosaveTimer->setInterval(std::max(1, FPreferences->AutosaveMinutes) * 60000);
    if (FPreferences->AutosaveEnabled) FAutosaveTimer->start();

    auto* offer = new QTimer(this);
    offer->setSingleShot(true);
    offer->setInterval(300);
    connect(offer, &QTimer::timeout, this, [this, offer] {
        offer->deleteLater();
        OfferRecovery();
    });
    offer->start();
}

int32_t TFormMain::AutosaveTick()
{
    if (!FRecovery) return 0;
    int32_t written = 0;
    for (size_t i = 0; i < FSessions.size(); ++i) {
        TDocumentSession& session = *FSessions[i];
        try {
            if (session.Modified()) {
                // A selection still being moved is not written half-way; the next tick takes it.
                if (!session.AutosaveDirty || (&session == FActive && FContext && FContext->IsFloating())) continue;
                FRecovery->Save(session.Document(), session.FileName(), session.Key(), session.Title(),
                                static_cast<int32_t>(i));
                session.AutosaveDirty = false;
                ++written;
            } else {
                if (FRecovery->HasSnapshot(session.Key())) FRecovery->Discard(session.Key());
                session.AutosaveDirty = false;
            }
        } catch (const std::exception& e) {
            SetStatusMessage(Translate("Copia di sicurezza non riuscita: ") + e.what());
        }
    }
    if (written > 0)
        SetStatusMessage(
            TranslateFmt("Copia di sicurezza salvata alle %s", QTime::currentTime().toString("hh:mm").toStdString()));
    return written;
}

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
        return;
    }
    int32_t recovered = 0;
    for (const std::vector<TRecoveryEntry>& group : groups) {
        if (group.empty()) continue;
        bool recover = false;
        std::vector<bool> selected(group.size(), true);
        if (group.size() == 1) {
            const int choice = ShowChoice(
                this, FTheme, Translate("Recupero"),
                TranslateFmt("Quillmere non è stato chiuso correttamente. C'è una copia di sicurezza di %s del %s.",
                             RecoveryEntryName(group.front()), RecoveryTimeText(group.front().SavedAt)),
                {Translate("Recupera la copia"), Translate("Elimina la copia"), Translate("Decidi al prossimo avvio")},
                0, Translate("OK"));
            if (choice != 0 && choice != 1) continue;
            recover = choice == 0;
        } else {
            const std::unique_ptr<TFormSaveChanges> dialog(RecoveryChecklist(group));
            const int result = dialog->exec();
            if (result != TFormSaveChanges::kResultOk && result != TFormSaveChanges::kResultNo) continue;
            recover = result == TFormSaveChanges::kResultOk;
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
                    continue;
                }
                OpenDocument(std::move(document), entry.OriginalName);
                // Export targets outside the project's folder wait for the user's word, as after
                // opening the project itself.
                if (FActive) FExportTrust[FActive->Key()].MarkOutside(*FDocument, report.OutsideExportTargets);
                FHistory->MarkUnsaved();
                FActive->AutosaveDirty = true;
                ++recovered;
            }
            try {
                FRecovery->Delete(entry);
            } catch (...) {
                // A snapshot that cannot be deleted is offered again at the next start.
            }
        }
    }
    if (recovered > 0) SetStatusMessage(Translate("Documento recuperato: salvalo per conservarlo"));
}


} // namespace qm
