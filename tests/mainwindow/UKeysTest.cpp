// The main window's own keys, tool selection and status texts, driven on a real window in
// capture mode with key events.

#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/ULayersPart.h"
#include "mainwindow/parts/UPalettePart.h"
#include "PassingWheel.h"
#include "shell/ui/ModalAnswers.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "operations/UEditingCommandRules.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UFilmStrip.h"
#include "views/ULayerPanel.h"
#include "views/UPaletteView.h"
#include "views/USidePanel.h"
#include "views/UPixelCanvasView.h"
#include "views/UPixelIcon.h"
#include "views/UToolOptionsBar.h"
#include "views/UToolbox.h"

namespace qm {
namespace {

class FormKeys : public testing::Test {
protected:
    void SetUp() override
    {
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16);
        for (int32_t c = 0; c < 8; ++c) document->Palette().Add(0xFF000000u | static_cast<uint32_t>(c * 0x1F1F1F), "");
        document->AddLayer("L1", -1);
        document->AddFrame(-1, 100);
        document->AddFrame(-1, 100);
        Document = document.get();
        const std::vector<std::string> args = {"--capture=test"};
        Form = std::make_unique<TFormMain>(&args);
        SetLanguage("it");
        Context = Form->Context();
        // The document takes the place of the untouched start-up document, bound to every view.
        Form->OpenDocument(std::move(document), "");
        Form->show();
        QApplication::setActiveWindow(Form.get());
        Form->CanvasView()->setFocus();
    }
    void TearDown() override
    {
        Form.reset();
    }
    QWidget* Target() const { return QApplication::focusWidget() ? QApplication::focusWidget() : Form.get(); }
    void Press(Qt::Key AKey, const QString& AText = {}, Qt::KeyboardModifiers AModifiers = {}, bool ARepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, AKey, AModifiers, AText, ARepeat);
        QApplication::sendEvent(Target(), &event);
    }
    void Release(Qt::Key AKey, const QString& AText = {}, Qt::KeyboardModifiers AModifiers = {}, bool ARepeat = false)
    {
        QKeyEvent event(QEvent::KeyRelease, AKey, AModifiers, AText, ARepeat);
        QApplication::sendEvent(Target(), &event);
    }
    void Type(Qt::Key AKey, const QString& AText, Qt::KeyboardModifiers AModifiers = {})
    {
        Press(AKey, AText, AModifiers);
        Release(AKey, AText, AModifiers);
    }
    std::string Message() const { return Form->StatusBar().Message()->text().toStdString(); }

    TSpriteDocument* Document = nullptr;
    std::unique_ptr<TFormMain> Form;
    TToolContext* Context = nullptr;
};

} // namespace

TEST_F(FormKeys, HoldingSSuspendsSnappingOnceAndReleasingEndsIt)
{
    Press(Qt::Key_S, "s");
    EXPECT_TRUE(Context->SnapSuspended());
    EXPECT_EQ(Message(), "Snap sospeso");
    Form->StatusBar().Message()->setText("altro");
    Release(Qt::Key_S, "s", {}, true);
    Press(Qt::Key_S, "s", {}, true);
    EXPECT_TRUE(Context->SnapSuspended()) << "auto-repeat keeps it";
    EXPECT_EQ(Message(), "altro") << "the message is shown once";
    Release(Qt::Key_S, "s");
    EXPECT_FALSE(Context->SnapSuspended());
    EXPECT_EQ(Message(), "");
}

TEST_F(FormKeys, TextFieldsTypeTheLetterButF6StillMovesTheFocus)
{
    auto* edit = new QLineEdit(Form->centralWidget());
    edit->show();
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_S);
    EXPECT_EQ(edit->text(), "s");
    EXPECT_FALSE(Context->SnapSuspended());
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_FALSE(Form->CanvasView()->GetSpacePan());
    QTest::keyClick(edit, Qt::Key_F6);
    EXPECT_NE(QApplication::focusWidget(), edit);
    delete edit;
}

TEST_F(FormKeys, F6CyclesTheAreasBothWays)
{
    Form->CanvasView()->setFocus();
    Press(Qt::Key_F6);
    const QWidget* afterCanvas = QApplication::focusWidget();
    EXPECT_NE(afterCanvas, Form->CanvasView());
    Press(Qt::Key_F6, {}, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Form->CanvasView());
    Press(Qt::Key_F6, {}, Qt::ShiftModifier);
    EXPECT_TRUE(Form->Toolbox()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == Form->Toolbox());
}

TEST_F(FormKeys, F6FromAnySidePanelMovesOnFromTheSidePanels)
{
    // A control in a side panel after the first one shown counts as the side panels' area.
    std::vector<TSidePanel*> shown;
    for (const std::string& id : Form->PanelColumn().PanelOrder())
        if (TSidePanel* panel = Form->PanelColumn().FindSidePanel(id); panel && panel->isVisible()) shown.push_back(panel);
    ASSERT_GE(shown.size(), 2u);
    QSpinBox* opacity = test::PartOf<TLayersPart>(*Form).LayerOpacityControl();
    ASSERT_TRUE(opacity->isVisible());
    ASSERT_NE(shown.front(), test::PartOf<TLayersPart>(*Form).LayersSection());
    // The scroll box round the scrolling panels belongs to them too.
    const std::vector<QWidget*> starts = {shown.back(), opacity, Form->PanelColumn().PanelScroll()};
    for (QWidget* start : starts) {
        SCOPED_TRACE(start->objectName().toStdString());
        start->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), start);
        Press(Qt::Key_F6);
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(test::PartOf<TAnimationPart>(*Form).FilmStrip()));
        start->setFocus();
        Press(Qt::Key_F6, {}, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), Form->CanvasView());
    }
}

TEST_F(FormKeys, EnterInAPanelFieldAppliesItKeepsThePanelsOpenAndGivesTheKeysBack)
{
    Document->Cel(0, 0).SetPixel(5, 5, 3);
    const struct {
        const char* Name;
        QAbstractSpinBox* Field;
        std::function<int()> Value;  // of the document, in the field's unit
    } fields[] = {
        {"layer opacity", test::PartOf<TLayersPart>(*Form).LayerOpacityControl(),
         [&] { return LayerOpacityPercent(Document->GetLayer(Context->LayerIndex()).Opacity()); }},
        {"frame duration", Form->findChild<QSpinBox*>("DurationSpin"),
         [&] { return Document->GetFrame(Context->FrameIndex()).Duration(); }},
    };
    for (const auto& field : fields) {
        SCOPED_TRACE(field.Name);
        ASSERT_TRUE(field.Field && field.Field->isVisible());
        Form->CanvasView()->setFocus();
        QTest::mouseClick(field.Field, Qt::LeftButton, {}, QPoint(10, field.Field->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), field.Field);
        QTest::keyClick(field.Field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field.Field, "50");
        QTest::keyClick(field.Field, Qt::Key_Return);
        EXPECT_EQ(field.Value(), 50);
        for (const TSidePanel* panel : Form->PanelColumn().SidePanels())
            EXPECT_FALSE(panel->GetCollapsed()) << panel->GetTitle();
        EXPECT_EQ(QApplication::focusWidget(), Form->CanvasView()) << "the keys go back to the canvas";
    }
    // The window's keys act on the frame again, not on the field last typed in.
    const int duration = Document->GetFrame(Context->FrameIndex()).Duration();
    Press(Qt::Key_Up, {}, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Document->Cel(0, 0).GetPixel(5, 4), 3);
    EXPECT_EQ(Document->GetFrame(Context->FrameIndex()).Duration(), duration);
}

// A wheel turned as a mouse turns it, over value controls of every kind in the side panels, the
// options row and the animation panel: the control under the pointer neither takes the keys nor
// changes; the side panels scroll instead. Only a control given the keys by a click or Tab
// takes the wheel.
TEST_F(FormKeys, TheWheelChangesOnlyTheValueThatHasTheKeysAndScrollsThePanelsElsewhere)
{
    // Low enough for the side panels to scroll.
    Form->resize(1280, 420);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QAbstractSpinBox* size = nullptr;
    for (QAbstractSpinBox* box : Form->OptionsBar()->findChildren<QAbstractSpinBox*>())
        if (box->isVisible()) size = box;
    const struct {
        const char* Name;
        QWidget* Control;
    } controls[] = {
        {"layer opacity", test::PartOf<TLayersPart>(*Form).LayerOpacityControl()},
        {"blend", test::PartOf<TLayersPart>(*Form).LayerBlendControl()},
        {"brush size", size},
        {"frame duration", Form->findChild<QSpinBox*>("DurationSpin")},
        {"animation speed", Form->findChild<QComboBox*>("SpeedCombo")},
    };
    ASSERT_FALSE(Form->History()->CanUndo());
    for (const auto& control : controls) {
        SCOPED_TRACE(control.Name);
        Form->CanvasView()->setFocus();
        test::ExpectWheelPassesOver(*Form, control.Control);
    }
    EXPECT_FALSE(Form->History()->CanUndo()) << "no step nobody meant";

    // A click or Tab gives a control the keys, and then the wheel changes its value.
    for (const auto& control : controls) {
        SCOPED_TRACE(control.Name);
        Form->PanelColumn().PanelScroll()->ensureWidgetVisible(control.Control, 0, 40);
        if (qobject_cast<QAbstractSpinBox*>(control.Control)) test::RealClick(control.Control, QPoint(8, control.Control->height() / 2));
        else control.Control->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control.Control);
        const QString old = test::ShownValue(control.Control);
        test::RealWheel(control.Control);
        if (test::ShownValue(control.Control) == old) test::RealWheel(control.Control, 1);  // at the bottom of its range
        EXPECT_NE(test::ShownValue(control.Control), old);
    }
}

TEST_F(FormKeys, AClickOnAFrameTakesTheKeysFromThePanelControlThatHadThem)
{
    Document->Cel(0, 1).SetPixel(5, 5, 3);
    auto* copy = Form->findChild<QCheckBox*>("CopyPreviousCheck");
    ASSERT_TRUE(copy && copy->isVisible());
    QTest::mouseClick(copy, Qt::LeftButton, {}, QPoint(8, copy->height() / 2));
    ASSERT_TRUE(copy->isChecked());
    ASSERT_EQ(QApplication::focusWidget(), copy);
    TFilmStrip* strip = test::PartOf<TAnimationPart>(*Form).FilmStrip();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->ThumbRect(1).center().toPoint());
    EXPECT_EQ(Context->FrameIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(strip));
    // Ctrl+Alt+Down shifts the frame's pixels, twice; the frame's duration stays.
    Press(Qt::Key_Down, {}, Qt::ControlModifier | Qt::AltModifier);
    Press(Qt::Key_Down, {}, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Document->Cel(0, 1).GetPixel(5, 7), 3);
    EXPECT_EQ(Document->GetFrame(1).Duration(), 100);
}

// Keys from a keyboard after real clicks on each kind of control of the animation row: the
// "Nuovo come copia" box, the "+" button (which leaves the keys where they were), a combo box and
// the Duration box. Ctrl+Alt+arrows shift the new frame's pixels every time: the keys stay on the
// control the user clicked, no list opens and no duration or choice changes.
TEST_F(FormKeys, CtrlAltArrowsShiftTheFrameAfterAClickOnAnyControlOfTheAnimationRow)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Document->Cel(0, 0).SetPixel(5, 5, 3);
    Document->GetFrame(0).SetDuration(150);
    auto* copy = Form->findChild<QCheckBox*>("CopyPreviousCheck");
    auto* add = Form->findChild<QToolButton*>("NewFrameButton");
    auto* range = Form->findChild<QComboBox*>("RangeCombo");
    auto* speed = Form->findChild<QComboBox*>("SpeedCombo");
    auto* duration = Form->findChild<QSpinBox*>("DurationSpin");
    ASSERT_TRUE(copy && add && range && speed && duration);
    ASSERT_TRUE(copy->isVisible() && add->isVisible() && range->isVisible() && duration->isVisible());

    test::RealClick(copy, QPoint(8, copy->height() / 2));
    ASSERT_TRUE(copy->isChecked());
    ASSERT_EQ(QApplication::focusWidget(), copy);
    const int32_t frames = Document->FrameCount();
    test::RealClick(add, add->rect().center());
    ASSERT_EQ(Document->FrameCount(), frames + 1);
    ASSERT_EQ(Context->FrameIndex(), 1);
    ASSERT_EQ(Document->Cel(0, 1).GetPixel(5, 5), 3) << "the new frame is a copy";
    const auto durations = [&] {
        std::vector<int32_t> values;
        for (int32_t i = 0; i < Document->FrameCount(); ++i) values.push_back(Document->GetFrame(i).Duration());
        return values;
    };
    const int rangeIndex = range->currentIndex();
    const int speedIndex = speed->currentIndex();
    QPoint at(5, 5);
    const struct {
        const char* Name;
        QWidget* Clicked;
        QWidget* Keys;  // where the click leaves the keys
    } clicks[] = {
        {"the copy box", nullptr, copy},  // clicked above, before the first "+"
        {"the + button", add, copy},      // another new frame, a copy of the shifted one
        {"the range combo", range, range},
        {"the duration box", duration, duration},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.Name);
        if (click.Clicked) test::RealClick(click.Clicked, QPoint(8, click.Clicked->height() / 2));
        if (click.Clicked == range) {
            ASSERT_TRUE(range->view()->isVisible()) << "a click opens the list";
            test::RealKey(Form.get(), Qt::Key_Escape);
            ASSERT_FALSE(range->view()->isVisible());
        }
        ASSERT_EQ(QApplication::focusWidget(), click.Keys);
        const int32_t frame = Context->FrameIndex();
        ASSERT_EQ(Document->Cel(0, frame).GetPixel(at.x(), at.y()), 3);
        const std::vector<int32_t> before = durations();
        for (const auto& [key, step] : {std::pair{Qt::Key_Down, QPoint(0, 1)}, std::pair{Qt::Key_Down, QPoint(0, 1)},
                                        std::pair{Qt::Key_Up, QPoint(0, -1)}, std::pair{Qt::Key_Right, QPoint(1, 0)}}) {
            test::RealKey(Form.get(), key, Qt::ControlModifier | Qt::AltModifier);
            at += step;
            EXPECT_EQ(Document->Cel(0, frame).GetPixel(at.x(), at.y()), 3) << "the frame shifted to " << at.x() << ", " << at.y();
            EXPECT_EQ(QApplication::focusWidget(), click.Keys) << "the keys stay where the user put them";
        }
        EXPECT_FALSE(range->view()->isVisible()) << "no list opened";
        EXPECT_EQ(durations(), before) << "no duration changed";
        EXPECT_EQ(range->currentIndex(), rangeIndex);
        EXPECT_EQ(speed->currentIndex(), speedIndex);
        EXPECT_TRUE(copy->isChecked());
        EXPECT_EQ(Context->FrameIndex(), frame);
    }
    EXPECT_EQ(Document->FrameCount(), frames + 2);
}

// F10 opens the first menu and Alt with a title's marked letter opens that menu, from a keyboard,
// in every language, and no command runs: a menu's letter wins over a command's Alt key (German
// "Datei" opens with Alt+D, which duplicates the frames in Italian). Each title of the bar has a
// letter of its own, its first one unless an earlier title starts with it; "?", which has no
// letter, is marked on its sign and opens with Alt and the key that types it. A command whose
// Alt key no title takes keeps it, and the shortcut editor shows each command's own key in every
// language.
TEST_F(FormKeys, F10AndAltWithATitlesLetterOpenTheMenus)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const auto closeMenus = [&] {
        for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i) test::RealKey(Form.get(), Qt::Key_Escape);
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    };
    QMenu* file = Form->Actions().TopMenu("File");
    ASSERT_NE(file, nullptr);
    test::RealKey(Form.get(), Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), file);
    closeMenus();

    // Every command that runs, by its caption.
    std::vector<std::string> ran;
    QObject watch;
    for (QAction* action : Form->findChildren<QAction*>())
        QObject::connect(action, &QAction::triggered, &watch, [&ran, action] { ran.push_back(action->text().toStdString()); });
    // The commands' own Alt+letter keys.
    const auto altKeyOf = [](TShortCut AKey) {
        const char letter = static_cast<char>(AKey & 0xFF);
        return (AKey & 0xFF00) == ShortcutBits::Alt && letter >= 'A' && letter <= 'Z' ? letter : char(0);
    };
    std::set<char> commandKeys;
    std::map<char, std::string> commandOf;
    for (const TShortcutEntry& row : Form->Actions().ShortcutRows())
        if (!row.IsTool && altKeyOf(row.Current)) {
            commandKeys.insert(altKeyOf(row.Current));
            commandOf[altKeyOf(row.Current)] = row.Id;
        }
    ASSERT_TRUE(commandKeys.contains('D'));
    bool clashed = false;
    for (const std::string code : {"it", "en", "de", "es", "fr"}) {
        SCOPED_TRACE(code);
        Form->RetranslateTo(code);
        const int32_t frames = Document->FrameCount();
        std::set<int> taken;
        std::set<char> titleLetters;
        std::set<QChar> firstLetters;
        for (QAction* top : Form->MenuBar()->actions()) {
            QMenu* menu = top->menu();
            if (!menu || !top->isVisible()) continue;
            SCOPED_TRACE(menu->title().toStdString());
            const QKeySequence mnemonic = QKeySequence::mnemonic(menu->title());
            ASSERT_EQ(mnemonic.count(), 1);
            const QKeyCombination key = mnemonic[0];
            EXPECT_TRUE(taken.insert(key.toCombined()).second) << "one letter, one menu";
            const QString plain = QString(menu->title()).remove('&');
            // The title's first letter, unless an earlier title starts with it.
            if (plain[0].isLetter() && plain[0].unicode() < 0x80 && firstLetters.insert(plain[0].toUpper()).second) {
                EXPECT_EQ(key.key(), plain[0].toUpper().unicode());
            }
            if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) titleLetters.insert(static_cast<char>(key.key()));
            clashed = clashed || commandKeys.contains(static_cast<char>(key.key()));
            test::RealKey(Form.get(), key.key(), Qt::AltModifier, QString(QChar(key.key())).toLower());
            EXPECT_EQ(QApplication::activePopupWidget(), menu);
            EXPECT_EQ(ran, std::vector<std::string>{}) << "a command ran instead";
            ran.clear();
            closeMenus();
        }
        EXPECT_EQ(Document->FrameCount(), frames);
        // The shortcut editor lists the commands' own keys, also one a title takes here.
        std::set<char> listed;
        for (const TShortcutEntry& row : Form->Actions().ShortcutRows())
            if (!row.IsTool && altKeyOf(row.Current)) listed.insert(altKeyOf(row.Current));
        EXPECT_EQ(listed, commandKeys);
        // A command's Alt key that no title takes still runs it.
        for (const char letter : commandKeys) {
            const QAction* command = Form->FindAction(commandOf[letter]);
            if (titleLetters.contains(letter) || !command || !command->isEnabled()) continue;
            test::RealKey(Form.get(), static_cast<Qt::Key>(letter), Qt::AltModifier, QString(QChar(letter)).toLower());
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << letter;
            EXPECT_EQ(ran, std::vector<std::string>{command->text().toStdString()}) << letter;
            ran.clear();
            closeMenus();
        }
    }
    EXPECT_TRUE(clashed) << "no language's title took a command's key";
    // The case: in German Alt+D opens "Datei" and duplicates no frame; back in Italian,
    // where no title starts with D, Alt+D duplicates the frame again.
    const int32_t frames = Document->FrameCount();
    Form->RetranslateTo("de");
    test::RealKey(Form.get(), Qt::Key_D, Qt::AltModifier, "d");
    EXPECT_EQ(QApplication::activePopupWidget(), file);
    EXPECT_EQ(file->title().toStdString(), "&Datei");
    closeMenus();
    EXPECT_EQ(Document->FrameCount(), frames);
    Form->RetranslateTo("it");
    test::RealKey(Form.get(), Qt::Key_D, Qt::AltModifier, "d");
    EXPECT_EQ(Document->FrameCount(), frames + 1);
}

// A key that an open menu has no use for is no tool letter: the tool behind the menu stays. Once
// the menu is closed, the letter chooses the tool.
TEST_F(FormKeys, ToolLettersDoNothingWhileAMenuIsOpen)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const std::shared_ptr<ITool> lettered = Form->Registry()->FindByShortcut(u't');
    ASSERT_TRUE(lettered);
    const std::shared_ptr<ITool> before = Form->CanvasView()->GetTool();
    ASSERT_NE(before, lettered);
    for (const std::string code : {"it", "de"}) {
        SCOPED_TRACE(code);
        Form->RetranslateTo(code);
        for (const bool byF10 : {true, false}) {
            if (byF10) test::RealKey(Form.get(), Qt::Key_F10);
            else test::RealKey(Form.get(), Qt::Key_F, Qt::AltModifier, "f");  // "File", "Fenster"
            ASSERT_NE(QApplication::activePopupWidget(), nullptr);
            for (const auto& [key, text] : {std::pair{Qt::Key_T, "t"}, std::pair{Qt::Key_E, "e"}, std::pair{Qt::Key_Space, " "}})
                test::RealKey(Form.get(), key, {}, text);
            EXPECT_EQ(Form->CanvasView()->GetTool(), before);
            for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i) test::RealKey(Form.get(), Qt::Key_Escape);
            ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        }
    }
    // The menu bar keeps the keys after Escape closed its menu, until the user goes back to the
    // canvas.
    Form->RetranslateTo("it");
    Form->CanvasView()->setFocus();
    test::RealKey(Form.get(), Qt::Key_T, {}, "t");
    EXPECT_EQ(Form->CanvasView()->GetTool(), lettered);
}

// "+" in the layer panel, clicked as a mouse clicks it, leaves the keys on the new row, which is
// current: F2 from a keyboard asks for its name, and what is typed next (Ctrl+A included) goes to
// the question, not to the canvas's tools. The menu's command leaves the keys where they were.
TEST_F(FormKeys, F2RightAfterThePlusButtonRenamesTheNewLayer)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    TLayersPart& layers = test::PartOf<TLayersPart>(*Form);
    QToolButton* plus = nullptr;
    for (QToolButton* button : layers.LayersSection()->Tools()->findChildren<QToolButton*>()) {
        const auto* icon = static_cast<TPixelIcon*>(button->property("qmIcon").value<void*>());
        if (icon && icon->GetIcon() == TIconId::Plus) plus = button;
    }
    ASSERT_NE(plus, nullptr);
    for (const char* name : {"Ombre", "Luci"}) {
        SCOPED_TRACE(name);
        // The window is active again once the question has gone, as a window manager makes it.
        QApplication::setActiveWindow(Form.get());
        Form->CanvasView()->setFocus();
        const int32_t before = Document->LayerCount();
        test::RealClick(plus, plus->rect().center());
        ASSERT_EQ(Document->LayerCount(), before + 1);
        const int32_t added = Context->LayerIndex();
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(layers.LayerPanel()));
        test::WithModal(
            [&](QDialog& ADialog) {
                // Everything the field held goes with Ctrl+A, then the name, as a keyboard types it.
                test::RealKey(&ADialog, Qt::Key_A, Qt::ControlModifier);
                for (const QChar letter : QString(name))
                    test::RealKey(&ADialog, static_cast<Qt::Key>(letter.toUpper().unicode()), {}, QString(letter));
                test::RealKey(&ADialog, Qt::Key_Return);
            },
            [&] { test::RealKey(Form.get(), Qt::Key_F2); });
        EXPECT_EQ(Document->GetLayer(added).Name(), name);
        EXPECT_TRUE(Document->Selection().IsEmpty()) << "Ctrl+A reached the canvas";
    }
    // The menu's command adds a layer and the canvas keeps the keys.
    QApplication::setActiveWindow(Form.get());
    Form->CanvasView()->setFocus();
    Form->FindAction("Livello/Nuovo livello")->trigger();
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Form->CanvasView()));
}

TEST_F(FormKeys, AClickOnALayerRowGivesThePanelItsKeys)
{
    TLayerPanel* panel = test::PartOf<TLayersPart>(*Form).LayerPanel();
    ASSERT_TRUE(panel->isVisible());
    Form->CanvasView()->setFocus();
    const int32_t top = Document->LayerCount() - 1;
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 2, 13));  // the top row's name
    EXPECT_EQ(Context->LayerIndex(), top);
    EXPECT_EQ(QApplication::focusWidget(), panel);
    Type(Qt::Key_L, "l");
    EXPECT_TRUE(Document->GetLayer(top).Locked());
    Type(Qt::Key_Space, " ");
    EXPECT_FALSE(Document->GetLayer(top).Visible());
    EXPECT_FALSE(test::PartOf<TLayersPart>(*Form).LayersSection()->GetCollapsed());
}

// After a click in the layer opacity field, a click on a palette colour takes the keys: the
// arrows walk the palette, as the guide says, and the field keeps its text and the layer its
// opacity.
TEST_F(FormKeys, AClickOnAPaletteColourTakesTheKeysFromTheFieldThatHadThem)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QSpinBox* opacity = test::PartOf<TLayersPart>(*Form).LayerOpacityControl();
    TPaletteView* palette = test::PartOf<TPalettePart>(*Form).PaletteView();
    QScrollArea* scroll = Form->PanelColumn().PanelScroll();
    scroll->ensureWidgetVisible(opacity);
    test::RealClick(opacity, QPoint(8, opacity->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), opacity);
    const QString shown = opacity->text();
    const int32_t layer = Context->LayerIndex();
    const uint8_t before = Document->GetLayer(layer).Opacity();

    scroll->ensureWidgetVisible(palette);
    test::RealClick(palette, palette->CellRect(2).center().toPoint());
    EXPECT_EQ(Context->PrimaryIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(palette));
    Press(Qt::Key_Right);
    EXPECT_EQ(Context->PrimaryIndex(), 3);
    Press(Qt::Key_Down);
    EXPECT_EQ(Context->PrimaryIndex(), std::min(3 + palette->Columns(), Document->Palette().Count()));
    EXPECT_EQ(opacity->text(), shown);
    EXPECT_EQ(Document->GetLayer(layer).Opacity(), before);
    EXPECT_FALSE(Form->History()->CanUndo());
    // A press on the room after the last colour picks nothing and leaves the keys alone.
    Form->CanvasView()->setFocus();
    const QPoint empty(palette->width() - 2, palette->height() - 2);
    ASSERT_LT(palette->IndexAt(empty), 0);
    test::RealClick(palette, empty);
    EXPECT_EQ(QApplication::focusWidget(), Form->CanvasView());
}

// A refusal tells why nothing happened; once its cause is gone (the layer or the palette
// unlocked) it leaves the status line, and a message that came after it stays.
TEST_F(FormKeys, ALockRefusalLeavesTheStatusLineWhenItsCauseIsGone)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->SelectTool(Form->Registry()->Find("pencil"));
    const int32_t top = Document->LayerCount() - 1;
    TLayerPanel* panel = test::PartOf<TLayersPart>(*Form).LayerPanel();
    // A click on the top row gives the panel the keys; L locks or unlocks the layer.
    const auto toggleLock = [&] {
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 2, 13));
        Type(Qt::Key_L, "l");
    };
    toggleLock();
    ASSERT_TRUE(Document->GetLayer(top).Locked());
    TPixelCanvasView* canvas = Form->CanvasView();
    const QPoint middle = canvas->rect().center();
    test::RealClick(canvas, middle);
    const std::string refusal = "Il livello «" + Document->GetLayer(top).Name() + "» è bloccato: sbloccalo per disegnarci";
    EXPECT_EQ(Message(), refusal);
    // The row chosen again: the cause stands, and so does the text.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 2, 13));
    EXPECT_EQ(Message(), refusal);
    toggleLock();
    ASSERT_FALSE(Document->GetLayer(top).Locked());
    EXPECT_EQ(Message(), "") << "the layer is unlocked";

    // A later message is not taken back with the refusal before it.
    toggleLock();
    test::RealClick(canvas, middle);
    EXPECT_EQ(Message(), refusal);
    Form->SetStatusMessage("altro");
    toggleLock();
    ASSERT_FALSE(Document->GetLayer(top).Locked());
    EXPECT_EQ(Message(), "altro");

    // The palette's lock likewise.
    QAction* lock = Form->CommandAction("ActLockPalette");
    QAction* add = Form->CommandAction("ActAddColor");
    ASSERT_TRUE(lock && add);
    lock->trigger();
    ASSERT_TRUE(Document->Palette().Locked());
    add->trigger();
    EXPECT_EQ(Message(), "La palette è bloccata: sbloccala per aggiungere colori");
    lock->trigger();
    ASSERT_FALSE(Document->Palette().Locked());
    EXPECT_EQ(Message(), "");
}

// The mend: a key release lost to another window no longer leaves panning or the
// snap suspension on.
TEST_F(FormKeys, LeavingTheWindowEndsPanningAndSnapSuspension)
{
    Press(Qt::Key_Space, " ");
    Press(Qt::Key_S, "s");
    EXPECT_TRUE(Form->CanvasView()->GetSpacePan());
    EXPECT_TRUE(Context->SnapSuspended());
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    EXPECT_FALSE(Form->isActiveWindow());
    EXPECT_FALSE(Form->CanvasView()->GetSpacePan());
    EXPECT_FALSE(Context->SnapSuspended());
    EXPECT_EQ(Message(), "");
}

TEST_F(FormKeys, SpacePansUntilReleased)
{
    Press(Qt::Key_Space, " ");
    EXPECT_TRUE(Form->CanvasView()->GetSpacePan());
    Release(Qt::Key_Space, " ", {}, true);
    EXPECT_TRUE(Form->CanvasView()->GetSpacePan()) << "auto-repeat releases are not the release";
    Release(Qt::Key_Space, " ");
    EXPECT_FALSE(Form->CanvasView()->GetSpacePan());
}

TEST_F(FormKeys, AFocusedPanelKeepsTheKeysItUses)
{
    auto* panel = Form->findChild<TLayerPanel*>();
    ASSERT_TRUE(panel);
    panel->SetDocument(Document);
    int32_t toggled = -1;
    panel->OnToggleVisible = [&](TLayerPanel&, int32_t ALayer) { toggled = ALayer; };
    panel->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), panel);
    Press(Qt::Key_Space, " ");
    EXPECT_EQ(toggled, panel->GetActiveLayer());
    EXPECT_FALSE(Form->CanvasView()->GetSpacePan()) << "the panel used the space bar";
    Context->SetPrimaryIndex(3);
    Type(Qt::Key_Comma, ",");
    EXPECT_EQ(Context->PrimaryIndex(), 2) << "keys the panel leaves reach the window";
    panel->OnToggleVisible = nullptr;
}

TEST_F(FormKeys, ColourStepsAndSwap)
{
    Context->SetPrimaryIndex(3);
    Context->SetSecondaryIndex(0);
    const auto labels = [this] {
        QStringList texts;
        for (const QLabel* label : Form->findChildren<QLabel*>()) texts << label->text();
        return texts;
    };
    const QStringList before = labels();
    Type(Qt::Key_Comma, ",");
    EXPECT_NE(labels(), before) << "the colour label follows the tool context";
    Type(Qt::Key_BracketLeft, "[");
    EXPECT_EQ(Context->PrimaryIndex(), 1);
    Type(Qt::Key_Period, ".", Qt::ControlModifier);
    EXPECT_EQ(Context->PrimaryIndex(), 2) << "colour steps take any modifiers";
    Type(Qt::Key_Semicolon, ";");
    EXPECT_EQ(Context->SecondaryIndex(), 0) << "clamped at 0";
    for (int i = 0; i < 12; ++i) Type(Qt::Key_BraceRight, "}", Qt::ShiftModifier);
    EXPECT_EQ(Context->SecondaryIndex(), 8) << "clamped at the palette's count";
    Type(Qt::Key_X, "x", Qt::AltModifier);
    EXPECT_EQ(Context->PrimaryIndex(), 2) << "Alt+X does nothing";
    Type(Qt::Key_X, "x");
    EXPECT_EQ(Context->PrimaryIndex(), 8);
    EXPECT_EQ(Context->SecondaryIndex(), 2);
}

TEST_F(FormKeys, CtrlTabWalksTheTabsAndPlainTabMovesTheFocus)
{
    auto second = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 8);
    TSpriteDocument* other = second.get();
    Form->ActivateSession(Form->AddSession(std::move(second), ""));
    ASSERT_EQ(Form->Sessions().size(), 2u);
    ASSERT_EQ(Form->Document(), other);
    Press(Qt::Key_Tab, {}, Qt::ControlModifier);
    EXPECT_EQ(Form->Document(), Document);
    Press(Qt::Key_Backtab, {}, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Form->Document(), other);
    Press(Qt::Key_Tab, {}, Qt::AltModifier);
    EXPECT_EQ(Form->Document(), other);
}

TEST_F(FormKeys, ZoomKeysAndTheZoomText)
{
    TPixelCanvasView* canvas = Form->CanvasView();
    canvas->resize(400, 300);
    canvas->FitToView();
    const int32_t zoom = canvas->GetZoom();
    EXPECT_EQ(Form->StatusBar().Zoom()->text().toStdString(), std::to_string(zoom) + "×");
    Type(Qt::Key_Plus, "+", Qt::ShiftModifier);
    EXPECT_GT(canvas->GetZoom(), zoom) << "Shift is allowed with +";
    EXPECT_EQ(Form->StatusBar().Zoom()->text().toStdString(), std::to_string(canvas->GetZoom()) + "×");
    Type(Qt::Key_Minus, "-");
    EXPECT_EQ(canvas->GetZoom(), zoom);
    Type(Qt::Key_Equal, "=", Qt::ControlModifier);
    EXPECT_EQ(canvas->GetZoom(), zoom) << "Ctrl leaves the character to the shortcuts";
}

TEST_F(FormKeys, LettersSelectToolsAndNCyclesThePlaneOnlyOnTheIsoGrid)
{
    Type(Qt::Key_E, "e");
    ASSERT_TRUE(Form->CanvasView()->GetTool());
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "eraser");
    EXPECT_EQ(Form->Toolbox()->GetActiveTool(), Form->CanvasView()->GetTool());
    Type(Qt::Key_N, "n");
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "clone-stamp");
    TGridSettings grids = Document->Grids();
    grids.IsoEnabled = true;
    Document->SetGrids(grids);
    Type(Qt::Key_B, "b");
    const TIsoPlane plane = Context->IsoPlane();
    Type(Qt::Key_N, "n");
    EXPECT_NE(Context->IsoPlane(), plane);
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "pencil");
    const TIsoPlane cycled = Context->IsoPlane();
    Type(Qt::Key_N, "N", Qt::ShiftModifier);
    EXPECT_EQ(Context->IsoPlane(), cycled) << "Shift+N never cycles the plane";
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "clone-stamp");
}

TEST_F(FormKeys, PageKeysChangeTheIsoLevelOnlyOnTheIsoGrid)
{
    Press(Qt::Key_PageUp);
    EXPECT_EQ(Context->IsoLevel(), 0);
    TGridSettings grids = Document->Grids();
    grids.IsoEnabled = true;
    Document->SetGrids(grids);
    Press(Qt::Key_PageUp);
    Press(Qt::Key_PageUp);
    Press(Qt::Key_PageDown);
    EXPECT_EQ(Context->IsoLevel(), 1);
    Press(Qt::Key_PageUp, {}, Qt::ShiftModifier);
    EXPECT_EQ(Context->IsoLevel(), 1);
}

TEST_F(FormKeys, CtrlAltArrowShiftsTheFrameAsOneStepAndUndoBringsItBack)
{
    Document->Cel(0, 0).SetPixel(5, 5, 3);
    Document->Cel(1, 0).SetPixel(5, 5, 4);
    Document->GetLayer(1).SetLocked(true);
    Press(Qt::Key_Left, {}, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Document->Cel(0, 0).GetPixel(4, 5), 3);
    EXPECT_EQ(Document->Cel(0, 0).GetPixel(5, 5), 0);
    EXPECT_EQ(Document->Cel(1, 0).GetPixel(5, 5), 4) << "a locked layer keeps its pixels";
    Form->ActUndo();
    EXPECT_EQ(Document->Cel(0, 0).GetPixel(5, 5), 3);
    Form->ActRedo();
    EXPECT_EQ(Document->Cel(0, 0).GetPixel(4, 5), 3);
    Form->ActUndo();
    Form->ActUndo();
    EXPECT_EQ(Document->Cel(0, 0).GetPixel(5, 5), 3) << "nothing more to undo";
}

TEST_F(FormKeys, AltArrowsWalkTheFramesAndWrap)
{
    Press(Qt::Key_Left, {}, Qt::AltModifier);
    EXPECT_EQ(Context->FrameIndex(), 2);
    Press(Qt::Key_Right, {}, Qt::AltModifier);
    EXPECT_EQ(Context->FrameIndex(), 0);
    Press(Qt::Key_Up, {}, Qt::AltModifier);
    EXPECT_EQ(Context->FrameIndex(), 0);
}

TEST_F(FormKeys, EscapeDropsAFloatingPaste)
{
    Type(Qt::Key_V, "v");
    Document->Cel(0, 0).SetPixel(2, 2, 5);
    ASSERT_TRUE(Context->BeginLift(false, "Sposta"));
    ASSERT_TRUE(Context->IsFloating());
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Context->IsFloating());
}

TEST_F(FormKeys, MovingAPaletteEntryMakesItThePrimaryColour)
{
    const TAlphaColor moved = Document->Palette().GetColor(2);
    test::PartOf<TPalettePart>(*Form).PaletteMoveEntry(2, 5);
    EXPECT_EQ(Document->Palette().GetColor(5), moved);
    EXPECT_EQ(Context->PrimaryIndex(), 5);
    Form->ActUndo();
    EXPECT_EQ(Document->Palette().GetColor(2), moved);
    Document->Palette().SetLocked(true);
    Context->SetPrimaryIndex(1);
    test::PartOf<TPalettePart>(*Form).PaletteMoveEntry(2, 5);
    EXPECT_EQ(Context->PrimaryIndex(), 1) << "a refused move keeps the primary colour";
    EXPECT_FALSE(Message().empty());
}

TEST_F(FormKeys, PointerTextFollowsTheCanvas)
{
    TPixelCanvasView* canvas = Form->CanvasView();
    canvas->OnCursorMove(*canvas, 3, 4, true);
    EXPECT_EQ(Form->StatusBar().Pos()->text().toStdString(), "x 3 · y 4");
    EXPECT_EQ(Form->SheetCell(), -1);
    canvas->OnCursorMove(*canvas, 3, 4, false);
    EXPECT_EQ(Form->StatusBar().Pos()->text().toStdString(), "");
}

TEST_F(FormKeys, ToolboxClickSelectsTheToolAndPixelGridChecksItsAction)
{
    const auto bucket = Form->Toolbox()->GetRegistry()->FindByShortcut(u'G');
    Form->Toolbox()->SetActiveTool(bucket);
    Form->Toolbox()->OnToolSelected(*Form->Toolbox());
    EXPECT_EQ(Form->CanvasView()->GetTool(), bucket);
    QAction action;
    action.setCheckable(true);
    QObject::connect(&action, &QAction::triggered, Form.get(), &TFormMain::ActPixelGrid);
    const bool shown = Form->CanvasView()->GetShowPixelGrid();
    action.trigger();
    EXPECT_EQ(Form->CanvasView()->GetShowPixelGrid(), !shown);
    EXPECT_EQ(action.isChecked(), !shown);
}

} // namespace qm
