#pragma once
// The ordered catalogue of the tools of one editor window: toolbox group, icon, shortcut letter
// and flyout of every tool, in registration order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/UToolTypes.h"

namespace qm {

class TToolContext;

struct TToolEntry {
    std::shared_ptr<ITool> Tool;
    int32_t Group = 0;
    std::string IconName;
    char16_t Shortcut = 0;         // current letter; 0 = none
    char16_t DefaultShortcut = 0;  // the letter given at registration
    std::string Flyout;            // empty, or the flyout group sharing one toolbox button
};

class TToolRegistry {
public:
    // A registry without tools, for callers that register their own.
    static std::unique_ptr<TToolRegistry> CreateEmpty();
    // Every pixel tool, created on AContext, in toolbox order.
    static std::unique_ptr<TToolRegistry> Create(TToolContext& AContext);

    // Shortcut and DefaultShortcut both take AShortcut as given (no upper-casing).
    void Register(std::shared_ptr<ITool> ATool, int32_t AGroup, const std::string& AIconName, char16_t AShortcut,
                  const std::string& AFlyout);

    int32_t GetCount() const { return static_cast<int32_t>(FEntries.size()); }
    int32_t Count() const { return GetCount(); }
    // Throws std::out_of_range for an index outside 0..Count - 1.
    TToolEntry GetEntry(int32_t AIndex) const;
    // First index whose tool identifier equals AId exactly; -1 when none.
    int32_t IndexOf(const std::string& AId) const;
    std::shared_ptr<ITool> Find(const std::string& AId) const;
    // A lower-case a..z is stored upper-case; anything else (0 removes the shortcut) as given.
    void SetShortcut(int32_t AIndex, char16_t AKey);
    void ResetShortcuts();
    // The first tool, in registration order, whose shortcut is AKey (a..z compared upper-case);
    // null for the character 0 or when none matches.
    std::shared_ptr<ITool> FindByShortcut(char16_t AKey) const;

private:
    const TToolEntry& CheckedEntry(int32_t AIndex) const;

    std::vector<TToolEntry> FEntries;
};

} // namespace qm
