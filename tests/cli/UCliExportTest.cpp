#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include "CliTestSupport.h"
#include "export/EveryKindTestSupport.h"
#include "export/GodotTestSupport.h"
#include "export/TileExportTestSupport.h"
#include "algorithms/UPngReader.h"
#include "cli/UCliExport.h"
#include "cli/UCliOptions.h"
#include "export/UExportRecord.h"
#include "export/UExportRunner.h"
#include "model/ULocalization.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"

namespace qm {
namespace {

using namespace qm::test;

class CliExport : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(Scratch / "out"); }

    std::string Out(const std::string& AName) const { return (Scratch / "out" / AName).string(); }

    // hero.quillmere with the given targets.
    void SaveHero(const std::vector<TExportTarget>& ATargets, std::unique_ptr<TSpriteDocument> ADocument = nullptr)
    {
        if (!ADocument) ADocument = MakeCliDocument();
        SetTargets(*ADocument, ATargets);
        SaveProjectFile(*ADocument, (Scratch / "hero.quillmere").string());
    }

    TCliScratch Scratch;
};

TEST_F(CliExport, TargetsByNumberAndKindRunInTheOrderNamed)
{
    SaveHero({MakeTarget(TExportKind::Png, Out("a.png")), MakeTarget(TExportKind::Png, Out("b.png"), false)});
    TCliRun run = Scratch.Run({"export", "hero.quillmere", "--target=2,png"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    // Target 2, named by number and by kind, runs once, where it is first named.
    EXPECT_EQ(run.Out, Out("b.png") + "\n" + Out("a.png") + "\n");
    EXPECT_EQ(run.Err, "");
    run = Scratch.Run({"export", "hero.quillmere", "--target=1,1,png"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, Out("a.png") + "\n" + Out("b.png") + "\n");
}

TEST_F(CliExport, WithoutTargetOnlyEnabledTargetsRun)
{
    SaveHero({MakeTarget(TExportKind::Png, Out("a.png"), false), MakeTarget(TExportKind::Png, Out("b.png"))});
    const TCliRun run = Scratch.Run({"export", "hero.quillmere"});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out, Out("b.png") + "\n");
    EXPECT_FALSE(fs::exists(Out("a.png")));
}

TEST_F(CliExport, BadTargetsAreUsageErrorsOfTheirFileOnly)
{
    std::vector<TExportTarget> four;
    for (const char* name : {"1.png", "2.png", "3.png", "4.png"}) four.push_back(MakeTarget(TExportKind::Png, Out(name)));
    SaveHero(four);
    struct TCase {
        std::string Target;
        std::string Message;
    };
    const TCase cases[] = {
        {"--target=0", "Destinazione non valida: 0"},
        {"--target=-1", "Destinazione non valida: -1"},
        {"--target=5", "La destinazione 5 non esiste"},
        {"--target=PNG", "Destinazione non valida: PNG"},
        {"--target= gif ", "Nessuna destinazione di tipo gif"},
        {"--target=1,", "Destinazione non valida: "},
    };
    for (const TCase& c : cases) {
        const TCliRun run = Scratch.Run({"export", "hero.quillmere", "missing.quillmere", c.Target, "--lang=it"});
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Err, "hero.quillmere: " + c.Message + "\nFile non trovato: missing.quillmere\n") << c.Target;
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_FALSE(fs::exists(Out("1.png")));
}

TEST_F(CliExport, AnUnknownKindInOneFileDoesNotStopTheNext)
{
    SaveHero({MakeTarget(TExportKind::Png, Out("a.png"))});
    fs::copy_file(Scratch / "hero.quillmere", Scratch / "second.quillmere");
    auto other = MakeCliDocument();
    SetTargets(*other, {MakeTarget(TExportKind::Gif, Out("anim.gif"))});
    SaveProjectFile(*other, (Scratch / "gifless.quillmere").string());
    const TCliRun run = Scratch.Run({"export", "hero.quillmere", "gifless.quillmere", "--target=png"});
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Out, Out("a.png") + "\n");
    EXPECT_EQ(run.Err, "gifless.quillmere: No target of kind png\n");
}

TEST_F(CliExport, ADisabledTargetRunsWhenItsKindIsNamed)
{
    SaveHero({MakeTarget(TExportKind::Png, Out("off.png"), false)});
    const TCliRun run = Scratch.Run({"export", "hero.quillmere", "--target=png"});
    EXPECT_EQ(run.Code, 0);
    EXPECT_TRUE(fs::exists(Out("off.png")));
}

TEST_F(CliExport, FormatWritesBesideTheOutFolderWhateverTheTargets)
{
    SaveHero({});
    const TCliRun run = Scratch.Run({"export", "hero.quillmere", "--format=png", "--out=build", "--scale=3"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    const fs::path written = Scratch / "build" / "hero.png";
    EXPECT_EQ(run.Out, written.string() + "\n");
    const TRgbaImage image = LoadPngFile(written.string());
    EXPECT_EQ(image.Width, 12);
    EXPECT_EQ(image.Height, 6);
    EXPECT_EQ(image.GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.GetPixel(11, 5), 0xFF00FF00u);
}

TEST_F(CliExport, FormatChecksItsKindAndSetsTheTag)
{
    SaveHero({});
    TCliRun run = Scratch.Run({"export", "hero.quillmere", "--format=PNG", "--out=o", "--lang=it"});
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Err, "hero.quillmere: Tipo d'export sconosciuto: PNG\n");
    auto animation = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4, 4);
    animation->AddFrame(-1, 100);
    SaveProjectFile(*animation, (Scratch / "walk.quillmere").string());
    run = Scratch.Run({"export", "walk.quillmere", "--format=sheet", "--out=o", "--tag=run", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "walk.quillmere: sheet: Il tag «run» non esiste più\n");
    run = Scratch.Run({"export", "hero.quillmere", "--format=script:walker", "--out=o", "--lang=it"});
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Err, "hero.quillmere: Script non trovato: walker\n");
}

TEST_F(CliExport, WithOutOnlyTheFileNameOfATargetPathIsUsed)
{
    SaveHero({MakeTarget(TExportKind::Png, (Scratch / "deep" / ".." / ".." / "escape.png").string()),
              MakeTarget(TExportKind::Png, (Scratch / "sub" / "..").string())});
    const TCliRun run = Scratch.Run({"export", "hero.quillmere", "--out=safe", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Out, (Scratch / "safe" / "escape.png").string() + "\n");
    EXPECT_EQ(run.Err, "hero.quillmere: png: La destinazione non ha un file d'uscita\n");
    EXPECT_FALSE(fs::exists(Scratch.Path.parent_path() / "escape.png"));
    EXPECT_FALSE(fs::exists(Scratch / "escape.png"));
    // Nothing but the file and the runs' record of what they wrote there.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(Scratch / "safe"))
        if (entry.path().filename() != kExportRecordName) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"escape.png"});
}

TEST_F(CliExport, VariantsChooseThePaletteColouring)
{
    auto document = MakeCliDocument();
    const int32_t night = document->Palette().AddVariant("night", -1);
    document->Palette().SetVariantColor(night, 1, 0xFF000080u);
    TExportTarget all = MakeTarget(TExportKind::Png, Out("hero.png"));
    all.Variants = TExportVariants::All;
    SaveHero({all}, std::move(document));

    TCliRun run = Scratch.Run({"export", "hero.quillmere", "--variant=night"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, Out("hero_night.png") + "\n");
    EXPECT_EQ(LoadPngFile(Out("hero_night.png")).GetPixel(0, 0), 0xFF000080u);

    run = Scratch.Run({"export", "hero.quillmere", "--variant=Base"});
    EXPECT_EQ(run.Out, Out("hero.png") + "\n");
    run = Scratch.Run({"export", "hero.quillmere", "--variant=All"});
    EXPECT_EQ(run.Out, Out("hero.png") + "\n" + Out("hero_night.png") + "\n");
    run = Scratch.Run({"export", "hero.quillmere", "--variant=day"});
    EXPECT_EQ(run.Code, 1);
}

// A target that keeps the variant a one-off showed writes that variant's colours under its own
// name in place; --variant=base writes the base colours there, --variant=<name> the variant's
// file, and --variant=all both.
TEST_F(CliExport, AKeptShownVariantWritesItsColoursUntilVariantSaysOtherwise)
{
    auto document = MakeCliDocument();
    const int32_t night = document->Palette().AddVariant("night", -1);
    document->Palette().SetVariantColor(night, 1, 0xFF000080u);
    const TAlphaColor base = 0xFFFF0000u;
    TExportTarget png = MakeTarget(TExportKind::Png, Out("hero.png"));
    png.ShownVariant = "night";
    SaveHero({png}, std::move(document));

    TCliRun run = Scratch.Run({"export", "hero.quillmere"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, Out("hero.png") + "\n");
    EXPECT_EQ(LoadPngFile(Out("hero.png")).GetPixel(0, 0), 0xFF000080u);
    run = Scratch.Run({"export", "hero.quillmere", "--variant=base"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, Out("hero.png") + "\n");
    EXPECT_EQ(LoadPngFile(Out("hero.png")).GetPixel(0, 0), base);
    run = Scratch.Run({"export", "hero.quillmere", "--variant=night"});
    EXPECT_EQ(run.Out, Out("hero_night.png") + "\n");
    EXPECT_EQ(LoadPngFile(Out("hero_night.png")).GetPixel(0, 0), 0xFF000080u);
    run = Scratch.Run({"export", "hero.quillmere", "--variant=all"});
    EXPECT_EQ(run.Out, Out("hero.png") + "\n" + Out("hero_night.png") + "\n");
    EXPECT_EQ(LoadPngFile(Out("hero.png")).GetPixel(0, 0), base);
}

TEST_F(CliExport, OutputsLandingOnOneFileAreFoundBeforeAnyWritesAndNeitherRuns)
{
    // Two projects whose targets land on one file of the --out folder; a third output of the
    // run writes a file of its own.
    SaveHero({MakeTarget(TExportKind::Png, Out("hero.png")), MakeTarget(TExportKind::Png, Out("own.png"))});
    auto other = MakeCliDocument();
    SetTargets(*other, {MakeTarget(TExportKind::Png, (Scratch / "elsewhere" / "hero.png").string())});
    SaveProjectFile(*other, (Scratch / "other.quillmere").string());
    TCliRun run = Scratch.Run({"export", "hero.quillmere", "other.quillmere", "--out=safe", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    const std::string file = (Scratch / "safe" / "hero.png").string();
    EXPECT_EQ(run.Out, (Scratch / "safe" / "own.png").string() + "\n");
    EXPECT_EQ(run.Err, "hero.quillmere: png: " + file + " lo scrive anche un'altra uscita di questa esecuzione: non eseguito\n" +
                           "other.quillmere: png: " + file + " lo scrive anche un'altra uscita di questa esecuzione: non eseguito\n");
    EXPECT_FALSE(fs::exists(file));
    // The same target named twice is one output: no report.
    run = Scratch.Run({"export", "hero.quillmere", "--target=1,png", "--lang=it"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
}

TEST_F(CliExport, ATargetOutsideTheProjectFolderRunsOnlyIntoTheOutFolder)
{
    fs::create_directories(Scratch / "project");
    fs::create_directories(Scratch / "elsewhere");
    const std::string victim = (Scratch / "elsewhere" / "victim.png").string();
    WriteText(victim, "the user's own file");
    auto document = MakeCliDocument();
    SetTargets(*document, {MakeTarget(TExportKind::Png, (Scratch / "project" / "inside.png").string()),
                           MakeTarget(TExportKind::Png, (Scratch / "project" / ".." / "elsewhere" / "victim.png").string())});
    SaveProjectFile(*document, (Scratch / "project" / "p.quillmere").string());

    TCliRun run = Scratch.Run({"export", "project/p.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Out, (Scratch / "project" / "inside.png").string() + "\n");
    EXPECT_EQ(run.Err, "project/p.quillmere: png: " + victim +
                           " è fuori dalla cartella del progetto: non eseguito (si può esportare con --out)\n");
    EXPECT_EQ(ReadText(victim), "the user's own file");
    // Named by number, it is held all the same; into the --out folder it runs.
    run = Scratch.Run({"export", "project/p.quillmere", "--target=2", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(ReadText(victim), "the user's own file");
    run = Scratch.Run({"export", "project/p.quillmere", "--target=2", "--out=safe"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, (Scratch / "safe" / "victim.png").string() + "\n");
}

// The project kept as lnk/level.quillmere (lnk a link to work/game) and its target chosen by its
// real path, work/game/godot/h.tres: the project file stores "godot/h.tres", and the runs from
// work/game/level.quillmere, from lnk/ and from a copy of the folder go through, each writing the
// same bytes beside its project. A project file that stored the other spelling, as the previous
// release did, still reads as written, and its run marks the files as the run from the real path.
TEST_F(CliExport, ATargetChosenThroughTheOtherSpellingOfTheProjectsFolderIsStoredBelowIt)
{
    fs::create_directories(Scratch / "work" / "game" / "godot");
    fs::create_directory_symlink("work/game", Scratch / "lnk");
    auto document = EveryKindAnimation();
    SetTargets(*document, {MakeTarget(TExportKind::GodotFrames, (Scratch / "work" / "game" / "godot" / "h.tres").string())});
    SaveProjectFile(*document, (Scratch / "lnk" / "level.quillmere").string());
    const std::string project = ReadText(Scratch / "work" / "game" / "level.quillmere");
    EXPECT_EQ(nlohmann::json::parse(project)["exports"][0]["path"], "godot/h.tres");

    TCliRun run = Scratch.Run({"export", "work/game/level.quillmere", "--lang=it"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const auto bytes = FolderBytes(Scratch / "work" / "game" / "godot");
    ASSERT_TRUE(bytes.contains("h.tres"));
    run = Scratch.Run({"export", "lnk/level.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(FolderBytes(Scratch / "work" / "game" / "godot"), bytes);
    fs::copy(Scratch / "work" / "game", Scratch / "copy", fs::copy_options::recursive);
    run = Scratch.Run({"export", "copy/level.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, (Scratch / "copy" / "godot" / "h.png").string() + "\n" +
                           (Scratch / "copy" / "godot" / "h.tres").string() + "\n");
    EXPECT_EQ(FolderBytes(Scratch / "copy" / "godot"), bytes);

    std::string earlier = project;
    earlier.replace(earlier.find("\"godot/h.tres\""), 14, "\"../work/game/godot/h.tres\"");
    WriteText(Scratch / "work" / "game" / "level.quillmere", earlier);
    run = Scratch.Run({"export", "lnk/level.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, (Scratch / "work" / "game" / "godot" / "h.png").string() + "\n" +
                           (Scratch / "work" / "game" / "godot" / "h.tres").string() + "\n");
    EXPECT_EQ(FolderBytes(Scratch / "work" / "game" / "godot"), bytes);
}

// Run in place, a target replaces beside its own file only what its last run wrote, as the
// project file records it (the editor's save keeps that record); any other file there waits,
// said on standard error, and the run counts 1. Into an --out folder it runs.
TEST_F(CliExport, ATargetReplacesBesideItsFileOnlyWhatItsLastRunWrote)
{
    const TExportTarget sheet = MakeTarget(TExportKind::Sheet, Out("hero.png"));
    SaveHero({sheet}, MakeDocument(TDocumentKind::Animation, 4, 2, 2));
    WriteText(Out("hero.json"), "the user's own file");
    TCliRun run = Scratch.Run({"export", "hero.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "hero.quillmere: sheet: non eseguito: sostituirebbe file che non ha scritto (" + Out("hero.json") +
                           "; per sostituirli: --overwrite)\n");
    EXPECT_EQ(ReadText(Out("hero.json")), "the user's own file");
    EXPECT_FALSE(fs::exists(Out("hero.png")));
    fs::create_directories(Scratch / "safe");
    run = Scratch.Run({"export", "hero.quillmere", "--out=safe"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(ReadText(Out("hero.json")), "the user's own file");
    // An --out folder, the project's own one included, follows the same rule.
    run = Scratch.Run({"export", "hero.quillmere", "--out=out"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(ReadText(Out("hero.json")), "the user's own file");
    // --overwrite replaces it, and from then on the file is the target's own.
    run = Scratch.Run({"export", "hero.quillmere", "--overwrite"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(RunPython("import json,sys; json.load(open(sys.argv[1]))['frames']", {Out("hero.json")}).Status, 0);
    run = Scratch.Run({"export", "hero.quillmere"});
    EXPECT_EQ(run.Code, 0) << run.Err;

    auto document = MakeDocument(TDocumentKind::Animation, 4, 2, 2);
    document->SetExportWritesOf(sheet, {{Out("hero.json"), FileDigest(Out("hero.json"))}, {Out("hero.png"), FileDigest(Out("hero.png"))}});
    SaveHero({sheet}, std::move(document));
    run = Scratch.Run({"export", "hero.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, Out("hero.json") + "\n" + Out("hero.png") + "\n");
    EXPECT_EQ(RunPython("import json,sys; json.load(open(sys.argv[1]))", {Out("hero.json")}).Status, 0);
}

// A build script runs the same command again and again: each run replaces what the earlier
// ones wrote, as they wrote it, also in a copy of the project with its folder; the project file
// never changes, and every file still passes its outside reader.
TEST_F(CliExport, ExportingInPlaceRunsAgainAndAgainWithTheSameBytes)
{
    QM_REQUIRE_TOOL("pngcheck");
    auto document = MakeDocument(TDocumentKind::Animation, 4, 2, 3);
    document->Cel(0, 1).SetPixel(1, 1, 2);
    document->AddTag("run", 0, 2, TAnimDirection::Forward);
    // Both write the one palette shader, at different scales: its text is the same.
    TExportTarget shader = MakeTarget(TExportKind::GodotFrames, Out("frames.tres"));
    shader.PaletteShader = true;
    TExportTarget animations = MakeTarget(TExportKind::GodotAnimations, Out("hero.tres"));
    animations.PaletteShader = true;
    animations.Scale = 2;
    SaveHero({MakeTarget(TExportKind::Sheet, Out("sheet.png")), MakeTarget(TExportKind::Sequence, Out("seq.png")),
              shader, animations,
              MakeTarget(TExportKind::GodotPalette, Out("palette.tres")), MakeTarget(TExportKind::Gif, Out("anim.gif"))},
             std::move(document));
    const std::string project = ReadText(Scratch / "hero.quillmere");
    std::map<std::string, std::string> second;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const TCliRun result = Scratch.Run({"export", "hero.quillmere", "--lang=it"});
        EXPECT_EQ(result.Code, 0) << result.Err;
        EXPECT_EQ(result.Err, "");
        if (run == 2) second = FolderBytes(Scratch / "out");
    }
    EXPECT_EQ(FolderBytes(Scratch / "out"), second);
    EXPECT_GE(second.size(), 12u);
    EXPECT_EQ(ReadText(Scratch / "hero.quillmere"), project);
    for (const auto& [name, bytes] : second) {
        const std::string file = Out(name);
        if (name.ends_with(".png")) {
            EXPECT_TRUE(PngcheckAccepts(file)) << file;
        }
        if (name.ends_with(".tres") || name.ends_with(".tscn")) {
            EXPECT_EQ(GodotReferenceCheck(file), "ok\n") << file;
        }
    }
    // A copy of the project with its folder (as a clone gives) knows the files as its own too.
    fs::create_directories(Scratch / "clone");
    fs::copy(Scratch / "hero.quillmere", Scratch / "clone" / "hero.quillmere");
    fs::copy(Scratch / "out", Scratch / "clone" / "out", fs::copy_options::recursive);
    const TCliRun clone = Scratch.Run({"export", "clone/hero.quillmere"});
    EXPECT_EQ(clone.Code, 0) << clone.Err;
    EXPECT_EQ(FolderBytes(Scratch / "clone" / "out"), second);
}

// No export writes over a project file, the document's own or another, whatever the option;
// a user's file that a target is named for is held like a companion, and --overwrite
// replaces it.
TEST_F(CliExport, NoTargetReplacesAProjectFileAndANamedFileIsHeldLikeACompanion)
{
    WriteText(Out("notes.png"), "the user's notes");
    WriteText(Scratch / "other.quillmere", "another project");
    SaveHero({MakeTarget(TExportKind::Png, (Scratch / "hero.quillmere").string()),
              MakeTarget(TExportKind::Png, (Scratch / "other.quillmere").string()),
              MakeTarget(TExportKind::Png, Out("notes.png"))});
    const std::string project = ReadText(Scratch / "hero.quillmere");
    for (const char* option : {"--lang=it", "--overwrite"}) {
        SCOPED_TRACE(option);
        const TCliRun run = Scratch.Run({"export", "hero.quillmere", option, "--lang=it"});
        EXPECT_EQ(run.Code, 1);
        EXPECT_NE(run.Err.find("hero.quillmere: png: " + (Scratch / "hero.quillmere").string() +
                               " è un file di progetto: nessun export lo sostituisce\n"),
                  std::string::npos)
            << run.Err;
        // Text under a project's name is no project: refused for its name, and said so.
        EXPECT_NE(run.Err.find("hero.quillmere: png: " + (Scratch / "other.quillmere").string() +
                               " ha l'estensione dei file di progetto: nessun export lo scrive\n"),
                  std::string::npos)
            << run.Err;
        EXPECT_EQ(ReadText(Scratch / "hero.quillmere"), project);
        EXPECT_EQ(ReadText(Scratch / "other.quillmere"), "another project");
    }
    // Held without the option (the first pass above), replaced with it (the second).
    EXPECT_TRUE(PngcheckAccepts(Out("notes.png")));
    const TCliRun held = [&] {
        WriteText(Out("notes.png"), "the user's notes");
        return Scratch.Run({"export", "hero.quillmere", "--target=3", "--lang=it"});
    }();
    EXPECT_EQ(held.Code, 1);
    EXPECT_EQ(held.Err, "hero.quillmere: png: non eseguito: sostituirebbe file che non ha scritto (" + Out("notes.png") +
                            "; per sostituirli: --overwrite)\n");
    EXPECT_EQ(ReadText(Out("notes.png")), "the user's notes");
    // --out naming the project's own folder refuses the project file all the same.
    const TCliRun out = Scratch.Run({"export", "hero.quillmere", "--target=1", "--out=.", "--overwrite", "--lang=it"});
    EXPECT_EQ(out.Code, 1);
    EXPECT_EQ(ReadText(Scratch / "hero.quillmere"), project);
}

// The console's map picture is named as the window names it, so it never lands on the tileset
// picture of the tileset exports in the same folder; two tileset targets sharing that picture
// at different scales clash, at one scale they run, again and again.
TEST_F(CliExport, TheMapPictureAndTheSharedTilesetPictureKeepApart)
{
    const auto save = [this](int32_t AGodotScale) {
        auto document = MakeTileDocument(TTileset());
        TExportTarget tiled = MakeTarget(TExportKind::Tiled, Out("tiles.tsx"));
        TExportTarget godot = MakeTarget(TExportKind::GodotTileset, Out("tiles.tres"));
        godot.Scale = AGodotScale;
        SetTargets(*document, {tiled, godot});
        SaveProjectFile(*document, (Scratch / "tiles.quillmere").string());
    };
    save(1);
    TCliRun run = Scratch.Run({"export", "tiles.quillmere", "--format=tiled", "--out=maps"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    const std::string atlas = ReadText(Scratch / "maps" / "tiles.png");
    run = Scratch.Run({"export", "tiles.quillmere", "--format=map-png", "--out=maps"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, (Scratch / "maps" / "tiles-map.png").string() + "\n");
    EXPECT_EQ(ReadText(Scratch / "maps" / "tiles.png"), atlas);

    for (int pass = 0; pass < 2; ++pass) {
        run = Scratch.Run({"export", "tiles.quillmere", "--lang=it"});
        EXPECT_EQ(run.Code, 0) << run.Err;
    }
    const std::string shared = ReadText(Out("tiles.png"));
    save(2);
    run = Scratch.Run({"export", "tiles.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "tiles.quillmere: tiled: " + Out("tiles.png") +
                           " lo scrive anche un'altra uscita di questa esecuzione: non eseguito\n" +
                           "tiles.quillmere: godot-tileset: " + Out("tiles.png") +
                           " lo scrive anche un'altra uscita di questa esecuzione: non eseguito\n");
    EXPECT_EQ(ReadText(Out("tiles.png")), shared);
}

// Beyond 255 colours the GIF is still written as asked (the run counts 0); standard error says
// how many pixels changed.
TEST_F(CliExport, AGifBeyond255ColoursSaysHowManyPixelsChanged)
{
    QM_REQUIRE_TOOL("convert");
    SaveHero({MakeTarget(TExportKind::Gif, Out("many.gif"))}, ManyColouredShadedSprite());
    const TCliRun run = Scratch.Run({"export", "hero.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out, Out("many.gif") + "\n");
    fs::create_directories(Scratch / "png");
    const int64_t changed =
        DifferingPixels(MagickPixels(Out("many.gif")), PngExportPixels(*ManyColouredShadedSprite(), 1, Scratch / "png"));
    EXPECT_GT(changed, 0);
    EXPECT_EQ(run.Err, "hero.quillmere: gif: oltre 255 colori: " + std::to_string(changed) +
                           " pixel portati al colore più vicino della palette\n");
}

TEST_F(CliExport, AFailingTargetCountsOneAndTheNextStillRuns)
{
    // A file where the target's folder should be (a missing folder inside the project's is made).
    std::ofstream(Scratch / "nowhere") << "a file";
    SaveHero({MakeTarget(TExportKind::Png, (Scratch / "nowhere" / "a.png").string()),
              MakeTarget(TExportKind::Png, Out("b.png"))});
    const TCliRun run = Scratch.Run({"export", "hero.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "hero.quillmere: png: La cartella non esiste: " + (Scratch / "nowhere").string() + "\n");
    EXPECT_EQ(run.Out, Out("b.png") + "\n");
}

TEST_F(CliExport, ListShowsTargetsWithTheirFilesUntranslatedOnOff)
{
    TExportTarget all = MakeTarget(TExportKind::Png, Out("hero.png"), false);
    all.Variants = TExportVariants::All;
    // A one-off made with the variant shown left its colours: said on a line of their own.
    TExportTarget shown = MakeTarget(TExportKind::Png, Out("a.png"));
    shown.ShownVariant = "night";
    auto document = MakeCliDocument();
    document->Palette().AddVariant("night", -1);
    SaveHero({shown, all}, std::move(document));
    TCliRun run = Scratch.Run({"list", "hero.quillmere", "--lang=it", "--variant=night", "--scale=4"});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out, "hero.quillmere\n  1  png  on  " + Out("a.png") + "\n     colori della variante «night»\n       " +
                           Out("a.png") + "\n  2  png  off  " + Out("hero.png") + "\n       " + Out("hero.png") +
                           "\n       " + Out("hero_night.png") + "\n");
    run = Scratch.Run({"list", "hero.quillmere", "--lang=en"});
    EXPECT_NE(run.Out.find("\n     colours of the variant «night»\n"), std::string::npos) << run.Out;
    EXPECT_FALSE(fs::exists(Out("a.png")));
}

TEST_F(CliExport, ADocumentWithoutTargetsListsNoneAndExportsNothing)
{
    SaveHero({});
    TCliRun run = Scratch.Run({"list", "hero.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out, "hero.quillmere\n  (nessuna destinazione)\n");
    run = Scratch.Run({"export", "hero.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "hero.quillmere: nessuna destinazione d'export attiva\n");
}

TEST_F(CliExport, SeveralTargetsExportTheSameBytesOnEveryRunAndCoreCount)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 24, 16);
    document->Palette().Add(0xFFFF0000u, "rosso");
    document->Palette().Add(0xFF0000FFu, "blu");
    for (int32_t f = 1; f < 4; ++f) document->AddFrame(-1, 100);
    for (int32_t f = 0; f < 4; ++f) document->Cel(0, f).FillRect(TRect::FromSize(f * 5, f * 3, 6, 5), 1 + f % 2);
    const std::vector<std::pair<TExportKind, std::string>> kinds = {
        {TExportKind::Png, "still.png"}, {TExportKind::Sheet, "sheet.png"}, {TExportKind::Gif, "anim.gif"},
        {TExportKind::Sequence, "seq.png"},
        {TExportKind::GodotFrames, "frames.tres"}};
    std::vector<TExportTarget> targets;
    for (const auto& [kind, name] : kinds) targets.push_back(MakeTarget(kind, (Scratch / "out" / name).string()));
    SaveHero(targets, std::move(document));

    const auto exportInto = [this](const std::string& AFolder, const std::string& APrefix) {
        const TCliRun run = Scratch.Run({"export", "hero.quillmere", "--out=" + AFolder}, APrefix);
        EXPECT_EQ(run.Code, 0) << run.Err;
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Scratch / AFolder))
            files[entry.path().filename().string()] = ReadText(entry.path());
        return files;
    };
    const auto first = exportInto("run1", "");
    EXPECT_GE(first.size(), kinds.size());
    EXPECT_EQ(exportInto("run2", ""), first);
    if (std::system("command -v taskset >/dev/null 2>&1") == 0) {
        EXPECT_EQ(exportInto("one", "taskset -c 0"), first);
    }
}

TEST(CliScriptParams, ValuesAreTypedAndWrittenAsAsciiJson)
{
    SetLanguage("it");
    const std::vector<std::string> declared = {"frames", "scale", "loop", "name", "tag", "note"};
    EXPECT_EQ(ScriptParamsJson("walker", declared, "run",
                               {"frames=8", "scale=1.5", "loop=TRUE", "name=walk", "frames=-3", "note=è\n\"x\"\x7f"}),
              "{\"tag\":\"run\",\"scale\":1.5,\"loop\":true,\"name\":\"walk\",\"frames\":-3,"
              "\"note\":\"\\u00e8\\u000a\\\"x\\\"\x7f\"}");
    EXPECT_EQ(ScriptParamsJson("walker", {"frames"}, "run", {}), "");
    EXPECT_EQ(ScriptParamsJson("walker", {"x"}, "", {"x=false", "x=1e3"}), "{\"x\":1000.0}");
    try {
        ScriptParamsJson("walker", declared, "", {"speed=2"});
        ADD_FAILURE();
    } catch (const ECliUsage& error) {
        EXPECT_STREQ(error.what(), "Lo script walker non ha il parametro speed");
    }
}

TEST(CliVariantOption, AllAndBaseIgnoreCaseAnyOtherNameIsOneVariant)
{
    TExportTarget target;
    ApplyVariantOption(target, "ALL");
    EXPECT_EQ(target.Variants, TExportVariants::All);
    ApplyVariantOption(target, "base");
    EXPECT_EQ(target.Variants, TExportVariants::Base);
    ApplyVariantOption(target, "Night");
    EXPECT_EQ(target.Variants, TExportVariants::Single);
    EXPECT_EQ(target.VariantName, "Night");
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// An exporter script of a --script-dir folder runs through --format=script:<id> with its
// parameters; the id ignores letter case. The lines it prints go to standard error after the
// file it wrote, their control characters (C0 and C1) as visible escapes. A folder it names that
// cannot be made (a name too long) is named in the message, in the user's language.
TEST_F(CliExport, ScriptFormatsRunExporterScriptsOfTheScriptFolders)
{
    SaveHero({});
    fs::create_directories(Scratch / "scripts");
    WriteText(Scratch / "scripts" / "walker.lua", R"lua(
return {
  kind = "exporter", name = "Walker", extension = "txt",
  params = { { id = "speed", kind = "integer", default = 1, max = 10 } },
  export = function(doc, out, params)
    print("passo " .. params.speed .. "\27[31m\194\155")
    out:text(params.baseName .. ".txt", doc.kind .. " " .. doc.width .. " " .. params.speed)
    if params.speed == 9 then out:text(string.rep("d", 300) .. "/x.txt", "x") end
  end,
}
)lua");
    const std::string folder = "--script-dir=" + (Scratch / "scripts").string();
    TCliRun run = Scratch.Run({"export", "hero.quillmere", "--format=script:Walker", folder, "--param=speed=7",
                               "--out=o", "--lang=it"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(ReadText(Scratch / "o" / "hero.txt"), "static 4 7");
    EXPECT_EQ(run.Out, (Scratch / "o" / "hero.txt").string() + "\n");
    EXPECT_EQ(run.Err, "hero.quillmere: script: passo 7\\x1B[31m\\xC2\\x9B\n");
    run = Scratch.Run({"export", "hero.quillmere", "--format=script:Walker", folder, "--param=speed=9", "--out=o9", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Err.find("Impossibile creare la cartella " + std::string(300, 'd') + ": il nome è troppo lungo"),
              std::string::npos)
        << run.Err;
    run = Scratch.Run({"export", "hero.quillmere", "--format=script:walker", folder, "--param=pace=2", "--out=o",
                       "--lang=it"});
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Err, "hero.quillmere: Lo script walker non ha il parametro pace\n");
}

// A script that --format names but that cannot export is refused with what is wrong with it, as
// the window says it, not as missing: a top level that reaches its time limit, a descriptor that
// fails, a script of another kind. A file a script names with control characters (DEL, C1) is
// printed with them as visible escapes, like the lines the script prints.
TEST_F(CliExport, AScriptThatCannotExportSaysWhyAndItsFileNamesAreEscaped)
{
    SaveHero({});
    fs::create_directories(Scratch / "slow");
    WriteText(Scratch / "slow" / "h.lua", "while true do end\nreturn {}\n");
    fs::create_directories(Scratch / "scripts");
    WriteText(Scratch / "scripts" / "rotto.lua", "return { name = 'Rotto\\27[31m', kind = 'exporter' }\n");
    WriteText(Scratch / "scripts" / "comando.lua", "return { name = 'Comando', kind = 'command', run = function() end }\n");
    WriteText(Scratch / "scripts" / "segno.lua", R"lua(
return {
  kind = "exporter", name = "Segno", extension = "txt",
  export = function(doc, out, params)
    out:text(params.baseName .. "\194\155[2J\127.txt", "x")
  end,
}
)lua");
    struct TCase {
        const char* Folder;
        const char* Id;
        int Code;
        std::string Err;
    };
    const TCase cases[] = {
        {"slow", "h", 2, "hero.quillmere: h: Lo script ha superato il tempo massimo\n"},
        {"scripts", "rotto", 2, "hero.quillmere: Rotto\\x1B[31m: un exporter deve avere la funzione export(doc, out, params)\n"},
        {"scripts", "comando", 2, "hero.quillmere: «Comando» non è uno script di export\n"},
        {"scripts", "nessuno", 2, "hero.quillmere: Script non trovato: nessuno\n"},
        {"scripts", "segno", 0, ""},
    };
    std::string out;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Id);
        const TCliRun run = Scratch.Run({"export", "hero.quillmere", std::string("--format=script:") + c.Id,
                                         "--script-dir=" + (Scratch / c.Folder).string(), "--out=o", "--lang=it"});
        EXPECT_EQ(run.Code, c.Code) << run.Err;
        EXPECT_EQ(run.Err, c.Err);
        out += run.Out;
    }
    EXPECT_EQ(ReadText((Scratch / "o" / "hero").string() + "\xC2\x9B[2J\x7F.txt"), "x");
    EXPECT_EQ(out, (Scratch / "o" / "hero").string() + "\\xC2\\x9B[2J\\x7F.txt\n");
}

// Two formats of one tileset into one folder: the tileset picture both write alike is each
// one's own, run after run, without --overwrite.
TEST_F(CliExport, TwoFormatsIntoOneFolderRunAgainAndAgain)
{
    SaveProjectFile(*MakeTileDocument(TTileset()), (Scratch / "tiles.quillmere").string());
    for (int pass = 0; pass < 3; ++pass)
        for (const char* format : {"--format=tiled", "--format=godot-tileset"}) {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(pass));
            const TCliRun run = Scratch.Run({"export", "tiles.quillmere", format, "--out=build", "--lang=it"});
            EXPECT_EQ(run.Code, 0) << run.Err;
            EXPECT_EQ(run.Err, "");
        }
    EXPECT_TRUE(PngcheckAccepts((Scratch / "build" / "tiles.png").string()));
}

// Two outputs of one document that write one file otherwise, each run alone into one folder:
// the second is held as a clash, until --overwrite.
TEST_F(CliExport, OutputsOfOneDocumentThatWriteAFileOtherwiseAreHeldAcrossRuns)
{
    TExportTarget small = MakeTarget(TExportKind::Png, (Scratch / "a" / "hero.png").string());
    TExportTarget large = MakeTarget(TExportKind::Png, (Scratch / "b" / "hero.png").string());
    large.Scale = 4;
    SaveHero({small, large});
    const std::string file = (Scratch / "F" / "hero.png").string();
    const auto width = [&] { return LoadPngFile(file).Width; };
    TCliRun run = Scratch.Run({"export", "hero.quillmere", "--target=1", "--out=F", "--lang=it"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(width(), 4);
    run = Scratch.Run({"export", "hero.quillmere", "--target=2", "--out=F", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "hero.quillmere: png: " + file + " lo scrive in un altro modo anche l'uscita png " + file +
                           " di questo documento: non eseguito (con --overwrite, una volta, lo si sostituisce e resta a "
                           "questa uscita; oppure si spostano o si eliminano i file di quell'uscita: " + file + ")\n");
    EXPECT_EQ(width(), 4);
    run = Scratch.Run({"export", "hero.quillmere", "--target=2", "--out=F", "--overwrite"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(width(), 16);
    run = Scratch.Run({"export", "hero.quillmere", "--target=1", "--out=F"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(width(), 16);
    // Each alone again: its own file.
    run = Scratch.Run({"export", "hero.quillmere", "--target=2", "--out=F"});
    EXPECT_EQ(run.Code, 0) << run.Err;
}

// Two outputs of one document that write several files otherwise (two PNG sequences at two
// scales, named "s.png" and "s.gif", both writing s_000.png …): the held run names them all, in
// the plural, and the other output by its kind alone: it never wrote the s.png it is named for.
TEST_F(CliExport, AClashOverSeveralFilesNamesThemAll)
{
    auto animation = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4, 2);
    animation->Palette().Add(0xFFFF0000u, "rosso");
    animation->Cel(0, 0).SetPixel(1, 1, 1);
    animation->AddFrame(-1, 100);
    TExportTarget small = MakeTarget(TExportKind::Sequence, (Scratch / "a" / "s.png").string());
    TExportTarget large = MakeTarget(TExportKind::Sequence, (Scratch / "b" / "s.gif").string());
    large.Scale = 2;
    SaveHero({small, large}, std::move(animation));
    TCliRun run = Scratch.Run({"export", "hero.quillmere", "--target=1", "--out=F", "--lang=it"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    run = Scratch.Run({"export", "hero.quillmere", "--target=2", "--out=F", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "hero.quillmere: sequence: " + (Scratch / "F" / "s_000.png").string() + ", " +
                           (Scratch / "F" / "s_001.png").string() + " li scrive in un altro modo anche l'uscita sequence "
                           "di questo documento: non eseguito (con --overwrite, una volta, li si sostituisce e restano a questa "
                           "uscita; oppure si spostano o si eliminano i file di quell'uscita: " + (Scratch / "F" / "s_000.png").string() +
                           ", " + (Scratch / "F" / "s_001.png").string() + ")\n");
}

// An output folder where the run's staging folder cannot be made (nobody, the superuser
// included, makes a folder in /sys): the console names the folder it was given, never the
// hidden one, and says why in the language asked for.
TEST_F(CliExport, AFolderThatCannotBeWrittenIsNamedWithTheReasonInTheLanguageAsked)
{
    SaveHero({});
    ASSERT_NE(::mkdir("/sys/.quillmere-probe", 0700), 0);
    const std::map<int, std::string> reasons = {
        {EPERM, "permesso negato"}, {EACCES, "permesso negato"}, {EROFS, "il disco è di sola lettura"}};
    const auto reason = reasons.find(errno);
    ASSERT_NE(reason, reasons.end()) << std::strerror(errno);
    const TCliRun run = Scratch.Run({"export", "hero.quillmere", "--format=png", "--out=/sys", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "hero.quillmere: png: Impossibile scrivere nella cartella /sys: " + reason->second + "\n");
}

// An exporter script's files stay, byte for byte, what the script wrote: no mark goes into its
// XML or binary BMFont, its TMX that begins with a byte order mark, its JSON or its Godot text.
// Known by the list the project file keeps (here written as the window's save writes it), they
// run again in place.
TEST_F(CliExport, AScriptsFilesStayAsTheScriptWroteThemAndRunAgainInPlace)
{
    QM_REQUIRE_TOOL("xmllint");
    fs::create_directories(Scratch / "scripts");
    WriteText(Scratch / "scripts" / "mixed.lua", R"lua(
return {
  kind = "exporter", name = "Mixed", extension = "json",
  export = function(doc, out, params)
    out:text(params.baseName .. ".json", '{\n  "frames": 1\n}\n')
    out:text("font.fnt", '<?xml version="1.0"?>\n<font>\n  <info face="x" size="8"/>\n</font>\n')
    out:bytes("binary.fnt", "BMF\3\1\0\0\0")
    out:text("map.tmx", '\239\187\191<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.10" width="1" height="1"/>\n')
    out:text("res.tres", '[gd_resource type="Resource" format=3]\n\n[resource]\n')
  end,
}
)lua");
    const std::map<std::string, std::string> written = {
        {"hero.json", "{\n  \"frames\": 1\n}\n"},
        {"font.fnt", "<?xml version=\"1.0\"?>\n<font>\n  <info face=\"x\" size=\"8\"/>\n</font>\n"},
        {"binary.fnt", std::string("BMF\3\1\0\0\0", 8)},
        {"map.tmx", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.10\" width=\"1\" height=\"1\"/>\n"},
        {"res.tres", "[gd_resource type=\"Resource\" format=3]\n\n[resource]\n"},
    };
    const auto check = [&] {
        for (const auto& [name, bytes] : written) EXPECT_EQ(ReadText(Scratch / "out" / name), bytes) << name;
        for (const char* name : {"font.fnt", "map.tmx"})
            EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(Out(name))).Status, 0) << name;
        EXPECT_EQ(RunPython("import json,sys; json.load(open(sys.argv[1]))", {Out("hero.json")}).Status, 0);
    };
    // The first run as the window's save makes it: the project file then lists what it wrote.
    ScriptLibrary().Configure((Scratch / "scripts").string(), "", {});
    InstallScriptExportHook();
    auto document = MakeCliDocument();
    TExportTarget script = MakeTarget(TExportKind::Script, Out("hero.json"));
    script.Script = "mixed";
    SetTargets(*document, {script});
    const std::string project = (Scratch / "hero.quillmere").string();
    document->SetFileName(project);
    const TExportOutcome outcome = RunExportTarget(*document, script);
    ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
    ScriptExportHook = nullptr;
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    EXPECT_EQ(outcome.Files.size(), written.size());
    check();
    SaveProjectFile(*document, project);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const TCliRun again =
            Scratch.Run({"export", "hero.quillmere", "--script-dir=" + (Scratch / "scripts").string(), "--lang=it"});
        EXPECT_EQ(again.Code, 0) << again.Err;
        check();
    }
}

} // namespace
} // namespace qm
