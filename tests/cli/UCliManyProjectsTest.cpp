// One console run over many projects into one folder, as a build script runs it: what it asks the
// system grows with its projects alone, and the folder's record it keeps reads as the whole
// record's text written at once would.

#include <gtest/gtest.h>

#include <sstream>

#include "CliTestSupport.h"
#include "cli/UCliProgram.h"
#include "cli/UConsoleLines.h"
#include "export/UExportRecord.h"
#include "export/UExportRunCache.h"
#include "files/UProjectFile.h"

namespace qm {
namespace {

using namespace qm::test;

class CliManyProjects : public ::testing::Test {
protected:
    // ACount projects named AStem and their number, each with a PNG, a sheet and a GIF target
    // into "out" beside them: the project files.
    std::vector<std::string> MakeProjects(int32_t ACount, const std::string& AStem)
    {
        std::vector<std::string> files;
        for (int32_t p = 0; p < ACount; ++p) {
            auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4 + p % 3, 2);
            document->Palette().Add(0xFFFF0000u, "rosso");
            document->Palette().Add(0xFF00FF00u, "verde");
            document->AddFrame(-1, 100);
            for (int32_t f = 0; f < 2; ++f) document->Cel(0, f).SetPixel((p + f) % 4, f, 1 + f);
            const std::string name = AStem + std::to_string(p);
            SetTargets(*document, {MakeTarget(TExportKind::Png, (Scratch / "out" / (name + ".png")).string()),
                                   MakeTarget(TExportKind::Sheet, (Scratch / "out" / (name + "_sheet.png")).string()),
                                   MakeTarget(TExportKind::Gif, (Scratch / "out" / (name + ".gif")).string())});
            files.push_back((Scratch / (name + ".quillmere")).string());
            SaveProjectFile(*document, files.back());
        }
        return files;
    }
    // The console's export of the files into AOut, in this process: its exit code.
    int Export(std::vector<std::string> AFiles, const fs::path& AOut)
    {
        std::ostringstream text;
        TConsoleLines output(false, &text);
        TConsoleLines errors(true, &text);
        AFiles.insert(AFiles.begin(), "export");
        AFiles.push_back("--out=" + AOut.string());
        const int code = RunCli(AFiles, output, errors);
        EXPECT_EQ(code, 0) << text.str();
        return code;
    }
    // The record's text and what Python's json writes of it, indented as the record is.
    static std::pair<std::string, std::string> RecordAndPythonText(const fs::path& AFolder)
    {
        const fs::path record = AFolder / kExportRecordName;
        const TCommandResult python = RunPython(R"(
import json, sys
with open(sys.argv[1], encoding='utf-8') as f:
    sys.stdout.write(json.dumps(json.loads(f.read(), strict=True), indent=2, ensure_ascii=True) + '\n')
)",
                                                {record.string()});
        return {ReadText(record), python.Status == 0 ? python.Output : "python json failed"};
    }
    TCliScratch Scratch;
};

TEST_F(CliManyProjects, PathLookupsOfOneRunIntoOneFolderGrowWithItsProjectsAlone)
{
    const auto lookups = [&](int32_t ACount, const std::string& AStem) {
        const std::vector<std::string> files = MakeProjects(ACount, AStem);
        const uint64_t before = RunResolvedPathLookups();
        Export(files, Scratch / ("out-" + AStem));
        EXPECT_EQ(TExportFolderRecord::Read((Scratch / ("out-" + AStem)).string()).Outputs().size(), size_t(3 * ACount));
        return RunResolvedPathLookups() - before;
    };
    const uint64_t few = lookups(3, "few");
    const uint64_t many = lookups(12, "many");
    EXPECT_GT(few, 0u);
    // Four times the projects ask at most four times as much (and a little): a run that asked
    // about every mark of the folder's record again for each output would ask some ten times
    // as much.
    EXPECT_LE(many, few * 5) << few << " lookups for 3 projects";
}

TEST_F(CliManyProjects, TheRecordWorkOfOneRunGrowsWithItsProjectsAlone)
{
    // What a run's questions take up of the folder's record, and how often it writes it.
    const auto work = [&](int32_t ACount, const std::string& AStem) {
        const std::vector<std::string> files = MakeProjects(ACount, AStem);
        const uint64_t writes = RecordWrites();
        const uint64_t taken = RecordEntriesTakenUp();
        Export(files, Scratch / ("out-" + AStem));
        return std::pair{RecordWrites() - writes, RecordEntriesTakenUp() - taken};
    };
    for (const char* again : {"", "-again"}) {
        SCOPED_TRACE(again);
        const auto [fewWrites, few] = work(3, std::string("few") + again);
        const auto [manyWrites, many] = work(12, std::string("many") + again);
        // Every file the run writes carries its mark: the record is written once, at the end.
        EXPECT_EQ(fewWrites, 1u);
        EXPECT_EQ(manyWrites, 1u);
        // Four times the projects take up at most four times as many entries (and a little): a
        // run that read every entry for every output would take up some sixteen times as many.
        EXPECT_LE(many, few * 5) << few << " entries for 3 projects";
    }
}

TEST_F(CliManyProjects, ARunKilledBeforeItsRecordIsWrittenIsFinishedByTheNextAsAFreshRunWrites)
{
    std::vector<std::string> files = MakeProjects(6, "p");
    Export(files, Scratch / "fresh");
    const std::map<std::string, std::string> freshBytes = FolderBytes(Scratch / "fresh");
    ASSERT_TRUE(freshBytes.contains(kExportRecordName));
    // A run over the first three projects killed before its end leaves what a run inside another
    // leaves before that one ends: its files in place, none of them in the record.
    const auto killed = [&](const fs::path& AFolder) {
        const fs::path copy = AFolder.string() + "-killed";
        const TExportRunScope run;
        Export(std::vector<std::string>(files.begin(), files.begin() + 3), AFolder);
        fs::copy(AFolder, copy, fs::copy_options::recursive);
        return copy;
    };
    const fs::path killedNew = killed(Scratch / "new");
    EXPECT_FALSE(fs::exists(killedNew / kExportRecordName));
    EXPECT_TRUE(fs::exists(killedNew / "p2.gif"));
    // Over a run of other pictures of the same projects, whose record lists other bytes.
    for (const std::string& file : files) {
        const std::unique_ptr<TSpriteDocument> document = LoadProjectFile(file);
        document->Cel(0, 0).SetPixel(3, 1, 2);
        SaveProjectFile(*document, file);
    }
    Export(files, Scratch / "old");
    const std::string olderRecord = ReadText(Scratch / "old" / kExportRecordName);
    files = MakeProjects(6, "p");
    const fs::path killedOld = killed(Scratch / "old");
    EXPECT_EQ(ReadText(killedOld / kExportRecordName), olderRecord);
    // The killed run wrote the first projects' pictures again, and left the others' older ones.
    EXPECT_EQ(FolderBytes(killedOld).at("p0.png"), freshBytes.at("p0.png"));
    EXPECT_NE(FolderBytes(killedOld).at("p4.png"), freshBytes.at("p4.png"));
    // The next run in place knows the killed run's files by their marks and replaces them.
    for (const fs::path& place : {killedNew, killedOld}) {
        SCOPED_TRACE(place.string());
        ASSERT_EQ(Export(files, place), 0);
        EXPECT_EQ(FolderBytes(place), freshBytes);
    }
}

TEST_F(CliManyProjects, TheRecordOfARunReadsAsItsWholeTextWouldAndARunAgainKeepsIt)
{
    // A file name outside ASCII is written with escapes in the record.
    std::vector<std::string> files = MakeProjects(5, "p");
    const std::vector<std::string> more = MakeProjects(1, "città");
    files.insert(files.end(), more.begin(), more.end());
    const fs::path out = Scratch / "out";
    Export(files, out);
    const auto [first, python] = RecordAndPythonText(out);
    EXPECT_EQ(first, python);
    EXPECT_NE(first.find("citt\\u00e0"), std::string::npos);
    EXPECT_EQ(TExportFolderRecord::Read(out.string()).Outputs().size(), 18u);
    // Every output again, each entry replaced in the record's order: the same record.
    const std::map<std::string, std::string> written = FolderBytes(out);
    Export(files, out);
    EXPECT_EQ(FolderBytes(out), written);
    // Half of them again, then the others: the entries of the first half follow the others'.
    Export(std::vector<std::string>(files.begin(), files.begin() + 3), out);
    Export(std::vector<std::string>(files.begin() + 3, files.end()), out);
    EXPECT_EQ(FolderBytes(out), written);
    Export({files[1]}, out);
    const auto [last, pythonLast] = RecordAndPythonText(out);
    EXPECT_EQ(last, pythonLast);
    EXPECT_NE(last, first);
    const TExportFolderRecord record = TExportFolderRecord::Read(out.string());
    ASSERT_EQ(record.Outputs().size(), 18u);
    EXPECT_NE(record.Outputs().back().Mark.find("p1.quillmere"), std::string::npos);
}

} // namespace
} // namespace qm
