// Where a path leads, whatever its spelling: one folder behind a trailing separator, "/.", "//",
// a link beside it or further down, ".." after a link, a tail that does not exist yet and a path
// relative to the current folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/UResolvedPath.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// root/out/sub, root/a/b/L2 -> ../../out, root/L -> out, root/out/away -> ../elsewhere.
class ResolvedPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "qm-paths-XXXXXX").string();
        Root = fs::canonical(::mkdtemp(pattern.data()));
        fs::create_directories(Root / "out" / "sub");
        fs::create_directories(Root / "a" / "b");
        fs::create_directories(Root / "elsewhere");
        fs::create_directory_symlink("../../out", Root / "a" / "b" / "L2");
        fs::create_directory_symlink("out", Root / "L");
        fs::create_directory_symlink("../elsewhere", Root / "out" / "away");
    }
    void TearDown() override { fs::remove_all(Root); }

    std::string At(const std::string& ARelative) const { return Root.string() + "/" + ARelative; }

    fs::path Root;
};

TEST_F(ResolvedPaths, EverySpellingOfAFolderResolvesToIt)
{
    const std::string out = At("out");
    for (const std::string& spelling :
         {At("out"), At("out/"), At("out/."), At("out//"), At("./out/./"), At("a/b/L2"), At("a/b/L2/"), At("a/b/L2/."),
          At("a/b/L2//"), At("a//b/./L2"), At("L/"), At("out/sub/.."), At("a/b/L2/sub/..")}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(ResolvedPath(spelling), out);
        EXPECT_TRUE(SameFolder(spelling, out));
        EXPECT_TRUE(SameFolder(At("L"), spelling));
    }
    // ".." after a link leaves the folder the link leads to, not the one it stands in.
    EXPECT_EQ(ResolvedPath(At("a/b/L2/..")), Root.string());
    EXPECT_EQ(ResolvedPath(At("a/b/L2/../out")), out);
    EXPECT_FALSE(SameFolder(At("a/b/L2/.."), At("a/b")));
    // The root keeps its only separator.
    EXPECT_EQ(ResolvedPath("/"), "/");
    EXPECT_EQ(ResolvedPath("//."), "/");
    EXPECT_EQ(ResolvedPath(""), "");
    EXPECT_FALSE(SameFolder("", ""));
    // Different folders stay different, letter case included.
    EXPECT_FALSE(SameFolder(At("out"), At("out/sub")));
    EXPECT_FALSE(SameFolder(At("out"), At("Out")));
    EXPECT_FALSE(SameFolder(At("a/b"), At("out")));
}

// The path as a run writes at it: the spelling is kept, links and all, and a ".." leaves the
// folder that the path before it leads to, as the system reads it.
TEST_F(ResolvedPaths, AFullPathKeepsItsSpellingAndFoldsDotDotAsTheSystemDoes)
{
    const struct {
        const char* Given;
        const char* Full;  // relative to Root
    } cases[] = {
        {"out", "out"},
        {"out/", "out"},
        {"./out/./", "out"},
        {"a//b/L2//", "a/b/L2"},
        {"a/b/L2/.", "a/b/L2"},
        {"a/b/L2/sub", "a/b/L2/sub"},
        {"out/sub/..", "out"},
        {"a/b/L2/..", ""},
        {"a/b/L2/../out", "out"},
        {"a/b/L2/../a/b", "a/b"},
        {"L/new/../x", "L/x"},
        {"a/b/../b/L2", "a/b/L2"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Given);
        const std::string expected = *test.Full ? At(test.Full) : Root.string();
        EXPECT_EQ(FullPath(At(test.Given)), expected);
        // Wherever it is spelt, it is the folder the system reaches.
        EXPECT_EQ(ResolvedPath(FullPath(At(test.Given))), ResolvedPath(At(test.Given)));
    }
    EXPECT_EQ(FullPath("/"), "/");
    EXPECT_EQ(FullPath("/.."), "/");
    EXPECT_EQ(FullPath(""), "");
    EXPECT_EQ(FullPath("rel/x/"), (fs::current_path() / "rel/x").string());
}

// A ".." after what the system cannot go through (a dangling link, a file, either further up)
// stays as written with the rest, so that the path leads nowhere, as the system reads it; after a
// part merely missing it folds as "mkdir -p" goes, and so does one after a folder and a link.
TEST_F(ResolvedPaths, AFullPathLeadsNowhereWhereTheSystemCannotGoThrough)
{
    fs::create_directory_symlink("nowhere", Root / "dang");
    std::ofstream(Root / "f") << "text";
    for (const char* given : {"dang/../out", "dang/../out/", "dang/x/../../out", "./dang/./../out", "f/../out", "L/../f/../x",
                              "L/away/../dang/../out"}) {
        SCOPED_TRACE(given);
        const std::string full = FullPath(At(given));
        EXPECT_NE(full.find("/.."), std::string::npos) << full;
        EXPECT_FALSE(fs::exists(full)) << full;
    }
    EXPECT_EQ(FullPath(At("dang/../out/")), At("dang/../out"));
    EXPECT_EQ(FullPath(At("f/./../out")), At("f/../out"));
    EXPECT_EQ(FullPath(At("missing/../out")), At("out"));
    EXPECT_EQ(FullPath(At("missing/deeper/../../out")), At("out"));
    EXPECT_EQ(FullPath(At("out/sub/../../L")), At("L"));
    EXPECT_EQ(FullPath(At("dang")), At("dang"));
}

// A path ends as a folder by a separator, "." or "..": such a path is never a file's.
TEST(SpeltAsFolder, BySeparatorDotOrDotDotAtTheEnd)
{
    for (const char* folder : {"r/notes/", "r/newdir//", "r/notes/.", "r/..", "/", ".", "..", "./", "a/b/L2/."})
        EXPECT_TRUE(SpeltAsFolder(folder)) << folder;
    for (const char* file : {"", "r/notes", "r/t.quillmere", ".hidden", "r/..x", "r/x.", "r/.../x"})
        EXPECT_FALSE(SpeltAsFolder(file)) << file;
}

TEST_F(ResolvedPaths, AMissingTailIsFoldedAsWrittenBehindThePartThatExists)
{
    EXPECT_EQ(ResolvedPath(At("a/b/L2/new/")), At("out/new"));
    EXPECT_EQ(ResolvedPath(At("a/b/L2/new/./deeper//")), At("out/new/deeper"));
    EXPECT_EQ(ResolvedPath(At("L/new/../other/")), At("out/other"));
    EXPECT_TRUE(SameFolder(At("a/b/L2/new"), At("out/new/")));
    EXPECT_FALSE(SameFolder(At("a/b/L2/new"), At("a/b/new")));
}

TEST_F(ResolvedPaths, ARelativePathIsTheCurrentFolders)
{
    const std::string relative = fs::proximate(Root / "a" / "b" / "L2", fs::current_path()).string() + "/";
    ASSERT_TRUE(fs::path(relative).is_relative());
    EXPECT_EQ(ResolvedPath(relative), At("out"));
    EXPECT_TRUE(SameFolder(relative, At("L")));
    EXPECT_EQ(ResolvedPath("."), fs::canonical(fs::current_path()).string());
}

TEST_F(ResolvedPaths, InAFolderHoweverSpelt)
{
    EXPECT_TRUE(IsInFolder(At("a/b/L2/sub/x.png"), At("out/")));
    EXPECT_TRUE(IsInFolder(At("out"), At("a/b/L2//")));
    EXPECT_TRUE(IsInFolder(At("out/new/x.png"), At("L")));
    EXPECT_TRUE(IsInFolder(At("a"), "/"));
    EXPECT_FALSE(IsInFolder(At("outside"), At("out")));
    EXPECT_FALSE(IsInFolder(At("a/b/L2/.."), At("out")));
    // A link below the folder that leads out of it leads out.
    EXPECT_FALSE(IsInFolder(At("out/away/x.png"), At("out")));
    EXPECT_FALSE(IsInFolder("", At("out")));
}

TEST_F(ResolvedPaths, ThePathBelowAFolderKeepsItsOwnSpelling)
{
    const struct {
        std::string Path, Folder, Below;
    } rows[] = {
        {At("out/p.png"), At("out"), "p.png"},
        {At("out/sub/p.png"), At("out/"), "sub/p.png"},
        {At("a/b/L2/p.png"), At("out"), "p.png"},
        {At("out/sub//./p.png"), At("a/b/L2/"), "sub/p.png"},
        {At("L/sub/p.png"), At("a/b/L2/."), "sub/p.png"},
        {At("a/b/L2/../out/p.png"), At("out"), "p.png"},
        {At("out/sub/../p.png"), At("out"), "p.png"},
        // A link below the folder stays as written, never followed.
        {At("out/away/p.png"), At("L"), "away/p.png"},
        {At("out/new/p.png"), At("a/b/L2"), "new/p.png"},
        // Not below: the folder itself, another folder, a way out of it.
        {At("out"), At("a/b/L2/"), ""},
        {At("a/b/p.png"), At("out"), ""},
        {At("out/../p.png"), At("out"), ""},
        {At("a/b/L2/../p.png"), At("a/b"), ""},
        {"", At("out"), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Path + " below " + row.Folder);
        EXPECT_EQ(PathBelowFolder(row.Path, row.Folder), row.Below);
    }
}

} // namespace
} // namespace qm
