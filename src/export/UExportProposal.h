#pragma once
// The file name a new export is proposed under: never one whose files another export target of
// the document already writes.

#include <string>

namespace qm {

class TSpriteDocument;
struct TExportTarget;

// The path proposed for an export of ATarget's kind and settings at APath: APath, or, where a
// file it would write is one that another target of the document writes (any target but the one
// of its kind and path, which the export would update), the first of "<name>-2", "<name>-3" …
// beside it whose files no other target writes. "" for an empty path.
std::string DistinctExportPath(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& APath);

} // namespace qm
