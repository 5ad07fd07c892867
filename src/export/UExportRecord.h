#pragma once
// The record that export runs keep in a destination folder of the files they wrote there:
// ".quillmere-exports.json", one entry per output of a document with that output's mark text
// (UExportMarks.h, its project file relative to the folder), the project file as runs compare it
// ("document") and each file's path relative to the folder with the SHA-256 of the bytes
// written. A later run, of the console too, which writes no project file, knows the files that carry no mark (a script's files, which stay as
// the script wrote them; a file whose format had no room for one) again while they hold those
// bytes; a file the user put in their place is the user's. The entries also say which files
// each output wrote there, marked or not, so that a run of another output of the document
// knows what they need, whether or not that output is still among the document's targets
// (a one-off export's, another console run's).
//
// The record is outside input. It is read through the folder's own handle without following a
// link, up to a size limit; an entry or a path it cannot vouch for (no mark, an absolute path,
// "." or "..", a link on the way to the file) counts for nothing, and a damaged or foreign
// record counts as empty. It only ever lets a run replace a file that the run writes anyway,
// after every other check (project files and open documents' files are refused before it is
// read). It is replaced atomically (a new file renamed over it, never written through a link)
// under the folder's lock (TExportFolderLock), which a run holds from its look at what it may
// replace until its files are in place and recorded: runs into one folder, of any process,
// keep each other's entries and never see another's files half recorded. Within a run, the entry
// of an output whose files all carry its mark waits for the run's end (RecordWrittenFiles): until
// then, other runs know those files by their marks, as they do after a run that was killed.
//
// Within one run (TExportRunScope) a record is parsed once: a later read that finds the same file
// (device, inode, size, modification and change times) takes the entries already parsed, and the
// record a run writes is known without reading it back. A record replaced by anyone else is
// another file, read again, with the entries the run has not written yet on top. The entries are
// indexed by mark, by file and by project file, so that a question about one output takes up its
// own entries alone, however many the record holds.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/UExportFolderLock.h"
#include "model/UAtomicFile.h"

namespace qm {

inline constexpr const char* kExportRecordName = ".quillmere-exports.json";

// The files of one folder's record that one output wrote: relative path -> SHA-256 (64
// lower-case hexadecimal digits).
using TRecordedFiles = std::map<std::string, std::string>;

class TExportFolderRecord {
public:
    TExportFolderRecord();
    // The record of AFolder; empty when there is none or it cannot be trusted.
    static TExportFolderRecord Read(const std::string& AFolder);

    // The mark texts of the outputs that recorded ARelative (a path relative to the folder) and
    // whose recorded bytes the file there still holds, in the record's order.
    std::vector<std::string> MarksOf(const std::string& ARelative) const;
    bool Empty() const;
    // The project file as runs compare it that an entry keeps beside the mark text AMark (a file's
    // mark, or an entry's); "" when none does.
    std::string RecordedDocument(const std::string& AMark) const;

    struct TOutput {
        std::string Mark;
        TRecordedFiles Files;
        // The project file of the mark as runs compare it (ExportMarkDocument), kept beside a
        // mark spelt from the path the run was given; "" in an entry of the releases that kept
        // none.
        std::string Document;
    };
    // The entries, in the record's order.
    const std::vector<TOutput>& Outputs() const;
    // The entries whose mark InCurrentSpelling spells as AProjectFile is spelt for AFolder (a full
    // path), or whose mark's project file is spelt AOwnDocument, in the record's order: found by
    // the keys of their project files (MarkDocumentKeys), never by reading every entry. None
    // without a project file or an own spelling.
    std::vector<const TOutput*> OutputsOf(const std::string& AProjectFile, const std::string& AFolder,
                                          const std::string& AOwnDocument = {}) const;
    // Whether the file at ARelative still holds the bytes whose digest is ADigest.
    bool Holds(const std::string& ARelative, const std::string& ADigest) const;

    // The entries with their indexes (by mark, by file, by project file), shared with the run's
    // other reads of the same record (TExportRunScope).
    struct TState;

private:
    std::string FFolder;
    std::shared_ptr<const TState> FState;
    // The entries in the record's order once asked for, when some of the state's have left it.
    mutable std::shared_ptr<std::vector<TOutput>> FOutputs;
    // Digests of the files as they are now, read once each.
    mutable std::map<std::string, std::string> FDigests;
};

// The SHA-256 of a regular file's bytes as 64 lower-case hexadecimal digits, the file opened
// without following a link; "" when it cannot be read.
std::string FileDigest(const std::string& APath);

// How the runs of one project file spell it in the marks of one folder (InCurrentSpelling): the
// project file and the folder as the run has them; empty for marks of no project file.
struct TMarkSpelling {
    std::string ProjectFile;
    std::string Folder;
};

// After a run into the folder ALock holds: the output whose mark is AMark (relative to that
// folder) wrote AFiles there. Its entry becomes those files and the files of its earlier entry
// (its mark spelt through any path to the folder, as ASpelling reads it) that still hold their
// recorded bytes (a frame of a longer animation); the entries whose mark is one of AOverruled
// (other outputs whose files the run wrote on the user's word) leave the record, their files
// staying where they are; the other entries stay. The entry keeps the project file as runs
// compare it beside the mark (TOutput::Document). Nothing is recorded for an empty mark or a lock
// not held. Failures are ignored: the files are in place, and the next run merely holds them.
//
// AMarkedAll says that every file of AFiles carries the output's mark, which tells every run
// whose the file is without the record. Within a run (TExportRunScope, ASpelling.Folder given)
// such an output's entry waits for the run's end (FlushRunRecords), so that a run of a thousand
// outputs writes its record once, not once per output: the run's own reads of the record see the
// entry at once, and a run killed before its end leaves files that their marks tell as its own.
// An output with a file that carries no mark is recorded at once, with what waited before it.
void RecordWrittenFiles(const TExportFolderLock& ALock, const std::string& AMark, const TRecordedFiles& AFiles,
                        const std::vector<std::string>& AOverruled = {}, const TMarkSpelling& ASpelling = {},
                        bool AMarkedAll = false);

// Writes the entries that this thread's run left for its end into their folders' records, each
// under the folder's lock and joined with what other runs recorded meanwhile, as one write per
// folder; the run's end does so (AtRunEnd), by an error too. Failures are
// ignored, as RecordWrittenFiles ignores them.
void FlushRunRecords() noexcept;

// How many times this thread has replaced a folder's record, and how many entries the questions
// about records (by mark, by file, by project file, and a run's write of its entry) took up on
// this thread: what a run's record work is, for the checks that it grows with its outputs alone.
uint64_t RecordWrites();
uint64_t RecordEntriesTakenUp();

} // namespace qm
