#pragma once
// Everything the Lua code editor control decides without a window: the cached lexer states,
// scrolling and geometry, the key map, the mouse rules, the completion popup and the clipboard
// commands. The control measures its font, paints what this says and feeds it events; keys
// arrive as the numeric key constants (8 Backspace, 13 Enter, 37-40 arrows, 65 'A' ...).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scripting/UCodeText.h"
#include "scripting/ULuaCompletion.h"
#include "scripting/ULuaLexer.h"

namespace qm {

namespace CodeKey {
constexpr uint16_t Backspace = 8, Tab = 9, Enter = 13, Escape = 27, Space = 32, PageUp = 33, PageDown = 34, End = 35,
                   Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46, A = 65, C = 67,
                   V = 86, X = 88, Y = 89, Z = 90, NumpadDivide = 111, Slash = 191;
}

struct TCodeRect {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Contains(float X, float Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
    float Width() const { return Right - Left; }
    float Height() const { return Bottom - Top; }
};

struct TCodePoint {
    float X = 0, Y = 0;
};

enum class TCodeDragBar { None, Vertical, Horizontal };
enum class TCodeCursor { IBeam, Arrow };

class TCodeEditorCore {
public:
    static constexpr float kScrollBarSize = 8;
    static constexpr int32_t kCompletionRows = 8;

    // Clipboard text; an unset function stands for a missing clipboard service.
    using TGetClipboard = std::function<std::string()>;
    using TSetClipboard = std::function<void(const std::string&)>;
    // AFirstLine..ALastLine changed alone (rows of those lines), or the whole view when AAll.
    using TRepaintEvent = std::function<void(bool AAll, int32_t AFirstLine, int32_t ALastLine)>;

    TCodeEditorCore();
    TCodeEditorCore(const TCodeEditorCore&) = delete;
    TCodeEditorCore& operator=(const TCodeEditorCore&) = delete;

    TCodeText& Code() { return FText; }
    const TCodeText& Code() const { return FText; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue) { FReadOnly = AValue; }
    int32_t ErrorLine() const { return FErrorLine; }
    void SetErrorLine(int32_t AValue) { FErrorLine = AValue; }

    void SetOnChange(std::function<void()> AValue) { FOnChange = std::move(AValue); }
    void SetOnCaretChange(std::function<void()> AValue) { FOnCaretChange = std::move(AValue); }
    void SetOnRepaint(TRepaintEvent AValue) { FOnRepaint = std::move(AValue); }
    // A rectangle of the control changed alone (the completion popup's, before and after a
    // change of the popup); without it the whole view repaints.
    void SetOnRepaintArea(std::function<void(const TCodeRect&)> AValue) { FOnRepaintArea = std::move(AValue); }
    void SetOnResetBlink(std::function<void()> AValue) { FOnResetBlink = std::move(AValue); }
    void SetClipboard(TGetClipboard AGet, TSetClipboard ASet)
    {
        FGetClipboard = std::move(AGet);
        FSetClipboard = std::move(ASet);
    }

    // Metrics and size, from the control.
    void SetMetrics(float ACharWidth, float ALineHeight);
    void SetSize(float AWidth, float AHeight);
    float CharWidth() const { return FCharWidth; }
    float LineHeight() const { return FLineHeight; }
    float Width() const { return FWidth; }
    float Height() const { return FHeight; }
    int32_t TopLine() const { return FTopLine; }
    float ScrollX() const { return FScrollX; }

    // Geometry in control coordinates.
    float GutterWidth() const;
    float TextLeft() const;
    float TextAreaWidth() const;
    float TextAreaHeight() const;
    int32_t VisibleLines() const;
    float ContentWidth() const;
    TCodePoint PosToPoint(TCodePos APos) const;
    TCodePos PointToPos(float X, float Y) const;
    // The part of a line's token whose columns the view shows between the gutter and the bar,
    // with a column more on either side; Len 0 when it shows none. A long token is drawn from it.
    TLuaToken ShownPart(const TLuaToken& AToken) const;
    // Track and thumb of each scroll bar.
    void VScrollRects(TCodeRect& ATrack, TCodeRect& AThumb) const;
    void HScrollRects(TCodeRect& ATrack, TCodeRect& AThumb) const;

    // The lexer state at the start of every line (LineCount + 1 entries), brought up to date:
    // after an edit only the changed lines and those whose start state moved are read again.
    const std::vector<int32_t>& States();
    // Lines tokenized to keep the states, since the control was made.
    int64_t LexedLines() const { return FLexedLines; }
    // Characters the lexer read for the caret's line, since the control was made.
    int64_t LexedCaretLineChars() const { return FLexedCaretLineChars; }
    // The tokens of one line from its cached state: the caret's line as kept, another line lexed
    // into AScratch.
    const std::vector<TLuaToken>& LineTokens(int32_t ALine, std::vector<TLuaToken>& AScratch);

    void ClampScroll();
    void ScrollToCaret();
    void ScrollLines(int32_t ADelta);
    void GotoLine(int32_t ALine);
    bool FindNext(const std::string& AWhat);
    void Undo();
    void Redo();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void SelectAll() { FText.SelectAll(); }
    void ToggleComment();
    void ShowCompletion() { UpdateCompletion(); }

    // The bracket at the caret and its partner, for the outline; kept until the text or the
    // caret changes.
    struct TBracketPair {
        bool Found = false;
        TCodePos Bracket;
        TCodePos Match;
        int32_t EditCount = -1;
        TCodePos Caret;
    };
    TBracketPair BracketPair();

    // Completion popup.
    bool CompletionVisible() const { return FCompVisible; }
    const std::vector<TLuaCompletion>& CompletionItems() const { return FCompItems; }
    int32_t CompletionIndex() const { return FCompIndex; }
    int32_t CompletionTop() const { return FCompTop; }
    int32_t CompletionStart() const { return FCompStart; }
    int32_t CompletionRows() const;
    TCodeRect CompletionRect() const;
    // The row of a candidate inside the popup.
    TCodeRect CompletionRowRect(int32_t ARow) const;
    void UpdateCompletion();
    void HideCompletion();
    void AcceptCompletion();
    // Whether the word before the caret is a keyword or one of the offered names as it stands.
    bool CompletionWordIsWhole() const;
    bool CanCompleteHere();

    // Input. KeyDown answers whether the key was consumed; AChar is the key's character (0 for
    // none); Ctrl counts only without Alt.
    bool KeyDown(uint16_t AKey, char32_t AChar, bool AShift, bool ACtrl);
    void MouseDown(float X, float Y, bool AShift);
    TCodeCursor MouseMove(float X, float Y);
    void MouseUp();
    void DoubleClick();
    void MouseWheel(float ADelta, bool AShift);
    TCodeDragBar DragBar() const { return FDragBar; }

private:
    void TextChanged();
    void Repaint() { if (FOnRepaint) FOnRepaint(true, 0, 0); }
    void MoveCompletionIndex(int32_t ADelta);
    // The popup's area as it was and as it is; the rest of the view is left alone.
    void RepaintCompletion(bool AWasShown, const TCodeRect& AWas);
    void KeepCompletionRowVisible();
    bool HandleKey(uint16_t AKey, char32_t AChar, bool AShift, bool ACtrl, bool& ACtrlSpace, bool& ABackspace);
    void TypeCharacter(char32_t AChar);
    std::u32string_view TextBeforeCaret() const;
    // The tokens of line ALine lexed from AState, with its end state: the caret's line from
    // FCaretLex, any other line into AScratch.
    const std::vector<TLuaToken>& LexLine(int32_t ALine, int32_t AState, int32_t& AEndState,
                                          std::vector<TLuaToken>& AScratch);

    // The caret's line as last lexed. Its tokens hold while the text's edit count does; after
    // one edit inside the line, only the tokens from the edit up to where they meet the old
    // ones again are lexed, so a key costs the same on a long line as on a short one.
    struct TCaretLineLex {
        int32_t Line = -1;
        int32_t EditCount = -1;
        int32_t StartState = 0;
        int32_t EndState = 0;
        std::vector<TLuaToken> Tokens;
    };

    TCodeText FText;
    TCaretLineLex FCaretLex;
    std::vector<TLuaToken> FLexScratch;
    std::vector<int32_t> FStates;
    bool FStatesDirty = true;
    bool FChangePending = false;
    TCodeLineChange FPendingChange;
    int32_t FLastEditCount = 0;
    int32_t FTopLine = 0;
    float FScrollX = 0;
    float FCharWidth = 8;
    float FLineHeight = 19;
    float FWidth = 0;
    float FHeight = 0;
    bool FSelecting = false;
    TCodeDragBar FDragBar = TCodeDragBar::None;
    float FDragOffset = 0;
    bool FReadOnly = false;
    int32_t FErrorLine = -1;
    bool FCompVisible = false;
    std::vector<TLuaCompletion> FCompItems;
    int32_t FCompIndex = 0;
    int32_t FCompTop = 0;
    int32_t FCompStart = 0;
    std::string FCompGroup;
    int64_t FLexedLines = 0;
    int64_t FLexedCaretLineChars = 0;
    TCodePos FLastCaret;
    TBracketPair FBrackets;
    bool FBracketsKnown = false;
    std::function<void()> FOnChange;
    std::function<void()> FOnCaretChange;
    std::function<void()> FOnResetBlink;
    TRepaintEvent FOnRepaint;
    std::function<void(const TCodeRect&)> FOnRepaintArea;
    TGetClipboard FGetClipboard;
    TSetClipboard FSetClipboard;
};

} // namespace qm
