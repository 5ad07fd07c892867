/*
 * Tests shell helpers that need no window: finding data folders, writing and pruning crash logs,
 * composing bug reports and their mail links, mapping old menu paths to current ones, folding and
 * scoring search text, ordering panels, fitting window bounds to monitors, building performance
 * documents, and version, path and sample-copy utilities. The file tests build their layouts in a
 * TempFolder that is removed, with everything in it, when the test ends. Touch writes a file and
 * backdates its modification time so that tests can order files by age.
 */
#include "model/UFrameData.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "shell/UActionAliases.h"
#include "shell/UAppInfo.h"
#include "shell/UBugReport.h"
#include "shell/UCrashLog.h"
#include "shell/UPanelOrder.h"
#include "shell/UPerfDocs.h"
#include "shell/UProcessInfo.h"
#include "shell/UTextSearch.h"
#include "shell/UWindowBounds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace qm;

namespace {

// A unique scratch folder made with mkdtemp and removed with all its contents on destruction.
struct TempFolder {
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "qm-shell-XXXXXX").string();
        Path = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(Path); }
    fs::path Path;
};

void Touch(const fs::path& APath, const std::string& AText, std::chrono::hours AAge)
{
    std::ofstream(APath) << AText;
    // Ages count back from now on the filesystem clock, so a file touched with 10 hours is older
    // than one touched with 6.
    fs::last_write_time(APath, fs::file_time_type::clock::now() - AAge);
}

} // namespace

// One lookup in every layout: the build tree (data beside the program), an install (program in
// <prefix>/bin, data in <prefix>/share/quillmere), and never a source tree above the program.
TEST(AppInfo, DataFoldersBesideTheProgramOrInTheInstalledShareFolder)
{
    TempFolder temp;
    const fs::path build = temp.Path / "elsewhere" / "build";
    // A build folder that holds palettes only: a data kind it lacks is not found, and neither is
    // palettes from a folder below it.
    fs::create_directories(build / "palettes");
    fs::create_directories(build / "tests" / "shell");
    const fs::path prefix = temp.Path / "prefix";
    fs::create_directories(prefix / "bin");
    for (const char* name : {"palettes", "scripts", "fonts", "samples"})
        fs::create_directories(prefix / "share" / "quillmere" / name);
    // A source tree around a build folder: its resources are not the program's data.
    const fs::path source = temp.Path / "source";
    fs::create_directories(source / "resources" / "palettes");
    fs::create_directories(source / "build" / "tests");
    // The CMakeLists.txt makes the folder look like a source tree, so its resources are never
    // returned for a build folder inside it.
    std::ofstream(source / "CMakeLists.txt") << "project(x)";

    // Data next to the program folder is found directly.
    EXPECT_EQ(InstalledDataFolderFrom(build.string(), "palettes"), (build / "palettes").string());
    EXPECT_EQ(InstalledDataFolderFrom(build.string(), "scripts"), "");
    EXPECT_EQ(InstalledDataFolderFrom((build / "tests" / "shell").string(), "palettes"), "");
    for (const char* name : {"palettes", "scripts", "fonts", "samples"})
        EXPECT_EQ(InstalledDataFolderFrom((prefix / "bin").string(), name),
                  (prefix / "share" / "quillmere" / name).string());
    // A trailing slash on the program folder gives the same result.
    EXPECT_EQ(InstalledDataFolderFrom((prefix / "bin/").string(), "samples"),
              (prefix / "share" / "quillmere" / "samples").string());
    EXPECT_EQ(InstalledDataFolderFrom((source / "build").string(), "palettes"), "");
    EXPECT_EQ(InstalledDataFolderFrom((source / "build" / "tests").string(), "palettes"), "");
    // An empty program folder finds nothing.
    EXPECT_EQ(InstalledDataFolderFrom("", "palettes"), "");

    // The running program: a test program lies below the build tree and is pointed at it.
    SetDataProgramFolder((prefix / "bin").string());
    EXPECT_EQ(InstalledDataFolder("fonts"), (prefix / "share" / "quillmere" / "fonts").string());
    EXPECT_EQ(BundledSamplesFolder(), (prefix / "share" / "quillmere" / "samples").string());
    SetDataProgramFolder("");
    EXPECT_EQ(InstalledDataFolder("palettes"), InstalledDataFolderFrom(ProgramFolder(), "palettes"));
}

TEST(CrashLog, NamesContentAndPruning)
{
    TempFolder temp;
    const std::string folder = (temp.Path / "logs").string();
    const std::string first = WriteCrashLog(folder, "0.1.0", "ESpriteError", "boom", "Salva");
    const std::string second = WriteCrashLog(folder, "0.1.0", "ESpriteError", "boom", "Salva");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Two logs written one after the other get distinct names.
    EXPECT_NE(first, second);
    const std::string name = fs::path(first).filename().string();
    EXPECT_TRUE(name.starts_with("crash-") && name.ends_with(".txt")) << name;
    // The name has a fixed length, matching the sample name of crash- plus a time stamp.
    EXPECT_EQ(name.size(), std::string("crash-20261213-110503.txt").size());
    // When both logs fall in the same second, the second gets -2 before .txt.
    if (fs::path(second).filename().string().size() > name.size()) {  // written in the same second
        EXPECT_EQ(fs::path(second).filename().string(), name.substr(0, name.size() - 4) + "-2.txt");
    }

    std::ifstream in(first, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The log opens with the byte-order mark and uses CRLF line ends and Italian field labels.
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBFQuillmere 0.1.0\r\nData: "));
    EXPECT_NE(text.find("\r\nEccezione: ESpriteError\r\nMessaggio: boom\r\nUltima azione: Salva\r\n"), std::string::npos);

    std::string logName, logText;
    // LatestCrashLog finds a log no older than 7 days and returns its name and its text without
    // the byte-order mark.
    EXPECT_TRUE(LatestCrashLog(folder, 7, logName, logText));
    EXPECT_TRUE(logText.starts_with("Quillmere 0.1.0"));

    // Pruning keeps the newest; equal times go in descending name order.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // crash-00 to crash-04 are 10 down to 6 hours old; crash-a and crash-b are both 20 hours old;
    // other.txt does not have the crash- prefix.
    for (int i = 0; i < 5; ++i) Touch(fs::path(folder) / ("crash-0" + std::to_string(i) + ".txt"), "x", std::chrono::hours(10 - i));
    Touch(fs::path(folder) / "crash-a.txt", "x", std::chrono::hours(20));
    Touch(fs::path(folder) / "crash-b.txt", "x", std::chrono::hours(20));
    Touch(fs::path(folder) / "other.txt", "x", std::chrono::hours(30));
    // Keeping six of the seven crash logs drops one of the two oldest; of the tied pair, crash-a
    // sorts last in descending name order and is the one removed.
    PruneCrashLogs(folder, 6);
    EXPECT_FALSE(fs::exists(fs::path(folder) / "crash-a.txt"));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "crash-b.txt"));
    // The file without the crash- prefix is left alone, old as it is.
    EXPECT_TRUE(fs::exists(fs::path(folder) / "other.txt"));

    fs::remove_all(folder);
    fs::create_directories(folder);
    // A log 7 days and 23 hours old still counts as within 7 days; one 8 days and 1 hour old does
    // not.
    Touch(fs::path(folder) / "crash-old.txt", "old", std::chrono::hours(7 * 24 + 23));
    EXPECT_TRUE(LatestCrashLog(folder, 7, logName, logText));
    EXPECT_EQ(logName, "crash-old.txt");
    Touch(fs::path(folder) / "crash-old.txt", "old", std::chrono::hours(8 * 24 + 1));
    EXPECT_FALSE(LatestCrashLog(folder, 7, logName, logText));
    // A folder that does not exist yields false.
    EXPECT_FALSE(LatestCrashLog((temp.Path / "none").string(), 7, logName, logText));
}

TEST(BugReport, TextSubjectAndLink)
{
    TBugReportInfo info;
    info.Version = "0.1.0";
    info.Language = "it";
    info.CrashLogName = "crash-1.txt";
    info.CrashLog = "\r\nline\r\n";
    // The numbered steps template with nothing filled in counts as not given; the other text is
    // trimmed, and CRLF becomes LF, also in the crash log.
    const std::string report = ComposeBugReport("1. \n2. \n3. ", "  crashed\r\nhard ", "", info);
    EXPECT_EQ(report,
              "Segnalazione di un errore di Quillmere\n\n"
              "Passi per riprodurre l'errore:\n(non indicato)\n\n"
              "Che cosa è successo:\ncrashed\nhard\n\n"
              "Che cosa ti aspettavi:\n(non indicato)\n\n"
              "Informazioni:\nVersione: 0.1.0\nLingua: it\n\n"
              "Ultimo registro degli errori (crash-1.txt):\nline\n");
    EXPECT_EQ(BugReportSubject("1.2.3"), "Quillmere 1.2.3 - segnalazione di errore");
    // Spaces and the UTF-8 bytes of è are percent-encoded, a newline becomes CRLF (%0D%0A), and ~
    // stays as it is.
    EXPECT_EQ(PercentEncode("a b\nè~"), "a%20b%0D%0A%C3%A8~");

    const std::string head = "mailto:x@y?subject=s";
    // The body is sized so that the full link is exactly 1801 characters, the limit passed in.
    const std::string body(1801 - head.size() - 6, 'a');
    EXPECT_EQ(BuildMailtoLink("x@y", "s", body, 1801).size(), 1801u);
    // One character over the limit drops the body and leaves the link with the subject only.
    EXPECT_EQ(BuildMailtoLink("x@y", "s", body + "a", 1801), head);
}

TEST(ActionAliases, TableLeafMatchAndMigration)
{
    EXPECT_EQ(ActionAliasTable().size(), 29u);
    const std::vector<std::string> current = {"File/Esporta/GIF animata", "Vista/Zoom/Ingrandisci", "Modifica/Copia",
                                              "Vista/Guide/Copia", "Aiuto/Info"};
    // An old path resolves to a current one only through the table or a matching leaf in a shared
    // group; otherwise the result is empty.
    EXPECT_EQ(ResolveActionPath("File/Esporta GIF animata", current), "File/Esporta/GIF animata");
    EXPECT_EQ(ResolveActionPath("File/Esporta sequenza di PNG", current), "");
    EXPECT_EQ(ResolveActionPath("Vista/Ingrandisci", current), "Vista/Zoom/Ingrandisci");
    // The leaf Info exists, but Strumenti shares no group with Aiuto/Info.
    EXPECT_EQ(ResolveActionPath("Strumenti/Info", current), "");  // no group shared
    // Copia matches two current paths, and an empty group favours neither, so nothing is chosen.
    EXPECT_EQ(ResolveActionPath("/Copia", current), "");          // the empty group ties both
    EXPECT_EQ(SharedGroupCount("Vista/X", "Vistas/Y/X"), 1);
    EXPECT_EQ(LeafName("a/b/c"), "c");
    EXPECT_EQ(LeafName("abc"), "abc");

    std::map<std::string, uint16_t> shortcuts = {
        {"File/Esporta GIF animata", 1}, {"File/Esporta/GIF animata", 2}, {"Vista/Ingrandisci", 3}, {"Vecchio/Niente", 4}};
    // Two old keys resolve: the old export key is dropped because its current path already has a
    // shortcut (2 is kept), Ingrandisci is renamed, and the unknown path stays as it is.
    EXPECT_EQ(MigrateActionPaths(shortcuts, current), 2);
    EXPECT_EQ(shortcuts.at("File/Esporta/GIF animata"), 2);
    EXPECT_EQ(shortcuts.at("Vista/Zoom/Ingrandisci"), 3);
    EXPECT_EQ(shortcuts.count("File/Esporta GIF animata"), 0u);
    EXPECT_EQ(shortcuts.at("Vecchio/Niente"), 4);
}

TEST(TextSearch, FoldingAndScores)
{
    // Folding lowercases, strips accents, expands ß, Œ and Æ to two letters and drops the
    // ellipsis.
    EXPECT_EQ(FoldSearchText("Àéîõü ßŒÆ Ł…"), "aeiou ssoeae l");
    const std::vector<std::string> name = {"Esporta foglio", "File/Esporta foglio"};
    const int startScore = SearchScore("esp fog", name);
    // Both words matching at word starts score 1000 + 40, less a quarter of the length of the name
    // with a leading space: 15 / 4 = 3, so 1037.
    EXPECT_EQ(startScore, 1000 + 40 - static_cast<int>(std::string(" Esporta foglio").size() / 4));
    // A word found inside a word (oglio) scores 25 instead of 40.
    EXPECT_EQ(SearchScore("esp oglio", {"Esporta foglio"}), 1000 + 25 - 15 / 4);
    // Accents and case do not change the score.
    EXPECT_EQ(SearchScore("citta", {"Città"}), SearchScore("CITTÀ", {"Città"}));
    EXPECT_GT(SearchScore("citta", {"Città"}), 0);
    // No match gives -1; a blank query gives 0.
    EXPECT_EQ(SearchScore("zzz", name), -1);
    EXPECT_EQ(SearchScore("   ", name), 0);
    // A later name in the list, the path here, can supply the match.
    EXPECT_GT(SearchScore("salva", {"Save", "File/Salva"}), 0);
    EXPECT_EQ(SearchScore("› x", {"Strumenti › x"}), 1000 + 40 - 14 / 4);
}

TEST(PanelOrder, MergeAndMove)
{
    EXPECT_EQ(MergePanelOrder({"C", "A"}, {"A", "B", "C", "D"}), (TPanelOrder{"C", "A", "B", "D"}));
    // Unknown names and the repeated B are dropped, and panels missing from the saved order are
    // added.
    EXPECT_EQ(MergePanelOrder({"X", "B", "B"}, {"A", "B"}), (TPanelOrder{"A", "B"}));
    EXPECT_EQ(MergePanelOrder({}, {"A", "B"}), (TPanelOrder{"A", "B"}));
    // true places the moved panel after the target, false before it; moving onto itself or moving
    // an unknown panel leaves the order as it is.
    EXPECT_EQ(MovePanelInOrder({"A", "B", "C"}, "A", "C", true), (TPanelOrder{"B", "C", "A"}));
    EXPECT_EQ(MovePanelInOrder({"A", "B", "C"}, "C", "A", false), (TPanelOrder{"C", "A", "B"}));
    EXPECT_EQ(MovePanelInOrder({"A", "B"}, "A", "A", true), (TPanelOrder{"A", "B"}));
    EXPECT_EQ(MovePanelInOrder({"A", "B"}, "Z", "A", true), (TPanelOrder{"A", "B"}));
}

TEST(WindowBounds, FitsOntoTheMonitorWithMostOfTheTitle)
{
    const TRect left = TRect::FromSize(0, 0, 1920, 1040);
    const TRect right = TRect::FromSize(1920, 0, 1920, 1040);
    struct Case { TRect Bounds; std::vector<TRect> Areas; TRect Expected; };
    // The window goes to the monitor holding more of it and is shifted just enough to lie inside:
    // 1500 to 2300 has 420 px on the left monitor, so it moves to end at 1920; a 300/300 tie picks
    // the first area; 15 px of visible title or a zero width gives an empty rect.
    const Case cases[] = {
        {TRect::FromSize(2000, 100, 800, 600), {left}, TRect{}},                                    // monitor gone
        {TRect::FromSize(500, 10, 3000, 800), {left}, TRect::FromSize(0, 10, 1920, 800)},            // too wide
        {TRect::FromSize(1500, 50, 800, 600), {left, right}, TRect::FromSize(1120, 50, 800, 600)},   // more on left
        {TRect::FromSize(1620, 50, 600, 600), {left, right}, TRect::FromSize(1320, 50, 600, 600)},   // equal: first
        {TRect::FromSize(100, 1025, 800, 600), {left}, TRect{}},                                     // 15 px of title
        {TRect::FromSize(100, 100, 0, 600), {left}, TRect{}},
    };
    for (const auto& c : cases) {
        const TRect r = FitBoundsToMonitors(c.Bounds, c.Areas);
        EXPECT_EQ(r.Left, c.Expected.Left);
        EXPECT_EQ(r.Top, c.Expected.Top);
        EXPECT_EQ(r.Right, c.Expected.Right);
        EXPECT_EQ(r.Bottom, c.Expected.Bottom);
    }
}

// A client rectangle fitted with its frame: the title bar and the borders land inside the work
// area; a place whose frame fits is kept as it is.
TEST(WindowBounds, FramedBoundsKeepTheTitleBarInsideTheWorkArea)
{
    // Frame margins of 4 px left, 24 px on top, 4 px right and 4 px at the bottom around the
    // client.
    const TFrameMargins frame{4, 24, 4, 4};
    const TRect large = TRect::FromSize(0, 0, 1600, 1000), small = TRect::FromSize(0, 0, 1024, 768);
    const TRect saved = TRect::FromSize(60, 30, 1500, 930);
    struct Case { TRect Client; std::vector<TRect> Areas; TRect Expected; };
    // The saved client and its frame overflow 1024 x 768, so the client shrinks to 1024 - 8 = 1016
    // by 768 - 28 = 740 at (4, 24); at (1300, 900) the client shifts to 1600 - 4 - 400 = 1196 and
    // 1000 - 4 - 300 = 696.
    const Case cases[] = {
        {saved, {large}, saved},                                                    // fits: kept
        {saved, {small}, TRect::FromSize(4, 24, 1016, 740)},                        // the case
        {saved, {TRect::FromSize(0, 0, 800, 600)}, TRect::FromSize(4, 24, 792, 572)},
        {TRect::FromSize(100, 20, 400, 300), {large}, TRect::FromSize(100, 24, 400, 300)},  // title partly above
        {TRect::FromSize(100, 0, 400, 300), {large}, TRect{}},                      // title out of reach
        {TRect::FromSize(1300, 900, 400, 300), {large}, TRect::FromSize(1196, 696, 400, 300)},
        {TRect::FromSize(100, 100, 400, 300), {TRect::FromSize(0, 40, 1024, 728)}, TRect::FromSize(100, 100, 400, 300)},
        {TRect::FromSize(3000, 100, 400, 300), {large}, TRect{}},                   // monitor gone
        {TRect{}, {large}, TRect{}},
    };
    for (const auto& c : cases) {
        const TRect r = FitFramedBoundsToMonitors(c.Client, frame, c.Areas);
        EXPECT_EQ(r.Left, c.Expected.Left);
        EXPECT_EQ(r.Top, c.Expected.Top);
        EXPECT_EQ(r.Right, c.Expected.Right);
        EXPECT_EQ(r.Bottom, c.Expected.Bottom);
    }
    // Into one area whatever part of it the frame covers: a window whose title bar is above the
    // screen comes down under it.
    const TRect inside = FitFramedBoundsIntoArea(TRect::FromSize(0, 0, 798, 575), {1, 20, 1, 5}, TRect::FromSize(0, 0, 800, 600));
    EXPECT_EQ(inside.Left, 1);
    EXPECT_EQ(inside.Top, 20);
    EXPECT_EQ(inside.Width(), 798);
    EXPECT_EQ(inside.Height(), 575);
}

TEST(PerfDocs, DeterministicDocuments)
{
    TPixelBuffer empty(16, 16), full(16, 16);
    // With a third argument of 0 the buffer stays all zero; with 8 every pixel gets a value in
    // 1..63.
    FillPerfNoise(empty, 3, 0);
    FillPerfNoise(full, 3, 8);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            EXPECT_EQ(empty.RowData(y)[x], 0);
            EXPECT_GE(full.RowData(y)[x], 1);
            EXPECT_LE(full.RowData(y)[x], 63);
            // Each pixel equals the top-left pixel of its 4 x 4 block, so the noise comes in 4 x 4
            // blocks.
            EXPECT_EQ(full.RowData(y)[x], full.RowData(y / 4 * 4)[x / 4 * 4]);
        }
    const auto a = MakePerfTaggedAnimation();
    ASSERT_EQ(a->FrameCount(), 200);
    EXPECT_EQ(a->LayerCount(), 10);
    EXPECT_EQ(a->TagCount(), 5);
    EXPECT_EQ(a->GetTag(4).ToFrame(), 199);
    EXPECT_EQ(a->Palette().Count(), 64);
    EXPECT_EQ(a->GetFrame(1).Duration(), 90);
    EXPECT_EQ(a->GetFrame(5).Duration(), 80);
    // Two calls with equal arguments give byte-identical cels, so the documents are deterministic.
    const auto small1 = MakePerfAnimation(24, 20, 7, 3, 1000);
    const auto small2 = MakePerfAnimation(24, 20, 7, 3, 1000);
    for (int32_t f = 0; f < 7; ++f)
        for (int32_t l = 0; l < 3; ++l) {
            EXPECT_EQ(0, std::memcmp(small1->Cel(l, f).Data(), small2->Cel(l, f).Data(), 24 * 20));
            EXPECT_EQ(0, std::memcmp(small1->Cel(l, f).Data(), a->Cel(l, f).Data(), 24));  // same noise, cut to width
        }
    EXPECT_EQ(a->GetFrame(51).Data().Boxes().at(0).Rect.Left, 1);
    const auto linked = MakePerfLinkedAnimation();
    // In the linked animation, frames 1 and 10 of layer 0 share one cel object, while frame 0 has
    // its own.
    EXPECT_EQ(&linked->Cel(0, 1), &linked->Cel(0, 10));
    EXPECT_NE(&linked->Cel(0, 0), &linked->Cel(0, 1));
    const auto tab0 = MakePerfTabDocument(0);
    const auto tab1 = MakePerfTabDocument(1);
    EXPECT_EQ(tab0->FrameCount(), tab1->FrameCount());
    // Tab documents of different index have the same frame count but different pixels.
    EXPECT_NE(0, std::memcmp(tab0->Cel(0, 0).Data(), tab1->Cel(0, 0).Data(), 128 * 128));
}

TEST(AppInfo, VersionPathsAndSamples)
{
    // A zero fourth part is left out of the version string.
    EXPECT_EQ(FormatVersion(1, 4, 0, 0), "1.4.0");
    EXPECT_EQ(FormatVersion(1, 4, 0, 7), "1.4.0.7");
    EXPECT_FALSE(AppVersion().empty());
    // Tests run unpackaged, so a path passes through ResolvePackagedPath unchanged.
    EXPECT_FALSE(IsPackagedApp());
    EXPECT_EQ(ResolvePackagedPath("/x/y"), "/x/y");

    std::string rest;
    // RelativeToFolder matches whole path components case-sensitively: /home/ab is not inside
    // /home/a, and the folder itself gives an empty rest.
    EXPECT_TRUE(RelativeToFolder("/home/a/b.txt", "/home/a", rest));
    EXPECT_EQ(rest, "b.txt");
    EXPECT_FALSE(RelativeToFolder("/home/A/b.txt", "/home/a", rest));
    EXPECT_FALSE(RelativeToFolder("/home/ab/c", "/home/a", rest));
    EXPECT_TRUE(RelativeToFolder("/home/a", "/home/a", rest));
    EXPECT_TRUE(rest.empty());
    // Paths under the second root go to LocalCache/Roaming and those under the third to
    // LocalCache/Local, within the family's package folder; other paths or an empty family give an
    // empty string.
    EXPECT_EQ(PackagedRedirect("/r/Quillmere", "/r", "/l", "fam"), "/l/Packages/fam/LocalCache/Roaming/Quillmere");
    EXPECT_EQ(PackagedRedirect("/l/x", "/r", "/l", "fam"), "/l/Packages/fam/LocalCache/Local/x");
    EXPECT_EQ(PackagedRedirect("/o/x", "/r", "/l", "fam"), "");
    EXPECT_EQ(PackagedRedirect("/r/x", "/r", "/l", ""), "");

    TempFolder temp;
    fs::create_directories(temp.Path / "src");
    std::ofstream(temp.Path / "src" / "a.quillmere") << "a";
    std::ofstream(temp.Path / "src" / "b.quillmere") << "b";
    const std::string dest = (temp.Path / "dest" / "Samples").string();
    // The destination folder does not exist yet and is created; the second run copies nothing and
    // keeps the edited file as it is.
    EXPECT_EQ(CopyMissingSamples((temp.Path / "src").string(), dest), 2);
    std::ofstream(fs::path(dest) / "a.quillmere") << "edited";
    EXPECT_EQ(CopyMissingSamples((temp.Path / "src").string(), dest), 0);
    std::ifstream in(fs::path(dest) / "a.quillmere");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "edited");
    // An empty source folder copies nothing.
    EXPECT_EQ(CopyMissingSamples("", dest), 0);

    // The process measures are only checked for plausible signs.
    EXPECT_GT(ProcessUptimeMilliseconds(), 0.0);
    EXPECT_GT(ProcessPrivateMiB(), 0.0);
    EXPECT_GE(MemoryManagerMiB(), 0.0);
}
