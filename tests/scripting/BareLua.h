#pragma once
// A Lua state with the base, table, string and math libraries as they come: what the tests
// compare the runtime's answers with.

#include <cstdlib>
#include <string>

#include "scripting/ULuaApi.h"

namespace qm::test {

class TBareLua {
public:
    // Runs APrelude first; chunks are named AChunkName.
    explicit TBareLua(const std::string& APrelude, std::string AChunkName = "=evaluate")
        : FChunkName(std::move(AChunkName))
    {
        const TLuaApi& lua = LuaApi;
        FState = lua.lua_newstate(Allocate, nullptr);
        lua.luaL_requiref(FState, "_G", lua.luaopen_base, 1);
        lua.luaL_requiref(FState, "table", lua.luaopen_table, 1);
        lua.luaL_requiref(FState, "string", lua.luaopen_string, 1);
        lua.luaL_requiref(FState, "math", lua.luaopen_math, 1);
        lua.lua_settop(FState, 0);
        Run(APrelude);
    }
    ~TBareLua() { LuaApi.lua_close(FState); }
    TBareLua(const TBareLua&) = delete;
    TBareLua& operator=(const TBareLua&) = delete;

    // The text of the chunk's one result ("nil" without one), or "failed: " and the message.
    std::string Run(const std::string& ACode)
    {
        const TLuaApi& lua = LuaApi;
        if (lua.luaL_loadbufferx(FState, ACode.data(), ACode.size(), FChunkName.c_str(), "t") != LUA_OK ||
            lua.lua_pcallk(FState, 0, 1, 0, 0, nullptr) != LUA_OK) {
            std::string message = lua.lua_tolstring(FState, -1, nullptr);
            lua.lua_settop(FState, 0);
            return "failed: " + message;
        }
        size_t length = 0;
        const char* text = lua.lua_tolstring(FState, -1, &length);
        std::string result = text ? std::string(text, length) : std::string("nil");
        lua.lua_settop(FState, 0);
        return result;
    }

private:
    static void* Allocate(void*, void* ABlock, size_t, size_t ANewSize)
    {
        if (ANewSize == 0) {
            std::free(ABlock);
            return nullptr;
        }
        return std::realloc(ABlock, ANewSize);
    }

    std::string FChunkName;
    lua_State* FState = nullptr;
};

} // namespace qm::test
