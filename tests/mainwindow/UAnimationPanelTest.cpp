// The animation panel and the frame, tag and direction commands on the real window in capture
// mode, driven with mouse clicks and keys, checked on the document's frames, durations, tags,
// cels and undo history and on what the preview shows while the player runs.

#include "mainwindow/UFormMain.h"
#include "MainWindowTestUtils.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UAnimationPart.h"

#include "export/UExportDialogRules.h"
#include "files/UProjectFile.h"
#include "model/UAnimTags.h"
#include "model/UHistory.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteFrame.h"
#include "model/USpriteLayer.h"
#include "operations/ULayerOps.h"
#include "shell/ui/DialogTestUtils.h"
#include "shell/ui/UFormTagEdit.h"
#include "tools/UToolContext.h"
#include "views/UDirectionRose.h"
#include "views/UFilmStrip.h"
#include "views/UPixelCanvasView.h"
#include "views/UTimelineView.h"
#include "views/core/UAnimationPanelRules.h"
#include "views/core/UAnimationPlayer.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace qm {
namespace {

class AnimationPanel : public test::TMainWindowTest {
protected:
    // A window showing an animation of AFrames frames and ALayers layers (durations 100 ms).
    void Open(int32_t AFrames, int32_t ALayers = 1, TDocumentKind AKind = TDocumentKind::Animation)
    {
        StartForm(true);
        auto document = std::make_unique<TSpriteDocument>(AKind, 8, 8);
        document->Palette().Add(0xFFFF0000u, "rosso");
        document->Palette().Add(0xFF00FF00u, "verde");
        for (int32_t i = 1; i < ALayers; ++i) document->AddLayer("livello", -1);
        for (int32_t i = 1; i < AFrames; ++i) document->AddFrame(-1, 100);
        Form->OpenDocument(std::move(document), "");
        Show();
    }
    void Show()
    {
        Form->resize(1280, 800);
        Form->show();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->CanvasView()->setFocus();
    }
    TSpriteDocument& Doc() { return *Form->Document(); }
    TAnimationPart& Animation() const { return test::PartOf<TAnimationPart>(*Form); }
    int32_t Current() { return Form->Context()->FrameIndex(); }
    template <typename T>
    T* Child(const char* AName)
    {
        T* found = Form->findChild<T*>(AName);
        EXPECT_TRUE(found) << AName;
        return found;
    }
    void Click(const char* AButton) { QTest::mouseClick(Child<QToolButton>(AButton), Qt::LeftButton); }
    void Choose(const std::string& APath)
    {
        QAction* action = test::FindMenuAction(*Form, APath);
        ASSERT_TRUE(action) << APath;
        ASSERT_TRUE(action->isEnabled()) << APath;
        action->trigger();
    }
    // A click on a frame's thumbnail in the film strip.
    void ClickFrame(int32_t AFrame, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        TFilmStrip* strip = Animation().FilmStrip();
        QTest::mouseClick(strip, Qt::LeftButton, AModifiers, strip->ThumbRect(AFrame).center().toPoint());
    }
    void ClickCel(int32_t ALayer, int32_t AFrame, Qt::MouseButton AButton = Qt::LeftButton,
                  Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        TTimelineView* timeline = Animation().TimelineView();
        QTest::mouseClick(timeline, AButton, AModifiers, timeline->CelRect(ALayer, AFrame).center().toPoint());
    }
    // Types a duration into the panel's spin and confirms it with Enter.
    void TypeDuration(int32_t AValue)
    {
        auto* spin = Child<QSpinBox>("DurationSpin");
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(AValue));
        QTest::keyClick(spin, Qt::Key_Return);
    }
    // Answers the one-line question that ARun opens with AText (OK) or cancels it.
    template <typename TRun>
    void Answer(const std::string& AText, bool AOk, TRun ARun)
    {
        test::WithModal(
            [&](QDialog& ADialog) {
                auto* edit = ADialog.findChild<QLineEdit*>();
                ASSERT_TRUE(edit);
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, QString::fromStdString(AText));
                if (AOk) QTest::keyClick(edit, Qt::Key_Return);
                else ADialog.reject();
            },
            [&] {
                ARun();
                return 0;
            });
    }
    std::vector<int32_t> Durations()
    {
        std::vector<int32_t> result;
        for (int32_t f = 0; f < Doc().FrameCount(); ++f) result.push_back(Doc().GetFrame(f).Duration());
        return result;
    }
    int32_t UndoCount()
    {
        int32_t count = 0;
        THistory& history = *Form->History();
        while (history.CanUndo()) {
            history.Undo();
            ++count;
        }
        for (int32_t i = 0; i < count; ++i) history.Redo();
        return count;
    }
};

// The reviewer's path: a 4-frame animation with a tag and its own durations made entirely
// through the window, played in the preview, saved and opened again.
// On a 1024-pixel screen, and at 1280 with the project panel open, in every language: each
// control of the panel's row is shown whole inside the row, none over another ("Nuovo come copia"
// and the Duration box included), the row taking a second line where it needs one; the Duration
// caption stays beside its box, and the panel grows by the lines so the film strip and the
// timeline keep their room below them.
TEST_F(AnimationPanel, EveryControlOfTheRowShowsWholeOnANarrowWindowInEveryLanguage)
{
    Open(3, 5);
    QAction* project = test::FindMenuAction(*Form, "Finestra/Cartella di progetto");
    ASSERT_NE(project, nullptr);
    QWidget* row = Child<QWidget>("AnimRow");
    const QWidget* panel = Animation().AnimPanel();
    const auto settle = [] {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    };
    const struct {
        int Width;
        bool ProjectPanel;
    } cases[] = {{1024, false}, {1024, true}, {1280, true}, {1600, false}};
    for (const auto& c : cases) {
        if (project->isChecked() != c.ProjectPanel) project->trigger();
        Form->resize(c.Width, 800);
        for (const char* language : {"it", "en", "de", "es", "fr"}) {
            SCOPED_TRACE(std::to_string(c.Width) + (c.ProjectPanel ? " with the project panel, " : ", ") + language);
            Form->SetInterfaceLanguage(language);
            settle();
            std::vector<QWidget*> controls;
            for (QWidget* control : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) controls.push_back(control);
            ASSERT_EQ(controls.size(), 15u);
            for (QWidget* control : controls) {
                SCOPED_TRACE(control->objectName().toStdString());
                EXPECT_TRUE(control->isVisibleTo(Form.get()));
                EXPECT_TRUE(row->rect().contains(control->geometry())) << "inside the row";
                if (qobject_cast<QCheckBox*>(control) || qobject_cast<QLabel*>(control)) {
                    EXPECT_GE(control->width(), control->sizeHint().width()) << "its text whole";
                }
                for (QWidget* other : controls) {
                    if (other != control) {
                        EXPECT_FALSE(control->geometry().intersects(other->geometry())) << other->objectName().toStdString();
                    }
                }
            }
            const QRect caption = Child<QLabel>("DurationCaption")->geometry();
            EXPECT_NEAR(caption.center().y(), Child<QSpinBox>("DurationSpin")->geometry().center().y(), 2) << "beside its box";
            EXPECT_TRUE(panel->rect().contains(row->geometry()));
            EXPECT_GE(Animation().FilmStrip()->y(), row->geometry().bottom());
            EXPECT_EQ(panel->height(), AnimationPanelHeight(Animation().FilmStrip()->PreferredHeight(), 5) + row->height() - 26);
            if (c.Width == 1600) {
                EXPECT_EQ(row->height(), 26) << "one line where there is room";
            }
        }
    }
    Form->SetInterfaceLanguage("it");
}

TEST_F(AnimationPanel, FourFrameAnimationMadeThroughTheWindowPlaysSavesAndReloads)
{
    StartForm(true);
    Show();
    ASSERT_FALSE(Animation().AnimPanel()->isVisible());
    Choose("Animazione/Converti in animazione");
    ASSERT_EQ(Doc().Kind(), TDocumentKind::Animation);
    ASSERT_TRUE(Animation().AnimPanel()->isVisible());
    // Alt+N three times, then a frame from the panel's button: the last one copies its frame.
    Form->CanvasView()->setFocus();
    for (int i = 0; i < 2; ++i) QTest::keyClick(Form->CanvasView(), Qt::Key_N, Qt::AltModifier);
    Doc().Cel(0, 2).SetPixel(1, 1, 1);
    QTest::mouseClick(Child<QCheckBox>("CopyPreviousCheck"), Qt::LeftButton);
    Click("NewFrameButton");
    ASSERT_EQ(Doc().FrameCount(), 4);
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(Doc().Cel(0, 3).GetPixel(1, 1), 1);
    EXPECT_EQ(Form->StatusBar().Frame()->text().toStdString(), "frame 4/4");

    const std::vector<int32_t> durations{80, 120, 60, 200};
    for (int32_t f = 0; f < 4; ++f) {
        ClickFrame(f);
        ASSERT_EQ(Current(), f);
        TypeDuration(durations[f]);
    }
    EXPECT_EQ(Durations(), durations);

    // Frames 1..2 become the tag "corsa" (shift-click extends the strip's range).
    ClickFrame(1);
    ClickFrame(2, Qt::ShiftModifier);
    EXPECT_EQ(Current(), 1);
    test::WithModal(
        [](QDialog& ADialog) {
            auto* form = dynamic_cast<TFormTagEdit*>(&ADialog);
            ASSERT_TRUE(form);
            EXPECT_EQ(form->FromSpin()->value(), 2);
            EXPECT_EQ(form->ToSpin()->value(), 3);
            form->NameEdit()->selectAll();
            QTest::keyClicks(form->NameEdit(), "corsa");
            QTest::keyClick(form->NameEdit(), Qt::Key_Return);
        },
        [&] {
            Choose("Animazione/Tag/Nuovo tag dai frame selezionati…");
            return 0;
        });
    ASSERT_EQ(Doc().TagCount(), 1);
    EXPECT_EQ(Doc().GetTag(0).Name(), "corsa");
    EXPECT_EQ(Doc().GetTag(0).FromFrame(), 1);
    EXPECT_EQ(Doc().GetTag(0).ToFrame(), 2);
    auto* range = Child<QComboBox>("RangeCombo");
    ASSERT_EQ(range->count(), 2);
    EXPECT_EQ(range->itemText(1).toStdString(), "Tag corsa");

    // Playing shows the frames in turn in the preview, each for its own duration, while the
    // canvas stays on the edited frame.
    ClickFrame(0);
    TAnimationPlayer& player = *Animation().Player();
    std::vector<std::pair<int32_t, int32_t>> shown;
    const auto original = player.OnFrame;
    player.OnFrame = [&](TAnimationPlayer& ASender, int32_t AFrame) {
        original(ASender, AFrame);
        shown.emplace_back(Form->PreviewView()->GetFrameOverride(), ASender.TimerInterval());
    };
    Click("PlayButton");
    ASSERT_TRUE(player.GetPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 5; }, 5000));
    Click("PlayButton");
    EXPECT_FALSE(player.GetPlaying());
    EXPECT_EQ(Form->PreviewView()->GetFrameOverride(), -1);
    EXPECT_EQ(Animation().FilmStrip()->GetPlayingFrame(), -1);
    EXPECT_EQ(Current(), 0);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(shown[i].first, static_cast<int32_t>(i % 4));
        EXPECT_EQ(shown[i].second, durations[i % 4]);
    }

    const std::string file = File("corsa.quillmere");
    test::WithModal([&](QDialog& ADialog) { test::AnswerFileDialog(ADialog, file); },
                    [&] {
                        Choose("File/Salva con nome…");
                        return 0;
                    });
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::unique_ptr<TSpriteDocument> loaded = LoadProjectFile(file);
    ASSERT_EQ(loaded->FrameCount(), 4);
    for (int32_t f = 0; f < 4; ++f) EXPECT_EQ(loaded->GetFrame(f).Duration(), durations[f]);
    ASSERT_EQ(loaded->TagCount(), 1);
    EXPECT_EQ(loaded->GetTag(0).Name(), "corsa");
    EXPECT_EQ(loaded->GetTag(0).FromFrame(), 1);
    EXPECT_EQ(loaded->GetTag(0).ToFrame(), 2);
    EXPECT_EQ(loaded->Cel(0, 3).GetPixel(1, 1), 1);
}

TEST_F(AnimationPanel, StripAndTimelineChooseFramesAndCels)
{
    Open(8, 3);
    ClickFrame(5);
    EXPECT_EQ(Current(), 5);
    ClickFrame(2, Qt::ShiftModifier);
    EXPECT_EQ(Current(), 5);
    int32_t first = -1, last = -1;
    Form->Frames().SelectedFrames(first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 5);
    // Moving outside the range makes the current frame the selection alone.
    QTest::keyClick(Form->CanvasView(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Current(), 6);
    Form->Frames().SelectedFrames(first, last);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(last, 6);

    ClickCel(0, 3);
    EXPECT_EQ(Form->Context()->LayerIndex(), 0);
    EXPECT_EQ(Current(), 3);
    ClickCel(2, 7);
    EXPECT_EQ(Form->Context()->LayerIndex(), 2);
    EXPECT_EQ(Current(), 7);

    // The strip's own keys move the current frame; the panel and status bar follow.
    Animation().FilmStrip()->setFocus();
    QTest::keyClick(Animation().FilmStrip(), Qt::Key_Left);
    EXPECT_EQ(Current(), 6);
    EXPECT_EQ(Form->StatusBar().Frame()->text().toStdString(), "frame 7/8");
    EXPECT_EQ(Animation().FilmStrip()->GetRangeFrom(), 6);
    QTest::keyClick(Animation().FilmStrip(), Qt::Key_Right);
    EXPECT_EQ(Current(), 7);

    // Navigation buttons wrap round.
    Click("NextFrameButton");
    EXPECT_EQ(Current(), 0);
    Click("PrevFrameButton");
    EXPECT_EQ(Current(), 7);
    Click("FirstFrameButton");
    EXPECT_EQ(Current(), 0);
    Click("LastFrameButton");
    EXPECT_EQ(Current(), 7);
    // One layer row per layer up to five.
    EXPECT_EQ(Animation().AnimPanel()->height(), Animation().FilmStrip()->PreferredHeight() + 36 + 8 + 3 * 18 + 8);
}

TEST_F(AnimationPanel, DurationSpinSetsTheSelectedFramesInOneStepAndItsRefreshRecordsNone)
{
    Open(6);
    ClickFrame(1);
    ClickFrame(3, Qt::ShiftModifier);
    const int32_t before = UndoCount();
    TypeDuration(70);
    EXPECT_EQ(Durations(), (std::vector<int32_t>{100, 70, 70, 70, 100, 100}));
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(Form->History()->UndoDescription(), "Durata del frame");
    ClickFrame(4);
    EXPECT_EQ(Child<QSpinBox>("DurationSpin")->value(), 100);
    ClickFrame(2);
    EXPECT_EQ(Child<QSpinBox>("DurationSpin")->value(), 70);
    EXPECT_EQ(UndoCount(), before + 1);

    // The duration dialog, from a double click: blanks are dropped, bad texts refused.
    ClickFrame(2);
    const auto dialog = [&](const std::string& AText) {
        Answer(AText, true, [&] {
            QTest::mouseDClick(Animation().FilmStrip(), Qt::LeftButton, {},
                               Animation().FilmStrip()->ThumbRect(2).center().toPoint());
        });
    };
    dialog(" 120 ");
    EXPECT_EQ(Doc().GetFrame(2).Duration(), 120);
    for (const char* bad : {"0", "-3", "12.5", ""}) {
        Form->SetStatusMessage("");
        dialog(bad);
        EXPECT_EQ(Status(), "La durata è un numero intero di millisecondi, almeno 1") << bad;
        EXPECT_EQ(Doc().GetFrame(2).Duration(), 120);
    }
}

// A duration typed into the box and not confirmed counts when Alt+arrow moves to another frame,
// as when the keys leave the box: the frame it was typed for gets it, in one step, and the box
// then shows the new frame's duration. Keys as a keyboard gives them.
TEST_F(AnimationPanel, ADurationTypedBeforeAltArrowIsKept)
{
    Open(3);
    ClickFrame(0);
    auto* spin = Child<QSpinBox>("DurationSpin");
    test::RealClick(spin, QPoint(8, spin->height() / 2));
    ASSERT_TRUE(spin->hasFocus());
    const int32_t before = UndoCount();
    test::RealKey(Form.get(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar digit : QString("250")) test::RealKey(Form.get(), Qt::Key(Qt::Key_0 + digit.digitValue()), {}, digit);
    ASSERT_EQ(spin->text(), "250");
    test::RealKey(Form.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Durations(), (std::vector<int32_t>{250, 100, 100}));
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(Form->History()->UndoDescription(), "Durata del frame");
    EXPECT_EQ(spin->value(), 100);
    // Back again: the box shows what the first frame now has, and nothing more is recorded.
    test::RealKey(Form.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(spin->value(), 250);
    EXPECT_EQ(UndoCount(), before + 1);
}

TEST_F(AnimationPanel, FrameCommandsSelectWhatTheyMadeAndGoThere)
{
    Open(8);
    for (int32_t f = 0; f < 8; ++f) Doc().Cel(0, f).SetPixel(0, 0, static_cast<uint8_t>(f % 2 + 1));
    // Delete the last frames 5..7.
    ClickFrame(5);
    ClickFrame(7, Qt::ShiftModifier);
    Click("DeleteFrameButton");
    EXPECT_EQ(Doc().FrameCount(), 5);
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(Animation().FilmStrip()->GetRangeFrom(), 4);
    EXPECT_EQ(Animation().FilmStrip()->GetRangeTo(), 4);

    // Copy 2..4, paste on frame 0: the copies become frames 1..3; a second paste follows frame 1.
    ClickFrame(2);
    ClickFrame(4, Qt::ShiftModifier);
    Choose("Animazione/Copia i frame selezionati");
    EXPECT_EQ(Status(), "Copiati 3 frame");
    ClickFrame(0);
    Choose("Animazione/Incolla i frame");
    EXPECT_EQ(Doc().FrameCount(), 8);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Animation().FilmStrip()->GetRangeFrom(), 1);
    EXPECT_EQ(Animation().FilmStrip()->GetRangeTo(), 3);
    Choose("Animazione/Incolla i frame");
    EXPECT_EQ(Doc().FrameCount(), 11);
    EXPECT_EQ(Current(), 2);

    // Moving earlier from frame 0 does nothing; later moves the block and keeps it chosen.
    ClickFrame(0);
    const int32_t steps = UndoCount();
    Choose("Animazione/Sposta prima");
    EXPECT_EQ(UndoCount(), steps);
    const int32_t id = Doc().GetFrame(0).Id();
    Choose("Animazione/Sposta dopo");
    EXPECT_EQ(Doc().GetFrame(1).Id(), id);
    EXPECT_EQ(Current(), 1);
    // Duplicating (Alt+D) puts the copy after the selection and goes there.
    QTest::keyClick(Form->CanvasView(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(Doc().FrameCount(), 12);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(Form->History()->UndoDescription(), "Duplica frame");

    // Deleting every frame is refused in the status bar.
    ClickFrame(0);
    ClickFrame(11, Qt::ShiftModifier);
    Click("DeleteFrameButton");
    EXPECT_EQ(Status(), "Il documento deve avere almeno un frame");
    EXPECT_EQ(Doc().FrameCount(), 12);
}

TEST_F(AnimationPanel, FlipReportsLinkedFramesOutsideTheSelection)
{
    Open(5);
    Doc().Cel(0, 0).SetPixel(0, 0, 1);
    Doc().LinkCels(0, {0, 3, 4}, 0);
    ClickFrame(0);
    Choose("Animazione/Ribalta i frame orizzontalmente");
    EXPECT_EQ(Status(), "Cambiati anche 2 frame collegati");
    EXPECT_EQ(Doc().Cel(0, 4).GetPixel(7, 0), 1);
    ClickFrame(0);
    ClickFrame(3, Qt::ShiftModifier);
    Choose("Animazione/Ribalta i frame verticalmente");
    EXPECT_EQ(Status(), "Cambiato anche un frame collegato");
}

TEST_F(AnimationPanel, TimelineCelMenuLinksAsksFirstAndDuplicatesItsOwnFrames)
{
    Open(8);
    Doc().Cel(0, 2).SetPixel(0, 0, 1);
    Doc().Cel(0, 3).SetPixel(1, 1, 2);
    ClickFrame(2);
    // Cels 2..3 chosen on the timeline with Shift; the menu opened on cel 3.
    ClickCel(0, 3, Qt::LeftButton, Qt::ShiftModifier);
    TTimelineView* timeline = Animation().TimelineView();
    timeline->PrepareCelMenu(0, 3);
    QAction* link = timeline->CelMenu().actions().at(0);
    ASSERT_TRUE(link->isEnabled());
    // Cancelling the question changes nothing.
    test::WithModal([](QDialog& ADialog) { ADialog.reject(); }, [&] {
        link->trigger();
        return 0;
    });
    EXPECT_FALSE(Doc().IsCelLinked(0, 2));
    test::WithModal([](QDialog& ADialog) { ADialog.accept(); }, [&] {
        link->trigger();
        return 0;
    });
    ASSERT_TRUE(Doc().IsCelLinked(0, 3));
    // The current frame 2 gave its drawing.
    EXPECT_EQ(Doc().Cel(0, 3).GetPixel(0, 0), 1);
    EXPECT_EQ(Doc().Cel(0, 3).GetPixel(1, 1), 0);
    EXPECT_EQ(Form->History()->UndoDescription(), "Collega i cel");

    // "Duplica collegato" on cel 6 while frame 2 is current duplicates frame 6.
    ClickCel(0, 6, Qt::RightButton);
    QMenu& menu = timeline->CelMenu();
    if (menu.isVisible()) menu.close();
    const int32_t id6 = Doc().GetFrame(6).Id();
    (void)id6;
    menu.actions().at(2)->trigger();
    EXPECT_EQ(Doc().FrameCount(), 9);
    EXPECT_EQ(Current(), 7);
    EXPECT_TRUE(Doc().IsCelLinked(0, 7));
    EXPECT_EQ(Doc().CelLinkGroup(0, 7), (std::vector<int32_t>{6, 7}));
}

TEST_F(AnimationPanel, RangeSpeedAndLoopDrivePlayback)
{
    Open(6);
    Doc().SetFrameDuration(3, 15);
    TAnimationPlayer& player = *Animation().Player();
    // Add a tag over 2..4 through the dialog, then pick it in the range combo.
    ClickFrame(2);
    ClickFrame(4, Qt::ShiftModifier);
    test::WithModal([](QDialog& ADialog) { ADialog.accept(); }, [&] {
        Choose("Animazione/Tag/Nuovo tag dai frame selezionati…");
        return 0;
    });
    ASSERT_EQ(Doc().TagCount(), 1);
    EXPECT_EQ(Doc().GetTag(0).Name(), "tag 1");
    auto* range = Child<QComboBox>("RangeCombo");
    ClickFrame(0);
    Click("PlayButton");
    ASSERT_TRUE(player.GetPlaying());
    test::ChooseItem(range, 1);
    EXPECT_EQ(player.GetTagIndex(), 0);
    // Playback restarted inside the tag.
    EXPECT_EQ(player.GetFrame(), 2);
    test::ChooseItem(Child<QComboBox>("SpeedCombo"), 4);
    EXPECT_DOUBLE_EQ(player.GetSpeed(), 4.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.GetFrame() == 3; }, 5000));
    // A 15 ms frame at 4x shows for 10 ms, not 4.
    EXPECT_EQ(player.TimerInterval(), 10);
    Click("LoopButton");
    EXPECT_FALSE(player.GetLoop());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.GetPlaying(); }, 5000));

    // Deleting the chosen tag keeps the combo's place clamped, and the player follows.
    ClickFrame(2);
    Choose("Animazione/Tag/Elimina il tag");
    EXPECT_EQ(Doc().TagCount(), 0);
    EXPECT_EQ(range->currentIndex(), 0);
    EXPECT_EQ(player.GetTagIndex(), -1);
    Choose("Animazione/Tag/Modifica il tag…");
    EXPECT_EQ(Status(), "Il frame corrente non è in un tag");

    // A static document hides the panel and stops playback.
    Click("PlayButton");
    ASSERT_TRUE(player.GetPlaying());
    auto still = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 8);
    Form->OpenDocument(std::move(still), "");
    EXPECT_FALSE(player.GetPlaying());
    EXPECT_FALSE(Animation().AnimPanel()->isVisible());
    EXPECT_TRUE(Form->StatusBar().Frame()->text().isEmpty());
    Choose("Animazione/Converti in animazione");
    EXPECT_TRUE(Animation().AnimPanel()->isVisible());
    Choose("Animazione/Converti in animazione");
    EXPECT_EQ(Status(), "Il documento è già un'animazione");
}

TEST_F(AnimationPanel, OnionButtonAndMenuStayInStep)
{
    Open(3);
    auto* onion = Child<QToolButton>("OnionButton");
    QAction* item = test::FindMenuAction(*Form, "Vista/Traccia dei frame vicini");
    ASSERT_TRUE(item);
    QTest::mouseClick(onion, Qt::LeftButton);
    EXPECT_TRUE(Form->CanvasView()->GetOnion().Enabled);
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(onion->isChecked());
    item->trigger();
    EXPECT_FALSE(Form->CanvasView()->GetOnion().Enabled);
    EXPECT_FALSE(onion->isChecked());
}

TEST_F(AnimationPanel, RecordingForcesOnionAndLinksUnchangedLayers)
{
    Open(1, 2);
    Doc().Cel(0, 0).SetPixel(0, 0, 1);
    Doc().Cel(1, 0).SetPixel(1, 0, 2);
    ASSERT_FALSE(Form->CanvasView()->GetOnion().Enabled);
    QAction* capture = test::FindMenuAction(*Form, "Animazione/Crea frame");
    ASSERT_TRUE(capture);
    EXPECT_FALSE(capture->isEnabled());
    QTest::keyClick(Form->CanvasView(), Qt::Key_F9, Qt::ShiftModifier);
    ASSERT_TRUE(Animation().IsRecording());
    EXPECT_TRUE(Animation().RecordBar()->isVisible());
    EXPECT_TRUE(Form->CanvasView()->GetOnion().Enabled);
    EXPECT_TRUE(capture->isEnabled());

    QTest::mouseClick(Child<QToolButton>("CaptureButton"), Qt::LeftButton);
    ASSERT_EQ(Doc().FrameCount(), 2);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Status(), "Frame 2 registrato");
    EXPECT_FALSE(Doc().IsCelLinked(0, 1));
    // Pose layer 1 only, capture again: layer 0 did not change since the first capture, so the
    // two captured frames 0 and 1 share it; the posed layer keeps a cel of its own.
    Doc().Cel(1, 1).SetPixel(2, 0, 2);
    QTest::keyClick(Form->CanvasView(), Qt::Key_F9);
    ASSERT_EQ(Doc().FrameCount(), 3);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(Doc().CelLinkGroup(0, 1), (std::vector<int32_t>{0, 1}));
    EXPECT_FALSE(Doc().IsCelLinked(1, 1));

    QTest::keyClick(Form->CanvasView(), Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_FALSE(Animation().IsRecording());
    EXPECT_FALSE(Animation().RecordBar()->isVisible());
    EXPECT_FALSE(Form->CanvasView()->GetOnion().Enabled);
    EXPECT_FALSE(capture->isEnabled());
}

TEST_F(AnimationPanel, ChangesThatLeaveTheTagsAloneKeepTheRangeItems)
{
    Open(4, 2);
    RunWithSnapshot(Doc(), *Form->History(), "test", [&] {
        Doc().AddTag("corsa", 1, 2, TAnimDirection::Forward);
        return true;
    });
    auto* range = Child<QComboBox>("RangeCombo");
    ASSERT_EQ(range->count(), 2);
    test::ChooseItem(range, 1);
    QSignalSpy removed(range->model(), &QAbstractItemModel::rowsRemoved);
    TLayerOps(Doc(), *Form->History()).SetVisible(1, false);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(range->currentIndex(), 1);
    EXPECT_EQ(range->itemText(1).toStdString(), "Tag corsa");

    // A renamed tag is shown at once, in the same place.
    RunWithSnapshot(Doc(), *Form->History(), "test", [&] {
        Doc().GetTag(0).SetName("salto");
        return true;
    });
    EXPECT_EQ(range->itemText(1).toStdString(), "Tag salto");
    EXPECT_EQ(range->currentIndex(), 1);
}

TEST_F(AnimationPanel, DirectionRoseGoesPlaysMirroredOrCreates)
{
    Open(4);
    TDirectionSettings settings;
    settings.Count = TDirectionCount::Four;
    RunWithSnapshot(Doc(), *Form->History(), "test", [&] {
        Doc().SetDirections(settings);
        Doc().AddTag("cammina", 0, 1, TAnimDirection::Forward).SetFacing(TFacing::E);
        Doc().AddTag("cammina", 2, 3, TAnimDirection::Forward).SetFacing(TFacing::S);
        return true;
    });
    TDirectionRose* rose = Animation().DirectionRose();
    ASSERT_TRUE(rose->isVisible());
    EXPECT_EQ(rose->GetAnimation(), "cammina");
    EXPECT_EQ(Animation().DirectionCombo()->count(), 1);

    const auto pick = [&](TFacing AFacing) {
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t column = 0; column < 3; ++column)
                if (TDirectionRose::FacingOfCell(row, column) == AFacing)
                    QTest::mouseClick(rose, Qt::LeftButton, {}, rose->CellRect(row, column).center().toPoint());
    };
    pick(TFacing::S);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(Animation().FilmStrip()->GetRangeTo(), 3);
    // West is east mirrored: the preview plays the east tag mirrored until the player stops.
    pick(TFacing::W);
    ASSERT_TRUE(Animation().Player()->GetPlaying());
    EXPECT_TRUE(Form->PreviewView()->GetMirrorPreview());
    EXPECT_EQ(Animation().Player()->GetTagIndex(), 0);
    EXPECT_EQ(Status(), "Anteprima di «cammina_w»: i frame di «cammina_e» ribaltati");
    Click("PlayButton");
    EXPECT_FALSE(Form->PreviewView()->GetMirrorPreview());
    EXPECT_FALSE(Animation().MirrorPlaying());
    // North is missing: confirmed, its frames are added at the end.
    test::WithModal([](QDialog& ADialog) { ADialog.accept(); }, [&] {
        pick(TFacing::N);
        return 0;
    });
    EXPECT_EQ(Doc().FrameCount(), 6);
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(Doc().IndexOfTag("cammina", TFacing::N), 2);

    Answer("corre", true, [&] {
        QTest::mouseClick(Child<QToolButton>("RenameAnimationButton"), Qt::LeftButton);
    });
    EXPECT_EQ(Doc().GetTag(0).Name(), "corre");
    EXPECT_EQ(rose->GetAnimation(), "corre");
    EXPECT_TRUE(HasDirectionalAnimations(*Form->Document()));
}


// Eight layers do not fit the timeline's rows: the current layer is always on show, the wheel
// over the layer names and Shift+wheel over the cels scroll the rows (the plain wheel over the
// cels still scrolls the frames), and a layer scrolled into view is picked with a click.
TEST_F(AnimationPanel, TheTimelineRowsOfManyLayersScrollAndFollowTheCurrentLayer)
{
    Open(200, 8);
    TTimelineView* timeline = Animation().TimelineView();
    ASSERT_LT(timeline->height(), 8 * TTimelineView::kCell) << "the layers do not all fit";
    const auto shown = [&](int32_t ALayer) {
        const QRectF row = timeline->CelRect(ALayer, 0);
        return row.top() >= 0 && row.bottom() <= timeline->height();
    };
    // The top row is never shown cut: rows scroll by whole rows.
    const auto wholeRows = [&] { return std::fmod(timeline->GetRowScroll(), TTimelineView::kCell) == 0; };
    const auto wheel = [&](QPointF AAt, int ADelta, Qt::KeyboardModifiers AModifiers) {
        QWheelEvent event(AAt, timeline->mapToGlobal(AAt), QPoint(), QPoint(0, ADelta), Qt::NoButton, AModifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(timeline, &event);
    };
    const int32_t current = Form->Context()->LayerIndex();
    EXPECT_TRUE(shown(current)) << "layer " << current;
    EXPECT_TRUE(wholeRows());

    // The wheel over the names brings the other end of the stack into view.
    const bool bottom = current < 4;
    wheel(QPointF(20, 10), bottom ? 360 : -360, Qt::NoModifier);
    const int32_t far = bottom ? 7 : 0;
    ASSERT_TRUE(shown(far));
    EXPECT_TRUE(wholeRows());
    EXPECT_FALSE(shown(current));
    EXPECT_EQ(timeline->GetScroll(), 0) << "the frames stay";
    ClickCel(far, 2);
    EXPECT_EQ(Form->Context()->LayerIndex(), far);
    EXPECT_EQ(Current(), 2);

    // Choosing a layer elsewhere (the layers panel, a key) scrolls it into view.
    Form->Context()->SetLayerIndex(current);
    EXPECT_TRUE(shown(current));
    EXPECT_TRUE(wholeRows());

    // Shift+wheel over the cels scrolls the rows, the plain wheel the frames.
    const double rows = timeline->GetRowScroll();
    wheel(QPointF(200, 10), bottom ? 360 : -360, Qt::ShiftModifier);
    EXPECT_NE(timeline->GetRowScroll(), rows);
    EXPECT_TRUE(wholeRows());
    EXPECT_EQ(timeline->GetScroll(), 0);
    const double rowsNow = timeline->GetRowScroll();
    wheel(QPointF(200, 10), -240, Qt::NoModifier);
    EXPECT_GT(timeline->GetScroll(), 0);
    EXPECT_EQ(timeline->GetRowScroll(), rowsNow);
}

} // namespace
} // namespace qm
