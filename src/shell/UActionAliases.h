#pragma once
// Shortcut overrides stored under former menu paths follow their commands to the current paths.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qm {

struct TActionAlias {
    const char* Old;
    const char* New;
};

const std::vector<TActionAlias>& ActionAliasTable();
bool ContainsPath(const std::vector<std::string>& APaths, const std::string& APath);
// The text after the last "/", or the whole path.
std::string LeafName(const std::string& APath);
// How many groups of the old path begin some group of the new path.
int SharedGroupCount(const std::string& AOld, const std::string& ANew);
// The current path an old path now has, or "".
std::string ResolveActionPath(const std::string& AOld, const std::vector<std::string>& ACurrent);
// Moves the overrides of former paths to their current paths; answers how many moved.
int MigrateActionPaths(std::map<std::string, uint16_t>& AShortcuts, const std::vector<std::string>& ACurrent);

} // namespace qm
