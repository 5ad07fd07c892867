#pragma once
// Effect combinations: the four built into the program and the personal ones kept in
// effect-combinations.json in the per-user settings folder.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "effects/UEffectTypes.h"

namespace qm {

std::vector<TEffectCombination> BuiltinEffectCombinations();
// effect-combinations.json in the settings folder (SettingsFolder: $XDG_CONFIG_HOME/Quillmere, else
// ~/.config/Quillmere).
std::string EffectCombinationsFileName();
// AFileName with its extension replaced by ".bad.json": where a damaged file is moved aside;
// ANumber above 1 gives ".bad-<number>.json", for when earlier copies are there already.
std::string BadCombinationsFileName(const std::string& AFileName, int32_t ANumber = 1);
// The personal combinations. A damaged file (read whole, but no combinations file) is moved
// aside under the first free BadCombinationsFileName, so every earlier copy stays; a file that
// cannot be read at all stays where it is. AWarning tells the user either way.
std::vector<TEffectCombination> LoadEffectCombinations(const std::string& AFileName, std::string& AWarning);
// Replaces the file atomically (a temporary file beside it, synced, renamed over it); raises
// ESpriteError on failure, leaving the old file whole.
void SaveEffectCombinations(const std::string& AFileName, const std::vector<TEffectCombination>& ACombinations);
// The file text (personal combinations only, indented by two spaces) and back; reading raises
// ESpriteError for a text that is not a valid combinations file.
std::string CombinationsToJson(const std::vector<TEffectCombination>& ACombinations);
std::vector<TEffectCombination> CombinationsFromJson(std::string_view AText);
// The translated name of a built-in combination, the name as typed for a personal one.
std::string EffectCombinationCaption(const TEffectCombination& ACombination);

} // namespace qm
