#pragma once
// What the guarded functions of Lua's own library share (ULuaLibraryFunctions.h,
// ULuaTableFunctions.h): each keeps the library's function it stands for as its upvalue 1 and
// calls it with the script's arguments, and the library's errors reach the script as it would
// have got them calling that function itself. None of these holds a C++ object: the Lua
// errors they raise unwind nothing of ours.
//
// Only the scripting sources include this header.

#include <atomic>
#include <cstddef>

struct lua_State;

namespace qm {

class TLuaRunLimits;

// Raises the stop of a stopped run.
int RaiseStop(lua_State* AThread, TLuaRunLimits& ALimits);

// Raises the error (status AStatus, on top) of a function of the library called from the
// running C function of ours, which a script called in its place: the messages the library
// raises itself (AOwnErrors: the function runs no script code, so every message but the stop
// is its own; otherwise they are told by their texts) get what Lua gives them when the script
// calls the library's function itself (RaiseAtCaller). AArgumentOffset is added to the number
// of an argument the message names (a call made with part of the script's arguments).
int RaiseLibraryError(lua_State* AThread, int AStatus, int AArgumentOffset = 0, bool AOwnErrors = false);

// Raises the message on top, one the library raised in a function called from the running C
// function of ours, as Lua raises it when the script calls that function itself: the position
// of the script's line in front, and an argument's error ("bad argument #n to 'name' (...)")
// named and numbered as luaL_argerror names it in the running function (the name the calling
// code gives it, the first argument of a method call not counted, else its name among the
// loaded libraries). AAnyName: the message comes from the function itself, whatever name it
// gives; otherwise only one that names no function ('?') is the function's own. Holds no C++
// object.
int RaiseAtCaller(lua_State* AThread, int AArgumentOffset, bool AAnyName);

// Calls the library's function (upvalue 1) with every value on the stack as its arguments;
// answers the count of its results, which replace the arguments.
int CallLibrary(lua_State* AThread, int AResults, bool AOwnErrors = false);

// Runs the library's function (upvalue 1, a C function) in the frame of the calling one, with the
// script's arguments where they are: the script's own call of it, so its results, its errors
// (the calling line, the function's name) and its cost are the library's own. For the calls that
// run no long loop of their own; answers the count of its results, on top. When upvalue 1 is no
// C function, CallLibrary with AResults.
int RunLibraryHere(lua_State* AThread, int AResults);

// The library's own C function that a guarded function stands for. Lua's library is loaded once
// in the process, so it is the same in every state: kept here as the guarded function is
// installed, the calls that go straight to the library reach it without reading the closure's
// upvalue (a call into Lua's API that costs a tenth of a short library call). Should two states
// ever give different ones, the upvalue is read.
class TLibraryFunction {
public:
    void Keep(int (*AFunction)(lua_State*));
    // RunLibraryHere, with the kept function.
    int Run(lua_State* AThread, int AResults) const
    {
        if (!FMixed.load(std::memory_order_relaxed))
            if (const auto own = FFunction.load(std::memory_order_relaxed)) return own(AThread);
        return RunLibraryHere(AThread, AResults);
    }

private:
    std::atomic<int (*)(lua_State*)> FFunction{nullptr};
    std::atomic<bool> FMixed{false};
};

// Replaces the field AName of the global table ATable by AFunction, a closure with the
// field's function as upvalue 1, kept in AOwn too when given.
void ReplaceLibraryFunction(lua_State* AThread, const char* ATable, const char* AName, int (*AFunction)(lua_State*),
                            TLibraryFunction* AOwn = nullptr);

// Lua's order of two texts: by the locale's collation, part by part around embedded zeros
// (without the reading past the end of Lua 5.4.4's own comparison).
int CompareTexts(const char* ALeft, size_t ALeftLength, const char* ARight, size_t ARightLength);

} // namespace qm
