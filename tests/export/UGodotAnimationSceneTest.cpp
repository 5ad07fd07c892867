/*
 * Tests the Godot export that, besides the sprite sheet, writes a frames resource, an animations
 * resource, a scene and a script stub, and the helpers that read a scene's node paths to report
 * nodes the animations need but the scene lacks. The fixture exports RunDocument into a TTempDir;
 * ARewrite decides whether an existing scene is overwritten, and the final folder, passed apart
 * from the target path, decides which existing files are kept. Written text is compared with
 * golden files and checked with GodotReferenceCheck. Free tests build scene text directly to check
 * node naming, material, occluders, escaping and CR line ends.
 */
#include "export/UGodotAnimationScene.h"

#include "export/GodotTestSupport.h"
#include "export/UExportFiles.h"
#include "export/USpriteSheet.h"
#include "model/ULocalization.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

// Default options with boxes, points and events all switched on, shared by most tests here.
TGodotAnimOptions BoxesAndPoints()
{
    TGodotAnimOptions options = TGodotAnimOptions::Default();
    options.Boxes = options.Points = options.Events = true;
    return options;
}

class GodotAnimationExport : public ::testing::Test {
protected:
    std::string Path(const std::string& AName) const { return (FFolder / AName).string(); }
    // The target's own folder is passed as the final folder, so existence checks and writes happen
    // in the same place.
    std::vector<std::string> Export(const std::string& ATarget, bool ARewrite,
                                    const TGodotAnimOptions& AOptions = BoxesAndPoints())
    {
        return ExportGodotAnimations(*FDocument, TSheetExportOptions::Default(*FDocument), Path(ATarget), AOptions,
                                     PathFolder(Path(ATarget)), ARewrite);
    }

    TTempDir FFolder;
    // Each test gets a fresh document, which a test may replace before exporting.
    std::unique_ptr<TSpriteDocument> FDocument = RunDocument();
};

TEST_F(GodotAnimationExport, FirstExportWritesFiveFilesThatReferToEachOther)
{
    // Files are returned in write order: sheet image, frames resource, animations resource, scene,
    // script.
    const auto files = Export("hero.tres", false);
    EXPECT_EQ(files, (std::vector<std::string>{Path("hero.png"), Path("hero.tres"), Path("hero-anims.tres"),
                                               Path("hero.tscn"), Path("hero.gd")}));
    EXPECT_EQ(ReadText(Path("hero.tscn")), GodotGolden("hero_scene.tscn"));
    EXPECT_EQ(ReadText(Path("hero-anims.tres")), GodotGolden("hero_anims.tres"));
    EXPECT_EQ(ReadText(Path("hero.gd")), GodotAnimationScriptStub());
    EXPECT_EQ(GodotReferenceCheck(Path("hero.tscn")), "ok\n");
    // Every node the animations move exists in the freshly written scene.
    EXPECT_TRUE(MissingSceneNodes(*FDocument, Path("hero.tscn"), BoxesAndPoints()).empty());
}

TEST_F(GodotAnimationExport, TheArtistsSceneAndScriptAreKept)
{
    Export("hero.tres", false);
    WriteUtf8Text(Path("hero.tscn"), "mine");
    WriteUtf8Text(Path("hero.gd"), "my script");
    // With scene and script already present and no rewrite, only the sheet and the two resources
    // are written, and the edited scene survives.
    EXPECT_EQ(Export("hero.tres", false),
              (std::vector<std::string>{Path("hero.png"), Path("hero.tres"), Path("hero-anims.tres")}));
    EXPECT_EQ(ReadText(Path("hero.tscn")), "mine");
    // Rewrite replaces the scene with the golden one but still leaves the script alone.
    EXPECT_EQ(Export("hero.tres", true),
              (std::vector<std::string>{Path("hero.png"), Path("hero.tres"), Path("hero-anims.tres"),
                                        Path("hero.tscn")}));
    EXPECT_EQ(ReadText(Path("hero.tscn")), GodotGolden("hero_scene.tscn"));
    EXPECT_EQ(ReadText(Path("hero.gd")), "my script");
}

TEST_F(GodotAnimationExport, ExistenceIsTestedInTheFinalFolderNotTheStagedOne)
{
    const fs::path staged = FFolder / "stage";
    fs::create_directory(staged);
    WriteUtf8Text(Path("hero.gd"), "kept");
    // The target lies in the stage folder while the final folder is FFolder, where hero.gd already
    // exists, so the scene is staged and the script is skipped and never appears in the stage.
    const auto files = ExportGodotAnimations(*FDocument, TSheetExportOptions::Default(*FDocument),
                                             (staged / "hero.tres").string(), BoxesAndPoints(),
                                             PathFolder(Path("hero.tres")), false);
    EXPECT_EQ(files.back(), (staged / "hero.tscn").string());
    EXPECT_FALSE(fs::exists(staged / "hero.gd"));
}

TEST_F(GodotAnimationExport, TheFramesResourceIsWrittenWhereTheSceneLooksForIt)
{
    // Whatever the target's extension, the scene names hero.tres, so that is where it goes.
    const auto files = Export("hero.res", false);
    // The second returned file is the frames resource, written with .tres whatever the target
    // said.
    EXPECT_EQ(files[1], Path("hero.tres"));
    EXPECT_FALSE(fs::exists(FFolder / "hero.res"));
    EXPECT_EQ(GodotReferenceCheck(Path("hero.tscn")), "ok\n");
}

TEST_F(GodotAnimationExport, RefusesANonAnimationBeforeWriting)
{
    FDocument = MakeDocument(TDocumentKind::Static, 4, 4);
    // A static document throws ESpriteError and leaves the folder empty, so the check runs before
    // any file is written.
    EXPECT_THROW(Export("hero.tres", false), ESpriteError);
    EXPECT_TRUE(fs::is_empty(Path("")));
}

TEST(GodotAnimationScene, RootNameMaterialOccludersAndNoAnimation)
{
    auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 1);
    document->Cel(0, 0).SetPixel(1, 1, 1);
    document->AddTag("left", 0, 0, TAnimDirection::Forward).SetMirrorExport(true);
    TGodotAnimOptions options = TGodotAnimOptions::Default();
    options.Material = "hero_material.tres";
    options.Occluders = true;
    // The root name holds '.' and ':', and the root node comes out as my_hero_v2 with each
    // replaced by '_'.
    const std::string text =
        GodotAnimationSceneText(*document, 1, GodotAnimationFiles("/x/my.hero:v2.tres"), "my.hero:v2", options);
    EXPECT_NE(text.find("[node name=\"my_hero_v2\" type=\"Node2D\"]\n"), std::string::npos);
    EXPECT_NE(text.find("[ext_resource type=\"Material\" path=\"hero_material.tres\" id=\"4_material\"]\n"),
              std::string::npos);
    // texture_filter = 1 follows the material line, and occluder nodes start hidden.
    EXPECT_NE(text.find("material = ExtResource(\"4_material\")\ntexture_filter = 1\n"), std::string::npos);
    EXPECT_NE(text.find("[node name=\"Occluder0\" type=\"LightOccluder2D\" parent=\"Occluders\"]\nvisible = false\n"),
              std::string::npos);
    // This scene carries no default animation line and no autoplay line.
    EXPECT_EQ(text.find("animation = "), std::string::npos);
    EXPECT_EQ(text.find("autoplay"), std::string::npos);
}

TEST(GodotAnimationScene, ABoxTypeThatNeverAppearsHasAnAreaButNoShape)
{
    auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 1);
    TFrameDataTypes types;
    // A box type with no frame data: its Area2D node is written but no Shape node.
    types.Add(TFrameDataType::Create("never", TFrameDataKind::Box, 0));
    document->SetFrameDataTypes(types);
    TGodotAnimOptions options = TGodotAnimOptions::Default();
    options.Boxes = true;
    const std::string text = GodotAnimationSceneText(*document, 1, GodotAnimationFiles("a.tres"), "a", options);
    EXPECT_NE(text.find("[node name=\"never\" type=\"Area2D\" parent=\"Boxes\"]\n"), std::string::npos);
    EXPECT_EQ(text.find("Shape"), std::string::npos);
}

TEST(GodotAnimationScene, NodePathsAndMissingNodes)
{
    // A node with no parent is the root "."; parent "." gives a top-level name; other parents are
    // joined with '/'; non-node sections are skipped; the unterminated parent value reads as
    // empty, hence "/D".
    EXPECT_EQ(SceneNodePaths("[node name=\"r\" type=\"Node2D\"]\n[node name=\"A\" parent=\".\"]\n"
                             "[node name=\"B\" parent=\"A\"]\n[sub_resource id=\"x\"]\n[node name=\"C\" parent=\"A/B\"]\n"
                             "[node name=\"D\" parent=\"A\n"),
              (std::vector<std::string>{".", "A", "A/B", "A/B/C", "/D"}));
    // Escaped names read back as written; a broken escape stays as it stands.
    EXPECT_EQ(SceneNodePaths("[node name=\"a\\\\b\\u0001\\u00e9\\uZZ\" parent=\"P\\\"q\"]\n"),
              (std::vector<std::string>{"P\"q/a\\b\x01\xC3\xA9uZZ"}));

    TTempDir folder;
    auto document = RunDocument();
    const std::string scene = (folder / "hero.tscn").string();
    // With no scene file on disk nothing is reported missing.
    EXPECT_TRUE(MissingSceneNodes(*document, scene, BoxesAndPoints()).empty());  // no file
    std::string text = GodotAnimationSceneText(*document, 1, GodotAnimationFiles(scene), "hero", BoxesAndPoints());
    const size_t sprite = text.find("name=\"Sprite\"");
    // 13 is the length of name="Sprite", so the Sprite node is renamed Body and only Sprite must
    // be reported.
    text.replace(sprite, 13, "name=\"Body\"");
    // CR line ends as a Windows editor might leave them.
    std::string crlf;
    // Every '\n' becomes "\r\n", so the reader must not keep the '\r' in names or paths.
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteUtf8Text(scene, crlf);
    const auto missing = MissingSceneNodes(*document, scene, BoxesAndPoints());
    EXPECT_EQ(missing, (std::vector<std::string>{"Sprite"}));
    // A type whose node name keeps a backslash is found in the scene made with it.
    TFrameDataTypes types = document->FrameDataTypes();
    // A point type whose name holds a backslash, placed in frame 1, must survive writing the scene
    // and reading it back.
    types.Add(TFrameDataType::Create("feet\\left", TFrameDataKind::Point, 3));
    document->SetFrameDataTypes(types);
    document->GetFrame(1).Data().SetPoint("feet\\left", {1, 1});
    WriteUtf8Text(scene, GodotAnimationSceneText(*document, 1, GodotAnimationFiles(scene), "hero", BoxesAndPoints()));
    EXPECT_TRUE(MissingSceneNodes(*document, scene, BoxesAndPoints()).empty());
    // The message names only the scene's file name and joins the missing paths with ", ".
    EXPECT_EQ(MissingSceneNodesMessage(scene, {"Sprite", "Points/hand"}),
              TranslateFmt("La scena %s non ha questi nodi, che le animazioni muovono: %s. Aggiungili a mano o riesporta con «Riscrivi anche la scena».",
                           std::string("hero.tscn"), std::string("Sprite, Points/hand")));

    // This scene has just a root, named Player; since a root's path is ".", a node Player is
    // itself reported missing along with the sprite, box and point nodes.
    WriteUtf8Text(scene, "[gd_scene format=3]\n\n[node name=\"Player\" type=\"AnimationPlayer\"]\n");
    // A root without parent is ".", never "Player".
    EXPECT_EQ(MissingSceneNodes(*document, scene, BoxesAndPoints()),
              (std::vector<std::string>{"Sprite", "Player", "Boxes/hurt/Shape0", "Points/hand", "Points/feet\\left"}));
}

} // namespace
} // namespace qm
