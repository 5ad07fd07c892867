#pragma once
// File helpers of the exporters: path pieces, the atomic replacement of one file, and the
// two ways every exporter writes (RGBA PNG, UTF-8 text).
//
// Paths are UTF-8 texts, compared and handled exactly (case-sensitive). Failures of the
// operating system raise ESpriteError carrying the path and the system's own text.

#include <string>
#include <string_view>

namespace qm {

struct TRgbaImage;

// The folder part of a path ("" when the path names a bare file).
std::string PathFolder(const std::string& APath);
// The last component of a path.
std::string PathFileName(const std::string& APath);
// The file name without its extension ("hero" for "out/hero.png").
std::string PathBaseName(const std::string& APath);
// The path without its extension, folder kept ("out/hero" for "out/hero.png").
std::string PathWithoutExtension(const std::string& APath);
// AExtension with its dot (".json"); a path without extension gets it appended.
std::string ChangePathExtension(const std::string& APath, const std::string& AExtension);
// The extension with its dot, "" when none.
std::string PathExtension(const std::string& APath);
// AFolder + "/" + AName; AName alone when AFolder is empty.
std::string JoinPath(const std::string& AFolder, const std::string& AName);

// Replaces the file at APath with ABytes: writes APath + ".tmp" (never through a symbolic
// link), flushes it to disk, renames it over the target and flushes the folder. A failure
// leaves the old file whole and removes the ".tmp" file. A target that is a folder is
// refused.
void WriteFileAtomic(const std::string& APath, std::string_view ABytes);

// The text as UTF-8 without byte-order mark, creating or replacing the file.
void WriteUtf8Text(const std::string& APath, std::string_view AText);

// The image as an 8-bit RGBA PNG, creating or replacing the file; an empty image is written
// as one transparent pixel.
void SaveRgbaPng(const TRgbaImage& AImage, const std::string& APath);

// The path's folder joined with its name without extension + "_n.png".
std::string NormalMapFileName(const std::string& APath);

} // namespace qm
