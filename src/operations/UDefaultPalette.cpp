/*
 * Holds the 16 default colours, opaque ARGB values with untranslated names, in a static array
 * built on first call. BuildDefaultPalette appends them in array order with their names translated
 * at that moment, then adds the groups.
 */
#include "operations/UDefaultPalette.h"

#include "model/ULocalization.h"
#include "model/UPalette.h"

namespace qm {

const std::array<TNamedColor, 16>& DefaultPaletteColors()
{
    static const std::array<TNamedColor, 16> colors{{
        {0xFF000000u, TrNoop("Nero")},
        {0xFF3B3B3Bu, TrNoop("Grigio scuro")},
        {0xFF858585u, TrNoop("Grigio")},
        {0xFFD0D0D0u, TrNoop("Grigio chiaro")},
        {0xFFFFFFFFu, TrNoop("Bianco")},
        {0xFF8C2F39u, TrNoop("Rosso scuro")},
        {0xFFE0463Cu, TrNoop("Rosso")},
        {0xFFF2A03Du, TrNoop("Arancione")},
        {0xFFF7E26Bu, TrNoop("Giallo")},
        {0xFF3E8948u, TrNoop("Verde scuro")},
        {0xFF7AC74Fu, TrNoop("Verde")},
        {0xFF2A5B9Eu, TrNoop("Blu")},
        {0xFF4FA4E8u, TrNoop("Azzurro")},
        {0xFF6B3FA0u, TrNoop("Viola")},
        {0xFFE88FB4u, TrNoop("Rosa")},
        {0xFF8A5A3Bu, TrNoop("Marrone")},
    }};
    return colors;
}

void BuildDefaultPalette(TPalette& APalette)
{
    for (const auto& color : DefaultPaletteColors()) APalette.Add(color.Color, Translate(color.Name));
    // The palette name stays untranslated, unlike the colour and group names.
    APalette.SetPaletteName("Quillmere 16");
    // Groups name their colours by the numbers given here, which depend on the order of the array
    // above.
    APalette.AddGroup(Translate("Grigi"), {1, 2, 3, 4, 5});
    APalette.AddGroup(Translate("Caldi"), {6, 7, 8, 9});
    APalette.AddGroup(Translate("Verdi"), {10, 11});
    APalette.AddGroup(Translate("Blu"), {12, 13});
}

} // namespace qm
