#pragma once
// One Lua 5.4 state in which one script job runs: the sandbox (base, coroutine, table, string,
// utf8, math and a reduced os; no io, debug or package), a memory cap counted by its own
// allocator, a hook armed when needed that enforces a time limit, a stop request and progress
// reports (see ULuaRunLimits.h), loading and calling with errors that name the script file and
// line, and the boundary through which native functions, values and objects reach scripts.
//
// No C++ exception ever crosses a Lua frame: native functions run behind a trampoline that
// turns their exceptions into Lua errors after the native frames have returned. A runtime and
// its state belong to the thread that made them.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/ULuaRunLimits.h"
#include "scripting/ULuaScriptError.h"
#include "scripting/UScriptBudget.h"

struct lua_State;

namespace qm {

class TLuaRuntime;
class TPatternSandbox;

// A function offered to scripts: reads its arguments from positions 1, 2, ... of the current
// thread, pushes its results and answers their count. It may raise; the boundary turns the
// exception into a Lua error at the calling line.
using TLuaNativeFunction = std::function<int32_t(TLuaRuntime& ARuntime)>;

struct TLuaMethod {
    std::string Name;
    TLuaNativeFunction Func;
    static TLuaMethod Make(std::string AName, TLuaNativeFunction AFunc) { return {std::move(AName), std::move(AFunc)}; }
};

// Called from the hook at most every 50 ms; setting AStop stops the run.
using TLuaProgressEvent = std::function<void(TLuaRuntime& ASender, bool& AStop)>;

// Frees an object handed to Lua as owned.
using TLuaObjectDeleter = void (*)(void* AObject);

// For tests only: called at the end of every runtime's construction, so that a test can give the
// scripts of its runs a function of its own. Set or cleared only while no runtime is being made;
// empty unless set here.
void SetRuntimeSetupForTesting(std::function<void(TLuaRuntime& ARuntime)> ASetup);

class TLuaRuntime {
public:
    static constexpr uint64_t kMemoryLimit = 268435456;

    // Raises ELuaScriptError of kind Missing (no Lua library) or Memory, or the error of a
    // failed sandbox opening.
    TLuaRuntime();
    // Closes the state; finalisers run under a short time limit.
    ~TLuaRuntime();
    TLuaRuntime(const TLuaRuntime&) = delete;
    TLuaRuntime& operator=(const TLuaRuntime&) = delete;

    lua_State* State() const { return FState; }
    lua_State* Current() const { return FCurrent; }
    uint64_t MemoryLimit() const { return FLimits.Budget()->Limit; }
    void SetMemoryLimit(uint64_t AValue) { FLimits.Budget()->Limit = AValue; }
    // Bytes of the Lua heap; HostMemory: what the host holds for the script (printed lines,
    // images, decoded texts ...). The cap counts both.
    uint64_t MemoryUsed() const { return FLimits.Budget()->Lua; }
    uint64_t HostMemory() const { return FLimits.Budget()->Host; }
    const std::shared_ptr<TScriptBudget>& Budget() const { return FLimits.Budget(); }
    const std::string& ScriptFolder() const { return FScriptFolder; }
    void SetScriptFolder(const std::string& AValue) { FScriptFolder = AValue; }
    bool Interrupt() const { return FLimits.Interrupt(); }
    void SetInterrupt(bool AValue) { FLimits.SetInterrupt(AValue); }
    uint32_t TimeoutMs() const { return FLimits.TimeoutMs(); }
    void SetTimeoutMs(uint32_t AValue) { FLimits.SetTimeoutMs(AValue); }
    // The caller's own Stop, which its progress handler reads; the watchdog reads it too (see
    // TLuaRunLimits::SetStopFlag). It must outlive the runtime's runs.
    void SetStopFlag(const std::atomic<bool>* AFlag) { FLimits.SetStopFlag(AFlag); }
    // Sets the caller's Stop AFlag and arms at once, from the calling thread, every run that
    // reads it (TLuaRunLimits::RaiseStopFlag). Any thread may call it.
    static void RaiseStopFlag(std::atomic<bool>& AFlag) { TLuaRunLimits::RaiseStopFlag(AFlag); }
    const TLuaProgressEvent& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TLuaProgressEvent AValue);
    // The lines written by print, in order.
    const std::vector<std::string>& Output() const { return FOutput; }
    // The printed lines, moved out (the runtime keeps none).
    std::vector<std::string> TakeOutput() { return std::move(FOutput); }
    // How long finalisers may run while the state closes (milliseconds).
    static constexpr uint32_t kCloseTimeoutMs = 500;

    // Loads ACode as the chunk "@" + AChunkName and calls it, keeping AResults results.
    void Run(const std::string& ACode, const std::string& AChunkName, int32_t AResults);
    void RunFile(const std::string& AFileName, int32_t AResults);
    // Only compiles (a syntax check); nothing runs.
    void Compile(const std::string& ACode, const std::string& AChunkName);
    // Runs ACode with one result and answers its display text; the stack height is restored.
    std::string Evaluate(const std::string& ACode);
    // Calls the function below AArgs arguments on top of the current thread's stack.
    void CallProtected(int32_t AArgs, int32_t AResults);
    std::string StringAt(int32_t AIndex);
    std::string DisplayAt(int32_t AIndex);

    // The native boundary.
    // AFinaliser: a collection handler, which runs also when the run is stopped.
    void PushFunction(TLuaNativeFunction AFunction, bool AFinaliser = false);
    void Register(const std::string& AName, TLuaNativeFunction AFunction);
    void DefineClass(const std::string& AClass, TLuaNativeFunction AIndex, const std::vector<TLuaMethod>& AMethods);
    void PushObject(void* AObject, const std::string& AClass, bool AOwned, TLuaObjectDeleter ADeleter);
    template <typename T>
    void PushObject(T* AObject, const std::string& AClass, bool AOwned)
    {
        PushObject(static_cast<void*>(AObject), AClass, AOwned, [](void* P) { delete static_cast<T*>(P); });
    }
    bool IsObject(int32_t AIndex, const std::string& AClass);
    void* ObjectAt(int32_t AIndex, const std::string& AClass);
    template <typename T>
    T& ObjectAt(int32_t AIndex, const std::string& AClass)
    {
        return *static_cast<T*>(ObjectAt(AIndex, AClass));
    }

    // Arguments, values and tables, on the current thread.
    int32_t ArgCount();
    int32_t ArgType(int32_t AIndex);
    std::string ArgString(int32_t AIndex);
    // A string argument checked as ArgString checks it, read in place without a copy: valid
    // while the argument stays on the stack. A long text hears the stop while it is checked.
    std::string_view ArgText(int32_t AIndex);
    int64_t ArgInteger(int32_t AIndex);
    double ArgNumber(int32_t AIndex);
    bool ArgBoolean(int32_t AIndex);
    std::string ArgBytes(int32_t AIndex);
    // The bytes of a string argument read in place without a copy and without a check: valid
    // while the argument stays on the stack.
    std::string_view ArgByteView(int32_t AIndex);
    std::string OptString(int32_t AIndex, const std::string& ADefault);
    int64_t OptInteger(int32_t AIndex, int64_t ADefault);
    // The argument error, built and not raised: "argomento %d: atteso %s, trovato %s".
    std::runtime_error ArgError(int32_t AIndex, const std::string& AExpected);
    void PushString(const std::string& AValue);
    void PushBytes(const std::string& AValue);
    void PushInteger(int64_t AValue);
    void PushNumber(double AValue);
    void PushBoolean(bool AValue);
    void PushNil();
    void Pop(int32_t ACount);
    void NewTable(int32_t AArray, int32_t ARecords);
    void SetField(const std::string& AKey);
    void SetIndex(int64_t AIndex);
    int32_t GetField(int32_t ATable, const std::string& AKey);
    int32_t GetIndex(int32_t ATable, int64_t AIndex);
    int32_t RawLength(int32_t AIndex);
    std::string TableString(int32_t ATable, const std::string& AKey, const std::string& ADefault);
    int64_t TableInteger(int32_t ATable, const std::string& AKey, int64_t ADefault);
    double TableNumber(int32_t ATable, const std::string& AKey, double ADefault);
    bool TableBoolean(int32_t ATable, const std::string& AKey, bool ADefault);
    // Raises (as a memory failure of the script) when the state holds more than its cap;
    // native functions that build many values call it as they go.
    void CheckMemory();
    // Charges bytes that the host holds for the script until the running native function
    // returns (copies of strings handed in, temporary buffers); raises past the cap.
    void ChargeTransient(uint64_t ABytes);
    // True when ABytes more fit under the cap, after a full collection inside a native call
    // when they do not at first.
    bool Fits(uint64_t ABytes);
    // Raises the stop when the run is stopped (see ScriptCheckpoint).
    void Checkpoint();
    // The runtime whose native function runs on this thread, if any.
    static TLuaRuntime* Active();
    // Makes room for ACount more values on the current stack or raises.
    void EnsureStack(int32_t ACount);

    // Internal entry points of the C callbacks.
    void* Allocate(void* ABlock, size_t AOldSize, size_t ANewSize);
    int32_t InvokeNative(lua_State* AThread, int64_t APosition, bool& AFailed) noexcept;
    void AddOutputLine(std::string ALine);
    // The limits the state runs under (see ULuaRunLimits.h).
    TLuaRunLimits& Limits() { return FLimits; }

private:
    void BeginRun();
    void LoadChunk(const std::string& ABytes, const std::string& AName);
    [[noreturn]] void RaiseLuaError(int32_t AStatus);
    void OpenProtected();
    int32_t RequireModule();
    int32_t GuardedSetMetatable();
    int32_t PcallOn(lua_State* AThread, int32_t AArgs, int32_t AResults, int32_t AHandler);

    lua_State* FState = nullptr;
    lua_State* FCurrent = nullptr;
    TLuaRunLimits FLimits;
    // Transient host bytes of the native call now running.
    uint64_t FTransient = 0;
    // A deque: a native function may push new functions while it runs, and the running one
    // must not move.
    std::deque<TLuaNativeFunction> FFunctions;
    std::set<int64_t> FFinalisers;
    std::string FScriptFolder;
    TLuaProgressEvent FOnProgress;
    std::vector<std::string> FOutput;
    bool FReclaiming = false;
    // After FLimits: it gives its charge back to the budget as it goes.
    std::unique_ptr<TPatternSandbox> FPatterns;
};

} // namespace qm
