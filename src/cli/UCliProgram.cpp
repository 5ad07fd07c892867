#include "cli/UCliProgram.h"

#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <typeinfo>

#include <unistd.h>

#include "cli/UCliCommands.h"
#include "cli/UCliExport.h"
#include "cli/UCliOptions.h"
#include "cli/UConsoleLines.h"
#include "effects/UEffectsBuiltin.h"
#include "export/UExportFolderLock.h"
#include "export/UExportStaging.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "scripting/ULuaScriptError.h"
#include "scripting/URunBackstop.h"
#include "scripting/UScriptEffect.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "shell/UPreferences.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

bool IsExistingFile(const std::string& AFileName)
{
    std::error_code error;
    return fs::is_regular_file(AFileName, error);
}

std::string ClassName(const std::exception& AError)
{
    const char* mangled = typeid(AError).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

// A script run that cannot be ended (it hears neither its limit nor the stop) must not hold the
// build for ever: once the watchdog gives it up, its staged files are removed, never moved into
// place, the reason goes to standard error and the program ends with 1. The lines written before
// are already out (each is flushed as it is added).
void EndStuckRun(TStuckRun& ARun)
{
    if (!ARun.Claim()) return;
    DiscardStagingAndHold();
    const std::string line =
        TranslateFmt("Lo script %s non si è fermato %d secondi dopo lo stop o il suo limite: l'esecuzione finisce qui e i file del suo export non vengono messi al loro posto",
                     EscapedText(ARun.Script()), ARun.Seconds()) +
        "\n";
    std::fflush(nullptr);
    for (size_t written = 0; written < line.size();) {
        const ssize_t got = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (got <= 0) break;
        written += static_cast<size_t>(got);
    }
    ::_exit(1);
}

int RunResize(const TCliOptions& AOptions, TConsoleLines& AOutput, TConsoleLines& AErrors)
{
    const std::string& file = AOptions.Files.front();
    if (!IsExistingFile(file)) {
        AErrors.Add(TranslateFmt("File non trovato: %s", file));
        return 2;
    }
    try {
        return RunResizeCommand(file, AOptions, AOutput, AErrors);
    } catch (const ECliUsage& error) {
        AErrors.Add(error.what());
    } catch (const std::exception& error) {
        AErrors.Add(file + ": " + error.what());
    }
    return 2;
}

int RunImport(const TCliOptions& AOptions, TConsoleLines& AOutput, TConsoleLines& AErrors)
{
    try {
        return RunImportCommand(AOptions, AOutput, AErrors);
    } catch (const ECliUsage& error) {
        AErrors.Add(error.what());
        return 2;
    }
}

int RunDocumentCommand(const TCliOptions& AOptions, TConsoleLines& AOutput, TConsoleLines& AErrors)
{
    TCliOptions options = AOptions;
    if (!options.OutDir.empty()) {
        std::error_code error;
        options.OutDir = FullPath(options.OutDir);
        if (!error) fs::create_directories(options.OutDir, error);
        if (error) {
            AErrors.Add(TranslateFmt("Impossibile creare la cartella %s: %s", options.OutDir, error.message()));
            return 2;
        }
    }
    int code = 0;
    // Every output of the run is planned before the first one writes, so two outputs landing on
    // one file are found while neither has written it: the documents stay loaded until then.
    struct TLoaded {
        std::string File;
        std::unique_ptr<TSpriteDocument> Document;
        TExportTargetTrust Trust;
    };
    std::vector<TLoaded> loaded;
    std::vector<TCliOutput> plan;
    for (const std::string& file : options.Files) {
        if (!IsExistingFile(file)) {
            AErrors.Add(TranslateFmt("File non trovato: %s", file));
            code = std::max(code, 2);
            continue;
        }
        TLoaded document{file, nullptr, {}};
        TProjectLoadReport report;
        try {
            document.Document = LoadProjectFile(FullPath(file), &report);
        } catch (const std::exception& error) {
            AErrors.Add(file + ": " + error.what());
            code = std::max(code, 2);
            continue;
        }
        document.Trust.MarkOutside(*document.Document, report.OutsideExportTargets);
        int fileCode = 0;
        try {
            fileCode = options.Command == "list"
                           ? ListFile(file, *document.Document, AOutput)
                           : PlanExport(file, *document.Document, document.Trust, options, AErrors, plan);
        } catch (const ECliUsage& error) {
            AErrors.Add(file + ": " + error.what());
            fileCode = 2;
        }
        code = std::max(code, fileCode);
        if (options.Command != "list") loaded.push_back(std::move(document));
    }
    if (!plan.empty()) code = std::max(code, RunExportPlan(plan, options, AOutput, AErrors));
    return code;
}

} // namespace

int RunCli(const std::vector<std::string>& AArguments, TConsoleLines& AOutput, TConsoleLines& AErrors,
           std::chrono::milliseconds AFolderLockLimit)
{
    TCliOptions options;
    try {
        options = ParseCliOptions(AArguments);
    } catch (const ECliUsage& error) {
        AErrors.Add(std::string(error.what()) + "\n\n" + UsageText());
        return 2;
    }
    if (options.Command.empty() || options.Command == "help") {
        AOutput.Add(UsageText());
        return options.Command == "help" ? 0 : 2;
    }
    // A command that finds a destination folder taken by another run for longer than a moment
    // says so once and waits, up to one limit for all its outputs.
    const TCommandFolderLockScope commandWait(
        [&AErrors](const std::string& AFolder, std::chrono::milliseconds ALeft) {
            AErrors.Add(FolderLockWaitText(EscapedText(AFolder), ALeft));
        },
        AFolderLockLimit);
    ScriptLibrary().Configure(BuiltinScriptsFolder(),
                              (fs::path(TPreferences::DefaultFolder()) / "scripts").string(), options.ScriptDirs);
    SyncScriptEffects(ScriptLibrary());
    // A scripts folder that cannot be read is said, though the command goes on without it.
    for (const std::string& error : ScriptLibrary().FolderErrors()) AErrors.Add(error);
    if (options.Command == "import-rpgmaker") return RunImport(options, AOutput, AErrors);
    if (options.Command == "resize") return RunResize(options, AOutput, AErrors);
    return RunDocumentCommand(options, AOutput, AErrors);
}

bool IsOwnConsole()
{
    if (!::isatty(STDIN_FILENO)) return false;
    return ::getsid(0) == ::getpid();
}

std::string UserLanguage()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::string(value).substr(0, 2);
    }
    return "en";
}

int CliMain(const std::vector<std::string>& AArguments, std::ostream* AOutput, std::ostream* AErrors,
            std::chrono::milliseconds AFolderLockLimit)
{
    std::ostream& errors = AErrors ? *AErrors : std::cerr;
    std::ostream& output = AOutput ? *AOutput : std::cout;
    const bool ownConsole = AArguments.empty() && IsOwnConsole();
    std::string language = ownConsole ? UserLanguage() : "en";
    for (const std::string& argument : AArguments)
        if (argument.starts_with("--lang=")) language = argument.substr(7);
    SetLanguage(NormalizeLanguage(language));
    RegisterBuiltinEffects();
    InstallScriptExportHook();
    SetRunBackstop(EndStuckRun);

    int code = 1;
    {
        TConsoleLines outputLines(false, &output);
        TConsoleLines errorLines(true, &errors);
        try {
            code = RunCli(AArguments, outputLines, errorLines, AFolderLockLimit);
        } catch (const std::exception& error) {
            errors << ClassName(error) << ": " << error.what() << '\n' << std::flush;
            code = 1;
        }
    }
    SetRunBackstop(nullptr);
    if (ownConsole) {
        output << '\n' << Translate("Premi Invio per chiudere.") << '\n' << std::flush;
        std::string line;
        std::getline(std::cin, line);
    }
    // Output that could not be written (a full disk, say) is a failed run, whatever it was: the
    // usage asked for included.
    if (code == 0 && (!output.flush() || !errors.flush())) code = 1;
    return code;
}

} // namespace qm
