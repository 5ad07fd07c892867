#include "scripting/ULuaCompletion.h"

#include <algorithm>
#include <unordered_set>

namespace qm {

namespace {

bool IsWordChar(char32_t C)
{
    return (C >= U'a' && C <= U'z') || (C >= U'A' && C <= U'Z') || (C >= U'0' && C <= U'9') || C == U'_';
}
bool IsDigit(char32_t C) { return C >= U'0' && C <= U'9'; }
bool IsBlank(char32_t C) { return C == U' ' || C == U'\t'; }

char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + 32) : C; }

bool StartsWithIgnoringCase(const std::string& AText, const std::string& APrefix)
{
    if (APrefix.size() > AText.size()) return false;
    for (size_t i = 0; i < APrefix.size(); ++i)
        if (LowerAscii(AText[i]) != LowerAscii(APrefix[i])) return false;
    return true;
}

bool EqualsIgnoringCase(const std::string& A, const std::string& B)
{
    return A.size() == B.size() && StartsWithIgnoringCase(A, B);
}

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
    for (char32_t c : AText) result.push_back(static_cast<char>(c));
    return result;
}

class TCandidates {
public:
    explicit TCandidates(std::string APrefix) : FPrefix(std::move(APrefix)) {}

    void Add(const TLuaCompletion& AEntry)
    {
        if (!StartsWithIgnoringCase(AEntry.Text, FPrefix)) return;
        if (EqualsIgnoringCase(AEntry.Text, FPrefix) && AEntry.Signature.empty()) return;
        if (!FUsed.insert(AEntry.Text).second) return;
        FResult.push_back(AEntry);
    }
    void AddGroup(const std::string& AKey)
    {
        const auto group = Catalogue().find(AKey);
        if (group == Catalogue().end()) return;
        for (const TEntry& entry : group->second) Add(entry);
    }
    std::vector<TLuaCompletion> Take() { return std::move(FResult); }
    // Whether a word of the text can pass the filter at all, before it is copied.
    bool MayTake(std::u32string_view AWord) const
    {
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

void AddTextWords(TCandidates& ACandidates, const std::vector<std::u32string_view>& ALines, int32_t ALineIndex,
                  int32_t AStartColumn)
{
    for (size_t index = 0; index < ALines.size(); ++index) {
        const std::u32string_view line = ALines[index];
        size_t i = 0;
        while (i < line.size()) {
            const char32_t c = line[i];
            if (c == U'-' && i + 1 < line.size() && line[i + 1] == U'-') break;
            const bool starts = IsWordChar(c) && !IsDigit(c) && (i == 0 || !IsWordChar(line[i - 1]));
            if (!starts) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < line.size() && IsWordChar(line[end])) ++end;
            const bool member = i > 0 && (line[i - 1] == U'.' || line[i - 1] == U':');
            const bool completed = static_cast<int32_t>(index) == ALineIndex && static_cast<int32_t>(i) == AStartColumn;
            if (end - i >= 2 && !member && !completed && ACandidates.MayTake(line.substr(i, end - i)))
                ACandidates.Add({AsciiOf(line.substr(i, end - i)), "", "", TLuaItemKind::Local});
            i = end;
        }
    }
}

} // namespace

std::string ReceiverBefore(std::u32string_view ALine, int32_t APosition)
{
    const int32_t end = std::clamp<int32_t>(APosition, 0, static_cast<int32_t>(ALine.size()));
    int32_t start = end;
    while (start > 0 && (IsWordChar(ALine[static_cast<size_t>(start - 1)]) || ALine[static_cast<size_t>(start - 1)] == U'.'))
        --start;
    return AsciiOf(ALine.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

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
    if (last == "out" || last == "output") return dot ? "" : "out:";
    if (last.empty() || IsDigit(static_cast<char32_t>(last[0]))) return "";
    if (!dot) return "img:";
    if (last == "img" || last == "image" || EndsWithIgnoringCase(last, "img") || EndsWithIgnoringCase(last, "image"))
        return "img.";
    return "";
}

bool InDescriptorTable(const std::vector<std::u32string_view>& ALines, int32_t ALineIndex, int32_t AColumn)
{
    if (ALineIndex < 0 || ALineIndex >= static_cast<int32_t>(ALines.size())) return false;
    int32_t opener = -1;
    for (int32_t i = ALineIndex; i >= 0; --i) {
        const std::u32string_view line = ALines[static_cast<size_t>(i)];
        if (line.empty() || IsBlank(line[0]) || line.size() < 8) continue;
        if (EqualsIgnoringCase(AsciiOf(line.substr(0, 8)), "return {")) {
            opener = i;
            break;
        }
    }
    if (opener < 0) return false;
    int32_t depth = 0;
    for (int32_t i = opener; i <= ALineIndex; ++i) {
        std::u32string_view line = ALines[static_cast<size_t>(i)];
        if (i == ALineIndex) line = line.substr(0, static_cast<size_t>(std::clamp<int32_t>(AColumn, 0, static_cast<int32_t>(line.size()))));
        for (size_t k = 0; k < line.size(); ++k) {
            if (line[k] == U'-' && k + 1 < line.size() && line[k + 1] == U'-') break;
            if (line[k] == U'{') ++depth;
            else if (line[k] == U'}') --depth;
        }
    }
    return depth == 1;
}

std::vector<TLuaCompletion> LuaCompletions(const std::vector<std::u32string_view>& ALines, int32_t ALineIndex,
                                           int32_t AColumn, int32_t& AStartColumn, std::string& AGroupKey)
{
    AGroupKey.clear();
    AStartColumn = AColumn;
    if (ALineIndex < 0 || ALineIndex >= static_cast<int32_t>(ALines.size())) return {};
    const std::u32string_view line = ALines[static_cast<size_t>(ALineIndex)];
    const int32_t column = std::clamp<int32_t>(AColumn, 0, static_cast<int32_t>(line.size()));
    int32_t start = column;
    while (start > 0 && IsWordChar(line[static_cast<size_t>(start - 1)])) --start;
    AStartColumn = start;
    const std::string prefix = AsciiOf(line.substr(static_cast<size_t>(start), static_cast<size_t>(column - start)));
    if (!prefix.empty() && IsDigit(static_cast<char32_t>(prefix[0]))) return {};

    TCandidates candidates(prefix);
    const char32_t before = start > 0 ? line[static_cast<size_t>(start - 1)] : 0;
    const bool separator = (before == U'.' && !(start > 1 && line[static_cast<size_t>(start - 2)] == U'.')) || before == U':';
    if (separator) {
        AGroupKey = GroupKeyFor(ReceiverBefore(line, start - 1), static_cast<char>(before));
        if (!AGroupKey.empty()) candidates.AddGroup(AGroupKey);
        return candidates.Take();
    }
    bool onlyBlanks = true;
    for (int32_t i = 0; i < start; ++i) onlyBlanks = onlyBlanks && IsBlank(line[static_cast<size_t>(i)]);
    if (onlyBlanks && InDescriptorTable(ALines, ALineIndex, column)) candidates.AddGroup("descriptor");
    candidates.AddGroup("");
    AddTextWords(candidates, ALines, ALineIndex, start);
    return candidates.Take();
}

bool IsCompletionTrigger(std::u32string_view AText)
{
    if (AText.size() < 2) return false;
    const char32_t last = AText.back();
    if (last != U'.' && last != U':') return false;
    if (AText[AText.size() - 2] == U'.' && last == U'.') return false;
    return !GroupKeyFor(ReceiverBefore(AText, static_cast<int32_t>(AText.size()) - 1), static_cast<char>(last)).empty();
}

} // namespace qm
