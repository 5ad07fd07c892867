// The project panel on the real main window (offscreen) opening a folder of 1,000 PNG pictures.
// "list_ms" is the time the listing itself takes on the window's thread (the list shows at once,
// with kind icons); then the thumbnails arrive from the loader's worker while a 1 ms timer
// measures the gaps between its turns: "max_stall_ms" is the longest (the window cannot answer
// input for that long, goal under 16 ms), "fill_ms" the time until every thumbnail is in, and
// "idle_stall_ms" the longest gap of the same timer over the idle window (the machine's noise). Run on
// 2 cores with taskset -c 0,1 for the figure of record.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "BenchApplication.h"
#include "BenchFolder.h"
#include "algorithms/UPngWriter.h"
#include "files/UThumbnailLoader.h"
#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UProjectPart.h"
#include "../tests/support/WindowParts.h"
#include "views/UProjectFileList.h"
#include "views/UProjectPanel.h"

using namespace qm;

namespace {

QApplication& Application()
{
    return bench::BenchApplication("bench_project", bench::BenchFolder() + "/config");
}

// 1,000 pictures of 48 x 48 pixels, each a different pattern, and an empty folder beside them.
const std::string& PictureFolder()
{
    static const std::string folder = [] {
        const std::filesystem::path path = std::filesystem::path(bench::BenchFolder()) / "pictures";
        std::filesystem::create_directories(path);
        std::filesystem::create_directories(std::filesystem::path(bench::BenchFolder()) / "empty");
        std::vector<TAlphaColor> pixels(48 * 48);
        for (int i = 0; i < 1000; ++i) {
            for (int32_t y = 0; y < 48; ++y)
                for (int32_t x = 0; x < 48; ++x)
                    pixels[static_cast<size_t>(y * 48 + x)] =
                        0xFF000000u | static_cast<uint32_t>(((x * 5 + i) & 0xFF) << 16 | ((y * 5 + i * 3) & 0xFF) << 8 | (i & 0xFF));
            std::ofstream out(path / ("picture" + std::to_string(i) + ".png"), std::ios::binary);
            WritePngRgba(out, 48, 48, pixels);
        }
        return path.string();
    }();
    return folder;
}

// Runs the event loop until ADone holds; answers the longest gap between two turns of a 1 ms timer.
double LongestStall(const std::function<bool()>& ADone)
{
    QElapsedTimer clock;
    clock.start();
    double stall = 0;
    qint64 last = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        stall = std::max(stall, static_cast<double>(now - last) / 1e6);
        last = now;
    });
    ticker.start();
    while (!ADone()) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return stall;
}

void BM_ProjectFolderOf1000Pictures(benchmark::State& AState)
{
    Application();
    const std::string folder = PictureFolder();
    const std::vector<std::string> args = {"--capture=bench"};
    TFormMain form(&args);
    form.show();
    test::PartOf<TProjectPart>(form).SetProjectPanelVisible(true);
    TProjectPanel* panel = test::PartOf<TProjectPart>(form).ProjectPanel();
    // The window's own first paint (fonts, icons, every panel) is not the panel's to answer for.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    double worstStall = 0, worstList = 0, worstFill = 0, idleStall = 0;
    for (auto _ : AState) {
        // An empty folder first, so that no thumbnail is kept from the round before.
        test::PartOf<TProjectPart>(form).SetProjectFolder(std::filesystem::path(folder).parent_path().append("empty").string());
        QElapsedTimer clock;
        clock.start();
        test::PartOf<TProjectPart>(form).SetProjectFolder(folder);
        const double listMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const auto& entries = panel->List()->Entries();
        const auto done = [&] {
            return std::all_of(entries.begin(), entries.end(),
                               [&](const TProjectEntry& AEntry) { return panel->List()->HasThumbnail(AEntry.Key()); });
        };
        const double stall = LongestStall(done);
        worstFill = std::max(worstFill, static_cast<double>(clock.nsecsElapsed()) / 1e6 - listMs);
        worstStall = std::max(worstStall, stall);
        worstList = std::max(worstList, listMs);
        if (entries.size() != 1000 || panel->List()->ThumbnailCount() != 1000) AState.SkipWithError("thumbnails missing");
    }
    // The same timer over an idle window for as long: the machine's own noise floor.
    QElapsedTimer idle;
    idle.start();
    idleStall = LongestStall([&] { return idle.elapsed() > static_cast<qint64>(worstFill); });
    AState.counters["idle_stall_ms"] = idleStall;
    AState.counters["list_ms"] = worstList;
    AState.counters["max_stall_ms"] = worstStall;
    AState.counters["fill_ms"] = worstFill;
}
BENCHMARK(BM_ProjectFolderOf1000Pictures)->Unit(benchmark::kMillisecond)->Iterations(3);

// The worker's own share of the figure above: one thumbnail of the same pictures rendered from its file
// (read, decoded and fitted), without the window.
void BM_ThumbnailOfSmallPicture(benchmark::State& AState)
{
    const std::vector<TProjectEntry> entries = ListProjectFolder(PictureFolder());
    size_t next = 0;
    for (auto _ : AState) {
        benchmark::DoNotOptimize(RenderThumbnail(entries[next], 64));
        next = (next + 1) % entries.size();
    }
}
BENCHMARK(BM_ThumbnailOfSmallPicture)->Unit(benchmark::kMicrosecond);

} // namespace
