// Scripts on a small C stack: Lua lets 200 C calls nest and takes the stack they need for
// granted, and closing handlers that close other coroutines nest further still. The console
// program run under "ulimit -s" (a build script's shell may set it) fails such scripts with
// Lua's "C stack overflow" instead of crashing, and runs plain ones as ever.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/UProjectFile.h"
#include "model/UExportTargets.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "ScriptChildren.h"
#include "ScriptTestSupport.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// deep(depth, loop): closings nested depth deep, the innermost handler calling loop; the script
// nests them as deep as the guard of coroutine.close lets it, then calls chain() there.
const char kDeepest[] =
    "local function deep(depth, loop) local last for i = 1, depth do local previous = last "
    "local co = coroutine.create(function() local x <close> = setmetatable({}, {__close = function() "
    "if previous then local ok, e = coroutine.close(previous) if not ok then error(e, 0) end "
    "elseif loop then loop() end end}) coroutine.yield() end) coroutine.resume(co) last = co end "
    "local ok, e = coroutine.close(last) if not ok then error(e, 0) end end "
    "local low, high = 0, 60000 while low < high do local mid = (low + high + 1) // 2 "
    "if pcall(deep, mid, false) then low = mid else high = mid - 1 end collectgarbage() end "
    "deep(low, chain) ";

// C calls nested through Lua's own library, each level taking a text buffer of the C stack.
const char kConcatChain[] =
    "function chain() return table.concat(setmetatable({}, {__index = function() chain() return 'a' end, "
    "__len = function() return 1 end})) end ";
const char kFormatChain[] =
    "function chain() return string.format('%s', setmetatable({}, {__tostring = function() chain() return '' end})) "
    "end ";

TEST(ScriptSmallStack, DeepCallChainsAndNestedClosingsFailWithACStackOverflowAndPlainScriptsRun)
{
    struct TCase {
        const char* Name;
        std::string Body;  // of the export function
        bool Fails;
    };
    const std::vector<TCase> cases = {
        {"concat chain", std::string(kConcatChain) + "chain()", true},
        {"format chain", std::string(kFormatChain) + "chain()", true},
        {"deepest closings, then a concat chain", std::string(kConcatChain) + kDeepest, true},
        {"deepest closings, then a format chain", std::string(kFormatChain) + kDeepest, true},
        {"closings nested 3,000 deep", NestedClosings(3000), true},
        {"a plain export", "out:text('hero.txt', doc.kind)", false},
    };
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's frames are several times larger: there a plain script needs more
    // than 128 KiB of stack.
    const std::vector<int> sizes = {256};
#else
    const std::vector<int> sizes = {256, 128};
#endif
    for (const int kib : sizes) {
        for (const TCase& entry : cases) {
            SCOPED_TRACE(std::string(entry.Name) + " on " + std::to_string(kib) + " KiB");
            TTempFolder folder;
            fs::create_directories(folder / "scripts");
            fs::create_directories(folder / "out");
            WriteFile(folder / "scripts/h.lua",
                      "return { kind = 'exporter', extension = 'txt', export = function(doc, out) " + entry.Body + " end }");
            TSpriteDocument document(TDocumentKind::Static, 8, 8);
            document.Palette().Add(0xFFFF0000u, "rosso");
            SaveProjectFile(document, folder / "hero.quillmere");
            const TChild child = Finish(StartCli(
                folder.Path(), {"export", "hero.quillmere", "--format=script:h", "--out=out", "--script-dir=scripts", "--lang=it"},
                kib));
            if (!child.Finished) {
                ADD_FAILURE() << "ended by a signal or killed at the deadline: " << child.Message;
                continue;
            }
            if (entry.Fails) {
                EXPECT_EQ(child.Code, 1) << child.Message;
                EXPECT_NE(child.Message.find("C stack overflow"), std::string::npos) << child.Message;
            } else {
                EXPECT_EQ(child.Code, 0) << child.Message;
                EXPECT_EQ(ReadFile(folder / "out/hero.txt"), "static");
            }
        }
    }
}

} // namespace
} // namespace qm::test
