#pragma once
// Pictures from the system clipboard and from decoded files, as the window's parts take them in.

#include "algorithms/URgbaImage.h"

#include <cstdint>
#include <memory>

class QImage;

namespace qm {

enum class TClipboardProblem { None, TooLarge, Unreadable };

// A decoded picture with straight alpha.
TRgbaImage PictureOf(const QImage& AImage);
// How many times the system clipboard's content changed since the first call: what a refusal
// said about the clipboard holds while the count stays the same.
uint64_t ClipboardGeneration();
// The system clipboard's picture, null when it holds none. A picture wider or taller than
// AMaxSide is refused before it is decoded, as is data that does not decode.
std::unique_ptr<TRgbaImage> ReadClipboardPicture(int32_t AMaxSide, TClipboardProblem& AProblem);

} // namespace qm
