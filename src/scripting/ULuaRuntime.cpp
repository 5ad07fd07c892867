#include "scripting/ULuaRuntime.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "model/UUtf8.h"
#include "model/ULocalization.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaPatterns.h"
#include "scripting/UScriptRegex.h"

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qm {

namespace {

namespace fs = std::filesystem;

const TLuaApi& L_ = LuaApi;

// The five lines run before any script: text-only load, no dofile or loadfile, a reduced os
// table and no package.
const char kSandboxPrelude[] =
    "local load0, os0 = load, os\n"
    "load = function(chunk, name, mode, env) return load0(chunk, name, \"t\", env) end\n"
    "dofile, loadfile = nil, nil\n"
    "os = { clock = os0.clock, time = os0.time, date = os0.date, difftime = os0.difftime }\n"
    "package = nil\n";

// The runtime whose native function runs on this thread.
thread_local TLuaRuntime* GActive = nullptr;

TLuaRuntime* RuntimeOf(lua_State* AThread) { return *static_cast<TLuaRuntime**>(lua_getextraspace(AThread)); }

void* LuaAllocate(void* AUser, void* ABlock, size_t AOldSize, size_t ANewSize)
{
    return static_cast<TLuaRuntime*>(AUser)->Allocate(ABlock, AOldSize, ANewSize);
}

// Never called in practice: every step that can raise runs in protected mode, and what runs
// outside it only allocates, which the allocator allows there. Returning lets Lua abort; a
// C++ exception must not unwind through the library's frames.
int LuaPanic(lua_State*) { return 0; }

// Holds no C++ object: the Lua error it raises unwinds nothing of ours. Once a run is stopped
// the hook fires at every instruction of the threads that reach it, so a protected call that
// catches the stop is stopped again at its next instruction and the stop unwinds to the job.
void LuaCountHook(lua_State* AThread, lua_Debug*)
{
    TLuaRuntime* runtime = RuntimeOf(AThread);
    if (!runtime->CheckStop()) {
        runtime->AdaptHook(AThread);
        return;
    }
    runtime->TightenHook(AThread);
    const std::string& marker = TLuaRuntime::StopMarker();
    L_.lua_pushlstring(AThread, marker.data(), marker.size());
    L_.lua_error(AThread);
}

int LuaMessageHandler(lua_State* AThread)
{
    const int type = L_.lua_type(AThread, 1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = L_.lua_tolstring(AThread, 1, &length);
        if (length > 0 && text[0] == '\x01') return 1;
        // The message as a value (it may hold NUL bytes), a line feed and the traceback; built
        // outside the cap, so a script that failed near it still gets its message.
        TLuaRuntime* runtime = RuntimeOf(AThread);
        const bool cap = runtime->EnforceCap();
        runtime->SetEnforceCap(false);
        L_.lua_pushvalue(AThread, 1);
        L_.lua_pushstring(AThread, "\n");
        L_.luaL_traceback(AThread, AThread, nullptr, 1);
        L_.lua_concat(AThread, 3);
        runtime->SetEnforceCap(cap);
        return 1;
    }
    L_.lua_pushstring(AThread, "(error object is not a string)");
    return 1;
}

// Lua calls an xpcall handler for an error raised by the hook while hooks are off, so a
// handler that loops would never be stopped: once the run is stopped the handler a script
// gives is passed over and the error goes on as it is.
const char kXpcallGuard[] =
    "local xpcall0, stopped = ...\n"
    "xpcall = function(f, h, ...) return xpcall0(f, function(e) if stopped() then return e end return h(e) end, ...) end\n";

int StoppedFunction(lua_State* AThread)
{
    L_.lua_pushboolean(AThread, RuntimeOf(AThread)->Stopped() ? 1 : 0);
    return 1;
}

int OpenSandbox(lua_State* AThread)
{
    L_.luaL_requiref(AThread, "_G", L_.luaopen_base, 1);
    L_.luaL_requiref(AThread, "coroutine", L_.luaopen_coroutine, 1);
    L_.luaL_requiref(AThread, "table", L_.luaopen_table, 1);
    L_.luaL_requiref(AThread, "os", L_.luaopen_os, 1);
    L_.luaL_requiref(AThread, "string", L_.luaopen_string, 1);
    L_.luaL_requiref(AThread, "utf8", L_.luaopen_utf8, 1);
    L_.luaL_requiref(AThread, "math", L_.luaopen_math, 1);
    L_.lua_settop(AThread, 0);
    InstallGuardedPatterns(AThread);
    if (L_.luaL_loadbufferx(AThread, kSandboxPrelude, sizeof(kSandboxPrelude) - 1, "=sandbox", "t") != LUA_OK)
        return L_.lua_error(AThread);
    L_.lua_callk(AThread, 0, 0, 0, nullptr);
    if (L_.luaL_loadbufferx(AThread, kXpcallGuard, sizeof(kXpcallGuard) - 1, "=sandbox", "t") != LUA_OK)
        return L_.lua_error(AThread);
    L_.lua_getglobal(AThread, "xpcall");
    L_.lua_pushcclosure(AThread, StoppedFunction, 0);
    L_.lua_callk(AThread, 2, 0, 0, nullptr);
    return 0;
}

// The C function behind every native function: upvalue 1 the runtime, upvalue 2 its position.
int NativeTrampoline(lua_State* AThread)
{
    auto* runtime = static_cast<TLuaRuntime*>(L_.lua_touserdata(AThread, lua_upvalueindex(1)));
    const lua_Integer position = L_.lua_tointegerx(AThread, lua_upvalueindex(2), nullptr);
    bool failed = false;
    const int32_t results = runtime->InvokeNative(AThread, position, failed);
    if (failed) {
        // A stop seen inside the native function holds for the threads that catch it.
        if (runtime->Stopped()) runtime->TightenHook(AThread);
        return L_.lua_error(AThread);
    }
    return results;
}

struct TObjectBlock {
    void* Object;
    TLuaObjectDeleter Deleter;
    bool Owned;
};

// Sets whether the cap is enforced for a scope and puts the previous state back.
class TCapScope {
public:
    TCapScope(TLuaRuntime& ARuntime, bool AEnforce) : FRuntime(ARuntime), FPrevious(ARuntime.EnforceCap())
    {
        ARuntime.SetEnforceCap(AEnforce);
    }
    ~TCapScope() { FRuntime.SetEnforceCap(FPrevious); }
    TCapScope(const TCapScope&) = delete;
    TCapScope& operator=(const TCapScope&) = delete;

private:
    TLuaRuntime& FRuntime;
    bool FPrevious;
};

std::string ReadFileBytes(const std::string& APath, uint64_t ALimit, std::string& AError)
{
    std::error_code error;
    const auto size = fs::file_size(APath, error);
    if (error) {
        AError = error.message();
        return {};
    }
    if (size > ALimit) {
        AError = Translate("File troppo grande");
        return {};
    }
    std::ifstream in(APath, std::ios::binary);
    if (!in) {
        AError = std::strerror(errno);
        return {};
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) AError = std::strerror(errno);
    return bytes;
}

std::string FileNamePart(const std::string& APath) { return fs::path(APath).filename().string(); }

// A refused allocation: Lua's own text (its string buffers raise it as a plain error), or the
// host's, as the boundary raised it at the calling line.
bool IsMemoryMessage(const std::string& AText)
{
    if (AText.ends_with("not enough memory")) return true;
    const std::string own = Translate("Lo script ha superato la memoria disponibile");
    return AText.ends_with(own) || AText.ends_with("Lo script ha superato la memoria disponibile");
}

bool IsStopKind(TLuaErrorKind AKind) { return AKind == TLuaErrorKind::Interrupted || AKind == TLuaErrorKind::Timeout; }

} // namespace

uint64_t TickCountMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

ELuaScriptError::ELuaScriptError(TLuaErrorKind AKind, const std::string& AMessage, std::string AScript, int32_t ALine,
                                 std::string ADetail)
    : std::runtime_error(AMessage), FKind(AKind), FScript(std::move(AScript)), FLine(ALine),
      FDetail(std::move(ADetail))
{
}

EScriptLocatedError::EScriptLocatedError(const std::string& AMessage, std::string AScript, int32_t ALine)
    : ESpriteError(AMessage), FScript(std::move(AScript)), FLine(ALine)
{
}

EScriptLocatedError EScriptLocatedError::CreateFrom(const std::string& APrefix, const std::exception& AError)
{
    const std::string message = APrefix.empty() ? std::string(AError.what()) : APrefix + ": " + AError.what();
    if (const auto* lua = dynamic_cast<const ELuaScriptError*>(&AError))
        return EScriptLocatedError(message, lua->Script(), lua->Line());
    if (const auto* located = dynamic_cast<const EScriptLocatedError*>(&AError))
        return EScriptLocatedError(message, located->Script(), located->Line());
    return EScriptLocatedError(message, {}, 0);
}

const std::string& TLuaRuntime::StopMarker()
{
    static const std::string marker = "\x01quillmere-stop";
    return marker;
}

std::string EscapedText(std::string_view AText)
{
    std::string result;
    result.reserve(AText.size());
    for (const char c : AText) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) result += fmt::format("\\x{:02X}", static_cast<unsigned>(byte));
        else result += c;
    }
    return result;
}

TLuaRuntime::TLuaRuntime()
{
    std::string error;
    if (!EnsureLuaLibrary(error)) throw ELuaScriptError(TLuaErrorKind::Missing, error);
    FState = L_.lua_newstate(LuaAllocate, this);
    if (!FState) throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Memoria insufficiente per gli script"));
    try {
        *static_cast<TLuaRuntime**>(lua_getextraspace(FState)) = this;
        FCurrent = FState;
        L_.lua_atpanic(FState, LuaPanic);
        OpenProtected();
        Register("print", [](TLuaRuntime& ARuntime) {
            std::string line;
            const int32_t count = ARuntime.ArgCount();
            for (int32_t i = 1; i <= count; ++i) {
                if (i > 1) line += '\t';
                line += ARuntime.DisplayAt(i);
            }
            ARuntime.AddOutputLine(std::move(line));
            return 0;
        });
        Register("require", [](TLuaRuntime& ARuntime) { return ARuntime.RequireModule(); });
        // Lua runs finalisers with hooks switched off, so a script's __gc could loop beyond
        // every limit: metatables that carry one are refused.
        Register("setmetatable", [](TLuaRuntime& ARuntime) { return ARuntime.GuardedSetMetatable(); });
        L_.lua_sethook(FState, LuaCountHook, LUA_MASKCOUNT, kHookCount);
    } catch (...) {
        L_.lua_close(FState);
        throw;
    }
}

TLuaRuntime::~TLuaRuntime()
{
    if (!FState) return;
    // Finalisers are script code: they run with the hook armed and a short limit of their own.
    FOnProgress = nullptr;
    FTimeoutMs = kCloseTimeoutMs;
    FStopped = false;
    FStartTick = FLastProgress = TickCountMs();
    FEnforceCap = true;
    FCurrent = FState;
    L_.lua_sethook(FState, LuaCountHook, LUA_MASKCOUNT, kHookCount);
    L_.lua_close(FState);
    FState = nullptr;
}

namespace {

// A large block of the Lua heap (a long array, a long text) is first written all at once by
// Lua, in one step no stop check can enter; in small pages every 4 KiB of it is a page fault
// of its own. Large pages, where the system has them, make that step hundreds of times
// shorter. The advice covers every page of the block, so that the block stays one mapping and
// can still grow in place.
void AdviseLargePages([[maybe_unused]] void* ABlock, [[maybe_unused]] size_t ASize)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t kLargeBlock = size_t{4} << 20;
    if (ASize < kLargeBlock) return;
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(ABlock) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(ABlock) + ::malloc_usable_size(ABlock) + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

} // namespace

void* TLuaRuntime::Allocate(void* ABlock, size_t AOldSize, size_t ANewSize)
{
    TScriptBudget& budget = *FBudget;
    if (!ABlock) AOldSize = 0;
    if (ANewSize == 0) {
        if (ABlock) {
            std::free(ABlock);
            budget.Lua -= AOldSize;
        }
        return nullptr;
    }
    // Inside native code nothing is refused (see FEnforceCap).
    if (ANewSize > AOldSize && FEnforceCap && budget.Total() - AOldSize + ANewSize > budget.Limit) return nullptr;
    void* block = std::realloc(ABlock, ANewSize);
    if (!block) return nullptr;
    if (ANewSize > AOldSize) AdviseLargePages(block, ANewSize);
    budget.Lua = budget.Lua - AOldSize + ANewSize;
    // Large blocks mean slow instructions (long texts joined or repeated): when the limits
    // have not been checked for a while, the main thread's hook fires at its next instruction.
    // Setting a hook is all Lua allows here; it is what a signal handler does too.
    if (FEnforceCap && ANewSize >= 65536 && FState && TickCountMs() - FLastCheck >= kSlowStretchMs)
        L_.lua_sethook(FState, LuaCountHook, LUA_MASKCOUNT, 1);
    return block;
}

void TLuaRuntime::AddOutputLine(std::string ALine)
{
    // Printed lines stay with the runtime: their bytes are charged for its whole life.
    FBudget->Host += ALine.size() + sizeof(std::string);
    FOutput.push_back(std::move(ALine));
    CheckMemory();
}

bool TLuaRuntime::Fits(uint64_t ABytes)
{
    if (FBudget->Total() + ABytes <= FBudget->Limit) return true;
    // Lua's collector does not see what the host holds for its objects: images the script
    // dropped may still be waiting for it. Only inside a native call, where a collection runs
    // nothing but the host's own finalisers.
    if (GActive != this || FReclaiming) return false;
    FReclaiming = true;
    L_.lua_gc(FCurrent, LUA_GCCOLLECT);
    FReclaiming = false;
    return FBudget->Total() + ABytes <= FBudget->Limit;
}

void TLuaRuntime::CheckMemory()
{
    if (!Fits(0))
        throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Lo script ha superato la memoria disponibile"));
}

void TLuaRuntime::ChargeTransient(uint64_t ABytes)
{
    if (GActive != this) return;
    if (!Fits(ABytes))
        throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Lo script ha superato la memoria disponibile"));
    FBudget->Host += ABytes;
    FTransient += ABytes;
}

void TLuaRuntime::Checkpoint()
{
    if (!CheckStop()) return;
    if (FStop == TLuaErrorKind::Timeout)
        throw ELuaScriptError(TLuaErrorKind::Timeout, Translate("Lo script ha superato il tempo massimo"));
    throw ELuaScriptError(TLuaErrorKind::Interrupted, Translate("Script interrotto"));
}

TLuaRuntime* TLuaRuntime::Active() { return GActive; }

void TLuaRuntime::TightenHook(lua_State* AThread)
{
    L_.lua_sethook(AThread, LuaCountHook, LUA_MASKCOUNT, 1);
    if (AThread != FState) L_.lua_sethook(FState, LuaCountHook, LUA_MASKCOUNT, 1);
}

TScriptCharge::TScriptCharge(uint64_t ABytes)
{
    TLuaRuntime* runtime = TLuaRuntime::Active();
    if (!runtime || ABytes == 0) return;
    const std::shared_ptr<TScriptBudget>& budget = runtime->Budget();
    if (!runtime->Fits(ABytes))
        throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Lo script ha superato la memoria disponibile"));
    budget->Host += ABytes;
    FBudget = budget;
    FBytes = ABytes;
}

TScriptCharge::TScriptCharge(TScriptCharge&& AOther) noexcept
    : FBudget(std::move(AOther.FBudget)), FBytes(std::exchange(AOther.FBytes, 0))
{
}

TScriptCharge& TScriptCharge::operator=(TScriptCharge&& AOther) noexcept
{
    if (this != &AOther) {
        Reset();
        FBudget = std::move(AOther.FBudget);
        FBytes = std::exchange(AOther.FBytes, 0);
    }
    return *this;
}

void TScriptCharge::Reset() noexcept
{
    if (FBudget) FBudget->Host -= FBytes;
    FBudget.reset();
    FBytes = 0;
}

void ScriptCheckpoint()
{
    if (TLuaRuntime* runtime = TLuaRuntime::Active()) runtime->Checkpoint();
}

void TLuaRuntime::EnsureStack(int32_t ACount)
{
    if (!L_.lua_checkstack(FCurrent, ACount))
        throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Lo script ha superato la memoria disponibile"));
}

void TLuaRuntime::AdaptHook(lua_State* AThread)
{
    // CheckStop has just set FLastCheck; FPreviousCheck is the check before it.
    const uint64_t stretch = FLastCheck - FPreviousCheck;
    int32_t count = FHookCount;
    if (stretch >= kSlowStretchMs) count = 1;
    else if (stretch == 0) count = std::min(kHookCount, count * 8);
    FHookCount = count;
    L_.lua_sethook(AThread, LuaCountHook, LUA_MASKCOUNT, count);
}

bool TLuaRuntime::CheckStop()
{
    FPreviousCheck = FLastCheck;
    FLastCheck = TickCountMs();
    if (FStopped) return true;
    if (FInterrupt) {
        FStop = TLuaErrorKind::Interrupted;
        FStopped = true;
        return true;
    }
    const uint64_t tick = FLastCheck;
    if (FTimeoutMs > 0 && tick - FStartTick > FTimeoutMs) {
        FStop = TLuaErrorKind::Timeout;
        FStopped = true;
        return true;
    }
    if (FOnProgress && tick - FLastProgress >= kProgressMs) {
        FLastProgress = tick;
        bool stop = false;
        try {
            FOnProgress(*this, stop);
        } catch (...) {
            stop = true;
        }
        if (stop || FInterrupt) {
            FStop = TLuaErrorKind::Interrupted;
            FStopped = true;
            return true;
        }
    }
    return false;
}

TPatternSandbox& TLuaRuntime::Patterns()
{
    if (!FPatterns) FPatterns = std::make_unique<TPatternSandbox>(*this);
    return *FPatterns;
}

void TLuaRuntime::BeginRun()
{
    if (FPatterns) FPatterns->ReleaseSubject(FState);
    FStopped = false;
    FHookCount = kHookCount;
    L_.lua_sethook(FState, LuaCountHook, LUA_MASKCOUNT, kHookCount);
    FStartTick = FLastProgress = FLastCheck = FPreviousCheck = TickCountMs();
    if (FInterrupt) {
        FStop = TLuaErrorKind::Interrupted;
        FStopped = true;
    }
}

void TLuaRuntime::OpenProtected()
{
    L_.lua_pushcclosure(FState, OpenSandbox, 0);
    TCapScope cap(*this, true);
    const int status = L_.lua_pcallk(FState, 0, 0, 0, 0, nullptr);
    if (status != LUA_OK) RaiseLuaError(status);
}

void TLuaRuntime::LoadChunk(const std::string& ABytes, const std::string& AName)
{
    std::string_view bytes(ABytes);
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (!IsValidUtf8(bytes))
        throw ELuaScriptError(TLuaErrorKind::Syntax, TranslateFmt("%s: il file non è in UTF-8", EscapedText(AName)),
                              AName, 0);
    const std::string chunkName = "@" + AName;
    int status;
    {
        TCapScope cap(*this, true);
        status = L_.luaL_loadbufferx(FState, bytes.data(), bytes.size(), chunkName.c_str(), "t");
    }
    if (status != LUA_OK) RaiseLuaError(status);
}

void TLuaRuntime::Run(const std::string& ACode, const std::string& AChunkName, int32_t AResults)
{
    BeginRun();
    LoadChunk(ACode, AChunkName);
    CallProtected(0, AResults);
}

void TLuaRuntime::RunFile(const std::string& AFileName, int32_t AResults)
{
    BeginRun();
    std::string error;
    const std::string bytes = ReadFileBytes(AFileName, FBudget->Limit, error);
    if (!error.empty())
        throw ELuaScriptError(TLuaErrorKind::Missing,
                              TranslateFmt("Impossibile leggere lo script %s: %s", EscapedText(FileNamePart(AFileName)),
                                           error));
    LoadChunk(bytes, FileNamePart(AFileName));
    CallProtected(0, AResults);
}

void TLuaRuntime::Compile(const std::string& ACode, const std::string& AChunkName)
{
    BeginRun();
    LoadChunk(ACode, AChunkName);
    L_.lua_settop(FState, -2);
}

std::string TLuaRuntime::Evaluate(const std::string& ACode)
{
    const int top = L_.lua_gettop(FState);
    try {
        Run(ACode, "evaluate", 1);
        std::string text = DisplayAt(-1);
        L_.lua_settop(FState, top);
        return text;
    } catch (...) {
        L_.lua_settop(FState, top);
        throw;
    }
}

int32_t TLuaRuntime::PcallOn(lua_State* AThread, int32_t AArgs, int32_t AResults, int32_t AHandler)
{
    TCapScope cap(*this, true);
    return L_.lua_pcallk(AThread, AArgs, AResults, AHandler, 0, nullptr);
}

void TLuaRuntime::CallProtected(int32_t AArgs, int32_t AResults)
{
    lua_State* thread = FCurrent;
    const int base = L_.lua_gettop(thread) - AArgs;
    L_.lua_pushcclosure(thread, LuaMessageHandler, 0);
    L_.lua_rotate(thread, base, 1);
    const int status = PcallOn(thread, AArgs, AResults, base);
    L_.lua_rotate(thread, base, -1);
    L_.lua_settop(thread, -2);
    if (status == LUA_OK) return;
    if (thread == FState) RaiseLuaError(status);
    // A call made by native code inside a coroutine: a stop or a memory failure keeps its
    // kind so it passes on as such; anything else is the Lua message as it stands.
    size_t length = 0;
    const char* text = L_.lua_tolstring(thread, -1, &length);
    const std::string message = text ? std::string(text, length) : std::string();
    L_.lua_settop(thread, -2);
    if (FStopped) throw ELuaScriptError(FStop, Translate("Script interrotto"));
    if (status == LUA_ERRMEM || IsMemoryMessage(message))
        throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Lo script ha superato la memoria disponibile"));
    if (!IsValidUtf8(message)) throw std::runtime_error(Translate("testo non in UTF-8"));
    // A message that already names its file and line keeps them, so the boundary passes it on
    // as it is instead of putting a second position in front.
    static const TRegex position(R"(^(.+?):(\d+): )");
    std::vector<std::string> groups;
    const std::string firstLine = message.substr(0, message.find('\n'));
    if (position.Match(firstLine, &groups)) {
        int32_t line = 0;
        std::from_chars(groups[2].data(), groups[2].data() + groups[2].size(), line);
        throw ELuaScriptError(TLuaErrorKind::Runtime, firstLine, groups[1], line, message);
    }
    throw ELuaScriptError(TLuaErrorKind::Runtime, message);
}

void TLuaRuntime::RaiseLuaError(int32_t AStatus)
{
    size_t length = 0;
    const char* text = L_.lua_tolstring(FState, -1, &length);
    const std::string detail = text ? std::string(text, length) : std::string();
    L_.lua_settop(FState, -2);
    if (FStopped) {
        if (FStop == TLuaErrorKind::Timeout)
            throw ELuaScriptError(TLuaErrorKind::Timeout, Translate("Lo script ha superato il tempo massimo"));
        throw ELuaScriptError(TLuaErrorKind::Interrupted, Translate("Script interrotto"));
    }
    const std::string firstLine = detail.substr(0, detail.find('\n'));
    if (AStatus == LUA_ERRMEM || IsMemoryMessage(firstLine))
        throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Lo script ha superato la memoria disponibile"), {}, 0,
                              detail);
    const TLuaErrorKind kind = AStatus == LUA_ERRSYNTAX ? TLuaErrorKind::Syntax : TLuaErrorKind::Runtime;
    static const TRegex position(R"(^(.+?):(\d+): (.*)$)");
    std::vector<std::string> groups;
    if (position.Match(firstLine, &groups)) {
        int32_t line = 0;
        try {
            const long long value = std::stoll(groups[2]);
            line = value >= 0 && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
        } catch (...) {
            line = 0;
        }
        throw ELuaScriptError(kind, TranslateFmt("%s, riga %d: %s", EscapedText(groups[1]), line, EscapedText(groups[3])),
                              groups[1], line, detail);
    }
    throw ELuaScriptError(kind, EscapedText(firstLine), {}, 0, detail);
}

std::string TLuaRuntime::StringAt(int32_t AIndex)
{
    size_t length = 0;
    const char* text = L_.lua_tolstring(FCurrent, AIndex, &length);
    if (!text) return {};
    std::string value(text, length);
    if (!IsValidUtf8(value)) throw std::runtime_error(Translate("testo non in UTF-8"));
    return value;
}

std::string TLuaRuntime::DisplayAt(int32_t AIndex)
{
    switch (L_.lua_type(FCurrent, AIndex)) {
    case LUA_TNONE:
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return L_.lua_toboolean(FCurrent, AIndex) ? "true" : "false";
    case LUA_TNUMBER:
        if (L_.lua_isinteger(FCurrent, AIndex)) return std::to_string(L_.lua_tointegerx(FCurrent, AIndex, nullptr));
        return fmt::format("{:.15g}", L_.lua_tonumberx(FCurrent, AIndex, nullptr));
    case LUA_TSTRING: return StringAt(AIndex);
    default: return L_.lua_typename(FCurrent, L_.lua_type(FCurrent, AIndex));
    }
}

int32_t TLuaRuntime::InvokeNative(lua_State* AThread, int64_t APosition, bool& AFailed) noexcept
{
    lua_State* saved = FCurrent;
    const bool savedCap = FEnforceCap;
    TLuaRuntime* savedActive = GActive;
    const uint64_t savedTransient = FTransient;
    FCurrent = AThread;
    FEnforceCap = false;
    GActive = this;
    FTransient = 0;
    AFailed = false;
    int32_t results = 0;
    std::string value;
    bool withPosition = false;
    try {
        if (APosition < 0 || APosition >= static_cast<int64_t>(FFunctions.size()))
            throw std::out_of_range("native function");
        // A stopped run calls nothing more of the host (a thread whose hook has not fired
        // since the stop could otherwise go on printing or writing), and the limit is checked
        // here too: a library function of Lua's (a sort, a substitution) may call native
        // functions for a long time without running a single instruction the hook counts.
        // Finalisers always run, or their objects would never be freed.
        if (!FFinalisers.contains(APosition)) Checkpoint();
        const int32_t top = L_.lua_gettop(AThread);
        results = FFunctions[static_cast<size_t>(APosition)](*this);
        // What the function left must fit under the cap once its transient bytes are gone.
        FBudget->Host -= FTransient;
        FTransient = 0;
        if (!Fits(0)) {
            L_.lua_settop(AThread, top);
            CheckMemory();
        }
    } catch (const ELuaScriptError& E) {
        AFailed = true;
        if (IsStopKind(E.Kind())) value = StopMarker();
        else if (E.Kind() == TLuaErrorKind::Memory) {
            // Readable where a script catches it; the top recognises it by its text.
            value = E.what();
            withPosition = true;
        } else if (!E.Script().empty()) {
            // The Lua message as it came ("file:line: text"), so that every level above reads
            // the same file and line from it and none puts its own position in front.
            value = E.Detail().empty() ? std::string(E.what()) : E.Detail().substr(0, E.Detail().find('\n'));
        }
        else {
            value = E.what();
            withPosition = true;
        }
    } catch (const std::exception& E) {
        AFailed = true;
        value = E.what();
        withPosition = true;
    } catch (...) {
        AFailed = true;
        value = "?";
        withPosition = true;
    }
    FBudget->Host -= FTransient;
    FTransient = savedTransient;
    GActive = savedActive;
    if (AFailed) {
        results = 0;
        if (withPosition) {
            L_.luaL_where(AThread, 1);
            L_.lua_pushlstring(AThread, value.data(), value.size());
            L_.lua_concat(AThread, 2);
        } else {
            L_.lua_pushlstring(AThread, value.data(), value.size());
        }
    }
    FCurrent = saved;
    FEnforceCap = savedCap;
    return results;
}

void TLuaRuntime::PushFunction(TLuaNativeFunction AFunction, bool AFinaliser)
{
    FFunctions.push_back(std::move(AFunction));
    if (AFinaliser) FFinalisers.insert(static_cast<int64_t>(FFunctions.size() - 1));
    L_.lua_pushlightuserdata(FCurrent, this);
    L_.lua_pushinteger(FCurrent, static_cast<lua_Integer>(FFunctions.size() - 1));
    L_.lua_pushcclosure(FCurrent, NativeTrampoline, 2);
}

void TLuaRuntime::Register(const std::string& AName, TLuaNativeFunction AFunction)
{
    lua_State* saved = FCurrent;
    FCurrent = FState;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = AName.find('.', start);
        parts.push_back(AName.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    L_.lua_rawgeti(FState, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (L_.lua_getfield(FState, -1, parts[i].c_str()) != LUA_TTABLE) {
            L_.lua_settop(FState, -2);
            L_.lua_createtable(FState, 0, 0);
            L_.lua_pushvalue(FState, -1);
            L_.lua_setfield(FState, -3, parts[i].c_str());
        }
        L_.lua_rotate(FState, -2, -1);
        L_.lua_settop(FState, -2);
    }
    PushFunction(std::move(AFunction));
    L_.lua_setfield(FState, -2, parts.back().c_str());
    L_.lua_settop(FState, -2);
    FCurrent = saved;
}

void TLuaRuntime::DefineClass(const std::string& AClass, TLuaNativeFunction AIndex,
                              const std::vector<TLuaMethod>& AMethods)
{
    const std::string methodsKey = "quillmere.methods." + AClass;
    const std::string classKey = "quillmere.class." + AClass;
    lua_State* saved = FCurrent;
    FCurrent = FState;
    NewTable(0, static_cast<int32_t>(AMethods.size()));
    for (const TLuaMethod& method : AMethods) {
        PushFunction(method.Func);
        SetField(method.Name);
    }
    L_.lua_setfield(FState, LUA_REGISTRYINDEX, methodsKey.c_str());

    NewTable(0, 4);
    PushString(AClass);
    SetField("__name");
    // Scripts see the class name instead of the metatable: a script that could replace __gc
    // would run its own finaliser, where Lua allows no hook and so no limit.
    PushString(AClass);
    SetField("__metatable");
    PushFunction([methodsKey, AIndex](TLuaRuntime& ARuntime) -> int32_t {
        lua_State* thread = ARuntime.Current();
        L_.lua_getfield(thread, LUA_REGISTRYINDEX, methodsKey.c_str());
        if (L_.lua_type(thread, -1) == LUA_TTABLE) {
            L_.lua_pushvalue(thread, 2);
            if (L_.lua_rawget(thread, -2) != LUA_TNIL) return 1;
            L_.lua_settop(thread, -3);
        } else {
            L_.lua_settop(thread, -2);
        }
        if (AIndex && L_.lua_type(thread, 2) == LUA_TSTRING) return AIndex(ARuntime);
        L_.lua_pushnil(thread);
        return 1;
    });
    SetField("__index");
    PushFunction([AClass](TLuaRuntime& ARuntime) -> int32_t {
        // Only a datum of this very class: a script may call the handler with anything.
        if (!ARuntime.IsObject(1, AClass)) return 0;
        auto* block = static_cast<TObjectBlock*>(L_.lua_touserdata(ARuntime.Current(), 1));
        if (block->Owned && block->Object) {
            void* object = block->Object;
            block->Object = nullptr;
            block->Deleter(object);
        }
        return 0;
    }, true);
    SetField("__gc");
    L_.lua_setfield(FState, LUA_REGISTRYINDEX, classKey.c_str());
    FCurrent = saved;
}

void TLuaRuntime::PushObject(void* AObject, const std::string& AClass, bool AOwned, TLuaObjectDeleter ADeleter)
{
    auto* block = static_cast<TObjectBlock*>(L_.lua_newuserdatauv(FCurrent, sizeof(TObjectBlock), 0));
    block->Object = AObject;
    block->Deleter = ADeleter;
    block->Owned = AOwned;
    L_.lua_getfield(FCurrent, LUA_REGISTRYINDEX, ("quillmere.class." + AClass).c_str());
    L_.lua_setmetatable(FCurrent, -2);
}

bool TLuaRuntime::IsObject(int32_t AIndex, const std::string& AClass)
{
    const int index = L_.lua_absindex(FCurrent, AIndex);
    if (L_.lua_type(FCurrent, index) != LUA_TUSERDATA) return false;
    if (!L_.lua_getmetatable(FCurrent, index)) return false;
    L_.lua_getfield(FCurrent, LUA_REGISTRYINDEX, ("quillmere.class." + AClass).c_str());
    const bool same = L_.lua_rawequal(FCurrent, -1, -2) != 0;
    L_.lua_settop(FCurrent, -3);
    return same;
}

void* TLuaRuntime::ObjectAt(int32_t AIndex, const std::string& AClass)
{
    if (!IsObject(AIndex, AClass)) throw ArgError(AIndex, AClass);
    auto* block = static_cast<TObjectBlock*>(L_.lua_touserdata(FCurrent, AIndex));
    if (!block->Object) throw std::runtime_error(TranslateFmt("oggetto %s non più valido", AClass));
    return block->Object;
}

std::runtime_error TLuaRuntime::ArgError(int32_t AIndex, const std::string& AExpected)
{
    const char* found = L_.lua_typename(FCurrent, L_.lua_type(FCurrent, AIndex));
    return std::runtime_error(TranslateFmt("argomento %d: atteso %s, trovato %s", AIndex, AExpected, found));
}

int32_t TLuaRuntime::ArgCount() { return L_.lua_gettop(FCurrent); }

int32_t TLuaRuntime::ArgType(int32_t AIndex) { return L_.lua_type(FCurrent, AIndex); }

std::string TLuaRuntime::ArgString(int32_t AIndex)
{
    if (L_.lua_type(FCurrent, AIndex) != LUA_TSTRING) throw ArgError(AIndex, "string");
    ChargeTransient(L_.lua_rawlen(FCurrent, AIndex));
    return std::string(ArgText(AIndex));
}

std::string_view TLuaRuntime::ArgText(int32_t AIndex)
{
    if (L_.lua_type(FCurrent, AIndex) != LUA_TSTRING) throw ArgError(AIndex, "string");
    size_t length = 0;
    const char* text = L_.lua_tolstring(FCurrent, AIndex, &length);
    const std::string_view view(text, length);
    if (!IsValidUtf8(view)) throw std::runtime_error(Translate("testo non in UTF-8"));
    return view;
}

int64_t TLuaRuntime::ArgInteger(int32_t AIndex)
{
    int exact = 0;
    if (L_.lua_type(FCurrent, AIndex) == LUA_TNUMBER) {
        const lua_Integer value = L_.lua_tointegerx(FCurrent, AIndex, &exact);
        if (exact) return value;
    }
    throw ArgError(AIndex, "integer");
}

double TLuaRuntime::ArgNumber(int32_t AIndex)
{
    if (L_.lua_type(FCurrent, AIndex) != LUA_TNUMBER) throw ArgError(AIndex, "number");
    return L_.lua_tonumberx(FCurrent, AIndex, nullptr);
}

bool TLuaRuntime::ArgBoolean(int32_t AIndex) { return L_.lua_toboolean(FCurrent, AIndex) != 0; }

std::string TLuaRuntime::ArgBytes(int32_t AIndex)
{
    if (L_.lua_type(FCurrent, AIndex) != LUA_TSTRING) throw ArgError(AIndex, "string");
    ChargeTransient(L_.lua_rawlen(FCurrent, AIndex));
    size_t length = 0;
    const char* text = L_.lua_tolstring(FCurrent, AIndex, &length);
    return std::string(text, length);
}

std::string TLuaRuntime::OptString(int32_t AIndex, const std::string& ADefault)
{
    return L_.lua_type(FCurrent, AIndex) <= LUA_TNIL ? ADefault : ArgString(AIndex);
}

int64_t TLuaRuntime::OptInteger(int32_t AIndex, int64_t ADefault)
{
    return L_.lua_type(FCurrent, AIndex) <= LUA_TNIL ? ADefault : ArgInteger(AIndex);
}

void TLuaRuntime::PushString(const std::string& AValue) { L_.lua_pushlstring(FCurrent, AValue.data(), AValue.size()); }
void TLuaRuntime::PushBytes(const std::string& AValue) { L_.lua_pushlstring(FCurrent, AValue.data(), AValue.size()); }
void TLuaRuntime::PushInteger(int64_t AValue) { L_.lua_pushinteger(FCurrent, AValue); }
void TLuaRuntime::PushNumber(double AValue) { L_.lua_pushnumber(FCurrent, AValue); }
void TLuaRuntime::PushBoolean(bool AValue) { L_.lua_pushboolean(FCurrent, AValue ? 1 : 0); }
void TLuaRuntime::PushNil() { L_.lua_pushnil(FCurrent); }
void TLuaRuntime::Pop(int32_t ACount) { L_.lua_settop(FCurrent, -ACount - 1); }
void TLuaRuntime::NewTable(int32_t AArray, int32_t ARecords) { L_.lua_createtable(FCurrent, AArray, ARecords); }

void TLuaRuntime::SetField(const std::string& AKey)
{
    L_.lua_pushlstring(FCurrent, AKey.data(), AKey.size());
    L_.lua_rotate(FCurrent, -2, 1);
    L_.lua_rawset(FCurrent, -3);
}

void TLuaRuntime::SetIndex(int64_t AIndex) { L_.lua_rawseti(FCurrent, -2, AIndex); }

int32_t TLuaRuntime::GetField(int32_t ATable, const std::string& AKey)
{
    const int table = L_.lua_absindex(FCurrent, ATable);
    L_.lua_pushlstring(FCurrent, AKey.data(), AKey.size());
    return L_.lua_rawget(FCurrent, table);
}

int32_t TLuaRuntime::GetIndex(int32_t ATable, int64_t AIndex) { return L_.lua_rawgeti(FCurrent, ATable, AIndex); }

int32_t TLuaRuntime::RawLength(int32_t AIndex)
{
    const lua_Unsigned length = L_.lua_rawlen(FCurrent, AIndex);
    return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

std::string TLuaRuntime::TableString(int32_t ATable, const std::string& AKey, const std::string& ADefault)
{
    const int32_t type = GetField(ATable, AKey);
    if (type == LUA_TNIL) {
        Pop(1);
        return ADefault;
    }
    if (type != LUA_TSTRING) {
        Pop(1);
        throw std::runtime_error(TranslateFmt("campo «%s»: atteso un testo", AKey));
    }
    std::string value;
    try {
        value = StringAt(-1);
    } catch (...) {
        Pop(1);
        throw;
    }
    Pop(1);
    return value;
}

int64_t TLuaRuntime::TableInteger(int32_t ATable, const std::string& AKey, int64_t ADefault)
{
    const int32_t type = GetField(ATable, AKey);
    int exact = 0;
    lua_Integer value = 0;
    if (type == LUA_TNUMBER) value = L_.lua_tointegerx(FCurrent, -1, &exact);
    Pop(1);
    if (type == LUA_TNIL) return ADefault;
    if (!exact) throw std::runtime_error(TranslateFmt("campo «%s»: atteso un intero", AKey));
    return value;
}

double TLuaRuntime::TableNumber(int32_t ATable, const std::string& AKey, double ADefault)
{
    const int32_t type = GetField(ATable, AKey);
    const double value = type == LUA_TNUMBER ? L_.lua_tonumberx(FCurrent, -1, nullptr) : 0;
    Pop(1);
    if (type == LUA_TNIL) return ADefault;
    // NaN and the infinities are no number a setting can hold.
    if (type != LUA_TNUMBER || !std::isfinite(value))
        throw std::runtime_error(TranslateFmt("campo «%s»: atteso un numero", AKey));
    return value;
}

bool TLuaRuntime::TableBoolean(int32_t ATable, const std::string& AKey, bool ADefault)
{
    const int32_t type = GetField(ATable, AKey);
    const bool value = L_.lua_toboolean(FCurrent, -1) != 0;
    Pop(1);
    return type == LUA_TNIL ? ADefault : value;
}

int32_t TLuaRuntime::GuardedSetMetatable()
{
    lua_State* thread = FCurrent;
    if (L_.lua_type(thread, 1) != LUA_TTABLE) throw ArgError(1, "table");
    const int type = L_.lua_type(thread, 2);
    if (type != LUA_TNIL && type != LUA_TTABLE) throw ArgError(2, "nil or table");
    if (type == LUA_TTABLE) {
        if (GetField(2, "__gc") != LUA_TNIL) {
            Pop(1);
            throw std::runtime_error(Translate("gli script non possono usare __gc"));
        }
        Pop(1);
    }
    if (L_.lua_getmetatable(thread, 1)) {
        const bool guarded = GetField(-1, "__metatable") != LUA_TNIL;
        Pop(2);
        if (guarded) throw std::runtime_error("cannot change a protected metatable");
    }
    L_.lua_settop(thread, 2);
    L_.lua_setmetatable(thread, 1);
    return 1;
}

int32_t TLuaRuntime::RequireModule()
{
    const std::string name = ArgString(1);
    static const TRegex valid(R"(^[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)*$)");
    if (!valid.Match(name))
        throw std::runtime_error(TranslateFmt("Nome di modulo non valido: %s", EscapedText(name)));
    const std::string key = "quillmere.module." + name;
    lua_State* thread = FCurrent;
    static const char kLoading = 0;
    if (L_.lua_getfield(thread, LUA_REGISTRYINDEX, key.c_str()) != LUA_TNIL) {
        // A module that requires itself, directly or through others, while it loads.
        if (L_.lua_touserdata(thread, -1) == &kLoading)
            throw std::runtime_error(TranslateFmt("Il modulo %s richiede se stesso", name));
        return 1;
    }
    Pop(1);
    std::string relative = name;
    for (char& c : relative)
        if (c == '.') c = '/';
    const fs::path path = fs::path(FScriptFolder) / (relative + ".lua");
    std::error_code error;
    if (FScriptFolder.empty() || !fs::is_regular_file(path, error))
        throw std::runtime_error(TranslateFmt("Modulo non trovato nella cartella dello script: %s", name));
    std::string readError;
    const std::string bytes = ReadFileBytes(path.string(), FBudget->Limit, readError);
    const std::string fileName = path.filename().string();
    if (!readError.empty())
        throw std::runtime_error(TranslateFmt("Impossibile leggere lo script %s: %s", EscapedText(fileName), readError));
    if (!IsValidUtf8(bytes)) throw std::runtime_error(TranslateFmt("%s: il file non è in UTF-8", EscapedText(fileName)));
    const std::string chunkName = "@" + fileName;
    int status;
    {
        TCapScope cap(*this, true);
        status = L_.luaL_loadbufferx(thread, bytes.data(), bytes.size(), chunkName.c_str(), "t");
    }
    if (status != LUA_OK) {
        size_t length = 0;
        const char* text = L_.lua_tolstring(thread, -1, &length);
        std::string message = text ? std::string(text, length) : std::string();
        Pop(1);
        if (status == LUA_ERRMEM)
            throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Lo script ha superato la memoria disponibile"));
        throw std::runtime_error(message);
    }
    L_.lua_pushlightuserdata(thread, const_cast<char*>(&kLoading));
    L_.lua_setfield(thread, LUA_REGISTRYINDEX, key.c_str());
    try {
        CallProtected(0, 1);
    } catch (...) {
        L_.lua_pushnil(thread);
        L_.lua_setfield(thread, LUA_REGISTRYINDEX, key.c_str());
        throw;
    }
    if (L_.lua_type(thread, -1) == LUA_TNIL) {
        Pop(1);
        PushBoolean(true);
    }
    L_.lua_pushvalue(thread, -1);
    L_.lua_setfield(thread, LUA_REGISTRYINDEX, key.c_str());
    return 1;
}

} // namespace qm
