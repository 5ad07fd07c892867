/*
 * Checks the table of Lua entry points that the scripting layer binds: the fixed list of names,
 * binding through a resolver that maps names to addresses and reports a missing one, the messages
 * given when a file cannot serve as the library, and that the system library stays held once it is
 * loaded.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "scripting/UDynamicLibrary.h"
#include "scripting/ULuaApi.h"
#include "ScriptTestSupport.h"

namespace qm::test {
namespace {

TEST(LuaApi, EntryPointsAreTheSeventyEightInBindingOrder)
{
    // The list holds 78 names in a fixed order, and the indexes checked here pin that order. The
    // loop then checks that no name opens the io, debug or package libraries.
    const auto& names = LuaEntryPointNames();
    ASSERT_EQ(names.size(), 78u);
    EXPECT_STREQ(names.front(), "lua_newstate");
    EXPECT_STREQ(names[53], "luaL_loadbufferx");
    EXPECT_STREQ(names[66], "luaopen_math");
    EXPECT_STREQ(names.back(), "lua_tocfunction");
    for (const char* name : names) {
        const std::string text = name;
        EXPECT_TRUE(text != "luaopen_io" && text != "luaopen_debug" && text != "luaopen_package") << text;
    }
}

TEST(LuaApi, BindingNamesTheFirstMissingEntryPointAndLooksUpEveryName)
{
    TLibraryHandle system = LoadDynamicLibrary(LuaLibraryFileName());
    ASSERT_NE(system, nullptr);
    int asked = 0;
    // without(...) builds a resolver that answers null for the names it is given and the real
    // address for any other name. It counts each lookup in asked.
    const auto without = [&](std::vector<std::string> AMissing) {
        return [&, AMissing](const char* AName) -> void* {
            ++asked;
            for (const auto& missing : AMissing)
                if (missing == AName) return nullptr;
            return GetLibraryProc(system, AName);
        };
    };
    TLuaApi table;
    std::string missing;
    EXPECT_FALSE(BindLuaApi(without({"luaL_unref"}), table, missing));
    EXPECT_EQ(missing, "luaL_unref");
    asked = 0;
    // luaopen_math is given first, yet lua_copy is the name reported. asked reaching 78 shows that
    // every name is still looked up after a miss.
    EXPECT_FALSE(BindLuaApi(without({"luaopen_math", "lua_copy"}), table, missing));
    EXPECT_EQ(missing, "lua_copy");
    EXPECT_EQ(asked, 78);
    EXPECT_TRUE(BindLuaApi(without({}), table, missing));
    EXPECT_TRUE(missing.empty());
    EXPECT_NE(table.luaopen_math, nullptr);
    FreeDynamicLibrary(system);
}

TEST(LuaApi, LoadingRefusesMissingUnloadableAndIncompleteLibraries)
{
    TTempFolder folder;
    std::string error;
    // The message names only the file, not the folder it was looked for in, while the unloadable
    // file below is named by its full path.
    EXPECT_FALSE(ProbeLuaLibrary(folder / "liblua5.4.so.0", error));
    EXPECT_EQ(error, "Componente degli script mancante: liblua5.4.so.0");

    const std::string text = folder / "liblua5.4.so.0";
    WriteFile(text, "not a library");
    EXPECT_FALSE(ProbeLuaLibrary(text, error));
    EXPECT_EQ(error, "Impossibile caricare il componente degli script: " + text);

    // A real shared library that is not Lua lacks the first entry point.
    Dl_info info{};
    // dladdr on dlopen gives the path of the system's own dynamic loading library, a real shared
    // object with no Lua in it.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::dlopen), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    const std::string other = info.dli_fname;
    EXPECT_FALSE(ProbeLuaLibrary(other, error));
    EXPECT_EQ(error, "Componente degli script non valido (" + other + "): manca lua_newstate");
}

TEST(LuaApi, TheSystemLibraryLoadsOnceAndStaysLoaded)
{
    std::string error;
    ASSERT_TRUE(EnsureLuaLibrary(error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_NE(LuaApi.lua_newstate, nullptr);
    EXPECT_TRUE(EnsureLuaLibrary(error));
    // A further path is not even looked at once a library is held.
    EXPECT_TRUE(LoadLuaLibraryFrom("/nonexistent/liblua5.4.so.0", error));
    const auto folders = LuaSearchFolders();
    ASSERT_FALSE(folders.empty());
    // LibraryFileName joins "lib", the name, ".so." and the version, so "lua5.4" and "0" give
    // "liblua5.4.so.0".
    EXPECT_EQ(LibraryFileName("lua5.4", "0"), "liblua5.4.so.0");
}

} // namespace
} // namespace qm::test
