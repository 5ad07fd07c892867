/*
 * Computes the completion list at a caret. It finds the word under the caret and looks at the
 * character just before it. After a "." or ":" it offers one catalogue group, chosen from the
 * receiver by GroupKeyFor. Otherwise it offers the descriptor fields (at line start inside the
 * script's top-level table), the globals, and names found in the text. TCandidates filters
 * everything by case-insensitive prefix and keeps the first entry for each text, so catalogue
 * entries win over identical text words. The two public LuaCompletions overloads share
 * CompletionsOf: one scans plain lines, the other uses TCodeText's name index.
 */
#include "scripting/ULuaCompletion.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace qm {

namespace {

// Only ASCII letters, digits and underscore count, so a non-ASCII character ends a word.
bool IsWordChar(char32_t C)
{
    return (C >= U'a' && C <= U'z') || (C >= U'A' && C <= U'Z') || (C >= U'0' && C <= U'9') || C == U'_';
}
bool IsDigit(char32_t C) { return C >= U'0' && C <= U'9'; }
bool IsBlank(char32_t C) { return C == U' ' || C == U'\t'; }

// Folds only A–Z, one byte at a time. Case-insensitive comparisons in this file are therefore
// ASCII-only.
char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + 32) : C; }

// An empty prefix matches every text, which is how an empty word lists a whole group.
bool StartsWithIgnoringCase(const std::string& AText, const std::string& APrefix)
{
    if (APrefix.size() > AText.size()) return false;
    for (size_t i = 0; i < APrefix.size(); ++i)
        if (LowerAscii(AText[i]) != LowerAscii(APrefix[i])) return false;
    return true;
}

// Equal length plus a case-insensitive prefix match gives case-insensitive equality.
bool EqualsIgnoringCase(const std::string& A, const std::string& B)
{
    return A.size() == B.size() && StartsWithIgnoringCase(A, B);
}

// For example, "heroImg" ends with "img" because its last three characters compare equal once
// lowered.
bool EndsWithIgnoringCase(const std::string& AText, const std::string& ASuffix)
{
    if (ASuffix.size() > AText.size()) return false;
    return EqualsIgnoringCase(AText.substr(AText.size() - ASuffix.size()), ASuffix);
}

// The characters of a run of ASCII word characters and dots.
std::string AsciiOf(std::u32string_view AText)
{
    std::string result;
    result.reserve(AText.size());
    // Each code unit is narrowed to one byte. The value is kept only for ASCII input such as the
    // word characters and dots the callers pass.
    for (char32_t c : AText) result.push_back(static_cast<char>(c));
    return result;
}

// Collects the entries that pass the prefix filter, each distinct text once, in the order they are
// added. Catalogue groups are always added before text words.
class TCandidates {
public:
    explicit TCandidates(std::string APrefix) : FPrefix(std::move(APrefix)) {}

    void Add(const TLuaCompletion& AEntry)
    {
        if (!StartsWithIgnoringCase(AEntry.Text, FPrefix)) return;
        // An exact match with no signature would add nothing new and is skipped. One with a
        // signature stays, so typing "print" still lists print with "(…)".
        if (EqualsIgnoringCase(AEntry.Text, FPrefix) && AEntry.Signature.empty()) return;
        // FUsed compares exact, case-sensitive text. The first entry with a given text wins, so a
        // local named "print" is not listed again as Local, although "Print" would be.
        if (!FUsed.insert(AEntry.Text).second) return;
        FResult.push_back(AEntry);
    }
    void AddGroup(const std::string& AKey)
    {
        // An unknown key simply adds nothing.
        const auto group = Catalogue().find(AKey);
        if (group == Catalogue().end()) return;
        for (const TEntry& entry : group->second) Add(entry);
    }
    // Moves the result out, leaving FResult empty, so it is called once at the end of a query.
    std::vector<TLuaCompletion> Take() { return std::move(FResult); }
    // Whether a word of the text would be added now.
    bool Passes(const std::string& AWord) const
    {
        // Mirrors the rules of Add for an entry with an empty signature, which is how text words
        // are added. AddTextNames can then pick in advance only the names Add would accept.
        return StartsWithIgnoringCase(AWord, FPrefix) && !EqualsIgnoringCase(AWord, FPrefix) && !FUsed.contains(AWord);
    }
    bool Used(const std::string& AWord) const { return FUsed.contains(AWord); }
    // Whether a word of the text can pass the filter at all, before it is copied.
    bool MayTake(std::u32string_view AWord) const
    {
        // Checks only the prefix part directly on the UTF-32 view, so a word that cannot pass is
        // never copied into a string.
        if (AWord.size() < FPrefix.size()) return false;
        for (size_t i = 0; i < FPrefix.size(); ++i)
            if (LowerAscii(static_cast<char>(AWord[i])) != LowerAscii(FPrefix[i])) return false;
        return true;
    }

private:
    std::string FPrefix;
    std::unordered_set<std::string> FUsed;
    std::vector<TLuaCompletion> FResult;
};

// The words of lines AFrom..ATo - 1 in order, each once, but the one that starts at the completed
// word's position.
void AddTextWords(TCandidates& ACandidates, const std::vector<std::u32string_view>& ALines, size_t AFrom, size_t ATo,
                  int32_t ALineIndex, int32_t AStartColumn)
{
    // Visits lines in order, so text words appear in the order of their first occurrence.
    for (size_t index = AFrom; index < ATo; ++index) {
        const std::u32string_view line = ALines[index];
        ForEachCodeName(line, [&](size_t AStart, size_t AEnd) {
            // Skips the occurrence that starts where the completed word starts. With the caret in
            // "pla|yer", the prefix is "pla" and the word "player" at that column is not offered
            // to itself.
            const bool completed = static_cast<int32_t>(index) == ALineIndex && static_cast<int32_t>(AStart) == AStartColumn;
            if (!completed && ACandidates.MayTake(line.substr(AStart, AEnd - AStart)))
                ACandidates.Add({AsciiOf(line.substr(AStart, AEnd - AStart)), "", "", TLuaItemKind::Local});
        });
    }
}

// The same words from the text's name index: only the names that would pass are looked for, a
// line is read only when its name bits may hold one of them not yet met, and the reading stops
// when all have been met. The caret's line is read word by word for the word being completed.
void AddTextNames(TCandidates& ACandidates, const TCodeText& AText, int32_t ALineIndex, int32_t AStartColumn)
{
    // Keeps only the name ids that Passes would accept, so the line scan below can stop once each
    // of them has been added.
    std::vector<int32_t> wanted;
    for (const int32_t id : AText.NamesInUse())
        if (ACandidates.Passes(AText.NameOf(id))) wanted.push_back(id);
    if (wanted.empty()) return;
    // Sorted so that lower_bound can test membership and find each id's slot in met.
    std::sort(wanted.begin(), wanted.end());
    std::vector<bool> met(wanted.size(), false);
    size_t remaining = wanted.size();
    uint64_t bits = 0;
    // Builds a 64-bit mask with bit id % 64 set for each unmet id. Ids 3 and 67 share bit 3, so
    // the mask can let a line through needlessly but never skips a line that LineNameBits marks
    // with a wanted bit.
    const auto updateBits = [&] {
        bits = 0;
        for (size_t i = 0; i < wanted.size(); ++i)
            if (!met[i]) bits |= uint64_t{1} << (static_cast<uint32_t>(wanted[i]) % 64);
    };
    updateBits();
    const auto meet = [&](int32_t AId) {
        const auto at = std::lower_bound(wanted.begin(), wanted.end(), AId);
        if (at == wanted.end() || *at != AId) return;
        const size_t index = static_cast<size_t>(at - wanted.begin());
        // An id counts as met only once its name has really been added. On the caret line, a name
        // occurring only at the completed word's position stays unmet, so later lines are still
        // searched for it.
        if (met[index] || !ACandidates.Used(AText.NameOf(AId))) return;
        met[index] = true;
        --remaining;
        // With more than 64 wanted ids, the mask stays as first built. This can only let extra
        // lines through.
        if (wanted.size() <= 64) updateBits();
    };
    // Stops early once every wanted name has been added.
    for (int32_t l = 0; l < AText.GetLineCount() && remaining > 0; ++l) {
        // The caret line is read word by word so the occurrence at the completed word's start can
        // be left out. This cannot be done from the per-line name list.
        if (l == ALineIndex) {
            const std::u32string_view line = AText.Lines(l);
            ForEachCodeName(line, [&](size_t AStart, size_t AEnd) {
                if (static_cast<int32_t>(AStart) != AStartColumn && ACandidates.MayTake(line.substr(AStart, AEnd - AStart)))
                    ACandidates.Add({AsciiOf(line.substr(AStart, AEnd - AStart)), "", "", TLuaItemKind::Local});
            });
            for (const int32_t id : AText.LineNames(l)) meet(id);
            continue;
        }
        // Lines whose name bits share nothing with the mask are skipped without reading their
        // names.
        if ((AText.LineNameBits(l) & bits) == 0) continue;
        for (const int32_t id : AText.LineNames(l)) {
            const auto at = std::lower_bound(wanted.begin(), wanted.end(), id);
            if (at == wanted.end() || *at != id || met[static_cast<size_t>(at - wanted.begin())]) continue;
            ACandidates.Add({AText.NameOf(id), "", "", TLuaItemKind::Local});
            meet(id);
        }
    }
}

// Matches only a line that starts at column 0 with "return {", compared ASCII case-insensitively.
// "return{" with no space does not match. Characters above 127 are rejected before narrowing, so
// they cannot fold into a match.
bool StartsDescriptorTable(std::u32string_view ALine)
{
    static constexpr std::u32string_view opener = U"return {";
    if (ALine.size() < opener.size()) return false;
    for (size_t i = 0; i < opener.size(); ++i)
        if (ALine[i] > 127 || LowerAscii(static_cast<char>(ALine[i])) != static_cast<char>(opener[i])) return false;
    return true;
}

using TLineAt = std::function<std::u32string_view(int32_t)>;

// Walks back from the caret line and skips empty and indented lines, stopping at the nearest
// earlier column-0 line that opens the descriptor table. It then counts braces from that line up
// to the caret, ignoring the rest of a line after "--". A depth of exactly 1 means the caret is
// directly in that table. For example, "return {" gives 1 and a following "  params = {" gives 2,
// so no descriptor fields are offered inside params.
bool InDescriptorTableOf(int32_t ALineCount, const TLineAt& ALineAt, int32_t ALineIndex, int32_t AColumn)
{
    if (ALineIndex < 0 || ALineIndex >= ALineCount) return false;
    int32_t opener = -1;
    for (int32_t i = ALineIndex; i >= 0; --i) {
        const std::u32string_view line = ALineAt(i);
        if (line.empty() || IsBlank(line[0])) continue;
        if (StartsDescriptorTable(line)) {
            opener = i;
            break;
        }
    }
    if (opener < 0) return false;
    int32_t depth = 0;
    for (int32_t i = opener; i <= ALineIndex; ++i) {
        std::u32string_view line = ALineAt(i);
        // On the caret line only the text before the caret is counted, clamped to the line's
        // length.
        if (i == ALineIndex) line = line.substr(0, static_cast<size_t>(std::clamp<int32_t>(AColumn, 0, static_cast<int32_t>(line.size()))));
        for (size_t k = 0; k < line.size(); ++k) {
            if (line[k] == U'-' && k + 1 < line.size() && line[k + 1] == U'-') break;
            if (line[k] == U'{') ++depth;
            else if (line[k] == U'}') --depth;
        }
    }
    return depth == 1;
}

// The query over lines read through ALineAt; AAddTextWords adds the words of the text.
std::vector<TLuaCompletion> CompletionsOf(int32_t ALineCount, const TLineAt& ALineAt,
                                          const std::function<void(TCandidates&, int32_t)>& AAddTextWords,
                                          int32_t ALineIndex, int32_t AColumn, int32_t& AStartColumn, std::string& AGroupKey)
{
    // Both outputs are set before any early return. A query on a line out of range yields no group
    // and keeps the caret column as the start.
    AGroupKey.clear();
    AStartColumn = AColumn;
    if (ALineIndex < 0 || ALineIndex >= ALineCount) return {};
    const std::u32string_view line = ALineAt(ALineIndex);
    const int32_t column = std::clamp<int32_t>(AColumn, 0, static_cast<int32_t>(line.size()));
    int32_t start = column;
    while (start > 0 && IsWordChar(line[static_cast<size_t>(start - 1)])) --start;
    AStartColumn = start;
    const std::string prefix = AsciiOf(line.substr(static_cast<size_t>(start), static_cast<size_t>(column - start)));
    // A prefix starting with a digit is a number literal, so no list is produced.
    if (!prefix.empty() && IsDigit(static_cast<char32_t>(prefix[0]))) return {};

    TCandidates candidates(prefix);
    const char32_t before = start > 0 ? line[static_cast<size_t>(start - 1)] : 0;
    // A "." counts as a separator only when it is not the second dot of "..", so the word after a
    // concatenation operator is completed as a plain word. ":" always counts.
    const bool separator = (before == U'.' && !(start > 1 && line[static_cast<size_t>(start - 2)] == U'.')) || before == U':';
    if (separator) {
        // Reads the receiver that ends at the separator. After a separator only that one group is
        // offered, and an unknown receiver gives an empty list rather than globals.
        AGroupKey = GroupKeyFor(ReceiverBefore(line, start - 1), static_cast<char>(before));
        if (!AGroupKey.empty()) candidates.AddGroup(AGroupKey);
        return candidates.Take();
    }
    bool onlyBlanks = true;
    for (int32_t i = 0; i < start; ++i) onlyBlanks = onlyBlanks && IsBlank(line[static_cast<size_t>(i)]);
    // Descriptor fields are offered only when just blanks precede the word, which is where a field
    // name can start.
    if (onlyBlanks && InDescriptorTableOf(ALineCount, ALineAt, ALineIndex, column)) candidates.AddGroup("descriptor");
    candidates.AddGroup("");
    // Text words come after the catalogue groups, so a name that is also a catalogue entry keeps
    // its catalogue kind and help.
    AAddTextWords(candidates, start);
    return candidates.Take();
}

} // namespace

// Collects the dotted chain of word characters ending at APosition. "x = quillmere.json" at its
// end gives "quillmere.json", while "doc:cel(1,1)" gives "" because ")" stops the walk.
std::string ReceiverBefore(std::u32string_view ALine, int32_t APosition)
{
    const int32_t end = std::clamp<int32_t>(APosition, 0, static_cast<int32_t>(ALine.size()));
    int32_t start = end;
    while (start > 0 && (IsWordChar(ALine[static_cast<size_t>(start - 1)]) || ALine[static_cast<size_t>(start - 1)] == U'.'))
        --start;
    return AsciiOf(ALine.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

// Tries exact receivers first: quillmere, quillmere.json or json, and the library names, all only
// before a dot. It then looks at the last dotted segment, so "self.doc" is treated as "doc". A ":"
// with any other name falls back to "img:". A "." opens "img." only for names ending in "img" or
// "image", such as "heroImage", and "player." gives "".
std::string GroupKeyFor(const std::string& AReceiver, char ASeparator)
{
    const bool dot = ASeparator == '.';
    if (AReceiver == "quillmere" && dot) return "quillmere.";
    if ((AReceiver == "quillmere.json" || AReceiver == "json") && dot) return "quillmere.json.";
    for (const char* library : {"string", "table", "math", "utf8", "os", "coroutine"})
        if (AReceiver == library && dot) return AReceiver + ".";
    const size_t lastDot = AReceiver.rfind('.');
    const std::string last = lastDot == std::string::npos ? AReceiver : AReceiver.substr(lastDot + 1);
    if (last == "doc" || last == "document") return std::string("doc") + ASeparator;
    if (last == "input") return std::string("input") + ASeparator;
    // There is no "out." group, so a dot after out or output gives no list.
    if (last == "out" || last == "output") return dot ? "" : "out:";
    // An empty segment or one starting with a digit is not a name and opens nothing.
    if (last.empty() || IsDigit(static_cast<char32_t>(last[0]))) return "";
    if (!dot) return "img:";
    if (last == "img" || last == "image" || EndsWithIgnoringCase(last, "img") || EndsWithIgnoringCase(last, "image"))
        return "img.";
    return "";
}

bool InDescriptorTable(const std::vector<std::u32string_view>& ALines, int32_t ALineIndex, int32_t AColumn)
{
    return InDescriptorTableOf(static_cast<int32_t>(ALines.size()),
                               [&](int32_t AIndex) { return ALines[static_cast<size_t>(AIndex)]; }, ALineIndex, AColumn);
}

std::vector<TLuaCompletion> LuaCompletions(const std::vector<std::u32string_view>& ALines, int32_t ALineIndex,
                                           int32_t AColumn, int32_t& AStartColumn, std::string& AGroupKey)
{
    // The plain-line overload scans every line for text words, passing the start column found by
    // CompletionsOf.
    return CompletionsOf(
        static_cast<int32_t>(ALines.size()), [&](int32_t AIndex) { return ALines[static_cast<size_t>(AIndex)]; },
        [&](TCandidates& ACandidates, int32_t AStart) { AddTextWords(ACandidates, ALines, 0, ALines.size(), ALineIndex, AStart); },
        ALineIndex, AColumn, AStartColumn, AGroupKey);
}

std::vector<TLuaCompletion> LuaCompletions(const TCodeText& AText, int32_t ALineIndex, int32_t AColumn,
                                           int32_t& AStartColumn, std::string& AGroupKey)
{
    // The TCodeText overload reads words through the text's name index instead of scanning each
    // line.
    return CompletionsOf(
        AText.GetLineCount(), [&](int32_t AIndex) { return std::u32string_view(AText.Lines(AIndex)); },
        [&](TCandidates& ACandidates, int32_t AStart) { AddTextNames(ACandidates, AText, ALineIndex, AStart); },
        ALineIndex, AColumn, AStartColumn, AGroupKey);
}

// AText is the text up to and including the character just typed. The check is true only when that
// character is "." or ":", is not part of "..", and the receiver before it maps to a group.
// "math." and "x:" qualify, "foo." does not.
bool IsCompletionTrigger(std::u32string_view AText)
{
    if (AText.size() < 2) return false;
    const char32_t last = AText.back();
    if (last != U'.' && last != U':') return false;
    if (AText[AText.size() - 2] == U'.' && last == U'.') return false;
    // Uses the same GroupKeyFor decision as CompletionsOf, so the list opens only when it would
    // have entries to show.
    return !GroupKeyFor(ReceiverBefore(AText, static_cast<int32_t>(AText.size()) - 1), static_cast<char>(last)).empty();
}

} // namespace qm
