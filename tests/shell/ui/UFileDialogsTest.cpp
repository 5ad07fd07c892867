#include "shell/ui/UFileDialogs.h"

#include "model/ULocalization.h"

#include "shell/ui/DialogTestUtils.h"
#include "support/FileOpens.h"
#include "support/ScopedEnv.h"
#include "support/WindowWatchdog.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QToolButton>
#include <QTranslator>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace qm;
namespace fs = std::filesystem;

namespace {

// Every function that makes a file dialog, each asked to start in a folder.
struct TRoad {
    const char* Name;
    std::function<void(const std::string& AFolder)> Open;
    bool ListsFiles;
};

const std::vector<TRoad>& Roads()
{
    static const std::vector<TRoad> roads = {
        {"ChooseOpenFile", [](const std::string& AFolder) { ChooseOpenFile(nullptr, "", AFolder); }, true},
        {"ChooseOpenFiles", [](const std::string& AFolder) { ChooseOpenFiles(nullptr, "", AFolder); }, true},
        {"ChooseFolder", [](const std::string& AFolder) { ChooseFolder(nullptr, "Cartella", AFolder); }, false},
        {"ChooseSaveFile", [](const std::string& AFolder) { ChooseSaveFile(nullptr, "", "png", AFolder, ""); }, true},
        {"ChooseExportFile", [](const std::string& AFolder) { ChooseExportFile(nullptr, "", "png", AFolder, ""); }, true},
        {"ChooseSaveFileAs",
         [](const std::string& AFolder) {
             int filter = -1;
             ChooseSaveFileAs(nullptr, "", AFolder, "", true, filter);
         },
         true},
    };
    return roads;
}

QFileSystemModel& ModelOf(QFileDialog& ADialog)
{
    auto* model = ADialog.findChild<QFileSystemModel*>();
    EXPECT_NE(model, nullptr);
    return *model;
}

// What the dialog's list shows for one entry.
struct TRow {
    std::string Type;
    QImage Icon;
};

// Waits, turning the event loop, until the dialog's list of AFolder holds every name of ANames,
// and returns what it shows for each.
std::map<std::string, TRow> WaitForRows(QFileDialog& ADialog, const fs::path& AFolder, const std::vector<std::string>& ANames)
{
    QFileSystemModel& model = ModelOf(ADialog);
    const QModelIndex folder = model.index(QString::fromStdString(AFolder.string()));
    std::map<std::string, TRow> rows;
    const bool listed = QTest::qWaitFor(
        [&] {
            rows.clear();
            for (int row = 0; row < model.rowCount(folder); ++row) {
                const QModelIndex name = model.index(row, 0, folder);
                rows[name.data().toString().toStdString()] = {
                    model.index(row, 2, folder).data().toString().toStdString(),
                    name.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage()};
            }
            for (const std::string& name : ANames)
                if (!rows.contains(name)) return false;
            return true;
        },
        60000);
    EXPECT_TRUE(listed) << "listing of " << AFolder;
    return rows;
}

QImage IconImage(QAbstractFileIconProvider::IconType AType)
{
    return QFileIconProvider().icon(AType).pixmap(16).toImage();
}

// A folder with a file whose name says nothing and whose bytes are a PNG picture's ("held"),
// a PNG picture, a text, a subfolder and another subfolder with a second such file ("typed",
// whose path the tests type).
class FileDialogListing : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = test::MakeTestFolder("qm-file-dialogs");
        fs::create_directory(Folder / "art");
        fs::create_directory(Folder / "other");
        for (const fs::path& file : {Folder / "held", Folder / "picture.png", Typed()})
            std::ofstream(file, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        std::ofstream(Folder / "notes.txt") << "notes\n";
    }
    void TearDown() override { fs::remove_all(Folder); }

    fs::path Typed() const { return Folder / "other" / "typed"; }

    // Opens the dialog of every road on the folder, waits until its list shows the folder (the
    // subfolders for the folder dialog, every entry for the others), has the list name the held
    // file (which the folder dialog hides: asked for it), draws the list view with its icons and
    // the details view with its Type column, types the whole path of the file in the other folder into the name field key by
    // key (the field's completer lists that folder as the keys come, the dialog looks the path
    // up), lets AInside look, and cancels. Returns the rows shown by each road.
    std::map<std::string, std::map<std::string, TRow>> ListOnEveryRoad(const std::function<void(QFileDialog&)>& AInside)
    {
        std::map<std::string, std::map<std::string, TRow>> shown;
        for (const TRoad& road : Roads()) {
            SCOPED_TRACE(road.Name);
            test::WithModal(
                [&](QDialog& ADialog) {
                    auto* dialog = qobject_cast<QFileDialog*>(&ADialog);
                    ASSERT_NE(dialog, nullptr);
                    const std::vector<std::string> names =
                        road.ListsFiles ? std::vector<std::string>{"art", "other", "held", "picture.png", "notes.txt"}
                                        : std::vector<std::string>{"art", "other"};
                    shown[road.Name] = WaitForRows(*dialog, Folder, names);
                    const QModelIndex held = ModelOf(*dialog).index(QString::fromStdString((Folder / "held").string()));
                    if (road.ListsFiles) {
                        EXPECT_TRUE(held.isValid());
                    }
                    for (const char* view : {"listModeButton", "detailModeButton"}) {
                        auto* button = dialog->findChild<QToolButton*>(view);
                        ASSERT_NE(button, nullptr) << view;
                        button->click();
                        EXPECT_FALSE(dialog->grab().isNull());
                    }
                    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
                    ASSERT_NE(edit, nullptr);
                    edit->setFocus();
                    edit->clear();
                    QTest::keyClicks(edit, QString::fromStdString(Typed().string()));
                    AInside(*dialog);
                    ADialog.reject();
                },
                [&] {
                    road.Open(Folder.string());
                    return 0;
                });
        }
        return shown;
    }

    fs::path Folder;
};

// No dialog opens a file it lists, by whatever road it comes to name it, for any user; its list
// still shows each entry's type and icon, a file's from its name: the held file's bytes are a
// PNG picture's, but its name says nothing.
TEST_F(FileDialogListing, NoDialogOpensTheFilesItListsAndTheListStillNamesTheirTypes)
{
    test::TOpenWatch opens({Folder.string(), Typed().parent_path().string()});
    ASSERT_TRUE(opens.Ready());
    const auto shown = ListOnEveryRoad([](QFileDialog&) {});
    EXPECT_EQ(opens.Opened(), std::set<std::string>{});

    for (const auto& [road, rows] : shown) {
        SCOPED_TRACE(road);
        ASSERT_TRUE(rows.contains("art"));
        EXPECT_EQ(rows.at("art").Type, "Cartella");
        EXPECT_EQ(rows.at("art").Icon, IconImage(QAbstractFileIconProvider::Folder));
        if (!rows.contains("held")) continue;
        EXPECT_EQ(rows.at("held").Type, "Sconosciuto");
        EXPECT_EQ(rows.at("held").Icon, IconImage(QAbstractFileIconProvider::File));
        EXPECT_EQ(rows.at("picture.png").Type, "Immagine PNG");
        EXPECT_FALSE(rows.at("picture.png").Icon.isNull());
        EXPECT_EQ(rows.at("notes.txt").Type, "Documento in testo semplice");
    }
}

// The type of each entry in the language in force, whatever the system's: on a system in Italian
// (where Qt takes a file's type name from) with Qt's own translations of the editor's language
// installed (as the editor installs them, whose Spanish and French lack Qt's name of a folder),
// each dialog, made after a change of language, names the program's project, a folder, a file
// whose name no type claims, a picture (the desktop's name) and a palette (a type the desktop does
// not name, named by the program) in the language that is now in force.
TEST_F(FileDialogListing, EveryTypeIsNamedInTheLanguageInForce)
{
    std::ofstream(Folder / "livello.quillmere") << "{}";
    std::ofstream(Folder / "colori.gpl") << "GIMP Palette\n";
    const QLocale system;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    struct TCase {
        const char* Language;
        std::map<std::string, std::string> Types;
    };
    const TCase cases[] = {
        {"en", {{"livello.quillmere", "Quillmere project"}, {"art", "Folder"}, {"held", "Unknown"},
                {"picture.png", "PNG image"}, {"colori.gpl", "GIMP palette"}}},
        {"es", {{"livello.quillmere", "Proyecto de Quillmere"}, {"art", "Carpeta"}, {"held", "Desconocido"},
                {"picture.png", "imagen PNG"}, {"colori.gpl", "Paleta de GIMP"}}},
        {"de", {{"livello.quillmere", "Quillmere-Projekt"}, {"art", "Ordner"}, {"held", "Unbekannt"},
                {"picture.png", "PNG-Bild"}, {"colori.gpl", "GIMP-Palette"}}},
        {"fr", {{"livello.quillmere", "Projet Quillmere"}, {"art", "Dossier"}, {"held", "Inconnu"},
                {"picture.png", "image PNG"}, {"colori.gpl", "Palette GIMP"}}},
        {"it", {{"livello.quillmere", "Progetto Quillmere"}, {"art", "Cartella"}, {"held", "Sconosciuto"},
                {"picture.png", "Immagine PNG"}, {"colori.gpl", "Palette GIMP"}}},
    };
    std::vector<std::string> names;
    for (const auto& [name, type] : cases[0].Types) names.push_back(name);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Language);
        SetLanguage(c.Language);
        QTranslator qt;
        const bool translated = qt.load("qtbase_" + QString(c.Language), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (translated) QCoreApplication::installTranslator(&qt);
        std::map<std::string, std::string> types;
        test::WithModal(
            [&](QDialog& ADialog) {
                for (const auto& [name, row] : WaitForRows(static_cast<QFileDialog&>(ADialog), Folder, names))
                    if (c.Types.contains(name)) types[name] = row.Type;
                ADialog.reject();
            },
            [&] { return ChooseOpenFile(nullptr, "", Folder.string()); });
        EXPECT_EQ(types, c.Types);
        if (translated) QCoreApplication::removeTranslator(&qt);
    }
    SetLanguage("it");
    QLocale::setDefault(system);
}

// A file whose open never returns (held here until the test ends, as a stalled network mount
// or /proc/kmsg holds its reader) leaves every dialog answering while it lists the file's
// folder, shows its details and looks up the typed path. A dialog that opened the file would
// hang the window for good; the watchdog then ends the test with a failure.
TEST_F(FileDialogListing, AFileWhoseOpenNeverReturnsLeavesEveryDialogAnswering)
{
    test::THeldOpens held({(Folder / "held").string(), Typed().string()});
    if (held.Refused()) GTEST_SKIP() << "holding a file's opens takes root with CAP_SYS_ADMIN (fanotify): " << held.Error();
    ASSERT_TRUE(held.Ready()) << held.Error();
    test::TWindowWatchdog watchdog("a file dialog listed a folder holding a file whose open never returns");
    ListOnEveryRoad([&](QFileDialog&) { EXPECT_TRUE(watchdog.SeesTurns(5)); });
    EXPECT_EQ(held.Held(), 0);
}

// As root, /proc/kmsg is a file whose read waits for the next kernel message: an open dialog
// shown on /proc lists it, and the window keeps answering, the file never opened. (Only root
// may read the file; for another user it is no trap.)
TEST_F(FileDialogListing, AnOpenDialogOnProcKeepsTheWindowAnswering)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can read /proc/kmsg";
    test::TOpenWatch opens({"/proc/kmsg"});
    ASSERT_TRUE(opens.Ready());
    test::TWindowWatchdog watchdog("an open dialog listed /proc");
    test::WithModal(
        [&](QDialog& ADialog) {
            auto& dialog = static_cast<QFileDialog&>(ADialog);
            WaitForRows(dialog, "/proc", {"kmsg", "self"});
            EXPECT_TRUE(watchdog.SeesTurns(5));
            ADialog.reject();
        },
        [&] { return ChooseOpenFile(nullptr, "", "/proc"); });
    EXPECT_EQ(opens.Opened(), std::set<std::string>{});
}

// The folder a dialog given no folder starts in, on a desktop whose documents folder is
// "~/Documenti" (its user-dirs.dirs says so, as Italian desktops do).
class FileDialogStart : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = test::MakeTestFolder("qm-dialog-start");
        Home = Folder / "home";
        fs::create_directories(Home / "Documenti");
        fs::create_directories(Folder / "config");
        std::ofstream(Folder / "config" / "user-dirs.dirs")
            << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Scrivania\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n";
        HomeVariable.emplace("HOME", Home.string());
        ConfigVariable.emplace("XDG_CONFIG_HOME", (Folder / "config").string());
        DocumentsVariable.emplace("XDG_DOCUMENTS_DIR", "");
    }
    void TearDown() override
    {
        DocumentsVariable.reset();
        ConfigVariable.reset();
        HomeVariable.reset();
        fs::remove_all(Folder);
    }

    // The folder each road's dialog shows when it opens, given no folder.
    std::map<std::string, std::string> StartFolders()
    {
        std::map<std::string, std::string> folders;
        for (const TRoad& road : Roads()) folders[road.Name] = test::FileDialogStartFolder([&] { road.Open(""); });
        return folders;
    }
    static std::map<std::string, std::string> Everywhere(const fs::path& AFolder)
    {
        std::map<std::string, std::string> folders;
        for (const TRoad& road : Roads()) folders[road.Name] = AFolder.string();
        return folders;
    }

    fs::path Folder, Home;
    std::optional<test::TScopedEnv> HomeVariable, ConfigVariable, DocumentsVariable;
};

TEST_F(FileDialogStart, ADialogGivenNoFolderStartsInTheDocumentsFolderTheDesktopNames)
{
    EXPECT_EQ(UserDocumentsFolder(), (Home / "Documenti").string());
    EXPECT_EQ(StartFolders(), Everywhere(Home / "Documenti"));
}

// $XDG_DOCUMENTS_DIR is the user's explicit choice and wins over the desktop's setting; a
// desktop without the setting has ~/Documents; a documents folder that is not there gives the
// home folder, while the documents folder stays what it is for those who make it.
TEST_F(FileDialogStart, TheVariableWinsAndAMissingFolderGivesTheHomeFolder)
{
    {
        fs::create_directory(Folder / "chosen");
        const test::TScopedEnv variable("XDG_DOCUMENTS_DIR", (Folder / "chosen").string());
        EXPECT_EQ(UserDocumentsFolder(), (Folder / "chosen").string());
        EXPECT_EQ(StartFolders(), Everywhere(Folder / "chosen"));
    }
    fs::remove(Folder / "config" / "user-dirs.dirs");
    fs::create_directory(Home / "Documents");
    EXPECT_EQ(UserDocumentsFolder(), (Home / "Documents").string());
    EXPECT_EQ(StartFolders(), Everywhere(Home / "Documents"));

    std::ofstream(Folder / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n";
    fs::remove(Home / "Documenti");
    EXPECT_EQ(UserDocumentsFolder(), (Home / "Documenti").string());
    EXPECT_EQ(StartFolders(), Everywhere(Home));
}

} // namespace
