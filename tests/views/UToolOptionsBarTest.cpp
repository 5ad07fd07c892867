/*
 * Builds a tool options bar for a test tool and checks which control each option gets and where
 * the controls sit. It also checks how edits write back to the options, and how the bar handles a
 * tool with no options, no tool at all, and a rebuild inside a theme notification. Controls
 * gathers only the bar's widgets that are tied to an option, so labels, icons and separators are
 * not counted. Before each test, OptionsBarTest shows a 1200 by 40 bar for a pencil tool with all
 * five options.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "tools/UToolBase.h"
#include "tools/UToolRegistry.h"
#include "views/UDockLayout.h"
#include "views/UPixelIcon.h"
#include "views/UToolOptionsBar.h"
#include "views/ViewsTestUtils.h"

using namespace qm;

namespace {

// A tool with a size (1..16), a toggle, a five-way and a six-way choice, counting the writes.
class TOptionTool : public TToolBase {
public:
    // Without options the tool has only its id and name, and every option pointer stays null.
    TOptionTool(TToolContext& AContext, const std::string& AId, bool AWithOptions) : TToolBase(AContext, AId, "Matita")
    {
        if (!AWithOptions) return;
        Size = AddOption(TToolOption::CreateNumber("size", "Dimensione", 1, 16, 1));
        Pixel = AddOption(TToolOption::CreateToggle("pixel", "Pixel perfetto", false));
        Five = AddOption(TToolOption::CreateChoice("shape", "Forma", {"A", "B", "C", "D", "E"}, 0));
        Six = AddOption(TToolOption::CreateChoice("mode", "Modo", {"1", "2", "3", "4", "5", "6"}, 2));
        Other = AddOption(TToolOption::CreateChoice("shape2", "Forma", {"A", "B"}, 1));
        // Each option counts its writes through its change callback, which lets tests see whether
        // the bar wrote a value back.
        for (TToolOption* option : {Size, Pixel, Five, Six, Other})
            option->SetOnChange([this](TToolOption&) { ++Writes; });
    }
    TToolOption* Size = nullptr;
    TToolOption* Pixel = nullptr;
    TToolOption* Five = nullptr;
    TToolOption* Six = nullptr;
    TToolOption* Other = nullptr;
    int Writes = 0;
};

// Collects the T widgets under the bar's content that OptionOf maps to an option, in the order
// findChildren returns them.
template <typename T>
std::vector<T*> Controls(TToolOptionsBar& ABar)
{
    std::vector<T*> result;
    for (T* control : ABar.Content()->findChildren<T*>())
        if (TToolOptionsBar::OptionOf(control)) result.push_back(control);
    return result;
}

class OptionsBarTest : public ::testing::Test {
protected:
    OptionsBarTest() : Tool(std::make_shared<TOptionTool>(F.Context, "pencil", true))
    {
        Bar.resize(1200, 40);
        Bar.SetTheme(F.Theme);
        Bar.show();
        Bar.SetTool(Tool, TIconId::Pencil);
    }
    test::TViewFixture F;
    std::shared_ptr<TOptionTool> Tool;
    TToolOptionsBar Bar;
};

} // namespace

TEST_F(OptionsBarTest, ControlsByOptionKindAndGeometry)
{
    // The number gets a spin box, the toggle a check box and the six-way choice a combo box. The
    // five-way and two-way choices get tool buttons.
    ASSERT_EQ(Controls<QSpinBox>(Bar).size(), 1u);
    ASSERT_EQ(Controls<QCheckBox>(Bar).size(), 1u);
    ASSERT_EQ(Controls<QComboBox>(Bar).size(), 1u);
    ASSERT_EQ(Controls<QToolButton>(Bar).size(), 7u) << "five buttons and two";
    QSpinBox* spin = Controls<QSpinBox>(Bar)[0];
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 16);
    EXPECT_EQ(spin->size(), QSize(72, 24));
    // The spin box is 72 by 24 and centred in the 40-high bar: (40 − 24) / 2 = 8.
    EXPECT_EQ(spin->y(), (40 - 24) / 2);
    // The tool group: 12 from the left, its width the name's (measured in the semibold font it is
    // drawn in) + 30; the first option group 16 later.
    QLabel* nameLabel = nullptr;
    for (QLabel* label : Bar.findChildren<QLabel*>())
        if (label->text() == "Matita") nameLabel = label;
    ASSERT_NE(nameLabel, nullptr);
    EXPECT_EQ(nameLabel->font().weight(), QFont::DemiBold);
    // The name width is the ceiling of the measured advance, plus 2.
    const int32_t name =
        static_cast<int32_t>(std::ceil(QFontMetricsF(nameLabel->font()).horizontalAdvance("Matita"))) + 2;
    QWidget* sizeGroup = spin->parentWidget();
    EXPECT_EQ(sizeGroup->x(), 12 + name + 30 + 16);
    // An option group is its label's text width, then an 8-pixel gap, then the 72-wide control.
    EXPECT_EQ(sizeGroup->width(), Bar.TextWidth("Dimensione") + 8 + 72);
    EXPECT_EQ(spin->x(), Bar.TextWidth("Dimensione") + 8);
    auto* icon = Bar.Content()->findChild<TPixelIcon*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->geometry(), QRect(0, 8, 24, 24));
    EXPECT_EQ(icon->GetColorRole(), TIconColorRole::AccentFg);
    auto* separator = Bar.Content()->findChild<TFillRect*>();
    ASSERT_NE(separator, nullptr);
    // The separator sits 8 pixels left of the first option group and is 20 high, centred at y 10.
    EXPECT_EQ(separator->geometry(), QRect(sizeGroup->x() - 8, 10, 1, 20));
    QComboBox* combo = Controls<QComboBox>(Bar)[0];
    EXPECT_EQ(combo->count(), 6);
    // The six-way mode starts at its default index, 2.
    EXPECT_EQ(combo->currentIndex(), 2);
    // Radio groups are named by tool and option.
    std::vector<QString> groups;
    for (QButtonGroup* g : Bar.Content()->findChildren<QButtonGroup*>()) groups.push_back(g->objectName());
    EXPECT_EQ(groups, (std::vector<QString>{"opt-pencil-shape", "opt-pencil-shape2"}));
}

TEST_F(OptionsBarTest, EditsWriteTheOptionsAtOnce)
{
    QSpinBox* spin = Controls<QSpinBox>(Bar)[0];
    spin->setFocus();
    // Pressing Up on the focused spin box steps the size from 1 to 2.
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(Tool->Size->Value(), 2);
    QCheckBox* check = Controls<QCheckBox>(Bar)[0];
    // The click lands near the check box's left edge, at its vertical middle.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    EXPECT_TRUE(Tool->Pixel->AsBoolean());
    std::vector<QToolButton*> buttons = Controls<QToolButton>(Bar);
    // Buttons 0 to 4 belong to the five-way shape and buttons 5 and 6 to the two-way one, so
    // button 3 sets shape to 3.
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    EXPECT_EQ(Tool->Five->Value(), 3);
    EXPECT_TRUE(buttons[3]->isChecked());
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_TRUE(buttons[6]->isChecked()) << "the other option's group is separate";
    Controls<QComboBox>(Bar)[0]->setCurrentIndex(5);
    EXPECT_EQ(Tool->Six->Value(), 5);
    // Four edits give four writes, one per change.
    EXPECT_EQ(Tool->Writes, 4);
}

TEST_F(OptionsBarTest, RefreshValuesShowsOutsideChangesWithoutWritingBack)
{
    // These options are changed from code, and 40 lies outside the 1..16 range.
    Tool->Size->SetValue(40);
    Tool->Pixel->SetAsBoolean(true);
    Tool->Five->SetValue(4);
    Tool->Six->SetValue(0);
    // Writes made by these setters are counted before the refresh, so only writes caused by
    // RefreshValues would show up.
    const int writes = Tool->Writes;
    Bar.RefreshValues();
    EXPECT_EQ(Controls<QSpinBox>(Bar)[0]->value(), 16) << "the option clamps, the bar shows it";
    EXPECT_TRUE(Controls<QCheckBox>(Bar)[0]->isChecked());
    // Shape 4 checks button 4 and unchecks the rest of its group.
    EXPECT_TRUE(Controls<QToolButton>(Bar)[4]->isChecked());
    EXPECT_FALSE(Controls<QToolButton>(Bar)[0]->isChecked());
    EXPECT_EQ(Controls<QComboBox>(Bar)[0]->currentIndex(), 0);
    EXPECT_EQ(Tool->Writes, writes);
}

TEST_F(OptionsBarTest, ToolWithoutOptionsAndNoTool)
{
    Bar.SetTool(std::make_shared<TOptionTool>(F.Context, "plain", false), TIconId::Eraser);
    // A tool without options gets no separator, only its name label and its icon.
    EXPECT_EQ(Bar.Content()->findChild<TFillRect*>(), nullptr);
    EXPECT_EQ(Bar.Content()->findChildren<QLabel*>().size(), 1u);
    EXPECT_EQ(Bar.Content()->findChild<TPixelIcon*>()->GetIcon(), TIconId::Eraser);
    Bar.SetTool(nullptr, TIconId::Eraser);
    // With no tool, the bar's content is left empty.
    EXPECT_TRUE(Bar.Content()->children().isEmpty());
}

TEST_F(OptionsBarTest, RebuildWhileTheThemeNotifiesKeepsTheOldIconAliveUntilLater)
{
    // A separate theme and bar are used so the order of subscriptions can be controlled.
    auto theme = std::make_shared<TTheme>(DefaultThemeTokens());
    TToolOptionsBar bar;
    bar.resize(600, 40);
    bar.SetTheme(theme);
    int rebuilds = 0;
    // Subscribed before the bar's icon: it rebuilds the bar while the icon's handler is still due.
    theme->Subscribe(&rebuilds, [&](ITheme&) {
        ++rebuilds;
        bar.SetTool(Tool, TIconId::Eraser);
    });
    bar.SetTool(Tool, TIconId::Pencil);
    TThemeTokens tokens = theme->GetTokens();
    tokens.Colors.AccentFg = 0xFF123456;
    // Changing a token notifies the subscribers. The first one rebuilds the bar and replaces the
    // icon whose handler is still due in the same notification.
    theme->SetTokens(tokens);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(bar.Content()->findChild<TPixelIcon*>()->GetIcon(), TIconId::Eraser);
    theme->Unsubscribe(&rebuilds);
    // Unsubscribing first keeps the handler from running again. Processing events then runs any
    // work the rebuild put off, while the theme and the bar still exist.
    QApplication::processEvents();
}
