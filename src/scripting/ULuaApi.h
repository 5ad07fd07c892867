#pragma once
// The binding of the Lua 5.4 shared library: found and loaded once at run time, its 78 entry
// points bound by name into one process-wide table. Only the scripting sources include this
// header (it brings Lua's own headers for types and constants; no Lua function is linked).

#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>
}

namespace qm {

// The entry points in binding order.
#define QM_LUA_ENTRY_POINTS(X)                                                                                       \
    X(lua_newstate) X(lua_close) X(lua_atpanic) X(lua_absindex) X(lua_gettop) X(lua_settop) X(lua_pushvalue)       \
    X(lua_rotate) X(lua_copy) X(lua_checkstack) X(lua_isnumber) X(lua_isstring) X(lua_isinteger) X(lua_type)        \
    X(lua_typename) X(lua_tonumberx) X(lua_tointegerx) X(lua_toboolean) X(lua_tolstring) X(lua_rawlen)              \
    X(lua_touserdata) X(lua_rawequal) X(lua_pushnil) X(lua_pushnumber) X(lua_pushinteger) X(lua_pushlstring)        \
    X(lua_pushstring) X(lua_pushcclosure) X(lua_pushboolean) X(lua_pushlightuserdata) X(lua_getglobal)              \
    X(lua_gettable) X(lua_getfield) X(lua_geti) X(lua_rawget) X(lua_rawgeti) X(lua_createtable) X(lua_newuserdatauv) \
    X(lua_getmetatable) X(lua_setglobal) X(lua_settable) X(lua_setfield) X(lua_seti) X(lua_rawset) X(lua_rawseti)   \
    X(lua_setmetatable) X(lua_callk) X(lua_pcallk) X(lua_error) X(lua_next) X(lua_len) X(lua_gc) X(lua_sethook)     \
    X(luaL_loadbufferx) X(luaL_traceback) X(luaL_where) X(lua_concat) X(luaL_requiref) X(luaL_ref) X(luaL_unref)    \
    X(luaopen_base) X(luaopen_coroutine) X(luaopen_table) X(luaopen_os) X(luaopen_string) X(luaopen_utf8)          \
    X(luaopen_math) X(lua_gethookcount) X(lua_tothread) X(lua_gethookmask) X(lua_compare) X(lua_dump)            \
    X(luaL_buffinit) X(luaL_addlstring) X(luaL_pushresult) X(lua_getstack) X(lua_getinfo) X(lua_tocfunction)

struct TLuaApi {
#define QM_LUA_MEMBER(name) decltype(&::name) name = nullptr;
    QM_LUA_ENTRY_POINTS(QM_LUA_MEMBER)
#undef QM_LUA_MEMBER
};

// The bound table; valid once EnsureLuaLibrary has answered true.
extern TLuaApi LuaApi;

// The names of the 78 entry points in binding order.
const std::vector<const char*>& LuaEntryPointNames();

// The folder name of a development tree's Lua build for this platform.
std::string LuaPlatformFolder();
// The library's file name: "liblua5.4.so.0".
std::string LuaLibraryFileName();
// The folders searched for the library, in order: the program's folder, the installed data
// folder (<prefix>/share/quillmere) when present, and only when a test has asked for it with
// SetLuaSourceTreeSearch, the first thirdparty/lua/bin/<platform> folder found walking up from
// the program's folder. After them the system's library path, through the dynamic loader.
std::vector<std::string> LuaSearchFolders();
// For tests only: lets the search walk up to a development tree's Lua build. No program sets it.
void SetLuaSourceTreeSearch(bool AValue);

// Binds every entry point in order through ALookup (each name is looked up, also after a
// miss); false with the first missing name when any is absent.
bool BindLuaApi(const std::function<void*(const char*)>& ALookup, TLuaApi& ATable, std::string& AMissing);
// Loads and binds the library at APath unless one is loaded already.
bool LoadLuaLibraryFrom(const std::string& APath, std::string& AError);
// True when the library is loaded (loading it on the first call): the library of a search
// folder, else the system's through the dynamic loader; otherwise false with a translated
// message. A failure is not remembered: the next call searches again.
bool EnsureLuaLibrary(std::string& AError);
// Loads and binds the library at APath into a scratch table and unloads it again: the
// checks of LoadLuaLibraryFrom without touching the process-wide state.
bool ProbeLuaLibrary(const std::string& APath, std::string& AError);

} // namespace qm
