// The performance capture of "--perf=": fixed scenarios on synthetic documents, timed on the
// real window, written as one JSON object.

#include "mainwindow/UPerfCapture.h"

#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "operations/ULayerOps.h"
#include "shell/UPerfDocs.h"
#include "shell/UProcessInfo.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace qm {

namespace {

using TClock = std::chrono::steady_clock;

// Fractional milliseconds since AStart on the steady clock, so changes to the wall clock cannot
// skew a sample.
double ElapsedMs(TClock::time_point AStart)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - AStart).count();
}

// Rounds to one decimal, with ties going to even on the scaled value: 2.25 becomes 22.5, which
// rounds to 22, giving 2.2.
double OneDecimal(double AValue) { return RoundHalfEven(AValue * 10.0) / 10.0; }

// Takes the vector by value, so sorting leaves the caller's samples intact. An empty list gives 0,
// and an even count returns the upper middle, e.g. index 60 of 120.
double Median(std::vector<double> ATimes)
{
    if (ATimes.empty()) return 0;
    std::sort(ATimes.begin(), ATimes.end());
    return ATimes[ATimes.size() / 2];
}

} // namespace

void TPerfCapture::RunAndQuit(const std::string& AFileName)
{
    // Only exceptions derived from std::exception are caught. Since the JSON is written only at
    // the end of Run, a failure leaves no file, and the exit code is 0 either way.
    try {
        Run(AFileName);
    } catch (const std::exception&) {
        // The capture ends; the program ends all the same.
    }
    QApplication::exit(0);
}

void TPerfCapture::Run(const std::string& AFileName)
{
    TPixelCanvasView* canvas = FHost.CanvasView();
    TToolContext* context = FHost.Context();
    nlohmann::ordered_json result;
    std::vector<double> times;
    // Paints the canvas synchronously into an offscreen image of at least 1 x 1, so each sample
    // includes a full redraw.
    const auto render = [canvas] {
        QImage picture(QSize(std::max(1, canvas->width()), std::max(1, canvas->height())),
                       QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&picture);
        canvas->render(&painter);
    };
    // Each scenario opens its document, fits it and renders once before timing starts, so
    // first-paint cost is not in the samples.
    const auto open = [this, canvas, &render](std::unique_ptr<TSpriteDocument> ADocument) {
        FHost.OpenDocument(std::move(ADocument), "");
        canvas->FitToView();
        render();
    };

    result["startup_ms"] = OneDecimal(ProcessUptimeMilliseconds());

    open(MakePerfStaticDocument());
    const std::shared_ptr<ITool> pencil = FHost.Registry()->Find("pencil");
    canvas->SetTool(pencil);
    context->SetPrimaryIndex(5);
    pencil->PointerDown(TToolPointer::Create(200, 200, TPointerButton::Primary, {}));
    // 120 moves of (+25, +20) from (200, 200) end at (3200, 2600), the same point as the PointerUp
    // below.
    for (int32_t i = 1; i <= 120; ++i) {
        const auto start = TClock::now();
        pencil->PointerMove(TToolPointer::Create(200 + 25 * i, 200 + 20 * i, TPointerButton::Primary, {}));
        render();
        times.push_back(ElapsedMs(start));
    }
    pencil->PointerUp(TToolPointer::Create(3200, 2600, TPointerButton::Primary, {}));
    result["stroke_move_A"] = OneDecimal(Median(times));

    open(MakePerfTaggedAnimation());
    times.clear();
    int32_t dropped = 0;
    for (int32_t i = 1; i <= 600; ++i) {
        const auto start = TClock::now();
        context->SetFrameIndex(i % FHost.Document()->FrameCount());
        render();
        times.push_back(ElapsedMs(start));
        // Steps that take longer than this many milliseconds are counted as dropped.
        if (times.back() > 16.666666666666668) ++dropped;
    }
    result["frame_change_B"] = OneDecimal(Median(times));
    result["playback_dropped_B"] = dropped;

    open(MakePerfLinkedAnimation());
    times.clear();
    for (int32_t i = 1; i <= 40; ++i) {
        const auto start = TClock::now();
        TSpriteDocument& document = *FHost.Document();
        const int32_t layer = i % document.LayerCount();
        context->SetLayerIndex(layer);
        // Each step selects a layer and toggles its visibility through TLayerOps with the window's
        // history. The document is fetched again on every step.
        TLayerOps(document, *FHost.History()).SetVisible(layer, !document.GetLayer(layer).Visible());
        render();
        times.push_back(ElapsedMs(start));
    }
    result["layer_C"] = OneDecimal(Median(times));

    // base is the session count before the 20 tab documents open. The indices below assume each
    // open appends one session, and the 60 switches cycle through those 20 three times.
    const size_t base = FHost.Sessions().size();
    for (int32_t i = 0; i < 20; ++i) open(MakePerfTabDocument(i));
    times.clear();
    for (int32_t i = 0; i < 60; ++i) {
        const auto start = TClock::now();
        FHost.SwitchToSession(FHost.Sessions()[base + static_cast<size_t>(i % 20)].get());
        render();
        times.push_back(ElapsedMs(start));
    }
    result["tab_switch_E"] = OneDecimal(Median(times));
    result["memory_MiB"] = OneDecimal(ProcessPrivateMiB());

    // ordered_json keeps the keys in insertion order, and the object is written with an indent of
    // 2.
    std::ofstream(AFileName, std::ios::binary) << result.dump(2);
}

} // namespace qm
