/*
 * Keeps each stamp as one PNG file in a folder and converts between stamp pictures and the
 * document's indexed pixels. Names pass through SanitizeStampName before they become paths.
 * ExistingStampFile finds a stamp whose extension is in any letter case, so saving, renaming and
 * deleting act on the file that is actually on disk. A picture is captured from the selection as
 * opaque colours, written whole through an atomic file write, and read back with its announced
 * size checked before decoding. StampToPixels maps the picture's colours to palette indices in one
 * batch. Library and system failures become ESpriteError.
 */
#include "operations/UStampLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "algorithms/UCompositor.h"
#include "algorithms/UPngReader.h"
#include "algorithms/UPngWriter.h"
#include "effects/UEffectTypes.h"
#include "model/UAtomicFile.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "model/UTextUtils.h"
#include "operations/UPaletteFiles.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStampExtension = ".png";

// Shared by the header check, the allocation failure and the decoded-size check, so all three
// report the same text.
[[noreturn]] void StampTooLarge() { throw ESpriteError(Translate("Il timbro è troppo grande")); }

bool LessIgnoringAsciiCase(const std::string& A, const std::string& B)
{
    const auto lower = [](const std::string& AText) {
        std::string result = AText;
        std::transform(result.begin(), result.end(), result.begin(), LowerAscii);
        return result;
    };
    const std::string a = lower(A);
    const std::string b = lower(B);
    // Names that differ only in case are ordered by exact comparison, so the order is total and
    // sorting is repeatable: "A" comes before "a".
    return a != b ? a < b : A < B;
}

// The picture size the PNG header announces, checked before anything is decoded. A file that
// does not start like a PNG is left to the decoder, which names the fault.
void CheckStampHeader(const std::string& AFileName)
{
    uint32_t width = 0, height = 0;
    // Refuses only when the header was read and announces a side over the limit; an unreadable
    // header is passed on to the decoder.
    if (ReadPngFileHeaderSize(AFileName, width, height) && (width > kMaxStampSide || height > kMaxStampSide)) StampTooLarge();
}

} // namespace

std::string SanitizeStampName(const std::string& AName)
{
    std::string name = SafeFileNamePart(AName);
    // Trailing dots and the blanks between them go together, so a name of dots and blanks
    // alone is empty.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    return name;
}

std::string StampFileName(const std::string& AFolder, const std::string& AName)
{
    // Always uses the lower-case extension; this is the name used when no file exists yet.
    return (fs::path(AFolder) / (SanitizeStampName(AName) + std::string(kStampExtension))).string();
}

namespace {

// The file of the stamp as it is on disk: the extension may be in any letter case ("a.PNG" is
// listed as stamp "a"); the lower-case one first. Empty when there is none.
std::string ExistingStampFile(const std::string& AFolder, const std::string& AName)
{
    const std::string stem = (fs::path(AFolder) / SanitizeStampName(AName)).string();
    // The three bits of each of the eight values of upper pick which of "p", "n", "g" become upper
    // case: 0 is ".png", 1 is ".Png", 7 is ".PNG". The first spelling that exists wins.
    for (int32_t upper = 0; upper < 8; ++upper) {
        std::string file = stem + std::string(kStampExtension);
        for (int32_t i = 0; i < 3; ++i)
            if (upper & (1 << i)) file[file.size() - 3 + static_cast<size_t>(i)] -= 'a' - 'A';
        struct stat info{};
        // Uses lstat, so a symbolic link counts as existing even when its target is missing.
        if (::lstat(file.c_str(), &info) == 0) return file;
    }
    return {};
}

} // namespace

std::string StampWriteFile(const std::string& AFolder, const std::string& AName)
{
    std::string file = ExistingStampFile(AFolder, AName);
    // Keeps the existing file's spelling, so "x.PNG" is replaced in place.
    return file.empty() ? StampFileName(AFolder, AName) : file;
}

bool StampExists(const std::string& AFolder, const std::string& AName)
{
    // Without this check the stem would be the folder itself, and a file named ".png" in it would
    // count as a stamp.
    if (SanitizeStampName(AName).empty()) return false;
    return !ExistingStampFile(AFolder, AName).empty();
}

std::vector<TStampInfo> ListStamps(const std::string& AFolder, std::string* AError)
{
    std::vector<TStampInfo> stamps;
    if (AError) AError->clear();
    std::error_code error;
    // A folder that does not exist gives no stamps and no error. If the existence test itself
    // failed, listing goes on and may report the failure.
    if (AFolder.empty() || (!fs::exists(AFolder, error) && !error)) return stamps;
    std::vector<fs::directory_entry> entries;
    try {
        entries = ListFolderEntries(AFolder, false);
    } catch (const TFolderReadError& e) {
        if (AError) *AError = e.what();
        return stamps;
    }
    for (const fs::directory_entry& entry : entries) {
        const std::string file = entry.path().filename().string();
        std::error_code kindError;
        // Entries whose kind cannot be read are skipped, like folders and other entries that are
        // not regular files.
        if (!HasExtension(file, kStampExtension) || !entry.is_regular_file(kindError))
            continue;
        // The name is the file name minus the extension's length, in the letter case found on
        // disk.
        stamps.push_back({file.substr(0, file.size() - kStampExtension.size()), entry.path().string()});
    }
    std::sort(stamps.begin(), stamps.end(),
              [](const TStampInfo& A, const TStampInfo& B) { return LessIgnoringAsciiCase(A.Name, B.Name); });
    return stamps;
}

TRgbaImage CaptureStampImage(const TSpriteDocument& ADocument, int32_t AFrame, int32_t ALayer, bool AAllLayers)
{
    const TSelection& selection = ADocument.Selection();
    if (selection.IsEmpty()) throw ESpriteError(Translate("Seleziona la parte da salvare come timbro"));
    // Only the single-layer path needs a colour layer; with AAllLayers the visible pixels are
    // sampled instead.
    if (!AAllLayers && (ALayer < 0 || ALayer >= ADocument.LayerCount() || !ADocument.GetLayer(ALayer).IsColor()))
        throw ESpriteError(Translate("Il timbro si prende da un livello di colore"));
    ADocument.CheckFrameIndex(AFrame);
    const TRect bounds = selection.Bounds();
    const TPalette& palette = ADocument.Palette();
    TRgbaImage picture(bounds.Width(), bounds.Height());
    for (int32_t y = bounds.Top; y < bounds.Bottom; ++y)
        for (int32_t x = bounds.Left; x < bounds.Right; ++x) {
            // Pixels outside the selection's shape, index 0, and indices above the palette's count
            // leave the picture's pixel as created.
            if (!selection.Contains(x, y)) continue;
            const uint8_t index =
                AAllLayers ? SampleVisibleIndex(ADocument, AFrame, x, y) : ADocument.Cel(ALayer, AFrame).GetPixel(x, y);
            if (index == 0 || index > palette.Count()) continue;
            // The alpha byte is forced to 255, so every captured pixel is opaque.
            picture.Row(y - bounds.Top)[x - bounds.Left] = palette.GetColor(index) | 0xFF000000u;
        }
    return picture;
}

void SaveStamp(const std::string& AFolder, const std::string& AName, const TRgbaImage& APicture)
{
    // Both checks run before the folder is created or any file is touched.
    if (SanitizeStampName(AName).empty()) throw ESpriteError(Translate("Scrivi un nome per il timbro"));
    if (APicture.Width < 1 || APicture.Height < 1) throw ESpriteError(Translate("Il timbro è vuoto"));
    const std::string file = StampWriteFile(AFolder, AName);
    try {
        fs::create_directories(AFolder);
        // Refuses when a folder or another file that is not regular sits at the stamp's path.
        if (!IsMissingOrRegularFile(file))
            throw ESpriteError(TranslateFmt("Il timbro non è un file normale: %s", file));
        std::ostringstream png;
        // The whole PNG is encoded in memory first, so the file write starts only after encoding
        // has succeeded.
        WritePngRgba(png, APicture.Width, APicture.Height, APicture.Pixels);
        WriteFileAtomic(file, png.str());
    } catch (const ESpriteError&) {
        // Errors already in the library's form pass through unchanged; others, such as filesystem
        // errors from creating the folder, are wrapped with their cause.
        throw;
    } catch (const std::exception& e) {
        throw ESpriteError(TranslateFmt("Impossibile salvare il timbro: %s", std::string(e.what())));
    }
}

TRgbaImage LoadStamp(const std::string& AFileName)
{
    TRgbaImage picture;
    try {
        CheckStampHeader(AFileName);
        picture = LoadPngFile(AFileName);
    } catch (const ESpriteError&) {
        throw;
    } catch (const std::bad_alloc&) {
        // Running out of memory while decoding is reported as a stamp that is too large.
        StampTooLarge();
    } catch (const std::exception& e) {
        throw ESpriteError(TranslateFmt("Impossibile leggere il timbro: %s", std::string(e.what())));
    }
    // Checked again after decoding, for files whose header was not read.
    if (picture.Width > kMaxStampSide || picture.Height > kMaxStampSide) StampTooLarge();
    return picture;
}

void RenameStamp(const std::string& AFolder, const std::string& AOldName, const std::string& ANewName)
{
    const std::string newName = SanitizeStampName(ANewName);
    if (newName.empty()) throw ESpriteError(Translate("Scrivi un nome per il timbro"));
    // Only an identical sanitised name does nothing; a change of letter case goes on to the
    // rename.
    if (SanitizeStampName(AOldName) == newName) return;
    const auto taken = [&] { return ESpriteError(TranslateFmt("Esiste già un timbro \"%s\"", newName)); };
    if (StampExists(AFolder, newName)) throw taken();
    std::string from = ExistingStampFile(AFolder, AOldName);
    // When no file is found the default name is used, and the rename below then reports the
    // system's error.
    if (from.empty()) from = StampFileName(AFolder, AOldName);
    const std::string to = StampFileName(AFolder, newName);
    // Never over another file, even one that appeared since the check.
    int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // Where RENAME_NOREPLACE is not supported, a plain rename is used.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) result = ::rename(from.c_str(), to.c_str());
    if (result == 0) return;
    // A file present at the new name despite the check above is reported as a taken name.
    if (errno == EEXIST) throw taken();
    throw ESpriteError(TranslateFmt("Impossibile rinominare il timbro: %s", std::string(std::strerror(errno))));
}

void DeleteStamp(const std::string& AFolder, const std::string& AName)
{
    // A name that sanitises to nothing, or a stamp with no file, is ignored rather than refused.
    if (SanitizeStampName(AName).empty()) return;
    const std::string file = ExistingStampFile(AFolder, AName);
    if (file.empty()) return;
    // ENOENT is tolerated, since the file may have gone away between the lookup and the unlink.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        throw ESpriteError(TranslateFmt("Impossibile eliminare il timbro: %s", std::string(std::strerror(errno))));
}

std::unique_ptr<TPixelBuffer> StampToPixels(TPalette& APalette, const TRgbaImage& APicture, bool AAllowNewColors)
{
    auto buffer = std::make_unique<TPixelBuffer>(APicture.Width, APicture.Height);
    // The picture must hold exactly one value per buffer pixel.
    if (APicture.Pixels.size() != buffer->ByteSize())
        throw ESpriteError(Translate("Numero di pixel diverso da larghezza x altezza"));
    std::vector<TAlphaColor> colors;
    std::unordered_map<TAlphaColor, size_t> order;
    std::vector<int32_t> slots(APicture.Pixels.size(), -1);
    // Each distinct opaque colour is recorded once, in first-seen order, and each pixel keeps its
    // colour's position. Red at alpha 255, blue at 50 and red at 200 give colours [red] and slots
    // [0, -1, 0], since alpha is forced to opaque before the lookup.
    for (size_t i = 0; i < APicture.Pixels.size(); ++i) {
        const TAlphaColor pixel = APicture.Pixels[i];
        if (AlphaOf(pixel) < 128) continue;
        const TAlphaColor color = pixel | 0xFF000000u;
        const auto [it, added] = order.try_emplace(color, colors.size());
        if (added) colors.push_back(color);
        slots[i] = static_cast<int32_t>(it->second);
    }
    // All colours are mapped in one call, which may add palette entries when that is allowed.
    const std::vector<uint8_t> indices = ColorsToPaletteIndices(APalette, colors, AAllowNewColors);
    uint8_t* data = buffer->Data();
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] >= 0) data[i] = indices[static_cast<size_t>(slots[i])];
    return buffer;
}

} // namespace qm
