/*
 * Tests for the tileset side panels and the small tileset dialogs, run in Italian. Each panel
 * fixture builds a document through the view fixture and binds the panel to its theme, context and
 * document. The panel's press and edit callbacks are recorded in vectors, so the tests can check
 * which index each press reported. Panel rows are 26 px high, so a point's y picks its row. Each
 * dialog test answers the modal through WithModal as it opens, then checks which values were
 * written back on acceptance and which on refusal.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <vector>

#include "model/ULocalization.h"
#include "shell/ui/DialogTestUtils.h"
#include "tilemaps/ui/UFrameDataPanel.h"
#include "tilemaps/ui/UTerrainDialogs.h"
#include "tilemaps/ui/UTerrainPanel.h"
#include "tilemaps/ui/UTileDialogs.h"
#include "tools/UTilesetOps.h"
#include "views/ViewsTestUtils.h"

namespace qm {
namespace {

using test::WithModal;

// A tileset of 10 x 4 cells with one set of three terrains, bound to a terrain panel.
class TerrainPanelTest : public ::testing::Test {
protected:
    TerrainPanelTest() : F(1, 1, 4, 40, 16)
    {
        SetLanguage("it");
        F.Document->SetSheet(TSheetLayout::Create(4, 4, 10, 4, 0, 0));
        auto tileset = TTileset::Create();
        tileset->TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::CornersAndSides));
        for (const char* name : {"erba", "sabbia", "acqua"})
            tileset->TerrainSets()[0]->Terrains().push_back(TTerrain::Create(name, 2));
        F.Document->SetTileset(tileset.get());
        // Selects the only terrain set, so the panel lists its three terrains.
        F.Context.SetTerrainSet(0);
        // Only the width matters here: the panel sets its own height from its row count, 3 × 26 =
        // 78 here.
        Panel.resize(200, 26);
        Panel.SetTheme(F.Theme);
        Panel.SetContext(&F.Context);
        Panel.SetDocument(F.Document.get());
        // Records the index each edit request carries, so a test can tell that a single click asks
        // for no editor.
        Panel.OnEditTerrain = [this](TTerrainPanel&, int32_t ATerrain) { Edits.push_back(ATerrain); };
        Panel.show();
    }
    test::TViewFixture F;
    TTerrainPanel Panel;
    std::vector<int32_t> Edits;
};

TEST_F(TerrainPanelTest, RowsFollowTheSetAndPressesPickTheTerrain)
{
    EXPECT_EQ(Panel.height(), 78);
    // y = 77 is the last pixel of the third row (52 to 77), so terrain 2 is picked.
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(50, 77));
    EXPECT_EQ(F.Context.Terrain(), 2);
    // The right button also picks: y = 30 lies in the second row (26 to 51), giving terrain 1.
    QTest::mouseClick(&Panel, Qt::RightButton, {}, QPoint(50, 30));
    EXPECT_EQ(F.Context.Terrain(), 1);
    // The selected row is filled with the selection colour, the swatch with the slot's colour.
    const QImage picture = Panel.grab().toImage();
    // y = 29 lies inside the second row, the one the right click just selected; only the RGB bits
    // are compared.
    EXPECT_EQ(picture.pixel(100, 26 + 3) & 0xFFFFFF, F.Theme->GetTokens().Colors.SelectionBg & 0xFFFFFF);
    // (15, 13) falls on the first row's swatch; every terrain was created with slot 2, so its
    // colour is SlotColors[2].
    EXPECT_EQ(picture.pixel(15, 13) & 0xFFFFFF, SlotColors[2] & 0xFFFFFF);
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(50, 5));
    // Only the double click on row 0 asks for the editor; the single click before it just selects,
    // so one edit of terrain 0 is recorded.
    QTest::mouseDClick(&Panel, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_EQ(Edits, std::vector<int32_t>{0});

    // Deleting terrains shrinks the list through the document's Tileset change.
    THistory history(1 << 24);
    TTilesetOps ops(*F.Document, history);
    // Deleting from the last index down keeps each index in range while the list shrinks; starting
    // at 0 would move the later terrains down under the loop.
    for (int32_t i = 2; i >= 0; --i) ops.DeleteTerrain(0, i);
    // With no rows left the panel still keeps one row's height, 26 px.
    EXPECT_EQ(Panel.height(), 26);
    EXPECT_EQ(Panel.TerrainCount(), 0);
    F.Context.SetTerrain(-1);
    Edits.clear();
    // With no terrain selected and no rows, a double click where the first row was must ask for no
    // editor.
    QTest::mouseDClick(&Panel, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_TRUE(Edits.empty());
}

class FrameDataPanelTest : public ::testing::Test {
protected:
    FrameDataPanelTest() : F(3)
    {
        SetLanguage("it");
        TFrameDataTypes types;
        // The last argument is the colour slot: 0, 12 and 2, with 12 used below to check slots
        // beyond 7.
        types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 0));
        types.Add(TFrameDataType::Create("mano", TFrameDataKind::Point, 12));
        types.Add(TFrameDataType::Create("passo", TFrameDataKind::Event, 2));
        F.Document->SetFrameDataTypes(types);
        Panel.resize(240, 26);
        Panel.SetTheme(F.Theme);
        Panel.SetContext(&F.Context);
        Panel.SetDocument(F.Document.get());
        Panel.OnToggleEvent = [this](TFrameDataPanel&, int32_t AType) { Toggles.push_back(AType); };
        Panel.OnEditType = [this](TFrameDataPanel&, int32_t AType) { Edits.push_back(AType); };
        Panel.show();
    }
    test::TViewFixture F;
    TFrameDataPanel Panel;
    std::vector<int32_t> Toggles, Edits;
};

TEST_F(FrameDataPanelTest, PressesSelectAndToggleOnlyOnTheCheckBox)
{
    // Three types make three rows, 3 × 26 = 78.
    EXPECT_EQ(Panel.height(), 78);
    // y = 65 is the middle of the third row, the event type "passo".
    const int y = 2 * 26 + 13;
    // At x = 60, left of the check box, a press only selects the type and toggles nothing.
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(60, y));
    EXPECT_EQ(F.Context.FrameDataType(), 2);
    EXPECT_TRUE(Toggles.empty());
    const int boxLeft = static_cast<int>(Panel.ToggleRect(2).left());
    // A press 4 px left of the drawn box still toggles, so the box's hit area reaches past its
    // left edge.
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(boxLeft - 4, y));
    EXPECT_EQ(Toggles, std::vector<int32_t>{2});
    // A double click toggles once and then asks for the editor.
    Toggles.clear();
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(boxLeft + 5, y));
    QTest::mouseDClick(&Panel, Qt::LeftButton, {}, QPoint(boxLeft + 5, y));
    EXPECT_EQ(Toggles, std::vector<int32_t>{2});
    EXPECT_EQ(Edits, std::vector<int32_t>{2});
    // A slot beyond 7 is drawn in the last slot's colour.
    const QImage picture = Panel.grab().toImage();
    // Row 1 is "mano" with slot 12, drawn with SlotColors[7].
    EXPECT_EQ(picture.pixel(15, 26 + 13) & 0xFFFFFF, SlotColors[7] & 0xFFFFFF);

    // Another type makes one more row; a sheet carries no frame data.
    TFrameDataTypes types = F.Document->FrameDataTypes();
    types.Add(TFrameDataType::Create("piede", TFrameDataKind::Point, 1));
    F.Document->SetFrameDataTypes(types);
    // Four types make 4 × 26 = 104 px.
    EXPECT_EQ(Panel.height(), 104);
    F.Document->SetSheet(TSheetLayout::Create(4, 4, 2, 2, 0, 0));
    EXPECT_EQ(Panel.TypeCount(), 0);
    // With no types the panel falls back to one row's height, 26 px.
    EXPECT_EQ(Panel.height(), 26);
}

class TilesetDialogsTest : public test::TItalianUiTest {};

TEST_F(TilesetDialogsTest, TerrainDialogTrimsTheNameAndClampsTheColour)
{
    const IThemePtr theme = test::Theme();
    struct TCase {
        int32_t Color;
        int Preselected;
    };
    // Colours outside the slot range are clamped when the form opens: 9 preselects the last slot,
    // 7, and -3 preselects slot 0.
    for (const TCase c : {TCase{9, 7}, TCase{-3, 0}}) {
        std::unique_ptr<QDialog> form(CreateTerrainForm(nullptr, theme, "T", "x", c.Color));
        EXPECT_EQ(form->findChild<QComboBox*>("Color")->currentIndex(), c.Preselected);
    }
    std::string name = "vecchio";
    int32_t color = 4;
    bool ok = WithModal(
        [](QDialog& AForm) {
            // Leading and trailing spaces and the tab are trimmed from the name that is written
            // back.
            AForm.findChild<QLineEdit*>("Name")->setText("  prato \t");
            AForm.findChild<QComboBox*>("Color")->setCurrentIndex(5);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { return ShowTerrainDialog(nullptr, theme, "Nuovo terreno", name, color); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(name, "prato");
    EXPECT_EQ(color, 5);
    ok = WithModal(
        [](QDialog& AForm) {
            // A blank name refuses the dialog, so neither the name nor colour index 1 is written
            // back: both keep the previous run's values.
            AForm.findChild<QLineEdit*>("Name")->setText("   ");
            AForm.findChild<QComboBox*>("Color")->setCurrentIndex(1);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { return ShowTerrainDialog(nullptr, theme, "Nuovo terreno", name, color); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(name, "prato");
    EXPECT_EQ(color, 5);
}

TEST_F(TilesetDialogsTest, MapDialogsKeepTheirRangesAndTheUpdateFlag)
{
    const IThemePtr theme = test::Theme();
    int32_t scale = 3;
    bool update = false;
    const bool ok = WithModal(
        [](QDialog& AForm) {
            AForm.findChild<QCheckBox*>("Update")->setChecked(true);
            AForm.findChild<QSpinBox*>("Scale")->setValue(7);
            // Even when refused, the dialog writes back the Update flag, but not the scale of 7.
            AForm.reject();
        },
        [&] { return ShowMapPngDialog(nullptr, theme, scale, update); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(update);
    EXPECT_EQ(scale, 3);

    int32_t columns = 10, rows = 5;
    EXPECT_TRUE(WithModal(
        [](QDialog& AForm) {
            auto* spin = AForm.findChild<QSpinBox*>("Columns");
            spin->selectAll();
            // Typed digits may be cut by the spin box's range, so only the 1 to 256 range is
            // checked, not an exact value.
            QTest::keyClicks(spin, "300");
            // The rows box does not go below 1, so 0 comes back as 1.
            AForm.findChild<QSpinBox*>("Rows")->setValue(0);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { return ShowMapSizeDialog(nullptr, theme, columns, rows); }));
    EXPECT_GE(columns, 1);
    EXPECT_LE(columns, 256);
    EXPECT_EQ(rows, 1);

    int32_t depth = 20;
    // Accepting unchanged writes back 16 from a starting 20, so the depth box caps at 16.
    EXPECT_TRUE(WithModal([](QDialog& AForm) { QTest::keyClick(&AForm, Qt::Key_Return); },
                          [&] { return ShowSeamCheckDialog(nullptr, theme, depth); }));
    EXPECT_EQ(depth, 16);

    TTerrainMode mode = TTerrainMode::Sides;
    EXPECT_TRUE(WithModal(
        [](QDialog& AForm) {
            EXPECT_EQ(AForm.findChild<QComboBox*>("Mode")->currentText(), "Lati");
            // Index 0 shows the starting Sides as "Lati"; index 1 is Corners.
            AForm.findChild<QComboBox*>("Mode")->setCurrentIndex(1);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { return ShowTerrainSetModeDialog(nullptr, theme, "Modalità del terrain set", mode); }));
    EXPECT_EQ(mode, TTerrainMode::Corners);
}

TEST_F(TilesetDialogsTest, PhysicsAndDataLayersNeedANameAndKeepSingleBits)
{
    const IThemePtr theme = test::Theme();
    {
        std::unique_ptr<QDialog> form(CreatePhysicsLayerForm(nullptr, theme, TPhysicsLayer::Create("a", 0, 3)));
        // A layer of 0 shows as 1 in its box, while the mask shows 3.
        EXPECT_EQ(form->findChild<QSpinBox*>("Layer")->value(), 1);
        EXPECT_EQ(form->findChild<QSpinBox*>("Mask")->value(), 3);
    }
    TPhysicsLayer layer = TPhysicsLayer::Create(" Fisica 1 ", 8, 3);
    EXPECT_TRUE(WithModal([](QDialog& AForm) { QTest::keyClick(&AForm, Qt::Key_Return); },
                          [&] { return ShowPhysicsLayerDialog(nullptr, theme, layer); }));
    // Accepted unchanged, the name loses its outer spaces and the mask 3 comes back as 4, while
    // the layer 8 is kept.
    EXPECT_EQ(layer, TPhysicsLayer::Create("Fisica 1", 8, 4));
    EXPECT_FALSE(WithModal(
        [](QDialog& AForm) {
            // A blank name refuses the dialog and leaves the layer untouched.
            AForm.findChild<QLineEdit*>("Name")->setText("  ");
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { return ShowPhysicsLayerDialog(nullptr, theme, layer); }));
    EXPECT_EQ(layer.Name, "Fisica 1");

    TDataLayer data = TDataLayer::Create("Dato 1", TDataKind::Int);
    EXPECT_TRUE(WithModal(
        [](QDialog& AForm) {
            EXPECT_EQ(AForm.findChild<QComboBox*>("Kind")->currentText(), "Intero");
            // Index 2 of the kind box is Float, and Int is shown as "Intero".
            AForm.findChild<QComboBox*>("Kind")->setCurrentIndex(2);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { return ShowDataLayerDialog(nullptr, theme, data); }));
    EXPECT_EQ(data, TDataLayer::Create("Dato 1", TDataKind::Float));
    EXPECT_FALSE(WithModal(
        [](QDialog& AForm) {
            // An empty name refuses the dialog, so kind index 3 is never written back.
            AForm.findChild<QLineEdit*>("Name")->setText("");
            AForm.findChild<QComboBox*>("Kind")->setCurrentIndex(3);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { return ShowDataLayerDialog(nullptr, theme, data); }));
    EXPECT_EQ(data.Kind, TDataKind::Float);
}

TEST_F(TilesetDialogsTest, TileCommandDialogsWriteBackTheirChoices)
{
    const IThemePtr theme = test::Theme();
    // The collisions dialog starts on the last layer for an index beyond the list.
    int32_t layerIndex = 5;
    bool all = true;
    EXPECT_TRUE(WithModal(
        [](QDialog& AForm) {
            EXPECT_EQ(AForm.findChild<QComboBox*>("Layer")->currentIndex(), 1);
            // With all = true the tile choice starts at index 1; choosing index 0 writes back
            // false.
            EXPECT_EQ(AForm.findChild<QComboBox*>("Tiles")->currentIndex(), 1);
            AForm.findChild<QComboBox*>("Tiles")->setCurrentIndex(0);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { return ShowCollisionsDialog(nullptr, theme, {"a", "b"}, layerIndex, all); }));
    EXPECT_EQ(layerIndex, 1);
    EXPECT_FALSE(all);

    TPoint source{1, 0}, target{2, 0};
    int32_t transform = 0;
    EXPECT_TRUE(WithModal(
        [](QDialog& AForm) {
            EXPECT_EQ(AForm.findChild<QComboBox*>("Transform")->count(), 5);
            // The target boxes are zero-based within the 10 × 4 tileset passed in, so their maxima
            // are 9 and 3.
            EXPECT_EQ(AForm.findChild<QSpinBox*>("ToColumn")->maximum(), 9);
            EXPECT_EQ(AForm.findChild<QSpinBox*>("ToRow")->maximum(), 3);
            AForm.findChild<QSpinBox*>("ToRow")->setValue(3);
            AForm.findChild<QComboBox*>("Transform")->setCurrentIndex(4);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { return ShowTransformedCopyDialog(nullptr, theme, 10, 4, false, source, target, transform); }));
    EXPECT_EQ(target, (TPoint{2, 3}));
    // Only the target is edited; the source point comes back unchanged.
    EXPECT_EQ(source, (TPoint{1, 0}));
    EXPECT_EQ(transform, 4);

    bool replace = false;
    EXPECT_FALSE(WithModal(
        [](QDialog& AForm) {
            AForm.findChild<QCheckBox*>("Replace")->setChecked(true);
            // A refused dialog writes back nothing: the ticked Replace box leaves replace false,
            // unlike the map PNG dialog's Update flag.
            AForm.reject();
        },
        [&] { return ShowGenerateTilesDialog(nullptr, theme, replace); }));
    EXPECT_FALSE(replace);

    TLevelImportOptions options;
    EXPECT_TRUE(WithModal(
        [](QDialog& AForm) {
            AForm.findChild<QSpinBox*>("TileWidth")->setValue(24);
            // The offset box stops at 255, so 300 comes back as 255.
            AForm.findChild<QSpinBox*>("OffsetY")->setValue(300);
            AForm.findChild<QCheckBox*>("Transforms")->setChecked(false);
            AForm.findChild<QComboBox*>("Colors")->setCurrentIndex(1);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { return ShowLevelImportDialog(nullptr, theme, options); }));
    EXPECT_EQ(options.TileWidth, 24);
    // The untouched tile height keeps its default, 16.
    EXPECT_EQ(options.TileHeight, 16);
    EXPECT_EQ(options.OffsetY, 255);
    EXPECT_FALSE(options.Transforms);
    // Colours index 1 sets UseCurrentPalette.
    EXPECT_TRUE(options.UseCurrentPalette);
}

} // namespace
} // namespace qm
