// The code editor control on a 20,000-line script, 1200 x 800 on the offscreen platform: one
// typed character from the key event to the repaint, for each typing case of CodeEditorScript.h.
// After a case's run of characters the run is undone outside the timing and typed again. "rows"
// is the painted height in lines per keystroke (the changed line, the bracket pair's lines, the
// 8-pixel strip of the horizontal bar, the popup when it shows), "lexed" the lines the lexer
// read again per keystroke.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>

#include <memory>
#include <string>

#include "BenchApplication.h"
#include "CodeEditorScript.h"
#include "scripting/ui/UCodeEditor.h"
#include "shell/UTheme.h"

using namespace qm;

namespace {

QApplication& Application()
{
    return bench::BenchApplication("bench_codeeditor");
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

// The editor on screen with the 20,000-line script.
struct TBenchEditor {
    QApplication& App = Application();  // before any widget
    std::shared_ptr<TTheme> Theme = std::make_shared<TTheme>(DefaultThemeTokens());
    TCodeEditor Editor;

    TBenchEditor()
    {
        Editor.SetTheme(Theme);
        Editor.resize(1200, 800);
        Editor.show();
        Editor.setFocus();
    }
};

// Sends a key as the window system would, and paints what it invalidated at once.
void Press(TCodeEditor& AEditor, Qt::Key AKey, const QString& AText)
{
    QKeyEvent key(QEvent::KeyPress, AKey, Qt::NoModifier, AText);
    QApplication::sendEvent(&AEditor, &key);
    QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QApplication::processEvents();
}

Qt::Key KeyOf(char32_t AChar)
{
    if (AChar >= U'a' && AChar <= U'z') return static_cast<Qt::Key>(Qt::Key_A + (AChar - U'a'));
    if (AChar >= U'A' && AChar <= U'Z') return static_cast<Qt::Key>(Qt::Key_A + (AChar - U'A'));
    if (AChar >= U'0' && AChar <= U'9') return static_cast<Qt::Key>(Qt::Key_0 + (AChar - U'0'));
    return Qt::Key_unknown;
}

void BM_CodeEditorKeystrokeToRepaint(benchmark::State& AState)
{
    const auto which = static_cast<TTypingCase>(AState.range(0));
    AState.SetLabel(TypingCaseName(which));
    TBenchEditor bench;
    TCodeEditor& editor = bench.Editor;
    const std::u32string keys = CodePointsOf(PrepareTypingCase(editor.Core(), which));
    editor.Core().ScrollToCaret();
    editor.update();
    QApplication::processEvents();
    TPaintHeight paints;
    editor.installEventFilter(&paints);
    const int64_t lexedBefore = editor.Core().LexedLines();
    size_t typed = 0;
    for (auto _ : AState) {
        if (which == TTypingCase::AfterCaretMove) {
            AState.PauseTiming();
            editor.removeEventFilter(&paints);
            Press(editor, Qt::Key_Left, {});
            Press(editor, Qt::Key_Right, {});
            editor.installEventFilter(&paints);
            AState.ResumeTiming();
        }
        const char32_t c = keys[typed];
        Press(editor, KeyOf(c), QString::fromUcs4(&c, 1));
        if (++typed == keys.size()) {
            AState.PauseTiming();
            editor.removeEventFilter(&paints);
            // Each character typed after a caret move is a step of its own.
            const size_t steps = which == TTypingCase::AfterCaretMove ? keys.size() : 1;
            for (size_t i = 0; i < steps; ++i) editor.Undo();
            typed = 0;
            QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QApplication::processEvents();
            editor.installEventFilter(&paints);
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
    bench.Editor.Code().SetText(MakeCodeEditorBenchScript(20000));
    bench.Editor.GotoLine(10000);
    QApplication::processEvents();
    for (auto _ : AState) bench.Editor.repaint();
}

// A letter typed into the middle of a line of 20,000 characters, from the key event to the
// repaint: one word (ARange(0) = 20000) or words of ARange(0) letters between spaces. Painting the
// line's tokens draws the columns in sight, so a key in the long word costs what one in a short
// word does. The line is loaded again after every 2,000 keys, outside the timing.
void BM_CodeEditorKeyInLongWordToRepaint(benchmark::State& AState)
{
    constexpr int32_t kLength = 20000;
    const auto word = static_cast<int32_t>(AState.range(0));
    AState.SetLabel(word >= kLength ? "one word" : "short words");
    std::string line;
    for (int32_t i = 0; static_cast<int32_t>(line.size()) < kLength; ++i)
        line.push_back(word < kLength && i % (word + 1) == word ? ' ' : static_cast<char>('a' + i % (word + 1) % 26));
    TBenchEditor bench;
    TCodeEditor& editor = bench.Editor;
    const auto load = [&] {
        editor.Code().SetText(line);
        editor.Code().SetCaret({0, kLength / 2}, false);
        editor.Core().ScrollToCaret();
        editor.update();
        QApplication::processEvents();
    };
    load();
    int typed = 0;
    for (auto _ : AState) {
        const char32_t c = U'a' + typed % 26;
        Press(editor, KeyOf(c), QString::fromUcs4(&c, 1));
        if (++typed == 2000) {
            AState.PauseTiming();
            load();
            typed = 0;
            AState.ResumeTiming();
        }
    }
}

} // namespace

BENCHMARK(BM_CodeEditorKeystrokeToRepaint)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeEditorKeyInLongWordToRepaint)->Arg(8)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeEditorWholeRepaint)->Unit(benchmark::kMillisecond);
