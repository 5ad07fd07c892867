// "Terreno procedurale…" on the real window: the dialog is driven with mouse and key events,
// and the tileset it writes is compared with the window-free generation of the same settings;
// the command is one undo step that undo takes back exactly.

#include "mainwindow/UFormMain.h"
#include "MainWindowTestUtils.h"

#include "files/UProjectFile.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "shell/ui/DialogTestUtils.h"
#include "tilegen/UTerrainGenDialog.h"
#include "tilegen/UTerrainGenOps.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace qm {
namespace {

using test::ChooseItem;
using test::TypeValue;
using test::WithModal;

// The control beside a caption of the dialog.
template <typename T>
T* InRow(QDialog& AForm, const QString& ACaption)
{
    // A row matches only when the label's text equals the caption and the label is visible within
    // the dialog, so a hidden row with the same caption is skipped.
    for (auto* label : AForm.findChildren<QLabel*>()) {
        if (label->text() != ACaption || !label->isVisibleTo(&AForm)) continue;
        // The control must be a direct child of the label's parent, at the label's height and to
        // its right; the first such control found is returned.
        for (auto* control : label->parentWidget()->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly))
            if (control->y() == label->y() && control->x() > label->x()) return control;
    }
    // The failure is non-fatal, so the test goes on and the caller gets nullptr.
    ADD_FAILURE() << "no row " << ACaption.toStdString();
    return nullptr;
}

// Check boxes are found by their own text, since they carry their caption instead of having a
// label beside them.
QCheckBox* CheckNamed(QDialog& AForm, const QString& ACaption)
{
    for (auto* check : AForm.findChildren<QCheckBox*>())
        if (check->text() == ACaption) return check;
    ADD_FAILURE() << "no check box " << ACaption.toStdString();
    return nullptr;
}

// How many steps the history can undo (undone and redone again to count them).
int32_t UndoSteps(THistory& AHistory)
{
    // Undoes until CanUndo turns false while counting, then redoes the same count; for example,
    // two steps give two undos, two redos and a result of 2.
    int32_t count = 0;
    for (; AHistory.CanUndo(); ++count) AHistory.Undo();
    for (int32_t i = 0; i < count; ++i) AHistory.Redo();
    return count;
}

// Everything of a tileset document that the generation writes.
void ExpectSameTileset(const TSpriteDocument& AActual, const TSpriteDocument& AExpected)
{
    // If the sizes differ, the ASSERTs leave this function before the layer comparisons run.
    ASSERT_EQ(AActual.Width(), AExpected.Width());
    ASSERT_EQ(AActual.Height(), AExpected.Height());
    EXPECT_EQ(AActual.Sheet(), AExpected.Sheet());
    EXPECT_TRUE(AActual.Tileset()->SameAs(AExpected.Tileset()));
    EXPECT_TRUE(AActual.Palette().SameContent(&AExpected.Palette()));
    ASSERT_EQ(AActual.LayerCount(), AExpected.LayerCount());
    // Only frame 0 of each layer is compared.
    for (int32_t l = 0; l < AActual.LayerCount(); ++l)
        EXPECT_TRUE(AActual.Cel(l, 0).SameAs(&AExpected.Cel(l, 0))) << "layer " << l;
}

class TerrainGenCommand : public test::TMainWindowTest {
protected:
    void Open()
    {
        // Builds a 64×32 static document cut into a 4×2 sheet of 16×16 cells (16·4 = 64, 16·2 =
        // 32), with layer 0 filled with index 2 and the grid's light set to south-west.
        StartForm(true);
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 64, 32);
        document->Palette().Add(0xFF336699u, "");
        document->Palette().Add(0xFFCC0000u, "");
        document->SetSheet(TSheetLayout::Create(16, 16, 4, 2, 0, 0));
        document->Cel(0, 0).FillRect({0, 0, 64, 32}, 2);
        TGridSettings grids = document->Grids();
        grids.Light = TLightDirection::SouthWest;
        document->SetGrids(grids);
        // The tileset starts with no terrain sets, which is what sets the dialog's first defaults.
        auto tileset = TTileset::Create();
        document->SetTileset(tileset.get());
        Form->OpenDocument(std::move(document), "");
        Form->resize(1280, 800);
        Form->show();
        // Key and mouse events are sent only once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Action = test::FindMenuAction(*Form, "Tileset/Genera/Terreno procedurale…");
        ASSERT_NE(Action, nullptr);
    }
    // Runs the command; ADrive works the dialog and closes it.
    void Run(std::function<void(QDialog&)> ADrive)
    {
        // The action is triggered inside WithModal's second callback, so ADrive acts on the dialog
        // while it is open.
        WithModal(std::move(ADrive), [&] {
            Action->trigger();
            return 0;
        });
    }
    QAction* Action = nullptr;
};

TEST_F(TerrainGenCommand, TheDialogsSettingsBecomeOneUndoableGeneration)
{
    Open();
    EXPECT_TRUE(Action->isEnabled());
    TSpriteDocument& document = *Form->Document();
    // The saved text and the undo count taken here are compared again after the undo and after the
    // cancelled run.
    const std::string before = TProjectSerializer::SaveToText(document, "");
    // The window never touches this clone; WriteGeneratedTerrain writes it below with the same
    // settings.
    const auto reference = CloneDocument(document);
    const int32_t steps = UndoSteps(*Form->History());

    Run([](QDialog& AForm) {
        EXPECT_EQ(AForm.windowTitle(), "Genera terreno");
        // A tileset without terrain sets: Blob 47 and the style's name; the grid's light.
        EXPECT_EQ(InRow<QComboBox>(AForm, "Modello")->currentText(), "Blob 47");
        EXPECT_EQ(InRow<QLineEdit>(AForm, "Nome del terreno")->text().toStdString(),
                  Translate(TerrainStyleName(TTerrainStyle::GrassOnDirt)));
        EXPECT_EQ(InRow<QComboBox>(AForm, "Luce da")->currentText(), "Sud-ovest");

        // Item 2 of "Modello" is matched by TTileTemplate::Sides16 in the reference. The name is
        // typed with spaces around it, and the terrain is expected to be named "Prato alto".
        ChooseItem(InRow<QComboBox>(AForm, "Modello"), 2);
        QLineEdit* name = InRow<QLineEdit>(AForm, "Nome del terreno");
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, "  Prato alto ");
        TypeValue(InRow<QSpinBox>(AForm, "Seme"), 4321);
        TypeValue(InRow<QSpinBox>(AForm, "Varianti della tile piena"), 2);
        ChooseItem(InRow<QComboBox>(AForm, "Esterno"), 1);
        ChooseItem(InRow<QComboBox>(AForm, "Terreno esterno"), static_cast<int>(TTerrainMaterial::Sand));
        QCheckBox* night = CheckNamed(AForm, "Notte");
        // The click lands 8 pixels from the check box's left edge, at mid-height.
        QTest::mouseClick(night, Qt::LeftButton, Qt::NoModifier, QPoint(8, night->height() / 2));
        QPushButton* ok = test::ButtonNamed(AForm, "Genera");
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });

    // The same settings through the generator alone.
    TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt);
    params.Light = TLightDirection::SouthWest;
    params.Seed = 4321;
    params.Variants = 2;
    // Item 1 of "Esterno" is compared with TTerrainOutside::Fill. The outside colour is the sand
    // material's colour.
    params.Outside = TTerrainOutside::Fill;
    params.OutsideMaterial = TTerrainMaterial::Sand;
    params.OutsideColor = MaterialColor(TTerrainMaterial::Sand);
    params.Atmospheres = {TTerrainAtmosphere::Night};
    WriteGeneratedTerrain(*reference, 0, TTileTemplate::Sides16, "Prato alto", params);
    ExpectSameTileset(document, *reference);
    // The Sides mode and the trimmed name are checked on the window's document, on top of the full
    // comparison.
    EXPECT_EQ(document.Tileset()->TerrainSets()[0]->Mode(), TTerrainMode::Sides);
    EXPECT_EQ(document.Tileset()->TerrainSets()[0]->Terrains()[0].Name, "Prato alto");
    EXPECT_GE(document.Palette().IndexOfVariant("Notte"), 0);
    // The status names the pair chosen, grass on sand, and ends its sentence before the next.
    EXPECT_EQ(Status(), "Terreno generato: Erba su Sabbia. Le atmosfere sono varianti della palette: sceglile "
                        "nel pannello Palette.");

    // One step, and undo gives back the document as it was.
    ASSERT_EQ(UndoSteps(*Form->History()), steps + 1);
    // Undo must take back the whole generation at once.
    EXPECT_EQ(Form->History()->UndoDescription(), "Genera terreno");
    Form->History()->Undo();
    // Equal saved text means undo restored everything the serializer writes.
    EXPECT_EQ(TProjectSerializer::SaveToText(document, ""), before);

    // The dialog comes back with the confirmed settings; cancelling changes nothing.
    Run([](QDialog& AForm) {
        // The confirmed settings are expected back in this second run even though the generation
        // was undone.
        EXPECT_EQ(InRow<QSpinBox>(AForm, "Seme")->value(), 4321);
        EXPECT_EQ(InRow<QComboBox>(AForm, "Esterno")->currentIndex(), 1);
        EXPECT_TRUE(CheckNamed(AForm, "Notte")->isChecked());
        // Escape cancels the dialog, so neither the history nor the saved text may change.
        QTest::keyClick(&AForm, Qt::Key_Escape);
    });
    EXPECT_EQ(UndoSteps(*Form->History()), steps);
    EXPECT_EQ(TProjectSerializer::SaveToText(document, ""), before);
}

TEST_F(TerrainGenCommand, ARefusalIsShownAndTheSettingsStayRemembered)
{
    Open();
    TSpriteDocument& document = *Form->Document();
    // Locking layer 0 makes the generation refuse, which is expected to show in the status bar and
    // add no step.
    document.GetLayer(0).SetLocked(true);
    const int32_t steps = UndoSteps(*Form->History());
    Run([](QDialog& AForm) {
        TypeValue(InRow<QSpinBox>(AForm, "Seme"), 77);
        QTest::mouseClick(test::ButtonNamed(AForm, "Genera"), Qt::LeftButton);
    });
    EXPECT_EQ(Status(), "Il livello è bloccato");
    EXPECT_EQ(UndoSteps(*Form->History()), steps);
    Run([](QDialog& AForm) {
        // The seed typed in the refused run is still shown.
        EXPECT_EQ(InRow<QSpinBox>(AForm, "Seme")->value(), 77);
        QTest::keyClick(&AForm, Qt::Key_Escape);
    });
}

} // namespace
} // namespace qm
