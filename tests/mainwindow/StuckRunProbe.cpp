// A test program, never shipped: the editor's window as the editor starts it, whose scripts have
// the functions stuck() and stuckPastLimit() that no stop reaches (support/StuckScripts.h). Once its documents are open
// it draws one pencil dot of the primary colour at (0, 0) of the active document and says
// "edited" on standard output; given "--run=ID", it then chooses the command script ID from the
// Script menu (saying "running"), on the window's thread. Given "--busy", the window's thread
// first keeps working, answering no event, until a run has been past its limit for two of the
// backstop's grace periods and three more seconds (a start on a loaded machine that takes that
// long). Given "--wait", the window's thread instead waits for ever, using no processor time, as
// one waiting for the stuck thread would (saying "waiting"), unless a crash dialog already shows.
// A crash dialog that shows is answered with OK and its text written to standard output.

#include "mainwindow/UEditorApplication.h"
#include "mainwindow/UFormMain.h"
#include "model/ULocalization.h"
#include "scripting/URunBackstop.h"
#include "support/StuckScripts.h"
#include "tools/UToolContext.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    qm::test::GiveScriptsAStuckFunction();
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string run;
    bool busy = false, wait = false;
    for (const std::string& arg : args) {
        if (arg.starts_with("--run=")) run = arg.substr(6);
        busy = busy || arg == "--busy";
        wait = wait || arg == "--wait";
    }
    return qm::RunEditor(argc, argv, args, [run, busy, wait](qm::TFormMain& AForm) {
        const auto crashDialog = [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == "CrashDialog" && widget->isVisible()) return true;
            return false;
        };
        if (wait && !crashDialog()) {
            std::cout << "waiting" << std::endl;
            std::mutex mutex;
            std::condition_variable never;
            std::unique_lock lock(mutex);
            never.wait(lock, [] { return false; });
        }
        if (busy) {
            using namespace std::chrono;
            const auto past = [] {
                const steady_clock::time_point limit = qm::test::GLimitPassedAt.load();
                return limit != steady_clock::time_point{} &&
                       steady_clock::now() > limit + milliseconds(2 * qm::TStuckRun::kGraceMs) + seconds(3);
            };
            std::cout << "busy" << std::endl;
            // Work, not a wait: the thread keeps using the processor, as a slow start does.
            volatile uint64_t spins = 0;
            while (!past()) spins = spins + 1;
        }
        if (qm::TToolContext* context = AForm.Context())
            AForm.RunDocumentCommand([context] {
                if (!context->BeginEdit()) return;
                context->Plot(0, 0, std::max<uint8_t>(1, context->PrimaryIndex()));
                context->CommitEdit(qm::Translate("Matita"));
            });
        std::cout << "edited" << std::endl;
        auto* timer = new QTimer(&AForm);
        timer->setInterval(50);
        bool started = run.empty();
        QObject::connect(timer, &QTimer::timeout, &AForm, [&AForm, run, started]() mutable {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() != "CrashDialog" || !widget->isVisible()) continue;
                if (const auto* text = widget->findChild<QLabel*>("CrashText"))
                    std::cout << "crash dialog: " << text->text().toStdString() << std::endl;
                if (auto* ok = widget->findChild<QPushButton*>("CrashOk")) ok->click();
            }
            if (started) return;
            if (QAction* action = AForm.FindAction("Script/script:" + run)) {
                started = true;
                std::cout << "running" << std::endl;
                action->trigger();
            }
        });
        timer->start();
    });
}
