#pragma once
// Answers the modal dialogs that a run opens, for tests of windows: in turn, every one alike, or
// a single one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace qm::test {

using TModalAct = std::function<void(QDialog&)>;

// The class, title and (for a message box) text of a dialog, for failure messages.
inline std::string DescribeDialog(const QDialog& ADialog)
{
    std::string text = std::string(ADialog.metaObject()->className()) + " \"" + ADialog.windowTitle().toStdString() + "\"";
    if (const auto* box = qobject_cast<const QMessageBox*>(&ADialog)) text += " (" + box->text().toStdString() + ")";
    return text;
}

// Watches the modal dialogs that open while a run goes on, and answers each of them once:
// - A dialog answered is not answered again (by any watch) until it has hidden, nor is the one
//   that was active when a watch began (whose button the run clicks). A dialog is the active
//   modal window again for a moment after a question it asked has closed, before it closes in
//   turn; shown again later, it asks anew.
// - An answer runs from a queued call, so that a dialog it opens in turn is answered meanwhile.
//   An answer whose dialog closed before the call ran is kept for the next dialog, and the failure
//   of a run that ends with answers left says so.
// - A dialog that stays up with no answer for it (none left, or its own answer left it open) fails
//   the test after the limit, named, and is closed: the run goes on rather than waiting for ever.
//   A run in turn that ends before every answer was used fails, naming what was answered.
// - Watches may nest (a run inside an answer or inside another run): a dialog goes to the newest
//   watch that takes it, so an outer watch that takes only questions answers those.
class TModalAnswers {
public:
    // InTurn: the answers take the dialogs in the order they show, and every one must be used.
    // Every: the single answer takes every dialog that shows and that ATakes accepts.
    enum class TMode { InTurn, Every };
    static constexpr std::chrono::milliseconds kLimit{60000};

    TModalAnswers(TMode AMode, std::vector<TModalAct> AActs, std::function<bool(QDialog&)> ATakes = {},
                  std::chrono::milliseconds ALimit = kLimit)
        : FMode(AMode), FActs(std::move(AActs)), FTakes(std::move(ATakes)), FLimit(ALimit),
          FBefore(qobject_cast<QDialog*>(QApplication::activeModalWidget()))
    {
        Desk().Watches.push_back(this);
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, &FContext, [this] { Look(); });
    }
    ~TModalAnswers()
    {
        FTimer.stop();
        TDesk& desk = Desk();
        if (desk.Pending == this) desk.Pending = nullptr;
        desk.Watches.erase(std::find(desk.Watches.begin(), desk.Watches.end(), this));
    }
    TModalAnswers(const TModalAnswers&) = delete;
    TModalAnswers& operator=(const TModalAnswers&) = delete;

    // Runs ARun while answering its dialogs, checks that every answer in turn was used, and
    // returns what ARun returns.
    template <typename TRun>
    auto Run(TRun&& ARun)
    {
        FTimer.start();
        if constexpr (std::is_void_v<decltype(ARun())>) {
            ARun();
            Finish();
        } else {
            auto result = ARun();
            Finish();
            return result;
        }
    }

    // How many dialogs were answered.
    size_t Answered() const { return FAnswered.size(); }

private:
    // What the watches share: a dialog answered by one is answered for all.
    // Forgets an answered dialog once it hides.
    class TShowings : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* AWatched, QEvent* AEvent) override
        {
            if (AEvent->type() == QEvent::Hide) {
                std::vector<QPointer<QDialog>>& answered = Desk().Answered;
                answered.erase(std::remove_if(answered.begin(), answered.end(),
                                              [AWatched](const QPointer<QDialog>& AEntry) { return !AEntry || AEntry == AWatched; }),
                               answered.end());
                AWatched->removeEventFilter(this);
            }
            return false;
        }
    };

    struct TDesk {
        std::vector<TModalAnswers*> Watches;     // oldest first
        std::vector<QPointer<QDialog>> Answered; // not again while they show
        QPointer<TShowings> Showings;            // the application's child
        std::vector<QPointer<QDialog>> Acting;   // whose answer is running
        TModalAnswers* Pending = nullptr;        // the watch whose answer is queued
        QPointer<QDialog> PendingDialog;
        std::string PendingName;
        QPointer<QDialog> Idle;                  // up with no answer for it since IdleSince
        std::chrono::steady_clock::time_point IdleSince;
    };
    static TDesk& Desk()
    {
        static TDesk desk;
        return desk;
    }

    static bool Holds(const std::vector<QPointer<QDialog>>& AList, const QDialog* ADialog)
    {
        return std::any_of(AList.begin(), AList.end(), [ADialog](const QPointer<QDialog>& AEntry) { return AEntry == ADialog; });
    }

    bool Takes(QDialog& ADialog) const
    {
        if (FMode == TMode::InTurn ? FNext >= FActs.size() : FActs.empty()) return false;
        return !FTakes || FTakes(ADialog);
    }

    // Looks at the active modal dialog; the newest watch looks for all of them.
    void Look()
    {
        TDesk& desk = Desk();
        if (desk.Watches.back() != this || desk.Pending) return;
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool before = std::any_of(desk.Watches.begin(), desk.Watches.end(),
                                        [dialog](const TModalAnswers* AWatch) { return AWatch->FBefore == dialog; });
        if (!dialog || !dialog->isVisible() || before || Holds(desk.Acting, dialog)) {
            desk.Idle = nullptr;
            return;
        }
        const bool answered = Holds(desk.Answered, dialog);
        if (!answered)
            for (auto watch = desk.Watches.rbegin(); watch != desk.Watches.rend(); ++watch)
                if ((*watch)->Takes(*dialog)) {
                    desk.Idle = nullptr;
                    desk.Pending = *watch;
                    desk.PendingDialog = dialog;
                    desk.PendingName = DescribeDialog(*dialog);
                    QTimer::singleShot(0, &(*watch)->FContext, [answerer = *watch] { answerer->Answer(); });
                    return;
                }
        const auto now = std::chrono::steady_clock::now();
        if (desk.Idle != dialog) {
            desk.Idle = dialog;
            desk.IdleSince = now;
            return;
        }
        if (now - desk.IdleSince < FLimit) return;
        ADD_FAILURE() << DescribeDialog(*dialog)
                      << (answered ? " stayed up after its answer" : " showed with no answer left for it") << " for "
                      << FLimit.count() << " ms; closed." << Story();
        desk.Idle = nullptr;
        dialog->reject();
    }

    // The queued answer to the dialog Look chose for this watch.
    void Answer()
    {
        TDesk& desk = Desk();
        const QPointer<QDialog> dialog = desk.PendingDialog;
        const std::string name = desk.PendingName;
        desk.Pending = nullptr;
        if (!dialog || !dialog->isVisible() || QApplication::activeModalWidget() != dialog) {
            FNotes.push_back(name + " closed before its answer ran (the answer was kept)");
            return;
        }
        const size_t index = FMode == TMode::Every ? 0 : FNext++;
        desk.Answered.push_back(dialog);
        if (!desk.Showings) desk.Showings = new TShowings(qApp);
        dialog->installEventFilter(desk.Showings);
        FAnswered.push_back(name);
        desk.Acting.push_back(dialog);
        {
            SCOPED_TRACE("answer " + std::to_string(index + 1) + " of " + std::to_string(FActs.size()) + ", to " + name);
            FActs[index](*dialog);
        }
        desk.Acting.pop_back();
    }

    void Finish()
    {
        FTimer.stop();
        TDesk& desk = Desk();
        if (desk.Pending == this) {
            FNotes.push_back(desk.PendingName + " showed as the run ended; its answer never ran");
            desk.Pending = nullptr;
        }
        if (FMode == TMode::InTurn && FNext < FActs.size())
            ADD_FAILURE() << "answer " << FNext + 1 << " of " << FActs.size()
                          << " was never used: no dialog showed for it before the run ended." << Story();
    }

    // The dialogs this watch answered and its answers kept, for failure messages.
    std::string Story() const
    {
        std::string text = "\nanswered:";
        if (FAnswered.empty()) text += " none";
        for (const std::string& name : FAnswered) text += "\n  " + name;
        for (const std::string& note : FNotes) text += "\n" + note;
        return text;
    }

    TMode FMode;
    std::vector<TModalAct> FActs;
    std::function<bool(QDialog&)> FTakes;
    std::chrono::milliseconds FLimit;
    QPointer<QDialog> FBefore;
    size_t FNext = 0;
    std::vector<std::string> FAnswered, FNotes;
    QObject FContext;  // queued answers end with the watch
    QTimer FTimer;
};

// Answers the modal dialogs ARun opens, one after another (a dialog may open the next one), with
// AActs in order, and returns what ARun returns. Every answer must be used.
template <typename TRun>
auto AnswerModals(std::vector<TModalAct> AActs, TRun ARun)
{
    return TModalAnswers(TModalAnswers::TMode::InTurn, std::move(AActs)).Run(ARun);
}

// Answers every modal dialog ARun opens that ATakes accepts (every one without it) with AAct, and
// returns how many it answered.
inline size_t AnswerEveryModal(TModalAct AAct, const std::function<void()>& ARun, std::function<bool(QDialog&)> ATakes = {})
{
    TModalAnswers answers(TModalAnswers::TMode::Every, {std::move(AAct)}, std::move(ATakes));
    answers.Run(ARun);
    return answers.Answered();
}

// Hands the modal dialog that ARun opens to AAct, and returns what ARun returns. The dialog must
// show.
template <typename TRun>
auto WithModal(TModalAct AAct, TRun ARun)
{
    return TModalAnswers(TModalAnswers::TMode::InTurn, {std::move(AAct)}).Run(ARun);
}

} // namespace qm::test
