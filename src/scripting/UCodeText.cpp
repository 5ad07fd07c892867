/*
 * Holds an editable text as a vector of shared line objects of code points and carries out the
 * editor's commands on it: caret and selection moves, typing, deleting, indenting, commenting,
 * search, bracket matching, and undo and redo. Each line keeps the runs of names and "--" found in
 * it, both in text order and sorted by id, and AfterEdit patches only the stretch an edit touches.
 * The text counts, for each name, the lines holding it, except the one open line being edited in
 * place. An editing command calls PushUndo, then NoteChange to widen the open undo step over the
 * lines, or the span of one line, about to change, then EditLine, PutLine or ReplaceLines, and
 * finally Changed. Undo steps share line objects with the text, so a line is copied before an edit
 * only while something else still holds it.
 */
#include "scripting/UCodeText.h"

#include <algorithm>
#include <climits>
#include <cwctype>
#include <stdexcept>

#include "model/UUtf8.h"

namespace qm {

namespace {

// Stands in for each byte that starts no valid UTF-8 sequence, and for each code point Utf8Of
// cannot encode.
constexpr char32_t kReplacement = 0xFFFD;

// Every control character counts as blank along with the space, so trimming also drops tabs, CRs
// and NULs.
bool IsBlankChar(char32_t C) { return C <= 32; }
// Only space and tab make an indent; other blank characters end it, unlike IsBlankChar.
bool IsIndentChar(char32_t C) { return C == U' ' || C == U'\t'; }

// When the text is all blank, `from` reaches the end and `to` stops there, giving an empty view.
std::u32string_view TrimView(std::u32string_view AText)
{
    size_t from = 0;
    while (from < AText.size() && IsBlankChar(AText[from])) ++from;
    size_t to = AText.size();
    while (to > from && IsBlankChar(AText[to - 1])) --to;
    return AText.substr(from, to - from);
}

// Equals the size exactly when the text is all blank, which IsBlank relies on.
size_t LeftTrimCount(std::u32string_view AText)
{
    size_t n = 0;
    while (n < AText.size() && IsBlankChar(AText[n])) ++n;
    return n;
}

// Serves as a line's indent for MoveHome, NewLine, Outdent and ToggleComment.
size_t LeadingIndentLength(std::u32string_view AText)
{
    size_t n = 0;
    while (n < AText.size() && IsIndentChar(AText[n])) ++n;
    return n;
}

bool IsBlank(std::u32string_view AText) { return LeftTrimCount(AText) == AText.size(); }

// ASCII letters are lowered directly; other code points go through towlower, whose result depends
// on the C locale. Each code point maps to exactly one code point, so a lowered line keeps every
// column in place, which FindNext needs to select what it found.
char32_t LowerChar(char32_t C)
{
    if (C < 128) return (C >= U'A' && C <= U'Z') ? C + 32 : C;
    return static_cast<char32_t>(std::towlower(static_cast<wint_t>(C)));
}

TCodeLine Lowered(std::u32string_view AText)
{
    TCodeLine result(AText);
    for (char32_t& c : result) c = LowerChar(c);
    return result;
}

// CR LF and lone CR become LF.
TCodeLine NormalizedBreaks(std::u32string_view AText)
{
    TCodeLine result;
    result.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] == U'\r') {
            result.push_back(U'\n');
            // The LF after a CR is skipped, so "a\r\nb" and "a\rb" both become "a\nb" rather than
            // leaving an empty line between.
            if (i + 1 < AText.size() && AText[i + 1] == U'\n') ++i;
        } else {
            result.push_back(AText[i]);
        }
    }
    return result;
}

// Always yields at least one piece, and a break at the end yields an empty last piece: "a\n" gives
// "a" and "". LoadLines and InsertText rely on this to make one line per piece.
std::vector<TCodeLine> SplitLines(std::u32string_view AText)
{
    const TCodeLine text = NormalizedBreaks(AText);
    std::vector<TCodeLine> pieces;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(U'\n', from);
        if (at == TCodeLine::npos) {
            pieces.emplace_back(text.substr(from));
            break;
        }
        pieces.emplace_back(text.substr(from, at - from));
        from = at + 1;
    }
    return pieces;
}

constexpr std::u32string_view kOpenBrackets = U"([{";
constexpr std::u32string_view kCloseBrackets = U")]}";

// For each of the three bracket kinds, Net is opens minus closes and LowFromLeft the lowest
// running Net reached at a close. For "a)(b(": after ')' Net is -1, the low is -1, and Net ends at
// 1, so LowFromRight is -1 - 1 = -2, the lowest closes-minus-opens count when reading back from
// the end ('(' gives -1, the next '(' -2).
std::array<TCodeBracketCounts, 3> CountBrackets(std::u32string_view AText)
{
    std::array<TCodeBracketCounts, 3> counts{};
    for (char32_t c : AText) {
        size_t kind = kOpenBrackets.find(c);
        if (kind != std::u32string_view::npos) {
            ++counts[kind].Net;
            continue;
        }
        kind = kCloseBrackets.find(c);
        if (kind == std::u32string_view::npos) continue;
        TCodeBracketCounts& count = counts[kind];
        --count.Net;
        // Only a close lowers Net, so the low is checked only here.
        count.LowFromLeft = std::min(count.LowFromLeft, count.Net);
    }
    // An ending's closes minus opens is the count of its beginning minus the line's.
    for (TCodeBracketCounts& count : counts) count.LowFromRight = count.LowFromLeft - count.Net;
    return counts;
}

// The pointer test comes first so that lines shared between the text and a step compare without
// reading their characters.
bool SameText(const TCodeText::TLineRef& A, const TCodeText::TLineRef& B) { return A == B || A->Text == B->Text; }

} // namespace

// A zero length from Utf8SequenceLength gives one replacement and moves on by one byte, so a bad
// byte never stops the decoding or swallows the bytes after it.
TCodeLine CodePointsOf(std::string_view AText)
{
    TCodeLine result;
    result.reserve(AText.size());
    size_t i = 0;
    while (i < AText.size()) {
        const size_t length = Utf8SequenceLength(AText.substr(i));
        if (length == 0) {
            result.push_back(kReplacement);
            ++i;
            continue;
        }
        // Bytes are read as unsigned so a high bit does not sign-extend into the code point.
        const auto byte = [&](size_t k) { return static_cast<char32_t>(static_cast<uint8_t>(AText[i + k])); };
        char32_t c;
        if (length == 1) c = byte(0);
        else if (length == 2) c = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        else if (length == 3) c = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        else c = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
        result.push_back(c);
        i += length;
    }
    return result;
}

// Reserves one byte per code point, the exact size for ASCII text; longer sequences grow the
// string.
std::string Utf8Of(std::u32string_view AText)
{
    std::string result;
    result.reserve(AText.size());
    for (char32_t c : AText) {
        // Code points above the Unicode range and surrogates are written as U+FFFD, so the output
        // is always valid UTF-8.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (c >> 12)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (c >> 18)));
            result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

// The text is never without a line: an empty text is one empty line, counted like any other so the
// length counts include it.
TCodeText::TCodeText()
{
    FLines.push_back(MakeLine({}));
    CountLine(*FLines.back(), 1);
}

// Counted on first request and kept until AfterEdit clears FBracketsKnown, so MatchingBracket
// reads most lines' counts without scanning them again.
const std::array<TCodeBracketCounts, 3>& TCodeText::TLineData::Brackets() const
{
    if (!FBracketsKnown) {
        FBrackets = CountBrackets(Text);
        FBracketsKnown = true;
    }
    return FBrackets;
}

namespace {

// Names get ids from 0 upward, so this id sorts before every name in FById, and a "--" present in
// a line always sits at its front.
constexpr int32_t kDashId = -1;

} // namespace

// For each name between AFrom and ATo it finds or makes an id and appends a run; for each "--" it
// appends a run with kDashId. Each run's start is kept as AStart - AEnd: with AEnd 0 that is the
// column, and with AEnd the text's length it is a negative offset from the end.
void TCodeText::AddNameRuns(std::u32string_view AText, size_t AFrom, size_t ATo, int32_t AEnd, std::vector<TNameAt>& ARuns)
{
    std::string name;
    ForEachCodeNameAndDash(
        AText, AFrom, ATo,
        [&](size_t AStart, size_t AStop) {
            name.clear();
            for (size_t i = AStart; i < AStop; ++i) name.push_back(static_cast<char>(AText[i]));
            // A freed id is reused before FNames grows, keeping FNames as short as the names
            // alive.
            const int32_t next = FFreeIds.empty() ? static_cast<int32_t>(FNames.size()) : FFreeIds.back();
            const auto [at, added] = FNameIds.try_emplace(name, next);
            if (added) {
                if (FFreeIds.empty()) FNames.emplace_back();
                else FFreeIds.pop_back();
                // FNameChars sums the characters of every indexed name; ForgetUnusedNames compares
                // it with FForgetAt.
                FNames[static_cast<size_t>(next)] = {name};
                FNameChars += name.size();
            }
            ARuns.push_back({static_cast<int32_t>(AStart) - AEnd, at->second});
        },
        [&](size_t AStart) {
            ARuns.push_back({static_cast<int32_t>(AStart) - AEnd, kDashId});
            return true;
        });
}

// Visits each distinct name id once, and only if its first use stands before the line's comment;
// entries of one id sit together in FById in column order, so only the first of each group is
// looked at.
template <typename TVisit>
void TCodeText::TLineData::ForEachHeldId(TVisit&& AVisit) const
{
    for (size_t i = 0; i < FById.size(); ++i) {
        const int32_t id = FById[i].first;
        if (id == kDashId || (i > 0 && FById[i - 1].first == id)) continue;
        if (StartOf(FById[i].second) < FCommentAt) AVisit(id);
    }
}

// lower_bound with INT32_MIN lands on the id's first entry, its earliest use; the name counts only
// if that use comes before the comment.
bool TCodeText::TLineData::Holds(int32_t AId) const
{
    const auto at = std::lower_bound(FById.begin(), FById.end(), std::make_pair(AId, INT32_MIN));
    return at != FById.end() && at->first == AId && StartOf(at->second) < FCommentAt;
}

// Lists each name once, in the order of first use, stopping at the comment. The result and its bit
// mask are kept until AfterEdit clears FNamesKnown.
const std::vector<int32_t>& TCodeText::TLineData::Names() const
{
    if (!FNamesKnown) {
        FNames.clear();
        FNameBits = 0;
        // A name is listed where it first stands: where the first entry of its id stands.
        for (const TNameAt& run : FRuns) {
            const int32_t start = StartOf(run.Start);
            if (start >= FCommentAt) break;
            const auto first = std::lower_bound(FById.begin(), FById.end(), std::make_pair(run.Id, INT32_MIN));
            // This run is a later use of a name already listed.
            if (StartOf(first->second) != start) continue;
            FNames.push_back(run.Id);
            // One bit per id modulo 64, so ids 3 and 67 share a bit: a clear bit proves a name
            // absent, a set bit does not prove it present.
            FNameBits |= uint64_t{1} << (static_cast<uint32_t>(run.Id) % 64);
        }
        FNamesKnown = true;
    }
    return FNames;
}

uint64_t TCodeText::TLineData::NameBits() const
{
    Names();
    return FNameBits;
}

// Builds a line from scratch: all runs keep their places from the start, so FGap is the run count,
// and FById is the runs sorted by id and then column.
TCodeText::TLineRef TCodeText::MakeLine(TCodeLine AText)
{
    auto line = std::make_shared<TLineData>();
    line->Text = std::move(AText);
    AddNameRuns(line->Text, 0, line->Text.size(), 0, line->FRuns);
    line->FGap = line->FRuns.size();
    line->FById.reserve(line->FRuns.size());
    for (const TNameAt& run : line->FRuns) line->FById.emplace_back(run.Id, run.Start);
    std::sort(line->FById.begin(), line->FById.end());
    const bool comment = !line->FById.empty() && line->FById.front().first == kDashId;
    // FCommentAt is the column of the earliest "--", or the text's length when there is none, so
    // the names before it are exactly those with a smaller start.
    line->FCommentAt = comment ? line->FById.front().second : static_cast<int32_t>(line->Text.size());
    return line;
}

// Leaves AOld untouched, since undo steps or the text may still hold it, and gives the new line
// copies of its runs to patch.
TCodeText::TLineRef TCodeText::EditedLine(const TLineData& AOld, size_t AFrom, size_t ATo, std::u32string_view APiece)
{
    // The new text is put together once, rather than copied and then widened.
    auto line = std::make_shared<TLineData>();
    const std::u32string_view old = AOld.Text;
    line->Text.reserve(old.size() - (ATo - AFrom) + APiece.size());
    line->Text.append(old.substr(0, AFrom)).append(APiece).append(old.substr(ATo));
    // The copied runs still describe the old text until AfterEdit moves them.
    line->FRuns = AOld.FRuns;
    line->FById = AOld.FById;
    line->FGap = AOld.FGap;
    AfterEdit(*line, AFrom, ATo, APiece.size());
    return line;
}

// Clears the cached brackets and names, then rebuilds the runs only between `left` and `right`.
// Runs before `left` keep places from the start and those after from the end, so neither needs
// changing. For "ab cd" with "x" inserted at 5: left is 3, "cd" is re-kept as 3 - 5 = -2, erased,
// and "cdx" is added at 3 - 6 = -3.
void TCodeText::AfterEdit(TLineData& ALine, size_t AFrom, size_t ATo, size_t APieceLength)
{
    const TCodeLine& text = ALine.Text;
    ALine.FBracketsKnown = false;
    ALine.FNamesKnown = false;
    const auto newEnd = static_cast<int32_t>(text.size());
    // The old length follows from the new: put back the removed characters, take out the inserted
    // ones.
    const int32_t oldEnd = newEnd - static_cast<int32_t>(APieceLength) + static_cast<int32_t>(ATo - AFrom);
    const size_t pieceEnd = AFrom + APieceLength;
    // The entries the edit can touch: the names on the runs of name characters on both of its
    // sides, whole, and a "--" that takes the character before it (the characters before and
    // after the edit are those of the text before it). A run longer than a name holds no entry
    // before the edit or after it, so it is read no further than that: a key inside a long word
    // costs what one inside a short word does.
    const size_t reach = kMaxCodeNameLength + 1;
    size_t left = AFrom;
    while (left > 0 && AFrom - left < reach && IsAsciiNameChar(text[left - 1])) --left;
    // With no name character before the edit, one character is still taken so that a "-" before it
    // can form a "--" with an inserted "-".
    if (left == AFrom && AFrom > 0) --left;
    size_t right = pieceEnd;
    while (right < text.size() && right - pieceEnd < reach && IsAsciiNameChar(text[right])) ++right;
    // The same right edge measured in the old text: the stretch after the edit has the same length
    // there.
    const auto oldRight = static_cast<int32_t>(ATo + (right - pieceEnd));
    std::vector<TNameAt>& runs = ALine.FRuns;
    auto& byId = ALine.FById;
    // Kept places in the text of length AEnd, and the order of the entries by id.
    const auto startIn = [](int32_t AKept, int32_t AEnd) { return AKept < 0 ? AKept + AEnd : AKept; };
    // Entries of one id are compared by column rather than by kept value, because kept values from
    // the start and from the end do not sort together.
    const auto findById = [&](int32_t AId, int32_t AStart, int32_t AEnd) {
        return std::lower_bound(byId.begin(), byId.end(), std::make_pair(AId, AStart),
                                [&](const std::pair<int32_t, int32_t>& AEntry, const std::pair<int32_t, int32_t>& AKey) {
                                    return AEntry.first < AKey.first ||
                                           (AEntry.first == AKey.first && startIn(AEntry.second, AEnd) < AKey.second);
                                });
    };
    // Changes a run's kept place and its FById entry together, found under the old length.
    const auto rekeep = [&](TNameAt& ARun, int32_t AKept) {
        findById(ARun.Id, startIn(ARun.Start, oldEnd), oldEnd)->second = AKept;
        ARun.Start = AKept;
    };
    // The entries from `left` on keep their place from the end, those before it from the start.
    size_t& gap = ALine.FGap;
    const auto leftAt = static_cast<int32_t>(left);
    // Runs at or after `left` switch to places from the end, so the run list's ends stay valid
    // whatever the edit does in between.
    while (gap > 0 && startIn(runs[gap - 1].Start, oldEnd) >= leftAt) {
        --gap;
        rekeep(runs[gap], runs[gap].Start - oldEnd);
    }
    // Runs now before `left` switch back to places from the start.
    while (gap < runs.size() && startIn(runs[gap].Start, oldEnd) < leftAt) {
        rekeep(runs[gap], runs[gap].Start + oldEnd);
        ++gap;
    }
    // Those the edit touched go; their ends are the same counted from the old end or the new.
    const auto firstInside = runs.begin() + static_cast<std::ptrdiff_t>(gap);
    // Runs after the gap are kept from the end and in text order, so their kept values rise and a
    // binary search finds the first one starting at or past the old right edge.
    const auto firstAfter = std::lower_bound(firstInside, runs.end(), oldRight - oldEnd,
                                             [](const TNameAt& ARun, int32_t AKept) { return ARun.Start < AKept; });
    // Erased under the old length, which is what they were kept against.
    for (auto run = firstInside; run != firstAfter; ++run) byId.erase(findById(run->Id, run->Start + oldEnd, oldEnd));
    std::vector<TNameAt> added;
    // Rescans the new text between the edges, keeping places from the new end, as the runs after
    // the gap are.
    AddNameRuns(text, left, right, newEnd, added);
    for (const TNameAt& run : added)
        byId.insert(findById(run.Id, run.Start + newEnd, newEnd), std::make_pair(run.Id, run.Start));
    const auto at = runs.erase(firstInside, firstAfter);
    // The new runs take the place of the erased ones, so the list stays in text order.
    runs.insert(at, added.begin(), added.end());
    const bool comment = !byId.empty() && byId.front().first == kDashId;
    // The earliest "--" may have been added, removed or moved by the edit, so the comment column
    // is read again from FById's front.
    ALine.FCommentAt = comment ? startIn(byId.front().second, newEnd) : newEnd;
}

// FLengths maps each line length to how many lines have it; a length with no lines left is erased,
// so every key is a length in use.
void TCodeText::CountLength(size_t ALength, int32_t ADelta)
{
    const auto length = static_cast<int32_t>(ALength);
    if ((FLengths[length] += ADelta) == 0) FLengths.erase(length);
}

// Lines counts the lines holding the name before a comment. A name is added to FNamesInUse when
// that count leaves zero and removed when it returns to zero, with InUseAt giving its place.
void TCodeText::CountName(int32_t AId, int32_t ADelta)
{
    TName& name = FNames[static_cast<size_t>(AId)];
    name.Lines += ADelta;
    if (name.Lines > 0 && name.InUseAt < 0) {
        name.InUseAt = static_cast<int32_t>(FNamesInUse.size());
        FNamesInUse.push_back(AId);
    } else if (name.Lines == 0 && name.InUseAt >= 0) {
        // Removal moves the last id into the freed place and updates that name's InUseAt, keeping
        // the list packed.
        const int32_t last = FNamesInUse.back();
        FNamesInUse[static_cast<size_t>(name.InUseAt)] = last;
        FNames[static_cast<size_t>(last)].InUseAt = name.InUseAt;
        FNamesInUse.pop_back();
        name.InUseAt = -1;
    }
}

namespace {

// Below this many characters of names the index keeps every name.
constexpr size_t kForgetFloor = 4096;

} // namespace

// Frees the ids of names that no line of the text or of either history stack holds, so FNames and
// FNameIds do not grow with every name ever typed.
void TCodeText::ForgetUnusedNames()
{
    // Runs only once the name characters pass FForgetAt, so its cost is spread over the growth
    // that made it due.
    if (FNameChars <= FForgetAt) return;
    std::vector<bool> held(FNames.size(), false);
    size_t visited = 0;
    const auto mark = [&](const TLineRef& ALine) {
        for (const TNameAt& run : ALine->FRuns)
            if (run.Id >= 0) held[static_cast<size_t>(run.Id)] = true;
        // Each line adds one beyond its runs, so lines without names still count toward the work
        // done.
        visited += ALine->FRuns.size() + 1;
    };
    for (const TLineRef& line : FLines) mark(line);
    for (const std::vector<TUndoStep>* steps : {&FUndo, &FRedo})
        for (const TUndoStep& step : *steps)
            for (const TLineRef& line : step.Lines) mark(line);
    for (size_t id = 0; id < FNames.size(); ++id) {
        TName& name = FNames[id];
        // An empty text marks an id already freed.
        if (held[id] || name.Text.empty()) continue;
        FNameIds.erase(name.Text);
        FNameChars -= name.Text.size();
        name = {};
        FFreeIds.push_back(static_cast<int32_t>(id));
    }
    // The next pass waits until the names at least double, plus the work just done: 1000 name
    // characters after 3000 runs and lines visited put it at 5000.
    FForgetAt = std::max(kForgetFloor, 2 * FNameChars + visited);
}

void TCodeText::CountNames(const TLineData& ALine, int32_t ADelta)
{
    // Only names before a comment are counted, each once per line.
    ALine.ForEachHeldId([&](int32_t AId) { CountName(AId, ADelta); });
}

void TCodeText::CountLine(const TLineData& ALine, int32_t ADelta)
{
    CountLength(ALine.Text.size(), ADelta);
    // The open line's names are not counted; leaving the text, it is open no more.
    if (&ALine != FOpen) CountNames(ALine, ADelta);
    else if (ADelta < 0) FOpen = nullptr;
}

// Makes ALine the one line whose names are uncounted: the previous open line's names are counted
// again first. Calling it again for the same line does nothing, so a run of keys in one line costs
// no counting.
void TCodeText::OpenLine(const TLineData& ALine)
{
    if (&ALine == FOpen) return;
    if (FOpen != nullptr) CountNames(*FOpen, 1);
    CountNames(ALine, -1);
    FOpen = &ALine;
}

// Without an open line the kept list is complete; with one, its names that no other line holds are
// added into a separate answer.
const std::vector<int32_t>& TCodeText::NamesInUse() const
{
    if (FOpen == nullptr) return FNamesInUse;
    FInUseAnswer = FNamesInUse;
    FOpen->ForEachHeldId([&](int32_t AId) {
        if (FNames[static_cast<size_t>(AId)].Lines == 0) FInUseAnswer.push_back(AId);
    });
    return FInUseAnswer;
}

// An unknown name gives 0; the open line adds 1 when it holds the name before a comment.
int32_t TCodeText::NameLineCount(const std::string& AText) const
{
    const auto found = FNameIds.find(AText);
    if (found == FNameIds.end()) return 0;
    const int32_t id = found->second;
    return FNames[static_cast<size_t>(id)].Lines + (FOpen != nullptr && FOpen->Holds(id) ? 1 : 0);
}

// Resets what the next command reports about its change.
void TCodeText::StartChange()
{
    FLastChange = {};
    FLineEdits = 0;
}

// Only the first line edit of a command is described; a second sets Line to -1, meaning the change
// cannot be given as one edit.
void TCodeText::NoteLineEdit(int32_t AIndex, size_t AFrom, size_t ATo, size_t APieceLength)
{
    if (FLineEdits++ > 0) {
        FLastChange.Line = -1;
        return;
    }
    FLastChange.Line = AIndex;
    FLastChange.Col = static_cast<int32_t>(AFrom);
    FLastChange.Removed = static_cast<int32_t>(ATo - AFrom);
    FLastChange.Inserted = static_cast<int32_t>(APieceLength);
}

// Sets the edit count past one so later line edits in the same command also leave Line at -1.
void TCodeText::NoteWholeLines()
{
    FLineEdits = 2;
    FLastChange.Line = -1;
}

// Counts out the removed lines before counting in the new ones, so a line that is both gives the
// same totals. Equal counts are copied in place, with no erase or insert.
void TCodeText::ReplaceLines(int32_t AFirst, int32_t ACount, const std::vector<TLineRef>& ALines)
{
    NoteWholeLines();
    const auto first = FLines.begin() + AFirst;
    for (auto it = first; it != first + ACount; ++it) CountLine(**it, -1);
    for (const TLineRef& line : ALines) CountLine(*line, 1);
    if (static_cast<size_t>(ACount) == ALines.size()) {
        std::copy(ALines.begin(), ALines.end(), first);
        return;
    }
    FLines.insert(FLines.erase(first, first + ACount), ALines.begin(), ALines.end());
}

size_t TCodeText::HistoryLineCount() const
{
    size_t lines = 0;
    for (const TUndoStep& step : FUndo) lines += step.Lines.size();
    for (const TUndoStep& step : FRedo) lines += step.Lines.size();
    return lines;
}

// Sums the characters kept by both stacks: span text and whole lines.
size_t TCodeText::HistoryCharCount() const
{
    size_t chars = 0;
    for (const std::vector<TUndoStep>* steps : {&FUndo, &FRedo})
        for (const TUndoStep& step : *steps) {
            chars += step.SpanText.size();
            for (const TLineRef& line : step.Lines) chars += line->Text.size();
        }
    return chars;
}

// Any code point above ASCII counts as a word character, so words in other scripts are kept whole.
bool TCodeText::IsWordChar(char32_t C)
{
    return (C >= U'a' && C <= U'z') || (C >= U'A' && C <= U'Z') || (C >= U'0' && C <= U'9') || C == U'_' || C > 127;
}

// The checked read: a line index outside the text throws std::out_of_range.
const TCodeLine& TCodeText::Lines(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= GetLineCount()) throw std::out_of_range("line index out of range");
    return Line(AIndex);
}

std::string TCodeText::GetLine(int32_t AIndex) const { return Utf8Of(Lines(AIndex)); }

std::vector<std::u32string_view> TCodeText::LineViews() const
{
    std::vector<std::u32string_view> result;
    result.reserve(FLines.size());
    for (const TLineRef& line : FLines) result.emplace_back(line->Text);
    return result;
}

// Lines are joined with LF, the only break kept inside the text, whatever breaks the loaded text
// used.
std::string TCodeText::GetText() const
{
    TCodeLine text;
    for (size_t i = 0; i < FLines.size(); ++i) {
        if (i > 0) text.push_back(U'\n');
        text += FLines[i]->Text;
    }
    return Utf8Of(text);
}

void TCodeText::PutLine(int32_t AIndex, TCodeLine AText) { PutLine(AIndex, MakeLine(std::move(AText))); }

// A whole-line replace: the command's change can no longer be described as one in-line edit.
void TCodeText::PutLine(int32_t AIndex, TLineRef ALine)
{
    NoteWholeLines();
    SwapLine(AIndex, std::move(ALine));
}

// The old line is counted out before the slot is overwritten, while it is still alive.
void TCodeText::SwapLine(int32_t AIndex, TLineRef ALine)
{
    TLineRef& slot = FLines[static_cast<size_t>(AIndex)];
    CountLine(*slot, -1);
    CountLine(*ALine, 1);
    slot = std::move(ALine);
}

// When the open undo step tracks this line as a span, the span grows to cover the edit before it
// is made. Typing "a" at 4 gives span 4 with length 1; "b" at 5 makes the length 1 - 0 + 1 = 2.
// Deleting column 3 then gives span 3, length (6 - 3) - 1 = 2, and SpanText takes the deleted
// character.
void TCodeText::EditLine(int32_t AIndex, size_t AFrom, size_t ATo, std::u32string_view APiece)
{
    if (!FUndo.empty() && FUndo.back().SpanLine == AIndex) {
        // The span grows to cover this edit too: the characters of the line that lie between
        // the span and the edit join what the step puts back.
        TUndoStep& step = FUndo.back();
        const std::u32string_view line = Line(AIndex);
        // A span opened by NoteChange but not yet used: this edit becomes its whole content.
        if (step.SpanFrom < 0) {
            step.SpanFrom = static_cast<int32_t>(AFrom);
            step.SpanText.assign(line.substr(AFrom, ATo - AFrom));
            step.SpanLength = static_cast<int32_t>(APiece.size());
        } else {
            const auto from = static_cast<size_t>(step.SpanFrom);
            const size_t to = from + static_cast<size_t>(step.SpanLength);
            const size_t first = std::min(from, AFrom), end = std::max(to, ATo);
            // Characters outside the span are still as they were when the step opened, so they
            // join the kept text unchanged.
            if (first < from || end > to) {
                TCodeLine kept;
                kept.reserve(end - first - step.SpanLength + step.SpanText.size());
                kept.append(line.substr(first, from - first)).append(step.SpanText).append(line.substr(to, end - to));
                step.SpanText = std::move(kept);
            }
            step.SpanFrom = static_cast<int32_t>(first);
            // The span covers the union of both ranges, less what the edit removes, plus what it
            // inserts.
            step.SpanLength = static_cast<int32_t>(end - first - (ATo - AFrom) + APiece.size());
        }
    }
    ChangeLine(AIndex, AFrom, ATo, APiece);
}

// A line held only by the text is changed where it is; a shared one is rebuilt as a new line.
void TCodeText::ChangeLine(int32_t AIndex, size_t AFrom, size_t ATo, std::u32string_view APiece)
{
    NoteLineEdit(AIndex, AFrom, ATo, APiece.size());
    TLineRef& slot = FLines[static_cast<size_t>(AIndex)];
    // A use count above one means an undo step or a caller still holds this line object.
    if (slot.use_count() != 1) {
        SwapLine(AIndex, EditedLine(*slot, AFrom, ATo, APiece));
        return;
    }
    // No undo step holds the line (a step of edits inside it keeps only the characters they
    // replaced), so it changes where it is: no copy of a long line for each key. It is the open
    // line, whose names no count holds, so its edits change no count of names.
    auto& line = const_cast<TLineData&>(*slot);
    OpenLine(line);
    // The length count is updated around the edit, because the open line's names are not counted
    // but its length is.
    CountLength(line.Text.size(), -1);
    line.Text.replace(AFrom, ATo - AFrom, APiece);
    AfterEdit(line, AFrom, ATo, APiece.size());
    CountLength(line.Text.size(), 1);
}

// A new text starts the names afresh: no step of the history keeps an old line.
void TCodeText::LoadLines(std::u32string_view AText)
{
    // Every name index and count is rebuilt from the new lines, so ids from the old text never
    // reach the new one.
    FLines.clear();
    FOpen = nullptr;
    FNames.clear();
    FNameIds.clear();
    FNamesInUse.clear();
    FFreeIds.clear();
    FNameChars = 0;
    FLengths.clear();
    size_t runs = 0;
    for (TCodeLine& piece : SplitLines(AText)) {
        FLines.push_back(MakeLine(std::move(piece)));
        CountLine(*FLines.back(), 1);
        runs += FLines.back()->FRuns.size() + 1;
    }
    // The forget threshold starts as it would after a forgetting pass over these lines.
    FForgetAt = std::max(kForgetFloor, 2 * FNameChars + runs);
}

// Clears both stacks before loading, since their lines belong to the old text and LoadLines drops
// its name index.
void TCodeText::SetText(std::string_view AValue)
{
    FUndo.clear();
    FRedo.clear();
    LoadLines(CodePointsOf(AValue));
    FCaret = FAnchor = TCodePos{};
    FGroup = TCodeEditGroup::None;
    ++FNextVersion;
    // Saved and current versions are made equal, so the loaded text counts as unchanged.
    FVersion = FSavedVersion = FNextVersion;
    FPreferredCol = 0;
    ++FEditCount;
    StartChange();
    Changed();
}

// Line is clamped first, then the column to that line's length: a caret at {50, 9} in a three-line
// text whose last line has 4 characters becomes {2, 4}.
TCodePos TCodeText::ClampPos(TCodePos P) const
{
    P.Line = std::clamp(P.Line, 0, GetLineCount() - 1);
    P.Col = std::clamp(P.Col, 0, LineLength(P.Line));
    return P;
}

// Applies a step and returns its inverse, recording the text as it is now, so undo and redo can
// each feed the other's stack.
TCodeText::TUndoStep TCodeText::ApplyStep(const TUndoStep& AStep)
{
    StartChange();
    TUndoStep inverse;
    inverse.Caret = FCaret;
    inverse.Anchor = FAnchor;
    inverse.Version = FVersion;
    const int32_t count = GetLineCount();
    // A span step puts SpanText back over SpanLength characters. For a span at 4 holding "ab" with
    // empty SpanText, the line loses "ab" and the inverse keeps "ab" with length 0.
    if (AStep.SpanLine >= 0 && AStep.SpanFrom >= 0) {
        const int32_t line = AStep.SpanLine;
        const auto from = static_cast<size_t>(AStep.SpanFrom);
        const auto length = static_cast<size_t>(AStep.SpanLength);
        inverse.SpanLine = line;
        inverse.SpanFrom = AStep.SpanFrom;
        inverse.SpanLength = static_cast<int32_t>(AStep.SpanText.size());
        inverse.SpanText.assign(std::u32string_view(Line(line)).substr(from, length));
        ChangeLine(line, from, from + length, AStep.SpanText);
        FLastChange.KeptBefore = line;
        FLastChange.KeptAfter = count - 1 - line;
        return inverse;
    }
    // No lines were ever recorded, so the step changed nothing and every line counts as kept.
    if (AStep.KeptBefore < 0) {
        FLastChange.KeptBefore = count;
        return inverse;
    }
    // The recorded lines replace everything between the kept ends; the lines there now go into the
    // inverse.
    const int32_t removed = count - AStep.KeptBefore - AStep.KeptAfter;
    inverse.KeptBefore = AStep.KeptBefore;
    inverse.KeptAfter = AStep.KeptAfter;
    inverse.Lines.assign(FLines.begin() + AStep.KeptBefore, FLines.begin() + AStep.KeptBefore + removed);
    // The lines both texts share at the ends of the range stay valid for the lexer cache.
    const std::vector<TLineRef>& from = inverse.Lines;
    const std::vector<TLineRef>& to = AStep.Lines;
    const size_t common = std::min(from.size(), to.size());
    size_t before = 0;
    while (before < common && SameText(from[before], to[before])) ++before;
    size_t after = 0;
    while (after < common - before && SameText(from[from.size() - 1 - after], to[to.size() - 1 - after])) ++after;
    ReplaceLines(AStep.KeptBefore, removed, to);
    FLastChange.KeptBefore = AStep.KeptBefore + static_cast<int32_t>(before);
    FLastChange.KeptAfter = AStep.KeptAfter + static_cast<int32_t>(after);
    return inverse;
}

// Starts a new undo step unless the command continues the same group as the last one, as
// consecutive typing does.
void TCodeText::PushUndo(TCodeEditGroup AGroup)
{
    // Between two commands every name in use stands in a line of the text or of the history.
    ForgetUnusedNames();
    // Commands of the same group merge into one step only when the group is not None.
    if (AGroup == TCodeEditGroup::None || AGroup != FGroup || FUndo.empty()) {
        TUndoStep step;
        step.Caret = FCaret;
        step.Anchor = FAnchor;
        step.Version = FVersion;
        FUndo.push_back(std::move(step));
        // Past kMaxUndo steps the oldest is dropped.
        if (FUndo.size() > kMaxUndo) FUndo.erase(FUndo.begin());
        ++FNextVersion;
        FVersion = FNextVersion;
    }
    FGroup = AGroup;
    FRedo.clear();
    ++FEditCount;
    StartChange();
}

// Turns a span record into a record of the whole line as it was: the current line with SpanText
// put back over the span. The step then covers that single line, with the others kept.
void TCodeText::SpanToLines(TUndoStep& AStep)
{
    if (AStep.SpanLine < 0) return;
    const int32_t line = AStep.SpanLine;
    AStep.SpanLine = -1;
    // A span never used recorded nothing; clearing SpanLine is enough.
    if (AStep.SpanFrom < 0) return;
    const std::u32string_view now = Line(line);
    const auto from = static_cast<size_t>(AStep.SpanFrom);
    TCodeLine old;
    old.reserve(now.size() - static_cast<size_t>(AStep.SpanLength) + AStep.SpanText.size());
    old.append(now.substr(0, from)).append(AStep.SpanText).append(now.substr(from + static_cast<size_t>(AStep.SpanLength)));
    AStep.Lines.assign(1, MakeLine(std::move(old)));
    AStep.KeptBefore = line;
    AStep.KeptAfter = GetLineCount() - 1 - line;
    AStep.SpanFrom = -1;
    AStep.SpanLength = 0;
    AStep.SpanText.clear();
}

// Called by every edit before it changes lines AFirstLine..ALastLine: the open undo step grows
// to keep those lines as they are now, or, for edits inside one line, what they replace.
void TCodeText::NoteChange(int32_t AFirstLine, int32_t ALastLine, bool AInLine)
{
    // The kept counts are the lines before AFirstLine and after ALastLine, floored at zero.
    const int32_t count = GetLineCount();
    FLastChange.KeptBefore = std::max(0, AFirstLine);
    FLastChange.KeptAfter = std::max(0, count - 1 - ALastLine);
    if (FUndo.empty()) return;
    TUndoStep& step = FUndo.back();
    const bool inLine = AInLine && AFirstLine == ALastLine;
    // The step already tracks this line's span, and EditLine will widen it.
    if (inLine && step.SpanLine == AFirstLine) return;
    SpanToLines(step);
    // A step with no lines yet and an in-line edit starts a span rather than copying the line.
    if (inLine && step.KeptBefore < 0) {
        step.SpanLine = AFirstLine;
        return;
    }
    const auto lines = [&](int32_t AFrom, int32_t ATo) { return std::make_pair(FLines.begin() + AFrom, FLines.begin() + ATo); };
    if (step.KeptBefore < 0) {
        const auto [from, to] = lines(FLastChange.KeptBefore, count - FLastChange.KeptAfter);
        step.Lines.assign(from, to);
        step.KeptBefore = FLastChange.KeptBefore;
        step.KeptAfter = FLastChange.KeptAfter;
        return;
    }
    // The step widens to the union of its kept range and this change's.
    const int32_t before = std::min(step.KeptBefore, FLastChange.KeptBefore);
    const int32_t after = std::min(step.KeptAfter, FLastChange.KeptAfter);
    if (before == step.KeptBefore && after == step.KeptAfter) return;
    // The lines the range takes in were not changed since the step opened.
    std::vector<TLineRef> widened;
    widened.reserve(step.Lines.size() + static_cast<size_t>(step.KeptBefore - before + step.KeptAfter - after));
    const auto [headFrom, headTo] = lines(before, step.KeptBefore);
    widened.insert(widened.end(), headFrom, headTo);
    widened.insert(widened.end(), step.Lines.begin(), step.Lines.end());
    const auto [tailFrom, tailTo] = lines(count - step.KeptAfter, count - after);
    widened.insert(widened.end(), tailFrom, tailTo);
    step.Lines = std::move(widened);
    step.KeptBefore = before;
    step.KeptAfter = after;
}

// Runs the change callback, if one is set, after every command and caret move.
void TCodeText::Changed()
{
    if (FOnChange) FOnChange(*this);
}

// Resetting the group makes the next typing start a new undo step, so undo can stop exactly at the
// saved text.
void TCodeText::MarkSaved()
{
    FSavedVersion = FVersion;
    FGroup = TCodeEditGroup::None;
}

// Lines inside the selection are joined with LF, as in GetText.
std::string TCodeText::SelectedText() const
{
    if (!HasSelection()) return {};
    const TCodePos a = SelStart();
    const TCodePos b = SelEnd();
    if (a.Line == b.Line) return Utf8Of(std::u32string_view(Line(a.Line)).substr(a.Col, b.Col - a.Col));
    TCodeLine text = Line(a.Line).substr(a.Col);
    for (int32_t i = a.Line + 1; i < b.Line; ++i) {
        text.push_back(U'\n');
        text += Line(i);
    }
    text.push_back(U'\n');
    text += Line(b.Line).substr(0, b.Col);
    return Utf8Of(text);
}

// The caret is clamped, the preferred column follows it, and the undo group ends, so typing after
// a caret move starts a new step.
void TCodeText::SetCaret(TCodePos P, bool AExtend)
{
    FCaret = ClampPos(P);
    if (!AExtend) FAnchor = FCaret;
    FPreferredCol = FCaret.Col;
    FGroup = TCodeEditGroup::None;
    Changed();
}

void TCodeText::SelectAll()
{
    FAnchor = {};
    FCaret = {GetLineCount() - 1, LineLength(GetLineCount() - 1)};
    Changed();
}

void TCodeText::SelectRange(TCodePos AFrom, TCodePos ATo)
{
    FAnchor = ClampPos(AFrom);
    FCaret = ClampPos(ATo);
    FPreferredCol = FCaret.Col;
    Changed();
}

// Grows left and right over word characters from P; on a non-word character the selection is empty
// at P.
void TCodeText::SelectWord(TCodePos P)
{
    P = ClampPos(P);
    const TCodeLine& line = Line(P.Line);
    int32_t start = P.Col;
    while (start > 0 && IsWordChar(line[static_cast<size_t>(start - 1)])) --start;
    int32_t end = P.Col;
    while (end < static_cast<int32_t>(line.size()) && IsWordChar(line[static_cast<size_t>(end)])) ++end;
    SelectRange({P.Line, start}, {P.Line, end});
}

// With a selection and no extend, the caret goes to the selection's edge in the direction of
// travel rather than moving one step.
void TCodeText::MoveHorizontal(int32_t ADelta, bool AExtend)
{
    if (ADelta == 0) return;
    if (HasSelection() && !AExtend) {
        SetCaret(ADelta < 0 ? SelStart() : SelEnd(), false);
        return;
    }
    TCodePos p = FCaret;
    if (ADelta < 0) {
        if (p.Col > 0) --p.Col;
        else if (p.Line > 0) p = {p.Line - 1, LineLength(p.Line - 1)};
        else return;
    } else {
        if (p.Col < LineLength(p.Line)) ++p.Col;
        else if (p.Line < GetLineCount() - 1) p = {p.Line + 1, 0};
        else return;
    }
    SetCaret(p, AExtend);
}

// The preferred column survives lines too short for it: from column 10 through a line of length 4
// the caret lands on 4, then on 10 in a longer line.
void TCodeText::MoveVertical(int32_t ADelta, bool AExtend)
{
    const int32_t preferred = FPreferredCol;
    const int32_t line = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(FCaret.Line) + ADelta, 0, GetLineCount() - 1));
    SetCaret({line, std::min(preferred, LineLength(line))}, AExtend);
    FPreferredCol = preferred;
}

// Backward skips non-word characters, then word characters; forward skips the word, then what
// follows. At a line's edge it moves one character to the adjacent line instead.
void TCodeText::MoveWord(int32_t ADirection, bool AExtend)
{
    const TCodeLine& line = Line(FCaret.Line);
    int32_t col = FCaret.Col;
    const int32_t length = static_cast<int32_t>(line.size());
    const auto word = [&](int32_t AAt) { return IsWordChar(line[static_cast<size_t>(AAt)]); };
    if (ADirection < 0) {
        if (col == 0) {
            MoveHorizontal(-1, AExtend);
            return;
        }
        while (col > 0 && !word(col - 1)) --col;
        while (col > 0 && word(col - 1)) --col;
    } else {
        if (col >= length) {
            MoveHorizontal(1, AExtend);
            return;
        }
        while (col < length && word(col)) ++col;
        while (col < length && !word(col)) ++col;
    }
    SetCaret({FCaret.Line, col}, AExtend);
}

// Toggles between the end of the indent and column 0: with an indent of 4, a caret at 4 goes to 0,
// any other column to 4.
void TCodeText::MoveHome(bool AExtend)
{
    const int32_t indent = static_cast<int32_t>(LeadingIndentLength(Line(FCaret.Line)));
    SetCaret({FCaret.Line, FCaret.Col == indent ? 0 : indent}, AExtend);
}

void TCodeText::MoveEnd(bool AExtend) { SetCaret({FCaret.Line, LineLength(FCaret.Line)}, AExtend); }

void TCodeText::MoveDocument(bool AToEnd, bool AExtend)
{
    if (AToEnd) SetCaret({GetLineCount() - 1, LineLength(GetLineCount() - 1)}, AExtend);
    else SetCaret({0, 0}, AExtend);
}

// A range within one line goes through EditLine, so it can join an in-line undo span.
void TCodeText::DeleteTextRange(TCodePos A, TCodePos B)
{
    if (A.Line == B.Line) {
        EditLine(A.Line, static_cast<size_t>(A.Col), static_cast<size_t>(B.Col), {});
        return;
    }
    // The first line keeps its head and takes the last line's tail; the lines after it up to B's
    // line are removed.
    TCodeLine joined = Line(A.Line).substr(0, static_cast<size_t>(A.Col));
    joined += std::u32string_view(Line(B.Line)).substr(static_cast<size_t>(B.Col));
    PutLine(A.Line, std::move(joined));
    ReplaceLines(A.Line + 1, B.Line - A.Line, {});
}

// Inserts UTF-8 text over the selection and leaves the caret after it.
void TCodeText::InsertText(std::string_view AText, bool ATyping)
{
    const TCodeLine text = CodePointsOf(AText);
    // Only typing without a selection or line break merges into the previous typing step.
    const bool grouped = ATyping && !HasSelection() && text.find(U'\n') == TCodeLine::npos &&
                         text.find(U'\r') == TCodeLine::npos;
    PushUndo(grouped ? TCodeEditGroup::Typing : TCodeEditGroup::None);
    const TCodePos start = SelStart(), end = SelEnd();
    if (start.Line == end.Line && text.find_first_of(U"\r\n") == TCodeLine::npos) {
        // Inside one line: the selection and the text change places in one edit.
        NoteChange(start.Line, start.Line, true);
        EditLine(start.Line, static_cast<size_t>(start.Col), static_cast<size_t>(end.Col), text);
        FCaret = FAnchor = {start.Line, start.Col + static_cast<int32_t>(text.size())};
        FPreferredCol = FCaret.Col;
        Changed();
        return;
    }
    // From here the change spans lines, so the undo step records whole lines.
    NoteChange(start.Line, end.Line);
    if (HasSelection()) {
        DeleteTextRange(start, end);
        FCaret = start;
    }
    std::vector<TCodeLine> pieces = SplitLines(text);
    const auto col = static_cast<size_t>(FCaret.Col);
    if (pieces.size() == 1) {
        EditLine(FCaret.Line, col, col, pieces[0]);
        FCaret.Col += static_cast<int32_t>(pieces[0].size());
    } else {
        // The caret's line keeps its head and takes the first piece; the last piece takes its tail.
        const TLineRef current = FLines[static_cast<size_t>(FCaret.Line)];
        // `current` still holds the old line after PutLine replaces its slot, so its tail can be
        // read for the last piece.
        PutLine(FCaret.Line, EditedLine(*current, col, current->Text.size(), pieces[0]));
        std::vector<TLineRef> added;
        added.reserve(pieces.size() - 1);
        for (size_t i = 1; i + 1 < pieces.size(); ++i) added.push_back(MakeLine(std::move(pieces[i])));
        added.push_back(EditedLine(*current, 0, col, pieces.back()));
        ReplaceLines(FCaret.Line + 1, 0, added);
        // The caret lands after the last piece, on the line holding it.
        FCaret = {FCaret.Line + static_cast<int32_t>(added.size()), static_cast<int32_t>(pieces.back().size())};
    }
    FAnchor = FCaret;
    FPreferredCol = FCaret.Col;
    Changed();
}

void TCodeText::DeleteSelection()
{
    if (!HasSelection()) return;
    PushUndo(TCodeEditGroup::None);
    const TCodePos start = SelStart();
    NoteChange(start.Line, SelEnd().Line, true);
    DeleteTextRange(start, SelEnd());
    FCaret = FAnchor = start;
    FPreferredCol = start.Col;
    Changed();
}

// Deletes a selection, one character, or the break before the caret's line.
void TCodeText::Backspace()
{
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    if (FCaret.Line == 0 && FCaret.Col == 0) return;
    PushUndo(TCodeEditGroup::Deleting);
    if (FCaret.Col > 0) {
        NoteChange(FCaret.Line, FCaret.Line, true);
        const TCodeLine& line = Line(FCaret.Line);
        int32_t n = 1;
        // In the leading blanks, backspace steps back to the previous even column: from column 4
        // it removes 2, from 3 it removes 1.
        if (IsBlank(std::u32string_view(line).substr(0, static_cast<size_t>(FCaret.Col))))
            n = FCaret.Col % 2 == 0 ? 2 : 1;
        n = std::min(n, FCaret.Col);
        EditLine(FCaret.Line, static_cast<size_t>(FCaret.Col - n), static_cast<size_t>(FCaret.Col), {});
        FCaret.Col -= n;
    } else {
        // At column 0 the line joins the end of the previous one, and the caret stays at the join.
        NoteChange(FCaret.Line - 1, FCaret.Line);
        const int32_t previous = FCaret.Line - 1;
        const int32_t joinAt = LineLength(previous);
        PutLine(previous, Line(previous) + Line(FCaret.Line));
        ReplaceLines(FCaret.Line, 1, {});
        FCaret = {previous, joinAt};
    }
    FAnchor = FCaret;
    FPreferredCol = FCaret.Col;
    Changed();
}

// Deletes the character after the caret, or at a line's end the break, joining the next line.
void TCodeText::DeleteForward()
{
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    const int32_t length = LineLength(FCaret.Line);
    if (FCaret.Line == GetLineCount() - 1 && FCaret.Col >= length) return;
    PushUndo(TCodeEditGroup::Deleting);
    if (FCaret.Col < length) {
        NoteChange(FCaret.Line, FCaret.Line, true);
        EditLine(FCaret.Line, static_cast<size_t>(FCaret.Col), static_cast<size_t>(FCaret.Col) + 1, {});
    } else {
        NoteChange(FCaret.Line, FCaret.Line + 1);
        PutLine(FCaret.Line, Line(FCaret.Line) + Line(FCaret.Line + 1));
        ReplaceLines(FCaret.Line + 1, 1, {});
    }
    FAnchor = FCaret;
    Changed();
}

// Ignores anything from the first "--" on, then says whether the line ends by opening a block: a
// trailing "(" or "{", a last word of then, do, else or repeat, or a line containing "function"
// that ends with ")".
bool TCodeText::OpensBlock(std::u32string_view AText)
{
    std::u32string_view t = TrimView(AText);
    const size_t comment = t.find(U"--");
    if (comment != std::u32string_view::npos) t = TrimView(t.substr(0, comment));
    if (t.empty()) return false;
    if (t.back() == U'(' || t.back() == U'{') return true;
    size_t start = t.size();
    while (start > 0 && IsWordChar(t[start - 1])) --start;
    const std::u32string_view word = t.substr(start);
    if (word == U"then" || word == U"do" || word == U"else" || word == U"repeat") return true;
    if (t.find(U"function") == std::u32string_view::npos || t.back() != U')') return false;
    const TCodeLine lower = Lowered(t);
    // A function closed on the same line, ending in " end)" in any case, opens nothing:
    // "call(function() end)" gives false.
    return !(lower.size() >= 5 && std::u32string_view(lower).substr(lower.size() - 5) == U" end)");
}

// The new line copies the current line's indent, plus two spaces when the text before the caret
// opens a block.
void TCodeText::NewLine()
{
    const TCodePos at = HasSelection() ? SelStart() : FCaret;
    const TCodeLine& line = Line(at.Line);
    TCodeLine indent = line.substr(0, LeadingIndentLength(line));
    if (OpensBlock(std::u32string_view(line).substr(0, static_cast<size_t>(at.Col)))) indent += U"  ";
    // Not typing, so it starts its own undo step.
    InsertText(Utf8Of(U"\n" + indent), false);
}

// A selection ending at column 0 of a later line leaves that line out of the command.
void TCodeText::CommandLines(int32_t& AFirst, int32_t& ALast) const
{
    const TCodePos start = SelStart();
    const TCodePos end = SelEnd();
    AFirst = start.Line;
    ALast = end.Line;
    if (end.Line > start.Line && end.Col == 0) --ALast;
}

// A selection over several lines gets two spaces before each non-empty line; otherwise spaces
// bring the caret to the next even column: 1 at column 3, 2 at column 4.
void TCodeText::Indent()
{
    const TCodePos start = SelStart();
    const TCodePos end = SelEnd();
    if (HasSelection() && start.Line != end.Line) {
        PushUndo(TCodeEditGroup::None);
        NoteChange(start.Line, end.Line);
        for (int32_t i = start.Line; i <= end.Line; ++i) {
            // The last line is skipped when the selection ends at its column 0.
            if (Line(i).empty() || (i == end.Line && end.Col == 0)) continue;
            EditLine(i, 0, 0, U"  ");
        }
        FAnchor = {start.Line, 0};
        FCaret = {end.Line, end.Col == 0 ? 0 : LineLength(end.Line)};
        Changed();
        return;
    }
    InsertText(std::string(static_cast<size_t>(2 - FCaret.Col % 2), ' '), false);
}

// Removes up to two indent characters from each line; a caret with no selection moves back by what
// its line lost.
void TCodeText::Outdent()
{
    PushUndo(TCodeEditGroup::None);
    const bool selected = HasSelection();
    const TCodePos end = SelEnd();
    int32_t first = FCaret.Line;
    int32_t last = FCaret.Line;
    if (selected) CommandLines(first, last);
    NoteChange(first, last, true);
    int32_t removedOnCaretLine = 0;
    for (int32_t i = first; i <= last; ++i) {
        // Tabs count as indent characters too, so a tab-indented line loses up to two tabs.
        const int32_t k = std::min<int32_t>(2, static_cast<int32_t>(LeadingIndentLength(Line(i))));
        if (k == 0) continue;
        EditLine(i, 0, static_cast<size_t>(k), {});
        if (i == FCaret.Line) removedOnCaretLine = k;
    }
    if (!selected) {
        FCaret.Col = std::max(0, FCaret.Col - removedOnCaretLine);
        FAnchor = FCaret;
    } else {
        FAnchor = ClampPos({first, 0});
        FCaret = ClampPos({end.Line, end.Col == 0 ? 0 : LineLength(end.Line)});
    }
    Changed();
}

// If every non-blank line starts with "--" after its blanks, each loses it; otherwise each gets
// "-- " at the smallest indent, so "  a" and "    b" become "  -- a" and "  --   b".
void TCodeText::ToggleComment()
{
    int32_t first = FCaret.Line;
    int32_t last = FCaret.Line;
    if (HasSelection()) CommandLines(first, last);
    size_t minIndent = SIZE_MAX;
    bool allCommented = true;
    bool any = false;
    for (int32_t i = first; i <= last; ++i) {
        const std::u32string_view line = Line(i);
        if (IsBlank(line)) continue;
        any = true;
        const size_t trimmed = LeftTrimCount(line);
        minIndent = std::min(minIndent, trimmed);
        // Decides the direction for the whole block: one uncommented line means all are commented.
        if (line.substr(trimmed, 2) != U"--") allCommented = false;
    }
    if (!any) return;
    PushUndo(TCodeEditGroup::None);
    NoteChange(first, last, true);
    for (int32_t i = first; i <= last; ++i) {
        const std::u32string_view line = Line(i);
        if (IsBlank(line)) continue;
        if (allCommented) {
            // The indent stays; what follows it up to the "--" and one space after it goes.
            size_t end = LeftTrimCount(line) + 2;
            // One space after "--" goes too, the one commenting puts there.
            if (end < line.size() && line[end] == U' ') ++end;
            EditLine(i, LeadingIndentLength(line), end, {});
        } else {
            EditLine(i, minIndent, minIndent, U"-- ");
        }
    }
    FCaret = ClampPos(FCaret);
    FAnchor = ClampPos(FAnchor);
    Changed();
}

// Applies the last step, pushes its inverse onto redo, and restores the caret, selection and
// version from before the edit.
void TCodeText::Undo()
{
    if (FUndo.empty()) return;
    ForgetUnusedNames();
    const TUndoStep step = std::move(FUndo.back());
    FUndo.pop_back();
    FRedo.push_back(ApplyStep(step));
    FCaret = ClampPos(step.Caret);
    FAnchor = ClampPos(step.Anchor);
    // Version is set back to the value stored in the step, which the next PushUndo does not reuse.
    FVersion = step.Version;
    FGroup = TCodeEditGroup::None;
    ++FEditCount;
    Changed();
}

// Mirrors Undo: the inverse goes back onto the undo stack.
void TCodeText::Redo()
{
    if (FRedo.empty()) return;
    ForgetUnusedNames();
    const TUndoStep step = std::move(FRedo.back());
    FRedo.pop_back();
    FUndo.push_back(ApplyStep(step));
    FCaret = ClampPos(step.Caret);
    FAnchor = ClampPos(step.Anchor);
    FVersion = step.Version;
    FGroup = TCodeEditGroup::None;
    ++FEditCount;
    Changed();
}

// Searches from the selection's end and wraps around; a case-insensitive search lowers both the
// text and the pattern, which keeps columns in place.
bool TCodeText::FindNext(std::string_view AWhat, bool ACaseSensitive)
{
    if (AWhat.empty()) return false;
    const TCodeLine what = ACaseSensitive ? CodePointsOf(AWhat) : Lowered(CodePointsOf(AWhat));
    const TCodePos from = SelEnd();
    const int32_t count = GetLineCount();
    for (int32_t i = 0; i <= count; ++i) {
        const int32_t k = (from.Line + i) % count;
        const TCodeLine line = ACaseSensitive ? Line(k) : Lowered(Line(k));
        size_t found;
        if (i == 0) {
            found = line.find(what, static_cast<size_t>(from.Col));
        } else if (i == count) {
            // Only matches wholly before the starting column are taken, so nothing after it is
            // found twice.
            found = std::u32string_view(line).substr(0, static_cast<size_t>(from.Col)).find(what);
        } else {
            found = line.find(what);
        }
        if (found == TCodeLine::npos) continue;
        const int32_t p = static_cast<int32_t>(found);
        SelectRange({k, p}, {k, p + static_cast<int32_t>(what.size())});
        return true;
    }
    return false;
}

// Lines that cannot hold the partner are passed over whole by their bracket counts, so an
// unmatched bracket costs a look at each following line rather than at each character.
bool TCodeText::MatchingBracket(TCodePos& ABracket, TCodePos& AMatch) const
{
    // The character before the caret is tried first, then the one at it.
    const TCodeLine& caretLine = Line(FCaret.Line);
    for (const int32_t col : {FCaret.Col - 1, FCaret.Col}) {
        if (col < 0 || col >= static_cast<int32_t>(caretLine.size())) continue;
        const char32_t c = caretLine[static_cast<size_t>(col)];
        const size_t open = kOpenBrackets.find(c);
        const size_t close = kCloseBrackets.find(c);
        if (open == std::u32string_view::npos && close == std::u32string_view::npos) continue;
        const bool forwards = open != std::u32string_view::npos;
        const size_t kind = forwards ? open : close;
        const char32_t partner = forwards ? kCloseBrackets[kind] : kOpenBrackets[kind];
        // Depth counts the unmatched brackets of the caret's kind passed so far; the bracket
        // itself makes it 1.
        int32_t depth = 0;
        // Reads line L from column X on in the scan's direction; true at the partner.
        const auto scan = [&](int32_t L, int32_t X) {
            const TCodeLine& scanned = Line(L);
            for (; X >= 0 && X < static_cast<int32_t>(scanned.size()); X += forwards ? 1 : -1) {
                const char32_t here = scanned[static_cast<size_t>(X)];
                // Brackets of the other two kinds do not change the depth.
                if (here == c) {
                    ++depth;
                } else if (here == partner) {
                    if (depth == 1) {
                        ABracket = {FCaret.Line, col};
                        AMatch = {L, X};
                        return true;
                    }
                    --depth;
                }
            }
            return false;
        };
        if (scan(FCaret.Line, col)) return true;
        for (int32_t l = FCaret.Line + (forwards ? 1 : -1); l >= 0 && l < GetLineCount(); l += forwards ? 1 : -1) {
            const TCodeBracketCounts& counts = FLines[static_cast<size_t>(l)]->Brackets()[kind];
            // A line can hold the partner only when its low count would bring the depth down to
            // zero; otherwise it is passed with its net change. At depth 2 a line with low -1 is
            // passed and leaves depth 1; a next line with low -1 is scanned.
            if (depth + (forwards ? counts.LowFromLeft : counts.LowFromRight) > 0) {
                depth += forwards ? counts.Net : -counts.Net;
                continue;
            }
            // A backward scan starts from the line's last character.
            if (scan(l, forwards ? 0 : LineLength(l) - 1)) return true;
        }
    }
    return false;
}

// Returns the word characters directly before the caret, and sets AStart to the column where they
// begin; with none it returns an empty string and AStart is the caret's column.
std::string TCodeText::WordBeforeCaret(int32_t& AStart) const
{
    const TCodeLine& line = Line(FCaret.Line);
    AStart = FCaret.Col;
    while (AStart > 0 && IsWordChar(line[static_cast<size_t>(AStart - 1)])) --AStart;
    return Utf8Of(std::u32string_view(line).substr(static_cast<size_t>(AStart), static_cast<size_t>(FCaret.Col - AStart)));
}

} // namespace qm
