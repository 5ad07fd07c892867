#pragma once
// The transform family (cast shadow, mirror reflection, hit flash, dissolve, shake, bounce) and
// the step that lifts a drawing out of its layer before it is painted back moved.

namespace qm {

class TEffectInput;
class TEffectOutput;

// Marks every shape pixel for removal, so that only what the effect paints back remains.
void RemoveShape(const TEffectInput& AInput, TEffectOutput& AOutput);

} // namespace qm
