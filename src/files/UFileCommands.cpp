/*
 * Judges paths for the editor's file commands and builds their status texts, with no window
 * involved: which open tab a list of files touches, whether a file is opened as Aseprite, PNG or
 * project, and the texts for export counts, refusals and recovery rows, all passed through the
 * translation helpers. TExportTargetTrust works on sets of target keys. MarkOutside and
 * MarkOutsideFolder fill the two marked sets, and Confirm and Refuse copy marked keys into the
 * accepted or refused set; the first answer about a key is the one that stays. IsHeld,
 * HeldTargets, UnansweredTargets and HeldPaths then read those sets against the document's current
 * target list. A separate set of kept files, changed by KeepExisting and AgreeReplacing, is
 * checked file by file, and TargetRunSummary joins the smaller texts for one run report.
 */
#include "files/UFileCommands.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <unordered_set>


#include "algorithms/UPngFormat.h"
#include "files/UAsepriteReader.h"
#include "files/UExportCounts.h"
#include "files/UProjectCodecs.h"
#include "files/UProjectFile.h"
#include "files/URecoveryStore.h"
#include "model/UChosenFile.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

std::string OpenTabFileAmong(const std::vector<std::string>& AFiles, const std::vector<std::string>& AOpenFiles)
{
    // The open files go into a set of ResolvedPath forms, skipping empty entries, so each
    // candidate costs one lookup and the answer follows the order of AFiles rather than that of
    // the tabs.
    std::unordered_set<std::string> open;
    for (const std::string& file : AOpenFiles)
        if (!file.empty()) open.insert(ResolvedPath(file));
    for (const std::string& file : AFiles)
        if (!file.empty() && open.contains(ResolvedPath(file))) return file;
    return {};
}

std::string ExportRefusalText(const std::string& AFile)
{
    // Named by what the file holds: a project, else a tab's picture; a name of a project that holds
    // none (or no file yet) is refused for its extension alone.
    if (FileHoldsProject(AFile)) return TranslateFmt("%s è un file di progetto: nessun export lo sostituisce", AFile);
    if (HasExtension(AFile, ".quillmere"))
        return TranslateFmt("%s ha l'estensione dei file di progetto: nessun export lo scrive", AFile);
    return TranslateFmt("%s è aperto in una scheda: nessun export lo sostituisce", AFile);
}

std::string OpenTabRefusalText(const std::string& AFile)
{
    return TranslateFmt("%s è aperto in una scheda: non si sostituisce", AFile);
}

TOpenFileKind ClassifyOpenFile(const std::string& APath)
{
    // The Aseprite test comes first, so such a file is never judged by its first bytes.
    if (IsAsepriteFile(APath)) return TOpenFileKind::Aseprite;
    std::string head;
    try {
        // Only as many bytes as the PNG signature holds are read.
        head = ReadChosenFileHead(APath, kPngSignature.size());
    } catch (const std::exception&) {
        // The project reader names what is wrong with the file.
        return TOpenFileKind::Project;
    }
    // A file shorter than the signature gives a shorter head, fails the size test and falls
    // through to Project. The lambda casts each char to uint8_t because char may be signed, which
    // would make bytes of 128 and above compare unequal.
    if (head.size() == kPngSignature.size() &&
        std::equal(head.begin(), head.end(), kPngSignature.begin(),
                   [](char AByte, uint8_t ASign) { return static_cast<uint8_t>(AByte) == ASign; }))
        return TOpenFileKind::Png;
    return TOpenFileKind::Project;
}

std::vector<std::string> UniquePaths(const std::vector<std::string>& APaths)
{
    std::vector<std::string> result;
    std::unordered_set<std::string> seen;
    for (const auto& path : APaths)
        if (seen.insert(path).second) result.push_back(path);
    return result;
}

std::string ExportSummaryText(int32_t ASucceeded, int32_t AFailed)
{
    // Failures hide the success count: 3 succeeded and 1 failed gives only the one-failure text. 0
    // and 0 gives the empty string.
    if (AFailed > 0)
        return TranslatePlural("%d export non riuscito (clic per i dettagli)", "%d export non riusciti (clic per i dettagli)", AFailed);
    if (ASucceeded > 0)
        return TranslatePlural("%d export aggiornato", "%d export aggiornati", ASucceeded);
    return {};
}

std::string ExportCountsText(int32_t ASucceeded, int32_t AFailed)
{
    // Unlike ExportSummaryText, both parts are always written, even when a count is zero.
    return TranslatePlural("%d export aggiornato", "%d export aggiornati", ASucceeded) + ", " +
           TranslatePlural("%d non riuscito", "%d non riusciti", AFailed);
}

void TExportTargetTrust::MarkOutside(const TSpriteDocument& ADocument, const std::vector<int32_t>& AIndices)
{
    const TExportTargets& targets = ADocument.ExportTargets();
    // Indices outside the list are skipped. The mark is stored by key rather than by index, so it
    // follows the target if the list is reordered.
    for (const int32_t index : AIndices)
        if (index >= 0 && index < targets.Count()) FMarked.insert(ExportTargetKey(targets.GetItem(index)));
}

void TExportTargetTrust::MarkOutsideFolder(const TSpriteDocument& ADocument)
{
    // Clearing first makes the set describe only the current folder: after a Save As into the
    // folder a target writes to, that target is no longer in FOutside. FMarked is left as it was.
    FOutside.clear();
    if (ADocument.FileName().empty()) return;
    const std::string folder = std::filesystem::path(ADocument.FileName()).parent_path().string();
    const TExportTargets& targets = ADocument.ExportTargets();
    for (int32_t i = 0; i < targets.Count(); ++i) {
        const TExportTarget target = targets.GetItem(i);
        // Targets with an empty path are never marked.
        if (!target.Path.empty() && IsPathOutsideFolder(target.Path, folder)) FOutside.insert(ExportTargetKey(target));
    }
}

void TExportTargetTrust::Confirm()
{
    // FConfirmed is set even when nothing is marked.
    FConfirmed = true;
    // Keys from both marked sets are accepted unless already refused, and nothing removes a key
    // from FAccepted. A key marked after this call stays unanswered until the next Confirm or
    // Refuse.
    for (const std::set<std::string>* marked : {&FMarked, &FOutside})
        for (const std::string& key : *marked)
            if (!FRefused.contains(key)) FAccepted.insert(key);
}

void TExportTargetTrust::Refuse()
{
    // The mirror of Confirm: an accepted key is not turned into a refusal.
    for (const std::set<std::string>* marked : {&FMarked, &FOutside})
        for (const std::string& key : *marked)
            if (!FAccepted.contains(key)) FRefused.insert(key);
}

bool TExportTargetTrust::IsHeld(const TSpriteDocument& ADocument, int32_t AIndex) const
{
    const TExportTargets& targets = ADocument.ExportTargets();
    // An index outside the list is never held.
    if (AIndex < 0 || AIndex >= targets.Count()) return false;
    const TExportTarget target = targets.GetItem(AIndex);
    // A disabled target is never held through this path; IsHeldTarget alone ignores Enabled.
    return target.Enabled && IsHeldTarget(target);
}

bool TExportTargetTrust::IsHeldTarget(const TExportTarget& ATarget) const
{
    const std::string key = ExportTargetKey(ATarget);
    // A refused key stays held, because only acceptance releases a marked key.
    return Marked(key) && !FAccepted.contains(key);
}

std::vector<int32_t> TExportTargetTrust::UnansweredTargets(const TSpriteDocument& ADocument) const
{
    std::vector<int32_t> result;
    // Held targets minus refused ones, in list order.
    for (const int32_t index : HeldTargets(ADocument))
        if (!FRefused.contains(ExportTargetKey(ADocument.ExportTargets().GetItem(index)))) result.push_back(index);
    return result;
}

std::vector<int32_t> TExportTargetTrust::HeldTargets(const TSpriteDocument& ADocument) const
{
    std::vector<int32_t> result;
    for (int32_t i = 0; i < ADocument.ExportTargets().Count(); ++i)
        if (IsHeld(ADocument, i)) result.push_back(i);
    return result;
}

std::vector<std::string> TExportTargetTrust::HeldPaths(const TSpriteDocument& ADocument,
                                                       const TTargetFilesProc& AFiles) const
{
    std::vector<std::string> paths;
    for (const int32_t index : UnansweredTargets(ADocument)) {
        const TExportTarget target = ADocument.ExportTargets().GetItem(index);
        std::vector<std::string> files = AFiles(ADocument, target);
        // When the predictor returns no files, the target's own output path stands in for them.
        if (files.empty()) files.push_back(target.Path);
        for (const std::string& file : files) paths.push_back(ResolvedPath(file));
    }
    // Duplicates are removed after resolving, so two targets that reach the same file through
    // different spellings give one path.
    return UniquePaths(paths);
}

void TExportTargetTrust::KeepExisting(const std::vector<std::string>& AFiles)
{
    // Files are stored in resolved form, so KeepsExisting and AgreeReplacing match any spelling
    // that resolves to the same path.
    for (const std::string& file : AFiles) FKeptFiles.insert(ResolvedPath(file));
}

void TExportTargetTrust::AgreeReplacing(const std::vector<std::string>& AFiles)
{
    for (const std::string& file : AFiles) FKeptFiles.erase(ResolvedPath(file));
}

bool TExportTargetTrust::KeepsExisting(const std::string& AFile) const
{
    return FKeptFiles.contains(ResolvedPath(AFile));
}

std::string HeldTargetsText(int32_t AHeld)
{
    // Zero or a negative count gives no text.
    if (AHeld <= 0) return {};
    return TranslatePlural("%d export fuori dalla cartella del progetto non eseguito",
                           "%d export fuori dalla cartella del progetto non eseguiti", AHeld);
}

std::string KeptTargetsText(int32_t AKept)
{
    // Zero or a negative count gives no text.
    if (AKept <= 0) return {};
    return TranslatePlural("%d export non eseguito per non sostituire file che non ha scritto",
                           "%d export non eseguiti per non sostituire file che non hanno scritto", AKept);
}

std::string PictureLossText(const TPictureLoss& ALoss)
{
    std::string text;
    if (ALoss.ChangedPixels > 0)
        text = TranslatePlural("oltre 255 colori: %d pixel portato al colore più vicino della palette",
                               "oltre 255 colori: %d pixel portati al colore più vicino della palette", ALoss.ChangedPixels);
    // The "; " separator goes in only when the colour part was written.
    if (ALoss.FlattenedPixels > 0)
        text += (text.empty() ? "" : "; ") +
                TranslatePlural("%d pixel semitrasparente è diventato pieno o trasparente",
                                "%d pixel semitrasparenti sono diventati pieni o trasparenti", ALoss.FlattenedPixels);
    return text;
}

std::string CollidingTargetsText(const TTargetRunReport& AReport)
{
    if (AReport.Colliding.empty()) return {};
    std::string numbers;
    for (const int32_t index : AReport.Colliding)
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(index + 1);
    std::string names;
    for (const std::string& file : AReport.CollidingFiles)
        names += (names.empty() ? "" : ", ") + std::filesystem::path(file).filename().string();
    return TranslateFmt("destinazioni %s non eseguite: scrivono lo stesso file (%s)", numbers, names);
}

std::string TargetRunSummary(const TTargetRunReport& AReport)
{
    std::string text = ExportSummaryText(AReport.Succeeded, AReport.Failed);
    if (AReport.Loss.Any()) text += "; " + PictureLossText(AReport.Loss);
    // The collision and kept texts follow in that order, each joined with " · " and skipped when
    // empty. Held targets are not counted here.
    for (const std::string& more : {CollidingTargetsText(AReport), KeptTargetsText(static_cast<int32_t>(AReport.Kept.size()))})
        if (!more.empty()) text += (text.empty() ? "" : " · ") + more;
    return text;
}

} // namespace qm

namespace qm {

std::string LocalTimeText(std::chrono::system_clock::time_point ATime, const char* AFormat)
{
    // localtime_r is the POSIX reentrant form and fills the caller's own struct.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(ATime);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    // strftime returns the number of characters written, and 0 when the result does not fit in the
    // 64-byte buffer, which gives an empty string.
    return std::string(text, std::strftime(text, sizeof text, AFormat, &local));
}

std::string RecoveryTimeText(std::chrono::system_clock::time_point ATime)
{
    // Day/month/four-digit year, then hour:minute, as the format gives them.
    return LocalTimeText(ATime, "%d/%m/%Y %H:%M");
}

std::string RecoveryEntryTitle(const TRecoveryEntry& AEntry)
{
    // stem drops the folder and the last extension, so "/work/hero.quillmere" gives "hero".
    if (!AEntry.OriginalName.empty()) return std::filesystem::path(AEntry.OriginalName).stem().string();
    if (!AEntry.Title.empty()) return AEntry.Title;
    return Translate("Senza titolo");
}

std::string RecoveryEntryDetail(const TRecoveryEntry& AEntry)
{
    // A never-saved snapshot shows "mai salvato" in place of a path.
    return RecoveryTimeText(AEntry.SavedAt) + " · " +
           (AEntry.OriginalName.empty() ? Translate("mai salvato") : AEntry.OriginalName);
}

std::string RecoveryEntryName(const TRecoveryEntry& AEntry)
{
    if (AEntry.OriginalName.empty()) return Translate("un documento mai salvato");
    // Here the file name keeps its extension and drops its folder.
    return "«" + std::filesystem::path(AEntry.OriginalName).filename().string() + "»";
}

} // namespace qm
