#pragma once
// The window-free rules of the main window's layer, palette and clipboard commands: what a
// control shows, which layer or colour a command leaves current, how a palette file name is
// completed, and what a paste puts down. The window only asks and shows.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"

namespace qm {

class TPalette;
class TPixelBuffer;
class TSpriteDocument;

// ---- Layers ---------------------------------------------------------------------------------

// The layer opacity (0..255) of a percentage 0..100, rounded with halves to even.
uint8_t LayerOpacityFromPercent(int32_t APercent);
// The percentage the opacity control shows for a stored opacity.
int32_t LayerOpacityPercent(uint8_t AOpacity);
// The current layer after the current one was deleted from a document that now has
// ALayerCount layers.
int32_t LayerAfterDelete(int32_t ACurrent, int32_t ALayerCount);
// The largest picture side a reference layer takes.
constexpr int32_t kMaxReferenceSide = 8192;

// ---- Palette --------------------------------------------------------------------------------

// The members of a new group from the primary to the secondary colour (either standing in for
// the other when it is 0): every index between them in ascending order; empty when both are 0.
std::vector<uint8_t> NewGroupMembers(uint8_t APrimary, uint8_t ASecondary);
// The exported palette's file name: a name whose extension is none of .gpl, .hex and .png
// (letter case ignored) gets the extension of the chosen filter (0 GIMP, 1 Hex, 2 PNG).
std::string CompletePaletteExportName(const std::string& AFileName, int32_t AFilterIndex);
// The variant list's items: "Base" (translated) and the variant names in order.
std::vector<std::string> VariantComboItems(const TPalette& APalette);
// The status note after other tabs linked to the same file were checked; empty for none.
std::string LinkedTabsNotice(int32_t AUpdated);

// ---- Clipboard ------------------------------------------------------------------------------

// "WxH:" and 32 lower-case hexadecimal MD5 digits of the picture's colours, pixels with alpha
// below 128 counting as black and the exact alpha of the others not counting.
std::string ClipboardStampOf(const TRgbaImage& AImage);
// The colours of copied indices in a palette's base colours (index 0 and indices past the
// palette transparent).
TRgbaImage ClipboardPicture(const TPixelBuffer& ABuffer, const TPalette& APalette);
// A whole number, blanks around it allowed, a sign too.
bool ParseWholeNumber(const std::string& AText, int32_t& AValue);

// What the window's own clipboard holds: the copied indices, where they were and the palette
// they were copied under.
struct TPixelClipboard {
    std::unique_ptr<TPixelBuffer> Buffer;
    TPoint Origin;
    std::unique_ptr<TPalette> Palette;
    std::string Stamp;

    TPixelClipboard();
    ~TPixelClipboard();
    bool HasContent() const { return Buffer != nullptr; }
    void Clear();
};

enum class TPasteSource { None, ForeignPicture, OwnClipboard, ForeignTooLarge };

// The content a paste puts down in ADocument: a foreign picture from the system clipboard
// (ASystem, null when none) mapped to the palette at (0, 0), unless it is the window's own
// last copy, whose indices are then taken (remapped when the palettes differ) at their
// origin. A foreign picture beyond the pixel buffer's side limit is refused. An origin outside
// the document becomes (0, 0).
struct TPasteContent {
    TPasteSource Source = TPasteSource::None;
    std::unique_ptr<TPixelBuffer> Buffer;
    TPoint Origin;
};
TPasteContent ResolvePaste(const TRgbaImage* ASystem, const TPixelClipboard& AOwn, const TSpriteDocument& ADocument);

} // namespace qm
