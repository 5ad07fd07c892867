// The runtime's native boundary: native functions and the classes of the host's objects.

#include "scripting/ULuaRuntime.h"

#include "model/ULocalization.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaRunLimits.h"

namespace qm {

namespace {

const TLuaApi& L_ = LuaApi;

// The C function behind every native function: upvalue 1 the runtime, upvalue 2 its position.
int NativeTrampoline(lua_State* AThread)
{
    auto* runtime = static_cast<TLuaRuntime*>(L_.lua_touserdata(AThread, lua_upvalueindex(1)));
    const lua_Integer position = L_.lua_tointegerx(AThread, lua_upvalueindex(2), nullptr);
    bool failed = false;
    const int32_t results = runtime->InvokeNative(AThread, position, failed);
    if (failed) {
        // A stop seen inside the native function holds for the threads that catch it.
        if (runtime->Limits().Stopped()) runtime->Limits().TightenHook(AThread);
        return L_.lua_error(AThread);
    }
    return results;
}

struct TObjectBlock {
    void* Object;
    TLuaObjectDeleter Deleter;
    bool Owned;
};

} // namespace

void TLuaRuntime::PushFunction(TLuaNativeFunction AFunction, bool AFinaliser)
{
    FFunctions.push_back(std::move(AFunction));
    if (AFinaliser) FFinalisers.insert(static_cast<int64_t>(FFunctions.size() - 1));
    L_.lua_pushlightuserdata(FCurrent, this);
    L_.lua_pushinteger(FCurrent, static_cast<lua_Integer>(FFunctions.size() - 1));
    L_.lua_pushcclosure(FCurrent, NativeTrampoline, 2);
}

void TLuaRuntime::Register(const std::string& AName, TLuaNativeFunction AFunction)
{
    lua_State* saved = FCurrent;
    FCurrent = FState;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = AName.find('.', start);
        parts.push_back(AName.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    L_.lua_rawgeti(FState, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (L_.lua_getfield(FState, -1, parts[i].c_str()) != LUA_TTABLE) {
            L_.lua_settop(FState, -2);
            L_.lua_createtable(FState, 0, 0);
            L_.lua_pushvalue(FState, -1);
            L_.lua_setfield(FState, -3, parts[i].c_str());
        }
        L_.lua_rotate(FState, -2, -1);
        L_.lua_settop(FState, -2);
    }
    PushFunction(std::move(AFunction));
    L_.lua_setfield(FState, -2, parts.back().c_str());
    L_.lua_settop(FState, -2);
    FCurrent = saved;
}

void TLuaRuntime::DefineClass(const std::string& AClass, TLuaNativeFunction AIndex,
                              const std::vector<TLuaMethod>& AMethods)
{
    const std::string methodsKey = "quillmere.methods." + AClass;
    const std::string classKey = "quillmere.class." + AClass;
    lua_State* saved = FCurrent;
    FCurrent = FState;
    NewTable(0, static_cast<int32_t>(AMethods.size()));
    for (const TLuaMethod& method : AMethods) {
        PushFunction(method.Func);
        SetField(method.Name);
    }
    L_.lua_setfield(FState, LUA_REGISTRYINDEX, methodsKey.c_str());

    NewTable(0, 4);
    PushString(AClass);
    SetField("__name");
    // Scripts see the class name instead of the metatable: a script that could replace __gc
    // would run its own finaliser, where Lua allows no hook and so no limit.
    PushString(AClass);
    SetField("__metatable");
    PushFunction([methodsKey, AIndex](TLuaRuntime& ARuntime) -> int32_t {
        lua_State* thread = ARuntime.Current();
        L_.lua_getfield(thread, LUA_REGISTRYINDEX, methodsKey.c_str());
        if (L_.lua_type(thread, -1) == LUA_TTABLE) {
            L_.lua_pushvalue(thread, 2);
            if (L_.lua_rawget(thread, -2) != LUA_TNIL) return 1;
            L_.lua_settop(thread, -3);
        } else {
            L_.lua_settop(thread, -2);
        }
        if (AIndex && L_.lua_type(thread, 2) == LUA_TSTRING) return AIndex(ARuntime);
        L_.lua_pushnil(thread);
        return 1;
    });
    SetField("__index");
    PushFunction([AClass](TLuaRuntime& ARuntime) -> int32_t {
        // Only a datum of this very class: a script may call the handler with anything.
        if (!ARuntime.IsObject(1, AClass)) return 0;
        auto* block = static_cast<TObjectBlock*>(L_.lua_touserdata(ARuntime.Current(), 1));
        if (block->Owned && block->Object) {
            void* object = block->Object;
            block->Object = nullptr;
            block->Deleter(object);
        }
        return 0;
    }, true);
    SetField("__gc");
    L_.lua_setfield(FState, LUA_REGISTRYINDEX, classKey.c_str());
    FCurrent = saved;
}

void TLuaRuntime::PushObject(void* AObject, const std::string& AClass, bool AOwned, TLuaObjectDeleter ADeleter)
{
    auto* block = static_cast<TObjectBlock*>(L_.lua_newuserdatauv(FCurrent, sizeof(TObjectBlock), 0));
    block->Object = AObject;
    block->Deleter = ADeleter;
    block->Owned = AOwned;
    L_.lua_getfield(FCurrent, LUA_REGISTRYINDEX, ("quillmere.class." + AClass).c_str());
    L_.lua_setmetatable(FCurrent, -2);
}

bool TLuaRuntime::IsObject(int32_t AIndex, const std::string& AClass)
{
    const int index = L_.lua_absindex(FCurrent, AIndex);
    if (L_.lua_type(FCurrent, index) != LUA_TUSERDATA) return false;
    if (!L_.lua_getmetatable(FCurrent, index)) return false;
    L_.lua_getfield(FCurrent, LUA_REGISTRYINDEX, ("quillmere.class." + AClass).c_str());
    const bool same = L_.lua_rawequal(FCurrent, -1, -2) != 0;
    L_.lua_settop(FCurrent, -3);
    return same;
}

void* TLuaRuntime::ObjectAt(int32_t AIndex, const std::string& AClass)
{
    if (!IsObject(AIndex, AClass)) throw ArgError(AIndex, AClass);
    auto* block = static_cast<TObjectBlock*>(L_.lua_touserdata(FCurrent, AIndex));
    if (!block->Object) throw std::runtime_error(TranslateFmt("oggetto %s non più valido", AClass));
    return block->Object;
}

} // namespace qm
