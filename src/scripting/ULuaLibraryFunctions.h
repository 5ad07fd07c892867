#pragma once
// The functions of Lua's own library whose single call can run long in C without an
// instruction the hook counts, as scripts call them: they check the limits of the run as they
// go (ULuaRunLimits.h), so a stop or the time limit ends them within a few milliseconds.
// The table library's are in ULuaTableFunctions.h. string.rep builds long texts in slices;
// utf8.len counts long texts in slices; string.upper, lower and reverse map long texts in
// slices; string.format writes a format a piece at a time, each piece a few milliseconds of work
// whatever its conversions and texts, and quotes a long text a slice at a time; os.date writes a
// long format a piece at a time; load compiles a long text, or what a reader function answers,
// read a piece at a time; string.dump writes a long function's dump a piece at a time;
// collectgarbage collects a large heap in steps and keeps each step of the collector short;
// string.pack, packsize and unpack of a long format and tonumber of a long text in a given base
// run in the pattern functions' sandbox (ULuaPatterns.h).
// coroutine.create, wrap and yield follow which coroutine runs, so that the watchdog arms its
// hook. Everything else, and every error, is the library's own.
//
// A loop of the library that calls a C function at every step (a comparator, a metamethod, a
// reader of load, a host object's index handler) needs nothing of its own: the hook hears every
// call once the watchdog has armed it.
//
// Only the scripting sources include this header.

#include <string_view>

struct lua_State;

namespace qm {

// Replaces those functions of the state with the guarded ones.
// Runs inside the sandbox's protected opening.
void InstallGuardedLibrary(lua_State* AThread);

// Compiles AText as a text chunk named AName, as luaL_loadbufferx does: Lua's status, with the
// compiled function or the message on top. A long text is read a piece at a time, as the
// guarded load reads it, so that its compiling hears the stop. Call it under the cap.
int CompileChunk(lua_State* AThread, std::string_view AText, const char* AName);

} // namespace qm
