// A number typed into a field of the window's panels and bars, with keys from a keyboard, counts
// before whatever the user does next: Tab to the next control, a click on the canvas (which
// leaves the keys where they are), a command's key, F10. Escape drops it: none of those applies
// it then. A refresh of a panel leaves a text being typed alone.

#include "export/FontTestSupport.h"
#include "MainWindowTestUtils.h"
#include "support/RealInput.h"
#include "support/UndoSteps.h"
#include "support/WindowParts.h"
#include "mainwindow/USidePanelColumn.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UFontPart.h"
#include "mainwindow/parts/UGameDataPart.h"
#include "mainwindow/parts/UIsometricPart.h"
#include "mainwindow/parts/ULayersPart.h"
#include "mainwindow/parts/UTerrainPart.h"
#include "model/UBitmapFont.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "model/UTileset.h"
#include "operations/UEditingCommandRules.h"
#include "operations/ULayerOps.h"
#include "shell/ui/ModalAnswers.h"
#include "shell/ui/UFieldValues.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"
#include "views/USidePanel.h"
#include "views/UToolOptionsBar.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <string>

namespace qm {
namespace {

enum class TRoad { Tab, CanvasClick, CommandKey, F10 };
constexpr TRoad kRoads[] = {TRoad::Tab, TRoad::CanvasClick, TRoad::CommandKey, TRoad::F10};

const char* RoadName(TRoad ARoad)
{
    switch (ARoad) {
    case TRoad::Tab: return "Tab";
    case TRoad::CanvasClick: return "a click on the canvas";
    case TRoad::CommandKey: return "a command's key (Ctrl+G)";
    case TRoad::F10: return "F10";
    }
    return "";
}

std::unique_ptr<TSpriteDocument> AnimationDocument()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 20, 12);
    document->Palette().Add(0xFF336699u, "");
    document->AddLayer("L2", -1);
    document->GetFrame(0).SetDuration(150);
    document->AddFrame(-1, 100);
    for (int32_t layer = 0; layer < document->LayerCount(); ++layer)
        document->GetLayer(layer).SetOpacity(LayerOpacityFromPercent(40));
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 0xFFFF0000u));
    document->SetFrameDataTypes(types);
    TFrameData data;
    data.Boxes().push_back(TFrameBox::Create("hit", TRect{2, 3, 6, 9}));
    document->SetFrameData(0, data);
    TGridSettings grids = document->Grids();
    grids.IsoEnabled = true;
    document->SetGrids(grids);
    return document;
}

// A tileset of 10 x 4 cells of 4 x 4 pixels with an Int data layer. The cells right of tile 2, 1
// are blank, so that its frames cover nothing in use and ask nothing.
std::unique_ptr<TSpriteDocument> TilesetDocument()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 40, 16);
    document->Palette().Add(0xFF336699u, "");
    document->SetSheet(TSheetLayout::Create(4, 4, 10, 4, 0, 0));
    document->Cel(0, 0).FillRect({0, 0, 40, 16}, 1);
    document->Cel(0, 0).FillRect({12, 4, 40, 8}, 0);
    auto tileset = TTileset::Create();
    tileset->DataLayers().push_back(TDataLayer::Create("peso", TDataKind::Int));
    document->SetTileset(tileset.get());
    return document;
}

// The tile the tileset's fields edit, and the point of the canvas a click presses (inside it).
constexpr TPoint kTile{2, 1};

// The table's rows reach the window through the fixture.
class TypedValues : public test::TDocumentWindowTest {
public:
    using TDocumentWindowTest::Context;
    using TDocumentWindowTest::Document;
    using TDocumentWindowTest::Form;
    TTerrainPart& Terrains() const { return test::PartOf<TTerrainPart>(*Form); }
    TGameDataPart& GameData() const { return test::PartOf<TGameDataPart>(*Form); }
    TFontPart& Fonts() const { return test::PartOf<TFontPart>(*Form); }
    const TTileInfo* Tile() const { return Document->Tileset()->Tile(kTile.X, kTile.Y); }
    TRect Box() const { return Document->GetFrame(0).Data().Boxes()[0].Rect; }
    QSpinBox* FontSpin(const char* AName) const { return Fonts().FontSection()->findChild<QSpinBox*>(AName); }
    // The first number field of the tool options bar, and the option it edits.
    QSpinBox* OptionSpin() const { return Form->OptionsBar()->findChild<QSpinBox*>(); }
    int32_t OptionValue() const
    {
        for (const auto& option : Form->CanvasView()->GetTool()->GetOptions())
            if (option->Kind() == TToolOptionKind::Number) return option->Value();
        return -1;
    }
};

struct TField {
    const char* Name;
    std::function<std::unique_ptr<TSpriteDocument>()> Make;
    // Brings the field's panel to the state where the field edits something.
    std::function<void(TypedValues&)> Prepare;
    std::function<QWidget*(TypedValues&)> Field;
    // What is typed on each road, in the order of the roads, and what the document then holds.
    const char* Typed[4];
    std::function<double(TypedValues&)> Kept;
    // The control Tab reaches once the value is in (null: the one after the field).
    std::function<QWidget*(TypedValues&)> AfterTab;
    // What is typed and then dropped with Escape before each road.
    const char* Dropped = "9";
};

// The text a field shows.
QString FieldText(const QWidget* AField)
{
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(AField)) return box->text();
    return static_cast<const QLineEdit*>(AField)->text();
}

} // namespace

// Every number field of the panels and bars, on each road out of it: the value typed with the
// keyboard is in the document when the road's action takes place, and Tab goes to the control
// the value has just enabled (the frame count of a tile enables its durations). A value typed and
// dropped with Escape is gone: the field shows the document's value again, and no road applies
// the edit or makes an undo step of it.
TEST_F(TypedValues, ANumberTypedIsKeptOnEveryRoadOutOfItsFieldAndEscapeDropsIt)
{
    const auto selectTile = [](TypedValues& T) { T.Form->SetCurrentTile(kTile); };
    const auto selectBox = [](TypedValues& T) {
        T.Context->SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, 0));
    };
    // The first rows drop what their fields were seen to apply with real keys: a frame's
    // duration of 150 ms typed as 90, a layer's opacity of 40 % as 30, a tile's frame count of
    // 1 as 3.
    const TField fields[] = {
        {"frame duration", AnimationDocument, {}, [](TypedValues& T) -> QWidget* { return T.Form->findChild<QSpinBox*>("DurationSpin"); },
         {"250", "300", "350", "400"}, [](TypedValues& T) { return T.Document->GetFrame(0).Duration(); }, {}, "90"},
        {"layer opacity", AnimationDocument, {}, [](TypedValues& T) -> QWidget* { return test::PartOf<TLayersPart>(*T.Form).LayerOpacityControl(); },
         {"60", "20", "50", "70"},
         [](TypedValues& T) { return T.Document->GetLayer(T.Context->LayerIndex()).Opacity(); }, {}, "30"},
        {"tile frames", TilesetDocument, selectTile, [](TypedValues& T) -> QWidget* { return T.Terrains().FramesSpin(); },
         {"4", "5", "2", "4"}, [](TypedValues& T) { return T.Tile() ? T.Tile()->Frames : 1; },
         [](TypedValues& T) -> QWidget* { return T.Terrains().DurationsEdit(); }, "3"},
        {"iso level", AnimationDocument, {}, [](TypedValues& T) -> QWidget* { return test::PartOf<TIsometricPart>(*T.Form).IsoLevelSpin(); },
         {"3", "5", "7", "6"}, [](TypedValues& T) { return T.Context->IsoLevel(); }, {}},
        {"tool option", AnimationDocument, {}, [](TypedValues& T) -> QWidget* { return T.OptionSpin(); },
         {"3", "5", "7", "6"}, [](TypedValues& T) { return T.OptionValue(); }, {}},
        {"frame data x", AnimationDocument, selectBox, [](TypedValues& T) -> QWidget* { return T.GameData().DataX(); },
         {"4", "5", "7", "6"}, [](TypedValues& T) { return T.Box().Left; }, {}},
        {"frame data y", AnimationDocument, selectBox, [](TypedValues& T) -> QWidget* { return T.GameData().DataY(); },
         {"1", "2", "4", "5"}, [](TypedValues& T) { return T.Box().Top; }, {}},
        {"frame data width", AnimationDocument, selectBox, [](TypedValues& T) -> QWidget* { return T.GameData().DataW(); },
         {"7", "8", "9", "6"}, [](TypedValues& T) { return T.Box().Width(); }, {}, "3"},
        {"frame data height", AnimationDocument, selectBox, [](TypedValues& T) -> QWidget* { return T.GameData().DataH(); },
         {"1", "2", "3", "5"}, [](TypedValues& T) { return T.Box().Height(); }, {}},
        {"tile probability", TilesetDocument, selectTile, [](TypedValues& T) -> QWidget* { return T.Terrains().ProbSpin(); },
         {"3", "5", "7", "6"}, [](TypedValues& T) { return T.Tile() ? T.Tile()->Probability : 1.0; }, {}},
        {"tile durations",
         TilesetDocument,
         [](TypedValues& T) {
             T.Form->SetCurrentTile(kTile);
             T.Terrains().FramesSpin()->setValue(3);
         },
         [](TypedValues& T) -> QWidget* { return T.Terrains().DurationsEdit(); },
         {"250", "300", "350", "400"},
         [](TypedValues& T) { return T.Tile() && !T.Tile()->Durations.empty() ? T.Tile()->Durations[0] : 0; },
         {}, "90"},
        {"tile data value", TilesetDocument, selectTile, [](TypedValues& T) -> QWidget* { return T.Terrains().DataRows()->findChild<QLineEdit*>(); },
         {"12", "34", "56", "78"},
         [](TypedValues& T) { return T.Tile() && !T.Tile()->DataValue(0).empty() ? std::stod(T.Tile()->DataValue(0)) : 0.0; }, {}},
        {"font baseline", [] { return test::MakeFontDocument(); }, {}, [](TypedValues& T) -> QWidget* { return T.FontSpin("FontBaseline"); },
         {"3", "4", "2", "5"}, [](TypedValues& T) { return T.Document->Font()->Baseline(); }, {}, "1"},
        {"font line height", [] { return test::MakeFontDocument(); }, {}, [](TypedValues& T) -> QWidget* { return T.FontSpin("FontLineHeight"); },
         {"9", "11", "12", "10"}, [](TypedValues& T) { return T.Document->Font()->LineHeight(); }, {}, "13"},
        {"font spacing", [] { return test::MakeFontDocument(); }, {}, [](TypedValues& T) -> QWidget* { return T.FontSpin("FontSpacing"); },
         {"2", "3", "4", "5"}, [](TypedValues& T) { return T.Document->Font()->Spacing(); }, {}},
        {"font space width", [] { return test::MakeFontDocument(); }, {}, [](TypedValues& T) -> QWidget* { return T.FontSpin("FontSpaceWidth"); },
         {"2", "3", "5", "4"}, [](TypedValues& T) { return T.Document->Font()->SpaceWidth(); }, {}},
    };
    int32_t renames = 0;
    for (const TField& field : fields) {
        SCOPED_TRACE(field.Name);
        Start(field.Make());
        Form->SelectTool(Form->Registry()->Find(std::string(field.Name) == "tool option" ? "pencil" : "hand"));
        if (field.Prepare) field.Prepare(*this);
        QApplication::processEvents();
        const TPointF inside = Form->CanvasView()->DocToLocal(kTile.X * 4 + 1.5, kTile.Y * 4 + 1.5);
        const auto takeRoad = [&](TRoad ARoad) {
            switch (ARoad) {
            case TRoad::CanvasClick: test::RealClick(Form->CanvasView(), QPointF(inside.X, inside.Y).toPoint()); break;
            case TRoad::CommandKey: test::RealKey(Form.get(), Qt::Key_G, Qt::ControlModifier); break;
            case TRoad::Tab: test::RealKey(Form.get(), Qt::Key_Tab); break;
            case TRoad::F10:
                test::RealKey(Form.get(), Qt::Key_F10);
                EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "F10 opens a menu";
                // Escape closes the menu, and once more leaves the bar.
                for (int i = 0; i < 3 && (QApplication::activePopupWidget() || Form->MenuBar()->activeAction()); ++i)
                    test::RealKey(Form.get(), Qt::Key_Escape);
                ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
                break;
            }
        };
        for (const TRoad road : kRoads) {
            SCOPED_TRACE(RoadName(road));
            QWidget* control = field.Field(*this);
            ASSERT_NE(control, nullptr);
            Form->PanelColumn().PanelScroll()->ensureWidgetVisible(control);
            ASSERT_TRUE(control->isVisible() && control->isEnabled());
            const auto typeInto = [&](const QString& AText) {
                control->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), control);
                if (auto* box = qobject_cast<QAbstractSpinBox*>(control)) box->selectAll();
                else static_cast<QLineEdit*>(control)->selectAll();
                for (const QChar digit : AText)
                    test::RealKey(Form.get(), static_cast<Qt::Key>(Qt::Key_0 + digit.digitValue()), {}, QString(digit));
                ASSERT_EQ(FieldText(control), AText);
            };

            // Typed, dropped with Escape, then the road: nothing of the edit stays.
            {
                SCOPED_TRACE("after Escape");
                const double before = field.Kept(*this);
                const QString shown = FieldText(control);
                typeInto(field.Dropped);
                // A change elsewhere in the document refreshes the panels meanwhile: the text
                // being typed stays.
                Form->RunDocumentCommand([&] { TLayerOps(*Document, *Form->History()).RenameLayer(0, "L" + std::to_string(++renames)); });
                EXPECT_EQ(FieldText(control), QString(field.Dropped)) << "a refresh leaves the text being typed";
                const int32_t steps = test::UndoSteps(*Form->History());
                test::RealKey(Form.get(), Qt::Key_Escape);
                EXPECT_EQ(FieldText(control), shown) << "the field shows the document's value again";
                takeRoad(road);
                EXPECT_EQ(field.Kept(*this), before);
                EXPECT_EQ(FieldText(control), shown);
                // The pencil's click on the canvas paints, a step of its own.
                const bool roadEdits = road == TRoad::CanvasClick && std::string(field.Name) == "tool option";
                EXPECT_EQ(test::UndoSteps(*Form->History()), steps + (roadEdits ? 1 : 0)) << "no undo step offers the dropped value";
            }

            // Typed, then the road: the value counts.
            const QString typed = field.Typed[static_cast<int>(road)];
            typeInto(typed);
            takeRoad(road);
            double expected = typed.toDouble();
            if (control == test::PartOf<TLayersPart>(*Form).LayerOpacityControl())
                expected = LayerOpacityFromPercent(typed.toInt());
            EXPECT_EQ(field.Kept(*this), expected);
            if (road == TRoad::Tab && field.AfterTab) {
                EXPECT_EQ(QApplication::focusWidget(), field.AfterTab(*this));
            }
        }
        Form.reset();
    }
}

// A tile's frame count typed and then Tab, the question about the cells its frames cover answered
// with keys: the durations that Tab reaches have their text selected once the window has the
// keys again, so that what is typed next replaces it.
TEST_F(TypedValues, TheDurationsThatTabReachesAfterTheFramesQuestionAreTypedOver)
{
    Start(TilesetDocument());
    // The test map shows the cell right of the tile: three frames cover it, and the count asks.
    TTilesetOps(*Document, *Form->History()).Edit("map", [](TTileset& ATileset) {
        ATileset.Map().SetCell(0, 0, TMapCell::Create(kTile.X + 1, kTile.Y, 0));
    });
    Form->SelectTool(Form->Registry()->Find("hand"));
    Form->SetCurrentTile(kTile);
    QSpinBox* frames = Terrains().FramesSpin();
    QLineEdit* durations = Terrains().DurationsEdit();
    Form->PanelColumn().PanelScroll()->ensureWidgetVisible(frames);
    QApplication::processEvents();
    test::RealClick(frames, QPoint(10, frames->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), frames);
    test::RealKey(Form.get(), Qt::Key_A, Qt::ControlModifier);
    test::RealKey(Form.get(), Qt::Key_3, {}, "3");
    std::string question;
    test::WithModal(
        [&question](QDialog& ADialog) {
            auto* box = qobject_cast<QMessageBox*>(&ADialog);
            ASSERT_NE(box, nullptr);
            question = box->text().toStdString();
            // "No" is the preselected answer: the user who wants the frames moves to "Sì" and
            // presses Enter, as from a keyboard.
            test::RealKey(box, Qt::Key_Tab);
            test::RealKey(box, Qt::Key_Return);
        },
        [&] { test::RealKey(Form.get(), Qt::Key_Tab); });
    EXPECT_NE(question, "");
    ASSERT_NE(Tile(), nullptr);
    ASSERT_EQ(Tile()->Frames, 3);
    // Back in the window (a desktop gives it the keys again), the durations have them.
    if (!Form->isActiveWindow()) Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    ASSERT_EQ(QApplication::focusWidget(), durations);
    EXPECT_EQ(durations->selectedText(), "100, 100, 100");
    for (const Qt::Key key : {Qt::Key_2, Qt::Key_5, Qt::Key_0})
        test::RealKey(Form.get(), key, {}, QString(QChar(u'0' + (key - Qt::Key_0))));
    EXPECT_EQ(durations->text(), "250");
    test::RealKey(Form.get(), Qt::Key_Tab);
    EXPECT_EQ(Tile()->Durations, (std::vector<int32_t>{250, 250, 250}));
}

// The durations being typed stay while the tile panel shows the tile again for a change
// elsewhere; a change of the durations themselves shows them, and the text typed goes.
TEST_F(TypedValues, TheTilePanelLeavesTheDurationsBeingTypedUnlessTheTileChangesThem)
{
    Start(TilesetDocument());
    Form->SetCurrentTile(kTile);
    Terrains().FramesSpin()->setValue(3);
    QLineEdit* durations = Terrains().DurationsEdit();
    Form->PanelColumn().PanelScroll()->ensureWidgetVisible(durations);
    durations->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), durations);
    ASSERT_EQ(durations->selectedText(), "100, 100, 100");
    const auto type = [&](const char* AText) {
        for (const char* c = AText; *c; ++c) test::RealKey(Form.get(), static_cast<Qt::Key>(Qt::Key_0 + (*c - '0')), {}, QString(QChar(*c)));
    };
    type("25");
    TTilesetOps(*Document, *Form->History()).Edit("prova", [](TTileset& ATileset) { ATileset.EnsureTile(0, 0).Probability = 2; });
    EXPECT_EQ(durations->text(), "25");
    type("0");
    test::RealKey(Form.get(), Qt::Key_Return);
    EXPECT_EQ(Tile()->Durations, (std::vector<int32_t>{250, 250, 250}));
    EXPECT_EQ(durations->text(), "250, 250, 250");

    durations->setFocus(Qt::TabFocusReason);
    type("7");
    TTilesetOps(*Document, *Form->History()).Edit("prova", [](TTileset& ATileset) { ATileset.EnsureTile(kTile.X, kTile.Y).Durations = {50, 60, 70}; });
    EXPECT_EQ(durations->text(), "50, 60, 70");
    test::RealKey(Form.get(), Qt::Key_Tab);
    EXPECT_EQ(Tile()->Durations, (std::vector<int32_t>{50, 60, 70}));
}

// A panel that shows something else by itself (playback moves to the next frame, the tile panel
// follows the pointer over the canvas when no tile is chosen) drops what was typed for what it
// showed before, even where the new one holds the same value: no road out of the field applies
// it to the new one. Ctrl+Tab to another document counts it for the one it was typed for.
TEST_F(TypedValues, APanelThatShowsSomethingElseDropsWhatWasTypedForTheOneBefore)
{
    // Two frames of 150 ms each.
    const auto twinFrames = [] {
        auto document = AnimationDocument();
        document->GetFrame(1).SetDuration(150);
        return document;
    };
    const struct {
        const char* Name;
        std::function<std::unique_ptr<TSpriteDocument>()> Make;
        std::function<QWidget*(TypedValues&)> Field;
        // Shows something else in the field's panel, as the program does by itself.
        std::function<void(TypedValues&)> ShowOther;
        std::function<bool(TypedValues&)> Untouched;
    } cases[] = {
        {"frame duration", twinFrames, [](TypedValues& T) -> QWidget* { return T.Form->findChild<QSpinBox*>("DurationSpin"); },
         [](TypedValues& T) { T.Context->SetFrameIndex(1); },
         [](TypedValues& T) { return T.Document->GetFrame(0).Duration() == 150 && T.Document->GetFrame(1).Duration() == 150; }},
        {"tile probability", TilesetDocument, [](TypedValues& T) -> QWidget* { return T.Terrains().ProbSpin(); },
         [](TypedValues& T) {
             const TPointF other = T.Form->CanvasView()->DocToLocal(5 * 4 + 1.5, 1 * 4 + 1.5);
             test::RealMove(T.Form->CanvasView(), QPointF(other.X, other.Y).toPoint());
             ASSERT_EQ(T.Terrains().PanelTile(), (TPoint{5, 1}));
         },
         [](TypedValues& T) { return T.Document->Tileset()->Tile(kTile.X, kTile.Y) == nullptr && T.Document->Tileset()->Tile(5, 1) == nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start(c.Make());
        // Ctrl+Tab goes to another document: what was typed counts for this one, and the
        // panel shows the other one's value.
        if (std::string(c.Name) == "frame duration") {
            Form->OpenDocument(twinFrames(), "/x/a.quillmere");
            Form->OpenDocument(twinFrames(), "/x/b.quillmere");
            Document = Form->Document();
            QWidget* duration = c.Field(*this);
            duration->setFocus(Qt::TabFocusReason);
            test::RealKey(Form.get(), Qt::Key_4, {}, "4");
            test::RealKey(Form.get(), Qt::Key_Tab, Qt::ControlModifier);
            EXPECT_EQ(Document->GetFrame(0).Duration(), 4);
            ASSERT_NE(Form->Document(), Document);
            Document = Form->Document();
            EXPECT_EQ(Document->GetFrame(0).Duration(), 150);
            EXPECT_EQ(FieldText(duration), "150");
        }
        Form->SelectTool(Form->Registry()->Find("hand"));
        if (Document->IsTileset()) {
            const TPointF tile = Form->CanvasView()->DocToLocal(kTile.X * 4 + 1.5, kTile.Y * 4 + 1.5);
            test::RealMove(Form->CanvasView(), QPointF(tile.X, tile.Y).toPoint());
            ASSERT_EQ(Terrains().PanelTile(), kTile);
        }
        QWidget* field = c.Field(*this);
        Form->PanelColumn().PanelScroll()->ensureWidgetVisible(field);
        QApplication::processEvents();
        field->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), field);
        SelectFieldText(field);
        const QString shown = FieldText(field);
        test::RealKey(Form.get(), Qt::Key_7, {}, "7");
        ASSERT_EQ(FieldText(field), "7");
        c.ShowOther(*this);
        ASSERT_TRUE(field->isVisible() && field->hasFocus());
        EXPECT_EQ(FieldText(field), shown);
        test::RealKey(Form.get(), Qt::Key_Tab);
        EXPECT_TRUE(c.Untouched(*this));
        Form.reset();
    }
}

} // namespace qm
