// A test program, never shipped: the editor's window as the editor starts it, which once its
// documents are open draws one pencil dot of the primary colour at (0, 0) of the active
// document, writes the recovery snapshots at once and says on standard output when they are on
// disk. The crash-recovery test kills it there. Given "--recover", it draws nothing: it answers
// the offer of recovery with its first answer ("Recupera la copia", or "Recupera i selezionati"
// in the checklist) and says "recovered" once the offer has ended with a recovered tab open; the
// test kills it then, or later.

#include "mainwindow/UEditorApplication.h"
#include "mainwindow/UFormMain.h"
#include "mainwindow/UWindowAutosave.h"
#include "model/ULocalization.h"
#include "tools/UToolContext.h"
#include "views/core/UDocumentSession.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Answers the offer of recovery as soon as it shows, then reports the recovered tab.
void RecoverAndSay(qm::TFormMain& AForm)
{
    auto* timer = new QTimer(&AForm);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, &AForm, [&AForm, timer, answered = false]() mutable {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            auto* button = dialog->findChild<QPushButton*>("main");
            for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
                if (!button && candidate->isDefault()) button = candidate;  // the question's OK
            if (button) {
                answered = true;
                button->click();
            }
            return;
        }
        // The timer runs again only once the offer has ended: the choice is carried out whole.
        const auto& sessions = AForm.Sessions();
        if (answered && std::any_of(sessions.begin(), sessions.end(), [](const auto& S) { return S->Modified(); })) {
            timer->stop();
            std::cout << "recovered" << std::endl;
        }
    });
    timer->start();
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool recover = std::find(args.begin(), args.end(), "--recover") != args.end();
    return qm::RunEditor(argc, argv, args, [recover](qm::TFormMain& AForm) {
        if (recover) {
            RecoverAndSay(AForm);
            return;
        }
        qm::TToolContext* context = AForm.Context();
        if (!context) return;
        AForm.RunDocumentCommand([context] {
            if (!context->BeginEdit()) return;
            context->Plot(0, 0, std::max<uint8_t>(1, context->PrimaryIndex()));
            context->CommitEdit(qm::Translate("Matita"));
        });
        // Snapshots are written off the interface thread: wait for them before saying so.
        const int32_t started = AForm.Autosave().AutosaveTick();
        AForm.Autosave().FinishAutosaveWrites();
        if (started > 0) std::cout << "snapshot written" << std::endl;
    });
}
