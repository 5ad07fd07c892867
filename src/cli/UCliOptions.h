#pragma once
// The console program's command line: one options record parsed from the arguments, the
// checks that refuse wrong combinations before any file is touched, and the usage text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm {

// A wrong command line; the message is translated. Not an ESpriteError: the dispatch prints it
// with the usage text or after a file name, never as a failed job.
class ECliUsage : public std::runtime_error {
public:
    explicit ECliUsage(const std::string& AMessage) : std::runtime_error(AMessage) {}
};

struct TCliOptions {
    std::string Command;
    std::vector<std::string> Files;
    std::vector<std::string> Targets;  // pieces of every --target, empty pieces kept
    std::string OutDir;
    int32_t Scale = 0;  // 1..64, 0 when absent
    std::string Format;
    std::string TagName;
    std::string Variant;
    bool Recursive = false;
    bool NoGodot = false;
    bool NoQuillmere = false;
    bool Scene = false;
    bool KeepDuplicates = false;
    bool Overwrite = false;  // replace existing files an output did not write
    std::string RpgType;
    std::string Size;
    std::vector<std::string> ScriptDirs;    // absolute paths
    std::vector<std::string> ScriptParams;  // "name=value" texts
    std::string Factor;
    std::string Cell;
    std::string Tile;
    std::string Method;
};

// Raises ECliUsage at the first wrong argument or combination.
TCliOptions ParseCliOptions(const std::vector<std::string>& AArguments);

// The usage text, lines joined with "\n" (no line end after the last line).
std::string UsageText();

// A whole decimal number (optional sign, digits only), false for anything else or overflow.
bool TryParseWholeNumber(const std::string& AText, int64_t& AValue);

} // namespace qm
