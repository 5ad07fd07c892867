#include "views/core/UViewCommands.h"

#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cmath>

namespace qm {

TCheckView ChosenCheckView(TCheckView ACurrent, TCheckView AChosen)
{
    return AChosen == ACurrent ? TCheckView::Normal : AChosen;
}

std::string IsolatedStatusText(bool AShown, int32_t ACount)
{
    if (!AShown) return {};
    return TranslatePlural("%d pixel isolato", "%d pixel isolati", ACount);
}

std::string FormatAxisPosition(int32_t AAxis2)
{
    const int64_t whole = AAxis2 / 2;
    const bool half = AAxis2 % 2 != 0;
    if (!half) return std::to_string(whole);
    // A negative odd value: -3 is -1.5.
    if (AAxis2 < 0) return "-" + std::to_string(-(static_cast<int64_t>(AAxis2)) / 2) + ".5";
    return std::to_string(whole) + ".5";
}

bool ParseAxisPosition(const std::string& AText, int32_t& AAxis2)
{
    size_t first = 0;
    size_t last = AText.size();
    while (first < last && std::isspace(static_cast<unsigned char>(AText[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(AText[last - 1]))) --last;
    std::string text = AText.substr(first, last - first);
    for (char& c : text)
        if (c == ',') c = '.';
    if (text.empty()) return false;
    double value = 0;
    const char* begin = text.data();
    if (*begin == '+') ++begin;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
    const double doubled = value * 2;
    if (doubled < INT32_MIN || doubled > INT32_MAX) return false;
    AAxis2 = RoundHalfEven(doubled);
    return true;
}

std::string SnapStepDescription(bool ASwitchedOn)
{
    return ASwitchedOn ? Translate("Snap attivo") : Translate("Snap spento");
}

TOccluderView OccluderViewFor(const TSpriteDocument* ADocument, int32_t ALastTolerance)
{
    if (ADocument && ADocument->IsTileset()) {
        const TGodotExportSettings& settings = ADocument->Tileset()->GodotExport;
        return {settings.Occluders, settings.OccluderTolerance};
    }
    return {TOccluderSource::Alpha, ALastTolerance};
}

} // namespace qm
