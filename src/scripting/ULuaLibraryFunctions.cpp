#include "scripting/ULuaLibraryFunctions.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>

#include "scripting/ULuaApi.h"
#include "scripting/ULuaRunLimits.h"

namespace qm {

namespace {

const TLuaApi& L_ = LuaApi;

// How many elements a slice of table.move holds, and how many comparisons of a sort run
// between two looks at the clock.
constexpr lua_Integer kMoveSlice = 65536;
constexpr uint32_t kComparisonsPerPoll = 4096;
// string.rep leaves results shorter than this, and texts repeated at least this long, to the
// library; longer results are written in slices of four times it.
constexpr size_t kRepSlice = size_t{1} << 20;

// Raises the stop of a stopped run. Holds no C++ object.
int RaiseStop(lua_State* AThread, TLuaRunLimits& ALimits)
{
    ALimits.TightenHook(AThread);
    const std::string& marker = TLuaRunLimits::StopMarker();
    L_.lua_pushlstring(AThread, marker.data(), marker.size());
    return L_.lua_error(AThread);
}

struct TStopped {};

// Lua's order of two texts: by the locale's collation, part by part around embedded zeros.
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

struct TIntegerItem {
    lua_Integer Value;
    uint32_t Index;
};
struct TFloatItem {
    double Value;
    uint32_t Index;
};
// Integers beside floats: a long double holds both exactly, so the order is Lua's.
struct TMixedItem {
    long double Value;
    uint32_t Index;
};
struct TTextItem {
    const char* Text;
    size_t Length;
    uint32_t Index;
};

bool Less(const TIntegerItem& A, const TIntegerItem& B) { return A.Value < B.Value; }
bool Less(const TFloatItem& A, const TFloatItem& B) { return A.Value < B.Value; }
bool Less(const TMixedItem& A, const TMixedItem& B) { return A.Value < B.Value; }
bool Less(const TTextItem& A, const TTextItem& B) { return CompareTexts(A.Text, A.Length, B.Text, B.Length) < 0; }

enum class TSortOutcome { Done, Library, Stopped };

// Charges what the sort holds to the script while it lives.
class TSortCharge {
public:
    TSortCharge(TLuaRunLimits& ALimits, uint64_t ABytes) : FBudget(*ALimits.Budget()), FBytes(ABytes)
    {
        FBudget.Host += FBytes;
    }
    ~TSortCharge() { FBudget.Host -= FBytes; }
    TSortCharge(const TSortCharge&) = delete;
    TSortCharge& operator=(const TSortCharge&) = delete;
    bool Fits() const { return FBudget.Total() <= FBudget.Limit; }

private:
    TScriptBudget& FBudget;
    uint64_t FBytes;
};

// Sorts AItems by ALess, looking at the limits every few thousand comparisons, then puts the
// values of table 1 in their new order by following the cycles of the permutation.
template <typename TItem, typename TLess>
TSortOutcome SortItems(lua_State* AThread, TLuaRunLimits& ALimits, std::vector<TItem>& AItems, TLess ALess)
{
    uint32_t comparisons = 0;
    try {
        std::sort(AItems.begin(), AItems.end(), [&](const TItem& A, const TItem& B) {
            if (++comparisons == kComparisonsPerPoll) {
                comparisons = 0;
                if (ALimits.PollFromNative()) throw TStopped();
            }
            return ALess(A, B);
        });
    } catch (const TStopped&) {
        return TSortOutcome::Stopped;
    }
    if (!L_.lua_checkstack(AThread, 2)) return TSortOutcome::Library;
    const size_t count = AItems.size();
    std::vector<bool> placed(count, false);
    // A stop may leave the table half put back: no script sees it again, a stop cannot be
    // caught.
    size_t moves = 0;
    for (size_t start = 0; start < count; ++start) {
        if (placed[start]) continue;
        placed[start] = true;
        if (AItems[start].Index == start) continue;
        L_.lua_rawgeti(AThread, 1, static_cast<lua_Integer>(start) + 1);
        size_t position = start;
        for (;;) {
            if ((++moves & 0xFFFF) == 0 && ALimits.PollFromNative()) {
                L_.lua_settop(AThread, -2);
                return TSortOutcome::Stopped;
            }
            const size_t source = AItems[position].Index;
            if (source == start) {
                L_.lua_rawseti(AThread, 1, static_cast<lua_Integer>(position) + 1);
                break;
            }
            placed[source] = true;
            L_.lua_rawgeti(AThread, 1, static_cast<lua_Integer>(source) + 1);
            L_.lua_rawseti(AThread, 1, static_cast<lua_Integer>(position) + 1);
            position = source;
        }
    }
    return TSortOutcome::Done;
}

// table.sort(t) of a table without a metatable whose values are all numbers (none NaN) or
// all texts; anything else is left to the library. Raises nothing.
TSortOutcome SortPlainTable(lua_State* AThread, TLuaRunLimits& ALimits)
{
    const uint64_t count = L_.lua_rawlen(AThread, 1);
    if (count < 2) return count == 1 || count == 0 ? TSortOutcome::Done : TSortOutcome::Library;
    if (count >= INT_MAX) return TSortOutcome::Library;
    int kind = LUA_TNONE;
    bool integers = true, floats = true;
    for (uint64_t i = 1; i <= count; ++i) {
        const int type = L_.lua_rawgeti(AThread, 1, static_cast<lua_Integer>(i));
        if (type == LUA_TNUMBER) {
            if (L_.lua_isinteger(AThread, -1)) floats = false;
            else {
                integers = false;
                if (std::isnan(L_.lua_tonumberx(AThread, -1, nullptr))) {
                    L_.lua_settop(AThread, -2);
                    return TSortOutcome::Library;
                }
            }
        }
        L_.lua_settop(AThread, -2);
        if (kind == LUA_TNONE) kind = type;
        if (type != kind || (type != LUA_TNUMBER && type != LUA_TSTRING)) return TSortOutcome::Library;
        if ((i & 0xFFFF) == 0 && ALimits.PollFromNative()) return TSortOutcome::Stopped;
    }
    // Reads the values into items made by AItem(index), sorts them and puts them back.
    const auto sortAs = [&](auto AItem) {
        using TItem = decltype(AItem(0));
        const TSortCharge charge(ALimits, count * sizeof(TItem));
        if (!charge.Fits()) return TSortOutcome::Library;
        std::vector<TItem> items;
        items.reserve(count);
        // Texts stay alive in the table, which nothing changes before they are put back.
        for (uint64_t i = 1; i <= count; ++i) {
            L_.lua_rawgeti(AThread, 1, static_cast<lua_Integer>(i));
            items.push_back(AItem(static_cast<uint32_t>(i - 1)));
            L_.lua_settop(AThread, -2);
            if ((i & 0xFFFF) == 0 && ALimits.PollFromNative()) return TSortOutcome::Stopped;
        }
        return SortItems(AThread, ALimits, items, [](const TItem& A, const TItem& B) { return Less(A, B); });
    };
    if (kind == LUA_TSTRING)
        return sortAs([&](uint32_t AIndex) {
            size_t length = 0;
            const char* text = L_.lua_tolstring(AThread, -1, &length);
            return TTextItem{text, length, AIndex};
        });
    if (integers) return sortAs([&](uint32_t AIndex) { return TIntegerItem{L_.lua_tointegerx(AThread, -1, nullptr), AIndex}; });
    if (floats) return sortAs([&](uint32_t AIndex) { return TFloatItem{L_.lua_tonumberx(AThread, -1, nullptr), AIndex}; });
    return sortAs([&](uint32_t AIndex) {
        const long double value = L_.lua_isinteger(AThread, -1)
                                      ? static_cast<long double>(L_.lua_tointegerx(AThread, -1, nullptr))
                                      : static_cast<long double>(L_.lua_tonumberx(AThread, -1, nullptr));
        return TMixedItem{value, AIndex};
    });
}

// The library's messages that name the calling line: called from here, the library finds no
// line and no name of its own, so the caller's line and the function's name are put back.
bool NamesTheCaller(const char* AText, size_t ALength)
{
    static const char* const kMessages[] = {"bad argument #", "invalid order function for sorting",
                                            "resulting string too large", "array too big"};
    for (const char* message : kMessages)
        if (ALength >= std::strlen(message) && std::memcmp(AText, message, std::strlen(message)) == 0) return true;
    return false;
}

// Raises the error (status AStatus, on top) of the library's function AName called from here
// as the script would have got it calling the function itself. Holds no C++ object.
int RaiseLibraryError(lua_State* AThread, int AStatus, const char* AName)
{
    const int status = AStatus;
    size_t length = 0;
    const char* text = status == LUA_ERRRUN && L_.lua_type(AThread, -1) == LUA_TSTRING
                           ? L_.lua_tolstring(AThread, -1, &length)
                           : nullptr;
    if (text && NamesTheCaller(text, length)) {
        const int message = L_.lua_gettop(AThread);
        L_.luaL_where(AThread, 1);
        const char* unnamed = std::strstr(text, " to '?'");
        if (unnamed) {
            L_.lua_pushlstring(AThread, text, static_cast<size_t>(unnamed - text));
            L_.lua_pushstring(AThread, " to '");
            L_.lua_pushstring(AThread, AName);
            L_.lua_pushstring(AThread, unnamed + 6);
            L_.lua_concat(AThread, 5);
        } else {
            L_.lua_pushvalue(AThread, message);
            L_.lua_concat(AThread, 2);
        }
    }
    return L_.lua_error(AThread);
}

// Calls the library's function (upvalue 1) with the arguments as they came, its errors as the
// script would have got them calling it. Holds no C++ object.
int CallLibrary(lua_State* AThread, int AResults, const char* AName)
{
    L_.lua_pushvalue(AThread, lua_upvalueindex(1));
    L_.lua_rotate(AThread, 1, 1);
    const int status = L_.lua_pcallk(AThread, L_.lua_gettop(AThread) - 1, AResults, 0, 0, nullptr);
    if (status == LUA_OK) return AResults == LUA_MULTRET ? L_.lua_gettop(AThread) : AResults;
    return RaiseLibraryError(AThread, status, AName);
}

int GuardedSort(lua_State* AThread)
{
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    TSortOutcome outcome = TSortOutcome::Library;
    if (L_.lua_gettop(AThread) <= 2 && L_.lua_type(AThread, 1) == LUA_TTABLE && L_.lua_type(AThread, 2) <= LUA_TNIL) {
        if (L_.lua_getmetatable(AThread, 1)) L_.lua_settop(AThread, -2);
        else {
            // No exception may leave through the library's frames; the table is only written
            // once nothing can fail.
            try {
                outcome = SortPlainTable(AThread, limits);
            } catch (const std::bad_alloc&) {
                outcome = TSortOutcome::Library;
            }
        }
    }
    if (outcome == TSortOutcome::Stopped) return RaiseStop(AThread, limits);
    if (outcome == TSortOutcome::Done) return 0;
    return CallLibrary(AThread, 0, "sort");
}

// table.move(a1, f, e, t [, a2]): a long range goes in slices of the library's own move, in the
// order that keeps an overlapping range right, with a look at the limits between slices.
int GuardedMove(lua_State* AThread)
{
    int valid[3] = {0, 0, 0};
    const lua_Integer first = L_.lua_tointegerx(AThread, 2, &valid[0]);
    const lua_Integer end = L_.lua_tointegerx(AThread, 3, &valid[1]);
    const lua_Integer target = L_.lua_tointegerx(AThread, 4, &valid[2]);
    // Short ranges, and every argument error, are the library's.
    if (!valid[0] || !valid[1] || !valid[2] || end < first || (first <= 0 && end >= LUA_MAXINTEGER + first) ||
        end - first < kMoveSlice)
        return CallLibrary(AThread, 1, "move");
    const lua_Integer count = end - first + 1;
    if (target > LUA_MAXINTEGER - count + 1) return CallLibrary(AThread, 1, "move");
    // Tables and anything with index metamethods (a host object): the library reads each
    // element through them, in C when they are tables or host functions.
    const int destination = L_.lua_type(AThread, 5) > LUA_TNIL ? 5 : 1;
    const bool same = destination == 1 || L_.lua_rawequal(AThread, 1, destination);
    const bool backwards = same && target > first && target <= end;
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    for (lua_Integer done = 0; done < count;) {
        const lua_Integer slice = std::min(kMoveSlice, count - done);
        const lua_Integer offset = backwards ? count - done - slice : done;
        L_.lua_pushvalue(AThread, lua_upvalueindex(1));
        L_.lua_pushvalue(AThread, 1);
        L_.lua_pushinteger(AThread, first + offset);
        L_.lua_pushinteger(AThread, first + offset + slice - 1);
        L_.lua_pushinteger(AThread, target + offset);
        L_.lua_pushvalue(AThread, destination);
        const int status = L_.lua_pcallk(AThread, 5, 0, 0, 0, nullptr);
        if (status != LUA_OK) return RaiseLibraryError(AThread, status, "move");
        done += slice;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_pushvalue(AThread, destination);
    return 1;
}

// string.rep(s, n [, sep]) of a long result from a short text: the library copies the text
// once per repetition; here the result's buffer is filled by doubling what is already written,
// a slice at a time, with a look at the limits between slices.
int GuardedRep(lua_State* AThread)
{
    int valid = 0;
    const lua_Integer count = L_.lua_tointegerx(AThread, 2, &valid);
    const int separated = L_.lua_type(AThread, 3);
    if (L_.lua_gettop(AThread) > 3 || L_.lua_type(AThread, 1) != LUA_TSTRING || !valid ||
        (separated > LUA_TNIL && separated != LUA_TSTRING) || count <= 1)
        return CallLibrary(AThread, 1, "rep");
    size_t length = 0, separatorLength = 0;
    const char* text = L_.lua_tolstring(AThread, 1, &length);
    const char* separator = separated == LUA_TSTRING ? L_.lua_tolstring(AThread, 3, &separatorLength) : "";
    const size_t period = length + separatorLength;
    // Nothing repeated any number of times is nothing: the library would loop once per
    // repetition with nothing to copy and nothing to allocate, which no limit ends.
    if (period == 0) {
        L_.lua_pushstring(AThread, "");
        return 1;
    }
    // Long texts are copied quickly by the library, and a result too long is its refusal.
    if (period >= kRepSlice || period > (std::numeric_limits<size_t>::max() / 2) / static_cast<size_t>(count))
        return CallLibrary(AThread, 1, "rep");
    const size_t total = period * static_cast<size_t>(count) - separatorLength;
    if (total < kRepSlice) return CallLibrary(AThread, 1, "rep");
    char* buffer = static_cast<char*>(L_.lua_newuserdatauv(AThread, total + separatorLength, 0));
    std::memcpy(buffer, text, length);
    std::memcpy(buffer + length, separator, separatorLength);
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    // The buffer holds whole periods up to "written": copying whole periods from its start
    // keeps them, until the last slice.
    const size_t slice = kRepSlice * 4 / period * period;
    for (size_t written = period; written < total;) {
        const size_t step = std::min({written, total - written, slice});
        std::memcpy(buffer + written, buffer, step);
        written += step;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_pushlstring(AThread, buffer, total);
    return 1;
}

// A position of utf8.len's arguments as the library reads it: negative ones count from the end.
lua_Integer RelativePosition(lua_Integer APosition, size_t ALength)
{
    if (APosition >= 0) return APosition;
    if (static_cast<lua_Unsigned>(0) - static_cast<lua_Unsigned>(APosition) > ALength) return 0;
    return static_cast<lua_Integer>(ALength) + APosition + 1;
}

// utf8.len(s [, i [, j [, lax]]]) of a long range: the library counts it in slices that end
// before a byte that starts a character, so that every slice starts where the library's own
// walk would; a look at the limits between slices.
int GuardedUtf8Len(lua_State* AThread)
{
    size_t length = 0;
    const char* text = L_.lua_type(AThread, 1) == LUA_TSTRING ? L_.lua_tolstring(AThread, 1, &length) : nullptr;
    int valid[2] = {1, 1};
    const lua_Integer first = L_.lua_type(AThread, 2) > LUA_TNIL ? L_.lua_tointegerx(AThread, 2, &valid[0]) : 1;
    const lua_Integer last = L_.lua_type(AThread, 3) > LUA_TNIL ? L_.lua_tointegerx(AThread, 3, &valid[1]) : -1;
    if (!text || !valid[0] || !valid[1] || length < kRepSlice * 4 || L_.lua_gettop(AThread) > 4)
        return CallLibrary(AThread, LUA_MULTRET, "len");
    const lua_Integer start = RelativePosition(first, length), end = RelativePosition(last, length);
    // Bad positions are the library's to refuse.
    if (start < 1 || start - 1 > static_cast<lua_Integer>(length) || end - 1 >= static_cast<lua_Integer>(length))
        return CallLibrary(AThread, LUA_MULTRET, "len");
    const int lax = L_.lua_toboolean(AThread, 4);
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    lua_Integer count = 0;
    for (lua_Integer from = start; from <= end;) {
        lua_Integer to = std::min(end, from + static_cast<lua_Integer>(kRepSlice) - 1);
        // Moves the end before the next byte that starts a character.
        while (to < end && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
        L_.lua_pushvalue(AThread, lua_upvalueindex(1));
        L_.lua_pushvalue(AThread, 1);
        L_.lua_pushinteger(AThread, from);
        L_.lua_pushinteger(AThread, to);
        L_.lua_pushboolean(AThread, lax);
        L_.lua_callk(AThread, 4, 2, 0, nullptr);
        if (L_.lua_type(AThread, -2) != LUA_TNUMBER) return 2;  // fail and the position
        count += L_.lua_tointegerx(AThread, -2, nullptr);
        L_.lua_settop(AThread, -3);
        from = to + 1;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_pushinteger(AThread, count);
    return 1;
}

// The length of the table at AIndex as the library reads it (through __len, which may be the
// script's and say any number); false when __len gives no integer, which the library refuses.
bool TableLength(lua_State* AThread, int AIndex, lua_Integer& ALength)
{
    L_.lua_len(AThread, AIndex);
    int valid = 0;
    ALength = L_.lua_tointegerx(AThread, -1, &valid);
    L_.lua_settop(AThread, -2);
    return valid != 0;
}

// table.insert(t, pos, v) far from the end of a long table: the library's own loop, element by
// element through the table's metamethods, with a look at the limits every slice.
int GuardedInsert(lua_State* AThread)
{
    int valid = 0;
    const lua_Integer position = L_.lua_gettop(AThread) == 3 ? L_.lua_tointegerx(AThread, 2, &valid) : 0;
    lua_Integer length = 0;
    // A length that __len makes up (say 2^40 for an empty table) shifts nothing but nils, with
    // nothing to allocate: only the slices' looks at the limits end it.
    if (!valid || L_.lua_type(AThread, 1) != LUA_TTABLE || !TableLength(AThread, 1, length) ||
        length < 0 || length == LUA_MAXINTEGER)
        return CallLibrary(AThread, 0, "insert");
    const lua_Integer end = length + 1;
    // Positions out of bounds, and short shifts, are the library's.
    if (static_cast<lua_Unsigned>(position) - 1u >= static_cast<lua_Unsigned>(end) || end - position < kMoveSlice)
        return CallLibrary(AThread, 0, "insert");
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    for (lua_Integer i = end; i > position; --i) {
        L_.lua_geti(AThread, 1, i - 1);
        L_.lua_seti(AThread, 1, i);
        if (((end - i) & (kMoveSlice - 1)) == kMoveSlice - 1 && limits.PollFromNative())
            return RaiseStop(AThread, limits);
    }
    L_.lua_seti(AThread, 1, position);
    return 0;
}

// table.remove(t, pos) far from the end of a long table, as GuardedInsert.
int GuardedRemove(lua_State* AThread)
{
    int valid = 0;
    lua_Integer position = L_.lua_type(AThread, 2) > LUA_TNIL ? L_.lua_tointegerx(AThread, 2, &valid) : 0;
    lua_Integer size = 0;
    if (!valid || L_.lua_type(AThread, 1) != LUA_TTABLE || !TableLength(AThread, 1, size) || size < 0)
        return CallLibrary(AThread, 1, "remove");
    if (static_cast<lua_Unsigned>(position) - 1u > static_cast<lua_Unsigned>(size) || size - position < kMoveSlice)
        return CallLibrary(AThread, 1, "remove");
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    L_.lua_geti(AThread, 1, position);
    for (lua_Integer done = 0; position < size; ++position, ++done) {
        L_.lua_geti(AThread, 1, position + 1);
        L_.lua_seti(AThread, 1, position);
        if ((done & (kMoveSlice - 1)) == kMoveSlice - 1 && limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_pushnil(AThread);
    L_.lua_seti(AThread, 1, position);
    return 1;
}

// string.upper, lower and reverse of a long text: the library's byte by byte mapping, written
// into a buffer a slice at a time with a look at the limits between slices.
template <typename TMap>
int MapText(lua_State* AThread, const char* AName, TMap AMap)
{
    if (L_.lua_type(AThread, 1) != LUA_TSTRING) return CallLibrary(AThread, 1, AName);
    size_t length = 0;
    const char* text = L_.lua_tolstring(AThread, 1, &length);
    if (length < kRepSlice * 4) return CallLibrary(AThread, 1, AName);
    char* buffer = static_cast<char*>(L_.lua_newuserdatauv(AThread, length, 0));
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    for (size_t done = 0; done < length;) {
        const size_t end = std::min(length, done + kRepSlice);
        AMap(text, length, buffer, done, end);
        done = end;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_pushlstring(AThread, buffer, length);
    return 1;
}

int GuardedUpper(lua_State* AThread)
{
    return MapText(AThread, "upper", [](const char* AText, size_t, char* ABuffer, size_t AFrom, size_t ATo) {
        for (size_t i = AFrom; i < ATo; ++i) ABuffer[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(AText[i])));
    });
}

int GuardedLower(lua_State* AThread)
{
    return MapText(AThread, "lower", [](const char* AText, size_t, char* ABuffer, size_t AFrom, size_t ATo) {
        for (size_t i = AFrom; i < ATo; ++i) ABuffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(AText[i])));
    });
}

int GuardedReverse(lua_State* AThread)
{
    return MapText(AThread, "reverse", [](const char* AText, size_t ALength, char* ABuffer, size_t AFrom, size_t ATo) {
        for (size_t i = AFrom; i < ATo; ++i) ABuffer[i] = AText[ALength - i - 1];
    });
}

// string.format('%q', s) of a long text: the library quotes it a piece at a time (each piece's
// quotes dropped) and the pieces are joined, with a look at the limits between pieces. A piece
// never ends on a control character before a digit: the library writes such a character with
// three digits, and the end of a piece hides the digit that follows it.
int GuardedFormat(lua_State* AThread)
{
    size_t formatLength = 0, length = 0;
    const char* format = L_.lua_type(AThread, 1) == LUA_TSTRING ? L_.lua_tolstring(AThread, 1, &formatLength) : nullptr;
    const char* text = L_.lua_type(AThread, 2) == LUA_TSTRING ? L_.lua_tolstring(AThread, 2, &length) : nullptr;
    if (L_.lua_gettop(AThread) != 2 || !format || formatLength != 2 || std::memcmp(format, "%q", 2) != 0 || !text ||
        length < kRepSlice * 4)
        return CallLibrary(AThread, 1, "format");
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    int pieces = 0;
    for (size_t from = 0; from < length;) {
        size_t to = std::min(length, from + kRepSlice);
        if (to < length && std::iscntrl(static_cast<unsigned char>(text[to - 1])) &&
            std::isdigit(static_cast<unsigned char>(text[to])))
            ++to;
        if (!L_.lua_checkstack(AThread, 4)) return CallLibrary(AThread, 1, "format");
        L_.lua_pushvalue(AThread, lua_upvalueindex(1));
        L_.lua_pushvalue(AThread, 1);
        L_.lua_pushlstring(AThread, text + from, to - from);
        L_.lua_callk(AThread, 2, 1, 0, nullptr);
        size_t quotedLength = 0;
        const char* quoted = L_.lua_tolstring(AThread, -1, &quotedLength);
        // The opening quote stays on the first piece, the closing one on the last.
        const size_t start = from == 0 ? 0 : 1;
        const size_t end = to == length ? quotedLength : quotedLength - 1;
        L_.lua_pushlstring(AThread, quoted + start, end - start);
        L_.lua_rotate(AThread, -2, 1);
        L_.lua_settop(AThread, -2);
        ++pieces;
        from = to;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_concat(AThread, pieces);
    return 1;
}

// os.date(format [, time]) of a long format: the library writes it a piece at a time, each
// piece whole conversions ("%c", "%Ec") of the format, all for the one time (now, read once,
// when none is given), and the pieces are joined, with a look at the limits between pieces.
// Short formats, among them "*t" (a table), are the library's.
constexpr size_t kDatePiece = 16384;

int GuardedDate(lua_State* AThread)
{
    size_t length = 0;
    const char* format = L_.lua_type(AThread, 1) == LUA_TSTRING ? L_.lua_tolstring(AThread, 1, &length) : nullptr;
    if (!format || length < kDatePiece * 4 || L_.lua_gettop(AThread) > 2) return CallLibrary(AThread, 1, "date");
    const bool utc = format[0] == '!';
    const size_t first = utc ? 1 : 0;
    L_.lua_settop(AThread, 2);
    if (L_.lua_type(AThread, 2) == LUA_TNIL) {
        L_.lua_pushinteger(AThread, static_cast<lua_Integer>(std::time(nullptr)));
        L_.lua_copy(AThread, -1, 2);
        L_.lua_settop(AThread, 2);
    }
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    int pieces = 0;
    for (size_t from = first; from < length;) {
        size_t to = from;
        while (to < length && to - from < kDatePiece) {
            if (format[to] != '%') ++to;
            else if (to + 1 < length && (format[to + 1] == 'E' || format[to + 1] == 'O')) to += 3;
            else to += 2;
        }
        to = std::min(to, length);
        if (!L_.lua_checkstack(AThread, 6)) return CallLibrary(AThread, 1, "date");
        L_.lua_pushvalue(AThread, lua_upvalueindex(1));
        if (utc) L_.lua_pushstring(AThread, "!");
        L_.lua_pushlstring(AThread, format + from, to - from);
        if (utc) L_.lua_concat(AThread, 2);
        L_.lua_pushvalue(AThread, 2);
        const int status = L_.lua_pcallk(AThread, 2, 1, 0, 0, nullptr);
        if (status != LUA_OK) return RaiseLibraryError(AThread, status, "date");
        ++pieces;
        from = to;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    if (pieces == 0) L_.lua_pushstring(AThread, "");
    else L_.lua_concat(AThread, pieces);
    return 1;
}

// collectgarbage() and collectgarbage("collect") on a large heap: a full collection is one step
// of Lua's that nothing enters, so the collector does the same work in its own steps, with a
// look at the limits between steps, until two cycles have ended (the one under way may have
// marked objects that died since); collectgarbage("step", n) of a large n works in the same
// steps until n KiB are done or the cycle ends. A small heap gets the library's calls.
//
// The collector stays in the incremental mode: a major collection of the generational mode marks
// and sweeps the whole heap in one step (hundreds of milliseconds on a large heap, whenever the
// heap has doubled), and so does entering that mode. collectgarbage("generational") and
// collectgarbage("incremental") answer the mode asked before (upvalue 2: whether it is the
// generational one), as the library does.
constexpr int kCollectStepKiB = 1024;
constexpr int kLargeHeapKiB = 32768;

bool IsOption(const char* AOption, size_t ALength, std::string_view AName)
{
    return AOption && std::string_view(AOption, ALength) == AName;
}

int GuardedCollectGarbage(lua_State* AThread)
{
    const int top = L_.lua_gettop(AThread);
    size_t length = 0;
    const char* option = top >= 1 && L_.lua_type(AThread, 1) == LUA_TSTRING ? L_.lua_tolstring(AThread, 1, &length) : nullptr;
    const bool generational = IsOption(option, length, "generational");
    if (generational || IsOption(option, length, "incremental")) {
        // Parameters that are not integers are the library's to refuse, before any change.
        for (int i = 2; i <= std::min(top, 4); ++i) {
            int valid = 0;
            L_.lua_tointegerx(AThread, i, &valid);
            if (!valid && L_.lua_type(AThread, i) > LUA_TNIL) return CallLibrary(AThread, 1, "collectgarbage");
        }
        const bool before = L_.lua_toboolean(AThread, lua_upvalueindex(2));
        // The incremental parameters are the library's to set.
        if (!generational) CallLibrary(AThread, 1, "collectgarbage");
        L_.lua_pushboolean(AThread, generational);
        L_.lua_copy(AThread, -1, lua_upvalueindex(2));
        L_.lua_pushstring(AThread, before ? "generational" : "incremental");
        return 1;
    }
    const bool collect = top == 0 || (top >= 1 && L_.lua_type(AThread, 1) == LUA_TNIL) || IsOption(option, length, "collect");
    int valid = 0;
    const lua_Integer step = IsOption(option, length, "step") ? L_.lua_tointegerx(AThread, 2, &valid) : 0;
    const bool longStep = valid && step > kCollectStepKiB && step <= INT_MAX;
    if ((!collect && !longStep) || L_.lua_gc(AThread, LUA_GCCOUNT) < kLargeHeapKiB)
        return CallLibrary(AThread, LUA_MULTRET, "collectgarbage");
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    if (longStep) {
        bool ended = false;
        for (lua_Integer done = 0; done < step && !ended; done += kCollectStepKiB) {
            ended = L_.lua_gc(AThread, LUA_GCSTEP, static_cast<int>(std::min<lua_Integer>(kCollectStepKiB, step - done)));
            if (limits.PollFromNative()) return RaiseStop(AThread, limits);
        }
        L_.lua_pushboolean(AThread, ended);
        return 1;
    }
    for (int cycles = 0; cycles < 2;) {
        if (L_.lua_gc(AThread, LUA_GCSTEP, kCollectStepKiB)) ++cycles;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_pushinteger(AThread, 0);
    return 1;
}

// load(chunk, ...) of a long text: the library's load reads it through a reader that hands it
// over a piece at a time and looks at the limits before each piece, since the compiler runs no
// instruction the hook counts. A stop raised by the reader fails the load; it is raised again
// here, since a stop cannot be caught.
constexpr size_t kLoadPiece = 65536;

int LoadPiece(lua_State* AThread)
{
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    size_t length = 0;
    const char* text = L_.lua_tolstring(AThread, lua_upvalueindex(1), &length);
    const size_t offset = static_cast<size_t>(L_.lua_tointegerx(AThread, lua_upvalueindex(2), nullptr));
    if (offset >= length) return 0;
    const size_t piece = std::min(kLoadPiece, length - offset);
    L_.lua_pushinteger(AThread, static_cast<lua_Integer>(offset + piece));
    L_.lua_copy(AThread, -1, lua_upvalueindex(2));
    L_.lua_pushlstring(AThread, text + offset, piece);
    return 1;
}

int GuardedLoad(lua_State* AThread)
{
    size_t length = 0;
    if (L_.lua_type(AThread, 1) == LUA_TSTRING) L_.lua_tolstring(AThread, 1, &length);
    if (length < kLoadPiece * 4) return CallLibrary(AThread, LUA_MULTRET, "load");
    // A text's chunk is named by the text itself unless a name is given.
    if (L_.lua_gettop(AThread) < 2) L_.lua_settop(AThread, 2);
    if (L_.lua_type(AThread, 2) == LUA_TNIL) L_.lua_copy(AThread, 1, 2);
    L_.lua_pushvalue(AThread, 1);
    L_.lua_pushinteger(AThread, 0);
    L_.lua_pushcclosure(AThread, LoadPiece, 2);
    L_.lua_copy(AThread, -1, 1);
    L_.lua_settop(AThread, -2);
    const int results = CallLibrary(AThread, LUA_MULTRET, "load");
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    if (limits.Stopped()) return RaiseStop(AThread, limits);
    return results;
}

// Where the guarded load is kept for CompileChunk: scripts may replace the global.
const char kGuardedLoadKey[] = "quillmere.load";

struct TChunkText {
    std::string_view Text;
    const char* Name;
};

// Protected: the guarded load of the text (light userdata 1) under its name.
int CompileLongChunk(lua_State* AThread)
{
    const auto& chunk = *static_cast<const TChunkText*>(L_.lua_touserdata(AThread, 1));
    L_.lua_getfield(AThread, LUA_REGISTRYINDEX, kGuardedLoadKey);
    L_.lua_pushlstring(AThread, chunk.Text.data(), chunk.Text.size());
    L_.lua_pushstring(AThread, chunk.Name);
    L_.lua_pushstring(AThread, "t");
    L_.lua_callk(AThread, 3, 2, 0, nullptr);
    return 2;
}

// Coroutines: the watchdog arms the hook of the coroutine that runs (TLuaRunLimits::
// EnterThread), so each one's body runs under a starter that enters it and leaves it as it
// ends or fails, and every yield leaves it and enters it again when it goes on. The library
// functions (upvalues) do the rest, with their own messages.
int StarterDone(lua_State* AThread, int AStatus, lua_KContext)
{
    TLuaRunLimits::Of(AThread).LeaveThread(AThread);
    if (AStatus != LUA_OK && AStatus != LUA_YIELD) return L_.lua_error(AThread);
    return L_.lua_gettop(AThread);
}

// The body of a coroutine: calls the script's function (upvalue 1) with what it was given.
int Starter(lua_State* AThread)
{
    TLuaRunLimits::Of(AThread).EnterThread(AThread);
    L_.lua_pushvalue(AThread, lua_upvalueindex(1));
    L_.lua_rotate(AThread, 1, 1);
    const int status = L_.lua_pcallk(AThread, L_.lua_gettop(AThread) - 1, LUA_MULTRET, 0, 0, StarterDone);
    return StarterDone(AThread, status, 0);
}

// The C stack a thread keeps free below the last closing of a coroutine: what Lua's own limit
// of 200 nested C calls may still take inside the closing handlers, the host's calls, and the
// watchdog's signal. A thread with a small stack keeps half of it.
constexpr size_t kStackReserve = size_t{1} << 20;

// True when the calling thread's C stack has less than its reserve left. Lua 5.4.4 counts the
// nested C calls of a coroutine's closing handlers from where the coroutine last stopped, not
// from where it is closed, so closing handlers that close other coroutines nest without any
// limit of Lua's until the stack runs out (later releases count from the closing thread).
bool CStackNearlySpent()
{
    struct TStackBounds {
        uintptr_t Low = 0;
        size_t Reserve = 0;
    };
    static thread_local const TStackBounds bounds = [] {
        TStackBounds made;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return made;
        void* address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0) {
            made.Low = reinterpret_cast<uintptr_t>(address);
            made.Reserve = std::min(kStackReserve, size / 2);
        }
        pthread_attr_destroy(&attributes);
        return made;
    }();
    if (bounds.Low == 0) return false;
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < bounds.Low + bounds.Reserve;
}

// Raises Lua's own error for too many nested C calls, at the calling line. Holds no C++ object.
int RaiseCStackOverflow(lua_State* AThread)
{
    L_.luaL_where(AThread, 1);
    L_.lua_pushstring(AThread, "C stack overflow");
    L_.lua_concat(AThread, 2);
    return L_.lua_error(AThread);
}

// coroutine.create and coroutine.wrap (upvalue 1) of a function: of its starter.
int GuardedCreate(lua_State* AThread, const char* AName)
{
    if (L_.lua_type(AThread, 1) != LUA_TFUNCTION) return CallLibrary(AThread, 1, AName);
    L_.lua_settop(AThread, 1);
    L_.lua_pushcclosure(AThread, Starter, 1);
    L_.lua_pushvalue(AThread, lua_upvalueindex(1));
    L_.lua_rotate(AThread, 1, 1);
    L_.lua_callk(AThread, 1, 1, 0, nullptr);
    return 1;
}

// coroutine.close (upvalue 1): the closing handlers of a suspended coroutine run on that
// coroutine, so it is entered while they run, as if it went on; the watchdog then arms its
// hook. A wrapped coroutine that fails has its handlers run inside its starter already, where
// Lua counts their C calls from the thread that resumed it. Closings nested deeper than the C
// stack allows fail with Lua's "C stack overflow".
int GuardedCoroutineClose(lua_State* AThread)
{
    lua_State* coroutine = L_.lua_type(AThread, 1) == LUA_TTHREAD ? L_.lua_tothread(AThread, 1) : nullptr;
    if (!coroutine) return CallLibrary(AThread, LUA_MULTRET, "close");
    if (CStackNearlySpent()) return RaiseCStackOverflow(AThread);
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    limits.EnterThread(coroutine);
    L_.lua_pushvalue(AThread, lua_upvalueindex(1));
    L_.lua_rotate(AThread, 1, 1);
    const int status = L_.lua_pcallk(AThread, L_.lua_gettop(AThread) - 1, LUA_MULTRET, 0, 0, nullptr);
    limits.LeaveThread(coroutine);
    if (status != LUA_OK) return L_.lua_error(AThread);
    return L_.lua_gettop(AThread);
}

int GuardedCoroutineCreate(lua_State* AThread) { return GuardedCreate(AThread, "create"); }
int GuardedCoroutineWrap(lua_State* AThread) { return GuardedCreate(AThread, "wrap"); }

// Given to calls that must keep the coroutine able to yield and never yield themselves.
int NeverResumed(lua_State*, int, lua_KContext) { return 0; }

int YieldDone(lua_State* AThread, int, lua_KContext)
{
    TLuaRunLimits::Of(AThread).EnterThread(AThread);
    return L_.lua_gettop(AThread);
}

// coroutine.yield (upvalue 1; coroutine.isyieldable is upvalue 2): leaves the coroutine while
// it is suspended. Where no yield is possible the library refuses it as ever.
int GuardedYield(lua_State* AThread)
{
    L_.lua_pushvalue(AThread, lua_upvalueindex(2));
    L_.lua_callk(AThread, 0, 1, 0, NeverResumed);
    const bool yieldable = L_.lua_toboolean(AThread, -1);
    L_.lua_settop(AThread, -2);
    if (!yieldable) return CallLibrary(AThread, LUA_MULTRET, "yield");
    TLuaRunLimits::Of(AThread).LeaveThread(AThread);
    L_.lua_pushvalue(AThread, lua_upvalueindex(1));
    L_.lua_rotate(AThread, 1, 1);
    L_.lua_callk(AThread, L_.lua_gettop(AThread) - 1, LUA_MULTRET, 0, YieldDone);
    return YieldDone(AThread, LUA_OK, 0);
}

void Replace(lua_State* AThread, const char* ATable, const char* AName, lua_CFunction AFunction)
{
    L_.lua_getglobal(AThread, ATable);
    L_.lua_getfield(AThread, -1, AName);
    L_.lua_pushcclosure(AThread, AFunction, 1);
    L_.lua_setfield(AThread, -2, AName);
    L_.lua_settop(AThread, -2);
}

} // namespace

void InstallGuardedLibrary(lua_State* AThread)
{
    Replace(AThread, "table", "sort", GuardedSort);
    Replace(AThread, "table", "move", GuardedMove);
    Replace(AThread, "string", "rep", GuardedRep);
    Replace(AThread, "utf8", "len", GuardedUtf8Len);
    Replace(AThread, "table", "insert", GuardedInsert);
    Replace(AThread, "table", "remove", GuardedRemove);
    Replace(AThread, "string", "upper", GuardedUpper);
    Replace(AThread, "string", "lower", GuardedLower);
    Replace(AThread, "string", "reverse", GuardedReverse);
    Replace(AThread, "string", "format", GuardedFormat);
    Replace(AThread, "_G", "load", GuardedLoad);
    L_.lua_getglobal(AThread, "collectgarbage");
    L_.lua_pushboolean(AThread, 0);
    L_.lua_pushcclosure(AThread, GuardedCollectGarbage, 2);
    L_.lua_setglobal(AThread, "collectgarbage");
    Replace(AThread, "os", "date", GuardedDate);
    L_.lua_getglobal(AThread, "load");
    L_.lua_setfield(AThread, LUA_REGISTRYINDEX, kGuardedLoadKey);
    Replace(AThread, "coroutine", "create", GuardedCoroutineCreate);
    Replace(AThread, "coroutine", "wrap", GuardedCoroutineWrap);
    Replace(AThread, "coroutine", "close", GuardedCoroutineClose);
    // yield keeps isyieldable beside it.
    L_.lua_getglobal(AThread, "coroutine");
    L_.lua_getfield(AThread, -1, "yield");
    L_.lua_getfield(AThread, -2, "isyieldable");
    L_.lua_pushcclosure(AThread, GuardedYield, 2);
    L_.lua_setfield(AThread, -2, "yield");
    L_.lua_settop(AThread, -2);
}

int CompileChunk(lua_State* AThread, std::string_view AText, const char* AName)
{
    if (AText.size() < kLoadPiece * 4) return L_.luaL_loadbufferx(AThread, AText.data(), AText.size(), AName, "t");
    TChunkText chunk{AText, AName};
    L_.lua_pushcclosure(AThread, CompileLongChunk, 0);
    L_.lua_pushlightuserdata(AThread, &chunk);
    const int status = L_.lua_pcallk(AThread, 1, 2, 0, 0, nullptr);
    if (status != LUA_OK) return status;
    // The function and nil, or nil and the compiler's message.
    const bool compiled = L_.lua_type(AThread, -2) == LUA_TFUNCTION;
    if (!compiled) L_.lua_rotate(AThread, -2, 1);
    L_.lua_settop(AThread, -2);
    return compiled ? LUA_OK : LUA_ERRSYNTAX;
}

} // namespace qm
