#pragma once
// PNG pictures as new documents: one picture as a static image, several pictures of one size
// as the frames of an animation. Each import either builds a palette of at most 255 colours
// from the pictures or maps them onto a given palette. A pixel counts as drawn when its alpha
// is 128 or more.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"

namespace qm {

// The most frames an import makes: the frame limit of a document (also the Aseprite reader's
// and the rotations').
constexpr int32_t kMaxImportFrames = 10000;

class TPalette;
class TSpriteDocument;

enum class TImageImportMode { NewPalette, MapToPalette };

// A new static document from one PNG file; ASource is the palette MapToPalette copies.
std::unique_ptr<TSpriteDocument> ImportImage(const std::string& AFileName, TImageImportMode AMode,
                                             const TPalette& ASource);

// A new animation with one frame per PNG file, in the given order.
std::unique_ptr<TSpriteDocument> ImportFrameFiles(const std::vector<std::string>& AFileNames, TImageImportMode AMode,
                                                  const TPalette& APalette);

// The common end of the animation imports: frame i of the document shows AFrames[i]; a new
// palette is named AName.
std::unique_ptr<TSpriteDocument> DocumentFromFrames(const std::vector<TRgbaImage>& AFrames, TImageImportMode AMode,
                                                    const TPalette& APalette, const std::string& AName);

// A copy of that rectangle; the caller keeps it inside the picture.
TRgbaImage CropImage(const TRgbaImage& ASource, int32_t AX, int32_t AY, int32_t AWidth, int32_t AHeight);

// True when no pixel has alpha 128 or more.
bool IsImageEmpty(const TRgbaImage& AImage);

// The file name without folder and extension.
std::string BaseFileName(const std::string& AFileName);

} // namespace qm
