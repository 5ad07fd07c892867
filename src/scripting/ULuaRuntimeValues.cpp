// The runtime's arguments, values and tables on the current thread.

#include "scripting/ULuaRuntime.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "model/ULocalization.h"
#include "model/UUtf8.h"
#include "scripting/ULuaApi.h"
#include "scripting/UScriptLimits.h"

namespace qm {

namespace {

const TLuaApi& L_ = LuaApi;

} // namespace

void TLuaRuntime::EnsureStack(int32_t ACount)
{
    if (!L_.lua_checkstack(FCurrent, ACount))
        throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Lo script ha superato la memoria disponibile"));
}

std::string TLuaRuntime::StringAt(int32_t AIndex)
{
    size_t length = 0;
    const char* text = L_.lua_tolstring(FCurrent, AIndex, &length);
    if (!text) return {};
    std::string value(text, length);
    if (!IsValidUtf8(value)) throw std::runtime_error(Translate("testo non in UTF-8"));
    return value;
}

std::string TLuaRuntime::DisplayAt(int32_t AIndex)
{
    switch (L_.lua_type(FCurrent, AIndex)) {
    case LUA_TNONE:
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return L_.lua_toboolean(FCurrent, AIndex) ? "true" : "false";
    case LUA_TNUMBER:
        if (L_.lua_isinteger(FCurrent, AIndex)) return std::to_string(L_.lua_tointegerx(FCurrent, AIndex, nullptr));
        return fmt::format("{:.15g}", L_.lua_tonumberx(FCurrent, AIndex, nullptr));
    case LUA_TSTRING: return StringAt(AIndex);
    default: return L_.lua_typename(FCurrent, L_.lua_type(FCurrent, AIndex));
    }
}

std::runtime_error TLuaRuntime::ArgError(int32_t AIndex, const std::string& AExpected)
{
    const char* found = L_.lua_typename(FCurrent, L_.lua_type(FCurrent, AIndex));
    return std::runtime_error(TranslateFmt("argomento %d: atteso %s, trovato %s", AIndex, AExpected, found));
}

int32_t TLuaRuntime::ArgCount() { return L_.lua_gettop(FCurrent); }

int32_t TLuaRuntime::ArgType(int32_t AIndex) { return L_.lua_type(FCurrent, AIndex); }

std::string TLuaRuntime::ArgString(int32_t AIndex)
{
    if (L_.lua_type(FCurrent, AIndex) != LUA_TSTRING) throw ArgError(AIndex, "string");
    ChargeTransient(L_.lua_rawlen(FCurrent, AIndex));
    return std::string(ArgText(AIndex));
}

std::string_view TLuaRuntime::ArgText(int32_t AIndex)
{
    if (L_.lua_type(FCurrent, AIndex) != LUA_TSTRING) throw ArgError(AIndex, "string");
    size_t length = 0;
    const char* text = L_.lua_tolstring(FCurrent, AIndex, &length);
    const std::string_view view(text, length);
    // A long text is checked a slice at a time, and the run's stop and limit are heard between
    // slices.
    if (!IsValidUtf8Checked(view)) throw std::runtime_error(Translate("testo non in UTF-8"));
    return view;
}

int64_t TLuaRuntime::ArgInteger(int32_t AIndex)
{
    int exact = 0;
    if (L_.lua_type(FCurrent, AIndex) == LUA_TNUMBER) {
        const lua_Integer value = L_.lua_tointegerx(FCurrent, AIndex, &exact);
        if (exact) return value;
    }
    throw ArgError(AIndex, "integer");
}

double TLuaRuntime::ArgNumber(int32_t AIndex)
{
    if (L_.lua_type(FCurrent, AIndex) != LUA_TNUMBER) throw ArgError(AIndex, "number");
    return L_.lua_tonumberx(FCurrent, AIndex, nullptr);
}

bool TLuaRuntime::ArgBoolean(int32_t AIndex) { return L_.lua_toboolean(FCurrent, AIndex) != 0; }

std::string TLuaRuntime::ArgBytes(int32_t AIndex)
{
    const std::string_view bytes = ArgByteView(AIndex);
    ChargeTransient(bytes.size());
    return std::string(bytes);
}

std::string_view TLuaRuntime::ArgByteView(int32_t AIndex)
{
    if (L_.lua_type(FCurrent, AIndex) != LUA_TSTRING) throw ArgError(AIndex, "string");
    size_t length = 0;
    const char* text = L_.lua_tolstring(FCurrent, AIndex, &length);
    return {text, length};
}

std::string TLuaRuntime::OptString(int32_t AIndex, const std::string& ADefault)
{
    return L_.lua_type(FCurrent, AIndex) <= LUA_TNIL ? ADefault : ArgString(AIndex);
}

int64_t TLuaRuntime::OptInteger(int32_t AIndex, int64_t ADefault)
{
    return L_.lua_type(FCurrent, AIndex) <= LUA_TNIL ? ADefault : ArgInteger(AIndex);
}

void TLuaRuntime::PushString(const std::string& AValue) { L_.lua_pushlstring(FCurrent, AValue.data(), AValue.size()); }
void TLuaRuntime::PushBytes(const std::string& AValue) { L_.lua_pushlstring(FCurrent, AValue.data(), AValue.size()); }
void TLuaRuntime::PushInteger(int64_t AValue) { L_.lua_pushinteger(FCurrent, AValue); }
void TLuaRuntime::PushNumber(double AValue) { L_.lua_pushnumber(FCurrent, AValue); }
void TLuaRuntime::PushBoolean(bool AValue) { L_.lua_pushboolean(FCurrent, AValue ? 1 : 0); }
void TLuaRuntime::PushNil() { L_.lua_pushnil(FCurrent); }
void TLuaRuntime::Pop(int32_t ACount) { L_.lua_settop(FCurrent, -ACount - 1); }
void TLuaRuntime::NewTable(int32_t AArray, int32_t ARecords) { L_.lua_createtable(FCurrent, AArray, ARecords); }

void TLuaRuntime::SetField(const std::string& AKey)
{
    L_.lua_pushlstring(FCurrent, AKey.data(), AKey.size());
    L_.lua_rotate(FCurrent, -2, 1);
    L_.lua_rawset(FCurrent, -3);
}

void TLuaRuntime::SetIndex(int64_t AIndex) { L_.lua_rawseti(FCurrent, -2, AIndex); }

int32_t TLuaRuntime::GetField(int32_t ATable, const std::string& AKey)
{
    const int table = L_.lua_absindex(FCurrent, ATable);
    L_.lua_pushlstring(FCurrent, AKey.data(), AKey.size());
    return L_.lua_rawget(FCurrent, table);
}

int32_t TLuaRuntime::GetIndex(int32_t ATable, int64_t AIndex) { return L_.lua_rawgeti(FCurrent, ATable, AIndex); }

int32_t TLuaRuntime::RawLength(int32_t AIndex)
{
    const lua_Unsigned length = L_.lua_rawlen(FCurrent, AIndex);
    return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

std::string TLuaRuntime::TableString(int32_t ATable, const std::string& AKey, const std::string& ADefault)
{
    const int32_t type = GetField(ATable, AKey);
    if (type == LUA_TNIL) {
        Pop(1);
        return ADefault;
    }
    if (type != LUA_TSTRING) {
        Pop(1);
        throw std::runtime_error(TranslateFmt("campo «%s»: atteso un testo", AKey));
    }
    std::string value;
    try {
        value = StringAt(-1);
    } catch (...) {
        Pop(1);
        throw;
    }
    Pop(1);
    return value;
}

int64_t TLuaRuntime::TableInteger(int32_t ATable, const std::string& AKey, int64_t ADefault)
{
    const int32_t type = GetField(ATable, AKey);
    int exact = 0;
    lua_Integer value = 0;
    if (type == LUA_TNUMBER) value = L_.lua_tointegerx(FCurrent, -1, &exact);
    Pop(1);
    if (type == LUA_TNIL) return ADefault;
    if (!exact) throw std::runtime_error(TranslateFmt("campo «%s»: atteso un intero", AKey));
    return value;
}

double TLuaRuntime::TableNumber(int32_t ATable, const std::string& AKey, double ADefault)
{
    const int32_t type = GetField(ATable, AKey);
    const double value = type == LUA_TNUMBER ? L_.lua_tonumberx(FCurrent, -1, nullptr) : 0;
    Pop(1);
    if (type == LUA_TNIL) return ADefault;
    // NaN and the infinities are no number a setting can hold.
    if (type != LUA_TNUMBER || !std::isfinite(value))
        throw std::runtime_error(TranslateFmt("campo «%s»: atteso un numero", AKey));
    return value;
}

bool TLuaRuntime::TableBoolean(int32_t ATable, const std::string& AKey, bool ADefault)
{
    const int32_t type = GetField(ATable, AKey);
    const bool value = L_.lua_toboolean(FCurrent, -1) != 0;
    Pop(1);
    return type == LUA_TNIL ? ADefault : value;
}

} // namespace qm
