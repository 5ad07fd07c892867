// The console program as build scripts run it: one QuillmereCli process exporting 100 small
// project files (PNG, sheet and GIF targets each), and one importing a folder of 20 RPG Maker
// sheets. Wall time per run, the process's peak resident memory (peak_MB, from wait4), and both
// pinned to one core (taskset) and on all cores, for the speed-up. Then one process exporting
// 10, 100 and 1,000 projects into one new folder, whose time per project (ms_per_project) stays
// the same however many projects the run and the folder's record hold.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "files/UProjectFile.h"
#include "model/UExportTargets.h"
#include "model/USpriteDocument.h"
#include "tilemaps/URpgMakerImport.h"

extern char** environ;

using namespace qm;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kProjects = 1000;
// The projects of the first case: the first ones of the fixture.
constexpr int32_t kFirstCaseProjects = 100;
constexpr int32_t kSheets = 20;

// The program sits in the build root, one folder above this benchmark.
std::string CliProgram() { return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "QuillmereCli").string(); }

struct TFixture {
    fs::path Folder;
    std::vector<std::string> Projects;

    TFixture()
    {
        std::string pattern = (fs::temp_directory_path() / "qm-bench-cli-XXXXXX").string();
        Folder = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
        for (int32_t p = 0; p < kProjects; ++p) {
            TSpriteDocument document(TDocumentKind::Animation, 64, 64);
            document.Palette().Add(0xFFE04040u, "a");
            document.Palette().Add(0xFF40E040u, "b");
            document.Palette().Add(0xFF4040E0u, "c");
            for (int32_t f = 1; f < 4; ++f) document.AddFrame(-1, 100);
            for (int32_t f = 0; f < 4; ++f)
                document.Cel(0, f).FillRect(TRect::FromSize((p + f * 9) % 40, (p * 3 + f * 5) % 40, 24, 24),
                                            static_cast<uint8_t>(1 + (p + f) % 3));
            TExportTargets targets;
            const std::string name = "p" + std::string(p < 10 ? "00" : p < 100 ? "0" : "") + std::to_string(p);
            for (const auto& [kind, extension] : {std::pair{TExportKind::Png, ".png"},
                                                  std::pair{TExportKind::Sheet, "_sheet.png"},
                                                  std::pair{TExportKind::Gif, ".gif"}}) {
                TExportTarget target = TExportTarget::Default(kind);
                target.Path = (Folder / "out" / (name + extension)).string();
                targets.Add(target);
            }
            document.SetExportTargets(targets);
            Projects.push_back((Folder / (name + ".quillmere")).string());
            SaveProjectFile(document, Projects.back());
        }
        fs::create_directories(Folder / "sheets");
        for (int32_t s = 0; s < kSheets; ++s) {
            TRgbaImage sheet(16 * 48, 12 * 48);
            for (int32_t y = 0; y < sheet.Height; ++y)
                for (int32_t x = 0; x < sheet.Width; ++x)
                    sheet.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>((x * 7 + y * 13 + s * 101) % 48) * 0x050301u;
            WritePngFileSafely((Folder / "sheets" / ("World" + std::to_string(s) + "_A2.png")).string(), sheet);
        }
    }
    ~TFixture()
    {
        std::error_code error;
        fs::remove_all(Folder, error);
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

// Runs the program (pinned to core 0 when asked); the child's peak resident size in MB.
double RunCli(std::vector<std::string> AArguments, bool AOneCore)
{
    AArguments.insert(AArguments.begin(), CliProgram());
    if (AOneCore) AArguments.insert(AArguments.begin(), {"/usr/bin/taskset", "-c", "0"});
    std::vector<char*> argv;
    for (std::string& argument : AArguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss / 1024.0 : -1;
}

void BM_CliExport100Projects(benchmark::State& AState)
{
    TFixture& fixture = Fixture();
    std::vector<std::string> arguments = {"export"};
    arguments.insert(arguments.end(), fixture.Projects.begin(), fixture.Projects.begin() + kFirstCaseProjects);
    arguments.push_back("--out=" + (fixture.Folder / "out").string());
    double peak = 0;
    for (auto _ : AState) peak = RunCli(arguments, AState.range(0) == 1);
    if (peak < 0) AState.SkipWithError("QuillmereCli export failed");
    AState.counters["peak_MB"] = peak;
    AState.SetLabel(AState.range(0) == 1 ? "one core" : "all cores");
}
BENCHMARK(BM_CliExport100Projects)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first AState.range(0) projects into a folder that the run makes, as a build script's
// first run does: every output asks about the outputs recorded before it.
void BM_CliExportIntoOneFolder(benchmark::State& AState)
{
    TFixture& fixture = Fixture();
    const auto projects = static_cast<int32_t>(AState.range(0));
    const fs::path out = fixture.Folder / ("one-folder-" + std::to_string(projects));
    std::vector<std::string> arguments = {"export"};
    arguments.insert(arguments.end(), fixture.Projects.begin(), fixture.Projects.begin() + projects);
    arguments.push_back("--out=" + out.string());
    double peak = 0;
    double seconds = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        fs::remove_all(out);
        AState.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        peak = RunCli(arguments, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (peak < 0) break;
    }
    if (peak < 0) AState.SkipWithError("QuillmereCli export failed");
    AState.counters["peak_MB"] = peak;
    AState.counters["ms_per_project"] = 1000.0 * seconds / static_cast<double>(AState.iterations()) / projects;
}
BENCHMARK(BM_CliExportIntoOneFolder)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
// One run of a thousand projects is long enough to tell.
BENCHMARK(BM_CliExportIntoOneFolder)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_CliImport20Sheets(benchmark::State& AState)
{
    TFixture& fixture = Fixture();
    const std::vector<std::string> arguments = {"import-rpgmaker", (fixture.Folder / "sheets").string(),
                                                "--out=" + (fixture.Folder / "tiles").string(), "--keep-duplicates"};
    double peak = 0;
    for (auto _ : AState) peak = RunCli(arguments, AState.range(0) == 1);
    if (peak < 0) AState.SkipWithError("QuillmereCli import-rpgmaker failed");
    AState.counters["peak_MB"] = peak;
    AState.SetLabel(AState.range(0) == 1 ? "one core" : "all cores");
}
BENCHMARK(BM_CliImport20Sheets)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
