#pragma once
// Autosave and crash recovery of the main window: the store of recovery snapshots, the timer
// whose ticks write the modified documents as snapshots off the interface thread, the copies
// written when an unexpected error is caught, and the offer of the snapshots that an editor
// which did not close properly left behind.

#include "files/URecoveryStore.h"
#include "mainwindow/UWindowHost.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace qm {

class TAutosaveWriter;
class TDocumentSession;
class TFormSaveChanges;
class TRecoveryStore;

// A QObject so that the writers' results come back to it through the event queue.
class TWindowAutosave : public QObject {
public:
    // Opens the recovery store, except in capture mode (then there is no store, no snapshot and
    // no offer).
    explicit TWindowAutosave(IWindowHost& AHost);
    ~TWindowAutosave() override;
    TWindowAutosave(const TWindowAutosave&) = delete;
    TWindowAutosave& operator=(const TWindowAutosave&) = delete;

    // Null without a store (capture mode, or a folder that could not be made).
    TRecoveryStore* Recovery() const { return FRecovery.get(); }
    // The session of key AKey was saved or closed: its snapshot goes.
    void DiscardSnapshot(int32_t AKey);

    // The timers are started once the documents are open: autosave's (running as the
    // preferences say) and the one-off offer of recovery.
    void StartRecoveryTimers();
    // The timer's interval and running state follow the preferences; when autosave is turned off
    // this session's snapshots go (a recovered document's copy, taken later, stays).
    void ApplyPreferences();
    QTimer* AutosaveTimer() const { return FAutosaveTimer; }
    // Starts the snapshot writes of the modified documents (none while a script runs); answers
    // how many it started.
    int32_t AutosaveTick();
    // Blocks until the writes started by earlier ticks have ended and their results are shown.
    void FinishAutosaveWrites();
    // Blocks until the writes started by earlier ticks have ended, on any thread; their results
    // are not shown.
    void WaitForWrites();
    bool AutosaveBusy() const;

    void OfferRecovery();
    TFormSaveChanges* RecoveryChecklist(const std::vector<TRecoveryEntry>& AEntries);
    // Recovery copies of every modified document, written at once (after an unexpected error);
    // answers how many were written.
    int32_t SaveRecoveryCopies();

    // Shutdown, at the window's two points: StopWriter stops the timer and lets the running
    // writes end (their results shown) before the window saves its state; ReleaseStore drops the
    // store, and with it this session's files, before the views are released.
    void StopWriter();
    void ReleaseStore();

private:
    void AutosaveWriteDone(int32_t AKey, const std::string& AError);
    // The recovered entry AEntry becomes the snapshot of ASession, its tab (TRecoveryStore::Adopt);
    // should that fail, the entry is kept until the session's own snapshot is written or the
    // session is saved or closed.
    void AdoptSnapshot(const TRecoveryEntry& AEntry, TDocumentSession& ASession);
    // Deletes the entry kept for the session of key AKey, if any.
    void ReleaseKeptEntry(int32_t AKey);

    IWindowHost& FHost;
    std::unique_ptr<TRecoveryStore> FRecovery;
    std::unique_ptr<TAutosaveWriter> FAutosaveWriter;
    QTimer* FAutosaveTimer = nullptr;
    // Snapshots written since the last report on the status line.
    int32_t FAutosaveWritten = 0;
    // Autosave as the preferences applied last had it (on before the first).
    bool FAutosaveOn = true;
    // Recovered entries that could not become their tab's snapshot, by session key.
    std::map<int32_t, TRecoveryEntry> FKeptEntries;
};

} // namespace qm
