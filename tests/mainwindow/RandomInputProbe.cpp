// A test program, never shipped: the editor as the program starts it, fed a fixed-seed run of
// random input through the window system (keys, clicks, drags and right clicks on the window,
// its menus opened by F10 and walked with the arrows, the dialogs the commands open answered with
// keys), as a user at a keyboard and mouse gives it.
//
//   QuillmereRandomInputProbe --seed=N --inputs=N FILES...
//
// Ends with 0 once every input was given and answered; 5 when an exception reached the
// "Errore inatteso" window (its text on standard error); 4 when the window's event loop stood
// still for more than 2 s (the input in hand on standard error). A crash ends it by its signal.

#include "mainwindow/UEditorApplication.h"
#include "mainwindow/UFormMain.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
using TDelivery = QWindowSystemInterface::AsynchronousDelivery;

constexpr int64_t kStallMs = 2000;

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch()).count();
}

// The window's thread beats; the watchdog ends the program when the beat stops for too long.
std::atomic<int64_t> GBeat{0};
std::atomic<bool> GWatching{true};
std::mutex GInputMutex;
std::string GInput = "start";

void SetInput(const std::string& AText)
{
    const std::lock_guard<std::mutex> lock(GInputMutex);
    GInput = AText;
}

void Watch()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!GWatching.load()) return;
        const int64_t still = NowMs() - GBeat.load();
        if (still > kStallMs) {
            const std::lock_guard<std::mutex> lock(GInputMutex);
            std::fprintf(stderr, "random input: the event loop stood still %lld ms after input %s\n",
                         static_cast<long long>(still), GInput.c_str());
            std::fflush(stderr);
            ::_exit(4);
        }
    }
}

class TRandomInput : public QObject {
public:
    TRandomInput(qm::TFormMain& AForm, uint32_t ASeed, int32_t ACount)
        : QObject(&AForm), FForm(AForm), FRandom(ASeed), FCount(ACount)
    {
        auto* beat = new QTimer(this);
        connect(beat, &QTimer::timeout, this, [] { GBeat.store(NowMs()); });
        beat->start(50);
        QTimer::singleShot(300, this, [this] { Step(); });
    }

private:
    int32_t Pick(int32_t ACount) { return std::uniform_int_distribution<int32_t>(0, ACount - 1)(FRandom); }
    bool Chance(int32_t APercent) { return Pick(100) < APercent; }

    void Key(QWidget* ATarget, Qt::Key AKey, Qt::KeyboardModifiers AModifiers = {}, const QString& AText = {})
    {
        QWindow* window = ATarget->window()->windowHandle();
        if (!window) return;
        QWindowSystemInterface::handleKeyEvent<TDelivery>(window, QEvent::KeyPress, AKey, AModifiers, AText);
        QWindowSystemInterface::handleKeyEvent<TDelivery>(window, QEvent::KeyRelease, AKey, AModifiers, AText);
    }
    void Mouse(QWidget* AWindow, QPoint AAt, Qt::MouseButtons AButtons, Qt::MouseButton AButton, QEvent::Type AType)
    {
        QWindow* window = AWindow->windowHandle();
        if (!window) return;
        QWindowSystemInterface::handleMouseEvent<TDelivery>(window, QPointF(AAt), QPointF(AWindow->mapToGlobal(AAt)), AButtons,
                                                            AButton, AType);
    }
    QPoint Somewhere(QWidget* AWindow)
    {
        return QPoint(Pick(std::max(1, AWindow->width())), Pick(std::max(1, AWindow->height())));
    }

    // Return in a menu over the command that ends the program would end the run: Escape instead.
    bool EndsTheProgram(QMenu* AMenu) const
    {
        const QAction* exit = FForm.CommandAction("ActExit");
        return exit && AMenu->activeAction() == exit;
    }

    void Step()
    {
        GBeat.store(NowMs());
        // The watch starts with the first input: before it the window opens the files it was
        // given, which on a machine loaded by other test programs is no measure of the input.
        if (!FWatchStarted) {
            FWatchStarted = true;
            std::thread(Watch).detach();
        }
        if (FDone >= FCount) {
            GWatching.store(false);
            std::printf("random input: %d inputs given\n", FDone);
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return;
        }
        // An exception that reached the unexpected-error window ends the run at once.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->objectName() == "CrashDialog") {
            GWatching.store(false);
            const QLabel* text = modal->findChild<QLabel*>("CrashText");
            const std::lock_guard<std::mutex> lock(GInputMutex);
            std::fprintf(stderr, "random input: \"Errore inatteso\" after input %s: %s\n", GInput.c_str(),
                         text ? text->text().toStdString().c_str() : "");
            std::fflush(stderr);
            QCoreApplication::exit(5);
            return;
        }
        ++FDone;
        if (QWidget* popup = QApplication::activePopupWidget())
            InPopup(popup);
        else if (QWidget* modal = QApplication::activeModalWidget())
            InDialog(modal);
        else
            InWindow();
        QTimer::singleShot(20 + Pick(60), this, [this] { Step(); });
    }

    // A letter typed over an open menu reaches the window's one-letter commands (the tools).
    void Letter(QWidget* ATarget, std::string& AWhat)
    {
        static const char letters[] = "bemgilrkcfdhpxzvsuawqnt";
        const char letter = letters[Pick(static_cast<int32_t>(std::size(letters)) - 1)];
        AWhat = std::string("letter ") + letter;
        Key(ATarget, static_cast<Qt::Key>(Qt::Key_A + (letter - 'a')), Qt::NoModifier, QString(QChar(letter)));
    }

    void InPopup(QWidget* APopup)
    {
        static const Qt::Key keys[] = {Qt::Key_Down,  Qt::Key_Down, Qt::Key_Down,   Qt::Key_Up,     Qt::Key_Right, Qt::Key_Right,
                                       Qt::Key_Left,  Qt::Key_Escape, Qt::Key_Escape, Qt::Key_Return, Qt::Key_E};
        Qt::Key key = keys[Pick(std::size(keys))];
        auto* menu = qobject_cast<QMenu*>(APopup);
        if (key == Qt::Key_Return && menu && EndsTheProgram(menu)) key = Qt::Key_Escape;
        std::string what = "menu key " + std::to_string(key);
        if (key == Qt::Key_E)
            Letter(APopup, what);
        else
            Key(APopup, key);
        SetInput(std::to_string(FDone) + " (" + what + ")");
    }

    void InDialog(QWidget* ADialog)
    {
        static const Qt::Key keys[] = {Qt::Key_Escape, Qt::Key_Escape, Qt::Key_Escape, Qt::Key_Tab,  Qt::Key_Tab,
                                       Qt::Key_Backtab, Qt::Key_Space, Qt::Key_Down,   Qt::Key_Up,   Qt::Key_Return,
                                       Qt::Key_2,       Qt::Key_A};
        const Qt::Key key = keys[Pick(std::size(keys))];
        SetInput(std::to_string(FDone) + " (dialog " + ADialog->metaObject()->className() + " key " + std::to_string(key) +
                 ")");
        const QString text = key == Qt::Key_2 ? "2" : key == Qt::Key_A ? "a" : key == Qt::Key_Space ? " " : QString();
        Key(ADialog, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier, text);
    }

    void InWindow()
    {
        QWidget* window = QApplication::activeWindow() ? QApplication::activeWindow() : &FForm;
        if (window != &FForm && !window->isModal()) window = &FForm;
        const int32_t roll = Pick(100);
        std::string what;
        if (roll < 20) {
            Letter(window, what);
        } else if (roll < 34) {
            const QPoint at = Somewhere(window);
            what = "click";
            Mouse(window, at, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
            Mouse(window, at, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
        } else if (roll < 44) {
            const Qt::MouseButton button = Chance(75) ? Qt::LeftButton : Qt::MiddleButton;
            what = "drag";
            Mouse(window, Somewhere(window), button, button, QEvent::MouseButtonPress);
            for (int32_t i = 0; i < 3; ++i) Mouse(window, Somewhere(window), button, Qt::NoButton, QEvent::MouseMove);
            Mouse(window, Somewhere(window), Qt::NoButton, button, QEvent::MouseButtonRelease);
        } else if (roll < 47 && window == &FForm) {
            // A control of a panel or bar that takes the focus from a click (spin boxes, lists,
            // the options bar's fields): random points seldom land on the small ones.
            std::vector<QWidget*> controls;
            for (QWidget* control : FForm.findChildren<QWidget*>())
                if (control->isVisible() && control->window() == &FForm && (control->focusPolicy() & Qt::ClickFocus) &&
                    control->width() > 2 && control->height() > 2)
                    controls.push_back(control);
            if (controls.empty()) return;
            QWidget* control = controls[static_cast<size_t>(Pick(static_cast<int32_t>(controls.size())))];
            const QPoint at = control->mapTo(&FForm, control->rect().center());
            what = std::string("click on a ") + control->metaObject()->className();
            Mouse(window, at, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
            Mouse(window, at, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
        } else if (roll < 52) {
            const QPoint at = Somewhere(window);
            what = "right click";
            Mouse(window, at, Qt::RightButton, Qt::RightButton, QEvent::MouseButtonPress);
            Mouse(window, at, Qt::NoButton, Qt::RightButton, QEvent::MouseButtonRelease);
        } else if (roll < 60) {
            what = "F10";
            Key(window, Qt::Key_F10);
        } else {
            struct TChord {
                Qt::Key Key;
                Qt::KeyboardModifiers Modifiers;
            };
            static const TChord chords[] = {
                {Qt::Key_Delete, {}},
                {Qt::Key_Z, Qt::ControlModifier},
                {Qt::Key_Z, Qt::ControlModifier},
                {Qt::Key_Y, Qt::ControlModifier},
                {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_A, Qt::ControlModifier},
                {Qt::Key_D, Qt::ControlModifier},
                {Qt::Key_N, Qt::ControlModifier},
                {Qt::Key_O, Qt::ControlModifier},
                {Qt::Key_I, Qt::ControlModifier},
                {Qt::Key_S, Qt::ControlModifier},
                {Qt::Key_Tab, {}},
                {Qt::Key_Backtab, Qt::ShiftModifier},
                {Qt::Key_Tab, Qt::ControlModifier},
                {Qt::Key_Escape, {}},
                {Qt::Key_Left, {}},
                {Qt::Key_Right, {}},
                {Qt::Key_Up, {}},
                {Qt::Key_Down, {}},
                {Qt::Key_Up, Qt::AltModifier},
                {Qt::Key_5, {}},
                {Qt::Key_BracketLeft, {}},
                {Qt::Key_Space, {}},
                {Qt::Key_Return, {}},
            };
            const TChord chord = chords[Pick(std::size(chords))];
            what = "key " + std::to_string(chord.Key) + " modifiers " + std::to_string(chord.Modifiers.toInt());
            const QString text = chord.Modifiers != Qt::NoModifier ? QString()
                                 : chord.Key == Qt::Key_5         ? "5"
                                 : chord.Key == Qt::Key_BracketLeft ? "["
                                 : chord.Key == Qt::Key_Space       ? " "
                                                                    : QString();
            Key(window, chord.Key, chord.Modifiers, text);
        }
        SetInput(std::to_string(FDone) + " (" + what + ")");
    }

    qm::TFormMain& FForm;
    std::mt19937 FRandom;
    int32_t FCount = 0;
    int32_t FDone = 0;
    bool FWatchStarted = false;
};

} // namespace

int main(int argc, char** argv)
{
    uint32_t seed = 1;
    int32_t count = 300;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--seed="))
            seed = static_cast<uint32_t>(std::stoul(arg.substr(7)));
        else if (arg.starts_with("--inputs="))
            count = std::stoi(arg.substr(9));
        else
            args.push_back(arg);
    }
    return qm::RunEditor(argc, argv, args, [seed, count](qm::TFormMain& AForm) { new TRandomInput(AForm, seed, count); });
}
