#pragma once
// Palette files: GIMP palettes (.gpl, with the palette's depth, limit, groups and variants in
// comment lines), plain colour lists (.hex) and swatch pictures (.png), chosen by extension.

#include <string>
#include <string_view>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UTextUtils.h"

namespace qm {

class TPalette;

// What a GIMP palette carries beyond a TPalette.
struct TPaletteMeta {
    std::string Description;
    std::string Source;
    // The colours come from the palette the preset is applied to.
    bool Template = false;
    // A template that adds a half-bright copy of those colours.
    bool HalfBright = false;
    friend bool operator==(const TPaletteMeta&, const TPaletteMeta&) = default;
};

// Every refusal of the palette file readers and writers.
class EPaletteFormat : public ESpriteError {
public:
    using ESpriteError::ESpriteError;
};

// Fills APalette from the file (everything it held is dropped, its link path stays) and
// returns the metadata in AMeta (empty unless .gpl). A palette left without a name takes the
// file's name without folder and extension. File-system and PNG errors pass unchanged.
void LoadPaletteFile(const std::string& AFileName, TPalette& APalette, TPaletteMeta& AMeta);
// LoadPaletteFile for the bytes of a text palette file (.gpl, .hex) already read; AFileName gives
// the format and the name of a palette left without one. A .png name raises as an unknown format.
void LoadPaletteBytes(std::string ABytes, const std::string& AFileName, TPalette& APalette, TPaletteMeta& AMeta);
// Writes APalette in the format of the extension, replacing the file safely; AMeta is used
// only for .gpl. An unknown extension raises before anything is written.
void SavePaletteFile(const std::string& AFileName, const TPalette& APalette, const TPaletteMeta& AMeta);

// The text readers take the file's lines; the writers append to an empty list.
void LoadGpl(const std::vector<std::string>& ALines, TPalette& APalette, TPaletteMeta& AMeta);
void SaveGpl(std::vector<std::string>& ALines, const TPalette& APalette, const TPaletteMeta& AMeta);
void LoadHex(const std::vector<std::string>& ALines, TPalette& APalette);
void SaveHex(std::vector<std::string>& ALines, const TPalette& APalette);
void LoadPngSwatches(const std::string& AFileName, TPalette& APalette);
void SavePngSwatches(const std::string& AFileName, const TPalette& APalette);

// The file as UTF-8 text: a UTF-8 byte order mark is skipped, and bytes that are not valid
// UTF-8 are read as ISO-8859-1 instead.
std::string ReadPaletteText(const std::string& AFileName);
// Lines ended by CR, LF or CR LF; a final line break adds no empty line.
std::vector<std::string> SplitPaletteLines(const std::string& AText);
// Each line ended by LF, the last one too.
std::string JoinPaletteLines(const std::vector<std::string>& ALines);
// AText trimmed by TrimBlanks, with every control character and every character that file systems
// refuse or that would build a path (" * / : < > ? \ |) replaced by "_".
std::string SafeFileNamePart(std::string_view AText);
// The extension with its dot, ASCII letters in lower case; empty when the name has none.
std::string LowerExtension(const std::string& AFileName);

} // namespace qm
