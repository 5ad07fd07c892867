#pragma once
// File-dialog filters written as "description|patterns|description|patterns", patterns joined
// by ";", turned into the form the platform's file dialog reads: one "description (patterns)"
// per entry, patterns joined by blanks.

#include <string>
#include <vector>

namespace qm {

// A description that already ends with a parenthesised list loses that list, which the
// patterns replace. An entry without patterns keeps "*".
std::vector<std::string> FileDialogFilters(const std::string& AFilter);

// A kind of file that the program's filters list, as the program names it in its file dialogs.
struct TProgramFileType {
    const char* Extension;  // lower case, without the dot
    const char* Name;       // the Italian source text, for Translate
    // The program's own format, named by the program even where a desktop's type claims the
    // extension; the others are named so only where no type of the desktop claims it.
    bool Own;
};
// One entry for every extension that the program's file filters list.
const std::vector<TProgramFileType>& ProgramFileTypes();

} // namespace qm
