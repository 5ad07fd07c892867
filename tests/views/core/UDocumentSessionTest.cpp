#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "model/UCommand.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "views/core/UDocumentSession.h"

using namespace qm;

namespace {

// An edit that changes nothing but counts in the history.
class TNoOpCommand final : public ICommand {
public:
    void Execute() override {}
    void Undo() override {}
    std::string Description() const override { return "no-op"; }
    int64_t MemorySize() const override { return 1; }
};

std::unique_ptr<TDocumentSession> MakeSession(const std::string& AFileName = "", int32_t AUntitled = 0)
{
    return std::make_unique<TDocumentSession>(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 4, 4),
                                              AFileName, 1 << 20, AUntitled);
}

void Edit(TDocumentSession& ASession) { ASession.History().Execute(std::make_unique<TNoOpCommand>()); }

} // namespace

TEST(DocumentSession, TitleFromFileNameOrUntitledNumber)
{
    SetLanguage("it");
    const struct {
        const char* file;
        int32_t untitled;
        const char* title;
    } cases[] = {
        {"", 1, "Senza titolo"},
        {"", 0, "Senza titolo"},
        {"", 2, "Senza titolo 2"},
        {"", 3, "Senza titolo 3"},
        {"/art/hero.quillmere", 0, "hero"},
        {"/art/a.b.quillmere", 0, "a.b"},
        {"relative/noext", 0, "noext"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(MakeSession(c.file, c.untitled)->Title(), c.title);
    }
}

TEST(DocumentSession, NewSessionStartsUnmodifiedWithBlankViewState)
{
    auto session = MakeSession("", 1);
    EXPECT_FALSE(session->Modified());
    EXPECT_TRUE(session->IsPristine());
    EXPECT_EQ(session->History().MemoryLimit(), 1 << 20);
    EXPECT_EQ(session->UntitledNumber(), 1);
    EXPECT_FALSE(session->View.Valid);
    EXPECT_EQ(session->View.TerrainSet, 0);
    EXPECT_EQ(session->View.Terrain, 0);
    EXPECT_EQ(session->View.CurrentTile, (TPoint{-1, -1}));
    EXPECT_FALSE(session->AutosaveDirty);
    EXPECT_TRUE(session->ExportOutcomes.empty());
    EXPECT_FALSE(session->ExportOutcomes["Png|x.png"].Ran);

    Edit(*session);
    EXPECT_TRUE(session->Modified());
    EXPECT_FALSE(session->IsPristine());
    session->History().MarkSaved();
    EXPECT_FALSE(session->Modified());
}

TEST(DocumentSession, KeysIncreaseStrictlyAndAreNeverReused)
{
    auto first = MakeSession();
    const int32_t firstKey = first->Key();
    auto second = MakeSession();
    EXPECT_GT(second->Key(), firstKey);
    const int32_t secondKey = second->Key();
    first.reset();
    second.reset();
    EXPECT_GT(MakeSession()->Key(), secondKey);
}

TEST(DocumentSession, FindSessionByFileComparesFullPaths)
{
    const std::filesystem::path cwd = std::filesystem::current_path();
    TSessionList list;
    list.push_back(MakeSession("", 1));
    list.push_back(MakeSession((cwd / "art" / "hero.quillmere").string()));
    list.push_back(MakeSession("/tmp/x/../other.quillmere"));

    EXPECT_EQ(FindSessionByFile(list, ""), nullptr);
    EXPECT_EQ(FindSessionByFile(list, "art/hero.quillmere"), list[1].get());
    EXPECT_EQ(FindSessionByFile(list, "./art/../art/hero.quillmere"), list[1].get());
    EXPECT_EQ(FindSessionByFile(list, "/tmp/other.quillmere"), list[2].get());
    // File names are case-sensitive here.
    EXPECT_EQ(FindSessionByFile(list, "art/Hero.QUILLMERE"), nullptr);
    EXPECT_EQ(FindSessionByFile(list, "/tmp/missing.quillmere"), nullptr);
}

// A tab's project file is found through a link to its folder, as the project panel may list it.
TEST(DocumentSession, FindSessionByFileFindsTheFileThroughALinkToItsFolder)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-session-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(root / "art");
    std::filesystem::create_directory_symlink("art", root / "link");
    TSessionList list;
    list.push_back(MakeSession((root / "art" / "hero.quillmere").string()));
    EXPECT_EQ(FindSessionByFile(list, (root / "link" / "hero.quillmere").string()), list[0].get());
    EXPECT_EQ(FindSessionByFile(list, (root / "link" / "." / "hero.quillmere").string()), list[0].get());
    EXPECT_EQ(FindSessionByFile(list, (root / "link" / "other.quillmere").string()), nullptr);
    std::filesystem::remove_all(root);
}

TEST(DocumentSession, FindPristineSessionOnlyForTheLoneUntouchedBlank)
{
    TSessionList list;
    EXPECT_EQ(FindPristineSession(list), nullptr);
    list.push_back(MakeSession("", 1));
    EXPECT_EQ(FindPristineSession(list), list[0].get());
    list.push_back(MakeSession("", 2));
    EXPECT_EQ(FindPristineSession(list), nullptr);

    TSessionList withFile;
    withFile.push_back(MakeSession("/a.quillmere"));
    EXPECT_EQ(FindPristineSession(withFile), nullptr);

    // Edited and undone back: unmodified, but it can still redo.
    TSessionList undone;
    undone.push_back(MakeSession("", 1));
    Edit(*undone[0]);
    undone[0]->History().Undo();
    EXPECT_FALSE(undone[0]->Modified());
    EXPECT_EQ(FindPristineSession(undone), nullptr);
}

TEST(DocumentSession, SessionFileNamesGivesTheActiveIndex)
{
    TSessionList list;
    list.push_back(MakeSession("", 1));
    list.push_back(MakeSession("/a.quillmere"));
    int32_t index = -1;
    EXPECT_EQ(SessionFileNames(list, list[0].get(), index), (std::vector<std::string>{"/a.quillmere"}));
    EXPECT_EQ(index, 0);

    TSessionList middle;
    middle.push_back(MakeSession("/a.quillmere"));
    middle.push_back(MakeSession("", 1));
    middle.push_back(MakeSession("/b.quillmere"));
    EXPECT_EQ(SessionFileNames(middle, middle[1].get(), index),
              (std::vector<std::string>{"/a.quillmere", "/b.quillmere"}));
    EXPECT_EQ(index, 0);
    SessionFileNames(middle, middle[2].get(), index);
    EXPECT_EQ(index, 1);

    TSessionList none;
    EXPECT_TRUE(SessionFileNames(none, nullptr, index).empty());
    EXPECT_EQ(index, 0);
}

TEST(DocumentSession, ClampBringsLayerFrameAndColoursIntoRange)
{
    TSpriteDocument document(TDocumentKind::Animation, 4, 4);
    document.AddLayer("Livello 2", 1);
    for (int32_t i = 0; i < 16; ++i) document.Palette().Add(0xFF000000u + static_cast<TAlphaColor>(i), "");
    TDocumentViewState state;
    state.Valid = true;
    state.LayerIndex = 5;
    state.FrameIndex = -3;
    state.Primary = 40;
    state.Secondary = 7;
    state.MapMode = true;
    state.CurrentTile = {2, 2};
    state.TerrainSet = 3;
    state.Terrain = 1;
    state.CanvasZoom = 12;
    state.FrameDataType = 9;
    state.Clamp(document);
    EXPECT_EQ(state.LayerIndex, 1);
    EXPECT_EQ(state.FrameIndex, 0);
    EXPECT_EQ(state.Primary, 16);
    EXPECT_EQ(state.Secondary, 7);
    EXPECT_FALSE(state.MapMode);
    EXPECT_EQ(state.CurrentTile, (TPoint{-1, -1}));
    EXPECT_EQ(state.TerrainSet, -1);
    EXPECT_EQ(state.Terrain, -1);
    EXPECT_EQ(state.CanvasZoom, 12);
    EXPECT_EQ(state.FrameDataType, 9);
}

TEST(DocumentSession, ClampKeepsTerrainAndTileWithinTheTileset)
{
    TSpriteDocument document(TDocumentKind::Static, 32, 32);
    document.SetSheet(TSheetLayout::Create(8, 8, 4, 4, 0, 0));
    TTileset tileset;
    tileset.TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::CornersAndSides));
    tileset.TerrainSets()[0]->Terrains().push_back(TTerrain::Create("Erba", 1));
    tileset.TerrainSets()[0]->Terrains().push_back(TTerrain::Create("Acqua", 2));
    tileset.TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::CornersAndSides));
    document.SetTileset(&tileset);

    TDocumentViewState state;
    state.MapMode = true;
    state.TerrainSet = 0;
    state.Terrain = 5;
    state.CurrentTile = {3, 3};
    state.Clamp(document);
    EXPECT_TRUE(state.MapMode);
    EXPECT_EQ(state.TerrainSet, 0);
    EXPECT_EQ(state.Terrain, 1);
    EXPECT_EQ(state.CurrentTile, (TPoint{3, 3}));

    state.TerrainSet = 7;  // the last set has no terrains
    state.CurrentTile = {4, 0};
    state.Clamp(document);
    EXPECT_EQ(state.TerrainSet, 1);
    EXPECT_EQ(state.Terrain, -1);
    EXPECT_EQ(state.CurrentTile, (TPoint{-1, -1}));

    tileset.TerrainSets().clear();
    document.SetTileset(&tileset);
    state.TerrainSet = 0;
    state.Terrain = 0;
    state.CurrentTile = {0, 3};
    state.Clamp(document);
    EXPECT_EQ(state.TerrainSet, -1);
    EXPECT_EQ(state.Terrain, -1);
    EXPECT_EQ(state.CurrentTile, (TPoint{0, 3}));
}
