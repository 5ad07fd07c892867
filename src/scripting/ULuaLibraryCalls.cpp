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
        "'__tostring' must return a string", "date result cannot be represented",
        "specifier '%q' cannot have modifiers"};
    for (const char* message : kMessages)
        if (ALength >= std::strlen(message) && std::memcmp(AText, message, std::strlen(message)) == 0) return true;
    return false;
}

// Lua's search for a function among the loaded libraries (two levels deep: "table.sort"), as
// luaL_argerror names a function its calling code gives no name: with a table on top, true with the found name on top in place of the table; the table left as it was
// otherwise. AFunction is an absolute position.
bool FindField(lua_State* AThread, int AFunction, int ALevel)
{
    if (ALevel == 0 || L_.lua_type(AThread, -1) != LUA_TTABLE) return false;
    L_.lua_pushnil(AThread);
    while (L_.lua_next(AThread, -2)) {
        if (L_.lua_type(AThread, -2) == LUA_TSTRING) {
            if (L_.lua_rawequal(AThread, AFunction, -1)) {
                L_.lua_settop(AThread, -2);
                return true;
            }
            if (FindField(AThread, AFunction, ALevel - 1)) {
                // The library's name, its table, the field's name.
                L_.lua_pushstring(AThread, ".");
                L_.lua_copy(AThread, -1, -3);
                L_.lua_settop(AThread, -2);
                L_.lua_concat(AThread, 3);
                return true;
            }
        }
        L_.lua_settop(AThread, -2);
    }
    return false;
}

// Pushes the name of the function of AFrame among the loaded libraries ("table.sort"; "_G."
// left out), as luaL_argerror names it; false, with nothing pushed, when it is not there.
bool PushGlobalName(lua_State* AThread, lua_Debug& AFrame)
{
    const int top = L_.lua_gettop(AThread);
    L_.lua_getinfo(AThread, "f", &AFrame);
    L_.lua_getfield(AThread, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    if (!FindField(AThread, top + 1, 2)) {
        L_.lua_settop(AThread, top);
        return false;
    }
    size_t length = 0;
    const char* name = L_.lua_tolstring(AThread, -1, &length);
    if (length >= 3 && std::memcmp(name, "_G.", 3) == 0) L_.lua_pushlstring(AThread, name + 3, length - 3);
    else L_.lua_pushvalue(AThread, -1);
    L_.lua_copy(AThread, -1, top + 1);
    L_.lua_settop(AThread, top + 1);
    return true;
}

} // namespace

int RaiseStop(lua_State* AThread, TLuaRunLimits& ALimits)
{
    ALimits.TightenHook(AThread);
    const std::string& marker = TLuaRunLimits::StopMarker();
    L_.lua_pushlstring(AThread, marker.data(), marker.size());
    return L_.lua_error(AThread);
}

int RaiseLibraryError(lua_State* AThread, int AStatus, int AArgumentOffset, bool AOwnErrors)
{
    size_t length = 0;
    const char* text = AStatus == LUA_ERRRUN && L_.lua_type(AThread, -1) == LUA_TSTRING
                           ? L_.lua_tolstring(AThread, -1, &length)
                           : nullptr;
    const std::string& stop = TLuaRunLimits::StopMarker();
    const bool stopped = text && length >= stop.size() && std::memcmp(text, stop.data(), stop.size()) == 0;
    if (text && !stopped && (AOwnErrors || NamesTheCaller(text, length)))
        return RaiseAtCaller(AThread, AArgumentOffset, AOwnErrors);
    return L_.lua_error(AThread);
}

int RaiseAtCaller(lua_State* AThread, int AArgumentOffset, bool AAnyName)
{
    const int message = L_.lua_gettop(AThread);
    size_t length = 0;
    const char* text = L_.lua_tolstring(AThread, message, &length);
    // Room for the pieces of the message and the search of the libraries.
    if (!L_.lua_checkstack(AThread, 16)) return L_.lua_error(AThread);
    L_.luaL_where(AThread, 1);
    static constexpr char kArgument[] = "bad argument #";
    static constexpr char kTo[] = " to '";
    static constexpr char kExtra[] = "' (";
    constexpr size_t kArgumentLength = sizeof(kArgument) - 1;
    char* digitsEnd = nullptr;
    const long number = length > kArgumentLength && std::memcmp(text, kArgument, kArgumentLength) == 0
                            ? std::strtol(text + kArgumentLength, &digitsEnd, 10)
                            : 0;
    const char* name = digitsEnd && std::strncmp(digitsEnd, kTo, sizeof(kTo) - 1) == 0 ? digitsEnd + sizeof(kTo) - 1 : nullptr;
    const char* extra = name ? std::strstr(name, kExtra) : nullptr;
    const bool own = extra && (AAnyName || (extra - name == 1 && name[0] == '?'));
    // An argument's error that names a function of its own comes from a C function the
    // library's called (a comparator, a metamethod), which Lua raises without a position.
    if (name && !own) {
        L_.lua_settop(AThread, message);
        return L_.lua_error(AThread);
    }
    if (!own || text[length - 1] != ')') {
        L_.lua_pushvalue(AThread, message);
        L_.lua_concat(AThread, 2);
        return L_.lua_error(AThread);
    }
    // What luaL_argerror makes of the argument in the running function.
    lua_Debug frame{};
    L_.lua_getstack(AThread, 0, &frame);
    L_.lua_getinfo(AThread, "n", &frame);
    long argument = number + AArgumentOffset;
    const bool method = frame.namewhat && std::strcmp(frame.namewhat, "method") == 0;
    if (method) --argument;
    const char* extraText = extra + sizeof(kExtra) - 1;
    const size_t extraLength = static_cast<size_t>(text + length - 1 - extraText);
    if (method && argument == 0) {
        L_.lua_pushstring(AThread, "calling '");
        L_.lua_pushstring(AThread, frame.name);
        L_.lua_pushstring(AThread, "' on bad self (");
    } else {
        char digits[24];
        std::snprintf(digits, sizeof(digits), "%ld", argument);
        L_.lua_pushstring(AThread, kArgument);
        L_.lua_pushstring(AThread, digits);
        L_.lua_pushstring(AThread, kTo);
        if (frame.name) L_.lua_pushstring(AThread, frame.name);
        else if (!PushGlobalName(AThread, frame)) L_.lua_pushstring(AThread, "?");
        L_.lua_pushstring(AThread, kExtra);
    }
    L_.lua_pushlstring(AThread, extraText, extraLength);
    L_.lua_pushstring(AThread, ")");
    L_.lua_concat(AThread, L_.lua_gettop(AThread) - message);
    return L_.lua_error(AThread);
}

int CallLibrary(lua_State* AThread, int AResults, bool AOwnErrors)
{
    L_.lua_pushvalue(AThread, lua_upvalueindex(1));
    L_.lua_rotate(AThread, 1, 1);
    const int status = L_.lua_pcallk(AThread, L_.lua_gettop(AThread) - 1, AResults, 0, 0, nullptr);
    if (status == LUA_OK) return AResults == LUA_MULTRET ? L_.lua_gettop(AThread) : AResults;
    return RaiseLibraryError(AThread, status, 0, AOwnErrors);
}

int RunLibraryHere(lua_State* AThread, int AResults)
{
    if (const lua_CFunction library = L_.lua_tocfunction(AThread, lua_upvalueindex(1))) return library(AThread);
    return CallLibrary(AThread, AResults);
}

void TLibraryFunction::Keep(int (*AFunction)(lua_State*))
{
    if (!AFunction) return;
    int (*kept)(lua_State*) = nullptr;
    if (!FFunction.compare_exchange_strong(kept, AFunction) && kept != AFunction) FMixed.store(true);
}

void ReplaceLibraryFunction(lua_State* AThread, const char* ATable, const char* AName, int (*AFunction)(lua_State*),
                            TLibraryFunction* AOwn)
{
    L_.lua_getglobal(AThread, ATable);
    L_.lua_getfield(AThread, -1, AName);
    if (AOwn) AOwn->Keep(L_.lua_tocfunction(AThread, -1));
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
