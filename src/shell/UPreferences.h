#pragma once
// The user's preferences, kept in memory and stored as preferences.json in the per-user folder.

#include "model/UCoreTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qm {

enum class TCheckerScheme { Dark, Medium, Light };

class TPreferences {
public:
    int UndoMemoryMB = 64;
    bool ShowPixelGrid = true;
    int PixelGridOpacity = 10;
    bool ShowGrids = true;
    int CheckView = 0;
    int IsoSolidPreview = 1;
    int TerrainOverlay = 1;
    bool ShowIsolated = false;
    bool ShowRulers = false;
    bool ShowGuides = true;
    bool LockGuides = false;
    bool SnapToGuides = true;
    TCheckerScheme Checker = TCheckerScheme::Dark;
    bool AutosaveEnabled = true;
    int AutosaveMinutes = 2;
    std::string Language;
    std::string Theme = "grafite";
    std::string UIFont = "inter";
    std::string MonoFont = "jetbrains-mono";
    bool ReopenSession = false;
    std::vector<std::string> SessionFiles;
    int SessionActive = 0;
    std::string ProjectFolder;
    std::vector<std::string> ProjectFolders;
    bool ProjectPanelVisible = false;
    int ProjectPanelWidth = 240;
    bool ProjectPanelList = false;
    bool WindowMaximized = false;
    TRect WindowBounds{};
    std::vector<std::string> PanelOrder;
    // Set by LoadFromFile when the file could not be read; never stored.
    bool LoadProblem = false;

    TPreferences() { Reset(); }

    void Reset();
    void Assign(const TPreferences& ASource);

    // $XDG_CONFIG_HOME/Quillmere, or ~/.config/Quillmere.
    static std::string DefaultFolder();
    static std::string DefaultFileName();
    // The name with its extension replaced by ".bad.json".
    static std::string BadFileName(const std::string& AFileName);

    std::string ToJson() const;
    bool FromJson(const std::string& AText);
    void LoadFromFile(const std::string& AFileName);
    // Replaces the file atomically; raises TFileWriteError, whose text names the file in the
    // user's language. The settings in memory stay as they are.
    void SaveToFile(const std::string& AFileName) const;

    // The recent files and the recent project folders hold one entry for each file or folder as
    // it resolves (a link and its target, "./x" and "x" are one): an addition takes the place of
    // every other spelling of it, and a removal takes them all.
    std::vector<std::string> RecentFiles() const { return FRecentFiles; }
    void AddRecent(const std::string& AFileName);
    void RemoveRecent(const std::string& AFileName);
    void ClearRecent() { FRecentFiles.clear(); }
    void AddProjectFolder(const std::string& AFolder);

    bool IsPanelCollapsed(const std::string& AId) const;
    void SetPanelCollapsed(const std::string& AId, bool ACollapsed);
    const std::vector<std::string>& CollapsedPanels() const { return FCollapsedPanels; }

    std::map<std::string, uint16_t>& ActionShortcuts() { return FActionShortcuts; }
    std::map<std::string, std::string>& ScriptParams() { return FScriptParams; }
    std::map<std::string, std::string>& EffectParams() { return FEffectParams; }
    // Tool id to an upper-case letter A-Z, or '\0' for no key.
    std::map<std::string, char>& ToolShortcuts() { return FToolShortcuts; }
    const std::map<std::string, uint16_t>& ActionShortcuts() const { return FActionShortcuts; }
    const std::map<std::string, std::string>& ScriptParams() const { return FScriptParams; }
    const std::map<std::string, std::string>& EffectParams() const { return FEffectParams; }
    const std::map<std::string, char>& ToolShortcuts() const { return FToolShortcuts; }

    static constexpr size_t MaxRecentFiles = 10;
    static constexpr size_t MaxProjectFolders = 5;

private:
    std::map<std::string, uint16_t> FActionShortcuts;
    std::map<std::string, std::string> FScriptParams;
    std::map<std::string, std::string> FEffectParams;
    std::map<std::string, char> FToolShortcuts;
    std::vector<std::string> FRecentFiles;
    std::vector<std::string> FCollapsedPanels;
};

} // namespace qm
