/*
 * Supplies the four built-in effect combinations and reads and writes the personal ones as a JSON
 * file with a version and a list of named combinations. Built-ins are never saved. Loading tells
 * apart a file the system will not hand over, which stays in place with a warning, from one that
 * was read whole but is not a valid combinations file. That one is moved aside under the first
 * free numbered ".bad" name. Every structural fault becomes the same ESpriteError message. Saving
 * writes atomically with a byte order mark in front, which reading strips.
 */
#include "effects/UEffectCombinations.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


#include <nlohmann/json.hpp>

#include "model/UAtomicFile.h"
#include "model/UHomeFolder.h"
#include "model/UChosenFile.h"
#include "model/ULocalization.h"

namespace qm {

using TOrderedJson = nlohmann::ordered_json;

namespace {

// The UTF-8 byte order mark. It is written before the JSON, and reading accepts text with or
// without it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A personal combinations file is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;

// The single message for every structural fault, so the user sees one reason whatever part of the
// file was wrong.
[[noreturn]] void RaiseUnreadable()
{
    throw ESpriteError(Translate("Il file delle combinazioni non è leggibile."));
}

// Trims every byte at or below a space, control characters included, while bytes of 128 and above
// are kept. It only decides whether a name is blank.
std::string TrimSpaces(const std::string& AText)
{
    size_t first = 0;
    size_t last = AText.size();
    while (first < last && static_cast<unsigned char>(AText[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(AText[last - 1]) <= ' ') --last;
    return AText.substr(first, last - first);
}

// A missing key raises the unreadable error instead of yielding null, so an absent member counts
// as damage.
const TOrderedJson& Member(const TOrderedJson& AObject, const char* AKey)
{
    const auto it = AObject.find(AKey);
    if (it == AObject.end()) RaiseUnreadable();
    return *it;
}

TEffectCombination Builtin(const char* AName, std::vector<TEffectCombinationItem> AItems)
{
    return TEffectCombination{AName, true, std::move(AItems)};
}

} // namespace

std::vector<TEffectCombination> BuiltinEffectCombinations()
{
    // The names are untranslated source texts marked by TrNoop and are translated only for display
    // by EffectCombinationCaption. Each item's values are JSON object text.
    return {Builtin(TrNoop("Torcia accesa"), {{"fire", R"({"values":{"smoke":1}})"}, {"glow", "{}"}}),
            Builtin(TrNoop("Oggetto raccoglibile"), {{"float", "{}"}, {"shine-sweep", "{}"}, {"sparkle-anim", "{}"}}),
            Builtin(TrNoop("Colpito"), {{"hit-flash", "{}"}, {"shake", "{}"}, {"shockwave", "{}"}}),
            Builtin(TrNoop("Magia"), {{"particles", "{}"}, {"pulse", "{}"}, {"outline-anim", "{}"}})};
}

std::string EffectCombinationsFileName()
{
    return (std::filesystem::path(SettingsFolder()) / "effect-combinations.json").string();
}

// For "effect-combinations.json", number 1 gives "effect-combinations.bad.json" and number 3 gives
// "effect-combinations.bad-3.json"; only the last extension is replaced.
std::string BadCombinationsFileName(const std::string& AFileName, int32_t ANumber)
{
    std::filesystem::path path(AFileName);
    path.replace_extension(ANumber > 1 ? ".bad-" + std::to_string(ANumber) + ".json" : ".bad.json");
    return path.string();
}

std::string CombinationsToJson(const std::vector<TEffectCombination>& ACombinations)
{
    TOrderedJson list = TOrderedJson::array();
    for (const TEffectCombination& combination : ACombinations) {
        if (combination.Builtin) continue;
        TOrderedJson items = TOrderedJson::array();
        for (const TEffectCombinationItem& item : combination.Items) {
            // Parsed without exceptions. Values text that is not a JSON object is saved as {}, so
            // one bad item cannot spoil the file.
            TOrderedJson values = TOrderedJson::parse(item.Values, nullptr, false);
            if (!values.is_object()) values = TOrderedJson::object();
            items.push_back(TOrderedJson{{"effect", item.EffectId}, {"values", std::move(values)}});
        }
        list.push_back(TOrderedJson{{"name", combination.Name}, {"items", std::move(items)}});
    }
    const TOrderedJson root{{"version", 1}, {"combinations", std::move(list)}};
    // Indented by two spaces, non-ASCII text kept as UTF-8, and invalid UTF-8 replaced instead of
    // raising.
    return root.dump(2, ' ', false, TOrderedJson::error_handler_t::replace);
}

std::vector<TEffectCombination> CombinationsFromJson(std::string_view AText)
{
    if (AText.starts_with(kByteOrderMark)) AText.remove_prefix(kByteOrderMark.size());
    // A parse failure yields a discarded value, which is not an object, so it is reported as
    // unreadable.
    const TOrderedJson root = TOrderedJson::parse(AText, nullptr, false);
    if (!root.is_object()) RaiseUnreadable();
    std::vector<TEffectCombination> result;
    try {
        const TOrderedJson& list = Member(root, "combinations");
        if (!list.is_array()) RaiseUnreadable();
        for (const TOrderedJson& element : list) {
            if (!element.is_object()) RaiseUnreadable();
            const TOrderedJson& name = Member(element, "name");
            if (!name.is_string()) RaiseUnreadable();
            // A blank-named entry is skipped before its items are checked. It needs only a string
            // name; a malformed item list in it raises nothing.
            if (TrimSpaces(name.get<std::string>()).empty()) continue;
            const TOrderedJson& items = Member(element, "items");
            if (!items.is_array()) RaiseUnreadable();
            TEffectCombination combination{name.get<std::string>(), false, {}};
            for (const TOrderedJson& item : items) {
                if (!item.is_object()) RaiseUnreadable();
                const TOrderedJson& effect = Member(item, "effect");
                if (!effect.is_string()) RaiseUnreadable();
                // "values" is optional. A missing or non-object value becomes "{}", and an object
                // is stored as compact, ASCII-escaped text.
                const auto values = item.find("values");
                combination.Items.push_back(
                    {effect.get<std::string>(), values != item.end() && values->is_object()
                                                    ? values->dump(-1, ' ', true, TOrderedJson::error_handler_t::replace)
                                                    : std::string("{}")});
            }
            // A combination with no items is dropped, not refused.
            if (!combination.Items.empty()) result.push_back(std::move(combination));
        }
    } catch (const ESpriteError&) {
        throw;
    } catch (const std::exception&) {
        RaiseUnreadable();
    }
    return result;
}

namespace {

// Moves the file to the first free set-aside name. A hard link claims the name only when it is
// free, so an earlier copy is never replaced, not even by a copy set aside at the same moment.
void SetAside(const std::string& AFileName)
{
    // Tries numbers 1 to 9999. When every name is taken, the file stays where it is.
    for (int32_t number = 1; number < 10000; ++number) {
        const std::string bad = BadCombinationsFileName(AFileName, number);
        // link fails when the target exists, so success means the name was free. Removing the
        // original then leaves only the set-aside copy.
        if (::link(AFileName.c_str(), bad.c_str()) == 0) {
            ::unlink(AFileName.c_str());
            return;
        }
        if (errno == EEXIST) continue;
        // A file system without hard links: the name is checked first instead.
        std::error_code error;
        // rename would replace an existing file, so the name is tested for existence first.
        if (std::filesystem::exists(bad, error)) continue;
        std::filesystem::rename(AFileName, bad, error);
        return;
    }
}

} // namespace

std::vector<TEffectCombination> LoadEffectCombinations(const std::string& AFileName, std::string& AWarning)
{
    AWarning.clear();
    std::error_code error;
    // A missing file, or one whose existence cannot be checked, gives no combinations and no
    // warning.
    if (!std::filesystem::exists(AFileName, error)) return {};
    // Only what was read whole and found wanting is damaged; a file the system will not hand
    // over (permissions, a folder in its place, a failing disk) is the user's to sort out.
    const auto unreadable = [&](int AErrno) {
        AWarning = TranslateFmt("Il file delle combinazioni personali non si può leggere (%s): è rimasto dov'era.",
                                ErrorReasonText(AErrno));
        return std::vector<TEffectCombination>();
    };
    std::string text;
    bool tooLarge = false;
    {
        std::string reason;
        // EFBIG is taken as the file being over kMaxFileSize. Any other nonzero code is a read the
        // system refused.
        const int error = ReadChosenFile(AFileName, kMaxFileSize, text, reason);
        if (error == EFBIG) tooLarge = true;
        else if (error != 0) return unreadable(error);
    }
    try {
        // An oversized file goes through the same catch as bad JSON, so it is set aside too.
        if (tooLarge) RaiseUnreadable();
        return CombinationsFromJson(text);
    } catch (const std::exception&) {
        AWarning = Translate("Il file delle combinazioni personali era rovinato: è stato messo da parte.");
        SetAside(AFileName);
        return {};
    }
}

void SaveEffectCombinations(const std::string& AFileName, const std::vector<TEffectCombination>& ACombinations)
{
    try {
        const std::filesystem::path folder = std::filesystem::path(AFileName).parent_path();
        std::error_code made;
        // create_directories returns false both for a folder that already exists and for a
        // failure, so only a set error code counts as a failure.
        if (!folder.empty() && !std::filesystem::create_directories(folder, made) && made)
            throw ESpriteError(FileWriteErrorText(AFileName, made.value()));
        WriteFileAtomic(AFileName, std::string(kByteOrderMark) + CombinationsToJson(ACombinations));
    } catch (const std::system_error& error) {
        throw ESpriteError(error.what());
    }
}

std::string EffectCombinationCaption(const TEffectCombination& ACombination)
{
    // Built-in names are source texts and need translating; personal names are shown exactly as
    // typed.
    return ACombination.Builtin ? Translate(ACombination.Name) : ACombination.Name;
}

} // namespace qm
