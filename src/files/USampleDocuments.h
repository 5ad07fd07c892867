#pragma once
// The sample projects shipped with the programs, drawn by code: an animated sprite with layers,
// frames and tags, a tileset with a generated terrain and a filled test map, a bitmap font and a
// nine-slice panel. The build writes them into the samples folder beside the programs.

#include <string>
#include <vector>

namespace qm {

// Writes every sample into AFolder (made when missing) and answers the file names written.
std::vector<std::string> WriteSampleDocuments(const std::string& AFolder);

} // namespace qm
