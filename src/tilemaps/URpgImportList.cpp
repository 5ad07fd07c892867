/*
 * Keeps the import window's list of sheets without any window. Each added path is compared with
 * the list by full and resolved path, so a sheet enters once, and it is read and recognised at
 * once so that its line can show its type, cell size and art scale, or its problem. The text
 * helpers build the translated line, count and status texts, and RpgImportStartProblem checks the
 * typed destination before a run. TRpgImportRun copies the items and runs Execute on its own
 * thread, importing one file at a time with a shared duplicate register and a set of taken output
 * bases. It reports each result and the totals through the event callbacks, and reads FCancel
 * before each file.
 */
#include "tilemaps/URpgImportList.h"

#include <filesystem>

#include <fmt/format.h>

#include "algorithms/UPngReader.h"
#include "export/UExportFolderLock.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UResolvedPath.h"
#include "model/UTextUtils.h"

namespace qm {

namespace fs = std::filesystem;

// Any exception from loading or recognising is treated as an unreadable file. Scale is set to 0
// after the reset so the line shows no art scale. Outcome and Done are cleared so a re-recognised
// item carries no result from an earlier run.
void RecogniseRpgImportItem(TRpgImportItem& AItem)
{
    try {
        const TRgbaImage image = LoadPngFile(AItem.FileName);
        AItem.Recognition = RecogniseRpgSheet(AItem.FileName, image, AItem.Format, AItem.Forced);
    } catch (const std::exception&) {
        AItem.Recognition = TRpgRecognition{};
        AItem.Recognition.Scale = 0;
        AItem.Recognition.Problem = TRpgProblem::Unreadable;
    }
    AItem.Outcome.clear();
    AItem.Done = false;
}

// A file counts as already listed when its full path is equal or both paths resolve alike, so a
// link to a listed sheet is refused too. The listed item's path is resolved again on each
// comparison. A root, when given, is stored as a full path so later folder comparisons work on
// like paths.
bool AddRpgImportFile(std::vector<TRpgImportItem>& AItems, const std::string& AFileName, const std::string& ARoot)
{
    const std::string file = FullPath(AFileName);
    // One sheet however its path is spelt (a link to it or to its folder included).
    const std::string resolved = ResolvedPath(file);
    for (const TRpgImportItem& item : AItems)
        if (item.FileName == file || ResolvedPath(item.FileName) == resolved) return false;
    TRpgImportItem item;
    item.FileName = file;
    item.Root = ARoot.empty() ? std::string() : FullPath(ARoot);
    RecogniseRpgImportItem(item);
    AItems.push_back(std::move(item));
    return true;
}

void AddRpgImportPath(std::vector<TRpgImportItem>& AItems, const std::string& APath, bool ARecursive,
                      std::string& ADestination)
{
    std::error_code error;
    // The error_code overloads make a missing or unreadable path fail both tests and add nothing
    // instead of throwing.
    if (fs::is_directory(APath, error)) {
        const fs::path folder = FullPath(APath);  // "tiles/" names the folder "tiles"
        for (const std::string& file : ListPngFiles(folder.string(), ARecursive))
            AddRpgImportFile(AItems, file, folder.string());
        // Only the first folder added while the destination is empty proposes one; adding /x/tiles
        // then proposes /x/tiles-godot, and later folders leave it as it is.
        if (ADestination.empty()) ADestination = folder.string() + "-godot";
    } else if (fs::is_regular_file(APath, error)) {
        AddRpgImportFile(AItems, APath, "");
    }
}

std::string RpgFilesDestination(const std::string& AFirstFile)
{
    // For example, /x/a.png proposes /x/godot.
    return (fs::path(FullPath(AFirstFile)).parent_path() / "godot").string();
}

// With root /x/tiles, /x/tiles/sub/a.png shows as tiles/sub/a.png, so the root folder's own name
// stays in view; when lexically_relative gives nothing the full path is shown.
std::string RpgImportItemName(const TRpgImportItem& AItem)
{
    if (AItem.Root.empty()) return AItem.FileName;
    const fs::path parent = fs::path(AItem.Root).parent_path();
    const fs::path relative = fs::path(AItem.FileName).lexically_relative(parent);
    return relative.empty() ? AItem.FileName : relative.string();
}

std::string RpgImportLine(const TRpgImportItem& AItem)
{
    const TRpgRecognition& recognition = AItem.Recognition;
    std::string line;
    if (recognition.Ok()) {
        line = fmt::format("{}  —  {} · {} px", RpgImportItemName(AItem), RpgTileTypeName(recognition.FileType),
                           recognition.Cell);
        // The scale part appears only when the detected art scale is above 1.
        if (recognition.Scale > 1) line += " · " + TranslateFmt("grafica ×%d", recognition.Scale);
    } else {
        line = fmt::format("{}  —  {}", RpgImportItemName(AItem), RpgProblemText(recognition.Problem));
    }
    // The outcome of the last run follows an arrow, so after a run the line shows both what was
    // recognised and what happened.
    if (!AItem.Outcome.empty()) line += "  →  " + AItem.Outcome;
    return line;
}

int32_t RpgImportReadyCount(const std::vector<TRpgImportItem>& AItems)
{
    int32_t count = 0;
    for (const TRpgImportItem& item : AItems)
        if (item.Recognition.Ok()) ++count;
    return count;
}

std::string RpgImportCountText(const std::vector<TRpgImportItem>& AItems)
{
    return TranslatePlural("%d file", "%d file", static_cast<int64_t>(AItems.size())) + ", " +
           TranslateFmt("%d da importare", RpgImportReadyCount(AItems));
}

std::string RpgImportDestination(const std::string& AText) { return TrimBlanks(AText); }

std::string RpgImportRunDestination(const std::string& AText) { return FullPath(RpgImportDestination(AText)); }

// The checks run in this order and only the first problem found is returned. An item added with a
// folder refuses any destination inside that folder. An item added alone refuses only its own
// folder, so a subfolder such as the proposed "godot" one passes.
std::string RpgImportStartProblem(const std::vector<TRpgImportItem>& AItems, const std::string& ADestination,
                                  bool AWriteGodot, bool AWriteQuillmere)
{
    if (RpgImportDestination(ADestination).empty()) return Translate("Scegli la cartella di destinazione");
    const std::string destination = RpgImportRunDestination(ADestination);
    for (const TRpgImportItem& item : AItems) {
        const bool refused = item.Root.empty()
                                 ? SameFolder(destination, fs::path(item.FileName).parent_path().string())
                                 : IsInFolder(destination, item.Root);
        if (refused)
            return Translate("La destinazione non può essere una cartella da importare né stare dentro una di esse: i file scritti potrebbero sostituire gli originali.");
    }
    if (!AWriteGodot && !AWriteQuillmere) return Translate("Scegli almeno un tipo di file da scrivere");
    return {};
}

std::string RpgImportEndText(int32_t AWritten, int32_t ASkipped, const std::string& ADestination, bool AStopped)
{
    // A stopped run reports only the written count; a finished run also reports the skipped files.
    if (AStopped)
        return TranslatePlural("Fermato: %d tileset scritto in %s", "Fermato: %d tileset scritti in %s", AWritten, AWritten,
                               ADestination);
    return TranslateFmt("Fatto: %s in %s, %s", TranslatePlural("%d tileset scritto", "%d tileset scritti", AWritten),
                        ADestination, TranslatePlural("%d file saltato", "%d file saltati", ASkipped));
}

// ---- The run ----------------------------------------------------------------------------------

TRpgImportRun::TRpgImportRun(std::vector<TRpgImportItem> AItems, TRpgImportOptions AOptions,
                             std::string ADestination, TRpgImportRunEvents AEvents)
    : FItems(std::move(AItems)), FOptions(std::move(AOptions)), FDestination(std::move(ADestination)),
      FEvents(std::move(AEvents))
{
}

TRpgImportRun::~TRpgImportRun()
{
    // Setting FCancel before joining makes Execute end after its current file and cuts short a
    // folder wait that watches the flag, so destruction does not wait for the whole list.
    FCancel = true;
    Wait();
}

void TRpgImportRun::Start()
{
    // A second Start while the thread is joinable does nothing. The lambda captures this, so the
    // object must outlive the thread, which the destructor's join provides.
    if (FThread.joinable()) return;
    FThread = std::thread([this] { Execute(); });
}

void TRpgImportRun::Wait()
{
    // The thread-id check keeps a callback running on the worker from joining its own thread,
    // which std::thread::join refuses with an exception.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TRpgImportRun::Execute()
{
    // The run's sheets wait for folders other runs hold one limit in all, as a console command's
    // outputs do; a sheet given up says why among the results. The window says which folder a
    // wait is for while it lasts, and the run's Stop ends it.
    TCommandFolderLockWait::TOverProc over;
    // The scope receives an empty function when no FolderWaitOver was given.
    if (FEvents.FolderWaitOver) over = [this](const std::string&) { FEvents.FolderWaitOver(); };
    // One scope spans the whole loop, so all sheets of the run share the single wait limit.
    const TCommandFolderLockScope folderWait(FEvents.FolderWait, kFolderLockWaitLimit, &FCancel, over);
    int32_t written = 0, skipped = 0;
    TRpgDuplicateRegister duplicates;
    std::set<std::string> taken;
    // FCancel is read only here, between files, so the file in progress always finishes.
    for (size_t i = 0; i < FItems.size() && !FCancel; ++i) {
        const TRpgImportItem& item = FItems[i];
        // The item's own format overrides the run's; every other option is shared.
        TRpgImportOptions options = FOptions;
        options.Format = item.Format;
        TRpgImportResult result;
        try {
            // UniqueRpgDestinationBase appends -2, -3 and so on when two sheets map to the same
            // base within this run. The duplicate register is keyed by sheet content across all
            // files of the run.
            result = ImportRpgMakerSheet(item.FileName, item.Forced, options,
                                         UniqueRpgDestinationBase(RpgDestinationBase(item.FileName, item.Root, FDestination),
                                                                  taken),
                                         &duplicates);
        } catch (const std::exception& error) {
            // The import reports its own failures; anything else still ends only this file.
            result.Status = TRpgImportStatus::Failed;
            result.Error = error.what();
        }
        // Duplicates count neither way, so written plus skipped can be lower than the number of
        // files handled.
        if (result.Status == TRpgImportStatus::Written) ++written;
        else if (result.Status != TRpgImportStatus::Duplicate) ++skipped;
        if (FEvents.FileDone) FEvents.FileDone(static_cast<int32_t>(i), result);
    }
    const bool stopped = FCancel;
    // FFinished is set before the Finished event fires, so a handler of that event already sees
    // Finished() return true.
    FFinished = true;
    if (FEvents.Finished) FEvents.Finished(written, skipped, stopped);
}

} // namespace qm
