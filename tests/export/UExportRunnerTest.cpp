#include "export/UExportRunner.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "FailingWrite.h"
#include "algorithms/UPngReader.h"
#include "export/ExportTestSupport.h"
#include "export/GodotTestSupport.h"
#include "export/FontTestSupport.h"
#include "export/TileExportTestSupport.h"
#include "export/UExportFiles.h"
#include "export/UFrameImages.h"
#include "export/UExportMarks.h"
#include "export/UExportRecord.h"
#include "export/UExportStaging.h"
#include "export/UGodotTileset.h"
#include "export/ULdtkExport.h"
#include "export/UTiledExport.h"
#include "export/USpriteSheet.h"
#include "files/UAsepriteReader.h"
#include "files/UAsepriteWriter.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "model/ULocalization.h"
#include "model/UTileset.h"
#include "support/ChildTestProcess.h"
#include "support/PendingWrites.h"
#include "support/ScopedEnv.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

// Rules under which a run replaces any existing file but a project file.
TExportWriteRules ReplacingAny()
{
    TExportWriteRules rules;
    rules.ReplaceAny = true;
    return rules;
}

class ExportRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDocument = MakeDocument(TDocumentKind::Animation, 2, 2, 3);
        FDocument->Cel(0, 0).SetPixel(0, 0, 1);
        FDocument->Cel(0, 1).SetPixel(1, 1, 2);
        FOut = FFolder / "out";
        fs::create_directory(FOut);
    }
    void TearDown() override { ScriptExportHook = nullptr; }

    TExportTarget Target(TExportKind AKind, const std::string& AName) const
    {
        TExportTarget target = TExportTarget::Default(AKind);
        target.Path = (FOut / AName).string();
        return target;
    }
    std::string Out(const std::string& AName) const { return (FOut / AName).string(); }
    // Every entry of the destination, staging folders included.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(FOut)) names.push_back(fs::relative(entry.path(), FOut).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Sets everything under APath, and APath itself, as written AAge ago: deepest first, links
    // themselves and not their targets.
    static void SetAllUntouchedFor(const fs::path& APath, std::chrono::seconds AAge)
    {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::recursive_directory_iterator(APath)) entries.push_back(entry.path());
        entries.push_back(APath);
        std::sort(entries.begin(), entries.end(), [](const fs::path& A, const fs::path& B) {
            return std::distance(A.begin(), A.end()) > std::distance(B.begin(), B.end());
        });
        for (const fs::path& entry : entries) ASSERT_TRUE(SetUntouchedFor(entry, AAge)) << entry;
    }
    bool StagingLeft() const
    {
        for (const auto& entry : fs::directory_iterator(FOut))
            if (entry.path().filename().string().starts_with(kStagingPrefix)) return true;
        return false;
    }

    TTempDir FFolder;
    fs::path FOut;
    std::unique_ptr<TSpriteDocument> FDocument;
};

TEST_F(ExportRunner, RefusalsComeBackInTheOutcome)
{
    auto staticDocument = MakeDocument(TDocumentKind::Static, 2, 2);
    TExportTarget noPath = Target(TExportKind::Png, "x.png");
    noPath.Path.clear();
    TExportTarget frame = Target(TExportKind::Png, "f.png");
    frame.Frame = 5;
    TExportTarget missingFolder = Target(TExportKind::Png, "f.png");
    missingFolder.Path = (FOut / "nowhere" / "f.png").string();
    TExportTarget tag = Target(TExportKind::Sheet, "s.png");
    tag.TagName = "corsa";
    TExportTarget variant = Target(TExportKind::Gif, "g.gif");
    variant.Variants = TExportVariants::Single;
    variant.VariantName = "Notte";
    TExportTarget huge = Target(TExportKind::Png, "h.png");
    huge.Scale = 1 << 22;
    const struct {
        const char* Name;
        TSpriteDocument* Document;
        TExportTarget Target;
        std::string Error;
    } cases[] = {
        {"empty path", FDocument.get(), noPath, "La destinazione non ha un file d'uscita"},
        {"gif of a static picture", staticDocument.get(), Target(TExportKind::Gif, "g.gif"),
         "«GIF animata» non vale per questo documento"},
        {"frame out of range", FDocument.get(), frame, "Il frame 6 non esiste"},
        {"missing folder", FDocument.get(), missingFolder, "La cartella non esiste: " + (FOut / "nowhere").string()},
        {"tag gone", FDocument.get(), tag, "Il tag «corsa» non esiste più"},
        {"variant gone", FDocument.get(), variant, "La variante «Notte» non esiste più"},
        {"scale too large", FDocument.get(), huge, "L'immagine d'uscita sarebbe troppo grande: 8388608 x 8388608"},
        {"script without scripting", FDocument.get(), Target(TExportKind::Script, "s.png"),
         "«Script» non vale per questo documento"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TExportOutcome outcome = RunExportTarget(*c.Document, c.Target);
        EXPECT_TRUE(outcome.Ran);
        EXPECT_FALSE(outcome.Ok());
        EXPECT_EQ(outcome.Error, c.Error);
        EXPECT_TRUE(outcome.Files.empty());
        EXPECT_TRUE(Listing().empty());
    }
}

TEST_F(ExportRunner, VariantRunsNameTheirFilesAndFilesAreSortedByCodeUnits)
{
    TPalette& palette = FDocument->Palette();
    palette.AddVariant("Rosso", -1);
    palette.AddVariant("blu notte", -1);
    TExportTarget sheet = Target(TExportKind::Sheet, "hero.png");
    sheet.Variants = TExportVariants::All;
    const TExportOutcome outcome = RunExportTarget(*FDocument, sheet);
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    const std::vector<std::string> expected = {Out("hero.json"),       Out("hero.png"),
                                               Out("hero_Rosso.json"), Out("hero_Rosso.png"),
                                               Out("hero_blu_notte.json"), Out("hero_blu_notte.png")};
    EXPECT_EQ(outcome.Files, expected);
    EXPECT_EQ(ExportTargetFiles(*FDocument, sheet),
              (std::vector<std::string>{Out("hero.png"), Out("hero.json"), Out("hero_Rosso.png"), Out("hero_Rosso.json"),
                                        Out("hero_blu_notte.png"), Out("hero_blu_notte.json")}));
    EXPECT_FALSE(StagingLeft());
    EXPECT_EQ(palette.ActiveVariant(), -1);
}

TEST_F(ExportRunner, AVariantNamedLikeAnotherFileOfTheTargetGetsANameOfItsOwn)
{
    FDocument->AddLayer("normali", -1).SetKind(TLayerKind::Normals);
    TPalette& palette = FDocument->Palette();
    palette.SetVariantColor(palette.AddVariant("n", -1), 1, 0xFF0000FFu);
    palette.AddVariant("n_2", -1);
    const struct {
        TExportKind Kind;
        const char* Name;
        std::vector<std::string> Files;
    } cases[] = {
        {TExportKind::Png, "hero.png",
         {"hero.png", "hero_n.png", "hero_n_3.png", "hero_n_3_n.png", "hero_n_2.png", "hero_n_2_n.png"}},
        {TExportKind::Sheet, "walk.png",
         {"walk.png", "walk.json", "walk_n.png", "walk_n_3.png", "walk_n_3.json", "walk_n_3_n.png", "walk_n_2.png",
          "walk_n_2.json", "walk_n_2_n.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TExportTarget target = Target(c.Kind, c.Name);
        target.NormalMap = true;
        target.Variants = TExportVariants::All;
        const TExportOutcome outcome = RunExportTarget(*FDocument, target);
        ASSERT_TRUE(outcome.Ok()) << outcome.Error;
        std::vector<std::string> expected;
        for (const std::string& name : c.Files) expected.push_back(Out(name));
        std::vector<std::string> sorted = outcome.Files;
        std::sort(sorted.begin(), sorted.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected);
        std::vector<std::string> predicted = ExportTargetFiles(*FDocument, target);
        std::sort(predicted.begin(), predicted.end());
        EXPECT_EQ(predicted, expected);
    }
    // hero_n.png is the base's normal map; the variant "n" has its colours under its new name.
    EXPECT_EQ(LoadPngFile(Out("hero_n_3.png")).GetPixel(0, 0), 0xFF0000FFu);
}

TEST_F(ExportRunner, SwapTableAddsTheIndexViewAndThePaletteImage)
{
    FDocument->Palette().AddVariant("notte", -1);
    FDocument->Palette().SetActiveVariant(0);
    TExportTarget png = Target(TExportKind::Png, "hero.png");
    png.Variants = TExportVariants::SwapTable;
    const TExportOutcome outcome = RunExportTarget(*FDocument, png);
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    EXPECT_EQ(outcome.Files, (std::vector<std::string>{Out("hero.png"), Out("hero_indices.png"), Out("hero_palette.png")}));
    EXPECT_EQ(ExportTargetFiles(*FDocument, png),
              (std::vector<std::string>{Out("hero.png"), Out("hero_indices.png"), Out("hero_palette.png")}));
    EXPECT_EQ(LoadPngFile(Out("hero_indices.png")).Pixels[0], 0xFF010000u);
    EXPECT_EQ(LoadPngFile(Out("hero_palette.png")).Height, 2);
    EXPECT_EQ(FDocument->Palette().ActiveVariant(), 0);  // restored
}

TEST_F(ExportRunner, AsepriteTargetsWriteTheDocument)
{
    const TExportOutcome outcome = RunExportTarget(*FDocument, Target(TExportKind::Aseprite, "hero.aseprite"));
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    EXPECT_EQ(outcome.Files, std::vector<std::string>{Out("hero.aseprite")});
    EXPECT_EQ(ToBytes(ReadBytes(Out("hero.aseprite"))), EncodeAseprite(*FDocument));
    std::vector<TAsepriteNote> notes;
    EXPECT_EQ(LoadAsepriteFile(Out("hero.aseprite"), notes)->FrameCount(), FDocument->FrameCount());
}

// The test binary run again as an export run killed part way: QM_EXPORT_CHILD names the
// destination folder. Its script target writes a file into the staging folder and says "STAGED"
// once the first slice is in it, then waits to be killed.
TEST(ExportRunnerChild, Run)
{
    const char* destination = std::getenv("QM_EXPORT_CHILD");
    if (!destination) GTEST_SKIP() << "only run as a child process";
    const auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 3);
    ScriptExportHook = [](TSpriteDocument&, const TExportTarget&, const std::string& AOutput) {
        WriteFileAtomic(AOutput, std::string(size_t{5} << 20, 's'), [] {
            std::printf("STAGED\n");
            std::fflush(stdout);
            for (;;) ::pause();
        });
    };
    TExportTarget script = TExportTarget::Default(TExportKind::Script);
    script.Path = (fs::path(destination) / "hero.png").string();
    RunExportTarget(*document, script);
}

// Runs an export into AFolder in a child process and kills it once its writer has staged part of
// its file.
void KilledRun(const fs::path& AFolder)
{
    TChildTestProcess run("ExportRunnerChild.Run", "QM_EXPORT_CHILD=" + AFolder.string());
    ASSERT_GT(run.Pid(), 0);
    ASSERT_EQ(run.WaitFor("STAGED"), "");
    ::kill(run.Pid(), SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(run.Wait()));
}

// A run killed part way leaves its staging folder, with a temporary file half written into it, and
// the records of both: the next run into that destination removes the folder with everything in
// it, by its record, and leaves a live run's folder, a link of such a name and what it leads to.
TEST_F(ExportRunner, AStagingFolderAKilledRunLeftGoesWithTheNextRun)
{
    const TScopedEnv settings("XDG_CONFIG_HOME", (FFolder / "settings").string());
    const TStagingFolder live(FOut.string());
    const std::string liveName = fs::path(live.Path()).filename().string();
    KilledRun(FOut);
    std::vector<std::string> left = Listing();
    std::erase_if(left, [&](const std::string& AName) { return AName.starts_with(liveName); });
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[0].starts_with(kStagingPrefix)) << left[0];
    EXPECT_TRUE(fs::path(left[1]).filename().string().starts_with(".hero.png.")) << left[1];
    EXPECT_EQ(PendingWriteRecords().size(), 3u) << "the live folder's, the killed run's folder's and its file's";

    const fs::path elsewhere = FFolder / "elsewhere";
    fs::create_directory(elsewhere);
    WriteBytes(elsewhere / "keep.txt", ToBytes("keep"));
    const fs::path link = FOut / (std::string(kStagingPrefix) + "FFFFFFFF-4567-89EF-0123-456789ABCDEF");
    fs::create_directory_symlink(elsewhere, link);
    const TExportOutcome outcome = RunExportTarget(*FDocument, Target(TExportKind::Png, "a.png"));
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    EXPECT_FALSE(fs::exists(FOut / left[0]));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadText(elsewhere / "keep.txt"), "keep");
    EXPECT_TRUE(fs::is_directory(live.Path()));
    EXPECT_TRUE(fs::exists(Out("a.png")));
    EXPECT_EQ(PendingWriteRecords().size(), 1u) << "the live folder's";
}

// A folder under a staging folder's name that no record names stays, whatever it holds and
// however long nobody wrote to it: a user's folder of that name, an earlier release's run (fresh
// while it writes, or killed long ago). A killed run's staging folder whose name another folder
// took afterwards is not the one recorded, and stays too.
TEST_F(ExportRunner, AStagingFolderNoRecordNamesStays)
{
    const TScopedEnv settings("XDG_CONFIG_HOME", (FFolder / "settings").string());
    for (const std::chrono::seconds age : {std::chrono::seconds(0), std::chrono::seconds(2 * 3600)}) {
        SCOPED_TRACE(age.count());
        const fs::path left = FOut / (std::string(kStagingPrefix) + "0123ABCD-4567-89EF-0123-456789ABCDEF");
        fs::create_directories(left / "sub");
        WriteBytes(left / "a.png", ToBytes("half"));
        WriteBytes(left / "sub" / "a.png", ToBytes("half"));
        fs::create_directory(FOut / (std::string(kStagingPrefix) + "89ABCDEF-0123-4567-89AB-CDEF01234567"));
        SetAllUntouchedFor(FOut, age);
        const std::vector<std::string> before = Listing();
        const TExportOutcome outcome = RunExportTarget(*FDocument, Target(TExportKind::Png, "a.png"));
        ASSERT_TRUE(outcome.Ok()) << outcome.Error;
        std::vector<std::string> after = Listing();
        std::erase(after, "a.png");
        EXPECT_EQ(after, before);
        fs::remove_all(FOut);
        fs::create_directory(FOut);
    }
    KilledRun(FOut);
    const std::vector<std::string> left = Listing();
    ASSERT_FALSE(left.empty());
    const fs::path staging = FOut / left[0];
    fs::create_directory(FFolder / "mine");
    WriteBytes(FFolder / "mine" / "mine.txt", ToBytes("mine"));
    fs::remove_all(staging);
    fs::rename(FFolder / "mine", staging);
    const TExportOutcome outcome = RunExportTarget(*FDocument, Target(TExportKind::Png, "a.png"));
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    EXPECT_EQ(ReadText(staging / "mine.txt"), "mine");
}

TEST_F(ExportRunner, SingleVariantWritesOnlyItsSuffixedFiles)
{
    FDocument->Palette().AddVariant("Notte Fonda", -1);
    TExportTarget gif = Target(TExportKind::Gif, "anim.gif");
    gif.Variants = TExportVariants::Single;
    gif.VariantName = "notte fonda";
    const TExportOutcome outcome = RunExportTarget(*FDocument, gif);
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    EXPECT_EQ(outcome.Files, (std::vector<std::string>{Out("anim_Notte_Fonda.gif")}));
}

// A run writes the colours of its target, whichever the palette shows: the base colours for a
// target of the base, the colours of the variant it keeps by name (ShownVariant) under its own
// file names, and "La variante «%s» non esiste più" once that variant is gone; the colours shown
// come back after the run.
TEST_F(ExportRunner, ARunWritesTheColoursOfItsTargetWhateverIsShown)
{
    const int32_t night = FDocument->Palette().AddVariant("Notte", -1);
    FDocument->Palette().SetVariantColor(night, 1, kWhite);
    TExportTarget png = Target(TExportKind::Png, "hero.png");
    for (const int32_t shown : {-1, night}) {
        SCOPED_TRACE(shown);
        FDocument->Palette().SetActiveVariant(shown);
        png.ShownVariant.clear();
        // A window's one-off run alike.
        TExportWriteRules oneOff = ReplacingAny();
        oneOff.OneOff = true;
        TExportOutcome outcome = RunExportTarget(*FDocument, png, "", 0, oneOff);
        ASSERT_TRUE(outcome.Ok()) << outcome.Error;
        EXPECT_EQ(LoadPngFile(Out("hero.png")).Pixels[0], kRed);
        outcome = RunExportTarget(*FDocument, png, "", 0, ReplacingAny());
        ASSERT_TRUE(outcome.Ok()) << outcome.Error;
        EXPECT_EQ(LoadPngFile(Out("hero.png")).Pixels[0], kRed);
        png.ShownVariant = "notte";
        EXPECT_EQ(ExportTargetFiles(*FDocument, png), std::vector<std::string>{Out("hero.png")});
        outcome = RunExportTarget(*FDocument, png, "", 0, ReplacingAny());
        ASSERT_TRUE(outcome.Ok()) << outcome.Error;
        EXPECT_EQ(outcome.Files, std::vector<std::string>{Out("hero.png")});
        EXPECT_EQ(LoadPngFile(Out("hero.png")).Pixels[0], kWhite);
        // The window's own writer of such a target writes the same colours.
        WriteInTargetColours(*FDocument, png, Out("own.png"), [&](const std::string& AOutput) {
            SaveFramePng(*FDocument, 0, AOutput, 1);
            return TPictureLoss();
        });
        EXPECT_EQ(LoadPngFile(Out("own.png")).Pixels[0], kWhite);
        png.ShownVariant.clear();
        WriteInTargetColours(*FDocument, png, Out("own.png"), [&](const std::string& AOutput) {
            SaveFramePng(*FDocument, 0, AOutput, 1);
            return TPictureLoss();
        });
        EXPECT_EQ(LoadPngFile(Out("own.png")).Pixels[0], kRed);
        EXPECT_EQ(FDocument->Palette().ActiveVariant(), shown);
    }
    png.ShownVariant = "Giorno";
    const TExportOutcome gone = RunExportTarget(*FDocument, png, "", 0, ReplacingAny());
    EXPECT_EQ(gone.Error, "La variante «Giorno» non esiste più");
    EXPECT_TRUE(ExportTargetFiles(*FDocument, png).empty());
}

// The colours a one-off keeps in its target: the variant shown, by name, for a kind whose
// command offers no variant choice (with a palette shader too, whose base material shows it);
// nothing for the kinds whose dialog chooses, for the Aseprite file (its base palette), for the
// index view and with the base shown.
TEST_F(ExportRunner, AOneOffKeepsTheVariantShownOnlyWhereItsDialogHasNoChoice)
{
    FDocument->Palette().AddVariant("Notte", -1);
    FDocument->Palette().SetActiveVariant(0);
    const std::vector<std::pair<TExportKind, bool>> kinds = {
        {TExportKind::Png, true},          {TExportKind::Gif, true},           {TExportKind::Sequence, true},
        {TExportKind::SheetDocument, true}, {TExportKind::GodotTileset, true}, {TExportKind::MapPng, true},
        {TExportKind::Tiled, true},        {TExportKind::Ldtk, true},          {TExportKind::GodotStyleBox, true},
        {TExportKind::BmFont, true},       {TExportKind::GodotAnimations, true}, {TExportKind::GodotParallax, true},
        {TExportKind::Sheet, false},       {TExportKind::GodotFrames, false},  {TExportKind::Script, false},
        {TExportKind::GodotPalette, false}, {TExportKind::Aseprite, false}};
    for (const auto& [kind, shown] : kinds) {
        SCOPED_TRACE(ExportKindName(kind));
        TExportTarget target = Target(kind, "x");
        target.ShownVariant = "stale";
        EXPECT_EQ(OneOffTarget(*FDocument, target).ShownVariant, shown ? "Notte" : "");
    }
    TExportTarget frames = Target(TExportKind::GodotAnimations, "a.tres");
    frames.PaletteShader = true;
    EXPECT_EQ(OneOffTarget(*FDocument, frames).ShownVariant, "Notte");
    TExportTarget all = Target(TExportKind::Png, "a.png");
    all.Variants = TExportVariants::All;
    EXPECT_EQ(OneOffTarget(*FDocument, all).ShownVariant, "");
    const TExportTarget png = Target(TExportKind::Png, "a.png");
    FDocument->Palette().SetActiveVariant(TPalette::kIndexView);
    EXPECT_EQ(OneOffTarget(*FDocument, png).ShownVariant, "");
    FDocument->Palette().SetActiveVariant(-1);
    EXPECT_EQ(OneOffTarget(*FDocument, png).ShownVariant, "");
}

TEST_F(ExportRunner, PaletteShaderTargetsRunOnlyTheBase)
{
    FDocument->Palette().AddVariant("notte", -1);
    TExportTarget frames = Target(TExportKind::GodotFrames, "hero.tres");
    frames.PaletteShader = true;
    frames.Variants = TExportVariants::All;
    std::vector<TVariantRun> runs;
    std::string message;
    ASSERT_TRUE(VariantRuns(*FDocument, frames, runs, message));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Variant, -1);
    frames.Variants = TExportVariants::SwapTable;
    const auto files = ExportTargetFiles(*FDocument, frames);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.back(), Out("hero_palette.png"));
}

// A palette-shader export without a variant choice, made with a variant shown, writes that
// variant's palette row into the material its scene or tileset uses, on every later run too
// (the base shown then); the row comes from the variant the target keeps, and a target whose
// variant is gone fails as the others do.
TEST_F(ExportRunner, APaletteShaderOneOffShowsTheVariantShownInGodot)
{
    const auto tiles = MakeTileDocument(TTileset());
    const struct {
        TSpriteDocument* Document;
        TExportKind Kind;
        const char* Name;
    } rows[] = {
        {FDocument.get(), TExportKind::GodotAnimations, "hero.tres"},
        {tiles.get(), TExportKind::GodotTileset, "tiles.tres"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TPalette& palette = row.Document->Palette();
        palette.AddVariant("Alba", -1);
        palette.AddVariant("Notte", -1);
        palette.SetActiveVariant(1);
        TExportTarget shader = Target(row.Kind, row.Name);
        shader.PaletteShader = true;
        const TExportTarget target = OneOffTarget(*row.Document, shader);
        palette.SetActiveVariant(-1);
        const TExportOutcome outcome = RunExportTarget(*row.Document, target, "", 0, ReplacingAny());
        ASSERT_TRUE(outcome.Ok()) << outcome.Error;
        const std::string material = PathBaseName(row.Name) + "_material.tres";
        EXPECT_NE(ReadText(FOut / material).find("\nshader_parameter/palette_row = 2\n"), std::string::npos)
            << ReadText(FOut / material);
        // The scene or resource that Godot shows uses that material.
        EXPECT_TRUE(std::any_of(outcome.Files.begin(), outcome.Files.end(), [&](const std::string& AFile) {
            return AFile.ends_with(".tscn") && ReadText(AFile).find("path=\"" + material + "\"") != std::string::npos;
        }));
        palette.DeleteVariant(1);
        EXPECT_EQ(RunExportTarget(*row.Document, target, "", 0, ReplacingAny()).Error, "La variante «Notte» non esiste più");
    }
}

TEST_F(ExportRunner, ReplacesOutputsAndLeavesOtherFilesAlone)
{
    WriteBytes(FOut / "frame.png", ToBytes("old"));
    WriteBytes(FOut / "keep.txt", ToBytes("mine"));
    TExportTarget png = Target(TExportKind::Png, "frame.png");
    png.Scale = 1;
    // The old file is not the target's own: replaced only as the rules allow.
    EXPECT_EQ(RunExportTarget(*FDocument, png, "", 3).Kept, std::vector<std::string>{Out("frame.png")});
    EXPECT_EQ(ReadText(FOut / "frame.png"), "old");
    TExportWriteRules agreed;
    agreed.Agreed = {Out("frame.png")};
    const TExportOutcome outcome = RunExportTarget(*FDocument, png, "", 3, agreed);
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    EXPECT_EQ(LoadPngFile(Out("frame.png")).Width, 6);  // the scale override applies
    EXPECT_EQ(ReadText(FOut / "keep.txt"), "mine");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"frame.png", "keep.txt"}));
    // Another destination folder takes the file name of Path.
    const fs::path other = FFolder / "other";
    fs::create_directory(other);
    const TExportOutcome elsewhere = RunExportTarget(*FDocument, png, other.string());
    ASSERT_TRUE(elsewhere.Ok()) << elsewhere.Error;
    EXPECT_EQ(elsewhere.Files, (std::vector<std::string>{(other / "frame.png").string()}));
}

// The road of every save and "Riesporta tutto": no target writes over a project file, the
// document's own or another, whatever the answer; a user's file that a target is named for is
// asked about like a companion; two tileset targets that would write the shared tileset picture
// at different scales both stay out.
TEST_F(ExportRunner, TheDocumentsTargetsNeverReplaceProjectFilesAndAskForANamedFile)
{
    SetLanguage("it");
    const std::string project = (FOut / "self.quillmere").string();
    const std::string other = (FOut / "other.QUILLMERE").string();
    SaveProjectFile(*FDocument, project);
    WriteBytes(other, ToBytes("another project"));
    WriteBytes(FOut / "notes.png", ToBytes("the user's notes"));
    auto document = LoadProjectFile(project);
    const std::string saved = ReadText(project);
    TExportTargets targets;
    targets.Add(Target(TExportKind::Png, "self.quillmere"));
    targets.Add(Target(TExportKind::Png, "other.QUILLMERE"));
    targets.Add(Target(TExportKind::Png, "notes.png"));
    document->SetExportTargets(targets);

    const TExportOutcome self = RunExportTarget(*document, targets.GetItem(0));
    EXPECT_EQ(self.Error, project + " è un file di progetto: nessun export lo sostituisce");
    for (const bool answer : {false, true}) {
        std::vector<std::string> asked;
        const TTargetRunReport report = RunDocumentTargets(*document, TExportTargetTrust(), {},
                                                           [&](const std::vector<std::string>& AFiles) {
                                                               asked = AFiles;
                                                               return answer;
                                                           });
        EXPECT_EQ(asked, std::vector<std::string>{Out("notes.png")});
        EXPECT_EQ(report.Failed, 2);
        // Named by what it holds: no project, refused for its name alone.
        EXPECT_EQ(report.LastError, other + " ha l'estensione dei file di progetto: nessun export lo scrive");
        EXPECT_EQ(report.Succeeded, answer ? 1 : 0);
        EXPECT_EQ(ReadText(project), saved);
        EXPECT_EQ(ReadText(other), "another project");
        EXPECT_EQ(ReadText(FOut / "notes.png") == "the user's notes", !answer);
    }

    auto tiles = MakeTileDocument(TTileset());
    tiles->SetFileName(project);
    TExportTargets tilesets;
    tilesets.Add(Target(TExportKind::Tiled, "tiles.tsx"));
    TExportTarget godot = Target(TExportKind::GodotTileset, "tiles.tres");
    godot.Scale = 2;
    tilesets.Add(godot);
    tiles->SetExportTargets(tilesets);
    const TTargetRunReport clash = RunDocumentTargets(*tiles, TExportTargetTrust());
    EXPECT_EQ(clash.Colliding, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(clash.CollidingFiles, std::vector<std::string>{Out("tiles.png")});
    EXPECT_FALSE(fs::exists(FOut / "tiles.png"));
    // At one scale the picture is written alike: both run, and again, knowing it as their own.
    godot.Scale = 1;
    tilesets.SetItem(1, godot);
    tiles->SetExportTargets(tilesets);
    for (int pass = 0; pass < 2; ++pass) {
        tiles->SetExportWrites({});
        const TTargetRunReport alike = RunDocumentTargets(*tiles, TExportTargetTrust());
        EXPECT_EQ(alike.Succeeded, 2);
        EXPECT_TRUE(alike.Kept.empty());
    }
}

TEST_F(ExportRunner, AFailingWriterLeavesTheDestinationUntouched)
{
    WriteBytes(FOut / "hero.png", ToBytes("old"));
    FDocument->Palette().AddVariant("notte", -1);
    // The base run writes its file, the variant run fails: nothing may reach the destination.
    int32_t calls = 0;
    ScriptExportHook = [&](TSpriteDocument&, const TExportTarget&, const std::string& AOutput) {
        WriteUtf8Text(AOutput, "staged");
        if (++calls == 2) throw ESpriteError("script failed");
    };
    TExportTarget script = Target(TExportKind::Script, "hero.png");
    script.Variants = TExportVariants::All;
    const TExportOutcome outcome = RunExportTarget(*FDocument, script, "", 0, ReplacingAny());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(outcome.Error, "script failed");
    EXPECT_TRUE(outcome.Files.empty());
    EXPECT_EQ(ReadText(FOut / "hero.png"), "old");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"hero.png"}));
    EXPECT_EQ(FDocument->Palette().ActiveVariant(), -1);
}

TEST_F(ExportRunner, FinalPathsThatAreFoldersOrLinksAreRefusedBeforeAnyMove)
{
    WriteBytes(FOut / "hero.png", ToBytes("old"));
    fs::create_directory(FOut / "hero.json");
    TExportTarget sheet = Target(TExportKind::Sheet, "hero.png");
    const TExportWriteRules replaceAny = ReplacingAny();
    TExportOutcome outcome = RunExportTarget(*FDocument, sheet, "", 0, replaceAny);
    EXPECT_EQ(outcome.Error, "«" + Out("hero.json") + "» è una cartella o un collegamento: non si sostituisce");
    EXPECT_EQ(ReadText(FOut / "hero.png"), "old");  // not replaced although it came first
    EXPECT_FALSE(StagingLeft());

    fs::remove(FOut / "hero.json");
    WriteBytes(FFolder / "victim.json", ToBytes("precious"));
    fs::create_symlink(FFolder / "victim.json", FOut / "hero.json");
    outcome = RunExportTarget(*FDocument, sheet, "", 0, replaceAny);
    EXPECT_FALSE(outcome.Ok());
    EXPECT_EQ(ReadText(FFolder / "victim.json"), "precious");
    EXPECT_TRUE(fs::is_symlink(FOut / "hero.json"));
    EXPECT_EQ(ReadText(FOut / "hero.png"), "old");
}

// The user's no to replacing files holds in the trust: a target that would replace one of them
// is kept without a question (spelled through a link or "..", the same file); the others' files
// are asked about, those alone, and a yes runs only them; with every target kept by an earlier
// no nothing is asked. No trust kept, all are asked about again.
TEST_F(ExportRunner, ANoToReplacingFilesKeepsTheirTargetsWithoutAskingAndAsksAboutTheOthers)
{
    TExportTargets targets;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        WriteBytes(FOut / name, ToBytes(std::string("the user's ") + name));
        targets.Add(Target(TExportKind::Png, name));
    }
    FDocument->SetExportTargets(targets);
    fs::create_directory_symlink(FOut, FFolder / "link");
    const std::string a = Out("a.png"), b = Out("b.png"), c = Out("c.png");
    struct TCase {
        std::vector<std::string> KeptBefore;
        bool Answer;
        std::vector<std::string> Asked;
        std::vector<int32_t> Kept;
        std::vector<std::string> KeptFiles;
    };
    const std::vector<TCase> cases{
        {{}, false, {a, b, c}, {0, 1, 2}, {a, b, c}},
        {{(FFolder / "link" / "a.png").string(), (FOut / "sub" / ".." / "b.png").string()}, false, {c}, {0, 1, 2}, {a, b, c}},
        {{a, b}, true, {c}, {0, 1}, {a, b}},
        {{a, b, c}, true, {}, {0, 1, 2}, {a, b, c}},
    };
    for (const TCase& entry : cases) {
        SCOPED_TRACE(PathList(entry.KeptBefore));
        TExportTargetTrust trust;
        trust.KeepExisting(entry.KeptBefore);
        std::vector<std::string> asked;
        bool wasAsked = false;
        const TTargetRunReport report = RunDocumentTargets(*FDocument, trust, {}, [&](const std::vector<std::string>& AFiles) {
            wasAsked = true;
            asked = AFiles;
            return entry.Answer;
        });
        EXPECT_EQ(wasAsked, !entry.Asked.empty());
        EXPECT_EQ(asked, entry.Asked);
        EXPECT_EQ(report.Kept, entry.Kept);
        EXPECT_EQ(report.KeptFiles, entry.KeptFiles);
        EXPECT_EQ(report.Succeeded, 3 - static_cast<int32_t>(entry.Kept.size()));
        for (const char* name : {"a.png", "b.png"}) EXPECT_EQ(ReadText(FOut / name), std::string("the user's ") + name);
        EXPECT_EQ(ReadText(FOut / "c.png") == "the user's c.png", entry.Kept.size() == 3) << c;
        WriteBytes(FOut / "c.png", ToBytes("the user's c.png"));
        FDocument->SetExportWrites({});
    }
    // A later yes to a file lifts the no for it: it is asked about again.
    TExportTargetTrust trust;
    trust.KeepExisting({a, b});
    trust.AgreeReplacing({(FFolder / "link" / "b.png").string()});
    EXPECT_TRUE(trust.KeepsExisting(a));
    EXPECT_FALSE(trust.KeepsExisting(b));
}

// A folder or a link that bears the name of an output is refused before anything is asked: the
// run would refuse it after the question anyway. The user's other files stay as they are.
TEST_F(ExportRunner, AFolderOrLinkBearingAnOutputsNameIsRefusedBeforeAnyQuestion)
{
    SetLanguage("it");
    WriteBytes(FOut / "hero.png", ToBytes("the user's"));
    fs::create_directory(FOut / "hero.json");
    TExportTargets targets;
    targets.Add(Target(TExportKind::Sheet, "hero.png"));
    FDocument->SetExportTargets(targets);
    std::vector<std::string> asked;
    const TTargetRunReport report = RunDocumentTargets(*FDocument, TExportTargetTrust(), {}, [&](const std::vector<std::string>& AFiles) {
        asked = AFiles;
        return true;
    });
    EXPECT_TRUE(asked.empty()) << PathList(asked);
    EXPECT_EQ(report.Failed, 1);
    EXPECT_EQ(report.LastError, "«" + Out("hero.json") + "» è una cartella o un collegamento: non si sostituisce");
    EXPECT_EQ(ReadText(FOut / "hero.png"), "the user's");
    EXPECT_FALSE(StagingLeft());
}

// Outputs of one document that write several files otherwise (PNG sequences "s.png" and "s.gif"
// at two scales both write s_000.png …): the held run names them all, in the plural; the other
// output, known by what it wrote, by its kind alone (it never wrote the s.png it is named for),
// with its files to move or delete.
TEST_F(ExportRunner, AClashOverSeveralFilesNamesThemAll)
{
    SetLanguage("it");
    const std::string project = (FFolder / "hero.quillmere").string();
    SaveProjectFile(*FDocument, project);
    auto document = LoadProjectFile(project);
    TExportTarget small = Target(TExportKind::Sequence, "s.png");
    TExportTarget large = Target(TExportKind::Sequence, "s.gif");
    large.Scale = 2;
    ASSERT_TRUE(RunExportTarget(*document, small).Ok());
    const TExportOutcome held = RunExportTarget(*document, large);
    EXPECT_EQ(held.Error, Out("s_000.png") + ", " + Out("s_001.png") + ", " + Out("s_002.png") +
                              " li scrive in un altro modo anche l'uscita «Sequenza di PNG» di questo documento (per chiudere il "
                              "conflitto si spostano o si eliminano i file di quell'uscita: " +
                              Out("s_000.png") + ", " + Out("s_001.png") + ", " + Out("s_002.png") + ")");
    EXPECT_EQ(held.Clashing.size(), 3u);
}

// A run whose destination goes while its writers work (removed, as a user may remove it while an
// LDtk project is being built) reports no file and leaves no hidden folder: the tileset writers
// never make their folder again inside the staging area, and what a writer that does so wrote is
// taken away with the folder it made. A run whose writer wrote nothing fails too.
TEST_F(ExportRunner, ARunReportsOnlyFilesItPutInPlace)
{
    SetLanguage("it");
    TTileset tileset;
    tileset.Map().Resize(2, 1);
    tileset.Map().SetCell(0, 0, TMapCell::Create(0, 0, 0));
    const auto tiles = MakeTileDocument(tileset);
    const auto staged = [](const std::string& AStaged) { return TileExportSettings(PathFolder(AStaged), "t"); };
    const struct {
        const char* Name;
        TExportKind Kind;
        const char* File;
        std::function<void(const std::string& AStaged)> Write;
        bool MakesItsFolder;
    } rows[] = {
        {"Godot", TExportKind::GodotTileset, "t.tres", [&](const std::string& A) { ExportGodotTileset(*tiles, staged(A)); }, false},
        {"Tiled", TExportKind::Tiled, "t.tsx", [&](const std::string& A) { ExportTiledTileset(*tiles, staged(A)); }, false},
        {"LDtk", TExportKind::Ldtk, "t.ldtk", [&](const std::string& A) { WriteLdtkExport(BuildLdtkExport(*tiles, staged(A))); }, false},
        {"a writer that makes its folder", TExportKind::Tiled, "t.tsx",
         [](const std::string& A) {
             fs::create_directories(PathFolder(A));
             WriteUtf8Text(A, "written where nobody looks");
         },
         true},
    };
    const std::string gone =
        "La cartella " + FOut.string() + " è stata spostata o eliminata durante l'export: nessun file è stato scritto";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        fs::create_directories(FOut);
        const TExportOutcome outcome =
            WriteExport(*tiles, Target(row.Kind, row.File), "", ReplacingAny(), [&](const std::string& AStaged) {
                fs::remove_all(FOut);
                row.Write(AStaged);
                return TPictureLoss();
            });
        EXPECT_EQ(outcome.Error, gone);
        EXPECT_TRUE(outcome.Files.empty());
        EXPECT_EQ(fs::exists(FOut), row.MakesItsFolder) << "the folder is not made again";
        if (fs::exists(FOut)) {
            EXPECT_TRUE(Listing().empty()) << "no hidden folder is left";
        }
    }

    // A writer of the program that writes none of its files fails; a script may write nothing.
    fs::create_directories(FOut);
    const TExportOutcome nothing =
        WriteExport(*FDocument, Target(TExportKind::Png, "hero.png"), "", {}, [](const std::string&) { return TPictureLoss(); });
    EXPECT_EQ(nothing.Error, "L'export non ha scritto nessun file in " + FOut.string());
    EXPECT_TRUE(nothing.Files.empty());
    ScriptExportHook = [](TSpriteDocument&, const TExportTarget&, const std::string&) {};
    const TExportOutcome quiet = RunExportTarget(*FDocument, Target(TExportKind::Script, "hero.png"));
    EXPECT_TRUE(quiet.Ok()) << quiet.Error;
    EXPECT_TRUE(quiet.Files.empty());
    EXPECT_TRUE(Listing().empty());
}

// A staging folder that cannot be made is told by the destination the user chose, with the
// reason in the user's language.
TEST_F(ExportRunner, AStagingFolderThatCannotBeMadeNamesTheDestination)
{
    // Nobody, not even the superuser, makes a folder in /sys.
    const std::string locked = "/sys";
    ASSERT_NE(::mkdir((locked + "/.quillmere-probe").c_str(), 0700), 0);
    const int reason = errno;
    for (const char* language : {"it", "en"}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        const TExportOutcome outcome = RunExportTarget(*FDocument, Target(TExportKind::Png, "hero.png"), locked);
        EXPECT_EQ(outcome.Error, TranslateFmt("Impossibile scrivere nella cartella %s: %s", locked, ErrorReasonText(reason)));
        EXPECT_EQ(outcome.Error.find(kStagingPrefix), std::string::npos);
    }
    SetLanguage("it");
}

TEST_F(ExportRunner, StagedLinksAreNeitherMovedNorFollowedWhenCleaningUp)
{
    const fs::path outside = FFolder / "outside";
    fs::create_directory(outside);
    WriteBytes(outside / "keep.txt", ToBytes("keep"));
    std::string staged;
    ScriptExportHook = [&](TSpriteDocument&, const TExportTarget&, const std::string& AOutput) {
        staged = PathFolder(AOutput);
        WriteUtf8Text(AOutput, "new");
        fs::create_symlink(outside, fs::path(staged) / "link");
    };
    const TExportOutcome outcome = RunExportTarget(*FDocument, Target(TExportKind::Script, "hero.png"));
    // Named where it would have gone, not in the hidden folder.
    EXPECT_EQ(outcome.Error, "«" + Out("link") + "» non è un file normale: non si esporta");
    EXPECT_EQ(ReadText(outside / "keep.txt"), "keep");
    EXPECT_FALSE(StagingLeft());
    EXPECT_TRUE(Listing().empty());
}

// A script cannot write the folder's record or a staging folder's name: either would replace what
// the next run trusts. Nothing of the run is moved and the record keeps its bytes.
TEST_F(ExportRunner, AScriptsFileBearingANameOfTheProgramsOwnIsRefused)
{
    for (const std::string& name : {std::string(kExportRecordName), std::string(kStagingPrefix) + "x"}) {
        SCOPED_TRACE(name);
        fs::remove_all(FOut);
        fs::create_directory(FOut);
        WriteBytes(FOut / kExportRecordName, ToBytes("{}"));
        ScriptExportHook = [&](TSpriteDocument&, const TExportTarget&, const std::string& AOutput) {
            WriteUtf8Text(AOutput, "new");
            WriteUtf8Text((fs::path(PathFolder(AOutput)) / name).string(), "forged");
        };
        const TExportOutcome outcome = RunExportTarget(*FDocument, Target(TExportKind::Script, "hero.png"));
        EXPECT_EQ(outcome.Error, "«" + Out(name) + "» ha un nome che il programma tiene per sé: non si esporta");
        EXPECT_EQ(ReadText(FOut / kExportRecordName), "{}");
        EXPECT_EQ(Listing(), (std::vector<std::string>{kExportRecordName}));
        EXPECT_FALSE(StagingLeft());
    }
}

// A write into the staging folder that stops part-way, as on a full disk, of a picture of the
// program's or of a script's file in a subfolder: told of the file where the user would find it,
// never by the hidden folder it was written into first; nothing of the run is left.
TEST_F(ExportRunner, AWriteThatFillsTheDiskNamesTheDestination)
{
    // Noise of three colours: a picture far larger than the limit, however well compressed.
    auto big = MakeDocument(TDocumentKind::Static, 256, 256);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            seed = seed * 1664525u + 1013904223u;
            big->Cel(0, 0).SetPixel(x, y, static_cast<uint8_t>(1 + (seed >> 24) % 3));
        }
    ScriptExportHook = [](TSpriteDocument&, const TExportTarget&, const std::string& AOutput) {
        WriteUtf8Text(AOutput, "small");
        fs::create_directories(fs::path(PathFolder(AOutput)) / "sub");
        WriteUtf8Text(JoinPath(PathFolder(AOutput), "sub/more.txt"), std::string(100000, 'x'));
    };
    const struct {
        TExportTarget Target;
        std::string Named;  // the file the failure names
    } rows[] = {
        {Target(TExportKind::Png, "hero.png"), Out("hero.png")},
        {Target(TExportKind::Script, "hero.txt"), Out("sub/more.txt")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Named);
        TExportOutcome outcome;
        const TLimitedWrite write = RunWithFileSizeLimit(4096, [&] { outcome = RunExportTarget(*big, row.Target); });
        if (!write.Limited) GTEST_SKIP() << "no file-size limit here";
        EXPECT_FALSE(outcome.Ok());
        EXPECT_NE(outcome.Error.find(row.Named), std::string::npos) << outcome.Error;
        EXPECT_EQ(outcome.Error.find(kStagingPrefix), std::string::npos) << outcome.Error;
        EXPECT_TRUE(Listing().empty());
    }
}

TEST_F(ExportRunner, StagingFolderIsPrivateAndSubfoldersArriveInPlace)
{
    std::string staged;
    mode_t mode = 0;
    ScriptExportHook = [&](TSpriteDocument& ADocument, const TExportTarget&, const std::string& AOutput) {
        staged = PathFolder(AOutput);
        struct stat info {};
        ::stat(staged.c_str(), &info);
        mode = info.st_mode & 0777;
        EXPECT_EQ(UnstagedFolder(AOutput), FOut.string());
        EXPECT_EQ(ADocument.Palette().Count(), 4);
        fs::create_directory(fs::path(staged) / "sub");
        WriteUtf8Text(JoinPath(staged, "sub/a.txt"), "a");
        // Code-unit order: U+1D400 (a surrogate pair) sorts before U+FB00.
        WriteUtf8Text(JoinPath(staged, "x_\xEF\xAC\x80.txt"), "1");
        WriteUtf8Text(JoinPath(staged, "x_\xF0\x9D\x90\x80.txt"), "2");
    };
    const TExportOutcome outcome = RunExportTarget(*FDocument, Target(TExportKind::Script, "hero.png"));
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    EXPECT_EQ(mode, 0700u);
    const std::string name = PathFileName(staged);
    ASSERT_EQ(name.size(), std::string(kStagingPrefix).size() + 36);
    EXPECT_TRUE(name.starts_with(kStagingPrefix));
    EXPECT_EQ(name.find_first_of("abcdef", std::string(kStagingPrefix).size()), std::string::npos);
    EXPECT_EQ(outcome.Files, (std::vector<std::string>{Out("sub/a.txt"), Out("x_\xF0\x9D\x90\x80.txt"),
                                                       Out("x_\xEF\xAC\x80.txt")}));
    EXPECT_FALSE(StagingLeft());
}

TEST(ExportKinds, CaptionsExtensionsAndAllowedKinds)
{
    EXPECT_EQ(ExportKindCaption(TExportKind::Gif), "GIF animata");
    EXPECT_EQ(ExportKindExtension(TExportKind::GodotParallax), ".tscn");
    EXPECT_EQ(ExportKindExtension(TExportKind::Aseprite), ".aseprite");
    EXPECT_EQ(ExportKindCaption(static_cast<TExportKind>(40)), "");
    auto picture = MakeDocument(TDocumentKind::Static, 4, 4);
    EXPECT_TRUE(ExportKindAllowed(*picture, TExportKind::Png));
    EXPECT_FALSE(ExportKindAllowed(*picture, TExportKind::Sheet));
    EXPECT_FALSE(ExportKindAllowed(*picture, TExportKind::GodotStyleBox));
    EXPECT_TRUE(ExportKindAllowed(*picture, TExportKind::GodotParallax));
    EXPECT_FALSE(ExportKindAllowed(*picture, static_cast<TExportKind>(40)));
    picture->SetNineSlices({TNineSlice::Create(-1, 1, 1, 1, 1)});
    EXPECT_TRUE(ExportKindAllowed(*picture, TExportKind::GodotStyleBox));
    picture->SetSheet(TSheetLayout::Create(2, 2, 2, 2, 0, 0));
    EXPECT_TRUE(ExportKindAllowed(*picture, TExportKind::SheetDocument));
    EXPECT_FALSE(ExportKindAllowed(*picture, TExportKind::GodotParallax));
    EXPECT_FALSE(ExportKindAllowed(*picture, TExportKind::Script));
    ScriptExportHook = [](TSpriteDocument&, const TExportTarget&, const std::string&) {};
    EXPECT_TRUE(ExportKindAllowed(*picture, TExportKind::Script));
    ScriptExportHook = nullptr;
}

TEST(ExportKinds, SafeFileNames)
{
    const struct {
        std::string Text;
        std::string Safe;
    } cases[] = {{"  Rosso scuro! \t", "Rosso_scuro_"}, {"   ", "_"}, {"", "_"}, {"città-1_b", "città-1_b"},
                 {"a/b\\c..", "a_b_c__"}, {"日本", "日本"}, {"x\xFFy", "x_y"}, {"😀", "_"}};
    for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.Text), c.Safe) << c.Text;
}

TEST(ExportKinds, VariantChoicesRoundTrip)
{
    auto document = MakeDocument(TDocumentKind::Animation, 2, 2);
    document->Palette().AddVariant("Giorno", -1);
    int32_t index = -1;
    auto items = VariantChoices(*document, TExportVariants::Single, "Notte", index);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[3], "Solo la variante «Giorno»");
    EXPECT_EQ(items[4], "Solo la variante «Notte»");
    EXPECT_EQ(index, 4);
    TExportVariants variants = TExportVariants::Base;
    std::string name;
    VariantFromChoice(*document, items, index, variants, name);
    EXPECT_EQ(variants, TExportVariants::Single);
    EXPECT_EQ(name, "Notte");
    VariantFromChoice(*document, items, 3, variants, name);
    EXPECT_EQ(name, "Giorno");
    VariantFromChoice(*document, items, -1, variants, name);
    EXPECT_EQ(variants, TExportVariants::Base);
    items = VariantChoices(*document, TExportVariants::Single, "giorno", index);
    EXPECT_EQ(index, 3);
    VariantChoices(*document, TExportVariants::SwapTable, "", index);
    EXPECT_EQ(index, 2);
}

TEST(ExportKinds, PredictedFilesAndCollisions)
{
    auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 12);
    document->AddLayer("normali", -1).SetKind(TLayerKind::Normals);
    document->AddTag("run", 2, 3, TAnimDirection::Forward);
    TExportTarget sequence = TExportTarget::Default(TExportKind::Sequence);
    sequence.Path = "/o/run.png";
    sequence.TagName = "run";
    sequence.NormalMap = true;
    EXPECT_EQ(ExportTargetFiles(*document, sequence),
              (std::vector<std::string>{"/o/run_000.png", "/o/run_000_n.png", "/o/run_001.png", "/o/run_001_n.png"}));
    EXPECT_EQ(ExportTargetFiles(*document, sequence, "/elsewhere").front(), "/elsewhere/run_000.png");
    sequence.TagName = "gone";
    EXPECT_TRUE(ExportTargetFiles(*document, sequence).empty());
    TExportTarget font = TExportTarget::Default(TExportKind::BmFont);
    font.Path = "/o/font.fnt";
    EXPECT_EQ(ExportTargetFiles(*document, font), (std::vector<std::string>{"/o/font.png", "/o/font.fnt"}));
    TExportTarget sheet = TExportTarget::Default(TExportKind::Sheet);
    sheet.Path = "/o/run_000.png";
    TExportTargets targets;
    sequence.TagName = "run";
    targets.Add(sequence);
    targets.Add(sheet);
    targets.Add(sheet);
    EXPECT_EQ(ExportTargetCollisions(*document, targets),
              (std::vector<std::string>{"/o/run_000.png", "/o/run_000.json"}));
}

TEST(ExportKinds, SheetOptionsOfATarget)
{
    auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 6);
    document->AddTag("idle", 1, 4, TAnimDirection::Forward).SetFacing(TFacing::E);
    TDirectionSettings directions;
    directions.Count = TDirectionCount::Four;
    document->SetDirections(directions);
    TExportTarget target = TExportTarget::Default(TExportKind::Sheet);
    target.Columns = 0;
    target.Scale = -2;
    target.NormalMap = true;  // no normals layer: no normal map
    target.TagName = document->TagDisplayName(0);
    TSheetExportOptions options;
    std::string message;
    ASSERT_TRUE(TargetSheetOptions(*document, target, options, message));
    EXPECT_EQ(options.Columns, 1);
    EXPECT_EQ(options.Scale, 1);
    EXPECT_FALSE(options.NormalMap);
    EXPECT_EQ(options.FromFrame, 1);
    EXPECT_EQ(options.ToFrame, 4);
    target.Kind = TExportKind::GodotFrames;
    target.TagName = "missing";
    ASSERT_TRUE(TargetSheetOptions(*document, target, options, message));
    EXPECT_EQ(options.ToFrame, 5);
    EXPECT_EQ(UnstagedFolder("/a/b/c.png"), "/a/b");
    EXPECT_EQ(VariantFileName("out/hero.png", "red"), "out/hero_red.png");
    EXPECT_EQ(VariantFileName("out/hero.png", ""), "out/hero.png");
    const TGodotExportSettings godot = TargetGodotSettings(target, "/a/tiles.tres");
    EXPECT_EQ(godot.Folder, "/a");
    EXPECT_EQ(godot.Name, "tiles");
    EXPECT_EQ(godot.Scale, 1);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

// Every built-in kind with a writer, run through the runner on a document it suits; every PNG
// it writes passes pngcheck.
TEST(ExportRunnerKinds, EachWiredKindWritesThePredictedFiles)
{
    QM_REQUIRE_TOOL("pngcheck");
    auto animation = MakeDocument(TDocumentKind::Animation, 4, 2, 3);
    animation->Cel(0, 1).SetPixel(1, 1, 2);
    auto sheet = MakeDocument(TDocumentKind::Static, 4, 2);
    sheet->SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
    auto tiles = MakeDocument(TDocumentKind::Static, 4, 2);
    tiles->SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
    TTileset tileset;
    tiles->SetTileset(&tileset);
    auto font = MakeDocument(TDocumentKind::Static, 4, 2);
    font->SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
    TBitmapFont glyphs(2, 2);
    glyphs.AddGlyph(TFontGlyph::Create('a', -1));
    font->SetFont(&glyphs);
    auto button = MakeDocument(TDocumentKind::Static, 4, 4);
    button->SetNineSlices({TNineSlice::Create(-1, 1, 1, 1, 1)});
    const struct {
        TExportKind Kind;
        TSpriteDocument* Document;
        const char* Name;
        std::vector<std::string> Files;
    } cases[] = {
        {TExportKind::Png, animation.get(), "one.png", {"one.png"}},
        {TExportKind::Sheet, animation.get(), "sheet.png", {"sheet.json", "sheet.png"}},
        {TExportKind::Gif, animation.get(), "anim.gif", {"anim.gif"}},
        {TExportKind::Sequence, animation.get(), "seq.png", {"seq_000.png", "seq_001.png", "seq_002.png"}},
        {TExportKind::SheetDocument, sheet.get(), "cells.png", {"cells.json", "cells.png"}},
        {TExportKind::MapPng, tiles.get(), "map.png", {"map.png"}},
        {TExportKind::BmFont, font.get(), "font.fnt", {"font.fnt", "font.png"}},
        {TExportKind::GodotFrames, animation.get(), "frames.tres", {"frames.png", "frames.tres"}},
        {TExportKind::GodotAnimations, animation.get(), "hero.tres",
         {"hero-anims.tres", "hero.gd", "hero.png", "hero.tres", "hero.tscn"}},
        {TExportKind::GodotStyleBox, button.get(), "box.tres", {"box-test.tscn", "box.png", "box.tres"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir folder;
        TExportTarget target = TExportTarget::Default(c.Kind);
        target.Path = (folder / c.Name).string();
        // Predicted before the run: what a first export writes.
        std::vector<std::string> predicted = ExportTargetFiles(*c.Document, target);
        std::sort(predicted.begin(), predicted.end());
        const TExportOutcome outcome = RunExportTarget(*c.Document, target);
        ASSERT_TRUE(outcome.Ok()) << outcome.Error;
        std::vector<std::string> expected;
        for (const std::string& name : c.Files) expected.push_back((folder / name).string());
        EXPECT_EQ(outcome.Files, expected);
        EXPECT_EQ(predicted, expected);
        for (const std::string& file : outcome.Files) {
            if (file.ends_with(".png")) {
                EXPECT_TRUE(PngcheckAccepts(file)) << file;
            }
        }
    }
}

// Every kind run for a document kept in a project file marks each file whose format has room
// with its output and the project file, where every outside reader still accepts the file; a
// second run of the same target finds nothing there that is not its own.
TEST(ExportRunnerKinds, EachKindMarksItsFilesWhereOutsideReadersAcceptThemAndKnowsThemAgain)
{
    QM_REQUIRE_TOOL("pngcheck");
    QM_REQUIRE_TOOL("identify");
    QM_REQUIRE_TOOL("xmllint");
    auto animation = MakeDocument(TDocumentKind::Animation, 4, 2, 3);
    animation->Cel(0, 1).SetPixel(1, 1, 2);
    auto sheet = MakeDocument(TDocumentKind::Static, 4, 2);
    sheet->SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
    const auto tiles = MakeTileDocument(TTileset());
    const auto font = MakeFontDocument();
    TExportTarget shader = TExportTarget::Default(TExportKind::GodotFrames);
    shader.PaletteShader = true;
    const struct {
        TExportTarget Target;
        TSpriteDocument* Document;
        const char* Name;
    } cases[] = {
        {TExportTarget::Default(TExportKind::Sheet), animation.get(), "sheet.png"},
        {TExportTarget::Default(TExportKind::Gif), animation.get(), "anim.gif"},
        {TExportTarget::Default(TExportKind::Aseprite), animation.get(), "anim.aseprite"},
        {TExportTarget::Default(TExportKind::SheetDocument), sheet.get(), "cells.png"},
        {TExportTarget::Default(TExportKind::BmFont), font.get(), "font.fnt"},
        {shader, animation.get(), "frames.tres"},
        {TExportTarget::Default(TExportKind::GodotAnimations), animation.get(), "hero.tres"},
        {TExportTarget::Default(TExportKind::GodotTileset), tiles.get(), "tiles.tres"},
        {TExportTarget::Default(TExportKind::Tiled), tiles.get(), "tiles.tsx"},
        {TExportTarget::Default(TExportKind::Ldtk), tiles.get(), "tiles.ldtk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir folder;
        fs::create_directory(folder / "out");
        c.Document->SetFileName((folder / "game.quillmere").string());
        TExportTarget target = c.Target;
        target.Path = (folder / "out" / c.Name).string();
        const TExportOutcome outcome = RunExportTarget(*c.Document, target);
        ASSERT_TRUE(outcome.Ok()) << outcome.Error;
        const std::string mark = "Quillmere " + ExportKindName(target.Kind) + " " + c.Name + " " +
                                 (target.PaletteShader ? "x1.p" : "x1") + " ../game.quillmere";
        for (const std::string& file : outcome.Files) {
            SCOPED_TRACE(file);
            if (!file.ends_with(".gd")) {
                EXPECT_EQ(ReadExportMark(file), mark);
            }
            if (file.ends_with(".png")) {
                EXPECT_TRUE(PngcheckAccepts(file));
            }
            if (file.ends_with(".gif")) {
                EXPECT_EQ(RunCommand("identify " + ShellQuote(file) + " >/dev/null").Status, 0);
            }
            if (file.ends_with(".json")) {
                EXPECT_EQ(RunPython("import json,sys; json.load(open(sys.argv[1]))", {file}).Status, 0);
            }
            if (file.ends_with(".tscn") || file.ends_with(".tres")) {
                EXPECT_EQ(GodotReferenceCheck(file), "ok\n");
            }
            if (file.ends_with(".tsx")) {
                EXPECT_EQ(TiledSchemaVerdict(file), "ok");
            }
            if (file.ends_with(".ldtk")) {
                EXPECT_EQ(LdtkSchemaVerdict({file}), "ok");
            }
            if (file.ends_with(".fnt")) {
                EXPECT_EQ(ReadBmFontIndependently(file).Status, 0);
            }
        }
        // Known by the marks alone, as in another session; the same output of another project
        // file does not own them.
        c.Document->SetExportWrites({});
        EXPECT_EQ(ExportTargetForeignFiles(*c.Document, target), std::vector<std::string>());
        c.Document->SetFileName((folder / "other.quillmere").string());
        EXPECT_FALSE(ExportTargetForeignFiles(*c.Document, target).empty());
        c.Document->SetFileName("");
    }
}

TEST(ExportRunnerKinds, ARelativeFolderStillGivesFullPaths)
{
    TTempDir folder;
    fs::create_directory(folder / "out");
    const fs::path previous = fs::current_path();
    fs::current_path(folder / "out");
    auto document = MakeDocument(TDocumentKind::Static, 2, 2);
    TExportTarget target = TExportTarget::Default(TExportKind::Png);
    target.Path = "hero.png";
    const TExportOutcome outcome = RunExportTarget(*document, target, ".");
    fs::current_path(previous);
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    ASSERT_EQ(outcome.Files.size(), 1u);
    EXPECT_EQ(outcome.Files[0], (fs::canonical(folder / "out") / "hero.png").string());
    EXPECT_TRUE(fs::exists(folder / "out" / "hero.png"));
}

} // namespace
} // namespace qm

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

// Through the staging folder, the artist's scene and script in the destination are kept, the
// prediction leaves them out, and what is written refers only to files that exist.
TEST(ExportRunnerKinds, GodotAnimationsKeepTheArtistsFilesThroughTheStagingFolder)
{
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 2);
    document->Cel(0, 0).SetPixel(1, 1, 1);
    AddHeroFrameData(*document);
    TExportTarget target = TExportTarget::Default(TExportKind::GodotAnimations);
    target.Path = (folder / "hero.tres").string();
    target.AnimBoxes = target.AnimPoints = target.AnimEvents = true;
    target.Occluders = TOccluderSource::Alpha;
    const TExportOutcome first = RunExportTarget(*document, target);
    ASSERT_TRUE(first.Ok()) << first.Error;
    EXPECT_EQ(first.Files.size(), 5u);
    EXPECT_EQ(GodotReferenceCheck((folder / "hero.tscn").string()), "ok\n");
    EXPECT_NE(ReadText(folder / "hero.tscn").find("Occluder0"), std::string::npos);

    WriteUtf8Text((folder / "hero.tscn").string(), "mine");
    const std::vector<std::string> expected = {(folder / "hero-anims.tres").string(), (folder / "hero.png").string(),
                                               (folder / "hero.tres").string()};
    std::vector<std::string> predicted = ExportTargetFiles(*document, target);
    std::sort(predicted.begin(), predicted.end());
    EXPECT_EQ(predicted, expected);
    const TExportOutcome second = RunExportTarget(*document, target);
    ASSERT_TRUE(second.Ok()) << second.Error;
    EXPECT_EQ(second.Files, expected);
    EXPECT_EQ(ReadText(folder / "hero.tscn"), "mine");

    // Rewritten on request: the artist's scene holds what the artist wrote, so the run replaces
    // it only with the artist's word, as any file that no longer holds what a run wrote.
    target.RewriteScene = true;
    EXPECT_EQ(ExportTargetFiles(*document, target).size(), 4u);
    EXPECT_EQ(RunExportTarget(*document, target).Kept, std::vector<std::string>{(folder / "hero.tscn").string()});
    EXPECT_EQ(ReadText(folder / "hero.tscn"), "mine");
    TExportWriteRules agreed;
    agreed.Agreed = {(folder / "hero.tscn").string()};
    const TExportOutcome third = RunExportTarget(*document, target, "", 0, agreed);
    ASSERT_TRUE(third.Ok()) << third.Error;
    EXPECT_EQ(third.Files.size(), 4u);
    EXPECT_NE(ReadText(folder / "hero.tscn"), "mine");
}

} // namespace
} // namespace qm
