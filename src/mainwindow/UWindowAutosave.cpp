// Autosave: at each tick the modified documents are captured as they are and written as recovery
// snapshots by worker threads, so the window never waits for the project writer. At the next
// start the snapshots of an editor that did not close properly are offered back.

#include "mainwindow/UWindowAutosave.h"

#include "files/UAutosaveWriter.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "files/URecoveryStore.h"
#include "model/UDocumentCapture.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UOpenPaths.h"
#include "shell/UPreferences.h"
#include "shell/ui/UFormChoice.h"
#include "tools/UToolContext.h"
#include "views/UFormSaveChanges.h"
#include "views/core/UDocumentSession.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace qm {

TWindowAutosave::TWindowAutosave(IWindowHost& AHost) : FHost(AHost)
{
    if (FHost.StartOptions().CaptureMode) return;
    try {
        const std::filesystem::path folder = std::filesystem::path(TPreferences::DefaultFolder()) / "recovery";
        FRecovery = std::make_unique<TRecoveryStore>(folder.string());
    } catch (const std::exception&) {
        // Without a recovery store there are no snapshots and no recovery offer.
        FRecovery.reset();
    }
}

TWindowAutosave::~TWindowAutosave() = default;

void TWindowAutosave::DiscardSnapshot(int32_t AKey)
{
    if (!FRecovery) return;
    FRecovery->Discard(AKey);
    ReleaseKeptEntry(AKey);
}

void TWindowAutosave::AdoptSnapshot(const TRecoveryEntry& AEntry, TDocumentSession& ASession)
{
    const TSessionList& sessions = FHost.Sessions();
    int32_t order = 0;
    for (size_t i = 0; i < sessions.size(); ++i)
        if (sessions[i].get() == &ASession) order = static_cast<int32_t>(i);
    try {
        FRecovery->Adopt(AEntry, ASession.Document(), ASession.Key(), ASession.FileName(), ASession.Title(), order,
                         ASession.ImportedFiles);
    } catch (const std::exception&) {
        // The old copy stays until this session has a snapshot of its own (the next tick writes
        // one), or the work is saved or let go.
        FKeptEntries.insert_or_assign(ASession.Key(), AEntry);
        ASession.AutosaveDirty = true;
    }
}

void TWindowAutosave::ReleaseKeptEntry(int32_t AKey)
{
    const auto kept = FKeptEntries.find(AKey);
    if (kept == FKeptEntries.end() || !FRecovery) return;
    try {
        FRecovery->Delete(kept->second);
    } catch (const std::exception&) {
        // Offered again at the next start, as a copy that could not be deleted.
    }
    FKeptEntries.erase(kept);
}

void TWindowAutosave::StartRecoveryTimers()
{
    if (!FRecovery) return;
    FAutosaveWriter = std::make_unique<TAutosaveWriter>(*FRecovery);
    // Interval and running state come from the preferences (ApplyPreferences).
    FAutosaveTimer = new QTimer(this);
    connect(FAutosaveTimer, &QTimer::timeout, this, [this] { AutosaveTick(); });

    auto* offer = new QTimer(this);
    offer->setSingleShot(true);
    offer->setInterval(300);
    connect(offer, &QTimer::timeout, this, [this, offer] {
        offer->deleteLater();
        OfferRecovery();
    });
    offer->start();
}

void TWindowAutosave::ApplyPreferences()
{
    const TPreferences& prefs = FHost.Preferences();
    if (FAutosaveTimer) {
        FAutosaveTimer->setInterval(std::clamp(prefs.AutosaveMinutes, 1, 60) * 60000);
        if (prefs.AutosaveEnabled && FRecovery) {
            if (!FAutosaveTimer->isActive()) FAutosaveTimer->start();
        } else {
            FAutosaveTimer->stop();
        }
    }
    // Turning autosave off takes this session's snapshots away; a later change of other settings
    // leaves alone what is there since (a recovered document's copy, which is its only one).
    const bool turnedOff = !prefs.AutosaveEnabled && FAutosaveOn;
    FAutosaveOn = prefs.AutosaveEnabled;
    if (turnedOff && FRecovery) {
        FinishAutosaveWrites();
        try {
            FRecovery->DiscardAll();
        } catch (const std::exception&) {
            // What cannot be deleted now goes with the store at a clean shutdown.
        }
    }
}

int32_t TWindowAutosave::AutosaveTick()
{
    // A running script may be half-way through changing a document (and a stop rolls it
    // back): the documents stay marked and a tick after the run takes them.
    if (!FRecovery || !FAutosaveWriter || FHost.ScriptRunning()) return 0;
    int32_t started = 0;
    FAutosaveWritten = 0;
    const TSessionList& sessions = FHost.Sessions();
    const TToolContext* context = FHost.Context();
    for (size_t i = 0; i < sessions.size(); ++i) {
        TDocumentSession& session = *sessions[i];
        // The previous snapshot of this session is still being written: the next tick takes it.
        if (FAutosaveWriter->Busy(session.Key())) continue;
        try {
            if (session.Modified()) {
                // A selection still being moved is not written half-way; the next tick takes it.
                if (!session.AutosaveDirty || (&session == FHost.ActiveSession() && context && context->IsFloating()))
                    continue;
                std::unique_ptr<TDocumentCapture> capture = CaptureDocument(session.Document());
                session.AutosaveDirty = false;
                QPointer<TWindowAutosave> self(this);
                FAutosaveWriter->Start(session.Key(), std::move(capture), session.FileName(), session.Title(),
                                       static_cast<int32_t>(i), [self](int32_t AKey, const std::string& AError) {
                                           if (!self) return;
                                           QMetaObject::invokeMethod(
                                               self, [self, AKey, AError] {
                                                   if (self) self->AutosaveWriteDone(AKey, AError);
                                               },
                                               Qt::QueuedConnection);
                                       },
                                       session.ImportedFiles);
                ++started;
            } else {
                if (FRecovery->HasSnapshot(session.Key())) FRecovery->Discard(session.Key());
                session.AutosaveDirty = false;
            }
        } catch (const std::exception& e) {
            FHost.SetStatusMessage(Translate("Copia di sicurezza non riuscita: ") + e.what());
        }
    }
    return started;
}

void TWindowAutosave::AutosaveWriteDone(int32_t AKey, const std::string& AError)
{
    TDocumentSession* session = nullptr;
    for (const auto& candidate : FHost.Sessions())
        if (candidate->Key() == AKey) session = candidate.get();
    if (!AError.empty()) {
        FHost.SetStatusMessage(Translate("Copia di sicurezza non riuscita: ") + AError);
        // Tried again at the next tick.
        if (session) session->AutosaveDirty = true;
        return;
    }
    // Closed or saved while its snapshot was written: the snapshot has nothing left to keep.
    if (!session || !session->Modified()) {
        try {
            FRecovery->Discard(AKey);
        } catch (const std::exception&) {
        }
        return;
    }
    // The session's own snapshot is on disk: the copy it was recovered from may go.
    ReleaseKeptEntry(AKey);
    ++FAutosaveWritten;
    if (!FAutosaveWriter->AnyBusy() && FAutosaveWritten > 0) {
        FAutosaveWritten = 0;
        FHost.SetStatusMessage(
            TranslateFmt("Copia di sicurezza salvata alle %s", QTime::currentTime().toString("hh:mm").toStdString()));
    }
}

bool TWindowAutosave::AutosaveBusy() const { return FAutosaveWriter && FAutosaveWriter->AnyBusy(); }

void TWindowAutosave::WaitForWrites()
{
    if (FAutosaveWriter) FAutosaveWriter->WaitAll();
}

void TWindowAutosave::FinishAutosaveWrites()
{
    if (!FAutosaveWriter) return;
    FAutosaveWriter->WaitAll();
    // The results queued by the workers are shown now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TWindowAutosave::StopWriter()
{
    if (FAutosaveTimer) FAutosaveTimer->stop();
    FinishAutosaveWrites();
    FAutosaveWriter.reset();
}

void TWindowAutosave::ReleaseStore()
{
    // A clean end: each document was saved or let go by the user's answer.
    while (!FKeptEntries.empty()) ReleaseKeptEntry(FKeptEntries.begin()->first);
    FRecovery.reset();
}

int32_t TWindowAutosave::SaveRecoveryCopies()
{
    if (!FRecovery) return 0;
    // A snapshot still being written by autosave must not race with the copies written here.
    FinishAutosaveWrites();
    int32_t saved = 0;
    const TSessionList& sessions = FHost.Sessions();
    for (size_t i = 0; i < sessions.size(); ++i) {
        TDocumentSession& session = *sessions[i];
        if (!session.Modified()) continue;
        try {
            FRecovery->Save(session.Document(), session.FileName(), session.Key(), session.Title(),
                            static_cast<int32_t>(i), session.ImportedFiles);
            ReleaseKeptEntry(session.Key());
            ++saved;
        } catch (...) {
            // A copy that cannot be written is left out of the count; the others still are.
        }
    }
    return saved;
}

TFormSaveChanges* TWindowAutosave::RecoveryChecklist(const std::vector<TRecoveryEntry>& AEntries)
{
    std::vector<TSaveChangesItem> items;
    for (const TRecoveryEntry& entry : AEntries)
        items.push_back(TSaveChangesItem{RecoveryEntryTitle(entry), RecoveryEntryDetail(entry)});
    return TFormSaveChanges::CreateChecklist(
        FHost.DialogOwner(), FHost.Theme(), Translate("Recupero"),
        Translate("Quillmere non è stato chiuso correttamente. Ci sono copie di sicurezza di questi documenti.") + " " +
            Translate("Si aprono quelli selezionati; le copie degli altri si eliminano."),
        items, Translate("Recupera i selezionati"), Translate("Elimina le copie"),
        Translate("Decidi al prossimo avvio"));
}

void TWindowAutosave::OfferRecovery()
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
                FHost.DialogOwner(), FHost.Theme(), Translate("Recupero"),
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
                    FHost.ShowError(OpenFailureText(Translate("Impossibile leggere la copia di sicurezza: "),
                                                    entry.OriginalName.empty() ? entry.Title : entry.OriginalName, e.what()));
                    continue;
                }
                FHost.OpenUnsavedDocument(std::move(document), entry.OriginalName);
                TDocumentSession* session = FHost.ActiveSession();
                // A document imported and never saved stands for its files again: nothing but
                // its own save replaces them.
                if (session && entry.OriginalName.empty() && !entry.ImportedFiles.empty()) {
                    session->ImportedFrom = entry.ImportedFiles.front();
                    session->ImportedFiles = entry.ImportedFiles;
                }
                // Export targets outside the project's folder wait for the user's word, as after
                // opening the project itself.
                FHost.Exports().HoldOutsideTargets(report.OutsideExportTargets);
                ++recovered;
                if (session) {
                    AdoptSnapshot(entry, *session);
                    continue;
                }
            }
            try {
                FRecovery->Delete(entry);
            } catch (...) {
                // A snapshot that cannot be deleted is offered again at the next start.
            }
        }
    }
    if (recovered > 0) FHost.SetStatusMessage(Translate("Documento recuperato: salvalo per conservarlo"));
}

} // namespace qm
