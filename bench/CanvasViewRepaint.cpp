// The canvas widget on the 2048 x 2048 benchmark document, 1920 x 1080 device pixels on the
// offscreen platform: one pencil move of a 9-pixel brush during a stroke (the tool's stamp and
// preview event, the recomposition of the changed area and the repaint of its screen
// rectangle, pixel grid on) at zoom 1 and 8. The cost should follow the changed area on
// screen, not the canvas; "paints" counts paint events per move.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include <memory>

#include "BenchApplication.h"
#include "model/UHistory.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "tools/UPencilTool.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"

using namespace qm;

std::unique_ptr<TSpriteDocument> MakeCanvasBenchDocument();

namespace {

QApplication& Application()
{
    return bench::BenchApplication("bench_canvas");
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int64_t Count = 0;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint) ++Count;
        return QObject::eventFilter(AObject, AEvent);
    }
};

void BM_CanvasViewPencilMove(benchmark::State& AState)
{
    Application();
    const int32_t zoom = static_cast<int32_t>(AState.range(0));
    const std::unique_ptr<TSpriteDocument> doc = MakeCanvasBenchDocument();
    THistory history(256 << 20);
    TToolContext context(&history);
    context.SetDocument(doc.get());
    context.SetPrimaryIndex(3);
    auto pencil = std::make_shared<TPencilTool>(context);
    for (const auto& option : pencil->GetOptions())
        if (option->Id() == "size") option->SetValue(9);
    {
        TPixelCanvasView view;
        view.SetShowPixelGrid(true);
        view.resize(1920, 1080);
        view.SetContext(&context);
        view.SetDocument(doc.get());
        view.show();
        view.SetViewport(zoom, {static_cast<float>(960 - 1024 * zoom), static_cast<float>(540 - 1024 * zoom)});
        view.SetTool(pencil);
        QApplication::processEvents();
        // The stroke starts at the document's centre (the control's centre) and moves one pixel
        // to and fro in alternating colours, so every move changes the pixels under the brush
        // and repaints them.
        pencil->PointerDown(TToolPointer::Create(1024, 1024, TPointerButton::Primary, TToolModifiers()));
        QApplication::processEvents();
        TPaintCounter paints;
        view.installEventFilter(&paints);
        int32_t x = 1024;
        for (auto _ : AState) {
            x = x == 1024 ? 1025 : 1024;
            context.SetPrimaryIndex(x == 1024 ? 3 : 4);
            pencil->PointerMove(TToolPointer::Create(x, 1024, TPointerButton::Primary, TToolModifiers()));
            // The window system paints invalidated areas at its own pace; the repaint of the
            // area the move invalidated is asked for at once instead.
            const TPointF a = view.DocToLocal(1020, 1020);
            const TPointF b = view.DocToLocal(1030, 1029);
            view.repaint(QRectF(QPointF(a.X - 2, a.Y - 2), QPointF(b.X + 2, b.Y + 2)).toAlignedRect());
        }
        AState.counters["paints"] = benchmark::Counter(static_cast<double>(paints.Count), benchmark::Counter::kAvgIterations);
        view.removeEventFilter(&paints);
        pencil->Cancel();
        view.SetTool(nullptr);
        view.SetDocument(nullptr);
        view.SetContext(nullptr);
    }
    context.SetDocument(nullptr);
}

// The whole 1920 x 1080 widget repainted at zoom 8 with the pixel grid; with "overlays" also a
// selection outline, three guides and the rulers.
void BM_CanvasViewWholeRepaint(benchmark::State& AState)
{
    Application();
    const bool overlays = AState.range(0) != 0;
    const std::unique_ptr<TSpriteDocument> doc = MakeCanvasBenchDocument();
    if (overlays) {
        TSelection selection(doc->Width(), doc->Height());
        selection.SelectRect({1000, 1000, 1060, 1030});
        doc->SetSelection(selection);
        TGridSettings grids = doc->Grids();
        grids.Guides = {TGuide::Create(true, 1010), TGuide::Create(true, 1040), TGuide::Create(false, 1020)};
        doc->SetGrids(grids);
    }
    THistory history(16 << 20);
    TToolContext context(&history);
    context.SetDocument(doc.get());
    {
        TPixelCanvasView view;
        view.resize(1920, 1080);
        view.SetShowPixelGrid(true);
        view.SetShowRulers(overlays);
        view.SetShowGuides(overlays);
        view.SetContext(&context);
        view.SetDocument(doc.get());
        view.show();
        view.SetViewport(8, {static_cast<float>(960 - 1024 * 8), static_cast<float>(540 - 1024 * 8)});
        QApplication::processEvents();
        for (auto _ : AState) view.repaint();
        view.SetDocument(nullptr);
        view.SetContext(nullptr);
    }
    context.SetDocument(nullptr);
}

} // namespace

BENCHMARK(BM_CanvasViewWholeRepaint)->Arg(0)->Arg(1)->ArgName("overlays")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasViewPencilMove)->Arg(1)->Arg(8)->ArgName("zoom")->Unit(benchmark::kMicrosecond);
