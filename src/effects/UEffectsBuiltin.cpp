/*
 * Fills the effect registry by calling each family's registration function in turn, light first
 * and action last.
 */
#include "effects/UEffectsBuiltin.h"

namespace qm {

void RegisterBuiltinEffects()
{
    RegisterLightEffects();
    RegisterParticleEffects();
    RegisterTransformEffects();
    RegisterHoleEffects();
    RegisterWaterEffects();
    RegisterSurfaceEffects();
    RegisterBackdropEffects();
    RegisterMotionEffects();
    RegisterUiEffects();
    RegisterActionEffects();
}

} // namespace qm
