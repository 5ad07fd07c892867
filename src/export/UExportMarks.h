#pragma once
// The mark by which an export file says who wrote it: this program, the project file of the
// document, and the output (the export kind and the file the target is named for). The runner
// puts it into every file whose format has room for one, so that a later run, in any session,
// on any machine, after a copy or a clone, knows its own files without any record:
//
//   PNG                      a tEXt chunk "QuillmereExport" right after IHDR
//   GIF                      a comment extension right after the global colour table
//   JSON (.json, .ldtk)      the first key of the top-level object, "quillmereExport"
//   Godot (.tres, .tscn)     a "; " comment line after the header line
//   .gdshader                a "// " comment line after the first line
//   Tiled (.tsx, .tmx)       an XML comment line after the XML declaration (and after a
//                            byte order mark, when there is one)
//   BMFont text (.fnt)       a last tag line "quillmere mark=..." (never in an XML or a
//                            binary BMFont)
//   Aseprite (.aseprite)     the sprite's user data: a user-data chunk after the first
//                            frame's palette chunk
//
// Only files the program itself built take a mark: a script's files stay as the script wrote
// them, and the project file's record of what each target wrote, and the record the runs keep
// in their folder (UExportRecord.h), stand for them.
//
// The mark text is "Quillmere <kind> <named file> <shape> <project file> <output>": kind, named
// file and output number (TExportTarget.Output, which tells apart the targets of one kind and
// file name) say which output wrote the file, whatever its settings; the shape is
// ExportWriteShape of the output, which tells whether another output writes a companion they
// share alike; the project file is a path relative to the marked file's folder, both spelt as the
// run was given them, as every release wrote it, so the mark stays the same wherever the folders
// are copied together; a run compares it as the folders really are (ExportMarkDocument,
// InCurrentSpelling), whichever path, through links or not, led to them. The first output leaves out its
// number, so that the releases that began numbering, which read a number from 2 on alone, know
// its files too. The forms ever written, all read:
//   "Quillmere <kind> <named file> <project file>"                     any output
//   "Quillmere <kind> <named file> <shape> <project file>"             the first output, or any
//                                                                      output of the release that
//                                                                      numbered none
//   "Quillmere <kind> <named file> <shape> <project file> <output>"    output 2 and on (one
//                                                                      release wrote 1 too)
// So a mark with a shape and no number names the first output whatever its settings, and
// another output only where that output writes in the same shape: a file the first output
// wrote otherwise is never taken for another output's own.
// A script output's shape ends in its script (".k=" and the script's id): two scripts are two
// outputs, whatever file they are named for. A script output's mark of the releases that named
// no script is judged by the rest of its shape, as those releases judged it.
// Every field is printable ASCII without blanks: a byte that would break one of the formats
// above (a blank, a control or non-ASCII byte, '%', '"', '\', a '-' after a '-') is written as
// "%XX".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/UExportTargets.h"

namespace qm {

// The fields of a mark, as written (escaped).
struct TExportMark {
    std::string Kind;
    std::string Named;
    std::string Shape;  // empty in a mark of the earliest form
    std::string Document;
    int32_t Output = 1;     // 1 for a mark without an output number
    bool Numbered = false;  // whether the mark carries its output number

    bool operator==(const TExportMark&) const = default;
};

// Whether AFound, a mark found on a file or in a folder's record, names the output that this
// release marks with AOutput (kind, named file, output number) of one project file: a mark of
// the earliest form names any output of its kind and named file, one with a shape and no number
// the first output, or another one that writes in the same shape.
bool SameExportOutput(const TExportMark& AFound, const TExportMark& AOutput);
// Whether AFound, a mark with a shape and no output number, is the one that the release that
// numbered no output wrote for ATarget's output as it is now: its kind and named file, and the
// shape as that release gave it (the tag, the sheet's layout and the colours a one-off left
// took no part in it then).
bool MarkBeforeNumberingOf(const TExportMark& AFound, const TExportTarget& ATarget);
// The kind of the output a mark names as the console names it: ExportKindName, or for a script's
// output "script:" and the script's id (in lower case, as the mark keeps it), as --format takes
// it; a script output's mark of the releases that named no script says "script" alone.
std::string ExportMarkOutputKind(const TExportMark& AMark);
// The same for a target: "script:" and its script for a script target.
std::string ExportOutputKindName(const TExportTarget& ATarget);

// The settings of an output that shape its files (scale, frame, indexed colours, normal map,
// palette shader, palette variants and, for the kinds that read them, the tag and the sheet's
// layout, columns, spacing, border, extrusion and trim) as one printable token: two outputs
// with the same token write a file they share alike.
std::string ExportWriteShape(const TExportTarget& ATarget);
// The mark of a file in AFolder (a full path) written by ATarget's output (its kind, the file
// name of its Path, its shape) for the project file AProjectFile (a full path); "" when the
// document has no project file. The project file is spelt from the paths as given (lexically,
// a link on the way kept), as every release wrote it: a release that compares marks by their text
// alone finds it its own through the same path.
std::string ExportMarkText(const std::string& AProjectFile, const TExportTarget& ATarget, const std::string& AFolder);
// The project file as runs compare a mark written for AFolder: its path relative to AFolder, both
// folders as they really are (the links on the way followed), so that every path to one folder
// gives one spelling; "" without a project file.
std::string ExportMarkDocument(const std::string& AProjectFile, const std::string& AFolder);
// The mark of ATarget's output written for AFolder (ExportMarkText) with its project file spelt as
// runs compare it (ExportMarkDocument); none without a project file.
std::optional<TExportMark> ComparedExportMark(const std::string& AProjectFile, const TExportTarget& ATarget,
                                              const std::string& AFolder);
// AMark, found in AFolder (a file's, or the folder's record), with its project file spelt as
// ExportMarkDocument spells AProjectFile there when it names that file: spelt from the folder's
// path as given (the links on the way kept), from the folder as it really is, or, written through
// another path to the folder, as ARecordedDocument says (what the folder's record keeps beside
// the mark: TExportFolderRecord::RecordedDocument). Any other mark stays as it is.
TExportMark InCurrentSpelling(TExportMark AMark, const std::string& AProjectFile, const std::string& AFolder,
                              const std::string& ARecordedDocument = {});
// What lets a question about one project file find the marks that name it without reading every
// one: the keys of a mark's project file ADocument, found in AFolder (a full path) beside
// ARecordedDocument (what the folder's record keeps beside the mark), and the keys of a project
// file there. InCurrentSpelling spells a mark as ExportMarkDocument spells AProjectFile exactly
// when one key of each is the same; ProjectFileKeys are none without a project file.
std::vector<std::string> MarkDocumentKeys(const std::string& ADocument, const std::string& ARecordedDocument,
                                          const std::string& AFolder);
std::vector<std::string> ProjectFileKeys(const std::string& AProjectFile, const std::string& AFolder);
// The fields of a mark; none for a text that is no mark of this form.
std::optional<TExportMark> ParseExportMark(const std::string& AMark);
// Whether the mark's output is named for a file of AFile's name (its own named file, then).
bool ExportMarkNamesFile(const TExportMark& AMark, const std::string& AFile);

// Whether the file's format, by its extension (letter case ignored), takes a mark.
bool ExportFileTakesMark(const std::string& APath);
// Puts the mark into the file, which the program has just built in that format, where that
// format allows a comment; a file whose content is not as expected (an XML or binary BMFont, a
// JSON text that is no object) is left as it is. Answers whether the mark went in.
bool AddExportMark(const std::string& APath, const std::string& AMark);
// The mark found in an existing file at its place for the format; "" when there is none or the
// file cannot be read.
std::string ReadExportMark(const std::string& APath);

} // namespace qm
