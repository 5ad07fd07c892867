/*
 * Exercises TScriptInfo, which runs a Lua script's code and reads the table it returns into
 * descriptor fields, and TScriptLibrary, which scans a built-in folder, a personal folder and
 * extra folders for scripts and answers lookups by id. Read builds a descriptor from code alone.
 * The library tests write scripts into TTempFolder directories, call Configure, and then use
 * Refresh, Find, All and OfKind. Later tests check three things: descriptors handed out stay
 * usable after a rescan, threads can refresh and look up at once, and a background read neither
 * blocks callers nor outlives StopRefresh.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "model/ULocalization.h"
#include "scripting/UScriptLibrary.h"
#include "ScriptTestSupport.h"
#include "support/TestPaths.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// FileName only names the script in error messages, and Id stands in for the name when the table
// gives none.
TScriptInfo Read(const std::string& ACode)
{
    TScriptInfo info;
    info.Id = "s";
    info.FileName = "/nowhere/s.lua";
    info.ReloadFromCode(ACode);
    return info;
}

TEST(ScriptLibrary, DescriptorFieldsAndDefaults)
{
    // The choice list mixes a plain string, a table with id and label, and the number 3; only the
    // first two become choices. The number in documents is kept as the text "5".
    TScriptInfo info = Read("return { kind = 'exporter', export = function() end, documents = {'static', 5}, "
                            "params = { { id = 'c', kind = 'choice', choices = {'x', {id = 'y', label = 'Y!'}, 3} }, "
                            "{ id = 'n', kind = 'integer', default = 4, min = 1, max = 9 }, { id = 'b', default = true } } }");
    EXPECT_EQ(info.Error, "");
    EXPECT_EQ(info.Name, "s");
    // An exporter that names no extension gets ".png".
    EXPECT_EQ(info.Extension, ".png");
    EXPECT_EQ(info.Documents, (std::vector<std::string>{"static", "5"}));
    EXPECT_TRUE(info.AllowsDocument("static"));
    // Document kinds are compared with case intact.
    EXPECT_FALSE(info.AllowsDocument("Static"));
    ASSERT_EQ(info.Params.size(), 3u);
    EXPECT_EQ(info.Params[0].Default, "x");
    EXPECT_EQ(info.Params[0].Choices, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(info.Params[0].ChoiceCaptions, (std::vector<std::string>{"x", "Y!"}));
    EXPECT_EQ(info.Params[1].Default, "4");
    EXPECT_EQ(info.Params[1].MaxValue, 9);
    // A parameter without a kind is Text even when its default is a boolean, and that default is
    // kept as the text "true".
    EXPECT_EQ(info.Params[2].Default, "true");
    EXPECT_EQ(info.Params[2].Kind, TScriptParamKind::Text);
    // Parameter ids are matched with case intact, and an unknown id gives -1.
    EXPECT_EQ(info.IndexOfParam("n"), 1);
    EXPECT_EQ(info.IndexOfParam("N"), -1);
}

TEST(ScriptLibrary, ExtensionsAreCheckedAndReplacedThroughThePathApi)
{
    const struct {
        const char* Given;
        const char* Kept;
    } cases[] = {{"json", ".json"}, {".tres", ".tres"}, {"my-ext_2", ".my-ext_2"}, {"../x", ".png"},
                 {".a/b", ".png"},  {"a.b", ".png"},    {".12345678901234567", ".png"}, {"é", ".png"}};
    // An extension may come with or without its dot and may use letters, digits, hyphen and
    // underscore. A path separator, an inner dot, a 17-character extension or a non-ASCII letter
    // is refused, and the exporter falls back to ".png".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Given);
        const TScriptInfo info =
            Read(std::string("return { kind = 'exporter', export = print, extension = '") + c.Given + "' }");
        EXPECT_EQ(info.Extension, c.Kept);
    }
    TScriptInfo info;
    info.Extension = ".json";
    // WithScriptExtension replaces the file name's extension, or adds one if there is none. A dot
    // in a folder name is not taken for an extension.
    EXPECT_EQ(WithScriptExtension("/out/sprite.png", info), "/out/sprite.json");
    EXPECT_EQ(WithScriptExtension("/out.d/sprite", info), "/out.d/sprite.json");
}

TEST(ScriptLibrary, DescriptorFailures)
{
    const struct {
        const char* Code;
        const char* Error;
    } cases[] = {
        {"return 5", "lo script deve restituire una tabella che lo descrive"},
        {"return {}", "kind deve essere \"exporter\", \"command\" o \"effect\", non «»"},
        {"return { kind = 'tool' }", "kind deve essere \"exporter\", \"command\" o \"effect\", non «tool»"},
        {"return { kind = 'exporter' }", "un exporter deve avere la funzione export(doc, out, params)"},
        {"return { kind = 'command' }", "un comando deve avere la funzione run(doc, params)"},
        {"return { kind = 'effect' }", "un effetto deve avere la funzione render(input, frame, out)"},
        {"return { kind = 'command', run = print, name = 5 }", "campo «name»: atteso un testo"},
        {"return { kind = 'command', run = print, params = { 5 } }", "params[1]: attesa una tabella"},
        {"return { kind = 'command', run = print, params = { {} } }", "params[1]: manca id"},
        {"return { kind = 'command', run = print, params = { {id = 'a'}, {id = 'fileName'} } }",
         "params[2]: l'id «fileName» è riservato"},
        {"return { kind = 'command', run = print, params = { {id = 'a', kind = 'int'} } }",
         "params[1]: tipo sconosciuto int"},
        {"return { kind = 'command', run = print, params = { {id = 'a', kind = 'choice'} } }",
         "params[1]: una scelta senza choices"},
        {"return { kind = 'command', run = print, params = { {id = 'p', kind = 'point'} } }",
         "params[1]: i punti valgono solo negli effetti"},
        {"return { kind = 'effect', render = print, params = { {id = 't'} } }",
         "params[1]: un effetto non ha parametri di tipo text"},
        {"return { kind = 'effect', render = print, frames = 2.5 }", "campo «frames»: atteso un intero"},
    };
    // Each descriptor yields exactly one message. Parameters are counted from 1 as in Lua,
    // fileName is a reserved id, point parameters belong to effects only, effects take no text
    // parameters, and frames must be a whole number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(Read(c.Code).Error, c.Error);
    }
    const TScriptInfo syntax = Read("\n\nreturn {");
    EXPECT_EQ(syntax.ErrorLine, 3);
    EXPECT_EQ(syntax.Error.rfind("s.lua, riga 3: ", 0), 0u) << syntax.Error;
}

TEST(ScriptLibrary, EffectFlagsAndLocalisedNames)
{
    const TScriptInfo effect = Read("return { kind = 'effect', render = print, inks = print, animated = 1, frames = 100, "
                                    "duration = 5, name = { de = 'Deutsch', fr = 'Français' } }");
    EXPECT_EQ(effect.Error, "");
    // A present inks function sets HasInks, and animated = 1 counts as true. Cyclic and NeedsShape
    // come out true though the table sets neither. frames and duration are held to a range: 100
    // becomes 64 and 5 becomes 10.
    EXPECT_TRUE(effect.HasInks);
    EXPECT_TRUE(effect.Animated);
    EXPECT_TRUE(effect.Cyclic);
    EXPECT_TRUE(effect.NeedsShape);
    EXPECT_EQ(effect.DefaultFrames, 64);
    EXPECT_EQ(effect.DefaultDuration, 10);
    // The name table has neither the current language nor English. The pick is checked only under
    // Italian, where it is the German entry.
    if (CurrentLanguage() == "it") {
        EXPECT_EQ(effect.Name, "Deutsch");
    }
    const TScriptInfo english = Read("return { kind = 'command', run = print, name = { de = 'D', en = 'E' } }");
    // English is the fallback when the current language has no entry of its own.
    EXPECT_EQ(english.Name, CurrentLanguage() == "de" ? "D" : "E");
}

TEST(ScriptLibrary, FoldersOverrideAndRescansReuseUnchangedScripts)
{
    TTempFolder builtin, personal;
    // Tool.lua and the personal tool.lua share an id once case is ignored, so the personal one
    // wins. notes.txt is skipped, and broken.lua is listed with its error.
    WriteFile(builtin / "Tool.lua", "return { kind = 'command', run = print, name = 'B' }");
    WriteFile(builtin / "other.lua", "return { kind = 'exporter', export = print, name = 'A' }");
    WriteFile(builtin / "broken.lua", "return {}");
    WriteFile(builtin / "notes.txt", "ignored");
    WriteFile(personal / "tool.lua", "return { kind = 'command', run = print, name = 'P' }");
    TScriptLibrary library;
    // An empty entry and a missing folder among the extra folders add nothing and stop nothing.
    library.Configure(builtin.Path(), personal.Path(), {"", "/no/such/folder"});
    const TScriptInfoPtr found = library.Find("TOOL");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Name, "P");
    EXPECT_FALSE(found->Builtin);
    // All holds one entry per id, three here, starting with A and then the broken script. OfKind
    // leaves the broken script out of both kinds, while Find still returns it.
    const auto all = library.All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->Name, "A");
    EXPECT_EQ(all[1]->Id, "broken");
    EXPECT_EQ(library.OfKind(TScriptKind::Command).size(), 1u);
    EXPECT_EQ(library.OfKind(TScriptKind::Exporter).size(), 1u);
    EXPECT_TRUE(library.Find("broken"));

    const TScriptInfoPtr other = library.Find("other");
    // A rescan with the file untouched hands back the same descriptor. Once the file changes, a
    // new one takes its place, and once the file is deleted, Find returns nothing.
    library.Refresh();
    EXPECT_EQ(library.Find("other"), other);
    WriteFile(builtin / "other.lua", "return { kind = 'exporter', export = print, name = 'A2' }");
    library.Refresh();
    EXPECT_NE(library.Find("other"), other);
    EXPECT_EQ(library.Find("other")->Name, "A2");
    // The descriptor handed out before stays valid after the rescan replaced it.
    EXPECT_EQ(other->Name, "A");
    fs::remove(builtin / "other.lua");
    library.Refresh();
    EXPECT_FALSE(library.Find("other"));
}

// ".LUA" is a script like ".lua"; a folder that is there but cannot be listed is reported, one
// that is missing holds no scripts.
TEST(ScriptLibrary, ExtensionCaseAndUnreadableFolders)
{
    TTempFolder builtin, other;
    WriteFile(builtin / "Shout.LUA", "return { kind = 'command', run = print, name = 'S' }");
    WriteFile(builtin / "whisper.Lua", "return { kind = 'command', run = print, name = 'W' }");
    WriteFile(other / "plain", "not a folder");
    TScriptLibrary library;
    // A regular file given as a folder is reported, but the missing folder is not.
    library.Configure(builtin.Path(), "", {(other / "plain"), "/no/such/folder"});
    ASSERT_TRUE(library.Find("shout"));
    // Find ignores case, but Id keeps the file's own spelling.
    EXPECT_EQ(library.Find("shout")->Id, "Shout");
    EXPECT_TRUE(library.Find("whisper"));
    const std::vector<std::string> errors = library.FolderErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("Impossibile leggere la cartella \"" + (other / "plain") + "\": "))
        << errors[0];
    // Configuring again starts the folder errors afresh.
    library.Configure(builtin.Path(), "", {});
    EXPECT_TRUE(library.FolderErrors().empty());
}

TEST(ScriptLibrary, ErrorLinesBelongToTheScriptsOwnFile)
{
    TTempFolder folder;
    WriteFile(folder / "helper.lua", "error('inside')");
    WriteFile(folder / "uses.lua", "require('helper')\nreturn {}");
    WriteFile(folder / "own.lua", "local x = 1\nerror('mine')");
    TScriptLibrary library;
    library.Configure(folder.Path(), "", {});
    EXPECT_EQ(library.Find("uses")->ErrorLine, 0);
    EXPECT_NE(library.Find("uses")->Error, "");
    EXPECT_EQ(library.Find("own")->ErrorLine, 2);
}

TEST(ScriptLibrary, ThreadsShareTheLibrary)
{
    TTempFolder folder;
    WriteFile(folder / "a.lua", "return { kind = 'command', run = print, name = 'A' }");
    TScriptLibrary library;
    library.Configure(folder.Path(), "", {});
    const TScriptInfoPtr before = library.Find("a");
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    // Thread 0 rewrites and rescans five times while all four threads look up. Each pass adds 1
    // when Find returns a name starting with A. It also adds the OfKind count minus 1, which is 0
    // while exactly one command is listed. So 4 threads × 5 passes give 20 only if no lookup ever
    // misses the script or sees two.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                if (t == 0) {
                    WriteFile(folder / "a.lua", "return { kind = 'command', run = print, name = 'A" + std::to_string(i) + "' }");
                    library.Refresh();
                }
                if (const TScriptInfoPtr info = library.Find("A")) found += info->Name[0] == 'A';
                found += static_cast<int>(library.OfKind(TScriptKind::Command).size()) - 1;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(found.load(), 20);
    // The descriptor taken before the rewrites keeps its first name.
    EXPECT_EQ(before->Name, "A");
}

// A read in the background never holds the caller: a rescan asked meanwhile is done by that read,
// a lookup answers with what has been read so far (a run's lookup reads the one script it
// names), and stopping ends the read without waiting for the top levels that run to their limit.
TEST(ScriptLibrary, ABackgroundReadNeverHoldsTheCallerAndStops)
{
    TTempFolder folder;
    // Five scripts loop forever at top level, and zeta.lua is the only one that loads.
    for (const char* name : {"lento1.lua", "lento2.lua", "lento3.lua", "lento4.lua", "lento5.lua"})
        WriteFile(folder / name, "while true do end\nreturn {}\n");
    WriteFile(folder / "zeta.lua", "return { kind = 'command', run = print, name = 'Zeta' }");
    TScriptLibrary library;
    library.Configure("", folder.Path(), {});
    std::atomic<int> ready{0};
    // The callback counts how often the read reports that it is done.
    library.RefreshInBackground([&] { ++ready; });
    ASSERT_TRUE(library.Refreshing());
    // Asked while the background read runs, Refresh returns at once and leaves the rescan to that
    // read.
    library.Refresh();
    // FindForRun reads zeta alone instead of waiting for the folder scan.
    const TScriptInfoPtr zeta = library.FindForRun("zeta", nullptr);
    ASSERT_TRUE(zeta);
    EXPECT_EQ(zeta->Name, "Zeta");
    EXPECT_TRUE(library.Refreshing()) << "the caller waited for the read";
    // StopRefresh returns true here, the read is over right after, and the callback has run once.
    EXPECT_TRUE(library.StopRefresh());
    EXPECT_FALSE(library.Refreshing());
    EXPECT_EQ(ready.load(), 1);
}

TEST(ScriptLibrary, BuiltinFolderOfTheDevelopmentTree)
{
    // The built-in folder is one named scripts. When QM_SOURCE_DIR is defined, the source tree
    // must hold resources/scripts.
    const std::string folder = BuiltinScriptsFolder();
    EXPECT_EQ(fs::path(folder).filename(), "scripts");
#ifdef QM_SOURCE_DIR
    EXPECT_TRUE(fs::exists(fs::path(QM_SOURCE_DIR) / "resources" / "scripts"));
#endif
}

} // namespace
} // namespace qm::test
