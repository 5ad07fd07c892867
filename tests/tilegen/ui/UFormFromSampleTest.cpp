#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <fstream>

#include "algorithms/UPngWriter.h"
#include "export/UTileMapRender.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/ui/DialogTestUtils.h"
#include "tilegen/SampleTestSupport.h"
#include "tilegen/ui/UFormFromSample.h"

namespace qm {
namespace {

using namespace qm::test;

constexpr TAlphaColor kPicked = 0xFF203040;

TFromSampleServices Services(int* APicks = nullptr)
{
    TFromSampleServices services;
    services.RenderMap = [](const TSpriteDocument& ADocument) { return RenderTileMap(ADocument); };
    // The colour dialog answers with one colour, as a user who picks it.
    services.PickColor = [APicks](QWidget*, const std::string&, TAlphaColor& AColor) {
        if (APicks) ++*APicks;
        AColor = kPicked;
        return true;
    };
    return services;
}

void WritePng(const std::filesystem::path& AFile, const TRgbaImage& APicture)
{
    std::ofstream out(AFile, std::ios::binary);
    WritePngRgba(out, APicture.Width, APicture.Height, APicture.Pixels);
}

// The dialog has shown the preview of its current settings.
void WaitForPreview(TFormFromSample& ADialog)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ADialog.PreviewPending(); }, 60000));
}

template <typename T>
T* Child(QDialog& ADialog, const char* AName)
{
    T* child = ADialog.findChild<T*>(AName);
    EXPECT_NE(child, nullptr) << AName;
    return child;
}

void ExpectSameDocument(const TSpriteDocument& AActual, const TSpriteDocument& AExpected)
{
    EXPECT_TRUE(AActual.Cel(0, 0).SameAs(&AExpected.Cel(0, 0))) << "sheet pixels";
    ASSERT_EQ(AActual.Palette().Count(), AExpected.Palette().Count());
    for (int32_t i = 1; i <= AExpected.Palette().Count(); ++i)
        EXPECT_EQ(AActual.Palette().GetColor(i), AExpected.Palette().GetColor(i)) << i;
    ASSERT_NE(AActual.Tileset(), nullptr);
    // Cells of the map, tiles with their terrain bits, the terrain set.
    EXPECT_TRUE(AActual.Tileset()->SameAs(AExpected.Tileset()));
    EXPECT_EQ(AActual.Sheet().Columns, AExpected.Sheet().Columns);
    EXPECT_EQ(AActual.Sheet().Rows, AExpected.Sheet().Rows);
}

// The defaults, with the sample taken pixel for pixel.
TSampleTilesetOptions AsItStands()
{
    TSampleTilesetOptions options = TSampleTilesetOptions::Default();
    options.Clean.Pitch = 1;
    options.Clean.TrimFrame = false;
    return options;
}

class FromSampleDialog : public TItalianUiTest {
protected:
    void SetUp() override
    {
        TItalianUiTest::SetUp();
        Folder = MakeTestFolder("qm-fromsample");
        First = (Folder / "island.png").string();
        WritePng(First, IslandSamplePicture());
    }
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    }
    std::filesystem::path Folder;
    std::string First;
};

// Settings changed before the first preview arrives keep the user's values; the fit to the
// sample still reaches every control the user left as it was. The changes come before any event
// is handled, so before the first preview can be delivered.
TEST_F(FromSampleDialog, TheFitToTheSampleReachesTheUntouchedControlsWhenItArrivesLate)
{
    {
        TFormFromSample dialog(nullptr, Theme(), First, AsItStands(), Services());
        dialog.show();
        TypeValue(Child<QSpinBox>(dialog, "Seed"), 4242);
        WaitForPreview(dialog);
        EXPECT_EQ(Child<QComboBox>(dialog, "Kind")->currentIndex(), 1) << "island, as the sample shows";
        EXPECT_EQ(Child<QComboBox>(dialog, "Edges")->currentIndex(), 0) << "edges cut from the sample";
        EXPECT_EQ(Child<QSpinBox>(dialog, "Seed")->value(), 4242);
        EXPECT_EQ(dialog.Options().Seed, 4242u);
        EXPECT_EQ(dialog.Options().Kind, TSampleKind::Island);
    }
    TFormFromSample dialog(nullptr, Theme(), First, AsItStands(), Services());
    dialog.show();
    // What the fit would set itself: the user's choice holds.
    ChooseItem(Child<QComboBox>(dialog, "Kind"), 2);
    WaitForPreview(dialog);
    EXPECT_EQ(Child<QComboBox>(dialog, "Kind")->currentIndex(), 2);
    EXPECT_EQ(dialog.Options().Kind, TSampleKind::Hole);
}

TEST_F(FromSampleDialog, SettingsChangedByTheUserMakeTheGeneratorsTileset)
{
    int picks = 0;
    const TSampleTilesetOptions start = AsItStands();
    TFormFromSample dialog(nullptr, Theme(), First, start, Services(&picks));
    // The sample is read and the first preview made on the preview thread: the window is there
    // at once and says so.
    EXPECT_EQ(dialog.PreviewsShown(), 0);
    EXPECT_EQ(dialog.InfoText(), "Lettura del campione…");
    dialog.show();
    WaitForPreview(dialog);
    // The first preview fitted the options to the sample: an island with edges cut from it.
    EXPECT_EQ(Child<QComboBox>(dialog, "Kind")->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>(dialog, "Edges")->currentIndex(), 0);
    EXPECT_TRUE(Child<QComboBox>(dialog, "Edges")->isEnabled());
    EXPECT_FALSE(Child<QSpinBox>(dialog, "Roughness")->isEnabled());
    EXPECT_NE(dialog.InfoText().find("letto come: Isola."), std::string::npos) << dialog.InfoText();
    EXPECT_NE(dialog.InfoText().find("Tileset: 12 × "), std::string::npos) << dialog.InfoText();
    EXPECT_FALSE(dialog.PictureSize().isEmpty());

    // Generated edges open the edge column; then the user changes settings of both columns.
    ChooseItem(Child<QComboBox>(dialog, "Edges"), 1);
    EXPECT_TRUE(Child<QSpinBox>(dialog, "Roughness")->isEnabled());
    TypeValue(Child<QSpinBox>(dialog, "TileSize"), 17);  // an odd side is used as 16
    TypeValue(Child<QSpinBox>(dialog, "Seed"), 4242);
    TypeValue(Child<QSpinBox>(dialog, "Variants"), 1);
    TypeValue(Child<QSpinBox>(dialog, "Outline"), 1);
    ChooseItem(Child<QComboBox>(dialog, "Light"), 2);
    ChooseItem(Child<QComboBox>(dialog, "Outside"), 2);
    auto* outsideButton = Child<QPushButton>(dialog, "OutsideColor");
    ASSERT_TRUE(outsideButton->isEnabled());
    QTest::mouseClick(outsideButton, Qt::LeftButton);
    auto* automatic = Child<QCheckBox>(dialog, "OutlineAuto");
    ASSERT_TRUE(automatic->isChecked());
    EXPECT_FALSE(Child<QPushButton>(dialog, "OutlineColor")->isEnabled());
    QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(8, automatic->height() / 2));
    EXPECT_FALSE(automatic->isChecked());
    EXPECT_TRUE(Child<QPushButton>(dialog, "OutlineColor")->isEnabled());
    auto* name = Child<QLineEdit>(dialog, "TerrainName");
    name->setFocus();
    QTest::keyClicks(name, "  Prato ");
    // "Personalizzato" keeps the values; four zeros read as "Dritto".
    TypeValue(Child<QSpinBox>(dialog, "Roughness"), 0);
    TypeValue(Child<QSpinBox>(dialog, "Roundness"), 0);
    TypeValue(Child<QSpinBox>(dialog, "Fringe"), 0);
    TypeValue(Child<QSpinBox>(dialog, "Wear"), 0);
    EXPECT_EQ(Child<QComboBox>(dialog, "Shape")->currentIndex(), 0);
    WaitForPreview(dialog);

    const TSampleTilesetOptions options = dialog.Options();
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(options.TileSize, 16);
    EXPECT_EQ(options.Seed, 4242u);
    EXPECT_EQ(options.Variants, 1);
    EXPECT_EQ(options.Edges, TSampleEdgeMode::Generated);
    EXPECT_EQ(options.Outside, TSampleOutsideMode::Color);
    EXPECT_EQ(options.OutsideColor, kPicked);
    EXPECT_EQ(options.Edge.OutlineColor, 0xFF141414u);
    EXPECT_EQ(options.Edge.Light, TLightDirection::East);
    EXPECT_EQ(options.TerrainName, "Prato");
    EXPECT_EQ(options.Edge.Roughness + options.Edge.Roundness + options.Edge.Fringe + options.Edge.Wear, 0);

    // "Crea" with the mouse, then the document the owner asks for.
    QTest::mouseClick(ButtonNamed(dialog, "Crea"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    std::string error;
    const auto document = dialog.BuildDocument(error);
    ASSERT_TRUE(document) << error;

    std::string expectedError;
    const auto analysis = TSampleAnalysis::Create(IslandSamplePicture(), options.Clean);
    const auto expected = GenerateSampleTileset(*analysis, nullptr, options, expectedError);
    ASSERT_TRUE(expected) << expectedError;
    ExpectSameDocument(*document, *expected);
    EXPECT_EQ(document->Tileset()->TerrainSets().at(0)->Terrains().at(0).Name, "Prato");
    EXPECT_GE(document->Palette().IndexOf(kPicked), 1);
}

TEST_F(FromSampleDialog, SecondSampleChosenInItsFileDialog)
{
    const std::string second = (Folder / "sand.png").string();
    TRgbaImage sand = IslandSamplePicture(32);
    for (TAlphaColor& c : sand.Pixels) c = (c & 0xFF00FF00u) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16);  // red and blue swapped
    WritePng(second, sand);
    const std::string notPng = (Folder / "notes.png").string();
    std::ofstream(notPng) << "plain text";

    const TSampleTilesetOptions start = AsItStands();
    TFormFromSample dialog(nullptr, Theme(), First, start, Services());
    dialog.show();
    WaitForPreview(dialog);
    auto* clear = Child<QPushButton>(dialog, "ClearSecond");
    EXPECT_FALSE(clear->isEnabled());

    // A file that is no picture: its message in the info text, nothing else changes.
    WithModal([&](QDialog& AFiles) { AnswerFileDialog(AFiles, notPng); },
              [&] { QTest::mouseClick(Child<QPushButton>(dialog, "SecondSample"), Qt::LeftButton); return 0; });
    EXPECT_EQ(dialog.InfoText(), "Il file non è un PNG");
    EXPECT_FALSE(dialog.Workbench().HasSecond());

    WithModal([&](QDialog& AFiles) { AnswerFileDialog(AFiles, second); },
              [&] { QTest::mouseClick(Child<QPushButton>(dialog, "SecondSample"), Qt::LeftButton); return 0; });
    EXPECT_EQ(Child<QLabel>(dialog, "SecondLabel")->text(), "Secondo campione: sand.png");
    EXPECT_TRUE(clear->isEnabled());
    ChooseItem(Child<QComboBox>(dialog, "Edges"), 1);
    WaitForPreview(dialog);
    const int32_t runs = dialog.Workbench().AnalysisRuns();
    EXPECT_GE(runs, 2);

    TypeKey(dialog, Qt::Key_Return);  // Enter presses "Crea"
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TSampleTilesetOptions options = dialog.Options();
    std::string error;
    const auto document = dialog.BuildDocument(error);
    ASSERT_TRUE(document) << error;
    const auto a = TSampleAnalysis::Create(IslandSamplePicture(), options.Clean);
    const auto b = TSampleAnalysis::Create(sand, options.Clean);
    const auto expected = GenerateSampleTileset(*a, b.get(), options, error);
    ASSERT_TRUE(expected) << error;
    ExpectSameDocument(*document, *expected);
    // The second sample's colours are in the palette.
    EXPECT_GE(document->Palette().IndexOf(sand.Pixels[0] | 0xFF000000u), 1);
}

TEST_F(FromSampleDialog, NewerSettingWinsAndPreviewZoomsAndPans)
{
    const TSampleTilesetOptions start = AsItStands();
    TFormFromSample dialog(nullptr, Theme(), First, start, Services());
    dialog.show();
    WaitForPreview(dialog);
    EXPECT_EQ(dialog.PreviewZoom(), 1);
    EXPECT_EQ(Child<QLabel>(dialog, "ZoomLabel")->text(), "100%");
    const int32_t analyses = dialog.Workbench().AnalysisRuns();

    // The atlas is asked for, and the cleaned sample right after it: the later request is what
    // stays on screen, whichever preview finishes first.
    auto* view = Child<QComboBox>(dialog, "View");
    const int32_t shown = dialog.PreviewsShown();
    const uint64_t finished = dialog.PreviewJobsFinished();
    ChooseItem(view, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.PreviewScheduled(); }, 5000));
    // The atlas is ready and on its way to the window when the user asks for the cleaned sample.
    for (int i = 0; i < 6000 && dialog.PreviewJobsFinished() == finished; ++i) QThread::msleep(5);
    ASSERT_GT(dialog.PreviewJobsFinished(), finished);
    ChooseItem(view, 2);
    WaitForPreview(dialog);
    EXPECT_EQ(dialog.PreviewsShown(), shown + 1);
    EXPECT_EQ(dialog.PictureSize(), QSize(48, 48));
    EXPECT_EQ(dialog.Workbench().AnalysisRuns(), analyses);  // no clean-up option changed
    // The cleaned sample is fitted to the box.
    QWidget* box = dialog.PreviewBox();
    const double scale = std::max(1.0, box->devicePixelRatioF());
    const int32_t fit = SamplePreviewFitZoom(48, 48, box->width(), box->height(), scale);
    EXPECT_EQ(dialog.PreviewZoom(), fit);

    ChooseItem(view, 1);
    WaitForPreview(dialog);
    const QSize atlas = dialog.PictureSize();
    EXPECT_EQ(atlas.width() % 12, 0);
    EXPECT_EQ(dialog.PreviewZoom(), SamplePreviewFitZoom(atlas.width(), atlas.height(), box->width(), box->height(), scale));

    // The wheel over a point zooms in around it: the picture pixel under the mouse stays.
    dialog.SetPreviewZoom(4);
    EXPECT_EQ(Child<QLabel>(dialog, "ZoomLabel")->text(), "400%");
    const QPointF at(120, 70);
    const QPointF before = dialog.PreviewPan() + at * scale / dialog.PreviewZoom();
    QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(box, &wheel);
    ASSERT_EQ(dialog.PreviewZoom(), 5);
    const QPointF after = dialog.PreviewPan() + at * scale / dialog.PreviewZoom();
    EXPECT_NEAR(after.x(), before.x(), 0.5);
    EXPECT_NEAR(after.y(), before.y(), 0.5);

    // Drags far to the left and up stop at the picture's right and bottom edges.
    for (int i = 0; i < 4; ++i) QApplication::sendEvent(box, &wheel);
    ASSERT_EQ(dialog.PreviewZoom(), 9);
    for (int i = 0; i < 12; ++i) {
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(box->width() - 1, box->height() - 1));
        QTest::mouseMove(box, QPoint(0, 0));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(0, 0));
    }
    const double maxX = std::max(0.0, atlas.width() - box->width() * scale / dialog.PreviewZoom());
    const double maxY = std::max(0.0, atlas.height() - box->height() * scale / dialog.PreviewZoom());
    EXPECT_NEAR(dialog.PreviewPan().x(), std::round(maxX), 0.5);
    EXPECT_NEAR(dialog.PreviewPan().y(), std::round(maxY), 0.5);
    QTest::mouseClick(Child<QPushButton>(dialog, "ZoomOut"), Qt::LeftButton);
    EXPECT_EQ(dialog.PreviewZoom(), 8);

    // Back on the test map the zoom is 100 % again.
    ChooseItem(view, 0);
    WaitForPreview(dialog);
    EXPECT_EQ(dialog.PreviewZoom(), 1);
    EXPECT_FALSE(Child<QPushButton>(dialog, "ZoomOut")->isEnabled());
}

TEST_F(FromSampleDialog, KindsAndARefusedGeneration)
{
    const TSampleTilesetOptions start = AsItStands();
    TFormFromSample dialog(nullptr, Theme(), First, start, Services());
    dialog.show();
    WaitForPreview(dialog);
    // A wall takes the side template, generated edges, and caps and plinths.
    ChooseItem(Child<QComboBox>(dialog, "Kind"), 4);
    EXPECT_EQ(Child<QComboBox>(dialog, "Template")->currentIndex(), 2);
    EXPECT_EQ(Child<QComboBox>(dialog, "Edges")->currentIndex(), 1);
    EXPECT_FALSE(Child<QComboBox>(dialog, "Edges")->isEnabled());
    EXPECT_TRUE(Child<QSpinBox>(dialog, "Cap")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(dialog, "Shape")->isEnabled());
    // A hole the sample does not show: the generator's refusal in the info text, no picture.
    ChooseItem(Child<QComboBox>(dialog, "Kind"), 2);
    EXPECT_EQ(Child<QComboBox>(dialog, "Edges")->currentIndex(), 0);
    WaitForPreview(dialog);
    EXPECT_NE(dialog.InfoText().find("Il campione non mostra questo tipo: scegline un altro."), std::string::npos);
    EXPECT_TRUE(dialog.PictureSize().isEmpty());

    // Back to a kind it shows: the refusal is gone.
    ChooseItem(Child<QComboBox>(dialog, "Kind"), 0);
    WaitForPreview(dialog);
    EXPECT_EQ(dialog.InfoText().find("Il campione non mostra"), std::string::npos);
    EXPECT_FALSE(dialog.PictureSize().isEmpty());
}

TEST_F(FromSampleDialog, UnreadableSamplesRaiseBeforeTheDialogExists)
{
    const std::string text = (Folder / "text.png").string();
    std::ofstream(text) << "not a picture";
    EXPECT_THROW(TFormFromSample(nullptr, Theme(), text, TSampleTilesetOptions::Default(), Services()), ESpriteError);
    EXPECT_ANY_THROW(TFormFromSample(nullptr, Theme(), (Folder / "none.png").string(), TSampleTilesetOptions::Default(),
                                     Services()));
}

} // namespace
} // namespace qm
