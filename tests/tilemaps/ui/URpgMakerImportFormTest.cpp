// The RPG Maker import window driven with clicks and keys: files and folders through their
// dialogs, the recognition corrected in the list, the refused starts, a run into a temporary
// folder read back by pngcheck and our project reader, and a stop between two files.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "RpgSheetSupport.h"
#include "algorithms/UPngTestSupport.h"
#include "files/UProjectFile.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/ui/DialogTestUtils.h"
#include "shell/ui/ModalAnswers.h"
#include "support/HeldFolderLock.h"
#include "tilemaps/ui/UFormRpgMakerImport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::WithModal;

std::string FileText(const std::string& APath)
{
    std::ifstream in(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RpgMakerImportForm : public test::TItalianUiTest {
protected:
    void SetUp() override
    {
        test::TItalianUiTest::SetUp();
        Folder = test::MakeTestFolder("qm-rpgform");
        Form = std::make_unique<TFormRpgMakerImport>(nullptr, test::Theme(), "");
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    void TearDown() override
    {
        Form.reset();
        std::error_code error;
        fs::remove_all(Folder, error);
    }
    std::string Sheet(const std::string& AName, TRpgTileType AType, int32_t AVariant = 0) const
    {
        TRgbaImage image = test::FullSheet(AType, 16);
        image.Row(0)[0] = MakeAlphaColor(static_cast<uint8_t>(AVariant), 7, 7, 255);
        const fs::path path = Folder / AName;
        fs::create_directories(path.parent_path());
        WritePngFileSafely(path.string(), image);
        return path.string();
    }
    std::string Path(const std::string& AName) const { return (Folder / AName).string(); }
    template <typename T> T* Child(const char* AName) const { return Form->findChild<T*>(AName); }
    void Click(const char* AName) { QTest::mouseClick(Child<QPushButton>(AName), Qt::LeftButton); }
    std::string Line(int ARow) const { return Form->List()->item(ARow)->text().toStdString(); }
    std::string Status() const { return Form->Status()->text().toStdString(); }
    // The status with the whole path of a line that names one (the line itself may shorten it).
    std::string WholeStatus() const { return Form->Status()->toolTip().toStdString(); }
    // Clicks a button that opens a file or folder dialog and answers it.
    void Answer(const char* AButton, const std::string& AAnswer)
    {
        WithModal([&](QDialog& ADialog) { test::AnswerFileDialog(ADialog, AAnswer); }, [&] {
            Click(AButton);
            return 0;
        });
    }
    // The text of the message box that clicking the button shows (empty when none shows).
    std::string MessageOf(const char* AButton)
    {
        std::string text;
        WithModal(
            [&](QDialog& ABox) {
                if (auto* box = qobject_cast<QMessageBox*>(&ABox)) text = box->text().toStdString();
                ABox.reject();
            },
            [&] {
                Click(AButton);
                return 0;
            });
        return text;
    }
    void SelectRow(int ARow)
    {
        QListWidget* list = Form->List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(ARow)).center());
    }

    fs::path Folder;
    std::unique_ptr<TFormRpgMakerImport> Form;
};

TEST_F(RpgMakerImportForm, CollectsFilesAndFoldersAndCorrectsTheRecognition)
{
    Sheet("tiles/outside/Outside_A2.png", TRpgTileType::A2);
    Sheet("tiles/Inside_B.png", TRpgTileType::BE);
    const std::string water = Sheet("loose/water.png", TRpgTileType::A2, 1);
    const std::string dungeon = Sheet("loose/Dungeon_B.png", TRpgTileType::BE, 2);
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(Child<QComboBox>("Format")->isEnabled());

    // Two files at once: the destination becomes the subfolder "godot" of their folder.
    Answer("AddFiles", "\"" + water + "\" \"" + dungeon + "\"");
    ASSERT_EQ(Form->Items().size(), 2u);
    EXPECT_EQ(Child<QLineEdit>("Destination")->text().toStdString(), Path("loose/godot"));
    // A folder with its subfolders; the typed destination stays.
    Answer("AddFolder", Path("tiles"));
    ASSERT_EQ(Form->List()->count(), 4);
    EXPECT_EQ(Line(2), "tiles/Inside_B.png  —  B–E · 16 px");
    EXPECT_EQ(Line(3), "tiles/outside/Outside_A2.png  —  A2 · 16 px");
    EXPECT_EQ(Child<QLineEdit>("Destination")->text().toStdString(), Path("loose/godot"));
    EXPECT_EQ(Status(), "4 file, 3 da importare");

    // The sheet of A1/A2 size without a type in its name becomes an A2 sheet by choice.
    const std::string sorted = Line(0).find("Dungeon_B") != std::string::npos ? Line(1) : Line(0);
    const int waterRow = Line(0).find("water") != std::string::npos ? 0 : 1;
    EXPECT_EQ(sorted, water + "  —  A1 o A2: il nome non lo dice, scegli il tipo");
    SelectRow(waterRow);
    ASSERT_TRUE(Child<QComboBox>("Type")->isEnabled());
    EXPECT_EQ(Child<QComboBox>("Type")->currentText(), "Dal nome");
    test::ChooseItem(Child<QComboBox>("Type"), 2);
    EXPECT_EQ(Line(waterRow), water + "  —  A2 · 16 px");
    EXPECT_EQ(Status(), "4 file, 4 da importare");
    EXPECT_EQ(Form->List()->currentRow(), waterRow);

    // "16 px" fits, "MV/MZ 48 px" does not: the line says so and the count drops.
    SelectRow(3);
    EXPECT_EQ(Child<QComboBox>("Type")->currentIndex(), 0);
    test::ChooseItem(Child<QComboBox>("Format"), 1);
    EXPECT_EQ(Line(3), "tiles/outside/Outside_A2.png  —  disposizione non riconosciuta");
    EXPECT_EQ(Status(), "4 file, 3 da importare");
    SelectRow(waterRow);
    EXPECT_EQ(Child<QComboBox>("Format")->currentIndex(), 0);
    EXPECT_EQ(Child<QComboBox>("Type")->currentIndex(), 2);

    // Adding the folder again changes nothing; "Svuota" empties the list.
    Answer("AddFolder", Path("tiles"));
    EXPECT_EQ(Form->List()->count(), 4);
    Click("Clear");
    EXPECT_EQ(Form->List()->count(), 0);
    EXPECT_EQ(Status(), "0 file, 0 da importare");
}

TEST_F(RpgMakerImportForm, RefusedStartsWriteNothing)
{
    Sheet("src/Town_B.png", TRpgTileType::BE);
    Form->AddPath(Path("src"), true);
    auto* destination = Child<QLineEdit>("Destination");
    EXPECT_EQ(destination->text().toStdString(), Path("src") + "-godot");

    const std::string inside = Translate(
        "La destinazione non può essere una cartella da importare né stare dentro una di esse: i file scritti potrebbero sostituire gli originali.");
    destination->setText("   ");
    EXPECT_EQ(MessageOf("Import"), "Scegli la cartella di destinazione");
    destination->setText(QString::fromStdString(Path("src/out")));
    EXPECT_EQ(MessageOf("Import"), inside);
    destination->setText(QString::fromStdString(Path("out")));
    QTest::mouseClick(Child<QCheckBox>("Godot"), Qt::LeftButton);
    QTest::mouseClick(Child<QCheckBox>("Quillmere"), Qt::LeftButton);
    QTest::mouseClick(Child<QCheckBox>("Scene"), Qt::LeftButton);
    EXPECT_EQ(MessageOf("Import"), "Scegli almeno un tipo di file da scrivere");
    EXPECT_FALSE(Form->Running());
    EXPECT_FALSE(fs::exists(Path("out")));
    EXPECT_FALSE(fs::exists(Path("src/out")));
}

TEST_F(RpgMakerImportForm, ImportsIntoTheDestinationAndReportsEachFile)
{
    Sheet("src/Town_B.png", TRpgTileType::BE, 1);
    Sheet("src/sub/Field_A2.png", TRpgTileType::A2, 2);
    Sheet("src/sub/Copy_B.png", TRpgTileType::BE, 1);  // the art of Town_B again
    std::ofstream(Path("src/sub/zz_broken_B.png")) << "no picture";
    Form->AddPath(Path("src"), true);
    ASSERT_EQ(Form->Items().size(), 4u);
    QTest::mouseClick(Child<QCheckBox>("Scene"), Qt::LeftButton);
    Click("Import");
    // The click returned at once: the run goes on behind a window that cannot be closed.
    EXPECT_TRUE(Form->Running());
    EXPECT_FALSE(Child<QPushButton>("Close")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("AddFolder")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("Stop")->isEnabled());
    Form->reject();
    Form->close();
    EXPECT_TRUE(Form->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Running(); }, 120000));

    const std::string out = Path("src") + "-godot";
    EXPECT_EQ(WholeStatus(), "Fatto: 2 tileset scritti in " + out + ", 1 file saltato");
    EXPECT_EQ(Form->Progress()->value(), 4);
    EXPECT_TRUE(Child<QPushButton>("Close")->isEnabled());
    EXPECT_EQ(Line(0).rfind("src/Town_B.png  —  B–E · 16 px  →  256 tile", 0), 0u) << Line(0);
    EXPECT_NE(Line(1).find("src/sub/Copy_B.png  —  B–E · 16 px  →  doppione di Town_B"), std::string::npos) << Line(1);
    EXPECT_NE(Line(2).find("src/sub/Field_A2.png  —  A2 · 16 px  →  "), std::string::npos) << Line(2);
    EXPECT_EQ(Line(3), "src/sub/zz_broken_B.png  —  non è un PNG leggibile  →  saltato: non è un PNG leggibile");

    // The outputs mirror the subfolders; the atlases pass pngcheck, the documents read back.
    for (const char* base : {"Town_B", "sub/Field_A2"}) {
        const fs::path stem = fs::path(out) / base;
        for (const char* extension : {".png", ".tres", ".quillmere"})
            EXPECT_TRUE(fs::exists(stem.string() + extension)) << stem << extension;
        EXPECT_TRUE(test::PngcheckAccepts(stem.string() + ".png")) << stem;
        const std::unique_ptr<TSpriteDocument> document = LoadProjectFile(stem.string() + ".quillmere");
        ASSERT_TRUE(document && document->IsTileset()) << stem;
    }
    // The test scene needs terrains: the A2 sheet has them, the B sheet none.
    EXPECT_TRUE(fs::exists(fs::path(out) / "sub" / "Field_A2-map.tscn"));
    EXPECT_FALSE(fs::exists(fs::path(out) / "Town_B-map.tscn"));
    EXPECT_FALSE(fs::exists(fs::path(out) / "sub" / "Copy_B.png"));
    EXPECT_EQ(test::MagickPixels(fs::path(out) / "Town_B.png").size(), 256u * 256u);
}

// A run that would replace a file the user changed since the import wrote it asks first, on the
// window's thread while the worker waits; Enter keeps the file, "Sostituisci" replaces it, and
// the import's own unchanged files are replaced without a question.
// The closing line names the destination: one longer than the line is shortened in its middle,
// its start and its last folder kept, so the line reads whole at its width wherever the tests
// run; the tooltip says the line with the whole path. A new count clears the tooltip.
TEST_F(RpgMakerImportForm, TheClosingLineShortensALongDestinationInItsMiddle)
{
    const std::string destination = Path(std::string(40, 'x') + "/" + std::string(80, 'y') + "/uscita");
    Child<QLineEdit>("Destination")->setText(QString::fromStdString(destination));
    Click("Import");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Running(); }, 60000));
    const QLabel* status = Form->Status();
    const QString shown = status->text();
    EXPECT_EQ(status->toolTip().toStdString(), "Fatto: 0 tileset scritti in " + destination + ", 0 file saltati");
    EXPECT_TRUE(shown.startsWith(QString::fromStdString("Fatto: 0 tileset scritti in " + Folder.string().substr(0, 4))))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/uscita, 0 file saltati") && shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(QFontMetrics(status->font()).horizontalAdvance(shown), status->contentsRect().width());
    EXPECT_LE(status->sizeHint().width(), status->width());
    Sheet("src/Town_B.png", TRpgTileType::BE, 1);
    Form->AddPath(Path("src"), true);
    EXPECT_EQ(Status(), "1 file, 1 da importare");
    EXPECT_EQ(status->toolTip(), "");
}

TEST_F(RpgMakerImportForm, AskedBeforeReplacingTheUsersFilesAndEnterKeepsThem)
{
    Sheet("src/Set_B.png", TRpgTileType::BE, 1);
    Form->AddPath(Path("src"), false);
    const std::string project = Path("src-godot/Set_B.quillmere");
    const auto run = [&](test::TModalAct AAnswer) {
        return test::AnswerEveryModal(AAnswer, [&] {
            Click("Import");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Running(); }, 120000));
        });
    };
    ASSERT_EQ(run([](QDialog&) {}), 0u);
    ASSERT_TRUE(fs::exists(project));
    std::ofstream(project, std::ios::app) << " ";  // the user's edit
    const std::string edited = FileText(project);

    const struct {
        const char* name;
        test::TModalAct answer;
        bool replaced;
    } rows[] = {
        {"Enter", [](QDialog& ADialog) { test::TypeKey(ADialog, Qt::Key_Return); }, false},
        {"Sostituisci", [](QDialog& ADialog) {
             QPushButton* button = test::ButtonNamed(ADialog, "Sostituisci");
             ASSERT_TRUE(button);
             QTest::mouseClick(button, Qt::LeftButton);
         }, true},
    };
    int variant = 2;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Sheet("src/Set_B.png", TRpgTileType::BE, variant++);
        std::vector<std::string> listed;
        const size_t asked = run([&](QDialog& ADialog) {
            if (auto* list = ADialog.findChild<QListWidget*>())
                for (int i = 0; i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
            row.answer(ADialog);
        });
        EXPECT_EQ(asked, 1u);
        EXPECT_EQ(listed, std::vector<std::string>{project});
        EXPECT_EQ(FileText(project) != edited, row.replaced);
        EXPECT_EQ(Line(0).find("errore: Sostituirebbe file che non ha scritto: " + project) != std::string::npos,
                  !row.replaced)
            << Line(0);
    }
    // Now the import's own again: a changed sheet replaces them without a question.
    Sheet("src/Set_B.png", TRpgTileType::BE, variant);
    const std::string atlas = FileText(Path("src-godot/Set_B.png"));
    EXPECT_EQ(run([](QDialog& ADialog) { ADialog.reject(); }), 0u);
    EXPECT_NE(FileText(Path("src-godot/Set_B.png")), atlas);
}

TEST_F(RpgMakerImportForm, StopEndsTheRunAfterTheFileInProgress)
{
    for (int i = 0; i < 10; ++i) Sheet("src/Set" + std::to_string(i) + "_B.png", TRpgTileType::BE, i);
    Form->AddPath(Path("src"), false);
    QTest::mouseClick(Child<QCheckBox>("Godot"), Qt::LeftButton);
    const std::vector<std::string> before = [&] {
        std::vector<std::string> lines;
        for (int i = 0; i < Form->List()->count(); ++i) lines.push_back(Line(i));
        return lines;
    }();
    // "Ferma" pressed as the third file is reported: the run goes no further.
    QObject::connect(Form->Progress(), &QProgressBar::valueChanged, Form.get(), [this](int AValue) {
        if (AValue == 3) QTest::mouseClick(Child<QPushButton>("Stop"), Qt::LeftButton);
    });
    Click("Import");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Running(); }, 120000));
    EXPECT_EQ(Status(), "Fermato: 3 tileset scritti in " + Path("src") + "-godot");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Form->Items()[static_cast<size_t>(i)].Done, i < 3) << i;
        if (i >= 3) {
            EXPECT_EQ(Line(i), before[static_cast<size_t>(i)]);
        }
        EXPECT_EQ(fs::exists(Path("src-godot/Set" + std::to_string(i) + "_B.quillmere")), i < 3) << i;
    }
    // An empty list runs at once to the completion text.
    Click("Clear");
    Click("Import");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Running(); }, 60000));
    EXPECT_EQ(WholeStatus(), "Fatto: 0 tileset scritti in " + Path("src") + "-godot, 0 file saltati");
}

TEST_F(RpgMakerImportForm, AWindowDestroyedDuringARunStopsItAfterTheFileInProgress)
{
    for (int i = 0; i < 3; ++i) Sheet("src/Set" + std::to_string(i) + "_B.png", TRpgTileType::BE, i);
    Form->AddPath(Path("src"), false);
    Click("Import");
    ASSERT_TRUE(Form->Running());
    // The worker may not have begun the first file yet; it never goes past it.
    Form.reset();
    EXPECT_FALSE(fs::exists(Path("src-godot/Set1_B.quillmere")));
    EXPECT_FALSE(fs::exists(Path("src-godot/Set2_B.quillmere")));
}

// A run whose destination folder another process holds (as another export run does from its look
// at the folder until its files are in place): while the first sheet waits, the status line says
// which folder it waits for, and "Ferma" ends the wait at once (waited for without a time asked
// of it, the backstop far below the wait's own minute): that sheet fails saying so, the second is
// never reached, and nothing is written.
TEST_F(RpgMakerImportForm, StopEndsTheWaitForADestinationAnotherProcessHolds)
{
    for (int i = 0; i < 2; ++i) Sheet("src/Set" + std::to_string(i) + "_B.png", TRpgTileType::BE, i);
    Form->AddPath(Path("src"), false);
    const std::string out = Path("src-godot");
    fs::create_directories(out);
    test::THeldFolderLock other(out);
    ASSERT_TRUE(other.Held());
    Click("Import");
    const std::string waiting = "Un altro export nella cartella " + out + " è in corso: attendo fino a 60 secondi che finisca";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Status()->toolTip().toStdString() == waiting; }, 60000)) << Status();
    EXPECT_TRUE(Form->Status()->text().endsWith("src-godot è in corso: attendo fino a 60 secondi che finisca")) << Status();
    // The status line says what the stop does, the moment it is asked: the wait ends at once.
    std::string asked;
    QObject::connect(Child<QPushButton>("Stop"), &QPushButton::clicked, Form.get(), [&] { asked = Status(); });
    Click("Stop");
    EXPECT_EQ(asked, "Si ferma subito; i file che restano non si importano…");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Running(); }, 30000));
    EXPECT_EQ(Status(), "Fermato: 0 tileset scritti in " + out);
    EXPECT_NE(Line(0).find("Export fermato mentre attendeva la cartella " + out), std::string::npos) << Line(0);
    EXPECT_FALSE(Form->Items()[1].Done);
    EXPECT_TRUE(fs::is_empty(out));
}

} // namespace
} // namespace qm
