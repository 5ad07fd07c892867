/*
 * Tests the colour picker widget and the colour edit dialog built around it. The picker is checked
 * for the geometry of its areas, for keeping hue and saturation when a colour carries none, for
 * clamping HSV values, and for mouse presses and drags on the square, hue bar and alpha bar. The
 * dialog is driven as a user would through the typing helpers, and typed spin values or hex text
 * must keep the RGB, HSV and hex fields and the quantised result in step. Widgets are found by
 * object name, so renaming one in the dialog breaks these tests.
 */
#include "operations/ui/UColorPicker.h"
#include "operations/ui/UFormColorEdit.h"
#include "operations/ui/OpsUiTestUtils.h"

#include <QLabel>

using namespace qm;
using namespace qm::test;

namespace {

class ColorPicker : public TItalianUiTest {};
class ColorDialog : public TItalianUiTest {};

// Spin boxes are named by their channel letter.
QSpinBox* Spin(QWidget& AForm, const char* ALetter)
{
    return Child<QSpinBox>(AForm, ALetter);
}

} // namespace

TEST_F(ColorPicker, AreasAndStartingColour)
{
    TColorPicker picker(nullptr);
    EXPECT_EQ(picker.size(), QSize(240, 200));
    EXPECT_EQ(picker.Color(), 0xFFFF0000u);
    // At 240 x 200 the square is each side minus 26: a 10 px gap and a 16 px bar, hue on the right
    // and alpha below.
    EXPECT_EQ(picker.SquareRect(), QRectF(0, 0, 214, 174));
    EXPECT_EQ(picker.HueRect(), QRectF(224, 0, 16, 174));
    EXPECT_EQ(picker.AlphaRect(), QRectF(0, 184, 214, 16));
    EXPECT_EQ(picker.focusPolicy(), Qt::TabFocus);
}

TEST_F(ColorPicker, GreyKeepsTheHueAndBlackTheSaturation)
{
    TColorPicker picker(nullptr);
    picker.SetColor(0xFF00FF00);
    EXPECT_DOUBLE_EQ(picker.Hue(), 120);
    // A grey has no hue of its own, so the previous 120 stays and only saturation drops to 0.
    picker.SetColor(0xFF808080);
    EXPECT_DOUBLE_EQ(picker.Hue(), 120);
    EXPECT_DOUBLE_EQ(picker.Saturation(), 0);
    picker.SetColor(0xFF4080C0);
    const double saturation = picker.Saturation();
    // Black likewise keeps the saturation of the previous colour.
    picker.SetColor(0xFF000000);
    EXPECT_DOUBLE_EQ(picker.Saturation(), saturation);
    EXPECT_DOUBLE_EQ(picker.Value(), 0);
    // 400 clamps to 360, 2 to 1 and -1 to 0, while alpha 7 is in range and kept.
    picker.SetHsv(400, 2, -1, 7);
    EXPECT_DOUBLE_EQ(picker.Hue(), 360);
    EXPECT_DOUBLE_EQ(picker.Saturation(), 1);
    EXPECT_DOUBLE_EQ(picker.Value(), 0);
    EXPECT_EQ(picker.Alpha(), 7);
}

TEST_F(ColorPicker, DraggingSetsHueSaturationValueAndAlpha)
{
    TColorPicker picker(nullptr);
    picker.resize(226, 226);  // square and bars of 200
    int changes = 0;
    picker.OnChange = [&] { ++changes; };
    // x 213 lies in the hue bar, which starts at 210; dragging to y 500, past its bottom, clamps
    // the hue just under 360 instead of wrapping to 0.
    QTest::mousePress(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(213, 10));
    QTest::mouseMove(&picker, QPoint(213, 500));
    QTest::mouseRelease(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(213, 500));
    EXPECT_DOUBLE_EQ(picker.Hue(), 359.999);
    // The press and the move each report a change.
    EXPECT_GE(changes, 2);

    // In the 200 px square (50, 150) gives saturation 50 / 200 = 0.25 and value 1 - 150 / 200 =
    // 0.25.
    QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(50, 150));
    EXPECT_DOUBLE_EQ(picker.Saturation(), 0.25);
    EXPECT_DOUBLE_EQ(picker.Value(), 0.25);
    // y 215 lies in the alpha bar from 210; x 100 of 200 gives 0.5 * 255 = 127.5.
    QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(100, 215));
    EXPECT_EQ(picker.Alpha(), 128);  // 127.5 rounds to even

    // A press in the gap between the areas changes nothing.
    const TAlphaColor before = picker.Color();
    const int counted = changes;
    // x 205 falls between the square's end at 200 and the hue bar at 210.
    QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(205, 100));
    EXPECT_EQ(picker.Color(), before);
    EXPECT_EQ(changes, counted);
    // Rendering once runs the paint code.
    QImage shot(picker.size(), QImage::Format_ARGB32);
    picker.render(&shot);
    EXPECT_FALSE(shot.isNull());
}

TEST_F(ColorDialog, LayoutAndStartingFields)
{
    // The name arrives padded with spaces and a tab; the last argument is bits per channel, and 8
    // leaves colours unchanged.
    TFormColorEdit form(nullptr, Theme(), "Colore", 0x80336699, "  acqua\t", 8);
    EXPECT_EQ(form.windowTitle(), "Colore");
    EXPECT_EQ(form.size(), QSize(560, 330));
    EXPECT_EQ(Child<QWidget>(form, "Picker")->geometry(), QRect(16, 16, 260, 250));
    EXPECT_EQ(Child<QWidget>(form, "Before")->geometry(), QRect(300, 40, 64, 36));
    EXPECT_EQ(Spin(form, "R")->geometry(), QRect(320, 92, 92, 24));
    EXPECT_EQ(Spin(form, "V")->geometry(), QRect(450, 156, 92, 24));
    EXPECT_EQ(Spin(form, "H")->maximum(), 359);
    EXPECT_EQ(Child<QLineEdit>(form, "Hex")->geometry(), QRect(462, 188, 80, 24));
    // Nine characters hold '#' plus eight hex digits.
    EXPECT_EQ(Child<QLineEdit>(form, "Hex")->maxLength(), 9);
    EXPECT_EQ(Spin(form, "R")->value(), 0x33);
    EXPECT_EQ(Spin(form, "A")->value(), 0x80);
    // With alpha below FF the hex text appends it after RGB: 0x80336699 shows as #33669980.
    EXPECT_EQ(Child<QLineEdit>(form, "Hex")->text(), "#33669980");
    EXPECT_EQ(Child<QLabel>(form, "Result")->text(), "");
    EXPECT_EQ(form.EntryName(), "acqua");
    EXPECT_EQ(form.Color(), 0x80336699u);
    EXPECT_EQ(ButtonNamed(form, "OK")->geometry(), QRect(560 - 112, 330 - 44, 96, 28));
}

TEST_F(ColorDialog, HexTextOnlyTakesWholeColours)
{
    TFormColorEdit form(nullptr, Theme(), "Colore", 0xFF336699, "", 8);
    auto* hex = Child<QLineEdit>(form, "Hex");
    // Five digits are not a whole colour, so neither the colour nor the spins move.
    TypeText(hex, "#12345");
    EXPECT_EQ(form.Color(), 0xFF336699u);
    EXPECT_EQ(Spin(form, "R")->value(), 0x33);
    // Eight digits without '#' are read as RRGGBBAA: 80 FF 00 00 gives R 128, G 255, B 0, A 0,
    // stored as 0x0080FF00 in AARRGGBB order.
    TypeText(hex, "80FF0000");
    EXPECT_EQ(Spin(form, "R")->value(), 128);
    EXPECT_EQ(Spin(form, "G")->value(), 255);
    EXPECT_EQ(Spin(form, "B")->value(), 0);
    EXPECT_EQ(Spin(form, "A")->value(), 0);
    EXPECT_EQ(hex->text(), "80FF0000");  // the typed text stays as typed
    EXPECT_EQ(form.Color(), 0x0080FF00u);
}

TEST_F(ColorDialog, EditingSaturationKeepsTheTypedGroup)
{
    TFormColorEdit form(nullptr, Theme(), "Colore", 0xFFFF0000, "", 8);
    TypeValue(Spin(form, "H"), 120);
    EXPECT_EQ(Spin(form, "H")->value(), 120);
    EXPECT_EQ(form.Color(), 0xFF00FF00u);
    // S 50 at H 120 and full value gives R = B = 255 * 0.5 = 127.5, shown as 0x80, so #80FF80; H
    // must stay as typed rather than be recomputed from RGB.
    TypeValue(Spin(form, "S"), 50);
    EXPECT_EQ(Spin(form, "S")->value(), 50);
    EXPECT_EQ(Spin(form, "H")->value(), 120);
    EXPECT_EQ(Spin(form, "R")->value(), 128);
    EXPECT_EQ(Spin(form, "G")->value(), 255);
    EXPECT_EQ(Child<QLineEdit>(form, "Hex")->text(), "#80FF80");
    // Typing an RGB channel updates the hex text from the RGB group.
    TypeValue(Spin(form, "B"), 255);
    EXPECT_EQ(Child<QLineEdit>(form, "Hex")->text(), "#80FFFF");
}

TEST_F(ColorDialog, FewerBitsQuantiseTheResult)
{
    // At 3 bits even the starting colour is quantised, and the test needs the result to differ
    // from the input.
    TFormColorEdit form(nullptr, Theme(), "Colore", 0xFF336699, "", 3);
    const TAlphaColor quantised = TPalette::QuantizeColor(0xFF336699, 3);
    EXPECT_EQ(form.Color(), quantised);
    EXPECT_NE(quantised, 0xFF336699u);
    // The label gives the resulting RGB as six upper-case hex digits.
    char expected[80];
    std::snprintf(expected, sizeof expected, "Profondità 3 bit per canale: il colore diventa #%.2X%.2X%.2X",
                  (quantised >> 16) & 0xFF, (quantised >> 8) & 0xFF, quantised & 0xFF);
    EXPECT_EQ(Child<QLabel>(form, "Result")->text().toStdString(), expected);
    // The swatch after shows the quantised colour.
    auto* after = Child<QWidget>(form, "After");
    // Either spelling of the swatch colour is accepted: the hex digits or QColor's #rrggbb name.
    EXPECT_TRUE(after->styleSheet().contains(QString::number(quantised & 0xFFFFFF, 16).right(6), Qt::CaseInsensitive) ||
                after->styleSheet().contains(QColor::fromRgba(quantised).name(), Qt::CaseInsensitive))
        << after->styleSheet().toStdString();
}

TEST_F(ColorDialog, PickerTakesFocusByTabNotByClick)
{
    TFormColorEdit form(nullptr, Theme(), "Colore", 0xFF336699, "", 8);
    // The form is shown so focus can move; clicking the picker must leave focus away from it.
    form.show();
    auto* name = Child<QLineEdit>(form, "Name");
    name->setFocus();
    QApplication::processEvents();
    auto* picker = Child<TColorPicker>(form, "Picker");
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_FALSE(picker->hasFocus());
    EXPECT_EQ(picker->focusPolicy(), Qt::TabFocus);
}
