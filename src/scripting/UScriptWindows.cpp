/*
 * Builds, without any widgets, the text that the scripts window and the script editor show and
 * use. It covers list and menu labels taken from a script's info, the personal folder created on
 * demand, new-script templates assembled from indented lines with translated strings quoted as Lua
 * literals, the help link, the editor caption, and the rules for built-in files, error lines and
 * loaded text.
 */
#include "scripting/UScriptWindows.h"

#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "shell/UAuthorInfo.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace qm {

std::string ScriptKindCaption(TScriptKind AKind)
{
    switch (AKind) {
    case TScriptKind::Exporter: return Translate("export");
    case TScriptKind::Command: return Translate("comando");
    case TScriptKind::Effect: return Translate("effetto");
    }
    // Only a value outside TScriptKind gets here; each named kind returns inside the switch.
    return {};
}

std::string ScriptListRow(const TScriptInfo& AInfo)
{
    // A non-empty Error adds the warning sign and the translated word after the row; an empty one
    // adds nothing.
    const std::string mark = AInfo.Error.empty() ? std::string() : "  \u26A0 " + Translate("errore");
    return AInfo.Name + "   \u00B7   " + ScriptKindCaption(AInfo.Kind) + ", " +
           (AInfo.Builtin ? Translate("incluso") : Translate("personale")) + mark;
}

std::string ScriptOpenMenuItem(const TScriptInfo& AInfo)
{
    const std::string file = std::filesystem::path(AInfo.FileName).filename().string();
    if (AInfo.Builtin) return AInfo.Name + "  (" + file + ", " + Translate("incluso") + ")";
    return AInfo.Name + "  (" + file + ")";
}

std::string PersonalScriptsFolder()
{
    const std::string folder = ScriptLibrary().PersonalFolder();
    if (folder.empty()) return {};
    std::error_code error;
    // With an error_code these calls do not throw; the is_directory check rejects a path that is
    // not a folder, whatever create_directories reported.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) return {};
    return folder;
}

std::string LuaStringLiteral(std::string_view AText)
{
    std::string result = "\"";
    for (const char c : AText) {
        // Only backslash and double quote get a backslash before them, so the text say "hi"
        // becomes the literal "say \"hi\"". Every other byte passes through as it is.
        if (c == '\\' || c == '"') result += '\\';
        result += c;
    }
    return result + "\"";
}

namespace {

// One template line: its leading blanks kept as a count, so the text itself carries no
// indentation.
struct TTemplateLine {
    int Indent;
    std::string Text;
};

std::vector<TTemplateLine> TemplateLines(TScriptTemplate AKind)
{
    // Every translated string placed inside the Lua code goes through LuaStringLiteral, so a quote
    // inside a translation cannot end the literal early.
    const auto Q = [](const std::string& AText) { return LuaStringLiteral(AText); };
    switch (AKind) {
    case TScriptTemplate::Exporter:
        return {
            {0, "-- " + Translate("Export: scrive lo spritesheet e un file JSON con i frame.")},
            {0, "return {"},
            {2, "name = " + Q(Translate("Il mio export")) + ","},
            {2, "kind = \"exporter\","},
            {2, "extension = \".png\","},
            {2, "params = {"},
            {4, "{ id = \"columns\", kind = \"integer\", label = " + Q(Translate("Colonne")) +
                    ", default = 4, min = 1, max = 64 },"},
            {2, "},"},
            {2, "export = function(doc, out, params)"},
            {4, "local sheet = doc:packSheet({ layout = \"grid\", columns = params.columns, scale = params.scale })"},
            {4, "out:png(params.fileName, sheet.image)"},
            {4, "local frames = {}"},
            {4, "for i, f in ipairs(sheet.frames) do"},
            {6, "frames[i] = { x = f.x, y = f.y, w = f.w, h = f.h, duration = doc.frames[f.frame].duration }"},
            {4, "end"},
            {4, "out:text(params.baseName .. \".json\", quillmere.json.encode({ frames = frames }, 2))"},
            {4, "print(#frames .. \" frame\")"},
            {2, "end,"},
            {0, "}"},
        };
    case TScriptTemplate::Command:
        return {
            {0, "-- " + Translate("Comando: cambia il documento; tutto diventa un passo da annullare.")},
            {0, "return {"},
            {2, "name = " + Q(Translate("Il mio comando")) + ","},
            {2, "kind = \"command\","},
            {2, "params = {"},
            {4, "{ id = \"color\", kind = \"color\", label = " + Q(Translate("Colore")) + ", default = 1 },"},
            {2, "},"},
            {2, "run = function(doc, params)"},
            {4, "local l, f = doc.activeLayer, doc.activeFrame"},
            {4, "-- " + Translate("Una cornice attorno al cel attivo.")},
            {4, "for x = 0, doc.width - 1 do"},
            {6, "doc:setPixel(l, f, x, 0, params.color)"},
            {6, "doc:setPixel(l, f, x, doc.height - 1, params.color)"},
            {4, "end"},
            {4, "for y = 0, doc.height - 1 do"},
            {6, "doc:setPixel(l, f, 0, y, params.color)"},
            {6, "doc:setPixel(l, f, doc.width - 1, y, params.color)"},
            {4, "end"},
            {2, "end,"},
            {0, "}"},
        };
    case TScriptTemplate::Effect:
        return {
            {0, "-- " + Translate("Effetto: disegna ogni frame nella zona; i colori si chiedono con inks.")},
            {0, "return {"},
            {2, "name = " + Q(Translate("Il mio effetto")) + ","},
            {2, "kind = \"effect\","},
            {2, "animated = true, cyclic = true, frames = 4,"},
            {2, "params = {"},
            {4, "{ id = \"step\", kind = \"integer\", label = " + Q(Translate("Passo")) +
                    ", min = 2, max = 8, default = 3 },"},
            {4, "{ id = \"color\", kind = \"color\", label = " + Q(Translate("Colore")) + ", default = \"#ffffff\" },"},
            {2, "},"},
            {2, "inks = function(values) return { values.color } end,"},
            {2, "render = function(input, frame, out)"},
            {4, "local step = input:value(\"step\")"},
            {4, "for y = 0, input.height - 1 do"},
            {6, "for x = 0, input.width - 1 do"},
            {8, "if input:shape(x, y) and (x + y + frame) % step == 0 then"},
            {10, "out:paint(x, y, input:ink(1))"},
            {8, "end"},
            {6, "end"},
            {4, "end"},
            {2, "end,"},
            {0, "}"},
        };
    }
    return {};
}

} // namespace

std::string ScriptTemplateText(TScriptTemplate AKind)
{
    std::string text;
    for (const TTemplateLine& line : TemplateLines(AKind))
        text += std::string(static_cast<size_t>(line.Indent), ' ') + line.Text + "\n";
    return text;
}

std::string ScriptHelpUrl()
{
    const std::string base = AuthorContact().WebSite;
    // Without a web site there is no help link at all, not a partial path.
    if (base.empty()) return {};
    const std::string language = CurrentLanguage();
    // The language code is appended straight to the base, then the guide path; an unsupported
    // interface language falls back to "en".
    return base + (IsSupportedLanguage(language) ? language : std::string("en")) + "/guide/#scripting-api";
}

std::string ScriptDisplayName(const std::string& AFileName)
{
    // A buffer that was never saved has no file name and shows the translated "senza nome" plus
    // ".lua".
    if (AFileName.empty()) return Translate("senza nome") + ".lua";
    return std::filesystem::path(AFileName).filename().string();
}

std::string ScriptEditorCaption(const std::string& ADisplayName, bool AModified, bool AReadOnly)
{
    std::string caption = Translate("Editor di script") + " \u2014 " + ADisplayName;
    if (AModified) caption += " *";
    if (AReadOnly) caption += "  (" + Translate("sola lettura") + ")";
    return caption;
}

bool IsBuiltinScriptFile(const std::string& AFileName, const std::string& ABuiltinFolder)
{
    if (ABuiltinFolder.empty() || AFileName.empty()) return false;
    std::error_code error;
    // absolute resolves a relative name against the current folder. If it fails, the file does not
    // count as built-in; otherwise SameFolder compares its parent folder with the built-in one.
    const std::filesystem::path file = std::filesystem::absolute(AFileName, error);
    return !error && SameFolder(file.parent_path().string(), ABuiltinFolder);
}

bool ErrorConcernsScript(int32_t ALine, const std::string& AScript, const std::string& ADisplayName)
{
    return ALine > 0 && (AScript.empty() || AScript == ADisplayName);
}

std::string ScriptEditorText(std::string_view ABytes)
{
    // Only a byte-order mark at the very start is removed; the same bytes further on stay.
    if (ABytes.starts_with("\xEF\xBB\xBF")) ABytes.remove_prefix(3);
    std::string text;
    text.reserve(ABytes.size());
    for (const char c : ABytes) {
        // Each tab becomes two blanks wherever it stands, with no tab stops. The reserve is only a
        // lower bound, because the text grows by one byte per tab.
        if (c == '\t')
            text += "  ";
        else
            text += c;
    }
    return text;
}

} // namespace qm
