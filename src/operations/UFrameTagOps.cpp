// The tag and direction commands of TFrameOps.

#include <vector>

#include "model/UDirectionTags.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "operations/UFrameOps.h"

namespace qm {

namespace {

// The four diagonal facings; if any recognised tag has one, RecognizeDirections switches to eight
// directions.
bool IsDiagonal(TFacing AFacing)
{
    return AFacing == TFacing::SE || AFacing == TFacing::NE || AFacing == TFacing::NW || AFacing == TFacing::SW;
}

} // namespace

void TFrameOps::CheckTagUnique(const std::string& AName, TFacing AFacing, int32_t AExclude) const
{
    // Tags without a facing are never checked, so plain tags may share a name.
    if (AFacing == TFacing::None) return;
    const int32_t found = FDocument.IndexOfTag(AName, AFacing);
    // AExclude lets EditTag keep a tag's own name and facing; new tags pass -1.
    if (found >= 0 && found != AExclude)
        throw ESpriteError(TranslateFmt("C'è già un tag «%s» con questo orientamento", AName));
}

int32_t TFrameOps::AddTag(const std::string& AName, int32_t AFrom, int32_t ATo, TAnimDirection ADirection,
                          TFacing AFacing)
{
    CheckRange(AFrom, ATo);
    CheckTagUnique(AName, AFacing, -1);
    RecordStructure(Translate("Nuovo tag"), [=, this] {
        FDocument.AddTag(AName, AFrom, ATo, ADirection).SetFacing(AFacing);
        // Only a tag with a facing signals TagChanged.
        if (AFacing != TFacing::None) FDocument.TagChanged();
    });
    // The index is read after Execute, as the last tag.
    return FDocument.TagCount() - 1;
}

void TFrameOps::EditTag(int32_t AIndex, const std::string& AName, int32_t AFrom, int32_t ATo,
                        TAnimDirection ADirection, TFacing AFacing)
{
    CheckRange(AFrom, ATo);
    CheckTagUnique(AName, AFacing, AIndex);
    // All fields are set in one step, then TagChanged is signalled once.
    RecordStructure(Translate("Modifica tag"), [=, this] {
        TAnimTag& tag = FDocument.GetTag(AIndex);
        tag.SetName(AName);
        tag.SetFromFrame(AFrom);
        tag.SetToFrame(ATo);
        tag.SetDirection(ADirection);
        tag.SetFacing(AFacing);
        FDocument.TagChanged();
    });
}

void TFrameOps::DeleteTag(int32_t AIndex)
{
    RecordStructure(Translate("Elimina tag"), [this, AIndex] { FDocument.DeleteTag(AIndex); });
}

void TFrameOps::SetDirections(const TDirectionSettings& ASettings)
{
    // Settings equal to the current ones record no step.
    if (ASettings.SameAs(FDocument.Directions())) return;
    RecordStructure(Translate("Direzioni"), [this, ASettings] { FDocument.SetDirections(ASettings); });
}

int32_t TFrameOps::RecognizeDirections()
{
    std::vector<std::string> bases;
    std::vector<TFacing> facings;
    // The two vectors are read by tag index in the lambda, one entry per tag; a None facing means
    // the tag was not recognised.
    TagFacingGuesses(FDocument, bases, facings);
    int32_t recognised = 0;
    bool diagonal = false;
    for (TFacing facing : facings)
        if (facing != TFacing::None) {
            ++recognised;
            diagonal = diagonal || IsDiagonal(facing);
        }
    if (recognised == 0) return 0;
    RecordStructure(Translate("Riconosci le direzioni"), [this, bases, facings, diagonal] {
        for (int32_t t = 0; t < FDocument.TagCount(); ++t) {
            const TFacing facing = facings[static_cast<size_t>(t)];
            if (facing == TFacing::None) continue;
            TAnimTag& tag = FDocument.GetTag(t);
            tag.SetName(bases[static_cast<size_t>(t)]);
            tag.SetFacing(facing);
        }
        TDirectionSettings settings = FDocument.Directions();
        // Any diagonal facing forces eight directions. Otherwise a count of None becomes four, and
        // any other count is kept.
        if (diagonal) settings.Count = TDirectionCount::Eight;
        else if (settings.Count == TDirectionCount::None)
            settings.Count = TDirectionCount::Four;
        FDocument.SetDirections(settings);
        FDocument.TagChanged();
    });
    return recognised;
}

int32_t TFrameOps::CreateDirection(const std::string& AName, TFacing AFacing)
{
    if (FDocument.Kind() != TDocumentKind::Animation)
        throw ESpriteError(Translate("Le direzioni valgono per le animazioni"));
    CheckTagUnique(AName, AFacing, -1);
    // Without a facing tag of that name the new direction gets one 100 ms frame. Otherwise it
    // copies the frame durations and direction of the first such tag.
    std::vector<int32_t> durations{100};
    TAnimDirection direction = TAnimDirection::Forward;
    for (int32_t t = 0; t < FDocument.TagCount(); ++t) {
        const TAnimTag& source = FDocument.GetTag(t);
        if (source.Name() != AName || source.Facing() == TFacing::None) continue;
        durations.clear();
        for (int32_t f = source.FromFrame(); f <= source.ToFrame(); ++f)
            durations.push_back(FDocument.GetFrame(f).Duration());
        direction = source.Direction();
        break;
    }
    // The new frames are appended at the end. With 8 frames and a 3-frame source tag, frames 8..10
    // are added and the new tag covers 8..10.
    const int32_t first = FDocument.FrameCount();
    RecordStructure(Translate("Nuova direzione"), [=, this] {
        for (int32_t duration : durations) FDocument.AddFrame(-1, duration);
        FDocument.AddTag(AName, first, FDocument.FrameCount() - 1, direction).SetFacing(AFacing);
        FDocument.TagChanged();
    });
    return first;
}

void TFrameOps::RenameAnimation(const std::string& AOld, const std::string& ANew)
{
    // The new name is trimmed first; an empty name or the old one changes nothing.
    const std::string name = TrimBlanks(ANew);
    if (name.empty() || name == AOld) return;
    bool renames = false;
    for (int32_t t = 0; t < FDocument.TagCount(); ++t) {
        const TAnimTag& tag = FDocument.GetTag(t);
        if (tag.Facing() == TFacing::None) continue;
        // Any facing tag that already has the new name refuses the rename, even if it is not among
        // those being renamed.
        if (tag.Name() == name) throw ESpriteError(TranslateFmt("C'è già un'animazione «%s»", name));
        renames = renames || tag.Name() == AOld;
    }
    // An operation that would change nothing records no step.
    if (!renames) return;
    RecordStructure(Translate("Rinomina animazione"), [this, AOld, name] {
        for (int32_t t = 0; t < FDocument.TagCount(); ++t) {
            TAnimTag& tag = FDocument.GetTag(t);
            // Only tags with a facing are renamed; a plain tag with the old name keeps it.
            if (tag.Name() == AOld && tag.Facing() != TFacing::None) tag.SetName(name);
        }
        FDocument.TagChanged();
    });
}

} // namespace qm
