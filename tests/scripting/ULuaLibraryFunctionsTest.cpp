// The functions of Lua's library that the runtime replaces (ULuaLibraryFunctions.h,
// ULuaTableFunctions.h, ULuaPatternFunctions.h) answer as Lua's own: every case runs through a
// script runtime and through a plain state of the same shared library with its standard
// functions (and the sandbox's prelude, so that both see the same load and os), and both give
// the same results and the same error messages, over ordinary arguments and the borders of the
// pieces the replacements work in. Calls that the library would write in one step of seconds
// hear a stop while they run.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"

namespace qm::test {
namespace {

// The sandbox's prelude (ULuaRuntime.cpp), given to the plain state too.
const char kPrelude[] =
    "local load0, os0 = load, os\n"
    "load = function(chunk, name, mode, ...) return load0(chunk, name, \"t\", ...) end\n"
    "dofile, loadfile = nil, nil\n"
    "os = { clock = os0.clock, time = os0.time, date = os0.date, difftime = os0.difftime }\n"
    "package = nil\n";

// What a case's body answers, as one text: every value pcall gives, by type; a table by its
// keys and values in order, a function or a thread by its type only. sum(t, n): a checksum of a
// table's elements 1..n (or its length) that is the same whatever order they were put in.
const char kHarnessHead[] =
    "local function show(v)\n"
    "  local t = type(v)\n"
    "  if t == 'string' then return 's' .. #v .. ':' .. v end\n"
    "  if t == 'number' then return math.type(v) .. ':' .. (math.type(v) == 'integer' and tostring(v) or "
    "string.format('%.17g', v)) end\n"
    "  if t == 'table' then\n"
    "    local keys = {} for k in next, v do keys[#keys + 1] = k end\n"
    "    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)\n"
    "    local parts = {} for i, k in ipairs(keys) do parts[i] = show(k) .. '=' .. show(rawget(v, k)) end\n"
    "    return '{' .. table.concat(parts, ',') .. '}'\n"
    "  end\n"
    "  if t == 'boolean' or t == 'nil' then return tostring(v) end\n"
    "  return t\n"
    "end\n"
    "local function sum(t, n) local s = 0 for i = 1, n or #t do s = s + i * (rawget(t, i) or 0) end return s end\n"
    "local r = table.pack(pcall(function()\n";
// Closes the function given to pcall and writes each value that table.pack kept, using r.n so that
// trailing nils count. The first value is pcall's status and the rest are the body's results or
// its error message, joined by " | ". For example, a body "return 1, 'ab'" answers "true |
// integer:1 | s2:ab".
const char kHarnessTail[] =
    "\nend))\n"
    "local out = {} for i = 1, r.n do out[i] = show(r[i]) end\n"
    "return table.concat(out, ' | ')\n";

// The body becomes the body of the function that pcall calls, so its return gives the values
// shown. A body with no return answers "true" alone, and an error in it answers "false | "
// followed by the message shown as a string.
std::string Harness(const std::string& ABody) { return kHarnessHead + ABody + kHarnessTail; }

// A plain state of the loaded library with its standard functions opened.
class TStockLua {
public:
    // Builds a state straight from the shared library, with luaL_newstate and luaL_openlibs looked
    // up by name. Any step that fails throws, so the test stops before comparing against a
    // half-made state.
    TStockLua()
    {
        std::string error;
        // The runtime's library is loaded first. RTLD_NOLOAD only hands back a library already in
        // the process and loads none, so both Luas run on the one library already loaded.
        if (!EnsureLuaLibrary(error)) throw std::runtime_error(error);
        void* library = ::dlopen(LuaLibraryFileName().c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!library) throw std::runtime_error("the Lua library is not loaded");
        auto newState = reinterpret_cast<lua_State* (*)()>(::dlsym(library, "luaL_newstate"));
        auto openLibraries = reinterpret_cast<void (*)(lua_State*)>(::dlsym(library, "luaL_openlibs"));
        ::dlclose(library);
        // dlclose on the NOLOAD handle drops only the reference just taken. The library stays
        // loaded by the runtime's own hold, so the two function pointers stay usable.
        if (!newState || !openLibraries) throw std::runtime_error("luaL_newstate or luaL_openlibs missing");
        // luaL_openlibs opens Lua's standard libraries. The prelude then narrows load and os and
        // removes dofile, loadfile and package, so the functions the cases call see the same
        // environment in both Luas.
        FState = newState();
        openLibraries(FState);
        // The prelude is loaded in text mode under the name "=sandbox" and run with no results.
        // sizeof minus one leaves out the array's terminating zero.
        if (LuaApi.luaL_loadbufferx(FState, kPrelude, sizeof(kPrelude) - 1, "=sandbox", "t") != LUA_OK ||
            LuaApi.lua_pcallk(FState, 0, 0, 0, 0, nullptr) != LUA_OK)
            throw std::runtime_error("prelude failed");
    }
    // Closing the state frees it along with everything the cases left in it.
    ~TStockLua() { LuaApi.lua_close(FState); }
    // Copying is deleted because two copies would close the same state twice.
    TStockLua(const TStockLua&) = delete;
    TStockLua& operator=(const TStockLua&) = delete;

    // Runs one harness text in the shared state. The name "@case.lua" makes positions in messages
    // read "case.lua:", text mode refuses binary chunks, and one result is kept: the joined answer
    // or the error.
    std::string Run(const std::string& ACode)
    {
        const bool ran = LuaApi.luaL_loadbufferx(FState, ACode.data(), ACode.size(), "@case.lua", "t") == LUA_OK &&
                         LuaApi.lua_pcallk(FState, 0, 1, 0, 0, nullptr) == LUA_OK;
        // The length is read so that answers with embedded zeros keep all their bytes.
        size_t length = 0;
        const char* text = LuaApi.lua_tolstring(FState, -1, &length);
        // A top value that is neither a string nor a number reads "?". A failed load or call is
        // prefixed "failed: ", the same prefix that RunInRuntime gives its thrown errors.
        std::string answer = (ran ? "" : "failed: ") + std::string(text ? text : "?", length);
        // The stack is emptied after each case, but any globals a case set stay in the state for
        // the cases after it.
        LuaApi.lua_settop(FState, 0);
        return answer;
    }

private:
    lua_State* FState = nullptr;
};

// Each case runs in a fresh sandboxed runtime under the name "case.lua". An exception from Run
// becomes "failed: " and its message; otherwise the answer is read from the top of the runtime's
// stack, with its length keeping embedded zeros.
std::string RunInRuntime(const std::string& ACode)
{
    TLuaRuntime runtime;
    try {
        runtime.Run(ACode, "case.lua", 1);
    } catch (const std::exception& E) {
        return std::string("failed: ") + E.what();
    }
    size_t length = 0;
    const char* text = LuaApi.lua_tolstring(runtime.State(), -1, &length);
    return std::string(text ? text : "?", length);
}

// The first difference of two long answers, for the failure's message.
std::string Difference(const std::string& AExpected, const std::string& AActual)
{
    // at stops at the first byte that differs, or at the shorter answer's length when one answer
    // is a prefix of the other.
    size_t at = 0;
    while (at < AExpected.size() && at < AActual.size() && AExpected[at] == AActual[at]) ++at;
    // The excerpt starts 60 bytes before that point, or at 0, and shows up to 200 bytes of each
    // answer; at = 1000 shows bytes 940 to 1139. from never passes either size, because at never
    // does.
    const size_t from = at > 60 ? at - 60 : 0;
    return "at byte " + std::to_string(at) + " of " + std::to_string(AExpected.size()) + "/" +
           std::to_string(AActual.size()) + "\n  Lua:     " + AExpected.substr(from, 200) + "\n  runtime: " +
           AActual.substr(from, 200);
}

// Sets the zone of local time for the test's scope (a fixed offset from UTC, so that a date
// written in local time reads apart from one in UTC) and puts the previous one back.
class TTimeZone {
public:
    // The previous TZ is copied into a string, because the text that getenv points at may not
    // survive setenv. tzset makes the local time functions, and os.date through them, read the new
    // zone.
    explicit TTimeZone(const char* AZone)
    {
        const char* previous = std::getenv("TZ");
        FHad = previous != nullptr;
        if (FHad) FPrevious = previous;
        ::setenv("TZ", AZone, 1);
        ::tzset();
    }
    // Puts TZ back as it was, or unsets it if it was unset before, and calls tzset again so that
    // later tests see the old zone.
    ~TTimeZone()
    {
        if (FHad) ::setenv("TZ", FPrevious.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    // Copying is deleted so that the zone is put back exactly once.
    TTimeZone(const TTimeZone&) = delete;
    TTimeZone& operator=(const TTimeZone&) = delete;

private:
    // FHad tells an unset TZ apart from an empty one, so the destructor knows whether to unset TZ
    // or restore it.
    bool FHad = false;
    // The previous value, meaningful only when FHad is set.
    std::string FPrevious;
};

// Texts that make the borders of the pieces: kRepSlice is 1 MiB, a long text 4 MiB, a long
// date format 64 KiB (pieces of 16 KiB), a long chunk 256 KiB (read in pieces of 64 KiB),
// slices of tables 65,536 elements. string.format writes pieces of 4,000,000 units of work
// (a byte of text a unit, a quoted byte 100, a conversion 300 and more for many digits) and of
// 64 KiB of format at most; its common call takes texts of 4,000,000 bytes in all (40,000 where
// the format has a 'q'); "%q" quotes a longer text in slices of 40,000 bytes.
#define QM_MIB "(1 << 20)"
// f and t: a format of 1,500 items of fifteen kinds in a shuffled order, and its arguments, so
// that the pieces end after every kind of item: literal text, "%%", cheap conversions, numbers
// of 300 digits, quoted texts of 12,000 control bytes (a third of a piece each).
#define QM_MIXED_FORMAT \
    "local items = {'%f', '%%', 'ab', '%.3e', '%q', '%s', '%5.1f', '%d', '%g', '%x', '%c', '%a', '%q', '%-8s', '%.99f'} " \
    "local values = {1e308, false, false, 2.5, ('\\1'):rep(12000), 's', -1e300, 7, 1e-300, 255, 65, 0.5, 3, 'x', " \
    "-1.5e308} local f, t = {}, {} for i = 1, 1500 do local k = (i * 7) % #items + 1 f[i] = items[k] " \
    "if values[k] ~= false then t[#t + 1] = values[k] end end f = table.concat(f) "

// One case: the name that SCOPED_TRACE shows, and a Lua body pasted into the harness. QM_MIB and
// QM_MIXED_FORMAT join the bodies as adjacent string literals, so "(1 << 20)" is worked out by Lua
// itself.
struct TCase {
    const char* Name;
    const char* Body;
};

// Each family has an ordinary call, then wrong arguments given directly, as a method, through
// pcall and through a local name, for which Lua's messages name the function or argument
// differently, then long inputs on both sides of the borders above. In QM_MIXED_FORMAT the kind is
// (i * 7) % 15 + 1. Since 7 and 15 share no factor, every run of 15 items holds each kind once, so
// the 1,500 items are 100 of each kind and take 1,300 arguments, as '%%' and 'ab' take none.
const TCase kCases[] = {
    // string.rep
    {"rep", "return string.rep('ab', 3), string.rep('ab', 3, ','), string.rep('', 5), string.rep('x', 0), "
            "string.rep('x', -1), string.rep('x', 2.0), string.rep('x', '3'), ('ab'):rep(2, '-')"},
    {"rep of no integer", "return string.rep('x', 2.5)"},
    {"rep of a table", "return string.rep({}, 2)"},
    {"rep without a count", "return string.rep('x')"},
    {"rep as a method", "return ('x'):rep({})"},
    {"rep on a bad self", "local t = {rep = string.rep} return t:rep(2)"},
    {"rep through pcall", "return pcall(string.rep)"},
    {"rep as a local", "local r = string.rep return r('x', 'y')"},
    {"rep too large", "return string.rep('x', 1 << 62)"},
    {"rep too large with a separator", "return string.rep('xy', 1 << 61, 'z')"},
    {"rep of four arguments", "return string.rep('x', 3, '-', 1)"},
    {"rep at the slice", "return string.rep('a', " QM_MIB " - 1), string.rep('a', " QM_MIB "), string.rep('ab', " QM_MIB " // 2 + 1)"},
    {"rep long with a separator", "return string.rep('abc', 349526, '--'), string.rep('x', (4 << 20) + 1, 'yz')"},
    {"rep of a long text", "return #string.rep(string.rep('q', " QM_MIB "), 5, '!')"},
    // The library's own call takes what repeats fewer than kRepSlice times, counting the text,
    // the separator and one for each repetition: just under and just over, numbers as texts.
    {"rep at the border of the library's own call",
     "local a, b = string.rep('ab', 349525), string.rep('ab', 349526) local c, d = string.rep('a', 349525, ','), "
     "string.rep('a', 349526, ',') local e, f = string.rep('', 1048575), string.rep('', 1048576) "
     "return #a, a:sub(-6), #b, b:sub(-6), #c, c:sub(-6), #d, d:sub(-6), e, f"},
    {"rep of numbers at the border", "local a, b, c = string.rep(7, 524287), string.rep(7, 524288), string.rep(2.5, 3) "
                                     "local d = string.rep(5, " QM_MIB " + 1, 6) return #a, #b, c, #d, d:sub(-5)"},
    // A result of 256 bytes at most is written by the guarded function itself: just under and
    // just over, with and without a separator, numbers as text, separator and count, embedded
    // zeros, a single repetition.
    {"rep written here, at its border",
     "return string.rep('ab', 128), string.rep('ab', 129), string.rep('x', 256), string.rep('x', 257), "
     "string.rep('a', 128, ','), string.rep('a', 129, ','), string.rep(('y'):rep(256), 1, ('z'):rep(300)), "
     "string.rep(('y'):rep(257), 1), string.rep('abc', 1, '--'), string.rep('a\\0b', 3, '\\0')"},
    {"rep written here, numbers and nil", "return string.rep(12, 3, 4.5), string.rep(1e100, 2), string.rep(-0.0, 2), "
                                          "string.rep(2^63, 2, 7), string.rep('x', '3'), string.rep('x', 3.0), "
                                          "string.rep('x', '0x10'), string.rep('x', 3, nil), string.rep('', 200, '')"},
    {"rep written here, a number then a wrong count", "return string.rep(5, {})"},
    {"rep written here, a wrong separator", "return string.rep('x', 3, false)"},
    {"rep of a wrong separator", "return string.rep('x', 3, {})"},
    {"rep of a wrong separator, long", "return string.rep('x', " QM_MIB ", {})"},
    // utf8.len
    {"utf8.len", "return utf8.len('h\\u{E9}llo'), utf8.len('abc', 2), utf8.len('abc', -1), utf8.len('\\xff'), "
                 "utf8.len('\\u{E9}', 2), utf8.len('\\u{7FFFFFFF}', 1, -1, true)"},
    {"utf8.len out of bounds", "return utf8.len('abc', 5)"},
    {"utf8.len end out of bounds", "return utf8.len('abc', 1, 5)"},
    {"utf8.len of a table", "return utf8.len({})"},
    {"utf8.len long", "local s = ('\\u{E9}'):rep(2 << 20) return utf8.len(s), utf8.len(s, 3), utf8.len(s, -3), "
                      "utf8.len(s, 2), utf8.len(s, 1, -2)"},
    {"utf8.len long, a wrong byte at a slice's border",
     "local s = ('a'):rep(" QM_MIB ") .. '\\xff' .. ('a'):rep(4 << 20) return utf8.len(s), "
     "utf8.len(('a'):rep((4 << 20) - 1) .. '\\x80')"},
    {"utf8.len long, lax", "local s = ('\\u{7FFFFFFF}'):rep(" QM_MIB ") return utf8.len(s, 1, -1, true), utf8.len(s)"},
    {"utf8.len long out of bounds", "local s = ('a'):rep(4 << 20) return utf8.len(s, (4 << 20) + 2)"},
    // string.upper, lower, reverse
    {"upper, lower, reverse", "return ('aBc\\0'):upper(), ('aBc'):lower(), ('abc'):reverse(), string.upper(12)"},
    {"upper of a table", "return string.upper({})"},
    {"upper, lower, reverse at the slice",
     "local a, b = ('aB'):rep(" QM_MIB " // 2 - 1) .. 'c', ('aB'):rep(" QM_MIB " // 2) "
     "return #a:upper(), a:upper():sub(-5), a:lower():sub(-5), a:reverse():sub(1, 5), #b:lower(), b:upper():sub(-5), "
     "b:lower():sub(-5), b:reverse():sub(1, 5), string.lower(-1.5)"},
    {"upper of a long table", "local t = {} for i = 1, " QM_MIB " do t[i] = i end return string.upper(t)"},
    {"lower on a bad self", "local t = {lower = string.lower} return t:lower()"},
    {"upper, lower, reverse long",
     "local s = ('aB\\xe9'):rep((4 << 20) // 3 + 1) return s:upper(), s:lower(), s:reverse(), #s"},
    {"upper, lower, reverse of a text of a few slices",
     "local s = ('aB\\xe9'):rep(" QM_MIB " // 3 + 1) .. ('xY'):rep(" QM_MIB ") return s:upper(), s:lower(), s:reverse(), #s"},
    // string.format
    {"format", "return string.format('%d %5.2f %s %q %x %g %c %%', 7, 2.5, 'x', 'a\\nb\\0', 255, 1e300, 65), "
               "('%s'):format(nil), string.format('%q', 1/0), string.format('%q', math.mininteger)"},
    {"format of a wrong argument", "return string.format('%d %d', 1, 'x')"},
    {"format of a missing argument", "return string.format('%d %d', 1)"},
    {"format of a wrong conversion", "return string.format('%y', 1)"},
    {"format as a method", "return ('%d'):format('x')"},
    {"format through pcall", "return pcall(string.format, '%d', {})"},
    {"format, %q with modifiers", "return string.format('%5q', 'x')"},
    {"format long",
     "local f = ('%d,'):rep(70000) .. ('x'):rep(65536) .. '%5.1f|%s|%%' local t = {} for i = 1, 70000 do t[i] = i end "
     "t[70001], t[70002] = 1.25, 'end' return string.format(f, table.unpack(t))"},
    {"format long, a conversion across a piece's border",
     "local f = ('x'):rep(65535) .. '%-10.3f' .. ('y'):rep(4 * 65536) .. '%s' return string.format(f, 1.5, 'z')"},
    {"format long, a wrong argument far in", "local f = ('%d'):rep(100000) local t = {} for i = 1, 100000 do t[i] = i end "
                                              "t[99999] = 'no' return string.format(f, table.unpack(t))"},
    {"format long, an argument missing far in",
     "local f = ('%d'):rep(100000) local t = {} for i = 1, 99990 do t[i] = i end return string.format(f, table.unpack(t))"},
    {"format long as a method, a wrong argument far in",
     "local f = ('%d'):rep(100000) local t = {} for i = 1, 100000 do t[i] = i end t[5000] = {} "
     "return f:format(table.unpack(t))"},
    {"format long, a wrong conversion at the end", "return string.format(('x'):rep(4 * 65536) .. '%')"},
    {"format long, a zero byte in a conversion", "return string.format(('x'):rep(4 * 65536) .. '%5\\0d', 1)"},
    {"format long, more arguments than a piece takes",
     "local f = ('%d '):rep(120000) local t = {} for i = 1, 120001 do t[i] = i * 3 end return string.format(f, table.unpack(t))"},
    {"format long, nearly as many arguments as the stack holds",
     "local n = 999000 local f = ('%d'):rep(n) local t = {} for i = 1, n do t[i] = i % 10 end "
     "return string.format(f, table.unpack(t))"},
    {"format, %q of a long text",
     "local s = ('a\\0001\\r9\\n\"\\\\'):rep(" QM_MIB " // 2) .. '\\1' .. '2' return string.format('<%q|%q>', s, 'b')"},
    {"format, %q of a long text with a control before a digit at the slice's border",
     "local s = ('a'):rep(" QM_MIB " - 1) .. '\\0' .. '7' .. ('b'):rep(4 << 20) return string.format('%q', s)"},
    {"format, %q of a long text among others",
     "local s = ('x'):rep(4 << 20) return string.format('%d%q%s%q', 1, s, 'y', s)"},
    // Formats written in pieces by the work of their items.
    {"format of many kinds of items", QM_MIXED_FORMAT "return string.format(f, table.unpack(t))"},
    {"format of many kinds of items, an argument missing at the end", QM_MIXED_FORMAT "return string.format(f .. '%d', table.unpack(t))"},
    {"format of many kinds of items, arguments missing far in", QM_MIXED_FORMAT "return string.format(f, table.unpack(t, 1, 700))"},
    {"format of many kinds of items, extra arguments",
     QM_MIXED_FORMAT "t[#t + 1] = {} t[#t + 1] = 'more' return string.format(f, table.unpack(t))"},
    {"format of many kinds of items, a wrong argument far in", QM_MIXED_FORMAT "t[900] = 'no' return string.format(f, table.unpack(t))"},
    {"format of many kinds of items as a method, a wrong argument far in",
     QM_MIXED_FORMAT "t[1100] = {} return f:format(table.unpack(t))"},
    {"format, %q of a long text and a missing one", "local s = ('x'):rep(4 << 20) return string.format('%q%q', s)"},
    {"format, %q of a long text, a missing one after a bar", "local s = ('\\1'):rep(4 << 20) return string.format('%q|%q', s)"},
    {"format, %q of a text worth a piece and a missing one", "return string.format('%q%q', ('\\1'):rep(50000))"},
    {"format, %q of a long text with modifiers", "return string.format('%5q', ('x'):rep(50000))"},
    {"format, long texts among short ones",
     "local s = 'xx' .. ('a\\0001'):rep(30000) return string.format('%s|%q|%d|%q|%s|%q', ('z'):rep(5000000), s, 5, "
     "'b\\n', 'short', s .. '\\2')"},
    {"format, texts at the common call's borders",
     "local a, b = ('a'):rep(2000000), ('b'):rep(2000001) local c, d = ('\\1'):rep(20000), ('\\2'):rep(20001) "
     "return string.format('%s%s', a, a), string.format('%s%s', a, b), string.format('%q%s', c, c), "
     "string.format('%q%s', c, d)"},
    {"format, a long text written as a number", "return string.format('%d|%.3f', ('1'):rep(4000001), '0x' .. ('0'):rep(5000000) .. '1')"},
    // os.date
    {"os.date", "return os.date('!%Y-%m-%d %H:%M:%S', 0), os.date('%H:%M', 0), os.date('!*t', 86400), "
                "os.date('*t', 3600), os.date('!%c', '7'), os.date(1, 0), os.date('!', 0), os.date('', 0)"},
    {"os.date of a wrong conversion", "return os.date('%Q', 0)"},
    {"os.date of a wrong E conversion", "return os.date('%Ez', 0)"},
    {"os.date of a lone %", "return os.date('ab%', 0)"},
    {"os.date of no integer time", "return os.date('%H', 1.5)"},
    {"os.date of a table", "return os.date({})"},
    {"os.date at the border of a long format",
     "local a, b = ('%H'):rep(32767) .. 'x', ('%H'):rep(32768) return #os.date(a, 1e9), os.date(a, 1e9):sub(-5), "
     "#os.date(b, 1e9), os.date('!' .. b, 1e9):sub(-5), os.date(nil, 0), os.date('%Y', '0')"},
    {"os.date of a long table", "local t = {} for i = 1, 70000 do t[i] = i end return os.date(t)"},
    {"os.date through pcall", "return pcall(os.date, '%Q')"},
    {"os.date long", "local f = ('%H:%M %Ey %Od %% '):rep(5000) return os.date(f, 1e9), os.date('!' .. f, 1e9)"},
    {"os.date long, '!' at the pieces' borders",
     "local f = ('%H'):rep(8192) .. '!' .. ('%H'):rep(8191) .. '!!' .. ('%H'):rep(8192) .. '!%H' .. ('%M'):rep(8192) "
     "return os.date(f, 1e9), os.date('!' .. f, 1e9)"},
    {"os.date long, '*t' at the pieces' borders",
     "local f = ('%H'):rep(8192) .. '*t' .. ('%H'):rep(8191) .. '*t*' .. ('%H'):rep(16383) .. '*t' "
     "return os.date(f, 1e9), os.date('!' .. f, 1e9), os.date(('%H'):rep(32768) .. '*t', 0)"},
    {"os.date long, '*t' before a zero byte", "return os.date('*t\\0' .. ('%H'):rep(40000), 0), os.date('!*t\\0' .. ('x'):rep(70000), 0)"},
    {"os.date long, '*t' and more", "return os.date('*t' .. ('%H'):rep(40000), 0)"},
    {"os.date long, a wrong conversion far in", "return os.date(('%H'):rep(30000) .. '%Q' .. ('%M'):rep(30000), 0)"},
    {"os.date long, a lone % at the end", "return os.date(('%H'):rep(40000) .. '%', 0)"},
    {"os.date long, a zero byte", "return os.date(('%H\\0'):rep(30000), 0)"},
    {"os.date long now", "local a = os.date(('%Y'):rep(40000)) return #a, a:sub(1, 4) == os.date('%Y')"},
    {"os.date long of no integer time", "return os.date(('%H'):rep(40000), 2.5)"},
    // string.pack, packsize, unpack and tonumber in a base
    {"pack", "return string.pack('i4 z s1', 7, 'ab', 'c'), string.packsize('i4 d'), string.unpack('i2', '\\1\\2'), "
             "('<i4'):pack(-1)"},
    {"pack of a wrong size", "return string.pack('i17', 1)"},
    {"pack of a wrong argument", "return string.pack('d', 'x')"},
    {"pack as a method", "return ('d'):pack('x')"},
    {"pack through pcall", "return pcall(string.pack, 'i', 'x')"},
    {"packsize of a variable size", "return string.packsize('s')"},
    {"unpack past the end", "return string.unpack('i4', 'ab')"},
    {"unpack of a table", "return string.unpack('i4', {})"},
    {"pack, packsize, unpack long", "local f = (' '):rep(4 << 20) return string.pack(f .. 'i1', 3), string.packsize(f .. 'i2'), "
                                    "string.unpack(f .. 'b', '\\5')"},
    {"pack long, a wrong argument", "return string.pack((' '):rep(4 << 20) .. 'd', {})"},
    {"packsize long, a wrong option", "return string.packsize((' '):rep(4 << 20) .. 'y')"},
    {"unpack long, past the end", "return string.unpack((' '):rep(4 << 20) .. 'i8', 'abc')"},
    {"tonumber", "return tonumber('10', 2), tonumber('zz', 36), tonumber('8', 8), tonumber(' 7 ', 10), tonumber('1e1'), "
                 "tonumber('0x10'), tonumber(nil)"},
    {"tonumber of a number in a base", "return tonumber(10, 16)"},
    {"tonumber of a wrong base", "return tonumber('1', 99)"},
    {"tonumber without an argument", "return tonumber()"},
    {"tonumber long in a base", "local s = ('1'):rep(4 << 20) return tonumber(s, 10), tonumber(s .. 'z', 10), tonumber(s, 2)"},
    {"tonumber long in a wrong base", "return tonumber(('1'):rep(4 << 20), 1)"},
    // string.dump
    {"dump", "local f = function(a) return a + 1 end return string.dump(f) == string.dump(f), #string.dump(f) > 0, "
             "load(string.dump(f, true))"},
    {"dump of a C function", "return string.dump(print)"},
    {"dump of a number", "return string.dump(1)"},
    {"dump through pcall", "return pcall(string.dump, 1)"},
    {"dump long", "local p = {} for i = 1, 5000 do p[i] = i + 0.5 end local f = load('return {' .. table.concat(p, ',') .. '}') "
                  "return string.dump(f), string.dump(f, true)"},
    // load
    {"load", "return load('return 1')(), load('x ='), load('return ...', 'named')(4), load('x = ', '=named')"},
    {"load of a number", "return load(1)"},
    {"load of a reader", "local parts = {'return ', '1 ', '+ 2'} local i = 0 "
                         "return load(function() i = i + 1 return parts[i] end)()"},
    {"load of a failing reader", "return load(function() error('reader') end)"},
    {"load of a reader answering a table", "return load(function() return {} end)"},
    {"load of a binary chunk", "return load(string.dump(function() end))"},
    {"load long", "local s = ('x = 1 '):rep(70000) .. 'return x' return load(s)(), load(s, '=long')()"},
    {"load long, a syntax error at the end", "return load(('x = 1\\n'):rep(50000) .. 'x = = 2')"},
    {"load long, named by its text", "return load(('x = 1 '):rep(50000) .. '?')"},
    {"load of a reader's long piece", "local s = ('y = 2\\n'):rep(30000) .. 'return y +' local done "
                                      "return load(function() if done then return nil end done = true return s end)"},
    {"load of a reader's long pieces", "local parts = {('y = 2\\n'):rep(30000), ('y = y + 1\\n'):rep(30000), 'return y'} "
                                       "local i = 0 return load(function() i = i + 1 return parts[i] end)()"},
    // collectgarbage
    {"collectgarbage", "return collectgarbage(), collectgarbage('isrunning'), collectgarbage('incremental'), "
                       "collectgarbage('generational'), collectgarbage('incremental'), type(collectgarbage('count'))"},
    {"collectgarbage of a wrong option", "return collectgarbage('bogus')"},
    {"collectgarbage of a wrong step", "return collectgarbage('step', 'x')"},
    {"collectgarbage of a wrong parameter", "return collectgarbage('incremental', 'x')"},
    {"collectgarbage long", "local t = {} for i = 1, 800000 do t[i] = {} end t = nil return collectgarbage(), "
                            "type(collectgarbage('step', 1 << 20))"},
    // coroutines
    {"coroutine", "local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end) "
                  "return coroutine.resume(co, 1), coroutine.resume(co, 5), coroutine.resume(co), coroutine.status(co), "
                  "coroutine.wrap(function(...) return ... end)(1, 2)"},
    {"coroutine.create of a number", "return coroutine.create(1)"},
    {"coroutine.wrap of a number", "return coroutine.wrap(1)"},
    {"coroutine.create through pcall", "return pcall(coroutine.create, 1)"},
    {"coroutine.close of the running one", "return coroutine.close(coroutine.running())"},
    {"coroutine.close of a normal one",
     "local co co = coroutine.create(function() return coroutine.resume(coroutine.create(function() "
     "return coroutine.close(co) end)) end) return coroutine.resume(co)"},
    {"coroutine.close through pcall", "return pcall(coroutine.close, coroutine.running())"},
    {"coroutine.close of a number", "return coroutine.close(1)"},
    {"coroutine.close of failed and suspended ones",
     "local a = coroutine.create(function() error('x') end) coroutine.resume(a) "
     "local b = coroutine.create(function() local x <close> = setmetatable({}, {__close = function() error('y', 0) end}) "
     "coroutine.yield() end) coroutine.resume(b) return coroutine.close(a), coroutine.close(b), coroutine.status(b)"},
    {"coroutine.yield outside", "return coroutine.yield(1)"},
    // table.sort
    {"sort", "local a, b, c, d = {3, 1, 2}, {'b', 'a', 'c\\0x', 'c'}, {2.5, 1, -3, 1.0}, {1} table.sort(a) table.sort(b) "
             "table.sort(c) table.sort(d) local e = {5, 3, 9} table.sort(e, function(x, y) return x > y end) "
             "return a, b, c, d, e"},
    {"sort of numbers and texts", "local t = {1, 'a', 2} table.sort(t) return t"},
    {"sort of a number", "return table.sort(1)"},
    {"sort, an order of the library failing", "return table.sort({1.5, 2, 3}, math.ult)"},
    {"sort of a wrong order", "return table.sort({2, 1}, 1)"},
    {"sort through pcall", "return pcall(table.sort, 1)"},
    {"sort as a local", "local s = table.sort return s({}, {})"},
    {"sort, invalid order function", "local t = {} for i = 1, 100 do t[i] = i % 7 end "
                                     "table.sort(t, function() return true end) return t"},
    {"sort with __lt", "local mt = {__lt = function(a, b) return a.v < b.v end} local t = {} "
                       "for i = 1, 50 do t[i] = setmetatable({v = (i * 7) % 50}, mt) end table.sort(t) "
                       "local out = {} for i = 1, 50 do out[i] = t[i].v end return out"},
    {"sort long", "local t, u = {}, {} for i = 1, 70000 do t[i] = (i * 7919) % 70001 u[i] = tostring(t[i]) end "
                  "table.sort(t) table.sort(u) return sum(t), u[1], u[70000], t[1], t[70000]"},
    // Lua's sort picks its pivots at random in ranges over 100 elements: an order that a NaN makes
    // inconsistent is tried on fewer.
    {"sort with a NaN", "local t = {} for i = 1, 90 do t[i] = (i * 7919) % 97 end t[7] = 0/0 table.sort(t) return #t"},
    // table.move
    {"move", "local a = {1, 2, 3, 4, 5} return table.move(a, 2, 4, 1), table.move({1, 2, 3}, 1, 3, 3), "
             "table.move({1, 2}, 1, 2, 1, {}), table.move({}, 1, 0, 5)"},
    {"move too many", "return table.move({}, -1, math.maxinteger, 1)"},
    {"move wrapping around", "return table.move({}, 1, 10, math.maxinteger - 2)"},
    {"move of a number", "return table.move(1, 1, 2, 3)"},
    {"move into a number", "return table.move({}, 1, 2, 3, 4)"},
    {"move through pcall", "return pcall(table.move, {}, 'x', 1, 1)"},
    {"move long", "local a = {} for i = 1, 140000 do a[i] = i end table.move(a, 1, 140000, 3) local b = {} "
                  "for i = 1, 140000 do b[i] = i end table.move(b, 3, 140000, 1) local c = table.move(a, 1, 140000, 1, {}) "
                  "return sum(a, 140002), sum(b, 140000), sum(c, 140000)"},
    {"move long between tables equal by __eq",
     "local n = 0 local mt = {__eq = function() n = n + 1 return true end} "
     "local a, b = setmetatable({}, mt), setmetatable({}, mt) for i = 1, 140000 do a[i] = i end "
     "table.move(a, 1, 140000, 2, b) local c = setmetatable({}, {__eq = function() n = n + 100 return false end}) "
     "table.move(a, 1, 140000, 70000, c) return n, sum(b, 140001), sum(c, 210000)"},
    {"move long between tables under a failing __eq",
     "local a = setmetatable({}, {__eq = function() error('eq') end}) for i = 1, 70000 do a[i] = i end "
     "local b = setmetatable({}, getmetatable(a)) return table.move(a, 1, 70000, 2, b)"},
    {"move long from a text", "return table.move('abc', 1, 70000, 1, {})[1]"},
    // table.insert and remove
    {"insert, remove", "local t = {1, 2, 3} table.insert(t, 4) table.insert(t, 1, 0) local a = table.remove(t) "
                       "local b = table.remove(t, 1) local c = table.remove({}) local d = table.remove({}, 0) "
                       "local e = table.remove(t, #t + 1) return t, a, b, c, d, e"},
    {"insert of two arguments too many", "return table.insert({}, 1, 2, 3)"},
    {"insert out of bounds", "return table.insert({}, 5, 1)"},
    {"insert of a wrong position", "return table.insert({}, 'x', 1)"},
    {"remove out of bounds", "return table.remove({1}, 5)"},
    {"remove of a number", "return table.remove(1)"},
    {"remove through pcall", "return pcall(table.remove, 1)"},
    {"remove as a local", "local r = table.remove return r({1}, 7)"},
    {"insert through pcall", "return pcall(table.insert, {}, 9, 1)"},
    {"insert, remove long", "local t = {} for i = 1, 70000 do t[i] = i end table.insert(t, 1, 0) table.insert(t, 2, -1) "
                            "local a = table.remove(t, 1) local b = table.remove(t, 3) table.insert(t, 70001, 5) "
                            "return sum(t), #t, a, b"},
    {"insert, remove long with an index table",
     "local base = {} for i = 1, 70000 do base[i] = i end local t = setmetatable({}, {__index = base, __newindex = base, "
     "__len = function() return #base end}) table.insert(t, 1, 0) local a = table.remove(t, 2) return sum(base), a"},
    // table.concat
    {"concat", "return table.concat({1, 'a', 2.5}), table.concat({1, 2, 3}, ', ', 2), table.concat({}, 'x'), "
               "table.concat({1, 2}, 3), table.concat({'a', 'b'}, '', 2, 1)"},
    {"concat of a wrong value", "return table.concat({1, {}, 3})"},
    {"concat of a wrong separator", "return table.concat({1}, {})"},
    {"concat past the end", "return table.concat({1, 2}, '', 1, 5)"},
    {"concat through pcall", "return pcall(table.concat, {{}})"},
    {"concat long", "local t = {} for i = 1, 140001 do t[i] = i % 3 == 0 and i + 0.5 or tostring(i) end "
                    "return table.concat(t), table.concat(t, '--', 5), table.concat(t, ',', 65536, 131073)"},
    {"concat long of a wrong value far in", "local t = {} for i = 1, 140000 do t[i] = 'x' end t[131073] = true "
                                             "return table.concat(t)"},
    {"concat long past the end", "local t = {} for i = 1, 70000 do t[i] = 'x' end return table.concat(t, '', 1, 70001)"},
    {"concat long with an index table",
     "local base = {} for i = 1, 70000 do base[i] = i end return table.concat(setmetatable({}, {__index = base, "
     "__len = function() return 70000 end}), ',')"},
    // table.unpack
    {"unpack", "return table.unpack({1, 2, 3}), table.unpack({1, 2, 3}, 2), table.unpack({1, 2}, 2, 3)"},
    {"unpack too many", "return table.unpack({}, 1, 1 << 40)"},
    {"unpack with an index table", "return table.unpack(setmetatable({}, {__index = function(_, i) return i * 2 end}), 1, 3)"},
    {"unpack of values with a metatable and of none",
     "return table.unpack(setmetatable({1, 2, 3}, {__tostring = tostring})), table.unpack('abc'), "
     "select('#', table.unpack({}, 1, 8))"},
    {"unpack of nil", "return table.unpack(nil)"},
    {"unpack of a wrong start", "return table.unpack({1, 2}, 'x')"},
    {"unpack of nothing", "return table.unpack()"},
    {"unpack as a local", "local u = table.unpack return u(true, 1, 2)"},
    // table.sort with an order function: the library's own call.
    {"sort with an order function",
     "local t = {5, 2, 8, 1, 9, 3} table.sort(t, function(a, b) return a > b end) "
     "local u = {'b', 'a', 'c'} table.sort(u, function(a, b) return a < b end) return t, u"},
    {"sort with an invalid order function",
     "local t = {} for i = 1, 100 do t[i] = i % 7 end table.sort(t, function(a, b) return true end) return t"},
    {"sort with a failing order function", "table.sort({3, 1, 2}, function(a, b) error('no') end)"},
    {"sort with an order function comparing wrong values", "table.sort({1, 'x', 2}, function(a, b) return a < b end)"},
    {"sort with an order that is no function", "table.sort({3, 1, 2}, 5)"},
    {"sort of no table with an order function", "table.sort(nil, function() end)"},
    {"sort through pcall with an order function", "return pcall(table.sort, {2, 1}, rawequal)"},
    // string.find, match, gmatch, gsub
    {"patterns", "local g = {} for a, b in ('k=v, x=y'):gmatch('(%w+)=(%w+)') do g[#g + 1] = a .. b end "
                 "return ('hello'):find('l+'), ('hello'):match('(h)(e)'), string.gsub('abc', '%w', '%0%0'), g, "
                 "string.find('a.b', '.', 1, true)"},
    {"find as a method", "return ('x'):find({})"},
    {"find through pcall", "return pcall(string.find)"},
    {"match on a bad self", "local t = {match = string.match} return t:match('x')"},
    {"gsub of a wrong replacement", "return string.gsub('abc', 'b', true)"},
    {"gsub of a malformed pattern", "return string.gsub('abc', '%', 'x')"},
    {"gmatch of a number pattern", "return string.gmatch('abc', {})"},
};

// EXPECT lets the loop go on after a mismatch, so every case that differs is reported, not only
// the first.
TEST(LuaLibraryFunctions, AnswerAsLuasOwn)
{
    // In POSIX form "QMT-5:30" is local time 5 h 30 min ahead of UTC, so os.date's local answers
    // and its '!' UTC answers differ. The zone is set before either Lua starts and holds through
    // every case.
    const TTimeZone zone("QMT-5:30");
    // Made once for all cases; it throws, failing the test, if the library or either stock
    // function cannot be had.
    TStockLua stock;
    // Each border is met from both sides. string.rep('ab', 349525) counts 349525 * (2 + 0 + 1) =
    // 1,048,575, one under kRepSlice, while 349526 counts 1,048,578. ('%H'):rep(32767) .. 'x' is a
    // date format of 65,535 bytes and ('%H'):rep(32768) one of 65,536. '%s%s' with two texts of
    // 2,000,000 bytes takes 4,000,000 bytes in all, and one more byte passes the common call's
    // limit.
    for (const TCase& c : kCases) {
        // SCOPED_TRACE puts the case's name on every failure that the loop body reports.
        SCOPED_TRACE(c.Name);
        const std::string code = Harness(c.Body);
        // The stock answer is worked out first, in the one state that every case shares.
        const std::string expected = stock.Run(code);
        const std::string actual = RunInRuntime(code);
        // Comparing with == under EXPECT_TRUE prints only Difference's excerpt on a failure, not
        // both whole answers, which in the long cases run to mebibytes.
        EXPECT_TRUE(expected == actual) << Difference(expected, actual);
    }
}


// When the script came to its long call: entered() sets it (light userdata upvalue 1).
struct TEntered {
    // Set by entered(), with At renewed at every call, so after the run At is the moment of the
    // last call reached.
    bool Entered = false;
    std::chrono::steady_clock::time_point At;
};

// The C function behind the global entered. Upvalue 1 is a light userdata pointing at the test's
// TEntered, which lives on the test's stack through the run, and the function returns no Lua
// values.
int MarkEntered(lua_State* AThread)
{
    auto& entered = *static_cast<TEntered*>(LuaApi.lua_touserdata(AThread, lua_upvalueindex(1)));
    entered.Entered = true;
    entered.At = std::chrono::steady_clock::now();
    return 0;
}

// One call of string.format that the library writes in one step of several seconds: many slow
// conversions in a format under 256 KiB, short texts of control bytes quoted in many arguments,
// long ones in a call of a few. The script makes the arguments, says it has come to the call,
// and calls it in an endless loop; the stop is asked as the window's Stop asks it, at the first
// progress report after that, which only a look at the limits while the call runs makes. The run
// ends far within the few seconds one such step of the library lasts.
TEST(LuaLibraryFunctions, SlowFormatsHearStopWhileTheyRun)
{
    // Each case gives a name for the trace, Lua that builds the format and arguments once, and the
    // argument list of the call in the loop. In the first, 99,000 copies of '%f' make 198,000
    // bytes, under 256 KiB. In the last, 12 texts of 4 MiB less one byte are quoted.
    const struct {
        const char* Name;
        const char* Setup;
        const char* Arguments;
    } cases[] = {
        {"%f of 1e308, 99,000 in a format of 198,000 bytes",
         "local f = ('%f'):rep(99000) local t = {} for i = 1, 99000 do t[i] = 1e308 end", "f, table.unpack(t)"},
        {"%q of 6,144 texts of 8 KiB of control bytes",
         "local s = ('\\1'):rep(8192) local f = ('%q'):rep(6144) local t = {} for i = 1, 6144 do t[i] = s end",
         "f, table.unpack(t)"},
        {"%q of 12 texts of 4 MiB of control bytes", "local s = ('\\1'):rep((4 << 20) - 1)",
         "('%q'):rep(12), s, s, s, s, s, s, s, s, s, s, s, s"},
    };
    // Each case gets a fresh runtime and a fresh TEntered, so a stop asked in one case leaves
    // nothing set for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntered entered;
        TLuaRuntime runtime;
        // The callback asks a stop as soon as entered() has run and never before, so building the
        // arguments is not cut short.
        runtime.SetOnProgress([&entered](TLuaRuntime&, bool& AStop) { AStop = entered.Entered; });
        // Pushes the pointer and wraps it with MarkEntered as a closure of one upvalue;
        // lua_setglobal then pops the closure into the global entered.
        LuaApi.lua_pushlightuserdata(runtime.State(), &entered);
        LuaApi.lua_pushcclosure(runtime.State(), MarkEntered, 1);
        LuaApi.lua_setglobal(runtime.State(), "entered");
        // outcome stays "ended" only if Run returns, which the endless loop does not do unless it
        // is stopped. Any exception's message replaces it.
        std::string outcome = "ended";
        try {
            // call marks entry and then formats, and the loop repeats it forever. The setup builds
            // the arguments once, before the first entered().
            runtime.Run(std::string(c.Setup) + " local function call(...) entered() return string.format(...) end "
                        "while true do call(" + c.Arguments + ") end",
                        "stop.lua", 0);
        } catch (const std::exception& E) {
            outcome = E.what();
        }
        // Time from the last entered() until Run returned or threw.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - entered.At).count();
        EXPECT_TRUE(entered.Entered);
        // The message that the runtime's stop throws, so any other text means the loop ended some
        // other way.
        EXPECT_EQ(outcome, "Script interrotto");
        EXPECT_LT(seconds, 2.0);
    }
}

} // namespace
} // namespace qm::test
