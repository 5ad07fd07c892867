#pragma once
// The settings of one effect run as JSON text: the full form kept on effect layers (with the
// points and the frame range) and the short form kept in combinations and preferences.
// Parameters are written by id, so a text survives changes to an effect's parameter list.

#include <string>
#include <string_view>

#include "effects/UEffectTypes.h"

namespace qm {

// Compact JSON of the normalised settings; AFull adds "points", "perFrame", "selectedFrom"
// and "selectedTo".
std::string EffectSettingsToJson(const TEffect& AEffect, const TEffectSettings& ASettings, bool AFull);
// Never raises: unreadable text gives the defaults, every result is normalised.
TEffectSettings EffectSettingsFromJson(const TEffect& AEffect, std::string_view AText);

} // namespace qm
