// Commands that keep a document while the window's events run hold it: a file handed over by a
// second launch waits, and neither a tab close nor a quit takes the document away until the
// command has ended. (The script runs are in UScriptCommandsTest.cpp.)

#include "HandOffTestUtils.h"
#include "MainWindowTestUtils.h"
#include "ModalTestUtils.h"
#include "ProgressHold.h"

#include "effects/ui/UPreviewWorker.h"
#include "export/TileExportTestSupport.h"
#include "export/ULdtkExport.h"
#include "mainwindow/parts/UTilesetExportPart.h"

#include <QProgressDialog>
#include <QPushButton>


namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

class DocumentHolds : public TMainWindowTest {
protected:
    TPrivateRuntimeFolder Runtime;
};

// While the LDtk export's progress dialog is up, the command holds its tileset: a file handed over
// by a second launch waits. "Annulla" ends the command at once while its worker, held at its first
// report, goes on with its own copy of the tileset: the hold ends with the command, so the waiting
// file takes the untouched tileset's tab at once, and the worker, released afterwards, writes
// nothing and reads nothing of the closed document.
TEST_F(DocumentHolds, AnExportHoldsItsTilesetUntilAnnullaWhileItsWorkerReadsItsOwnCopy)
{
    TProgressHold gate(TProgressStage::Report);
    StartForm(false);
    ASSERT_TRUE(IsListening());
    WriteProject(File("other.quillmere"));
    TTileset tileset;
    tileset.Map().Resize(256, 256);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) tileset.Map().SetCell(x, y, TMapCell::Create(static_cast<int16_t>((x + y) % 4), 0, 0));
    tileset.GodotExport = TileExportSettings((Folder / "out").string(), "grande");
    Form->OpenDocument(MakeTileDocument(tileset), "");
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    ASSERT_EQ(Form->Sessions().size(), 1u);
    TDocumentSession* held = Form->ActiveSession();
    ASSERT_TRUE(held->IsPristine());
    AnswerModals({[&](QDialog& ADialog) { Click(ADialog, "Esporta"); },
                  [&](QDialog& ADialog) {
                      ASSERT_TRUE(qobject_cast<QProgressDialog*>(&ADialog));
                      ASSERT_TRUE(gate.WaitReached());
                      EXPECT_EQ(HandOver({File("other.quillmere")}), THandOffResult::Taken);
                      QCoreApplication::processEvents();
                      ASSERT_EQ(Form->Sessions().size(), 1u) << "nothing opens under the export";
                      EXPECT_EQ(Form->ActiveSession(), held);
                      Click(ADialog, "Annulla");
                  }},
                 [&] { FindMenuAction(*Form, "File/Esporta/Tileset per LDtk…")->trigger(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->FileName() == File("other.quillmere"); }, 10000));
    EXPECT_EQ(Form->Sessions().size(), 1u) << "the untouched tileset gave its tab to the file";
    gate.Release();
    JoinRetiredPreviewWorkers();
    const TLdtkExportFiles files = LdtkExportFiles(TileExportSettings((Folder / "out").string(), "grande"));
    EXPECT_FALSE(fs::exists(files.Ldtk));
    EXPECT_FALSE(fs::exists(files.Png));
}

// Whatever opens a document while another command holds the untouched untitled one (a recovery
// offer or a file dialog answered under a script run), the held document keeps its tab; no close
// takes it; a quit waits until the hold has gone and then goes on by itself.
TEST_F(DocumentHolds, AHeldUntouchedTabStaysThroughOpensClosesAndQuits)
{
    StartForm(true);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    WriteProject(File("other.quillmere"));
    TDocumentSession* held = Form->ActiveSession();
    ASSERT_TRUE(held->IsPristine());
    TDocumentHold hold = Form->HoldDocument(held->Document().Identity());
    Form->OpenFile(File("other.quillmere"));
    ASSERT_EQ(SessionTitles(*Form), (std::vector<std::string>{held->Title(), "other"}));
    EXPECT_EQ(FindSessionByIdentity(Form->Sessions(), hold.Identity()), held);
    // "Chiudi tutti" stops at the held tab, the first, as at any tab the user keeps.
    FindMenuAction(*Form, "Finestra/Chiudi tutti")->trigger();
    EXPECT_EQ(Form->Sessions().size(), 2u);
    EXPECT_EQ(Status(), TranslateFmt("«%s» serve a un comando in corso: si potrà chiudere quando avrà finito", held->Title()));
    Form->TabClose(1);
    ASSERT_EQ(Form->Sessions().size(), 1u);
    EXPECT_EQ(Form->ActiveSession(), held);
    Form->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form->isVisible());
    hold.Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->isVisible(); }, 10000));
}

} // namespace
} // namespace qm
