// The console program and a script run that cannot be ended: a loop of native code that hears
// neither the limit nor the stop must not hold a build for ever.

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "CliTestSupport.h"
#include "export/UExportRecord.h"
#include "support/TestPaths.h"

namespace qm {
namespace {

using namespace qm::test;

// The probe is the console program whose scripts have stuckPastLimit(): the script's run passes
// its limit as it gets stuck, whenever that is, and some seconds later the run is given up. The program ends with 1 and
// says so; what the stuck run wrote never moves into place and its staging folder goes, while
// the output that ran before it is in place and listed. Killed after two minutes, a run the
// backstop lets go on fails here instead of hanging the suite.
TEST(CliStuckRun, ARunThatHearsNoStopEndsTheProgramWithoutMovingItsFiles)
{
    TCliScratch scratch;
    fs::create_directories(scratch / "scripts");
    fs::create_directories(scratch / "out");
    WriteText(scratch / "scripts" / "h.lua", R"lua(
return { kind = "exporter", extension = "txt",
  export = function(doc, out) out:text("hero.txt", "half") stuckPastLimit() end }
)lua");
    const std::unique_ptr<TSpriteDocument> document = MakeCliDocument();
    TExportTarget script = MakeTarget(TExportKind::Script, (scratch / "out" / "hero.txt").string());
    script.Script = "h";
    SetTargets(*document, {MakeTarget(TExportKind::Png, (scratch / "out" / "hero.png").string()), script});
    SaveProjectFile(*document, (scratch / "hero.quillmere").string());

    const auto start = std::chrono::steady_clock::now();
    const TCliRun run = scratch.RunProgram(
        QM_CLI_STUCK_PROBE, {"export", "hero.quillmere", "--script-dir=" + (scratch / "scripts").string(), "--lang=it"},
        "timeout -s KILL 120");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(run.Code, 1) << run.Err;
    EXPECT_LT(seconds, 60) << "the grace after the limit is 5 s; the limit that never passed is a minute";
    EXPECT_NE(run.Err.find("Lo script h.lua non si è fermato "), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("i file del suo export non vengono messi al loro posto"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, (scratch / "out" / "hero.png").string() + "\n");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch / "out")) left.insert(entry.path().filename().string());
    // The picture and the record of the run that wrote it.
    EXPECT_EQ(left, (std::set<std::string>{kExportRecordName, "hero.png"})) << "no file of the stuck run, no staging folder";
}

} // namespace
} // namespace qm
