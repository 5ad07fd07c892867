#pragma once
// Crash-recovery snapshots of one running editor, in a folder shared by every editor of the
// user. Each editor holds its own lock file (locked with flock) for as long as it runs;
// snapshots whose lock nobody holds belong to an editor that died, and are offered as orphans.
// File names begin with the writing session's identifier, so two editors never write the same
// file. Snapshots and sidecars are replaced atomically.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm {

struct TProjectLoadReport;

class TSpriteDocument;

// One snapshot left by a dead session.
struct TRecoveryEntry {
    std::string Id;        // the file name without extension: Session + "_" + key
    std::string Session;   // the session that wrote it
    std::string FileName;  // full path of the snapshot
    std::string OriginalName;
    std::string Title;
    int32_t Order = 0;
    std::chrono::system_clock::time_point SavedAt;
    // The files the document was imported from while it had no project file ("imported" of the
    // sidecar; none in a sidecar that has none, as an earlier release's).
    std::vector<std::string> ImportedFiles;
};

class TRecoveryStore {
public:
    // Makes AFolder (mode 0700 when it is new), a new session identifier and its locked lock
    // file. Raises std::system_error (or std::filesystem::filesystem_error) when any of it fails.
    explicit TRecoveryStore(const std::string& AFolder);
    // Deletes this session's files and its lock; errors are ignored.
    ~TRecoveryStore();
    TRecoveryStore(const TRecoveryStore&) = delete;
    TRecoveryStore& operator=(const TRecoveryStore&) = delete;

    const std::string& Folder() const { return FFolder; }
    // 36 lower-case characters: a random GUID without braces.
    const std::string& Id() const { return FId; }

    // Writes the snapshot of session key AKey, then its sidecar, which keeps AImportedFiles (the
    // files an unsaved document was imported from, which the recovered tab stands for again);
    // file errors propagate.
    void Save(const TSpriteDocument& ADocument, const std::string& AOriginalName, int32_t AKey,
              const std::string& ATitle, int32_t AOrder, const std::vector<std::string>& AImportedFiles = {});
    void Discard(int32_t AKey);
    // Every file of this session, left-over temporary files included.
    void DiscardAll();
    bool HasSnapshot(int32_t AKey) const;

    // The snapshots of dead sessions: sessions by their newest snapshot, latest first (ties
    // by session text); within a session by "order", then by Id. The lock files of dead sessions
    // that have no snapshot left to offer are removed on the way (a killed editor's that had
    // saved none).
    std::vector<TRecoveryEntry> FindOrphans() const;
    // FindOrphans cut into runs of one session.
    std::vector<std::vector<TRecoveryEntry>> FindOrphanGroups() const;
    // The snapshot as a new document; the project reader's errors propagate. AReport receives
    // the export targets that lie outside the original project's folder, as a load of the
    // project would mark them (every target with an output, for a document never saved).
    std::unique_ptr<TSpriteDocument> Load(const TRecoveryEntry& AEntry, TProjectLoadReport* AReport = nullptr) const;
    // Deletes the snapshot and its sidecar, and the session's lock once nothing of it is left.
    void Delete(const TRecoveryEntry& AEntry);
    // Makes the snapshot of AEntry (a dead session's, recovered as ADocument) this session's
    // snapshot of key AKey, so the work is never only in memory: this session's sidecar
    // (AOriginalName, ATitle, AOrder, AImportedFiles, as Save keeps them) is written first, then
    // the snapshot is renamed under this session's name, then the rest of the old entry goes as
    // Delete takes it. A kill at any moment leaves the work offered at the next start. A snapshot
    // that cannot be renamed (another editor took it meanwhile) is saved again from ADocument
    // before the old entry goes. Errors propagate, and then the old entry stays whole.
    void Adopt(const TRecoveryEntry& AEntry, const TSpriteDocument& ADocument, int32_t AKey,
               const std::string& AOriginalName, const std::string& ATitle, int32_t AOrder,
               const std::vector<std::string>& AImportedFiles = {});

    std::string FilePath(const std::string& AName, const std::string& AExtension) const;
    std::string SnapshotStem(int32_t AKey) const;

private:
    void WriteSidecar(const std::string& AStem, const std::string& AOriginalName, const std::string& ATitle,
                      int32_t AOrder, const std::vector<std::string>& AImportedFiles);

    std::string FFolder;
    std::string FId;
    int FLock = -1;
};

// "recovery" in the per-user settings folder: $XDG_CONFIG_HOME/Quillmere, else
// ~/.config/Quillmere.
std::string DefaultRecoveryFolder();

// Local time in ISO 8601 with milliseconds and the offset from UTC ("Z" when it is zero).
std::string FormatSavedAt(std::chrono::system_clock::time_point ATime);
// Accepts that form, also without milliseconds or offset (then local time). False otherwise, and
// for a time the clock cannot hold.
bool ParseSavedAt(const std::string& AText, std::chrono::system_clock::time_point& ATime);

} // namespace qm
