#pragma once
// Custom stamps: one PNG file per stamp in the stamps folder, named after the stamp. Naming,
// listing, capturing a selection as a picture, saving, loading, renaming, deleting, and turning
// a stamp picture into palette indices. Every failure is an ESpriteError with a translated text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"

namespace qm {

class TPalette;
class TPixelBuffer;
class TSpriteDocument;

constexpr int32_t kMaxStampSide = 4096;

struct TStampInfo {
    // The file name without the extension.
    std::string Name;
    // The full path.
    std::string FileName;
};

// Trimmed; characters that file systems refuse or that would build a path, and control
// characters, become "_"; trailing dots (with blanks among them) are dropped. May be empty.
std::string SanitizeStampName(const std::string& AName);
std::string StampFileName(const std::string& AFolder, const std::string& AName);
// The file SaveStamp writes for the name: a stamp kept as "<name>.PNG" is replaced in place, not
// doubled by a "<name>.png".
std::string StampWriteFile(const std::string& AFolder, const std::string& AName);
// False for a name that sanitises to nothing.
bool StampExists(const std::string& AFolder, const std::string& AName);
// Every "*.png" file directly in the folder, sorted by name without regard to ASCII case; empty
// for a missing folder. A folder that cannot be read gives no stamps and, in AError, the
// translated text that names it.
std::vector<TStampInfo> ListStamps(const std::string& AFolder, std::string* AError = nullptr);
// The selected pixels of the frame (one colour layer, or the top-most visible colour layer at
// each pixel) as opaque base colours over transparency, the size of the selection's bounds.
TRgbaImage CaptureStampImage(const TSpriteDocument& ADocument, int32_t AFrame, int32_t ALayer, bool AAllLayers);
// Writes the picture as the stamp's PNG, replacing an existing stamp safely; the folder is
// created when missing.
void SaveStamp(const std::string& AFolder, const std::string& AName, const TRgbaImage& APicture);
// Refuses a picture above 4096 pixels a side before decoding it.
TRgbaImage LoadStamp(const std::string& AFileName);
// A change of letter case alone is allowed; a name held by another stamp is refused.
void RenameStamp(const std::string& AFolder, const std::string& AOldName, const std::string& ANewName);
void DeleteStamp(const std::string& AFolder, const std::string& AName);
// Palette indices for the picture: pixels with alpha 128 or more take the index of their opaque
// colour (exact, else a new entry when allowed and there is room, else the nearest); others 0.
// APalette may grow.
std::unique_ptr<TPixelBuffer> StampToPixels(TPalette& APalette, const TRgbaImage& APicture, bool AAllowNewColors);

} // namespace qm
