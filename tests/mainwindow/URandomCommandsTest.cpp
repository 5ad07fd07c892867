// Random sequences of the window's own commands on every kind of document, and the recorded-frame
// undo that left a stale frame index behind, typed with real keys: no command may end with an
// error that the editor would show in its "Errore inatteso" window.

#include "MainWindowTestUtils.h"
#include "shell/ui/ModalAnswers.h"
#include "support/RealInput.h"

#include "model/UAnimTags.h"
#include "model/UBitmapFont.h"
#include "model/UNineSlice.h"
#include "model/USheetLayout.h"
#include "model/UTileset.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace qm;
using namespace qm::test;

namespace {

// The palette every document gets, so that painting and copying have colours to use.
void AddColours(TSpriteDocument& ADocument)
{
    for (uint32_t c : {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) ADocument.Palette().Add(c, "");
}

std::unique_ptr<TSpriteDocument> Picture()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 16);
    AddColours(*document);
    document->Cel(0, 0).SetPixel(3, 3, 1);
    return document;
}

std::unique_ptr<TSpriteDocument> Animation()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16);
    AddColours(*document);
    document->AddFrame(-1, 100);
    document->AddFrame(-1, 100);
    document->Cel(0, 1).SetPixel(4, 4, 2);
    document->AddTag("cammina", 0, 2, TAnimDirection::Forward);
    return document;
}

std::unique_ptr<TSpriteDocument> Sheet()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 16);
    AddColours(*document);
    document->SetSheet(TSheetLayout::Create(16, 16, 2, 1, 0, 0));
    document->Cel(0, 0).SetPixel(20, 5, 3);
    return document;
}

std::unique_ptr<TSpriteDocument> Tileset()
{
    auto document = Sheet();
    auto tiles = TTileset::Create();
    tiles->TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::CornersAndSides));
    tiles->TerrainSets()[0]->Terrains() = {TTerrain::Create("Erba", 0), TTerrain::Create("Acqua", 1)};
    document->SetTileset(tiles.get());
    return document;
}

std::unique_ptr<TSpriteDocument> Isometric()
{
    auto document = Picture();
    auto grids = document->Grids().Clone();
    grids->IsoEnabled = true;
    document->SetGrids(*grids);
    return document;
}

std::unique_ptr<TSpriteDocument> Font()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 6);
    AddColours(*document);
    document->SetSheet(TSheetLayout::Create(4, 6, 2, 1, 0, 0));
    TBitmapFont glyphs(4, 6);
    glyphs.AddGlyph(TFontGlyph::Create('A', -1));
    glyphs.AddGlyph(TFontGlyph::Create('B', -1));
    document->SetFont(&glyphs);
    return document;
}

std::unique_ptr<TSpriteDocument> NineSlice()
{
    auto document = Picture();
    document->SetNineSlices({TNineSlice::Create(-1, 4, 4, 4, 4)});
    return document;
}

struct TKindCase {
    const char* Name;
    std::unique_ptr<TSpriteDocument> (*Make)();
};

const TKindCase kKinds[] = {{"picture", Picture}, {"animation", Animation}, {"sheet", Sheet},
                            {"tileset", Tileset}, {"isometric", Isometric}, {"font", Font},
                            {"nine-slice", NineSlice}};

// The commands the sequences draw from: frame recording, frames, layers, selection and the
// clipboard, undo and redo, and the switches a user flips between them. None of them opens a
// file dialog; a question one of them asks is answered "no".
const char* const kCommands[] = {
    "ActRecord", "ActCaptureFrame", "ActCaptureFrame", "ActUndo", "ActUndo", "ActUndo", "ActRedo", "ActRedo",
    "ActNewFrame", "ActDuplicateFrame", "ActDuplicateFrameLinked", "ActDeleteFrame", "ActMoveFramesEarlier",
    "ActMoveFramesLater", "ActCopyFrames", "ActPasteFrames", "ActCopyPreviousFrame", "ActFlipFramesHorizontal",
    "ActFirstFrame", "ActPreviousFrame", "ActNextFrame", "ActLastFrame", "ActConvertToAnimation",
    "ActSheetToAnimation", "ActNewLayer", "ActDuplicateLayer", "ActDeleteLayer", "ActLayerUp", "ActLayerDown",
    "ActMergeDown", "ActMergeVisible", "ActFlatten", "ActNewNormalLayer", "ActSelectAll", "ActDeselect",
    "ActInvertSelection", "ActCopy", "ActCopy", "ActCut", "ActPaste", "ActPasteNewLayer", "ActClear",
    "ActFlipHorizontal", "ActRotateClockwise", "ActToggleOnion", "ActToggleSnapGuides", "ActToggleSnap",
    "ActToggleNineSlice", "ActToggleFrameData", "ActNextTab", "ActPlayStop", "ActPlayStop", "ActSelectCell",
    "ActToggleWrapTiles"};

// What an exception that escaped a command would have shown: the editor hands every exception
// other than an expected refusal (ESpriteError, shown as a plain message) to its unexpected-error
// window. Empty when ARun raised nothing of the kind.
std::string UnexpectedError(const std::function<void()>& ARun)
{
    try {
        ARun();
    } catch (const ESpriteError&) {
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        return "unknown exception";
    }
    return {};
}

class RandomCommands : public testing::Test {
protected:
    void TearDown() override
    {
        Form.reset();
        SetLanguage("it");
    }

    // A window in capture mode showing ADocument beside a picture, ADocument active.
    void Open(std::unique_ptr<TSpriteDocument> ADocument)
    {
        Form.reset();
        const std::vector<std::string> args = {"--capture=test"};
        Form = std::make_unique<TFormMain>(&args);
        SetLanguage("it");
        Form->OpenDocument(Picture(), "");
        Form->OpenDocument(std::move(ADocument), "");
        Form->resize(1024, 768);
        Form->show();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }

    std::string Status() const { return Form->StatusBar().Message()->text().toStdString(); }

    // A pencil dot (or whatever the tool does) where the pointer clicks on the canvas.
    void ClickCanvas(std::mt19937& ARandom)
    {
        TPixelCanvasView* canvas = Form->CanvasView();
        if (!canvas || !canvas->isVisible()) return;
        std::uniform_int_distribution<int> x(canvas->width() / 4, canvas->width() * 3 / 4);
        std::uniform_int_distribution<int> y(canvas->height() / 4, canvas->height() * 3 / 4);
        RealClick(canvas, QPoint(x(ARandom), y(ARandom)));
    }

    // ASteps commands drawn with ASeed; the failures name the kind, the seed and the commands so far.
    void RunSequence(const TKindCase& AKind, uint32_t ASeed, int ASteps)
    {
        Open(AKind.Make());
        std::mt19937 random(ASeed);
        std::uniform_int_distribution<size_t> pick(0, std::size(kCommands));
        std::string done;
        TModalAnswers answers(TModalAnswers::TMode::Every, {[](QDialog& ADialog) { ADialog.reject(); }});
        answers.Run([&] {
            for (int step = 0; step < ASteps; ++step) {
                const size_t which = pick(random);
                const std::string command = which == std::size(kCommands) ? "click" : kCommands[which];
                done += (done.empty() ? "" : ", ") + command;
                const std::string error = UnexpectedError([&] {
                    if (which == std::size(kCommands)) ClickCanvas(random);
                    else if (QAction* action = Form->CommandAction(command)) action->trigger();
                    QApplication::processEvents();
                });
                if (!error.empty()) {
                    ADD_FAILURE() << AKind.Name << ", seed " << ASeed << ": " << error << "\nafter: " << done;
                    return;
                }
            }
        });
    }

    std::unique_ptr<TFormMain> Form;
};

} // namespace

// Seeds 25 and 56 failed while the tool context followed only the changes of layers and frames:
// an undo of a structure step tells the document's kind before its layers and frames, and whoever
// heard the kind read the context's stale index. Seed 56 on the animation is the recorded frame
// (frame recording on, "Crea frame", its undo: "frame index 5 out of range"); seed 25 on the
// animation and the font is the undo of pasted frames after a new normals layer ("cel index 1").
TEST_F(RandomCommands, NoSequenceOfCommandsEndsInAnUnexpectedErrorOnAnyKindOfDocument)
{
    for (const TKindCase& kind : kKinds)
        for (const uint32_t seed : {1u, 2u, 25u, 56u}) RunSequence(kind, seed, 40);
}

// The recorded case, typed: frame recording on, "Crea frame" (F9), a copy of nothing (refused:
// the refusal stands while its cause holds), "Annulla Registra frame" (Ctrl+Z); then the commands
// that failed after it. Also without the refused copy, the road that never failed.
TEST_F(RandomCommands, UndoingARecordedFrameLeavesEveryCommandAfterItWorking)
{
    for (const bool refusedCopy : {true, false}) {
        SCOPED_TRACE(refusedCopy ? "with a refused copy" : "without");
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 16);
        AddColours(*document);
        TSpriteDocument* picture = document.get();
        Open(std::move(document));
        QWidget* window = Form.get();
        const auto key = [&](const char* AName, Qt::Key AKey, Qt::KeyboardModifiers AModifiers) {
            const std::string error = UnexpectedError([&] { RealKey(window, AKey, AModifiers); });
            EXPECT_EQ(error, "") << AName;
        };
        key("Registra frame", Qt::Key_F9, Qt::ShiftModifier);
        ASSERT_TRUE(Form->CommandAction("ActCaptureFrame")->isEnabled());
        key("Crea frame", Qt::Key_F9, Qt::NoModifier);
        ASSERT_EQ(picture->FrameCount(), 2);
        ASSERT_EQ(Form->Context()->FrameIndex(), 1);
        if (refusedCopy) {
            key("Copia", Qt::Key_C, Qt::ControlModifier);
            EXPECT_NE(Status().find("Niente da copiare"), std::string::npos) << Status();
        }
        key("Annulla Registra frame", Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(picture->Kind(), TDocumentKind::Static);
        EXPECT_EQ(picture->FrameCount(), 1);
        EXPECT_EQ(Form->Context()->FrameIndex(), 0);
        key("Deseleziona", Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(UnexpectedError([&] { Form->CommandAction("ActToggleSnapGuides")->trigger(); }), "") << "Aggancia";
        key("Nuovo livello", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(picture->LayerCount(), 2);
        key("Annulla Nuovo livello", Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(picture->LayerCount(), 1);
        key("Crea frame", Qt::Key_F9, Qt::NoModifier);
        EXPECT_EQ(picture->FrameCount(), 2);
        EXPECT_EQ(Form->Context()->FrameIndex(), 1);
    }
}

