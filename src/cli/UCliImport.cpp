/*
 * Runs the import-rpgmaker command: the --format, --size, --type and flag options become one
 * import options record, the PNG sheets are gathered from each file or folder named, the
 * destination folder is created, and then the sheets are imported one by one. All sheets share one
 * duplicate register and one set of taken destination bases, so each sheet is checked against
 * those before it. Each sheet gives one line, on the output list when written or a duplicate,
 * otherwise on the error list, which makes the command return 1. Bad options, missing paths and a
 * destination inside a source folder raise ECliUsage before the first sheet is imported.
 */
#include <filesystem>

#include <fmt/format.h>

#include "cli/UCliCommands.h"
#include "cli/UCliOptions.h"
#include "cli/UConsoleLines.h"
#include "export/UExportFiles.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "model/UTextUtils.h"
#include "tilemaps/URpgMakerImport.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// One sheet to import; Root goes to RpgDestinationBase with the path and the destination to form
// the sheet's destination base.
struct TSheetEntry {
    std::string Path;
    std::string Root;  // the folder it was found in, empty for a file named on the command line
};

// The text is not trimmed, so "48" picks a cell size but " 48" is refused; empty and "auto" in any
// ASCII case both give Auto.
TRpgFormat ParseRpgFormat(const std::string& AText)
{
    if (AText.empty() || SameTextAscii(AText, "auto")) return TRpgFormat::Auto;
    if (AText == "48") return TRpgFormat::Cell48;
    if (AText == "32") return TRpgFormat::Cell32;
    if (AText == "16") return TRpgFormat::Cell16;
    throw ECliUsage(TranslateFmt("Formato non valido: %s", AText));
}

// A folder adds each PNG that ListPngFiles finds in it (into subfolders with --recursive), with
// the folder as root; a file adds itself with an empty root. For a file, its parent folder is the
// one the destination may not lie in.
std::vector<TSheetEntry> CollectSheets(const TCliOptions& AOptions, const std::string& ADestination)
{
    std::vector<TSheetEntry> sheets;
    for (const std::string& entry : AOptions.Files) {
        // The error code keeps the checks from throwing: a path that cannot be inspected fails
        // both tests and gets the "not found" usage error.
        std::error_code error;
        if (fs::is_directory(entry, error)) {
            if (IsInFolder(ADestination, entry))
                throw ECliUsage(TranslateFmt("La destinazione non può stare dentro una cartella da importare: %s", entry));
            for (std::string& file : ListPngFiles(entry, AOptions.Recursive)) sheets.push_back({std::move(file), entry});
        } else if (fs::is_regular_file(entry, error)) {
            const std::string folder = fs::absolute(entry).parent_path().string();
            if (IsInFolder(ADestination, folder))
                throw ECliUsage(TranslateFmt("La destinazione non può stare dentro una cartella da importare: %s", entry));
            sheets.push_back({entry, std::string()});
        } else {
            throw ECliUsage(TranslateFmt("File o cartella inesistente: %s", entry));
        }
    }
    return sheets;
}

} // namespace

int RunImportCommand(const TCliOptions& AOptions, TConsoleLines& AOutput, TConsoleLines& AErrors)
{
    TRpgImportOptions options = TRpgImportOptions::Default();
    options.Names = TranslatedRpgNames();
    options.Format = ParseRpgFormat(AOptions.Format);
    // An empty --size or "art" keeps the art size and "cell" turns it off; any other text is
    // refused.
    if (AOptions.Size.empty() || SameTextAscii(AOptions.Size, "art"))
        options.ArtSize = true;
    else if (SameTextAscii(AOptions.Size, "cell"))
        options.ArtSize = false;
    else
        throw ECliUsage(TranslateFmt("Grandezza non valida: %s", AOptions.Size));
    TRpgTileType forced = TRpgTileType::Unknown;
    if (!AOptions.RpgType.empty()) {
        // The name is looked up wrapped in underscores, e.g. --type=A2 looks up "_A2_"; without
        // --type, Unknown is passed as the forced type.
        forced = RpgTileTypeFromName("_" + AOptions.RpgType + "_");
        if (forced == TRpgTileType::Unknown) throw ECliUsage(TranslateFmt("Tipo non valido: %s", AOptions.RpgType));
    }
    options.WriteGodot = !AOptions.NoGodot;
    options.WriteQuillmere = !AOptions.NoQuillmere;
    options.WriteScene = AOptions.Scene;
    options.SkipDuplicates = !AOptions.KeepDuplicates;
    // Files the import did not write, or that changed since, are replaced only when asked for.
    options.ReplaceAny = AOptions.Overwrite;

    // The destination is made a full path before the sheets are collected, because the in-folder
    // checks compare it with each source; the folder is created only after every entry has passed
    // them.
    const std::string destination = FullPath(AOptions.OutDir);
    const std::vector<TSheetEntry> sheets = CollectSheets(AOptions, destination);
    std::error_code error;
    fs::create_directories(destination, error);
    if (error) throw ECliUsage(TranslateFmt("Impossibile creare la cartella %s: %s", destination, error.message()));

    TRpgDuplicateRegister duplicates;
    std::set<std::string> taken;
    int code = 0;
    for (const TSheetEntry& sheet : sheets) {
        // taken is shared by every sheet of the run, so each base is checked against those already
        // given out.
        const std::string base = UniqueRpgDestinationBase(RpgDestinationBase(sheet.Path, sheet.Root, destination), taken);
        const TRpgImportResult result = ImportRpgMakerSheet(sheet.Path, forced, options, base, &duplicates);
        // e.g. "a.png: A2 48 px ×2 · …", the scale part only above 1.
        std::string line = fmt::format("{}: {} {} px", sheet.Path, RpgTileTypeName(result.Recognition.FileType),
                                       result.Recognition.Cell);
        if (result.Recognition.Scale > 1) line += fmt::format(" ×{}", result.Recognition.Scale);
        // A kept project file is named first, then a kept non-project file, then the other kept
        // files; the import summary appears only when nothing was kept.
        if (!result.KeptProject.empty())
            line += " · " + TranslateFmt("non eseguito: %s è un file di progetto che l'import non ha scritto (per importare: un'altra cartella con --out)",
                                         result.KeptProject);
        else if (!result.KeptNonProject.empty())
            line += " · " + TranslateFmt("non eseguito: %s è un file che l'import non ha scritto e non è un progetto (per importare: un'altra cartella con --out)",
                                         result.KeptNonProject);
        else
            line += " · " + (result.Kept.empty() ? RpgImportSummary(result)
                                                 : TranslateFmt("non eseguito: sostituirebbe file che non ha scritto (%s; per sostituirli: --overwrite; per tenerli: un'altra cartella con --out)",
                                                                PathList(result.Kept)));
        // A failed sheet sets the code to 1 but the remaining sheets are still imported.
        if (result.Status == TRpgImportStatus::Written || result.Status == TRpgImportStatus::Duplicate) {
            AOutput.Add(line);
        } else {
            AErrors.Add(line);
            code = 1;
        }
    }
    return code;
}

} // namespace qm
