// Autosave: at each tick the modified documents are captured as they are and written as recovery
// snapshots by worker threads, so the window never waits for the project writer.

#include "mainwindow/UFormMain.h"

#include "files/UAutosaveWriter.h"
#include "files/URecoveryStore.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"
#include "views/core/UDocumentSession.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTime>
#include <QTimer>

namespace qm {

void TFormMain::StartRecoveryTimers()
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

int32_t TFormMain::AutosaveTick()
{
    if (!FRecovery || !FAutosaveWriter) return 0;
    int32_t started = 0;
    FAutosaveWritten = 0;
    for (size_t i = 0; i < FSessions.size(); ++i) {
        TDocumentSession& session = *FSessions[i];
        // The previous snapshot of this session is still being written: the next tick takes it.
        if (FAutosaveWriter->Busy(session.Key())) continue;
        try {
            if (session.Modified()) {
                // A selection still being moved is not written half-way; the next tick takes it.
                if (!session.AutosaveDirty || (&session == FActive && FContext && FContext->IsFloating())) continue;
                std::unique_ptr<TAutosaveCapture> capture = CaptureForAutosave(session.Document());
                session.AutosaveDirty = false;
                QPointer<TFormMain> self(this);
                FAutosaveWriter->Start(session.Key(), std::move(capture), session.FileName(), session.Title(),
                                       static_cast<int32_t>(i), [self](int32_t AKey, const std::string& AError) {
                                           if (!self) return;
                                           QMetaObject::invokeMethod(
                                               self, [self, AKey, AError] {
                                                   if (self) self->AutosaveWriteDone(AKey, AError);
                                               },
                                               Qt::QueuedConnection);
                                       });
                ++started;
            } else {
                if (FRecovery->HasSnapshot(session.Key())) FRecovery->Discard(session.Key());
                session.AutosaveDirty = false;
            }
        } catch (const std::exception& e) {
            SetStatusMessage(Translate("Copia di sicurezza non riuscita: ") + e.what());
        }
    }
    return started;
}

void TFormMain::AutosaveWriteDone(int32_t AKey, const std::string& AError)
{
    TDocumentSession* session = nullptr;
    for (const auto& candidate : FSessions)
        if (candidate->Key() == AKey) session = candidate.get();
    if (!AError.empty()) {
        SetStatusMessage(Translate("Copia di sicurezza non riuscita: ") + AError);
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
    ++FAutosaveWritten;
    if (!FAutosaveWriter->AnyBusy() && FAutosaveWritten > 0) {
        FAutosaveWritten = 0;
        SetStatusMessage(
            TranslateFmt("Copia di sicurezza salvata alle %s", QTime::currentTime().toString("hh:mm").toStdString()));
    }
}

bool TFormMain::AutosaveBusy() const { return FAutosaveWriter && FAutosaveWriter->AnyBusy(); }

void TFormMain::FinishAutosaveWrites()
{
    if (!FAutosaveWriter) return;
    FAutosaveWriter->WaitAll();
    // The results queued by the workers are shown now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

} // namespace qm
