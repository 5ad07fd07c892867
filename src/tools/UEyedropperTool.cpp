/*
 * Sets the pointer button's colour from the pixel under the pointer. On an ordinary layer it takes
 * the stored index, from the layer or from the whole visible image depending on the "sample"
 * choice. On a reference layer it maps the picture's colour to the nearest palette entry and
 * reports how far off that entry is.
 */
#include "tools/UEyedropperTool.h"

#include <cmath>

#include "algorithms/UPaletteMapping.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

TEyedropperTool::TEyedropperTool(TToolContext& AContext) : TToolBase(AContext, "eyedropper", TrNoop("Contagocce"))
{
    FSample = AddOption(
        TToolOption::CreateChoice("sample", TrNoop("Campione"), {TrNoop("Livello"), TrNoop("Immagine")}, 1));
}

void TEyedropperTool::Pick(const TToolPointer& P)
{
    TSpriteDocument* document = FContext.Document();
    // Without a document, or outside the active cel, nothing is picked.
    if (document == nullptr || !FContext.ActiveCel().InBounds(P.X, P.Y)) return;
    const TSpriteLayer& layer = document->GetLayer(FContext.LayerIndex());
    if (!layer.IsReference()) {
        // Choice 1 ("Immagine") samples the composed image, and choice 0 samples the layer alone.
        FContext.SetColor(P.Button, FContext.SamplePixel(P.X, P.Y, FSample->Value() == 1));
        return;
    }
    const TAlphaColor sample = layer.Reference().SampleAt(P.X, P.Y);
    const TAlphaColor opaque = sample | 0xFF000000u;
    // Alpha below 128 picks index 0. Otherwise the colour, forced opaque, is matched against the
    // palette.
    const uint8_t index = (sample >> 24) >= 128 ? NearestPaletteIndex(document->Palette(), opaque) : 0;
    FContext.SetColor(P.Button, index);
    if (index == 0) return;
    // The status shows the square root of the colour distance, rounded half to even.
    const int32_t difference = RoundHalfEven(std::sqrt(ColorDistance(opaque, document->Palette().GetColor(index))));
    FContext.ShowStatus(TranslateFmt("Colore più vicino: %d (differenza %d)", static_cast<int32_t>(index), difference));
}

} // namespace qm
