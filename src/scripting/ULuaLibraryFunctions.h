#pragma once
// The functions of Lua's own library whose single call can run long in C without an
// instruction the hook counts, as scripts call them: they check the limits of the run as they
// go (ULuaRunLimits.h), so a stop or the time limit ends them within a few milliseconds.
// table.sort without an order function sorts a table of numbers or of texts here; table.move
// moves long ranges in slices; string.rep builds long texts in slices; utf8.len counts long
// texts in slices; table.insert and table.remove shift long tables a slice at a time;
// string.upper, lower and reverse map long texts in slices; string.format quotes a long text
// a piece at a time; load compiles a long text read a piece at a time. coroutine.create, wrap
// and yield follow which coroutine runs, so that the watchdog arms its hook. Everything else,
// and every error, is the library's own.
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
