#pragma once
// string.find, match, gmatch and gsub as scripts call them: every search runs in the pattern
// sandbox of the state (ULuaPatterns.h), under the limits of the run (ULuaRunLimits.h). A
// loop over matches (gmatch, and gsub with a function or a table) runs step by step, each
// search guarded, the script's own code between them under the hook.
//
// Only the scripting sources include this header.

struct lua_State;

namespace qm {

// Replaces string.find, match, gmatch and gsub of the state's string table (and so of every
// text's methods) with the guarded ones. Runs inside the sandbox's protected opening.
void InstallGuardedPatterns(lua_State* AThread);

// Calls the library function AName ("string.pack", "_G.tonumber": a function of the string or
// the base library) with the arguments on AThread's stack, in the sandbox as a
// search runs there: its results, or its error raised at the script's line as the library's.
int CallInScratch(lua_State* AThread, const char* AName);

} // namespace qm
