// A number typed into a field of the window's panels and bars, with keys from a keyboard, counts
// before whatever the user does next: Tab to the next control, a click on the canvas (which
// leaves the keys where they are), a command's key.

#include "export/FontTestSupport.h"
#include "MainWindowTestUtils.h"
#include "support/RealInput.h"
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
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <string>

namespace qm {
namespace {

enum class TRoad { Tab, CanvasClick, CommandKey };

const char* RoadName(TRoad ARoad)
{
    switch (ARoad) {
    case TRoad::Tab: return "Tab";
    case TRoad::CanvasClick: return "a click on the canvas";
    case TRoad::CommandKey: return "a command's key (Ctrl+G)";
    }
    return "";
}

std::unique_ptr<TSpriteDocument> AnimationDocument()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 20, 12);
    document->Palette().Add(0xFF336699u, "");
    document->AddLayer("L2", -1);
    document->AddFrame(-1, 100);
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
    const char* Typed[3];
    std::function<double(TypedValues&)> Kept;
    // The control Tab reaches once the value is in (null: the one after the field).
    std::function<QWidget*(TypedValues&)> AfterTab;
};

} // namespace

// Every number field of the panels and bars, on each road out of it: the value typed with the
// keyboard is in the document when the road's action takes place, and Tab goes to the control
// the value has just enabled (the frame count of a tile enables its durations).
TEST_F(TypedValues, ANumberTypedIsKeptOnEveryRoadOutOfItsField)
{
    const auto selectTile = [](TypedValues& T) { T.Form->SetCurrentTile(kTile); };
    const auto selectBox = [](TypedValues& T) {
        T.Context->SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, 0));
    };
    const TField fields[] = {
        {"frame duration", AnimationDocument, {}, [](TypedValues& T) -> QWidget* { return T.Form->findChild<QSpinBox*>("DurationSpin"); },
         {"250", "300", "350"}, [](TypedValues& T) { return T.Document->GetFrame(0).Duration(); }, {}},
        {"layer opacity", AnimationDocument, {}, [](TypedValues& T) -> QWidget* { return test::PartOf<TLayersPart>(*T.Form).LayerOpacityControl(); },
         {"40", "60", "20"},
         [](TypedValues& T) { return T.Document->GetLayer(T.Context->LayerIndex()).Opacity(); }, {}},
        {"iso level", AnimationDocument, {}, [](TypedValues& T) -> QWidget* { return test::PartOf<TIsometricPart>(*T.Form).IsoLevelSpin(); },
         {"3", "5", "7"}, [](TypedValues& T) { return T.Context->IsoLevel(); }, {}},
        {"tool option", AnimationDocument, {}, [](TypedValues& T) -> QWidget* { return T.OptionSpin(); },
         {"3", "5", "7"}, [](TypedValues& T) { return T.OptionValue(); }, {}},
        {"frame data x", AnimationDocument, selectBox, [](TypedValues& T) -> QWidget* { return T.GameData().DataX(); },
         {"4", "5", "7"}, [](TypedValues& T) { return T.Box().Left; }, {}},
        {"frame data y", AnimationDocument, selectBox, [](TypedValues& T) -> QWidget* { return T.GameData().DataY(); },
         {"1", "2", "4"}, [](TypedValues& T) { return T.Box().Top; }, {}},
        {"frame data width", AnimationDocument, selectBox, [](TypedValues& T) -> QWidget* { return T.GameData().DataW(); },
         {"7", "8", "9"}, [](TypedValues& T) { return T.Box().Width(); }, {}},
        {"frame data height", AnimationDocument, selectBox, [](TypedValues& T) -> QWidget* { return T.GameData().DataH(); },
         {"1", "2", "3"}, [](TypedValues& T) { return T.Box().Height(); }, {}},
        {"tile probability", TilesetDocument, selectTile, [](TypedValues& T) -> QWidget* { return T.Terrains().ProbSpin(); },
         {"3", "5", "7"}, [](TypedValues& T) { return T.Tile() ? T.Tile()->Probability : 1.0; }, {}},
        {"tile frames", TilesetDocument, selectTile, [](TypedValues& T) -> QWidget* { return T.Terrains().FramesSpin(); },
         {"4", "5", "3"}, [](TypedValues& T) { return T.Tile() ? T.Tile()->Frames : 1; },
         [](TypedValues& T) -> QWidget* { return T.Terrains().DurationsEdit(); }},
        {"tile durations",
         TilesetDocument,
         [](TypedValues& T) {
             T.Form->SetCurrentTile(kTile);
             T.Terrains().FramesSpin()->setValue(3);
         },
         [](TypedValues& T) -> QWidget* { return T.Terrains().DurationsEdit(); },
         {"250", "300", "350"},
         [](TypedValues& T) { return T.Tile() && !T.Tile()->Durations.empty() ? T.Tile()->Durations[0] : 0; },
         {}},
        {"tile data value", TilesetDocument, selectTile, [](TypedValues& T) -> QWidget* { return T.Terrains().DataRows()->findChild<QLineEdit*>(); },
         {"12", "34", "56"},
         [](TypedValues& T) { return T.Tile() && !T.Tile()->DataValue(0).empty() ? std::stod(T.Tile()->DataValue(0)) : 0.0; }, {}},
        {"font baseline", [] { return test::MakeFontDocument(); }, {}, [](TypedValues& T) -> QWidget* { return T.FontSpin("FontBaseline"); },
         {"3", "4", "2"}, [](TypedValues& T) { return T.Document->Font()->Baseline(); }, {}},
        {"font line height", [] { return test::MakeFontDocument(); }, {}, [](TypedValues& T) -> QWidget* { return T.FontSpin("FontLineHeight"); },
         {"9", "11", "12"}, [](TypedValues& T) { return T.Document->Font()->LineHeight(); }, {}},
        {"font spacing", [] { return test::MakeFontDocument(); }, {}, [](TypedValues& T) -> QWidget* { return T.FontSpin("FontSpacing"); },
         {"2", "3", "4"}, [](TypedValues& T) { return T.Document->Font()->Spacing(); }, {}},
        {"font space width", [] { return test::MakeFontDocument(); }, {}, [](TypedValues& T) -> QWidget* { return T.FontSpin("FontSpaceWidth"); },
         {"2", "3", "5"}, [](TypedValues& T) { return T.Document->Font()->SpaceWidth(); }, {}},
    };
    for (const TField& field : fields) {
        SCOPED_TRACE(field.Name);
        Start(field.Make());
        Form->SelectTool(Form->Registry()->Find(std::string(field.Name) == "tool option" ? "pencil" : "hand"));
        if (field.Prepare) field.Prepare(*this);
        QApplication::processEvents();
        const TPointF inside = Form->CanvasView()->DocToLocal(kTile.X * 4 + 1.5, kTile.Y * 4 + 1.5);
        for (const TRoad road : {TRoad::Tab, TRoad::CanvasClick, TRoad::CommandKey}) {
            SCOPED_TRACE(RoadName(road));
            QWidget* control = field.Field(*this);
            ASSERT_NE(control, nullptr);
            Form->PanelColumn().PanelScroll()->ensureWidgetVisible(control);
            ASSERT_TRUE(control->isVisible() && control->isEnabled());
            control->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), control);
            if (auto* box = qobject_cast<QAbstractSpinBox*>(control)) box->selectAll();
            else static_cast<QLineEdit*>(control)->selectAll();
            const QString typed = field.Typed[static_cast<int>(road)];
            for (const QChar digit : typed)
                test::RealKey(Form.get(), static_cast<Qt::Key>(Qt::Key_0 + digit.digitValue()), {}, QString(digit));
            switch (road) {
            case TRoad::CanvasClick: test::RealClick(Form->CanvasView(), QPointF(inside.X, inside.Y).toPoint()); break;
            case TRoad::CommandKey: test::RealKey(Form.get(), Qt::Key_G, Qt::ControlModifier); break;
            case TRoad::Tab: test::RealKey(Form.get(), Qt::Key_Tab); break;
            }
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

} // namespace qm
