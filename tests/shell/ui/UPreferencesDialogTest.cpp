/*
 * Tests TFormPreferences, which shows a TPreferences in its controls and offers fonts filtered by
 * an installed check passed to it. The form never writes to the preferences it was given; ApplyTo
 * copies the controls' values into any TPreferences passed in. Values the form does not offer fall
 * back to the first entry of their combo, and ApplyTo stores that fallback.
 */
#include "shell/ui/UFormPreferences.h"

#include "shell/ui/DialogTestUtils.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QSpinBox>

using namespace qm;
using qm::test::ButtonNamed;
using qm::test::ChooseItem;
using qm::test::Theme;
using qm::test::TypeValue;
using qm::test::WithModal;

namespace {

class PreferencesDialog : public qm::test::TItalianUiTest {};

// Of the system fonts in the catalogue, only these two count as installed.
bool FakeInstalled(const std::string& AFamily)
{
    // Passed as the form's installed check, so which system fonts are offered does not depend on
    // the machine running the tests.
    return AFamily == "Helvetica Neue" || AFamily == "Menlo";
}

} // namespace

// Each stored id selects its display name; a system font the check accepts carries "(di sistema)",
// while a bundled one does not.
TEST_F(PreferencesDialog, ShowsTheStoredValues)
{
    TPreferences prefs;
    prefs.Language = "fr";
    prefs.Theme = "dracula";
    prefs.UIFont = "helvetica-neue";
    prefs.MonoFont = "ibm-plex-mono";
    prefs.UndoMemoryMB = 256;
    prefs.ShowPixelGrid = false;
    prefs.PixelGridOpacity = 35;
    prefs.Checker = TCheckerScheme::Light;
    prefs.AutosaveMinutes = 7;
    prefs.ReopenSession = true;
    TFormPreferences form(nullptr, Theme(), prefs, FakeInstalled);
    EXPECT_EQ(form.windowTitle(), "Preferenze");
    EXPECT_EQ(form.width(), 540);
    // The language list starts with "Lingua del sistema" ahead of the five named languages, 6
    // entries in all.
    ASSERT_EQ(form.Language()->count(), 6);
    EXPECT_EQ(form.Language()->itemText(0), "Lingua del sistema");
    EXPECT_EQ(form.Language()->itemText(3), "Français");
    EXPECT_EQ(form.Language()->currentText(), "Français");
    ASSERT_EQ(form.Theme()->count(), 7);
    EXPECT_EQ(form.Theme()->itemText(1), "Chiaro");
    EXPECT_EQ(form.Theme()->currentText(), "Dracula");
    EXPECT_EQ(form.UIFont()->currentText(), "Helvetica Neue (di sistema)");
    EXPECT_EQ(form.MonoFont()->currentText(), "IBM Plex Mono");
    EXPECT_EQ(form.UndoMB()->value(), 256);
    EXPECT_EQ(form.UndoMB()->minimum(), 8);
    EXPECT_EQ(form.UndoMB()->maximum(), 4096);
    EXPECT_FALSE(form.PixelGrid()->isChecked());
    EXPECT_EQ(form.GridOpacity()->value(), 35);
    EXPECT_TRUE(form.ShowGrids()->isChecked());
    EXPECT_EQ(form.Checker()->currentText(), "Chiara");
    EXPECT_TRUE(form.Autosave()->isChecked());
    EXPECT_EQ(form.Minutes()->value(), 7);
    EXPECT_EQ(form.Minutes()->maximum(), 60);
    EXPECT_TRUE(form.Reopen()->isChecked());
    // Rows in order, a gap of 8 before each group.
    EXPECT_EQ(form.Language()->y(), 16);
    EXPECT_EQ(form.UndoMB()->y(), 16 + 4 * 32 + 8);
    EXPECT_EQ(form.PixelGrid()->y(), form.UndoMB()->y() + 32 + 8);
    EXPECT_EQ(form.Reopen()->y(), form.Minutes()->y() + 32 + 8);
    EXPECT_EQ(form.height(), form.Reopen()->y() + 32 + 52);
    EXPECT_FALSE(form.Theme()->toolTip().isEmpty());
    EXPECT_FALSE(form.Autosave()->toolTip().isEmpty());
}

// UI fonts are the four bundled ids followed by the one installed system font the check accepts;
// system fonts the check rejects are left out.
TEST_F(PreferencesDialog, FontsOfferTheBundledAndTheInstalledOnly)
{
    TPreferences prefs;
    TFormPreferences form(nullptr, Theme(), prefs, FakeInstalled);
    std::vector<std::string> ids;
    for (const TFontChoice& choice : form.UIFonts()) ids.push_back(choice.Id);
    EXPECT_EQ(ids, (std::vector<std::string>{"inter", "source-sans", "ibm-plex-sans", "atkinson", "helvetica-neue"}));
    EXPECT_EQ(form.UIFont()->count(), 5);
    EXPECT_EQ(form.MonoFont()->itemText(form.MonoFont()->count() - 1), "Menlo (di sistema)");
    // Each list entry is drawn in its own family.
    const QFont font = form.UIFont()->itemData(1, Qt::FontRole).value<QFont>();
    EXPECT_EQ(font.families().value(0), "Source Sans 3");
}

// Ids the form does not offer select index 0 of their combos, and ApplyTo writes what index 0
// stands for: "" (the system language), "grafite" and "inter", overwriting the "de" already in
// result.
TEST_F(PreferencesDialog, UnofferedValuesFallBackAndOkStoresTheFallback)
{
    TPreferences prefs;
    prefs.Language = "pt";
    prefs.Theme = "solarized";
    prefs.UIFont = "segoe-ui";  // a system font that is not installed
    TFormPreferences form(nullptr, Theme(), prefs, FakeInstalled);
    EXPECT_EQ(form.Language()->currentIndex(), 0);
    EXPECT_EQ(form.Theme()->currentIndex(), 0);
    EXPECT_EQ(form.UIFont()->currentIndex(), 0);
    TPreferences result;
    result.Language = "de";
    form.ApplyTo(result);
    EXPECT_EQ(result.Language, "");
    EXPECT_EQ(result.Theme, "grafite");
    EXPECT_EQ(result.UIFont, "inter");
}

// The dialog changes prefs only when ApplyTo is called; language index 5 becomes "de" and theme
// index 3 becomes "monokai".
TEST_F(PreferencesDialog, EditedValuesReachThePreferencesOnlyThroughApplyTo)
{
    TPreferences prefs;
    TFormPreferences form(nullptr, Theme(), prefs, FakeInstalled);
    const int result = WithModal(
        [&form](QDialog& ADialog) {
            ChooseItem(form.Language(), 5);
            ChooseItem(form.Theme(), 3);
            ChooseItem(form.MonoFont(), form.MonoFont()->count() - 1);
            ChooseItem(form.Checker(), 1);
            // The spin box clamps 5000 to its 4096 maximum, so at most 4096 reaches UndoMemoryMB.
            TypeValue(form.UndoMB(), 5000);  // beyond the range: the field keeps 4096 at most
            TypeValue(form.Minutes(), 15);
            TypeValue(form.GridOpacity(), 0);
            // Each click toggles its box: the pixel grid and autosave end off and session
            // reopening ends on.
            QTest::mouseClick(form.PixelGrid(), Qt::LeftButton, {}, QPoint(8, 12));
            QTest::mouseClick(form.Reopen(), Qt::LeftButton, {}, QPoint(8, 12));
            QTest::mouseClick(form.Autosave(), Qt::LeftButton, {}, QPoint(8, 12));
            QTest::mouseClick(ButtonNamed(ADialog, "OK"), Qt::LeftButton);
        },
        [&] { return form.exec(); });
    ASSERT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(prefs.Language, "");  // untouched until ApplyTo
    form.ApplyTo(prefs);
    EXPECT_EQ(prefs.Language, "de");
    EXPECT_EQ(prefs.Theme, "monokai");
    EXPECT_EQ(prefs.MonoFont, "menlo");
    EXPECT_EQ(prefs.Checker, TCheckerScheme::Medium);
    EXPECT_LE(prefs.UndoMemoryMB, 4096);
    EXPECT_EQ(prefs.AutosaveMinutes, 15);
    EXPECT_EQ(prefs.PixelGridOpacity, 0);
    EXPECT_FALSE(prefs.ShowPixelGrid);
    EXPECT_TRUE(prefs.ReopenSession);
    EXPECT_FALSE(prefs.AutosaveEnabled);
}
