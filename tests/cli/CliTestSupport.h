#pragma once
// Helpers of the console program's tests: a scratch folder (also the settings folder), small
// project files built in code, and a run of the built QuillmereCli with its exit code, standard
// output and standard error.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/ExportTestSupport.h"
#include "files/UProjectFile.h"
#include "model/UExportTargets.h"
#include "model/USpriteDocument.h"
#include "support/TestPaths.h"

namespace qm::test {

namespace fs = std::filesystem;

inline void WriteText(const fs::path& APath, const std::string& AText)
{
    std::ofstream out(APath, std::ios::binary | std::ios::trunc);
    out << AText;
}

struct TCliRun {
    int Code = -1;
    std::string Out;
    std::string Err;
};

// A fresh folder under the system's temporary folder, removed again; XDG_CONFIG_HOME points
// into it so nothing touches the real settings folder.
class TCliScratch {
public:
    TCliScratch()
    {
        std::string pattern = (fs::temp_directory_path() / "qm-cli-XXXXXX").string();
        Path = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", (Path / "config").c_str(), 1);
    }
    ~TCliScratch()
    {
        std::error_code error;
        fs::permissions(Path, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(Path, error);
    }
    fs::path operator/(const std::string& AName) const { return Path / AName; }

    // Runs the program in the scratch folder with standard input from /dev/null; APrefix is put
    // before the program (for example "taskset -c 0").
    TCliRun Run(const std::vector<std::string>& AArguments, const std::string& APrefix = "") const
    {
        return RunProgram(QM_CLI_PROGRAM, AArguments, APrefix);
    }
    // The same with another build of the program.
    TCliRun RunProgram(const std::string& AProgram, const std::vector<std::string>& AArguments,
                       const std::string& APrefix = "") const
    {
        std::string command = "cd " + ShellQuote(Path.string()) + " && " + APrefix + " " + ShellQuote(AProgram);
        for (const std::string& argument : AArguments) command += " " + ShellQuote(argument);
        const fs::path out = Path / ".run-out";
        const fs::path err = Path / ".run-err";
        command += " </dev/null >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
        const int status = std::system(command.c_str());
        TCliRun run;
        run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.Out = ReadText(out);
        run.Err = ReadText(err);
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    fs::path Path;
};

// Every file under the folder with its bytes, by its path relative to the folder.
inline std::map<std::string, std::string> FolderBytes(const fs::path& AFolder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(AFolder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), AFolder).string()] = ReadText(entry.path());
    return files;
}

// Palette: 1 red, 2 green; the left half red, the right half green.
inline std::unique_ptr<TSpriteDocument> MakeCliDocument(int32_t AWidth = 4, int32_t AHeight = 2)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, AWidth, AHeight);
    document->Palette().Add(0xFFFF0000u, "rosso");
    document->Palette().Add(0xFF00FF00u, "verde");
    TPixelBuffer& cel = document->Cel(0, 0);
    for (int32_t y = 0; y < AHeight; ++y)
        for (int32_t x = 0; x < AWidth; ++x) cel.SetPixel(x, y, x < AWidth / 2 ? 1 : 2);
    return document;
}

inline TExportTarget MakeTarget(TExportKind AKind, const std::string& APath, bool AEnabled = true)
{
    TExportTarget target = TExportTarget::Default(AKind);
    target.Path = APath;
    target.Enabled = AEnabled;
    return target;
}

inline void SetTargets(TSpriteDocument& ADocument, const std::vector<TExportTarget>& ATargets)
{
    TExportTargets targets;
    for (const TExportTarget& target : ATargets) targets.Add(target);
    ADocument.SetExportTargets(targets);
}

} // namespace qm::test
