// The preferences file (preferences.json, with the shortcut overrides it keeps) on arbitrary
// bytes: it either reads or is refused; what it reads writes out and reads back to the very
// same text, stays within the stored limits, and its shortcut overrides follow the menu's
// former paths without harm.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/UActionAliases.h"
#include "shell/UPreferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const std::string text(reinterpret_cast<const char*>(AData), ASize);
    qm::TPreferences preferences;
    if (!preferences.FromJson(text)) return 0;
    if (preferences.RecentFiles().size() > qm::TPreferences::MaxRecentFiles) __builtin_trap();
    if (preferences.ProjectFolders.size() > qm::TPreferences::MaxProjectFolders) __builtin_trap();
    const std::string first = preferences.ToJson();
    qm::TPreferences again;
    if (!again.FromJson(first) || again.ToJson() != first) __builtin_trap();

    static const std::vector<std::string> current = [] {
        std::vector<std::string> paths;
        for (const qm::TActionAlias& alias : qm::ActionAliasTable()) paths.push_back(alias.New);
        return paths;
    }();
    const size_t before = preferences.ActionShortcuts().size();
    qm::MigrateActionPaths(preferences.ActionShortcuts(), current);
    if (preferences.ActionShortcuts().size() > before) __builtin_trap();
    return 0;
}
