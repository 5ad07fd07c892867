#pragma once
// The text model behind the Lua code editor: lines, a caret and an anchor that delimit the
// selection, the editing and caret-motion commands with Lua-aware indentation, line comments,
// bracket matching and search, and an undo history of whole-text snapshots whose typing and
// deleting steps are grouped. No user interface: the editor control forwards its keys here and
// repaints on the change event.
//
// Lines hold code points, so a column counts characters and the caret never splits one; the
// text goes in and out as UTF-8 (invalid bytes read as U+FFFD).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

using TCodeLine = std::u32string;

// The code points of a UTF-8 text; a byte that starts no well-formed sequence becomes U+FFFD.
TCodeLine CodePointsOf(std::string_view AText);
std::string Utf8Of(std::u32string_view AText);

struct TCodePos {
    int32_t Line = 0;
    int32_t Col = 0;
    static TCodePos Create(int32_t ALine, int32_t ACol) { return {ALine, ACol}; }
    friend bool operator==(const TCodePos&, const TCodePos&) = default;
    friend bool operator<(const TCodePos& A, const TCodePos& B)
    {
        return A.Line < B.Line || (A.Line == B.Line && A.Col < B.Col);
    }
};

enum class TCodeEditGroup { None, Typing, Deleting };

// Lines the last text change left alone at the start and at the end of the text (the same
// count before and after the change), so a lexer cache re-reads only the lines between.
struct TCodeLineChange {
    int32_t KeptBefore = 0;
    int32_t KeptAfter = 0;
};

class TCodeText {
public:
    using TLineRef = std::shared_ptr<const TCodeLine>;
    // Snapshots share unchanged lines with the text and with each other.
    struct TSnapshot {
        std::vector<TLineRef> Lines;
        TCodePos Caret;
        TCodePos Anchor;
        int32_t Version = 0;
    };
    using TChangeEvent = std::function<void(TCodeText& ASender)>;
    static constexpr size_t kMaxUndo = 300;

    TCodeText();

    // Raises std::out_of_range outside 0..LineCount - 1.
    const TCodeLine& Lines(int32_t AIndex) const;
    std::string GetLine(int32_t AIndex) const;
    std::string GetText() const;
    void SetText(std::string_view AValue);
    int32_t GetLineCount() const { return static_cast<int32_t>(FLines.size()); }
    // Every line, for the lexer and completion.
    std::vector<std::u32string_view> LineViews() const;
    TCodePos Caret() const { return FCaret; }
    TCodePos Anchor() const { return FAnchor; }
    int32_t EditCount() const { return FEditCount; }
    bool GetModifiedFlag() const { return FVersion != FSavedVersion; }
    bool Modified() const { return GetModifiedFlag(); }
    const TChangeEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TChangeEvent AValue) { FOnChange = std::move(AValue); }
    TCodeLineChange LastChange() const { return FLastChange; }
    size_t UndoCount() const { return FUndo.size(); }

    void MarkSaved();
    bool HasSelection() const { return !(FCaret == FAnchor); }
    TCodePos SelStart() const { return FCaret < FAnchor ? FCaret : FAnchor; }
    TCodePos SelEnd() const { return FCaret < FAnchor ? FAnchor : FCaret; }
    std::string SelectedText() const;

    void SetCaret(TCodePos P, bool AExtend);
    void SelectAll();
    void SelectRange(TCodePos AFrom, TCodePos ATo);
    void SelectWord(TCodePos P);
    void MoveHorizontal(int32_t ADelta, bool AExtend);
    void MoveVertical(int32_t ADelta, bool AExtend);
    void MoveWord(int32_t ADirection, bool AExtend);
    void MoveHome(bool AExtend);
    void MoveEnd(bool AExtend);
    void MoveDocument(bool AToEnd, bool AExtend);

    void InsertText(std::string_view AText, bool ATyping);
    void DeleteSelection();
    void Backspace();
    void DeleteForward();
    void NewLine();
    void Indent();
    void Outdent();
    void ToggleComment();

    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    void Undo();
    void Redo();

    bool FindNext(std::string_view AWhat, bool ACaseSensitive);
    bool MatchingBracket(TCodePos& ABracket, TCodePos& AMatch) const;
    std::string WordBeforeCaret(int32_t& AStart) const;

    static bool IsWordChar(char32_t C);
    // Whether the text before the caret ends a Lua block opener.
    static bool OpensBlock(std::u32string_view AText);

private:
    const TCodeLine& Line(int32_t AIndex) const { return *FLines[static_cast<size_t>(AIndex)]; }
    int32_t LineLength(int32_t AIndex) const { return static_cast<int32_t>(Line(AIndex).size()); }
    void PutLine(int32_t AIndex, TCodeLine AText);
    void LoadLines(std::u32string_view AText);
    TCodePos ClampPos(TCodePos P) const;
    TSnapshot TakeSnapshot() const;
    void RestoreSnapshot(const TSnapshot& ASnapshot);
    void PushUndo(TCodeEditGroup AGroup);
    void NoteChange(int32_t AFirstLine, int32_t ALastLine);
    void DeleteTextRange(TCodePos A, TCodePos B);
    // The lines a line command works on: the selection's lines without a last line that the
    // selection only touches at column 0.
    void CommandLines(int32_t& AFirst, int32_t& ALast) const;
    void Changed();

    std::vector<TLineRef> FLines;
    TCodePos FCaret;
    TCodePos FAnchor;
    std::vector<TSnapshot> FUndo;
    std::vector<TSnapshot> FRedo;
    TCodeEditGroup FGroup = TCodeEditGroup::None;
    int32_t FVersion = 0;
    int32_t FSavedVersion = 0;
    int32_t FNextVersion = 0;
    int32_t FPreferredCol = 0;
    int32_t FEditCount = 0;
    TChangeEvent FOnChange;
    TCodeLineChange FLastChange;
};

} // namespace qm
