// The windows that show a command's progress stay while the command runs, whatever asks them to
// close: the window manager's close request (its close box, Alt+F4) reaches them through the
// window system, and the main window takes no input until the command has ended.

#include "MainWindowTestUtils.h"
#include "ModalTestUtils.h"
#include "ProgressHold.h"
#include "support/RealInput.h"

#include "algorithms/UPngReader.h"
#include "effects/ui/UPreviewWorker.h"
#include "export/TileExportTestSupport.h"
#include "export/ULdtkExport.h"
#include "export/UTileMapImage.h"
#include "mainwindow/parts/UTilesetExportPart.h"
#include "model/UTileset.h"
#include "views/UPixelCanvasView.h"

#include <QCheckBox>
#include <QProgressDialog>
#include <QSpinBox>

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

class ProgressWindows : public TMainWindowTest {
protected:
    // A shown, active window with a tileset whose 256 x 256 map takes the exports a while; the map
    // is then made 200 columns wide with the map size dialog, one step for Ctrl+Z to undo.
    void StartWithLargeMap()
    {
        StartForm(true);
        Form->resize(1280, 800);
        Form->show();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        TTileset tileset;
        tileset.Map().Resize(256, 256);
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x)
                tileset.Map().SetCell(x, y, TMapCell::Create(static_cast<int16_t>((x + y) % 4), 0, 0));
        tileset.GodotExport = TileExportSettings(Out(), "grande");
        Form->OpenDocument(MakeTileDocument(tileset), "");
        AnswerModals({[](QDialog& ADialog) {
                         ADialog.findChild<QSpinBox*>("Columns")->setValue(200);
                         QTest::keyClick(&ADialog, Qt::Key_Return);
                     }},
                     [&] { FindMenuAction(*Form, "Tileset/Mappa di prova/Dimensione della mappa…")->trigger(); });
        ASSERT_EQ(MapWidth(), 200);
    }
    int32_t MapWidth() const
    {
        const TSpriteDocument* document = Form->Document();
        return document && document->IsTileset() ? document->Tileset()->Map().Width() : -1;
    }
    std::string Out() const { return File("out"); }
};

// The window manager's close request on an export's progress window: while the export is being
// built it acts as "Annulla" does then, ending the command with nothing written; once the files are
// being written the window stays, a real Ctrl+Z given to the main window meanwhile (which the
// window manager made the active one) undoes nothing, and the export ends as any export does.
TEST_F(ProgressWindows, AnExportsProgressWindowStaysWhenTheWindowManagerClosesIt)
{
    const std::string map = File("grande-map.png");
    const std::vector<TProgressExport> exports = ProgressExports(Out(), map);
    for (const auto& road : exports)
        for (const TProgressStage stage : {TProgressStage::Report, TProgressStage::Writing}) {
            const bool writing = stage == TProgressStage::Writing;
            SCOPED_TRACE(std::string(road.Name) + (writing ? ", closed while writing" : ", closed while building"));
            TProgressHold hold(stage);
            StartWithLargeMap();
            std::vector<std::function<void(QDialog&)>> acts;
            if (road.Files.size() == 1) {
                acts.push_back([](QDialog& ADialog) { Click(ADialog, "Esporta…"); });
                acts.push_back([&](QDialog& AFiles) { AnswerFileDialog(AFiles, map); });
            } else {
                acts.push_back([](QDialog& ADialog) { Click(ADialog, "Esporta"); });
            }
            bool stayed = false;
            int32_t widthAfterKey = -1;
            acts.push_back([&](QDialog& ADialog) {
                ASSERT_TRUE(qobject_cast<QProgressDialog*>(&ADialog));
                ASSERT_TRUE(hold.WaitReached()) << "the worker reached its stage";
                RealCloseRequest(&ADialog);
                if (!writing) return;
                stayed = ADialog.isVisible();
                // The window manager hands the keys to the main window, as a click on it would.
                QWindowSystemInterface::handleWindowActivated(Form->windowHandle());
                QCoreApplication::processEvents();
                RealKey(Form.get(), Qt::Key_Z, Qt::ControlModifier);
                widthAfterKey = MapWidth();
                hold.Release();
            });
            AnswerModals(acts, [&] { FindMenuAction(*Form, road.Command)->trigger(); });
            if (writing) {
                EXPECT_TRUE(stayed) << "the progress window stays while the files are written";
                EXPECT_EQ(widthAfterKey, 200) << "Ctrl+Z waits for the export";
                EXPECT_EQ(Status(), road.Written);
                for (const std::string& file : road.Files) EXPECT_TRUE(fs::exists(file)) << file;
                if (road.Files.size() > 1) EXPECT_EQ(LdtkSchemaVerdict({road.Files.front()}), "ok");
                else EXPECT_TRUE(LoadPngFile(map).Pixels == RenderTileMapImage(*Form->Document()).Pixels);
                // The export over, the same key undoes the resize.
                QApplication::setActiveWindow(Form.get());
                Form->CanvasView()->setFocus();
                RealKey(Form.get(), Qt::Key_Z, Qt::ControlModifier);
                EXPECT_EQ(MapWidth(), 256);
            } else {
                // Ended at once, as "Annulla" ends it; the worker, let go, writes nothing.
                EXPECT_TRUE(hold.Holding());
                EXPECT_EQ(Status(), "Esportazione annullata");
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
                hold.Release();
                JoinRetiredPreviewWorkers();
                for (const std::string& file : road.Files) EXPECT_FALSE(fs::exists(file)) << file;
            }
            Form.reset();
            fs::remove_all(Out());
            fs::remove(map);
        }
}

} // namespace
} // namespace qm
