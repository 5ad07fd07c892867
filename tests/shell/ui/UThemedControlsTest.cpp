// The standard controls as the themed style draws them, read from their pixels: a ticked check
// box shows a tick (not the radio button's dot), spin boxes show both arrows, and disabled
// controls and icon buttons of the window look disabled. Each theme is applied the way the window
// applies it.

#include "mainwindow/UFormMain.h"
#include "shell/UThemeCatalog.h"
#include "shell/UThemeStyle.h"
#include "shell/ui/UThemeRemap.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qm;

namespace {

int Distance(QRgb A, QRgb B)
{
    return std::abs(qRed(A) - qRed(B)) + std::abs(qGreen(A) - qGreen(B)) + std::abs(qBlue(A) - qBlue(B));
}

// The widget as its window shows it, over whatever it stands on.
QImage Grab(QWidget& AWidget)
{
    QWidget* window = AWidget.window();
    return window->grab(QRect(AWidget.mapTo(window, QPoint()), AWidget.size())).toImage().convertToFormat(QImage::Format_RGB32);
}

// A rectangle of the widget in the pixels of its grabbed picture (the screen may be scaled).
QRect InPixels(const QRect& ARect, const QImage& AImage)
{
    const double ratio = AImage.devicePixelRatio();
    return QRectF(ARect.x() * ratio, ARect.y() * ratio, ARect.width() * ratio, ARect.height() * ratio).toAlignedRect() & AImage.rect();
}

// The indicator's box of a check box or radio button, in the widget's pixels.
QRect IndicatorRect(QAbstractButton& AButton, QStyle::SubElement AElement)
{
    QStyleOptionButton option;
    option.initFrom(&AButton);
    return AButton.style()->subElementRect(AElement, &option, &AButton);
}

// Where the mark of a checked indicator lies: its pixels nearer the colour drawn on the accent
// than the accent itself, counted per quarter of the box inside its border.
struct TMarkSpread {
    int UpperLeft = 0, UpperRight = 0, LowerLeft = 0, LowerRight = 0;
    int Total() const { return UpperLeft + UpperRight + LowerLeft + LowerRight; }
};

TMarkSpread MarkSpread(const QImage& AImage, const QRect& ABox, const TThemeColors& AColors)
{
    const QRgb mark = ToQColor(AColors.OnAccent).rgb(), fill = ToQColor(AColors.Accent).rgb();
    const int border = static_cast<int>(std::ceil(2 * AImage.devicePixelRatio()));
    const QRect inner = InPixels(ABox, AImage).adjusted(border, border, -border, -border);
    const double cx = inner.left() + inner.width() / 2.0, cy = inner.top() + inner.height() / 2.0;
    TMarkSpread spread;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb pixel = AImage.pixel(x, y);
            if (Distance(pixel, mark) >= Distance(pixel, fill)) continue;
            const bool left = x + 0.5 < cx, upper = y + 0.5 < cy;
            (upper ? (left ? spread.UpperLeft : spread.UpperRight) : (left ? spread.LowerLeft : spread.LowerRight))++;
        }
    return spread;
}

// The rows of the area that hold pixels near the colour, as the number of such pixels per row.
std::vector<int> RowsOfColor(const QImage& AImage, const QRect& AArea, QRgb AColor)
{
    std::vector<int> rows;
    for (int y = AArea.top(); y <= AArea.bottom(); ++y) {
        int count = 0;
        for (int x = AArea.left(); x <= AArea.right(); ++x)
            if (Distance(AImage.pixel(x, y), AColor) < 60) ++count;
        if (count > 0) rows.push_back(count);
    }
    return rows;
}

// The most common colour of the picture (its background).
QRgb CommonColor(const QImage& AImage)
{
    std::vector<QRgb> sorted;
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x) sorted.push_back(AImage.pixel(x, y));
    std::sort(sorted.begin(), sorted.end());
    QRgb background = sorted.front();
    size_t best = 0;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
        if (j - i > best) best = j - i, background = sorted[i];
        i = j;
    }
    return background;
}

// Mean colour distance of the picture from its most common colour (the background).
double MeanContrast(const QImage& AImage)
{
    const QRgb background = CommonColor(AImage);
    double sum = 0;
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x) sum += Distance(AImage.pixel(x, y), background);
    return sum / (static_cast<double>(AImage.width()) * AImage.height());
}

// Mean colour distance of the picture from a colour (the panel the control stands on).
double MeanDistance(const QImage& AImage, QRgb AColor)
{
    double sum = 0;
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x) sum += Distance(AImage.pixel(x, y), AColor);
    return sum / (static_cast<double>(AImage.width()) * AImage.height());
}

class TProbeComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    QRect PartRect(QStyle::SubControl AControl)
    {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ComboBox, &option, AControl, this);
    }
};

class TProbeSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    QRect ButtonRect(QStyle::SubControl AControl)
    {
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_SpinBox, &option, AControl, this);
    }
};

// The main window started in a theme, which applies that theme to the whole application.
class ThemedControls : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        FArgs = {"--capture=test", std::string("--theme=") + GetParam()};
        FForm = std::make_unique<TFormMain>(&FArgs);
        FForm->show();
        QApplication::processEvents();
        FColors = FForm->Theme()->GetTokens().Colors;
        ASSERT_EQ(QApplication::palette().color(QPalette::Window), ToQColor(ThemeTokensById(GetParam()).Colors.BgPanel));
    }
    void TearDown() override
    {
        if (FForm) FForm->close();
    }

    std::vector<std::string> FArgs;
    std::unique_ptr<TFormMain> FForm;
    TThemeColors FColors;
};

TEST_P(ThemedControls, TickedCheckBoxShowsATickNotTheRadioDot)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* ticked = new QCheckBox;
    auto* unticked = new QCheckBox;
    auto* radio = new QRadioButton;
    for (QWidget* control : {static_cast<QWidget*>(ticked), static_cast<QWidget*>(unticked), static_cast<QWidget*>(radio)})
        column->addWidget(control);
    ticked->setChecked(true);
    radio->setChecked(true);
    host.show();
    QApplication::processEvents();

    const QRect box = IndicatorRect(*ticked, QStyle::SE_CheckBoxIndicator);
    ASSERT_GE(box.width(), 10);
    const QImage on = Grab(*ticked), off = Grab(*unticked);
    EXPECT_TRUE(on.copy(InPixels(box, on)) != off.copy(InPixels(box, off)));

    const TMarkSpread tick = MarkSpread(on, box, FColors);
    const TMarkSpread dot = MarkSpread(Grab(*radio), IndicatorRect(*radio, QStyle::SE_RadioButtonIndicator), FColors);
    // The radio's dot fills the middle evenly: the same measure finds it round.
    ASSERT_GT(dot.Total(), 4);
    EXPECT_LE(std::abs(dot.UpperRight - dot.UpperLeft), dot.Total() / 4);
    // A tick is one stroke rising to the upper right from a short one at the lower left; its
    // upper-left quarter stays (almost) empty.
    EXPECT_GT(tick.Total(), 8);
    EXPECT_GT(tick.UpperRight, 2 * tick.UpperLeft + 2) << tick.UpperLeft << " " << tick.UpperRight;
    EXPECT_GT(tick.LowerLeft, tick.UpperLeft) << tick.UpperLeft << " " << tick.LowerLeft;
    EXPECT_GT(tick.UpperRight + tick.LowerLeft, 2 * (tick.UpperLeft + tick.LowerRight) / 3 + 2);
}

TEST_P(ThemedControls, SpinBoxShowsAnUpAndADownArrow)
{
    QWidget host;
    auto* spin = new TProbeSpinBox(&host);
    spin->setRange(0, 100);
    spin->setValue(50);
    spin->resize(120, 28);
    host.show();
    QApplication::processEvents();

    const QImage image = Grab(*spin);
    const QRgb arrow = ToQColor(FColors.Text).rgb();
    const std::vector<int> up = RowsOfColor(image, InPixels(spin->ButtonRect(QStyle::SC_SpinBoxUp), image), arrow);
    const std::vector<int> down = RowsOfColor(image, InPixels(spin->ButtonRect(QStyle::SC_SpinBoxDown), image), arrow);
    // Each arrow is a triangle of a few rows: narrow at its point, wide at its base.
    ASSERT_GE(up.size(), 2u);
    ASSERT_GE(down.size(), 2u);
    EXPECT_LT(up.front(), up.back());
    EXPECT_GT(down.front(), down.back());
}

TEST_P(ThemedControls, ComboBoxDropDownShowsItsArrowWithoutEdgeLinesOfItsOwn)
{
    QWidget host;
    auto* combo = new TProbeComboBox(&host);
    combo->addItem("Voce");
    combo->resize(160, 28);
    host.show();
    QApplication::processEvents();

    const QImage image = Grab(*combo);
    const QRgb fill = CommonColor(image.copy(InPixels(combo->PartRect(QStyle::SC_ComboBoxEditField), image)));
    // Inside the box's own border, the drop-down area is the box's fill with the arrow on it:
    // no column or row of it is a line across it.
    const int border = static_cast<int>(std::ceil(image.devicePixelRatio()));
    const QRect area = InPixels(combo->PartRect(QStyle::SC_ComboBoxArrow), image) &
                       image.rect().adjusted(border, border, -border, -border);
    ASSERT_GE(area.width(), 8);
    ASSERT_GE(area.height(), 8);
    const auto differs = [&](int X, int Y) { return Distance(image.pixel(X, Y), fill) > 40; };
    for (int x = area.left(); x <= area.right(); ++x) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) count += differs(x, y);
        EXPECT_LT(count, area.height() * 7 / 10) << "a line down column " << x - area.left();
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int count = 0;
        for (int x = area.left(); x <= area.right(); ++x) count += differs(x, y);
        EXPECT_LT(count, area.width() * 7 / 10) << "a line along row " << y - area.top();
    }
    // The arrow is there: a triangle in the text colour, wide at the top and narrow at its point.
    const std::vector<int> arrow = RowsOfColor(image, area, ToQColor(FColors.Text).rgb());
    ASSERT_GE(arrow.size(), 2u);
    EXPECT_GT(arrow.front(), arrow.back());
}

TEST_P(ThemedControls, DisabledIconButtonFadesItsIcon)
{
    QToolButton* button = nullptr;
    for (auto* candidate : FForm->findChildren<QToolButton*>())
        if (candidate->property("qmIcon").isValid() && candidate->isVisible() && candidate->isEnabled()) {
            button = candidate;
            break;
        }
    ASSERT_NE(button, nullptr);
    const double live = MeanContrast(Grab(*button));
    button->setEnabled(false);
    QApplication::processEvents();
    const double disabled = MeanContrast(Grab(*button));
    EXPECT_GT(live, 4.0);
    EXPECT_LT(disabled, 0.6 * live) << "live " << live << ", disabled " << disabled;
    EXPECT_GT(disabled, 0.0);
}

// Every standard control shows that it is disabled: its content is drawn with less contrast or
// it stands out less from the panel, and a checked control still shows that it is checked.
TEST_P(ThemedControls, DisabledControlsLookDisabledAndKeepTheirCheckedState)
{
    struct TCase {
        const char* Name;
        bool Checkable;
        std::function<QWidget*(bool AChecked)> Make;
        // The part that shows the content, in the widget (the whole widget when empty).
        std::function<QRect(QWidget*)> Content = {};
    };
    const auto checked = [](auto* AButton, bool AChecked) {
        AButton->setCheckable(true);
        AButton->setChecked(AChecked);
        return AButton;
    };
    const std::vector<TCase> cases = {
        {"push button", false, [](bool) { return new QPushButton("Applica"); }},
        {"tool button", false, [](bool) { auto* b = new QToolButton; b->setText("Strumento"); return b; }},
        {"checked tool button", true, [&](bool AOn) { auto* b = new QToolButton; b->setText("Attivo"); return checked(b, AOn); }},
        {"combo box", false, [](bool) { auto* b = new QComboBox; b->addItem("Voce"); return b; },
         [](QWidget* AWidget) {
             QStyleOptionComboBox option;
             option.initFrom(AWidget);
             return AWidget->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, AWidget);
         }},
        {"check box", true, [&](bool AOn) { return checked(new QCheckBox("Spuntata"), AOn); },
         [](QWidget* AWidget) { return IndicatorRect(*static_cast<QCheckBox*>(AWidget), QStyle::SE_CheckBoxIndicator); }},
        {"radio button", true, [&](bool AOn) { return checked(new QRadioButton("Scelta"), AOn); },
         [](QWidget* AWidget) { return IndicatorRect(*static_cast<QRadioButton*>(AWidget), QStyle::SE_RadioButtonIndicator); }},
    };
    QWidget host;
    auto* grid = new QGridLayout(&host);
    struct TRow {
        QWidget *Live, *Disabled, *DisabledOff;
    };
    std::vector<TRow> rows;
    for (const TCase& c : cases) {
        TRow row{c.Make(true), c.Make(true), c.Make(false)};
        row.Disabled->setEnabled(false);
        row.DisabledOff->setEnabled(false);
        const int r = static_cast<int>(rows.size());
        grid->addWidget(row.Live, r, 0);
        grid->addWidget(row.Disabled, r, 1);
        grid->addWidget(row.DisabledOff, r, 2);
        rows.push_back(row);
    }
    host.show();
    QApplication::processEvents();

    const QRgb panel = ToQColor(FColors.BgPanel).rgb();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const auto content = [&](QWidget* AWidget) {
            const QImage image = Grab(*AWidget);
            return cases[i].Content ? image.copy(InPixels(cases[i].Content(AWidget), image)) : image;
        };
        const QImage live = content(rows[i].Live), disabled = content(rows[i].Disabled);
        const double inner = MeanContrast(disabled) / MeanContrast(live);
        const double standing = MeanDistance(disabled, panel) / MeanDistance(live, panel);
        EXPECT_LT(std::min(inner, standing), 0.8) << "content " << inner << ", against the panel " << standing;
        // Greyed, not blanked: the text or mark is still there to read.
        EXPECT_GT(MeanContrast(disabled), 0.3 * MeanContrast(live));
        if (cases[i].Checkable) {
            EXPECT_TRUE(disabled != content(rows[i].DisabledOff));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemedControls, testing::Values("grafite", "light"));

} // namespace
