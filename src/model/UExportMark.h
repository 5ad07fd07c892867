#pragma once
// The word that opens the mark an export puts into the files it writes (export/UExportMarks.h),
// here so that the readers of the formats below the exporters can tell such a mark from the
// user's own text.

#include <string_view>

namespace qm {

inline constexpr std::string_view kExportMarkWord = "Quillmere";

// Whether the text is an export's mark ("Quillmere " and its fields).
inline bool IsExportMarkText(std::string_view AText)
{
    return AText.size() > kExportMarkWord.size() && AText.starts_with(kExportMarkWord) &&
           AText[kExportMarkWord.size()] == ' ';
}

} // namespace qm
