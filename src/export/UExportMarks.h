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
//   Tiled (.tsx, .tmx)       an XML comment line after the XML declaration
//   BMFont text (.fnt)       a last tag line "quillmere mark=..."
//   Aseprite (.aseprite)     the sprite's user data: a user-data chunk after the first
//                            frame's palette chunk
//
// Other files (a script's own formats) carry none; the project file's record of what each
// target wrote stands for them.
//
// The mark text is "Quillmere <kind> <named file> <project file>", the project file as a path
// relative to the marked file's folder, so the mark stays the same wherever the folders are
// copied together. Every field is printable ASCII without blanks: a byte that would break one
// of the formats above (a blank, a control or non-ASCII byte, '%', '"', '\', a '-' after a '-')
// is written as "%XX".

#include <string>

#include "model/UExportTargets.h"

namespace qm {

// The mark of a file in AFolder (a full path) written as ANamedFile's output of kind AKind for
// the project file AProjectFile (a full path); "" when the document has no project file.
std::string ExportMarkText(const std::string& AProjectFile, TExportKind AKind, const std::string& ANamedFile,
                           const std::string& AFolder);
// The project file field of a mark ("" for a text that is no mark).
std::string ExportMarkDocument(const std::string& AMark);

// Whether the file's format, by its extension (letter case ignored), takes a mark.
bool ExportFileTakesMark(const std::string& APath);
// Puts the mark into the file, which the caller has just written in that format; a file whose
// content is not as expected is left as it is.
void AddExportMark(const std::string& APath, const std::string& AMark);
// The mark found in an existing file at its place for the format; "" when there is none or the
// file cannot be read.
std::string ReadExportMark(const std::string& APath);

} // namespace qm
