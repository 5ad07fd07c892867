/*
 * Builds conversion notes and turns them into readable text. TAsepriteNotes merges notes that
 * share a kind and a name, summing their counts, and TakeItems hands them over in the order each
 * was first added. FormatAsepriteNote picks a translatable template by the note kind's numeric
 * value and fills in the count, the name or nothing. AsepriteExportNotes looks through a document
 * for features that writing it as an Aseprite file drops, and records one note for each.
 */
#include "files/UAsepriteFormat.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

#include "model/UDirectionTags.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// What a template is filled with: the note's count, its name, or nothing.
enum class TFill { None, Count, Name };

struct TNoteText {
    const char* Text;
    TFill Fill;
};

// A note kind's numeric value is its position here, so the order of these entries must follow the
// kinds' order.
constexpr std::array<TNoteText, 31> kNoteTexts = {{
    {TrNoop("I %d colori del file sono stati ridotti a 255"), TFill::Count},
    {TrNoop("%d pixel semitrasparenti sono diventati pieni o trasparenti"), TFill::Count},
    {TrNoop("Livello «%s»: modalità di fusione non disponibile, diventa Normale"), TFill::Name},
    {TrNoop("Gruppo «%s»: la modalità di fusione del gruppo si perde"), TFill::Name},
    {TrNoop("Opacità dei cel ignorata (%d cel)"), TFill::Count},
    {TrNoop("Indice z dei cel ignorato (%d cel)"), TFill::Count},
    {TrNoop("Tag «%s»: il numero di ripetizioni si perde"), TFill::Name},
    {TrNoop("Tag «%s»: avanti e indietro al contrario diventa avanti e indietro"), TFill::Name},
    {TrNoop("Il file ha un solo frame: %d tag ignorati"), TFill::Count},
    {TrNoop("Slice «%s»: il centro (9-slice) si perde"), TFill::Name},
    {TrNoop("Slice «%s»: il pivot si perde"), TFill::Name},
    {TrNoop("Pixel non quadrati: il documento ha pixel quadrati"), TFill::None},
    {TrNoop("Il file usa file esterni, che non si leggono"), TFill::None},
    {TrNoop("Profilo colore ICC ignorato"), TFill::None},
    {TrNoop("Livello di riferimento «%s» senza immagine: non importato"), TFill::Name},
    {TrNoop("Cambi di palette in %d frame ignorati: vale la palette del primo frame"), TFill::Count},
    {TrNoop("%d colori semitrasparenti della palette sono diventati pieni"), TFill::Count},
    {TrNoop("Il livello di sfondo usa il colore trasparente: è stato aggiunto alla palette"), TFill::None},
    {TrNoop("Dati utente ignorati (%d)"), TFill::Count},
    {TrNoop("%d tile ruotate sulla diagonale ma non quadrate: disegnate senza rotazione"), TFill::Count},
    {TrNoop("Livello tilemap «%s»: il tileset manca, il livello resta vuoto"), TFill::Name},
    {TrNoop("Punti dei dati di gioco (%d tipi)"), TFill::Count},
    {TrNoop("Eventi dei dati di gioco (%d tipi)"), TFill::Count},
    {TrNoop("Pivot"), TFill::None},
    {TrNoop("Griglie oltre la prima e griglia isometrica"), TFill::None},
    {TrNoop("Varianti di palette (%d): si scrive la palette di base"), TFill::Count},
    {TrNoop("Gruppi della palette (%d)"), TFill::Count},
    {TrNoop("Disposizione del foglio: si scrive un'immagine statica"), TFill::None},
    {TrNoop("Dati del tileset (terreni, collisioni, mappa di prova): si scrive un'immagine statica"), TFill::None},
    {TrNoop("Livelli di riferimento e di normali (%d): non si scrivono"), TFill::Count},
    {TrNoop("Direzioni ricavate specchiando (%d): non si scrivono"), TFill::Count},
}};

} // namespace

void TAsepriteNotes::Add(TAsepriteNoteKind AKind, int32_t ACount, const std::string& AName)
{
    // The key joins the kind's number and the name with a 0x1F byte, so one kind with different
    // names stays apart; kind 6 with tag "Run" gives "6", 0x1F, "Run".
    std::string key = std::to_string(static_cast<int32_t>(AKind));
    key += '\x1f';
    key += AName;
    // try_emplace keeps the position stored for a key the first time it is seen, and only then is
    // a new note appended, so every stored position keeps pointing at its own note.
    const auto [it, added] = FIndex.try_emplace(std::move(key), FItems.size());
    if (added)
        FItems.push_back(TAsepriteNote::Create(AKind, ACount, AName));
    else  // counts saturate rather than wrap
        FItems[it->second].Count = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t(FItems[it->second].Count) + ACount, INT32_MIN, INT32_MAX));
}

std::vector<TAsepriteNote> TAsepriteNotes::TakeItems()
{
    // The index is cleared with the hand-over, so no later Add finds a position into the list that
    // was moved out.
    FIndex.clear();
    return std::move(FItems);
}

std::vector<std::string> AsepriteNoteTexts(const std::vector<TAsepriteNote>& ANotes)
{
    std::vector<std::string> texts;
    // One text per note, in the notes' order.
    texts.reserve(ANotes.size());
    for (const TAsepriteNote& note : ANotes) texts.push_back(FormatAsepriteNote(note));
    return texts;
}

std::string FormatAsepriteNote(const TAsepriteNote& ANote)
{
    const auto kind = static_cast<size_t>(ANote.Kind);
    // A kind past the table's end gives an empty text instead of reading beyond the array.
    if (kind >= kNoteTexts.size()) return {};
    const TNoteText& entry = kNoteTexts[kind];
    switch (entry.Fill) {
    case TFill::Count:
        return FormatPrintf(Translate(entry.Text), entry.Text, fmt::make_printf_args(ANote.Count));
    case TFill::Name:
        return FormatPrintf(Translate(entry.Text), entry.Text, fmt::make_printf_args(ANote.Name));
    case TFill::None:
        break;
    }
    // A TFill::None template is shown translated, with nothing filled in.
    return Translate(entry.Text);
}

std::vector<TAsepriteNote> AsepriteExportNotes(const TSpriteDocument& ADocument)
{
    TAsepriteNotes notes;
    // Points and events are counted only when the document allows frame data; each frame data type
    // counts once, by its kind.
    if (ADocument.AllowsFrameData()) {
        int32_t points = 0, events = 0;
        const TFrameDataTypes& types = ADocument.FrameDataTypes();
        for (int32_t i = 0; i < types.Count(); ++i) {
            const TFrameDataKind kind = types.GetItem(i).Kind;
            if (kind == TFrameDataKind::Point) ++points;
            if (kind == TFrameDataKind::Event) ++events;
        }
        if (points > 0) notes.Add(TAsepriteNoteKind::WritePoints, points);
        if (events > 0) notes.Add(TAsepriteNoteKind::WriteEvents, events);
    }
    const TGridSettings& grids = ADocument.Grids();
    if (grids.HasPivot) notes.Add(TAsepriteNoteKind::WritePivot, 1);
    // More than one grid, or an isometric grid, gives a single note with count 1.
    if (grids.Count() > 1 || grids.IsoEnabled) notes.Add(TAsepriteNoteKind::WriteExtraGrids, 1);
    const TPalette& palette = ADocument.Palette();
    if (palette.VariantCount() > 0) notes.Add(TAsepriteNoteKind::WriteVariants, palette.VariantCount());
    if (palette.GroupCount() > 0) notes.Add(TAsepriteNoteKind::WritePaletteGroups, palette.GroupCount());
    int32_t nonColor = 0;
    // Every layer that is not a colour layer is counted toward one note.
    for (int32_t l = 0; l < ADocument.LayerCount(); ++l)
        if (!ADocument.GetLayer(l).IsColor()) ++nonColor;
    if (nonColor > 0) notes.Add(TAsepriteNoteKind::WriteReferenceLayers, nonColor);
    const int32_t derived = static_cast<int32_t>(DerivedDirections(ADocument).size());
    if (derived > 0) notes.Add(TAsepriteNoteKind::WriteDerivedDirections, derived);
    // A tileset document gets only the tileset note; the sheet note is checked only when it is not
    // a tileset.
    if (ADocument.IsTileset())
        notes.Add(TAsepriteNoteKind::WriteTileset, 1);
    else if (ADocument.Sheet().IsSheet())
        notes.Add(TAsepriteNoteKind::WriteSheet, 1);
    return notes.TakeItems();
}

} // namespace qm
