/*
 * Lists a project folder and checks the project panel's rules. A TFolder makes a fresh temporary
 * directory for each test and deletes it afterwards, so each listing sees only the files,
 * subfolders, links and pipes that the test made. ListProjectFolder's entries are checked for
 * order, kind, size, time and path, and for which hidden names, links and special files are left
 * out. Hand-built TProjectEntry values then go through the panel helpers: thumbnail fitting,
 * palette swatches, grid and list geometry, selection, text shortening, filtering, breadcrumbs and
 * context actions. Each test builds its own state.
 */
#include "views/core/UProjectFolder.h"
#include "views/core/UProjectPanelRules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "model/UPalette.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Each instance owns one unique directory for its lifetime. Two instances, as in the link tests,
// give an outside folder and an inside one.
class TFolder {
public:
    TFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "qm-project-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the buffer it is given, so the pattern string must be
        // writable, and afterwards it holds the real name.
        Path = ::mkdtemp(pattern.data());
    }
    ~TFolder()
    {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(Path, error);
    }
    std::string File(const std::string& AName, const std::string& ABytes = "x") const
    {
        const std::string path = (fs::path(Path) / AName).string();
        // The default content "x" is one byte, which is why listed files report Size 1.
        std::ofstream(path, std::ios::binary) << ABytes;
        return path;
    }
    std::string Sub(const std::string& AName) const
    {
        const std::string path = (fs::path(Path) / AName).string();
        // create_directories also makes any missing parents along the way.
        fs::create_directories(path);
        return path;
    }
    std::string Path;
};

// Reduces entries to their names, so a whole listing, order included, can be compared in one
// expectation.
std::vector<std::string> Names(const std::vector<TProjectEntry>& AEntries)
{
    std::vector<std::string> names;
    for (const auto& entry : AEntries) names.push_back(entry.Name);
    return names;
}

TEST(ProjectFolder, ListsFoldersThenKnownFilesAndLeavesOutDotNamesAndOtherKinds)
{
    TFolder folder;
    folder.File("a.png");
    folder.File("B.quillmere");
    folder.File("notes.txt");
    folder.File(".hidden.png");
    folder.File("hero.ASE");
    folder.File("colours.hex");
    folder.Sub("Sprites");
    folder.Sub(".git");
    // The folder comes first, then files by name ignoring case. notes.txt, .hidden.png and .git
    // are dropped, and the capital extension of hero.ASE is still recognised.
    const std::vector<TProjectEntry> entries = ListProjectFolder(folder.Path);
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"Sprites", "a.png", "B.quillmere", "colours.hex", "hero.ASE"}));
    EXPECT_EQ(entries[0].Kind, TProjectEntryKind::Folder);
    // Folders carry neither a size nor a time.
    EXPECT_EQ(entries[0].Size, 0);
    EXPECT_EQ(entries[0].Time, 0);
    EXPECT_EQ(entries[1].Kind, TProjectEntryKind::Image);
    EXPECT_EQ(entries[1].Size, 1);
    EXPECT_GT(entries[1].Time, 40000);  // a day count of this century
    // Path is the folder and the name joined by a single slash.
    EXPECT_EQ(entries[1].Path, folder.Path + "/a.png");
    EXPECT_EQ(entries[2].Kind, TProjectEntryKind::Project);
    EXPECT_EQ(entries[3].Kind, TProjectEntryKind::Palette);
    EXPECT_EQ(entries[4].Kind, TProjectEntryKind::Aseprite);
}

TEST(ProjectFolder, SortsCapitalsAndSmallLettersTogetherThenByCode)
{
    TFolder folder;
    // "A" and "a" sort side by side with the capital first, and a.png comes before a1.png because
    // '.' is before '1'. "_x.png" lands after every letter, which plain byte order of lower-cased
    // names would not give, since '_' is 0x5F and 'a' is 0x61.
    for (const char* name : {"b.png", "a.png", "A.png", "a1.png", "_x.png"}) folder.File(name);
    EXPECT_EQ(Names(ListProjectFolder(folder.Path)),
              (std::vector<std::string>{"A.png", "a.png", "a1.png", "b.png", "_x.png"}));
}

TEST(ProjectFolder, MissingEmptyOrFileFoldersListNothing)
{
    TFolder folder;
    const std::string file = folder.File("a.png");
    // An empty path, a missing path and a path naming a regular file all give an empty list.
    EXPECT_TRUE(ListProjectFolder("").empty());
    EXPECT_TRUE(ListProjectFolder(folder.Path + "/nowhere").empty());
    EXPECT_TRUE(ListProjectFolder(file).empty());
}

TEST(ProjectFolder, LinksLeavingTheFolderAreNotListed)
{
    TFolder outside, folder;
    const std::string secret = outside.File("secret.png");
    const std::string elsewhere = outside.Sub("elsewhere");
    const std::string inside = folder.File("inside.png");
    folder.Sub("sub");
    // Links into the outside folder, to the root, or to a missing file are dropped. Links that
    // resolve back inside are kept under their own names.
    ASSERT_EQ(::symlink(secret.c_str(), (folder.Path + "/out.png").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (folder.Path + "/outdir").c_str()), 0);
    ASSERT_EQ(::symlink("/", (folder.Path + "/root").c_str()), 0);
    ASSERT_EQ(::symlink((folder.Path + "/missing.png").c_str(), (folder.Path + "/dangling.png").c_str()), 0);
    // The link climbs out with ".." and comes back in by the folder's own name, so it resolves
    // inside even though its text leaves.
    const std::string relative = "../" + fs::path(folder.Path).filename().string() + "/inside.png";
    ASSERT_EQ(::symlink(relative.c_str(), (folder.Path + "/alias.png").c_str()), 0);
    ASSERT_EQ(::symlink(inside.c_str(), (folder.Path + "/same.png").c_str()), 0);
    ASSERT_EQ(::symlink((folder.Path + "/sub").c_str(), (folder.Path + "/subalias").c_str()), 0);
    // subalias is listed among the folders, next to sub, because it resolves to a directory.
    // alias.png and same.png are listed as files.
    EXPECT_EQ(Names(ListProjectFolder(folder.Path)),
              (std::vector<std::string>{"sub", "subalias", "alias.png", "inside.png", "same.png"}));
}

TEST(ProjectFolder, ASkippedLinkReadLastLeavesTheListingWhole)
{
    // Whatever order the system reads a folder in (by name or by when entries were made), one of
    // the two layouts reads the link after the file.
    TFolder outside;
    const std::string secret = outside.File("secret.png");
    const struct {
        const char* Name;
        std::function<std::string(const std::string&)> Target;  // of a link made in the folder
    } links[] = {{"leaves the folder", [&](const std::string&) { return secret; }},
                 {"dangling", [](const std::string& AFolder) { return AFolder + "/missing.png"; }},
                 {"loop", [](const std::string& AFolder) { return AFolder + "/loop.png"; }}};
    // Each kind of broken link is made once named a.png and once named b.png. Whether the system
    // reads by name or by creation time, one layout reads the link after the file, and the file
    // must still be listed on its own.
    for (const auto& link : links)
        for (const bool linkFirst : {false, true}) {
            SCOPED_TRACE(std::string(link.Name) + (linkFirst ? ", link made first" : ", link made last"));
            TFolder folder;
            const std::string linkName = linkFirst ? "a.png" : "b.png", fileName = linkFirst ? "b.png" : "a.png";
            const std::string target = link.Target(folder.Path);
            // A lambda, so the link can be made before or after the file.
            const auto makeLink = [&] { return ::symlink(target.c_str(), (folder.Path + "/" + linkName).c_str()); };
            if (linkFirst) {
                ASSERT_EQ(makeLink(), 0);
            }
            if (std::string(link.Name) == "loop") {
                // Makes loop.png a link back to the link, a cycle of two links. loop.png also sits
                // in the folder and must not be listed either.
                ASSERT_EQ(::symlink((folder.Path + "/" + linkName).c_str(), target.c_str()), 0);
            }
            folder.File(fileName);
            if (!linkFirst) {
                ASSERT_EQ(makeLink(), 0);
            }
            // Exactly one name is expected: a skipped link must neither end the listing nor drop
            // entries read after it.
            EXPECT_EQ(Names(ListProjectFolder(folder.Path)), std::vector<std::string>{fileName});
        }
}

TEST(ProjectFolder, PipesAndSocketsAreNotListed)
{
    // Opening a pipe named like a picture would block whoever reads it.
    TFolder folder;
    ASSERT_EQ(::mkfifo((folder.Path + "/pipe.png").c_str(), 0600), 0);
    folder.File("real.png");
    // Only the regular file remains.
    EXPECT_EQ(Names(ListProjectFolder(folder.Path)), std::vector<std::string>{"real.png"});
}

TEST(ProjectFolder, KeyChangesWhenTheFileIsRewritten)
{
    TProjectEntry entry{"a.png", "/p/a.png", TProjectEntryKind::Image, 120, 45678.5};
    // The key joins path, time and size with '|'.
    EXPECT_EQ(entry.Key(), "/p/a.png|45678.5|120");
    TProjectEntry bigger = entry;
    bigger.Size = 121;
    // The same path and time with a different size give a different key.
    EXPECT_NE(bigger.Key(), entry.Key());
    entry.Time = 45678.123456789012345;
    // The time is written as 45678.123456789, 14 significant digits, while 45678.5 has no padding
    // zeros.
    EXPECT_EQ(entry.Key(), "/p/a.png|45678.123456789|120");
}

TEST(ProjectFolder, FolderChainRunsFromTheRoot)
{
    // A trailing slash makes no difference. Each element is a prefix of the path, starting from
    // the root.
    EXPECT_EQ(FolderChain("/Art/Hero/"), (std::vector<std::string>{"/", "/Art", "/Art/Hero"}));
    EXPECT_EQ(FolderChain("/Art/Hero"), (std::vector<std::string>{"/", "/Art", "/Art/Hero"}));
    EXPECT_EQ(FolderChain("/"), std::vector<std::string>{"/"});
    EXPECT_EQ(FolderChainLabel("/"), "/");
    // The label is the last path element, or "/" for the root.
    EXPECT_EQ(FolderChainLabel("/Art/Hero"), "Hero");
}

TEST(ProjectFolder, FitThumbnailShrinksOrEnlargesByWholeFactors)
{
    const struct {
        // The cases are source width and height, then the expected size in a 64 box. 200 x 100
        // shrinks to 64 x 32, keeping 2:1. 16 x 8 grows by 4 to exactly 64 x 32. 10 x 30 grows by
        // 2 to 20 x 60, since 3 would give 90. An empty source still yields 1 x 1, and 1000 x 1
        // keeps a height of 1.
        int32_t W, H, FitW, FitH;
    } cases[] = {{200, 100, 64, 32}, {16, 8, 64, 32}, {10, 30, 20, 60}, {0, 5, 1, 1}, {64, 64, 64, 64}, {1000, 1, 64, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        TRgbaImage source(c.W, c.H);
        const TRgbaImage fit = FitThumbnail(source, 64);
        EXPECT_EQ(fit.Width, c.FitW);
        EXPECT_EQ(fit.Height, c.FitH);
    }
    // Nearest neighbour, no blending: a 2 x 1 picture doubled keeps hard edges; a halved
    // checker keeps pure colours.
    TRgbaImage two(2, 1);
    two.Pixels = {0xFFFF0000u, 0xFF0000FFu};
    const TRgbaImage big = FitThumbnail(two, 4);
    // In row-major order both rows read red, red, blue, blue, so each source pixel becomes a 2 x 2
    // block.
    EXPECT_EQ(big.Pixels, (std::vector<TAlphaColor>{0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u,
                                                     0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu}));
    TRgbaImage wide(8, 2);
    // Both rows are 1 in the left half and 2 in the right, values that averaging would blend.
    for (int32_t x = 0; x < 8; ++x) wide.Pixels[static_cast<size_t>(x)] = wide.Pixels[static_cast<size_t>(x + 8)] = x < 4 ? 1u : 2u;
    const TRgbaImage half = FitThumbnail(wide, 4);
    // 8 x 2 into a box of 4 gives 4 x 1, and every kept value is an original 1 or 2.
    EXPECT_EQ(half.Pixels, (std::vector<TAlphaColor>{1, 1, 2, 2}));
}

TEST(ProjectFolder, PaletteSwatchPutsEightOpaqueSquaresInARow)
{
    TPalette palette;
    // Nine half-transparent colours, from 0x00 to 0x80 in steps of 0x10.
    for (uint32_t i = 0; i < 9; ++i) palette.Add(0x80000000u | (i * 0x10), "");
    const TRgbaImage swatch = PaletteSwatchImage(palette);
    // Squares are 4 x 4, eight to a row, so the swatch is 32 wide. The ninth colour starts a
    // second row, making it 8 high.
    EXPECT_EQ(swatch.Width, 32);
    EXPECT_EQ(swatch.Height, 8);
    // The palette's 0x80 alpha comes out as 0xFF, so the squares are opaque.
    EXPECT_EQ(swatch.GetPixel(0, 0), 0xFF000000u);
    // x 31 falls in the eighth square, index 7, colour 0x70. (2, 6) is the first square of row
    // two, index 8.
    EXPECT_EQ(swatch.GetPixel(31, 3), 0xFF000070u);
    EXPECT_EQ(swatch.GetPixel(2, 6), 0xFF000080u);
    EXPECT_EQ(swatch.GetPixel(4, 6), 0u);  // after the last colour
    const TRgbaImage fit = FitThumbnail(swatch, 64);
    // The 32 x 8 swatch doubles to 64 x 16, filling the box width.
    EXPECT_EQ(fit.Width, 64);
    EXPECT_EQ(fit.Height, 16);
}

// ---- The panel's rules ----

TEST(ProjectPanelRules, GridAndListGeometry)
{
    // A width of 300 holds three 100-wide grid cells; a width of 60 still gets one column.
    EXPECT_EQ(ProjectListColumns(TProjectViewMode::Grid, 300), 3);
    EXPECT_EQ(ProjectListColumns(TProjectViewMode::Grid, 60), 1);
    // Index 4 is column 1, row 1, so the cell spans 100..200 by 92..184: cells are 100 x 92.
    EXPECT_EQ(ProjectListItemRect(TProjectViewMode::Grid, 300, 4), (TPanelRect{100, 92, 200, 184}));
    // Seven entries need three rows, 3 * 92 = 276, and an empty grid keeps one row. List rows are
    // 28 high: 7 * 28 = 196, with one row when empty.
    EXPECT_EQ(ProjectListHeight(TProjectViewMode::Grid, 300, 7), 276);
    EXPECT_EQ(ProjectListHeight(TProjectViewMode::Grid, 300, 0), 92);
    EXPECT_EQ(ProjectListHeight(TProjectViewMode::List, 300, 7), 196);
    EXPECT_EQ(ProjectListHeight(TProjectViewMode::List, 300, 0), 28);
    // Point (250, 100) is column 2, row 1, index 5. At y 200 it would be index 8, past the seven
    // entries.
    EXPECT_EQ(ProjectListIndexAt(TProjectViewMode::Grid, 300, 7, 250, 100), 5);
    EXPECT_EQ(ProjectListIndexAt(TProjectViewMode::Grid, 300, 7, 250, 200), -1);  // past the last entry
    EXPECT_EQ(ProjectListIndexAt(TProjectViewMode::List, 300, 7, 10, 28), 1);      // bottoms are outside
    const TPanelRect cell = ProjectListItemRect(TProjectViewMode::Grid, 300, 0);
    // The 64-square thumbnail box is centred in the 100-wide cell at (100 - 64) / 2 = 18. The
    // 8-square open mark overlaps its top-right corner.
    EXPECT_EQ(ProjectThumbBox(TProjectViewMode::Grid, cell), (TPanelRect{18, 4, 82, 68}));
    EXPECT_EQ(ProjectNameRect(TProjectViewMode::Grid, cell), (TPanelRect{4, 70, 96, 90}));
    EXPECT_EQ(ProjectOpenMarkRect(TProjectViewMode::Grid, cell), (TPanelRect{79, 3, 87, 11}));
    // Row 1 spans y 28..56. Its 22-square thumbnail sits 3 below the row top, and the mark is
    // centred on y 42.
    const TPanelRect row = ProjectListItemRect(TProjectViewMode::List, 300, 1);
    EXPECT_EQ(ProjectThumbBox(TProjectViewMode::List, row), (TPanelRect{6, 31, 28, 53}));
    EXPECT_EQ(ProjectNameRect(TProjectViewMode::List, row), (TPanelRect{36, 28, 284, 56}));
    EXPECT_EQ(ProjectOpenMarkRect(TProjectViewMode::List, row), (TPanelRect{288, 38, 296, 46}));
    // A 20 x 60 thumbnail in a 64 box stays at 1, since doubling would give 120. 10 x 30 doubles
    // to 60. A 64 x 32 thumbnail in a 22 box shrinks by 22 / 64.
    EXPECT_EQ(ProjectThumbScale(64, 64, 20, 60), 1.0);
    EXPECT_EQ(ProjectThumbScale(64, 64, 10, 30), 2.0);
    EXPECT_EQ(ProjectThumbScale(22, 22, 64, 32), 22.0 / 64);
}

TEST(ProjectPanelRules, SelectionByPlainShiftToggleAndRightPresses)
{
    TProjectSelection selection;
    selection.Reset(8);
    // A Plain press selects 2 and sets the anchor there; the Shift press then selects 2..5 from
    // it.
    selection.Press(2, TProjectPress::Plain);
    selection.Press(5, TProjectPress::Shift);
    EXPECT_EQ(selection.Indexes(), (std::vector<int32_t>{2, 3, 4, 5}));
    // Toggle drops 3 and moves the anchor to 3, though 3 is now unselected.
    selection.Press(3, TProjectPress::Toggle);
    EXPECT_EQ(selection.Indexes(), (std::vector<int32_t>{2, 4, 5}));
    EXPECT_EQ(selection.Anchor, 3);
    // Empty space clears, but a later Shift press still extends from the old anchor.
    selection.Press(-1, TProjectPress::Plain);
    EXPECT_TRUE(selection.Indexes().empty());
    // Shift selects the range from anchor 3 to 6.
    selection.Press(6, TProjectPress::Shift);
    EXPECT_EQ(selection.Indexes(), (std::vector<int32_t>{3, 4, 5, 6}));
    // A right press on a selected entry keeps the rest; on another one it selects it alone.
    selection.RightPress(4);
    EXPECT_EQ(selection.Indexes(), (std::vector<int32_t>{3, 4, 5, 6}));
    // 0 was unselected, so it becomes the only selection and the new anchor.
    selection.RightPress(0);
    EXPECT_EQ(selection.Indexes(), std::vector<int32_t>{0});
    EXPECT_EQ(selection.Anchor, 0);
}

TEST(ProjectPanelRules, EllipsisNeverLeavesLessThanOneCharacter)
{
    const auto measure = [](const std::string& AText) {
        double width = 0;
        // UTF-8 continuation bytes count 0, so the width is 10 per character.
        for (unsigned char c : AText) width += (c & 0xC0) == 0x80 ? 0 : 10;  // 10 per character
        return width;
    };
    EXPECT_EQ(EllipsizeText("hero.png", 80, measure), "hero.png");
    // At 50, "hero" plus the mark is five characters, exactly 50 wide.
    EXPECT_EQ(EllipsizeText("hero.png", 50, measure), "hero\u2026");
    // Even "h…" at 20 exceeds 5, yet one character is kept.
    EXPECT_EQ(EllipsizeText("hero.png", 5, measure), "h\u2026");
    // Each è is two bytes. Two of them plus the mark fill 30, and no character is split.
    EXPECT_EQ(EllipsizeText("\u00e8\u00e8\u00e8\u00e8", 30, measure), "\u00e8\u00e8\u2026");
}

TEST(ProjectPanelRules, FilterTrimsAndIgnoresCaseAndKeepsFolders)
{
    const std::vector<TProjectEntry> entries = {{"heroes", "/p/heroes", TProjectEntryKind::Folder, 0, 0},
                                                {"Hero_walk.quillmere", "/p/Hero_walk.quillmere", TProjectEntryKind::Project, 1, 1},
                                                {"superhero.png", "/p/superhero.png", TProjectEntryKind::Image, 1, 1},
                                                {"villain.png", "/p/villain.png", TProjectEntryKind::Image, 1, 1}};
    const auto lower = [](const std::string& AText) {
        std::string result = AText;
        for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return result;
    };
    // The query is trimmed of spaces and tabs and lower-cased with the given function. Names
    // containing "hero" anywhere match.
    EXPECT_EQ(Names(FilterProjectEntries(entries, "HERO \t", lower)),
              (std::vector<std::string>{"heroes", "Hero_walk.quillmere", "superhero.png"}));
    // A blank query keeps all four entries.
    EXPECT_EQ(FilterProjectEntries(entries, "  ", lower).size(), 4u);
    // With no match, even the folder is dropped.
    EXPECT_TRUE(FilterProjectEntries(entries, "zzz", lower).empty());
}

TEST(ProjectPanelRules, BreadcrumbShowsATailThatFitsAndAlwaysTheCurrentFolder)
{
    // Labels of widths 10, 40, 40, 30; separator 10, elision mark 20.
    const std::vector<double> widths = {10, 40, 40, 30};
    // The width needed from label k is the labels from k on, a 10 separator between each, plus 20
    // for the mark when k > 0. All four take 150, from 1 take 150, from 2 take 40 + 30 + 10 + 20 =
    // 100, and from 3 take 50. So 99 gives 3 and 149 gives 2, and at 5 the current label 3 still
    // shows. In the root case, all four need 190 > 150, while from 1 with the mark they need
    // exactly 150.
    const struct {
        double Width;
        int32_t First;
    } cases[] = {{1000, 0}, {100, 2}, {99, 3}, {149, 2}, {150, 0}, {5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        EXPECT_EQ(FirstTrailLabel(widths, 10, 20, c.Width), c.First);
    }
    // The root needs no mark before it, but a wide one may still not fit.
    EXPECT_EQ(FirstTrailLabel({50, 40, 40, 30}, 10, 20, 150), 1);
}

TEST(ProjectPanelRules, ContextActionsFollowTheSelection)
{
    const TProjectEntry hex{"a.hex", "/p/a.hex", TProjectEntryKind::Palette, 1, 1};
    const TProjectEntry gpl{"a.GPL", "/p/a.GPL", TProjectEntryKind::Palette, 1, 1};
    const TProjectEntry project{"a.quillmere", "/p/a.quillmere", TProjectEntryKind::Project, 1, 1};
    const TProjectEntry image{"a.png", "/p/a.png", TProjectEntryKind::Image, 1, 1};
    // In these cases linking is enabled only for the single .GPL palette, matched regardless of
    // case. Re-export and batch appear once a project is selected, and reveal only with one entry.
    const struct {
        const char* Name;
        std::vector<TProjectEntry> Selected;
        bool Open, Reexport, Batch, Link, Reveal;
    } cases[] = {{"one hex palette", {hex}, true, false, false, false, true},
                 {"one gpl palette", {gpl}, true, false, false, true, true},
                 {"two projects", {project, project}, true, true, true, false, false},
                 {"project and image", {image, project}, true, true, true, false, false},
                 {"one image", {image}, true, false, false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ProjectActionEnabled(TProjectAction::Open, c.Selected), c.Open);
        EXPECT_EQ(ProjectActionEnabled(TProjectAction::Reexport, c.Selected), c.Reexport);
        EXPECT_EQ(ProjectActionEnabled(TProjectAction::Batch, c.Selected), c.Batch);
        EXPECT_EQ(ProjectActionEnabled(TProjectAction::LinkPalette, c.Selected), c.Link);
        EXPECT_EQ(ProjectActionEnabled(TProjectAction::Reveal, c.Selected), c.Reveal);
    }
    // Opening a .GPL palette first asks about linking, a .hex palette is applied directly, and an
    // image is imported.
    EXPECT_EQ(ProjectOpenStep(gpl), TProjectOpenStep::AskLinkPalette);
    EXPECT_EQ(ProjectOpenStep(hex), TProjectOpenStep::ApplyPalette);
    EXPECT_EQ(ProjectOpenStep(image), TProjectOpenStep::ImportImage);
    // Only project entries contribute paths.
    EXPECT_EQ(ProjectFilePaths({project, image, gpl}), std::vector<std::string>{"/p/a.quillmere"});
    EXPECT_EQ(NormalizeProjectFolder("/"), "/");
    // A trailing slash is removed, but the root keeps its only one.
    EXPECT_EQ(NormalizeProjectFolder("/Art/"), "/Art");
}

} // namespace
} // namespace qm
