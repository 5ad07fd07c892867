#pragma once
// The text model behind the Lua code editor: lines, a caret and an anchor that delimit the
// selection, the editing and caret-motion commands with Lua-aware indentation, line comments,
// bracket matching and search, and an undo history of whole-text snapshots whose typing and
// deleting steps are grouped. No user interface: the editor control forwards its keys here and
// repaints on the change event.
//
// An undo step keeps only the lines its edits replaced, so opening one costs the same in a
// short script and in a long one. Each line also carries what the bracket matcher and the
// completion need to pass it over whole: its bracket counts and the names it holds.
//
// Lines hold code points, so a column counts characters and the caret never splits one; the
// text goes in and out as UTF-8 (invalid bytes read as U+FFFD).

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm {

using TCodeLine = std::u32string;

// The code points of a UTF-8 text; a byte that starts no well-formed sequence becomes U+FFFD.
TCodeLine CodePointsOf(std::string_view AText);
std::string Utf8Of(std::u32string_view AText);

inline bool IsAsciiNameChar(char32_t C)
{
    return (C >= U'a' && C <= U'z') || (C >= U'A' && C <= U'Z') || (C >= U'0' && C <= U'9') || C == U'_';
}

// A longer run of name characters is no name: completion does not offer it, and typing inside
// it neither copies nor keeps its text.
constexpr size_t kMaxCodeNameLength = 128;

// Calls AVisit(start, end) for each name that starts in AFrom..ATo - 1 of a line, left to right:
// a run of ASCII letters, digits and "_" of two to kMaxCodeNameLength characters that starts with
// no digit and does not follow "." or ":", and ADash(start) for each "--" that starts there (one for each of
// two "-" in a row); the reading stops where ADash answers false. Strings are not skipped. AFrom
// must be the start of a run or stand after a character that is no name character.
template <typename TVisit, typename TDash>
void ForEachCodeNameAndDash(std::u32string_view ALine, size_t AFrom, size_t ATo, TVisit&& AVisit, TDash&& ADash)
{
    size_t i = AFrom;
    while (i < ATo) {
        const char32_t c = ALine[i];
        if (c == U'-' && i + 1 < ALine.size() && ALine[i + 1] == U'-' && !ADash(i)) break;
        const bool starts = IsAsciiNameChar(c) && !(c >= U'0' && c <= U'9') && (i == 0 || !IsAsciiNameChar(ALine[i - 1]));
        if (!starts) {
            ++i;
            continue;
        }
        // A run is read no further than it takes to know it is too long; its other characters
        // start nothing.
        const size_t limit = std::min(ALine.size(), i + kMaxCodeNameLength + 1);
        size_t end = i;
        while (end < limit && IsAsciiNameChar(ALine[end])) ++end;
        const bool member = i > 0 && (ALine[i - 1] == U'.' || ALine[i - 1] == U':');
        if (end - i >= 2 && end - i <= kMaxCodeNameLength && !member) AVisit(i, end);
        i = end;
    }
}

// Calls AVisit(start, end) for each name of a line, left to right: a name as above that stands
// before the line's "--". AFrom, when given, as above: the names from there on.
template <typename TVisit>
void ForEachCodeName(std::u32string_view ALine, TVisit&& AVisit, size_t AFrom = 0)
{
    ForEachCodeNameAndDash(ALine, AFrom, ALine.size(), AVisit, [](size_t) { return false; });
}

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
    // When the change was one edit of characters inside one line: that line, the 0-based column
    // where the edit starts, the characters it took away and those it put in; Line is -1 when
    // the change was anything else, so a cache of the line's tokens can take up the edit alone.
    int32_t Line = -1;
    int32_t Col = 0;
    int32_t Removed = 0;
    int32_t Inserted = 0;
};

// For one kind of bracket in one line: opens minus closes, the lowest count of opens minus closes
// over the line's beginnings (0 for none), and of closes minus opens over its endings.
struct TCodeBracketCounts {
    int32_t Net = 0;
    int32_t LowFromLeft = 0;
    int32_t LowFromRight = 0;
};

class TCodeText {
public:
    // A name of a line: where it starts and its id.
    struct TNameAt {
        int32_t Start = 0;
        int32_t Id = 0;
    };
    // A line and what is known about it; shared, and never changed while anything but the line
    // list holds it (its bracket counts and its list of names are worked out when first asked
    // for, and then kept).
    //
    // The line keeps every name of its text and every "--" (comment or not) in two lists: by
    // where they stand, and by id and then where they stand ("--" under the id -1, so the first
    // entry tells where the comment starts). The names in front of the comment are the line's
    // names, so a "--" made or broken moves the cut-off and reads no name again. A place is kept
    // from the start of the line for the entries before the last edit and from its end for those
    // after it, so an edit shifts no later entry; only the entries between two edits' places
    // change their form when the edits move apart.
    struct TLineData {
        TCodeLine Text;
        // "()", "[]", "{}"
        const std::array<TCodeBracketCounts, 3>& Brackets() const;
        // The ids of its names, each once, in the order they first appear.
        const std::vector<int32_t>& Names() const;
        // Bit (id % 64) of each of them.
        uint64_t NameBits() const;
        // Whether a name with id AId stands in front of the comment.
        bool Holds(int32_t AId) const;
        // Where the line's first "--" starts; the length for none.
        int32_t CommentAt() const { return FCommentAt; }

    private:
        friend class TCodeText;
        // A kept place as the start it stands for.
        int32_t StartOf(int32_t AKept) const { return AKept < 0 ? AKept + static_cast<int32_t>(Text.size()) : AKept; }
        // Calls AVisit(id) for the first entry of each id of a name in front of the comment, by id.
        template <typename TVisit>
        void ForEachHeldId(TVisit&& AVisit) const;

        std::vector<TNameAt> FRuns;                      // by place; Start is the kept place
        std::vector<std::pair<int32_t, int32_t>> FById;  // id and kept place, by id and place
        size_t FGap = 0;                                 // FRuns before it keep a start, from it on an end
        int32_t FCommentAt = 0;
        mutable std::array<TCodeBracketCounts, 3> FBrackets{};
        mutable bool FBracketsKnown = false;
        mutable std::vector<int32_t> FNames;
        mutable uint64_t FNameBits = 0;
        mutable bool FNamesKnown = false;
    };
    using TLineRef = std::shared_ptr<const TLineData>;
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
    // The length of the longest line.
    int32_t LongestLineLength() const { return FLengths.empty() ? 0 : FLengths.rbegin()->first; }

    // The names of the text, as completion offers them: ASCII identifiers of two to
    // kMaxCodeNameLength characters that start with a letter or "_", do not follow "." or ":" and stand before the
    // line's "--". Each gets an id for the life of the text (SetText starts again).
    const std::vector<int32_t>& LineNames(int32_t ALine) const { return FLines[static_cast<size_t>(ALine)]->Names(); }
    uint64_t LineNameBits(int32_t ALine) const { return FLines[static_cast<size_t>(ALine)]->NameBits(); }
    const std::string& NameOf(int32_t AId) const { return FNames[static_cast<size_t>(AId)].Text; }
    // The ids of the names that some line holds now, in no order.
    const std::vector<int32_t>& NamesInUse() const;
    // How many lines hold the name AText now; 0 for a name no line holds.
    int32_t NameLineCount(const std::string& AText) const;
    // The names the index keeps and their characters: those of the text and of its undo history,
    // and those gone from both since the index last let go of such names.
    size_t IndexedNameCount() const { return FNames.size() - FFreeIds.size(); }
    size_t IndexedNameChars() const { return FNameChars; }
    // Lines the undo and redo steps keep, and all the characters they keep (in those lines and
    // in spans), for the tests of the history's size.
    size_t HistoryLineCount() const;
    size_t HistoryCharCount() const;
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
    // The lines between KeptBefore and KeptAfter (of the text it restores, the same counts as in
    // the text it replaces), the caret, anchor and version to restore. A step no edit widened
    // yet (KeptBefore < 0) changes no line.
    //
    // A step whose edits all stayed inside one line keeps only the characters they replaced
    // (SpanLine >= 0, and then KeptBefore < 0): it puts SpanText in place of the SpanLength
    // characters from SpanFrom of that line (SpanFrom < 0: no edit yet). So a key typed into a
    // long line neither copies the line nor keeps it.
    struct TUndoStep {
        int32_t KeptBefore = -1;
        int32_t KeptAfter = 0;
        std::vector<TLineRef> Lines;
        TCodePos Caret;
        TCodePos Anchor;
        int32_t Version = 0;
        int32_t SpanLine = -1;
        int32_t SpanFrom = -1;
        int32_t SpanLength = 0;
        TCodeLine SpanText;
    };
    struct TName {
        std::string Text;
        int32_t Lines = 0;       // lines of the text that hold it, the open line aside
        int32_t InUseAt = -1;    // its place in FNamesInUse
    };

    const TCodeLine& Line(int32_t AIndex) const { return FLines[static_cast<size_t>(AIndex)]->Text; }
    int32_t LineLength(int32_t AIndex) const { return static_cast<int32_t>(Line(AIndex).size()); }
    TLineRef MakeLine(TCodeLine AText);
    // AOld with the characters AFrom..ATo - 1 replaced by APiece. Only the names around the
    // edit are read again, so typing into a long line costs no more than into a short one, and
    // a "--" made or broken only moves the line's cut-off.
    TLineRef EditedLine(const TLineData& AOld, size_t AFrom, size_t ATo, std::u32string_view APiece);
    // The entries of ALine after its characters AFrom..ATo - 1 were replaced by APieceLength
    // others (ALine.Text is the new text).
    void AfterEdit(TLineData& ALine, size_t AFrom, size_t ATo, size_t APieceLength);
    // The names and the "--" of AText that start in AFrom..ATo - 1 (AFrom as ForEachCodeName
    // takes it), with their ids (-1 for a "--") and their starts less AEnd, appended to ARuns;
    // a name met for the first time gets an id.
    void AddNameRuns(std::u32string_view AText, size_t AFrom, size_t ATo, int32_t AEnd, std::vector<TNameAt>& ARuns);
    // The lines of the text count the names each holds, except the one being edited in place
    // (FOpen): its names are answered when asked, so its edits change no count.
    void OpenLine(const TLineData& ALine);
    void CountNames(const TLineData& ALine, int32_t ADelta);
    // Every change of the line list passes here, so the name and length counts stay true.
    void ReplaceLines(int32_t AFirst, int32_t ACount, const std::vector<TLineRef>& ALines);
    void PutLine(int32_t AIndex, TCodeLine AText);
    void PutLine(int32_t AIndex, TLineRef ALine);
    void SwapLine(int32_t AIndex, TLineRef ALine);
    // A change starts with no edit of a line's characters noted; the first is kept in
    // FLastChange, a second one or a change of whole lines clears it.
    void StartChange();
    void NoteLineEdit(int32_t AIndex, size_t AFrom, size_t ATo, size_t APieceLength);
    void NoteWholeLines();
    // Line AIndex with its characters AFrom..ATo - 1 replaced by APiece: in place when nothing
    // else holds the line, else on a copy.
    void ChangeLine(int32_t AIndex, size_t AFrom, size_t ATo, std::u32string_view APiece);
    // The same for an edit of a command: the open undo step, when it keeps a span of that line,
    // grows to keep what the edit replaces.
    void EditLine(int32_t AIndex, size_t AFrom, size_t ATo, std::u32string_view APiece);
    // The open step's span, if it has one, as the one line it restores.
    void SpanToLines(TUndoStep& AStep);
    void CountLine(const TLineData& ALine, int32_t ADelta);
    void CountLength(size_t ALength, int32_t ADelta);
    void CountName(int32_t AId, int32_t ADelta);
    // The index lets go of the names that neither the text nor its history holds once the
    // characters of its names have grown past twice what they were when it last did so (and
    // past the cost of finding them), so each name typed pays for the search once.
    void ForgetUnusedNames();
    void LoadLines(std::u32string_view AText);
    TCodePos ClampPos(TCodePos P) const;
    // Puts the step's lines in place of the range it covers; answers the step that undoes that.
    TUndoStep ApplyStep(const TUndoStep& AStep);
    void PushUndo(TCodeEditGroup AGroup);
    // AInLine: the edits that follow change characters of that one line only, through EditLine.
    void NoteChange(int32_t AFirstLine, int32_t ALastLine, bool AInLine = false);
    void DeleteTextRange(TCodePos A, TCodePos B);
    // The lines a line command works on: the selection's lines without a last line that the
    // selection only touches at column 0.
    void CommandLines(int32_t& AFirst, int32_t& ALast) const;
    void Changed();

    std::vector<TLineRef> FLines;
    TCodePos FCaret;
    TCodePos FAnchor;
    std::vector<TUndoStep> FUndo;
    std::vector<TUndoStep> FRedo;
    std::vector<TName> FNames;
    std::unordered_map<std::string, int32_t> FNameIds;
    std::vector<int32_t> FNamesInUse;
    std::vector<int32_t> FFreeIds;  // ids of forgotten names, given to new names again
    size_t FNameChars = 0;
    size_t FForgetAt = 0;
    const TLineData* FOpen = nullptr;
    mutable std::vector<int32_t> FInUseAnswer;
    std::map<int32_t, int32_t> FLengths;  // line length: how many lines have it
    TCodeEditGroup FGroup = TCodeEditGroup::None;
    int32_t FVersion = 0;
    int32_t FSavedVersion = 0;
    int32_t FNextVersion = 0;
    int32_t FPreferredCol = 0;
    int32_t FEditCount = 0;
    TChangeEvent FOnChange;
    TCodeLineChange FLastChange;
    int32_t FLineEdits = 0;  // edits of a line's characters since the change started
};

} // namespace qm
