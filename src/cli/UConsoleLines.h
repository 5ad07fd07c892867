#pragma once
// The two line lists that carry all of the console program's output: every line added is kept
// and written at once, with a line end, to standard output or to standard error, so lines
// reach the streams in the order in which they were added.

#include <iosfwd>
#include <string>
#include <vector>

namespace qm {

class TConsoleLines {
public:
    // AError selects standard error; AStream, when given, receives the lines instead (tests).
    explicit TConsoleLines(bool AError, std::ostream* AStream = nullptr);

    // A text with embedded line ends is one entry, written whole.
    void Add(const std::string& ALine);
    const std::vector<std::string>& Lines() const { return FLines; }
    bool IsError() const { return FError; }

private:
    bool FError;
    std::ostream* FStream;
    std::vector<std::string> FLines;
};

} // namespace qm
