#pragma once
// Lua's pattern functions (string.find, match, gmatch and gsub) where the time limit and Stop
// reach them. Lua's matcher is C code that the instruction hook never sees: a pattern that
// backtracks over a long text would run for hours. Here every match runs in a small scratch
// Lua state of its own that holds nothing but the string library. A short match runs on the
// script's thread; one that lasts longer is cut off by a signal, the scratch state is thrown
// away whole, and the match runs again on a worker thread while the script's thread checks the
// limits and answers the progress handler, so the Stop window keeps answering. Results,
// errors and messages are the library's own. The functions scripts call are in
// ULuaPatternFunctions.h.
//
// Only the scripting sources include this header.

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace qm {

class TLuaRunLimits;
struct TScratchJob;

// A heap whose blocks are all known, so that a state abandoned in the middle of a call can be
// freed as a whole; its bytes stay under a limit.
class TScratchHeap {
public:
    TScratchHeap() = default;
    ~TScratchHeap() { FreeAll(); }
    TScratchHeap(const TScratchHeap&) = delete;
    TScratchHeap& operator=(const TScratchHeap&) = delete;

    void* Reallocate(void* ABlock, size_t AOldSize, size_t ANewSize);
    void FreeAll();
    uint64_t Used() const { return FUsed; }
    void SetLimit(uint64_t AValue) { FLimit = AValue; }

private:
    struct TBlock;
    TBlock* FFirst = nullptr;
    uint64_t FUsed = 0;
    uint64_t FLimit = UINT64_MAX;
};

// The scratch state of one runtime and its cache of the last long text searched, which a
// loop over one text searches again and again.
class TPatternSandbox {
public:
    explicit TPatternSandbox(TLuaRunLimits& ALimits);
    ~TPatternSandbox();
    TPatternSandbox(const TPatternSandbox&) = delete;
    TPatternSandbox& operator=(const TPatternSandbox&) = delete;

    // Calls the string library's AName with the arguments on AThread's stack. Answers the
    // count of results pushed, kRaiseError with the library's message pushed (the caller puts
    // the script's position in front), kRaiseMemory with the memory message, or kRaiseStop.
    int Call(lua_State* AThread, const char* AName) noexcept;
    // The same call with the text and the pattern (when they are texts) passed empty: the
    // library's checks of the arguments and nothing else. Answers 0 when they pass.
    int CheckArguments(lua_State* AThread, const char* AName) noexcept;
    // string.find of the text at ASubject and the pattern at APattern from AInit.
    int Find(lua_State* AThread, int ASubject, int APattern, int64_t AInit) noexcept;
    // Lets go of the cached text (between runs).
    void ReleaseSubject(lua_State* AThread) noexcept;

    static constexpr int kRaiseError = -1;
    static constexpr int kRaiseStop = -2;
    static constexpr int kRaiseMemory = -3;

private:
    bool EnsureScratch();
    void AbandonScratch(lua_State* AThread);
    void UpdateCharge();
    int Run(lua_State* AThread, TScratchJob& AJob, int ASubject);
    int SlowCall(lua_State* AThread, TScratchJob& AJob);

    TLuaRunLimits& FLimits;
    TScratchHeap FHeap;
    lua_State* FScratch = nullptr;
    // The cached text: a registry reference of the runtime's state keeps it alive, so its
    // bytes cannot be reused by another text while the scratch state holds a copy.
    int FSubjectRef = -2;
    const char* FSubjectData = nullptr;
    size_t FSubjectLength = 0;
    // What the scratch state's heap is charged to the script's budget.
    uint64_t FCharged = 0;
};

// Pushes the message of a refused allocation, Lua's own text.
void PushMemoryError(lua_State* AThread);

} // namespace qm
