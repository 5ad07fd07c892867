// The forms of the mark: the first output writes the form the earlier releases read, the others
// their number, and a mark names another output only in a form that said nothing of it.

#include <gtest/gtest.h>

#include <fstream>

#include "algorithms/UPngTestSupport.h"
#include "export/UExportMarks.h"
#include "model/UExportTargets.h"

namespace qm {
namespace {

// The first output writes the form that the releases which began numbering read as its own,
// without a number; the others write theirs.
TEST(ExportMarks, TheFirstOutputLeavesOutItsNumber)
{
    TExportTarget target = TExportTarget::Default(TExportKind::Sheet);
    target.Path = "/p/out/hero.png";
    for (const int32_t output : {1, 2, 3}) {
        target.Output = output;
        EXPECT_EQ(ExportMarkText("/p/game.quillmere", target, "/p/out"),
                  "Quillmere sheet hero.png x1 ../game.quillmere" + (output > 1 ? " " + std::to_string(output) : std::string()));
    }
    EXPECT_EQ(ExportMarkText("", target, "/p/out"), "");
}

// Which outputs among 1 to 3 of the sheet target "hero.png" of ../p.quillmere, as they run now
// in the shape x1, take a file with the mark for their own.
TEST(ExportMarks, AMarkNamesItsOutputAndOnlyAnEarlierFormNamesOthers)
{
    const struct {
        const char* Mark;
        bool Parsed;
        std::vector<int32_t> Names;
    } rows[] = {
        {"Quillmere sheet hero.png ../p.quillmere", true, {1, 2, 3}},
        // The first output's, or any output's of a release that numbered none.
        {"Quillmere sheet hero.png x1 ../p.quillmere", true, {1, 2, 3}},
        {"Quillmere sheet hero.png x4.i ../p.quillmere", true, {1}},
        {"Quillmere sheet hero.png x1 ../p.quillmere 1", true, {1}},
        {"Quillmere sheet hero.png x1 ../p.quillmere 2", true, {2}},
        {"Quillmere sheet hero.png x4 ../p.quillmere 3", true, {3}},
        {"Quillmere sheet hero.png x1 ../other.quillmere", true, {}},
        {"Quillmere png hero.png x1 ../p.quillmere", true, {}},
        {"Quillmere sheet other.png x1 ../p.quillmere", true, {}},
        {"Quillmere sheet hero.png x1 ../p.quillmere 0", false, {}},
        {"Quillmere sheet hero.png x1 ../p.quillmere 02", false, {}},
        {"Quillmere sheet hero.png x1 ../p.quillmere +2", false, {}},
        {"Quillmere sheet hero.png", false, {}},
    };
    TExportTarget target = TExportTarget::Default(TExportKind::Sheet);
    target.Path = "/p/out/hero.png";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Mark);
        const std::optional<TExportMark> mark = ParseExportMark(row.Mark);
        ASSERT_EQ(mark.has_value(), row.Parsed);
        if (!mark) continue;
        std::vector<int32_t> names;
        for (const int32_t output : {1, 2, 3}) {
            target.Output = output;
            const std::optional<TExportMark> own = ParseExportMark(ExportMarkText("/p/p.quillmere", target, "/p/out"));
            ASSERT_TRUE(own);
            if (SameExportOutput(*mark, *own)) names.push_back(output);
        }
        EXPECT_EQ(names, row.Names);
    }
}

// Two scripts writing files of one name are two outputs: which script outputs of ../p.quillmere
// named "s.txt" (the script "Two" as its first and second output, the script "other" as its
// first) take a script output's mark for their own. A mark of the releases that named no script
// is taken as they took it; the mark names the script as --format does, letter case ignored and
// whatever the id holds.
TEST(ExportMarks, AScriptOutputIsItsScripts)
{
    const struct {
        const char* Mark;
        std::vector<std::string> Names;
        const char* Kind;
    } rows[] = {
        {"Quillmere script s.txt x1.k=two ../p.quillmere", {"Two 1", "Two 2"}, "script:two"},
        {"Quillmere script s.txt x1.k=two ../p.quillmere 2", {"Two 2"}, "script:two"},
        {"Quillmere script s.txt x1.k=other ../p.quillmere", {"other 1"}, "script:other"},
        {"Quillmere script s.txt x1 ../p.quillmere", {"Two 1", "Two 2", "other 1"}, "script"},
        {"Quillmere script s.txt x2 ../p.quillmere", {"Two 1", "other 1"}, "script"},
        {"Quillmere script s.txt x1 ../p.quillmere 2", {"Two 2"}, "script"},
        {"Quillmere script s.txt ../p.quillmere", {"Two 1", "Two 2", "other 1"}, "script"},
    };
    TExportTarget target = TExportTarget::Default(TExportKind::Script);
    target.Path = "/p/out/s.txt";
    const std::vector<std::pair<std::string, int32_t>> outputs = {{"Two", 1}, {"Two", 2}, {"other", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Mark);
        const std::optional<TExportMark> mark = ParseExportMark(row.Mark);
        ASSERT_TRUE(mark);
        std::vector<std::string> names;
        for (const auto& [script, output] : outputs) {
            target.Script = script;
            target.Output = output;
            const std::optional<TExportMark> own = ParseExportMark(ExportMarkText("/p/p.quillmere", target, "/p/out"));
            ASSERT_TRUE(own);
            if (SameExportOutput(*mark, *own)) names.push_back(script + " " + std::to_string(output));
        }
        EXPECT_EQ(names, row.Names);
        EXPECT_EQ(ExportMarkOutputKind(*mark), row.Kind);
    }
    target.Script = "My.Exp=1 %x";
    target.Output = 1;
    const std::string text = ExportMarkText("/p/p.quillmere", target, "/p/out");
    EXPECT_EQ(text, "Quillmere script s.txt x1.k=my%252Eexp%253D1%2520%2525x ../p.quillmere");
    ASSERT_TRUE(ParseExportMark(text));
    EXPECT_EQ(ExportMarkOutputKind(*ParseExportMark(text)), "script:my.exp=1 %x");
    EXPECT_EQ(ExportOutputKindName(target), "script:My.Exp=1 %x");
}

// A mark is read from the head of a file (the tail of a BMFont text), whatever the file's size
// and whatever follows it: a JSON text of any length with the mark as its first key, one whose
// end was cut, a long BMFont text; a JSON text whose mark is not its first key has none.
TEST(ExportMarks, AMarkIsReadAtItsPlaceWithoutReadingTheWholeFile)
{
    const test::TTempDir folder;
    const std::string mark = "Quillmere sheet hero.png x1 ../p.quillmere";
    const std::string filler(3u << 20, ' ');
    const auto write = [&](const std::string& AName, const std::string& AText) {
        std::ofstream((folder / AName).string(), std::ios::binary | std::ios::trunc) << AText;
        return (folder / AName).string();
    };
    const struct {
        const char* Name;
        std::string Text;
        bool Marked;
    } rows[] = {
        {"long.json", "{\"frames\": [" + filler + "]}", true},
        {"cut.json", "{\"frames\": [" + filler, true},
        {"pretty.json", "{\n  \"meta\": 1\n}\n", true},
        {"second.json", "{\"meta\": 1, \"quillmereExport\": \"" + mark + "\"}", false},
        {"long.fnt", "info face=\"x\"\n" + filler + "\n", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string path = write(row.Name, row.Text);
        if (row.Marked) {
            ASSERT_TRUE(AddExportMark(path, mark));
        }
        EXPECT_EQ(ReadExportMark(path), row.Marked ? mark : "");
    }
}

// One folder by any path to it: p/out and a link to it from p/a/b, and the project reached
// through a link to its own folder. Each path writes the project file spelt from the paths as
// given (as every release wrote and compared it), and every such spelling reads as the one the
// folders as they are give; a mark written through the link reads so through another path only
// by the spelling the folder's record keeps beside it; a mark of another project file stays as it
// is.
TEST(ExportMarks, EveryPathToAFolderGivesMarksReadAsOne)
{
    const test::TTempDir folder;
    const std::filesystem::path root = (folder / "x").parent_path();
    std::filesystem::create_directories(root / "p" / "out");
    std::filesystem::create_directories(root / "p" / "a" / "b");
    std::filesystem::create_directory_symlink("../../out", root / "p" / "a" / "b" / "link");
    std::filesystem::create_directory_symlink("p", root / "q");
    TExportTarget target = TExportTarget::Default(TExportKind::Sheet);
    target.Path = (root / "p" / "out" / "hero.png").string();
    const std::string project = (root / "p" / "game.quillmere").string();
    const std::string out = (root / "p" / "out").string();
    const std::string link = (root / "p" / "a" / "b" / "link").string();
    EXPECT_EQ(ExportMarkText(project, target, out), "Quillmere sheet hero.png x1 ../game.quillmere");
    EXPECT_EQ(ExportMarkText(project, target, link), "Quillmere sheet hero.png x1 ../../../game.quillmere");
    const TExportMark one = *ComparedExportMark(project, target, out);
    EXPECT_EQ(one.Document, "../game.quillmere");
    const struct {
        std::string Project;
        std::string Folder;
    } paths[] = {{project, out}, {project, link}, {(root / "q" / "game.quillmere").string(), out}, {project, (root / "q" / "out").string()}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.Project + " " + path.Folder);
        EXPECT_EQ(ComparedExportMark(path.Project, target, path.Folder), one);
        EXPECT_EQ(InCurrentSpelling(*ParseExportMark(ExportMarkText(path.Project, target, path.Folder)), path.Project, path.Folder), one);
    }

    const TExportMark throughLink = *ParseExportMark("Quillmere sheet hero.png x1 ../../../game.quillmere");
    EXPECT_EQ(InCurrentSpelling(throughLink, project, link).Document, "../game.quillmere");
    EXPECT_EQ(InCurrentSpelling(throughLink, project, out).Document, "../../../game.quillmere");
    EXPECT_EQ(InCurrentSpelling(throughLink, project, out, "../game.quillmere").Document, "../game.quillmere");
    EXPECT_EQ(InCurrentSpelling(throughLink, project, out, "../other.quillmere").Document, "../../../game.quillmere");
    const TExportMark other = *ParseExportMark("Quillmere sheet hero.png x1 ../other.quillmere");
    EXPECT_EQ(InCurrentSpelling(other, project, link), other);
    EXPECT_EQ(InCurrentSpelling(other, project, out), other);
}

} // namespace
} // namespace qm
