#include "scripting/ULuaRuntime.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "model/UChosenFile.h"
#include "model/ULocalization.h"
#include "model/UUtf8.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaLibraryFunctions.h"
#include "scripting/ULuaPatternFunctions.h"
#include "scripting/ULuaPatterns.h"
#include "scripting/ULuaRunLimits.h"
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

// The five lines run before any script: text-only load (with an environment only when one is
// given, as Lua's own), no dofile or loadfile, a reduced os table and no package.
const char kSandboxPrelude[] =
    "local load0, os0 = load, os\n"
    "load = function(chunk, name, mode, ...) return load0(chunk, name, \"t\", ...) end\n"
    "dofile, loadfile = nil, nil\n"
    "os = { clock = os0.clock, time = os0.time, date = os0.date, difftime = os0.difftime }\n"
    "package = nil\n";

// The runtime whose native function runs on this thread.
thread_local TLuaRuntime* GActive = nullptr;

std::function<void(TLuaRuntime&)>& RuntimeSetup()
{
    static std::function<void(TLuaRuntime&)> setup;
    return setup;
}

void* LuaAllocate(void* AUser, void* ABlock, size_t AOldSize, size_t ANewSize)
{
    return static_cast<TLuaRuntime*>(AUser)->Allocate(ABlock, AOldSize, ANewSize);
}

// Never called in practice: every step that can raise runs in protected mode, and what runs
// outside it only allocates, which the allocator allows there. Returning lets Lua abort; a
// C++ exception must not unwind through the library's frames.
int LuaPanic(lua_State*) { return 0; }

int LuaMessageHandler(lua_State* AThread)
{
    const int type = L_.lua_type(AThread, 1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = L_.lua_tolstring(AThread, 1, &length);
        if (length > 0 && text[0] == '\x01') return 1;
        // A stack overflow has some 200,000 calls below it, and a trace walks them dozens of
        // times: the message goes without one.
        static constexpr std::string_view kOverflow = "stack overflow";
        if (std::string_view(text, length).ends_with(kOverflow)) return 1;
        // The message as a value (it may hold NUL bytes), a line feed and the traceback; built
        // outside the cap, so a script that failed near it still gets its message.
        TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
        const bool cap = limits.EnforceCap();
        limits.SetEnforceCap(false);
        L_.lua_pushvalue(AThread, 1);
        L_.lua_pushstring(AThread, "\n");
        L_.luaL_traceback(AThread, AThread, nullptr, 1);
        L_.lua_concat(AThread, 3);
        limits.SetEnforceCap(cap);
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
    L_.lua_pushboolean(AThread, TLuaRunLimits::Of(AThread).Stopped() ? 1 : 0);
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
    InstallGuardedLibrary(AThread);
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

// Sets whether the cap is enforced for a scope and puts the previous state back.
class TCapScope {
public:
    TCapScope(TLuaRunLimits& ALimits, bool AEnforce) : FLimits(ALimits), FPrevious(ALimits.EnforceCap())
    {
        ALimits.SetEnforceCap(AEnforce);
    }
    ~TCapScope() { FLimits.SetEnforceCap(FPrevious); }
    TCapScope(const TCapScope&) = delete;
    TCapScope& operator=(const TCapScope&) = delete;

private:
    TLuaRunLimits& FLimits;
    bool FPrevious;
};

std::string ReadFileBytes(const std::string& APath, uint64_t ALimit, std::string& AError)
{
    std::string bytes;
    if (ReadChosenFile(APath, ALimit, bytes, AError) == EFBIG) AError = Translate("File troppo grande");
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

TLuaRuntime::TLuaRuntime()
{
    std::string error;
    if (!EnsureLuaLibrary(error)) throw ELuaScriptError(TLuaErrorKind::Missing, error);
    FPatterns = std::make_unique<TPatternSandbox>(FLimits);
    FLimits.SetPatterns(FPatterns.get());
    FState = L_.lua_newstate(LuaAllocate, this);
    if (!FState) throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Memoria insufficiente per gli script"));
    try {
        FLimits.Attach(FState);
        FCurrent = FState;
        L_.lua_atpanic(FState, LuaPanic);
        OpenProtected();
        // A line of many arguments, or of long texts: its length is added up first and must
        // fit under the cap before any of it is made; each text is checked a slice at a time;
        // the run's stop and limit are heard between arguments.
        Register("print", [](TLuaRuntime& ARuntime) {
            lua_State* thread = ARuntime.FCurrent;
            const int32_t count = ARuntime.ArgCount();
            uint64_t length = count > 1 ? static_cast<uint64_t>(count - 1) : 0;
            for (int32_t i = 1; i <= count; ++i) {
                ARuntime.Checkpoint();
                length += L_.lua_type(thread, i) == LUA_TSTRING ? L_.lua_rawlen(thread, i) : ARuntime.DisplayAt(i).size();
            }
            if (!ARuntime.Fits(length))
                throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Lo script ha superato la memoria disponibile"));
            std::string line;
            line.reserve(length);
            for (int32_t i = 1; i <= count; ++i) {
                ARuntime.Checkpoint();
                if (i > 1) line += '\t';
                if (L_.lua_type(thread, i) == LUA_TSTRING) line += ARuntime.ArgText(i);
                else line += ARuntime.DisplayAt(i);
            }
            ARuntime.AddOutputLine(std::move(line));
            return 0;
        });
        Register("require", [](TLuaRuntime& ARuntime) { return ARuntime.RequireModule(); });
        // Lua runs finalisers with hooks switched off, so a script's __gc could loop beyond
        // every limit: metatables that carry one are refused.
        Register("setmetatable", [](TLuaRuntime& ARuntime) { return ARuntime.GuardedSetMetatable(); });
        if (RuntimeSetup()) RuntimeSetup()(*this);
        FLimits.DisarmHook();
    } catch (...) {
        L_.lua_close(FState);
        throw;
    }
}

void SetRuntimeSetupForTesting(std::function<void(TLuaRuntime&)> ASetup) { RuntimeSetup() = std::move(ASetup); }

TLuaRuntime::~TLuaRuntime()
{
    if (!FState) return;
    // Finalisers are script code: they run with the hook armed and a short limit of their own.
    FOnProgress = nullptr;
    FLimits.BeginClose(kCloseTimeoutMs);
    FCurrent = FState;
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
    TScriptBudget& budget = *FLimits.Budget();
    if (!ABlock) AOldSize = 0;
    if (ANewSize == 0) {
        if (ABlock) {
            std::free(ABlock);
            budget.Lua -= AOldSize;
        }
        return nullptr;
    }
    // Inside native code nothing is refused (see TLuaRunLimits::EnforceCap).
    if (ANewSize > AOldSize && FLimits.EnforceCap() && budget.Total() - AOldSize + ANewSize > budget.Limit)
        return nullptr;
    void* block = std::realloc(ABlock, ANewSize);
    if (!block) return nullptr;
    if (ANewSize > AOldSize) AdviseLargePages(block, ANewSize);
    budget.Lua = budget.Lua - AOldSize + ANewSize;
    FLimits.NoteAllocation(ANewSize);
    return block;
}

void TLuaRuntime::AddOutputLine(std::string ALine)
{
    // Printed lines stay with the runtime: their bytes are charged for its whole life.
    FLimits.Budget()->Host += ALine.size() + sizeof(std::string);
    FOutput.push_back(std::move(ALine));
    CheckMemory();
}

bool TLuaRuntime::Fits(uint64_t ABytes)
{
    if (FLimits.Budget()->Total() + ABytes <= FLimits.Budget()->Limit) return true;
    // Lua's collector does not see what the host holds for its objects: images the script
    // dropped may still be waiting for it. Only inside a native call, where a collection runs
    // nothing but the host's own finalisers.
    if (GActive != this || FReclaiming) return false;
    FReclaiming = true;
    L_.lua_gc(FCurrent, LUA_GCCOLLECT);
    FReclaiming = false;
    return FLimits.Budget()->Total() + ABytes <= FLimits.Budget()->Limit;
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
    FLimits.Budget()->Host += ABytes;
    FTransient += ABytes;
}

void TLuaRuntime::Checkpoint()
{
    if (!FLimits.CheckStop()) return;
    if (FLimits.StopKind() == TLuaErrorKind::Timeout)
        throw ELuaScriptError(TLuaErrorKind::Timeout, Translate("Lo script ha superato il tempo massimo"));
    throw ELuaScriptError(TLuaErrorKind::Interrupted, Translate("Script interrotto"));
}

TLuaRuntime* TLuaRuntime::Active() { return GActive; }

void TLuaRuntime::BeginRun()
{
    FPatterns->ReleaseSubject(FState);
    FLimits.BeginRun();
}

void TLuaRuntime::SetOnProgress(TLuaProgressEvent AValue)
{
    FOnProgress = std::move(AValue);
    if (FOnProgress) FLimits.SetOnProgress([this](bool& AStop) { FOnProgress(*this, AStop); });
    else FLimits.SetOnProgress(nullptr);
}

void TLuaRuntime::OpenProtected()
{
    L_.lua_pushcclosure(FState, OpenSandbox, 0);
    TCapScope cap(FLimits, true);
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
    FLimits.SetRunName(AName);
    int status;
    {
        TCapScope cap(FLimits, true);
        const TLuaRunLimits::TWatchScope watch(FLimits);
        status = CompileChunk(FState, bytes, chunkName.c_str());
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
    const std::string bytes = ReadFileBytes(AFileName, FLimits.Budget()->Limit, error);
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
    TCapScope cap(FLimits, true);
    const TLuaRunLimits::TWatchScope watch(FLimits);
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
    if (FLimits.Stopped()) throw ELuaScriptError(FLimits.StopKind(), Translate("Script interrotto"));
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
    if (FLimits.Stopped()) {
        if (FLimits.StopKind() == TLuaErrorKind::Timeout)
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

int32_t TLuaRuntime::InvokeNative(lua_State* AThread, int64_t APosition, bool& AFailed) noexcept
{
    lua_State* saved = FCurrent;
    const bool savedCap = FLimits.EnforceCap();
    TLuaRuntime* savedActive = GActive;
    const uint64_t savedTransient = FTransient;
    FCurrent = AThread;
    FLimits.SetEnforceCap(false);
    GActive = this;
    FTransient = 0;
    AFailed = false;
    FLimits.EnterHost();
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
        FLimits.Budget()->Host -= FTransient;
        FTransient = 0;
        if (!Fits(0)) {
            L_.lua_settop(AThread, top);
            CheckMemory();
        }
    } catch (const ELuaScriptError& E) {
        AFailed = true;
        if (IsStopKind(E.Kind())) value = TLuaRunLimits::StopMarker();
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
    FLimits.Budget()->Host -= FTransient;
    FTransient = savedTransient;
    GActive = savedActive;
    FLimits.LeaveHost();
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
    FLimits.SetEnforceCap(savedCap);
    return results;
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
    const std::string bytes = ReadFileBytes(path.string(), FLimits.Budget()->Limit, readError);
    const std::string fileName = path.filename().string();
    if (!readError.empty())
        throw std::runtime_error(TranslateFmt("Impossibile leggere lo script %s: %s", EscapedText(fileName), readError));
    if (!IsValidUtf8(bytes)) throw std::runtime_error(TranslateFmt("%s: il file non è in UTF-8", EscapedText(fileName)));
    const std::string chunkName = "@" + fileName;
    int status;
    {
        TCapScope cap(FLimits, true);
        status = CompileChunk(thread, bytes, chunkName.c_str());
    }
    if (status != LUA_OK) {
        if (FLimits.Stopped()) {
            Pop(1);
            Checkpoint();
        }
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
