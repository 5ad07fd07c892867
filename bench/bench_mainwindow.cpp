// Autosave on the real main window (offscreen): a 512 x 512 animation of 64 frames and 8 layers is
// modified and the autosave tick runs inside the event loop. A 1 ms timer measures the gaps
// between its turns until the snapshot is on disk; "max_stall_ms" is the longest gap (the window
// cannot answer input for that long), "tick_ms" the time of the tick itself (the capture), and
// the iteration time covers the whole write. A gap also holds the time the window's thread
// waits for a processor, which the machine decides: "idle_max_stall_ms" is the same measure over
// an equally long stretch with nothing written, the floor the machine itself sets, and
// "max_event_ms" the longest single event the window handled while the snapshot was written,
// which is the window's own share of a stall. "stalls_over_16ms" and "idle_stalls_over_16ms"
// count the gaps over 16 ms in each. Run on 2 cores with taskset for the figure of
// record.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <QEventLoop>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "BenchApplication.h"
#include "mainwindow/UFormMain.h"
#include "mainwindow/UWindowAutosave.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "../tests/support/WindowParts.h"
#include "model/UHistory.h"
#include "model/USpriteFrame.h"
#include "views/core/UAnimationPlayer.h"
#include "model/USnapshotCommand.h"
#include "model/USpriteDocument.h"

using namespace qm;

namespace {

// The application of the benchmarks: it can time every event it hands out, so a stall can be
// told apart as the window's own work or a wait for the processor.
class TTimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    // Starts (or, with false, stops) timing; LongestEvent answers the longest event since.
    void TimeEvents(bool AOn)
    {
        FTiming = AOn;
        FLongest = 0;
    }
    double LongestEvent() const { return FLongest; }

    bool notify(QObject* AReceiver, QEvent* AEvent) override
    {
        if (!FTiming || FDepth > 0) return QApplication::notify(AReceiver, AEvent);
        ++FDepth;
        QElapsedTimer clock;
        clock.start();
        const bool result = QApplication::notify(AReceiver, AEvent);
        FLongest = std::max(FLongest, clock.nsecsElapsed() / 1e6);
        --FDepth;
        return result;
    }

private:
    bool FTiming = false;
    int FDepth = 0;
    double FLongest = 0;
};

TTimedApplication* GApplication = nullptr;

QApplication& Application()
{
    GApplication = &bench::BenchApplication<TTimedApplication>("bench_mainwindow");
    return *GApplication;
}

std::unique_ptr<TSpriteDocument> MakeAnimation()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 512, 512);
    for (uint32_t i = 1; i <= 48; ++i) document->Palette().Add(0xFF000000u | i * 0x050301u, "");
    for (int layer = 1; layer < 8; ++layer) document->AddLayer("layer", -1);
    for (int frame = 1; frame < 64; ++frame) document->AddFrame(-1, 100);
    for (int frame = 0; frame < 64; ++frame)
        for (int layer = 0; layer < 8; ++layer) {
            TPixelBuffer& cel = document->Cel(layer, frame);
            for (int32_t y = 0; y < 512; ++y)
                for (int32_t x = 0; x < 512; ++x)
                    if (((x / 8 + y / 8 + layer + frame) % 3) == 0 || ((x * 7 + y * 13 + frame) % 29) == 0)
                        cel.SetPixel(x, y, static_cast<uint8_t>(1 + (x / 8 + y + layer * 3 + frame) % 48));
        }
    return document;
}

struct TStalls {
    double Longest = 0; // longest gap between the pulse's turns, ms
    int Over16 = 0;     // gaps longer than 16 ms
    double Elapsed = 0; // ms
};

// Runs the event loop with a 1 ms pulse: AFirst runs at the first turn, and the loop ends at the
// first later turn where ADone answers true.
TStalls MeasureStalls(const std::function<void()>& AFirst, const std::function<bool(double)>& ADone)
{
    TStalls result;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    bool started = false;
    QEventLoop loop;
    QTimer pulse;
    pulse.setInterval(1);
    pulse.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double gap = (now - last) / 1e6;
        result.Longest = std::max(result.Longest, gap);
        if (gap > 16) ++result.Over16;
        last = now;
        if (!started) {
            started = true;
            AFirst();
        } else if (ADone(clock.nsecsElapsed() / 1e6)) {
            loop.quit();
        }
    });
    pulse.start();
    loop.exec();
    result.Elapsed = clock.nsecsElapsed() / 1e6;
    return result;
}

// Lets the window finish what an edit set off (repaints, the film strip's and the preview's
// deferred updates) before a measure starts.
void Settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

void BM_AutosaveStall(benchmark::State& AState)
{
    Application();
    const std::vector<std::string> args;
    TFormMain form(&args);
    form.show();
    form.OpenDocument(MakeAnimation(), "");
    double worstStall = 0;
    double worstIdle = 0;
    double worstEvent = 0;
    double worstTick = 0;
    int over16 = 0;
    int idleOver16 = 0;
    int step = 0;
    for (auto _ : AState) {
        RunWithSnapshot(*form.Document(), *form.History(), "bench", [&] {
            form.Document()->Cel(0, 0).SetPixel(step % 512, 0, static_cast<uint8_t>(1 + step % 40));
            return true;
        });
        ++step;
        // The edit's own repaints and deferred updates are done before the measure: the stall
        // measured is the autosave's.
        Settle();
        double tick = 0;
        GApplication->TimeEvents(true);
        const TStalls writing = MeasureStalls(
            [&] {
                QElapsedTimer clock;
                clock.start();
                form.Autosave().AutosaveTick();
                tick = clock.nsecsElapsed() / 1e6;
            },
            [&](double) { return !form.Autosave().AutosaveBusy(); });
        worstEvent = std::max(worstEvent, GApplication->LongestEvent());
        GApplication->TimeEvents(false);
        // The same stretch again with nothing written: what the machine alone costs.
        AState.PauseTiming();
        const TStalls idle = MeasureStalls([] {}, [&](double AElapsed) { return AElapsed >= writing.Elapsed; });
        AState.ResumeTiming();
        worstStall = std::max(worstStall, writing.Longest);
        over16 += writing.Over16;
        idleOver16 += idle.Over16;
        worstIdle = std::max(worstIdle, idle.Longest);
        worstTick = std::max(worstTick, tick);
    }
    AState.counters["max_stall_ms"] = worstStall;
    AState.counters["idle_max_stall_ms"] = worstIdle;
    AState.counters["max_event_ms"] = worstEvent;
    AState.counters["tick_ms"] = worstTick;
    AState.counters["stalls_over_16ms"] = over16;
    AState.counters["idle_stalls_over_16ms"] = idleOver16;
}
BENCHMARK(BM_AutosaveStall)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Playback on the real window: a 512 x 512 animation of 100 frames and 10 layers with durations
// from 40 to 130 ms plays once through the window's player, the preview composing every frame.
// For each shown frame the time until the next one appears is compared with its set duration:
// "mean_err_ms", "p95_err_ms" and "max_err_ms" are the absolute differences (goal: within 2 ms).
std::unique_ptr<TSpriteDocument> MakePlaybackAnimation()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 512, 512);
    for (uint32_t i = 1; i <= 48; ++i) document->Palette().Add(0xFF000000u | i * 0x050301u, "");
    for (int layer = 1; layer < 10; ++layer) document->AddLayer("layer", -1);
    for (int frame = 1; frame < 100; ++frame) document->AddFrame(-1, 100);
    for (int frame = 0; frame < 100; ++frame) {
        document->SetFrameDuration(frame, 40 + (frame * 37) % 91);
        for (int layer = 0; layer < 10; ++layer) {
            TPixelBuffer& cel = document->Cel(layer, frame);
            for (int32_t y = layer * 16; y < 512; y += 3)
                for (int32_t x = (frame + layer) % 7; x < 512; x += 2)
                    cel.SetPixel(x, y, static_cast<uint8_t>(1 + (x / 8 + y + layer * 3 + frame) % 48));
        }
    }
    return document;
}

void BM_PlaybackTiming(benchmark::State& AState)
{
    Application();
    const std::vector<std::string> args{"--capture=bench"};
    TFormMain form(&args);
    form.OpenDocument(MakePlaybackAnimation(), "");
    form.show();
    // The window as the user sees it before pressing Play: laid out, painted, thumbnails made.
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    TSpriteDocument& document = *form.Document();
    TAnimationPlayer& player = *test::PartOf<TAnimationPart>(form).Player();
    std::vector<double> errors;
    for (auto _ : AState) {
        std::vector<std::pair<int32_t, qint64>> shown;
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        const auto original = player.OnFrame;
        player.OnFrame = [&](TAnimationPlayer& ASender, int32_t AFrame) {
            shown.emplace_back(AFrame, clock.nsecsElapsed());
            original(ASender, AFrame);
            if (shown.size() > 100) ASender.Stop();
        };
        const auto originalState = player.OnStateChange;
        player.OnStateChange = [&](TAnimationPlayer& ASender) {
            originalState(ASender);
            if (!ASender.GetPlaying()) loop.quit();
        };
        form.Frames().GoToFrame(0);
        test::PartOf<TAnimationPart>(form).ActPlayStop();
        loop.exec();
        player.OnFrame = original;
        player.OnStateChange = originalState;
        for (size_t i = 0; i + 1 < shown.size(); ++i) {
            const double took = (shown[i + 1].second - shown[i].second) / 1e6;
            errors.push_back(std::abs(took - document.GetFrame(shown[i].first).Duration()));
        }
    }
    std::sort(errors.begin(), errors.end());
    double sum = 0;
    for (double error : errors) sum += error;
    AState.counters["frames"] = static_cast<double>(errors.size());
    AState.counters["mean_err_ms"] = errors.empty() ? 0 : sum / errors.size();
    AState.counters["p95_err_ms"] = errors.empty() ? 0 : errors[errors.size() * 95 / 100];
    AState.counters["max_err_ms"] = errors.empty() ? 0 : errors.back();
}
BENCHMARK(BM_PlaybackTiming)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
