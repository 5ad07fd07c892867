#include "export/UExportFiles.h"

#include "export/ExportTestSupport.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

TEST(ExportFiles, PathPieces)
{
    EXPECT_EQ(PathFolder("out/hero.png"), "out");
    EXPECT_EQ(PathFolder("hero.png"), "");
    EXPECT_EQ(PathFileName("/a/b/hero.png"), "hero.png");
    EXPECT_EQ(PathBaseName("/a/b/hero.big.png"), "hero.big");
    EXPECT_EQ(PathWithoutExtension("/a/hero.png"), "/a/hero");
    EXPECT_EQ(ChangePathExtension("/a/hero.png", ".json"), "/a/hero.json");
    EXPECT_EQ(ChangePathExtension("/a/hero", ".json"), "/a/hero.json");
    EXPECT_EQ(NormalMapFileName("/a/run_000.png"), "/a/run_000_n.png");
    EXPECT_EQ(JoinPath("", "x"), "x");
    EXPECT_EQ(JoinPath("/a/", "x"), "/a/x");
}

TEST(ExportFiles, ReplacementIsARenameNeverAWriteInPlace)
{
    TTempDir folder;
    const fs::path target = folder / "a.json";
    WriteBytes(target, ToBytes("old"));
    std::ifstream before(target, std::ios::binary);  // the old file, still open
    WriteUtf8Text(target.string(), "new text");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "old");
    EXPECT_EQ(ReadText(target), "new text");
    EXPECT_FALSE(fs::exists(folder / "a.json.tmp"));
}

TEST(ExportFiles, LinksAreReplacedNotWrittenThroughAndFoldersAreRefused)
{
    TTempDir folder;
    WriteBytes(folder / "victim.txt", ToBytes("precious"));
    fs::create_symlink(folder / "victim.txt", folder / "out.txt");
    WriteUtf8Text((folder / "out.txt").string(), "export");
    EXPECT_EQ(ReadText(folder / "victim.txt"), "precious");
    EXPECT_FALSE(fs::is_symlink(folder / "out.txt"));
    EXPECT_EQ(ReadText(folder / "out.txt"), "export");
    // A link planted at the temporary name is removed, never followed.
    fs::create_symlink(folder / "victim.txt", folder / "next.txt.tmp");
    WriteUtf8Text((folder / "next.txt").string(), "x");
    EXPECT_EQ(ReadText(folder / "victim.txt"), "precious");
    EXPECT_EQ(ReadText(folder / "next.txt"), "x");
    fs::create_directory(folder / "dir.png");
    EXPECT_THROW(WriteUtf8Text((folder / "dir.png").string(), "x"), std::system_error);
    EXPECT_TRUE(fs::is_directory(folder / "dir.png"));
    EXPECT_THROW(WriteUtf8Text((folder / "missing" / "x.txt").string(), "x"), std::system_error);
}

} // namespace
} // namespace qm
