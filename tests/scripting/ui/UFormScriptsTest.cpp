/*
 * Tests for the scripts window and the window shown while a script runs. The fixture points the
 * script library at a temporary built-in folder and personal folder, and swaps the URL opener and
 * file manager hooks for recorders that append to Opened. Each test then drives a TFormScripts
 * with clicks and keys and checks the rows, the info and path labels, the reload report and the
 * edit choice. Reloads read off the window's thread, so tests poll the report label with qWaitFor
 * instead of checking right after the click. TearDown points the library back at the shipped
 * scripts with an empty personal path and deletes the tree.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/ui/UFormScripts.h"
#include "shell/ui/DialogTestUtils.h"
#include "shell/ui/UShellOpen.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// SetUp creates only the built-in folder; the personal one is left missing so
// WithoutScriptsShowsTheHelpTextAndThePersonalFolder can see the folder button create it, and
// other tests create it themselves.
class ScriptsWindow : public TItalianUiTest {
protected:
    void SetUp() override
    {
        TItalianUiTest::SetUp();
        Folder = MakeTestFolder("qm-scripts-window");
        Builtin = Folder / "builtin";
        Personal = Folder / "personal";
        fs::create_directories(Builtin);
        // Refresh follows Configure so a form built afterwards lists these folders' files at once,
        // as RowsErrorsReloadAndTheEditChoice expects two rows with no reload.
        ScriptLibrary().Configure(Builtin.string(), Personal.string(), {});
        ScriptLibrary().Refresh();
        // Returning true reports success without anything reaching the desktop.
        SetUrlOpener([this](const std::string& AUrl) {
            Opened.push_back(AUrl);
            return true;
        });
        // The answer is given before the call returns, so the form sees the outcome while the
        // click is still being handled.
        SetFileManagerCaller([this](const std::string& AUrl, const std::function<void(bool)>& AAnswer) {
            Opened.push_back(AUrl);
            AAnswer(true);
        });
    }
    void TearDown() override
    {
        // Both hooks capture this fixture, which is about to be destroyed, so they are replaced
        // first.
        SetUrlOpener({});
        SetFileManagerCaller({});
        ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
        fs::remove_all(Folder);
    }
    static void Write(const fs::path& AFile, const std::string& AText) { std::ofstream(AFile) << AText; }

    fs::path Folder, Builtin, Personal;
    std::vector<std::string> Opened;
};

TEST_F(ScriptsWindow, WithoutScriptsShowsTheHelpTextAndThePersonalFolder)
{
    TFormScripts form(nullptr, Theme());
    EXPECT_EQ(form.List()->count(), 0);
    EXPECT_FALSE(form.EditButton()->isEnabled());
    EXPECT_FALSE(form.OpenButton()->isEnabled());
    EXPECT_EQ(form.Info()->text().toStdString(),
              "Nessuno script. Metti i file .lua nella cartella personale e premi Ricarica.");
    EXPECT_EQ(form.PathLabel()->text().toStdString(), Personal.string());
    EXPECT_EQ(form.width(), 780);
    EXPECT_EQ(form.height(), 440);
    // The personal folder is made when asked for, and shown in the file manager.
    QTest::mouseClick(form.FolderButton(), Qt::LeftButton);
    EXPECT_TRUE(fs::is_directory(Personal));
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_NE(Opened[0].find(Personal.string()), std::string::npos);
    // One script read says so in the singular.
    Write(Personal / "border.lua", "return { name = 'Border', kind = 'command', run = function() end }");
    QTest::mouseClick(form.ReloadButton(), Qt::LeftButton);
    // With one file the report uses the singular form "Ricaricato"; the 60-second limit covers the
    // read done off the window's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ReloadLabel()->text().toStdString() == "Ricaricato 1 script"; }, 60000))
        << form.ReloadLabel()->text().toStdString();
    EXPECT_EQ(form.List()->count(), 1);
}

// However soon the read ends, even before the click's handler has looked, each reload says what it
// found and fills the list: a quick read is no reason to skip the report.
TEST_F(ScriptsWindow, EveryReloadReportsWhatItReadHoweverSoonTheReadEnds)
{
    TFormScripts form(nullptr, Theme());
    fs::create_directories(Personal);
    // Each pass adds one file and reloads, so the list count equals i; pass 1 expects the singular
    // report, the rest the plural one from TranslatePlural.
    for (int i = 1; i <= 60; ++i) {
        Write(Personal / ("s" + std::to_string(i) + ".lua"), "return { name = 'S', kind = 'command', run = function() end }");
        QTest::mouseClick(form.ReloadButton(), Qt::LeftButton);
        // Checked right after the click, before the read can be known to have ended: the button
        // stays disabled until the report is shown.
        EXPECT_FALSE(form.ReloadButton()->isEnabled()) << "reload " << i;
        const std::string expected = TranslatePlural("Ricaricato %d script", "Ricaricati %d script", i);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.ReloadLabel()->text().toStdString() == expected; }, 60000))
            << "reload " << i << ": " << form.ReloadLabel()->text().toStdString();
        ASSERT_EQ(form.List()->count(), i);
        EXPECT_TRUE(form.ReloadButton()->isEnabled());
    }
}

TEST_F(ScriptsWindow, RowsErrorsReloadAndTheEditChoice)
{
    Write(Builtin / "glow.lua", "return { name = 'Glow', kind = 'effect', description = 'Bagliore', render = function() end }");
    fs::create_directories(Personal);
    Write(Personal / "atlas.lua", "return { name = 'Atlas', kind = 'exporter' }");
    ScriptLibrary().Refresh();
    TFormScripts form(nullptr, Theme());
    ASSERT_EQ(form.List()->count(), 2);
    // atlas.lua is an exporter without any function, so its row carries the error mark; a built-in
    // script is labelled "incluso", a personal one "personale".
    EXPECT_EQ(form.List()->item(0)->text().toStdString(), "Atlas   \u00B7   export, personale  \u26A0 errore");
    EXPECT_EQ(form.List()->item(1)->text().toStdString(), "Glow   \u00B7   effetto, incluso");
    // The first row is selected: its error shows in the warning colour.
    EXPECT_EQ(form.List()->currentRow(), 0);
    EXPECT_TRUE(form.InfoIsError());
    EXPECT_FALSE(form.Info()->text().isEmpty());
    EXPECT_EQ(form.PathLabel()->text().toStdString(), (Personal / "atlas.lua").string());
    QTest::keyClick(form.List(), Qt::Key_Down);
    EXPECT_FALSE(form.InfoIsError());
    EXPECT_EQ(form.Info()->text().toStdString(), "Bagliore");

    // A file added to the personal folder appears after "Ricarica", with the first row selected,
    // and the window says what the reload found.
    Write(Personal / "border.lua", "return { name = 'Border', kind = 'command', run = function() end }");
    // The report label stays empty until the first reload.
    EXPECT_TRUE(form.ReloadLabel()->text().isEmpty());
    // The read runs off the window's thread: the window says so and fills once it has ended.
    QTest::mouseClick(form.ReloadButton(), Qt::LeftButton);
    EXPECT_FALSE(form.ReloadButton()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ReloadLabel()->text().toStdString() == "Ricaricati 3 script"; }, 60000))
        << form.ReloadLabel()->text().toStdString();
    EXPECT_TRUE(form.ReloadButton()->isEnabled());
    ASSERT_EQ(form.List()->count(), 3);
    EXPECT_EQ(form.List()->item(1)->text().toStdString(), "Border   \u00B7   comando, personale");
    // After a reload the selection goes back to the first row, even though the new file sits in
    // row 1.
    EXPECT_EQ(form.List()->currentRow(), 0);

    // The file is shown in the file manager, never handed to the desktop to run.
    QTest::mouseClick(form.OpenButton(), Qt::LeftButton);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_NE(Opened[0].find("atlas.lua"), std::string::npos);

    form.show();
    QTest::mouseClick(form.EditButton(), Qt::LeftButton);
    // Edit accepts the dialog and hands back the file of the selected row.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.EditFile(), (Personal / "atlas.lua").string());
}

TEST_F(ScriptsWindow, EscapeClosesWithoutAnEditChoice)
{
    TFormScripts form(nullptr, Theme());
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    // Escape also ends with Accepted, so callers tell an edit choice apart by a non-empty
    // EditFile, not by the result.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.EditFile(), "");
}

TEST_F(ScriptsWindow, RunningWindowHasNoCloseBoxAndStopsOnlyByItsButton)
{
    int stops = 0;
    std::unique_ptr<QDialog> form(CreateScriptRunningWindow(nullptr, Theme(), "Bordo", [&stops] { ++stops; }));
    form->show();
    EXPECT_EQ(form->windowTitle().toStdString(), "Script in esecuzione");
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_NE(form->findChild<QLabel*>()->text().toStdString().find("«Bordo» è in esecuzione"), std::string::npos);
    // Neither Escape nor a close request hides this window or calls the stop callback; only the
    // button named "stop" does.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(stops, 0);
    QTest::mouseClick(form->findChild<QPushButton*>("stop"), Qt::LeftButton);
    EXPECT_EQ(stops, 1);
}

} // namespace
} // namespace qm::test
