/*
 * Exercises the operation dialogs for outline, nine-slice, rotations, array, canvas size,
 * reference image, directions and onion skin. Each form is built directly from a theme and either
 * a document or an options value. Tests check the window title, size and the geometry of named
 * children. They then drive combos, spin boxes and check boxes through the shared utilities and
 * read the results back through the form's getters, such as GetOptions, Settings or Image. Several
 * forms also hold a preview or result image, which the tests render or sample to check the
 * computed pixels.
 */
#include "operations/ui/UFormArray.h"

#include "files/UProjectFile.h"
#include "operations/ui/UFormCanvasSize.h"
#include "operations/ui/UFormNineSlice.h"
#include "operations/ui/UFormOnionSettings.h"
#include "operations/ui/UFormOutline.h"
#include "operations/ui/UFormRotations.h"
#include "operations/ui/OpsUiTestUtils.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace qm;
using namespace qm::test;

namespace {

class OutlineDialog : public TItalianUiTest {};
class NineSliceDialog : public TItalianUiTest {};
class RotationsDialog : public TItalianUiTest {};
class ArrayDialog : public TItalianUiTest {};
class CanvasDialogs : public TItalianUiTest {};

// Returns the first push button flagged as default, or null when there is none, so a test can
// compare it with a button found by its caption.
QPushButton* DefaultButton(QDialog& AForm)
{
    for (auto* button : AForm.findChildren<QPushButton*>())
        if (button->isDefault()) return button;
    return nullptr;
}

} // namespace

TEST_F(OutlineDialog, OptionsPassThroughAndFramesFollowTheDocument)
{
    TOutlineOptions given;
    given.Color = 7;
    given.LayerName = "Bordo";
    given.Diagonals = true;
    given.Source = TOutlineSource::VisibleLayers;
    // Diagonals set to true selects neighbour index 1, and TOutlineFrames::All selects frame index
    // 2. The last argument decides whether the frame choice is enabled.
    TFormOutline form(nullptr, Theme(), given, TOutlineFrames::All, true);
    EXPECT_EQ(form.windowTitle(), "Contorno");
    EXPECT_EQ(form.width(), 480);
    auto* placement = Child<QComboBox>(form, "Placement");
    EXPECT_EQ(placement->x(), 166);
    EXPECT_EQ(placement->itemText(1), "Dentro, sul bordo del contenuto");
    EXPECT_EQ(Child<QComboBox>(form, "Neighbours")->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>(form, "Frames")->currentIndex(), 2);
    EXPECT_EQ(ButtonNamed(form, "Disegna"), DefaultButton(form));

    // Color and LayerName have no field on this form, so GetOptions hands them back unchanged from
    // the given options. Source also keeps VisibleLayers.
    Choose(placement, 1);
    Choose(Child<QComboBox>(form, "Neighbours"), 0);
    Choose(Child<QComboBox>(form, "Target"), 1);
    Choose(Child<QComboBox>(form, "Frames"), 1);
    const TOutlineOptions options = form.GetOptions();
    EXPECT_EQ(options.Placement, TOutlinePlacement::Inside);
    EXPECT_FALSE(options.Diagonals);
    EXPECT_EQ(options.Source, TOutlineSource::VisibleLayers);
    EXPECT_EQ(options.Target, TOutlineTarget::NewLayer);
    EXPECT_EQ(options.Color, 7);
    EXPECT_EQ(options.LayerName, "Bordo");
    EXPECT_EQ(form.GetFrames(), TOutlineFrames::Selected);

    // With false as the last argument, the Frames combo is disabled.
    TFormOutline still(nullptr, Theme(), TOutlineOptions::Default(), TOutlineFrames::Current, false);
    EXPECT_FALSE(Child<QComboBox>(still, "Frames")->isEnabled());
}

TEST_F(NineSliceDialog, FieldsClampAndPreviewRenders)
{
    TRgbaImage picture(12, 6);
    // Each first-row pixel carries its x in the blue channel, so the blue values sampled below
    // name the source column.
    for (int x = 0; x < 12; ++x) picture.Pixels[static_cast<size_t>(x)] = 0xFF000000u | static_cast<TAlphaColor>(x);
    TNineSlice slice = TNineSlice::Create(3, 20, 1, 4, 1);
    slice.Horizontal = TNineSliceMode::Tile;
    TFormNineSlice form(nullptr, Theme(), picture, slice);
    EXPECT_EQ(form.windowTitle(), "Anteprima nine-slice");
    EXPECT_EQ(form.size(), QSize(760, 480));
    auto* left = Child<QSpinBox>(form, "Left");
    EXPECT_EQ(left->geometry(), QRect(146, 16, 110, 24));
    // For a 12 pixel wide picture the Left range ends at 11, and the field holds that limit while
    // Right shows 0.
    EXPECT_EQ(left->maximum(), 11);
    EXPECT_EQ(left->value(), 11);
    EXPECT_EQ(Child<QSpinBox>(form, "Right")->value(), 0);
    // The test size starts at 36 × 16, and the rendered bitmap matches it.
    EXPECT_EQ(Child<QSpinBox>(form, "TestWidth")->value(), 36);
    EXPECT_EQ(Child<QSpinBox>(form, "TestHeight")->value(), 16);
    EXPECT_EQ(Child<QComboBox>(form, "Zoom")->itemText(0), "Adatta alla finestra");
    EXPECT_EQ(Child<QComboBox>(form, "Zoom")->itemText(6), "8×");
    EXPECT_EQ(Child<QWidget>(form, "Preview")->geometry(), QRect(312, 16, 760 - 328, 480 - 72));
    EXPECT_EQ(ButtonNamed(form, "Applica")->geometry(), QRect(760 - 112, 480 - 44, 96, 28));
    EXPECT_EQ(form.Bitmap().size(), QSize(36, 16));

    // With borders 4 and 4 at width 22, columns 0 to 3 and 18 to 21 copy the borders. The 14
    // middle columns, 4 to 17, cycle through source columns 4 to 7: x 8 gives (8 − 4) mod 4 = 0,
    // source 4; x 17 gives 13 mod 4 = 1, source 5; x 21 is the last border column, source 11.
    TypeValue(left, 4);
    TypeValue(Child<QSpinBox>(form, "Right"), 4);
    TypeValue(Child<QSpinBox>(form, "TestWidth"), 22);
    const TNineSlice edited = form.GetSlice();
    EXPECT_EQ(edited.Cell, 3);
    EXPECT_EQ(edited.Left, 4);
    EXPECT_EQ(edited.Horizontal, TNineSliceMode::Tile);
    ASSERT_EQ(form.Bitmap().width(), 22);
    // Tile: the middle repeats 4, 5, 6, 7 and the last repeat is cut.
    EXPECT_EQ(qBlue(form.Bitmap().pixel(8, 0)), 4);
    EXPECT_EQ(qBlue(form.Bitmap().pixel(17, 0)), 5);
    EXPECT_EQ(qBlue(form.Bitmap().pixel(21, 0)), 11);

    form.show();
    // After the resize, Applica stays 112 from the right and 44 from the bottom, and the centre of
    // the rendered preview is opaque.
    form.resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(ButtonNamed(form, "Applica")->pos(), QPoint(900 - 112, 600 - 44));
    auto* preview = Child<QWidget>(form, "Preview");
    QImage shot(preview->size(), QImage::Format_ARGB32);
    shot.fill(0);
    preview->render(&shot);
    EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2) >> 24, 0xFFu);
}

TEST_F(NineSliceDialog, ZoomFitsWholeDevicePixels)
{
    // Index 0 fits the bitmap to the area: 100 over a width of 30 allows 3 whole pixels per pixel.
    // A 500 wide bitmap that cannot fit still gets 1.
    EXPECT_EQ(NineSliceZoom(0, 100, 100, 30, 10, 1), 3);
    EXPECT_EQ(NineSliceZoom(0, 100, 100, 500, 10, 1), 1);
    // At device scale 1.5 the area holds 150 device pixels, so the fit is 150 / 30 = 5 whole
    // device pixels.
    EXPECT_EQ(NineSliceZoom(0, 100, 100, 30, 10, 1.5), 5);
    EXPECT_EQ(NineSliceZoom(5, 100, 100, 30, 10, 1.5), 12);  // 6× at a rounded scale of 2
}

TEST_F(RotationsDialog, RowsDefaultsAndPreview)
{
    auto document = PaintedDocument(TDocumentKind::Animation, 8, 8);
    document->Cel(0, 0).FillRect({3, 2, 5, 6}, 1);
    TRotationOptions options;
    // Four rotations yield four images and four tags in 90 degree steps, named from rotazione_000
    // to rotazione_270.
    options.Count = 4;
    TFormRotations form(nullptr, Theme(), *document, &CloneDocument, 0, 0, 0, options);
    EXPECT_EQ(form.windowTitle(), "Genera le rotazioni");
    EXPECT_EQ(form.width(), 820);
    EXPECT_EQ(Child<QComboBox>(form, "Source")->itemText(0), "Frame attivo (1)");
    EXPECT_EQ(Child<QSpinBox>(form, "Count")->value(), 4);
    EXPECT_EQ(Child<QComboBox>(form, "Method")->itemText(0), "RotSprite");
    // Without direction settings, the Facing combo is not created at all.
    EXPECT_EQ(form.findChild<QComboBox*>("Facing"), nullptr);
    EXPECT_EQ(Child<QWidget>(form, "Preview")->geometry(), QRect(460, 48, 344, form.height() - 108));
    auto* ok = Child<QPushButton>(form, "Ok");
    EXPECT_EQ(ok->text(), "Genera");
    EXPECT_EQ(ok->x(), 820 - 112);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(form.Images().size(), 4u);
    EXPECT_TRUE(Child<QLabel>(form, "Info")->text().startsWith("Si aggiungono 4 frame e 4 tag, da «rotazione_000» a «rotazione_270»."));

    // A blank name is refused: Info gives the reason, Ok is disabled and the image list is
    // emptied.
    TypeText(Child<QLineEdit>(form, "Name"), " ");
    form.UpdatePreview();
    EXPECT_EQ(Child<QLabel>(form, "Info")->text(), "Serve un nome per l'animazione");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(form.Images().empty());
    TypeText(Child<QLineEdit>(form, "Name"), "giro");
    // Direction index 1 reads back as counter-clockwise.
    Choose(Child<QComboBox>(form, "Direction"), 1);
    const TRotationOptions read = form.GetOptions();
    EXPECT_EQ(read.Name, "giro");
    EXPECT_FALSE(read.Clockwise);
    EXPECT_EQ(read.Count, 4);
}

TEST_F(RotationsDialog, SeveralSourceFramesForbidASingleTag)
{
    auto document = PaintedDocument(TDocumentKind::Animation, 8, 8);
    document->AddFrame(-1, 100);
    document->Cel(0, 0).FillRect({3, 3, 5, 5}, 1);
    TGridSettings grids = document->Grids();
    // Setting directions on the document makes the Facing combo appear.
    document->SetDirections({TDirectionCount::Eight, TDrawnSide::Right, TMirrorMode::Frames, TDirectionNaming::Compass});
    TRotationOptions options;
    options.Output = TRotationOutput::SingleTag;
    // Source starts at index 1 here. Because several source frames rule out a single tag, Output
    // is disabled and shows index 0 despite the SingleTag request. Choosing index 0 and refreshing
    // the preview enables it again.
    TFormRotations form(nullptr, Theme(), *document, &CloneDocument, 0, 0, 1, options);
    EXPECT_EQ(Child<QComboBox>(form, "Source")->currentIndex(), 1);
    auto* output = Child<QComboBox>(form, "Output");
    EXPECT_FALSE(output->isEnabled());
    EXPECT_EQ(output->currentIndex(), 0);
    EXPECT_NE(form.findChild<QComboBox*>("Facing"), nullptr);
    Choose(Child<QComboBox>(form, "Source"), 0);
    form.UpdatePreview();
    EXPECT_TRUE(output->isEnabled());
}

TEST_F(ArrayDialog, EnablingFollowsTheModeAndPreviewShowsCopies)
{
    auto document = PaintedDocument(TDocumentKind::Static, 16, 4);
    document->Cel(0, 0).FillRect({0, 0, 4, 4}, 1);
    // The 4 × 4 selection sets StepX to its width and CenterX to 8, the middle of the 16 wide
    // canvas. In the default mode, Copies is the only one of these rows enabled.
    auto selection = TSelection::Create(16, 4);
    selection->SelectRect({0, 0, 4, 4});
    document->SetSelection(*selection);
    TFormArray form(nullptr, Theme(), *document, &CloneDocument, 0, 0);
    EXPECT_EQ(form.windowTitle(), "Array");
    EXPECT_EQ(form.width(), 850);
    EXPECT_EQ(Child<QLabel>(form, "Info")->text(), "Selezione 4 × 4 px");
    EXPECT_EQ(Child<QSpinBox>(form, "StepX")->value(), 4);
    EXPECT_EQ(Child<QSpinBox>(form, "CenterX")->value(), 8);
    EXPECT_TRUE(Child<QSpinBox>(form, "Copies")->isEnabled());
    EXPECT_FALSE(Child<QSpinBox>(form, "Columns")->isEnabled());
    EXPECT_FALSE(Child<QSpinBox>(form, "Items")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(form, "RotSprite")->isEnabled());
    EXPECT_EQ(ButtonNamed(form, "Ripeti")->x(), 850 - 112);
    EXPECT_EQ(Child<QWidget>(form, "Preview")->geometry(), QRect(430, 48, 404, form.height() - 104));
    // Three copies to the right fill the canvas.
    ASSERT_EQ(form.After().size(), QSize(16, 4));
    // The painted pixel at 15,3 shows that the third copy reaches x 12 to 15.
    EXPECT_EQ(form.After().pixel(15, 3), 0xFFFF0000u);

    // Mode 2 is circular, so the enabled rows swap. Unchecking Rotate then disables RotSprite.
    Choose(Child<QComboBox>(form, "Mode"), 2);
    EXPECT_FALSE(Child<QSpinBox>(form, "Copies")->isEnabled());
    EXPECT_FALSE(Child<QSpinBox>(form, "StepX")->isEnabled());
    EXPECT_TRUE(Child<QSpinBox>(form, "Items")->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(form, "RotSprite")->isEnabled());
    Click(Child<QCheckBox>(form, "Rotate"));
    EXPECT_FALSE(Child<QCheckBox>(form, "RotSprite")->isEnabled());
    TypeValue(Child<QSpinBox>(form, "Items"), 4);
    // CenterX 3 is stored doubled as CenterX2 6, and Items becomes Copies.
    TypeValue(Child<QSpinBox>(form, "CenterX"), 3);
    const TArrayOptions options = form.GetOptions();
    EXPECT_EQ(options.Mode, TArrayMode::Circular);
    EXPECT_EQ(options.Copies, 4);
    EXPECT_EQ(options.CenterX2, 6);
    EXPECT_FALSE(options.RotateCopies);
}

// Each row that another mode uses is off in this one, its hint naming the mode that turns it on;
// in its own mode it is on with no hint. "Rotazione RotSprite" also waits for "Ruota le copie".
TEST_F(ArrayDialog, RowsOfAnotherModeSayWhichModeTurnsThemOn)
{
    auto document = PaintedDocument(TDocumentKind::Static, 16, 4);
    auto selection = TSelection::Create(16, 4);
    selection->SelectRect({0, 0, 4, 4});
    document->SetSelection(*selection);
    TFormArray form(nullptr, Theme(), *document, &CloneDocument, 0, 0);
    struct TRowCase {
        const char* Name;
        std::vector<int> OnInModes;
        QString Hint;
    };
    const std::vector<TRowCase> rows = {
        {"Copies", {0}, "Si attiva con Disposizione: In fila"},
        {"StepX", {0, 1}, "Si attiva con Disposizione: In fila o A griglia"},
        {"StepY", {0, 1}, "Si attiva con Disposizione: In fila o A griglia"},
        {"Columns", {1}, "Si attiva con Disposizione: A griglia"},
        {"Rows", {1}, "Si attiva con Disposizione: A griglia"},
        {"Shift", {1}, "Si attiva con Disposizione: A griglia"},
        {"Items", {2}, "Si attiva con Disposizione: In cerchio"},
        {"CenterX", {2}, "Si attiva con Disposizione: In cerchio"},
        {"CenterY", {2}, "Si attiva con Disposizione: In cerchio"},
        {"Arc", {2}, "Si attiva con Disposizione: In cerchio"},
        {"Rotate", {2}, "Si attiva con Disposizione: In cerchio"},
        {"RotSprite", {2}, "Si attiva con Disposizione: In cerchio"},
    };
    // Mode 0 is visited again last, to check that leaving another mode re-enables its rows and
    // clears their hints.
    for (const int mode : {0, 1, 2, 0}) {
        Choose(Child<QComboBox>(form, "Mode"), mode);
        for (const TRowCase& row : rows) {
            const bool on = std::find(row.OnInModes.begin(), row.OnInModes.end(), mode) != row.OnInModes.end();
            QWidget* control = Child<QWidget>(form, row.Name);
            EXPECT_EQ(control->isEnabled(), on) << row.Name << " in mode " << mode;
            EXPECT_EQ(control->toolTip(), on ? QString() : row.Hint) << row.Name << " in mode " << mode;
        }
    }
    Choose(Child<QComboBox>(form, "Mode"), 2);
    // Rotate starts checked, so this click unchecks it and the second click restores it.
    Click(Child<QCheckBox>(form, "Rotate"));
    EXPECT_FALSE(Child<QCheckBox>(form, "RotSprite")->isEnabled());
    EXPECT_EQ(Child<QCheckBox>(form, "RotSprite")->toolTip(), "Si attiva spuntando Ruota le copie");
    Click(Child<QCheckBox>(form, "Rotate"));
    EXPECT_TRUE(Child<QCheckBox>(form, "RotSprite")->isEnabled());
    EXPECT_EQ(Child<QCheckBox>(form, "RotSprite")->toolTip(), "");
}

TEST_F(ArrayDialog, RefusalIsShownAndOkStays)
{
    // Without a selection the Info label asks for one, yet Ripeti stays enabled.
    auto document = PaintedDocument(TDocumentKind::Static, 8, 8);
    TFormArray form(nullptr, Theme(), *document, &CloneDocument, 0, 0);
    EXPECT_EQ(Child<QLabel>(form, "Info")->text(), "Seleziona prima la parte da ripetere");
    EXPECT_TRUE(ButtonNamed(form, "Ripeti")->isEnabled());
}

TEST_F(CanvasDialogs, CanvasSizeAnchorAndAnimationNote)
{
    auto still = PaintedDocument(TDocumentKind::Static, 20, 10);
    TFormCanvasSize form(nullptr, Theme(), *still);
    EXPECT_EQ(form.windowTitle(), "Dimensione del canvas");
    EXPECT_EQ(form.width(), 380);
    EXPECT_EQ(Child<QSpinBox>(form, "Width")->value(), 20);
    EXPECT_EQ(form.findChild<QLabel*>("AnimationNote"), nullptr);
    // The anchor defaults to Center. The nine radios, Anchor0 to Anchor8, form a 3 × 3 grid
    // running from 156,80 to 212,132.
    EXPECT_EQ(form.Anchor(), TCanvasAnchor::Center);
    auto* topLeft = Child<QRadioButton>(form, "Anchor0");
    EXPECT_EQ(topLeft->geometry(), QRect(156, 80, 24, 24));
    EXPECT_EQ(Child<QRadioButton>(form, "Anchor8")->geometry(), QRect(212, 132, 24, 24));
    // The click lands inside the top left radio and selects TopLeft.
    QTest::mouseClick(topLeft, Qt::LeftButton, Qt::NoModifier, QPoint(8, 12));
    EXPECT_EQ(form.Anchor(), TCanvasAnchor::TopLeft);
    TypeValue(Child<QSpinBox>(form, "Height"), 33);
    EXPECT_EQ(form.NewHeight(), 33);

    auto animation = PaintedDocument(TDocumentKind::Animation, 20, 10);
    // An animation document adds a note label, which makes the form taller than for a still one.
    TFormCanvasSize withNote(nullptr, Theme(), *animation);
    EXPECT_NE(withNote.findChild<QLabel*>("AnimationNote"), nullptr);
    EXPECT_GT(withNote.height(), form.height());
}

TEST_F(CanvasDialogs, ReferenceFitIgnoresTheFields)
{
    TReferenceImage image = TReferenceImage::Create(40, 20, std::vector<TAlphaColor>(800, 0xFF102030));
    image.X = 3;
    image.Y = 4;
    image.Scale = 100;
    TFormReference form(nullptr, Theme(), image, 10, 10);
    EXPECT_EQ(form.windowTitle(), "Posizione e scala del riferimento");
    // X may go down to −16384 and Scale up to 1600.
    EXPECT_EQ(Child<QSpinBox>(form, "X")->minimum(), -16384);
    EXPECT_EQ(Child<QSpinBox>(form, "Scale")->maximum(), 1600);
    TypeValue(Child<QSpinBox>(form, "X"), -7);
    TypeValue(Child<QSpinBox>(form, "Scale"), 250);
    TReferenceImage placed = form.Image();
    EXPECT_EQ(placed.X, -7);
    EXPECT_EQ(placed.Y, 4);
    EXPECT_EQ(placed.Scale, 250);
    EXPECT_EQ(placed.Pixels.size(), 800u);

    // Once Fit is checked, Image returns the placement that FitTo(10, 10) gives for the original
    // image, ignoring the typed X of −7 and Scale of 250.
    Click(Child<QCheckBox>(form, "Fit"));
    TReferenceImage expected = image;
    expected.FitTo(10, 10);
    placed = form.Image();
    EXPECT_EQ(placed.X, expected.X);
    EXPECT_EQ(placed.Y, expected.Y);
    EXPECT_EQ(placed.Scale, expected.Scale);
}

TEST_F(CanvasDialogs, DirectionsComboIndicesAreTheSettings)
{
    const TDirectionSettings given{TDirectionCount::Four, TDrawnSide::Left, TMirrorMode::NamesOnly,
                                   TDirectionNaming::Numbers};
    TFormDirections form(nullptr, Theme(), given);
    EXPECT_EQ(form.windowTitle(), "Direzioni");
    EXPECT_EQ(form.width(), 460);
    // Combo indices map directly onto the settings, so Count index 2 is Eight and Side index 0 is
    // Right.
    EXPECT_TRUE(form.Settings() == given);
    EXPECT_EQ(Child<QComboBox>(form, "Naming")->itemText(1), "Parole: cammina_down_right");
    Choose(Child<QComboBox>(form, "Count"), 2);
    Choose(Child<QComboBox>(form, "Side"), 0);
    EXPECT_EQ(form.Settings().Count, TDirectionCount::Eight);
    EXPECT_EQ(form.Settings().DrawnSide, TDrawnSide::Right);
}

TEST_F(CanvasDialogs, OnionSkinPercentAndChecks)
{
    TOnionSettings given;
    given.Enabled = true;
    given.NextTint = 0xFF00FF00;
    given.Previous = 3;
    given.Next = 2;
    given.Opacity = 96;
    given.Loop = true;
    TFormOnionSettings form(nullptr, Theme(), given);
    EXPECT_EQ(form.windowTitle(), "Traccia dei frame vicini");
    EXPECT_EQ(form.width(), 400);
    // Opacity is held as 0 to 255 but shown in percent: 96 × 100 / 255 is 37.6, shown as 38, and
    // 100 percent reads back as 255.
    EXPECT_EQ(Child<QSpinBox>(form, "Opacity")->value(), 38);
    // Previous needs at least one frame, while Next may be 0.
    EXPECT_EQ(Child<QSpinBox>(form, "Previous")->minimum(), 1);
    EXPECT_EQ(Child<QSpinBox>(form, "Next")->minimum(), 0);
    TypeValue(Child<QSpinBox>(form, "Opacity"), 100);
    Click(Child<QCheckBox>(form, "ActiveOnly"));
    const TOnionSettings values = form.Settings();
    // NextTint and Loop have no field here and pass through unchanged.
    EXPECT_TRUE(values.Enabled);
    EXPECT_EQ(values.NextTint, 0xFF00FF00u);
    EXPECT_EQ(values.Opacity, 255);
    EXPECT_EQ(values.Previous, 3);
    EXPECT_EQ(values.Next, 2);
    EXPECT_TRUE(values.ActiveLayerOnly);
    EXPECT_TRUE(values.Loop);
}
