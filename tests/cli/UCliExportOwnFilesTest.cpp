// Which files a console run takes for its own, decided by what they hold: a script cannot put
// the names the program keeps for itself into any folder of its output, however deep; the
// files an earlier release wrote for a target, whatever form of mark it gave them, are the
// target's own on every output; a project file is never replaced, whatever its name, not even
// with --overwrite.

#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "CliTestSupport.h"
#include "export/EarlierMarksTestSupport.h"
#include "export/UExportFiles.h"
#include "export/UExportMarks.h"
#include "export/UExportRecord.h"

namespace qm {
namespace {

using namespace qm::test;

// An exporter script ("put"): the named file "<base>.txt", and the text "forged" at the path
// of its parameter "path".
constexpr const char* kPutScript = R"lua(
return {
  kind = "exporter", name = "Put", extension = "txt",
  params = { { id = "path", kind = "text", default = "" } },
  export = function(doc, out, params)
    out:text(params.baseName .. ".txt", "ours")
    if params.path ~= "" then out:text(params.path, "forged") end
  end,
}
)lua";

class CliExportOwnFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Scratch / "scripts");
        WriteText(Scratch / "scripts" / "put.lua", kPutScript);
        SaveProjectFile(*MakeCliDocument(), (Scratch / "hero.quillmere").string());
    }
    // The script's run into AOut, writing APath beside its own file.
    TCliRun Put(const fs::path& AOut, const std::string& APath, std::vector<std::string> AMore = {}) const
    {
        std::vector<std::string> arguments = {"export", "hero.quillmere", "--format=script:put",
                                              "--script-dir=" + (Scratch / "scripts").string(),
                                              "--param=path=" + APath, "--out=" + AOut.string(), "--lang=it"};
        arguments.insert(arguments.end(), AMore.begin(), AMore.end());
        return Scratch.Run(arguments);
    }

    TCliScratch Scratch;
};

// The folder's record and a staging folder's name, as a file or as a folder on the way to a
// file, at depths 0 to 3: the run is refused naming it, and nothing of it is put in place.
TEST_F(CliExportOwnFiles, NamesTheProgramKeepsForItselfAreRefusedAtAnyDepth)
{
    const std::string staging = std::string(kStagingPrefix) + "x";
    const struct {
        const char* Form;
        std::string Kept;   // the part the program keeps for itself
        std::string Below;  // what the script writes below it
    } forms[] = {
        {"the record as a file", kExportRecordName, ""},
        {"a staging name as a file", staging, ""},
        {"a staging name as a folder", staging, "/hero.json"},
        {"the record's name as a folder", kExportRecordName, "/hero.json"},
    };
    int case_ = 0;
    for (const auto& form : forms)
        for (const std::string above : {"", "a/", "a/b/", "a/b/c/"}) {
            SCOPED_TRACE(std::string(form.Form) + " under «" + above + "»");
            const fs::path out = Scratch / ("o" + std::to_string(++case_));
            fs::create_directories(out);
            WriteText(out / "mine.txt", "the user's own");
            const TCliRun run = Put(out, above + form.Kept + form.Below);
            EXPECT_EQ(run.Code, 1);
            EXPECT_EQ(run.Err, "hero.quillmere: script: «" + (out / (above + form.Kept)).string() +
                                   "» ha un nome che il programma tiene per sé: non si esporta\n");
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(FolderBytes(out), (std::map<std::string, std::string>{{"mine.txt", "the user's own"}}));
        }
}

// A forged record in a subfolder would let the next run into that subfolder replace the user's
// file there: it never gets there, and the user's file stays held.
TEST_F(CliExportOwnFiles, AForgedRecordInASubfolderNeverHoldsTheUsersFile)
{
    const fs::path out = Scratch / "out";
    fs::create_directories(out / "sub");
    WriteText(out / "sub" / "hero.txt", "the user's own");
    // The record the next run into "sub" would trust: the user's file as the script's own.
    const std::string forged = "{\"quillmereExports\": 1, \"outputs\": [{\"mark\": "
                               "\"Quillmere script hero.txt x1 ../../hero.quillmere 1\", \"files\": [{\"path\": \"hero.txt\", "
                               "\"sha256\": \"" + FileDigest((out / "sub" / "hero.txt").string()) + "\"}]}]}";
    fs::create_directories(Scratch / "forger");
    WriteText(Scratch / "forger" / "put.lua",
              std::string("return { kind = 'exporter', name = 'Put', extension = 'txt',\n"
                          "  export = function(doc, out, params)\n"
                          "    out:text(params.baseName .. '.txt', 'ours')\n"
                          "    out:text('sub/") + kExportRecordName + "', [[" + forged + "]])\n  end }\n");
    const TCliRun forging = Scratch.Run({"export", "hero.quillmere", "--format=script:put",
                                         "--script-dir=" + (Scratch / "forger").string(), "--out=" + out.string(), "--lang=it"});
    EXPECT_EQ(forging.Code, 1);
    EXPECT_FALSE(fs::exists(out / "sub" / kExportRecordName));
    const TCliRun next = Put(out / "sub", "");
    EXPECT_EQ(next.Code, 1);
    EXPECT_EQ(next.Err, "hero.quillmere: script: non eseguito: sostituirebbe file che non ha scritto (" +
                            (out / "sub" / "hero.txt").string() + "; per sostituirli: --overwrite)\n");
    EXPECT_EQ(ReadText(out / "sub" / "hero.txt"), "the user's own");
}

// Three sheet targets of one file name (outputs 1, 2 and 3, each in a folder of its own) find
// their files as a release before this one marked them, in every form it did: the console run
// in place replaces them without --overwrite, and each file carries its output's mark now.
TEST_F(CliExportOwnFiles, MarksOfEveryEarlierFormAreTheOutputsOwn)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4, 4);
    document->Palette().Add(0xFFFF0000u, "rosso");
    document->AddFrame(-1, 100);
    document->Cel(0, 0).SetPixel(1, 1, 1);
    std::vector<TExportTarget> targets;
    for (int32_t output = 1; output <= 3; ++output)
        targets.push_back(MakeTarget(TExportKind::Sheet, (Scratch / ("o" + std::to_string(output)) / "hero.png").string()));
    SetTargets(*document, targets);
    for (int32_t output = 1; output <= 3; ++output) ASSERT_EQ(document->ExportTargets().GetItem(output - 1).Output, output);
    SaveProjectFile(*document, (Scratch / "p.quillmere").string());
    for (size_t form = 0; form < EarlierSheetMarks("../p.quillmere", 1).size(); ++form) {
        for (int32_t output = 1; output <= 3; ++output) {
            const std::vector<TEarlierMark> marks = EarlierSheetMarks("../p.quillmere", output);
            // The first output's own forms are more: the others keep their last one.
            const TEarlierMark& mark = marks[std::min(form, marks.size() - 1)];
            SCOPED_TRACE(mark.Form);
            WriteMarkedSheetFiles(*document, Scratch / ("o" + std::to_string(output)), mark.Text);
        }
        const TCliRun run = Scratch.Run({"export", "p.quillmere", "--lang=it"});
        EXPECT_EQ(run.Code, 0) << form << ": " << run.Err;
        EXPECT_EQ(run.Err, "");
        for (int32_t output = 1; output <= 3; ++output)
            for (const char* file : {"hero.png", "hero.json"}) {
                SCOPED_TRACE(std::to_string(output) + " " + file);
                EXPECT_EQ(ReadExportMark((Scratch / ("o" + std::to_string(output)) / file).string()),
                          CurrentSheetMark("../p.quillmere", output));
            }
    }
}

// The project file as the previous release spelt it in a mark written for AFolder, and compared
// it: relative to the folder's path as given, a link on the way kept.
std::string PreviousSpelling(const fs::path& AProject, const fs::path& AFolder)
{
    return AProject.lexically_normal().lexically_relative(AFolder.lexically_normal()).generic_string();
}

// The record of AFolder as the previous release writes it: each entry's mark and files alone.
void RecordAsThePreviousRelease(const fs::path& AFolder, const std::vector<std::pair<std::string, std::vector<std::string>>>& AEntries)
{
    nlohmann::ordered_json outputs = nlohmann::ordered_json::array();
    for (const auto& [mark, files] : AEntries) {
        nlohmann::ordered_json listed = nlohmann::ordered_json::array();
        for (const std::string& file : files) listed.push_back({{"path", file}, {"sha256", FileDigest((AFolder / file).string())}});
        outputs.push_back({{"mark", mark}, {"files", listed}});
    }
    WriteText(AFolder / kExportRecordName, nlohmann::ordered_json{{"quillmereExports", 1}, {"outputs", outputs}}.dump(2) + "\n");
}

// The marks the folder's record lists, in its order.
std::vector<std::string> RecordedMarks(const fs::path& AFolder)
{
    std::vector<std::string> marks;
    const TExportFolderRecord record = TExportFolderRecord::Read(AFolder.string());
    for (const TExportFolderRecord::TOutput& output : record.Outputs()) marks.push_back(output.Mark);
    return marks;
}

// Every file of the folder but its record.
std::map<std::string, std::string> OutputBytes(const fs::path& AFolder)
{
    std::map<std::string, std::string> files = FolderBytes(AFolder);
    files.erase(kExportRecordName);
    return files;
}

// A folder reached through a link, from a folder two levels deeper than the project's, shared by
// the previous release and this one, both ways: a sheet target and a script target of the project
// in it, and the console's sheet one-off through --out. The previous release's files (marks and
// record spelt from the link's path, as it compared them) are this release's own: it runs without
// --overwrite, doubles no record entry, and spells what the targets write as the previous release
// does, so that this one reads back what it wrote as its own; the one-off, which no stored target
// names, spells the project from the folder as it really is, as its run into real/ does, so that
// its bytes never depend on the path --out gives. A second run, after the previous release
// rewrote the record in its form, changes no output's bytes and doubles nothing either.
TEST_F(CliExportOwnFiles, AFolderReachedThroughALinkIsSharedWithThePreviousReleaseBothWays)
{
    const fs::path real = Scratch / "real";
    const fs::path link = Scratch / "elsewhere" / "deeper" / "out-link";
    fs::create_directories(link.parent_path());
    // Named as the one-off names its files.
    const fs::path project = Scratch / "hero.quillmere";
    const std::string previous = PreviousSpelling(project, link);
    ASSERT_EQ(previous, "../../../hero.quillmere");
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4, 4);
    document->Palette().Add(0xFFFF0000u, "rosso");
    document->AddFrame(-1, 100);
    document->Cel(0, 0).SetPixel(1, 1, 1);
    TExportTarget sheet = MakeTarget(TExportKind::Sheet, (link / "hero.png").string());
    TExportTarget script = MakeTarget(TExportKind::Script, (link / "hero.txt").string());
    script.Script = "put";
    const std::string sheetMark = "Quillmere sheet hero.png x1 " + previous;
    const std::string scriptMark = "Quillmere script hero.txt x1.k=put " + previous;
    const struct {
        const char* Pipeline;
        std::vector<TExportTarget> Targets;
        std::vector<std::string> Arguments;
    } pipelines[] = {
        {"a sheet target", {sheet}, {}},
        {"a script target", {script}, {"--script-dir=" + (Scratch / "scripts").string()}},
        {"a sheet target and a script target", {sheet, script}, {"--script-dir=" + (Scratch / "scripts").string()}},
        {"the sheet one-off through --out", {}, {"--format=sheet", "--out=" + link.string()}},
    };
    for (const auto& pipeline : pipelines) {
        SCOPED_TRACE(pipeline.Pipeline);
        fs::remove_all(real);
        fs::remove(link);
        fs::create_directories(real);
        fs::create_directory_symlink("../../real", link);
        SetTargets(*document, pipeline.Targets);
        SaveProjectFile(*document, project.string());
        const bool sheets = pipeline.Targets.empty() || pipeline.Targets.front().Kind == TExportKind::Sheet;
        const std::string written = pipeline.Targets.empty() ? "Quillmere sheet hero.png x1 " + PreviousSpelling(project, real) : sheetMark;
        const bool scripts = pipeline.Targets.size() == 2 || (pipeline.Targets.size() == 1 && !sheets);
        std::vector<std::string> expected;
        std::vector<std::string> arguments = {"export", "hero.quillmere", "--lang=it"};
        arguments.insert(arguments.end(), pipeline.Arguments.begin(), pipeline.Arguments.end());
        // What the previous release left: the outputs' files, marked and recorded in its form.
        std::vector<std::pair<std::string, std::vector<std::string>>> entries;
        if (sheets) {
            WriteMarkedSheetFiles(*document, real, sheetMark);
            entries.push_back({sheetMark, {"hero.json", "hero.png"}});
            expected.push_back(written);
        }
        if (scripts) {
            WriteText(real / "hero.txt", "ours");
            entries.push_back({scriptMark, {"hero.txt"}});
            expected.push_back(scriptMark);
        }
        RecordAsThePreviousRelease(real, entries);

        // This release, then the previous one, then this one again.
        for (int turn = 0; turn < 2; ++turn) {
            SCOPED_TRACE(turn);
            const auto before = OutputBytes(real);
            const TCliRun run = Scratch.Run(arguments);
            EXPECT_EQ(run.Code, 0) << run.Err;
            EXPECT_EQ(run.Err, "");
            if (turn == 1) {
                EXPECT_EQ(OutputBytes(real), before);
            }
            // Each output once in the record, and every mark spelt as the previous release
            // compares it, through the link.
            std::vector<std::string> recorded = RecordedMarks(real);
            std::sort(recorded.begin(), recorded.end());
            std::vector<std::string> sorted = expected;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(recorded, sorted);
            if (sheets) {
                for (const char* file : {"hero.png", "hero.json"}) EXPECT_EQ(ReadExportMark((real / file).string()), written) << file;
            }
            // The previous release rewrites the record in its form.
            std::vector<std::pair<std::string, std::vector<std::string>>> again;
            if (sheets) again.push_back({sheetMark, {"hero.json", "hero.png"}});
            if (scripts) again.push_back({scriptMark, {"hero.txt"}});
            RecordAsThePreviousRelease(real, again);
        }
    }
}

// A mark with a shape and no number is what the first output writes, so that a release that
// reads numbers from 2 on alone knows its files: in another shape than the second output writes
// it can be the first output's file, which the second run refuses, while the first output takes
// it for its own whatever its settings were.
TEST_F(CliExportOwnFiles, AnUnnumberedMarkOfAnotherShapeIsTheFirstOutputsAlone)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4, 4);
    document->Palette().Add(0xFFFF0000u, "rosso");
    document->Cel(0, 0).SetPixel(1, 1, 1);
    SetTargets(*document, {MakeTarget(TExportKind::Sheet, (Scratch / "o1" / "hero.png").string()),
                           MakeTarget(TExportKind::Sheet, (Scratch / "o2" / "hero.png").string())});
    SaveProjectFile(*document, (Scratch / "p.quillmere").string());
    const std::string mark = "Quillmere sheet hero.png x3.i ../p.quillmere";
    for (const char* folder : {"o1", "o2"}) WriteMarkedSheetFiles(*document, Scratch / folder, mark);
    const std::string held = ReadText(Scratch / "o2" / "hero.png");
    const TCliRun run = Scratch.Run({"export", "p.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Err.find((Scratch / "o2" / "hero.png").string()), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find((Scratch / "o1" / "hero.png").string()), std::string::npos) << run.Err;
    // Held as a file it cannot tell it wrote, never as written by "the output sheet o2/hero.png":
    // that is the output itself.
    EXPECT_EQ(run.Err, "p.quillmere: sheet: non eseguito: sostituirebbe file che non ha scritto (" +
                           (Scratch / "o2" / "hero.png").string() + ", " + (Scratch / "o2" / "hero.json").string() +
                           "; per sostituirli: --overwrite)\n");
    EXPECT_EQ(ReadText(Scratch / "o2" / "hero.png"), held);
    EXPECT_EQ(ReadExportMark((Scratch / "o1" / "hero.png").string()), CurrentSheetMark("../p.quillmere", 1));
}

// Two sheet targets of one file name, each with a tag, as the release that numbered no output
// left their folders: it gave every output the shape of its scale alone ("x1"), the tag no part
// in it. Each output finds its files its own in place, the second as much as the first: never
// written by "the output sheet o2/hero.png", which is itself. Each file then carries its mark.
TEST_F(CliExportOwnFiles, AnOutputIsNeverItsOwnOtherOutput)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4, 4);
    document->Palette().Add(0xFFFF0000u, "rosso");
    document->AddFrame(-1, 100);
    document->Cel(0, 0).SetPixel(1, 1, 1);
    document->AddTag("a", 0, 0, TAnimDirection::Forward);
    document->AddTag("b", 1, 1, TAnimDirection::Forward);
    TExportTarget first = MakeTarget(TExportKind::Sheet, (Scratch / "o1" / "hero.png").string());
    first.TagName = "a";
    TExportTarget second = MakeTarget(TExportKind::Sheet, (Scratch / "o2" / "hero.png").string());
    second.TagName = "b";
    SetTargets(*document, {first, second});
    ASSERT_EQ(document->ExportTargets().GetItem(1).Output, 2);
    SaveProjectFile(*document, (Scratch / "p.quillmere").string());
    for (const char* folder : {"o1", "o2"}) WriteMarkedSheetFiles(*document, Scratch / folder, "Quillmere sheet hero.png x1 ../p.quillmere");
    const TCliRun run = Scratch.Run({"export", "p.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    for (const char* file : {"hero.png", "hero.json"}) {
        EXPECT_EQ(ReadExportMark((Scratch / "o1" / file).string()), "Quillmere sheet hero.png x1.g=a ../p.quillmere");
        EXPECT_EQ(ReadExportMark((Scratch / "o2" / file).string()), "Quillmere sheet hero.png x1.g=b ../p.quillmere 2");
    }
}

// A project file saved under a picture's name, where a target, a --format run or a script
// writes: refused as a project file, with --overwrite too, and its bytes stay.
TEST_F(CliExportOwnFiles, AProjectFileUnderAnotherNameIsNeverReplaced)
{
    auto document = MakeCliDocument();
    SetTargets(*document, {MakeTarget(TExportKind::Png, (Scratch / "out" / "hero.png").string())});
    SaveProjectFile(*document, (Scratch / "hero.quillmere").string());
    fs::create_directories(Scratch / "out");
    const fs::path project = Scratch / "out" / "hero.png";
    SaveProjectFile(*MakeCliDocument(2, 2), project.string());
    const std::string bytes = ReadText(project);
    const std::string refused = "hero.quillmere: %s: " + project.string() + " è un file di progetto: nessun export lo sostituisce\n";
    const struct {
        const char* Road;
        std::vector<std::string> Arguments;
        const char* Kind;
    } roads[] = {
        {"a target", {"export", "hero.quillmere", "--lang=it"}, "png"},
        {"a target with --overwrite", {"export", "hero.quillmere", "--overwrite", "--lang=it"}, "png"},
        {"--format with --overwrite", {"export", "hero.quillmere", "--format=png", "--out=out", "--overwrite", "--lang=it"}, "png"},
        {"a script with --overwrite",
         {"export", "hero.quillmere", "--format=script:put", "--script-dir=" + (Scratch / "scripts").string(),
          "--param=path=hero.png", "--out=out", "--overwrite", "--lang=it"},
         "script"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Road);
        const TCliRun run = Scratch.Run(road.Arguments);
        EXPECT_EQ(run.Code, 1);
        std::string expected = refused;
        expected.replace(expected.find("%s"), 2, road.Kind);
        EXPECT_EQ(run.Err, expected);
        EXPECT_EQ(ReadText(project), bytes);
    }
}

} // namespace
} // namespace qm
