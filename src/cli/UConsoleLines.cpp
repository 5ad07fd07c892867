/*
 * Keeps every line and writes it at once with a flush, so lines appear in the order they were
 * added.
 */
#include "cli/UConsoleLines.h"

#include <iostream>

namespace qm {

TConsoleLines::TConsoleLines(bool AError, std::ostream* AStream)
    : FError(AError), FStream(AStream ? AStream : AError ? &std::cerr : &std::cout)
{
}

void TConsoleLines::Add(const std::string& ALine)
{
    FLines.push_back(ALine);
    *FStream << ALine << '\n';
    FStream->flush();
}

} // namespace qm
