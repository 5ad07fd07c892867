// The scripts window with built-in, personal and failed scripts; the running window; and the
// script editor with the command template and with a marked syntax error.

#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/ui/UCodeEditor.h"
#include "scripting/ui/UFormScriptEditor.h"
#include "scripting/ui/UFormScripts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QListWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qm {

namespace {

// A private folder with a built-in and a personal script folder, made once per run.
const std::filesystem::path& SampleScriptFolders()
{
    static const std::filesystem::path root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-shot-scripts-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return std::filesystem::path();
        const std::filesystem::path folder = pattern;
        std::filesystem::create_directories(folder / "builtin");
        std::filesystem::create_directories(folder / "personal");
        std::ofstream(folder / "builtin" / "glow.lua")
            << "return { name = 'Glow', kind = 'effect', description = 'Un bagliore attorno alla forma, "
               "dal colore scelto verso il trasparente.', render = function() end }\n";
        std::ofstream(folder / "builtin" / "atlas.lua")
            << "return { name = 'Atlas JSON', kind = 'exporter', extension = '.json', description = "
               "'Scrive lo spritesheet con un atlante JSON.', export = function() end }\n";
        std::ofstream(folder / "personal" / "frame.lua")
            << "return { name = 'Cornice', kind = 'command', description = 'Una cornice attorno al cel attivo.', "
               "run = function() end }\n";
        std::ofstream(folder / "personal" / "broken.lua") << "return { name = 'Rotto', kind = 'command',\n";
        return folder;
    }();
    return root;
}

void UseSampleScripts()
{
    const std::filesystem::path& root = SampleScriptFolders();
    ScriptLibrary().Configure((root / "builtin").string(), (root / "personal").string(), {});
    ScriptLibrary().Refresh();
}

void RestoreScripts() { ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {}); }

// The editor's check reads the descriptor off the window's thread: the picture shows its outcome.
void WaitForCheck(TFormScriptEditor& AForm)
{
    const QDeadlineTimer deadline(30000);
    while (AForm.Checking() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

static const TScreenshotRegistrar registrar({
    {"scripts-window",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         UseSampleScripts();
         auto form = std::make_unique<TFormScripts>(&AMain, AMain.Theme());
         RestoreScripts();
         return form;
     }},
    {"scripts-window-error",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         UseSampleScripts();
         auto form = std::make_unique<TFormScripts>(&AMain, AMain.Theme());
         RestoreScripts();
         for (int i = 0; i < form->List()->count(); ++i)
             if (form->List()->item(i)->text().contains(QChar(0x26A0))) form->List()->setCurrentRow(i);
         return form;
     }},
    {"script-running",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         return std::unique_ptr<QWidget>(CreateScriptRunningWindow(&AMain, AMain.Theme(), "Cornice", {}));
     }},
    {"script-editor",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<TFormScriptEditor>(&AMain, AMain.Theme());
         form->CheckNow();
         WaitForCheck(*form);
         return form;
     }},
    {"script-editor-error",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<TFormScriptEditor>(&AMain, AMain.Theme());
         form->Editor()->Code().SetCaret({10, 0}, false);
         form->Editor()->Code().MoveEnd(false);
         form->Editor()->Code().InsertText(" x = = 1", true);
         form->CheckNow();
         WaitForCheck(*form);
         return form;
     }},
});

} // namespace qm
