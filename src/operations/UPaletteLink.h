#pragma once
// The file side of a palette linked to a GIMP palette file: the file's change stamp, reading a
// palette to link, writing the palette back safely, and whether a file's palette still covers
// the colours a drawing uses.

#include <memory>
#include <string>

#include "model/UPalette.h"

namespace qm {

class TSpriteDocument;

// Never raises: a missing or unreadable file gives the empty stamp.
TPaletteFileStamp ReadFileStamp(const std::string& AFileName);
// A new palette read from an existing .gpl file, its link path set to the file.
std::unique_ptr<TPalette> LoadLinkedPalette(const std::string& AFileName);
// Replaces the .gpl file by APalette as a GIMP palette, keeping the description, source and
// half-bright flag the file had. The target must be a regular file (or missing), not a link;
// the old file stays whole on every failure.
void WriteLinkedPalette(const std::string& AFileName, const TPalette& APalette);
// False, with the message in AMessage, when the drawing uses an index beyond APalette's colours.
bool LinkedPaletteFits(const TSpriteDocument& ADocument, const TPalette& APalette, std::string& AMessage);

} // namespace qm
