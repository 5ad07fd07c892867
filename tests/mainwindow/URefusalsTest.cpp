// The refusals that tools and commands show in the status line, each reached as the user reaches
// it (a click with a tool, a menu command), stand while their cause does and leave once it goes:
// the layer, the document's kind, the terrain set, the isometric mode, the selection, the frames,
// the colours, the clipboard, the pointer, the film strip's range.

#include "MainWindowTestUtils.h"
#include "ModalTestUtils.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"

#include "export/TileExportTestSupport.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UIsometricPart.h"
#include "mainwindow/parts/UTileMapPart.h"
#include "model/UFrameData.h"
#include "model/UPalette.h"
#include "model/USpriteLayer.h"
#include "model/UTileset.h"
#include "tools/UFrameDataOps.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UFilmStrip.h"
#include "views/USidePanel.h"
#include "tilemaps/ui/UTileMapView.h"
#include "views/UPixelCanvasView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QToolButton>

namespace qm {
namespace {

using namespace qm::test;

using TStep = std::function<void(TFormMain&)>;

// An animation of two frames, 16 x 16, with four colours in a group; layer 0 holds colour pixels.
std::unique_ptr<TSpriteDocument> Animation()
{
    // Every row that needs a palette starts from these four colours. The group "Toni" names
    // indices 2, 3 and 4, so Primary(2) stays inside it. The faces row relies on the primary that
    // Open sets, index 1, being outside the group. AddFrame adds the second frame that the
    // film-strip and tag rows need.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16);
    for (const uint32_t color : {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u}) document->Palette().Add(color, "");
    document->Palette().AddGroup("Toni", {2, 3, 4});
    document->AddFrame(-1, 100);
    return document;
}

// A still picture of 16 x 16 with the same colours, one frame.
std::unique_ptr<TSpriteDocument> Picture()
{
    // The Static kind with its single frame is what the rows for directions, onion skin and tiling
    // preview need in order to be refused.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 16);
    for (const uint32_t color : {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u}) document->Palette().Add(color, "");
    document->Palette().AddGroup("Toni", {2, 3, 4});
    return document;
}

// The animation with a normals layer above its colour layer, the normals layer current once open.
std::unique_ptr<TSpriteDocument> WithNormals()
{
    // The layer is appended last, and Open makes the last layer current. The refusal therefore
    // starts on "Normali", and Layer(0) takes the rows back to the colour layer.
    auto document = Animation();
    document->AddLayer("Normali", -1).SetKind(TLayerKind::Normals);
    return document;
}

// A sheet of 2 x 2 cells of 8 x 8 pixels.
std::unique_ptr<TSpriteDocument> Sheet()
{
    // Two by two cells of 8 x 8 cover the 16 x 16 picture exactly. The pointer row relies on view
    // point (2, 2) being off every cell and on the view's centre being on one.
    auto document = Picture();
    document->SetSheet(TSheetLayout::Create(8, 8, 2, 2, 0, 0));
    return document;
}

// A tileset with one terrain set that has no terrain and no physics layer.
std::unique_ptr<TSpriteDocument> TilesetWithoutTerrain()
{
    // The set is created with no terrains and the tileset with no physics layers, which is the
    // cause of three refusals. AddTerrain writes into TerrainSets()[0], so it needs this set to
    // exist.
    TTileset tileset;
    tileset.TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::Corners));
    return MakeTileDocument(tileset);
}

// The action must exist and be enabled. A refusal is therefore tested as a message from a command
// that runs, and a command that is only greyed out fails here instead of reaching the status line.
void Command(TFormMain& AForm, const char* AName)
{
    QAction* action = AForm.CommandAction(AName);
    ASSERT_TRUE(action) << AName;
    ASSERT_TRUE(action->isEnabled()) << AName;
    action->trigger();
}

// A click with the tool on the middle of the canvas, as a mouse gives it.
TStep ClickWith(const char* ATool)
{
    // Tools come from Registry(). Map tools come from MapRegistry() instead, as the map-terrain
    // row shows. The click goes through RealClick at the canvas centre rather than being posted to
    // the tool.
    return [ATool](TFormMain& AForm) {
        AForm.SelectTool(AForm.Registry()->Find(ATool));
        RealClick(AForm.CanvasView(), AForm.CanvasView()->rect().center());
    };
}

TStep Trigger(const char* ACommand)
{
    // Used both as a refused gesture and as the change that removes a cause, for example
    // ActConvertToAnimation for the directions row.
    return [ACommand](TFormMain& AForm) { Command(AForm, ACommand); };
}

// "Modalità isometrica…" with its box ticked or not.
TStep Isometric(bool AOn)
{
    // Every check box in the dialog with that label is set, and Return accepts the dialog. The
    // assertion then proves the mode really changed, because later steps rely on it as their
    // Before or Remove.
    return [AOn](TFormMain& AForm) {
        AnswerModals({[AOn](QDialog& ADialog) {
                         for (QCheckBox* box : ADialog.findChildren<QCheckBox*>())
                             if (box->text() == "Modalità isometrica attiva") box->setChecked(AOn);
                         QTest::keyClick(&ADialog, Qt::Key_Return);
                     }},
                     [&] { Command(AForm, "ActIsoSettings"); });
        ASSERT_EQ(AForm.Context()->IsoActive(), AOn);
    };
}

TStep AddTerrain()
{
    return [](TFormMain& AForm) {
        // The tileset is edited through TTilesetOps inside RunDocumentCommand instead of being
        // changed directly. The change therefore passes through the window's document command
        // path, like the physics-layer and frame-data removals below.
        AForm.RunDocumentCommand([&] {
            TTilesetOps(*AForm.Document(), *AForm.History()).Edit("terreno", [](TTileset& ATileset) {
                ATileset.TerrainSets()[0]->Terrains().push_back(TTerrain::Create("Erba", 0));
            });
        });
    };
}

TStep PutPictureOnClipboard()
{
    return [](TFormMain&) {
        // processEvents delivers pending events, so any notice of the new clipboard contents has
        // reached the window before the status line is read.
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(image);
        QCoreApplication::processEvents();
    };
}

TStep EmptyClipboard()
{
    return [](TFormMain&) {
        // As a Before step, this makes the clipboard rows independent of whatever the machine's
        // clipboard held when the test started.
        QGuiApplication::clipboard()->clear();
        QCoreApplication::processEvents();
    };
}

TStep Layer(int32_t AIndex)
{
    // Sets the context directly, with no input. For the reference row this means the following:
    // Open leaves layer 2 ("Sopra") current, Layer(0) keeps a non-reference layer, and Layer(1)
    // selects "Rif".
    return [AIndex](TFormMain& AForm) { AForm.Context()->SetLayerIndex(AIndex); };
}

TStep Secondary(uint8_t AIndex)
{
    return [AIndex](TFormMain& AForm) { AForm.Context()->SetSecondaryIndex(AIndex); };
}

// Primary(2) is the Keep step of most rows. It is a colour change unrelated to the cause, after
// which the refusal text must still be shown.
TStep Primary(uint8_t AIndex)
{
    return [AIndex](TFormMain& AForm) { AForm.Context()->SetPrimaryIndex(AIndex); };
}

class Refusals : public TMainWindowTest {
protected:
    void Open(std::unique_ptr<TSpriteDocument> ADocument)
    {
        // The window is shown, sized, made active and waited on until exposed. Without this, the
        // real mouse events of RealClick and RealMove would not reach its widgets.
        StartForm(true);
        Form->resize(1280, 800);
        Form->show();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->OpenDocument(std::move(ADocument), "");
        // The last layer becomes current, which is the normals layer for WithNormals. Primary 1
        // and secondary 0 are the colour baseline that the colour rows change from.
        Form->Context()->SetLayerIndex(Form->Document()->LayerCount() - 1);
        Form->Context()->SetPrimaryIndex(1);
        Form->Context()->SetSecondaryIndex(0);
    }
};

// Each row: the document, what is done before (if anything), the refused gesture and its text,
// a change that leaves the cause standing (the text stays), and the change that takes the cause
// away (the text leaves).
TEST_F(Refusals, EachRefusalLeavesTheStatusLineOnceItsCauseGoes)
{
    // Before is empty for most rows and is then skipped. Keep and Remove are always called. Each
    // row gets a new window from Open, so no state carries over from an earlier row.
    const struct {
        const char* Name;
        std::function<std::unique_ptr<TSpriteDocument>()> Make;
        TStep Before;
        TStep Refuse;
        std::string Text;
        TStep Keep;
        TStep Remove;
    } rows[] = {
        {"normals layer", WithNormals, nullptr, ClickWith("gradient"),
         "Questo strumento usa la palette: non vale sul livello di normali", Primary(2), Layer(0)},
        {"replace colour on normals", WithNormals, nullptr, ClickWith("replace"),
         "Questo strumento usa la palette: non vale sul livello di normali", Secondary(3), Layer(0)},
        {"clone stamp of colours on normals",
         WithNormals,
         [](TFormMain& AForm) {
             // The order matters. The selection and the stamp are taken while colour layer 0 is
             // current, and only then does layer 1, the normals layer, become current. The click
             // then stamps colours onto normals.
             AForm.Context()->SetLayerIndex(0);
             Command(AForm, "ActSelectAll");
             AForm.SelectTool(AForm.Registry()->Find("clone-stamp"));
             AForm.Context()->SetLayerIndex(1);
         },
         [](TFormMain& AForm) { RealClick(AForm.CanvasView(), AForm.CanvasView()->rect().center()); },
         "Timbro: il pennello e il livello attivo sono di tipo diverso (colori o normali)", Primary(2), Layer(0)},
        {"tiling preview", Picture, nullptr, Trigger("ActTilingPreview"),
         "L'anteprima di tassellatura richiede la modalità isometrica", Primary(2), Isometric(true)},
        {"iso shadow without a selection", Picture, Isometric(true), ClickWith("iso-shadow"),
         "Seleziona prima la sagoma che fa ombra (per esempio con la bacchetta magica)", Primary(2), Trigger("ActSelectAll")},
        {"terrain bits without a terrain", TilesetWithoutTerrain, nullptr, ClickWith("terrain-bits"),
         "Crea prima un terreno nel pannello Terreni", Primary(2), AddTerrain()},
        {"random map fill without a terrain", TilesetWithoutTerrain, nullptr, Trigger("ActMapRandom"),
         "Crea prima un terreno nel pannello Terreni", Primary(2), AddTerrain()},
        {"map terrain tool without a terrain",
         TilesetWithoutTerrain,
         [](TFormMain& AForm) {
             // The map tool needs map mode. Its tool comes from MapRegistry(), and its click lands
             // on the map view, not on the canvas.
             Command(AForm, "ActShowMap");
             ASSERT_TRUE(AForm.MapMode());
             AForm.SelectTool(AForm.MapRegistry()->Find("map-terrain"));
         },
         [](TFormMain& AForm) {
             TTileMapView* view = PartOf<TTileMapPart>(AForm).MapView();
             RealClick(view, view->rect().center());
         },
         "Crea prima un terreno nel pannello Terreni", Primary(2), AddTerrain()},
        {"collisions without a physics layer", TilesetWithoutTerrain, nullptr, ClickWith("collision"),
         "Crea prima un livello fisico (menu Tileset)", Primary(2),
         [](TFormMain& AForm) {
             AForm.RunDocumentCommand([&] {
                 TTilesetOps(*AForm.Document(), *AForm.History()).Edit("fisico", [](TTileset& ATileset) {
                     ATileset.PhysicsLayers().push_back(TPhysicsLayer::Create("Muri", 1, 1));
                 });
             });
         }},
        {"frame data without a type", Animation, nullptr, ClickWith("frame-data"),
         "Crea prima un tipo di dato nel pannello Dati del frame", Primary(2),
         [](TFormMain& AForm) {
             AForm.RunDocumentCommand([&] {
                 TFrameDataOps(*AForm.Document(), *AForm.History())
                     .AddType(TFrameDataType::Create("colpo", TFrameDataKind::Box, 0));
             });
         }},
        {"directions of a picture", Picture, nullptr, Trigger("ActDirections"), "Le direzioni valgono per le animazioni",
         Primary(2), Trigger("ActConvertToAnimation")},
        {"tag of a frame in none",
         [] {
             // Three frames, with the tag spanning frames 1 to 2. The frame that Open leaves
             // current is refused, and SetFrameIndex(1) moves into the tag.
             auto document = Animation();
             document->AddFrame(-1, 100);
             document->AddTag("corsa", 1, 2, TAnimDirection::Forward);
             return document;
         },
         nullptr, Trigger("ActDeleteTag"), "Il frame corrente non è in un tag", Primary(2),
         [](TFormMain& AForm) { AForm.Context()->SetFrameIndex(1); }},
        {"reference properties without one",
         [] {
             auto document = Animation();
             document->AddLayer("Rif", -1).SetKind(TLayerKind::Reference);
             document->AddLayer("Sopra", -1);
             return document;
         },
         nullptr, Trigger("ActReferenceProps"), "Scegli prima un livello di riferimento", Layer(0), Layer(1)},
        {"reference from an empty clipboard", Animation, EmptyClipboard(), Trigger("ActReferenceFromClipboard"),
         "Negli appunti non c'è un'immagine", Primary(2), PutPictureOnClipboard()},
        {"paste from an empty clipboard", Animation, EmptyClipboard(), Trigger("ActPaste"),
         "Gli appunti non contengono un'immagine", Primary(2), PutPictureOnClipboard()},
        {"copy of a transparent selection", Animation,
         [](TFormMain& AForm) {
             // Nothing has been drawn, so selecting everything gives a fully transparent selection
             // and Copy is refused. The pencil is picked first so that the Remove click draws.
             AForm.SelectTool(AForm.Registry()->Find("pencil"));
             Command(AForm, "ActSelectAll");
         },
         Trigger("ActCopy"), "Niente da copiare: la selezione è vuota o trasparente", Primary(2),
         // The pencil, already in hand, draws under the selection.
         [](TFormMain& AForm) { RealClick(AForm.CanvasView(), AForm.CanvasView()->rect().center()); }},
        {"onion skin of one frame", Picture, nullptr, Trigger("ActToggleOnion"),
         "La traccia si vede quando ci sono almeno due frame", Primary(2), Trigger("ActToggleOnion")},
        {"test light without normals", Animation, nullptr,
         [](TFormMain& AForm) {
             // CommandActions returns every action bound to the command, and only the one whose
             // data is 2 is triggered.
             for (QAction* action : AForm.CommandActions("ActTestLight"))
                 if (action->data().toInt() == 2) action->trigger();
         },
         "Senza livelli di normali la luce vede solo superfici piatte", Primary(2), Trigger("ActNewNormalLayer")},
        {"new group without colours", Animation, [](TFormMain& AForm) { AForm.Context()->SetPrimaryIndex(0); },
         Trigger("ActNewGroup"), "Scegli come primario e secondario il primo e l'ultimo colore del gruppo", Layer(0),
         Secondary(3)},
        {"faces from no group", Picture, Isometric(true),
         [](TFormMain& AForm) {
             // Primary 1 is outside "Toni", so the faces are refused. Secondary(2) leaves the
             // primary unchanged. Primary(3) picks a member of the three-tone group.
             QTest::mouseClick(PartOf<TIsometricPart>(AForm).FacesFromGroupButton(), Qt::LeftButton);
         },
         "Il colore primario non appartiene a un gruppo con almeno tre toni", Secondary(2), Primary(3)},
        {"copying game data to one frame", Animation, nullptr,
         [](TFormMain& AForm) {
             // The panel's button "Copia i dati di questo frame nei frame selezionati" (its hint
             // in the language the window was built in).
             QAbstractButton* copy = nullptr;
             // The last button whose tooltip matches wins. If none matches, the assertion fails
             // this step.
             for (QAbstractButton* button : AForm.PanelColumn().FindSidePanel("frame-data")->findChildren<QAbstractButton*>())
                 if (button->toolTip().contains("selezionati") || button->toolTip().contains("selected")) copy = button;
             ASSERT_NE(copy, nullptr);
             RealClick(copy, copy->rect().center());
         },
         "Seleziona nella film strip i frame in cui copiare i dati", Primary(2),
         [](TFormMain& AForm) {
             TFilmStrip* strip = AForm.findChild<TFilmStrip*>();
             ASSERT_NE(strip, nullptr);
             // A shift-click on cell 1 extends the film strip's selection to a second frame, so
             // the copy has a target.
             QTest::mouseClick(strip, Qt::LeftButton, Qt::ShiftModifier, strip->CellRect(1).center().toPoint());
         }},
        {"the cell under the pointer", Sheet,
         [](TFormMain& AForm) { RealMove(AForm.CanvasView(), QPoint(2, 2)); }, Trigger("ActSelectCell"),
         "Porta il cursore su una cella del foglio", Primary(2),
         [](TFormMain& AForm) { RealMove(AForm.CanvasView(), AForm.CanvasView()->rect().center()); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Open(row.Make());
        // Open asserts only within itself, so a failed window start is caught here. The return
        // then ends the whole test and skips the remaining rows.
        if (HasFatalFailure()) return;
        if (row.Before) row.Before(*Form);
        row.Refuse(*Form);
        EXPECT_EQ(Status(), row.Text) << "refused";
        row.Keep(*Form);
        EXPECT_EQ(Status(), row.Text) << "the cause stands";
        // The Remove step may replace the refusal with its own message, which is why only
        // inequality is checked.
        row.Remove(*Form);
        // Gone, or in place of what the change itself reports.
        EXPECT_NE(Status(), row.Text) << "the cause went";
        // The window is destroyed before the next row opens a new one.
        Form.reset();
    }
}

} // namespace
} // namespace qm
