/*
 * Decides singular or plural wording for counts in the current interface language.
 */
#include "model/UPlural.h"

namespace qm {

bool IsSingularCount(int64_t ACount) { return ACount == 1 || (ACount == 0 && CurrentLanguage() == "fr"); }

} // namespace qm
