/*
 * Maps each export kind to its caption and default extension through a table indexed by the enum
 * value, and decides which kinds a document can use. It also builds the target that a one-off
 * export keeps. VariantChoices and VariantFromChoice are the two halves of the variant combo box.
 * The first three items stand for the TExportVariants values 0 to 2 and later items for single
 * variants, so an index built by one is read back by the other. SafeFileName cleans text into a
 * file name and keeps non-ASCII letters and digits through a PCRE2 Unicode class.
 */
#include "export/UExportKinds.h"

#include <array>
#include <memory>

// Must come before the include, because it selects the 8-bit pcre2_* names used below.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "algorithms/UCompositor.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

TScriptExportProc ScriptExportHook;
TScriptParamsProc ScriptParamsHook;

std::string EffectiveScriptParams(const TExportTarget& ATarget)
{
    // The hook's answer replaces the kept text entirely whenever the hook is set.
    return ScriptParamsHook ? ScriptParamsHook(ATarget) : ATarget.ScriptParams;
}

namespace {

struct TKindRow {
    const char* Caption;
    const char* Extension;
};

// In the declared order of TExportKind.
constexpr std::array<TKindRow, 17> kKinds = {{
    {TrNoop("PNG"), ".png"},
    {TrNoop("Spritesheet con JSON"), ".png"},
    {TrNoop("GIF animata"), ".gif"},
    {TrNoop("Sequenza di PNG"), ".png"},
    {TrNoop("Foglio con JSON"), ".png"},
    {TrNoop("Godot SpriteFrames"), ".tres"},
    {TrNoop("Godot TileSet"), ".tres"},
    {TrNoop("Mappa in PNG"), ".png"},
    {TrNoop("Aseprite"), ".aseprite"},
    {TrNoop("Tiled"), ".tsx"},
    {TrNoop("LDtk"), ".ldtk"},
    {TrNoop("Godot StyleBox (nine-slice)"), ".tres"},
    {TrNoop("Font BMFont"), ".fnt"},
    {TrNoop("Script"), ".png"},
    {TrNoop("Godot: palette con shader"), ".tres"},
    {TrNoop("Godot: animazioni con hitbox"), ".tres"},
    {TrNoop("Godot: sfondo con parallasse"), ".tscn"},
}};

// Guards the table index: a value outside the table gives an empty caption and extension.
bool ValidKind(TExportKind AKind)
{
    return static_cast<size_t>(AKind) < kKinds.size();
}

// A compiled pattern that any thread may use; match data is per call.
struct TPatternDeleter {
    void operator()(pcre2_code* ACode) const { pcre2_code_free(ACode); }
};

bool IsLetterOrDigit(const std::string& ACharacter)
{
    // Compiled once, on first use, through thread-safe static initialisation. The anchors make the
    // whole sequence match exactly one letter or decimal digit.
    static const std::unique_ptr<pcre2_code, TPatternDeleter> pattern = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        return std::unique_ptr<pcre2_code, TPatternDeleter>(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(R"(^[\p{L}\p{Nd}]$)"), PCRE2_ZERO_TERMINATED,
                          PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr));
    }();
    // If the compile failed, every non-ASCII character counts as neither, so SafeFileName turns it
    // into "_".
    if (!pattern) return false;
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(pattern.get(), nullptr);
    const int found = pcre2_match(pattern.get(), reinterpret_cast<PCRE2_SPTR>(ACharacter.data()), ACharacter.size(),
                                  0, 0, match, nullptr);
    pcre2_match_data_free(match);
    return found > 0;
}

// Length of the UTF-8 sequence starting at AText[AIndex]; 0 when it is not a valid one.
size_t SequenceLength(const std::string& AText, size_t AIndex)
{
    const auto lead = static_cast<unsigned char>(AText[AIndex]);
    // Reads the length from the lead byte: 0xC3 >> 5 is 6, giving 2; 0xE2 >> 4 is 14, giving 3;
    // 0xF0 >> 3 is 30, giving 4. A continuation byte such as 0x85 fits no pattern and gives 0.
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    // A sequence cut short by the end of the text, or one with a byte outside 0x80..0xBF after the
    // lead, counts as invalid.
    if (length == 0 || AIndex + length > AText.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(AText[AIndex + k]) & 0xC0) != 0x80) return 0;
    return length;
}

} // namespace

std::string ExportKindCaption(TExportKind AKind)
{
    return ValidKind(AKind) ? Translate(kKinds[static_cast<size_t>(AKind)].Caption) : std::string();
}

std::string ExportKindExtension(TExportKind AKind)
{
    return ValidKind(AKind) ? kKinds[static_cast<size_t>(AKind)].Extension : std::string();
}

bool ExportKindAllowed(const TSpriteDocument& ADocument, TExportKind AKind)
{
    const bool animation = ADocument.Kind() == TDocumentKind::Animation;
    switch (AKind) {
    case TExportKind::Png:
    case TExportKind::Aseprite:
    case TExportKind::GodotPalette: return true;
    case TExportKind::Sheet:
    case TExportKind::Gif:
    case TExportKind::Sequence:
    case TExportKind::GodotFrames:
    case TExportKind::GodotAnimations: return animation;
    case TExportKind::SheetDocument: return ADocument.Sheet().IsSheet();
    case TExportKind::GodotTileset:
    case TExportKind::MapPng:
    case TExportKind::Tiled:
    case TExportKind::Ldtk: return ADocument.IsTileset();
    case TExportKind::GodotStyleBox: return ADocument.AllowsNineSlice() && !ADocument.NineSlices().empty();
    case TExportKind::BmFont: return ADocument.IsFont();
    // Script is offered only once the scripting subsystem has set its hook.
    case TExportKind::Script: return static_cast<bool>(ScriptExportHook);
    case TExportKind::GodotParallax: return !ADocument.Sheet().IsSheet();
    }
    // Reached only for a value outside the enum's named cases.
    return false;
}

TOneOffColours OneOffColours(TExportKind AKind)
{
    switch (AKind) {
    case TExportKind::Sheet:
    case TExportKind::GodotFrames:
    case TExportKind::Script:
    case TExportKind::GodotPalette: return TOneOffColours::Chosen;
    case TExportKind::Aseprite: return TOneOffColours::Base;
    default: return TOneOffColours::Shown;
    }
}

TExportTarget OneOffTarget(const TSpriteDocument& ADocument, const TExportTarget& ATarget)
{
    TExportTarget target = ATarget;
    // Cleared first, so a name kept from an earlier run never carries over to a target that shows
    // no variant.
    target.ShownVariant.clear();
    const TPalette& palette = ADocument.Palette();
    const int32_t shown = palette.ActiveVariant();
    // A name is recorded only for a kind that writes the shown colours, a target of base colours,
    // and an active index inside the variant list.
    if (OneOffColours(target.Kind) == TOneOffColours::Shown && target.Variants == TExportVariants::Base && shown >= 0 &&
        shown < palette.VariantCount())
        target.ShownVariant = palette.GetVariantName(shown);
    return target;
}

std::vector<std::string> VariantChoices(const TSpriteDocument& ADocument, TExportVariants AVariants,
                                        const std::string& AName, int32_t& AIndex)
{
    const TPalette& palette = ADocument.Palette();
    std::vector<std::string> items = {Translate("Solo la base"), Translate("La base e tutte le varianti"),
                                      Translate("Base e tabella per il palette swap")};
    for (int32_t v = 0; v < palette.VariantCount(); ++v)
        items.push_back(TranslateFmt("Solo la variante «%s»", palette.GetVariantName(v)));
    // The first three items line up with the enum's numeric values, so Base, All and SwapTable
    // select themselves.
    AIndex = static_cast<int32_t>(AVariants);
    if (AVariants == TExportVariants::Single) {
        AIndex = -1;
        for (int32_t v = 0; v < palette.VariantCount(); ++v)
            if (SameTextAscii(palette.GetVariantName(v), AName)) AIndex = 3 + v;
        if (AIndex < 0) {
            // A name the palette no longer has gets an item of its own, so the choice is shown
            // rather than lost. With two variants and a missing name, items grow to six and AIndex
            // becomes 5.
            items.push_back(TranslateFmt("Solo la variante «%s»", AName));
            AIndex = static_cast<int32_t>(items.size()) - 1;
        }
    }
    return items;
}

void VariantFromChoice(const TSpriteDocument& ADocument, const std::vector<std::string>& AItems, int32_t AIndex,
                       TExportVariants& AVariants, std::string& AName)
{
    AName.clear();
    if (AIndex < 3) {
        // A negative index, meaning no selection, reads as Base.
        AVariants = AIndex < 0 ? TExportVariants::Base : static_cast<TExportVariants>(AIndex);
        return;
    }
    AVariants = TExportVariants::Single;
    const TPalette& palette = ADocument.Palette();
    if (AIndex - 3 < palette.VariantCount()) {
        AName = palette.GetVariantName(AIndex - 3);
        return;
    }
    // Past the palette's variants, the name is taken back out of the item text after the opening
    // guillemet. An index beyond the items gives an empty name.
    const std::string item = AIndex < static_cast<int32_t>(AItems.size()) ? AItems[static_cast<size_t>(AIndex)] : "";
    const std::string open = "«";
    const size_t at = item.find(open);
    AName = at == std::string::npos ? item : item.substr(at + open.size());
    const std::string close = "»";
    while (AName.size() >= close.size() && AName.ends_with(close)) AName.resize(AName.size() - close.size());
}

std::string SafeFileName(const std::string& AText)
{
    size_t first = 0;
    size_t last = AText.size();
    while (first < last && static_cast<unsigned char>(AText[first]) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(AText[last - 1]) <= 32) --last;
    const std::string text = AText.substr(first, last - first);
    std::string result;
    for (size_t i = 0; i < text.size();) {
        const size_t length = SequenceLength(text, i);
        // Each byte of a malformed sequence becomes one "_", and the scan resumes at the next
        // byte.
        if (length == 0) {
            result += '_';
            ++i;
            continue;
        }
        const std::string character = text.substr(i, length);
        const char c = character[0];
        // ASCII keeps only letters, digits, "-" and "_", so " é.png " becomes "é_png".
        const bool keep = length == 1 ? ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                         c == '-' || c == '_')
                                      : IsLetterOrDigit(character);
        result += keep ? character : "_";
        i += length;
    }
    return result.empty() ? "_" : result;
}

} // namespace qm
