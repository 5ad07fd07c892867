#include "export/UExportFiles.h"

#include "export/ExportTestSupport.h"
#include "export/UExportStaging.h"
#include "export/TileExportTestSupport.h"
#include "export/UFrameImages.h"
#include "export/UGodotTileset.h"
#include "export/ULdtkExport.h"
#include "export/UTileMapRender.h"
#include "export/UTargetFolder.h"
#include "export/UTiledExport.h"
#include "model/UTileset.h"

#include <functional>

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

// A folder is the one its path leads to, however spelt: the project's folder reached through a
// link P, and the target's folder through another path. A run into P/out/ finds the link on the
// way to a file spelt from real/out (refused, named as the run reaches it), and a plain file there
// is none; the missing folder of a target inside the project is made, never through a link on the
// way, never outside it.
TEST(ExportFiles, AFolderSpeltOtherwiseIsTheFolderItLeadsTo)
{
    TTempDir folder;
    fs::create_directories(folder / "real" / "out");
    fs::create_directories(folder / "elsewhere");
    fs::create_directory_symlink("real", folder / "P");
    fs::create_directory_symlink("../../elsewhere", folder / "real" / "out" / "lnk");
    const std::string through = (folder / "P" / "out").string() + "/";
    const std::string linked = (folder / "real" / "out" / "lnk" / "p.png").string();
    EXPECT_EQ(UnreplaceableExportFile(through, {linked}), (folder / "P" / "out" / "lnk").string());
    EXPECT_EQ(UnreplaceableExportFile(through, {(folder / "real" / "out" / "p.png").string()}), "");

    const std::string project = (folder / "P" / "p.quillmere").string();
    MakeTargetFolderInProject(project, (folder / "real" / "out" / "new" / "deeper").string());
    EXPECT_TRUE(fs::is_directory(folder / "real" / "out" / "new" / "deeper"));
    MakeTargetFolderInProject(project, (folder / "real" / "out" / "lnk" / "new").string());
    EXPECT_FALSE(fs::exists(folder / "elsewhere" / "new"));
    MakeTargetFolderInProject(project, (folder / "elsewhere" / "new").string());
    EXPECT_FALSE(fs::exists(folder / "elsewhere" / "new"));
}

// A test map cell on a later frame of an animated tile names a tile no export defines: every
// export that writes the map refuses before writing, naming the animated tiles with the frame
// cells the map shows (the tiles to fix), then the map cells.
TEST(ExportFiles, TheTestMapOnALaterAnimationFrameIsRefusedByEveryMapExport)
{
    TTileset tileset;
    tileset.EnsureTile(0, 0).SetFrames(2, 100);
    tileset.EnsureTile(0, 1).SetFrames(4, 100);
    tileset.Map().SetCell(5, 3, TMapCell::Create(1, 0, 0));
    tileset.Map().SetCell(6, 3, TMapCell::Create(0, 0, 0));
    tileset.Map().SetCell(2, 7, TMapCell::Create(1, 0, 0));
    tileset.Map().SetCell(1, 1, TMapCell::Create(3, 1, 0));
    tileset.Map().SetCell(0, 0, TMapCell::Create(2, 1, 0));
    const auto document = MakeTileDocument(tileset);
    TTempDir folder;
    TGodotExportSettings settings = TileExportSettings((folder / "out").string(), "tiles");
    settings.Scene = true;
    const struct {
        const char* Name;
        std::function<void()> Export;
    } exports[] = {
        {"Godot", [&] { ExportGodotTileset(*document, settings); }},
        {"Tiled", [&] { ExportTiledTileset(*document, settings); }},
        {"LDtk", [&] { ExportLdtkTileset(*document, settings); }},
        {"map PNG", [&] { ExportMapPng(*document, 1, (folder / "out" / "map.png").string()); }},
        {"map PNG from a copy", [&] { ExportMapPng(CaptureTileMap(*document), 1, (folder / "out" / "map.png").string(), {}); }},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.Name);
        try {
            e.Export();
            ADD_FAILURE() << "exported";
        } catch (const ESpriteError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "La mappa di prova mostra frame di tile animati, che l'export non definisce come tile. Tile animati e "
                      "frame mostrati: 0, 0 (frame in 1, 0); 0, 1 (frame in 2, 1 · 3, 1). Celle della mappa: 0, 0; 1, 1; "
                      "5, 3; 2, 7 (4 in tutto)");
        }
        EXPECT_FALSE(fs::exists(folder / "out"));
    }
    // Without its map the tileset itself is defined whole.
    settings.Scene = false;
    EXPECT_NO_THROW(ExportGodotTileset(*document, settings));
}

} // namespace
} // namespace qm
