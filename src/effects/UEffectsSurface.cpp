#include "effects/UEffectsBuiltin.h"

namespace qm {

// The family's effects join here, in their registration order.
void RegisterSurfaceEffects() {}

} // namespace qm
