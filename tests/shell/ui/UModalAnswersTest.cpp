// The tests' own modal answers: each dialog is answered once, in turn, and a run that would wait
// for ever on a dialog nobody answers fails instead.

#include "shell/ui/DialogTestUtils.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// A modal dialog whose exec the caller runs; named by its title.
std::unique_ptr<QDialog> Named(const char* ATitle)
{
    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowTitle(ATitle);
    return dialog;
}

// A file dialog's own question closes, and the file dialog stays the active modal window for a
// while before it closes in turn; then the command asks its own question. The answer meant for
// that question goes to it, not to the file dialog seen again: whether the file dialog asked from
// inside its answer (as a file dialog does on Enter) or once its answer had returned.
TEST(ModalAnswers, ADialogSeenAgainAfterItsQuestionIsNotAnsweredTwice)
{
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "asked once its answer had returned" : "asked inside its answer");
        std::vector<std::string> answered;
        bool last = false;
        const auto run = [&] {
            auto files = Named("files");
            QPushButton* save = new QPushButton("Salva", files.get());
            const auto ask = [&, dialog = files.get()] {
                QMessageBox question(QMessageBox::Question, "replace", "Sostituire?", QMessageBox::Yes | QMessageBox::No, dialog);
                if (question.exec() != QMessageBox::Yes) return;
                // The active modal window again for a while: the last answer is not for it.
                EXPECT_FALSE(QTest::qWaitFor([&] { return last; }, 300)) << "the last answer went to the file dialog";
                dialog->accept();
            };
            QObject::connect(save, &QPushButton::clicked, files.get(), [&, ask] {
                if (later) QTimer::singleShot(0, files.get(), ask);
                else ask();
            });
            if (files->exec() != QDialog::Accepted) return;
            files.reset();
            Named("report")->exec();
        };
        AnswerModals({[&](QDialog& ADialog) {
                          answered.push_back(ADialog.windowTitle().toStdString());
                          QTest::mouseClick(ButtonNamed(ADialog, "Salva"), Qt::LeftButton);
                      },
                      [&](QDialog& ADialog) {
                          answered.push_back(ADialog.windowTitle().toStdString());
                          QTest::mouseClick(dynamic_cast<QMessageBox&>(ADialog).button(QMessageBox::Yes), Qt::LeftButton);
                      },
                      [&](QDialog& ADialog) {
                          answered.push_back(ADialog.windowTitle().toStdString());
                          last = true;
                          ADialog.accept();
                      }},
                     run);
        EXPECT_EQ(answered, (std::vector<std::string>{"files", "replace", "report"}));
    }
}

void ShowTwoAnswerOne()
{
    TModalAnswers(TModalAnswers::TMode::InTurn, {[](QDialog& ADialog) { ADialog.accept(); }}, {}, 100ms).Run([] {
        Named("first")->exec();
        Named("second")->exec();
    });
}

void AnswerNoDialog()
{
    AnswerModals({[](QDialog& ADialog) { ADialog.accept(); }, [](QDialog& ADialog) { ADialog.accept(); }},
                 [] { Named("only")->exec(); });
}

void LeaveTheDialogOpen()
{
    TModalAnswers(TModalAnswers::TMode::InTurn, {[](QDialog&) {}}, {}, 100ms).Run([] { Named("stays")->exec(); });
}

// A dialog with no answer left, or one its answer left open, fails the test, named, and is
// closed; an answer no dialog took fails the run. Neither waits for ever.
TEST(ModalAnswers, WhatWasNeverAnsweredOrNeverUsedFailsAndNamesIt)
{
    EXPECT_NONFATAL_FAILURE(ShowTwoAnswerOne(), "QDialog \"second\" showed with no answer left for it for 100 ms; closed.");
    EXPECT_NONFATAL_FAILURE(AnswerNoDialog(), "answer 2 of 2 was never used");
    EXPECT_NONFATAL_FAILURE(LeaveTheDialogOpen(), "QDialog \"stays\" stayed up after its answer for 100 ms; closed.");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// An outer watch that takes only questions answers them while an inner one answers the rest in
// turn; a watch begun inside an answer leaves the dialog it began on alone.
TEST(ModalAnswers, NestedWatchesShareTheDialogs)
{
    std::vector<std::string> order;
    const size_t questions = AnswerEveryModal(
        [&](QDialog& ADialog) {
            order.push_back("question " + ADialog.windowTitle().toStdString());
            ADialog.accept();
        },
        [&] {
            AnswerModals({[&](QDialog& ADialog) {
                             order.push_back("options");
                             WithModal(
                                 [&](QDialog& AInner) {
                                     order.push_back("inner " + AInner.windowTitle().toStdString());
                                     AInner.accept();
                                 },
                                 [&] { Named("details")->exec(); });
                             ADialog.accept();
                         }},
                         [&] {
                             Named("options")->exec();
                             Named("ask")->exec();
                         });
        },
        [](QDialog& ADialog) { return ADialog.windowTitle() == "ask"; });
    EXPECT_EQ(questions, 1u);
    EXPECT_EQ(order, (std::vector<std::string>{"options", "inner details", "question ask"}));
}

} // namespace
} // namespace qm::test
