// The layer, palette, palette-file, palette-link and clipboard commands on the real window,
// driven through their menu entries, keys and panel controls.

#include "MainWindowTestUtils.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UClipboardPart.h"
#include "mainwindow/parts/UFilesPart.h"
#include "mainwindow/parts/ULayersPart.h"
#include "mainwindow/parts/UPalettePart.h"

#include "../operations/PaletteTestUtils.h"

#include "model/ULayerRecords.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteLayer.h"
#include "operations/UEditOps.h"
#include "operations/UPaletteLink.h"
#include "operations/UPaletteOps.h"
#include "tools/UToolContext.h"
#include "views/ULayerPanel.h"
#include "views/UPaletteGroupsView.h"
#include "views/UPixelCanvasView.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <chrono>
#include "support/TestPaths.h"

namespace qm {
namespace {

using test::TMainWindowTest;
using test::WithModal;
using test::AnswerModals;
namespace fs = std::filesystem;

class EditingCommands : public TMainWindowTest {
protected:
    void Start(bool ACapture = true)
    {
        StartForm(ACapture);
        Form->resize(1200, 800);
        Form->show();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        QGuiApplication::clipboard()->clear();
    }
    TSpriteDocument& Doc() { return *Form->Document(); }
    TLayersPart& Layers() const { return test::PartOf<TLayersPart>(*Form); }
    TPalettePart& Palette() const { return test::PartOf<TPalettePart>(*Form); }
    void Menu(const std::string& APath)
    {
        QAction* action = test::FindMenuAction(*Form, APath);
        ASSERT_NE(action, nullptr) << APath;
        ASSERT_TRUE(action->isEnabled()) << APath;
        action->trigger();
    }
    void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QApplication::setActiveWindow(Form.get());
        Form->CanvasView()->setFocus();
        QTest::keyClick(Form->CanvasView(), AKey, AModifiers);
    }
    // The panel button with that hint, in whichever language the window was built.
    QToolButton* Button(const std::string& AHint)
    {
        QToolButton* found = nullptr;
        for (const char* language : {"it", "en", "de", "es", "fr"}) {
            SetLanguage(language);
            for (QToolButton* button : Form->findChildren<QToolButton*>())
                if (!found && button->toolTip().toStdString() == Translate(AHint)) found = button;
        }
        SetLanguage("it");
        EXPECT_NE(found, nullptr) << AHint;
        return found;
    }
    void Click(const std::string& AHint) { QTest::mouseClick(Button(AHint), Qt::LeftButton); }
    // Answers the next input question by typing into its fields and pressing Enter.
    static std::function<void(QDialog&)> Answer(std::vector<std::string> AAnswers)
    {
        return [AAnswers](QDialog& ADialog) {
            for (size_t i = 0; i < AAnswers.size(); ++i) {
                auto* edit = ADialog.findChild<QLineEdit*>(QString("Answer%1").arg(i));
                ASSERT_NE(edit, nullptr);
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromStdString(AAnswers[i]));
            }
            QTest::keyClick(ADialog.focusWidget(), Qt::Key_Return);
        };
    }
    // Picks option AOption of a choice dialog and presses its OK button.
    static std::function<void(QDialog&)> Choose(int AOption)
    {
        return [AOption](QDialog& ADialog) {
            const auto options = ADialog.findChildren<QRadioButton*>();
            ASSERT_LT(AOption, options.size());
            QTest::mouseClick(options[AOption], Qt::LeftButton);
            QPushButton* ok = nullptr;
            for (QPushButton* button : ADialog.findChildren<QPushButton*>())
                if (button->isDefault()) ok = button;
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
        };
    }
    QPoint LayerRow(int32_t ALayer, double AX) const
    {
        const int32_t row = Form->Document()->LayerCount() - 1 - ALayer;
        return QPoint(static_cast<int>(AX), row * 26 + 13);
    }
    // The steps on the undo list (undone and redone again; the current layer is kept).
    int32_t Steps() const
    {
        const int32_t layer = Form->Context()->LayerIndex();
        int32_t steps = 0;
        THistory& history = *Form->History();
        while (history.CanUndo()) {
            history.Undo();
            ++steps;
        }
        for (int32_t i = 0; i < steps; ++i) history.Redo();
        Form->Context()->SetLayerIndex(layer);
        return steps;
    }
};

TEST_F(EditingCommands, EveryLayerCommandByMenuKeyAndPanelIsOneUndoStep)
{
    Start();
    Doc().Cel(0, 0).SetPixel(1, 1, 3);
    const int32_t before = Steps();

    Key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(Doc().LayerCount(), 2);
    EXPECT_EQ(Form->Context()->LayerIndex(), 1);
    EXPECT_EQ(Doc().GetLayer(1).Name(), "Livello 2");
    Click("Duplica il livello");
    ASSERT_EQ(Doc().LayerCount(), 3);
    EXPECT_EQ(Form->Context()->LayerIndex(), 2);
    Menu("Livello/Elimina livello");
    ASSERT_EQ(Doc().LayerCount(), 2);
    EXPECT_EQ(Form->Context()->LayerIndex(), 1);
    EXPECT_EQ(Steps(), before + 3);
    Form->History()->Undo();
    EXPECT_EQ(Doc().LayerCount(), 3);
    Form->History()->Redo();

    // The rows: the eye and the lock toggle, the name picks the layer to draw on.
    TLayerPanel* panel = Layers().LayerPanel();
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, LayerRow(1, 12));
    EXPECT_FALSE(Doc().GetLayer(1).Visible());
    EXPECT_EQ(Form->History()->UndoDescription(), "Nascondi livello");
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, LayerRow(1, 36));
    EXPECT_TRUE(Doc().GetLayer(1).Locked());
    EXPECT_EQ(Form->History()->UndoDescription(), "Blocca livello");
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, LayerRow(1, 36));
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, LayerRow(1, 12));
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, LayerRow(0, 120));
    EXPECT_EQ(Form->Context()->LayerIndex(), 0);
    EXPECT_EQ(panel->GetActiveLayer(), 0);

    // Opacity typed into its box, blending chosen with a key; filling the controls for another
    // layer records nothing.
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, LayerRow(1, 120));
    QSpinBox* opacity = Layers().LayerOpacityControl();
    opacity->setFocus();
    opacity->selectAll();
    QTest::keyClicks(opacity, "50");
    QTest::keyClick(opacity, Qt::Key_Return);
    EXPECT_EQ(Doc().GetLayer(1).Opacity(), 128);
    EXPECT_EQ(Form->History()->UndoDescription(), "Opacità del livello");
    const int32_t afterOpacity = Steps();
    QTest::keyClick(Layers().LayerBlendControl(), Qt::Key_Down);
    EXPECT_EQ(Doc().GetLayer(1).BlendMode(), TBlendMode::Multiply);
    EXPECT_EQ(Steps(), afterOpacity + 1);
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, LayerRow(0, 120));
    EXPECT_EQ(opacity->value(), 100);
    EXPECT_EQ(Layers().LayerBlendControl()->currentIndex(), 0);
    EXPECT_EQ(Steps(), afterOpacity + 1);

    // Merging copies indices: the note says opacity and blending are gone.
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, LayerRow(1, 120));
    Doc().Cel(1, 0).SetPixel(2, 2, 4);
    Menu("Livello/Unisci con il livello sotto");
    ASSERT_EQ(Doc().LayerCount(), 1);
    EXPECT_EQ(Form->Context()->LayerIndex(), 0);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(1, 1), 3);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(2, 2), 4);
    EXPECT_EQ(Status(), "Livelli uniti: opacità e fusione del livello di sopra non si conservano");

    // Deleting the only layer is refused; moving past the ends does nothing.
    const int32_t steps = Steps();
    Menu("Livello/Elimina livello");
    EXPECT_EQ(Status(), "Il documento deve avere almeno un layer");
    Menu("Livello/Sposta su");
    Menu("Livello/Sposta giù");
    EXPECT_EQ(Steps(), steps);
}

TEST_F(EditingCommands, RenameMergeVisibleAndFlattenWorkOnTheComposedPixels)
{
    Start();
    Menu("Livello/Nuovo livello");
    WithModal(Answer({"  Cielo  "}), [&] {
        Menu("Livello/Rinomina livello…");
        return 0;
    });
    EXPECT_EQ(Doc().GetLayer(1).Name(), "Cielo");
    const int32_t steps = Steps();
    WithModal(Answer({"   "}), [&] {
        Menu("Livello/Rinomina livello…");
        return 0;
    });
    EXPECT_EQ(Doc().GetLayer(1).Name(), "Cielo");
    EXPECT_EQ(Steps(), steps);

    Menu("Livello/Sposta giù");
    EXPECT_EQ(Doc().GetLayer(0).Name(), "Cielo");
    EXPECT_EQ(Form->Context()->LayerIndex(), 0);
    Doc().Cel(0, 0).SetPixel(0, 0, 2);
    Doc().Cel(1, 0).SetPixel(0, 0, 5);
    Doc().Cel(1, 0).SetPixel(1, 0, 6);
    Menu("Livello/Unisci i livelli visibili");
    ASSERT_EQ(Doc().LayerCount(), 1);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(0, 0), 5) << "the upper layer covers the lower";
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(1, 0), 6);

    // Flattening drops a hidden colour layer in the same step.
    Menu("Livello/Nuovo livello");
    Doc().Cel(1, 0).SetPixel(3, 3, 7);
    QTest::mouseClick(Layers().LayerPanel(), Qt::LeftButton, Qt::NoModifier, LayerRow(1, 12));
    const int32_t beforeFlatten = Steps();
    Menu("Livello/Nuovo livello");
    Menu("Livello/Appiattisci");
    EXPECT_EQ(Doc().LayerCount(), 1);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(3, 3), 0);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(0, 0), 5);
    EXPECT_EQ(Steps(), beforeFlatten + 2);
    Form->History()->Undo();
    EXPECT_EQ(Doc().LayerCount(), 3);
}

TEST_F(EditingCommands, AReferencePictureFromTheClipboardIsFittedOrRefused)
{
    Start();
    Doc();
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    QGuiApplication::clipboard()->setImage(picture);
    Menu("Livello/Riferimento/Nuovo livello di riferimento dagli appunti");
    ASSERT_EQ(Doc().LayerCount(), 2);
    const TSpriteLayer& layer = Doc().GetLayer(1);
    ASSERT_TRUE(layer.IsReference());
    EXPECT_EQ(layer.Reference().Scale, 16);  // 32 x 32 canvas
    EXPECT_EQ(layer.Opacity(), 128);
    EXPECT_EQ(Form->Context()->LayerIndex(), 1);

    // From a file: named after it; a file that does not decode is refused with its path.
    const std::string png = File("schizzo.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(png)));
    WithModal([&](QDialog& ADialog) { test::AnswerFileDialog(ADialog, png); }, [&] {
        Menu("Livello/Riferimento/Nuovo livello di riferimento da file…");
        return 0;
    });
    ASSERT_EQ(Doc().LayerCount(), 3);
    EXPECT_EQ(Doc().GetLayer(2).Name(), "schizzo");
    EXPECT_TRUE(Doc().GetLayer(2).IsReference());
    const std::string broken = File("rotto.png");
    test::WriteBytes(broken, "non è un'immagine");
    WithModal([&](QDialog& ADialog) { test::AnswerFileDialog(ADialog, broken); }, [&] {
        Menu("Livello/Riferimento/Nuovo livello di riferimento da file…");
        return 0;
    });
    EXPECT_EQ(Status(), "Impossibile aprire il file: " + broken);
    Form->History()->Undo();

    QGuiApplication::clipboard()->setImage(QImage(8193, 10, QImage::Format_ARGB32));
    Menu("Livello/Riferimento/Nuovo livello di riferimento dagli appunti");
    EXPECT_EQ(Status(), "L'immagine è troppo grande per un livello di riferimento (al massimo 8192 × 8192)");
    QGuiApplication::clipboard()->setText("testo");
    Menu("Livello/Riferimento/Nuovo livello di riferimento dagli appunti");
    EXPECT_EQ(Status(), "Negli appunti non c'è un'immagine");
    EXPECT_EQ(Doc().LayerCount(), 2);
}

TEST_F(EditingCommands, PaletteButtonsAndMenuEditColoursGroupsLockAndVariants)
{
    Start();
    TPalette& palette = Doc().Palette();
    const int32_t count = palette.Count();
    // "Aggiungi colore" from the panel, accepted as it opens: a copy of the primary colour.
    Form->Context()->SetPrimaryIndex(2);
    WithModal([](QDialog& ADialog) { ADialog.accept(); }, [&] {
        Click("Aggiungi colore");
        return 0;
    });
    ASSERT_EQ(palette.Count(), count + 1);
    EXPECT_EQ(palette.GetColor(count + 1), palette.GetColor(2));
    EXPECT_EQ(Form->Context()->PrimaryIndex(), count + 1);
    EXPECT_EQ(Form->History()->UndoDescription(), "Aggiungi colore");

    // Removing a used colour asks what its pixels become.
    Doc().Cel(0, 0).SetPixel(0, 0, static_cast<uint8_t>(count + 1));
    WithModal(Choose(0), [&] {
        Menu("Palette/Rimuovi colore…");
        return 0;
    });
    EXPECT_EQ(palette.Count(), count);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(0, 0), 2) << "the nearest colour is its twin";

    // A group from primary 7 to secondary 3, named in the question, then selected.
    Form->Context()->SetPrimaryIndex(7);
    Form->Context()->SetSecondaryIndex(3);
    const int32_t groups = palette.GroupCount();
    WithModal(Answer({"Rampa"}), [&] {
        Click("Nuovo gruppo dal colore primario al secondario");
        return 0;
    });
    ASSERT_EQ(palette.GroupCount(), groups + 1);
    EXPECT_EQ(palette.GetGroup(groups).Name, "Rampa");
    EXPECT_EQ(palette.GetGroup(groups).Indices, (std::vector<uint8_t>{3, 4, 5, 6, 7}));
    EXPECT_EQ(Palette().GroupsView()->GetSelectedGroup(), groups);
    EXPECT_TRUE(test::FindMenuAction(*Form, "Palette/Gruppo/Elimina gruppo")->isEnabled());
    Click("Elimina il gruppo selezionato");
    EXPECT_EQ(palette.GroupCount(), groups);
    EXPECT_FALSE(test::FindMenuAction(*Form, "Palette/Gruppo/Elimina gruppo")->isEnabled());
    Click("Elimina il gruppo selezionato");
    EXPECT_EQ(Status(), "Seleziona prima un gruppo con un clic sul nome");

    // The lock: its menu check follows, adding is refused with its own text.
    Click("Blocca o sblocca la palette");
    EXPECT_TRUE(palette.Locked());
    EXPECT_TRUE(test::FindMenuAction(*Form, "Palette/Palette bloccata")->isChecked());
    Menu("Palette/Aggiungi colore…");
    EXPECT_EQ(Status(), "La palette è bloccata: sbloccala per aggiungere colori");
    Menu("Palette/Palette bloccata");
    EXPECT_FALSE(palette.Locked());

    // Variants: one made from the shown colours becomes the one shown and edited.
    EXPECT_FALSE(test::FindMenuAction(*Form, "Palette/Varianti/Elimina la variante")->isEnabled());
    WithModal(Answer({"Notte"}), [&] {
        Click("Nuova variante dai colori mostrati");
        return 0;
    });
    ASSERT_EQ(palette.VariantCount(), 1);
    EXPECT_EQ(palette.ActiveVariant(), 0);
    EXPECT_EQ(Palette().VariantCombo()->count(), 2);
    EXPECT_EQ(Palette().VariantCombo()->currentIndex(), 1);
    QTest::keyClick(Palette().VariantCombo(), Qt::Key_Up);
    EXPECT_EQ(palette.ActiveVariant(), -1);
    QTest::keyClick(Palette().VariantCombo(), Qt::Key_Down);
    Click("Elimina la variante");
    EXPECT_EQ(palette.VariantCount(), 0);
    EXPECT_EQ(palette.ActiveVariant(), -1);
    EXPECT_EQ(Palette().VariantCombo()->count(), 1);
}

TEST_F(EditingCommands, PaletteFilesAreExportedByTheChosenFilterAndAppliedAsAsked)
{
    Start();
    const std::string base = File("tavolozza");
    WithModal(
        [&](QDialog& ADialog) {
            auto* types = ADialog.findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(types, nullptr);
            types->setCurrentIndex(1);
            test::AnswerFileDialog(ADialog, base);
        },
        [&] {
            Menu("Palette/File di palette/Esporta palette…");
            return 0;
        });
    ASSERT_TRUE(fs::exists(base + ".hex")) << Status();
    EXPECT_EQ(Status(), "Palette esportata in " + base + ".hex");

    // A linked palette that takes a file's colours is no longer linked, and says so.
    const std::string gpl = File("quattro.gpl");
    TPalette four;
    test::FillPalette(four, 4);
    four.SetPaletteName("Quattro");
    WriteLinkedPalette(gpl, four);
    Doc().Palette().SetLinkPath(File("altro.gpl"));
    Doc().Cel(0, 0).SetPixel(0, 0, 2);
    WithModal(Choose(1), [&] {
        Form->PaletteFiles().ApplyPaletteFile(gpl, "Importa palette");
        return 0;
    });
    EXPECT_EQ(Doc().Palette().Count(), 4);
    EXPECT_FALSE(Doc().Palette().Linked());
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(0, 0), 2) << "same indices";
    EXPECT_EQ(Status(), "Palette Quattro: 4 colori · la palette non è più collegata al file");
    EXPECT_EQ(Form->History()->UndoDescription(), "Importa palette");
}

TEST_F(EditingCommands, APaletteSavedToTheLibraryIsAppliedFromIt)
{
    Start();
    Doc().Palette().SetColor(1, 0xFF123456u);
    WithModal(Answer({"  Mia tavolozza "}), [&] {
        Menu("Palette/Salva nella libreria…");
        return 0;
    });
    ASSERT_EQ(Status().rfind("Palette salvata in ", 0), 0u) << Status();
    const std::string saved = Status().substr(std::string("Palette salvata in ").size());
    EXPECT_EQ(fs::path(saved).filename(), "Mia tavolozza.gpl");
    EXPECT_EQ(LoadLinkedPalette(saved)->GetColor(1), 0xFF123456u);

    Doc().Palette().SetColor(1, 0xFF000000u);
    WithModal(
        [](QDialog& ADialog) {
            auto* list = ADialog.findChild<QListWidget*>();
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith("Mia tavolozza")) list->setCurrentRow(i);
            QTest::mouseClick(ADialog.findChild<QPushButton*>("Apply"), Qt::LeftButton);
        },
        [&] {
            Key(Qt::Key_L, Qt::ControlModifier);
            return 0;
        });
    EXPECT_EQ(Status(), "Palette Mia tavolozza applicata");
    EXPECT_EQ(Doc().Palette().GetColor(1), 0xFF123456u);
    EXPECT_EQ(Form->History()->UndoDescription(), "Palette Mia tavolozza");
}

class LinkedPalettes : public EditingCommands {
protected:
    // A second tab whose palette is linked to the same file.
    void OpenSecondTab()
    {
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 16);
        document->Palette().Assign(Doc().Palette());
        Form->OpenDocument(std::move(document), "");
    }
    // The file rewritten outside the editor with colour 1 changed.
    void EditOutside(TAlphaColor AColor)
    {
        std::unique_ptr<TPalette> palette = LoadLinkedPalette(Gpl);
        palette->SetColor(1, AColor);
        WriteLinkedPalette(Gpl, *palette);
        MoveTimeOn();
    }
    // Every change on disk gets a later modification time than the one before, however coarse
    // the file system's clock.
    void MoveTimeOn()
    {
        fs::last_write_time(Gpl, fs::last_write_time(Gpl) + std::chrono::seconds(++Changes));
    }
    std::string Gpl;
    int32_t Changes = 0;
};

TEST_F(LinkedPalettes, AFileEditedOutsideUpdatesEveryTabAndSavingWritesAGimpPalette)
{
    Start(false);
    Gpl = File("bosco.gpl");
    Form->PaletteFiles().LinkPaletteFile(Gpl);
    ASSERT_TRUE(fs::exists(Gpl));
    EXPECT_EQ(Status(), "Palette collegata a bosco.gpl");
    EXPECT_TRUE(Palette().LinkRow()->isVisible());
    EXPECT_EQ(Palette().LinkLabel()->text().toStdString(), "bosco.gpl");
    TDocumentSession* first = Form->ActiveSession();
    OpenSecondTab();
    Form->PaletteFiles().LinkPaletteFile(Gpl);  // the same colours: linked without a question
    TDocumentSession* second = Form->ActiveSession();
    ASSERT_NE(first, second);

    EditOutside(0xFF112233u);
    Form->FormActivate();
    EXPECT_EQ(Doc().Palette().GetColor(1), 0xFF112233u);
    EXPECT_EQ(Status(), "Palette aggiornata da bosco.gpl");
    EXPECT_EQ(Form->History()->UndoDescription(), "Palette aggiornata dal file");
    Form->TabSelect(0);
    EXPECT_EQ(first->Document().Palette().GetColor(1), 0xFF112233u) << "the other tab follows when shown";

    // Saving an edit made here writes the file and brings the other tab along.
    TPaletteOps(first->Document(), first->History()).SetColor(2, 0xFF445566u, "erba");
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File("bosco.quillmere")));
    EXPECT_EQ(LoadLinkedPalette(Gpl)->GetColor(2), 0xFF445566u);
    EXPECT_EQ(second->Document().Palette().GetColor(2), 0xFF445566u);
    EXPECT_NE(Status().find(" · palette aggiornata in un'altra scheda"), std::string::npos) << Status();
    // GIMP's header and rows, read by a reader of our own.
    const auto result = test::RunCommand("/usr/bin/python3 " +
                                         test::Quoted(std::string(QM_SOURCE_DIR) + "/tests/operations/read_gpl.py") + " " +
                                         test::Quoted(Gpl));
    ASSERT_EQ(result.Status, 0) << result.Output;
    const auto json = nlohmann::json::parse(result.Output);
    ASSERT_EQ(json["colors"].size(), static_cast<size_t>(Doc().Palette().Count()));
    EXPECT_EQ(json["colors"][1], nlohmann::json::array({0x44, 0x55, 0x66, "erba"}));
    const std::string text = test::ReadBytes(Gpl);
    EXPECT_EQ(text.rfind("GIMP Palette\nName: ", 0), 0u);
}

// A tab that linked the file through a link to its folder is linked to the same file: a save in
// the other tab brings it along.
TEST_F(LinkedPalettes, ATabLinkedThroughALinkToTheFilesFolderFollowsASave)
{
    Start(false);
    Gpl = File("bosco.gpl");
    Form->PaletteFiles().LinkPaletteFile(Gpl);
    TDocumentSession* first = Form->ActiveSession();
    fs::create_directory_symlink(".", File("L"));
    OpenSecondTab();
    Form->PaletteFiles().LinkPaletteFile(File("L/bosco.gpl"));
    TDocumentSession* second = Form->ActiveSession();
    ASSERT_NE(first, second);
    // The file's time moves on, so that the save gives it another.
    MoveTimeOn();
    Form->FormActivate();
    Form->TabSelect(0);
    TPaletteOps(first->Document(), first->History()).SetColor(2, 0xFF445566u, "erba");
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File("bosco.quillmere")));
    EXPECT_EQ(second->Document().Palette().GetColor(2), 0xFF445566u);
    EXPECT_NE(Status().find(" · palette aggiornata in un'altra scheda"), std::string::npos) << Status();
}

TEST_F(LinkedPalettes, ADamagedFileKeepsThePaletteAndSaysWhy)
{
    Start(false);
    Gpl = File("bosco.gpl");
    Form->PaletteFiles().LinkPaletteFile(Gpl);
    const std::vector<TAlphaColor> before = test::ColorsOf(Doc().Palette());
    test::WriteBytes(Gpl, "rovinato\n");
    MoveTimeOn();
    Form->FormActivate();
    EXPECT_EQ(Status().rfind("Palette collegata non leggibile: ", 0), 0u) << Status();
    EXPECT_EQ(test::ColorsOf(Doc().Palette()), before);
    EXPECT_EQ(Palette().LinkLabel()->text().toStdString(), "bosco.gpl — interrotto");
    // Saving asks before it replaces a file that is no palette: Enter keeps it and still saves the
    // document; choosing to overwrite writes the document's colours and mends the link.
    std::string question;
    ASSERT_TRUE(WithModal(
        [&](QDialog& ADialog) {
            for (const QLabel* label : ADialog.findChildren<QLabel*>())
                if (label->text().contains("bosco.gpl")) question = label->text().toStdString();
            QTest::keyClick(ADialog.focusWidget() ? ADialog.focusWidget() : &ADialog, Qt::Key_Return);
        },
        [&] { return test::PartOf<TFilesPart>(*Form).SaveTo(File("bosco.quillmere")); }));
    EXPECT_NE(question.find("Il file bosco.gpl non è la palette che questo documento ha letto o scritto"), std::string::npos)
        << question;
    EXPECT_EQ(test::ReadBytes(Gpl), "rovinato\n");
    EXPECT_TRUE(fs::exists(File("bosco.quillmere")));
    ASSERT_TRUE(WithModal(Choose(1), [&] { return test::PartOf<TFilesPart>(*Form).SaveTo(File("bosco.quillmere")); }));
    EXPECT_EQ(test::ColorsOf(*LoadLinkedPalette(Gpl)), before);
    EXPECT_EQ(Palette().LinkLabel()->text().toStdString(), "bosco.gpl");
}

TEST_F(LinkedPalettes, TheWriteBackNeverFollowsALinkOutOfTheChosenFile)
{
    Start(false);
    const fs::path outside = Folder / "fuori";
    fs::create_directory(outside);
    const std::string target = (outside / "vero.gpl").string();
    test::WriteBytes(target, "non toccare\n");
    Gpl = File("bosco.gpl");
    fs::create_symlink(target, Gpl);
    Doc().Palette().SetLinkPath(Gpl);
    std::string error;
    // What the link leads to is no palette: asked first, then the write refuses the link.
    const bool saved = AnswerModals(
        {Choose(1),
         [&](QDialog& ADialog) {
             error = static_cast<QMessageBox&>(ADialog).text().toStdString();
             ADialog.accept();
         }},
        [&] { return test::PartOf<TFilesPart>(*Form).SaveTo(File("bosco.quillmere")); });
    EXPECT_TRUE(saved);
    EXPECT_EQ(test::ReadBytes(target), "non toccare\n");
    EXPECT_TRUE(fs::is_symlink(Gpl));
    EXPECT_EQ(error.rfind("Impossibile scrivere la palette collegata: ", 0), 0u) << error;
    EXPECT_TRUE(fs::exists(File("bosco.quillmere"))) << "the document itself is saved";
}

TEST_F(LinkedPalettes, AChangeOnDiskWhileThePaletteHasUnsavedEditsAsks)
{
    Start(false);
    Gpl = File("bosco.gpl");
    Form->PaletteFiles().LinkPaletteFile(Gpl);
    TPaletteOps(Doc(), *Form->History()).SetColor(2, 0xFF445566u, "");
    EditOutside(0xFF112233u);
    // Kept here: neither the document nor the file is overwritten.
    WithModal(Choose(1), [&] {
        Form->FormActivate();
        return 0;
    });
    EXPECT_EQ(Doc().Palette().GetColor(2), 0xFF445566u);
    EXPECT_EQ(LoadLinkedPalette(Gpl)->GetColor(1), 0xFF112233u);
    EXPECT_NE(Doc().Palette().GetColor(1), 0xFF112233u);
    // Saving asks again; cancelling keeps both sides and the document unsaved.
    const bool saved = WithModal([](QDialog& ADialog) { ADialog.reject(); },
                                 [&] { return test::PartOf<TFilesPart>(*Form).SaveTo(File("bosco.quillmere")); });
    EXPECT_FALSE(saved);
    EXPECT_FALSE(fs::exists(File("bosco.quillmere")));
    EXPECT_EQ(LoadLinkedPalette(Gpl)->GetColor(1), 0xFF112233u);
}

// A PNG that declares the given size and holds no image data.
std::string PngHeaderOnly(uint32_t AWidth, uint32_t AHeight)
{
    const auto be32 = [](std::string& AOut, uint32_t AValue) {
        for (int shift = 24; shift >= 0; shift -= 8) AOut += static_cast<char>((AValue >> shift) & 0xFF);
    };
    const auto chunk = [&](std::string& AOut, const std::string& AType, const std::string& AData) {
        be32(AOut, static_cast<uint32_t>(AData.size()));
        const std::string body = AType + AData;
        AOut += body;
        be32(AOut, static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    be32(header, AWidth);
    be32(header, AHeight);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk(png, "IEND", "");
    return png;
}

TEST_F(EditingCommands, CopyAndPasteKeepIndicesAndForeignPicturesAreMappedWithinLimits)
{
    Start();
    // Nothing to paste: no layer is added for it.
    Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Status(), "Gli appunti non contengono un'immagine");
    EXPECT_EQ(Doc().LayerCount(), 1);
    Doc().Cel(0, 0).SetPixel(5, 6, 3);
    Doc().Cel(0, 0).SetPixel(6, 6, 7);
    TEditOps(Doc(), *Form->History()).SelectRect({5, 6, 7, 7}, "test");
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Status(), "Copiati 2 × 1 pixel");
    const QImage onClipboard = QGuiApplication::clipboard()->image();
    ASSERT_EQ(onClipboard.size(), QSize(2, 1));
    EXPECT_EQ(onClipboard.pixel(0, 0), Doc().Palette().GetColor(3));

    // Pasted back at its place with its indices, as floating content with the move tool.
    const std::string tool = Form->CanvasView()->GetTool()->GetId();
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(Form->Context()->IsFloating());
    EXPECT_EQ(Form->Context()->FloatingPos(), (TPoint{5, 6}));
    EXPECT_EQ(Form->Context()->FloatingContent()->GetPixel(1, 0), 7);
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "move");
    Form->Context()->MoveFloatingTo({10, 10});  // as a drag would
    Key(Qt::Key_Return);
    EXPECT_FALSE(Form->Context()->IsFloating());
    EXPECT_EQ(Form->History()->UndoDescription(), "Incolla");
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(10, 10), 3);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(11, 10), 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->CanvasView()->GetTool()->GetId() == tool; }, 5000));

    // As in another editor process (only the system clipboard): the same colours give the same
    // indices, at the corner.
    test::PartOf<TClipboardPart>(*Form).ClearInternalClipboard();
    Menu("Modifica/Incolla in un nuovo livello");
    ASSERT_EQ(Doc().LayerCount(), 2);
    ASSERT_TRUE(Form->Context()->IsFloating());
    EXPECT_EQ(Form->Context()->FloatingPos(), (TPoint{0, 0}));
    EXPECT_EQ(Form->Context()->FloatingContent()->GetPixel(0, 0), 3);
    EXPECT_EQ(Form->Context()->FloatingContent()->GetPixel(1, 0), 7);
    Key(Qt::Key_Escape);

    // A foreign RGBA picture: alpha 127 is transparent, 128 takes the nearest colour.
    QImage foreign(2, 1, QImage::Format_ARGB32);
    foreign.setPixel(0, 0, (Doc().Palette().GetColor(4) & 0x00FFFFFFu) | 0x7F000000u);
    foreign.setPixel(1, 0, (Doc().Palette().GetColor(4) & 0x00FFFFFFu) | 0x80000000u);
    QGuiApplication::clipboard()->setImage(foreign);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(Form->Context()->IsFloating());
    EXPECT_EQ(Form->Context()->FloatingContent()->GetPixel(0, 0), 0);
    EXPECT_EQ(Form->Context()->FloatingContent()->GetPixel(1, 0), 4);
    Key(Qt::Key_Escape);

    // Too large or malformed: a message, and nothing is decoded or allocated for it.
    QGuiApplication::clipboard()->setImage(QImage(4097, 1, QImage::Format_ARGB32));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Status(), "L'immagine negli appunti è troppo grande");
    auto* huge = new QMimeData;
    huge->setData("image/png", QByteArray::fromStdString(PngHeaderOnly(100000, 100000)));
    QGuiApplication::clipboard()->setMimeData(huge);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Status(), "L'immagine negli appunti è troppo grande");
    auto* junk = new QMimeData;
    junk->setData("image/png", "not a picture");
    QGuiApplication::clipboard()->setMimeData(junk);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Status(), "L'immagine negli appunti non è leggibile");
    EXPECT_FALSE(Form->Context()->IsFloating());
}

TEST_F(EditingCommands, CutClearTransformAndScrollActOnTheSelectionOrTheCel)
{
    Start();
    Doc().Cel(0, 0).SetPixel(0, 0, 3);
    Doc().Cel(0, 0).SetPixel(1, 0, 4);
    WithModal(Answer({" -1 ", "0"}), [&] {
        Menu("Modifica/Trasforma/Scorri con avvolgimento…");
        return 0;
    });
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(0, 0), 4);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(31, 0), 3) << "the left column comes back on the right";
    EXPECT_EQ(Form->History()->UndoDescription(), "Scorri");
    WithModal(Answer({"1.5", "0"}), [&] {
        Menu("Modifica/Trasforma/Scorri con avvolgimento…");
        return 0;
    });
    EXPECT_EQ(Status(), "Scrivi numeri interi, anche negativi");

    Key(Qt::Key_H, Qt::ShiftModifier);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(31, 0), 4);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(0, 0), 3);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(Doc().Selection().IsEmpty());
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(0, 0), 0);
    EXPECT_EQ(Form->History()->UndoDescription(), "Taglia");
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(Doc().Selection().IsEmpty());
    // A locked layer refuses with its own text and keeps its pixels and history.
    Doc().Cel(0, 0).SetPixel(2, 2, 5);
    QTest::mouseClick(Layers().LayerPanel(), Qt::LeftButton, Qt::NoModifier, LayerRow(0, 36));
    ASSERT_TRUE(Doc().GetLayer(0).Locked());
    const int32_t steps = Steps();
    Menu("Modifica/Cancella  (Canc)");
    EXPECT_EQ(Status(), "Il livello «" + Doc().GetLayer(0).Name() + "» è bloccato: sbloccalo per modificarlo");
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(2, 2), 5);
    EXPECT_EQ(Steps(), steps);
}


// Shift+H and Shift+V on floating content (a paste) flip the float alone where it floats: the
// pixels under it stay, nothing is committed, and the move tool stays until Enter places it.
TEST_F(EditingCommands, FlipsOfAFloatingPasteFlipTheFloatAloneAndKeepTheTool)
{
    Start();
    Doc().Cel(0, 0).SetPixel(5, 6, 3);
    Doc().Cel(0, 0).SetPixel(6, 6, 7);
    Doc().Cel(0, 0).SetPixel(5, 7, 2);
    TEditOps(Doc(), *Form->History()).SelectRect({5, 6, 7, 8}, "test");
    Key(Qt::Key_C, Qt::ControlModifier);
    // Something else under the place where the paste will float.
    Doc().Cel(0, 0).SetPixel(10, 10, 4);
    Doc().Cel(0, 0).SetPixel(11, 11, 5);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(Form->Context()->IsFloating());
    Form->Context()->MoveFloatingTo({10, 10});  // as a drag would
    const int32_t steps = Steps();
    Key(Qt::Key_H, Qt::ShiftModifier);
    ASSERT_TRUE(Form->Context()->IsFloating()) << "the paste still floats";
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "move");
    EXPECT_EQ(Form->Context()->FloatingPos(), (TPoint{10, 10}));
    EXPECT_EQ(Form->Context()->FloatingContent()->GetPixel(0, 0), 7);
    EXPECT_EQ(Form->Context()->FloatingContent()->GetPixel(1, 0), 3);
    EXPECT_EQ(Form->Context()->FloatingContent()->GetPixel(1, 1), 2);
    Key(Qt::Key_V, Qt::ShiftModifier);
    ASSERT_TRUE(Form->Context()->IsFloating());
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "move");
    EXPECT_EQ(Form->Context()->FloatingContent()->GetPixel(1, 0), 2);
    EXPECT_EQ(Form->Context()->FloatingContent()->GetPixel(0, 1), 7);
    EXPECT_EQ(Form->Context()->FloatingContent()->GetPixel(1, 1), 3);
    EXPECT_EQ(Steps(), steps) << "no step until the paste is placed";
    Key(Qt::Key_Return);
    EXPECT_FALSE(Form->Context()->IsFloating());
    EXPECT_EQ(Form->History()->UndoDescription(), "Incolla");
    // The float's pixels land flipped; the transparent corner keeps the pixel under it.
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(10, 10), 4);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(11, 10), 2);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(10, 11), 7);
    EXPECT_EQ(Doc().Cel(0, 0).GetPixel(11, 11), 3);
    EXPECT_EQ(Steps(), steps + 1);
}

} // namespace
} // namespace qm
