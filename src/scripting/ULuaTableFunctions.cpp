#include "scripting/ULuaTableFunctions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "scripting/ULuaApi.h"
#include "scripting/ULuaLibraryCalls.h"
#include "scripting/ULuaRunLimits.h"

namespace qm {

namespace {

const TLuaApi& L_ = LuaApi;

// How many elements a slice of table.move, insert, remove and concat holds on a table without
// element metamethods, and how many comparisons of a sort run between two looks at the clock.
constexpr lua_Integer kMoveSlice = 65536;
// How many elements a long table.concat joins between two looks at the limits: numbers are
// written out one by one, some hundred nanoseconds each; and how many bytes of long texts.
constexpr lua_Unsigned kConcatPoll = 4096;
constexpr size_t kConcatPollBytes = size_t{4} << 20;
constexpr uint32_t kComparisonsPerPoll = 4096;

// The library's own functions of the calls that go straight to it.
TLibraryFunction GOwnSort, GOwnInsert, GOwnRemove, GOwnConcat, GOwnUnpack;

// ---- Proxies

// The registry field of the proxies' metatable.
const char kProxyClass[] = "quillmere.proxy";
// The key under which a proxy keeps the value it stands for (a light user datum, which no loop
// of the library reads).
const char kProxyValue = 0;

// Pushes the value the proxy at AIndex (an absolute position) stands for.
void PushProxied(lua_State* AThread, int AIndex)
{
    L_.lua_pushlightuserdata(AThread, const_cast<char*>(&kProxyValue));
    L_.lua_rawget(AThread, AIndex);
}

bool IsProxy(lua_State* AThread, int AIndex)
{
    if (L_.lua_type(AThread, AIndex) != LUA_TTABLE || !L_.lua_getmetatable(AThread, AIndex)) return false;
    L_.lua_getfield(AThread, LUA_REGISTRYINDEX, kProxyClass);
    const bool proxy = L_.lua_rawequal(AThread, -1, -2) != 0;
    L_.lua_settop(AThread, -3);
    return proxy;
}

// The proxy's metamethods: the element or the length of the value itself, through the value's
// own metamethods. Called with the proxy as argument 1.
int ProxyIndex(lua_State* AThread)
{
    PushProxied(AThread, 1);
    L_.lua_pushvalue(AThread, 2);
    L_.lua_gettable(AThread, -2);
    return 1;
}

int ProxyNewIndex(lua_State* AThread)
{
    PushProxied(AThread, 1);
    L_.lua_pushvalue(AThread, 2);
    L_.lua_pushvalue(AThread, 3);
    L_.lua_settable(AThread, -3);
    return 0;
}

int ProxyLength(lua_State* AThread)
{
    PushProxied(AThread, 1);
    L_.lua_len(AThread, -1);
    return 1;
}

// Replaces the value at AIndex (an absolute position) by a proxy of it.
void UseProxy(lua_State* AThread, int AIndex)
{
    L_.lua_createtable(AThread, 0, 1);
    L_.lua_pushlightuserdata(AThread, const_cast<char*>(&kProxyValue));
    L_.lua_pushvalue(AThread, AIndex);
    L_.lua_rawset(AThread, -3);
    L_.lua_getfield(AThread, LUA_REGISTRYINDEX, kProxyClass);
    L_.lua_setmetatable(AThread, -2);
    L_.lua_copy(AThread, -1, AIndex);
    L_.lua_settop(AThread, -2);
}

// What a value must offer to pass for a table in a function of the library.
constexpr int kTableRead = 1, kTableWrite = 2, kTableLength = 4;

// With a metatable on top: whether it has the field AName.
bool HasField(lua_State* AThread, const char* AName)
{
    L_.lua_pushstring(AThread, AName);
    const bool has = L_.lua_rawget(AThread, -2) != LUA_TNIL;
    L_.lua_settop(AThread, -2);
    return has;
}

// True when the value at AIndex passes for a table in a function of the library that reads
// (kTableRead), writes (kTableWrite) or measures (kTableLength) it, as the library checks: a
// table, or a value whose metatable has the metamethods for what is asked.
bool PassesForTable(lua_State* AThread, int AIndex, int AWhat)
{
    if (L_.lua_type(AThread, AIndex) == LUA_TTABLE) return true;
    if (!L_.lua_getmetatable(AThread, AIndex)) return false;
    const bool passes = (!(AWhat & kTableRead) || HasField(AThread, "__index")) &&
                        (!(AWhat & kTableWrite) || HasField(AThread, "__newindex")) &&
                        (!(AWhat & kTableLength) || HasField(AThread, "__len"));
    L_.lua_settop(AThread, -2);
    return passes;
}

// True when the library reaches the elements or the length of the value at AIndex through
// metamethods: a table whose metatable has __index, __newindex or __len, or a user datum with a
// metatable (a host object).
bool HasElementMetamethods(lua_State* AThread, int AIndex)
{
    const int type = L_.lua_type(AThread, AIndex);
    if ((type != LUA_TTABLE && type != LUA_TUSERDATA) || !L_.lua_getmetatable(AThread, AIndex)) return false;
    const bool has = type == LUA_TUSERDATA || HasField(AThread, "__index") || HasField(AThread, "__newindex") ||
                     HasField(AThread, "__len");
    L_.lua_settop(AThread, -2);
    return has;
}

// The library's function over a proxy of argument 1, when that passes for a table as
// AWhat asks (otherwise the library refuses it as ever).
int CallOverProxy(lua_State* AThread, int AResults, int AWhat)
{
    if (PassesForTable(AThread, 1, AWhat)) UseProxy(AThread, 1);
    return CallLibrary(AThread, AResults);
}

// ---- table.sort

struct TStopped {};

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
    bool Integer;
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

// Whether two values that neither order puts first are the same value. Where they are not (an
// integer and a float of one value, 0.0 and -0.0, texts the collation calls equal), where each
// ends up is what Lua's own sort makes of them.
bool Same(const TIntegerItem&, const TIntegerItem&) { return true; }
bool Same(const TFloatItem& A, const TFloatItem& B) { return std::signbit(A.Value) == std::signbit(B.Value); }
bool Same(const TMixedItem& A, const TMixedItem& B)
{
    return A.Integer == B.Integer && std::signbit(A.Value) == std::signbit(B.Value);
}
bool Same(const TTextItem& A, const TTextItem& B)
{
    return A.Length == B.Length && std::memcmp(A.Text, B.Text, A.Length) == 0;
}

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

// Sorts AItems by ALess, looking at the limits every few thousand comparisons, then, when no two
// values are equal without being the same, puts the values of table 1 in their new order by
// following the cycles of the permutation.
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
    for (size_t i = 1; i < AItems.size(); ++i) {
        if (!ALess(AItems[i - 1], AItems[i]) && !Same(AItems[i - 1], AItems[i])) return TSortOutcome::Library;
        if (i % kComparisonsPerPoll == 0 && ALimits.PollFromNative()) return TSortOutcome::Stopped;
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
// all texts, where no two values are equal without being the same; anything else is left to
// the library. Raises nothing.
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
        return TMixedItem{value, AIndex, L_.lua_isinteger(AThread, -1) != 0};
    });
}


// The order of table.sort where the script gives none: Lua's "<", texts compared as
// CompareTexts compares them. A C function: every comparison of the library's sort is a call,
// which the hook hears, also where no comparison runs a metamethod.
int SortOrder(lua_State* AThread)
{
    if (L_.lua_type(AThread, 1) == LUA_TSTRING && L_.lua_type(AThread, 2) == LUA_TSTRING) {
        size_t leftLength = 0, rightLength = 0;
        const char* left = L_.lua_tolstring(AThread, 1, &leftLength);
        const char* right = L_.lua_tolstring(AThread, 2, &rightLength);
        L_.lua_pushboolean(AThread, CompareTexts(left, leftLength, right, rightLength) < 0);
    } else {
        L_.lua_pushboolean(AThread, L_.lua_compare(AThread, 1, 2, LUA_OPLT));
    }
    return 1;
}

// table.sort(t [, comp]): a table without a metatable holding only numbers or only texts is
// sorted here; any other sort is the library's, in the frame the script called, with an order
// function it calls at every comparison: the script's (straight away), or SortOrder.
int GuardedSort(lua_State* AThread)
{
    const bool ordered = L_.lua_type(AThread, 2) > LUA_TNIL;
    if (ordered) return GOwnSort.Run(AThread, 0);
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    TSortOutcome outcome = TSortOutcome::Library;
    if (L_.lua_type(AThread, 1) == LUA_TTABLE) {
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
    if (L_.lua_gettop(AThread) >= 1) {
        L_.lua_settop(AThread, 1);
        L_.lua_pushcclosure(AThread, SortOrder, 0);
    }
    return GOwnSort.Run(AThread, 0);
}

// ---- table.move, insert, remove, concat and unpack

// table.move(a1, f, e, t [, a2]): with element metamethods on either side, the library's move
// over proxies (one for both when they are the same value); otherwise a long range goes in
// slices of the library's own move, in the order that keeps an overlapping range right, with a
// look at the limits between slices.
int GuardedMove(lua_State* AThread)
{
    const int destination = L_.lua_type(AThread, 5) > LUA_TNIL ? 5 : 1;
    const bool source = HasElementMetamethods(AThread, 1);
    const bool target = destination == 5 && HasElementMetamethods(AThread, 5);
    if (source || target) {
        if (!PassesForTable(AThread, 1, kTableRead) || !PassesForTable(AThread, destination, kTableWrite))
            return CallLibrary(AThread, 1);
        const bool same = destination == 5 && L_.lua_rawequal(AThread, 1, 5);
        if (source) UseProxy(AThread, 1);
        if (same) L_.lua_copy(AThread, 1, 5);
        else if (target) UseProxy(AThread, 5);
        CallLibrary(AThread, 1);
        // The destination itself, not its proxy.
        if (IsProxy(AThread, -1)) PushProxied(AThread, L_.lua_gettop(AThread));
        return 1;
    }
    int valid[3] = {0, 0, 0};
    const lua_Integer first = L_.lua_tointegerx(AThread, 2, &valid[0]);
    const lua_Integer end = L_.lua_tointegerx(AThread, 3, &valid[1]);
    const lua_Integer to = L_.lua_tointegerx(AThread, 4, &valid[2]);
    // Short ranges, and every argument error, are the library's.
    if (!valid[0] || !valid[1] || !valid[2] || end < first || (first <= 0 && end >= LUA_MAXINTEGER + first) ||
        end - first < kMoveSlice)
        return CallLibrary(AThread, 1);
    const lua_Integer count = end - first + 1;
    if (to > LUA_MAXINTEGER - count + 1) return CallLibrary(AThread, 1);
    // Where a backward move would keep an overlapping range right, Lua asks once whether the
    // two tables are equal (their __eq too, which is script code) before it moves anything.
    // Moved by the library a slice at a time, distinct tables would be asked again for every
    // slice: between them, where nothing but their own elements is read and written, the
    // elements are moved here, in the order Lua's answer gives.
    const bool same = destination == 1 || L_.lua_rawequal(AThread, 1, destination);
    const bool asked = !same && to > first && to <= end && L_.lua_type(AThread, 1) == LUA_TTABLE &&
                       L_.lua_type(AThread, destination) == LUA_TTABLE;
    const bool backwards = (same || (asked && L_.lua_compare(AThread, 1, destination, LUA_OPEQ))) && to > first && to <= end;
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    if (asked) {
        for (lua_Integer done = 0; done < count; ++done) {
            const lua_Integer offset = backwards ? count - 1 - done : done;
            L_.lua_geti(AThread, 1, first + offset);
            L_.lua_seti(AThread, destination, to + offset);
            if ((done & (kMoveSlice - 1)) == kMoveSlice - 1 && limits.PollFromNative()) return RaiseStop(AThread, limits);
        }
        L_.lua_pushvalue(AThread, destination);
        return 1;
    }
    for (lua_Integer done = 0; done < count;) {
        const lua_Integer slice = std::min(kMoveSlice, count - done);
        const lua_Integer offset = backwards ? count - done - slice : done;
        L_.lua_pushvalue(AThread, lua_upvalueindex(1));
        L_.lua_pushvalue(AThread, 1);
        L_.lua_pushinteger(AThread, first + offset);
        L_.lua_pushinteger(AThread, first + offset + slice - 1);
        L_.lua_pushinteger(AThread, to + offset);
        L_.lua_pushvalue(AThread, destination);
        const int status = L_.lua_pcallk(AThread, 5, 0, 0, 0, nullptr);
        if (status != LUA_OK) return RaiseLibraryError(AThread, status);
        done += slice;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_pushvalue(AThread, destination);
    return 1;
}

// The length of the table at AIndex as the library reads it; false when it is no integer,
// which the library refuses.
bool TableLength(lua_State* AThread, int AIndex, lua_Integer& ALength)
{
    L_.lua_len(AThread, AIndex);
    int valid = 0;
    ALength = L_.lua_tointegerx(AThread, -1, &valid);
    L_.lua_settop(AThread, -2);
    return valid != 0;
}

// table.insert(t, pos, v): with element metamethods, the library's loop over a proxy (under any
// length __len makes up, negative ones too, whose positions the library's check lets through);
// far from the end of a long table without them, the library's own loop, with a look at the
// limits every slice. table.insert(t, v) moves nothing: the library's own call, in place, as is
// a short shift of a table without them.
int GuardedInsert(lua_State* AThread)
{
    if (L_.lua_gettop(AThread) == 2) return GOwnInsert.Run(AThread, 0);
    if (L_.lua_gettop(AThread) == 3 && HasElementMetamethods(AThread, 1))
        return CallOverProxy(AThread, 0, kTableRead | kTableWrite | kTableLength);
    int valid = 0;
    const lua_Integer position = L_.lua_gettop(AThread) == 3 ? L_.lua_tointegerx(AThread, 2, &valid) : 0;
    lua_Integer length = 0;
    if (!valid || L_.lua_type(AThread, 1) != LUA_TTABLE || !TableLength(AThread, 1, length) ||
        length < 0 || length == LUA_MAXINTEGER)
        return CallLibrary(AThread, 0);
    const lua_Integer end = length + 1;
    // Positions out of bounds, and short shifts, are the library's.
    if (static_cast<lua_Unsigned>(position) - 1u >= static_cast<lua_Unsigned>(end) || end - position < kMoveSlice)
        return GOwnInsert.Run(AThread, 0);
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

// table.remove(t, pos), as GuardedInsert; table.remove(t) takes the last element, the library's
// own call in place.
int GuardedRemove(lua_State* AThread)
{
    if (L_.lua_type(AThread, 2) <= LUA_TNIL) return GOwnRemove.Run(AThread, 1);
    if (HasElementMetamethods(AThread, 1))
        return CallOverProxy(AThread, 1, kTableRead | kTableWrite | kTableLength);
    int valid = 0;
    lua_Integer position = L_.lua_tointegerx(AThread, 2, &valid);
    lua_Integer size = 0;
    if (!valid || L_.lua_type(AThread, 1) != LUA_TTABLE || !TableLength(AThread, 1, size) || size < 0)
        return CallLibrary(AThread, 1);
    if (static_cast<lua_Unsigned>(position) - 1u > static_cast<lua_Unsigned>(size) || size - position < kMoveSlice)
        return GOwnRemove.Run(AThread, 1);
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

// table.concat(t [, sep [, i [, j]]]): with element metamethods, the library's joining over a
// proxy. Without them a short range, and every argument error, is the library's own call in
// place; a long range is joined here into one buffer, as the library joins it (texts as they
// are, numbers written as Lua writes them), with a look at the limits every few thousand
// elements and every few MiB. An element that is neither is left to the library, which names it
// as it always does.
int GuardedConcat(lua_State* AThread)
{
    if (HasElementMetamethods(AThread, 1)) return CallOverProxy(AThread, 1, kTableRead | kTableLength);
    if (L_.lua_type(AThread, 1) != LUA_TTABLE) return GOwnConcat.Run(AThread, 1);
    // The library reads four arguments at most, and an absent one as nil.
    L_.lua_settop(AThread, 4);
    const int separator = L_.lua_type(AThread, 2);
    int valid[2] = {1, 1};
    const lua_Integer first = L_.lua_type(AThread, 3) > LUA_TNIL ? L_.lua_tointegerx(AThread, 3, &valid[0]) : 1;
    const lua_Integer last = L_.lua_type(AThread, 4) > LUA_TNIL ? L_.lua_tointegerx(AThread, 4, &valid[1])
                                                                : static_cast<lua_Integer>(L_.lua_rawlen(AThread, 1));
    // Short ranges, and every argument error, are the library's.
    if ((separator > LUA_TNIL && separator != LUA_TSTRING && separator != LUA_TNUMBER) || !valid[0] || !valid[1] ||
        first > last || static_cast<lua_Unsigned>(last) - static_cast<lua_Unsigned>(first) < kMoveSlice)
        return GOwnConcat.Run(AThread, 1);
    // A number as separator becomes its text in its own slot, which keeps it.
    size_t separatorLength = 0;
    const char* separatorText = separator > LUA_TNIL ? L_.lua_tolstring(AThread, 2, &separatorLength) : "";
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    luaL_Buffer buffer;
    L_.luaL_buffinit(AThread, &buffer);
    size_t joined = 0;  // bytes since the last look at the limits
    for (lua_Integer i = first;; ++i) {
        // The buffer grows only from the top of the stack: each element leaves the stack before it
        // is added. A text stays alive in the table, which nothing changes meanwhile; a number's
        // text is copied first.
        char number[64];
        size_t length = 0;
        const int type = L_.lua_rawgeti(AThread, 1, i);
        const char* text = type == LUA_TSTRING || type == LUA_TNUMBER ? L_.lua_tolstring(AThread, -1, &length) : nullptr;
        if (type == LUA_TNUMBER) {
            length = std::min(length, sizeof(number));
            std::memcpy(number, text, length);
            text = number;
        }
        L_.lua_settop(AThread, -2);
        if (!text) {
            // The library's own message for the element: its call over that element alone. The
            // buffer's box is closed by its own call first: cutting the stack below a slot still
            // to be closed may leave Lua 5.4.4 a stale pointer once the closing moved the stack.
            L_.luaL_pushresult(&buffer);
            L_.lua_settop(AThread, 4);
            L_.lua_pushinteger(AThread, i);
            L_.lua_copy(AThread, -1, 3);
            L_.lua_copy(AThread, -1, 4);
            L_.lua_settop(AThread, 4);
            return GOwnConcat.Run(AThread, 1);
        }
        L_.luaL_addlstring(&buffer, text, length);
        if (i == last) break;
        L_.luaL_addlstring(&buffer, separatorText, separatorLength);
        joined += length + separatorLength;
        if ((((static_cast<lua_Unsigned>(i) - static_cast<lua_Unsigned>(first)) & (kConcatPoll - 1)) == kConcatPoll - 1 ||
             joined >= kConcatPollBytes)) {
            joined = 0;
            if (limits.PollFromNative()) return RaiseStop(AThread, limits);
        }
    }
    L_.luaL_pushresult(&buffer);
    return 1;
}

// table.unpack(t [, i [, j]]): with element metamethods, the library's over a proxy. Without
// them the results are at most what a Lua stack holds, each a read of the table: the library's
// own call, in place; a value without a metatable goes there before anything else is looked at.
int GuardedUnpack(lua_State* AThread)
{
    if (!L_.lua_getmetatable(AThread, 1)) return GOwnUnpack.Run(AThread, LUA_MULTRET);
    L_.lua_settop(AThread, -2);
    if (HasElementMetamethods(AThread, 1)) return CallOverProxy(AThread, LUA_MULTRET, 0);
    return GOwnUnpack.Run(AThread, LUA_MULTRET);
}

} // namespace

void InstallGuardedTables(lua_State* AThread)
{
    L_.lua_createtable(AThread, 0, 3);
    L_.lua_pushcclosure(AThread, ProxyIndex, 0);
    L_.lua_setfield(AThread, -2, "__index");
    L_.lua_pushcclosure(AThread, ProxyNewIndex, 0);
    L_.lua_setfield(AThread, -2, "__newindex");
    L_.lua_pushcclosure(AThread, ProxyLength, 0);
    L_.lua_setfield(AThread, -2, "__len");
    L_.lua_setfield(AThread, LUA_REGISTRYINDEX, kProxyClass);
    ReplaceLibraryFunction(AThread, "table", "sort", GuardedSort, &GOwnSort);
    ReplaceLibraryFunction(AThread, "table", "move", GuardedMove);
    ReplaceLibraryFunction(AThread, "table", "insert", GuardedInsert, &GOwnInsert);
    ReplaceLibraryFunction(AThread, "table", "remove", GuardedRemove, &GOwnRemove);
    ReplaceLibraryFunction(AThread, "table", "concat", GuardedConcat, &GOwnConcat);
    ReplaceLibraryFunction(AThread, "table", "unpack", GuardedUnpack, &GOwnUnpack);
}

} // namespace qm
