#pragma once
// The window-free rules of the scripts window and the script editor window: list rows, the
// personal scripts folder, the new-script templates, the editor's caption, read-only and error
// rules, and how a script file's text is read into the editor.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/UScriptLibrary.h"

namespace qm {

enum class TScriptTemplate { Exporter, Command, Effect };

// The translated kind word of the lists: "export", "comando" or "effetto".
std::string ScriptKindCaption(TScriptKind AKind);
// "Name   ·   kind, origin" with "  ⚠ errore" behind a script whose descriptor failed.
std::string ScriptListRow(const TScriptInfo& AInfo);
// An entry of the editor's open menu: "Name  (file, incluso)" or "Name  (file)".
std::string ScriptOpenMenuItem(const TScriptInfo& AInfo);

// The library's personal folder, created with its missing parents; empty when none is
// configured or it cannot be created.
std::string PersonalScriptsFolder();

// AText as a Lua string literal in double quotes.
std::string LuaStringLiteral(std::string_view AText);
// The text of a new script of the kind, translated, LF-ended lines.
std::string ScriptTemplateText(TScriptTemplate AKind);
// The online guide's scripting page in the interface language; empty when the build has no
// web site.
std::string ScriptHelpUrl();

// The editor's name of a file: its name without folder, or "senza nome.lua" (translated).
std::string ScriptDisplayName(const std::string& AFileName);
// "Editor di script — name", " *" when modified, "  (sola lettura)" when read-only.
std::string ScriptEditorCaption(const std::string& ADisplayName, bool AModified, bool AReadOnly);
// True when the file lies directly in the built-in folder (not in one of its sub-folders).
bool IsBuiltinScriptFile(const std::string& AFileName, const std::string& ABuiltinFolder);
// True when an error of the script (chunk) AScript at ALine points into the edited script.
bool ErrorConcernsScript(int32_t ALine, const std::string& AScript, const std::string& ADisplayName);
// A file's bytes as the editor shows them: a UTF-8 byte-order mark dropped, tabs as two blanks.
std::string ScriptEditorText(std::string_view ABytes);

} // namespace qm

namespace qm {

// What a run from the script editor gives back: the output lines, and the error with the script
// (chunk) and 1-based line it points at (empty, empty, 0 when the run succeeded).
struct TScriptRunReport {
    std::vector<std::string> Lines;
    std::string Error;
    std::string ErrorScript;
    int32_t ErrorLine = 0;
    // The user stopped the run before it ended.
    bool Interrupted = false;
};

} // namespace qm
