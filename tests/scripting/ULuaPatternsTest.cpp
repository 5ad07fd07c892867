// The pattern functions a script sees answer as Lua's own string library does: each case runs
// in the runtime and in a bare Lua state holding the library as it comes, and both must give
// the same values and the same errors.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"
#include "BareLua.h"

namespace qm::test {
namespace {

// Every result of a call as "type:value|...", or "error:" and the message; the table an error
// may carry shows as "error:table".
const char kShow[] = R"LUA(
show = function(f)
  local r = table.pack(pcall(f))
  if not r[1] then
    if type(r[2]) ~= "string" then return "error:" .. type(r[2]) end
    return "error:" .. r[2]:gsub("'string%.", "'")
  end
  local out = {}
  for i = 2, r.n do out[#out + 1] = type(r[i]) .. ":" .. tostring(r[i]) end
  return table.concat(out, "|")
end
list = function(...)
  local out = {}
  for a, b, c in ... do out[#out + 1] = tostring(a) .. "," .. tostring(b) .. "," .. tostring(c) end
  return table.concat(out, ";")
end
)LUA";

struct TCase {
    const char* Code;
};

// Each is the body of a function whose results are compared.
const TCase kCases[] = {
    // find
    {"return ('hello world'):find('o w')"},
    {"return string.find('hello', 'l+')"},
    {"return string.find('a.b', '.', 1, true)"},
    {"return string.find('a+b', '+', 1, true)"},
    {"return string.find('abc', 'b', -1)"},
    {"return string.find('abc', '', 10)"},
    {"return string.find('abc', '', 4)"},
    {"return string.find('xax', '()a()')"},
    {"return string.find('key=val', '(%w+)=(%w+)')"},
    {"return string.find(12345, 34)"},
    {"return string.find('abc', 'b', '2')"},
    {"return string.find(('ab'):rep(5000) .. 'needle', 'ne(e)dle')"},
    {"return string.find('a\\0b', '%z')"},
    {"return string.find(nil, 'x')"},
    {"return string.find('x', {})"},
    {"return string.find('x', 'x', 1.5)"},
    {"return string.find('abc', '%')"},
    {"return string.find('abc', '[a')"},
    {"return string.find('abc', '(()')"},
    {"return string.find('abc', '%1')"},
    {"return string.find(('a'):rep(300), ('(a)'):rep(40))"},
    // match
    {"return ('key = value'):match('(%w+)%s*=%s*(%w+)')"},
    {"return string.match('2024-01-02', '(%d+)-(%d+)-(%d+)')"},
    {"return string.match('abc', '()b()')"},
    {"return string.match('abc', '^b')"},
    {"return string.match('hello', '.-', 3)"},
    {"return string.match('hello', 'l*', -2)"},
    {"return string.match(' [x] ', '%b[]')"},
    {"return string.match('THE (quick) fox', '%f[%a]%a+', 5)"},
    {"return string.match('aaa', '(a)%1')"},
    // gmatch
    {"return list(string.gmatch('one two  three', '%a+'))"},
    {"return list(string.gmatch('abc', '%a*'))"},
    {"return list(string.gmatch('abc', 'x*'))"},
    {"return list(string.gmatch('a^a^', '^a'))"},
    {"return list(string.gmatch('abc abc', 'abc', 2))"},
    {"return list(string.gmatch('abc abc', 'abc', -3))"},
    {"return list(string.gmatch('abc', '', 10))"},
    {"return list(string.gmatch('a=1, b=2', '(%w)=(%w)'))"},
    {"return list(string.gmatch('banana', '()a()'))"},
    {"return list(string.gmatch(('xy'):rep(3000), 'x(y)'))"},
    {"return list(string.gmatch(nil, 'x'))"},
    {"return list(string.gmatch('x', 'x', 'q'))"},
    {"return list(string.gmatch('abc', '%'))"},
    // gsub with a text
    {"return string.gsub('hello world', 'o', '0')"},
    {"return string.gsub('hello world', '(o)', '[%1%0%%]')"},
    {"return string.gsub('abc', '', '-')"},
    {"return string.gsub('abc', 'x*', '-')"},
    {"return string.gsub('abc', '^a', 'A')"},
    {"return string.gsub('aaa', 'a', 'b', 2)"},
    {"return string.gsub('abc', '%w', 7)"},
    {"return string.gsub(123, 2, 9)"},
    {"return string.gsub('abc', '(b)', '%2')"},
    {"return string.gsub('abc', 'b', '%x')"},
    {"return string.gsub('abc', 'b', true)"},
    {"return string.gsub('abc', 'b', 'x', 1.5)"},
    // gsub with a function or a table
    {"return string.gsub('hello world', '%w+', function(w) return w:upper() end)"},
    {"return string.gsub('hello world', '(%w)(%w*)', function(a, b) return b .. a end)"},
    {"return string.gsub('a b c', '%a', function(c) if c == 'b' then return nil end return c .. c end)"},
    {"return string.gsub('a b c', '%a', function(c) return false end)"},
    {"return string.gsub('a b c', '%a', function(c) return 42 end)"},
    {"return string.gsub('abc', '', function() return '-' end)"},
    {"return string.gsub('abc', 'x*', function(m) return '<' .. m .. '>' end)"},
    {"return string.gsub('aaa', 'a', function() return 'b' end, 2)"},
    {"return string.gsub('aaa', 'a', function() return 'b' end, 0)"},
    {"return string.gsub('aaa', 'a', function() return 'b' end, -1)"},
    {"return string.gsub('abab', '^ab', function() return 'X' end)"},
    {"return string.gsub('xab', '^ab', function() return 'X' end)"},
    {"return string.gsub('banana', '()an', function(p) return '[' .. p .. ']' end)"},
    {"return string.gsub('THE (quick) fox', '%f[%a]%a+', function(w) return #w end)"},
    {"return string.gsub('$name is $age', '%$(%w+)', {name = 'Ada', age = 36})"},
    {"return string.gsub('a-b', '%a', setmetatable({}, {__index = function(_, k) return k .. '!' end}))"},
    {"return string.gsub('abc', '%w', {b = true})"},
    {"return string.gsub('abc', '%w', {b = {}})"},
    {"return string.gsub('abc', '%w', function() return {} end)"},
    {"return string.gsub('abc', '%w', function() error('boom', 0) end)"},
    {"return string.gsub('abc', '%w', function() error({}) end)"},
    {"return string.gsub('abc', '[', function() end)"},
    {"return string.gsub(nil, 'a', function() end)"},
    {"return string.gsub('abc', 'b', function() end, 'x')"},
    {"return string.gsub(12.5, '%.', function() return ',' end)"},
    {"return string.gsub('', '', function() return 'x' end)"},
    {"return string.gsub(('ab'):rep(3000), 'b', function() return 'c' end)"},
};

TEST(LuaPatterns, AnswerAsTheStringLibraryDoes)
{
    TLuaRuntime runtime;
    runtime.SetTimeoutMs(20000);
    runtime.Run(kShow, "evaluate", 0);
    TBareLua bare(kShow);
    for (const TCase& test : kCases) {
        SCOPED_TRACE(test.Code);
        const std::string code = std::string("return show(function() ") + test.Code + " end)";
        const std::string expected = bare.Run(code);
        ASSERT_EQ(expected.rfind("failed", 0), std::string::npos) << expected;
        EXPECT_EQ(runtime.Evaluate(code), expected);
    }
}

// A text searched again and again is copied once; one the script drops is let go of with it.
TEST(LuaPatterns, ALongTextSearchedInALoopIsCharged)
{
    TLuaRuntime runtime;
    runtime.SetTimeoutMs(20000);
    const uint64_t before = runtime.HostMemory();
    EXPECT_EQ(runtime.Evaluate("s = ('ab'):rep(1 << 20) local n = 0 for i = 1, 2000 do if s:find('ba', i) then "
                               "n = n + 1 end end return n"),
              "2000");
    EXPECT_GE(runtime.HostMemory(), before + (2u << 20));
    EXPECT_EQ(runtime.Evaluate("s = nil return 1"), "1");
    EXPECT_LT(runtime.HostMemory(), before + (1u << 20));
}

// A pattern larger than the memory cap leaves lets the search fail with the memory message.
TEST(LuaPatterns, TheScratchCopyStaysUnderTheCap)
{
    TLuaRuntime runtime;
    runtime.SetTimeoutMs(20000);
    runtime.SetMemoryLimit(48u << 20);
    try {
        runtime.Run("local s = ('x'):rep(30 << 20) return s:find('y')", "cap.lua", 0);
        FAIL() << "ran";
    } catch (const ELuaScriptError& E) {
        EXPECT_EQ(E.Kind(), TLuaErrorKind::Memory) << E.what();
    }
}

// The time limit holds in a process forked after searches ran in its parent (whose watchdog
// thread the child does not have), as in the test and recovery children.
TEST(LuaPatterns, AForkedProcessStillCutsOffEndlessSearches)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator does not take its locks across fork: a child forked while another
    // thread of the parent allocates can wait for ever on its first allocation.
    GTEST_SKIP() << "the address sanitizer's allocator is not safe across fork with threads running";
#endif
    {
        TLuaRuntime runtime;
        EXPECT_EQ(runtime.Evaluate("return ('abc'):find('b')"), "2");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 3;
        try {
            TLuaRuntime runtime;
            runtime.SetTimeoutMs(200);
            runtime.Run("local s = ('a'):rep(20000) while true do pcall(string.find, s, '.-.-.-b') end", "f.lua", 0);
        } catch (const ELuaScriptError& E) {
            code = E.Kind() == TLuaErrorKind::Timeout ? 0 : 2;
        }
        ::_exit(code);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the child's search was never cut off";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace qm::test
