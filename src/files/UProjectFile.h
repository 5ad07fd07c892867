#pragma once
// The editor's own document format (".quillmere"): one UTF-8 JSON object, format version 9,
// with cel pixels as compressed Base64 blocks. The writer is the only one of its kind; every
// caller that stores, reads or copies a whole document goes through these functions.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "files/UProjectCodecs.h"

namespace qm {

class TSpriteDocument;

inline constexpr int32_t kProjectFormatVersion = 9;

// What a load noticed without failing: texts to show the user, and the export targets (by
// index in the document's list) whose output lies outside the project file's folder, so the
// editor can ask before running them for the first time. Kept in memory only.
struct TProjectLoadReport {
    std::vector<std::string> Notes;
    std::vector<int32_t> OutsideExportTargets;
};

// The notes of a load as one line for the status bar.
std::string LoadNotesText(const std::vector<std::string>& ANotes);

class TProjectSerializer {
public:
    // Writes the whole file at the stream's position. Paths are stored relative to
    // ABaseFolder, or as they are when it is empty. The cels are compressed in parallel.
    // Leaves the document unchanged; a stream that fails raises std::ios_base::failure.
    static void SaveToStream(const TSpriteDocument& ADocument, std::ostream& AStream, const std::string& ABaseFolder);
    // The bytes SaveToStream writes.
    static std::string SaveToText(const TSpriteDocument& ADocument, const std::string& ABaseFolder);
};

// Reads from the stream's position to its end. ESpriteError (EProjectFormat among them) for a
// file that breaks the format: the format's own messages, or "Il file del progetto non è
// valido: " followed by what the JSON, Base64 or zlib layer reported.
std::unique_ptr<TSpriteDocument> LoadProjectStream(std::istream& AStream, const std::string& ABaseFolder,
                                                   TProjectLoadReport* AReport = nullptr);
std::unique_ptr<TSpriteDocument> LoadProjectText(std::string_view AText, const std::string& ABaseFolder,
                                                 TProjectLoadReport* AReport = nullptr);

// Paths relative to the file's own folder. The text is built in memory first and then
// replaces the file atomically, keeping its permissions: a failure at any point leaves the
// old file whole. A symbolic link at AFileName stays; the file it points to is replaced.
void SaveProjectFile(const TSpriteDocument& ADocument, const std::string& AFileName);
void SaveProjectFile(const TSpriteDocument& ADocument, const std::string& AFileName, const std::string& ABaseFolder);
// Replaces the file at ATarget with a project text (WriteFileAtomic, which names the target in
// its errors and removes what killed writes recorded beside it).
void WriteProjectText(const std::string& ATarget, std::string_view AText);
// File errors propagate as std::system_error.
std::unique_ptr<TSpriteDocument> LoadProjectFile(const std::string& AFileName, TProjectLoadReport* AReport = nullptr);
std::unique_ptr<TSpriteDocument> LoadProjectFile(const std::string& AFileName, const std::string& ABaseFolder,
                                                 TProjectLoadReport* AReport = nullptr);

// Whether the file at APath holds a project, whatever its name: a JSON object (after a byte
// order mark) with the top-level members the reader asks of every project before anything else
// ("format" "quillmere", "version" from 1, a document "kind", a picture's "width" and "height"),
// in any order, all of them within the first 64 KiB (the writer puts them first, a few hundred
// bytes in); nothing further is read. False for anything else, a file that cannot be read
// included.
bool FileHoldsProject(const std::string& APath);

// A deep copy through the format: new identifiers, references remapped, format version 9.
std::unique_ptr<TSpriteDocument> CloneDocument(const TSpriteDocument& ADocument);
// CloneDocument that also keeps what the format leaves out but the canvas shows: the selection
// and the palette variant shown. Previews render from it, so they show what the canvas shows.
std::unique_ptr<TSpriteDocument> CloneDocumentAsShown(const TSpriteDocument& ADocument);

} // namespace qm
