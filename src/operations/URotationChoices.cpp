/*
 * Builds what the rotations dialog lists and says from the document and options. RotationSources
 * offers the frame ranges to rotate from. RotationInfoText summarises a generation with the same
 * tag names, facing test and enlarge margins that GenerateRotations uses.
 */
#include "operations/URotationChoices.h"

#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

std::vector<TRotationSource> RotationSources(const TSpriteDocument& ADocument, int32_t AActiveFrame,
                                             int32_t ASelectionFirst, int32_t ASelectionLast, int32_t& AChosen)
{
    std::vector<TRotationSource> sources;
    // Captions count frames from 1 while the stored range stays 0-based: active frame 4 is shown
    // as "(5)".
    sources.push_back({TranslateFmt("Frame attivo (%d)", AActiveFrame + 1), AActiveFrame, AActiveFrame});
    AChosen = 0;
    // A range of one frame, or a reversed one, is not listed, and AChosen then stays on entry 0.
    if (ASelectionLast > ASelectionFirst) {
        sources.push_back({TranslateFmt("Frame selezionati (%d–%d)", ASelectionFirst + 1, ASelectionLast + 1),
                           ASelectionFirst, ASelectionLast});
        AChosen = 1;
    }
    // Tags follow in document order, so an entry after the first one or two maps to tag i.
    for (int32_t i = 0; i < ADocument.TagCount(); ++i) {
        const TAnimTag& tag = ADocument.GetTag(i);
        sources.push_back({TranslateFmt("Tag «%s» (%d–%d)", ADocument.TagDisplayName(i), tag.FromFrame() + 1,
                                        tag.ToFrame() + 1),
                           tag.FromFrame(), tag.ToFrame()});
    }
    return sources;
}

std::string RotationInfoText(const TSpriteDocument& ADocument, const TRotationOptions& AOptions)
{
    // Each source frame is copied once per angle: source frames 3..5 with Count 8 add 3 × 8 = 24
    // frames.
    const int32_t frames = (AOptions.ToFrame - AOptions.FromFrame + 1) * AOptions.Count;
    const std::vector<std::string> names = RotationTagNames(AOptions);
    std::string text;
    if (AOptions.Output == TRotationOutput::SingleTag)
        text = TranslateFmt("Si aggiungono %d frame in un tag «%s».", frames, names.front());
    else if (RotationFacingsMatch(ADocument, AOptions))
        text = TranslateFmt("Si aggiungono %d frame e %d tag «%s», uno per direzione.", frames, AOptions.Count,
                            TrimBlanks(AOptions.Name));
    else
        text = TranslateFmt("Si aggiungono %d frame e %d tag, da «%s» a «%s».", frames, AOptions.Count, names.front(),
                            names.back());
    // A positive margin means some angle pushes content past the canvas edge; it is added on both
    // sides, so a 32-wide canvas with margin X 5 becomes 42 wide.
    const TPoint margins = RotationEnlargeMargins(ADocument, AOptions);
    if (margins.X > 0 || margins.Y > 0) {
        if (AOptions.Enlarge)
            text += " " + TranslateFmt("Il canvas diventa %d × %d.", ADocument.Width() + 2 * margins.X,
                                       ADocument.Height() + 2 * margins.Y);
        else
            text += " " + Translate("Il disegno ruotato esce dal canvas: le parti fuori si perdono.");
    }
    // Follows the same order as RotationCentre2: the pivot first, then the canvas when nothing is
    // selected, else the selection's bounds.
    if (ADocument.Grids().HasPivot)
        text += " " + Translate("Ruota attorno al pivot.");
    else if (ADocument.Selection().IsEmpty())
        text += " " + Translate("Ruota attorno al centro del canvas.");
    else
        text += " " + Translate("Ruota attorno al centro della selezione.");
    return text;
}

} // namespace qm
