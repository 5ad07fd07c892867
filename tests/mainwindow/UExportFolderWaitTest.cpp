// The window and an export whose destination folder another process holds.

#include "export/ExportTestSupport.h"

#include "ExportColourKinds.h"
#include "HandOffTestUtils.h"
#include "MainWindowTestUtils.h"
#include "ModalTestUtils.h"
#include "support/HeldFolderLock.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"

#include "files/UFileCommands.h"
#include "mainwindow/parts/UExportTargetsPart.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>

#include <filesystem>

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

class ExportFolderWait : public TMainWindowTest {};

// Another process holds the folder of the document's target (as another export run does from its
// look at the folder until its files are in place). "Riesporta tutto" of two targets into it never
// blocks the window's thread: one notice says that another export into that folder is running
// while the window's timers keep firing, and "Annulla" abandons both exports, which say why and
// write nothing. Run again, the exports wait the same way and go through by themselves once the
// other lets go.
TEST_F(ExportFolderWait, TheWindowSaysItWaitsForAnotherExportsFolderAndCanGiveUp)
{
    StartForm(true);
    Form->OpenDocument(MakeDocument(TDocumentKind::Static, 4, 4), "");
    const std::string folder = File("out");
    fs::create_directories(folder);
    TExportTargets targets;
    for (const char* name : {"/hero.png", "/hero-2x.png"}) {
        TExportTarget target = TExportTarget::Default(TExportKind::Png);
        target.Path = folder + name;
        target.Scale = name == std::string("/hero.png") ? 1 : 2;
        targets.Add(target);
    }
    Form->Document()->SetExportTargets(targets);
    THeldFolderLock other(folder);
    ASSERT_TRUE(other.Held());
    int ticks = 0;
    QTimer clock;
    clock.setInterval(5);
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start();
    QAction* reexport = FindMenuAction(*Form, "File/Riesporta tutto");
    std::string said;
    AnswerModals({[&](QDialog& ADialog) {
                     auto* notice = qobject_cast<QProgressDialog*>(&ADialog);
                     ASSERT_TRUE(notice);
                     said = notice->labelText().toStdString();
                     const int before = ticks;
                     EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > before + 3; }, 60000));
                     EXPECT_FALSE(fs::exists(folder + "/hero.png"));
                     QPushButton* cancel = ButtonNamed(ADialog, "Annulla");
                     ASSERT_TRUE(cancel);
                     RealClick(cancel, cancel->rect().center());
                 }},
                 [&] { reexport->trigger(); });
    EXPECT_EQ(said, "Un altro export nella cartella " + folder + " è in corso: questo export attende che finisca.");
    EXPECT_EQ(Status(), ExportSummaryText(0, 2));
    for (int32_t t = 0; t < 2; ++t)
        EXPECT_EQ(PartOf<TExportTargetsPart>(*Form).LastExportOutcome(Form->Document()->ExportTargets().GetItem(t)).Error,
                  "Export annullato: un altro export nella cartella " + folder + " era in corso");
    EXPECT_TRUE(fs::is_empty(folder));
    // The window is idle between two commands, as between a user's two clicks.
    QApplication::processEvents();
    AnswerModals({[&](QDialog& ADialog) {
                     ASSERT_TRUE(qobject_cast<QProgressDialog*>(&ADialog));
                     other.Release();
                 }},
                 [&] { reexport->trigger(); });
    EXPECT_EQ(Status(), ExportSummaryText(2, 0));
    EXPECT_TRUE(fs::exists(folder + "/hero.png"));
    EXPECT_TRUE(fs::exists(folder + "/hero-2x.png"));
}

// A folder of 227 characters: the notice names it shortened in its middle, its last name whole,
// and all of it in the tooltip, and stays inside the screen with its "Annulla" in view.
TEST_F(ExportFolderWait, TheNoticeShortensALongFolderAndStaysInsideTheScreen)
{
    StartForm(true);
    Form->OpenDocument(MakeDocument(TDocumentKind::Static, 4, 4), "");
    std::string folder = File("sprite-di-gioco");
    while (folder.size() < 227 - 9) folder += "/cartella";
    folder.resize(227 - 9);
    folder += "/ultima-c";
    ASSERT_EQ(folder.size(), 227u);
    fs::create_directories(folder);
    TExportTargets targets;
    TExportTarget target = TExportTarget::Default(TExportKind::Png);
    target.Path = folder + "/hero.png";
    targets.Add(target);
    Form->Document()->SetExportTargets(targets);
    THeldFolderLock other(folder);
    ASSERT_TRUE(other.Held());
    const std::string whole = "Un altro export nella cartella " + folder + " è in corso: questo export attende che finisca.";
    AnswerModals({[&](QDialog& ADialog) {
                     auto* notice = qobject_cast<QProgressDialog*>(&ADialog);
                     ASSERT_TRUE(notice);
                     const QRect screen = notice->screen()->availableGeometry();
                     EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 60000));
                     const QString said = notice->labelText();
                     EXPECT_TRUE(said.startsWith("Un altro export nella cartella ")) << said.toStdString();
                     EXPECT_TRUE(said.contains(QChar(0x2026))) << said.toStdString();
                     EXPECT_TRUE(said.contains("/ultima-c è in corso")) << said.toStdString();
                     auto* label = notice->findChild<QLabel*>();
                     ASSERT_TRUE(label);
                     EXPECT_EQ(label->toolTip().toStdString(), whole);
                     EXPECT_LE(notice->frameGeometry().width(), screen.width());
                     QPushButton* cancel = ButtonNamed(ADialog, "Annulla");
                     ASSERT_TRUE(cancel);
                     EXPECT_TRUE(screen.contains(QRect(cancel->mapToGlobal(QPoint(0, 0)), cancel->size())));
                     RealClick(cancel, cancel->rect().center());
                 }},
                 [&] { FindMenuAction(*Form, "File/Riesporta tutto")->trigger(); });
    EXPECT_TRUE(fs::is_empty(folder));
}

class ExportFolderWaitHandOff : public TMainWindowTest {
protected:
    // A project of one 4 x 4 frame whose pixel (1, 1) is AColour.
    static void WriteColourProject(const std::string& AFileName, TAlphaColor AColour)
    {
        TSpriteDocument document(TDocumentKind::Static, 4, 4);
        document.Palette().Add(AColour, "c");
        document.Cel(0, 0).SetPixel(1, 1, 1);
        SaveProjectFile(document, AFileName);
    }

    TPrivateRuntimeFolder Runtime;
};

// A one-off export waits for its folder, which another process holds, while a second launch of
// the editor hands files over: one answered while the command's file dialog is up, whose delivery
// falls into the wait's first quiet turn, and one while the notice is up. The command holds its
// document: nothing opens under the export, "Spritesheet…" of one project writes that project's
// pixels, never the handed-over one's, and "Esporta PNG…" of the untouched untitled tab keeps
// that tab until it has written it. Both launches are answered at once (the window answers while
// it waits) and their files open once the command has ended. "Annulla" still gives the export up,
// with nothing written and the untouched tab kept through it.
TEST_F(ExportFolderWaitHandOff, ASecondLaunchWhileAnExportWaitsOpensBesideAndTheExportWritesItsOwnDocument)
{
    QM_REQUIRE_TOOL("convert");
    constexpr TAlphaColor kHero = 0xFFFF0000u, kOther = 0xFF0000FFu, kThird = 0xFF00FF00u;
    WriteColourProject(File("hero.quillmere"), kHero);
    WriteColourProject(File("other.quillmere"), kOther);
    WriteColourProject(File("third.quillmere"), kThird);
    struct TCase {
        const char* Name;
        bool Hero;             // the command runs on hero.quillmere, else on the untouched untitled tab
        const char* Command;
        bool Options;          // the command asks for its options before its file
        bool Give;             // "Annulla" on the notice
    };
    const TCase cases[] = {
        {"sheet", true, "ActExportSpritesheet", true, false},
        {"png", false, "ActExportPng", false, false},
        {"annulla", false, "ActExportPng", false, true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        StartForm(false);
        ASSERT_TRUE(IsListening());
        if (test.Hero) Form->OpenFile(File("hero.quillmere"));
        ASSERT_EQ(Form->Sessions().size(), 1u);
        TDocumentSession* exported = Form->ActiveSession();
        ASSERT_EQ(exported->IsPristine(), !test.Hero);
        const std::string folder = File(std::string("out-") + test.Name);
        fs::create_directories(folder);
        const std::string written = folder + "/hero.png";
        THeldFolderLock other(folder);
        ASSERT_TRUE(other.Held());
        std::vector<TModalAct> acts;
        if (test.Options) acts.push_back([](QDialog& ADialog) { ADialog.accept(); });
        acts.push_back([&](QDialog& ADialog) {
            ASSERT_TRUE(qobject_cast<QFileDialog*>(&ADialog));
            EXPECT_EQ(SecondLaunch({File("other.quillmere")}), 0);
            AnswerFileDialog(ADialog, written);
        });
        acts.push_back([&](QDialog& ADialog) {
            ASSERT_TRUE(qobject_cast<QProgressDialog*>(&ADialog)) << DescribeDialog(ADialog);
            EXPECT_EQ(SecondLaunch({File("third.quillmere")}), 0) << "the waiting window answers";
            QCoreApplication::processEvents();
            EXPECT_EQ(Form->Sessions().size(), 1u) << "nothing opens under the export";
            EXPECT_EQ(Form->ActiveSession(), exported);
            if (test.Give) RealClick(ButtonNamed(ADialog, "Annulla"), ButtonNamed(ADialog, "Annulla")->rect().center());
            else other.Release();
        });
        // The window tells a failed export in a box.
        if (test.Give) acts.push_back([](QDialog& ADialog) { ADialog.accept(); });
        AnswerModals(acts, [&] { Form->CommandAction(test.Command)->trigger(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return SessionTitles(*Form).size() >= 2 && Form->FileName() == File("third.quillmere"); }, 30000))
            << testing::PrintToString(SessionTitles(*Form));
        std::vector<std::string> titles{"other", "third"};
        // The untouched tab, no longer held, is given to the first file as usual.
        if (test.Hero) titles.insert(titles.begin(), "hero");
        EXPECT_EQ(SessionTitles(*Form), titles);
        if (test.Give) {
            EXPECT_TRUE(fs::is_empty(folder));
        } else {
            ASSERT_TRUE(fs::exists(written));
            const std::set<TAlphaColor> colours = PictureColours(written);
            EXPECT_EQ(colours, test.Hero ? std::set<TAlphaColor>{kHero} : std::set<TAlphaColor>{});
        }
        other.Release();
        Form.reset();
    }
}

} // namespace
} // namespace qm
