// Hostile command scripts: each fails cleanly with its message and leaves the document and
// its history as they were.

#include <gtest/gtest.h>

#include <filesystem>

#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "scripting/UScriptCommand.h"
#include "ScriptTestSupport.h"

namespace qm::test {
namespace {

TEST(ScriptSandbox, HostileScriptsFailAndLeaveTheDocumentIntact)
{
    const struct {
        const char* Name;
        const char* Body;
        TLuaErrorKind Kind;
        const char* Message;  // the start of the message
    } cases[] = {
        {"io", "io.open('/etc/passwd')", TLuaErrorKind::Runtime, "h.lua, riga 2: attempt to index a nil value"},
        {"execute", "os.execute('true')", TLuaErrorKind::Runtime, "h.lua, riga 2: attempt to call a nil value"},
        {"package", "package.loadlib('x', 'y')", TLuaErrorKind::Runtime, "h.lua, riga 2: attempt to index a nil value"},
        {"debug", "debug.sethook()", TLuaErrorKind::Runtime, "h.lua, riga 2: attempt to index a nil value"},
        {"dofile", "dofile('/etc/passwd')", TLuaErrorKind::Runtime, "h.lua, riga 2: attempt to call a nil value"},
        {"loadfile", "loadfile('/etc/passwd')", TLuaErrorKind::Runtime, "h.lua, riga 2: attempt to call a nil value"},
        {"binary", "assert(load(string.dump(function() end)))", TLuaErrorKind::Runtime, "h.lua, riga 2: attempt to load a binary chunk"},
        {"parent", "require('../x')", TLuaErrorKind::Runtime, "h.lua, riga 2: Nome di modulo non valido: ../x"},
        {"absolute", "require('/etc/passwd')", TLuaErrorKind::Runtime, "h.lua, riga 2: Nome di modulo non valido: /etc/passwd"},
        {"gc", "setmetatable({}, {__gc = function() while true do end end})", TLuaErrorKind::Runtime,
         "h.lua, riga 2: gli script non possono usare __gc"},
        {"rep", "local s = string.rep('x', 1 << 30)", TLuaErrorKind::Memory, "Lo script ha superato la memoria disponibile"},
        {"classgc", "getmetatable(quillmere.image(1, 1)).__gc = function() while true do end end",
         TLuaErrorKind::Runtime, "h.lua, riga 2: attempt to index a string value"},
        {"recursion", "local function f() return tostring(setmetatable({}, {__tostring = f})) end f()",
         TLuaErrorKind::Runtime, "C stack overflow"},
        {"loop", "while true do end", TLuaErrorKind::Timeout, "Lo script ha superato il tempo massimo"},
        {"yield", "coroutine.wrap(function() coroutine.yield() end)() coroutine.wrap(print)(coroutine.yield())",
         TLuaErrorKind::Runtime, "attempt to yield from outside a coroutine"},
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh document and history for each case, so each case's checks see only its own run.
        TSpriteDocument document(TDocumentKind::Animation, 8, 8);
        document.Palette().Add(0xFFFF0000u, "");
        THistory history(1 << 24);
        const TScriptInfo info = ReadScriptFile(folder, "h", std::string("return { kind = 'command', run = function(doc)\n"
                                                                         "doc:setPixel(1, 1, 0, 0, 1) doc:addLayer('x') ") +
                                                                 c.Body + "\nend }");
        // A script that failed to load would make each case pass without its body ever running.
        ASSERT_EQ(info.Error, "");
        try {
            // Only the endless loop is given a limit, of 300 ms; every other case passes 0 and no
            // progress handler, so nothing asks it to stop.
            RunScriptCommand(document, history, info, "", {}, nullptr, c.Kind == TLuaErrorKind::Timeout ? 300 : 0);
            // Reached only when the run returned; every hostile body here must end in an
            // ELuaScriptError.
            ADD_FAILURE() << "ran";
        } catch (const ELuaScriptError& E) {
            EXPECT_EQ(E.Kind(), c.Kind);
            // rfind at position 0 matches only at the start, so it returns 0 only when the message
            // begins with the expected text; anything may follow it.
            EXPECT_EQ(std::string(E.what()).rfind(c.Message, 0), 0u) << E.what();
        }
        EXPECT_EQ(document.LayerCount(), 1);
        EXPECT_EQ(document.Cel(0, 0).GetPixel(0, 0), 0);
        EXPECT_FALSE(history.CanUndo());
    }
}

} // namespace
} // namespace qm::test
