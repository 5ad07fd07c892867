// Controls that a choice of their dialog makes unused: off while the choice ignores them, with
// a tooltip that says which choice turns them on, and back on with their own hint after it.

#include "MainWindowTestUtils.h"
#include "support/RealInput.h"

#include "export/ui/UFormGodotExport.h"
#include "export/ui/UFormSheetExport.h"
#include "files/UProjectFile.h"
#include "files/ui/UFormBatch.h"
#include "files/ui/UFormSheetImport.h"
#include "model/UGridSettings.h"
#include "model/UPalette.h"
#include "operations/ui/UFormCanvasSize.h"
#include "operations/ui/UFormNewDocument.h"
#include "operations/ui/UFormRotations.h"
#include "scripting/ui/UFormExportTarget.h"
#include "shell/UPreferences.h"
#include "shell/ui/UFormIsoSettings.h"
#include "shell/ui/UFormPreferences.h"
#include "tilemaps/ui/UFormRpgMakerImport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cstdlib>

namespace qm::test {
namespace {

// The value control of the row captioned ACaption: the nearest control right of the caption
// on its line.
QWidget* Row(QDialog& ADialog, const std::string& ACaption)
{
    // Looks for the first label whose text equals the caption exactly. Only that label is tried:
    // if it has no control to its right, the result is null even when a later label with the same
    // text would have one. No matching label also gives null.
    const QString caption = QString::fromStdString(ACaption);
    for (QLabel* label : ADialog.findChildren<QLabel*>()) {
        if (label->text() != caption) continue;
        QWidget* best = nullptr;
        // Only direct children of the label's parent are searched. A control nested inside another
        // child container of that parent is never found.
        for (QWidget* sibling : label->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // A sibling counts when it is not a label, its top is within 2 px of the label's, and
            // it starts strictly right of the label. Example: a label at (10, 40), a combo at
            // (120, 41) and a spin box at (300, 40) both qualify, but a widget at (120, 43) does
            // not.
            if (qobject_cast<QLabel*>(sibling) || std::abs(sibling->y() - label->y()) > 2 || sibling->x() <= label->x())
                continue;
            // The smallest x wins. In the example above the combo at x 120 is returned, not the
            // spin box at x 300.
            if (!best || sibling->x() < best->x()) best = sibling;
        }
        return best;
    }
    return nullptr;
}

// Returns the first control of type T, in findChildren order, whose text equals AText or starts
// with it. So "Colori: palette con shader" also finds a box titled "Colori: palette con shader
// (indici e materiali)". A short prefix may match an earlier control than the one meant.
template <typename T>
T* Titled(QDialog& ADialog, const std::string& AText)
{
    for (T* control : ADialog.findChildren<T*>())
        if (control->text().toStdString() == AText || control->text().toStdString().starts_with(AText)) return control;
    return nullptr;
}

// Shorthand for finding a check box by its text or a prefix of it.
QCheckBox* Box(QDialog& ADialog, const std::string& AText) { return Titled<QCheckBox>(ADialog, AText); }

void Click(QAbstractButton* AButton)
{
    // A null button fails the test and returns from this helper only, so the caller goes on.
    ASSERT_TRUE(AButton);
    // Sends a real left mouse press 8 px from the left edge and halfway down. The button handles
    // it through its own event code rather than a direct slot call. A 24 px tall box is hit at (8,
    // 12).
    QTest::mouseClick(AButton, Qt::LeftButton, {}, QPoint(8, AButton->height() / 2));
}

void Choose(QWidget* ACombo, int AIndex)
{
    // Fails when the row's control is not a combo box, for example when Row found a spin box next
    // to the caption.
    auto* combo = qobject_cast<QComboBox*>(ACombo);
    ASSERT_TRUE(combo);
    ChooseItem(combo, AIndex);
}

// One row of the table: a dialog, a choice that makes controls unused, the text that says what
// turns them on, and the choice that turns them on again.
struct TChoiceCase {
    // Shown through SCOPED_TRACE, so every failure names the row it came from.
    std::string Name;
    // Builds a fresh dialog for each row, so no state carries over from one row to the next.
    std::function<std::unique_ptr<QDialog>()> Make;
    // Empty for rows whose dialog already opens in the ignoring state because of the values Make
    // passes in.
    std::function<void(QDialog&)> ChooseOff;
    // Called once after ChooseOff. The same pointers are checked again after ChooseOn, so they
    // must stay the same widgets.
    std::function<std::vector<QWidget*>(QDialog&)> Controls;
    // Searched for as a substring of each control's tooltip, not as the whole tooltip.
    std::string Hint;
    std::function<void(QDialog&)> ChooseOn;
};

class ChoiceRows : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        // Every caption, title and hint in the tables is Italian text, so lookups by caption only
        // work with this language.
        SetLanguage("it");
        // The fixture owns the document. Dialogs built from it in the table capture it by
        // reference and are destroyed before it.
        Sprite = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16);
        Sprite->Palette().Add(0xFF102030u, "blu");
        Sprite->Palette().Add(0xFF405060u, "grigio");
        Sprite->AddFrame(-1, 100);
        Sprite->AddFrame(-1, 100);
    }
    std::unique_ptr<TSpriteDocument> Sprite;
};

std::unique_ptr<QDialog> ExportTarget(TSpriteDocument& ADocument, TExportKind AKind)
{
    // Starts from the default target of the given kind and sets a path before opening the form.
    TExportTarget target = TExportTarget::Default(AKind);
    target.Path = "/tmp/uscita";
    return std::make_unique<TFormExportTarget>(nullptr, Theme(), ADocument, "Destinazione", target, "");
}

// Chooses the export target's kind by its caption.
void ChooseKind(QDialog& ADialog, const std::string& ACaption)
{
    // The kind combo is found by its caption, so this needs the dialog laid out first, as Row
    // compares positions.
    auto* kind = qobject_cast<QComboBox*>(Row(ADialog, "Tipo"));
    ASSERT_TRUE(kind);
    const int index = kind->findText(QString::fromStdString(ACaption));
    // The caption is streamed into the failure message. A missing kind returns only from this
    // helper.
    ASSERT_GE(index, 0) << ACaption;
    ChooseItem(kind, index);
}

TEST_F(ChoiceRows, EveryControlAChoiceIgnoresIsOffAndSaysWhatTurnsItOn)
{
    TSpriteDocument& sprite = *Sprite;
    // Each row gives how to build a dialog, how to reach the ignoring choice, which controls it
    // switches off, the hint text, and how to turn them back on.
    const std::vector<TChoiceCase> cases = {
        {"sheet import, by cell size: columns and rows",
         [] { return std::make_unique<TFormSheetImport>(nullptr, Theme(), 64, 32, false); },
         [](QDialog& D) { Click(static_cast<TFormSheetImport&>(D).BySize()); },
         [](QDialog& D) -> std::vector<QWidget*> {
             // This cast is valid only because Make in this same row built a TFormSheetImport.
             // Pairing lambdas from different rows would cast to the wrong type.
             auto& d = static_cast<TFormSheetImport&>(D);
             return {d.Columns(), d.Rows()};
         },
         "Si attiva scegliendo Righe e colonne", [](QDialog& D) { Click(static_cast<TFormSheetImport&>(D).ByGrid()); }},
        {"sheet import, by columns and rows: the cell size",
         [] { return std::make_unique<TFormSheetImport>(nullptr, Theme(), 64, 32, true); },
         [](QDialog& D) { Click(static_cast<TFormSheetImport&>(D).ByGrid()); },
         [](QDialog& D) -> std::vector<QWidget*> {
             auto& d = static_cast<TFormSheetImport&>(D);
             return {d.CellWidth(), d.CellHeight()};
         },
         "Si attiva scegliendo Dimensione della cella",
         [](QDialog& D) { Click(static_cast<TFormSheetImport&>(D).BySize()); }},
        {"spritesheet export, a horizontal row: grid columns",
         [&] { return std::make_unique<TFormSheetExport>(nullptr, Theme(), sprite, false); },
         [](QDialog& D) { Choose(Row(D, "Disposizione"), 0); },
         [](QDialog& D) -> std::vector<QWidget*> { return {Row(D, "Colonne (griglia)")}; },
         "Si attiva con Disposizione: Griglia", [](QDialog& D) { Choose(Row(D, "Disposizione"), 2); }},
        {"SpriteFrames export, packed: grid columns",
         [&] { return std::make_unique<TFormSheetExport>(nullptr, Theme(), sprite, true); },
         [](QDialog& D) { Choose(Row(D, "Disposizione"), 3); },
         [](QDialog& D) -> std::vector<QWidget*> { return {Row(D, "Colonne (griglia)")}; },
         "Si attiva con Disposizione: Griglia", [](QDialog& D) { Choose(Row(D, "Disposizione"), 2); }},
        {"SpriteFrames export, no shader: colour cycles",
         [&] { return std::make_unique<TFormSheetExport>(nullptr, Theme(), sprite, true); }, [](QDialog&) {},
         [](QDialog& D) -> std::vector<QWidget*> { return {Titled<QPushButton>(D, "Cicli di colore")}; },
         "Si attiva spuntando Colori: palette con shader (indici e materiali)",
         [](QDialog& D) { Click(Box(D, "Colori: palette con shader")); }},
        {"Spritesheet target, a vertical column: grid columns",
         [&] { return ExportTarget(sprite, TExportKind::Sheet); }, [](QDialog& D) { Choose(Row(D, "Disposizione"), 1); },
         [](QDialog& D) -> std::vector<QWidget*> { return {Row(D, "Colonne (griglia)")}; },
         "Si attiva con Disposizione: Griglia", [](QDialog& D) { Choose(Row(D, "Disposizione"), 2); }},
        {"PNG target: the sheet's rows name the kinds that use them",
         [&] { return ExportTarget(sprite, TExportKind::Sheet); }, [](QDialog& D) { ChooseKind(D, "PNG"); },
         [](QDialog& D) -> std::vector<QWidget*> {
             // The PNG kind switches off all three rows at once: layout, spacing and the trim box.
             return {Row(D, "Disposizione"), Row(D, "Spaziatura (px)"), Box(D, "Ritaglia le aree trasparenti")};
         },
         "Si attiva con Tipo: Spritesheet con JSON, ", [](QDialog& D) { ChooseKind(D, "Spritesheet con JSON"); }},
        {"SpriteFrames target, no shader: colour cycles",
         [&] { return ExportTarget(sprite, TExportKind::GodotFrames); }, [](QDialog&) {},
         [](QDialog& D) -> std::vector<QWidget*> { return {Titled<QPushButton>(D, "Cicli di colore")}; },
         "Si attiva spuntando Colori: palette con shader (indici e materiali)",
         [](QDialog& D) { Click(Box(D, "Colori: palette con shader")); }},
        {"Godot tileset export, no occluders: simplify",
         [&] {
             // The palette pointer refers to the fixture's document, which outlives the dialog.
             return std::make_unique<TFormGodotExport>(nullptr, Theme(), TGodotExportSettings::Default(),
                                                       TTilesetExportFormat::Godot, &sprite.Palette());
         },
         [](QDialog& D) { Choose(Row(D, "Occlusione per le luci"), 0); },
         [](QDialog& D) -> std::vector<QWidget*> { return {Row(D, "Semplifica (px)")}; },
         "Si attiva con Occlusione per le luci diverso da Nessuna",
         [](QDialog& D) { Choose(Row(D, "Occlusione per le luci"), 2); }},
        {"Godot animations export, no occluders: simplify",
         [&] { return std::make_unique<TFormGodotAnimationsExport>(nullptr, Theme(), sprite); }, [](QDialog&) {},
         [](QDialog& D) -> std::vector<QWidget*> { return {Row(D, "Semplifica (px)")}; },
         "Si attiva spuntando Occluder per le luci (dalla trasparenza)",
         [](QDialog& D) { Click(Box(D, "Occluder per le luci")); }},
        {"isometric mode unticked: every grid setting",
         [] { return std::make_unique<TFormIsoSettings>(nullptr, Theme(), TGridSettings(), 64, 64); },
         [](QDialog&) {},
         [](QDialog& D) -> std::vector<QWidget*> {
             auto& d = static_cast<TFormIsoSettings&>(D);
             return {d.Preset(), d.Projection(), d.TileWidth(), d.LevelHeight(), d.OriginX(), d.OriginY(), d.Visible(),
                     d.Opacity()};
         },
         "Si attiva spuntando Modalità isometrica attiva",
         [](QDialog& D) { Click(static_cast<TFormIsoSettings&>(D).Enabled()); }},
        {"preferences, no pixel grid: its opacity",
         [] {
             // Every other preference keeps its default; only the pixel grid is turned off, so the
             // dialog opens with its opacity unused.
             TPreferences prefs;
             prefs.ShowPixelGrid = false;
             return std::make_unique<TFormPreferences>(nullptr, Theme(), prefs);
         },
         [](QDialog&) {},
         [](QDialog& D) -> std::vector<QWidget*> { return {static_cast<TFormPreferences&>(D).GridOpacity()}; },
         "Si attiva spuntando Griglia dei pixel visibile",
         [](QDialog& D) { Click(static_cast<TFormPreferences&>(D).PixelGrid()); }},
        {"preferences, no automatic copy: its interval",
         [] {
             TPreferences prefs;
             prefs.AutosaveEnabled = false;
             return std::make_unique<TFormPreferences>(nullptr, Theme(), prefs);
         },
         [](QDialog&) {},
         [](QDialog& D) -> std::vector<QWidget*> { return {static_cast<TFormPreferences&>(D).Minutes()}; },
         "Si attiva spuntando Copia di sicurezza automatica",
         [](QDialog& D) { Click(static_cast<TFormPreferences&>(D).Autosave()); }},
        {"new tileset from a template: columns and rows",
         [] { return std::make_unique<TFormNewDocument>(nullptr, Theme(), nullptr); },
         [](QDialog& D) {
             // Controls here are found by object name; a missing name gives null, which Click and
             // Choose report. Index 3 is picked, while the hint names the template at index 0 as
             // the one that turns the rows on.
             Click(D.findChild<QPushButton*>("Kind3"));
             Choose(D.findChild<QComboBox*>("Template"), 3);
         },
         [](QDialog& D) -> std::vector<QWidget*> {
             return {D.findChild<QSpinBox*>("Columns"), D.findChild<QSpinBox*>("Rows")};
         },
         "Si attiva con Modello: Vuoto", [](QDialog& D) { Choose(D.findChild<QComboBox*>("Template"), 0); }},
        {"batch, re-export: re-export after",
         [] {
             return std::make_unique<TFormBatch>(nullptr, Theme(), nullptr, "", 0xFF000000u, "Contorno", TBatchOpenCheck(),
                                                 TBatchOpenApply(), TBatchExportRun());
         },
         [](QDialog& D) {
             // Picks the combo's last item, which the hint names as the operation that leaves the
             // re-export box unused.
             auto* operation = D.findChild<QComboBox*>("Operation");
             Choose(operation, operation->count() - 1);
         },
         [](QDialog& D) -> std::vector<QWidget*> { return {Box(D, "Riesporta dopo l'operazione")}; },
         "Si attiva con Operazione diverso da Riesporta le destinazioni attive",
         [](QDialog& D) { Choose(D.findChild<QComboBox*>("Operation"), 0); }},
        {"rotations of many frames: the result",
         [&] {
             return std::make_unique<TFormRotations>(nullptr, Theme(), sprite, &CloneDocument, 0, 0, 1,
                                                     TRotationOptions::Default());
         },
         [](QDialog& D) { Choose(D.findChild<QComboBox*>("Source"), 1); },
         [](QDialog& D) -> std::vector<QWidget*> { return {D.findChild<QComboBox*>("Output")}; },
         "Si attiva con un solo frame in Frame di partenza",
         [](QDialog& D) { Choose(D.findChild<QComboBox*>("Source"), 0); }},
        {"reference fitted to the canvas: place and scale",
         [] { return std::make_unique<TFormReference>(nullptr, Theme(), TReferenceImage(), 32, 32); },
         [](QDialog& D) { Click(D.findChild<QCheckBox*>("Fit")); },
         [](QDialog& D) -> std::vector<QWidget*> {
             return {D.findChild<QSpinBox*>("X"), D.findChild<QSpinBox*>("Y"), D.findChild<QSpinBox*>("Scale")};
         },
         "Si attiva togliendo Adatta alla tela", [](QDialog& D) { Click(D.findChild<QCheckBox*>("Fit")); }},
        {"no directions: side, mirrors and names",
         [] { return std::make_unique<TFormDirections>(nullptr, Theme(), TDirectionSettings()); },
         [](QDialog& D) { Choose(D.findChild<QComboBox*>("Count"), 0); },
         [](QDialog& D) -> std::vector<QWidget*> {
             return {D.findChild<QComboBox*>("Side"), D.findChild<QComboBox*>("Mirrors"), D.findChild<QComboBox*>("Naming")};
         },
         "Si attiva con Direzioni diverso da Nessuna", [](QDialog& D) { Choose(D.findChild<QComboBox*>("Count"), 2); }},
        {"RPG Maker import without the Godot tileset: its scene",
         [] { return std::make_unique<TFormRpgMakerImport>(nullptr, Theme(), "/tmp"); },
         [](QDialog& D) { Click(D.findChild<QCheckBox*>("Godot")); },
         [](QDialog& D) -> std::vector<QWidget*> { return {D.findChild<QCheckBox*>("Scene")}; },
         "Si attiva spuntando TileSet per Godot", [](QDialog& D) { Click(D.findChild<QCheckBox*>("Godot")); }},
    };
    // Rows run in order in one test; a failed ASSERT stops every row after it too.
    for (const TChoiceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The dialog is destroyed at the end of each iteration, before the next row builds its
        // own.
        const std::unique_ptr<QDialog> dialog = c.Make();
        dialog->show();
        // Waits until the window is exposed so widgets have their final positions. Row and
        // ChooseKind depend on those coordinates.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        c.ChooseOff(*dialog);
        const std::vector<QWidget*> controls = c.Controls(*dialog);
        for (QWidget* control : controls) {
            // A null control means the lookup failed. This ASSERT ends the whole test, not just
            // this row.
            ASSERT_TRUE(control);
            // Some dialogs follow their choices after a short wait (their preview's).
            EXPECT_TRUE(QTest::qWaitFor([control] { return !control->isEnabled(); }, 3000))
                << control->objectName().toStdString();
            // indexOf gives -1 when the hint is absent. The hint only has to appear somewhere in
            // the tooltip, so other tooltip text is allowed.
            EXPECT_NE(control->toolTip().indexOf(QString::fromStdString(c.Hint)), -1)
                << control->toolTip().toStdString();
        }
        // Uses the same dialog and the same control pointers gathered before.
        c.ChooseOn(*dialog);
        for (QWidget* control : controls) {
            EXPECT_TRUE(QTest::qWaitFor([control] { return control->isEnabled(); }, 3000))
                << control->objectName().toStdString();
            // Once the controls are back on, the reason must be gone from the tooltip entirely.
            EXPECT_EQ(control->toolTip().indexOf(QString::fromStdString(c.Hint)), -1) << control->toolTip().toStdString();
        }
    }
}

// A control switched off keeps its own hint before the reason, and has it alone when back on;
// a row no choice of the dialog turns on says nothing more.
TEST_F(ChoiceRows, AnOwnHintStaysAndARowNoChoiceTurnsOnNamesNone)
{
    TPreferences prefs;
    // Autosave starts ticked so the interval is enabled when the tooltip is set. The first click
    // then unticks it.
    prefs.AutosaveEnabled = true;
    TFormPreferences form(nullptr, Theme(), prefs);
    // The control's own hint is set after construction, and the dialog must keep it.
    form.Minutes()->setToolTip("proprio");
    Click(form.Autosave());
    EXPECT_FALSE(form.Minutes()->isEnabled());
    // The exact text shows the order: the control's own hint, a newline, then the reason.
    EXPECT_EQ(form.Minutes()->toolTip().toStdString(), "proprio\nSi attiva spuntando Copia di sicurezza automatica");
    Click(form.Autosave());
    // Ticking the box again strips the reason and the newline, leaving only the control's own
    // hint.
    EXPECT_EQ(form.Minutes()->toolTip().toStdString(), "proprio");

    // A font's rows follow its characters: nothing of the dialog turns the field on.
    TFormNewDocument font(nullptr, Theme(), nullptr);
    // The window is not waited on here, since these lookups go by object name and do not need
    // positions.
    font.show();
    // Per the comment above, this button picks the font kind, where the rows follow the
    // characters.
    Click(font.findChild<QPushButton*>("Kind4"));
    EXPECT_FALSE(font.findChild<QSpinBox*>("Rows")->isEnabled());
    EXPECT_TRUE(font.findChild<QSpinBox*>("Columns")->isEnabled());
    // The rows field is disabled but gets no reason, because no choice in this dialog turns it on.
    EXPECT_EQ(font.findChild<QSpinBox*>("Rows")->toolTip(), "");
}

} // namespace
} // namespace qm::test
