// The code editor control on a 20,000-line script, 1200 x 800 on the offscreen platform: one
// typed letter at the end of a line in the middle of the text, from the key event to the repaint
// of the changed line. Every 32 letters the line is restored by an undo outside the timing, so
// the next letter opens a new undo step, as after any caret move. "rows" is the painted height in
// lines per keystroke (the line and the 8-pixel strip of the horizontal bar), "lexed" the lines
// the lexer read again per keystroke.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>

#include <memory>

#include "CodeEditorScript.h"
#include "scripting/ui/UCodeEditor.h"
#include "shell/UTheme.h"

using namespace qm;

namespace {

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "bench_codeeditor";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

class TPaintHeight : public QObject {
public:
    int64_t Pixels = 0;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            for (const QRect& rect : static_cast<QPaintEvent*>(AEvent)->region()) Pixels += rect.height();
        return QObject::eventFilter(AObject, AEvent);
    }
};

// The editor on screen with a 20,000-line script, at its middle line.
struct TBenchEditor {
    QApplication& App = Application();  // before any widget
    std::shared_ptr<TTheme> Theme = std::make_shared<TTheme>(DefaultThemeTokens());
    TCodeEditor Editor;

    TBenchEditor()
    {
        Editor.SetTheme(Theme);
        Editor.resize(1200, 800);
        Editor.Code().SetText(MakeCodeEditorBenchScript(20000));
        Editor.show();
        Editor.GotoLine(10000);
    }
};

void BM_CodeEditorKeystrokeToRepaint(benchmark::State& AState)
{
    TBenchEditor bench;
    TCodeEditor& editor = bench.Editor;
    editor.Code().MoveEnd(false);
    QApplication::processEvents();
    TPaintHeight paints;
    editor.installEventFilter(&paints);
    const int64_t lexedBefore = editor.Core().LexedLines();
    int64_t typed = 0;
    for (auto _ : AState) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(&editor, &key);
        // The window system paints invalidated areas at its own pace; here at once.
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QApplication::processEvents();
        if (++typed % 32 == 0) {
            AState.PauseTiming();
            editor.Undo();
            QApplication::processEvents();
            AState.ResumeTiming();
        }
    }
    editor.removeEventFilter(&paints);
    AState.counters["rows"] = benchmark::Counter(static_cast<double>(paints.Pixels) / editor.Core().LineHeight(),
                                                 benchmark::Counter::kAvgIterations);
    AState.counters["lexed"] = benchmark::Counter(static_cast<double>(editor.Core().LexedLines() - lexedBefore),
                                                  benchmark::Counter::kAvgIterations);
}

// The whole visible page painted, for comparison.
void BM_CodeEditorWholeRepaint(benchmark::State& AState)
{
    TBenchEditor bench;
    QApplication::processEvents();
    for (auto _ : AState) bench.Editor.repaint();
}

} // namespace

BENCHMARK(BM_CodeEditorKeystrokeToRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeEditorWholeRepaint)->Unit(benchmark::kMillisecond);
