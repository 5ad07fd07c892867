/*
 * Pure helpers that turn control values into stored values and back, and the clipboard path
 * between copy and paste. TPixelClipboard is the state the two share. A copy's picture is stamped
 * with a hash of its colours, and a paste recognises its own copy coming back through the system
 * clipboard only when that stamp equals the Stamp kept in TPixelClipboard. ResolvePaste then
 * either maps a foreign picture to the document palette or reuses the stored indices, remapping
 * them when the palettes' colours differ.
 */
#include "operations/UEditingCommandRules.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "algorithms/UPaletteMapping.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "operations/UPaletteFiles.h"

namespace qm {

uint8_t LayerOpacityFromPercent(int32_t APercent)
{
    // Clamping first turns out-of-range input into 0 or 255; 50 gives 127.5, which rounds to the
    // even 128.
    const int32_t percent = std::clamp(APercent, 0, 100);
    return static_cast<uint8_t>(std::clamp(RoundHalfEven(percent * 255.0 / 100.0), 0, 255));
}

// The inverse of LayerOpacityFromPercent: 128 gives 50.2, shown as 50, so 50 percent round-trips.
int32_t LayerOpacityPercent(uint8_t AOpacity) { return RoundHalfEven(AOpacity * 100.0 / 255.0); }

// Deleting the last of three layers with current 2 leaves a count of 2, so the result is 1; a
// count of 0 gives 0.
int32_t LayerAfterDelete(int32_t ACurrent, int32_t ALayerCount) { return std::max(0, std::min(ACurrent, ALayerCount - 1)); }

std::vector<uint8_t> NewGroupMembers(uint8_t APrimary, uint8_t ASecondary)
{
    // Primary 0 and secondary 5 give first 5 and last 5, so the result is {5}; primary 7 and
    // secondary 3 give 3..7.
    const uint8_t first = APrimary != 0 ? APrimary : ASecondary;
    const uint8_t last = ASecondary != 0 ? ASecondary : first;
    if (first == 0) return {};
    std::vector<uint8_t> members;
    // The counter is int32_t, so a range ending at 255 stops instead of wrapping a uint8_t back to
    // 0.
    for (int32_t index = std::min(first, last); index <= std::max(first, last); ++index)
        members.push_back(static_cast<uint8_t>(index));
    return members;
}

std::string CompletePaletteExportName(const std::string& AFileName, int32_t AFilterIndex)
{
    const std::string extension = LowerExtension(AFileName);
    if (extension == ".gpl" || extension == ".hex" || extension == ".png") return AFileName;
    // A name with a foreign extension keeps it, so "pal.txt" with filter 1 becomes "pal.txt.hex";
    // any filter other than 1 or 2 gives ".gpl".
    return AFileName + (AFilterIndex == 1 ? ".hex" : AFilterIndex == 2 ? ".png" : ".gpl");
}

std::vector<std::string> VariantComboItems(const TPalette& APalette)
{
    std::vector<std::string> items = {Translate("Base")};
    for (int32_t i = 0; i < APalette.VariantCount(); ++i) items.push_back(APalette.GetVariantName(i));
    return items;
}

std::string LinkedTabsNotice(int32_t AUpdated)
{
    if (AUpdated <= 0) return {};
    if (AUpdated == 1) return Translate("palette aggiornata in un'altra scheda");
    return TranslateFmt("palette aggiornata in altre %d schede", AUpdated);
}

std::string ClipboardStampOf(const TRgbaImage& AImage)
{
    // Three zeroed bytes per pixel, so skipped low-alpha pixels stay black and the hash ignores
    // alpha.
    std::string bytes(static_cast<size_t>(AImage.Width) * static_cast<size_t>(AImage.Height) * 3, '\0');
    // The size check guards against a pixel array longer than Width times Height.
    for (size_t i = 0; i < AImage.Pixels.size() && 3 * i + 2 < bytes.size(); ++i) {
        const TAlphaColor pixel = AImage.Pixels[i];
        if (AlphaOf(pixel) < 128) continue;
        bytes[3 * i] = static_cast<char>(RedOf(pixel));
        bytes[3 * i + 1] = static_cast<char>(GreenOf(pixel));
        bytes[3 * i + 2] = static_cast<char>(BlueOf(pixel));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
        throw ESpriteError("MD5");
    // The dimensions prefix keeps equal bytes in different shapes from giving the same stamp.
    std::string stamp = fmt::format("{}x{}:", AImage.Width, AImage.Height);
    for (unsigned int i = 0; i < length; ++i) stamp += fmt::format("{:02x}", digest[i]);
    return stamp;
}

TRgbaImage ClipboardPicture(const TPixelBuffer& ABuffer, const TPalette& APalette)
{
    TRgbaImage picture(ABuffer.Width(), ABuffer.Height());
    for (int32_t y = 0; y < ABuffer.Height(); ++y) {
        const uint8_t* source = ABuffer.RowData(y);
        TAlphaColor* target = picture.Row(y);
        for (int32_t x = 0; x < ABuffer.Width(); ++x)
            target[x] = source[x] != 0 && source[x] <= APalette.Count() ? APalette.GetColor(source[x]) : 0;
    }
    return picture;
}

bool ParseWholeNumber(const std::string& AText, int32_t& AValue)
{
    std::string text = TrimBlanks(AText);
    // A leading plus is dropped here because std::from_chars accepts a minus but not a plus.
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, AValue);
    // The ec check rejects values outside int32_t; the ptr check rejects trailing characters such
    // as "12a".
    return result.ec == std::errc() && result.ptr == end;
}

TPixelClipboard::TPixelClipboard() = default;
TPixelClipboard::~TPixelClipboard() = default;

void TPixelClipboard::Clear()
{
    Buffer.reset();
    Palette.reset();
    Origin = {};
    Stamp.clear();
}

namespace {

bool SameColors(const TPalette& AFirst, const TPalette& ASecond)
{
    // Only the base colours at 1..Count are compared.
    if (AFirst.Count() != ASecond.Count()) return false;
    for (int32_t i = 1; i <= AFirst.Count(); ++i)
        if (AFirst.GetColor(i) != ASecond.GetColor(i)) return false;
    return true;
}

} // namespace

TPasteContent ResolvePaste(const TRgbaImage* ASystem, const TPixelClipboard& AOwn, const TSpriteDocument& ADocument)
{
    TPasteContent content;
    // An empty system picture, or one whose stamp matches the own copy, falls through to the
    // stored indices.
    if (ASystem && ASystem->Width > 0 && ASystem->Height > 0 &&
        !(AOwn.HasContent() && ClipboardStampOf(*ASystem) == AOwn.Stamp)) {
        if (ASystem->Width > TPixelBuffer::kMaxSide || ASystem->Height > TPixelBuffer::kMaxSide) {
            content.Source = TPasteSource::ForeignTooLarge;
            return content;
        }
        content.Source = TPasteSource::ForeignPicture;
        content.Buffer = MapImageToPalette(*ASystem, ADocument.Palette(), 128);
    } else if (AOwn.HasContent()) {
        content.Source = TPasteSource::OwnClipboard;
        content.Buffer = AOwn.Buffer->Clone();
        content.Origin = AOwn.Origin;
        // Without a stored palette the indices are used unchanged.
        if (AOwn.Palette && !SameColors(*AOwn.Palette, ADocument.Palette()))
            content.Buffer->Remap(BuildNearestIndexMap(*AOwn.Palette, ADocument.Palette()));
    }
    if (content.Origin.X >= ADocument.Width() || content.Origin.Y >= ADocument.Height()) content.Origin = {0, 0};
    return content;
}

} // namespace qm
