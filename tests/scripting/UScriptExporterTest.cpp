/*
 * Checks exporter scripts run through RunScriptExport and through the export runner's hook. SetUp
 * writes several scripts into a temporary folder and points the global ScriptLibrary at it.
 * TearDown points the library back at the built-in scripts folder, so each test sees only these
 * scripts. Target builds a script export target that writes sprite.png into a second temporary
 * folder. The tests cover how stored JSON params become the values a run receives, which scripts
 * are refused, and how failures are located. They also cover how runs are stopped or timed out,
 * and how the runner stages and checks the output folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "export/UExportRunner.h"
#include "model/USpriteDocument.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "ScriptRunSupport.h"
#include "ScriptTestSupport.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// An exporter that prints its params (sorted by key) and writes what it is asked to.
const char* const kExporter = R"lua(
print("top")
return {
  kind = "exporter", name = "Dump", extension = "txt",
  params = {
    { id = "n", kind = "integer", default = 3, min = 0, max = 10 },
    { id = "x", kind = "number", default = 0.5, max = 2 },
    { id = "b", kind = "boolean", default = false },
    { id = "c", kind = "choice", choices = { "one", "two" } },
    { id = "t", default = "hi" },
  },
  export = function(doc, out, params)
    local keys = {}
    for k in pairs(params) do keys[#keys + 1] = k end
    table.sort(keys)
    for _, k in ipairs(keys) do print(k .. "=" .. tostring(params[k]) .. ":" .. (math.type(params[k]) or type(params[k]))) end
    out:text(params.baseName .. ".txt", doc.kind .. " " .. doc.width)
    local old = out:readText("keep.txt")
    if old then out:text("seen.txt", old) end
  end,
}
)lua";

class ScriptExporter : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(FScripts / "dump.lua", kExporter);
        WriteFile(FScripts / "onlyanim.lua",
                  "return { kind = 'exporter', documents = {'animation'}, export = function() print('ran') end }");
        WriteFile(FScripts / "fails.lua", "return { kind = 'exporter', name = 'Bad', export = function()\n\n"
                                          "  error('nope')\nend }");
        WriteFile(FScripts / "loops.lua", "return { kind = 'exporter', export = function() while true do end end }");
        WriteFile(FScripts / "cmd.lua", "return { kind = 'command', run = print }");
        // An empty table has no kind, so this script is refused at once.
        WriteFile(FScripts / "broken.lua", "return {}");
        ScriptLibrary().Configure(FScripts.Path(), "", {});
    }
    void TearDown() override { ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {}); }

    TExportTarget Target(const std::string& AScript, const std::string& AParams = "")
    {
        TExportTarget target;
        target.Kind = TExportKind::Script;
        target.Script = AScript;
        target.ScriptParams = AParams;
        // A scale of 0 reaches the script as scale 1 in the printed params.
        target.Scale = 0;
        target.Path = FOut / "sprite.png";
        return target;
    }

    TTempFolder FScripts;
    TTempFolder FOut;
    TSpriteDocument FDocument{TDocumentKind::Static, 8, 4};
};

TEST_F(ScriptExporter, ParamsFromStoredValues)
{
    const auto lines = RunScriptExport(FDocument, Target("dump"), FOut / "sprite.png");
    // Besides the declared params, the run adds baseName, fileName and scale. With no stored text,
    // each declared param takes its default, and c takes its first choice.
    EXPECT_EQ(lines, (std::vector<std::string>{"top", "b=false:boolean", "baseName=sprite:string", "c=one:string",
                                               "fileName=sprite.png:string", "n=3:integer", "scale=1:integer",
                                               "t=hi:string", "x=0.5:float"}));
    EXPECT_EQ(ReadFile(FOut / "sprite.txt"), "static 8");
    // Script ids match without regard to case. n = 99 is held at the max of 10, x "abc" keeps its
    // default 0.5, "True" counts as true, and the unknown choice "three" falls back to "one".
    const auto stored = RunScriptExport(FDocument, Target("DUMP", R"({"n": 99, "x": "abc", "b": "True", "c": "three"})"),
                                        FOut / "sprite.png");
    EXPECT_EQ(stored[1], "b=true:boolean");
    EXPECT_EQ(stored[3], "c=one:string");
    EXPECT_EQ(stored[5], "n=10:integer");
    EXPECT_EQ(stored[8], "x=0.5:float");
    // A non-integer 2.5 for an integer param keeps the default of 3.
    EXPECT_EQ(RunScriptExport(FDocument, Target("dump", R"({"n": 2.5, "b": "1"})"), FOut / "a.png")[5], "n=3:integer");
    EXPECT_EQ(RunScriptExport(FDocument, Target("dump", R"({"b": true})"), FOut / "a.png")[1], "b=true:boolean");
    // Only texts that ScriptBooleanText accepts count as true, so "yes" is false.
    EXPECT_EQ(RunScriptExport(FDocument, Target("dump", R"({"b": "yes"})"), FOut / "a.png")[1], "b=false:boolean");
    // Text that is not JSON gives the defaults.
    EXPECT_EQ(RunScriptExport(FDocument, Target("dump", "not json"), FOut / "a.png")[5], "n=3:integer");
}

// Two stored texts that give a run the same values are the same parameters, whatever they spell
// out (a default left out, another order, a value the run clamps or ignores); a value the run
// receives otherwise differs. A script that cannot be read compares by the text as stored.
TEST_F(ScriptExporter, EffectiveParamsAreTheValuesARunReceives)
{
    InstallScriptExportHook();
    const auto effective = [&](const std::string& AScript, const std::string& AParams) {
        return EffectiveScriptParams(Target(AScript, AParams));
    };
    const std::string defaults = effective("dump", "");
    for (const std::string same : {"{}", "not json", R"({"n": 3, "x": 0.5, "b": false, "c": "one", "t": "hi"})",
                                   R"({"t": "hi", "c": "three", "b": "no", "x": "abc", "n": 2.5})", R"({"n": "3", "x": 0.50})"}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(effective("dump", same), defaults);
        EXPECT_EQ(effective("DUMP", same), defaults);
    }
    // 99 and 10 compare equal because the run clamps both to 10.
    EXPECT_EQ(effective("dump", R"({"n": 99})"), effective("dump", R"({"n": 10})"));
    EXPECT_EQ(effective("dump", R"({"b": "True"})"), effective("dump", R"({"b": true})"));
    for (const std::string other : {R"({"n": 4})", R"({"x": 1})", R"({"b": true})", R"({"c": "two"})", R"({"t": "ho"})"}) {
        SCOPED_TRACE(other);
        EXPECT_NE(effective("dump", other), defaults);
    }
    // A script that cannot be found returns the stored text unchanged, so "" and "{}" differ.
    EXPECT_EQ(effective("missing", R"({"n": 3})"), R"({"n": 3})");
    EXPECT_NE(effective("missing", ""), effective("missing", "{}"));
}

TEST_F(ScriptExporter, BooleanTexts)
{
    // Only "1" and "true" in any letter case count; another word or a leading space does not.
    for (const char* text : {"1", "true", "TRUE", "tRuE"}) EXPECT_TRUE(ScriptBooleanText(text)) << text;
    for (const char* text : {"0", "", "yes", "false", "01", " true"}) EXPECT_FALSE(ScriptBooleanText(text)) << text;
}

TEST_F(ScriptExporter, RefusalsBeforeAnyLuaRuns)
{
    const struct {
        const char* Script;
        const char* Message;
    } cases[] = {{"missing", "Script non trovato: missing"},
                 {"broken", "broken: kind deve essere \"exporter\", \"command\" o \"effect\", non «»"},
                 {"cmd", "«cmd» non è uno script di export"},
                 {"onlyanim", "«onlyanim» non vale per questo documento"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        EXPECT_EQ(ErrorOf([&] { RunScriptExport(FDocument, Target(c.Script), FOut / "a.png"); }), c.Message);
    }
}

TEST_F(ScriptExporter, FailuresNameTheScriptFileAndLine)
{
    try {
        RunScriptExport(FDocument, Target("fails"), FOut / "a.png");
        FAIL();
    } catch (const EScriptLocatedError& E) {
        // The message starts with the script's name, Bad, followed by the file and the line.
        EXPECT_STREQ(E.what(), "Bad: fails.lua, riga 3: nope");
        EXPECT_EQ(E.Script(), "fails.lua");
        EXPECT_EQ(E.Line(), 3);
    }
}

TEST_F(ScriptExporter, RunsHaveAStopPathAndAFiniteDefaultLimit)
{
    std::atomic<bool> stop{true};
    {
        // A stop flag that is already set interrupts the endless loop.
        TScriptExportScope scope({nullptr, &stop, 0});
        EXPECT_EQ(ErrorOf([&] { RunScriptExport(FDocument, Target("loops"), FOut / "a.png"); }),
                  "loops: Script interrotto");
    }
    int calls = 0;
    {
        // The callback asks to stop on its second call, so calls ends at 2.
        TScriptExportScope scope({[&](TLuaRuntime&, bool& AStop) { AStop = ++calls > 1; }, nullptr, 0});
        EXPECT_EQ(ErrorOf([&] { RunScriptExport(FDocument, Target("loops"), FOut / "a.png"); }),
                  "loops: Script interrotto");
    }
    EXPECT_EQ(calls, 2);
    EXPECT_GT(DefaultScriptExportTimeoutMs(), 0u);
    const uint32_t previous = DefaultScriptExportTimeoutMs();
    // With a 100 ms limit, the endless loop ends with the timeout message. The previous default is
    // restored afterwards because the setting is global.
    SetDefaultScriptExportTimeoutMs(100);
    EXPECT_EQ(ErrorOf([&] { RunScriptExport(FDocument, Target("loops"), FOut / "a.png"); }),
              "loops: Lo script ha superato il tempo massimo");
    SetDefaultScriptExportTimeoutMs(previous);
}

TEST_F(ScriptExporter, TheExportRunnerRunsScriptTargetsThroughTheHook)
{
    InstallScriptExportHook();
    // A keep.txt already in the output folder is visible to out:readText, so the script copies it
    // into seen.txt.
    WriteFile(FOut / "keep.txt", "kept");
    const TExportOutcome outcome = RunExportTarget(FDocument, Target("dump"));
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(ReadFile(FOut / "sprite.txt"), "static 8");
    EXPECT_EQ(ReadFile(FOut / "seen.txt"), "kept");
    // After a successful run, no staging entry with the export prefix is left in the output
    // folder.
    for (const auto& entry : fs::directory_iterator(FOut.Path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".quillmere-export-", 0), std::string::npos);
    EXPECT_EQ(ExportTargetKindCaption(Target("dump")), "Script: Dump");
    // The caption shows the script's name when it loads, and its id otherwise.
    EXPECT_EQ(ExportTargetKindCaption(Target("gone")), "Script: gone");
}

// The folder a script writes into goes while the script runs: its output does not make the
// run's staging folder again, the run fails and no hidden folder is left behind.
TEST_F(ScriptExporter, AnOutputFolderThatWentIsNotMadeAgain)
{
    InstallScriptExportHook();
    const TExportTarget target = Target("dump");
    const fs::path folder = FOut.Path();
    // The staging callback deletes the output folder before running the hook, so the script's
    // writes find it gone.
    const TExportOutcome outcome = WriteExport(FDocument, target, "", {}, [&](const std::string& AStaged) {
        fs::remove_all(folder);
        ScriptExportHook(FDocument, target, AStaged);
        return TPictureLoss();
    });
    EXPECT_EQ(outcome.Error, "La cartella " + folder.string() +
                                 " è stata spostata o eliminata durante l'export: nessun file è stato scritto");
    // The failed run does not make the folder again.
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
} // namespace qm::test
