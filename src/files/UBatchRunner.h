#pragma once
// Batch processing of closed project files: one operation (outline, palette change, canvas
// size, re-export) applied to many files, each backed up into a run folder and listed in the
// run's journal "batch.json" before it is rewritten, so that the last run can be undone file by
// file while the files are as the run left them. Also the worker that runs a list of files on a
// thread of its own, stopping when asked: between two files, or at once in a file's exports.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UExportTargets.h"
#include "files/UFileCommands.h"
#include "operations/UOutline.h"

namespace qm {

class TPalette;
class TSpriteDocument;

enum class TBatchOperation { Outline, ChangePalette, CanvasSize, Reexport };
enum class TBatchPaletteMode { NearestColor, KeepIndices };
// ChangedInTab: an undo's word for a file the run changed in its open tab, whose change stays
// there (unsaved) to be undone in that tab. Stopped: the run's Stop reached the file's exports
// before they were all done, and the project file was not rewritten.
enum class TBatchStatus { Done, Unchanged, SkippedSheet, Failed, OpenModified, Restored, RestoreSkipped, ChangedInTab, Stopped };

struct TBatchOptions {
    TBatchOperation Operation = TBatchOperation::Outline;
    TOutlineOptions Outline = TOutlineOptions::Default();
    TAlphaColor OutlineColor = 0xFF000000u;  // each document uses its nearest entry
    std::string PaletteFile;
    TBatchPaletteMode PaletteMode = TBatchPaletteMode::NearestColor;
    bool LinkPalette = false;  // ".gpl" only
    int32_t Width = 32;
    int32_t Height = 32;
    TCanvasAnchor Anchor = TCanvasAnchor::Center;
    bool ReexportAfter = false;

    static TBatchOptions Default() { return {}; }
};

struct TBatchResult {
    std::string Path;
    TBatchStatus Status = TBatchStatus::Done;
    std::string Detail;  // the error message
    int32_t ExportsDone = 0;
    int32_t ExportsFailed = 0;  // colliding targets included (Detail names them)
    int32_t ExportsHeld = 0;    // outside the project's folder: never run by a batch
    int32_t ExportsKept = 0;    // would replace existing files they did not write: nobody is asked
};

// Runs a document's enabled export targets, leaving out those ATrust holds, and tells how it
// went: the exporters' RunDocumentTargets, handed down by the program, since the exporters
// stand on a floor above this one.
using TBatchExportRun = std::function<TTargetRunReport(TSpriteDocument& ADocument, const TExportTargetTrust& ATrust)>;

// True when the file is open in a tab of the main window.
using TBatchOpenCheck = std::function<bool(const std::string& APath)>;

inline constexpr const char* kBatchJournalName = "batch.json";
// What an undo leaves of a run whose files could not all be put back: the journal elements
// of the files still waiting in their backups. Such a folder is no longer undone, and never
// pruned or cleaned up.
inline constexpr const char* kBatchKeptJournalName = "batch-kept.json";

// ADefaultFolder joined with "Batch".
std::string BatchRootFolder(const std::string& ADefaultFolder);
// Creates the run folder "yyyymmdd-hhnnss" (local time of ATime, now when 0) under the root,
// with "-2", "-3" … appended while the name is taken; missing parents are created.
std::string CreateBatchFolder(const std::string& ARoot, std::time_t ATime = 0);
// Where the run keeps the backup of APath: the path made absolute and normal, with ":"
// removed, doubled backslashes reduced and leading separators dropped, under the run folder.
std::string BatchBackupPath(const std::string& ARunFolder, const std::string& APath);
// "<size>|yyyymmddhhnnsszzz" of the file's last write in local time; raises when the file
// cannot be examined.
std::string BatchFileStamp(const std::string& APath);
// Adds {"path", "backup" (relative to the run folder), "written"} to the run's journal,
// replacing the journal atomically.
void AppendBatchJournal(const std::string& ARunFolder, const std::string& APath, const std::string& ABackupPath);
// Adds {"path"} to the journal's "open" list: a file the run changed in its open tab (through
// the tab's history, unsaved, with no backup), which the undo names without touching it.
void AppendBatchOpenJournal(const std::string& ARunFolder, const std::string& APath);

// The palette of a palette file (".gpl", ".hex", ".png"); linked to the file when ALink is set
// and the file is a ".gpl". Raises for an unreadable or empty palette.
std::unique_ptr<TPalette> LoadBatchPalette(const std::string& AFileName, bool ALink);
// True when the document changed; ASkipped when the operation does not apply to it.
bool ApplyBatchOperation(TSpriteDocument& ADocument, const TBatchOptions& AOptions, const TPalette* APalette,
                         bool& ASkipped);
// Replaces the file atomically with the document (hidden temporary file beside it, then a
// rename over the old file); a failure leaves the old file whole.
void SaveBatchDocument(const TSpriteDocument& ADocument, const std::string& APath);
// Runs the enabled export targets through ARunExport, counting successes, failures and held
// targets in AResult. Raises std::invalid_argument when a target is enabled and ARunExport is
// empty.
void ReexportBatchTargets(TSpriteDocument& ADocument, const TExportTargetTrust& ATrust, TBatchResult& AResult,
                          const TBatchExportRun& ARunExport);
// One closed file; never raises for a failure of the file (status Failed). ARunExport serves
// the re-export; an operation that re-exports fails without it. Targets the file points
// outside its own folder are held: nobody is there to confirm them. AStop is the run's Stop,
// which ARunExport hears too: when it is set once the exports are over and not all went
// through, the file is Stopped (or Done, when its project file was already rewritten).
TBatchResult ProcessBatchFile(const std::string& APath, const TBatchOptions& AOptions, const TPalette* APalette,
                              const std::string& ARunFolder, const TBatchExportRun& ARunExport = {},
                              const std::atomic<bool>* AStop = nullptr);

// The run folders under the root, newest first (names in descending order).
std::vector<std::string> BatchFolders(const std::string& ARoot);
bool HasBatchBackups(const std::string& ARoot);
// Deletes all but the first AKeep run folders, ignoring errors; a folder that holds backups
// without a journal (files an undo could not put back, or a journal that could not be
// written) is never deleted, nor AOwnRun (the run just made, whatever its name says of its age).
void PruneBatchFolders(const std::string& ARoot, int32_t AKeep, const std::string& AOwnRun = {});
// True when the run folder holds a regular file anywhere inside it.
bool RunFolderHoldsFiles(const std::string& ARunFolder);
// Undoes the newest run with a journal, one result per journal element: the closed files it
// rewrote, then the files it changed in an open tab (ChangedInTab: their change is undone in
// that tab). Only what was restored or deliberately skipped is removed; the backups of failed
// restores stay.
std::vector<TBatchResult> UndoLastBatch(const std::string& ARoot, const TBatchOpenCheck& AIsOpen = {});
std::string BatchStatusText(const TBatchResult& AResult);

// Applies the operation to an open document; the caller runs it on the user-interface thread.
// Nothing when the file is no longer open: it then goes through the run as a closed file.
using TBatchOpenApply = std::function<std::optional<TBatchResult>(const std::string& APath, const TBatchOptions& AOptions,
                                                                  const TPalette* APalette)>;

// Progress of a running batch. The callbacks are called on the worker thread; a user
// interface marshals them to its own thread (synchronously where it must).
struct TBatchRunEvents {
    TBatchOpenApply ApplyOpen;                                           // files open in a tab
    TBatchExportRun RunExport;                                           // re-exports of closed files
    std::function<void(int32_t AIndex, const TBatchResult&)> FileDone;  // after each file
    std::function<void(int32_t AChanged, bool AStopped)> Finished;       // once, at the end
    // Wraps the worker's pass over the files, for state of the run's thread that lasts the whole
    // run (the waits for busy export folders: one limit a run; the exporter scripts' stop), with
    // the run's Stop flag, which outlives the pass.
    std::function<void(const std::atomic<bool>& AStop, const std::function<void()>& APass)> WorkerScope;
    // Sets the run's Stop flag for Stop, from the thread that asks (the scripts the run runs read
    // it: a raise arms them at once); a plain store without it.
    std::function<void(std::atomic<bool>& AStop)> RaiseStop;
};

// One run over a list of files on its own thread. Closed files go through ProcessBatchFile;
// open ones (AOpen, asked before the start) through ApplyOpen, unless closed by their turn: all
// the files of a run are backed up in its one run folder. At the end the palette is released, a
// run folder that kept nothing is deleted and the root is pruned to five runs.
class TBatchRun {
public:
    TBatchRun(std::vector<std::string> AFiles, std::vector<bool> AOpen, TBatchOptions AOptions,
              std::unique_ptr<TPalette> APalette, std::string ARoot, std::string ARunFolder, TBatchRunEvents AEvents);
    ~TBatchRun();
    TBatchRun(const TBatchRun&) = delete;
    TBatchRun& operator=(const TBatchRun&) = delete;

    void Start();
    // The run ends after the file in progress; the waits for busy folders and the exporter
    // scripts of that file end at once (WorkerScope), and the file is then not done.
    void Stop();
    bool StopRequested() const { return FCancel; }
    // Waits for the end of the run.
    void Wait();
    bool Finished() const { return FFinished; }

    static constexpr int32_t kKeepRuns = 5;

private:
    void Execute();
    void FinishRun(int32_t AChanged);

    std::vector<std::string> FFiles;
    std::vector<bool> FOpen;
    TBatchOptions FOptions;
    std::unique_ptr<TPalette> FPalette;
    std::string FRoot;
    std::string FRunFolder;
    TBatchRunEvents FEvents;
    std::atomic<bool> FCancel{false};
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};

} // namespace qm
