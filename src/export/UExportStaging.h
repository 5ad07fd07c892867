#pragma once
// The hidden staging folder of one export run: ".quillmere-export-" + a fresh upper-case GUID
// inside the destination folder, created with an exclusive mkdir (mode 0700) and handled
// through its open descriptor, never by following a symbolic link. It is recorded as a write
// in progress (TWriteRecord) before it is made, and the record goes with the folder: a folder a
// killed run left is removed by the next run into that destination (or the next write there)
// because its record names it, never by its name or what it holds. Its files move into the
// destination by rename, each replacing the old file atomically; whatever is left is removed
// when the object goes.

#include <memory>
#include <string>
#include <vector>

#include "export/UExportFiles.h"

namespace qm {

// The first of AFiles (final paths of an export into ADestination) that a move would refuse: a
// folder or a link where the file goes, or a link or a file on the way to it; "" when there is
// none. RefuseUnreplaceableExportFiles raises the move's refusal for it, so that a run refuses
// it before asking anything or writing.
std::string UnreplaceableExportFile(const std::string& ADestination, const std::vector<std::string>& AFiles);
void RefuseUnreplaceableExportFiles(const std::string& ADestination, const std::vector<std::string>& AFiles);

class TWriteRecord;

class TStagingFolder {
public:
    // ADestination must be an existing folder; raises ESpriteError naming it, with the reason
    // in the user's language, when the staging folder cannot be made there. What killed writes
    // recorded in ADestination is removed first (RemoveRecordedLeftovers).
    explicit TStagingFolder(const std::string& ADestination);
    // Removes the staging folder and everything left in it, and whatever a writer made anew
    // under its name after it went; failures are ignored.
    ~TStagingFolder();
    TStagingFolder(const TStagingFolder&) = delete;
    TStagingFolder& operator=(const TStagingFolder&) = delete;

    // The staging folder's full path, for the writers.
    const std::string& Path() const { return FPath; }

    // The staged files, as paths relative to the staging folder (and so to the destination).
    std::vector<std::string> StagedFiles() const;

    // Whether the destination's path still leads to the folder the run holds and the staging
    // folder's path to its own folder: neither was removed, moved or replaced since the run
    // began. CheckInPlace raises ESpriteError naming the destination when not: what the writers
    // staged (or could not) never reaches the place the run reports.
    bool InPlace() const;
    void CheckInPlace() const;

    // Moves every staged file to the same relative place in the destination and returns the
    // final paths. Before the first move every staged entry must be a regular file or a
    // folder, and no final path (nor a folder on the way to it) may be a symbolic link or
    // a folder where a file goes: otherwise ESpriteError and nothing has moved. Each move is
    // one rename over the old file, so a failure half way leaves every final file either
    // old or new.
    std::vector<std::string> MoveIntoDestination();

private:
    friend void DiscardStagingAndHold();

    std::string FDestination;
    std::string FName;
    std::string FPath;
    int FDestinationHandle = -1;
    int FHandle = -1;
    std::unique_ptr<TWriteRecord> FRecord;
};

// AText, a failure's message, with the path of the staging folder AStagingPath put as that of its
// destination ADestination wherever it stands: a file is named where the user would find it, never
// by the hidden folder it was written into first.
std::string ShownAtDestination(const std::string& AText, const std::string& AStagingPath, const std::string& ADestination);

// For a program about to end with runs unfinished: removes every staging folder that is in use,
// with what was written into it, and holds every staging folder from here on: none is made,
// moved into place or removed any more (the calls wait until the program has ended, which the
// caller sees to at once). May be called from any thread.
void DiscardStagingAndHold();

} // namespace qm
