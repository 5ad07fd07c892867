// The wheel in the windows the main window opens, turned as a mouse turns it (through the window
// system): over a value control that does not have the keys it changes no value and gives no
// keys, and the rows of a scrolling dialog scroll instead; a control given the keys by a click
// still takes it. The dialogs are those the commands of the real menu bar open.

#include "MainWindowTestUtils.h"
#include "PassingWheel.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"

#include "effects/UEffectsBuiltin.h"
#include "mainwindow/parts/UEffectsPart.h"
#include "model/USheetLayout.h"
#include "model/UTileset.h"
#include "shell/ui/UShellOpen.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include <map>
#include <set>

namespace qm {
namespace {

bool IsValueControl(const QWidget* AWidget)
{
    return qobject_cast<const QAbstractSpinBox*>(AWidget) || qobject_cast<const QComboBox*>(AWidget) ||
           (qobject_cast<const QAbstractSlider*>(AWidget) && !qobject_cast<const QScrollBar*>(AWidget));
}

// What a value control shows, a slider's position included.
QString ValueOf(const QWidget* AControl)
{
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(AControl)) return QString::number(slider->value());
    return test::ShownValue(AControl);
}

std::string NameOf(const QWidget* AControl)
{
    const QString name = AControl->objectName();
    return std::string(AControl->metaObject()->className()) + (name.isEmpty() ? "" : " " + name.toStdString());
}

// The visible, enabled value controls of a window.
std::vector<QWidget*> ValueControls(QWidget& AWindow)
{
    std::vector<QWidget*> controls;
    for (QWidget* widget : AWindow.findChildren<QWidget*>())
        if (IsValueControl(widget) && widget->isVisible() && widget->isEnabled()) controls.push_back(widget);
    return controls;
}

QScrollArea* ScrollAreaRound(const QWidget* AControl)
{
    for (QWidget* parent = AControl->parentWidget(); parent; parent = parent->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(parent)) return area;
    return nullptr;
}

// True when a pointer over the middle of the control is over the control (not hidden behind
// another or clipped away by its scroll area).
bool UnderThePointer(QWidget& AWindow, QWidget* AControl)
{
    const QWidget* under = AWindow.childAt(AControl->mapTo(&AWindow, AControl->rect().center()));
    return under && (under == AControl || AControl->isAncestorOf(under));
}

struct TWheelTally {
    int Windows = 0;
    int Passed = 0;   // value controls a wheel passed over
    int Opened = 0;   // of those, the ones the window gave the keys as it opened
    int Clicked = 0;  // controls given the keys by a click that then took the wheel
    int Combos = 0;   // combo boxes whose list a click opened and that then took the wheel
    std::set<std::string> Titles;
};

// Turns the wheel both ways over every value control of AWindow that does not have the keys:
// no value of the window changes and the keys stay where they were. Then a spin box given the
// keys by a click takes the wheel.
void ExpectPassingWheelChangesNothing(QWidget& AWindow, TWheelTally& ATally)
{
    ++ATally.Windows;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&AWindow)) << "the window shows";
    if (!AWindow.isActiveWindow()) QApplication::setActiveWindow(&AWindow);
    const std::string title = AWindow.windowTitle().toStdString();
    ATally.Titles.insert(title);
    SCOPED_TRACE(title);
    std::vector<QWidget*> controls = ValueControls(AWindow);
    // Each control's name and what it shows, in the window's order.
    const auto values = [&] {
        std::vector<std::string> shown;
        for (QWidget* control : controls) shown.push_back(NameOf(control) + " = " + ValueOf(control).toStdString());
        return shown;
    };
    // The control the window gave the keys as it opened is passed over too: the user did not.
    for (QWidget* control : controls) {
        if (QScrollArea* area = ScrollAreaRound(control)) area->ensureWidgetVisible(control, 0, 0);
        if (!UnderThePointer(AWindow, control)) continue;
        const std::vector<std::string> before = values();
        QWidget* keys = QApplication::focusWidget();
        if (control->hasFocus()) ++ATally.Opened;
        for (const int notches : {-1, 1, 1}) {
            test::RealWheel(control, notches);
            EXPECT_EQ(values(), before) << NameOf(control) << ": a passing wheel changed a value";
            EXPECT_EQ(QApplication::focusWidget(), keys) << NameOf(control) << " took the keys from a passing wheel";
        }
        ++ATally.Passed;
    }
    // A click gives a spin box the keys, and then the wheel changes its value.
    for (QWidget* control : controls) {
        auto* box = qobject_cast<QAbstractSpinBox*>(control);
        if (!box || box->isReadOnly()) continue;
        if (QScrollArea* area = ScrollAreaRound(box)) area->ensureWidgetVisible(box, 0, 0);
        if (!UnderThePointer(AWindow, box)) continue;
        test::RealClick(box, QPoint(8, box->height() / 2));
        EXPECT_TRUE(box->hasFocus()) << NameOf(box) << ": a click gives the keys";
        const QString old = ValueOf(box);
        test::RealWheel(box);
        if (ValueOf(box) == old) test::RealWheel(box, 1);  // at the bottom of its range
        EXPECT_NE(ValueOf(box), old) << NameOf(box) << " given the keys by a click takes the wheel";
        ++ATally.Clicked;
        break;
    }
    // The first click on a combo box opens its list and gives it the keys as any click does:
    // after Escape closes the list, the wheel changes its value.
    for (QWidget* control : controls) {
        auto* combo = qobject_cast<QComboBox*>(control);
        if (!combo || combo->isEditable() || combo->count() < 2 || combo->hasFocus()) continue;
        if (QScrollArea* area = ScrollAreaRound(combo)) area->ensureWidgetVisible(combo, 0, 0);
        if (!UnderThePointer(AWindow, combo)) continue;
        const int old = combo->currentIndex();
        test::RealClick(combo, QPoint(8, combo->height() / 2));
        if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000)) continue;
        QWidget* list = QApplication::activePopupWidget();
        test::RealKey(list, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
        EXPECT_EQ(combo->currentIndex(), old) << NameOf(combo) << ": Escape chose nothing";
        EXPECT_TRUE(combo->hasFocus()) << NameOf(combo) << ": the click that opened the list gave the keys";
        test::RealWheel(combo, old + 1 < combo->count() ? -1 : 1);
        EXPECT_NE(combo->currentIndex(), old) << NameOf(combo) << " given the keys by the click that opened its list takes the wheel";
        combo->setCurrentIndex(old);
        ++ATally.Combos;
        break;
    }
}

// The menu bar's commands that open a window: those whose caption ends with "…" and the Effects
// menu's effects (each opens its dialog), in menu order.
void CollectWindowCommands(QMenu* AMenu, std::vector<QAction*>& AOut)
{
    for (QAction* action : AMenu->actions()) {
        if (action->menu()) {
            CollectWindowCommands(action->menu(), AOut);
            continue;
        }
        if (action->isSeparator() || !action->isVisible()) continue;
        if (action->text().endsWith(QChar(0x2026)) || action->property("effectId").isValid()) AOut.push_back(action);
    }
}

class DialogWheel : public test::TDocumentWindowTest {
protected:
    void SetUp() override
    {
        // The link commands ("Offrimi una birra…") would hand a link to the desktop.
        SetUrlOpener([](const std::string&) { return true; });
        if (EffectCount() == 0) RegisterBuiltinEffects();
    }
    void TearDown() override
    {
        SetUrlOpener({});
        TDocumentWindowTest::TearDown();
    }
    void StartAnimation()
    {
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 32, 32);
        for (int32_t c = 1; c <= 6; ++c) document->Palette().Add(0xFF000000u | static_cast<uint32_t>(c * 0x252525), "");
        document->AddLayer("L1", -1);
        document->AddFrame(-1, 100);
        for (int32_t y = 8; y < 20; ++y)
            for (int32_t x = 10; x < 22; ++x) document->Cel(0, 0).SetPixel(x, y, 1 + (x + y) % 6);
        Start(std::move(document));
    }

    // Runs the command as a menu click would. Every window it opens, modal or not, and every
    // question after it, is checked under a passing wheel and closed; a popup list is closed.
    void OpenAndCheck(QAction* AAction, TWheelTally& ATally)
    {
        std::set<QWidget*> before;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) before.insert(window);
        std::vector<QPointer<QWidget>> handled;
        bool busy = false;
        QElapsedTimer clock;
        clock.start();
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (busy) return;
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == Form.get()) return;
            for (const QPointer<QWidget>& done : handled)
                if (done == modal) {
                    // Answered and still up after a long while: the command waits on it for ever.
                    if (clock.elapsed() > 60000) {
                        ADD_FAILURE() << "a window stays up: " << modal->windowTitle().toStdString();
                        modal->close();
                    }
                    return;
                }
            handled.emplace_back(modal);
            busy = true;
            // From a queued call on the window: its own loop runs the checks' events.
            QTimer::singleShot(0, modal, [&, modal] {
                ExpectPassingWheelChangesNothing(*modal, ATally);
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
                else modal->close();
                busy = false;
            });
        });
        timer.start();
        AAction->trigger();
        timer.stop();
        // Windows left open without a loop of their own (the script editor, dialogs shown with open()).
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || before.contains(window) || window == Form.get()) continue;
            if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) continue;
            ExpectPassingWheelChangesNothing(*window, ATally);
            window->close();
        }
        QApplication::processEvents();
    }
};

} // namespace

// The effect dialogs whose rows are taller than the dialog: over each box of the rows the wheel
// scrolls the rows, and the box keeps its value and never takes the keys; with the pointer held
// over the column of boxes the rows scroll to either end without stopping. A box clicked takes
// the wheel, and the rows stay.
TEST_F(DialogWheel, TheRowsOfAScrollingEffectDialogScrollPastEveryBox)
{
    StartAnimation();
    int boxesPassed = 0;
    for (const char* id : {"particles", "fire", "smoke-anim", "hole-form", "hole-close"}) {
        SCOPED_TRACE(id);
        QAction* effect = test::PartOf<TEffectsPart>(*Form).EffectAction(id);
        ASSERT_TRUE(effect && effect->isEnabled());
        bool shown = false;
        test::WithModal([&](QDialog& ADialog) {
            shown = true;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&ADialog));
            QApplication::setActiveWindow(&ADialog);
            ASSERT_TRUE(QTest::qWaitFor([&] { return ADialog.isActiveWindow(); }, 5000)) << "the dialog has the keys";
            auto* rows = ADialog.findChild<QScrollArea*>("EffectRows");
            ASSERT_TRUE(rows) << "the rows scroll";
            QScrollBar* bar = rows->verticalScrollBar();
            ASSERT_GT(bar->maximum(), 0);
            std::vector<QWidget*> boxes;
            for (QWidget* control : ValueControls(ADialog))
                if (rows->isAncestorOf(control)) boxes.push_back(control);
            ASSERT_GE(boxes.size(), 5u);
            std::map<QWidget*, QString> before;
            for (QWidget* box : boxes) before[box] = ValueOf(box);
            QWidget* keys = QApplication::focusWidget();
            const auto unchanged = [&](const std::string& AWhere) {
                for (QWidget* box : boxes) EXPECT_EQ(ValueOf(box), before[box]) << NameOf(box) << " " << AWhere;
                EXPECT_EQ(QApplication::focusWidget(), keys) << "the keys stay where they were " << AWhere;
            };
            // Over each box in turn.
            for (QWidget* box : boxes) {
                rows->ensureWidgetVisible(box, 0, 0);
                ASSERT_TRUE(UnderThePointer(ADialog, box)) << NameOf(box);
                const int scrolled = bar->value();
                const int notches = scrolled < bar->maximum() ? -1 : 1;
                test::RealWheel(box, notches);
                EXPECT_NE(bar->value(), scrolled) << NameOf(box) << ": the rows scroll instead";
                unchanged("over " + NameOf(box));
                ++boxesPassed;
            }
            // The pointer held over the column of boxes, the rows scrolled to either end.
            QWidget* viewport = rows->viewport();
            QPoint at(0, viewport->height() / 2);
            for (QWidget* box : boxes) at.setX(std::max(at.x(), box->mapTo(viewport, QPoint(20, 0)).x()));
            for (const int notches : {-1, 1}) {
                const int end = notches < 0 ? bar->maximum() : bar->minimum();
                for (int turn = 0; bar->value() != end; ++turn) {
                    ASSERT_LT(turn, 100) << "the rows reach their end";
                    const int scrolled = bar->value();
                    test::RealWheel(viewport, notches, at);
                    ASSERT_NE(bar->value(), scrolled) << "the rows scroll, whatever box is under the pointer";
                    unchanged("in the column");
                }
            }

            // A box given the keys by a click takes the wheel, and the rows stay where they are.
            QSpinBox* box = nullptr;
            for (QWidget* control : boxes)
                if (auto* spin = qobject_cast<QSpinBox*>(control); spin && !box) box = spin;
            ASSERT_TRUE(box);
            rows->ensureWidgetVisible(box, 0, 0);
            test::RealClick(box, QPoint(8, box->height() / 2));
            ASSERT_TRUE(box->hasFocus());
            const int value = box->value();
            const int scrolled = bar->value();
            test::RealWheel(box);
            if (box->value() == value) test::RealWheel(box, 1);
            EXPECT_NE(box->value(), value);
            EXPECT_EQ(bar->value(), scrolled);
            ADialog.reject();
        }, [&] {
            effect->trigger();
            return 0;
        });
        EXPECT_TRUE(shown);
    }
    EXPECT_GE(boxesPassed, 40);
    EXPECT_FALSE(Form->History()->CanUndo()) << "the dialogs were cancelled";
}

// Every command of the menu bar that opens a window (its caption ends with "…", or it is an
// effect), first on an animation document, then those it left disabled on a tileset: in each
// window it opens, a passing wheel changes no value and gives no keys.
TEST_F(DialogWheel, NoValueControlOfTheWindowsTheMenusOpenChangesUnderAPassingWheel)
{
    StartAnimation();
    std::vector<QAction*> commands;
    for (QAction* top : Form->MenuBar()->actions())
        if (top->menu()) CollectWindowCommands(top->menu(), commands);
    ASSERT_GE(commands.size(), 100u);
    TWheelTally tally;
    std::set<QAction*> run;
    const auto walk = [&](const TSpriteDocument* ADocument) {
        for (QAction* command : commands) {
            if (!command->isEnabled() || run.contains(command)) continue;
            SCOPED_TRACE(command->text().toStdString());
            OpenAndCheck(command, tally);
            run.insert(command);
            ASSERT_EQ(Form->Document(), ADocument) << "the command left the document";
        }
    };
    walk(Document);
    EXPECT_FALSE(Form->History()->CanUndo()) << "every window was cancelled";
    const size_t onAnimation = run.size();

    // A tileset of 8 x 4 cells of 4 x 4 pixels.
    auto tileset = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 16);
    tileset->Palette().Add(0xFF336699u, "");
    tileset->SetSheet(TSheetLayout::Create(4, 4, 8, 4, 0, 0));
    tileset->Cel(0, 0).FillRect({0, 0, 32, 16}, 1);
    auto tiles = TTileset::Create();
    tileset->SetTileset(tiles.get());
    const TSpriteDocument* second = tileset.get();
    Form->ActivateSession(Form->AddSession(std::move(tileset), ""));
    ASSERT_EQ(Form->Document(), second);
    walk(second);
    EXPECT_GT(run.size(), onAnimation) << "the tileset's own commands ran";
    EXPECT_FALSE(Form->History()->CanUndo()) << "every window was cancelled";

    // 127 commands on the animation and 18 more on the tileset opened 134 windows (118 titles)
    // with 498 value controls a wheel passed over (81 of them given the keys by their window as it
    // opened), 89 of them spin boxes then clicked, when this was written.
    EXPECT_GE(run.size(), 135u);
    EXPECT_GE(tally.Windows, 120);
    EXPECT_GE(tally.Titles.size(), 105u);
    EXPECT_GE(tally.Passed, 450);
    EXPECT_GE(tally.Opened, 70);
    EXPECT_GE(tally.Clicked, 80);
    EXPECT_GE(tally.Combos, 30);
}

} // namespace qm
