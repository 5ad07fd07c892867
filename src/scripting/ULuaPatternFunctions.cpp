#include "scripting/ULuaPatternFunctions.h"

#include "scripting/ULuaApi.h"
#include "scripting/ULuaLibraryCalls.h"
#include "scripting/ULuaPatterns.h"
#include "scripting/ULuaRunLimits.h"

namespace qm {

namespace {

const TLuaApi& L_ = LuaApi;

// Runs a sandbox call with the cap of the runtime's state lifted: a refused allocation would
// unwind through the sandbox's C++ frames. What the call leaves is checked by Outcome.
template <typename TCall>
int WithoutCap(TLuaRunLimits& ALimits, TCall ACall)
{
    const bool cap = ALimits.EnforceCap();
    ALimits.SetEnforceCap(false);
    const int results = ACall(ALimits.Patterns());
    ALimits.SetEnforceCap(cap);
    return results;
}

// Raises what a sandbox call answered, or answers its count of results. The library's
// messages are raised as Lua raises them when a script calls the library's function.
int Outcome(lua_State* AThread, TLuaRunLimits& ALimits, int AResults)
{
    if (AResults == TPatternSandbox::kRaiseStop) {
        ALimits.TightenHook(AThread);
        const std::string& marker = TLuaRunLimits::StopMarker();
        L_.lua_pushlstring(AThread, marker.data(), marker.size());
        return L_.lua_error(AThread);
    }
    if (AResults == TPatternSandbox::kRaiseMemory) return L_.lua_error(AThread);
    // The sandbox calls the library's function itself: every message is its own.
    if (AResults == TPatternSandbox::kRaiseError) return RaiseAtCaller(AThread, 0, true);
    const TScriptBudget& budget = *ALimits.Budget();
    if (budget.Total() > budget.Limit) {
        PushMemoryError(AThread);
        return L_.lua_error(AThread);
    }
    return AResults;
}

// The stop between two steps of a loop over matches: a table of replacements runs no Lua
// code that the hook would see.
void CheckBetweenSteps(lua_State* AThread, TLuaRunLimits& ALimits)
{
    if (ALimits.CheckStop()) Outcome(AThread, ALimits, TPatternSandbox::kRaiseStop);
}

// string.find and string.match: upvalue 1 names the library function. The C functions here
// hold no C++ object while they raise or call Lua.
int GuardedStringFunction(lua_State* AThread)
{
    return CallInScratch(AThread, L_.lua_tolstring(AThread, lua_upvalueindex(1), nullptr));
}

// The search of a loop step at AInit (1-based); pushes its results and answers their count.
int FindStep(lua_State* AThread, TLuaRunLimits& ALimits, int ASubject, int APattern, lua_Integer AInit)
{
    return Outcome(AThread, ALimits, WithoutCap(ALimits, [&](TPatternSandbox& ASandbox) {
                       return ASandbox.Find(AThread, ASubject, APattern, AInit);
                   }));
}

// The state of a gmatch iterator: where the next search starts and where the last match
// ended (-1: none yet), both 0-based.
struct TGmatchState {
    lua_Integer Source;
    lua_Integer LastMatch;
};

// The iterator: upvalues the text, the pattern (a leading "^" escaped: it is an ordinary
// character for gmatch) and its state.
int GmatchStep(lua_State* AThread)
{
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    auto* state = static_cast<TGmatchState*>(L_.lua_touserdata(AThread, lua_upvalueindex(3)));
    size_t length = 0;
    const char* text = L_.lua_tolstring(AThread, lua_upvalueindex(1), &length);
    const auto end = static_cast<lua_Integer>(length);
    while (state->Source <= end) {
        const int base = L_.lua_gettop(AThread);
        const int results =
            FindStep(AThread, limits, lua_upvalueindex(1), lua_upvalueindex(2), state->Source + 1);
        if (results < 2 || L_.lua_type(AThread, base + 1) == LUA_TNIL) {
            L_.lua_settop(AThread, base);
            state->Source = end + 1;
            return 0;
        }
        const lua_Integer start = L_.lua_tointegerx(AThread, base + 1, nullptr) - 1;
        const lua_Integer stop = L_.lua_tointegerx(AThread, base + 2, nullptr);
        if (start == state->Source && stop == state->LastMatch) {
            // An empty match where the last one ended: the library moves on by one.
            L_.lua_settop(AThread, base);
            ++state->Source;
            CheckBetweenSteps(AThread, limits);
            continue;
        }
        state->Source = state->LastMatch = stop;
        if (results == 2) {
            L_.lua_settop(AThread, base);
            L_.lua_pushlstring(AThread, text + start, static_cast<size_t>(stop - start));
            return 1;
        }
        // The captures without the two positions.
        L_.lua_rotate(AThread, base + 1, -2);
        L_.lua_settop(AThread, -3);
        return results - 2;
    }
    return 0;
}

int GuardedGmatch(lua_State* AThread)
{
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    Outcome(AThread, limits,
            WithoutCap(limits, [&](TPatternSandbox& ASandbox) { return ASandbox.CheckArguments(AThread, "gmatch"); }));
    L_.lua_settop(AThread, 3);
    size_t length = 0;
    size_t patternLength = 0;
    L_.lua_tolstring(AThread, 1, &length);
    const char* pattern = L_.lua_tolstring(AThread, 2, &patternLength);
    const auto end = static_cast<lua_Integer>(length);
    lua_Integer init = L_.lua_type(AThread, 3) == LUA_TNIL ? 1 : L_.lua_tointegerx(AThread, 3, nullptr);
    if (init == 0 || init < -end) init = 1;
    else if (init < 0) init = end + init + 1;
    lua_Integer source = init - 1;
    if (source > end) source = end + 1;
    if (patternLength > 0 && pattern[0] == '^') {
        L_.lua_pushstring(AThread, "%");
        L_.lua_pushvalue(AThread, 2);
        L_.lua_concat(AThread, 2);
        L_.lua_copy(AThread, -1, 2);
        L_.lua_settop(AThread, -2);
    }
    L_.lua_settop(AThread, 2);
    auto* state = static_cast<TGmatchState*>(L_.lua_newuserdatauv(AThread, sizeof(TGmatchState), 0));
    state->Source = source;
    state->LastMatch = -1;
    L_.lua_pushcclosure(AThread, GmatchStep, 3);
    return 1;
}

void AddPiece(lua_State* AThread, int APieces, lua_Integer& ACount)
{
    L_.lua_rawseti(AThread, APieces, ++ACount);
}

// string.gsub. With a text for the replacement the library runs whole in the sandbox; with
// a function or a table it is the library's loop, step by step over guarded searches, so
// that the function runs as the script's Lua code under the hook and its errors pass on as
// they are. Upvalue 1: table.concat as it was before any script ran.
int GuardedGsub(lua_State* AThread)
{
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    const int kind = L_.lua_type(AThread, 3);
    if (kind != LUA_TFUNCTION && kind != LUA_TTABLE)
        return Outcome(AThread, limits,
                       WithoutCap(limits, [&](TPatternSandbox& ASandbox) { return ASandbox.Call(AThread, "gsub"); }));
    Outcome(AThread, limits,
            WithoutCap(limits, [&](TPatternSandbox& ASandbox) { return ASandbox.CheckArguments(AThread, "gsub"); }));
    L_.lua_settop(AThread, 4);
    size_t length = 0;
    size_t patternLength = 0;
    const char* text = L_.lua_tolstring(AThread, 1, &length);
    const char* pattern = L_.lua_tolstring(AThread, 2, &patternLength);
    const auto end = static_cast<lua_Integer>(length);
    const lua_Integer most = L_.lua_type(AThread, 4) == LUA_TNIL ? end + 1 : L_.lua_tointegerx(AThread, 4, nullptr);
    const bool anchor = patternLength > 0 && pattern[0] == '^';
    L_.lua_createtable(AThread, 0, 0);
    const int pieces = L_.lua_gettop(AThread);
    lua_Integer count = 0;
    lua_Integer done = 0;
    lua_Integer source = 0;
    lua_Integer lastMatch = -1;
    while (done < most) {
        const int base = L_.lua_gettop(AThread);
        const int results = FindStep(AThread, limits, 1, 2, source + 1);
        if (results < 2 || L_.lua_type(AThread, base + 1) == LUA_TNIL) {
            L_.lua_settop(AThread, base);
            break;
        }
        const lua_Integer start = L_.lua_tointegerx(AThread, base + 1, nullptr) - 1;
        const lua_Integer stop = L_.lua_tointegerx(AThread, base + 2, nullptr);
        if (start == source && stop == lastMatch) {
            L_.lua_settop(AThread, base);
            if (source >= end) break;
            L_.lua_pushlstring(AThread, text + source, 1);
            AddPiece(AThread, pieces, count);
            ++source;
            CheckBetweenSteps(AThread, limits);
            continue;
        }
        if (start > source) {
            L_.lua_pushlstring(AThread, text + source, static_cast<size_t>(start - source));
            AddPiece(AThread, pieces, count);
        }
        ++done;
        const int captures = results - 2;
        if (kind == LUA_TFUNCTION) {
            L_.lua_pushvalue(AThread, 3);
            if (captures == 0) L_.lua_pushlstring(AThread, text + start, static_cast<size_t>(stop - start));
            for (int i = 0; i < captures; ++i) L_.lua_pushvalue(AThread, base + 3 + i);
            L_.lua_callk(AThread, captures == 0 ? 1 : captures, 1, 0, nullptr);
        } else {
            if (captures == 0) L_.lua_pushlstring(AThread, text + start, static_cast<size_t>(stop - start));
            else L_.lua_pushvalue(AThread, base + 3);
            L_.lua_gettable(AThread, 3);
        }
        if (!L_.lua_toboolean(AThread, -1)) {
            L_.lua_settop(AThread, -2);
            L_.lua_pushlstring(AThread, text + start, static_cast<size_t>(stop - start));
        } else if (!L_.lua_isstring(AThread, -1)) {
            const char* type = L_.lua_typename(AThread, L_.lua_type(AThread, -1));
            L_.luaL_where(AThread, 1);
            L_.lua_pushstring(AThread, "invalid replacement value (a ");
            L_.lua_pushstring(AThread, type);
            L_.lua_pushstring(AThread, ")");
            L_.lua_concat(AThread, 4);
            return L_.lua_error(AThread);
        }
        AddPiece(AThread, pieces, count);
        L_.lua_settop(AThread, base);
        source = lastMatch = stop;
        if (anchor) break;
        CheckBetweenSteps(AThread, limits);
    }
    if (source < end) {
        L_.lua_pushlstring(AThread, text + source, static_cast<size_t>(end - source));
        AddPiece(AThread, pieces, count);
    }
    L_.lua_pushvalue(AThread, lua_upvalueindex(1));
    L_.lua_pushvalue(AThread, pieces);
    L_.lua_pushstring(AThread, "");
    L_.lua_pushinteger(AThread, 1);
    L_.lua_pushinteger(AThread, count);
    L_.lua_callk(AThread, 4, 1, 0, nullptr);
    L_.lua_pushinteger(AThread, done);
    return 2;
}

void PushGuarded(lua_State* AThread, const char* AName)
{
    L_.lua_pushstring(AThread, AName);
    L_.lua_pushcclosure(AThread, GuardedStringFunction, 1);
}

} // namespace

int CallInScratch(lua_State* AThread, const char* AName)
{
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    return Outcome(AThread, limits,
                   WithoutCap(limits, [&](TPatternSandbox& ASandbox) { return ASandbox.Call(AThread, AName); }));
}

void InstallGuardedPatterns(lua_State* AThread)
{
    L_.lua_getglobal(AThread, "string");
    const int strings = L_.lua_gettop(AThread);
    PushGuarded(AThread, "find");
    L_.lua_setfield(AThread, strings, "find");
    PushGuarded(AThread, "match");
    L_.lua_setfield(AThread, strings, "match");
    L_.lua_pushcclosure(AThread, GuardedGmatch, 0);
    L_.lua_setfield(AThread, strings, "gmatch");
    L_.lua_getglobal(AThread, "table");
    L_.lua_getfield(AThread, -1, "concat");
    L_.lua_pushcclosure(AThread, GuardedGsub, 1);
    L_.lua_setfield(AThread, strings, "gsub");
    L_.lua_settop(AThread, strings - 1);
}

} // namespace qm
