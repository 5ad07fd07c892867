// Scripts written to hang, starve or escape the program: every attack ends with its message,
// within its limit and a generous margin, under the memory cap plus 64 MiB, and touches no file
// outside the folders a script may use. Each attack runs in a child process (the console
// program, or the script_job helper running the command runner, the exporter or the effect), so
// a limit that gives way fails the test at its deadline instead of hanging it.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/UProjectFile.h"
#include "model/UExportTargets.h"
#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaRunLimits.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptCommand.h"
#include "scripting/UScriptEffect.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/UScriptOutput.h"
#include "shell/UAppInfo.h"
#include "ScriptChildren.h"
#include "ScriptTestSupport.h"
#include "support/TestPaths.h"

#if defined(__SANITIZE_ADDRESS__)
#define QM_HOSTILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_HOSTILE_SANITIZED 1
#endif
#endif

// Texts of 4 MiB make each joining instruction slow; under the sanitizers, whose allocator keeps
// freed blocks in quarantine, dozens of children at once would swap instead: 256 KiB there.
#ifdef QM_HOSTILE_SANITIZED
#define QM_SLOW_BITS "18"
#else
#define QM_SLOW_BITS "22"
#endif

namespace qm::test {
namespace {

namespace fs = std::filesystem;
constexpr uint64_t kMiB = 1024 * 1024;

// Resident bytes of a job that does nothing but start, the yardstick of the peaks below.
uint64_t JobBaseline()
{
    static const uint64_t baseline = RunJob({"start"}).PeakBytes;
    return baseline;
}

// Every file below AFolder with its size and modification time.
std::map<std::string, std::string> Snapshot(const std::string& AFolder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(AFolder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0) continue;
        // A folder's times change with every staging folder made and removed inside it.
        if (S_ISDIR(info.st_mode)) {
            files[it->path().string()] = "folder";
            continue;
        }
        files[it->path().string()] = std::to_string(info.st_size) + "/" + std::to_string(info.st_mtim.tv_sec) + "." +
                                     std::to_string(info.st_mtim.tv_nsec);
    }
    return files;
}

// The attacks on the time limit and the stop: each loops for ever and catches what it can.
// "%s" is where the looping function goes when the attack needs one.
struct TTimeAttack {
    const char* Name;
    const char* Code;
};

const TTimeAttack kTimeAttacks[] = {
    {"pcall", "while true do pcall(function() while true do end end) end"},
    {"nested pcall", "while true do pcall(pcall, pcall, function() while true do end end) end"},
    {"xpcall handler", "while true do xpcall(function() while true do end end, function() while true do end end) end"},
    {"error in handler", "while true do xpcall(error, function(e) while true do end end) end"},
    {"coroutine", "while true do coroutine.resume(coroutine.create(function() while true do end end)) end"},
    {"coroutine wrap", "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
    {"coroutine close",
     "while true do local co = coroutine.create(function() local x <close> = setmetatable({}, {__close = function() "
     "while true do end end}) coroutine.yield() end) coroutine.resume(co) pcall(coroutine.close, co) end"},
    {"metamethod",
     "local t = setmetatable({}, {__index = function() while true do end end}) while true do pcall(function() "
     "return t.x end) end"},
    {"__close", "while true do pcall(function() local x <close> = setmetatable({}, {__close = function() while true "
                "do end end}) error('x') end) end"},
    {"library callback", "while true do pcall(string.gsub, ('x'):rep(64), '.', function() while true do end end) "
                         "pcall(table.sort, {3, 2, 1}, function() while true do end end) end"},
    {"load", "while true do pcall(load('while true do end')) end"},
    // Few instructions, each slow: the instruction count alone would seldom call the hook.
    {"slow instructions", "local s = ('x'):rep(1 << " QM_SLOW_BITS ") while true do local t = s .. s end"},
    {"slow library calls", "while true do pcall(string.rep, 'x', 1 << " QM_SLOW_BITS ") end"},
    // Lua's pattern matcher backtracks in C, where the instruction hook never runs.
    {"pattern search", "local s = ('a'):rep(20000) while true do pcall(string.find, s, '.-.-.-b') end"},
    {"pattern substitution", "local s = ('a'):rep(20000) while true do pcall(string.gsub, s, '.-.-.-b', 'x') end"},
    {"pattern iteration",
     "local s = ('a'):rep(20000) while true do pcall(function() for m in s:gmatch('.-.-.-b') do end end) end"},
    {"pattern inside a replacement", "while true do pcall(string.gsub, 'ab', '%w', function() return "
                                     "(('a'):rep(20000)):match('.-.-.-b') end) end"},
    {"slow instructions in a coroutine", "coroutine.wrap(function() local s = ('x'):rep(1 << " QM_SLOW_BITS
                                         ") while true do pcall(function() return s .. s end) end end)()"},
    // Library calls that run long in C, in loops of a few instructions.
    {"sort", "local t = {} for i = 1, 100000 do t[i] = (i * 7919) % 100003 end while true do table.sort(t) end"},
    {"sort of texts", "local t = {} for i = 1, 20000 do t[i] = tostring((i * 7919) % 20011) end "
                      "while true do table.sort(t) end"},
    {"move", "local t = {} while true do table.move(t, 1, 1 << 24, 2) end"},
    {"concatenation", "local t = {} for i = 1, 100000 do t[i] = 'ab' end while true do table.concat(t) end"},
    {"repetition with separator", "while true do string.rep('x', 1 << 20, 'y') end"},
    {"utf8", "local s = ('\\u{E9}'):rep(1 << 20) while true do utf8.len(s) utf8.codepoint(s, 1, 4000) end"},
    {"comparison", "local a, b = ('x'):rep(1 << 20) .. 'a', ('x'):rep(1 << 20) .. 'b' while true do local _ = a < b end"},
    {"json", "local t = {} for i = 1, 50000 do t[i] = i end while true do quillmere.json.decode(quillmere.json.encode(t)) end"},
    {"host call", "while true do quillmere.image(512, 512):clone() end"},
    {"load of a long chunk", "local c = ('x = 1\\n'):rep(1 << 20) while true do load(c) end"},
    {"case, reversal and quoting",
     "local s = ('aB'):rep(1 << 21) while true do s:upper() s:lower() s:reverse() string.format('%q', s) end"},
    {"insertion at the front",
     "local t = {} for i = 1, 1 << 20 do t[i] = i end while true do table.insert(t, 1, 0) table.remove(t, 1) end"},
    {"unpack", "local t = {} for i = 1, 500000 do t[i] = i end while true do local _ = select('#', table.unpack(t)) end"},
    {"slow calls in a coroutine", "coroutine.wrap(function() local a = ('x'):rep(1 << " QM_SLOW_BITS ") .. 'a' "
                                  "local b = a:sub(1, -2) .. 'b' while true do local _ = a < b end end)()"},
    // Script code that Lua runs on its own, and a recursion that overflows Lua's stack again
    // and again.
    {"coroutine close over slow calls",
     "local t = {} for i = 1, 1 << 20 do t[i] = 'ab' end while true do local co = coroutine.create(function() "
     "local x <close> = setmetatable({}, {__close = function() while true do table.concat(t) end end}) "
     "coroutine.yield() end) coroutine.resume(co) pcall(coroutine.close, co) end"},
    {"__close at a block's end", "while true do pcall(function() do local x <close> = setmetatable({}, {__close = "
                                 "function() while true do end end}) end end) end"},
    {"metamethod the library calls",
     "while true do pcall(tostring, setmetatable({}, {__tostring = function() while true do end end})) end"},
    {"coroutines three deep", "while true do pcall(coroutine.wrap(function() coroutine.wrap(function() "
                              "coroutine.wrap(function() while true do end end)() end)() end)) end"},
    {"endless recursions", "local function f(n) return f(n + 1) + 1 end while true do pcall(f, 1) end"},
    // Library loops in C with nothing to allocate: nothing repeated, nils shifted under a length
    // that __len makes up, elements read through a host object's index handler.
    {"empty repetitions", "while true do local _ = string.rep('', math.maxinteger) .. string.rep('', 1 << 62, '') end"},
    {"shifts under a made-up length", "local t = setmetatable({}, {__len = function() return 1 << 40 end}) "
                                      "while true do table.insert(t, 1, 0) table.remove(t, 1) end"},
    {"move through a host object", "local img = quillmere.image(1, 1) while true do table.move(img, 1, 1 << 40, 1, {}) end"},
};

const std::string kTimeout = "Lo script ha superato il tempo massimo";
const std::string kMemory = "Lo script ha superato la memoria disponibile";

class ScriptHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (fs::path(FFolder.Path()) / "config").c_str(), 1);
        fs::create_directories(Scripts());
        fs::create_directories(Out());
    }
    std::string Scripts() const { return FFolder / "scripts"; }
    std::string Out() const { return FFolder / "out"; }
    TScriptInfo Script(const std::string& AId, const std::string& ACode) { return ReadScriptFile(Scripts(), AId, ACode); }
    // hero.quillmere (8 x 8, one red) in AFolder (the scratch folder when empty) with one
    // target of the script AId into its out/.
    void SaveHero(const std::string& AId, std::string AFolder = {})
    {
        if (AFolder.empty()) AFolder = FFolder.Path();
        TSpriteDocument document(TDocumentKind::Static, 8, 8);
        document.Palette().Add(0xFFFF0000u, "rosso");
        TExportTarget target = TExportTarget::Default(TExportKind::Script);
        target.Script = AId;
        target.Path = AFolder + "/out/hero.txt";
        TExportTargets targets;
        targets.Add(target);
        document.SetExportTargets(targets);
        SaveProjectFile(document, AFolder + "/hero.quillmere");
    }
    TChild Export(const std::string& AId)
    {
        SaveHero(AId);
        return RunCli(FFolder.Path(), {"export", "hero.quillmere", "--script-dir=" + Scripts(), "--lang=it"});
    }
    void ExpectWithinMemory(const TChild& AChild, uint64_t ABaseline)
    {
#ifndef QM_HOSTILE_SANITIZED
        EXPECT_LE(AChild.PeakBytes, ABaseline + TLuaRuntime::kMemoryLimit + 64 * kMiB)
            << AChild.PeakBytes / kMiB << " MiB, yardstick " << ABaseline / kMiB << " MiB";
#else
        (void)AChild;
        (void)ABaseline;
#endif
    }

    TTempFolder FFolder;
};

// At the top of a script the descriptor reading's 2000 ms hold against every way of catching
// the stop: run by the console program, the export ends with the limit's message.
TEST_F(ScriptHostile, TopLevelLoopsEndAtTheDescriptorLimitInTheConsoleProgram)
{
    // One folder per attack, all running at once: hero.quillmere, scripts/h.lua and out/.
    std::vector<std::string> folders;
    std::vector<std::map<std::string, std::string>> before;
    std::vector<TPending> pending;
    for (size_t i = 0; i < std::size(kTimeAttacks); ++i) {
        const std::string folder = FFolder / ("attack" + std::to_string(i));
        fs::create_directories(fs::path(folder) / "scripts");
        fs::create_directories(fs::path(folder) / "out");
        WriteFile(fs::path(folder) / "scripts" / "h.lua",
                  std::string(kTimeAttacks[i].Code) + "\nreturn { kind = 'exporter', export = function() end }");
        SaveHero("h", folder);
        folders.push_back(folder);
        before.push_back(Snapshot(folder));
        pending.push_back(StartCli(folder, {"export", "hero.quillmere", "--script-dir=" + folder + "/scripts", "--lang=it"}));
    }
    const auto ours = [](const auto& A) { return A.first.find("/.cli-") != std::string::npos; };
    for (size_t i = 0; i < pending.size(); ++i) {
        SCOPED_TRACE(kTimeAttacks[i].Name);
        const TChild child = Finish(pending[i]);
        ASSERT_TRUE(child.Finished) << "still running after " << kChildDeadlineSeconds << " s";
        EXPECT_EQ(child.Code, 1) << child.Message;
        EXPECT_NE(child.Message.find(kTimeout), std::string::npos) << child.Message;
        EXPECT_EQ(child.Message.find('\x01'), std::string::npos) << child.Message;
        EXPECT_LT(child.Seconds, 2.0 + 60.0);
        // Nothing in the folder changed but the program's own error and output files.
        auto after = Snapshot(folders[i]);
        std::erase_if(after, ours);
        std::erase_if(before[i], ours);
        EXPECT_EQ(after, before[i]);
    }
}

// Inside an exporter (the console program's runner, with its limit set low), a command (the
// command runner with the caller's limit) and an effect (2000 ms a call), the same attacks end
// in the limit's message.
TEST_F(ScriptHostile, LoopsInsideExportersCommandsAndEffectsEndAtTheirLimits)
{
    constexpr uint32_t kLimitMs = 300;
    struct TRun {
        const char* Attack;
        const char* Where;
        std::string Expected;
        TPending Pending;
    };
    std::vector<TRun> runs;
    const std::string scripts = Scripts();
    const std::string out = Out();
    for (size_t i = 0; i < std::size(kTimeAttacks); ++i) {
        const TTimeAttack& attack = kTimeAttacks[i];
        const std::string body = std::string("function(...) ") + attack.Code + " end";
        const std::string n = std::to_string(i);
        const TScriptInfo exporter = Script("ex" + n, "return { kind = 'exporter', export = " + body + " }");
        const TScriptInfo command = Script("cmd" + n, "return { kind = 'command', run = " + body + " }");
        const TScriptInfo effect = Script("fx" + n, "return { kind = 'effect', render = " + body + " }");
        ASSERT_EQ(exporter.Error, "");
        ASSERT_EQ(command.Error, "");
        ASSERT_EQ(effect.Error, "");

        const std::string limit = std::to_string(kLimitMs);
        runs.push_back({attack.Name, "exporter", "ex" + n + ": " + kTimeout,
                        StartJob({"exporter", scripts, "ex" + n, limit, out + "/hero" + n + ".txt"})});
        runs.push_back({attack.Name, "command", kTimeout, StartJob({"command", scripts, "cmd" + n, limit, "never", "8", "0"})});
        runs.push_back({attack.Name, "effect", "fx" + n + ": " + kTimeout, StartJob({"effect", scripts, "fx" + n})});
    }
    for (const TRun& run : runs) {
        SCOPED_TRACE(std::string(run.Attack) + " in the " + run.Where);
        const TChild child = Finish(run.Pending);
        ASSERT_TRUE(child.Finished) << "still running after " << kChildDeadlineSeconds << " s";
        EXPECT_EQ(child.Message, run.Expected);
    }
}

// An endless recursion fails with Lua's own stack overflow long before any limit, inside an
// exporter and a command (both given a limit of 30 s): the instruction hook costs the same
// however deep the stack. (The endless recursions among the attacks above run at the top and
// in effects too, whose limits of 2000 ms a loaded machine could reach first.)
TEST_F(ScriptHostile, EndlessRecursionsFailWithAStackOverflowBeforeAnyLimit)
{
    constexpr uint32_t kLimitMs = 30000;
    const std::string body = "function(...) local function f(n) return f(n + 1) + 1 end f(1) end";
    const std::string scripts = Scripts();
    const std::string out = Out();
    const TScriptInfo exporter = Script("ex", "return { kind = 'exporter', export = " + body + " }");
    const TScriptInfo command = Script("cmd", "return { kind = 'command', run = " + body + " }");
    ASSERT_EQ(exporter.Error, "");
    ASSERT_EQ(command.Error, "");
    const std::string limit = std::to_string(kLimitMs);
    const std::vector<std::pair<std::string, TPending>> runs = {
        {"exporter", StartJob({"exporter", scripts, "ex", limit, out + "/hero.txt"})},
        {"command", StartJob({"command", scripts, "cmd", limit, "never", "8", "0"})},
    };
    for (const auto& [where, pending] : runs) {
        SCOPED_TRACE(where);
        const TChild child = Finish(pending);
        ASSERT_TRUE(child.Finished) << "still running after " << kChildDeadlineSeconds << " s";
        EXPECT_NE(child.Message.find(", riga 1: stack overflow"), std::string::npos) << child.Message;
    }
}

// Closing handlers that each close the coroutine made before them nest without a limit of Lua
// 5.4.4's own until the C stack runs out, which crashed the process: the nesting fails with Lua's
// "C stack overflow" at the top of a script (the console's export then fails and leaves no
// staging folder behind), in an exporter, a command and an effect. The exporter and the command
// run on the usual 8 MiB stack, 12,000 levels deep (more than twice what it holds), with a limit
// of 30 s that the nesting cannot reach first. The effect and the top of a script have a limit
// of 2 s of their own, which a loaded machine could reach while the levels are made: they run on
// a 2 MiB stack (the guard keeps the same reserve there), 3,000 levels deep (again more than
// twice what it holds), so that the guard is reached after a quarter of the work.
TEST_F(ScriptHostile, DeeplyNestedClosingsFailWithACStackOverflow)
{
    constexpr int kSmallerStackKib = 2048;
    const std::string body = "function(...) " + NestedClosings(12000) + " end";
    const std::string scripts = Scripts();
    const std::string out = Out();
    ASSERT_EQ(Script("ex", "return { kind = 'exporter', export = " + body + " }").Error, "");
    ASSERT_EQ(Script("cmd", "return { kind = 'command', run = " + body + " }").Error, "");
    ASSERT_EQ(Script("fx", "return { kind = 'effect', render = function(...) " + NestedClosings(3000) + " end }").Error, "");
    // The effect runs once the two long runs are over, so that its own limit measures its work
    // and not theirs as well (under the address sanitizer the three together outlast it).
    const auto expectOverflow = [](const std::string& AWhere, const TPending& APending) {
        SCOPED_TRACE(AWhere);
        const TChild child = Finish(APending);
        ASSERT_TRUE(child.Finished) << "still running after " << kChildDeadlineSeconds << " s";
        EXPECT_NE(child.Message.find("C stack overflow"), std::string::npos) << child.Message;
    };
    const std::vector<std::pair<std::string, TPending>> runs = {
        {"exporter", StartJob({"exporter", scripts, "ex", "30000", out + "/hero.txt"})},
        {"command", StartJob({"command", scripts, "cmd", "30000", "never", "8", "0"})},
    };
    for (const auto& [where, pending] : runs) expectOverflow(where, pending);
    expectOverflow("effect", StartJob({"effect", scripts, "fx"}, kSmallerStackKib));
    const std::string folder = FFolder / "top";
    fs::create_directories(fs::path(folder) / "scripts");
    fs::create_directories(fs::path(folder) / "out");
    WriteFile(fs::path(folder) / "scripts" / "h.lua",
              NestedClosings(3000) + "\nreturn { kind = 'exporter', export = function() end }");
    SaveHero("h", folder);
    const auto before = Snapshot(folder);
    const TChild child = Finish(
        StartCli(folder, {"export", "hero.quillmere", "--script-dir=" + folder + "/scripts", "--lang=it"}, kSmallerStackKib));
    ASSERT_TRUE(child.Finished);
    EXPECT_EQ(child.Code, 1) << child.Message;
    EXPECT_NE(child.Message.find("C stack overflow"), std::string::npos) << child.Message;
    auto after = Snapshot(folder);
    std::erase_if(after, [](const auto& A) { return A.first.find("/.cli-") != std::string::npos; });
    EXPECT_EQ(after, before);
}

// A loop over a library call that runs long in C and few instructions around it hears the
// limit after a few calls, not after the hook's count of instructions (1000, here more than 100
// turns of the loop): the limit is checked while the call runs, or once it returns. So it does
// wherever Lua runs the loop: at the top, in coroutines (three deep too), in closing handlers
// (those coroutine.close runs on the coroutine it closes, at a block's end, on an error), in a
// message handler and in a metamethod that the library calls.
TEST_F(ScriptHostile, LoopsOverSlowLibraryCallsHearTheLimitWithinAFewCalls)
{
    const struct {
        const char* Name;
        const char* Setup;
        const char* Call;
    } loops[] = {
        {"comparison", "local s = ('x'):rep(1 << 24) a, b = s .. 'a', s .. 'b'", "local _ = a < b"},
        {"sort", "t = {} for i = 1, 300000 do t[i] = (i * 7919) % 300007 end", "table.sort(t)"},
        {"sort of texts", "t = {} for i = 1, 100000 do t[i] = tostring((i * 7919) % 100003) end", "table.sort(t)"},
        {"move", "t = {}", "table.move(t, 1, 1 << 22, 2)"},
        {"utf8", "s = ('\\u{E9}'):rep(1 << 23)", "utf8.len(s)"},
        {"concatenation", "t = {} for i = 1, 1 << 20 do t[i] = 'ab' end", "table.concat(t)"},
    };
    // Where the loop runs: "@" stands for it.
    const struct {
        const char* Name;
        const char* Code;
    } places[] = {
        {"at the top", "@"},
        {"in a coroutine", "coroutine.wrap(function() @ end)()"},
        {"three coroutines deep",
         "coroutine.wrap(function() coroutine.wrap(function() coroutine.wrap(function() @ end)() end)() end)()"},
        {"in a closing handler that coroutine.close runs",
         "local co = coroutine.create(function() local x <close> = setmetatable({}, {__close = function() @ end}) "
         "coroutine.yield() end) coroutine.resume(co) coroutine.close(co)"},
        {"in a closing handler at a block's end", "do local x <close> = setmetatable({}, {__close = function() @ end}) end"},
        {"in a closing handler on an error",
         "pcall(function() local x <close> = setmetatable({}, {__close = function() @ end}) error('x') end)"},
        {"in a message handler", "xpcall(error, function() @ end)"},
        {"in a metamethod the library calls", "tostring(setmetatable({}, {__tostring = function() @ end}))"},
        {"in a closing handler 300 closings deep",
         "local last for i = 1, 300 do local previous = last local co = coroutine.create(function() "
         "local x <close> = setmetatable({}, {__close = function() if previous then coroutine.close(previous) else @ end "
         "end}) coroutine.yield() end) coroutine.resume(co) last = co end coroutine.close(last)"},
    };
    for (const auto& loop : loops)
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(loop.Name) + " " + place.Name);
            TLuaRuntime runtime;
            runtime.Run(std::string(loop.Setup) + " n = 0", "setup.lua", 0);
            runtime.SetTimeoutMs(1);
            std::string code = place.Code;
            code.replace(code.find('@'), 1, std::string("while true do n = n + 1 ") + loop.Call + " end");
            EXPECT_EQ(ErrorOf([&] { runtime.Run(code, "loop.lua", 0); }), kTimeout);
            runtime.SetTimeoutMs(0);
            EXPECT_LT(std::stoi(runtime.Evaluate("return n")), 60);
        }
}

// The watchdog arms the hook of the coroutine that runs, however many are entered below it
// (closing handlers that close other coroutines nest thousands deep): the innermost of 1000.
TEST_F(ScriptHostile, TheWatchdogArmsTheRunningCoroutineAtAnyDepth)
{
    const TLuaApi& lua = LuaApi;
    TLuaRuntime runtime;
    runtime.Run("coroutines = {} for i = 1, 1000 do coroutines[i] = coroutine.create(function() end) end", "setup.lua", 0);
    lua_State* state = runtime.State();
    TLuaRunLimits& limits = TLuaRunLimits::Of(state);
    std::vector<lua_State*> threads;
    lua.lua_getglobal(state, "coroutines");
    for (int i = 1; i <= 1000; ++i) {
        lua.lua_rawgeti(state, -1, i);
        threads.push_back(lua.lua_tothread(state, -1));
        lua.lua_settop(state, -2);
    }
    const TLuaRunLimits::TWatchScope watch(limits);
    for (lua_State* thread : threads) limits.EnterThread(thread);
    ASSERT_NE(lua.lua_gethookcount(threads.back()), 1);
    limits.ArmHookFromSignal();
    EXPECT_EQ(lua.lua_gethookcount(threads.back()), 1);
    for (auto it = threads.rbegin(); it != threads.rend(); ++it) limits.LeaveThread(*it);
    lua.lua_settop(state, -2);
}

// One library call that runs long in C hears the limit while it runs, not only once it has
// returned: as the script's last call (a tail call) nothing of the script runs after it, where
// the hook could hear the limit instead.
TEST_F(ScriptHostile, SingleLongLibraryCallsHearTheStopWhileTheyRun)
{
    const struct {
        const char* Name;
        const char* Setup;
        const char* Call;
    } calls[] = {
        {"load", "s = ('x = 1\\n'):rep(1 << 22)", "load(s)"},
        {"upper", "s = ('abcdefgh'):rep(1 << 23)", "s:upper()"},
        {"lower", "s = ('ABCDEFGH'):rep(1 << 23)", "s:lower()"},
        {"reverse", "s = ('abcdefgh'):rep(1 << 23)", "s:reverse()"},
        {"quoting", "s = ('a\\0'):rep(1 << 24)", "string.format('%q', s)"},
        {"date", "s = ('%c'):rep(1 << 20)", "os.date(s)"},
        {"collection", "t = {} for i = 1, 1 << 20 do t[i] = {} end", "collectgarbage()"},
        {"collection in the generational mode", "t = {} for i = 1, 1 << 20 do t[i] = {} end collectgarbage('generational')",
         "collectgarbage()"},
        {"long collection step", "t = {} for i = 1, 1 << 20 do t[i] = {} end", "collectgarbage('step', 1 << 30)"},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.Name);
        TLuaRuntime runtime;
        runtime.Run(std::string(call.Setup) + " collectgarbage()", "setup.lua", 0);
        runtime.SetTimeoutMs(1);
        EXPECT_EQ(ErrorOf([&] { runtime.Run(std::string("return ") + call.Call, "call.lua", 0); }), kTimeout);
    }
    // So does a long text an exporter writes to its output folder, and no file is left.
    {
        TLuaRuntime runtime;
        InstallScriptApi(runtime);
        TScriptOutput output(Out(), "");
        runtime.Run("s = ('x'):rep(1 << 26) return _G", "setup.lua", 1);
        PushOutput(runtime, output);
        runtime.SetField("out");
        runtime.Pop(1);
        runtime.SetTimeoutMs(1);
        EXPECT_EQ(ErrorOf([&] { runtime.Run("return out:text('big.txt', s)", "call.lua", 0); }), kTimeout);
        EXPECT_TRUE(fs::is_empty(Out()));
    }
    // A script or a module of many MiB hears a stop while it is compiled, before any of it
    // runs: the progress handler, called at most every 50 ms, is called again while the text is
    // compiled and asks for the stop then.
    std::string code = "if false then\n";
    for (int32_t i = 0; i < (1 << 22); ++i) code += "x = 1\n";
    code += "end\n";
    WriteFile(fs::path(Scripts()) / "long.lua", code);
    for (const bool required : {false, true}) {
        SCOPED_TRACE(required ? "module" : "script");
        TLuaRuntime runtime;
        InstallScriptApi(runtime);
        runtime.SetScriptFolder(Scripts());
        int32_t reports = 0;
        runtime.SetOnProgress([&](TLuaRuntime&, bool& AStop) { AStop = ++reports == 2; });
        EXPECT_EQ(ErrorOf([&] { runtime.Run(required ? "require('long')" : code, "long.lua", 0); }), "Script interrotto");
    }
    // Shifting a long table stops half done: the end is still in place after a removal at the
    // front, the front after an insertion there.
    TLuaRuntime runtime;
    runtime.Run("t = {} for i = 1, (1 << 23) - 1 do t[i] = i end", "setup.lua", 0);
    runtime.SetTimeoutMs(1);
    EXPECT_EQ(ErrorOf([&] { runtime.Run("table.remove(t, 1)", "remove.lua", 0); }), kTimeout);
    runtime.SetTimeoutMs(0);
    EXPECT_EQ(runtime.Evaluate("return t[(1 << 23) - 1]"), std::to_string((1 << 23) - 1));
    runtime.SetTimeoutMs(1);
    EXPECT_EQ(ErrorOf([&] { runtime.Run("table.insert(t, 1, 0)", "insert.lua", 0); }), kTimeout);
    runtime.SetTimeoutMs(0);
    EXPECT_NE(runtime.Evaluate("return t[1]"), "0");
}

// t: a table whose length __len makes up (ALength), with the element metamethods AElements.
#define QM_MADE_UP(ALength, AElements) \
    "t = setmetatable({}, {__len = function() return " ALength " end" AElements "}) "
// top: a chain of 1990 tables in front of ABase, whose every element read and write walks the
// chain in C.
#define QM_CHAIN(ABase) \
    "top = " ABase " for d = 1, 1990 do top = setmetatable({}, {__index = top, __newindex = top}) end "
#define QM_C_ELEMENTS ", __index = rawlen, __newindex = rawequal"
#define QM_LUA_ELEMENTS ", __index = function() end, __newindex = function() end"

// Every loop inside one library call that a script drives hears Stop while it runs, however
// long the script makes it: each call is the script's last (nothing of the script runs after
// it), after a setup without a limit, in a child of its own, and the stop is asked as the
// window's Stop asks it, at the second progress report (the third, where the call's own
// preparation may make one), which only a look at the limits while the call runs makes (a stop
// heard only once the call ends, or never, does not count). Where the
// loop reads, writes or compares through functions, they are C functions of the library (which
// run no instruction the hook counts) or Lua functions, or chains of index tables (which a read
// walks in C); lengths are made up by __len, negative ones too. The memory cap and the time of a
// setup bound what a script can make. Calls that end without calling a function of the library
// (the output object's writes and reads, which are also too short for reports) are run under a
// limit of 10 ms instead: each is long enough to pass it several times, and a write that does
// not hear it leaves its file.
TEST_F(ScriptHostile, EveryLibraryLoopHearsStopWhileItRuns)
{
    const std::string kStopped = "Script interrotto";
    const struct {
        const char* Name;
        const char* Setup;
        const char* Call;
        bool Limit = false;
        // The report that asks for the stop.
        int Reports = 2;
    } calls[] = {
        // The table library's loops over elements and lengths.
        {"insert under a negative length", QM_MADE_UP("-2", ""), "table.insert(t, math.mininteger + 1, 0)"},
        {"insert under a negative length, C functions", QM_MADE_UP("-2", QM_C_ELEMENTS),
         "table.insert(t, math.mininteger + 1, 0)"},
        {"insert under a negative length, Lua functions", QM_MADE_UP("-2", QM_LUA_ELEMENTS),
         "table.insert(t, math.mininteger + 1, 0)"},
        {"remove under a negative length", QM_MADE_UP("-2", ""), "table.remove(t, math.mininteger)"},
        {"remove under a negative length, C functions", QM_MADE_UP("-2", QM_C_ELEMENTS), "table.remove(t, math.mininteger)"},
        {"remove under a negative length, Lua functions", QM_MADE_UP("-2", QM_LUA_ELEMENTS),
         "table.remove(t, math.mininteger)"},
        {"insert through a chain", "local base = {} for i = 1, 60000 do base[i] = i end " QM_CHAIN("base")
         QM_MADE_UP("60000", ", __index = top, __newindex = top"), "table.insert(t, 1, 0)"},
        {"remove through a chain", "local base = {} for i = 1, 60000 do base[i] = i end " QM_CHAIN("base")
         QM_MADE_UP("60000", ", __index = top, __newindex = top"), "table.remove(t, 1)"},
        {"move through a chain", QM_CHAIN("{}"), "table.move(top, 1, 60000, 2)"},
        {"move, C functions", "t = setmetatable({}, {__index = rawlen, __newindex = rawequal})", "table.move(t, 1, 1 << 40, 2)"},
        {"move into C functions", "t = setmetatable({}, {__newindex = rawequal})", "table.move({}, 1, 1 << 40, 1, t)"},
        {"move, Lua functions", "t = setmetatable({}, {__index = function() end, __newindex = function() end})",
         "table.move(t, 1, 1 << 40, 2)"},
        {"move between tables equal by __eq", "local mt = {__eq = function() return true end} "
         "a, b = setmetatable({}, mt), setmetatable({}, mt)", "table.move(a, 1, 1 << 40, 2, b)"},
        {"concat, C function", QM_MADE_UP("1 << 40", ", __index = rawlen"), "table.concat(t)"},
        {"concat, Lua function", QM_MADE_UP("1 << 40", ", __index = function() return 'x' end"), "table.concat(t)"},
        {"concat through a chain", "local base = {} for i = 1, 200000 do base[i] = 'ab' end " QM_CHAIN("base")
         QM_MADE_UP("200000", ", __index = top"), "table.concat(t)"},
        {"concat of numbers", "t = {} for i = 1, 1 << 22 do t[i] = i + 0.5 end", "table.concat(t)"},
        {"unpack through a chain", "local base = {} for i = 1, 400000 do base[i] = i end " QM_CHAIN("base"),
         "table.unpack(top, 1, 400000)"},
        {"unpack, Lua function", QM_MADE_UP("400000", ", __index = function(_, i) for _ = 1, 100 do end return i end"),
         "table.unpack(t)"},
        {"sort, C functions", QM_MADE_UP("(1 << 31) - 2", QM_C_ELEMENTS), "table.sort(t)"},
        {"sort, C functions and a C order", QM_MADE_UP("(1 << 31) - 2", QM_C_ELEMENTS), "table.sort(t, math.ult)"},
        {"sort, C functions and a Lua order", QM_MADE_UP("(1 << 31) - 2", QM_C_ELEMENTS),
         "table.sort(t, function() return false end)"},
        {"sort, a C order", "t = {} for i = 1, 1 << 21 do t[i] = i end", "table.sort(t, rawequal)"},
        {"sort through a chain", "local base = {} for i = 1, 100000 do base[i] = (i * 7919) % 100003 end "
         QM_CHAIN("base") QM_MADE_UP("100000", ", __index = top, __newindex = top"), "table.sort(t)"},
        {"sort of numbers with a NaN", "t = {} for i = 1, 1 << 21 do t[i] = (i * 7919) % 2097143 end t[7] = 0/0",
         "table.sort(t)"},
        // Formats and texts that the library walks in one step.
        {"format of a long format", "f = ('x'):rep(1 << 26)", "string.format(f)"},
        {"format quoting a long text", "s = ('ab\\0'):rep(1 << 24)", "string.format('<%q>', s)"},
        // More arguments than a third of what Lua's stack holds. Written in one step, the
        // format would be heard twice at most: once its arguments are ready (the limits are
        // looked at as the library's function is called, a report when unpacking them took
        // long) and once it is done (the library closes its buffer with a call).
        {"format of many arguments", "t = {} for i = 1, 900000 do t[i] = 0.5 end f = ('%.40f'):rep(900000)",
         "string.format(f, table.unpack(t))", false, 3},
        {"date of a long format in UTC", "f = '!' .. ('%c!*t'):rep(1 << 20)", "os.date(f)"},
        {"pack of a long format", "f = (' '):rep(100 << 20)", "string.pack(f)"},
        // These build no text: nothing of the library calls a function once they are done, and
        // the limit is heard only while they run.
        {"packsize of a long format", "f = (' '):rep(100 << 20)", "string.packsize(f)", true},
        {"unpack of a long format", "f = (' '):rep(100 << 20)", "string.unpack(f, '')", true},
        {"tonumber of a long text in a base", "s = ('1'):rep(120 << 20)", "tonumber(s, 10)", true},
        // A reader of load that hands over a long text at once, and one that is a C function.
        {"load of a long piece", "s = ('x = 1\\n'):rep(1 << 23)", "load(function() local r = s s = nil return r end)"},
        {"load from a C reader", "", "load(os.time)"},
        // The dump of a function of two million constants, written a piece for each. It takes
        // little more than a report's interval on a fast machine (a larger function passes the
        // script's memory): the stop is asked at the first report.
        {"dump of a long function",
         "local p = {} for i = 1, 1 << 21 do p[i] = i + 0.5 end local s = table.concat(p, ',') p = nil collectgarbage() "
         "f = assert(load('return {' .. s .. '}'))",
         "string.dump(f)", false, 1},
        // A printed line of a hundred texts of 1 MiB, made in the host: it builds no text of Lua.
        {"print of many long texts", "s = ('x'):rep(1 << 20) t = {} for i = 1, 100 do t[i] = s end", "print(table.unpack(t))",
         true},
        // An exporter's files.
        // Components of four values at random: level 9 finds many short matches and takes
        // seconds for a picture whose file is written in one slice.
        {"out:png", "img = quillmere.image(1024, 1024) local x = 1 for y = 0, 1023 do for i = 0, 1023 do "
                    "x = (x * 1103515245 + 12345) % 2147483648 "
                    "img:set(i, y, (x >> 8 & 3) * 85, (x >> 10 & 3) * 85, (x >> 12 & 3) * 85, (x >> 14 & 3) * 85) "
                    "end end", "out:png('big.png', img)"},
        {"out:bytes", "s = ('x'):rep(1 << 26)", "out:bytes('big.bin', s)", true},
        {"out:readText", "out:text('big.txt', ('x'):rep(60 << 20))", "out:readText('big.txt')", true},
    };
    // A few at a time: each may hold a few hundred MiB.
#ifdef QM_HOSTILE_SANITIZED
    constexpr size_t kAtOnce = 2;
#else
    constexpr size_t kAtOnce = 4;
#endif
    const auto folderOf = [&](size_t AIndex) { return FFolder / ("call" + std::to_string(AIndex)); };
    std::vector<TPending> pending;
    for (size_t started = 0, finished = 0; finished < std::size(calls); ++finished) {
        for (; started < std::size(calls) && started < finished + kAtOnce; ++started) {
            const auto& call = calls[started];
            fs::create_directories(folderOf(started));
            pending.push_back(call.Limit ? StartJob({"call", "10", folderOf(started), call.Setup, call.Call})
                                         : StartJob({"stop", folderOf(started), call.Setup, call.Call,
                                                     std::to_string(call.Reports)}));
        }
        SCOPED_TRACE(calls[finished].Name);
        // Every child is awaited, also after a failure: none is left running.
        const TChild child = Finish(pending[finished]);
        EXPECT_TRUE(child.Finished) << "still running after " << kChildDeadlineSeconds << " s";
        EXPECT_EQ(child.Message, calls[finished].Limit ? kTimeout : kStopped);
    }
    // No file of a stopped write is left.
    for (size_t i = 0; i < std::size(calls); ++i) {
        EXPECT_FALSE(fs::exists(folderOf(i) + "/big.bin")) << calls[i].Name;
        EXPECT_FALSE(fs::exists(folderOf(i) + "/big.png")) << calls[i].Name;
    }
}

// A step of the collector (one a script asks for, or one Lua takes as a script allocates) does
// a bounded part of a cycle, whatever step size the script sets: a size of 2^40 bytes, or one
// out of a byte's range, would make every step a whole cycle, which on a large heap runs for
// hundreds of milliseconds where nothing can stop it. On a heap of a million tables one basic
// step does not end the cycle it begins.
TEST_F(ScriptHostile, CollectorStepsStayShortWhateverStepSizeAScriptSets)
{
    for (const char* size : {"40", "-1", "'40'", "255"}) {
        SCOPED_TRACE(size);
        TLuaRuntime runtime;
        runtime.SetTimeoutMs(30000);
        runtime.Run("t = {} for i = 1, 1 << 20 do t[i] = {} end collectgarbage()", "setup.lua", 0);
        EXPECT_EQ(runtime.Evaluate(std::string("collectgarbage('incremental', 0, 0, ") + size +
                                   ") return collectgarbage('step', 0)"),
                  "false");
    }
}

// A stop asked through the progress handler cannot be caught either, and a handler that asks
// for it during one long host call is heard inside that call.
TEST_F(ScriptHostile, StopsAreHeardInsideLongHostCallsAndCannotBeCaught)
{
    const TScriptInfo command = Script("cmd", "return { kind = 'command', run = function(doc) "
                                              "local big = '[' .. ('0,'):rep(2000000) .. '0]' "
                                              "while true do pcall(quillmere.json.decode, big) end end }");
    ASSERT_EQ(command.Error, "");
    // Stops only when asked from inside a native call: a stop seen only between calls would
    // leave the run to its 60 s limit.
    const TChild child = RunJob({"command", Scripts(), "cmd", "60000", "in-host-call", "8", "0"});
    ASSERT_TRUE(child.Finished);
    EXPECT_EQ(child.Message, "Script interrotto");
}

// One long encoding hears a stop while it runs: the progress handler, which asks for the stop
// only from inside a host call, is called inside it, not only once it has returned. The
// elements of an array of numbers, and the keys of an object whose order lists many keys it no
// longer holds.
TEST_F(ScriptHostile, LongJsonEncodingsHearTheStopWhileTheyRun)
{
    const struct {
        const char* Name;
        const char* Setup;
    } values[] = {
        {"array", "t = quillmere.json.array() for i = 1, 4000000 do t[i] = i end"},
        {"object", "t = quillmere.json.object() for i = 1, 20000 do t['k' .. i] = true end "
                   "for i = 1, 20000 do t['k' .. i] = nil end"},
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value.Name);
        TLuaRuntime runtime;
        InstallScriptApi(runtime);
        runtime.Run(value.Setup, "setup.lua", 0);
        runtime.SetOnProgress([](TLuaRuntime&, bool& AStop) { AStop = TLuaRuntime::Active() != nullptr; });
        EXPECT_EQ(ErrorOf([&] { runtime.Run("quillmere.json.encode(t)", "encode.lua", 0); }), "Script interrotto");
    }
}

// A stop asked while one pattern search runs for ever is heard inside that search.
TEST_F(ScriptHostile, StopsAreHeardInsideAPatternSearch)
{
    const TScriptInfo command = Script("cmd", "return { kind = 'command', run = function(doc) "
                                              "pcall(string.find, ('a'):rep(20000), '.-.-.-b') "
                                              "while true do end end }");
    ASSERT_EQ(command.Error, "");
    const TChild child = RunJob({"command", Scripts(), "cmd", "60000", "always", "8", "0"});
    ASSERT_TRUE(child.Finished);
    EXPECT_EQ(child.Message, "Script interrotto");
    EXPECT_LT(child.Seconds, 30.0);
}

// Memory the host holds for a script counts against its cap: the run fails with the cap's
// message, never the process, and the process's peak stays within the cap plus 64 MiB.
TEST_F(ScriptHostile, HostMemoryCountsAgainstTheCap)
{
    const struct {
        const char* Name;
        const char* Code;
    } attacks[] = {
        {"lua heap", "local t = {} while true do t[#t + 1] = ('x'):rep(1000000) .. #t end"},
        {"images", "local t = {} while true do t[#t + 1] = quillmere.image(4096, 4096) end"},
        {"image copies", "local a = quillmere.image(4096, 4096) local t = {} while true do t[#t + 1] = a:clone() end"},
        {"decoded json",
         "local s = '[' .. ('[],'):rep(4000000) .. '0]' local t = {} while true do t[#t + 1] = quillmere.json.decode(s) end"},
        {"encoded json", "local a = {} for i = 1, 2000000 do a[i] = 'abcdefgh' end local t = {} "
                         "while true do t[#t + 1] = quillmere.json.encode(a, 1) end"},
        {"printed lines", "local s = ('x'):rep(10000000) while true do print(s) end"},
        {"one printed line of many texts",
         "local s = ('x'):rep(10000000) local t = {} for i = 1, 40 do t[i] = s end print(table.unpack(t))"},
        {"cels", "while true do doc:addFrame() end"},
        {"composed frames", "local t = {} while true do t[#t + 1] = doc:compose(1, {scale = 4}) end"},
        {"packed sheets", "local t = {} while true do t[#t + 1] = doc:packSheet({scale = 2}) end"},
    };
    const uint64_t baseline = JobBaseline();
    for (const auto& attack : attacks) {
        SCOPED_TRACE(attack.Name);
        const TScriptInfo command =
            Script("cmd", std::string("return { kind = 'command', run = function(doc) ") + attack.Code + " end }");
        ASSERT_EQ(command.Error, "");
        // Whatever gives way, the child must not take the machine with it (the sanitizers
        // reserve far more address space than they use: no limit there).
#ifndef QM_HOSTILE_SANITIZED
        const std::string addressSpaceMiB = "4096";
#else
        const std::string addressSpaceMiB = "0";
#endif
        const TChild child = RunJob({"command", Scripts(), "cmd", "0", "never", "1024", addressSpaceMiB});
        ASSERT_TRUE(child.Finished);
        EXPECT_EQ(child.Message, kMemory);
        ExpectWithinMemory(child, baseline);
    }
}

// The same through the console program: an exporter that hoards images ends with the cap's
// message and the program's peak stays under the cap plus 64 MiB over an export that does not.
TEST_F(ScriptHostile, TheConsoleProgramSurvivesAnExporterThatHoardsMemory)
{
    WriteFile(fs::path(Scripts()) / "calm.lua", "return { kind = 'exporter', export = function() end }");
    const TChild calm = Export("calm");
    ASSERT_TRUE(calm.Finished);
    ASSERT_EQ(calm.Code, 0) << calm.Message;
    WriteFile(fs::path(Scripts()) / "hoard.lua",
              "return { kind = 'exporter', export = function() local t = {} "
              "while true do t[#t + 1] = quillmere.image(4096, 4096) end end }");
    const TChild hoard = Export("hoard");
    ASSERT_TRUE(hoard.Finished);
    EXPECT_EQ(hoard.Code, 1);
    EXPECT_NE(hoard.Message.find(kMemory), std::string::npos) << hoard.Message;
    ExpectWithinMemory(hoard, calm.PeakBytes);
}

// Script output reads and writes only regular files: a named pipe in the destination neither
// blocks the run nor is replaced.
TEST_F(ScriptHostile, OutputRefusesPipesInsteadOfBlocking)
{
    ASSERT_EQ(::mkfifo((fs::path(Out()) / "pipe").c_str(), 0600), 0);
    WriteFile(fs::path(Scripts()) / "reader.lua",
              "return { kind = 'exporter', export = function(doc, out) print(out:readText('pipe')) end }");
    TChild child = Export("reader");
    ASSERT_TRUE(child.Finished) << "blocked on the pipe";
    EXPECT_EQ(child.Code, 1);
    EXPECT_NE(child.Message.find("«pipe» non è un file normale"), std::string::npos) << child.Message;
    WriteFile(fs::path(Scripts()) / "writer.lua",
              "return { kind = 'exporter', export = function(doc, out) out:text('pipe', 'x') end }");
    child = Export("writer");
    ASSERT_TRUE(child.Finished);
    EXPECT_EQ(child.Code, 1);
    EXPECT_NE(child.Message.find("«pipe» non è un file normale"), std::string::npos) << child.Message;
    EXPECT_TRUE(fs::is_fifo(fs::path(Out()) / "pipe"));
}

// Host calls refuse NaN, infinities and values out of range with a message.
TEST_F(ScriptHostile, HostCallsRefuseNonFiniteAndOutOfRangeValues)
{
    const struct {
        const char* Code;
        const char* Message;
    } cases[] = {
        {"quillmere.image(4, 6, 'indexed'):rotated(0/0)", "Angolo di rotazione non valido"},
        {"quillmere.image(4, 6, 'indexed'):rotated(1/0)", "Angolo di rotazione non valido"},
        {"quillmere.image(4, 6, 'indexed'):rotated(-math.huge)", "Angolo di rotazione non valido"},
        {"quillmere.image(0/0, 6)", "argomento 1: atteso integer, trovato number"},
        {"quillmere.image(1/0, 6)", "argomento 1: atteso integer, trovato number"},
        {"quillmere.image(16385, 1)", "Dimensioni dell'immagine non valide: 16385 × 1"},
        {"quillmere.image(4, 4):scaled(0/0)", "argomento 2: atteso integer, trovato number"},
        {"quillmere.image(4, 4):scaled(5000)", "Fattore di scala non valido: 5000"},
        {"quillmere.image(4, 4):sub(0, 0, 1/0, 1)", "argomento 4: atteso integer, trovato number"},
        {"quillmere.image(4, 4):get(0/0, 0)", "argomento 2: atteso integer, trovato number"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.Code);
        TLuaRuntime runtime;
        InstallScriptApi(runtime);
        const std::string error = ErrorOf([&] { runtime.Run(item.Code, "t.lua", 0); });
        EXPECT_EQ(error, std::string("t.lua, riga 1: ") + item.Message);
    }
    // A descriptor's numeric setting that is not finite is refused like any other wrong value.
    const TScriptInfo info = Script("p", "return { kind = 'command', run = print, "
                                         "params = {{ id = 'a', kind = 'integer', max = 0/0 }} }");
    EXPECT_EQ(info.Error, "campo «max»: atteso un numero");
}

// Messages stay readable: a module that requires itself says so once, and names with control
// characters or NUL are shown escaped, internal markers never.
TEST_F(ScriptHostile, MessagesStayReadable)
{
    WriteFile(fs::path(Scripts()) / "selfish.lua", "return require('selfish')");
    WriteFile(fs::path(Scripts()) / "ping.lua", "return require('pong')");
    WriteFile(fs::path(Scripts()) / "pong.lua", "return require('ping')");
    TLuaRuntime runtime;
    InstallScriptApi(runtime);
    runtime.SetScriptFolder(Scripts());
    EXPECT_EQ(ErrorOf([&] { runtime.Run("require('selfish')", "main.lua", 0); }),
              "selfish.lua, riga 1: Il modulo selfish richiede se stesso");
    EXPECT_EQ(ErrorOf([&] { runtime.Run("require('ping')", "main.lua", 0); }),
              "pong.lua, riga 1: Il modulo ping richiede se stesso");
    EXPECT_EQ(ErrorOf([&] { runtime.Run("error('\\1quillmere-stop')", "main.lua", 0); }),
              "main.lua, riga 1: \\x01quillmere-stop");
    EXPECT_EQ(ErrorOf([&] { runtime.Run("error('a\\0b\\27[31m')", "main.lua", 0); }),
              "main.lua, riga 1: a\\x00b\\x1B[31m");
    EXPECT_EQ(ErrorOf([&] { runtime.Run("require('a\\1')", "main.lua", 0); }),
              "main.lua, riga 1: Nome di modulo non valido: a\\x01");
    // A caught memory failure reads as one.
    EXPECT_EQ(runtime.Evaluate("local ok, e = pcall(function() return quillmere.image(16384, 4096) end) "
                               "return tostring(e)"),
              "evaluate:1: " + kMemory);
}

// The faults of Lua 5.4.4 that later releases mended and a script can reach, each as this
// program meets it (the nesting of coroutine.close has its own test above): an error or a wrong
// result at worst, never a fault of memory.
TEST_F(ScriptHostile, FaultsOfTheLuaReleaseStayHarmless)
{
    const struct {
        const char* Name;
        const char* Code;
        const char* Expected;  // a part of the answer
    } faults[] = {
        // Mended in the system's library; it was a write past the parser's buffer.
        {"_ENV declared <const>",
         "local function f() local _ENV <const> = 11 X = 'hi' end return select(2, pcall(f))", "number"},
        {"constants in bitwise operations",
         "local k <const> = 3 local x = 5 return table.concat({k | x, x | k, k ~ x, 0xF0 & (x + 1), (x + 1) >> k, k << (x - 4)}, ',')",
         "7,7,6,0,0,6"},
        // Mended in the system's library: the error handler of an overflowing stack overflowed.
        {"C stack overflow while an error is handled",
         "local function loop() assert(pcall(loop)) end return tostring(select(2, xpcall(loop, loop)))",
         "error in error handling"},
        // A closing handler run late or not at all: no fault of memory.
        {"break out of a loop with a closing value",
         "local o = setmetatable({}, {__close = function() end}) "
         "for k, v in next, {}, nil, o do local function f() return k end break end return 'done'",
         "done"},
        // A stray continuation byte is passed over (later releases refuse it): no fault of memory.
        {"continuation bytes in utf8.codes",
         "local r = {} for p, c in utf8.codes('a\\x80b') do r[#r + 1] = p .. ':' .. c end return table.concat(r, ',')",
         "1:97,3:98"},
        // Binary chunks never load: the sandbox's load reads text only.
        {"corrupted binary chunk", "return select(2, load(string.dump(function() end)))", "binary chunk"},
        // The collector's target after a full collection of the generational mode: a run's
        // collector never enters that mode, though it answers as if it did.
        {"full collections in the generational mode",
         "collectgarbage('generational') for i = 1, 20 do local t = {} for j = 1, 20000 do t[j] = {} end collectgarbage() end "
         "return collectgarbage('incremental')", "generational"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.Name);
        TLuaRuntime runtime;
        runtime.SetTimeoutMs(10000);
        std::string answer;
        const std::string error = ErrorOf([&] { answer = runtime.Evaluate(fault.Code); });
        EXPECT_NE((answer + error).find(fault.Expected), std::string::npos) << answer << error;
    }
}

// The Lua library is looked for beside the program, in the installed data folder and in the
// system's library path, never in a folder above the program: a library planted there (here a
// shared library that is not Lua, which would make every script fail) is not loaded.
TEST_F(ScriptHostile, ALibraryPlantedAboveTheProgramIsNeverLoaded)
{
    for (const std::string& folder : LuaSearchFolders()) {
        const fs::path relative = fs::path(folder).lexically_relative(ProgramFolder());
        EXPECT_TRUE(relative == "." || folder == (fs::path(ProgramFolder()).parent_path() / "share" / "quillmere").string())
            << folder;
    }
    Dl_info info{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::dlopen), &info), 0);
    const fs::path bin = fs::path(FFolder.Path()) / "tree" / "build" / "bin";
    fs::create_directories(bin);
    fs::copy_file(QM_CLI_PROGRAM, bin / "QuillmereCli");
    for (const fs::path& above : {bin.parent_path(), bin.parent_path().parent_path()}) {
        const fs::path planted = above / "thirdparty" / "lua" / "bin" / LuaPlatformFolder();
        fs::create_directories(planted);
        fs::copy_file(info.dli_fname, planted / LuaLibraryFileName());
    }
    WriteFile(fs::path(Scripts()) / "calm.lua",
              "return { kind = 'exporter', export = function(doc, out) out:text('hero.txt', 'ok') end }");
    SaveHero("calm");
    const std::string err = FFolder / "err";
    const std::string command = "cd '" + FFolder.Path() + "' && '" + (bin / "QuillmereCli").string() +
                                "' export hero.quillmere --script-dir='" + Scripts() + "' --lang=it </dev/null 2>'" +
                                err + "' >/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(err);
    EXPECT_EQ(ReadFile(Out() + "/hero.txt"), "ok");
}

// The start-up path of the editor reads every script of the personal folder: a hostile script
// there costs it one descriptor limit, no more, and is listed with the limit's message.
TEST_F(ScriptHostile, StartingWithAHostileScriptStaysWithinTheLimit)
{
    WriteFile(fs::path(Scripts()) / "evil.lua", std::string(kTimeAttacks[0].Code) + "\nreturn {}");
    WriteFile(fs::path(Scripts()) / "evilfx.lua",
              "return { kind = 'effect', render = function() while true do pcall(function() while true do end end) end end }");
    const TChild child = RunJob({"startup", Scripts(), "evil"});
    ASSERT_TRUE(child.Finished);
    EXPECT_EQ(child.Message, kTimeout);
    EXPECT_LT(child.Seconds, 2.0 + 10.0);
}

} // namespace
} // namespace qm::test
