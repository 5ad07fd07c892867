// The hostile-script suite's child program: runs one script job in a fresh process and writes
// its answer (or the message of the exception it raised) to descriptor 3. The suite starts it
// with posix_spawn instead of forking itself, so no lock another of its threads held at the fork
// (the allocator's included) is ever inherited.
//
//   script_job start                                    answers "ok" (the yardstick of the peaks)
//   script_job exporter <scripts> <id> <ms> <path>      the export of a one-target document
//   script_job command <scripts> <id> <ms> <stop> <side> <address-space-mib>
//                                                      the command runner; <stop> is never,
//                                                      always or in-host-call; 0 MiB: no limit
//   script_job effect <scripts> <id>                    one render of a 4 x 4 area
//   script_job startup <scripts> <id>                   the library read at start-up; the
//                                                      script's error
//   script_job call <ms> <folder> <setup> <call>        a runtime with the scripting interface
//                                                      and an output object "out" on <folder>
//                                                      runs <setup>, then "return <call>"
//                                                      under a limit of <ms>
//   script_job stop <folder> <setup> <call> [<report>]  the same without a limit; the stop is
//                                                      asked at the second progress report, or
//                                                      at the one given

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/UEffectTypes.h"
#include "model/UExportTargets.h"
#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptCommand.h"
#include "scripting/UScriptEffect.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/UScriptOutput.h"

namespace {

using namespace qm;

constexpr int kAnswerFd = 3;

TScriptInfo ScriptAt(const std::string& AFolder, const std::string& AId)
{
    TScriptInfo info;
    info.Id = AId;
    info.FileName = (std::filesystem::path(AFolder) / (AId + ".lua")).string();
    info.Reload();
    return info;
}

std::string Exporter(const std::vector<std::string>& AArgs)
{
    ScriptLibrary().Configure("", AArgs.at(0), {});
    SetDefaultScriptExportTimeoutMs(static_cast<uint32_t>(std::stoul(AArgs.at(2))));
    TSpriteDocument document(TDocumentKind::Static, 8, 8);
    TExportTarget target = TExportTarget::Default(TExportKind::Script);
    target.Script = AArgs.at(1);
    RunScriptExport(document, target, AArgs.at(3));
    return "ended";
}

std::string Command(const std::vector<std::string>& AArgs)
{
    const TScriptInfo command = ScriptAt(AArgs.at(0), AArgs.at(1));
    const auto timeoutMs = static_cast<uint32_t>(std::stoul(AArgs.at(2)));
    const std::string& stop = AArgs.at(3);
    const int32_t side = std::stoi(AArgs.at(4));
    // Whatever gives way, the job must not take the machine with it.
    if (const uint64_t mib = std::stoull(AArgs.at(5))) {
        const rlimit limit{mib << 20, mib << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    TLuaProgressEvent onProgress;
    if (stop == "always") onProgress = [](TLuaRuntime&, bool& AStop) { AStop = true; };
    // A stop seen only between host calls would leave the run to its limit.
    else if (stop == "in-host-call")
        onProgress = [](TLuaRuntime&, bool& AStop) { AStop = TLuaRuntime::Active() != nullptr; };
    TSpriteDocument document(TDocumentKind::Animation, side, side);
    document.Palette().Add(0xFFFF0000u, "");
    THistory history(1 << 24);
    RunScriptCommand(document, history, command, "", {true, 0, 0, 1, 2}, onProgress, timeoutMs);
    return "ended";
}

std::string Effect(const std::vector<std::string>& AArgs)
{
    const TScriptInfo info = ScriptAt(AArgs.at(0), AArgs.at(1));
    TPalette palette;
    palette.Add(0xFFFF0000u, "");
    const TScriptEffect effect(info);
    auto area = TPixelBuffer::Create(4, 4);
    area->Clear(1);
    TEffectInput input(TRect{0, 0, 4, 4}, std::move(area), TPixelBuffer::Create(4, 4), palette, false);
    input.Settings = effect.Normalized({});
    TEffectOutput output(4, 4);
    effect.Render(input, 0, output);
    return "ended";
}

std::string Startup(const std::vector<std::string>& AArgs)
{
    ScriptLibrary().Configure("", AArgs.at(0), {});
    SyncScriptEffects(ScriptLibrary());
    const TScriptInfoPtr script = ScriptLibrary().Find(AArgs.at(1));
    return script ? script->Error : std::string("missing");
}

// One call as a script's last (a tail call: nothing of the script runs after it), after a
// setup in the same runtime, with "out" an output object on AFolder: a limit of ATimeoutMs, or
// (0) a stop asked as the window's Stop asks it, at the AReport-th progress report. Reports come
// only while the run's limits are checked, at most every 50 ms, so the call hears the stop only
// when it checks them while it runs; a call that does not ends without the stop's message.
std::string Call(const std::string& AFolder, const std::string& ASetup, const std::string& ACall, uint32_t ATimeoutMs,
                 int32_t AReport = 2)
{
    TLuaRuntime runtime;
    InstallScriptApi(runtime);
    TScriptOutput output(AFolder, "");
    runtime.Run("return _G", "setup.lua", 1);
    PushOutput(runtime, output);
    runtime.SetField("out");
    runtime.Pop(1);
    // The heap is collected first: a step of the collector in the call's first instructions
    // would make a report of its own.
    runtime.Run(ASetup + "\ncollectgarbage()", "setup.lua", 0);
    int32_t reports = 0;
    if (ATimeoutMs > 0) runtime.SetTimeoutMs(ATimeoutMs);
    else runtime.SetOnProgress([&reports, AReport](TLuaRuntime&, bool& AStop) { AStop = ++reports >= AReport; });
    runtime.Run("return " + ACall, "call.lua", 0);
    return "ended";
}

std::string Run(const std::string& AJob, const std::vector<std::string>& AArgs)
{
    if (AJob == "start") return "ok";
    if (AJob == "exporter") return Exporter(AArgs);
    if (AJob == "command") return Command(AArgs);
    if (AJob == "effect") return Effect(AArgs);
    if (AJob == "startup") return Startup(AArgs);
    if (AJob == "call") return Call(AArgs.at(1), AArgs.at(2), AArgs.at(3), static_cast<uint32_t>(std::stoul(AArgs.at(0))));
    if (AJob == "stop") return Call(AArgs.at(0), AArgs.at(1), AArgs.at(2), 0, AArgs.size() > 3 ? std::stoi(AArgs[3]) : 2);
    throw std::invalid_argument("unknown job " + AJob);
}

} // namespace

int main(int AArgc, char** AArgv)
{
    if (AArgc < 2) return 2;
    std::string answer;
    try {
        answer = Run(AArgv[1], std::vector<std::string>(AArgv + 2, AArgv + AArgc));
    } catch (const std::exception& E) {
        answer = E.what();
    } catch (...) {
        answer = "?";
    }
    size_t done = 0;
    while (done < answer.size()) {
        const ssize_t n = ::write(kAnswerFd, answer.data() + done, answer.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // As the forked jobs did: no destructors of the library's singletons after the answer.
    ::_exit(0);
}
