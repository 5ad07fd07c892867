// The Lua code editor on a 20,000-line script: one keystroke in the middle of the text through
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
    bool type = true;
    for (auto _ : AState) {
        if (type) core.KeyDown(0, U'x', false, false);
        else core.KeyDown(CodeKey::Backspace, 0, false, false);
        type = !type;
        core.LineTokens(core.Code().Caret().Line, tokens);
        benchmark::DoNotOptimize(tokens.data());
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
