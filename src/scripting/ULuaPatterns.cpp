#include "scripting/ULuaPatterns.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <pthread.h>

#include "scripting/ULuaApi.h"
#include "scripting/ULuaRunLimits.h"

namespace qm {

namespace {

const TLuaApi& L_ = LuaApi;

// How long a match may run on the script's thread before it moves to a worker.
constexpr uint64_t kInlineMs = 20;
// How often the watchdog looks, and how often the script's thread checks the limits while a
// worker matches.
constexpr auto kWatchPeriod = std::chrono::milliseconds(5);
constexpr auto kWaitPeriod = std::chrono::milliseconds(10);
// Texts from this length on are kept in the scratch state between calls.
constexpr size_t kCacheMinimum = 4096;
// The scratch registry field of the cached text.
const char kSubjectField[] = "quillmere.subject";

// What a thread that matches shares with its signal handler and the watchdog.
struct TGuardSlot {
    sigjmp_buf Jump;
    // Set while the scratch state runs: the signal leaves the call.
    std::atomic<int> Armed{0};
    // Set inside the scratch heap and other code that must not be left half done: the
    // signal is then only noted, and acted on once that code is through.
    volatile sig_atomic_t Critical = 0;
    volatile sig_atomic_t Pending = 0;
    std::atomic<uint64_t> EnteredMs{0};
    // Asked by the thread that waits for a worker.
    std::atomic<int> Cancel{0};
    // The watchdog cuts off only matches on a script's thread; a worker is cancelled by
    // the thread that waits for it.
    std::atomic<bool> Watched{true};
    pthread_t Thread{};
};

thread_local TGuardSlot* GThreadSlot = nullptr;

std::mutex GSlotsMutex;
std::vector<TGuardSlot*> GSlots;

struct TSlotOwner {
    TGuardSlot* Slot = nullptr;
    ~TSlotOwner()
    {
        if (!Slot) return;
        {
            std::lock_guard<std::mutex> lock(GSlotsMutex);
            std::erase(GSlots, Slot);
        }
        GThreadSlot = nullptr;
        delete Slot;
    }
};

thread_local TSlotOwner GSlotOwner;

int GuardSignal() { return SIGRTMIN + 6; }

void OnGuardSignal(int)
{
    TGuardSlot* slot = GThreadSlot;
    if (!slot || slot->Armed.load() == 0) return;
    if (slot->Critical) {
        slot->Pending = 1;
        return;
    }
    slot->Armed.store(0);
    siglongjmp(slot->Jump, 1);
}

// The watchdog: a thread that wakes while matches run and signals those that have run too
// long on a script's thread. It sleeps once no match has run for a second.
class TWatchdog {
public:
    ~TWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FQuit = true;
        }
        FWake.notify_all();
        if (FThread && FThread->joinable()) FThread->join();
    }

    std::atomic<bool> Awake{false};

    void WakeUp()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        Awake.store(true);
        if (!FThread) FThread = std::make_unique<std::thread>([this] { Run(); });
        FWake.notify_all();
    }

    // A process forked while scripts run keeps only the forking thread: the watchdog and the
    // other threads' slots stay behind, and the locks are taken across the fork so that none
    // is copied held.
    void BeforeFork()
    {
        FMutex.lock();
        GSlotsMutex.lock();
    }
    void AfterForkInParent()
    {
        GSlotsMutex.unlock();
        FMutex.unlock();
    }
    void AfterForkInChild()
    {
        std::erase_if(GSlots, [](TGuardSlot* ASlot) { return ASlot != GThreadSlot; });
        // The thread object stands for a thread of the parent: it is let go of, not joined.
        (void)FThread.release();
        Awake.store(false);
        GSlotsMutex.unlock();
        FMutex.unlock();
    }

private:
    static bool AnyArmed(uint64_t ANow, bool AKick)
    {
        bool armed = false;
        std::lock_guard<std::mutex> lock(GSlotsMutex);
        for (TGuardSlot* slot : GSlots) {
            if (!slot->Watched.load() || !slot->Armed.load()) continue;
            armed = true;
            if (AKick && ANow - slot->EnteredMs.load() >= kInlineMs) pthread_kill(slot->Thread, GuardSignal());
        }
        return armed;
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        uint64_t lastBusy = TickCountMs();
        while (!FQuit) {
            if (!Awake.load()) {
                FWake.wait(lock);
                lastBusy = TickCountMs();
                continue;
            }
            FWake.wait_for(lock, kWatchPeriod);
            if (FQuit) break;
            const uint64_t now = TickCountMs();
            if (AnyArmed(now, true)) lastBusy = now;
            else if (now - lastBusy > 1000) {
                // A thread arms its slot before it reads Awake, and Awake is cleared before
                // the slots are read again: one of the two sees the other.
                Awake.store(false);
                if (AnyArmed(now, false)) Awake.store(true);
            }
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    std::unique_ptr<std::thread> FThread;
    bool FQuit = false;
};

TWatchdog& Watchdog()
{
    static TWatchdog watchdog;
    return watchdog;
}

void InstallSignalHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = OnGuardSignal;
        sigemptyset(&action.sa_mask);
        // No deferral: the handler leaves by a jump that restores no signal mask.
        action.sa_flags = SA_RESTART | SA_NODEFER;
        sigaction(GuardSignal(), &action, nullptr);
        Watchdog();
        pthread_atfork([] { Watchdog().BeforeFork(); }, [] { Watchdog().AfterForkInParent(); },
                       [] { Watchdog().AfterForkInChild(); });
    });
}

TGuardSlot& ThisThreadSlot()
{
    if (!GThreadSlot) {
        InstallSignalHandler();
        // A thread started with the signal blocked would never be cut off.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, GuardSignal());
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        auto* slot = new TGuardSlot;
        slot->Thread = pthread_self();
        {
            std::lock_guard<std::mutex> lock(GSlotsMutex);
            GSlots.push_back(slot);
        }
        GSlotOwner.Slot = slot;
        GThreadSlot = slot;
    }
    return *GThreadSlot;
}

// Leaves the call now when a signal came while the slot was in critical code.
void EndCritical(TGuardSlot* ASlot)
{
    ASlot->Critical = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (ASlot->Pending && ASlot->Armed.load()) {
        ASlot->Pending = 0;
        ASlot->Armed.store(0);
        siglongjmp(ASlot->Jump, 1);
    }
}

// Runs the prepared protected call of AScratch. Kept apart and free of objects with
// destructors: a signal may leave it through siglongjmp. Answers 1 when the call was cut off
// (or cancelled before it began), else 0 with the call's status in AStatus.
int RunGuardedCall(lua_State* AScratch, TGuardSlot* ASlot, int* AStatus)
{
    if (sigsetjmp(ASlot->Jump, 0) != 0) return 1;
    ASlot->Pending = 0;
    ASlot->EnteredMs.store(TickCountMs());
    ASlot->Critical = 1;
    ASlot->Armed.store(1);
    if (ASlot->Cancel.load()) {
        ASlot->Armed.store(0);
        ASlot->Critical = 0;
        return 1;
    }
    if (ASlot->Watched.load() && !Watchdog().Awake.load()) Watchdog().WakeUp();
    EndCritical(ASlot);
    *AStatus = L_.lua_pcallk(AScratch, 1, LUA_MULTRET, 0, 0, nullptr);
    ASlot->Armed.store(0);
    return 0;
}

void* ScratchAllocate(void* AUser, void* ABlock, size_t AOldSize, size_t ANewSize)
{
    TGuardSlot* slot = GThreadSlot;
    if (slot) slot->Critical = 1;
    void* result = static_cast<TScratchHeap*>(AUser)->Reallocate(ABlock, AOldSize, ANewSize);
    if (slot) EndCritical(slot);
    return result;
}

int ScratchPanic(lua_State*) { return 0; }

// Drops the cached text of a scratch state (in a protected call: the field's key may have to
// be made anew).
int ClearSubject(lua_State* AScratch)
{
    L_.lua_pushnil(AScratch);
    L_.lua_setfield(AScratch, LUA_REGISTRYINDEX, kSubjectField);
    return 0;
}

// A function given to the library where the script passed one: it is called by the
// argument checks only.
int ScratchNothing(lua_State*) { return 0; }

} // namespace

// One argument as the scratch state receives it. Texts point into the runtime's state,
// where they stay on the calling thread's stack for the whole call.
struct TScratchArg {
    int Type = LUA_TNIL;
    bool Integer = false;
    lua_Integer IntegerValue = 0;
    lua_Number NumberValue = 0;
    bool Boolean = false;
    const char* Text = nullptr;
    size_t Length = 0;
};

struct TScratchJob {
    const char* Name = nullptr;
    std::vector<TScratchArg> Args;
    // The first argument is the cached text (Hit), or becomes it (Store).
    bool Hit = false;
    bool Store = false;
};

namespace {

// Inside the scratch state's protected call: pushes the arguments (a stored text goes to the
// registry too) and calls the library function.
int ScratchEntry(lua_State* AScratch)
{
    auto* job = static_cast<TScratchJob*>(L_.lua_touserdata(AScratch, 1));
    L_.lua_settop(AScratch, 0);
    // "find" is the string library's; "_G.tonumber" names its table.
    const char* name = job->Name;
    const char* dot = std::strchr(name, '.');
    char table[16] = "string";
    if (dot && static_cast<size_t>(dot - name) < sizeof(table)) {
        std::memcpy(table, name, static_cast<size_t>(dot - name));
        table[dot - name] = '\0';
        name = dot + 1;
    }
    L_.lua_getglobal(AScratch, table);
    L_.lua_getfield(AScratch, -1, name);
    L_.lua_rotate(AScratch, 1, -1);
    L_.lua_settop(AScratch, 1);
    for (size_t i = 0; i < job->Args.size(); ++i) {
        const TScratchArg& arg = job->Args[i];
        if (i == 0 && job->Hit) {
            L_.lua_getfield(AScratch, LUA_REGISTRYINDEX, kSubjectField);
            continue;
        }
        switch (arg.Type) {
        case LUA_TNIL: L_.lua_pushnil(AScratch); break;
        case LUA_TBOOLEAN: L_.lua_pushboolean(AScratch, arg.Boolean ? 1 : 0); break;
        case LUA_TNUMBER:
            if (arg.Integer) L_.lua_pushinteger(AScratch, arg.IntegerValue);
            else L_.lua_pushnumber(AScratch, arg.NumberValue);
            break;
        case LUA_TSTRING: L_.lua_pushlstring(AScratch, arg.Text, arg.Length); break;
        case LUA_TTABLE: L_.lua_createtable(AScratch, 0, 0); break;
        case LUA_TFUNCTION: L_.lua_pushcclosure(AScratch, ScratchNothing, 0); break;
        case LUA_TUSERDATA: L_.lua_newuserdatauv(AScratch, 0, 0); break;
        default: L_.lua_pushlightuserdata(AScratch, nullptr); break;
        }
        if (i == 0 && job->Store) {
            L_.lua_pushvalue(AScratch, -1);
            L_.lua_setfield(AScratch, LUA_REGISTRYINDEX, kSubjectField);
        }
    }
    L_.lua_callk(AScratch, static_cast<int>(job->Args.size()), LUA_MULTRET, 0, nullptr);
    return L_.lua_gettop(AScratch);
}

int OpenScratch(lua_State* AScratch)
{
    L_.luaL_requiref(AScratch, "_G", L_.luaopen_base, 1);
    L_.luaL_requiref(AScratch, "string", L_.luaopen_string, 1);
    L_.lua_settop(AScratch, 0);
    return 0;
}

lua_State* NewScratch(TScratchHeap& AHeap)
{
    lua_State* scratch = L_.lua_newstate(ScratchAllocate, &AHeap);
    if (!scratch) return nullptr;
    L_.lua_atpanic(scratch, ScratchPanic);
    L_.lua_pushcclosure(scratch, OpenScratch, 0);
    if (L_.lua_pcallk(scratch, 0, 0, 0, 0, nullptr) != LUA_OK) {
        L_.lua_close(scratch);
        return nullptr;
    }
    return scratch;
}

// Pushes the prepared call on AScratch: the entry and the job.
void PrepareCall(lua_State* AScratch, TScratchJob& AJob)
{
    L_.lua_settop(AScratch, 0);
    L_.lua_pushcclosure(AScratch, ScratchEntry, 0);
    L_.lua_pushlightuserdata(AScratch, &AJob);
}

// Copies what a finished scratch call left (results or its error) to AThread.
int CopyOutcome(lua_State* AScratch, int AStatus, lua_State* AThread)
{
    if (AStatus != LUA_OK) {
        size_t length = 0;
        const char* text = AStatus == LUA_ERRMEM ? nullptr : L_.lua_tolstring(AScratch, -1, &length);
        L_.lua_settop(AScratch, 0);
        if (!text) {
            PushMemoryError(AThread);
            return TPatternSandbox::kRaiseMemory;
        }
        // The library names a function the scratch state calls by its library too ("bad
        // argument #1 to 'string.find'"); called by a script it names it as the script did.
        std::string message(text, length);
        static constexpr std::string_view kLibrary = " to 'string.";
        const size_t at = message.find(kLibrary);
        if (at != std::string::npos) message.erase(at + 5, kLibrary.size() - 5);
        L_.lua_pushlstring(AThread, message.data(), message.size());
        return TPatternSandbox::kRaiseError;
    }
    const int count = L_.lua_gettop(AScratch);
    if (!L_.lua_checkstack(AThread, count + 1)) {
        L_.lua_settop(AScratch, 0);
        PushMemoryError(AThread);
        return TPatternSandbox::kRaiseMemory;
    }
    for (int i = 1; i <= count; ++i) {
        switch (L_.lua_type(AScratch, i)) {
        case LUA_TNIL: L_.lua_pushnil(AThread); break;
        case LUA_TBOOLEAN: L_.lua_pushboolean(AThread, L_.lua_toboolean(AScratch, i)); break;
        case LUA_TNUMBER:
            if (L_.lua_isinteger(AScratch, i)) L_.lua_pushinteger(AThread, L_.lua_tointegerx(AScratch, i, nullptr));
            else L_.lua_pushnumber(AThread, L_.lua_tonumberx(AScratch, i, nullptr));
            break;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = L_.lua_tolstring(AScratch, i, &length);
            L_.lua_pushlstring(AThread, text, length);
            break;
        }
        // An iterator or another object of the library's: only the argument checks ask for
        // one, and its value is not used.
        default: L_.lua_pushboolean(AThread, 1); break;
        }
    }
    L_.lua_settop(AScratch, 0);
    return count;
}

// A worker that runs one match in a fresh scratch state, which the waiting thread may cancel.
struct TWorker {
    TScratchJob* Job = nullptr;
    TScratchHeap Heap;
    lua_State* Scratch = nullptr;
    int Status = LUA_OK;
    bool Cut = false;
    TGuardSlot* Slot = nullptr;
    std::mutex Mutex;
    std::condition_variable Finished;
    bool Done = false;
    std::atomic<int> CancelAsked{0};

    void Run()
    {
        TGuardSlot& slot = ThisThreadSlot();
        slot.Watched.store(false);
        slot.Cancel.store(CancelAsked.load());
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Slot = &slot;
        }
        Scratch = NewScratch(Heap);
        if (!Scratch) Status = LUA_ERRMEM;
        else {
            PrepareCall(Scratch, *Job);
            if (RunGuardedCall(Scratch, &slot, &Status) != 0) {
                // The state was left in the middle of the library's code: it is not closed,
                // its blocks are freed.
                Scratch = nullptr;
                Heap.FreeAll();
                Cut = true;
            }
        }
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Done = true;
            Slot = nullptr;
        }
        Finished.notify_all();
    }

    // Asks the worker to stop and waits until it has.
    void Cancel(pthread_t AThread)
    {
        CancelAsked.store(1);
        std::unique_lock<std::mutex> lock(Mutex);
        while (!Done) {
            if (Slot) {
                Slot->Cancel.store(1);
                pthread_kill(AThread, GuardSignal());
            }
            Finished.wait_for(lock, kWatchPeriod);
        }
    }
};

} // namespace

struct TScratchHeap::TBlock {
    TBlock* Previous;
    TBlock* Next;
    size_t Size;
    size_t Padding;
};

void* TScratchHeap::Reallocate(void* ABlock, size_t AOldSize, size_t ANewSize)
{
    TBlock* block = ABlock ? static_cast<TBlock*>(ABlock) - 1 : nullptr;
    const size_t oldSize = block ? block->Size : 0;
    (void)AOldSize;
    if (ANewSize == 0) {
        if (!block) return nullptr;
        if (block->Previous) block->Previous->Next = block->Next;
        else FFirst = block->Next;
        if (block->Next) block->Next->Previous = block->Previous;
        FUsed -= oldSize;
        std::free(block);
        return nullptr;
    }
    if (ANewSize > oldSize && FUsed - oldSize + ANewSize > FLimit) return nullptr;
    if (ANewSize > SIZE_MAX - sizeof(TBlock)) return nullptr;
    // Unlinked while it may move; linked again wherever it ends up.
    if (block) {
        if (block->Previous) block->Previous->Next = block->Next;
        else FFirst = block->Next;
        if (block->Next) block->Next->Previous = block->Previous;
    }
    auto* moved = static_cast<TBlock*>(std::realloc(block, sizeof(TBlock) + ANewSize));
    TBlock* linked = moved ? moved : block;
    if (linked) {
        linked->Previous = nullptr;
        linked->Next = FFirst;
        if (FFirst) FFirst->Previous = linked;
        FFirst = linked;
    }
    if (!moved) return nullptr;
    moved->Size = ANewSize;
    FUsed = FUsed - oldSize + ANewSize;
    return moved + 1;
}

void TScratchHeap::FreeAll()
{
    TBlock* block = FFirst;
    while (block) {
        TBlock* next = block->Next;
        std::free(block);
        block = next;
    }
    FFirst = nullptr;
    FUsed = 0;
}

void PushMemoryError(lua_State* AThread) { L_.lua_pushstring(AThread, "not enough memory"); }

TPatternSandbox::TPatternSandbox(TLuaRunLimits& ALimits) : FLimits(ALimits) {}

TPatternSandbox::~TPatternSandbox()
{
    if (FScratch) L_.lua_close(FScratch);
    FScratch = nullptr;
    FHeap.FreeAll();
    UpdateCharge();
}

bool TPatternSandbox::EnsureScratch()
{
    if (!FScratch) FScratch = NewScratch(FHeap);
    return FScratch != nullptr;
}

void TPatternSandbox::UpdateCharge()
{
    TScriptBudget& budget = *FLimits.Budget();
    budget.Host = budget.Host - FCharged + FHeap.Used();
    FCharged = FHeap.Used();
}

void TPatternSandbox::AbandonScratch(lua_State* AThread)
{
    FScratch = nullptr;
    FHeap.FreeAll();
    UpdateCharge();
    ReleaseSubject(AThread);
}

void TPatternSandbox::ReleaseSubject(lua_State* AThread) noexcept
{
    const bool held = FSubjectRef >= 0;
    if (held && AThread) L_.luaL_unref(AThread, LUA_REGISTRYINDEX, FSubjectRef);
    FSubjectRef = -2;
    FSubjectData = nullptr;
    FSubjectLength = 0;
    if (held && FScratch) {
        L_.lua_settop(FScratch, 0);
        L_.lua_pushcclosure(FScratch, ClearSubject, 0);
        L_.lua_pcallk(FScratch, 0, 0, 0, 0, nullptr);
        L_.lua_settop(FScratch, 0);
        L_.lua_gc(FScratch, LUA_GCCOLLECT);
        UpdateCharge();
    }
}

namespace {

TScratchArg ArgumentAt(lua_State* AThread, int AIndex)
{
    TScratchArg arg;
    arg.Type = L_.lua_type(AThread, AIndex);
    switch (arg.Type) {
    case LUA_TBOOLEAN: arg.Boolean = L_.lua_toboolean(AThread, AIndex) != 0; break;
    case LUA_TNUMBER:
        arg.Integer = L_.lua_isinteger(AThread, AIndex) != 0;
        if (arg.Integer) arg.IntegerValue = L_.lua_tointegerx(AThread, AIndex, nullptr);
        else arg.NumberValue = L_.lua_tonumberx(AThread, AIndex, nullptr);
        break;
    case LUA_TSTRING: arg.Text = L_.lua_tolstring(AThread, AIndex, &arg.Length); break;
    default: break;
    }
    return arg;
}

bool IsText(int AType) { return AType == LUA_TSTRING || AType == LUA_TNUMBER; }

} // namespace

int TPatternSandbox::Call(lua_State* AThread, const char* AName) noexcept
{
    try {
        TScratchJob job;
        job.Name = AName;
        const int count = L_.lua_gettop(AThread);
        for (int i = 1; i <= count; ++i) job.Args.push_back(ArgumentAt(AThread, i));
        return Run(AThread, job, 1);
    } catch (...) {
        PushMemoryError(AThread);
        return kRaiseMemory;
    }
}

int TPatternSandbox::CheckArguments(lua_State* AThread, const char* AName) noexcept
{
    try {
        TScratchJob job;
        job.Name = AName;
        const int count = L_.lua_gettop(AThread);
        for (int i = 1; i <= count; ++i) {
            TScratchArg arg = ArgumentAt(AThread, i);
            // The text and the pattern are checked for their kind only: nothing is matched.
            if (i <= 2 && IsText(arg.Type)) {
                arg = TScratchArg();
                arg.Type = LUA_TSTRING;
                arg.Text = "";
            }
            job.Args.push_back(arg);
        }
        const int results = Run(AThread, job, 0);
        if (results >= 0) L_.lua_settop(AThread, count);
        return results < 0 ? results : 0;
    } catch (...) {
        PushMemoryError(AThread);
        return kRaiseMemory;
    }
}

int TPatternSandbox::Find(lua_State* AThread, int ASubject, int APattern, int64_t AInit) noexcept
{
    try {
        TScratchJob job;
        job.Name = "find";
        job.Args.push_back(ArgumentAt(AThread, ASubject));
        job.Args.push_back(ArgumentAt(AThread, APattern));
        TScratchArg init;
        init.Type = LUA_TNUMBER;
        init.Integer = true;
        init.IntegerValue = AInit;
        job.Args.push_back(init);
        return Run(AThread, job, ASubject);
    } catch (...) {
        PushMemoryError(AThread);
        return kRaiseMemory;
    }
}

int TPatternSandbox::Run(lua_State* AThread, TScratchJob& AJob, int ASubject)
{
    const bool cacheable = ASubject != 0 && !AJob.Args.empty() && AJob.Args[0].Type == LUA_TSTRING &&
                           AJob.Args[0].Length >= kCacheMinimum;
    TGuardSlot& slot = ThisThreadSlot();
    slot.Cancel.store(0);
    slot.Watched.store(true);
    TScriptBudget& budget = *FLimits.Budget();
    if (!EnsureScratch()) {
        PushMemoryError(AThread);
        return kRaiseMemory;
    }
    if (cacheable) {
        AJob.Hit = FSubjectRef >= 0 && FSubjectData == AJob.Args[0].Text && FSubjectLength == AJob.Args[0].Length;
        if (!AJob.Hit) {
            ReleaseSubject(AThread);
            AJob.Store = true;
        }
    }
    // The scratch heap may use what the cap leaves beside the rest of the script.
    const uint64_t others = budget.Total() - FCharged;
    FHeap.SetLimit(budget.Limit > others ? budget.Limit - others : 0);
    PrepareCall(FScratch, AJob);
    int status = LUA_OK;
    if (RunGuardedCall(FScratch, &slot, &status) == 0) {
        UpdateCharge();
        if (AJob.Store && status == LUA_OK) {
            L_.lua_pushvalue(AThread, ASubject);
            FSubjectRef = L_.luaL_ref(AThread, LUA_REGISTRYINDEX);
            FSubjectData = AJob.Args[0].Text;
            FSubjectLength = AJob.Args[0].Length;
        }
        const int results = CopyOutcome(FScratch, status, AThread);
        // Texts handed out stay in the scratch state until its collector runs; a long
        // one is let go of at once.
        if (FHeap.Used() - (FSubjectRef >= 0 ? FSubjectLength : 0) > (1u << 20)) {
            L_.lua_gc(FScratch, LUA_GCCOLLECT);
            UpdateCharge();
        }
        return results;
    }
    AbandonScratch(AThread);
    AJob.Hit = false;
    AJob.Store = false;
    return SlowCall(AThread, AJob);
}

int TPatternSandbox::SlowCall(lua_State* AThread, TScratchJob& AJob)
{
    TScriptBudget& budget = *FLimits.Budget();
    auto worker = std::make_unique<TWorker>();
    worker->Job = &AJob;
    worker->Heap.SetLimit(budget.Limit > budget.Total() ? budget.Limit - budget.Total() : 0);
    std::thread thread([&worker] { worker->Run(); });
    bool stopped = false;
    {
        std::unique_lock<std::mutex> lock(worker->Mutex);
        while (!worker->Done) {
            worker->Finished.wait_for(lock, kWaitPeriod);
            if (worker->Done) break;
            lock.unlock();
            stopped = FLimits.CheckStop();
            lock.lock();
            if (stopped) break;
        }
    }
    if (stopped) worker->Cancel(thread.native_handle());
    thread.join();
    if (stopped || worker->Cut) {
        if (worker->Scratch) L_.lua_close(worker->Scratch);
        return kRaiseStop;
    }
    if (!worker->Scratch) {
        PushMemoryError(AThread);
        return kRaiseMemory;
    }
    const int results = CopyOutcome(worker->Scratch, worker->Status, AThread);
    L_.lua_close(worker->Scratch);
    return results;
}

} // namespace qm
