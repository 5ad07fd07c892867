// The effect dialog and the combinations dialog, driven with mouse and keys offscreen.

#include "mainwindow/UFormEffect.h"
#include "mainwindow/UFormEffectCombinations.h"

#include "effects/EffectDocumentSupport.h"
#include "effects/EffectTestSupport.h"
#include "algorithms/UCompositor.h"
#include "effects/UEffectDialogRules.h"
#include "effects/UEffectOps.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/ui/UPreviewWorker.h"
#include "mainwindow/UEditorApplication.h"
#include "model/UHistory.h"
#include "model/UPalette.h"
#include "scripting/UScriptEffect.h"
#include "shell/ui/DialogTestUtils.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qm::test {
namespace {

// Holds its render until the test opens the gate, so a preview can be caught in progress.
std::atomic<bool> gGate{true};
std::atomic<int> gRenders{0};

class TGatedEffect : public TProbeEffect {
public:
    using TProbeEffect::TProbeEffect;
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        ++gRenders;
        while (!gGate.load()) std::this_thread::yield();
        TProbeEffect::Render(AInput, AFrame, AOutput);
    }
};

// Runs AClose while a gated render is held, and tells whether it returned before the gate opened.
// A helper thread opens the gate once AClose has returned, or after a long while if it never does.
bool ClosesWithoutWaitingForTheRender(const std::function<void()>& AClose)
{
    std::mutex mutex;
    std::condition_variable closedSignal;
    bool closed = false;
    std::thread opener([&] {
        std::unique_lock lock(mutex);
        closedSignal.wait_for(lock, std::chrono::seconds(15), [&] { return closed; });
        gGate = true;
    });
    AClose();
    const bool heldStill = !gGate.load();
    {
        const std::lock_guard lock(mutex);
        closed = true;
    }
    closedSignal.notify_all();
    opener.join();
    // The cancelled render ends on its own thread: it reads the test's effect, so it must be over here.
    JoinRetiredPreviewWorkers();
    return heldStill;
}

QCheckBox* CheckNamed(QDialog& AForm, const std::string& AText)
{
    for (auto* check : AForm.findChildren<QCheckBox*>())
        if (check->text().toStdString() == AText) return check;
    return nullptr;
}

void WaitForPreview(const TFormEffect& AForm)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm.PreviewPending(); }, 20000));
}

class EffectDialogs : public TItalianUiTest {
protected:
    void SetUp() override
    {
        TItalianUiTest::SetUp();
        RegisterBuiltinEffects();
        gGate = true;
    }
};

TEST_F(EffectDialogs, StillEffectOnOneFrameReportsColoursAndLeavesThePaletteAlone)
{
    auto document = MakeShapeDocument(16, 12);
    const TProbeEffect probe;
    TFormEffect form(nullptr, Theme(), *document, probe, probe.DefaultSettings(), 0, 0, false);
    form.show();
    EXPECT_EQ(form.windowTitle().toStdString(), "Effetto: Sonda");
    EXPECT_EQ(form.width(), 900);
    EXPECT_GE(form.height(), 492);
    EXPECT_EQ(ButtonNamed(form, "Riproduci"), nullptr);
    EXPECT_EQ(ButtonNamed(form, "Pausa"), nullptr);
    EXPECT_EQ(ButtonNamed(form, "Scambia i punti"), nullptr);
    EXPECT_EQ(CheckNamed(form, "Su ogni frame"), nullptr);
    ASSERT_NE(ButtonNamed(form, "Applica"), nullptr);
    WaitForPreview(form);
    EXPECT_NE(form.Info()->text().toStdString().find("Colori nuovi nella palette: 1."), std::string::npos);
    EXPECT_EQ(document->Palette().Count(), 4);
    EXPECT_TRUE(form.OkButton()->isEnabled());

    QCheckBox* existing = CheckNamed(form, "Usa solo i colori della palette");
    ASSERT_NE(existing, nullptr);
    QTest::mouseClick(existing, Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_TRUE(existing->isChecked());
    EXPECT_TRUE(form.PreviewPending());
    WaitForPreview(form);
    EXPECT_NE(form.Info()->text().toStdString().find("Nessun colore nuovo: l'effetto usa i colori della palette."),
              std::string::npos);
    EXPECT_TRUE(form.GetSettings().ExistingColors);
}

TEST_F(EffectDialogs, SwitchesEnableTheirParametersAndTheSeedIsKeptInRange)
{
    auto document = MakeShapeDocument(16, 12);
    const TProbeEffect probe;
    TEffectSettings settings = probe.DefaultSettings();
    settings.Seed = 123456;
    TFormEffect form(nullptr, Theme(), *document, probe, settings, 0, 0, false);
    form.show();
    auto* gap = qobject_cast<QSpinBox*>(form.ParamControl(5));
    ASSERT_NE(gap, nullptr);
    EXPECT_FALSE(gap->isEnabled());
    QTest::mouseClick(form.ParamControl(1), Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_TRUE(gap->isEnabled());
    QTest::mouseClick(form.ParamControl(1), Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_FALSE(gap->isEnabled());

    EXPECT_EQ(form.GetSettings().Seed, 99999u);
    QPushButton* newSeed = ButtonNamed(form, "Nuovo seme");
    ASSERT_NE(newSeed, nullptr);
    WaitForPreview(form);
    const int32_t delivered = form.Deliveries();
    QTest::mouseClick(newSeed, Qt::LeftButton);
    const uint32_t seed = form.GetSettings().Seed;
    EXPECT_GE(seed, 1u);
    EXPECT_LE(seed, 99999u);
    if (seed != 99999u) {
        WaitForPreview(form);
        EXPECT_EQ(form.Deliveries(), delivered + 1);
    }
}

TEST_F(EffectDialogs, ClickInThePreviewMovesThePoint)
{
    auto document = MakeShapeDocument(16, 12);
    const TProbeEffect probe;
    TFormEffect form(nullptr, Theme(), *document, probe, probe.DefaultSettings(), 0, 0, false);
    form.show();
    WaitForPreview(form);
    form.Box()->repaint();
    const QPointF before = form.PointToBox(4);
    ASSERT_GT(before.x(), 0);
    const QPoint target(static_cast<int>(before.x()) - 60, static_cast<int>(before.y()) + 30);
    QTest::mouseClick(form.Box(), Qt::LeftButton, {}, target);
    const TPoint point = form.GetSettings().Points[4];
    EXPECT_FALSE(IsUnsetEffectPoint(point));
    const QPointF after = form.PointToBox(4);
    EXPECT_NEAR(after.x(), target.x(), 30);
    EXPECT_NEAR(after.y(), target.y(), 30);
    WaitForPreview(form);
    EXPECT_EQ(form.GetSettings().Points[4], point);
}

TEST_F(EffectDialogs, PreviewRendersOffTheWindowThreadAndOnlyTheNewestIsShown)
{
    auto document = MakeShapeDocument(16, 12);
    const TGatedEffect gated;
    gGate = false;
    gRenders = 0;
    TFormEffect form(nullptr, Theme(), *document, gated, gated.DefaultSettings(), 0, 0, false);
    // Opened again before the dialog goes, whatever fails.
    struct TOpenGate {
        ~TOpenGate() { gGate = true; }
    } openGate;
    form.show();
    // The render is stuck in the worker, and still the window answers the mouse and keys.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gRenders.load() >= 1; }, 20000));
    auto* size = qobject_cast<QSpinBox*>(form.ParamControl(0));
    ASSERT_NE(size, nullptr);
    size->setFocus();
    QTest::keyClick(size, Qt::Key_Up);
    QTest::keyClick(size, Qt::Key_Up);
    EXPECT_EQ(size->value(), 5);
    EXPECT_TRUE(form.PreviewPending());
    EXPECT_EQ(form.Deliveries(), 0);
    gGate = true;
    WaitForPreview(form);
    // What is shown is the preview of the values now in the dialog.
    const TEffectPreview expected =
        RenderEffectPreview(*document, gated, form.GetSettings(), 0, 0, DefaultThemeTokens().Colors.CheckerA,
                            DefaultThemeTokens().Colors.CheckerB);
    ASSERT_EQ(form.Preview().Pictures.size(), expected.Pictures.size());
    EXPECT_EQ(form.Preview().Pictures[0].Pixels, expected.Pictures[0].Pixels);
    EXPECT_EQ(form.Deliveries(), 1);
}

TEST_F(EffectDialogs, AnimatedEffectPlaysItsFramesAndEditingKeepsTheFrameMode)
{
    auto document = MakeShapeDocument(16, 12);
    const TProbeEffect probe("probe", true);
    {
        TFormEffect form(nullptr, Theme(), *document, probe, probe.DefaultSettings(), 0, 0, false);
        form.show();
        ASSERT_NE(ButtonNamed(form, "Pausa"), nullptr);
        EXPECT_EQ(form.windowTitle().toStdString(), "Effetto: Sonda (animato)");
        WaitForPreview(form);
        EXPECT_EQ(form.Preview().Pictures.size(), 8u);
        // The animation runs: the shown step moves on by itself.
        const int32_t first = form.Shown();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.Shown() != first; }, 20000));
        QTest::mouseClick(ButtonNamed(form, "Pausa"), Qt::LeftButton);
        EXPECT_NE(ButtonNamed(form, "Riproduci"), nullptr);
    }
    {
        TFormEffect editing(nullptr, Theme(), *document, probe, probe.DefaultSettings(), 0, 0, true);
        EXPECT_EQ(editing.windowTitle().toStdString(), "Modifica l'effetto: Sonda (animato)");
        bool modeFound = false;
        for (auto* combo : editing.findChildren<QComboBox*>())
            if (combo->itemText(0).toStdString() == "Frame nuovi dopo quello attivo") {
                modeFound = true;
                EXPECT_FALSE(combo->isEnabled());
            }
        EXPECT_TRUE(modeFound);
    }
    // The dialog closed with its preview still rendering; the cancelled render ends on its own
    // thread and reads the effect until then, so it must be over before the effect goes.
    JoinRetiredPreviewWorkers();
}

TEST_F(EffectDialogs, ManyParametersScrollAndValidationDisablesApply)
{
    auto document = MakeShapeDocument(24, 16);
    // The built-in effect with the most rows.
    const TEffect* tallest = &EffectAt(0);
    for (int32_t i = 0; i < EffectCount(); ++i)
        if (EffectAt(i).Params().size() > tallest->Params().size()) tallest = &EffectAt(i);
    {
        TFormEffect form(nullptr, Theme(), *document, *tallest, DefaultEffectSettings(*tallest, *document), 0, 0,
                         false);
        if (form.findChild<QScrollArea*>("EffectRows")) {
            EXPECT_EQ(form.height(), 680);
            EXPECT_EQ(ButtonNamed(form, "Applica")->y(), 636);
            EXPECT_EQ(ButtonNamed(form, "Annulla")->y(), 636);
        } else {
            EXPECT_LE(form.height(), 680);
        }
    }
    document->GetLayer(0).SetVisible(false);
    const TProbeEffect probe;
    TEffectSettings taking = probe.DefaultSettings();
    taking.Values[1] = 1; // taking pixels from a hidden layer is refused
    TFormEffect form(nullptr, Theme(), *document, probe, taking, 0, 0, false);
    form.show();
    WaitForPreview(form);
    EXPECT_FALSE(form.OkButton()->isEnabled());
    EXPECT_EQ(form.Info()->text().toStdString(), form.Preview().Error);
    EXPECT_FALSE(form.Preview().Error.empty());
}

TEST_F(EffectDialogs, ApplyWaitsForTheValidatedPreviewOfTheSettingsShown)
{
    auto document = MakeShapeDocument(24, 16);
    // Taking pixels from a hidden layer is refused by validation.
    document->GetLayer(0).SetVisible(false);
    const TGatedEffect gated;
    gGate = false;
    struct TOpenGate {
        ~TOpenGate() { gGate = true; }
    } openGate;
    TFormEffect form(nullptr, Theme(), *document, gated, gated.DefaultSettings(), 0, 0, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gRenders.load() >= 1; }, 20000));
    EXPECT_FALSE(form.OkButton()->isEnabled()) << "before the first preview";
    gGate = true;
    WaitForPreview(form);
    EXPECT_TRUE(form.OkButton()->isEnabled());

    QTest::mouseClick(form.ParamControl(1), Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_TRUE(form.PreviewPending());
    EXPECT_FALSE(form.OkButton()->isEnabled()) << "while the refused settings' preview is pending";
    WaitForPreview(form);
    EXPECT_FALSE(form.Preview().Error.empty());
    EXPECT_FALSE(form.OkButton()->isEnabled());

    QTest::mouseClick(form.ParamControl(1), Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_FALSE(form.OkButton()->isEnabled());
    WaitForPreview(form);
    EXPECT_TRUE(form.Preview().Error.empty());
    EXPECT_TRUE(form.OkButton()->isEnabled());
}

TEST_F(EffectDialogs, ClosingTheEffectDialogCancelsTheRenderWithoutWaitingForIt)
{
    auto document = MakeShapeDocument(16, 12);
    const TGatedEffect gated;
    gGate = false;
    gRenders = 0;
    auto* form = new TFormEffect(nullptr, Theme(), *document, gated, gated.DefaultSettings(), 0, 0, false);
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gRenders.load() >= 1; }, 20000));
    EXPECT_TRUE(ClosesWithoutWaitingForTheRender([&] { delete form; }));
    // Nothing is delivered to the closed dialog.
    QCoreApplication::processEvents();
}

// A script effect that marks when its render is about to run the script and when it is over.
std::atomic<bool> gScriptEntered{false};
std::atomic<bool> gScriptOver{false};

class TMarkedScriptEffect final : public TEffect {
public:
    explicit TMarkedScriptEffect(const TScriptInfo& AInfo) : FScript(AInfo) {}
    std::string Id() const override { return FScript.Id(); }
    std::string Name() const override { return FScript.Name(); }
    TEffectFamily Family() const override { return FScript.Family(); }
    std::vector<TEffectParam> Params() const override { return FScript.Params(); }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override { return FScript.Inks(ASettings); }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        struct TOver {
            ~TOver() { gScriptOver = true; }
        } over;
        gScriptEntered = true;
        FScript.Render(AInput, AFrame, AOutput);
    }

private:
    TScriptEffect FScript;
};

// Quitting right after closing the dialog of a script effect whose render loops until its time
// limit: the editor's end waits for that render, so nothing it reads (the script runtime's
// watchdog above all) has gone when the program's statics go. The exit runs in a process of its
// own, where the sanitizer build sees any use of a watchdog already destroyed.
TEST_F(EffectDialogs, TheEditorsEndWaitsForTheScriptRenderOfAClosedDialogBeforeTheProgramExits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TTempFolder folder;
    TScriptInfo info;
    info.Id = "loop";
    info.FileName = (folder.Path() / "loop.lua").string();
    std::ofstream(info.FileName) << R"lua(return { kind = "effect", name = "Giro",
        render = function(input, frame, out) while true do end end })lua";
    info.Reload();
    ASSERT_EQ(info.Error, "");
    const TMarkedScriptEffect effect(info);
    auto document = MakeShapeDocument(16, 12);
    // The exit leaves the test program's application object standing, so the sanitizer build's
    // leak check at exit is off in that process; its other checks stay.
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string savedOptions = options ? options : "";
    setenv("ASAN_OPTIONS", (savedOptions + (savedOptions.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    EXPECT_EXIT(
        {
            auto* form = new TFormEffect(nullptr, Theme(), *document, effect, effect.DefaultSettings(), 0, 0, false);
            form->show();
            if (!QTest::qWaitFor([] { return gScriptEntered.load(); }, 20000)) std::_Exit(2);
            delete form;
            FinishEditorRun();
            // Still in the script here means the program's statics would go under it.
            const bool over = gScriptOver.load();
            // This process's own settings folder (the test program made it) goes with it.
            if (const char* settings = std::getenv("XDG_CONFIG_HOME"); settings && std::string(settings).starts_with("/tmp/qm-ui-test-"))
                std::filesystem::remove_all(settings);
            std::exit(over ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    if (options) setenv("ASAN_OPTIONS", savedOptions.c_str(), 1);
    else unsetenv("ASAN_OPTIONS");
}

// ---- combinations ----

void WaitForCombinationPreview(const TFormEffectCombinations& AForm)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm.PreviewPending(); }, 20000));
}

TEST_F(EffectDialogs, CombinationListPreviewAndButtons)
{
    auto document = MakeShapeDocument(16, 12);
    const std::vector<TEffectCombination> personal = {{"Mia", false, {{"glow", "{}"}, {"script:gone", "{}"}}}};
    TFormEffectCombinations form(nullptr, Theme(), *document, 0, 0, personal, "", "");
    form.show();
    EXPECT_EQ(form.windowTitle().toStdString(), "Combinazioni di effetti");
    ASSERT_EQ(form.List()->count(), 5);
    EXPECT_EQ(form.List()->item(0)->text().toStdString(), "Torcia accesa   ·   inclusa");
    EXPECT_EQ(form.List()->item(4)->text().toStdString(), "Mia   ·   personale");
    EXPECT_FALSE(ButtonNamed(form, "Rinomina…")->isEnabled());
    EXPECT_FALSE(ButtonNamed(form, "Elimina")->isEnabled());
    WaitForCombinationPreview(form);
    EXPECT_GT(form.PictureCount(), 1);
    const int32_t first = form.Shown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Shown() != first; }, 20000));

    // The personal row: its effects that exist, and the refusal.
    const QRect row = form.List()->visualItemRect(form.List()->item(4));
    QTest::mouseClick(form.List()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(ButtonNamed(form, "Rinomina…")->isEnabled());
    WaitForCombinationPreview(form);
    EXPECT_EQ(form.Info()->text().toStdString(), "Bagliore. La combinazione usa effetti che non ci sono.");
    EXPECT_EQ(form.PictureCount(), 1);

    QTest::mouseClick(ButtonNamed(form, "Applica"), Qt::LeftButton);
    EXPECT_TRUE(form.HasChoice());
    EXPECT_EQ(form.Chosen().Name, "Mia");
    EXPECT_FALSE(form.Changed());
}

// With a palette variant shown, the preview of every built-in combination is what applying it
// leaves on the canvas, frame by frame.
TEST_F(EffectDialogs, WithAVariantShownACombinationPreviewsWhatItLeaves)
{
    const auto showingNight = [] {
        auto document = MakeVariantDocument();
        document->SetActiveVariant(document->Palette().IndexOfVariant("Notte"));
        return document;
    };
    auto document = showingNight();
    const TThemeTokens tokens = DialogTokens(Theme().get());
    TFormEffectCombinations form(nullptr, Theme(), *document, 0, 0, {}, "", "");
    form.show();
    ASSERT_GT(form.List()->count(), 0);
    for (int32_t row = 0; row < form.List()->count(); ++row) {
        const TEffectCombination combination = form.Rows().at(static_cast<size_t>(row));
        SCOPED_TRACE(combination.Name);
        QTest::mouseClick(form.List()->viewport(), Qt::LeftButton, {},
                          form.List()->visualItemRect(form.List()->item(row)).center());
        WaitForCombinationPreview(form);
        auto applied = showingNight();
        ApplyCombinationToDocument(*applied, combination, 0, 0);
        ASSERT_GT(form.PictureCount(), 0);
        ASSERT_LE(form.PictureCount(), applied->FrameCount());
        for (int32_t f = 0; f < form.PictureCount(); ++f) {
            TRgbaImage canvas = RenderFrame(*applied, f);
            OverCheckerboard(canvas, 0, 0, tokens.Colors.CheckerA, tokens.Colors.CheckerB);
            EXPECT_TRUE(form.Picture(f) == PreviewImage(canvas)) << "frame " << f;
        }
    }
}

// Closing the dialog during a combination's first effect neither waits for it nor lets the next
// effect start.
TEST_F(EffectDialogs, ClosingTheCombinationsDialogStopsThePreviewBetweenEffects)
{
    if (!FindEffect("gated")) {
        ASSERT_TRUE(RegisterEffect(std::make_unique<TGatedEffect>("gated")));
    }
    auto document = MakeShapeDocument(16, 12);
    const std::vector<TEffectCombination> personal = {{"Doppia", false, {{"gated", "{}"}, {"gated", "{}"}}}};
    auto* form = new TFormEffectCombinations(nullptr, Theme(), *document, 0, 0, personal, "", "");
    form->show();
    WaitForCombinationPreview(*form);
    gGate = false;
    gRenders = 0;
    const int last = form->List()->count() - 1;
    ASSERT_EQ(form->List()->item(last)->text().toStdString(), "Doppia   ·   personale");
    QTest::mouseClick(form->List()->viewport(), Qt::LeftButton, {}, form->List()->visualItemRect(form->List()->item(last)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return gRenders.load() >= 1; }, 20000));
    const int rendered = gRenders.load();
    EXPECT_TRUE(ClosesWithoutWaitingForTheRender([&] { delete form; }));
    EXPECT_EQ(gRenders.load(), rendered);
}

TEST_F(EffectDialogs, NewCombinationFromTheLastEffectGetsAUniqueName)
{
    auto document = MakeShapeDocument(16, 12);
    const std::vector<TEffectCombination> personal = {{"Fuoco", false, {{"glow", "{}"}}}};
    TFormEffectCombinations form(nullptr, Theme(), *document, 0, 0, personal, "glow", R"({"seed":4})");
    form.show();
    QPushButton* newButton = ButtonNamed(form, "Nuova…");
    ASSERT_NE(newButton, nullptr);
    // The one source offered, the last effect, is chosen; then the name is asked.
    AnswerModals({[](QDialog& AChoice) { QTest::keyClick(&AChoice, Qt::Key_Return); },
                  [](QDialog& AName) {
                      auto* edit = AName.findChild<QLineEdit*>();
                      ASSERT_NE(edit, nullptr);
                      QTest::keyClicks(edit, "  fuoco ");
                      QTest::keyClick(edit, Qt::Key_Return);
                  }},
                 [&] { QTest::mouseClick(newButton, Qt::LeftButton); });
    ASSERT_EQ(form.Personal().size(), 2u);
    EXPECT_EQ(form.Personal()[1].Name, "fuoco 2");
    EXPECT_EQ(form.Personal()[1].Items[0].EffectId, "glow");
    EXPECT_EQ(form.Personal()[1].Items[0].Values, R"({"seed":4})");
    EXPECT_TRUE(form.Changed());
    EXPECT_EQ(form.List()->currentRow(), 5);

    // Deleting the selected personal row needs no confirmation.
    QTest::mouseClick(ButtonNamed(form, "Elimina"), Qt::LeftButton);
    EXPECT_EQ(form.Personal().size(), 1u);
    EXPECT_EQ(form.List()->currentRow(), 0);
    QTest::mouseClick(ButtonNamed(form, "Chiudi"), Qt::LeftButton);
    EXPECT_FALSE(form.HasChoice());
    EXPECT_TRUE(form.Changed());
}

TEST_F(EffectDialogs, NewCombinationWithNothingToStartFromOnlyExplains)
{
    auto document = MakeShapeDocument(16, 12);
    TFormEffectCombinations form(nullptr, Theme(), *document, 0, 0, {}, "", "");
    form.show();
    std::string message;
    WithModal(
        [&](QDialog& ABox) {
            if (auto* box = qobject_cast<QMessageBox*>(&ABox)) message = box->text().toStdString();
            ABox.accept();
        },
        [&] { QTest::mouseClick(ButtonNamed(form, "Nuova…"), Qt::LeftButton); });
    EXPECT_EQ(message, NoCombinationSourceMessage());
    EXPECT_FALSE(form.Changed());
    EXPECT_TRUE(form.Personal().empty());
}

} // namespace
} // namespace qm::test
