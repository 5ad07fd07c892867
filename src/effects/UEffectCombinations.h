#pragma once
// Effect combinations: the four built into the program and the personal ones kept in
// effect-combinations.json in the per-user settings folder.

#include <string>
#include <string_view>
#include <vector>

#include "effects/UEffectTypes.h"

namespace qm {

std::vector<TEffectCombination> BuiltinEffectCombinations();
// $XDG_CONFIG_HOME/Quillmere/effect-combinations.json (~/.config when the variable is unset).
std::string EffectCombinationsFileName();
// AFileName with its extension replaced by ".bad.json": where a damaged file is moved aside.
std::string BadCombinationsFileName(const std::string& AFileName);
// The personal combinations; a damaged file is moved aside and AWarning tells the user so.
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
