#include "scripting/ULuaLibraryCalls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scripting/ULuaApi.h"
#include "scripting/ULuaRunLimits.h"

namespace qm {

namespace {

const TLuaApi& L_ = LuaApi;

// The library's messages that name the calling line: called from here, the library finds no
// line and no name of its own, so the caller's line and the function's name are put back.
bool NamesTheCaller(const char* AText, size_t ALength)
{
    static const char* const kMessages[] = {
        "bad argument #", "invalid order function for sorting", "resulting string too large", "array too big",
        "invalid value (", "wrong number of arguments to", "too many results to unpack",
        "object length is not an integer", "invalid conversion", "invalid format", "invalid UTF-8 code",
        "'__tostring' must return a string", "date result cannot be represented"};
    for (const char* message : kMessages)
        if (ALength >= std::strlen(message) && std::memcmp(AText, message, std::strlen(message)) == 0) return true;
    return false;
}

} // namespace

int RaiseStop(lua_State* AThread, TLuaRunLimits& ALimits)
{
    ALimits.TightenHook(AThread);
    const std::string& marker = TLuaRunLimits::StopMarker();
    L_.lua_pushlstring(AThread, marker.data(), marker.size());
    return L_.lua_error(AThread);
}

int RaiseLibraryError(lua_State* AThread, int AStatus, const char* AName, int AArgumentOffset, bool AOwnErrors)
{
    size_t length = 0;
    const char* text = AStatus == LUA_ERRRUN && L_.lua_type(AThread, -1) == LUA_TSTRING
                           ? L_.lua_tolstring(AThread, -1, &length)
                           : nullptr;
    const std::string& stop = TLuaRunLimits::StopMarker();
    const bool stopped = text && length >= stop.size() && std::memcmp(text, stop.data(), stop.size()) == 0;
    if (text && !stopped && (AOwnErrors || NamesTheCaller(text, length))) {
        const int first = L_.lua_gettop(AThread) + 1;
        L_.luaL_where(AThread, 1);
        const char* rest = text;
        static constexpr char kArgument[] = "bad argument #";
        constexpr size_t kArgumentLength = sizeof(kArgument) - 1;
        if (AArgumentOffset != 0 && length > kArgumentLength && std::memcmp(text, kArgument, kArgumentLength) == 0) {
            char* end = nullptr;
            const long number = std::strtol(text + kArgumentLength, &end, 10);
            char digits[24];
            std::snprintf(digits, sizeof(digits), "%ld", number + AArgumentOffset);
            L_.lua_pushstring(AThread, kArgument);
            L_.lua_pushstring(AThread, digits);
            rest = end;
        }
        const char* unnamed = std::strstr(rest, " to '?'");
        if (unnamed) {
            L_.lua_pushlstring(AThread, rest, static_cast<size_t>(unnamed - rest));
            L_.lua_pushstring(AThread, " to '");
            L_.lua_pushstring(AThread, AName);
            L_.lua_pushstring(AThread, unnamed + 6);
        } else {
            L_.lua_pushlstring(AThread, rest, length - static_cast<size_t>(rest - text));
        }
        L_.lua_concat(AThread, L_.lua_gettop(AThread) - first + 1);
    }
    return L_.lua_error(AThread);
}

int CallLibrary(lua_State* AThread, int AResults, const char* AName, bool AOwnErrors)
{
    L_.lua_pushvalue(AThread, lua_upvalueindex(1));
    L_.lua_rotate(AThread, 1, 1);
    const int status = L_.lua_pcallk(AThread, L_.lua_gettop(AThread) - 1, AResults, 0, 0, nullptr);
    if (status == LUA_OK) return AResults == LUA_MULTRET ? L_.lua_gettop(AThread) : AResults;
    return RaiseLibraryError(AThread, status, AName, 0, AOwnErrors);
}

int RunLibraryHere(lua_State* AThread, int AResults, const char* AName)
{
    if (const lua_CFunction library = L_.lua_tocfunction(AThread, lua_upvalueindex(1))) return library(AThread);
    return CallLibrary(AThread, AResults, AName);
}

void ReplaceLibraryFunction(lua_State* AThread, const char* ATable, const char* AName, int (*AFunction)(lua_State*))
{
    L_.lua_getglobal(AThread, ATable);
    L_.lua_getfield(AThread, -1, AName);
    L_.lua_pushcclosure(AThread, AFunction, 1);
    L_.lua_setfield(AThread, -2, AName);
    L_.lua_settop(AThread, -2);
}

int CompareTexts(const char* ALeft, size_t ALeftLength, const char* ARight, size_t ARightLength)
{
    for (;;) {
        const int order = std::strcoll(ALeft, ARight);
        if (order != 0) return order;
        // A collation may call different parts equal (it ignores some characters): each side's
        // part ends at its own zero, or the next part would start past the text.
        const size_t left = std::strlen(ALeft) + 1, right = std::strlen(ARight) + 1;
        if (right > ARightLength) return left > ALeftLength ? 0 : 1;
        if (left > ALeftLength) return -1;
        ALeft += left;
        ALeftLength -= left;
        ARight += right;
        ARightLength -= right;
    }
}

} // namespace qm
