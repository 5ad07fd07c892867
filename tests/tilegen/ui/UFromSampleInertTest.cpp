// The tileset-from-sample dialog's controls that another choice turns off: drawn off in both
// themes, their hints saying what turns them on, and input through the window system that they
// refuse while off and take once on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>

#include <fstream>
#include <functional>

#include "algorithms/UPngWriter.h"
#include "export/UTileMapRender.h"
#include "shell/UThemeCatalog.h"
#include "shell/ui/DialogTestUtils.h"
#include "shell/ui/UThemeRemap.h"
#include "support/RealInput.h"
#include "tilegen/SampleTestSupport.h"
#include "tilegen/ui/UFormFromSample.h"

namespace qm {
namespace {

using namespace qm::test;

// The colours a spin box paints in its text area (inside the frame, left of the arrows): the
// fill that covers most of it, and the text's colour, the one farthest from that fill.
struct TPaintedBox {
    QRgb Fill = 0, Text = 0;
};

int Distance(QRgb A, QRgb B)
{
    return std::abs(qRed(A) - qRed(B)) + std::abs(qGreen(A) - qGreen(B)) + std::abs(qBlue(A) - qBlue(B));
}

TPaintedBox Painted(QSpinBox* ABox)
{
    const QImage shot = ABox->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect text(3, 3, shot.width() - 3 - 20, shot.height() - 6);
    std::map<QRgb, int> counts;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) ++counts[shot.pixel(x, y)];
    TPaintedBox box;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) most = count, box.Fill = colour;
    int far = -1;
    for (const auto& [colour, count] : counts)
        if (Distance(colour, box.Fill) > far) far = Distance(colour, box.Fill), box.Text = colour;
    return box;
}

QString Hex(QRgb AColour) { return QColor(AColour).name(); }

// Typed as a user does: all of the text selected (Ctrl+A), the digits, then Tab, which takes them.
void RealType(QSpinBox* ABox, int AValue)
{
    RealKey(ABox, Qt::Key_A, Qt::ControlModifier);
    for (const QChar digit : QString::number(AValue)) RealKey(ABox, Qt::Key(Qt::Key_0 + digit.digitValue()), {}, digit);
    RealKey(ABox, Qt::Key_Tab);
}

// A click on the spin box's up arrow, a click into its text, the Up key and a typed value.
void ClickUpTypeAndArrow(QSpinBox* ABox, int ATyped)
{
    RealClick(ABox, QPoint(ABox->width() - 7, 5));
    RealClick(ABox, QPoint(12, ABox->height() / 2));
    RealKey(ABox, Qt::Key_Up);
    RealType(ABox, ATyped);
}

class FromSampleInert : public TItalianUiTest {
protected:
    void SetUp() override
    {
        TItalianUiTest::SetUp();
        FSheet = qApp->styleSheet();
        FPalette = QApplication::palette();
        Folder = MakeTestFolder("qm-inert");
        Sample = (Folder / "island.png").string();
        std::ofstream out(Sample, std::ios::binary);
        const TRgbaImage picture = IslandSamplePicture();
        WritePngRgba(out, picture.Width, picture.Height, picture.Pixels);
    }
    void TearDown() override
    {
        qApp->setStyleSheet(FSheet);
        QApplication::setPalette(FPalette);
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    }
    // The dialog on the island sample in the theme, shown, active and with its first preview:
    // an island with edges "Dal campione".
    std::unique_ptr<TFormFromSample> Open(const TThemeTokens& ATokens)
    {
        ApplyThemedStyle(ATokens);
        TFromSampleServices services;
        services.RenderMap = [](const TSpriteDocument& ADocument) { return RenderTileMap(ADocument); };
        TSampleTilesetOptions options = TSampleTilesetOptions::Default();
        options.Clean.Pitch = 1;
        options.Clean.TrimFrame = false;
        // Laid out as a desktop's screen holds it, its columns side by side (the test's own
        // screen is smaller).
        auto dialog = std::make_unique<TFormFromSample>(nullptr, std::make_shared<TTheme>(ATokens), Sample, options, services,
                                                        QSize(1600, 1000));
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->PreviewPending(); }, 60000));
        return dialog;
    }
    template <typename T>
    static T* Child(QWidget& AForm, const char* AName)
    {
        T* child = AForm.findChild<T*>(AName);
        EXPECT_NE(child, nullptr) << AName;
        return child;
    }
    std::filesystem::path Folder;
    std::string Sample;

private:
    QString FSheet;
    QPalette FPalette;
};

// With edges "Dal campione" every control of the "Bordi generati" column is off, drawn off (no
// input well: the panel's fill, the muted text) and says that "Bordo: Generato" turns it on;
// after that choice it takes clicks, arrows and typing, is drawn as the left column's boxes
// and has no hint left over.
TEST_F(FromSampleInert, TheGeneratedEdgeColumnIsDrawnOffAndSaysWhatTurnsItOn)
{
    const char* const boxes[] = {"Outline", "Bevel", "Shadow", "Roughness", "Roundness", "Extent", "Fringe", "Wear"};
    for (const char* theme : {"grafite", "light"}) {
        SCOPED_TRACE(theme);
        const TThemeTokens tokens = ThemeTokensById(theme);
        const auto dialog = Open(tokens);
        ASSERT_EQ(Child<QComboBox>(*dialog, "Edges")->currentIndex(), 0);
        const TPaintedBox on = Painted(Child<QSpinBox>(*dialog, "Variants"));
        EXPECT_EQ(Hex(on.Fill), Hex(ToQColor(tokens.Colors.BgInput).rgb()));

        const QString hint = "Si attiva con Bordo: Generato";
        for (const char* name : boxes) {
            SCOPED_TRACE(name);
            auto* box = Child<QSpinBox>(*dialog, name);
            EXPECT_FALSE(box->isEnabled());
            EXPECT_EQ(box->toolTip(), hint);
            const TPaintedBox off = Painted(box);
            EXPECT_EQ(Hex(off.Fill), Hex(ToQColor(tokens.Colors.BgPanel).rgb())) << "no input well";
            EXPECT_GT(Distance(off.Text, on.Text), 60) << Hex(off.Text).toStdString() << " " << Hex(on.Text).toStdString();
            EXPECT_LT(Distance(off.Text, ToQColor(tokens.Colors.TextMuted).rgb()), 40) << Hex(off.Text).toStdString();
            const int value = box->value();
            ClickUpTypeAndArrow(box, value == 20 ? 21 : 20);
            EXPECT_EQ(box->value(), value);
            EXPECT_FALSE(box->hasFocus());
        }
        for (const char* name : {"Light", "OutlineAuto", "OutlineColor", "Shape", "Relief"}) {
            QWidget* control = Child<QWidget>(*dialog, name);
            EXPECT_FALSE(control->isEnabled()) << name;
            EXPECT_EQ(control->toolTip(), hint) << name;
        }
        // The hint of a control that is off shows where the pointer rests on it.
        auto* roughness = Child<QSpinBox>(*dialog, "Roughness");
        RealMove(roughness, QPoint(10, 8));
        RealMove(roughness, QPoint(12, 10));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 10000));
        EXPECT_EQ(QToolTip::text(), hint);
        QToolTip::hideText();

        // "Generato", chosen with the keyboard.
        auto* edges = Child<QComboBox>(*dialog, "Edges");
        RealClick(Child<QWidget>(*dialog, "TerrainName"), QPoint(12, 10));
        RealKey(dialog.get(), Qt::Key_Tab);
        ASSERT_TRUE(edges->hasFocus());
        RealKey(dialog.get(), Qt::Key_Down);
        ASSERT_EQ(edges->currentIndex(), 1);
        for (const char* name : boxes) {
            SCOPED_TRACE(name);
            auto* box = Child<QSpinBox>(*dialog, name);
            EXPECT_TRUE(box->isEnabled());
            EXPECT_EQ(box->toolTip(), "");
            const TPaintedBox painted = Painted(box);
            EXPECT_EQ(Hex(painted.Fill), Hex(on.Fill));
            EXPECT_LT(Distance(painted.Text, on.Text), 40) << Hex(painted.Text).toStdString();
            // The arrow steps once and the Up key once more; the typed value replaces both.
            const int start = box->value() == box->maximum() ? box->minimum() : box->value();
            box->setValue(start);
            RealClick(box, QPoint(box->width() - 7, 5));
            EXPECT_EQ(box->value(), start + 1);
            RealClick(box, QPoint(12, box->height() / 2));
            EXPECT_TRUE(box->hasFocus());
            RealKey(box, Qt::Key_Up);
            EXPECT_EQ(box->value(), std::min(box->maximum(), start + 2));
            RealType(box, box->minimum() + 1);
            EXPECT_EQ(box->value(), box->minimum() + 1);
        }
        for (const char* name : {"Light", "OutlineAuto", "Shape", "Relief"}) {
            QWidget* control = Child<QWidget>(*dialog, name);
            EXPECT_TRUE(control->isEnabled()) << name;
            EXPECT_EQ(control->toolTip(), "") << name;
        }
    }
}

// The dialog's other controls that a choice turns off: each is off with the hint of the choice
// that turns it on, and that choice, made with the keyboard, turns it on with no hint left.
TEST_F(FromSampleInert, EveryControlTurnedOffByAChoiceSaysWhichChoiceTurnsItOn)
{
    struct TCase {
        const char* Control;
        std::function<void(TFormFromSample&)> TurnOff, TurnOn;
        QString Hint;
    };
    const auto choose = [](const char* AName, int AIndex) {
        return [AName, AIndex](TFormFromSample& ADialog) { ChooseItem(Child<QComboBox>(ADialog, AName), AIndex); };
    };
    const auto none = [](TFormFromSample&) {};
    const auto tick = [](bool AChecked) {
        return [AChecked](TFormFromSample& ADialog) {
            auto* box = Child<QCheckBox>(ADialog, "OutlineAuto");
            if (box->isChecked() != AChecked) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        };
    };
    const std::vector<TCase> cases = {
        {"Edges", choose("Kind", 0), choose("Kind", 1), "Si attiva con Il campione mostra: Isola o Buca"},
        {"Cap", choose("Edges", 1), choose("Kind", 4), "Si attiva con Il campione mostra: Parete"},
        {"Plinth", choose("Kind", 1), choose("Kind", 4), "Si attiva con Il campione mostra: Parete"},
        {"Shape", choose("Kind", 4), choose("Kind", 0), "Si attiva con Il campione mostra diverso da Parete"},
        {"Relief", choose("Kind", 4), choose("Kind", 0), "Si attiva con Il campione mostra diverso da Parete"},
        {"OutlineColor", tick(true), tick(false), "Si attiva togliendo Colore automatico"},
        {"OutsideColor", choose("Outside", 0), choose("Outside", 2), "Si attiva con Esterno: Un colore"},
        {"ClearSecond", none, [this](TFormFromSample& ADialog) { ADialog.SetSecondSample(Sample); },
         "Si attiva con un secondo campione"},
    };
    const auto dialog = Open(ThemeTokensById("grafite"));
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Control);
        QWidget* control = Child<QWidget>(*dialog, item.Control);
        item.TurnOff(*dialog);
        EXPECT_FALSE(control->isEnabled());
        EXPECT_EQ(control->toolTip(), item.Hint);
        item.TurnOn(*dialog);
        EXPECT_TRUE(control->isEnabled());
        EXPECT_EQ(control->toolTip(), "");
    }
    // A control with a hint of its own keeps it, the reason below it, and has it back when on.
    auto* cap = Child<QSpinBox>(*dialog, "Cap");
    ChooseItem(Child<QComboBox>(*dialog, "Kind"), 4);
    ASSERT_TRUE(cap->isEnabled());
    cap->setToolTip("Righe in cima");
    ChooseItem(Child<QComboBox>(*dialog, "Kind"), 1);
    EXPECT_EQ(cap->toolTip(), "Righe in cima\nSi attiva con Il campione mostra: Parete");
    ChooseItem(Child<QComboBox>(*dialog, "Kind"), 0);
    EXPECT_EQ(cap->toolTip(), "Righe in cima\nSi attiva con Il campione mostra: Parete");
    ChooseItem(Child<QComboBox>(*dialog, "Kind"), 4);
    EXPECT_EQ(cap->toolTip(), "Righe in cima");
}

} // namespace
} // namespace qm
