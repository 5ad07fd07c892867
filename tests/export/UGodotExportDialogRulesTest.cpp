#include "export/UGodotExportCommands.h"
#include "export/UGodotExportDialogRules.h"

#include "export/GodotTestSupport.h"
#include "export/TileExportTestSupport.h"
#include "export/UExportRunner.h"
#include "export/UGodotAnimations.h"
#include "export/UGodotPalette.h"
#include "model/ULocalization.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

TGodotExportSettings Settings(const std::string& AName, bool AScene)
{
    TGodotExportSettings settings = TGodotExportSettings::Default();
    settings.Folder = "/giochi/arte";
    settings.Name = AName;
    settings.Scene = AScene;
    return settings;
}

// The names listed are the names the exports write: folder left out, three spaces between.
TEST(GodotExportDialogRules, TheFileListNamesWhatEachFormatWrites)
{
    SetLanguage("it");
    struct Case {
        TTilesetExportFormat Format;
        bool Scene;
        bool Shader;
        std::string Expected;
    };
    const std::vector<Case> cases = {
        {TTilesetExportFormat::Ldtk, true, false, "tiles.png   tiles.ldtk"},
        {TTilesetExportFormat::Tiled, true, false, "tiles.png   tiles.tsx   tiles.tmx"},
        {TTilesetExportFormat::Tiled, false, false, "tiles.png   tiles.tsx"},
        {TTilesetExportFormat::Godot, true, false, "tiles.png   tiles.tres   tiles-map.tscn"},
        {TTilesetExportFormat::Godot, false, true, "tiles.png   tiles.tres   tiles_palette.png   tiles_material.tres"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TilesetExportFileList(c.Format, Settings("tiles", c.Scene), c.Shader), c.Expected)
            << static_cast<int>(c.Format) << c.Scene << c.Shader;

    // The two palette names agree with the files the palette shader of a tileset target writes.
    auto document = MakeDocument(TDocumentKind::Static, 4, 4);
    TExportTarget target = TExportTarget::Default(TExportKind::GodotTileset);
    target.PaletteShader = true;
    std::vector<std::string> written;
    for (const std::string& path : TargetPaletteFiles(*document, target, "/giochi/arte/tiles.tres"))
        written.push_back(fs::path(path).filename().string());
    EXPECT_NE(std::find(written.begin(), written.end(), "tiles_palette.png"), written.end());
    EXPECT_NE(std::find(written.begin(), written.end(), "tiles_material.tres"), written.end());
}

TEST(GodotExportDialogRules, TilesetSettingsTrimTextsAndKeepOccludersOnlyWithTheirRows)
{
    TTilesetDialogValues values;
    values.Folder = "  /giochi/arte \t";
    values.Name = " tiles ";
    values.Scale = 3;
    values.Scene = false;
    values.Occluders = 2;
    values.Tolerance = 5;
    TGodotExportSettings settings = TilesetDialogSettings(values);
    EXPECT_EQ(settings.Folder, "/giochi/arte");
    EXPECT_EQ(settings.Name, "tiles");
    EXPECT_EQ(settings.Scale, 3);
    EXPECT_FALSE(settings.Scene);
    // Without the occluder rows (no palette, or not Godot) the defaults stay.
    EXPECT_EQ(settings.Occluders, TOccluderSource::None);
    EXPECT_EQ(settings.OccluderTolerance, 0);
    values.HasOccluders = true;
    settings = TilesetDialogSettings(values);
    EXPECT_EQ(settings.Occluders, TOccluderSource::Alpha);
    EXPECT_EQ(settings.OccluderTolerance, 5);
    EXPECT_EQ(settings.Material, TGodotExportSettings::Default().Material);
    EXPECT_EQ(settings.NormalMap, TGodotExportSettings::Default().NormalMap);
}

TEST(GodotExportDialogRules, ThePaletteTargetTakesTagVariantCyclesAndScene)
{
    SetLanguage("it");
    auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 4);
    document->AddTag("idle", 0, 1, TAnimDirection::Forward);
    document->AddTag("run", 2, 3, TAnimDirection::Forward);
    document->Palette().AddVariant("notte", -1);
    TGodotPaletteDialogValues values;
    int32_t selected = -1;
    values.VariantItems = VariantChoices(*document, TExportVariants::All, "", selected);
    values.VariantIndex = selected;
    values.Scale = 2;
    values.Cycles = {{"Acqua", 90}};
    values.Scene = false;

    TExportTarget target = GodotPaletteDialogTarget(*document, values);
    EXPECT_EQ(target.Kind, TExportKind::GodotPalette);
    EXPECT_EQ(target.Path, "");
    EXPECT_EQ(target.Scale, 2);
    EXPECT_EQ(target.TagName, "");  // all frames
    EXPECT_EQ(target.Variants, TExportVariants::All);
    ASSERT_EQ(target.Cycles.size(), 1u);
    EXPECT_EQ(target.Cycles[0].Group, "Acqua");
    EXPECT_FALSE(target.Scene);

    values.Range = 2;  // the second tag
    values.VariantIndex = static_cast<int32_t>(values.VariantItems.size()) - 1;  // only "notte"
    target = GodotPaletteDialogTarget(*document, values);
    EXPECT_EQ(target.TagName, document->TagDisplayName(1));
    EXPECT_EQ(target.Variants, TExportVariants::Single);
    EXPECT_EQ(target.VariantName, "notte");
}

TEST(GodotExportDialogRules, TheAnimationsTargetDropsWhatIsNotTicked)
{
    TGodotAnimationsDialogValues values;
    values.Scale = 3;
    values.Trim = true;
    values.Points = true;
    values.Tolerance = 4;  // the spin box keeps a value while the occluder box is off
    values.Cycles = {{"Acqua", 120}};
    values.RewriteScene = true;
    TExportTarget target = GodotAnimationsDialogTarget(values);
    EXPECT_EQ(target.Kind, TExportKind::GodotAnimations);
    EXPECT_EQ(target.Scale, 3);
    EXPECT_TRUE(target.Trim);
    EXPECT_FALSE(target.AnimBoxes);
    EXPECT_TRUE(target.AnimPoints);
    EXPECT_EQ(target.Occluders, TOccluderSource::None);
    EXPECT_EQ(target.OccluderTolerance, 0);
    EXPECT_FALSE(target.PaletteShader);
    EXPECT_TRUE(target.Cycles.empty()) << "cycles count only with the palette shader";
    EXPECT_TRUE(target.RewriteScene);

    values.Occluders = true;
    values.PaletteShader = true;
    target = GodotAnimationsDialogTarget(values);
    EXPECT_EQ(target.Occluders, TOccluderSource::Alpha);
    EXPECT_EQ(target.OccluderTolerance, 4);
    EXPECT_TRUE(target.PaletteShader);
    EXPECT_EQ(target.Cycles.size(), 1u);
}

TEST(GodotExportDialogRules, FrameDataKindsCountOnlyWhereFrameDataIsAllowed)
{
    auto document = MakeDocument(TDocumentKind::Animation, 8, 8);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hurt", TFrameDataKind::Box, 0));
    types.Add(TFrameDataType::Create("step", TFrameDataKind::Event, 1));
    document->SetFrameDataTypes(types);
    EXPECT_TRUE(HasFrameDataKind(*document, TFrameDataKind::Box));
    EXPECT_FALSE(HasFrameDataKind(*document, TFrameDataKind::Point));
    EXPECT_TRUE(HasFrameDataKind(*document, TFrameDataKind::Event));
    document->SetSheet(TSheetLayout::Create(4, 4, 2, 2, 0, 0));
    EXPECT_FALSE(HasFrameDataKind(*document, TFrameDataKind::Box)) << "a sheet allows no frame data";
}

TEST(GodotExportCommands, EachCommandChecksItsDocument)
{
    auto still = MakeDocument(TDocumentKind::Static, 8, 8);
    auto animation = MakeDocument(TDocumentKind::Animation, 8, 8, 2);
    auto sheet = MakeDocument(TDocumentKind::Static, 8, 8);
    sheet->SetSheet(TSheetLayout::Create(4, 4, 2, 2, 0, 0));
    auto panel = MakeDocument(TDocumentKind::Static, 8, 8);
    panel->SetNineSlices({TNineSlice::Create(-1, 2, 2, 2, 2)});
    TTileset tiles;
    auto tileset = MakeTileDocument(tiles);
    using C = TGodotCommandCheck;
    struct Case {
        const TSpriteDocument* Document;
        TExportKind Kind;
        C Expected;
    };
    const std::vector<Case> cases = {
        {still.get(), TExportKind::GodotAnimations, C::Skip},   {animation.get(), TExportKind::GodotAnimations, C::Run},
        {still.get(), TExportKind::GodotStyleBox, C::NoNineSlices}, {panel.get(), TExportKind::GodotStyleBox, C::Run},
        {tileset.get(), TExportKind::GodotStyleBox, C::Skip},   {sheet.get(), TExportKind::GodotParallax, C::Skip},
        {still.get(), TExportKind::GodotParallax, C::Run},      {tileset.get(), TExportKind::GodotPalette, C::Run},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(GodotExportCheck(*cases[i].Document, cases[i].Kind), cases[i].Expected) << i;

    EXPECT_EQ(GodotProposedFile("/giochi/eroe.quillmere", GodotExportCommand(TExportKind::GodotParallax)), "/giochi/eroe.tscn");
    EXPECT_EQ(GodotProposedFile("/giochi/eroe.quillmere", GodotExportCommand(TExportKind::GodotStyleBox)), "/giochi/eroe.tres");
    EXPECT_EQ(GodotProposedFile("", GodotExportCommand(TExportKind::GodotPalette)), "");
}

// A scene the artist edited by hand and that lost a box's shape is named in the warning; a
// first export (no scene yet) and a rewritten scene give none.
TEST(GodotExportCommands, TheSceneWarningNamesTheNodesAHandEditedSceneLacks)
{
    SetLanguage("it");
    TTempDir folder;
    auto document = RunDocument();
    TExportTarget target = TExportTarget::Default(TExportKind::GodotAnimations);
    target.Path = (folder / "hero.tres").string();
    target.AnimBoxes = true;
    target.AnimPoints = true;
    EXPECT_EQ(AnimationSceneWarning(*document, target), "") << "no scene file yet";
    ASSERT_TRUE(RunExportTarget(*document, target).Ok());
    const std::string scene = GodotAnimationFiles(target.Path).Scene;
    ASSERT_TRUE(fs::exists(scene));
    EXPECT_EQ(AnimationSceneWarning(*document, target), "") << "the written scene has every node";

    // The artist removes the hurt box's shape.
    std::string text = ReadText(scene);
    const size_t node = text.find("[node name=\"Shape0\"");
    ASSERT_NE(node, std::string::npos);
    const size_t next = text.find("\n[", node + 1);
    text.erase(node, next == std::string::npos ? std::string::npos : next + 1 - node);
    std::ofstream(scene, std::ios::binary | std::ios::trunc) << text;
    const std::string warning = AnimationSceneWarning(*document, target);
    EXPECT_NE(warning.find("La scena hero.tscn non ha questi nodi"), std::string::npos) << warning;
    EXPECT_NE(warning.find("Boxes/hurt/Shape0"), std::string::npos) << warning;
    EXPECT_EQ(warning.find("Points/"), std::string::npos) << warning;

    target.RewriteScene = true;
    EXPECT_EQ(AnimationSceneWarning(*document, target), "");
    EXPECT_FALSE(TargetToRemember(target).RewriteScene);
}

} // namespace
} // namespace qm
