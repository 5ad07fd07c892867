#pragma once
// Registration of the built-in effects. One explicit call at start-up fills the registry, family
// by family in a fixed order; no effect registers itself from a static initialiser.
//
// Each family module (UEffectsLight.cpp, UEffectsParticles.cpp, ...) defines its Register...
// function, which hands one instance of each of its effect classes to RegisterEffect in the
// family's own order. Effects are stateless and registered once; code that keeps an effect
// across a script synchronisation keeps its id and looks it up again with FindEffect.

namespace qm {

// Light, particles, transform, holes, water, surface, backdrop, motion, colour and signal,
// action. Calling it again changes nothing: an id already registered is refused.
void RegisterBuiltinEffects();

void RegisterLightEffects();
void RegisterParticleEffects();
void RegisterTransformEffects();
void RegisterHoleEffects();
void RegisterWaterEffects();
void RegisterSurfaceEffects();
void RegisterBackdropEffects();
void RegisterMotionEffects();
void RegisterUiEffects();
void RegisterActionEffects();

} // namespace qm
