/*
 * Tests the helpers behind the script windows. It covers the list rows and menu labels built from
 * a script's name, kind, origin and load error, and the templates for new scripts, each reloaded
 * through TScriptInfo in four languages. It also covers the editor caption, the built-in folder
 * rule, matching an error to a script, cleaning text for the editor, and the personal scripts
 * folder set through ScriptLibrary().Configure. Tests call SetLanguage before checking translated
 * text because the expected strings are Italian.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "model/ULocalization.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptWindows.h"
#include "ScriptTestSupport.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Builtin picks "incluso" or "personale", and a non-empty Error adds the warning mark. The menu
// item keeps only the file's last path component and names the origin only for a built-in script.
TEST(ScriptWindows, ListRowsNameKindOriginAndLoadErrors)
{
    SetLanguage("it");
    TScriptInfo glow;
    glow.Name = "Glow";
    glow.Kind = TScriptKind::Effect;
    glow.Builtin = true;
    EXPECT_EQ(ScriptListRow(glow), "Glow   \u00B7   effetto, incluso");
    TScriptInfo broken;
    broken.Name = "Atlas";
    broken.Kind = TScriptKind::Exporter;
    broken.Error = "riga 3: attesa una tabella";
    EXPECT_EQ(ScriptListRow(broken), "Atlas   \u00B7   export, personale  \u26A0 errore");
    broken.FileName = "/home/u/scripts/atlas.lua";
    EXPECT_EQ(ScriptOpenMenuItem(broken), "Atlas  (atlas.lua)");
    glow.FileName = "/usr/share/quillmere/scripts/glow.lua";
    EXPECT_EQ(ScriptOpenMenuItem(glow), "Glow  (glow.lua, incluso)");
}

// Every template compiles, reads as a sound descriptor of its kind and ends with one LF.
TEST(ScriptWindows, TemplatesAreSoundScriptsInEveryLanguage)
{
    // Each row gives a template, the kind that reloading its text must produce, and how many
    // parameters that script declares.
    const struct {
        TScriptTemplate Kind;
        TScriptKind Expected;
        size_t Params;
    } cases[] = {{TScriptTemplate::Exporter, TScriptKind::Exporter, 1},
                 {TScriptTemplate::Command, TScriptKind::Command, 1},
                 {TScriptTemplate::Effect, TScriptKind::Effect, 2}};
    for (const char* language : {"it", "en", "de", "fr"}) {
        SetLanguage(language);
        for (const auto& c : cases) {
            // The trace labels a failure with the language and the template's enum value, because
            // the same checks run twelve times.
            SCOPED_TRACE(std::string(language) + " " + std::to_string(static_cast<int>(c.Kind)));
            const std::string text = ScriptTemplateText(c.Kind);
            // An ASSERT failure here ends the whole test, not only this language and template.
            ASSERT_TRUE(text.ends_with("}\n"));
            EXPECT_FALSE(text.ends_with("\n\n"));
            TScriptInfo info;
            info.Id = "t";
            info.FileName = "/nowhere/t.lua";
            // The template text goes through the same parse as a script file, so an empty Error
            // means it loads cleanly.
            info.ReloadFromCode(text);
            EXPECT_EQ(info.Error, "");
            EXPECT_EQ(info.Kind, c.Expected);
            EXPECT_EQ(info.Params.size(), c.Params);
        }
    }
    // Back in Italian, the exact opening text of the command template is checked.
    SetLanguage("it");
    const std::string command = ScriptTemplateText(TScriptTemplate::Command);
    EXPECT_TRUE(command.starts_with("-- Comando: cambia il documento; tutto diventa un passo da annullare.\nreturn {\n"
                                    "  name = \"Il mio comando\",\n"));
    EXPECT_NE(command.find("\n      doc:setPixel(l, f, x, 0, params.color)\n"), std::string::npos);
    EXPECT_EQ(LuaStringLiteral("a \"q\" \\ b"), "\"a \\\"q\\\" \\\\ b\"");
}

TEST(ScriptWindows, EditorCaptionReadOnlyAndErrorRules)
{
    SetLanguage("it");
    // An empty path gets the localized untitled name.
    EXPECT_EQ(ScriptDisplayName(""), "senza nome.lua");
    EXPECT_EQ(ScriptDisplayName("/a/b/frame.lua"), "frame.lua");
    // The first flag adds " *" and the second adds the read-only suffix.
    EXPECT_EQ(ScriptEditorCaption("frame.lua", true, false), "Editor di script \u2014 frame.lua *");
    EXPECT_EQ(ScriptEditorCaption("glow.lua", false, true), "Editor di script \u2014 glow.lua  (sola lettura)");

    // Root is never created, so these five cases hold without the folder on disk.
    const fs::path root = fs::temp_directory_path() / "qm-builtin-rule";
    EXPECT_TRUE(IsBuiltinScriptFile((root / "glow.lua").string(), root.string()));
    // A trailing slash on the folder still matches, but a file in a subfolder does not. An empty
    // folder matches nothing, and a sibling folder whose name starts with root's name does not
    // count.
    EXPECT_TRUE(IsBuiltinScriptFile((root / "glow.lua").string(), root.string() + "/"));
    EXPECT_FALSE(IsBuiltinScriptFile((root / "sub" / "glow.lua").string(), root.string()));
    EXPECT_FALSE(IsBuiltinScriptFile((root / "glow.lua").string(), ""));
    EXPECT_FALSE(IsBuiltinScriptFile((root.string() + "-other/glow.lua"), root.string()));
    // The built-in folder reached through a link is that folder.
    std::string pattern = (fs::temp_directory_path() / "qm-builtin-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, giving a real, unique folder where the links can be
    // made.
    const fs::path made = ::mkdtemp(pattern.data());
    fs::create_directories(made / "builtin");
    // The relative target "builtin" resolves against made, so the link points at its sibling.
    fs::create_directory_symlink("builtin", made / "link");
    EXPECT_TRUE(IsBuiltinScriptFile((made / "link" / "glow.lua").string(), (made / "builtin").string()));
    EXPECT_TRUE(IsBuiltinScriptFile((made / "builtin" / "glow.lua").string(), (made / "link").string() + "/."));
    EXPECT_FALSE(IsBuiltinScriptFile((made / "glow.lua").string(), (made / "link").string()));
    // This removes the temporary folder together with the link and builtin inside it.
    fs::remove_all(made);

    // Each row gives an error's line, the script the error names and whether it concerns
    // frame.lua.
    const struct {
        int32_t Line;
        const char* Script;
        bool Concerns;
    } errors[] = {{3, "", true}, {3, "frame.lua", true}, {3, "other.lua", false}, {0, "frame.lua", false},
                  {3, "Frame.lua", false}};
    for (const auto& e : errors)
        EXPECT_EQ(ErrorConcernsScript(e.Line, e.Script, "frame.lua"), e.Concerns) << e.Line << " " << e.Script;

    // A leading UTF-8 byte order mark is dropped and each tab becomes two spaces, so "\t\t"
    // becomes four spaces. A mark anywhere else stays.
    EXPECT_EQ(ScriptEditorText("\xEF\xBB\xBF" "a\tb\n\t\tc"), "a  b\n    c");
    EXPECT_EQ(ScriptEditorText("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
}

TEST(ScriptWindows, PersonalFolderIsCreatedOrEmpty)
{
    const TTempFolder folder;
    const fs::path root = folder.Path();
    const std::string nested = (root / "a" / "b" / "scripts").string();
    // Missing parent folders are created along with the scripts folder itself.
    ScriptLibrary().Configure("", nested, {});
    EXPECT_EQ(PersonalScriptsFolder(), nested);
    EXPECT_TRUE(fs::is_directory(nested));
    // A file where a parent folder should be: the folder cannot be made.
    std::ofstream(root / "file") << "x";
    ScriptLibrary().Configure("", (root / "file" / "scripts").string(), {});
    EXPECT_EQ(PersonalScriptsFolder(), "");
    ScriptLibrary().Configure("", "", {});
    EXPECT_EQ(PersonalScriptsFolder(), "");
    // This leaves the library with the built-in folder and no personal folder.
    ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
}

} // namespace
} // namespace qm::test
