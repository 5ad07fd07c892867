#include "mainwindow/UWindowBackstop.h"

#include "files/URecoveryStore.h"
#include "mainwindow/UWindowAutosave.h"
#include "mainwindow/UWindowHost.h"
#include "model/UDocumentCapture.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "scripting/ULuaScriptError.h"
#include "scripting/URunBackstop.h"
#include "shell/UAppInfo.h"
#include "shell/UCrashLog.h"
#include "shell/UPreferences.h"
#include "views/core/UDocumentSession.h"

#include <QMetaObject>

#include <cstdio>
#include <filesystem>

#include <unistd.h>

namespace qm {

namespace {

// The window whose backstop is installed: one per process.
TWindowBackstop* GInstalled = nullptr;

std::string StuckRunMessage(const TStuckRun& ARun)
{
    const std::string script = EscapedText(ARun.Script());
    if (ARun.Why() == TStuckRun::TWhy::Unheard)
        return TranslateFmt("Lo script %s non risponde da %d secondi e non si può fermare: Quillmere si chiude e al prossimo avvio propone le copie di recupero dei documenti aperti",
                            script, ARun.Seconds());
    return TranslateFmt("Lo script %s non si è fermato %d secondi dopo lo stop o il suo limite: Quillmere si chiude e al prossimo avvio propone le copie di recupero dei documenti aperti",
                        script, ARun.Seconds());
}

[[noreturn]] void EndProgram(const std::string& AMessage)
{
    const std::string line = "Quillmere: " + AMessage + "\n";
    for (size_t written = 0; written < line.size();) {
        const ssize_t got = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (got <= 0) break;
        written += static_cast<size_t>(got);
    }
    // Nothing of the window's own shutdown runs: its thread may be inside the run for ever, and
    // a clean exit would wait for the run's thread or free a Lua state still running.
    ::_exit(1);
}

} // namespace

TWindowBackstop::TWindowBackstop(IWindowHost& AHost, TWindowAutosave& AAutosave, std::function<std::string()> ALastAction,
                                 TShowCrash AShowCrash)
    : FHost(AHost), FAutosave(AAutosave), FLastAction(std::move(ALastAction)), FShowCrash(std::move(AShowCrash)),
      FThread(pthread_self())
{
    FHasThreadClock = pthread_getcpuclockid(FThread, &FThreadClock) == 0;
    GInstalled = this;
    WatchInteractiveThread([this] { RunBegins(); }, [this] { RunEnds(); });
    SetRunBackstop([this](TStuckRun& ARun) { Handle(ARun); });
}

TWindowBackstop::~TWindowBackstop()
{
    if (GInstalled != this) return;
    GInstalled = nullptr;
    // Waits for a backstop call in progress.
    SetRunBackstop(nullptr);
    WatchInteractiveThread(nullptr, nullptr);
}

std::vector<TWindowBackstop::TCopy> TWindowBackstop::CaptureDocuments() const
{
    std::vector<TCopy> copies;
    const TSessionList& sessions = FHost.Sessions();
    for (size_t i = 0; i < sessions.size(); ++i) {
        const TDocumentSession& session = *sessions[i];
        // An untouched document that was never saved holds nothing to give back.
        if (!session.Modified() && session.FileName().empty()) continue;
        copies.push_back(TCopy{CaptureDocument(session.Document()), session.FileName(), session.Key(), session.Title(),
                               static_cast<int32_t>(i), session.ImportedFiles});
    }
    return copies;
}

void TWindowBackstop::RunBegins()
{
    // Taking a capture copies no pixel; the documents stand still until the run's own code.
    std::vector<TCopy> copies = CaptureDocuments();
    const std::string lastAction = FLastAction ? FLastAction() : std::string();
    const std::lock_guard<std::mutex> lock(FMutex);
    FCopies = std::move(copies);
    FRunLastAction = lastAction;
    FRunning = true;
}

void TWindowBackstop::RunEnds()
{
    std::vector<TCopy> old;
    const std::lock_guard<std::mutex> lock(FMutex);
    old.swap(FCopies);
    FRunning = false;
}

void TWindowBackstop::Handle(TStuckRun& ARun)
{
    if (FEnding.load()) return;
    const std::string message = StuckRunMessage(ARun);
    const bool onWindowThread = pthread_equal(ARun.Thread(), FThread) != 0;
    if (!onWindowThread) {
        // The window's thread is free: it takes the road with the documents as they stand, as
        // its events next run, however long the work it is busy with takes meanwhile (a start
        // on a loaded machine).
        const int64_t time = WindowThreadTime();
        if (ARun.Calls() == 1) {
            FThreadTimeAtHandOver = time;
            QMetaObject::invokeMethod(this, [this, message] { EndFromWindowThread(message); }, Qt::QueuedConnection);
            return;
        }
        // A thread that keeps working without reaching its events (a spin on the stuck thread)
        // is given a minute at the most.
        if (time >= 0 && time != FThreadTimeAtHandOver && ARun.Calls() <= kBusyCallsAtMost) {
            FThreadTimeAtHandOver = time;
            return;
        }
    }
    // The window's thread runs the script, or has not moved since the road was handed to it (it
    // waits, for the stuck thread itself as far as anything tells): the copies taken as the
    // window's last run began, if it is still going on; without them the store keeps what
    // autosave last wrote.
    if (!ARun.Claim() || FEnding.exchange(true)) return;
    std::vector<TCopy> copies;
    std::string lastAction;
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        if (FRunning) copies.swap(FCopies);
        lastAction = FRunLastAction;
    }
    WriteCopies(copies);
    WriteLog(message, lastAction);
    EndProgram(message);
}

int64_t TWindowBackstop::WindowThreadTime() const
{
    timespec time{};
    if (!FHasThreadClock || ::clock_gettime(FThreadClock, &time) != 0) return -1;
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

void TWindowBackstop::EndFromWindowThread(const std::string& AMessage)
{
    if (FEnding.exchange(true)) return;
    // A run of the window's own may be going on (this is its progress report): its documents as
    // it began, as its stop would leave them.
    std::vector<TCopy> copies;
    bool running = false;
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        running = FRunning;
        if (running) copies.swap(FCopies);
    }
    if (!running) copies = CaptureDocuments();
    const int32_t written = WriteCopies(copies);
    const std::string log = WriteLog(AMessage, FLastAction ? FLastAction() : std::string());
    if (FShowCrash) FShowCrash(AMessage, written, log);
    EndProgram(AMessage);
}

int32_t TWindowBackstop::WriteCopies(std::vector<TCopy>& ACopies)
{
    TRecoveryStore* store = FAutosave.Recovery();
    if (!store) return 0;
    // A snapshot still being written by autosave would race with the copy of the same document.
    FAutosave.WaitForWrites();
    int32_t written = 0;
    for (TCopy& copy : ACopies) {
        try {
            const std::unique_ptr<TSpriteDocument> document = copy.Capture->Finish();
            store->Save(*document, copy.FileName, copy.Key, copy.Title, copy.Order, copy.ImportedFiles);
            ++written;
        } catch (...) {
            // A copy that cannot be written is left out; the others still are.
        }
    }
    return written;
}

std::string TWindowBackstop::WriteLog(const std::string& AMessage, const std::string& ALastAction) const
{
    return WriteCrashLog((std::filesystem::path(TPreferences::DefaultFolder()) / "logs").string(), AppVersion(),
                         "TStuckRun", AMessage, ALastAction);
}

} // namespace qm
