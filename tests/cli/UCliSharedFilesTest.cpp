// Files that more than one output writes: two outputs of one document that write one picture
// into one folder, whichever of them ran last; and console runs started at the same moment into
// one folder, of one output (each replaces what the other put there) and of two documents (the
// later finds the earlier's file, which it did not write).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "CliTestSupport.h"
#include "algorithms/UPngReader.h"
#include "algorithms/UPngTestSupport.h"
#include "export/EveryKindTestSupport.h"
#include "export/TileExportTestSupport.h"
#include "export/UExportMarks.h"
#include "export/UExportRecord.h"
#include "support/TestPaths.h"

namespace qm {
namespace {

using namespace qm::test;

class CliSharedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Scratch / "out");
        fs::create_directories(Scratch / "scripts");
        WriteText(Scratch / "scripts" / "dump.lua", kDumpScript);
    }

    std::string Out(const std::string& AName) const { return (Scratch / "out" / AName).string(); }

    // hero.quillmere with one target: the exporter script AScript, named for out/hero.txt.
    void SaveScriptProject(const std::string& AScript) const
    {
        auto document = MakeCliDocument();
        TExportTarget target = MakeTarget(TExportKind::Script, Out("hero.txt"));
        target.Script = AScript;
        SetTargets(*document, {target});
        SaveProjectFile(*document, (Scratch / "hero.quillmere").string());
    }

    // tiles.quillmere: a tileset with a Godot tileset target and a Tiled target in out/, which
    // both write out/tiles.png.
    void SaveTiles(int32_t AGodotScale, int32_t ATiledScale)
    {
        auto document = MakeTileDocument(TTileset());
        TExportTarget godot = MakeTarget(TExportKind::GodotTileset, Out("tiles.tres"));
        godot.Scale = AGodotScale;
        TExportTarget tiled = MakeTarget(TExportKind::Tiled, Out("tiles.tsx"));
        tiled.Scale = ATiledScale;
        SetTargets(*document, {godot, tiled});
        SaveProjectFile(*document, (Scratch / "tiles.quillmere").string());
    }

    TCliRun Export(const std::string& AProject, std::vector<std::string> AMore = {}) const
    {
        std::vector<std::string> arguments = {"export", AProject, "--script-dir=" + (Scratch / "scripts").string(), "--lang=it"};
        arguments.insert(arguments.end(), AMore.begin(), AMore.end());
        return Scratch.Run(arguments);
    }

    // Runs the console program once per argument list, all started at the same moment: each
    // child waits on one pipe until every child is made, then becomes the program, in the
    // scratch folder with its own output files. Answers each run as it ended.
    std::vector<TCliRun> RunTogether(const std::vector<std::vector<std::string>>& ARuns) const
    {
        struct TChild {
            std::vector<std::string> Arguments;
            std::string Out, Err;
            pid_t Pid = -1;
        };
        std::vector<TChild> children;
        for (size_t i = 0; i < ARuns.size(); ++i) {
            TChild child;
            child.Arguments.push_back(QM_CLI_PROGRAM);
            child.Arguments.insert(child.Arguments.end(), ARuns[i].begin(), ARuns[i].end());
            child.Out = (Scratch / (".together-out-" + std::to_string(i))).string();
            child.Err = (Scratch / (".together-err-" + std::to_string(i))).string();
            children.push_back(std::move(child));
        }
        int gate[2];
        if (::pipe(gate) != 0) return {};
        const std::string folder = Scratch.Path.string();
        for (TChild& child : children) {
            // Everything the child needs is made before it is: between fork and exec it only
            // waits, opens and replaces itself.
            std::vector<char*> argv;
            for (std::string& argument : child.Arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            child.Pid = ::fork();
            if (child.Pid == 0) {
                ::close(gate[1]);
                char byte = 0;
                while (::read(gate[0], &byte, 1) > 0) {
                }
                ::close(gate[0]);
                const int in = ::open("/dev/null", O_RDONLY);
                const int out = ::open(child.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                const int err = ::open(child.Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
                    ::chdir(folder.c_str()) != 0)
                    ::_exit(127);
                ::execv(argv[0], argv.data());
                ::_exit(127);
            }
        }
        // Every child is waiting: the end of the pipe lets them all go at once.
        ::close(gate[0]);
        ::close(gate[1]);
        std::vector<TCliRun> runs;
        for (TChild& child : children) {
            int status = 0;
            TCliRun run;
            if (child.Pid > 0 && ::waitpid(child.Pid, &status, 0) == child.Pid)
                run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.Out = ReadText(child.Out);
            run.Err = ReadText(child.Err);
            fs::remove(child.Out);
            fs::remove(child.Err);
            runs.push_back(std::move(run));
        }
        return runs;
    }

    TCliScratch Scratch;
};

// The line of a run held because another output of the document writes AFile otherwise: both
// outputs named, and what ends the clash: for a target of the project, nothing the run does;
// for an output known by what it wrote (whose files there are ATheirs), --overwrite once or
// those files moved away.
std::string ClashText(const std::string& AKind, const std::string& AFile, const std::string& AOther,
                      const std::string& AProject = "tiles.quillmere", const std::vector<std::string>& ATheirs = {})
{
    std::string theirs;
    for (const std::string& file : ATheirs) theirs += (theirs.empty() ? "" : ", ") + file;
    return AProject + ": " + AKind + ": " + AFile + " lo scrive in un altro modo anche l'uscita " + AOther +
           " di questo documento: non eseguito " +
           (!ATheirs.empty() ? "(con --overwrite, una volta, lo si sostituisce e resta a questa uscita; oppure si spostano o si "
                               "eliminano i file di quell'uscita: " + theirs + ")\n"
                             : "(per sostituirlo: --overwrite)\n");
}

// The files ANames in AFolder, as a line lists them.
std::vector<std::string> In(const fs::path& AFolder, const std::vector<std::string>& ANames)
{
    std::vector<std::string> files;
    for (const std::string& name : ANames) files.push_back((AFolder / name).string());
    return files;
}

// The record of the folder: the mark of each output it lists.
std::vector<std::string> RecordedMarks(const fs::path& AFolder)
{
    std::vector<std::string> marks;
    const TExportFolderRecord record = TExportFolderRecord::Read(AFolder.string());
    for (const TExportFolderRecord::TOutput& output : record.Outputs()) marks.push_back(output.Mark);
    return marks;
}

// The Godot tileset and the Tiled export of one tileset write one picture into one folder. After
// both ran, in either order, each of them run alone at another scale is a clash found before
// anything is written, the one that wrote the picture last as much as the other: the other's
// files cut their tiles from that picture. Run together at one scale, or alone when the
// project's other target writes the picture at that scale too, they replace it.
TEST_F(CliSharedFiles, APictureTwoOutputsWriteIsAClashAtAnotherScaleWhicheverRanLast)
{
    const std::vector<std::vector<std::string>> orders = {{"godot-tileset", "tiled"}, {"tiled", "godot-tileset"}};
    for (const std::vector<std::string>& order : orders) {
        SCOPED_TRACE(order.front() + " then " + order.back());
        fs::remove_all(Scratch / "out");
        fs::create_directories(Scratch / "out");
        SaveTiles(1, 1);
        for (const std::string& kind : order) {
            const TCliRun run = Export("tiles.quillmere", {"--target=" + kind});
            ASSERT_EQ(run.Code, 0) << run.Err;
        }
        const auto written = FolderBytes(Scratch / "out");
        const int32_t width = LoadPngFile(Out("tiles.png")).Width;
        // The one that ran last, then the other.
        for (const std::string& kind : {order.back(), order.front()}) {
            SCOPED_TRACE(kind + " at scale 2");
            const TCliRun run = Export("tiles.quillmere", {"--target=" + kind, "--scale=2"});
            EXPECT_EQ(run.Code, 1);
            EXPECT_EQ(run.Out, "");
            const std::string other = kind == "tiled" ? "godot-tileset " + Out("tiles.tres") : "tiled " + Out("tiles.tsx");
            EXPECT_EQ(run.Err, ClashText(kind, Out("tiles.png"), other));
            EXPECT_EQ(FolderBytes(Scratch / "out"), written);
        }
        // Both at scale 2 in one run write the picture alike; so do both at their own scale.
        TCliRun run = Export("tiles.quillmere", {"--scale=2"});
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(LoadPngFile(Out("tiles.png")).Width, 2 * width);
        run = Export("tiles.quillmere");
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(LoadPngFile(Out("tiles.png")).Width, width);
        // The project's Godot target at scale 2: the Tiled export alone at scale 2 writes the
        // picture as the Godot export does, while the Godot export alone would write it
        // otherwise than the Tiled target at its scale 1; with both targets at scale 2 each
        // runs alone.
        SaveTiles(2, 1);
        run = Export("tiles.quillmere", {"--target=tiled", "--scale=2"});
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(LoadPngFile(Out("tiles.png")).Width, 2 * width);
        run = Export("tiles.quillmere", {"--target=godot-tileset"});
        EXPECT_EQ(run.Err, ClashText("godot-tileset", Out("tiles.png"), "tiled " + Out("tiles.tsx")));
        SaveTiles(2, 2);
        for (const std::string& kind : order) {
            run = Export("tiles.quillmere", {"--target=" + kind});
            EXPECT_EQ(run.Code, 0) << run.Err;
        }
    }
}

// One-off runs of the console (--format: no target of the project) into one folder: the Godot
// tileset, then the Tiled export at the same scale (the same picture: nothing to hold), then the
// Tiled export at scale 2, which would put a picture twice as large under the Godot tileset's
// tiles: held, the Godot output named, and the picture as it was (ImageMagick reads its size).
// A stored target run alone at another scale than the project's other target that shares its
// picture is held alike on the first run, into an empty folder, and on every later one.
TEST_F(CliSharedFiles, AOneOffSeesEveryOtherOutputOnTheFirstRunAsOnEveryLater)
{
    QM_REQUIRE_TOOL("identify");
    SaveProjectFile(*MakeTileDocument(TTileset()), (Scratch / "plain.quillmere").string());
    const auto size = [&] {
        return RunCommand("identify -format '%w %h' " + ShellQuote(Out("plain.png"))).Output;
    };
    for (const std::string format : {"godot-tileset", "tiled"}) {
        const TCliRun run = Export("plain.quillmere", {"--format=" + format, "--out=out"});
        ASSERT_EQ(run.Code, 0) << run.Err;
    }
    const std::string picture = size();
    const auto written = FolderBytes(Scratch / "out");
    const TCliRun run = Export("plain.quillmere", {"--format=tiled", "--scale=2", "--out=out"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, ClashText("tiled", Out("plain.png"), "godot-tileset " + Out("plain.tres"), "plain.quillmere",
                                 In(Scratch / "out", {"plain-map.tscn", "plain.tres"})));
    EXPECT_EQ(FolderBytes(Scratch / "out"), written);
    EXPECT_EQ(size(), picture);

    SaveTiles(1, 1);
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        const TCliRun alone = Export("tiles.quillmere", {"--target=godot-tileset", "--scale=2"});
        EXPECT_EQ(alone.Code, 1);
        EXPECT_EQ(alone.Err, ClashText("godot-tileset", Out("tiles.png"), "tiled " + Out("tiles.tsx")));
        EXPECT_FALSE(fs::exists(Out("tiles.png")));
    }
}

// The project keeps Godot tileset, Tiled and LDtk targets in its own out/, as usual; one-off
// runs go into o/: the Godot tileset, the Tiled export at the same scale, then the Tiled export
// at scale 2, which is held as it is without stored targets (the Godot one-off of o/ named, the
// picture as it was: its tiles are cut from it). The stored targets of the same kinds and file
// names write into out/: they stand for nothing o/'s record lists. The mirror order alike.
TEST_F(CliSharedFiles, AStoredTargetStandsForARecordedOutputOnlyWhereItWrites)
{
    QM_REQUIRE_TOOL("identify");
    auto document = MakeTileDocument(TTileset());
    SetTargets(*document, {MakeTarget(TExportKind::GodotTileset, Out("tiles.tres")), MakeTarget(TExportKind::Tiled, Out("tiles.tsx")),
                           MakeTarget(TExportKind::Ldtk, Out("tiles.ldtk"))});
    SaveProjectFile(*document, (Scratch / "tiles.quillmere").string());
    const fs::path o = Scratch / "o";
    const auto size = [&] { return RunCommand("identify -format '%w %h' " + ShellQuote((o / "tiles.png").string())).Output; };
    const std::map<std::string, std::string> named = {{"godot-tileset", "tiles.tres"}, {"tiled", "tiles.tsx"}};
    // The files of the first that are still as it wrote them: the picture is the second's now.
    const std::map<std::string, std::vector<std::string>> files = {{"godot-tileset", {"tiles-map.tscn", "tiles.tres"}},
                                                                   {"tiled", {"tiles.tmx", "tiles.tsx"}}};
    for (const auto& [first, second] : {std::pair<std::string, std::string>{"godot-tileset", "tiled"}, {"tiled", "godot-tileset"}}) {
        SCOPED_TRACE(first + ", " + second + ", " + second + " at scale 2");
        fs::remove_all(o);
        fs::create_directories(o);
        for (const std::string& format : {first, second}) {
            const TCliRun run = Export("tiles.quillmere", {"--format=" + format, "--out=o"});
            ASSERT_EQ(run.Code, 0) << run.Err;
        }
        const std::string picture = size();
        const auto written = FolderBytes(o);
        const TCliRun run = Export("tiles.quillmere", {"--format=" + second, "--scale=2", "--out=o"});
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Err, ClashText(second, (o / "tiles.png").string(), first + " " + (o / named.at(first)).string(),
                                     "tiles.quillmere", In(o, files.at(first))));
        EXPECT_EQ(FolderBytes(o), written);
        EXPECT_EQ(size(), picture);
        EXPECT_FALSE(fs::exists(Out("tiles.png")));
    }
}

// A one-off Godot tileset in o/, then the Tiled export at scale 2: held, the refusal naming the
// Godot output and both ways to end the clash. Either way taken once, --overwrite or the Godot
// output's files (its tileset, map scene and picture) moved away, ends it: the Tiled export runs again and again without a word,
// the Godot output's files staying as they are (out of o/'s record after --overwrite). The Godot one-off,
// run again, is the newcomer: it would cut the Tiled export's picture, and is held naming it.
TEST_F(CliSharedFiles, AClashTheUserEndedStaysEnded)
{
    SaveProjectFile(*MakeTileDocument(TTileset()), (Scratch / "tiles.quillmere").string());
    const fs::path o = Scratch / "o";
    const std::string picture = (o / "tiles.png").string();
    const std::string tres = (o / "tiles.tres").string();
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "--overwrite once" : "the Godot output's files moved away");
        fs::remove_all(o);
        fs::remove_all(Scratch / "moved");
        fs::create_directories(o);
        TCliRun run = Export("tiles.quillmere", {"--format=godot-tileset", "--out=o"});
        ASSERT_EQ(run.Code, 0) << run.Err;
        const std::string godot = ReadText(tres);
        for (int again = 0; again < 2; ++again) {
            run = Export("tiles.quillmere", {"--format=tiled", "--scale=2", "--out=o"});
            EXPECT_EQ(run.Code, 1);
            EXPECT_EQ(run.Err, ClashText("tiled", picture, "godot-tileset " + tres, "tiles.quillmere",
                                         In(o, {"tiles-map.tscn", "tiles.png", "tiles.tres"})));
        }
        if (overwrite) {
            run = Export("tiles.quillmere", {"--format=tiled", "--scale=2", "--out=o", "--overwrite"});
            EXPECT_EQ(run.Code, 0) << run.Err;
            EXPECT_EQ(ReadText(tres), godot);
            for (const std::string& mark : RecordedMarks(o)) EXPECT_EQ(mark.find("godot-tileset"), std::string::npos) << mark;
        } else {
            fs::create_directories(Scratch / "moved");
            for (const char* file : {"tiles.tres", "tiles-map.tscn", "tiles.png"}) fs::rename(o / file, Scratch / "moved" / file);
        }
        for (int again = 0; again < 2; ++again) {
            run = Export("tiles.quillmere", {"--format=tiled", "--scale=2", "--out=o"});
            EXPECT_EQ(run.Code, 0) << run.Err;
            EXPECT_EQ(run.Err, "");
        }
        const auto written = FolderBytes(o);
        run = Export("tiles.quillmere", {"--format=godot-tileset", "--out=o"});
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Err, ClashText("godot-tileset", picture, "tiled " + (o / "tiles.tsx").string(), "tiles.quillmere",
                                     In(o, {"tiles.png", "tiles.tmx", "tiles.tsx"})));
        EXPECT_EQ(FolderBytes(o), written);
    }
}

// out/ copied from another project saved under the same relative name: its record lists that
// project's Godot tileset as this document's. The project's own Tiled target at scale 2 is held
// in place, naming it, until the user writes over it once; then every run goes through.
TEST_F(CliSharedFiles, AFolderCopiedFromAProjectOfTheSameNameBlocksOnlyUntilWrittenOver)
{
    fs::create_directories(Scratch / "a");
    auto other = MakeTileDocument(TTileset());
    SetTargets(*other, {MakeTarget(TExportKind::GodotTileset, (Scratch / "a" / "out" / "tiles.tres").string())});
    fs::create_directories(Scratch / "a" / "out");
    SaveProjectFile(*other, (Scratch / "a" / "tiles.quillmere").string());
    TCliRun run = Export("a/tiles.quillmere");
    ASSERT_EQ(run.Code, 0) << run.Err;
    fs::remove_all(Scratch / "out");
    fs::copy(Scratch / "a" / "out", Scratch / "out", fs::copy_options::recursive);
    auto document = MakeTileDocument(TTileset(), 3, 3);
    TExportTarget tiled = MakeTarget(TExportKind::Tiled, Out("tiles.tsx"));
    tiled.Scale = 2;
    SetTargets(*document, {tiled});
    SaveProjectFile(*document, (Scratch / "tiles.quillmere").string());
    run = Export("tiles.quillmere");
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, ClashText("tiled", Out("tiles.png"), "godot-tileset " + Out("tiles.tres"), "tiles.quillmere",
                                 In(Scratch / "out", {"tiles-map.tscn", "tiles.png", "tiles.tres"})));
    run = Export("tiles.quillmere", {"--overwrite"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    for (int again = 0; again < 2; ++again) {
        run = Export("tiles.quillmere");
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
    }
}

// A build pipeline runs the same export twice at once into one folder, a script's (whose files
// carry no mark: the folder's record stands for them) and a built-in kind's: every run exits 0,
// each replacing what the other put there without a question.
TEST_F(CliSharedFiles, TwoRunsOfOneOutputAtOnceBothGoThrough)
{
    auto document = EveryKindAnimation();
    TExportTarget script = MakeTarget(TExportKind::Script, Out("x.txt"));
    script.Script = "dump";
    SetTargets(*document, {script, MakeTarget(TExportKind::Sheet, Out("s.png"))});
    SaveProjectFile(*document, (Scratch / "anim.quillmere").string());
    const std::vector<std::string> arguments = {"export", "anim.quillmere", "--script-dir=" + (Scratch / "scripts").string(),
                                                "--lang=it"};
    for (int pair = 0; pair < 20; ++pair) {
        SCOPED_TRACE(pair);
        const std::vector<TCliRun> runs = RunTogether({arguments, arguments});
        ASSERT_EQ(runs.size(), 2u);
        for (const TCliRun& run : runs) {
            EXPECT_EQ(run.Code, 0) << run.Err;
            EXPECT_EQ(run.Err, "");
        }
    }
    EXPECT_TRUE(ReadText(Out("x.txt")).ends_with(" 1"));
}

// Two documents that write one file, run at once: one of them writes it, the other finds a file
// it did not write and is not run; never both. A built-in kind (the file carries the mark of the
// project that wrote it) and a script (the folder's record names it).
TEST_F(CliSharedFiles, TwoDocumentsWritingOneFileAtOnceNeverBothWriteIt)
{
    struct TCase {
        const char* Name;
        TExportKind Kind;
        const char* File;
    };
    for (const TCase& c : {TCase{"png", TExportKind::Png, "shared.png"}, TCase{"script", TExportKind::Script, "shared.txt"}}) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> projects;
        for (const std::string name : {"a", "b"}) {
            auto document = MakeCliDocument(name == "a" ? 4 : 6, 2);
            TExportTarget target = MakeTarget(c.Kind, Out(c.File));
            target.Script = c.Kind == TExportKind::Script ? "dump" : "";
            SetTargets(*document, {target});
            SaveProjectFile(*document, (Scratch / (name + ".quillmere")).string());
            projects.push_back(name + ".quillmere");
        }
        const auto run = [&](const std::string& AProject) {
            return std::vector<std::string>{"export", AProject, "--script-dir=" + (Scratch / "scripts").string(), "--lang=it"};
        };
        for (int pair = 0; pair < 10; ++pair) {
            SCOPED_TRACE(pair);
            fs::remove_all(Scratch / "out");
            fs::create_directories(Scratch / "out");
            const std::vector<TCliRun> runs = RunTogether({run(projects[0]), run(projects[1])});
            ASSERT_EQ(runs.size(), 2u);
            ASSERT_EQ(runs[0].Code + runs[1].Code, 1) << runs[0].Err << runs[1].Err;
            const size_t winner = runs[0].Code == 0 ? 0 : 1;
            const TCliRun& held = runs[1 - winner];
            EXPECT_EQ(held.Out, "");
            // Named among the files the held run would replace (a script's run may name the
            // other file it wrote too, when it found the other's files once it had written).
            EXPECT_TRUE(held.Err.starts_with(projects[1 - winner] + ": " + ExportKindName(c.Kind) +
                                             ": non eseguito: sostituirebbe file che non ha scritto ("))
                << held.Err;
            EXPECT_NE(held.Err.find(Out(c.File)), std::string::npos) << held.Err;
            EXPECT_TRUE(held.Err.ends_with("; per sostituirli: --overwrite)\n")) << held.Err;
            // The file is the winner's: a run of it again replaces it, the other is held again.
            EXPECT_EQ(Export(projects[winner]).Code, 0);
            EXPECT_EQ(Export(projects[1 - winner]).Code, 1);
        }
    }
}

// Exporter scripts for two outputs of one document: "big" writes its named file "<base>.txt" of
// 100,000 bytes; "tiny" writes "<base>.txt" of one byte; "pair" writes its own "<base>.dat" and
// beside it "<base>.json" and "<base>.png", which "both" writes too, beside "<base>.txt".
constexpr const char* kBigScript = R"lua(
return { kind = "exporter", name = "Big", extension = "txt",
  export = function(doc, out, params) out:text(params.baseName .. ".txt", string.rep("a", 100000)) end }
)lua";
constexpr const char* kTinyScript = R"lua(
return { kind = "exporter", name = "Tiny", extension = "txt",
  export = function(doc, out, params) out:text(params.baseName .. ".txt", "b") end }
)lua";
constexpr const char* kBothScript = R"lua(
return { kind = "exporter", name = "Both", extension = "txt",
  export = function(doc, out, params)
    out:text(params.baseName .. ".txt", "both")
    out:text(params.baseName .. ".json", "{}")
    out:png(params.baseName .. ".png", doc:compose(1))
  end }
)lua";
constexpr const char* kPairScript = R"lua(
return { kind = "exporter", name = "Pair", extension = "dat",
  export = function(doc, out, params)
    out:text(params.baseName .. ".dat", "pair")
    out:text(params.baseName .. ".png", "not a picture")
    out:text(params.baseName .. ".json", "[]")
  end }
)lua";

// Two exporter scripts are two outputs: "big" writes s.txt into o/, then "tiny", another script,
// would write s.txt there too: held, its line as every other clash's (the files, the other output
// by its kind as --format names it, the way on), the 100,000 bytes kept; each script runs again
// over its own file; --overwrite writes. A script whose other files, which nobody predicted, meet
// another script's is held alike, naming them in order. A record entry of the releases that named
// no script stays any script output's, as they took it.
TEST_F(CliSharedFiles, TwoScriptsWritingOneFileAreTwoOutputs)
{
    for (const auto& [name, text] : {std::pair{"big", kBigScript}, std::pair{"tiny", kTinyScript},
                                     std::pair{"both", kBothScript}, std::pair{"pair", kPairScript}})
        WriteText(Scratch / "scripts" / (std::string(name) + ".lua"), text);
    SaveProjectFile(*MakeCliDocument(), (Scratch / "s.quillmere").string());
    const std::string o = (Scratch / "o").string();
    fs::create_directories(o);
    const auto run = [&](const std::string& AScript, std::vector<std::string> AMore = {}) {
        AMore.insert(AMore.begin(), {"--format=script:" + AScript, "--out=o"});
        return Export("s.quillmere", AMore);
    };
    TCliRun big = run("big");
    ASSERT_EQ(big.Code, 0) << big.Err;
    ASSERT_EQ(fs::file_size(o + "/s.txt"), 100000u);
    TCliRun tiny = run("tiny");
    EXPECT_EQ(tiny.Code, 1);
    EXPECT_EQ(tiny.Err, ClashText("script", o + "/s.txt", "script:big " + o + "/s.txt", "s.quillmere", {o + "/s.txt"}));
    EXPECT_EQ(fs::file_size(o + "/s.txt"), 100000u);
    big = run("big");
    EXPECT_EQ(big.Code, 0) << big.Err;
    tiny = run("tiny", {"--overwrite"});
    EXPECT_EQ(tiny.Code, 0) << tiny.Err;
    EXPECT_EQ(ReadText(o + "/s.txt"), "b");
    tiny = run("tiny");
    EXPECT_EQ(tiny.Code, 0) << tiny.Err;

    fs::remove_all(o);
    fs::create_directories(o);
    ASSERT_EQ(run("both").Code, 0);
    const auto written = FolderBytes(o);
    const TCliRun pair = run("pair");
    EXPECT_EQ(pair.Code, 1);
    EXPECT_EQ(pair.Err, "s.quillmere: script: " + o + "/s.json, " + o + "/s.png li scrive in un altro modo anche l'uscita script:both " +
                            o + "/s.txt di questo documento: non eseguito (con --overwrite, una volta, li si sostituisce e restano a "
                            "questa uscita; oppure si spostano o si eliminano i file di quell'uscita: " + o + "/s.json, " + o + "/s.png, " +
                            o + "/s.txt)\n");
    EXPECT_EQ(FolderBytes(o), written);

    // The record as the releases that named no script wrote it, for "big"'s file.
    fs::remove_all(o);
    fs::create_directories(o);
    WriteText(o + "/s.txt", std::string(100000, 'a'));
    WriteText(o + "/.quillmere-exports.json",
              "{\"quillmereExports\": 1, \"outputs\": [{\"mark\": \"Quillmere script s.txt x1 ../s.quillmere\", \"files\": "
              "[{\"path\": \"s.txt\", \"sha256\": \"" + FileDigest(o + "/s.txt") + "\"}]}]}\n");
    tiny = run("tiny");
    EXPECT_EQ(tiny.Code, 0) << tiny.Err;
    EXPECT_EQ(ReadText(o + "/s.txt"), "b");
}

// The line of a run held by an output known by what it wrote, ATheirs being its files there:
// AFiles (one or more) named, the other output by AOther.
std::string RecordedClashText(const std::string& AProject, const std::string& AKind, const std::vector<std::string>& AFiles,
                              const std::string& AOther, const std::vector<std::string>& ATheirs)
{
    std::string files, theirs;
    for (const std::string& file : AFiles) files += (files.empty() ? "" : ", ") + file;
    for (const std::string& file : ATheirs) theirs += (theirs.empty() ? "" : ", ") + file;
    const bool one = AFiles.size() == 1;
    return AProject + ": " + AKind + ": " + files + (one ? " lo" : " li") + " scrive in un altro modo anche l'uscita " + AOther +
           " di questo documento: non eseguito (con --overwrite, una volta, " +
           (one ? "lo si sostituisce e resta" : "li si sostituisce e restano") +
           " a questa uscita; oppure si spostano o si eliminano i file di quell'uscita: " + theirs + ")\n";
}

// A refusal over an output known only by what it wrote lists that output's files, and names the
// file it is named for while that is there: the user deletes the one file it names, then the
// others one by one, and each run names only what is left; once nothing of that output is left
// the run goes through. The exporter script "pair" against the files of "both", and the Tiled
// export at scale 2 against the Godot tileset's (its picture, tileset and map scene).
TEST_F(CliSharedFiles, ARefusalListsTheOtherOutputsFilesAndNeverOneThatIsGone)
{
    WriteText(Scratch / "scripts" / "both.lua", kBothScript);
    WriteText(Scratch / "scripts" / "pair.lua", kPairScript);
    SaveProjectFile(*MakeCliDocument(), (Scratch / "s.quillmere").string());
    SaveProjectFile(*MakeTileDocument(TTileset()), (Scratch / "tiles.quillmere").string());
    const fs::path o = Scratch / "o";
    const struct {
        const char* Project;
        const char* Wrote;    // the other output
        const char* Runs;     // the output held
        const char* Kind;     // as the held run's lines name it
        const char* Other;    // the other output's kind
        std::vector<std::string> Clashing;
        std::vector<std::string> Theirs;  // the other output's files, the one it is named for first
    } cases[] = {
        {"s.quillmere", "--format=script:both", "--format=script:pair", "script", "script:both", {"s.json", "s.png"},
         {"s.txt", "s.json", "s.png"}},
        {"tiles.quillmere", "--format=godot-tileset", "--format=tiled", "tiled", "godot-tileset", {"tiles.png"},
         {"tiles.tres", "tiles-map.tscn", "tiles.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Runs);
        fs::remove_all(o);
        fs::create_directories(o);
        TCliRun run = Export(c.Project, {c.Wrote, "--out=o"});
        ASSERT_EQ(run.Code, 0) << run.Err;
        std::vector<std::string> left = c.Theirs;
        while (!left.empty()) {
            SCOPED_TRACE(left.size());
            const std::string picture = ReadText(o / c.Clashing.back());
            run = Export(c.Project, {c.Runs, "--scale=2", "--out=o"});
            EXPECT_EQ(run.Code, 1);
            std::vector<std::string> sorted = left;
            std::sort(sorted.begin(), sorted.end());
            const bool named = left.front() == c.Theirs.front();
            const std::string other = std::string(c.Other) + (named ? " " + (o / c.Theirs.front()).string() : "");
            EXPECT_EQ(run.Err, RecordedClashText(c.Project, c.Kind, In(o, c.Clashing), other, In(o, sorted)));
            EXPECT_EQ(ReadText(o / c.Clashing.back()), picture);
            // The other output and its files: none of those already gone.
            const std::string said = run.Err.substr(std::min(run.Err.find("l'uscita "), run.Err.size()));
            for (const std::string& gone : c.Theirs) {
                if (std::find(left.begin(), left.end(), gone) == left.end()) {
                    EXPECT_EQ(said.find(gone), std::string::npos) << gone;
                }
            }
            fs::remove(o / left.front());
            left.erase(left.begin());
        }
        run = Export(c.Project, {c.Runs, "--scale=2", "--out=o"});
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
    }
}

// An exporter script named for hero.txt that writes hero.json alone, as a target of the project;
// the user renames its file (another script id: another output, which the record of out/ cannot
// tell from a new script) and the target with it. It writes hero.json as the old one did, byte
// for byte: that changes nothing of what the old output left, and the run goes through. Once the
// script writes hero.json otherwise, the run is held, the old output named by its script alone
// (it never wrote hero.txt) with the file it left; deleting that file ends the clash.
TEST_F(CliSharedFiles, ARenamedScriptWritesWhatItsOldNameWroteAndNamesNoFileItNeverWrote)
{
    const auto script = [&](const std::string& AName, const std::string& AValue) {
        WriteText(Scratch / "scripts" / (AName + ".lua"),
                  "return { kind = \"exporter\", name = \"Json\", extension = \"txt\",\n"
                  "  export = function(doc, out, params) out:text(params.baseName .. \".json\", \"" + AValue + "\") end }\n");
    };
    script("old", "[1]");
    SaveScriptProject("old");
    TCliRun run = Export("hero.quillmere");
    ASSERT_EQ(run.Code, 0) << run.Err;
    ASSERT_EQ(ReadText(Out("hero.json")), "[1]");
    ASSERT_FALSE(fs::exists(Out("hero.txt")));
    fs::rename(Scratch / "scripts" / "old.lua", Scratch / "scripts" / "new.lua");
    SaveScriptProject("new");
    run = Export("hero.quillmere");
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadText(Out("hero.json")), "[1]");

    script("new", "[2]");
    for (int again = 0; again < 2; ++again) {
        run = Export("hero.quillmere");
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Err, RecordedClashText("hero.quillmere", "script", {Out("hero.json")}, "script:old", {Out("hero.json")}));
        EXPECT_EQ(ReadText(Out("hero.json")), "[1]");
    }
    fs::remove(Out("hero.json"));
    run = Export("hero.quillmere");
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(ReadText(Out("hero.json")), "[2]");
}

// hero.quillmere keeps a sheet target that writes out/hero.png as a grid of two columns with a
// border of 4 (six frames of 16×16: 40×56). The console's one-off --format=sheet --scale=2 --out=out
// writes the same files (the one-off names them after the project) otherwise, 192×32: held,
// naming the target, with --overwrite as its remedy, the target's files as they were
// (ImageMagick reads the sizes); the run in place then writes the target's picture without a
// word. With --overwrite the one-off writes them, and they stay the target's output's: the next
// run in place writes the target's picture back without a word, as after "Scrivi" in the window.
// A one-off that writes what the target writes (a setting its kind never reads aside) asks for
// nothing.
TEST_F(CliSharedFiles, AOneOffOverAStoredTargetsFileWithOtherSettingsIsHeldNamingTheTarget)
{
    QM_REQUIRE_TOOL("identify");
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16);
    document->Palette().Add(0xFFFF0000u, "rosso");
    document->Cel(0, 0).SetPixel(1, 1, 1);
    for (int frame = 1; frame < 6; ++frame) document->AddFrame(-1, 100);
    TExportTarget sheet = MakeTarget(TExportKind::Sheet, Out("hero.png"));
    sheet.Layout = TExportSheetLayout::Grid;
    sheet.Columns = 2;
    sheet.Border = 4;
    SetTargets(*document, {sheet});
    SaveProjectFile(*document, (Scratch / "hero.quillmere").string());
    const auto size = [&] { return RunCommand("identify -format '%w %h' " + ShellQuote(Out("hero.png"))).Output; };
    TCliRun run = Export("hero.quillmere");
    ASSERT_EQ(run.Code, 0) << run.Err;
    ASSERT_EQ(size(), "40 56");
    const auto written = FolderBytes(Scratch / "out");
    const std::string held = "hero.quillmere: sheet: " + Out("hero.png") + ", " + Out("hero.json") +
                             " li scrive in un altro modo anche l'uscita sheet " + Out("hero.png") +
                             " di questo documento: non eseguito (per sostituirli: --overwrite)\n";
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        run = Export("hero.quillmere", {"--format=sheet", "--scale=2", "--out=out"});
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Err, held);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(FolderBytes(Scratch / "out"), written);
        EXPECT_EQ(size(), "40 56");
        run = Export("hero.quillmere");
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(size(), "40 56");
    }

    run = Export("hero.quillmere", {"--format=sheet", "--scale=2", "--out=out", "--overwrite"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(size(), "192 32");
    EXPECT_EQ(RecordedMarks(Scratch / "out"), std::vector<std::string>{ReadExportMark(Out("hero.png"))});
    run = Export("hero.quillmere");
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(size(), "40 56");
    EXPECT_EQ(FolderBytes(Scratch / "out"), written);

    // The target at the one-off's settings, but for the frame and indexed colours of a single
    // picture, which a sheet never reads: the one-off writes what the target writes.
    sheet = MakeTarget(TExportKind::Sheet, Out("hero.png"));
    sheet.Scale = 2;
    sheet.Frame = 3;
    sheet.Indexed = true;
    SetTargets(*document, {sheet});
    SaveProjectFile(*document, (Scratch / "hero.quillmere").string());
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      std::vector<std::string>{"--format=sheet", "--scale=2", "--out=out"},
                                                      std::vector<std::string>{}}) {
        run = Export("hero.quillmere", arguments);
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(size(), "192 32");
    }
}

// An exporter script writes its own file, hero.txt; renamed, it writes exactly the bytes its old
// name wrote there: no clash, and the run goes through (the old name's record entry says the
// file is another output's, but it holds what this run writes). Writing other bytes there, it is
// held naming the old script and the file it left.
TEST_F(CliSharedFiles, ARenamedScriptWritingTheBytesOfItsOwnFileAlreadyThereGoesThrough)
{
    const auto script = [&](const std::string& AName, const std::string& AValue) {
        WriteText(Scratch / "scripts" / (AName + ".lua"),
                  "return { kind = \"exporter\", name = \"Txt\", extension = \"txt\",\n"
                  "  export = function(doc, out, params) out:text(params.baseName .. \".txt\", \"" + AValue + "\") end }\n");
    };
    script("old", "[1]");
    SaveScriptProject("old");
    TCliRun run = Export("hero.quillmere");
    ASSERT_EQ(run.Code, 0) << run.Err;
    fs::rename(Scratch / "scripts" / "old.lua", Scratch / "scripts" / "new.lua");
    SaveScriptProject("new");
    for (int again = 0; again < 2; ++again) {
        run = Export("hero.quillmere");
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Out, Out("hero.txt") + "\n");
        EXPECT_EQ(ReadText(Out("hero.txt")), "[1]");
    }
    script("new", "[2]");
    run = Export("hero.quillmere");
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, ClashText("script", Out("hero.txt"), "script:old " + Out("hero.txt"), "hero.quillmere", {Out("hero.txt")}));
    EXPECT_EQ(ReadText(Out("hero.txt")), "[1]");
}

// A folder is the same folder by any path to it: o/ and a link to it from another folder, two
// levels deeper. The Godot tileset's one-off writes through one path, the Tiled export at scale
// 2 runs through the other and is held naming the Godot output and its files, as through one
// path; the Godot output runs again through the other path over its own files. A file of the
// earlier releases' marks, which spelt the project from the path given, stays its output's
// through that path. Writing still follows no link: a link where a file goes is refused.
TEST_F(CliSharedFiles, AFolderReachedThroughALinkIsTheSameFolder)
{
    SaveProjectFile(*MakeTileDocument(TTileset()), (Scratch / "plain.quillmere").string());
    const fs::path o = Scratch / "o";
    const fs::path link = Scratch / "elsewhere" / "deeper" / "o-link";
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink("../../o", link);
    const std::vector<std::string> godot = {"plain-map.tscn", "plain.png", "plain.tres"};
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "written through the link" : "written into o/");
        fs::remove_all(o);
        fs::create_directories(o);
        const fs::path wrote = throughLink ? link : o;
        const fs::path runs = throughLink ? o : link;
        TCliRun run = Export("plain.quillmere", {"--format=godot-tileset", "--out=" + wrote.string()});
        ASSERT_EQ(run.Code, 0) << run.Err;
        const auto written = FolderBytes(o);
        run = Export("plain.quillmere", {"--format=tiled", "--scale=2", "--out=" + runs.string()});
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Err, ClashText("tiled", (runs / "plain.png").string(), "godot-tileset " + (runs / "plain.tres").string(),
                                     "plain.quillmere", In(runs, godot)));
        EXPECT_EQ(FolderBytes(o), written);
        run = Export("plain.quillmere", {"--format=godot-tileset", "--out=" + runs.string()});
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
    }

    // The mark of plain.png written through the link spells the project file from o/ as it really
    // is, as the run into o/ writes it; spelt from the link's path, as the earlier releases wrote
    // it, it stays the PNG output's own.
    fs::remove_all(o);
    fs::create_directories(o);
    TCliRun run = Export("plain.quillmere", {"--format=png", "--out=" + link.string()});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const std::optional<TExportMark> mark = ParseExportMark(ReadExportMark((o / "plain.png").string()));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->Document, "../plain.quillmere");
    const std::string earlier = "Quillmere png plain.png " + mark->Shape + " ../../../plain.quillmere";
    ASSERT_TRUE(AddExportMark((o / "plain.png").string(), earlier));
    fs::remove(o / kExportRecordName);
    ASSERT_EQ(ReadExportMark((o / "plain.png").string()), earlier);
    run = Export("plain.quillmere", {"--format=png", "--out=" + link.string()});
    EXPECT_EQ(run.Code, 0) << run.Err;

    // A link where the Tiled tileset goes, through either path: refused, the file it leads to untouched.
    WriteText(Scratch / "victim.txt", "mine");
    fs::create_symlink("../victim.txt", o / "plain.tsx");
    for (const fs::path& runs : {o, link}) {
        run = Export("plain.quillmere", {"--format=tiled", "--overwrite", "--out=" + runs.string()});
        EXPECT_EQ(run.Code, 1);
        EXPECT_NE(run.Err.find("è una cartella o un collegamento: non si sostituisce"), std::string::npos) << run.Err;
    }
    EXPECT_EQ(ReadText(Scratch / "victim.txt"), "mine");
}

} // namespace
} // namespace qm
