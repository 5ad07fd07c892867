// Random bytes as a Lua source in the code editor: every line goes through the lexer with the
// state carried over from the line before, then the bytes drive a sequence of text-model edits,
// caret moves, searches and undo steps. The lexer must cover each non-blank character of a line
// by exactly one token and the model must keep its invariants after every step; the editor's
// tokens of the caret's line, kept across edits, must equal a fresh lexing of it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scripting/UCodeEditorCore.h"
#include "scripting/UCodeText.h"
#include "scripting/ULuaCompletion.h"
#include "scripting/ULuaLexer.h"

namespace {

void Check(bool ACondition)
{
    if (!ACondition) __builtin_trap();
}

void LexAll(const qm::TCodeText& AText)
{
    std::vector<qm::TLuaToken> tokens;
    int32_t state = 0;
    for (int32_t i = 0; i < AText.GetLineCount(); ++i) {
        const std::u32string& line = AText.Lines(i);
        const int32_t next = qm::TokenizeLuaLine(line, state, tokens);
        std::vector<bool> covered(line.size(), false);
        int32_t end = 1;
        for (const qm::TLuaToken& token : tokens) {
            Check(token.Len >= 1 && token.Start >= end);
            Check(static_cast<size_t>(token.Start - 1 + token.Len) <= line.size());
            for (int32_t k = token.Start - 1; k < token.Start - 1 + token.Len; ++k) covered[static_cast<size_t>(k)] = true;
            end = token.Start + token.Len;
        }
        for (size_t k = 0; k < line.size(); ++k) Check(covered[k] || line[k] == U' ' || line[k] == U'\t');
        state = next;
    }
}

// AWhole: every line holds no line break; else only what the last change put in, when the step
// made one: the lines it reached, or the characters of an edit inside one line.
void CheckModel(const qm::TCodeText& AText, bool AWhole, int32_t AEditsBefore = -1)
{
    const int32_t count = AText.GetLineCount();
    Check(count >= 1);
    for (const qm::TCodePos p : {AText.Caret(), AText.Anchor()}) {
        Check(p.Line >= 0 && p.Line < count);
        Check(p.Col >= 0 && static_cast<size_t>(p.Col) <= AText.Lines(p.Line).size());
    }
    if (!AWhole && AText.EditCount() == AEditsBefore) return;
    const qm::TCodeLineChange change = AText.LastChange();
    if (!AWhole && change.Line >= 0) {
        // One edit inside one line: the characters it put in.
        Check(change.Line < count && change.Col >= 0 && change.Inserted >= 0);
        const std::u32string_view line = AText.Lines(change.Line);
        Check(static_cast<size_t>(change.Col) + static_cast<size_t>(change.Inserted) <= line.size());
        Check(line.substr(static_cast<size_t>(change.Col), static_cast<size_t>(change.Inserted)).find_first_of(U"\r\n") ==
              std::u32string_view::npos);
        return;
    }
    const int32_t first = AWhole ? 0 : std::clamp(change.KeptBefore, 0, count);
    const int32_t end = AWhole ? count : std::clamp(count - change.KeptAfter, first, count);
    for (int32_t i = first; i < end; ++i) Check(AText.Lines(i).find_first_of(U"\r\n") == std::u32string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const std::string bytes(reinterpret_cast<const char*>(AData), ASize);
    qm::TCodeEditorCore editor;
    qm::TCodeText& text = editor.Code();
    text.SetText(bytes);
    LexAll(text);
    CheckModel(text, true);

    // The same bytes as a script of edits: each byte picks a command, the next ones its argument.
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < ASize ? AData[at++] : 0; };
    int steps = 0;
    int32_t checkedLine = -1;
    while (at < ASize && steps++ < 400) {
        const int32_t edits = text.EditCount();
        const uint8_t command = next();
        const int32_t a = next();
        const int32_t b = next();
        switch (command % 24) {
        case 0: text.InsertText(std::string(1, static_cast<char>(a)), true); break;
        case 1: text.InsertText(bytes.substr(at, static_cast<size_t>(b % 24)), false); break;
        case 2: text.Backspace(); break;
        case 3: text.DeleteForward(); break;
        case 4: text.NewLine(); break;
        case 5: text.Indent(); break;
        case 6: text.Outdent(); break;
        case 7: text.ToggleComment(); break;
        case 8: text.Undo(); break;
        case 9: text.Redo(); break;
        case 10: text.SetCaret({a - 8, b - 8}, (a & 1) != 0); break;
        case 11: text.SelectRange({a % 16, b}, {b % 16, a}); break;
        case 12: text.MoveHorizontal(a - 128, (b & 1) != 0); break;
        case 13: text.MoveVertical(a - 128, (b & 1) != 0); break;
        case 14: text.MoveWord(a - 128, (b & 1) != 0); break;
        case 15: text.MoveHome((a & 1) != 0); break;
        case 16: text.MoveEnd((a & 1) != 0); break;
        case 17: text.MoveDocument((a & 1) != 0, (b & 1) != 0); break;
        case 18: text.SelectWord({a % 16, b}); break;
        case 19: text.DeleteSelection(); break;
        case 20: (void)text.FindNext(bytes.substr(at, static_cast<size_t>(a % 4)), (b & 1) != 0); break;
        case 21: {
            qm::TCodePos bracket, match;
            if (text.MatchingBracket(bracket, match)) Check(!(bracket == match));
            break;
        }
        case 22: {
            int32_t start = 0;
            std::string group;
            const auto all = qm::LuaCompletions(text.LineViews(), text.Caret().Line, text.Caret().Col, start, group);
            Check(start >= 0 && start <= text.Caret().Col);
            // The editor's query through the name index offers the same, in the same order.
            int32_t indexedStart = 0;
            const auto indexed = qm::LuaCompletions(text, text.Caret().Line, text.Caret().Col, indexedStart, group);
            Check(indexed.size() == all.size() && indexedStart == start);
            for (size_t i = 0; i < all.size() && i < indexed.size(); ++i) Check(indexed[i].Text == all[i].Text);
            break;
        }
        default: text.SelectAll(); break;
        }
        CheckModel(text, false, edits);
        // A step that changed neither the text nor the caret's line leaves both sides of the
        // comparison as the last step checked them.
        const int32_t line = text.Caret().Line;
        if (text.EditCount() == edits && line == checkedLine) continue;
        checkedLine = line;
        std::vector<qm::TLuaToken> scratch, fresh;
        const std::vector<qm::TLuaToken>& kept = editor.LineTokens(line, scratch);
        qm::TokenizeLuaLine(text.Lines(line), editor.States()[static_cast<size_t>(line)], fresh);
        Check(kept == fresh);
    }
    CheckModel(text, true);
    LexAll(text);
    // The text reads back as it loads.
    const std::string saved = text.GetText();
    qm::TCodeText again;
    again.SetText(saved);
    Check(again.GetText() == saved);
    return 0;
}
