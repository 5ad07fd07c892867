#pragma once
// The list of RPG Maker sheets that the import window collects, without any window: adding
// files and folders once each, how each line reads, the checks before a run, and the run itself
// on a worker thread, file by file, stoppable between two files.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tilemaps/URpgMakerImport.h"

namespace qm {

struct TRpgImportItem {
    std::string FileName;  // full path
    std::string Root;      // the folder the file was added with, empty for a file added alone
    TRpgFormat Format = TRpgFormat::Auto;
    TRpgTileType Forced = TRpgTileType::Unknown;  // Unknown lets the name decide
    TRpgRecognition Recognition;
    std::string Outcome;  // the summary of the last run over this file
    bool Done = false;
};

// Reads the picture and recognises it with the item's format and type; a file that cannot be
// read gets a recognition of zeros with the problem Unreadable. Clears the outcome.
void RecogniseRpgImportItem(TRpgImportItem& AItem);
// Appends the file (recognised) unless the list names it already; true when appended.
bool AddRpgImportFile(std::vector<TRpgImportItem>& AItems, const std::string& AFileName, const std::string& ARoot);
// A folder adds its PNG files with itself as root and, when ADestination is empty, proposes the
// sibling folder "<folder>-godot"; a file is added alone; anything else adds nothing. A folder
// that cannot be read raises TFolderReadError.
void AddRpgImportPath(std::vector<TRpgImportItem>& AItems, const std::string& APath, bool ARecursive,
                      std::string& ADestination);
// The destination proposed for files added alone: the subfolder "godot" of the file's folder.
std::string RpgFilesDestination(const std::string& AFirstFile);

// The file path, or for an item with a root the path from the root's parent folder.
std::string RpgImportItemName(const TRpgImportItem& AItem);
// The list line: the name with the recognition or the problem, and the last outcome.
std::string RpgImportLine(const TRpgImportItem& AItem);
// Items whose recognition is without problem.
int32_t RpgImportReadyCount(const std::vector<TRpgImportItem>& AItems);
// "%d file, %d da importare", translated.
std::string RpgImportCountText(const std::vector<TRpgImportItem>& AItems);

// The destination edit's text without leading and trailing blanks and control characters.
std::string RpgImportDestination(const std::string& AText);
// The folder a run writes to: that text made absolute, "." and ".." folded away.
std::string RpgImportRunDestination(const std::string& AText);
// Why a run may not start (translated), or empty: no destination, a destination inside a folder
// to import or equal to the folder of a single file, no output chosen. ADestination as typed.
std::string RpgImportStartProblem(const std::vector<TRpgImportItem>& AItems, const std::string& ADestination,
                                  bool AWriteGodot, bool AWriteQuillmere);
// The status after a run, translated.
std::string RpgImportEndText(int32_t AWritten, int32_t ASkipped, const std::string& ADestination, bool AStopped);

struct TRpgImportRunEvents {
    // After each file, on the worker thread.
    std::function<void(int32_t AIndex, const TRpgImportResult& AResult)> FileDone;
    // Once at the end, on the worker thread. Duplicates count neither as written nor skipped.
    std::function<void(int32_t AWritten, int32_t ASkipped, bool AStopped)> Finished;
    // On the worker thread: a wait for a folder another run holds goes past its moment (with the
    // time the run's limit has left), and that wait is over. Without FolderWait the run waits
    // without a word.
    std::function<void(const std::string& AFolder, std::chrono::milliseconds ALeft)> FolderWait;
    std::function<void()> FolderWaitOver;
};

// One run over its own copy of the items, on a thread of its own.
class TRpgImportRun {
public:
    TRpgImportRun(std::vector<TRpgImportItem> AItems, TRpgImportOptions AOptions, std::string ADestination,
                  TRpgImportRunEvents AEvents);
    // Stops after the file in progress and waits for the thread.
    ~TRpgImportRun();
    TRpgImportRun(const TRpgImportRun&) = delete;
    TRpgImportRun& operator=(const TRpgImportRun&) = delete;

    void Start();
    // Read before each file: the run ends after the file in progress, whose wait for a busy
    // folder ends at once.
    void Stop() { FCancel = true; }
    void Wait();
    bool Finished() const { return FFinished; }
    // The whole run on the calling thread.
    void Execute();

private:
    std::vector<TRpgImportItem> FItems;
    TRpgImportOptions FOptions;
    std::string FDestination;
    TRpgImportRunEvents FEvents;
    std::atomic<bool> FCancel{false};
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};

} // namespace qm
