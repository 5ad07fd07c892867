// The Lua code editor on a 20,000-line script: one typed character through the editor's rules up
// to the tokens of the changed line, ready to paint, for each typing case of CodeEditorScript.h.
// "lexed" counts the lines the lexer read again per keystroke (only the changed one when no
// state moves).

#include <benchmark/benchmark.h>

#include <string>

#include "CodeEditorScript.h"
#include "CountingAllocator.h"
#include "scripting/UCodeEditorCore.h"
#include "scripting/UCodeText.h"

using namespace qm;

namespace {

void BM_CodeEditorKeystrokeCore(benchmark::State& AState)
{
    const auto which = static_cast<TTypingCase>(AState.range(0));
    AState.SetLabel(TypingCaseName(which));
    TCodeEditorCore core;
    core.SetMetrics(8, 19);
    core.SetSize(1200, 800);
    const std::u32string keys = CodePointsOf(PrepareTypingCase(core, which));
    std::vector<TLuaToken> tokens;
    const int64_t lexedBefore = core.LexedLines();
    size_t typed = 0;
    for (auto _ : AState) {
        if (which == TTypingCase::AfterCaretMove) {
            AState.PauseTiming();
            core.KeyDown(CodeKey::Left, 0, false, false);
            core.KeyDown(CodeKey::Right, 0, false, false);
            AState.ResumeTiming();
        }
        core.KeyDown(0, keys[typed], false, false);
        benchmark::DoNotOptimize(core.LineTokens(core.Code().Caret().Line, tokens).data());
        // After the last character the typed run is undone as one step, outside the timing.
        if (++typed == keys.size()) {
            AState.PauseTiming();
            // Each character typed after a caret move is a step of its own.
            const size_t steps = which == TTypingCase::AfterCaretMove ? keys.size() : 1;
            for (size_t i = 0; i < steps; ++i) core.Undo();
            typed = 0;
            core.States();
            AState.ResumeTiming();
        }
    }
    AState.counters["lexed"] =
        benchmark::Counter(static_cast<double>(core.LexedLines() - lexedBefore), benchmark::Counter::kAvgIterations);
}

// The text model alone: one character typed into the middle of a line of ARange(0) characters
// made of short names and operators, the way a long table or expression line reads, and, for
// ARange(1) = 1, at the line's end; for ARange(1) = 2 into the middle again, each key its own
// undo step (as after a caret move or a paste). The run of 32 characters is undone outside the
// timing. The cost of a key should stay the same for every length. The counts of lines that hold
// each name are kept at every key; the line's list of names is gathered when completion asks.
void BM_CodeTextKeyInLongLine(benchmark::State& AState)
{
    const auto length = static_cast<size_t>(AState.range(0));
    const bool atEnd = AState.range(1) == 1;
    const bool ownStep = AState.range(1) == 2;
    AState.SetLabel(atEnd ? "at the end" : ownStep ? "in the middle, one undo step a key" : "in the middle");
    std::string line = "local t = {";
    for (int i = 0; line.size() < length; ++i) line += "v" + std::to_string(i % 997) + " = f(x" + std::to_string(i) + "), ";
    line.resize(length);
    TCodeText text;
    text.SetText("local a = 1\n" + line + "\nreturn a\n");
    const TCodePos start{1, atEnd ? static_cast<int32_t>(length) : static_cast<int32_t>(length / 2)};
    text.SetCaret(start, false);
    const std::string keys = "name_ab(1, 2) + [x] -- more text";
    size_t typed = 0;
    for (auto _ : AState) {
        text.InsertText(std::string(1, keys[typed]), !ownStep);
        benchmark::DoNotOptimize(text.NameLineCount("name_ab"));
        if (++typed == keys.size()) {
            AState.PauseTiming();
            while (text.CanUndo()) text.Undo();
            text.SetCaret(start, false);
            typed = 0;
            AState.ResumeTiming();
        }
    }
}

// The same line in the editor: a key through the editor's rules up to the line's tokens, ready to
// paint, in the middle of a line of ARange(0) characters.
void BM_CodeEditorKeyInLongLine(benchmark::State& AState)
{
    const auto length = static_cast<size_t>(AState.range(0));
    std::string line = "local t = {";
    for (int i = 0; line.size() < length; ++i) line += "v" + std::to_string(i % 997) + " = f(x" + std::to_string(i) + "), ";
    line.resize(length);
    TCodeEditorCore core;
    core.SetMetrics(8, 19);
    core.SetSize(1200, 800);
    core.Code().SetText("local a = 1\n" + line + "\nreturn a\n");
    const TCodePos start{1, static_cast<int32_t>(length / 2)};
    core.Code().SetCaret(start, false);
    const std::u32string keys = CodePointsOf("name_ab(1, 2) + [x] -- more text");
    std::vector<TLuaToken> tokens;
    size_t typed = 0;
    for (auto _ : AState) {
        core.KeyDown(0, keys[typed], false, false);
        benchmark::DoNotOptimize(core.LineTokens(1, tokens).data());
        if (++typed == keys.size()) {
            AState.PauseTiming();
            core.Undo();
            core.Code().SetCaret(start, false);
            typed = 0;
            core.LineTokens(1, tokens);
            AState.ResumeTiming();
        }
    }
}

constexpr size_t kLength = 20000;
constexpr int kKeys = 2000;

// A line of kLength characters: words of ARange(0) letters between spaces, one word for kLength.
std::string WordsLine(benchmark::State& AState)
{
    const auto word = static_cast<size_t>(AState.range(0));
    AState.SetLabel(word >= kLength ? "one word" : "short words");
    std::string line;
    while (line.size() < kLength) {
        for (size_t i = 0; i < word && line.size() < kLength; ++i) line.push_back(static_cast<char>('a' + i % 26));
        if (line.size() < kLength) line.push_back(' ');
    }
    return line;
}

// A letter typed into the middle of a line of 20,000 characters that is one word (ARange(0) =
// 20000) or short words of ARange(0) characters between spaces: a key inside the long word
// should cost what one inside a short word does. The text is loaded again after every 2,000 keys,
// outside the timing. "index_chars" and "index_names" count what the text's name index keeps
// after 2,000 keys from the loaded text, "heap_kb" the heap that those keys leave held (the text's
// growth and its undo step included).
void BM_CodeTextKeyInLongWord(benchmark::State& AState)
{
    const std::string line = WordsLine(AState);
    const TCodePos middle{0, static_cast<int32_t>(kLength / 2)};
    const auto load = [&](TCodeText& AText) {
        AText.SetText(line);
        AText.SetCaret(middle, false);
    };
    const auto key = [](TCodeText& AText, int AIndex) { AText.InsertText(std::string(1, static_cast<char>('a' + AIndex % 26)), true); };
    TCodeText text;
    load(text);
    int typed = 0;
    for (auto _ : AState) {
        key(text, typed);
        if (++typed == kKeys) {
            AState.PauseTiming();
            load(text);
            typed = 0;
            AState.ResumeTiming();
        }
    }
    TCodeText measured;
    load(measured);
    const int64_t heapBefore = bench::gHeapNow.load();
    for (int i = 0; i < kKeys; ++i) key(measured, i);
    AState.counters["heap_kb"] = static_cast<double>(bench::gHeapNow.load() - heapBefore) / 1024;
    AState.counters["index_chars"] = static_cast<double>(measured.IndexedNameChars());
    AState.counters["index_names"] = static_cast<double>(measured.IndexedNameCount());
}

// The same key through the editor's rules up to the line's tokens, ready to paint.
void BM_CodeEditorKeyInLongWord(benchmark::State& AState)
{
    const std::string line = WordsLine(AState);
    TCodeEditorCore core;
    core.SetMetrics(8, 19);
    core.SetSize(1200, 800);
    const auto load = [&] {
        core.Code().SetText(line);
        core.Code().SetCaret({0, static_cast<int32_t>(kLength / 2)}, false);
    };
    load();
    std::vector<TLuaToken> tokens;
    int typed = 0;
    for (auto _ : AState) {
        core.KeyDown(0, static_cast<char32_t>(U'a' + typed % 26), false, false);
        benchmark::DoNotOptimize(core.LineTokens(0, tokens).data());
        if (++typed == kKeys) {
            AState.PauseTiming();
            load();
            typed = 0;
            AState.ResumeTiming();
        }
    }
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

BENCHMARK(BM_CodeEditorKeystrokeCore)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeTextKeyInLongLine)
    ->ArgsProduct({{100, 5700, 50000}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeEditorKeyInLongLine)->Arg(100)->Arg(5700)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeTextKeyInLongWord)->Arg(8)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeEditorKeyInLongWord)->Arg(8)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeEditorLoadAndLex)->Unit(benchmark::kMillisecond);
