/*
 * Runs one batch operation (outline, palette change, canvas size or re-export) over a list of
 * project files on a worker thread and keeps the last run undoable. TBatchRun::Execute hands each
 * file either to the open tab's ApplyOpen event or to ProcessBatchFile. ProcessBatchFile loads and
 * changes the file, copies the original into the run folder, saves atomically and appends a JSON
 * journal entry. Run folders are named after their start time under the batch root; FinishRun
 * drops a folder holding no change and prunes old ones. UndoLastBatch takes the newest folder with
 * a journal and puts back each file whose size and modification stamp still match what the run
 * wrote.
 */
#include "files/UBatchRunner.h"

#include "files/UExportCounts.h"
#include "model/UTextUtils.h"
#include "model/UGuid.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "algorithms/UPaletteMapping.h"
#include "files/UProjectFile.h"
#include "model/UAtomicFile.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "operations/UPaletteFiles.h"

namespace qm {

namespace fs = std::filesystem;
using TJson = nlohmann::ordered_json;

namespace {

// symlink_status does not follow links, so a symbolic link, even to a regular file, or a path that
// cannot be inspected gives false.
bool IsRegularFileNoLink(const fs::path& APath)
{
    std::error_code error;
    return fs::symlink_status(APath, error).type() == fs::file_type::regular;
}

// The journal's text: an object with an array "files".
void WriteJournal(const fs::path& AFile, const TJson& ARoot)
{
    WriteFileAtomic(AFile, ARoot.dump(2));
}

// A name under the run folder taken from the journal: relative, without "..", and lying in
// the folder once joined.
bool BackupInsideRun(const fs::path& ARunFolder, const std::string& ABackup, fs::path& AResult)
{
    // Normalising first folds inner ".." away, so "a/../b" passes as "b", while a name that still
    // climbs, such as "x/../../y" becoming "../y", is refused, as are empty and absolute names.
    const fs::path relative = fs::path(ABackup).lexically_normal();
    if (ABackup.empty() || relative.is_absolute() || relative.empty()) return false;
    for (const fs::path& part : relative)
        if (part == "..") return false;
    AResult = ARunFolder / relative;
    return true;
}

// Removes a file and the folders above it that it left empty, up to the run folder.
void RemoveBackup(const fs::path& ARunFolder, const fs::path& ABackup)
{
    // Walks up only while the folder lies strictly inside the run folder, and stops at the first
    // folder that is not empty or cannot be read; the run folder itself is never removed here.
    std::error_code error;
    fs::remove(ABackup, error);
    for (fs::path folder = ABackup.parent_path(); folder != ARunFolder && folder.has_relative_path() &&
                                                  folder.string().size() > ARunFolder.string().size();
         folder = folder.parent_path()) {
        if (!fs::is_empty(folder, error) || error) break;
        fs::remove(folder, error);
    }
}

} // namespace

std::string BatchRootFolder(const std::string& ADefaultFolder)
{
    return (fs::path(ADefaultFolder) / "Batch").string();
}

std::string CreateBatchFolder(const std::string& ARoot, std::time_t ATime)
{
    fs::create_directories(ARoot);
    // ATime 0 means the current time. Names are the local time as YYYYMMDD-hhmmss, so they sort by
    // start time as text; a name already taken gets "-2", "-3" and so on.
    const std::time_t now = ATime != 0 ? ATime : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string base = fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", local.tm_year + 1900, local.tm_mon + 1,
                                         local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    for (int32_t n = 1;; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        const fs::path folder = fs::path(ARoot) / name;
        // mkdir fails on a name already taken, also by a run started at the same moment.
        if (::mkdir(folder.c_str(), 0700) == 0) return folder.string();
        if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), folder.string());
    }
}

std::string BatchBackupPath(const std::string& ARunFolder, const std::string& APath)
{
    // Made absolute and normal first, so that no ".." leads out of the run folder.
    std::string name = FullPath(APath);
    // Colons are dropped and doubled backslashes collapsed, and leading separators are stripped,
    // because joining an absolute path would replace the run folder instead of going under it.
    // Example: "/home/u/a.qm" becomes "<run>/home/u/a.qm".
    name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
    for (std::size_t at = name.find("\\\\"); at != std::string::npos; at = name.find("\\\\", at))
        name.erase(at, 1);
    const std::size_t start = name.find_first_not_of("\\/");
    name = start == std::string::npos ? std::string() : name.substr(start);
    return (fs::path(ARunFolder) / name).string();
}

std::string BatchFileStamp(const std::string& APath)
{
    struct stat info {};
    // The stamp is the byte size and the local modification time down to milliseconds, as
    // "size|YYYYMMDDhhmmssmmm"; undo compares it to tell whether a file changed after the run
    // wrote it. A file that cannot be inspected throws std::system_error.
    if (::stat(APath.c_str(), &info) != 0) throw std::system_error(errno, std::generic_category(), APath);
    std::tm local{};
    const std::time_t seconds = info.st_mtim.tv_sec;
    localtime_r(&seconds, &local);
    return fmt::format("{}|{:04}{:02}{:02}{:02}{:02}{:02}{:03}", static_cast<int64_t>(info.st_size),
                       local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec, info.st_mtim.tv_nsec / 1000000);
}

namespace {

// The run's journal as it stands, with a "files" array; a new one when there is none.
TJson ReadRunJournal(const fs::path& AFile)
{
    TJson root;
    std::error_code error;
    if (fs::exists(AFile, error)) {
        // Parsed without exceptions: text that is not JSON, or JSON that is not an object, starts
        // over as an empty object with an empty "files" array.
        root = TJson::parse(ReadWholeFile(AFile), nullptr, false);
        if (!root.is_object()) root = TJson();
    }
    if (!root.is_object()) root = TJson::object();
    if (!root.contains("files") || !root["files"].is_array()) root["files"] = TJson::array();
    return root;
}

} // namespace

// The journal is read, extended and rewritten whole, atomically, on each call; an "open" entry
// records only the path of a file changed in its tab.
void AppendBatchOpenJournal(const std::string& ARunFolder, const std::string& APath)
{
    const fs::path file = fs::path(ARunFolder) / kBatchJournalName;
    TJson root = ReadRunJournal(file);
    if (!root.contains("open") || !root["open"].is_array()) root["open"] = TJson::array();
    TJson element = TJson::object();
    element["path"] = APath;
    root["open"].push_back(std::move(element));
    WriteJournal(file, root);
}

void AppendBatchJournal(const std::string& ARunFolder, const std::string& APath, const std::string& ABackupPath)
{
    const fs::path file = fs::path(ARunFolder) / kBatchJournalName;
    TJson root = ReadRunJournal(file);
    TJson element = TJson::object();
    element["path"] = APath;
    // The backup is stored relative to the run folder with forward slashes, the form
    // BackupInsideRun accepts on undo. The stamp is taken from the file as just saved, so undo
    // restores it only while it is still exactly that file.
    element["backup"] = fs::path(ABackupPath).lexically_relative(ARunFolder).generic_string();
    element["written"] = BatchFileStamp(APath);
    root["files"].push_back(std::move(element));
    WriteJournal(file, root);
}

std::unique_ptr<TPalette> LoadBatchPalette(const std::string& AFileName, bool ALink)
{
    auto palette = TPalette::Create();
    TPaletteMeta meta;
    LoadPaletteFile(AFileName, *palette, meta);
    // A palette without colours throws ESpriteError; only a .gpl file gets a link path, and only
    // when ALink is set.
    if (palette->Count() == 0) throw ESpriteError("empty palette");
    if (ALink && HasExtension(AFileName, ".gpl"))
        palette->SetLinkPath(FullPath(AFileName));
    return palette;
}

bool ApplyBatchOperation(TSpriteDocument& ADocument, const TBatchOptions& AOptions, const TPalette* APalette,
                         bool& ASkipped)
{
    // Returns whether the document changed; ASkipped is set only for a canvas size asked of a
    // sheet or a tileset.
    ASkipped = false;
    switch (AOptions.Operation) {
    case TBatchOperation::Outline: {
        if (ADocument.Palette().Count() == 0) return false;
        TOutlineOptions options = AOptions.Outline;
        // The outline colour is mapped to the nearest palette index and applied on every frame of
        // the layer at index LayerCount() - 1. A new-layer target counts as a change even when no
        // pixel was drawn.
        options.Color = NearestPaletteIndex(ADocument.Palette(), AOptions.OutlineColor);
        std::vector<int32_t> frames(static_cast<std::size_t>(ADocument.FrameCount()));
        for (int32_t f = 0; f < ADocument.FrameCount(); ++f) frames[static_cast<std::size_t>(f)] = f;
        const int32_t changed = ApplyOutline(ADocument, ADocument.LayerCount() - 1, frames, options, nullptr);
        return changed > 0 || options.Target == TOutlineTarget::NewLayer;
    }
    case TBatchOperation::ChangePalette: {
        if (APalette == nullptr) return false;
        // The batch palette is cloned for each file, so one file's replacement cannot alter what
        // the next file receives. The index map is built before the equality check, and a palette
        // equal in content and link path leaves the document unchanged.
        const std::unique_ptr<TPalette> copy = APalette->Clone();
        const TIndexMap map = AOptions.PaletteMode == TBatchPaletteMode::KeepIndices
                                  ? BuildOverflowIndexMap(ADocument.Palette(), *copy)
                                  : BuildNearestIndexMap(ADocument.Palette(), *copy);
        if (ADocument.Palette().SameContent(copy.get()) && ADocument.Palette().LinkPath() == copy->LinkPath())
            return false;
        ADocument.ReplacePalette(*copy, map);
        ADocument.Palette().SetLinkPath(copy->LinkPath());
        return true;
    }
    case TBatchOperation::CanvasSize:
        if (ADocument.Sheet().IsSheet() || ADocument.IsTileset()) {
            ASkipped = true;
            return false;
        }
        // Resizing to the current size counts as no change.
        if (AOptions.Width == ADocument.Width() && AOptions.Height == ADocument.Height()) return false;
        ADocument.Resize(AOptions.Width, AOptions.Height, AOptions.Anchor);
        return true;
    case TBatchOperation::Reexport:
        // Re-export never changes the document; its exports run later in ProcessBatchFile.
        return false;
    }
    return false;
}

void SaveBatchDocument(const TSpriteDocument& ADocument, const std::string& APath)
{
    const fs::path target = fs::absolute(fs::path(APath));
    // The text is built before the target is checked or written, so a serialisation failure leaves
    // the file untouched.
    const std::string text = TProjectSerializer::SaveToText(ADocument, target.parent_path().string());
    // A project reached through a symbolic link is never replaced by a file.
    if (!IsMissingOrRegularFile(target))
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted), "not a regular file: " + target.string());
    // Written, flushed and renamed over the old file: never deleted first. The temporary file
    // is removed on failure.
    WriteProjectText(target.string(), text);
}

void ReexportBatchTargets(TSpriteDocument& ADocument, const TExportTargetTrust& ATrust, TBatchResult& AResult,
                          const TBatchExportRun& ARunExport)
{
    const TExportTargets& targets = ADocument.ExportTargets();
    bool enabled = false;
    // Without any enabled export target nothing is exported and ARunExport is not needed. With
    // one, a missing run function throws, and ProcessBatchFile turns that into a failed file.
    for (int32_t i = 0; i < targets.Count() && !enabled; ++i) enabled = targets.GetItem(i).Enabled;
    if (!enabled) return;
    if (!ARunExport) throw std::invalid_argument("batch re-export without an export road");
    const TTargetRunReport report = ARunExport(ADocument, ATrust);
    AResult.ExportsDone += report.Succeeded;
    // Colliding targets count as failures, and their text takes precedence over the last error as
    // the detail.
    AResult.ExportsFailed += report.Failed + static_cast<int32_t>(report.Colliding.size());
    AResult.ExportsHeld += static_cast<int32_t>(report.Held.size());
    AResult.ExportsKept += static_cast<int32_t>(report.Kept.size());
    if (!report.Colliding.empty()) AResult.Detail = CollidingTargetsText(report);
    else if (report.Failed > 0) AResult.Detail = report.LastError;
}

TBatchResult ProcessBatchFile(const std::string& APath, const TBatchOptions& AOptions, const TPalette* APalette,
                              const std::string& ARunFolder, const TBatchExportRun& ARunExport, const std::atomic<bool>* AStop)
{
    TBatchResult result;
    result.Path = APath;
    try {
        TProjectLoadReport loaded;
        const std::unique_ptr<TSpriteDocument> document = LoadProjectFile(APath, &loaded);
        TExportTargetTrust trust;
        trust.MarkOutside(*document, loaded.OutsideExportTargets);
        // A project from a newer format version is refused before anything changes.
        if (document->LoadedFormatVersion() > kProjectFormatVersion)
            throw ESpriteError(Translate("Salvato da una versione più recente di Quillmere: non si modifica in blocco"));
        bool skipped = false;
        const bool changed = ApplyBatchOperation(*document, AOptions, APalette, skipped);
        if (skipped) {
            result.Status = TBatchStatus::SkippedSheet;
        } else if (changed) {
            // Order matters: the original is copied first, the save then replaces the file
            // atomically, and only then is the journal entry written. Each later step that fails
            // undoes the earlier ones, so no saved change is left without its journal entry.
            const std::string backup = BatchBackupPath(ARunFolder, APath);
            fs::create_directories(fs::path(backup).parent_path());
            fs::copy_file(APath, backup, fs::copy_options::overwrite_existing);
            try {
                SaveBatchDocument(*document, APath);
            } catch (...) {
                // The save replaces the file atomically, so a failed save left it whole and
                // this copy is not needed: a folder of stray copies would never be cleaned up.
                std::error_code error;
                fs::remove(backup, error);
                throw;
            }
            try {
                AppendBatchJournal(ARunFolder, APath, backup);
            } catch (...) {
                // Without its journal entry the change could never be undone: the original
                // goes back in one rename and the file counts as failed, untouched.
                WriteProjectText(fs::absolute(fs::path(APath)).string(), ReadWholeFile(backup));
                std::error_code error;
                fs::remove(backup, error);
                throw;
            }
            result.Status = TBatchStatus::Done;
        } else {
            result.Status = TBatchStatus::Unchanged;
        }
        // Exports follow only for a re-export operation or, with ReexportAfter, for a file saved
        // or left unchanged; skipped and failed files export nothing. A stop counts only when an
        // export failed and the project itself was unchanged.
        if (AOptions.Operation == TBatchOperation::Reexport ||
            (AOptions.ReexportAfter && (result.Status == TBatchStatus::Done || result.Status == TBatchStatus::Unchanged))) {
            ReexportBatchTargets(*document, trust, result, ARunExport);
            // Stopped during its exports: a file whose project is as it was is not done.
            if (AStop && AStop->load() && result.ExportsFailed > 0 && result.Status == TBatchStatus::Unchanged)
                result.Status = TBatchStatus::Stopped;
        }
    } catch (const std::exception& error) {
        // Any exception, from loading to exporting, becomes a failed result carrying its message;
        // nothing is thrown to the run.
        result.Status = TBatchStatus::Failed;
        result.Detail = error.what();
    }
    return result;
}

std::vector<std::string> BatchFolders(const std::string& ARoot)
{
    std::vector<std::string> names;
    std::error_code error;
    if (!fs::is_directory(ARoot, error)) return {};
    // Only real folders count, never links to folders; a missing root gives none, and a read error
    // gives the folders found so far.
    for (fs::directory_iterator it(ARoot, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (it->symlink_status(kind).type() == fs::file_type::directory)
            names.push_back(it->path().filename().string());
    }
    // Descending name order puts the newest run first, since names begin with the start time.
    std::sort(names.begin(), names.end(), std::greater<>());
    std::vector<std::string> folders;
    folders.reserve(names.size());
    for (const std::string& name : names) folders.push_back((fs::path(ARoot) / name).string());
    return folders;
}

bool HasBatchBackups(const std::string& ARoot)
{
    for (const std::string& folder : BatchFolders(ARoot))
        if (IsRegularFileNoLink(fs::path(folder) / kBatchJournalName)) return true;
    return false;
}

bool RunFolderHoldsFiles(const std::string& ARunFolder)
{
    std::error_code error;
    // Any regular file at any depth counts, links not included; an iteration error ends the search
    // with false when nothing was found yet.
    for (fs::recursive_directory_iterator it(ARunFolder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (it->symlink_status(kind).type() == fs::file_type::regular) return true;
    }
    return false;
}

void PruneBatchFolders(const std::string& ARoot, int32_t AKeep, const std::string& AOwnRun)
{
    const std::vector<std::string> folders = BatchFolders(ARoot);
    // The first AKeep folders, the newest, stay, and a negative AKeep keeps none; the current
    // run's own folder is never removed.
    for (std::size_t i = static_cast<std::size_t>(std::max(AKeep, 0)); i < folders.size(); ++i) {
        if (SameFolder(folders[i], AOwnRun)) continue;
        // A run with a journal is an ordinary older run. Without one, files inside are backups
        // nothing else holds any more: kept.
        if (!IsRegularFileNoLink(fs::path(folders[i]) / kBatchJournalName) && RunFolderHoldsFiles(folders[i]))
            continue;
        std::error_code error;
        fs::remove_all(folders[i], error);
    }
}

std::vector<TBatchResult> UndoLastBatch(const std::string& ARoot, const TBatchOpenCheck& AIsOpen)
{
    std::vector<TBatchResult> results;
    // Only the newest folder with a journal is undone, since the function returns after it.
    // Folders without a journal, including those set aside under the kept journal name, are passed
    // over.
    for (const std::string& folderName : BatchFolders(ARoot)) {
        const fs::path folder(folderName);
        const fs::path journalFile = folder / kBatchJournalName;
        if (!IsRegularFileNoLink(journalFile)) continue;

        TJson journal;
        try {
            // Parsing does not throw; only reading the file can, which stops the undo with a
            // failed result and leaves the folder as it is.
            journal = TJson::parse(ReadWholeFile(journalFile), nullptr, false);
        } catch (const std::exception& error) {
            results.push_back({journalFile.string(), TBatchStatus::Failed, error.what(), 0, 0});
            return results;
        }
        if (!journal.is_object() || !journal.contains("files") || !journal["files"].is_array()) {
            // Nothing can be restored from it; the folder and its backups stay as they are,
            // set aside so that the next undo reaches the run before it.
            std::error_code error;
            fs::rename(journalFile, folder / kBatchKeptJournalName, error);
            results.push_back({journalFile.string(), TBatchStatus::Failed,
                               Translate("Il registro dell'operazione non è leggibile: le copie restano nella cartella"),
                               0, 0});
            return results;
        }

        TJson kept = TJson::array();
        std::vector<fs::path> done;  // backups of files restored or deliberately skipped
        for (const TJson& element : journal["files"]) {
            const TJson* path = element.is_object() && element.contains("path") ? &element["path"] : nullptr;
            const TJson* backupName = element.is_object() && element.contains("backup") ? &element["backup"] : nullptr;
            fs::path backup;
            // An entry without a string path and a string backup, or whose backup leads out of the
            // run folder, is reported as failed and kept.
            if (path == nullptr || !path->is_string() || backupName == nullptr || !backupName->is_string() ||
                !BackupInsideRun(folder, backupName->get<std::string>(), backup)) {
                results.push_back({path != nullptr && path->is_string() ? path->get<std::string>() : std::string(),
                                   TBatchStatus::Failed, Translate("Voce del registro non valida"), 0, 0});
                kept.push_back(element);
                continue;
            }
            TBatchResult result;
            result.Path = path->get<std::string>();
            try {
                const std::string written =
                    element.contains("written") && element["written"].is_string() ? element["written"].get<std::string>() : "";
                std::error_code error;
                // A file is skipped rather than restored when it is gone, its backup is no longer
                // a regular file, its stamp differs from the one recorded after the run's save, or
                // it is open in a tab. A skipped file's backup still joins done, so it is removed
                // like a restored one.
                if (!fs::exists(result.Path, error) || !IsRegularFileNoLink(backup) ||
                    BatchFileStamp(result.Path) != written || (AIsOpen && AIsOpen(result.Path))) {
                    result.Status = TBatchStatus::RestoreSkipped;
                } else {
                    const fs::path target(result.Path);
                    if (!IsMissingOrRegularFile(target))
                        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                                "not a regular file: " + target.string());
                    // The copy replaces the file in one rename; the old file is never deleted first.
                    WriteProjectText(target.string(), ReadWholeFile(backup));
                    result.Status = TBatchStatus::Restored;
                }
                done.push_back(backup);
            } catch (const std::exception& error) {
                result.Status = TBatchStatus::Failed;
                result.Detail = error.what();
                // A failed restore keeps its entry, and with it its backup, for a later attempt.
                kept.push_back(element);
            }
            results.push_back(std::move(result));
        }
        // Files changed in an open tab went through its history: nothing to put back here.
        if (journal.contains("open") && journal["open"].is_array())
            for (const TJson& element : journal["open"])
                if (element.is_object() && element.contains("path") && element["path"].is_string())
                    results.push_back({element["path"].get<std::string>(), TBatchStatus::ChangedInTab, {}, 0, 0});

        std::error_code error;
        // With every entry restored or skipped, the whole run folder goes.
        if (kept.empty()) {
            fs::remove_all(folder, error);
        } else {
            // The backups of the files that could not be put back stay, listed in the kept
            // journal; the run is no longer the one the next undo takes.
            TJson rest = TJson::object();
            // Only the failed entries move to the kept journal, whose name the next undo does not
            // look for; the "open" list is not carried over.
            rest["files"] = kept;
            try {
                WriteJournal(folder / kBatchKeptJournalName, rest);
                fs::remove(journalFile, error);
            } catch (const std::exception&) {
                // The old journal stays: the next undo tries the same run again.
            }
            // A finished backup is removed unless a kept entry still names the same file, since
            // two entries may share one backup path.
            for (const fs::path& backup : done) {
                bool stillListed = false;
                for (const TJson& element : kept)
                    if (element.is_object() && element.contains("backup") && element["backup"].is_string()) {
                        fs::path other;
                        if (BackupInsideRun(folder, element["backup"].get<std::string>(), other) &&
                            other.lexically_normal() == backup.lexically_normal())
                            stillListed = true;
                    }
                if (!stillListed) RemoveBackup(folder, backup);
            }
        }
        return results;
    }
    return results;
}

std::string BatchStatusText(const TBatchResult& AResult)
{
    std::string text;
    switch (AResult.Status) {
    case TBatchStatus::Done: text = Translate("modificato e salvato"); break;
    case TBatchStatus::Unchanged: text = Translate("nessuna modifica"); break;
    case TBatchStatus::SkippedSheet: text = Translate("saltato: fogli e tileset hanno la tela della loro disposizione"); break;
    case TBatchStatus::Failed: text = Translate("errore") + ": " + AResult.Detail; break;
    case TBatchStatus::OpenModified: text = Translate("aperto: modificato, non salvato"); break;
    case TBatchStatus::Restored: text = Translate("originale rimesso"); break;
    case TBatchStatus::RestoreSkipped: text = Translate("saltato: il file è cambiato dopo l'operazione o è aperto"); break;
    case TBatchStatus::ChangedInTab:
        // The tab still shows the change, its step waiting in the tab's own history: the user
        // undoes it there, with the command named as the menu names it.
        text = TranslateFmt("modificato nella sua scheda aperta, dove la modifica resta: per annullarla usa %s in quella scheda",
                            Translate("Modifica") + " \u2192 " + TranslateWithContext("menu", "Annulla"));
        break;
    case TBatchStatus::Stopped: text = Translate("fermato prima della fine"); break;
    }
    // Export counts, held targets and kept targets are each appended after the status, behind " ·
    // ", only when non-zero.
    if (AResult.ExportsDone + AResult.ExportsFailed > 0)
        text += " · " + ExportCountsText(AResult.ExportsDone, AResult.ExportsFailed);
    if (AResult.ExportsHeld > 0) text += " · " + HeldTargetsText(AResult.ExportsHeld);
    if (AResult.ExportsKept > 0) text += " · " + KeptTargetsText(AResult.ExportsKept);
    return text;
}

TBatchRun::TBatchRun(std::vector<std::string> AFiles, std::vector<bool> AOpen, TBatchOptions AOptions,
                     std::unique_ptr<TPalette> APalette, std::string ARoot, std::string ARunFolder,
                     TBatchRunEvents AEvents)
    : FFiles(std::move(AFiles)), FOpen(std::move(AOpen)), FOptions(std::move(AOptions)), FPalette(std::move(APalette)),
      FRoot(std::move(ARoot)), FRunFolder(std::move(ARunFolder)), FEvents(std::move(AEvents))
{
    // Files beyond the given open flags count as not open, so FOpen[k] is valid for every file.
    FOpen.resize(FFiles.size(), false);
}

TBatchRun::~TBatchRun()
{
    // The cancel flag is checked only between files, so the destructor waits for the file in
    // progress before the join returns.
    FCancel = true;
    Wait();
}

void TBatchRun::Start()
{
    // A second Start is ignored while the thread object is still joinable, even after the run has
    // ended.
    if (FThread.joinable()) return;
    FThread = std::thread([this] { Execute(); });
}

void TBatchRun::Stop()
{
    // With RaiseStop the flag is handed over, and the event decides whether and when to set it.
    if (FEvents.RaiseStop) FEvents.RaiseStop(FCancel);
    else FCancel = true;
}

void TBatchRun::Wait()
{
    // Joining from the run's own thread, for example from its Finished event, would throw, so it
    // is skipped there.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TBatchRun::Execute()
{
    int32_t changed = 0;
    const auto pass = [&] {
        for (std::size_t k = 0; k < FFiles.size() && !FCancel; ++k) {
            std::optional<TBatchResult> applied;
            // An open file goes through ApplyOpen when that event is given; if it returns nothing,
            // the file is processed from disk like any other.
            if (FOpen[k] && FEvents.ApplyOpen) applied = FEvents.ApplyOpen(FFiles[k], FOptions, FPalette.get());
            const TBatchResult result =
                applied ? *applied
                        : ProcessBatchFile(FFiles[k], FOptions, FPalette.get(), FRunFolder, FEvents.RunExport, &FCancel);
            // Its undo names the file, whose change stays in its tab.
            if (applied && result.Status == TBatchStatus::OpenModified && !FRunFolder.empty()) {
                try {
                    AppendBatchOpenJournal(FRunFolder, FFiles[k]);
                } catch (const std::exception&) {
                    // The change is in the tab all the same; only the undo's report lacks it.
                }
            }
            // Files saved and files changed in their tab both count as changed.
            if (result.Status == TBatchStatus::Done || result.Status == TBatchStatus::OpenModified) ++changed;
            if (FEvents.FileDone) FEvents.FileDone(static_cast<int32_t>(k), result);
        }
    };
    try {
        // WorkerScope wraps the whole pass and receives the cancel flag. Any exception leaving the
        // pass is swallowed, so FinishRun and the Finished event always follow.
        if (FEvents.WorkerScope) FEvents.WorkerScope(FCancel, pass);
        else pass();
    } catch (...) {
        // The end of the run below still happens.
    }
    FinishRun(changed);
}

void TBatchRun::FinishRun(int32_t AChanged)
{
    FPalette.reset();
    // A run folder with neither a journal nor any backup holds no change. One with backups but
    // no journal (a journal that could not be written) is kept: those may be the only copies.
    std::error_code error;
    // A run folder is removed only when it has neither a journal nor any file; the prune then
    // keeps kKeepRuns folders besides this run's own.
    if (!FRunFolder.empty() && !IsRegularFileNoLink(fs::path(FRunFolder) / kBatchJournalName) &&
        !RunFolderHoldsFiles(FRunFolder))
        fs::remove_all(FRunFolder, error);
    PruneBatchFolders(FRoot, kKeepRuns, FRunFolder);
    // FFinished is set before the Finished event, so a handler already sees the run as ended.
    const bool stopped = FCancel;
    FFinished = true;
    if (FEvents.Finished) FEvents.Finished(AChanged, stopped);
}

} // namespace qm
