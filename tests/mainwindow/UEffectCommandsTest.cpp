// The "Effetti" menu and the effect commands on the real window: every effect through its
// dialog, redraw and forget from the layer panel and the Layer menu, combinations kept across
// restarts.

#include "MainWindowTestUtils.h"
#include "support/WindowParts.h"
#include "mainwindow/parts/UEffectsPart.h"

#include "effects/EffectDocumentSupport.h"
#include "effects/UEffectCombinations.h"
#include "effects/UEffectDialogRules.h"
#include "effects/UEffectOps.h"
#include "effects/UEffectSettingsText.h"
#include "effects/UEffectsBuiltin.h"
#include "mainwindow/UFormEffect.h"
#include "mainwindow/UFormEffectCombinations.h"
#include "scripting/UScriptEffect.h"
#include "scripting/UScriptLibrary.h"
#include "shell/ui/UDialogBuilder.h"
#include "tools/UToolContext.h"
#include "views/ULayerPanel.h"
#include "views/UPixelCanvasView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <map>
#include <string>

namespace qm::test {
namespace {

// A still script effect that paints its shape in palette index 1, with one parameter.
constexpr const char* kScript = R"lua(return { kind = "effect", name = "Stampo",
  params = { { id = "size", kind = "integer", min = 1, max = 5, default = 2 } },
  render = function(input, frame, out)
    for y = 0, input.height - 1 do for x = 0, input.width - 1 do
      if input:shape(x, y) then out:paint(x, y, 1) end
    end end
  end })lua";

// Fixture shared by every test below: each test builds its window with StartForm, opens a document
// and drives the window through its menus, dialogs and panel as a user would, and compares the
// results by text and by document fingerprint.
class EffectCommands : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        // Built-in effects are registered only while the registry is empty, so a registry filled
        // by an earlier test is not registered a second time.
        if (EffectCount() == 0) RegisterBuiltinEffects();
        // Italian is set because the tests find controls and check texts by their Italian
        // captions, such as "Su ogni frame", "Chiudi" or "Modifica/Annulla".
        SetLanguage("it");
    }
    void TearDown() override
    {
        // The window goes first; then the script library is set back to the built-in folder alone
        // and the script effects are synced with it, so an effect loaded from a test's own folder,
        // like "script:stampo", does not reach the next test.
        TMainWindowTest::TearDown();
        ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
        SyncScriptEffects(ScriptLibrary());
        // The error_code overload of remove_all reports a missing or locked folder in the code
        // instead of throwing, so cleanup never fails a test.
        std::error_code error;
        std::filesystem::remove_all(ConfigFolder(), error);
    }
    // Preferences and the combinations file live in this folder under XDG_CONFIG_HOME; TearDown
    // deletes it, so each test starts with none.
    static std::filesystem::path ConfigFolder() { return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Quillmere"; }

    void Open()
    {
        // A fresh 24×16 shape document, with no file name, replaces whatever the window held.
        Form->ReplaceActiveSession(MakeShapeDocument(24, 16), "");
        Form->show();
        // The window must be exposed before any mouse click or geometry query, such as the layer
        // panel's row positions or the canvas's composite, gives meaningful results.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    // Returns the first layer panel found among the window's children, or null when the window has
    // none.
    TLayerPanel* Panel() const { return Form->findChild<TLayerPanel*>(); }
    // Changes the first parameter that has a control of its own by mouse or key, else the seed.
    static void ChangeOneParameter(TFormEffect& AForm, const TEffect& AEffect)
    {
        // Parameters are tried in order; the first one whose control exists and is enabled gets
        // the single change, and the function returns at once.
        const std::vector<TEffectParam> params = AEffect.Params();
        for (size_t i = 0; i < params.size(); ++i) {
            QWidget* control = AForm.ParamControl(static_cast<int32_t>(i));
            // A parameter may have no control of its own, or one disabled by the dialog's rules;
            // both are skipped.
            if (!control || !control->isEnabled()) continue;
            if (auto* spin = qobject_cast<QSpinBox*>(control)) {
                spin->setFocus();
                // Up raises the value unless it is already at the maximum, where Down lowers it
                // instead, so the value always moves: with value 5 and maximum 5, Down gives 4.
                QTest::keyClick(spin, spin->value() < spin->maximum() ? Qt::Key_Up : Qt::Key_Down);
                return;
            }
            if (auto* check = qobject_cast<QCheckBox*>(control)) {
                // The click lands 8 pixels from the left edge at half the height, where the check
                // box's indicator is drawn, so the box toggles.
                QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
                return;
            }
            // A combo box with a single entry cannot change, so it falls through to the next
            // parameter.
            if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->count() > 1) {
                combo->setFocus();
                // Down selects the next entry unless the current one is the last, where Up selects
                // the previous one.
                QTest::keyClick(combo, combo->currentIndex() + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
                return;
            }
        }
        // Only reached when no parameter could be changed; every spin box whose maximum is 99999,
        // which the comment above calls the seed, gets one Up.
        for (auto* spin : AForm.findChildren<QSpinBox*>())
            if (spin->maximum() == 99999) {
                spin->setFocus();
                QTest::keyClick(spin, Qt::Key_Up);
            }
    }
    // Opens the dialog with ARun, changes one parameter, waits for its preview, hands the dialog
    // to AOnPreview when given and presses "Applica"; returns the settings the dialog held.
    TEffectSettings RunDialog(const TEffect& AEffect, const std::function<void()>& ARun,
                              const std::function<void(const TFormEffect&)>& AOnPreview = {})
    {
        // Holds the settings read after the change; stays default-built when no dialog opens.
        TEffectSettings chosen;
        bool shown = false;
        // WithModal runs ARun and hands the modal dialog it opens to the first lambda, which must
        // close it; a failing ASSERT inside the lambda only leaves the lambda.
        WithModal(
            [&](QDialog& ADialog) {
                auto* form = dynamic_cast<TFormEffect*>(&ADialog);
                ASSERT_NE(form, nullptr);
                shown = true;
                // Settings read before and after the change must differ, otherwise "Applica" would
                // repeat the defaults and the test would not prove that the chosen values travel
                // to the layer.
                const TEffectSettings before = form->GetSettings();
                ChangeOneParameter(*form, AEffect);
                chosen = form->GetSettings();
                EXPECT_FALSE(chosen == before) << AEffect.Id();
                // The preview is computed after each change; waiting up to 30 seconds for it
                // ensures the OK button's state and Preview() reflect the new values.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !form->PreviewPending(); }, 30000));
                // On failure the dialog's info line is printed, as it holds the reason the button
                // is off.
                EXPECT_TRUE(form->OkButton()->isEnabled()) << AEffect.Id() << ": " << form->Info()->text().toStdString();
                // AOnPreview sees the finished preview before the dialog is closed and destroyed.
                if (AOnPreview) AOnPreview(*form);
                QTest::mouseClick(form->OkButton(), Qt::LeftButton);
            },
            ARun);
        // If ARun opened no dialog, the lambda never ran; this reports it, and the returned
        // settings are the default-built ones.
        EXPECT_TRUE(shown) << AEffect.Id();
        return chosen;
    }
    // Double-clicks the effect mark of ALayer's row in the layer panel.
    void DoubleClickEffectMark(int32_t ALayer)
    {
        TLayerPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        // The x coordinate lies 9 pixels right of the effect slot's left edge, inside the mark of
        // that row.
        const double x = panel->EffectSlotLeft(ALayer) + 9;
        // Rows are scanned top to bottom; the first y that maps to ALayer is the row's top, and
        // the click is sent 8 pixels lower so it falls inside the row rather than on its border.
        for (int y = 0; y < panel->height(); ++y)
            if (panel->LayerAt(QPointF(x, y)) == ALayer) {
                QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(static_cast<int>(x), y + 8));
                return;
            }
        // Reached only when no y in the panel's height maps to ALayer, for instance when the row
        // is scrolled out of view.
        FAIL() << "no row for layer " << ALayer;
    }
};

// ABase, and the note about linked frames when the frames of a one-frame picture that an
// animated run spread out all share the source layer's cel.
std::string WithNoteWhenLinked(const std::string& ABase, const TSpriteDocument& ADocument, int32_t AEffectLayer)
{
    // The tests' documents have two layers, source and effect; the source is whichever of layers 0
    // and 1 the effect did not take: effect on 0 gives source 1, any other effect layer gives
    // source 0.
    const int32_t source = AEffectLayer == 0 ? 1 : 0;
    const int32_t frames = ADocument.FrameCount();
    // The note is added only with two or more frames whose frame-0 source cel is linked across
    // every frame: with 4 frames and a link group of 4 cels, the text ends with " · " and the note
    // for frames 1–4; with 1 frame, or a group of 3, ABase comes back unchanged.
    if (frames < 2 || ADocument.CelLinkGroup(source, 0).size() != static_cast<size_t>(frames)) return ABase;
    // clang-format off
    return ABase + " \u00B7 " + TranslateFmt("Nei frame %d–%d i cel degli altri livelli restano collegati: un ritocco su uno si vede su tutti (\"Scollega\" nella timeline li separa).", 1, frames);
    // clang-format on
}

// Runs each registered effect through its whole life on one fresh document: apply from the Effetti
// menu, undo and redo, redraw from the layer panel's mark, undo and redo, then forget from the
// Layer menu and undo.
TEST_F(EffectCommands, EveryEffectRunsThroughItsDialogAndItsLayerIsRedrawnAndForgotten)
{
    StartForm(true);
    // A script effect beside the 56 built-in ones.
    const std::filesystem::path scripts = Folder / "scripts";
    // The script is written into the test's own folder, which the library reads as the user folder
    // beside the built-in one.
    std::filesystem::create_directories(scripts);
    WriteBytes(scripts / "stampo.lua", kScript);
    ScriptLibrary().Configure(BuiltinScriptsFolder(), scripts.string(), {});
    // Rebuilding the script effects registers "script:stampo" and gives it a menu action; both are
    // checked next.
    test::PartOf<TEffectsPart>(*Form).RebuildScriptEffects();
    ASSERT_NE(FindEffect("script:stampo"), nullptr);
    ASSERT_NE(test::PartOf<TEffectsPart>(*Form).EffectAction("script:stampo"), nullptr);

    std::vector<std::string> ids;
    for (int32_t i = 0; i < EffectCount(); ++i) ids.push_back(EffectAt(i).Id());
    // 56 built-in effects plus the one script effect.
    ASSERT_EQ(ids.size(), 57u);
    Open();
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        const TEffect& effect = *FindEffect(id);
        // Each effect starts from the same 24×16 shape document with layer 0 active, so no effect
        // sees a layer left by the one before.
        Form->ReplaceActiveSession(MakeShapeDocument(24, 16), "");
        TSpriteDocument& document = *Form->Document();
        Form->Context()->SetLayerIndex(0);
        const std::string before = Fingerprint(document);
        QAction* action = test::PartOf<TEffectsPart>(*Form).EffectAction(id);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());

        const TEffectSettings chosen = RunDialog(effect, [&] { action->trigger(); });
        // The source layer plus the one layer the effect wrote; the status line is printed when
        // the count differs.
        ASSERT_EQ(document.LayerCount(), 2) << Status();
        // The effect's new layer is the active one after applying, so the active index tells where
        // it landed.
        const int32_t layer = Form->Context()->LayerIndex();
        const TLayerEffect& record = document.GetLayer(layer).Effect();
        ASSERT_EQ(record.EffectId, id);
        EXPECT_EQ(LayerEffectSettings(document, layer).Values, chosen.Values);
        // The preferences keep the confirmed values per effect id, in the JSON form
        // EffectSettingsToJson gives them.
        EXPECT_EQ(Form->Preferences().EffectParams().at(id), EffectSettingsToJson(effect, chosen, false));
        EXPECT_TRUE(test::PartOf<TEffectsPart>(*Form).RepeatEffectAction()->isEnabled());
        EXPECT_TRUE(test::PartOf<TEffectsPart>(*Form).EditEffectAction()->isEnabled());
        // The linked-cel note is expected only when an animated run spread the picture over linked
        // frames.
        EXPECT_EQ(Status(), WithNoteWhenLinked(TranslateFmt("Effetto applicato: %s", EffectCaption(effect)), document, layer));

        // One step: undo gives the document back exactly, redo brings the layer again.
        const std::string applied = Fingerprint(document);
        // Applying must be a single history step: one undo restores the fingerprint taken before,
        // and one redo restores the applied one.
        Form->ActUndo();
        EXPECT_EQ(Fingerprint(document), before);
        Form->ActRedo();
        ASSERT_EQ(Fingerprint(document), applied);

        // Redraw with new values from the layer panel, as one more step.
        const TEffectSettings redrawn = RunDialog(effect, [&] { DoubleClickEffectMark(layer); });
        EXPECT_EQ(Status(), WithNoteWhenLinked(TranslateFmt("Effetto ridisegnato: %s", EffectCaption(effect)), document, layer));
        ASSERT_EQ(document.GetLayer(layer).Effect().EffectId, id);
        EXPECT_EQ(LayerEffectSettings(document, layer).Values, redrawn.Values);
        const std::string redrawnPrint = Fingerprint(document);
        Form->ActUndo();
        // One undo after the redraw returns to the applied state, not to the start, so the redraw
        // is a separate single step.
        EXPECT_EQ(Fingerprint(document), applied);
        Form->ActRedo();
        ASSERT_EQ(Fingerprint(document), redrawnPrint);

        // Forget, from the Layer menu on the layer the panel made current.
        EXPECT_EQ(Form->Context()->LayerIndex(), layer);
        ASSERT_TRUE(test::PartOf<TEffectsPart>(*Form).ForgetEffectAction()->isEnabled());
        test::PartOf<TEffectsPart>(*Form).ForgetEffectAction()->trigger();
        // Forgetting clears the layer's effect record, so the edit command turns off.
        EXPECT_TRUE(document.GetLayer(layer).Effect().IsEmpty());
        EXPECT_FALSE(test::PartOf<TEffectsPart>(*Form).EditEffectAction()->isEnabled());
        // Undoing the forget restores the redrawn state exactly.
        Form->ActUndo();
        EXPECT_EQ(Fingerprint(document), redrawnPrint);
    }
}

// With a palette variant shown, every built-in effect's dialog previews, step by step, what
// "Applica" leaves on the canvas; so does the dialog that redraws the effect's layer.
TEST_F(EffectCommands, WithAVariantShownEveryPreviewIsWhatApplyLeavesOnTheCanvas)
{
    // StartForm comes first, then Open shows the document on screen so the canvas renders a
    // composite.
    StartForm(true);
    Open();
    const auto* canvas = Form->findChild<TPixelCanvasView*>();
    ASSERT_NE(canvas, nullptr);
    // The dialog's theme tokens give the two checker colours the preview is painted over.
    const TThemeTokens tokens = DialogTokens(Form->Theme().get());
    // The canvas's picture of AArea, over the checkerboard the preview lies on.
    const auto canvasPicture = [&](const TRect& AArea) {
        // The picture is sized to the area and filled from the canvas composite, offset by the
        // area's origin.
        TRgbaImage picture(AArea.Width(), AArea.Height());
        for (int32_t y = 0; y < picture.Height; ++y)
            for (int32_t x = 0; x < picture.Width; ++x)
                picture.Row(y)[x] = canvas->Composite().GetPixel(AArea.Left + x, AArea.Top + y);
        // The area's origin is passed so the checker pattern is laid out from the same position as
        // under the canvas.
        OverCheckerboard(picture, AArea.Left, AArea.Top, tokens.Colors.CheckerA, tokens.Colors.CheckerB);
        return picture;
    };
    // Runs the dialog AOpen opens, keeping its preview; then each step's picture against the
    // canvas showing that step's frame.
    const auto applyAndCompare = [&](const TEffect& AEffect, const std::string& AWhat, const std::function<void()>& AOpen) {
        SCOPED_TRACE(AWhat);
        // The preview is copied while the dialog is still open, since the dialog is gone once
        // "Applica" returns.
        TEffectPreview preview;
        RunDialog(AEffect, AOpen, [&](const TFormEffect& AForm) { preview = AForm.Preview(); });
        // An error message or an empty list of pictures would make the comparison below vacuous,
        // so either stops this run.
        ASSERT_TRUE(preview.Error.empty()) << preview.Error;
        ASSERT_FALSE(preview.Pictures.empty());
        // The fixture has one frame: step k of a run lands on frame k.
        for (size_t k = 0; k < preview.Pictures.size(); ++k) {
            // Showing frame k must move the canvas to it before its composite is compared with
            // step k's picture.
            Form->Context()->SetFrameIndex(static_cast<int32_t>(k));
            ASSERT_EQ(canvas->ShownFrame(), static_cast<int32_t>(k));
            // PictureDifference returns an empty string when the two pictures agree over the
            // preview's view area; any text describes the mismatch for step k.
            EXPECT_EQ(PictureDifference(preview.Pictures[k], canvasPicture(preview.View), preview.View), "")
                << "step " << k;
        }
        // Frame 0 is shown again so the next dialog, such as the redraw, starts from the same
        // frame.
        Form->Context()->SetFrameIndex(0);
    };
    for (int32_t i = 0; i < EffectCount(); ++i) {
        const TEffect& effect = EffectAt(i);
        // Script effects are left out; only the built-in ones are compared.
        if (effect.Family() == TEffectFamily::Script) continue;
        SCOPED_TRACE(effect.Id());
        // A fresh variant document per effect, with the "Notte" palette variant shown, so the
        // preview and the canvas must both render through the shown variant.
        auto shownNight = MakeVariantDocument();
        shownNight->SetActiveVariant(shownNight->Palette().IndexOfVariant("Notte"));
        Form->ReplaceActiveSession(std::move(shownNight), "");
        Form->Context()->SetLayerIndex(0);
        applyAndCompare(effect, "applied", [&] { test::PartOf<TEffectsPart>(*Form).EffectAction(effect.Id())->trigger(); });
        const int32_t layer = Form->Context()->LayerIndex();
        ASSERT_EQ(Form->Document()->GetLayer(layer).Effect().EffectId, effect.Id());
        // The second run opens the redraw dialog on the layer the first run wrote and compares
        // again.
        applyAndCompare(effect, "redrawn", [&] { DoubleClickEffectMark(layer); });
    }
}

TEST_F(EffectCommands, CancellingChangesNothingAndRepeatReopensTheLastValues)
{
    StartForm(true);
    Open();
    const TEffect& glow = *FindEffect("glow");
    const std::string before = Fingerprint(*Form->Document());
    // Rejecting the dialog is the cancel path: no document change, no history step, no repeat
    // entry and no saved values for glow.
    WithModal([](QDialog& ADialog) { ADialog.reject(); }, [&] { test::PartOf<TEffectsPart>(*Form).EffectAction("glow")->trigger(); });
    EXPECT_EQ(Fingerprint(*Form->Document()), before);
    EXPECT_FALSE(Form->History()->CanUndo());
    EXPECT_FALSE(test::PartOf<TEffectsPart>(*Form).RepeatEffectAction()->isEnabled());
    EXPECT_EQ(Form->Preferences().EffectParams().count("glow"), 0u);

    // A confirmed run then sets glow as the last effect and saves its values.
    const TEffectSettings chosen = RunDialog(glow, [&] { test::PartOf<TEffectsPart>(*Form).EffectAction("glow")->trigger(); });
    EXPECT_EQ(test::PartOf<TEffectsPart>(*Form).LastEffectId(), "glow");
    TEffectSettings reopened;
    // Repeat reopens the dialog; its settings are read on opening and the dialog is rejected, so
    // nothing is applied.
    WithModal(
        [&](QDialog& ADialog) {
            reopened = dynamic_cast<TFormEffect&>(ADialog).GetSettings();
            ADialog.reject();
        },
        [&] { test::PartOf<TEffectsPart>(*Form).RepeatEffectAction()->trigger(); });
    EXPECT_EQ(reopened.Values, chosen.Values);
    // Still two layers: the rejected repeat wrote no layer.
    EXPECT_EQ(Form->Document()->LayerCount(), 2);
}

// "Ripeti l'ultimo effetto" opens the dialog as it was confirmed, "Su ogni frame" included
// (the settings kept for the effect leave it out), and so draws on every frame again.
TEST_F(EffectCommands, RepeatKeepsSuOgniFrame)
{
    StartForm(true);
    // Three frames, so "Su ogni frame" has more than one frame to draw on.
    Form->ReplaceActiveSession(MakeShapeDocument(24, 16, 3), "");
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    TSpriteDocument& document = *Form->Document();
    Form->Context()->SetLayerIndex(0);
    // With ACheck the glow dialog is opened from the menu and the box clicked; without it the
    // repeat command opens the dialog and the box is left as it opens; the lambda returns the
    // box's state at OK.
    const auto apply = [&](bool ACheck) {
        bool perFrame = false;
        WithModal(
            [&](QDialog& ADialog) {
                auto& form = dynamic_cast<TFormEffect&>(ADialog);
                QCheckBox* each = nullptr;
                // The box is found by its Italian caption; the last match wins.
                for (QCheckBox* check : form.findChildren<QCheckBox*>())
                    if (check->text() == "Su ogni frame") each = check;
                ASSERT_NE(each, nullptr);
                if (ACheck) QTest::mouseClick(each, Qt::LeftButton, {}, QPoint(8, each->height() / 2));
                perFrame = each->isChecked();
                ASSERT_TRUE(QTest::qWaitFor([&] { return !form.PreviewPending(); }, 30000));
                QTest::mouseClick(form.OkButton(), Qt::LeftButton);
            },
            [&] {
                if (ACheck) test::PartOf<TEffectsPart>(*Form).EffectAction("glow")->trigger();
                else test::PartOf<TEffectsPart>(*Form).RepeatEffectAction()->trigger();
            });
        return perFrame;
    };
    // The first run must come back checked, so the click turns the box on.
    ASSERT_TRUE(apply(true));
    const int32_t first = Form->Context()->LayerIndex();
    // The glow's layer is drawn in every frame.
    const auto drawnFrames = [&](int32_t ALayer) {
        int32_t drawn = 0;
        // A frame counts as drawn when the layer's cel there is not empty.
        for (int32_t f = 0; f < document.FrameCount(); ++f) drawn += !document.Cel(ALayer, f).IsEmpty();
        return drawn;
    };
    ASSERT_EQ(drawnFrames(first), 3);
    // Layer 0 is made active again so the repeat starts from the source layer, not from the glow's
    // own layer.
    Form->Context()->SetLayerIndex(0);
    EXPECT_TRUE(apply(false)) << "the repeat opens with the box as it was confirmed";
    // Source plus two effect layers: the repeat did not redraw the first glow layer but wrote a
    // new one.
    ASSERT_EQ(document.LayerCount(), 3) << "the repeat wrote a layer of its own";
    EXPECT_EQ(drawnFrames(Form->Context()->LayerIndex()), 3);
}

// The cast-shadow effect run in Italian names its step, on the Edit menu's Undo and Redo, as a run
// in the language the window is switched to names it, in either order of switches.
TEST_F(EffectCommands, AnEffectsStepFollowsEverySwitchOfLanguage)
{
    StartForm(true);
    Open();
    const TEffect& shadow = *FindEffect("cast-shadow");
    RunDialog(shadow, [&] { test::PartOf<TEffectsPart>(*Form).EffectAction("cast-shadow")->trigger(); });
    // Actions are looked up by their Italian menu path, which stays the lookup key while the
    // window's language changes.
    QAction* undo = Form->FindAction("Modifica/Annulla");
    QAction* redo = Form->FindAction("Modifica/Ripeti");
    ASSERT_TRUE(undo && redo);
    ASSERT_EQ(undo->text().toStdString(), "Annulla Effetto: Ombra proiettata");
    const std::map<std::string, std::string> undoIn = {{"it", "Annulla Effetto: Ombra proiettata"},
                                                       {"de", "Rückgängig: Effekt: Schlagschatten"},
                                                       {"fr", "Annuler Effet : Ombre portée"}};
    // The order goes from German to French and back to Italian, then the reverse path, so each
    // language is reached from two different ones.
    for (const char* language : {"de", "fr", "it", "fr", "de", "it"}) {
        SCOPED_TRACE(language);
        Form->SetInterfaceLanguage(language);
        EXPECT_EQ(undo->text().toStdString(), undoIn.at(language));
    }
    // After undoing, the step's name moves to the Redo entry, checked in three more switches.
    Form->ActUndo();
    for (const char* language : {"fr", "de", "it"}) {
        SCOPED_TRACE(language);
        Form->SetInterfaceLanguage(language);
        // The expected text is built through Translate, so it follows whichever language was just
        // set.
        EXPECT_EQ(redo->text().toStdString(), Translate("Ripeti ") + TranslateFmt("Effetto: %s", Translate("Ombra proiettata")));
    }
}

// An effect that writes a new layer makes it the active one; Ctrl+Z goes back to the layer that
// was active before, Ctrl+Y to the effect's layer again, and the status line says which step
// went each way.
TEST_F(EffectCommands, UndoingAnEffectGoesBackToTheLayerActiveBeforeAndSaysSo)
{
    StartForm(true);
    Open();
    TSpriteDocument& document = *Form->Document();
    // Two more layers are added, so the source has layers above it and the effect's new layer
    // becomes the fourth.
    document.AddLayer("sopra", -1);
    document.AddLayer("in cima", -1);
    Form->Context()->SetLayerIndex(0);
    const TEffect& glow = *FindEffect("glow");
    RunDialog(glow, [&] { test::PartOf<TEffectsPart>(*Form).EffectAction("glow")->trigger(); });
    ASSERT_EQ(document.LayerCount(), 4);
    const int32_t written = Form->Context()->LayerIndex();
    // The effect's layer differs from layer 0, so the return to the starting layer on undo is
    // observable.
    ASSERT_NE(written, 0);
    // The history's description of the step is kept for the status texts after undo and redo.
    const std::string step = Form->History()->UndoDescription();
    ASSERT_EQ(Status(), TranslateFmt("Effetto applicato: %s", EffectCaption(glow)));

    // The window must be active and the canvas focused for Ctrl+Z and Ctrl+Y to reach the window's
    // shortcuts.
    QApplication::setActiveWindow(Form.get());
    Form->CanvasView()->setFocus();
    QTest::keyClick(Form->CanvasView(), Qt::Key_Z, Qt::ControlModifier);
    // Undo removes the written layer and makes layer 0, where the effect started, active again.
    ASSERT_EQ(document.LayerCount(), 3);
    EXPECT_EQ(Form->Context()->LayerIndex(), 0) << "the layer the effect started from";
    EXPECT_EQ(Status(), "Annullato: " + step);
    QTest::keyClick(Form->CanvasView(), Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(document.LayerCount(), 4);
    EXPECT_EQ(Form->Context()->LayerIndex(), written);
    EXPECT_EQ(Status(), "Ripetuto: " + step);
}

// An animated effect's frame duration is given to the new frames it makes; on existing frames,
// which keep their own durations, the field is off.
TEST_F(EffectCommands, TheFrameDurationOfAnAnimatedEffectGoesToItsNewFramesOnly)
{
    StartForm(true);
    Open();
    const TEffect& sparkle = *FindEffect("sparkle-anim");
    WithModal(
        [&](QDialog& ADialog) {
            auto& form = dynamic_cast<TFormEffect&>(ADialog);
            QSpinBox* duration = nullptr;
            // The duration spin box is found by its range, 10 to 10000; the mode combo box by
            // holding the entry "Sui frame esistenti".
            for (QSpinBox* spin : form.findChildren<QSpinBox*>())
                if (spin->minimum() == 10 && spin->maximum() == 10000) duration = spin;
            QComboBox* mode = nullptr;
            for (QComboBox* combo : form.findChildren<QComboBox*>())
                if (combo->findText("Sui frame esistenti") >= 0) mode = combo;
            ASSERT_NE(duration, nullptr);
            ASSERT_NE(mode, nullptr);
            // With the initial mode, new frames, the duration field is enabled.
            EXPECT_TRUE(duration->isEnabled());
            mode->setFocus();
            // Down moves the mode to "Sui frame esistenti", which disables the duration field and
            // sets a tooltip naming the mode under which it turns on.
            QTest::keyClick(mode, Qt::Key_Down);
            ASSERT_EQ(mode->currentText().toStdString(), "Sui frame esistenti");
            EXPECT_FALSE(duration->isEnabled()) << "existing frames keep their durations";
            EXPECT_EQ(duration->toolTip().toStdString(), "Si attiva con Frame dell'effetto: Frame nuovi dopo quello attivo");
            // Up returns to the first mode, which turns the field on again and empties its
            // tooltip.
            QTest::keyClick(mode, Qt::Key_Up);
            EXPECT_TRUE(duration->isEnabled());
            EXPECT_EQ(duration->toolTip().toStdString(), "");
            duration->setFocus();
            // Selecting all first makes the typed "250" replace the old value instead of being
            // appended to it.
            duration->selectAll();
            QTest::keyClicks(duration, "250");
            ASSERT_EQ(duration->value(), 250);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !form.PreviewPending(); }, 30000));
            QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        },
        [&] { test::PartOf<TEffectsPart>(*Form).EffectAction(sparkle.Id())->trigger(); });
    const TSpriteDocument& document = *Form->Document();
    // The run on the one-frame document leaves as many frames as the effect's default count, each
    // checked for the 250 ms duration.
    ASSERT_EQ(document.FrameCount(), sparkle.DefaultFrames());
    for (int32_t f = 0; f < document.FrameCount(); ++f) EXPECT_EQ(document.GetFrame(f).Duration(), 250) << f;
}

TEST_F(EffectCommands, PersonalCombinationsSurviveARestartAndADamagedFileIsReported)
{
    // StartForm(false) is used in every window this test builds, including the restarts.
    StartForm(false);
    Open();
    const TEffect& glow = *FindEffect("glow");
    RunDialog(glow, [&] { test::PartOf<TEffectsPart>(*Form).EffectAction("glow")->trigger(); });
    ASSERT_EQ(Form->Document()->LayerCount(), 2);

    // Two new combinations: from the last effect and from the document's effect layers.
    const auto makeCombination = [&](int ASource, const std::string& AName) {
        // The combinations dialog opens from the Effetti menu, "Nuova…" leads through two further
        // modal dialogs, and "Chiudi" closes it.
        WithModal(
            [&](QDialog& ADialog) {
                auto& form = dynamic_cast<TFormEffectCombinations&>(ADialog);
                // The source is chosen, then the name is asked.
                AnswerModals({[&](QDialog& AChoice) {
                                  const auto radios = AChoice.findChildren<QRadioButton*>();
                                  // Two radio buttons: index 0 takes the last effect, index 1 the
                                  // document's effect layers, as makeCombination's callers pass.
                                  ASSERT_EQ(radios.size(), 2);
                                  QTest::mouseClick(radios[ASource], Qt::LeftButton, {}, QPoint(8, radios[ASource]->height() / 2));
                                  // Return accepts the choice dialog, which opens the name dialog.
                                  QTest::keyClick(&AChoice, Qt::Key_Return);
                              },
                              [&](QDialog& AAsk) {
                                  auto* edit = AAsk.findChild<QLineEdit*>();
                                  ASSERT_NE(edit, nullptr);
                                  QTest::keyClicks(edit, QString::fromStdString(AName));
                                  // Return in the name field confirms, and the combination is
                                  // created under that name.
                                  QTest::keyClick(edit, Qt::Key_Return);
                              }},
                             [&] { QTest::mouseClick(ButtonNamed(form, "Nuova…"), Qt::LeftButton); });
                QTest::mouseClick(ButtonNamed(form, "Chiudi"), Qt::LeftButton);
            },
            [&] { test::PartOf<TEffectsPart>(*Form).CombinationsAction()->trigger(); });
    };
    makeCombination(0, "Dal bagliore");
    makeCombination(1, "Dai livelli");
    ASSERT_EQ(test::PartOf<TEffectsPart>(*Form).PersonalCombinations().size(), 2u);
    // Four built-in entries plus the two personal ones.
    EXPECT_EQ(test::PartOf<TEffectsPart>(*Form).CombinationMenu()->actions().size(), 6);
    const std::string file = EffectCombinationsFileName();
    ASSERT_TRUE(std::filesystem::exists(file));
    // No leftover ".tmp" file remains after the combinations file is written.
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));

    // A new window reads them back.
    Form.reset();
    StartForm(false);
    ASSERT_EQ(test::PartOf<TEffectsPart>(*Form).PersonalCombinations().size(), 2u);
    EXPECT_EQ(test::PartOf<TEffectsPart>(*Form).PersonalCombinations()[0].Name, "Dal bagliore");
    EXPECT_EQ(test::PartOf<TEffectsPart>(*Form).PersonalCombinations()[0].Items[0].EffectId, "glow");
    EXPECT_EQ(test::PartOf<TEffectsPart>(*Form).PersonalCombinations()[1].Name, "Dai livelli");
    // The combination taken from the document's layers has one item, as the document holds one
    // effect layer.
    EXPECT_EQ(test::PartOf<TEffectsPart>(*Form).PersonalCombinations()[1].Items.size(), 1u);
    const auto entries = test::PartOf<TEffectsPart>(*Form).CombinationMenu()->actions();
    ASSERT_EQ(entries.size(), 6);
    // Personal entries follow the four built-in ones, in the order they were made.
    EXPECT_EQ(entries[5]->text().toStdString(), "Dai livelli");
    bool registered = false;
    for (const auto& info : Form->Actions().ActionInfos())
        registered = registered || info.Id == "Effetti/combination-personal:Dal bagliore";
    EXPECT_TRUE(registered);
    // The registry's entry runs the combination's own menu action.
    ASSERT_NE(Form->FindAction("Effetti/combination-personal:Dal bagliore"), nullptr);

    // A personal combination from the menu runs as one step.
    Open();
    const std::string before = Fingerprint(*Form->Document());
    // entries[4] is the first personal entry, "Dal bagliore", built from the glow.
    entries[4]->trigger();
    EXPECT_EQ(Form->Document()->GetLayer(Form->Context()->LayerIndex()).Effect().EffectId, "glow");
    // A single undo restores the fingerprint, so the whole combination was one history step.
    Form->ActUndo();
    EXPECT_EQ(Fingerprint(*Form->Document()), before);

    // A damaged file is set aside and reported; the built-in combinations still work.
    Form.reset();
    // The window is closed first so the new StartForm reads the damaged contents.
    WriteBytes(file, "{ not json");
    StartForm(false);
    EXPECT_TRUE(test::PartOf<TEffectsPart>(*Form).PersonalCombinations().empty());
    EXPECT_FALSE(Status().empty());
    // The damaged file is set aside under the name BadCombinationsFileName gives for it.
    EXPECT_TRUE(std::filesystem::exists(BadCombinationsFileName(file)));
    const auto builtins = test::PartOf<TEffectsPart>(*Form).CombinationMenu()->actions();
    // Only the four built-in entries remain, and the first of them must still run.
    ASSERT_EQ(builtins.size(), 4);
    Open();
    const std::string plain = Fingerprint(*Form->Document());
    builtins[0]->trigger();
    // The first built-in combination leaves more than one frame; the status line is printed if
    // not.
    EXPECT_GT(Form->Document()->FrameCount(), 1) << Status();
    Form->ActUndo();
    EXPECT_EQ(Fingerprint(*Form->Document()), plain);
}

TEST_F(EffectCommands, InCaptureModeARetouchedLayerIsRedrawnWithoutAsking)
{
    StartForm(true);
    Open();
    const TEffect& glow = *FindEffect("glow");
    RunDialog(glow, [&] { test::PartOf<TEffectsPart>(*Form).EffectAction("glow")->trigger(); });
    TSpriteDocument& document = *Form->Document();
    const int32_t layer = Form->Context()->LayerIndex();
    // A retouch by hand on the effect layer.
    RunWithSnapshot(document, *Form->History(), "test", [&] {
        document.Cel(layer, 0).SetPixel(0, 0, 1);
        document.NotifyPixelsChanged(layer, 0, {0, 0, 1, 1});
        return true;
    });
    ASSERT_TRUE(document.GetLayer(layer).Effect().HandEdited);
    // The edit command opens the dialog on the active effect layer, which RunDialog then confirms.
    const TEffectSettings redrawn = RunDialog(glow, [&] { test::PartOf<TEffectsPart>(*Form).EditEffectAction()->trigger(); });
    EXPECT_EQ(Status(), TranslateFmt("Effetto ridisegnato: %s", EffectCaption(glow)));
    EXPECT_FALSE(document.GetLayer(layer).Effect().HandEdited);
    // The redraw paints the layer anew from its source, so the retouched pixel returns to 0.
    EXPECT_EQ(document.Cel(layer, 0).GetPixel(0, 0), 0) << "the retouch is gone with the redraw";
    EXPECT_EQ(LayerEffectSettings(document, layer).Values, redrawn.Values);
}

TEST_F(EffectCommands, EditingALayerWhoseSourceIsGoneOpensNoDialog)
{
    StartForm(true);
    Open();
    RunDialog(*FindEffect("glow"), [&] { test::PartOf<TEffectsPart>(*Form).EffectAction("glow")->trigger(); });
    TSpriteDocument& document = *Form->Document();
    // The source layer goes (directly, as a layer command of the model would).
    RunWithSnapshot(document, *Form->History(), "test", [&] {
        // Deleting layer 0 removes the source; the effect layer moves down to index 0.
        document.DeleteLayer(0);
        return true;
    });
    // Index 0 is now the effect layer, whose source no longer exists.
    Form->Context()->SetLayerIndex(0);
    test::PartOf<TEffectsPart>(*Form).EditEffectAction()->trigger();
    EXPECT_NE(Status().find("Il livello da cui partiva l'effetto non c'è più."), std::string::npos) << Status();
    // The status line explains, and no modal dialog is open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace qm::test
