// The window and an export whose destination folder another process holds.

#include "export/ExportTestSupport.h"

#include "MainWindowTestUtils.h"
#include "ModalTestUtils.h"
#include "support/HeldFolderLock.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"

#include "files/UFileCommands.h"
#include "mainwindow/parts/UExportTargetsPart.h"

#include <QProgressDialog>
#include <QPushButton>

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

} // namespace
} // namespace qm
