/*
 * Exercises TPreferences, which converts settings to and from JSON text and to and from a file,
 * and keeps the recent-file, project-folder and collapsed-panel lists. Parsing clamps or drops bad
 * members instead of failing, and FromJson returns false only for text that is not a JSON object.
 * A save writes its file whole, so a failed or killed save leaves the old file readable. Loading a
 * broken file sets LoadProblem, resets the settings to defaults and moves the file aside.
 * TempFolder gives each test its own scratch folder, and one test runs this binary again as a
 * child whose save is killed by a file-size limit.
 */
#include "shell/UPreferences.h"

#include "FailingWrite.h"
#include "model/UAtomicFile.h"
#include "model/UHomeFolder.h"
#include "model/ULocalization.h"
#include "support/ChildTestProcess.h"
#include "support/PendingWrites.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace qm;

namespace {

// Makes a unique scratch folder under the system temp directory and removes it, with everything
// inside, when the test ends.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "qm-prefs-XXXXXX").string();
        // mkdtemp replaces the XXXXXX of the pattern buffer in place and returns that buffer, so
        // Path receives the created name.
        Path = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(Path); }
    fs::path Path;
};

// Parses text that must be accepted; a rejected text records a failure but still returns the
// preferences as FromJson left them.
TPreferences Parse(const std::string& AText)
{
    TPreferences prefs;
    EXPECT_TRUE(prefs.FromJson(AText));
    return prefs;
}

} // namespace

TEST(Preferences, DefaultsAndRoundTrip)
{
    TPreferences prefs;
    EXPECT_EQ(prefs.UndoMemoryMB, 64);
    EXPECT_EQ(prefs.Theme, "grafite");
    EXPECT_EQ(prefs.MonoFont, "jetbrains-mono");

    prefs.UndoMemoryMB = 512;
    prefs.Language = "de";
    prefs.WindowMaximized = true;
    prefs.WindowBounds = TRect::FromSize(-10, 20, 800, 600);
    prefs.PanelOrder = {"layers", "palette"};
    prefs.AddRecent("/a.quillmere");
    prefs.SetPanelCollapsed("layers", true);
    prefs.ActionShortcuts()["File|Salva"] = 0x4053;
    prefs.EffectParams()["glow"] = "{\"radius\":3}";
    prefs.ToolShortcuts()["pencil"] = 'B';
    // A null character marks a tool whose shortcut was cleared; it is written as an empty string.
    prefs.ToolShortcuts()["eraser"] = '\0';

    const std::string text = prefs.ToJson();
    const auto doc = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    // ordered_json keeps the key order of the text, which is what lets the test check that version
    // comes first and toolShortcuts last.
    for (const auto& item : doc.items()) keys.push_back(item.key());
    EXPECT_EQ(keys.front(), "version");
    EXPECT_EQ(keys.back(), "toolShortcuts");
    // No script parameters were set, and the key is left out rather than written empty.
    EXPECT_FALSE(doc.contains("scriptParams"));
    EXPECT_EQ(doc["window"]["state"], "maximized");
    EXPECT_EQ(doc["toolShortcuts"]["eraser"], "");

    TPreferences back;
    ASSERT_TRUE(back.FromJson(text));
    // Reading the text and writing it again must give the same bytes, so every member set above
    // survives, including a negative left edge.
    EXPECT_EQ(back.ToJson(), text);
    EXPECT_EQ(back.WindowBounds.Left, -10);
    EXPECT_TRUE(back.IsPanelCollapsed("layers"));
    EXPECT_EQ(back.ToolShortcuts().at("pencil"), 'B');
}

TEST(Preferences, MembersAreClampedOrKeepTheirDefault)
{
    // Undo memory is clamped to 8..4096 MB; a missing key or a value of the wrong type (a string
    // here) keeps the default of 64.
    EXPECT_EQ(Parse(R"({"undoMemoryMB": 1})").UndoMemoryMB, 8);
    EXPECT_EQ(Parse(R"({"undoMemoryMB": 100000})").UndoMemoryMB, 4096);
    EXPECT_EQ(Parse(R"({})").UndoMemoryMB, 64);
    EXPECT_EQ(Parse(R"({"undoMemoryMB": "12"})").UndoMemoryMB, 64);
    EXPECT_EQ(Parse(R"({"theme": ""})").Theme, "grafite");
    // The theme name must be non-empty; this 33-character one is rejected, and the default stays.
    EXPECT_EQ(Parse(R"({"theme": "abcdefghijabcdefghijabcdefghijabc"})").Theme, "grafite");
    EXPECT_EQ(Parse(R"({"theme": "notte"})").Theme, "notte");
    // Only supported language codes are kept; "pt" falls back to the empty code.
    EXPECT_EQ(Parse(R"({"language": "pt"})").Language, "");
    EXPECT_EQ(Parse(R"({"language": "fr"})").Language, "fr");
    // The non-string entry is dropped, leaving three session files, so an active index of 7 is
    // clamped to the last one, 2; with no files it becomes 0.
    EXPECT_EQ(Parse(R"({"sessionFiles": ["a", 3, "b", "c"], "sessionActive": 7})").SessionActive, 2);
    EXPECT_EQ(Parse(R"({"sessionActive": 7})").SessionActive, 0);
    // Empty folder names are dropped, and the list keeps only its first five entries.
    EXPECT_EQ(Parse(R"({"projectFolders": ["1","","2","3","4","5","6","7"]})").ProjectFolders,
              (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // A numeric 1 is read as true.
    EXPECT_EQ(Parse(R"({"autosave": 1})").AutosaveEnabled, true);
    EXPECT_EQ(Parse(R"({"autosave": false})").AutosaveEnabled, false);

    const auto window = Parse(R"({"window": {"state": "maximized", "left": 0, "top": 0, "width": 150, "height": 400}})");
    // This window record is discarded as a whole: both the bounds and the maximized state are
    // dropped.
    EXPECT_FALSE(window.WindowMaximized);
    EXPECT_TRUE(window.WindowBounds.IsEmpty());

    const auto tools = Parse(R"({"toolShortcuts": {"a": "b", "c": "xy", "d": "7", "e": ""}, "actionShortcuts": {"x": "65535", "y": 70000, "z": 12}})");
    // A one-letter tool shortcut is stored upper-cased; longer strings and digits are dropped, and
    // an empty string stays a cleared shortcut.
    EXPECT_EQ(tools.ToolShortcuts().at("a"), 'B');
    EXPECT_EQ(tools.ToolShortcuts().count("c"), 0u);
    EXPECT_EQ(tools.ToolShortcuts().count("d"), 0u);
    EXPECT_EQ(tools.ToolShortcuts().at("e"), '\0');
    // Action shortcuts are accepted as numbers or numeric strings up to 65535; 70000 does not fit
    // 16 bits and is dropped.
    EXPECT_EQ(tools.ActionShortcuts().at("x"), 65535);
    EXPECT_EQ(tools.ActionShortcuts().count("y"), 0u);
    EXPECT_EQ(tools.ActionShortcuts().at("z"), 12);

    TPreferences prefs;
    // An array or unparsable text makes FromJson return false.
    EXPECT_FALSE(prefs.FromJson("[1, 2]"));
    EXPECT_FALSE(prefs.FromJson("not json"));
}

TEST(Preferences, EmptyWindowIsNotWritten)
{
    TPreferences prefs;
    // Default, empty window bounds produce no window key at all.
    EXPECT_FALSE(nlohmann::json::parse(prefs.ToJson()).contains("window"));
}

TEST(Preferences, RecentFilesAndFoldersCompareExactly)
{
    TPreferences prefs;
    // Recent files are kept newest first, at most ten, so twelve adds leave /f11 down to /f2.
    for (int i = 0; i < 12; ++i) prefs.AddRecent("/f" + std::to_string(i));
    EXPECT_EQ(prefs.RecentFiles().size(), 10u);
    EXPECT_EQ(prefs.RecentFiles().front(), "/f11");
    // Adding an entry already present moves it to the front without growing the list.
    prefs.AddRecent("/f5");
    EXPECT_EQ(prefs.RecentFiles().front(), "/f5");
    EXPECT_EQ(prefs.RecentFiles().size(), 10u);
    // Paths compare case-sensitively, so /F5 becomes an entry of its own.
    prefs.AddRecent("/F5");  // another file on Linux
    EXPECT_EQ(prefs.RecentFiles()[0], "/F5");
    EXPECT_EQ(prefs.RecentFiles()[1], "/f5");
    // An empty path is ignored.
    prefs.AddRecent("");
    EXPECT_EQ(prefs.RecentFiles()[0], "/F5");
    // Removing /f5 closes the gap and moves /f11 up to the second place.
    prefs.RemoveRecent("/f5");
    EXPECT_EQ(prefs.RecentFiles()[1], "/f11");

    for (int i = 0; i < 7; ++i) prefs.AddProjectFolder("/p" + std::to_string(i));
    prefs.AddProjectFolder("/p3");
    // Project folders keep the five newest: after /p0 to /p6 the list is /p6 down to /p2, and
    // re-adding /p3 moves it to the front without dropping anything.
    EXPECT_EQ(prefs.ProjectFolders, (std::vector<std::string>{"/p3", "/p6", "/p5", "/p4", "/p2"}));

    prefs.SetPanelCollapsed("a", true);
    prefs.SetPanelCollapsed("a", true);
    // Collapsing a panel twice stores it once; panel names are case-sensitive, and passing false
    // removes the entry.
    EXPECT_EQ(prefs.CollapsedPanels().size(), 1u);
    EXPECT_FALSE(prefs.IsPanelCollapsed("A"));
    prefs.SetPanelCollapsed("a", false);
    EXPECT_FALSE(prefs.IsPanelCollapsed("a"));
}

// A file reached through a link, by its real path, through a link to the file itself or with "."
// in its path is one entry of the recent files, under the spelling added last; so is a folder of
// the recent project folders. Other files stay entries of their own, and a list stored with two
// spellings of one file reads as one entry, the newest.
TEST(Preferences, RecentFilesAndFoldersHoldOneEntryPerFileAsItResolves)
{
    TempFolder temp;
    const fs::path game = temp.Path / "work" / "game";
    fs::create_directories(game);
    // lnk links to the game folder, so linked names the same file as real through another path.
    fs::create_directory_symlink(game, temp.Path / "lnk");
    const std::string real = (game / "level.quillmere").string();
    const std::string linked = (temp.Path / "lnk" / "level.quillmere").string();
    const std::string dotted = (temp.Path / "work" / "." / "game" / "level.quillmere").string();
    const std::string other = (game / "other.quillmere").string();
    // The files are created on disk because entries are matched by what their paths resolve to.
    for (const std::string& path : {real, other}) std::ofstream(path) << "{}";
    fs::create_symlink(real, temp.Path / "file-link.quillmere");
    const std::string fileLink = (temp.Path / "file-link.quillmere").string();

    TPreferences prefs;
    prefs.AddRecent(real);
    prefs.AddRecent(other);
    prefs.AddRecent(linked);
    // The linked spelling replaces the real one and takes the front, while other stays a separate
    // entry.
    EXPECT_EQ(prefs.RecentFiles(), (std::vector<std::string>{linked, other}));
    prefs.AddRecent(dotted);
    EXPECT_EQ(prefs.RecentFiles(), (std::vector<std::string>{dotted, other}));
    prefs.AddRecent(fileLink);
    EXPECT_EQ(prefs.RecentFiles(), (std::vector<std::string>{fileLink, other}));
    // Removing by the real path also removes the entry stored under the file link.
    prefs.RemoveRecent(real);
    EXPECT_EQ(prefs.RecentFiles(), (std::vector<std::string>{other}));

    prefs.AddProjectFolder(game.string());
    prefs.AddProjectFolder((temp.Path / "lnk").string() + "/");
    // The trailing slash and the link both resolve to the game folder already listed, so the newer
    // spelling replaces it.
    EXPECT_EQ(prefs.ProjectFolders, (std::vector<std::string>{(temp.Path / "lnk").string() + "/"}));

    const nlohmann::json stored = {{"recentFiles", {linked, other, real, dotted}},
                                   {"projectFolders", {(temp.Path / "lnk").string(), game.string()}}};
    const TPreferences read = Parse(stored.dump());
    // The list is stored newest first, so for each file the first spelling wins: linked stands for
    // real and dotted too.
    EXPECT_EQ(read.RecentFiles(), (std::vector<std::string>{linked, other}));
    EXPECT_EQ(read.ProjectFolders, (std::vector<std::string>{(temp.Path / "lnk").string()}));
}

TEST(Preferences, FilesAreReplacedWholeAndBadFilesMovedAside)
{
    TempFolder temp;
    // The sub folder does not exist yet; loading a missing file is no problem, and saving creates
    // the folder.
    const std::string name = (temp.Path / "sub" / "preferences.json").string();
    TPreferences prefs;
    prefs.LoadFromFile(name);
    EXPECT_FALSE(prefs.LoadProblem);

    prefs.UndoMemoryMB = 128;
    prefs.SaveToFile(name);
    prefs.SaveToFile(name);
    EXPECT_TRUE(fs::exists(name));
    // Two saves leave only the final file, with no temporary file beside it.
    EXPECT_EQ(test::FolderNames(temp.Path / "sub"), std::vector<std::string>{"preferences.json"});
    std::ifstream in(name, std::ios::binary);
    std::string first(3, '\0');
    in.read(first.data(), 3);
    // The file starts with the three bytes of the UTF-8 byte-order mark.
    EXPECT_EQ(first, "\xEF\xBB\xBF");

    TPreferences loaded;
    loaded.LoadFromFile(name);
    EXPECT_FALSE(loaded.LoadProblem);
    EXPECT_EQ(loaded.UndoMemoryMB, 128);

    // Corrupt the file: the load below resets to defaults, flags the problem and renames the file
    // to the name BadFileName gives.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << "{broken";
    loaded.LoadFromFile(name);
    EXPECT_TRUE(loaded.LoadProblem);
    EXPECT_EQ(loaded.UndoMemoryMB, 64);
    EXPECT_FALSE(fs::exists(name));
    EXPECT_TRUE(fs::exists(temp.Path / "sub" / "preferences.bad.json"));
    // BadFileName puts .bad before the .json extension.
    EXPECT_EQ(TPreferences::BadFileName("/x/preferences.json"), "/x/preferences.bad.json");
}

TEST(Preferences, FailedSaveLeavesTheOldFileAndNamesItInTheUsersLanguage)
{
    TempFolder temp;
    const std::string name = (temp.Path / "preferences.json").string();
    TPreferences prefs;
    prefs.SaveToFile(name);
    // A file of the user's named like an old writer's temporary file stays untouched.
    std::ofstream(name + ".tmp") << "mine";
    prefs.UndoMemoryMB = 99;
    // The error message is expected in German, so the language is switched for the save and set
    // back to Italian afterwards.
    SetLanguage("de");
    // The disk fills up part-way through the file.
    const test::TLimitedWrite run = test::RunWithFileSizeLimit(100, [&] { prefs.SaveToFile(name); });
    SetLanguage("it");
    // If the limit was not in force, the rest of the test would prove nothing.
    ASSERT_TRUE(run.Limited) << "the write ran without its size limit";
    EXPECT_TRUE(run.Raised);
    EXPECT_EQ(run.Message, "„" + name + "“ kann nicht gespeichert werden: die Datei überschreitet die erlaubte Größe");
    // The failed save leaves neither a partial file nor a change to the user's .tmp file.
    EXPECT_EQ(test::FolderNames(temp.Path), (std::vector<std::string>{"preferences.json", "preferences.json.tmp"}));
    EXPECT_EQ(ReadWholeFile(name + ".tmp"), "mine");
    TPreferences loaded;
    loaded.LoadFromFile(name);
    EXPECT_FALSE(loaded.LoadProblem);
    // The file still holds the first save, with the default of 64.
    EXPECT_EQ(loaded.UndoMemoryMB, 64);
    // The settings in memory are kept, and the next save that can succeed stores them.
    EXPECT_EQ(prefs.UndoMemoryMB, 99);
    prefs.SaveToFile(name);
    loaded.LoadFromFile(name);
    EXPECT_EQ(loaded.UndoMemoryMB, 99);

    // A folder that cannot be made: the error names the file.
    std::ofstream(temp.Path / "plain") << "x";
    try {
        prefs.SaveToFile((temp.Path / "plain" / "preferences.json").string());
        ADD_FAILURE();
    } catch (const std::exception& error) {
        // rfind at position 0 checks that the message begins with the Italian prefix and the full
        // file name.
        EXPECT_EQ(std::string(error.what()).rfind("Impossibile salvare \"" + (temp.Path / "plain" / "preferences.json").string(), 0), 0u)
            << error.what();
    }
}

TEST(Preferences, FileNamesOfAnyBytesRoundTripAndNeverStopTheSave)
{
    TempFolder temp;
    const std::string name = (temp.Path / "preferences.json").string();
    // Names that are not UTF-8, hold line breaks, a "%" or look like the stored form.
    const std::vector<std::string> odd = {"/home/u/caf\xE9.quillmere", "/home/u/a\r\nb.png", "/home/u/100%25.gpl",
                                          "/home/u/\xFF\xFE%zz", "/home/u/citt\xC3\xA0.quillmere"};
    TPreferences prefs;
    // The names are added in reverse because the list is newest first, so it ends in the same
    // order as odd.
    for (auto it = odd.rbegin(); it != odd.rend(); ++it) prefs.AddRecent(*it);
    prefs.SessionFiles = odd;
    prefs.ProjectFolder = "/home/u/cartella\xE8";
    prefs.AddProjectFolder("/home/u/\x80");
    prefs.SaveToFile(name);
    const std::string text = ReadWholeFile(name);
    // The file is valid JSON throughout; a name that is UTF-8 is written as it stands.
    EXPECT_TRUE(nlohmann::json::accept(text.substr(3)));
    EXPECT_NE(text.find("\"/home/u/citt\xC3\xA0.quillmere\""), std::string::npos);
    // Line breaks in a name are written as JSON escapes.
    EXPECT_NE(text.find("\"/home/u/a\\r\\nb.png\""), std::string::npos);

    TPreferences loaded;
    loaded.LoadFromFile(name);
    EXPECT_FALSE(loaded.LoadProblem);
    // Every name, including those that are not UTF-8, reads back byte for byte.
    EXPECT_EQ(loaded.RecentFiles(), odd);
    EXPECT_EQ(loaded.SessionFiles, odd);
    EXPECT_EQ(loaded.ProjectFolder, "/home/u/cartella\xE8");
    EXPECT_EQ(loaded.ProjectFolders, std::vector<std::string>{"/home/u/\x80"});
}

// The test binary run again as an editor whose save of its preferences (QM_PREFERENCES_CHILD) is
// killed part way: the system ends it (SIGXFSZ) once the file it writes passes 512 bytes (its
// record, a few lines, stays below).
TEST(PreferencesChild, Run)
{
    const char* path = std::getenv("QM_PREFERENCES_CHILD");
    // The test does nothing unless the parent has set this variable to the file to save.
    if (!path) GTEST_SKIP() << "only run as a child process";
    // Core dumps are turned off so the killed child leaves no core file behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // With the default action, SIGXFSZ ends the process, which is what the parent checks for.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit size{};
    ::getrlimit(RLIMIT_FSIZE, &size);
    // Only the soft limit is lowered, to 512 bytes; if that fails, the child exits with 3 and the
    // parent's signal check fails.
    size.rlim_cur = 512;
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) std::_Exit(3);
    TPreferences().SaveToFile(path);
    // Reaching this line means the save was not killed; an exit with code 4 and no signal fails
    // the parent's check.
    std::_Exit(4);
}

// A save of the preferences killed part way leaves its temporary file beside them, recorded: the
// next save removes it.
TEST(Preferences, ASaveKilledPartWayLeavesARecordedFileThatTheNextSaveRemoves)
{
    TempFolder temp;
    // Points the settings folder into the scratch folder, which is why settings is listed beside
    // preferences.json later.
    const test::TScopedEnv settings("XDG_CONFIG_HOME", (temp.Path / "settings").string());
    const std::string name = (temp.Path / "preferences.json").string();
    TPreferences prefs;
    prefs.SaveToFile(name);
    // The default file must be larger than 512 bytes so that the child's save is sure to hit the
    // limit.
    ASSERT_GT(fs::file_size(name), 512u) << "larger than what the killed save may write";
    test::TChildTestProcess editor("PreferencesChild.Run", "QM_PREFERENCES_CHILD=" + name);
    ASSERT_GT(editor.Pid(), 0);
    const int status = editor.Wait();
    // The child must have died of SIGXFSZ rather than exited.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const std::vector<std::string> left = test::TemporaryNames(temp.Path);
    ASSERT_EQ(left.size(), 1u);
    // The leftover file is hidden and named after the target; it holds exactly the 512 bytes
    // written before the kill, and one pending-write record describes it.
    EXPECT_TRUE(left[0].starts_with(".preferences.json.")) << left[0];
    EXPECT_EQ(fs::file_size(temp.Path / left[0]), 512u);
    EXPECT_EQ(test::PendingWriteRecords().size(), 1u);

    prefs.UndoMemoryMB = 99;
    // This save must clear the leftover temporary file and its record.
    prefs.SaveToFile(name);
    EXPECT_EQ(test::FolderNames(temp.Path), (std::vector<std::string>{"preferences.json", "settings"}));
    EXPECT_TRUE(test::PendingWriteRecords().empty());
    TPreferences loaded;
    loaded.LoadFromFile(name);
    EXPECT_EQ(loaded.UndoMemoryMB, 99);
}

TEST(Preferences, DefaultFolderFollowsXdgConfigHome)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    // An absolute XDG_CONFIG_HOME is used as it is, with a fixed subfolder appended.
    setenv("XDG_CONFIG_HOME", "/tmp/qm-config", 1);
    EXPECT_EQ(TPreferences::DefaultFolder(), "/tmp/qm-config/Quillmere");
    EXPECT_EQ(TPreferences::DefaultFileName(), "/tmp/qm-config/Quillmere/preferences.json");
    // A relative XDG_CONFIG_HOME counts for nothing; without HOME, the account's home folder.
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const struct {
        const char* Config;
        const char* Home;
        std::string Expected;
    } cases[] = {
        {"relative", "/home/qm", "/home/qm/.config/Quillmere"},
        {nullptr, "/home/qm", "/home/qm/.config/Quillmere"},
        {nullptr, nullptr, std::string(account->pw_dir) + "/.config/Quillmere"},
        {"", "relative", std::string(account->pw_dir) + "/.config/Quillmere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        const test::TScopedEnv config("XDG_CONFIG_HOME", c.Config ? c.Config : "");
        // The scoped setter sets the variable first; unsetenv then removes it for cases that need
        // it absent.
        if (!c.Config) ::unsetenv("XDG_CONFIG_HOME");
        const test::TScopedEnv homeVariable("HOME", c.Home ? c.Home : "");
        if (!c.Home) ::unsetenv("HOME");
        EXPECT_EQ(TPreferences::DefaultFolder(), c.Expected);
        // SettingsFolder must agree with DefaultFolder in every case.
        EXPECT_EQ(SettingsFolder(), c.Expected);
    }
    // Puts the variable back as the test found it.
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}
