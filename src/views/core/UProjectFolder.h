#pragma once
// The entries of one project folder as the project panel shows them, the folder's ancestors
// for its breadcrumb, and the small pictures its thumbnails are made of. Reading the files
// behind a thumbnail lives with the file readers (files/UThumbnailLoader.h).

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"

namespace qm {

class TPalette;

enum class TProjectEntryKind { Folder, Project, Image, Aseprite, Palette };

struct TProjectEntry {
    std::string Name;  // with its extension, no folder
    std::string Path;  // the listed folder joined with Name
    TProjectEntryKind Kind = TProjectEntryKind::Folder;
    int64_t Size = 0;  // bytes, -1 when unreadable; 0 for folders
    double Time = 0;   // last write as a day count from 1899-12-30 in local time; 0 for folders

    // One version of one file: Path, the time in general notation and the size, joined by "|".
    // A rewritten file gets a new key, so an old thumbnail is never shown for it.
    std::string Key() const;
    friend bool operator==(const TProjectEntry&, const TProjectEntry&) = default;
};

// The kind of a file by its extension (any letter case); false for files the panel never lists.
bool EntryKindFromFile(const std::string& AFileName, TProjectEntryKind& AKind);

// The sub-folders of AFolder, then its files of a known kind, each group sorted by name. Names
// beginning with "." are left out, as are hidden folders, entries that are neither folders nor
// regular files (pipes, sockets, devices: reading one could block the thumbnail reader) and
// symbolic links whose target lies outside AFolder or does not exist. An empty or missing
// folder, and any failure while reading it, give an empty list.
std::vector<TProjectEntry> ListProjectFolder(const std::string& AFolder);

// Whether APath lies below AFolder, both full paths without links (the folder itself is not
// inside itself).
bool IsPathInsideFolder(const std::string& APath, const std::string& AFolder);

// Names compared with a..z taken as A..Z (no locale rules), equal ones by exact bytes.
bool ProjectNameLess(const std::string& A, const std::string& B);

// The folder and all its ancestors, the root first and AFolder (without a trailing "/") last.
std::vector<std::string> FolderChain(const std::string& AFolder);
// The breadcrumb's label of one link of the chain: its last name, or the whole text for a root.
std::string FolderChainLabel(const std::string& APath);

// The picture fitted in AMaxSize x AMaxSize: shrunk by nearest neighbour when larger, otherwise
// enlarged by the largest whole factor that still fits (a factor of 1 gives the source back
// without a copy). An empty source gives 1 x 1 transparent.
TRgbaImage FitThumbnail(TRgbaImage ASource, int32_t AMaxSize);
// The palette's colours as opaque 4 x 4 squares, 8 to a row, on a picture 32 wide.
TRgbaImage PaletteSwatchImage(const TPalette& APalette);

} // namespace qm
