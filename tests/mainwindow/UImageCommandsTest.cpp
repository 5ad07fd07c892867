// The size, rotation, array, outline and stamp commands on the real window: each through its
// dialog changes the document exactly as its operation does on a copy, as one undo step.

#include "MainWindowTestUtils.h"
#include "support/WindowParts.h"

#include "effects/EffectDocumentSupport.h"
#include "files/UProjectFile.h"
#include "mainwindow/parts/UImagePart.h"
#include "model/UStructureCommand.h"
#include "operations/UArrayOps.h"
#include "operations/UEditOps.h"
#include "operations/UFrameOps.h"
#include "operations/UOutline.h"
#include "operations/UResize.h"
#include "operations/URotations.h"
#include "operations/UStampLibrary.h"
#include "operations/ui/UFormArray.h"
#include "operations/ui/UFormCanvasSize.h"
#include "operations/ui/UFormOutline.h"
#include "operations/ui/UFormResize.h"
#include "operations/ui/UFormRotations.h"
#include "operations/ui/UFormStamps.h"
#include "algorithms/UPixelScale.h"
#include "tools/UCloneStampTool.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "shell/UCommandGuard.h"
#include "model/USheetLayout.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace qm::test {
namespace {

class ImageCommands : public TMainWindowTest {
protected:
    void Open(std::unique_ptr<TSpriteDocument> ADocument)
    {
        StartForm(true);
        Form->ReplaceActiveSession(std::move(ADocument), "");
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    // Triggers the menu entry and lets AAct answer the dialog it opens.
    void Run(const std::string& AMenuPath, const std::function<void(QDialog&)>& AAct)
    {
        QAction* action = FindMenuAction(*Form, AMenuPath);
        ASSERT_NE(action, nullptr) << AMenuPath;
        ASSERT_TRUE(action->isEnabled()) << AMenuPath;
        WithModal(AAct, [&] {
            action->trigger();
            return 0;
        });
    }
    static void ClickDefault(QDialog& ADialog)
    {
        for (QPushButton* button : ADialog.findChildren<QPushButton*>())
            if (button->isDefault() && button->isEnabled()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no default button";
        ADialog.reject();
    }
    static void SetSpin(QDialog& ADialog, const char* AName, int AValue)
    {
        auto* spin = ADialog.findChild<QSpinBox*>(AName);
        ASSERT_NE(spin, nullptr) << AName;
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(AValue));
        QTest::keyClick(spin, Qt::Key_Tab);
    }
    // The command left exactly one new step named ADescription, and undoing it gives back the
    // document as it was.
    void ExpectOneStep(const std::string& ABefore, const std::string& ADescription)
    {
        ASSERT_TRUE(Form->History()->CanUndo());
        EXPECT_EQ(Form->History()->UndoDescription(), ADescription);
        Form->ActUndo();
        EXPECT_EQ(Fingerprint(*Form->Document(), false), ABefore);
        EXPECT_FALSE(Form->History()->CanUndo());
    }
    // Triggers the menu entry where no dialog may open: one that does is recorded and closed.
    bool TriggerWithoutDialog(const std::string& AMenuPath)
    {
        return AnswerEveryModal([](QDialog& ADialog) { ADialog.reject(); }, [&] { FindMenuAction(*Form, AMenuPath)->trigger(); }) > 0;
    }
};

TEST_F(ImageCommands, SizeCommandsChangeTheDocumentAsTheirOperations)
{
    Open(MakeShapeDocument(16, 12, 2));
    const std::string before = Fingerprint(*Form->Document(), false);

    // Canvas size, anchored top left.
    Run("Modifica/Dimensione del canvas…", [&](QDialog& ADialog) {
        SetSpin(ADialog, "Width", 20);
        SetSpin(ADialog, "Height", 9);
        QTest::mouseClick(ADialog.findChild<QRadioButton*>("Anchor0"), Qt::LeftButton);
        ClickDefault(ADialog);
    });
    {
        auto reference = MakeShapeDocument(16, 12, 2);
        THistory history(1 << 26);
        TFrameOps(*reference, history).ResizeCanvas(20, 9, TCanvasAnchor::TopLeft);
        EXPECT_EQ(Fingerprint(*Form->Document(), false), Fingerprint(*reference, false));
    }
    ExpectOneStep(before, "Dimensione del canvas");

    // Resize: the options the dialog showed when confirmed, run on a copy.
    TResizeOptions resize;
    Run("Modifica/Ridimensiona il documento…", [&](QDialog& ADialog) {
        QTest::mouseClick(ADialog.findChild<QPushButton*>("Factor1"), Qt::LeftButton);
        resize = static_cast<TFormResize&>(ADialog).GetOptions();
        ClickDefault(ADialog);
    });
    {
        auto reference = MakeShapeDocument(16, 12, 2);
        THistory history(1 << 26);
        RunResizeDocument(*reference, history, resize);
        EXPECT_NE(reference->Width(), 16);
        EXPECT_EQ(Fingerprint(*Form->Document(), false), Fingerprint(*reference, false));
    }
    ExpectOneStep(before, "Ridimensiona il documento");

    // Scale x2 of the whole cel with the first method.
    Run("Modifica/Trasforma/Scala…", [&](QDialog& ADialog) { ClickDefault(ADialog); });
    {
        auto reference = MakeShapeDocument(16, 12, 2);
        THistory history(1 << 26);
        TEditOps(*reference, history).Transform(0, 0, TTransformKind::Scale, 2, 1, TScaleMethod::Auto);
        EXPECT_EQ(Fingerprint(*Form->Document(), false), Fingerprint(*reference, false));
    }
    ExpectOneStep(before, "Scala ×2");
}

TEST_F(ImageCommands, RotationsArrayAndOutlineAsOneStepEach)
{
    Open(MakeShapeDocument(16, 12, 2));
    const std::string before = Fingerprint(*Form->Document(), false);

    // Rotations that add frames move to the first added frame.
    TRotationOptions rotation;
    Run("Animazione/Direzioni/Genera le rotazioni…", [&](QDialog& ADialog) {
        rotation = static_cast<TFormRotations&>(ADialog).GetOptions();
        ClickDefault(ADialog);
    });
    {
        auto reference = MakeShapeDocument(16, 12, 2);
        THistory history(1 << 26);
        RunGenerateRotations(*reference, history, rotation);
        ASSERT_GT(reference->FrameCount(), 2);
        EXPECT_EQ(Fingerprint(*Form->Document(), false), Fingerprint(*reference, false));
    }
    EXPECT_EQ(Form->Context()->FrameIndex(), Form->Document()->FrameCount() > 2 ? 2 : 0);
    ExpectOneStep(before, "Genera le rotazioni");
    Form->Context()->SetFrameIndex(0);

    // Array: refused without a selection, then a row of copies of the selected part.
    EXPECT_FALSE(TriggerWithoutDialog("Modifica/Array…"));
    EXPECT_EQ(Status(), StatusLineText("Seleziona prima la parte da ripetere"));
    EXPECT_EQ(Fingerprint(*Form->Document(), false), before);
    TEditOps(*Form->Document(), *Form->History()).SelectRect({4, 3, 8, 6}, "test");
    const std::string selected = Fingerprint(*Form->Document(), false);
    TArrayOptions array;
    Run("Modifica/Array…", [&](QDialog& ADialog) {
        array = static_cast<TFormArray&>(ADialog).GetOptions();
        ClickDefault(ADialog);
    });
    {
        const std::string reference = Fingerprint(*Form->Document(), false);
        Form->ActUndo();
        EXPECT_EQ(Fingerprint(*Form->Document(), false), selected);
        // The operation itself on the same document (a copy would not keep the selection).
        RunArray(*Form->Document(), *Form->History(), 0, 0, array, "Array", "Array");
        EXPECT_EQ(reference, Fingerprint(*Form->Document(), false));
        EXPECT_NE(reference, selected);
        Form->ActUndo();
    }
    TEditOps(*Form->Document(), *Form->History()).Deselect();

    // Outline: needs a palette colour, then draws on every frame chosen, as one step.
    const std::string plain = Fingerprint(*Form->Document(), false);
    Form->Context()->SetPrimaryIndex(0);
    EXPECT_FALSE(TriggerWithoutDialog("Modifica/Contorno…"));
    EXPECT_EQ(Status(), StatusLineText("Il contorno usa il colore primario: scegli un colore della palette"));
    Form->Context()->SetPrimaryIndex(1);
    Run("Modifica/Contorno…", [&](QDialog& ADialog) {
        auto* frames = ADialog.findChild<QComboBox*>("Frames");
        frames->setCurrentIndex(2);  // all frames
        ClickDefault(ADialog);
    });
    {
        auto expected = CloneDocument(*Form->Document());
        Form->ActUndo();
        auto reference = CloneDocument(*Form->Document());
        TOutlineOptions options;
        options.Color = 1;
        options.LayerName = "Contorno";
        EXPECT_GT(ApplyOutline(*reference, 0, {0, 1}, options, nullptr), 0);
        EXPECT_EQ(Fingerprint(*expected, false), Fingerprint(*reference, false));
        EXPECT_EQ(Fingerprint(*Form->Document(), false), plain);
    }
    // On a new layer: allowed with the active layer hidden, and the new layer becomes current.
    Form->Document()->GetLayer(0).SetVisible(false);
    Run("Modifica/Contorno…", [&](QDialog& ADialog) {
        ADialog.findChild<QComboBox*>("Target")->setCurrentIndex(1);
        ClickDefault(ADialog);
    });
    EXPECT_EQ(Form->Document()->LayerCount(), 2);
    EXPECT_EQ(Form->Context()->LayerIndex(), 1);
    EXPECT_EQ(Form->History()->UndoDescription(), "Contorno");
}

TEST_F(ImageCommands, CanvasSizeOfASheetNeverOpensTheCanvasDialog)
{
    auto document = MakeShapeDocument(16, 16);
    TSheetLayout sheet = document->Sheet();
    sheet.CellWidth = 8;
    sheet.CellHeight = 8;
    sheet.Columns = 2;
    sheet.Rows = 2;
    document->SetSheet(sheet);
    Open(std::move(document));
    // The sheet's layout dialog opens in its place (cancelled here).
    std::string title;
    WithModal(
        [&](QDialog& ADialog) {
            title = ADialog.windowTitle().toStdString();
            ADialog.reject();
        },
        [&] { FindMenuAction(*Form, "Modifica/Dimensione del canvas…")->trigger(); });
    EXPECT_EQ(title, "Disposizione del foglio");
    EXPECT_EQ(Form->Document()->Width(), 16);
    EXPECT_FALSE(Form->History()->CanUndo());
}

TEST_F(ImageCommands, StampsAreSavedAskedBeforeReplacingAndUsed)
{
    Open(MakeShapeDocument(16, 12));
    const std::string folder = PartOf<TImagePart>(*Form).StampsFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(StampExists(folder, SanitizeStampName("Cespuglio")));
    const auto SetStatusText = [this](const std::string& AText) { Form->SetStatusMessage(AText); };

    // Without a selection nothing opens.
    EXPECT_FALSE(TriggerWithoutDialog("Modifica/Timbri/Crea timbro personalizzato…"));
    EXPECT_EQ(Status(), StatusLineText("Seleziona la parte da salvare come timbro"));

    TEditOps(*Form->Document(), *Form->History()).SelectRect({4, 3, 12, 9}, "test");
    // The name exists: "Annulla" saves nothing, "Sostituisci" replaces it.
    const std::string name = SanitizeStampName("Cespuglio");
    for (const bool replace : {false, true}) {
        SetStatusText("");
        // The dialog closes, then the question is asked.
        AnswerModals({[&](QDialog& ADialog) {
                          ADialog.findChild<QLineEdit*>("Name")->setText(QString::fromStdString(name));
                          ClickDefault(ADialog);
                      },
                      [&](QDialog& AConfirm) {
                          if (replace) AConfirm.accept();
                          else AConfirm.reject();
                      }},
                     [&] { FindMenuAction(*Form, "Modifica/Timbri/Crea timbro personalizzato…")->trigger(); });
        EXPECT_EQ(Status().find("salvato") != std::string::npos, replace) << Status();
    }

    // Using a stamp whose colours the palette has adds no step and arms the clone stamp.
    const int32_t colors = Form->Document()->Palette().Count();
    Form->History()->Clear();
    Run("Modifica/Timbri/Usa un timbro personalizzato…", [&](QDialog& ADialog) {
        EXPECT_EQ(static_cast<TFormStamps&>(ADialog).Thumbs().size(), 4u);
        ADialog.reject();
    });
    const std::string saved = (Folder / "mine").string();
    std::filesystem::create_directories(saved);
    TRgbaImage picture(2, 2);
    picture.Pixels.assign(4, Form->Document()->Palette().DisplayColor(2));
    SaveStamp(saved, "mine", picture);
    PartOf<TImagePart>(*Form).UseStamp("mine", StampFileName(saved, "mine"));
    EXPECT_FALSE(Form->History()->CanUndo());
    EXPECT_EQ(Form->Document()->Palette().Count(), colors);
    auto* stamp = dynamic_cast<TCloneStampTool*>(Form->Registry()->Find("clone-stamp").get());
    ASSERT_NE(stamp, nullptr);
    ASSERT_NE(stamp->Brush(), nullptr);
    EXPECT_EQ(stamp->Brush()->GetPixel(1, 1), 2);
    // One new colour: exactly one palette step.
    picture.Pixels[0] = 0xFF123456u;
    SaveStamp(saved, "mine", picture);
    PartOf<TImagePart>(*Form).UseStamp("mine", StampFileName(saved, "mine"));
    EXPECT_EQ(Form->Document()->Palette().Count(), colors + 1);
    EXPECT_EQ(Form->History()->UndoDescription(), "Usa il timbro");
    Form->History()->Undo();
    EXPECT_FALSE(Form->History()->CanUndo());
}

} // namespace
} // namespace qm::test
