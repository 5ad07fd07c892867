#pragma once
// The counts of a re-export in one text.

#include <cstdint>
#include <string>

namespace qm {

// Both counts of a re-export, each in its number: "3 export aggiornati, 1 non riuscito".
std::string ExportCountsText(int32_t ASucceeded, int32_t AFailed);

} // namespace qm
