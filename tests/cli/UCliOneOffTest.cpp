// The console's one-off (--format) beside a stored target of its kind and file: the same output,
// whatever path to its folder --out gives (a link to it included). With the target's settings,
// compared at the values its kind's writers are given (an exporter script's defaults filled in),
// it writes what the target writes and is never refused; with other settings it is held, naming
// the target.

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "export/EveryKindTestSupport.h"
#include "export/UExportKinds.h"
#include "export/UExportRecord.h"
#include "support/TestPaths.h"

namespace qm {
namespace {

using namespace qm::test;

// What the window's "Esporta con script…" keeps of the script's parameters left at their defaults:
// every one of them.
constexpr const char* kExDefaults = R"({"speed":3,"name":"hero"})";

class CliOneOff : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Scratch / "scripts");
        WriteText(Scratch / "scripts" / "ex.lua", kParamsScript);
        fs::create_directories(Scratch / "a" / "b");
        fs::create_directory_symlink("out", Scratch / "L");
        fs::create_directory_symlink("../../out", Scratch / "a" / "b" / "L2");
    }

    TCliRun Export(const std::string& AProject, std::vector<std::string> AMore = {}) const
    {
        std::vector<std::string> arguments = {"export", AProject, "--script-dir=" + (Scratch / "scripts").string(), "--lang=it"};
        arguments.insert(arguments.end(), AMore.begin(), AMore.end());
        return Scratch.Run(arguments);
    }

    // The files of out/ but its record, which names the path the last run came by.
    std::map<std::string, std::string> Written() const
    {
        std::map<std::string, std::string> files = FolderBytes(Scratch / "out");
        files.erase(kExportRecordName);
        return files;
    }

    TCliScratch Scratch;
};

// The spellings of out/ that --out may give: as such, with "./" and "/", in full, through a link
// beside it, and through a link two levels down.
const std::vector<std::string>& OutSpellings()
{
    static const std::vector<std::string> spellings = {"out", "./out/", "", "L", "a/b/L2"};
    return spellings;
}

std::string Spelled(const TCliScratch& AScratch, const std::string& ASpelling)
{
    return ASpelling.empty() ? (AScratch / "out").string() : ASpelling;
}

// p.quillmere keeps a script:ex target writing out/p.txt with every parameter at the script's
// default, as the window stores it. The one-off --format=script:ex --out=out with no --param
// writes what the target writes: exit 0, the same bytes; and so through a link to out/ and a link
// two levels down.
TEST_F(CliOneOff, AScriptOneOffWithTheStoredTargetsSettingsGoesThroughInTheFolderAndThroughLinks)
{
    auto document = MakeCliDocument();
    TExportTarget target = MakeTarget(TExportKind::Script, (Scratch / "out" / "p.txt").string());
    target.Script = "ex";
    target.ScriptParams = kExDefaults;
    SetTargets(*document, {target});
    SaveProjectFile(*document, (Scratch / "p.quillmere").string());
    TCliRun run = Export("p.quillmere");
    ASSERT_EQ(run.Code, 0) << run.Err;
    ASSERT_EQ(ReadText(Scratch / "out" / "p.txt"), "hero 3 1");
    const auto written = Written();

    for (const std::string out : {"out", "L", "a/b/L2"}) {
        SCOPED_TRACE(out);
        run = Export("p.quillmere", {"--format=script:ex", "--out=" + out});
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Out, (Scratch / out / "p.txt").string() + "\n");
        EXPECT_EQ(Written(), written);
    }
}

// p.quillmere keeps targets of several kinds writing into out/ (pictures, a sheet with its JSON,
// a Godot resource: every place a mark goes). The run through a/b/L2/ (L2 a link to ../../out)
// with a trailing slash, as typed on a console, keeps out/ byte for byte, and the plain run after
// it goes through.
TEST_F(CliOneOff, ARunThroughALinkWithATrailingSlashKeepsTheFolderAndTheNextRunInPlace)
{
    auto document = EveryKindAnimation();
    SetTargets(*document, {MakeTarget(TExportKind::Png, (Scratch / "out" / "p.png").string()),
                           MakeTarget(TExportKind::Sheet, (Scratch / "out" / "s.png").string()),
                           MakeTarget(TExportKind::GodotFrames, (Scratch / "out" / "f.tres").string())});
    SaveProjectFile(*document, (Scratch / "p.quillmere").string());
    TCliRun run = Scratch.Run({"export", "p.quillmere"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const auto bytes = FolderBytes(Scratch / "out");
    ASSERT_TRUE(bytes.contains("s.json"));

    run = Scratch.Run({"export", "p.quillmere", "--out=a/b/L2/"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(FolderBytes(Scratch / "out"), bytes);
    run = Scratch.Run({"export", "p.quillmere"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(FolderBytes(Scratch / "out"), bytes);
}

// Runs that no stored target's folder names, through a/b/L2/ (L2 a link to ../../out): a one-off
// of a kind no target has (png, gif, godot-frames) into out/, and the stored targets into out/new/.
// Each writes the bytes of the same run into out/ as spelt, its folder's record included, and once
// that record is gone the run into out/ as spelt still goes through, its files its own.
TEST_F(CliOneOff, RunsThroughALinkNoStoredTargetNamesWriteTheBytesOfTheRunInPlace)
{
    auto document = EveryKindAnimation();
    SetTargets(*document, {MakeTarget(TExportKind::Sheet, (Scratch / "out" / "s.png").string())});
    SaveProjectFile(*document, (Scratch / "p.quillmere").string());
    const auto clear = [this] {
        for (const auto& entry : fs::directory_iterator(Scratch / "out")) fs::remove_all(entry.path());
    };
    fs::create_directories(Scratch / "out");
    const struct {
        std::vector<std::string> Format;
        std::string Below;
    } rows[] = {{{"--format=png"}, ""}, {{"--format=gif"}, ""}, {{"--format=godot-frames"}, ""}, {{}, "new/"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Format.empty() ? "the stored targets into out/new/" : row.Format.front());
        const auto run = [&](const std::string& AOut) {
            std::vector<std::string> more = row.Format;
            more.push_back("--out=" + AOut + row.Below);
            const TCliRun done = Export("p.quillmere", more);
            EXPECT_EQ(done.Code, 0) << done.Err;
            EXPECT_EQ(done.Err, "");
        };
        clear();
        run("out/");
        const auto bytes = FolderBytes(Scratch / "out");
        ASSERT_TRUE(bytes.contains(row.Below + kExportRecordName));
        clear();
        run("a/b/L2/");
        EXPECT_EQ(FolderBytes(Scratch / "out"), bytes);
        fs::remove(Scratch / "out" / (row.Below + kExportRecordName));
        run("out/");
        EXPECT_EQ(FolderBytes(Scratch / "out"), bytes);
    }
}

// The run in place, then the stored settings and the one-off of them into every spelling of out/
// that --out may give (with and without a trailing separator, with "/." and "//", in full, through
// the link beside it and through L2, a link to ../../out two levels down, ".." after that link,
// and in place), each
// followed by a plain run: exit 0 every time, nothing said, out/ byte for byte as the run in place
// wrote it, the folder's record included: the marks name the project file as the run in place
// does, whichever path the run came by.
TEST_F(CliOneOff, RunsInPlaceAndThroughEverySpellingOfTheFolderWriteTheSameBytes)
{
    auto document = MakeCliDocument();
    SetTargets(*document, {MakeTarget(TExportKind::Png, (Scratch / "out" / "p.png").string())});
    SaveProjectFile(*document, (Scratch / "p.quillmere").string());
    TCliRun run = Export("p.quillmere");
    ASSERT_EQ(run.Code, 0) << run.Err;
    const auto bytes = FolderBytes(Scratch / "out");
    const std::string link = (Scratch / "a" / "b" / "L2").string();
    const std::string out = (Scratch / "out").string();
    for (const std::string& spelling :
         std::vector<std::string>{"a/b/L2", "a/b/L2/", "./a/b/L2/.", "a/b/L2//", "a//b/./L2", link + "/", link + "/.",
                                  link, "L/", "./L//", "out", "out/", "./out/.", "out//", out + "/", out + "//.",
                                  // ".." after a link leaves the folder the link leads to, as the system reads it.
                                  "a/b/L2/../out", "a/b/L2/../a/b/L2/", link + "/../out"})
        for (const bool oneOff : {false, true}) {
            SCOPED_TRACE(spelling + (oneOff ? " (one-off)" : ""));
            std::vector<std::string> more = {"--out=" + spelling};
            if (oneOff) more.insert(more.begin(), "--format=png");
            run = Export("p.quillmere", more);
            EXPECT_EQ(run.Code, 0) << run.Err;
            EXPECT_EQ(run.Err, "");
            EXPECT_EQ(FolderBytes(Scratch / "out"), bytes);
            run = Export("p.quillmere");
            EXPECT_EQ(run.Code, 0) << run.Err;
            EXPECT_EQ(run.Err, "");
            EXPECT_EQ(FolderBytes(Scratch / "out"), bytes);
        }
    EXPECT_FALSE(fs::exists(Scratch / "a" / "b" / "out"));
}

// Every --format kind, with a stored target of its kind named for the file the one-off writes in
// out/: with the target's settings, through every spelling of out/, the one-off goes through and
// the target's next run too; with other settings of those its kind writes (an exporter script's
// parameter among them), it is held through every spelling, naming the target, and out/ stays as
// the target wrote it.
TEST_F(CliOneOff, EveryKindGoesThroughWithTheStoredSettingsAndIsHeldWithOthersThroughEverySpelling)
{
    const auto otherSettings = [](const TKindRow& AKind, TExportTarget& ATarget) {
        if (AKind.Kind == TExportKind::Script) ATarget.ScriptParams = R"({"speed":4,"name":"hero"})";
        // An Aseprite file holds the sprite whatever the scale: the colours of every variant differ.
        else if (AKind.Kind == TExportKind::Aseprite) ATarget.Variants = TExportVariants::All;
        else AKind.Change(ATarget);
    };
    for (const TDocumentRow& row : EveryKindDocuments())
        for (const TKindRow& kind : row.Kinds) {
            const bool script = kind.Kind == TExportKind::Script;
            const std::string format = script ? "script:ex" : ExportKindName(kind.Kind);
            SCOPED_TRACE(format);
            fs::remove_all(Scratch / "out");
            fs::create_directories(Scratch / "out");
            const std::string project = std::string(row.Project) + ".quillmere";
            const std::string named = (Scratch / "out" / row.Project).string() +
                                      (kind.Kind == TExportKind::MapPng ? "-map" : "") +
                                      (script ? ".txt" : ExportKindExtension(kind.Kind));
            TExportTarget target = MakeTarget(kind.Kind, named);
            if (script) {
                target.Script = "ex";
                target.ScriptParams = kExDefaults;
            }
            auto document = row.Make();
            SetTargets(*document, {target});
            SaveProjectFile(*document, (Scratch / project).string());
            TCliRun run = Export(project);
            ASSERT_EQ(run.Code, 0) << run.Err;
            for (const std::string& spelling : OutSpellings()) {
                SCOPED_TRACE("the same settings into " + Spelled(Scratch, spelling));
                run = Export(project, {"--format=" + format, "--out=" + Spelled(Scratch, spelling)});
                EXPECT_EQ(run.Code, 0) << run.Err;
                EXPECT_EQ(run.Err, "");
            }
            run = Export(project);
            EXPECT_EQ(run.Code, 0) << run.Err;
            EXPECT_EQ(run.Err, "");

            otherSettings(kind, target);
            SetTargets(*document, {target});
            SaveProjectFile(*document, (Scratch / project).string());
            run = Export(project);
            ASSERT_EQ(run.Code, 0) << run.Err;
            const auto written = FolderBytes(Scratch / "out");
            const std::string other = "in un altro modo anche l'uscita " + (script ? format : ExportKindName(kind.Kind)) + " " +
                                      named + " di questo documento: non eseguito (per sostituir";
            for (const std::string& spelling : OutSpellings()) {
                SCOPED_TRACE("other settings into " + Spelled(Scratch, spelling));
                run = Export(project, {"--format=" + format, "--out=" + Spelled(Scratch, spelling)});
                EXPECT_EQ(run.Code, 1);
                EXPECT_NE(run.Err.find(other), std::string::npos) << run.Err;
                EXPECT_EQ(FolderBytes(Scratch / "out"), written);
            }
        }
}

} // namespace
} // namespace qm
