#pragma once
// Conversion notes of the Aseprite exchange: what a read had to drop or simplify, and what a
// write cannot keep, told to the user as short lines of text.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qm {

class TSpriteDocument;

enum class TAsepriteNoteKind {
    ReadQuantized, ReadSemiTransparent, ReadBlendMode, ReadGroupBlend, ReadCelOpacity, ReadZIndex,
    ReadTagRepeat, ReadPingPongReverse, ReadTagsStatic, ReadSliceNinePatch, ReadSlicePivot, ReadPixelRatio,
    ReadExternalFiles, ReadIccProfile, ReadReferenceLayer, ReadPaletteChange, ReadPaletteAlpha,
    ReadBackgroundIndex, ReadUserData, ReadTileFlips, ReadMissingTileset, WritePoints, WriteEvents, WritePivot,
    WriteExtraGrids, WriteVariants, WritePaletteGroups, WriteSheet, WriteTileset, WriteReferenceLayers,
    WriteDerivedDirections
};

struct TAsepriteNote {
    TAsepriteNoteKind Kind = TAsepriteNoteKind::ReadQuantized;
    int32_t Count = 0;
    std::string Name;  // empty for kinds that are not about a named thing
    static TAsepriteNote Create(TAsepriteNoteKind AKind, int32_t ACount, std::string AName)
    {
        return {AKind, ACount, std::move(AName)};
    }
    friend bool operator==(const TAsepriteNote&, const TAsepriteNote&) = default;
};

// Notes in the order in which each (kind, name) pair first arose; a repeated pair adds its
// count to the first, so a note raised for every cel is listed once with the total.
class TAsepriteNotes {
public:
    void Add(TAsepriteNoteKind AKind, int32_t ACount, const std::string& AName = {});
    const std::vector<TAsepriteNote>& Items() const { return FItems; }
    std::vector<TAsepriteNote> TakeItems();

private:
    std::vector<TAsepriteNote> FItems;
    std::unordered_map<std::string, size_t> FIndex;  // kind and name -> position in FItems
};

// The kind's text in the current language with Count for "%d" and Name for "%s"; empty for a
// value outside the enumeration.
std::string FormatAsepriteNote(const TAsepriteNote& ANote);
// FormatAsepriteNote of each note, in order.
std::vector<std::string> AsepriteNoteTexts(const std::vector<TAsepriteNote>& ANotes);

// What an Aseprite export of the document does not keep; empty when nothing is lost.
std::vector<TAsepriteNote> AsepriteExportNotes(const TSpriteDocument& ADocument);

} // namespace qm
