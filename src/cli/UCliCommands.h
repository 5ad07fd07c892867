#pragma once
// The resize and import-rpgmaker commands of the console program.

#include <string>

namespace qm {

class TConsoleLines;
struct TCliOptions;

// Resizes one project file and saves it (in place or to --out); 0, or 1 when the resize is
// refused. Raises ECliUsage for wrong options; errors of reading and writing pass on.
int RunResizeCommand(const std::string& AFileName, const TCliOptions& AOptions, TConsoleLines& AOutput,
                     TConsoleLines& AErrors);

// "WxH" (the x in either case) as two whole numbers above 0; raises ECliUsage.
void ParseSizeOption(const std::string& AText, int32_t& AWidth, int32_t& AHeight);
// "2", "0.5", "1,5" or "1/2": above 0 and at most 64; raises ECliUsage.
double ParseFactorOption(const std::string& AText);

// Imports the RPG Maker sheets of the listed files and folders; 0 when every sheet was written
// or was a duplicate, 1 otherwise. Raises ECliUsage before anything is written.
int RunImportCommand(const TCliOptions& AOptions, TConsoleLines& AOutput, TConsoleLines& AErrors);

} // namespace qm
