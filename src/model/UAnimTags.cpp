/*
 * Converts between facings and their texts: the suffixes added to animation names in each of the
 * three namings, the stored lower-case texts of facings and direction settings, and the drawn
 * facing that each mirrored facing comes from. One table, indexed by the facing's underlying
 * value, supplies every facing text, so its row order must follow the enumeration's declaration.
 * SplitFacingSuffix searches that same table for whichever of its texts ends a name. The tag
 * constructor and its factory only store their arguments.
 */
#include "model/UAnimTags.h"

#include <algorithm>

#include "model/UTextUtils.h"

namespace qm {

namespace {

// Compass is also the stored text. Words joins with an underscore. WordsDashed is the hyphen form,
// used only when a suffix is recognised. Numbers run from 0 for S through SW, W, NW, N, NE and E
// to 7 for SE.
struct TFacingRow {
    std::string_view Compass;
    std::string_view Words;
    std::string_view WordsDashed;
    std::string_view Numbers;
};

// Indexed by TFacing; the compass suffix is also the stored text.
constexpr std::array<TFacingRow, 9> kFacings = {{
    {"", "", "", ""},
    {"s", "down", "down", "0"},
    {"se", "down_right", "down-right", "7"},
    {"e", "right", "right", "6"},
    {"ne", "up_right", "up-right", "5"},
    {"n", "up", "up", "4"},
    {"nw", "up_left", "up-left", "3"},
    {"w", "left", "left", "2"},
    {"sw", "down_left", "down-left", "1"},
}};

// Row 0 belongs to None, and every text in it is empty.
const TFacingRow& Row(TFacing AFacing) { return kFacings[static_cast<size_t>(AFacing)]; }

// A text that fits no value gives false and the enumeration's first value.
template <typename TEnum, size_t N>
bool TryParseText(std::string_view AText, const std::array<std::string_view, N>& ATexts, TEnum& AValue)
{
    AValue = TEnum{};
    return TryParseStoredName(ATexts, AText, AValue);
}

// Each array is indexed by its enumeration's underlying value, so its order must follow that
// enumeration's declaration.
constexpr std::array<std::string_view, 3> kCountTexts = {"none", "4", "8"};
constexpr std::array<std::string_view, 2> kDrawnSideTexts = {"right", "left"};
constexpr std::array<std::string_view, 2> kMirrorTexts = {"frames", "names"};
constexpr std::array<std::string_view, 3> kNamingTexts = {"compass", "words", "numbers"};

} // namespace

std::vector<TFacing> TDirectionSettings::Facings() const
{
    using enum TFacing;
    switch (Count) {
    case TDirectionCount::Four: return {S, E, N, W};
    case TDirectionCount::Eight: return {S, SE, E, NE, N, NW, W, SW};
    case TDirectionCount::None: break;
    }
    return {};
}

std::string FacingSuffix(TFacing AFacing, TDirectionNaming ANaming)
{
    const TFacingRow& row = Row(AFacing);
    switch (ANaming) {
    case TDirectionNaming::Words: return std::string(row.Words);
    case TDirectionNaming::Numbers: return std::string(row.Numbers);
    // A naming outside the three cases also falls through to the compass text.
    case TDirectionNaming::Compass: break;
    }
    return std::string(row.Compass);
}

std::string DirectionalName(const std::string& ABase, TFacing AFacing, TDirectionNaming ANaming)
{
    if (AFacing == TFacing::None) return ABase;
    return ABase + "_" + FacingSuffix(AFacing, ANaming);
}

// For example, with the right side drawn, W gives E and NW gives NE, while S, N and the drawn
// east-side facings give None.
TFacing MirrorSourceFacing(TFacing AFacing, TDrawnSide ADrawnSide)
{
    using enum TFacing;
    if (ADrawnSide == TDrawnSide::Left) {
        switch (AFacing) {
        case SE: return SW;
        case E: return W;
        case NE: return NW;
        default: return None;
        }
    }
    switch (AFacing) {
    case SW: return SE;
    case W: return E;
    case NW: return NE;
    default: return None;
    }
}

// Example: for "Walk_Down_Right", "right" (E) matches first with length 5. "down_right" (SE) then
// matches with length 10 and wins, so ABase is "Walk" and AFacing is SE.
bool SplitFacingSuffix(const std::string& AName, std::string& ABase, TFacing& AFacing, bool AAllowNumbers)
{
    std::string lower = AName;
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    size_t bestLength = 0;
    TFacing best = TFacing::None;
    const auto consider = [&](TFacing AFacingTried, std::string_view ACandidate) {
        const size_t length = ACandidate.size();
        // A candidate counts only if it is strictly longer than the best so far, so a tie keeps
        // the facing found first. The name must also leave room for the separator and at least one
        // base character.
        if (length <= bestLength || lower.size() < length + 2 || !lower.ends_with(ACandidate)) return;
        const char separator = lower[lower.size() - length - 1];
        if (separator != '_' && separator != '-') return;
        bestLength = length;
        best = AFacingTried;
    };
    // Starts at 1 so that None's empty texts never match.
    for (size_t f = 1; f < kFacings.size(); ++f) {
        const auto facing = static_cast<TFacing>(f);
        const TFacingRow& row = kFacings[f];
        consider(facing, row.Compass);
        consider(facing, row.Words);
        consider(facing, row.WordsDashed);
        if (AAllowNumbers) consider(facing, row.Numbers);
    }
    AFacing = best;
    // The base is cut from AName, not from the lower-case copy, so its letter case is kept. The
    // cut drops the suffix and its separator.
    ABase = best == TFacing::None ? AName : AName.substr(0, AName.size() - bestLength - 1);
    return best != TFacing::None;
}

std::string_view FacingText(TFacing AFacing) { return Row(AFacing).Compass; }

// The search includes row 0, so the empty text parses as None and returns true.
bool TryParseFacing(std::string_view AText, TFacing& AFacing)
{
    for (size_t f = 0; f < kFacings.size(); ++f)
        if (kFacings[f].Compass == AText) {
            AFacing = static_cast<TFacing>(f);
            return true;
        }
    AFacing = TFacing::None;
    return false;
}

std::string_view DirectionCountText(TDirectionCount AValue) { return kCountTexts[static_cast<size_t>(AValue)]; }
bool TryParseDirectionCount(std::string_view AText, TDirectionCount& AValue)
{
    return TryParseText(AText, kCountTexts, AValue);
}

std::string_view DrawnSideText(TDrawnSide AValue) { return kDrawnSideTexts[static_cast<size_t>(AValue)]; }
bool TryParseDrawnSide(std::string_view AText, TDrawnSide& AValue)
{
    return TryParseText(AText, kDrawnSideTexts, AValue);
}

std::string_view MirrorModeText(TMirrorMode AValue) { return kMirrorTexts[static_cast<size_t>(AValue)]; }
bool TryParseMirrorMode(std::string_view AText, TMirrorMode& AValue)
{
    return TryParseText(AText, kMirrorTexts, AValue);
}

std::string_view DirectionNamingText(TDirectionNaming AValue) { return kNamingTexts[static_cast<size_t>(AValue)]; }
bool TryParseDirectionNaming(std::string_view AText, TDirectionNaming& AValue)
{
    return TryParseText(AText, kNamingTexts, AValue);
}

TAnimTag::TAnimTag(std::string AName, int32_t AFrom, int32_t ATo, TAnimDirection ADirection)
    : FName(std::move(AName)), FFromFrame(AFrom), FToFrame(ATo), FDirection(ADirection)
{
}

std::unique_ptr<TAnimTag> TAnimTag::Create(std::string AName, int32_t AFrom, int32_t ATo, TAnimDirection ADirection)
{
    return std::make_unique<TAnimTag>(std::move(AName), AFrom, ATo, ADirection);
}

} // namespace qm
