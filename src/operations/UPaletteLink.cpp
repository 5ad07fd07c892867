/*
 * Ties a palette to a GIMP palette file on disk. ReadFileStamp gives the size and modification
 * time used to notice changes, and LoadLinkedPalette reads a palette and records the path on it.
 * WriteLinkedPalette writes the palette back while keeping the file's own metadata, and
 * LinkedPaletteFits checks a file's colour count against the indices a drawing uses. Only .gpl
 * names are accepted for reading or writing.
 */
#include "operations/UPaletteLink.h"

#include "model/UGuid.h"

#include <filesystem>
#include <sys/stat.h>

#include "model/UAtomicFile.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USpriteDocument.h"
#include "operations/UPaletteFiles.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// Days from 1899-12-30 (the date-time epoch) to 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;

void CheckGplExtension(const std::string& AFileName)
{
    if (LowerExtension(AFileName) != ".gpl") throw ESpriteError(Translate("Si possono collegare solo palette .gpl"));
}

} // namespace

TPaletteFileStamp ReadFileStamp(const std::string& AFileName)
{
    TPaletteFileStamp stamp;
    if (AFileName.empty()) return stamp;
    struct stat info{};
    if (::stat(AFileName.c_str(), &info) != 0) return stamp;
    stamp.Exists = true;
    stamp.Size = static_cast<int64_t>(info.st_size);
    // Seconds since 1970 become days counted from the epoch above: an mtime of 86400 seconds gives
    // 25570.0, and the nanoseconds add the fraction of a second.
    stamp.Time = kUnixEpochDays + (static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9) / 86400.0;
    return stamp;
}

std::unique_ptr<TPalette> LoadLinkedPalette(const std::string& AFileName)
{
    std::error_code error;
    // Existence is checked before the extension, so a missing file of any format is reported as
    // missing.
    if (!fs::exists(AFileName, error))
        throw ESpriteError(TranslateFmt("Il file di palette non esiste: %s", AFileName));
    CheckGplExtension(AFileName);
    auto palette = TPalette::Create();
    TPaletteMeta ignored;
    LoadPaletteFile(AFileName, *palette, ignored);
    palette->SetLinkPath(AFileName);
    return palette;
}

void WriteLinkedPalette(const std::string& AFileName, const TPalette& APalette)
{
    CheckGplExtension(AFileName);
    if (!IsMissingOrRegularFile(AFileName))
        throw ESpriteError(TranslateFmt("Il file di palette collegato non è un file normale: %s", AFileName));
    TPaletteMeta meta;
    std::error_code error;
    if (fs::exists(AFileName, error)) {
        try {
            TPalette existing;
            // The existing file is read only for its metadata; if it fails to load, writing goes
            // ahead with empty metadata instead of failing.
            LoadPaletteFile(AFileName, existing, meta);
        } catch (const std::exception&) {
            meta = TPaletteMeta{};
        }
    }
    // Template is always written as off, whatever the file had; the other metadata fields carry
    // over.
    meta.Template = false;
    std::vector<std::string> lines;
    SaveGpl(lines, APalette, meta);
    WriteFileAtomic(AFileName, JoinPaletteLines(lines));
}

bool LinkedPaletteFits(const TSpriteDocument& ADocument, const TPalette& APalette, std::string& AMessage)
{
    AMessage.clear();
    const auto used = ADocument.UsedIndices();
    int32_t highest = 0;
    // Index 0 is never checked, so a drawing that uses nothing above 0 fits any palette, even an
    // empty one. If the highest index used is 12, a 12-colour file fits and an 11-colour one does
    // not.
    for (int32_t i = 255; i >= 1; --i)
        if (used[static_cast<size_t>(i)]) {
            highest = i;
            break;
        }
    if (APalette.Count() >= highest) return true;
    AMessage = TranslatePlural("Il file ha %d colore, ma il disegno usa il colore %d",
                               "Il file ha %d colori, ma il disegno usa il colore %d", APalette.Count(), APalette.Count(), highest);
    return false;
}

} // namespace qm
