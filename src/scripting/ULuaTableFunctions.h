#pragma once
// The functions of Lua's table library whose one call loops over elements, as scripts call
// them: every loop among them hears the stop and the time limit while it runs.
//
// Where the table has metamethods for its elements or its length (table.insert, remove, move,
// concat, unpack), the library runs its own loop over a proxy of it: an empty table whose
// element reads, writes and length are C functions of ours that reach the table itself. Every
// element is then a function call, which the hook hears once the watchdog has armed it (see
// TLuaRunLimits::kWatchMs), whatever the table's own metamethods are: C functions, which run no
// instruction the hook counts, or chains of index tables, which a read walks in C, up to 2000
// tables for every element. The metamethods are called as the library calls them, in the same
// order, with the table itself; no script ever sees a proxy.
//
// Without such metamethods each element is a read of the table itself: table.move moves long
// ranges in slices, insert and remove shift long ranges a slice at a time, concat joins a long
// range into one buffer, each with a look at the limits as it goes. What runs no long loop
// (insert and remove at the end, short shifts and joins) is the library's own call, made in the
// frame the script called, at the library's own cost. table.sort sorts a table of
// numbers or of texts itself; any other sort calls an order function at every comparison (the
// script's, or one of ours that compares as Lua does), which the hook hears.
//
// Only the scripting sources include this header.

struct lua_State;

namespace qm {

// Replaces those functions of the state's table library with the guarded ones.
// Runs inside the sandbox's protected opening.
void InstallGuardedTables(lua_State* AThread);

} // namespace qm
