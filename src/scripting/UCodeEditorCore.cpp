/*
 * Holds the state of a Lua code editor around a TCodeText, with no drawing of its own. It covers
 * layout (gutter, text area, scroll bars), scrolling, the lexer state of each line, the bracket
 * outline, the completion popup, keys and mouse. The host sets metrics and size and feeds KeyDown
 * and the Mouse methods; it is told what to repaint through FOnRepaint and FOnRepaintArea, and the
 * clipboard goes through FSetClipboard and FGetClipboard. Every notification from FText reaches
 * TextChanged. There, edits mark the states dirty and record which lines they kept, so States()
 * relexes only from the first changed line, while LexLine patches a cached token list for the
 * caret's line after a single edit.
 */
#include "scripting/UCodeEditorCore.h"

#include <algorithm>
#include <cmath>

#include "model/UCoreTypes.h"

namespace qm {

namespace {

// ASCII letters, digits and underscore only; no other code point counts as a name character here.
bool IsIdentifierChar(char32_t C)
{
    return (C >= U'a' && C <= U'z') || (C >= U'A' && C <= U'Z') || (C >= U'0' && C <= U'9') || C == U'_';
}

// Counts the digits of a non-negative value: 0 gives 1 and 1234 gives 4.
int32_t DecimalDigits(int32_t AValue)
{
    int32_t digits = 1;
    while (AValue >= 10) {
        AValue /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

TCodeEditorCore::TCodeEditorCore()
{
    // TextChanged runs for every notification and tells edits apart from caret moves by comparing
    // the edit count.
    FText.SetOnChange([this](TCodeText&) { TextChanged(); });
}

void TCodeEditorCore::SetMetrics(float ACharWidth, float ALineHeight)
{
    // A value of zero or less is ignored and the previous one kept, so the divisions by FCharWidth
    // and FLineHeight below never receive a zero passed in here.
    FCharWidth = ACharWidth > 0 ? ACharWidth : FCharWidth;
    FLineHeight = ALineHeight > 0 ? ALineHeight : FLineHeight;
}

void TCodeEditorCore::SetSize(float AWidth, float AHeight)
{
    FWidth = std::max(0.0f, AWidth);
    FHeight = std::max(0.0f, AHeight);
    ClampScroll();
}

float TCodeEditorCore::GutterWidth() const
{
    // At least three digit columns plus 20. Example: with a char width of 8 and 1234 lines the
    // gutter is 4 × 8 + 20 = 52, and the text starts at 60.
    return static_cast<float>(std::max(3, DecimalDigits(FText.GetLineCount()))) * FCharWidth + 16 + 4;
}

float TCodeEditorCore::TextLeft() const { return GutterWidth() + 8; }
float TCodeEditorCore::TextAreaWidth() const { return std::max(0.0f, FWidth - TextLeft() - kScrollBarSize); }
float TCodeEditorCore::TextAreaHeight() const { return std::max(0.0f, FHeight - kScrollBarSize); }

int32_t TCodeEditorCore::VisibleLines() const
{
    // Never less than one line, even when the area is shorter than a line.
    return std::max(1, static_cast<int32_t>(std::floor(TextAreaHeight() / FLineHeight)));
}

float TCodeEditorCore::ContentWidth() const
{
    return static_cast<float>(FText.LongestLineLength() + 4) * FCharWidth;
}

TCodePoint TCodeEditorCore::PosToPoint(TCodePos APos) const
{
    // Y is measured from the top of the view, so a line above FTopLine gets a negative Y.
    return {TextLeft() + static_cast<float>(APos.Col) * FCharWidth - FScrollX,
            static_cast<float>(APos.Line - FTopLine) * FLineHeight};
}

TCodePos TCodeEditorCore::PointToPos(float X, float Y) const
{
    // The line is clamped into the document, and the column is rounded to the nearest character
    // boundary and clamped to the line's length. Example: 13 units past the text start at a char
    // width of 8 gives 1.625, which rounds to column 2, after the second character.
    const int64_t line = std::clamp<int64_t>(static_cast<int64_t>(std::floor(Y / FLineHeight)) + FTopLine, 0,
                                             FText.GetLineCount() - 1);
    const int32_t length = static_cast<int32_t>(FText.Lines(static_cast<int32_t>(line)).size());
    const double column = std::nearbyint((X - TextLeft() + FScrollX) / FCharWidth);
    return {static_cast<int32_t>(line), static_cast<int32_t>(std::clamp<double>(column, 0, length))};
}

void TCodeEditorCore::VScrollRects(TCodeRect& ATrack, TCodeRect& AThumb) const
{
    ATrack = {FWidth - kScrollBarSize, 0, FWidth, TextAreaHeight()};
    const int32_t visible = VisibleLines();
    // The total counts half a screen past the last line, matching the top limit in ClampScroll.
    // Example: 40 visible lines and 100 lines give a total of 120, a top range of 0 to 80, and a
    // thumb of track × 40 / 120 that is never under 20.
    const int32_t total = std::max(visible, FText.GetLineCount() + visible / 2);
    const float thumbHeight = std::max(20.0f, ATrack.Height() * static_cast<float>(visible) / static_cast<float>(total));
    float top = 0;
    if (total > visible)
        top = (ATrack.Height() - thumbHeight) * static_cast<float>(FTopLine) / static_cast<float>(total - visible);
    AThumb = {ATrack.Left + 1, top, ATrack.Right - 1, std::min(ATrack.Bottom, top + thumbHeight)};
}

TLuaToken TCodeEditorCore::ShownPart(const TLuaToken& AToken) const
{
    // Column c (1-based) lies from TextLeft() + (c - 1) * FCharWidth - FScrollX on.
    const auto columnAt = [this](float X) {
        return static_cast<int64_t>(std::floor((X - TextLeft() + FScrollX) / FCharWidth)) + 1;
    };
    // Clips a token to the columns shown between the gutter and the scroll bar, with one extra
    // column on each side; columns are 1-based. A token entirely off screen comes back with Len 0
    // and a Start no further than its own end.
    const int64_t first = std::max<int64_t>(AToken.Start, columnAt(GutterWidth()) - 1);
    const int64_t last = std::min<int64_t>(int64_t{AToken.Start} + AToken.Len - 1, columnAt(FWidth - kScrollBarSize) + 1);
    TLuaToken part = AToken;
    part.Start = static_cast<int32_t>(std::min<int64_t>(first, int64_t{AToken.Start} + AToken.Len));
    part.Len = static_cast<int32_t>(std::max<int64_t>(0, last - first + 1));
    return part;
}

void TCodeEditorCore::HScrollRects(TCodeRect& ATrack, TCodeRect& AThumb) const
{
    ATrack = {TextLeft(), FHeight - kScrollBarSize, FWidth - kScrollBarSize, FHeight};
    const float area = TextAreaWidth();
    // Content is at least the area, so when nothing can scroll the thumb covers the whole track
    // and stays at its left end.
    const float content = std::max(ContentWidth(), area);
    const float thumbWidth = content > 0 ? std::max(20.0f, ATrack.Width() * area / content) : 20.0f;
    float left = ATrack.Left;
    if (content > area) left += (ATrack.Width() - thumbWidth) * FScrollX / (content - area);
    AThumb = {left, ATrack.Top + 1, std::min(ATrack.Right, left + thumbWidth), ATrack.Bottom - 1};
}

// Entry i is the lexer state at the start of line i; there are lines + 1 entries, and the last is
// the state at the end of the text. The result is cached until an edit marks it dirty. Lines
// before the pending change keep their old states, lexing restarts there, and it stops at the
// first kept tail line that starts in its old state.
const std::vector<int32_t>& TCodeEditorCore::States()
{
    if (!FStatesDirty) return FStates;
    const int32_t count = FText.GetLineCount();
    const int32_t oldCount = static_cast<int32_t>(FStates.size()) - 1;
    std::vector<TLuaToken> tokens;
    std::vector<int32_t> states(static_cast<size_t>(count) + 1, 0);
    int32_t from = 0;
    int32_t keptAfter = 0;
    if (FChangePending && oldCount >= 0) {
        // Clamping to both line counts keeps the copy of from + 1 entries inside the old and the
        // new vector.
        from = std::min({FPendingChange.KeptBefore, count, oldCount});
        keptAfter = std::min(FPendingChange.KeptAfter, std::min(count, oldCount) - from);
        std::copy(FStates.begin(), FStates.begin() + from + 1, states.begin());
    }
    for (int32_t i = from; i < count; ++i) {
        LexLine(i, states[static_cast<size_t>(i)], states[static_cast<size_t>(i) + 1], tokens);
        // Counts every line lexed here.
        ++FLexedLines;
        // Once a kept line starts in the state it had, every following state is the old one.
        const int32_t nextLine = i + 1;
        if (nextLine >= count - keptAfter && keptAfter > 0) {
            const int32_t oldIndex = nextLine - count + oldCount;
            if (states[static_cast<size_t>(nextLine)] == FStates[static_cast<size_t>(oldIndex)]) {
                // Both ranges have count + 1 - nextLine entries, so the copy also brings the final
                // end-of-text state.
                std::copy(FStates.begin() + oldIndex, FStates.end(), states.begin() + nextLine);
                break;
            }
        }
    }
    FStates = std::move(states);
    FStatesDirty = false;
    FChangePending = false;
    return FStates;
}

const std::vector<TLuaToken>& TCodeEditorCore::LineTokens(int32_t ALine, std::vector<TLuaToken>& AScratch)
{
    // Brings the states up to date first. The end state is thrown away, and the returned reference
    // may be the caret line's cache rather than AScratch.
    const std::vector<int32_t>& states = States();
    int32_t endState = 0;
    return LexLine(ALine, states[static_cast<size_t>(ALine)], endState, AScratch);
}

const std::vector<TLuaToken>& TCodeEditorCore::LexLine(int32_t ALine, int32_t AState, int32_t& AEndState,
                                                       std::vector<TLuaToken>& AScratch)
{
    const std::u32string_view text = FText.Lines(ALine);
    // Every line but the caret's is lexed whole on each call into the caller's scratch; only the
    // caret's line keeps a cache.
    if (ALine != FText.Caret().Line) {
        AEndState = TokenizeLuaLine(text, AState, AScratch);
        return AScratch;
    }
    TCaretLineLex& lex = FCaretLex;
    const int32_t edits = FText.EditCount();
    const bool same = lex.Line == ALine && lex.StartState == AState;
    // Same line, same start state and no edit since: the cached tokens are returned unchanged.
    if (same && lex.EditCount == edits) {
        AEndState = lex.EndState;
        return lex.Tokens;
    }
    const TCodeLineChange change = FText.LastChange();
    // The line is lexed whole unless exactly one edit happened since the cache was made, on this
    // line, with the same start state.
    if (!same || lex.EditCount + 1 != edits || change.Line != ALine) {
        lex.EndState = TokenizeLuaLine(text, AState, lex.Tokens);
        FLexedCaretLineChars += static_cast<int64_t>(text.size());
        lex.Line = ALine;
        lex.StartState = AState;
        lex.EditCount = edits;
        AEndState = lex.EndState;
        return lex.Tokens;
    }
    // The tokens before the one ahead of the first token that reaches the edit are kept: none of
    // them reads a character of it. From that token on the line is lexed until a token starts
    // where an old one did, behind the edit; the old ones follow, moved. When the first token
    // reaches the edit, or is the end of a long string or comment from the line before, the
    // line is lexed from its start. An edit of name characters inside a name keeps the tokens
    // before the name, which read no character of it but its first, and the name grows or
    // shrinks by the edit; the lexing takes up behind it.
    const std::vector<TLuaToken>& old = lex.Tokens;
    // at is the 1-based column of the edit, and reaches is the first token whose end reaches it.
    // Example: with tokens at 1 (length 5) and 7 (length 3) and an edit at Col 6, at is 7; the
    // first token ends at 6 and the second at 10, so reaches is the second token.
    const int32_t at = change.Col + 1;
    const auto reaches = std::partition_point(old.begin(), old.end(),
                                              [at](const TLuaToken& AToken) { return AToken.Start + AToken.Len < at; });
    std::vector<TLuaToken>& fresh = FLexScratch;
    fresh.clear();
    size_t kept = 0;
    int32_t start = 1;
    int32_t state = AState;
    TLuaToken name;
    // The stretched name replaces its old token, and lexing resumes right after it in state 0.
    if (reaches != old.end() && StretchLuaName(text, *reaches, at, change.Removed, change.Inserted, name)) {
        kept = static_cast<size_t>(reaches - old.begin());
        fresh.push_back(name);
        start = name.Start + name.Len;
        state = 0;
        FLexedCaretLineChars += change.Inserted;
    } else if (reaches - old.begin() >= (AState == 0 ? 1 : 2)) {
        kept = static_cast<size_t>(reaches - old.begin()) - 1;
        start = old[kept].Start;
        state = 0;
    }
    const int32_t shift = change.Inserted - change.Removed;
    // ContinueLuaLine receives the old tokens, the shift and a column behind the edit, and reports
    // in Met the index of the old token where it stopped.
    TLuaResume resume{old.data(), old.size(), shift, at + change.Inserted + 2};
    const int32_t endState = ContinueLuaLine(text, start, state, fresh, &resume);
    const size_t met = resume.Met;
    // stop is where relexing ended in the new text, so only the characters actually lexed are
    // added to the count.
    const int32_t stop = met < old.size() ? old[met].Start + shift : static_cast<int32_t>(text.size()) + 1;
    FLexedCaretLineChars += stop - start;
    // The end state changes only when lexing ran to the end of the line; meeting an old token
    // means the rest, end state included, is as before.
    if (met == old.size()) lex.EndState = endState;
    // The lexed tokens take the place of the old ones up to the one met; those behind it move.
    std::vector<TLuaToken>& tokens = lex.Tokens;
    // The fresh tokens replace old tokens [kept, met), growing or shrinking the list in place, and
    // the tokens behind move by the shift. Example: with kept 2, met 4 and 3 fresh tokens, one
    // slot is inserted at 4, the fresh tokens fill 2 to 4, and the tokens from 5 on shift.
    const auto first = tokens.begin() + static_cast<std::ptrdiff_t>(kept);
    const size_t replaced = met - kept;
    if (fresh.size() > replaced) tokens.insert(first + static_cast<std::ptrdiff_t>(replaced), fresh.size() - replaced, {});
    else tokens.erase(first + static_cast<std::ptrdiff_t>(fresh.size()), first + static_cast<std::ptrdiff_t>(replaced));
    std::copy(fresh.begin(), fresh.end(), tokens.begin() + static_cast<std::ptrdiff_t>(kept));
    if (shift != 0)
        for (auto it = tokens.begin() + static_cast<std::ptrdiff_t>(kept + fresh.size()); it != tokens.end(); ++it)
            it->Start += shift;
    lex.EditCount = edits;
    AEndState = lex.EndState;
    return lex.Tokens;
}

void TCodeEditorCore::TextChanged()
{
    // Caret moves leave the edit count unchanged and skip the state bookkeeping.
    const bool textChanged = FText.EditCount() != FLastEditCount;
    const int32_t oldLineCount = static_cast<int32_t>(FStates.size()) - 1;
    const bool statesWereCurrent = !FStatesDirty;
    TCodeLineChange change;
    if (textChanged) {
        FLastEditCount = FText.EditCount();
        change = FText.LastChange();
        // If the states were current, this edit's kept ranges become the pending change. If they
        // were already dirty, the smaller kept counts win, so the next relex covers every edit
        // since. If they were dirty with nothing pending, nothing is recorded and States() lexes
        // the whole text.
        if (statesWereCurrent) {
            FPendingChange = change;
            FChangePending = true;
        } else if (FChangePending) {
            FPendingChange.KeptBefore = std::min(FPendingChange.KeptBefore, change.KeptBefore);
            FPendingChange.KeptAfter = std::min(FPendingChange.KeptAfter, change.KeptAfter);
        }
        FStatesDirty = true;
        if (FOnChange) FOnChange();
    }
    if (FOnResetBlink) FOnResetBlink();
    if (FOnCaretChange) FOnCaretChange();

    // An edit inside the caret's line that moves no lexer state repaints just that line (and the
    // rows of the bracket pair); everything else repaints the view.
    const TCodePos caret = FText.Caret();
    const int32_t count = FText.GetLineCount();
    // A single-line repaint needs all of these: a real edit, current states before it, the same
    // line count, no selection, the edit confined to the caret's line, and the caret still on the
    // line it was on.
    bool single = textChanged && statesWereCurrent && oldLineCount == count && !FText.HasSelection() &&
                  change.KeptBefore == caret.Line && change.KeptBefore + change.KeptAfter + 1 == count &&
                  FLastCaret.Line == caret.Line;
    if (single) {
        // Relexes now and compares the line's end state with the old one; if it differs, every
        // following line may change colour, so the whole view repaints.
        const int32_t endBefore = FStates[static_cast<size_t>(caret.Line) + 1];
        States();
        single = FStates[static_cast<size_t>(caret.Line) + 1] == endBefore;
    }
    FLastCaret = caret;
    // The pair outlined before the change, whose outline the repaint must take away.
    const TBracketPair outlined = FBrackets;
    if (!FOnRepaint) return;
    if (!single) {
        FOnRepaint(true, 0, 0);
        return;
    }
    // The rows of the brackets each on their own: the lines between a pair stay as they are,
    // however far apart its brackets are.
    std::vector<int32_t> lines = {caret.Line};
    for (const TBracketPair& pair : {outlined, BracketPair()})
        if (pair.Found) lines.insert(lines.end(), {pair.Bracket.Line, pair.Match.Line});
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    // Sorted and deduplicated, so each row repaints once even when the caret and a bracket share
    // it.
    for (const int32_t line : lines) FOnRepaint(false, line, line);
}

TCodeEditorCore::TBracketPair TCodeEditorCore::BracketPair()
{
    // The result is cached and recomputed only when the edit count or the caret has changed.
    if (!FBracketsKnown || FBrackets.EditCount != FText.EditCount() || FBrackets.Caret != FText.Caret()) {
        FBrackets = {};
        FBrackets.Found = FText.MatchingBracket(FBrackets.Bracket, FBrackets.Match);
        FBrackets.EditCount = FText.EditCount();
        FBrackets.Caret = FText.Caret();
        FBracketsKnown = true;
    }
    return FBrackets;
}

void TCodeEditorCore::ClampScroll()
{
    const int32_t visible = VisibleLines();
    const int32_t count = FText.GetLineCount();
    // Example: 100 lines and 40 visible cap the top at 80; 10 lines and 40 visible give 0.
    FTopLine = std::clamp(FTopLine, 0, std::max(0, count + visible / 2 - visible));
    FTopLine = std::min(FTopLine, std::max(0, count - 1));
    FScrollX = std::clamp(FScrollX, 0.0f, std::max(0.0f, ContentWidth() - TextAreaWidth()));
}

void TCodeEditorCore::ScrollToCaret()
{
    const int32_t oldTop = FTopLine;
    const float oldX = FScrollX;
    const TCodePos caret = FText.Caret();
    const int32_t visible = VisibleLines();
    // Scrolls only as far as needed to bring the caret's line into view.
    if (caret.Line < FTopLine) FTopLine = caret.Line;
    else if (caret.Line >= FTopLine + visible) FTopLine = caret.Line - visible + 1;
    const float x = static_cast<float>(caret.Col) * FCharWidth;
    // On a horizontal jump, 4 columns of margin are left. Example: char width 8, an area of 400,
    // FScrollX 0 and caret column 60 make x = 480 > 392, so FScrollX becomes 480 - 400 + 32 = 112.
    if (FScrollX > x) FScrollX = std::max(0.0f, x - 4 * FCharWidth);
    else if (x > FScrollX + TextAreaWidth() - FCharWidth) FScrollX = x - TextAreaWidth() + 4 * FCharWidth;
    ClampScroll();
    // The change event repainted what the edit touched; a moved view repaints the rest.
    if (FTopLine != oldTop || FScrollX != oldX) Repaint();
}

void TCodeEditorCore::ScrollLines(int32_t ADelta)
{
    // The lower bound is 0 here; ClampScroll supplies the upper one.
    FTopLine = std::max(0, FTopLine + ADelta);
    ClampScroll();
    Repaint();
}

void TCodeEditorCore::GotoLine(int32_t ALine)
{
    const int32_t line = std::clamp(ALine, 0, FText.GetLineCount() - 1);
    const TCodeLine& text = FText.Lines(line);
    int32_t indent = 0;
    while (indent < static_cast<int32_t>(text.size()) && (text[static_cast<size_t>(indent)] == U' ' || text[static_cast<size_t>(indent)] == U'\t'))
        ++indent;
    FText.SetCaret({line, indent}, false);
    FTopLine = std::max(0, line - VisibleLines() / 2);
    ScrollToCaret();
    // FTopLine was moved before ScrollToCaret took its old value, so ScrollToCaret may see no
    // change; this repaint covers the new view.
    Repaint();
}

bool TCodeEditorCore::FindNext(const std::string& AWhat)
{
    const bool found = FText.FindNext(AWhat, false);
    if (found) {
        const int32_t line = FText.Caret().Line;
        // A match outside the view is centred, which needs the explicit Repaint below for the same
        // reason as in GotoLine.
        if (line < FTopLine || line >= FTopLine + VisibleLines()) FTopLine = std::max(0, line - VisibleLines() / 2);
    }
    ScrollToCaret();
    Repaint();
    return found;
}

void TCodeEditorCore::Undo()
{
    if (FReadOnly) return;
    HideCompletion();
    FText.Undo();
    ScrollToCaret();
}

void TCodeEditorCore::Redo()
{
    if (FReadOnly) return;
    HideCompletion();
    FText.Redo();
    ScrollToCaret();
}

void TCodeEditorCore::CopyToClipboard()
{
    if (!FText.HasSelection() || !FSetClipboard) return;
    const std::string text = FText.SelectedText();
    std::string windows;
    windows.reserve(text.size());
    // Each LF becomes CRLF on the clipboard.
    for (char c : text) {
        if (c == '\n') windows += "\r\n";
        else windows.push_back(c);
    }
    FSetClipboard(windows);
}

void TCodeEditorCore::CutToClipboard()
{
    if (!FText.HasSelection() || FReadOnly) return;
    CopyToClipboard();
    FText.DeleteSelection();
    ScrollToCaret();
}

void TCodeEditorCore::PasteFromClipboard()
{
    if (FReadOnly || !FGetClipboard) return;
    const std::string text = FGetClipboard();
    if (text.empty()) return;
    HideCompletion();
    std::string spaced;
    spaced.reserve(text.size());
    for (char c : text) {
        // Each pasted tab becomes two spaces.
        if (c == '\t') spaced += "  ";
        else spaced.push_back(c);
    }
    FText.InsertText(spaced, false);
    ScrollToCaret();
}

void TCodeEditorCore::ToggleComment()
{
    if (!FReadOnly) FText.ToggleComment();
}

int32_t TCodeEditorCore::CompletionRows() const
{
    return std::min<int32_t>(kCompletionRows, static_cast<int32_t>(FCompItems.size()));
}

TCodeRect TCodeEditorCore::CompletionRect() const
{
    size_t widest = 0;
    for (const TLuaCompletion& item : FCompItems)
        widest = std::max(widest, CodePointsOf(item.Text).size() + CodePointsOf(item.Signature).size() + 1);
    // The width is the widest item's text plus signature plus one, in characters, plus 24, held
    // between 260 and 560, and then no wider than the view minus 16 but not under 120. Example: 30
    // characters at a width of 8 give 264.
    float w = std::clamp(static_cast<float>(widest) * FCharWidth + 24, 260.0f, 560.0f);
    w = std::min(w, std::max(120.0f, FWidth - 16));
    const TCodePoint p = PosToPoint({FText.Caret().Line, FCompStart});
    const float gutter = GutterWidth();
    // Starts 6 to the left of the word, kept between the gutter and 8 short of the right edge.
    const float left = std::clamp(p.X - 6, gutter, std::max(gutter, FWidth - 8 - w));
    const float h = static_cast<float>(CompletionRows() + 1) * FLineHeight + 6;
    // The popup opens below the caret's line unless it would overflow the text area there and fits
    // above the line.
    if (p.Y + FLineHeight + h > TextAreaHeight() && p.Y - h >= 0) return {left, p.Y - h, left + w, p.Y};
    return {left, p.Y + FLineHeight, left + w, p.Y + FLineHeight + h};
}

TCodeRect TCodeEditorCore::CompletionRowRect(int32_t ARow) const
{
    const TCodeRect r = CompletionRect();
    // The 3-pixel inset matches the row arithmetic in MouseDown.
    const float top = r.Top + 3 + static_cast<float>(ARow) * FLineHeight;
    return {r.Left + 3, top, r.Right - 3, top + FLineHeight};
}

void TCodeEditorCore::KeepCompletionRowVisible()
{
    const int32_t count = static_cast<int32_t>(FCompItems.size());
    // Clamps the index, then scrolls the list of rows just enough that the index is shown.
    FCompIndex = std::clamp(FCompIndex, 0, std::max(0, count - 1));
    if (FCompIndex < FCompTop) FCompTop = FCompIndex;
    else if (FCompIndex >= FCompTop + kCompletionRows) FCompTop = FCompIndex - (kCompletionRows - 1);
    FCompTop = std::clamp(FCompTop, 0, std::max(0, count - CompletionRows()));
}

void TCodeEditorCore::RepaintCompletion(bool AWasShown, const TCodeRect& AWas)
{
    // Without an area callback the whole view repaints instead.
    if (!FOnRepaintArea) {
        Repaint();
        return;
    }
    if (AWasShown) FOnRepaintArea(AWas);
    if (FCompVisible) FOnRepaintArea(CompletionRect());
}

void TCodeEditorCore::UpdateCompletion()
{
    const bool wasShown = FCompVisible;
    // Taken before the items and FCompStart change, since the rectangle depends on both.
    const TCodeRect was = wasShown ? CompletionRect() : TCodeRect{};
    States();
    int32_t start = 0;
    std::string group;
    std::vector<TLuaCompletion> items =
        LuaCompletions(FText, FText.Caret().Line, FText.Caret().Col, start, group);
    if (items.empty()) {
        HideCompletion();
        return;
    }
    // The highlight resets to the top only when the popup newly opens; while it stays open the
    // index is kept and clamped.
    if (!FCompVisible) FCompIndex = FCompTop = 0;
    FCompItems = std::move(items);
    FCompStart = start;
    FCompGroup = std::move(group);
    KeepCompletionRowVisible();
    FCompVisible = true;
    RepaintCompletion(wasShown, was);
}

void TCodeEditorCore::HideCompletion()
{
    if (!FCompVisible) return;
    const TCodeRect was = CompletionRect();
    FCompVisible = false;
    FCompItems.clear();
    RepaintCompletion(true, was);
}

void TCodeEditorCore::AcceptCompletion()
{
    if (!FCompVisible || FCompIndex < 0 || FCompIndex >= static_cast<int32_t>(FCompItems.size())) return;
    // Copied before HideCompletion clears the list.
    const TLuaCompletion item = FCompItems[static_cast<size_t>(FCompIndex)];
    HideCompletion();
    // Replaces the typed word, from FCompStart to the caret, with the chosen text.
    FText.SelectRange({FText.Caret().Line, FCompStart}, FText.Caret());
    FText.InsertText(item.Text, false);
    ScrollToCaret();
}

bool TCodeEditorCore::CompletionWordIsWhole() const
{
    const std::u32string_view before = TextBeforeCaret();
    // Returns true when the word is a Lua keyword, a listed item, a name in the catalogue's group
    // or the empty-key group, or a name found in the text apart from the place where it is being
    // typed.
    if (FCompStart < 0 || static_cast<size_t>(FCompStart) >= before.size()) return false;
    const std::u32string_view word = before.substr(static_cast<size_t>(FCompStart));
    const auto& keywords = LuaKeywords();
    if (std::find(keywords.begin(), keywords.end(), word) != keywords.end()) return true;
    const std::string text = Utf8Of(word);
    const auto same = [&](const TLuaCompletion& A) { return A.Text == text; };
    if (std::any_of(FCompItems.begin(), FCompItems.end(), same)) return true;
    // The list leaves out the word itself: a name of the catalogue's group ...
    for (const std::string& key : {FCompGroup, std::string()}) {
        const auto group = Catalogue().find(key);
        if (group != Catalogue().end() && std::any_of(group->second.begin(), group->second.end(), same)) return true;
    }
    // ... or of the text, elsewhere than where it is being typed.
    const int32_t lines = FText.NameLineCount(text);
    if (lines == 0) return false;
    const std::u32string_view line = FText.Lines(FText.Caret().Line);
    bool here = false, elsewhere = false;
    ForEachCodeName(line, [&](size_t AStart, size_t AEnd) {
        if (line.substr(AStart, AEnd - AStart) != word) return;
        if (static_cast<int32_t>(AStart) == FCompStart) here = true;
        else elsewhere = true;
    });
    return elsewhere || lines > (here ? 1 : 0);
}

void TCodeEditorCore::MoveCompletionIndex(int32_t ADelta)
{
    const int32_t count = static_cast<int32_t>(FCompItems.size());
    int32_t index = FCompIndex + ADelta;
    // Moving past either end wraps around to the other.
    if (index < 0) index = count - 1;
    else if (index >= count) index = 0;
    FCompIndex = index;
    KeepCompletionRowVisible();
    RepaintCompletion(true, CompletionRect());
}

std::u32string_view TCodeEditorCore::TextBeforeCaret() const
{
    return std::u32string_view(FText.Lines(FText.Caret().Line)).substr(0, static_cast<size_t>(FText.Caret().Col));
}

bool TCodeEditorCore::CanCompleteHere()
{
    const int32_t col = FText.Caret().Col;
    std::vector<TLuaToken> scratch;
    const std::vector<TLuaToken>& tokens = LineTokens(FText.Caret().Line, scratch);
    // The one token that may hold the character before the caret: the last that starts there
    // or before.
    const auto after = std::partition_point(tokens.begin(), tokens.end(),
                                            [col](const TLuaToken& AToken) { return AToken.Start <= col; });
    // With no token at or before the caret, completion is allowed.
    if (after == tokens.begin()) return true;
    const TLuaToken& token = *(after - 1);
    // The character before the caret is at 1-based column col; inside a string or comment it
    // blocks completion, but right after one it does not.
    return !((token.Kind == TLuaTokenKind::Str || token.Kind == TLuaTokenKind::Comment) &&
             col < token.Start + token.Len);
}

bool TCodeEditorCore::HandleKey(uint16_t AKey, char32_t AChar, bool AShift, bool ACtrl, bool& ACtrlSpace,
                                bool& ABackspace)
{
    // Returns true when the key was used, and reports Ctrl+Space and Backspace through the two
    // flags for the popup logic in KeyDown. Moving keys work when read-only; editing keys do
    // nothing then.
    switch (AKey) {
    case CodeKey::Backspace:
        ABackspace = true;
        if (!FReadOnly) {
            // With Ctrl and no selection, the selection is first extended one word left so that
            // Backspace deletes the whole word.
            if (ACtrl && !FText.HasSelection()) FText.MoveWord(-1, true);
            FText.Backspace();
        }
        return true;
    case CodeKey::Delete:
        // Shift+Delete cuts instead of deleting.
        if (AShift) CutToClipboard();
        else if (!FReadOnly) {
            if (ACtrl && !FText.HasSelection()) FText.MoveWord(1, true);
            FText.DeleteForward();
        }
        return true;
    case CodeKey::Tab:
        // Ctrl+Tab is left to the host.
        if (ACtrl) return false;
        if (!FReadOnly) {
            if (AShift) FText.Outdent();
            else FText.Indent();
        }
        return true;
    case CodeKey::Enter:
        if (!FReadOnly) FText.NewLine();
        return true;
    case CodeKey::Space:
        if (!ACtrl) return false;
        ACtrlSpace = true;
        ShowCompletion();
        return true;
    case CodeKey::PageUp:
        // Page keys move both the view and the caret by one screen of lines.
        FTopLine = std::max(0, FTopLine - VisibleLines());
        FText.MoveVertical(-VisibleLines(), AShift);
        return true;
    case CodeKey::PageDown:
        FTopLine += VisibleLines();
        ClampScroll();
        FText.MoveVertical(VisibleLines(), AShift);
        return true;
    case CodeKey::Home:
        if (ACtrl) FText.MoveDocument(false, AShift);
        else FText.MoveHome(AShift);
        return true;
    case CodeKey::End:
        if (ACtrl) FText.MoveDocument(true, AShift);
        else FText.MoveEnd(AShift);
        return true;
    case CodeKey::Left:
    case CodeKey::Right: {
        const int32_t direction = AKey == CodeKey::Left ? -1 : 1;
        if (ACtrl) FText.MoveWord(direction, AShift);
        else FText.MoveHorizontal(direction, AShift);
        return true;
    }
    case CodeKey::Up:
    case CodeKey::Down: {
        const int32_t direction = AKey == CodeKey::Up ? -1 : 1;
        // Ctrl+Up and Ctrl+Down scroll the view without moving the caret.
        if (ACtrl) ScrollLines(direction);
        else FText.MoveVertical(direction, AShift);
        return true;
    }
    case CodeKey::Insert:
        if (ACtrl) CopyToClipboard();
        else if (AShift) PasteFromClipboard();
        else return false;
        return true;
    default: break;
    }
    if (!ACtrl) return false;
    switch (AKey) {
    case CodeKey::A: SelectAll(); return true;
    case CodeKey::C: CopyToClipboard(); return true;
    case CodeKey::V: PasteFromClipboard(); return true;
    case CodeKey::X: CutToClipboard(); return true;
    case CodeKey::Y: Redo(); return true;
    case CodeKey::Z:
        if (AShift) Redo();
        else Undo();
        return true;
    default: break;
    }
    // The comment toggle matches either key code or the typed character.
    if (AKey == CodeKey::Slash || AKey == CodeKey::NumpadDivide || AChar == U'/') {
        ToggleComment();
        return true;
    }
    return false;
}

bool TCodeEditorCore::KeyDown(uint16_t AKey, char32_t AChar, bool AShift, bool ACtrl)
{
    const bool popupShown = FCompVisible;
    // While the popup is shown, its keys are handled first; anything it does not handle falls
    // through to the normal keys below.
    if (popupShown) {
        switch (AKey) {
        case CodeKey::Enter:
            // A word typed whole ("do", a name that is offered as it stands) is kept: Enter then
            // breaks the line.
            if (CompletionWordIsWhole()) {
                HideCompletion();
                // The break lets HandleKey insert the line break.
                break;
            }
            if (!FReadOnly) AcceptCompletion();
            return true;
        case CodeKey::Tab:
            if (!FReadOnly) AcceptCompletion();
            return true;
        case CodeKey::Escape: HideCompletion(); return true;
        case CodeKey::Up: MoveCompletionIndex(-1); return true;
        case CodeKey::Down: MoveCompletionIndex(1); return true;
        case CodeKey::PageUp: MoveCompletionIndex(-kCompletionRows); return true;
        case CodeKey::PageDown: MoveCompletionIndex(kCompletionRows); return true;
        default: break;
        }
    }
    bool ctrlSpace = false;
    bool backspace = false;
    if (HandleKey(AKey, AChar, AShift, ACtrl, ctrlSpace, backspace)) {
        // After Backspace the list is refreshed while the caret is still past the word start, or
        // sits right at it just after a dot or colon; otherwise it closes. Any other handled key
        // closes it, except Ctrl+Space.
        if (popupShown && FCompVisible) {
            if (backspace) {
                const TCodePos caret = FText.Caret();
                const std::u32string_view before = TextBeforeCaret();
                const bool afterSeparator =
                    caret.Col == FCompStart && !before.empty() && (before.back() == U'.' || before.back() == U':');
                if (caret.Col > FCompStart || afterSeparator) UpdateCompletion();
                else HideCompletion();
            } else if (!ctrlSpace) {
                HideCompletion();
            }
        }
        // Ctrl+Space leaves the view where it is.
        if (!ctrlSpace) ScrollToCaret();
        return true;
    }
    // Control characters and unhandled Ctrl combinations go back to the host.
    if (AChar < 32 || ACtrl) return false;
    if (!FReadOnly) TypeCharacter(AChar);
    return true;
}

void TCodeEditorCore::TypeCharacter(char32_t AChar)
{
    FText.InsertText(Utf8Of(std::u32string_view(&AChar, 1)), true);
    ScrollToCaret();
    if (IsIdentifierChar(AChar)) {
        if (FCompVisible) {
            UpdateCompletion();
        } else if (CanCompleteHere()) {
            const std::u32string_view before = TextBeforeCaret();
            // Only a run of two opens the popup: a third character ends the count.
            size_t run = 0;
            while (run < 3 && run < before.size() && IsIdentifierChar(before[before.size() - 1 - run])) ++run;
            const char32_t first = run > 0 ? before[before.size() - run] : 0;
            if (run == 2 && !(first >= U'0' && first <= U'9')) UpdateCompletion();
        }
    } else if (AChar == U'.' || AChar == U':') {
        if (CanCompleteHere() && IsCompletionTrigger(TextBeforeCaret())) UpdateCompletion();
        else HideCompletion();
    } else {
        HideCompletion();
    }
}

void TCodeEditorCore::MouseDown(float X, float Y, bool AShift)
{
    if (FCompVisible) {
        const TCodeRect popup = CompletionRect();
        if (popup.Contains(X, Y)) {
            // The row under the pointer, taking into account how far the list is scrolled.
            const int32_t row = static_cast<int32_t>(std::floor((Y - popup.Top - 3) / FLineHeight)) + FCompTop;
            if (row >= FCompTop && row < FCompTop + CompletionRows() && row < static_cast<int32_t>(FCompItems.size())) {
                FCompIndex = row;
                if (!FReadOnly) AcceptCompletion();
                else Repaint();
            }
            return;
        }
        HideCompletion();
    }
    TCodeRect track, thumb;
    VScrollRects(track, thumb);
    if (track.Contains(X, Y)) {
        FDragBar = TCodeDragBar::Vertical;
        // Grabbing the thumb keeps the pointer's offset within it; a click elsewhere on the track
        // centres the thumb under the pointer. MouseMove applies the drag at once.
        FDragOffset = thumb.Contains(X, Y) ? Y - thumb.Top : thumb.Height() / 2;
        MouseMove(X, Y);
        return;
    }
    HScrollRects(track, thumb);
    // The strip runs from the gutter to the right edge, corner included.
    const TCodeRect strip = {GutterWidth(), track.Top, FWidth, track.Bottom};
    if (strip.Contains(X, Y)) {
        FDragBar = TCodeDragBar::Horizontal;
        FDragOffset = thumb.Contains(X, Y) ? X - thumb.Left : thumb.Width() / 2;
        MouseMove(X, Y);
        return;
    }
    if (X >= GutterWidth()) {
        FText.SetCaret(PointToPos(X, Y), AShift);
        FSelecting = true;
        return;
    }
    // A click in the gutter selects its whole line together with its break, or up to the line's
    // end when it is the last line.
    const int32_t line = std::clamp(static_cast<int32_t>(std::floor(Y / FLineHeight)) + FTopLine, 0, FText.GetLineCount() - 1);
    if (line + 1 < FText.GetLineCount()) FText.SelectRange({line, 0}, {line + 1, 0});
    else FText.SelectRange({line, 0}, {line, static_cast<int32_t>(FText.Lines(line).size())});
}

TCodeCursor TCodeEditorCore::MouseMove(float X, float Y)
{
    if (FDragBar == TCodeDragBar::Vertical) {
        TCodeRect track, thumb;
        VScrollRects(track, thumb);
        const float travel = track.Height() - thumb.Height();
        if (travel > 0) {
            const int32_t visible = VisibleLines();
            const int32_t total = std::max(visible, FText.GetLineCount() + visible / 2);
            // The inverse of the thumb formula in VScrollRects.
            FTopLine = RoundHalfEven((Y - FDragOffset - track.Top) / travel * static_cast<float>(total - visible));
        }
        ClampScroll();
        Repaint();
        return TCodeCursor::Arrow;
    }
    if (FDragBar == TCodeDragBar::Horizontal) {
        TCodeRect track, thumb;
        HScrollRects(track, thumb);
        const float travel = track.Width() - thumb.Width();
        if (travel > 0) {
            const float area = TextAreaWidth();
            FScrollX = (X - FDragOffset - track.Left) / travel * (std::max(ContentWidth(), area) - area);
        }
        ClampScroll();
        Repaint();
        return TCodeCursor::Arrow;
    }
    if (FSelecting) {
        // Dragging above or below the text scrolls one line per move, and Y is clamped so the
        // caret lands on a visible line.
        if (Y < 0) FTopLine = std::max(0, FTopLine - 1);
        else if (Y > TextAreaHeight()) FTopLine += 1;
        ClampScroll();
        const float y = std::clamp(Y, 0.0f, std::max(0.0f, TextAreaHeight() - 1));
        FText.SetCaret(PointToPos(X, y), true);
        ScrollToCaret();
        return TCodeCursor::IBeam;
    }
    // The arrow cursor is shown over the scroll bars and the gutter.
    if (X >= FWidth - kScrollBarSize || Y >= FHeight - kScrollBarSize || X < GutterWidth()) return TCodeCursor::Arrow;
    return TCodeCursor::IBeam;
}

void TCodeEditorCore::MouseUp()
{
    FSelecting = false;
    FDragBar = TCodeDragBar::None;
}

void TCodeEditorCore::DoubleClick()
{
    FSelecting = false;
    FText.SelectWord(FText.Caret());
}

void TCodeEditorCore::MouseWheel(float ADelta, bool AShift)
{
    // The delta counts 120 per notch: 3 lines per notch, or 6 columns with Shift. Example: a delta
    // of 240 moves 6 lines up.
    if (AShift) FScrollX -= ADelta / 120 * 6 * FCharWidth;
    else FTopLine -= RoundHalfEven(ADelta / 120 * 3);
    HideCompletion();
    ClampScroll();
    Repaint();
}

} // namespace qm
