// The Lua code editor on a 20,000-line script: one typed letter in the middle of the text through
// the editor's rules up to the tokens of the changed line, ready to paint. "lexed" counts the
// lines the lexer read again per keystroke (only the changed one when no state moves).

#include <benchmark/benchmark.h>

#include <string>

#include "CodeEditorScript.h"
#include "scripting/UCodeEditorCore.h"

using namespace qm;

namespace {

void BM_CodeEditorKeystrokeCore(benchmark::State& AState)
{
    TCodeEditorCore core;
    core.SetMetrics(8, 19);
    core.SetSize(1200, 800);
    core.Code().SetText(MakeCodeEditorBenchScript(20000));
    core.States();
    core.GotoLine(10000);
    core.Code().MoveEnd(false);
    std::vector<TLuaToken> tokens;
    const int64_t lexedBefore = core.LexedLines();
    int64_t typed = 0;
    for (auto _ : AState) {
        core.KeyDown(0, U'x', false, false);
        core.LineTokens(core.Code().Caret().Line, tokens);
        benchmark::DoNotOptimize(tokens.data());
        // Every 32 letters an undo restores the line; the next letter opens a new undo step.
        if (++typed % 32 == 0) {
            AState.PauseTiming();
            core.Undo();
            core.States();
            AState.ResumeTiming();
        }
    }
    AState.counters["lexed"] =
        benchmark::Counter(static_cast<double>(core.LexedLines() - lexedBefore), benchmark::Counter::kAvgIterations);
}

// Loading the script and lexing every line once, for comparison.
void BM_CodeEditorLoadAndLex(benchmark::State& AState)
{
    const std::string script = MakeCodeEditorBenchScript(20000);
    for (auto _ : AState) {
        TCodeEditorCore core;
        core.Code().SetText(script);
        benchmark::DoNotOptimize(core.States().data());
    }
}

} // namespace

BENCHMARK(BM_CodeEditorKeystrokeCore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeEditorLoadAndLex)->Unit(benchmark::kMillisecond);
