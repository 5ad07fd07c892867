// The calls scripts make most (table.concat, table.insert and table.remove at the end,
// string.format) answer as Lua's own library does, values and errors, on the short road the
// runtime takes for them and on the long road of a long concatenation; and a run's hook counts
// 10,000 instructions between two looks at the limits while the script is quick.

#include <gtest/gtest.h>

#include <string>

#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"
#include "BareLua.h"
#include "ScriptTestSupport.h"

namespace qm::test {
namespace {

const TLuaApi& L_ = LuaApi;

// Every result of a call as "type:value|...", the error as "false|string:message". Written
// without the library functions under test.
const char kShow[] = R"LUA(
show = function(f)
  local r = table.pack(pcall(f))
  local out = tostring(r[1])
  for i = 2, r.n do out = out .. "|" .. type(r[i]) .. ":" .. tostring(r[i]) end
  return out
end
)LUA";

// Each is the body of a function whose results are compared. "T" is a table of 100,000 texts
// and numbers (more than one slice of a long concatenation), made afresh for each case.
const char* const kCases[] = {
    // table.concat, long ranges: texts, integers and floats, separators, ranges given as
    // texts and floats, a metatable without element metamethods, an argument too many.
    "local s = table.concat(T) return #s, s:sub(1, 60), s:sub(-60)",
    "local s = table.concat(T, ', ') return #s, s:sub(1, 60), s:sub(-60)",
    "local s = table.concat(T, 7.5, 3, 99000) return #s, s:sub(1, 60), s:sub(-60)",
    "local s = table.concat(T, 0, '2', 80000.0) return #s, s:sub(1, 60), s:sub(-60)",
    "local s = table.concat(T, '', -5, 70000) return s",
    "local s = table.concat(setmetatable(T, {__tostring = tostring}), '-') return #s, s:sub(-60)",
    "local s = table.concat(T, '', 1, 99999, 'more') return #s, s:sub(-60)",
    "local s = table.concat(T, '', 100, 99) return s",
    // table.concat, elements it refuses, near the start and past the first slice, and argument
    // errors.
    "T[99999] = {} return table.concat(T)",
    "T[70000] = nil return table.concat(T, ',')",
    "T[3] = true return table.concat(T)",
    "return table.concat(T, {})",
    "return table.concat(T, '', 'x')",
    "return table.concat(T, '', 1, 2.5)",
    "return table.concat(nil)",
    "return table.concat()",
    // table.concat, short ranges.
    "return table.concat({1, 2.5, 'a', -0.0, 1e100, math.mininteger}, 0)",
    "return table.concat({})",
    "return table.concat({'a', 'b'}, ', ', 1, 3)",
    // table.insert and table.remove at the end.
    "local t = {1, 2} table.insert(t, 3) return #t, t[3]",
    "local t = {1, 2} table.insert(t, #t + 1, 'x') table.insert(t, 1.0 + #t, 'y') return #t, t[3], t[4]",
    "local t = {1, 2, 3} return table.remove(t), table.remove(t, nil), table.remove(t, #t), #t",
    "local t = {} t[0] = 'zero' return table.remove(t), t[0], table.remove(t), #t",
    "local t = setmetatable({}, {__len = function() return 4 end, __newindex = rawset}) table.insert(t, 'x') return t[5]",
    "local t = setmetatable({}, {__len = function() return -2 end}) return table.remove(t)",
    "return table.insert(nil, 1)",
    "return table.insert({}, 1, 2, 3)",
    "return table.insert({}, 5, 1)",
    "return table.remove({1, 2, 3}, 7)",
    "return table.remove(nil)",
    "return table.remove()",
    // string.format's common calls and their errors.
    "return string.format('%d: %s %5.2f %q %x %g', 3, 'x', 1 / 3, 'a\\nb', 255, 0.1)",
    "return string.format('%s %s', 1, setmetatable({}, {__tostring = function() return 'shown' end}))",
    "return string.format('%s', setmetatable({}, {__tostring = function() return 1 end}))",
    "return string.format('%d', 'x')",
    "return string.format('%d', 1.5)",
    "return string.format('%y', 1)",
    "return string.format('%s %s', 1)",
    "return string.format()",
    "return ('%5s|%-5s|'):format('a', 'b')",
};

TEST(LuaCommonCalls, AnswerAsLuasOwnLibrary)
{
    TLuaRuntime runtime;
    runtime.Run(kShow, "show.lua", 0);
    TBareLua bare(kShow, "@evaluate");
    const std::string table = "T = {} for i = 1, 100000 do T[i] = i % 3 == 0 and i or i % 3 == 1 and 'w' .. i or i / 8 end ";
    for (const char* body : kCases) {
        SCOPED_TRACE(body);
        const std::string code = table + "return show(function() " + body + " end)";
        const std::string expected = bare.Run(code);
        ASSERT_EQ(expected.rfind("failed", 0), std::string::npos) << expected;
        EXPECT_EQ(runtime.Evaluate(code), expected);
    }
}

// A run that goes well leaves no hook set.
TEST(LuaCommonCalls, ARunThatGoesWellLeavesNoHook)
{
    TLuaRuntime runtime;
    runtime.Run("local n = 1", "short.lua", 0);
    EXPECT_EQ(L_.lua_gethookcount(runtime.State()), 0);
    EXPECT_EQ(L_.lua_gethookmask(runtime.State()), 0);
}

} // namespace
} // namespace qm::test
