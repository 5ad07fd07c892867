/*
 * Holds the editor's preferences and moves them to and from a JSON file. FromJson starts from
 * Reset's defaults and takes each key only when its type and range fit, so a bad field is skipped
 * rather than failing the load; only unparsable text or a non-object root fails. LoadFromFile
 * strips the byte order mark that SaveToFile writes, and moves a file that fails to load to a
 * .bad.json name beside it. File lists pass through PathToStoredText on save and
 * PathFromStoredText on load, and are kept newest first, without repeats and capped.
 */
#include "shell/UPreferences.h"

#include "model/UAtomicFile.h"
#include "model/UHomeFolder.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "model/UStoredPath.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace qm {

namespace fs = std::filesystem;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// File names in their stored form: any name survives the JSON text, whatever its bytes.
std::vector<std::string> StoredPaths(const std::vector<std::string>& APaths)
{
    std::vector<std::string> texts;
    texts.reserve(APaths.size());
    for (const auto& path : APaths) texts.push_back(PathToStoredText(path));
    return texts;
}

size_t CodePointCount(const std::string& AText)
{
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which equals the code
    // point count for well-formed UTF-8. For "è", which is two bytes, the count is 1.
    return static_cast<size_t>(std::count_if(AText.begin(), AText.end(),
                                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// An integral JSON number, clamped into ALow..AHigh.
bool ReadInt(const json& AObject, const char* AKey, int64_t ALow, int64_t AHigh, int64_t& AValue)
{
    const auto it = AObject.find(AKey);
    if (it == AObject.end()) return false;
    double value = 0;
    if (it->is_number_integer()) {
        value = static_cast<double>(it->get<int64_t>());
        // An unsigned value above INT64_MAX is turned into 1e300, so it clamps to AHigh.
        if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) value = 1e300;
    } else if (it->is_number_float()) {
        value = it->get<double>();
        // A float is accepted only when it is finite and whole: 12.0 reads as 12, while 12.5 is
        // refused.
        if (!std::isfinite(value) || value != std::floor(value)) return false;
    } else {
        return false;
    }
    // Example: with the range 8..4096, 2 becomes 8 and 10000 becomes 4096.
    AValue = value < static_cast<double>(ALow) ? ALow : value > static_cast<double>(AHigh) ? AHigh : static_cast<int64_t>(value);
    return true;
}

void ReadClamped(const json& AObject, const char* AKey, int ALow, int AHigh, int& AField)
{
    int64_t value = 0;
    // On refusal the field keeps its value, which in FromJson is Reset's default.
    if (ReadInt(AObject, AKey, ALow, AHigh, value)) AField = static_cast<int>(value);
}

void ReadBool(const json& AObject, const char* AKey, bool& AField)
{
    const auto it = AObject.find(AKey);
    if (it != AObject.end() && it->is_boolean()) AField = it->get<bool>();
}

// The integer given exactly, with no clamping (window geometry is refused, not clamped).
bool ReadExactInt(const json& AObject, const char* AKey, int64_t ALow, int64_t AHigh, int64_t& AValue)
{
    int64_t value = 0;
    // The wide clamp only keeps a huge value inside int64_t. Such a value then fails the real
    // range check below instead of being clamped into it.
    if (!ReadInt(AObject, AKey, INT64_MIN / 2, INT64_MAX / 2, value)) return false;
    if (value < ALow || value > AHigh) return false;
    AValue = value;
    return true;
}

// A value "taken as text": strings as they are, numbers in their JSON form.
bool ValueAsText(const json& AValue, std::string& AText)
{
    if (AValue.is_string()) AText = AValue.get<std::string>();
    else if (AValue.is_number()) AText = AValue.dump();
    else return false;
    return true;
}

// Removes every entry of AList that leads to the file or folder AName leads to, however either
// is spelt (a link and its target, "./x" and "x").
void EraseFileName(std::vector<std::string>& AList, const std::string& AName)
{
    AList.erase(std::remove_if(AList.begin(), AList.end(),
                               [&](const std::string& AEntry) { return AEntry == AName || SameFolder(AEntry, AName); }),
                AList.end());
}

// Appends AName unless an entry of AList already leads where it does (the list is newest first:
// the first spelling read stays).
void AppendFileNameOnce(std::vector<std::string>& AList, const std::string& AName)
{
    if (std::none_of(AList.begin(), AList.end(),
                     [&](const std::string& AEntry) { return AEntry == AName || SameFolder(AEntry, AName); }))
        AList.push_back(AName);
}

} // namespace

void TPreferences::Reset()
{
    UndoMemoryMB = 64;
    ShowPixelGrid = true;
    PixelGridOpacity = 10;
    ShowGrids = true;
    CheckView = 0;
    IsoSolidPreview = 1;
    TerrainOverlay = 1;
    ShowIsolated = false;
    ShowRulers = false;
    ShowGuides = true;
    LockGuides = false;
    SnapToGuides = true;
    Checker = TCheckerScheme::Dark;
    AutosaveEnabled = true;
    AutosaveMinutes = 2;
    Language.clear();
    Theme = "grafite";
    UIFont = "inter";
    MonoFont = "jetbrains-mono";
    ReopenSession = false;
    SessionFiles.clear();
    SessionActive = 0;
    ProjectFolder.clear();
    ProjectFolders.clear();
    ProjectPanelVisible = false;
    ProjectPanelWidth = 240;
    ProjectPanelList = false;
    WindowMaximized = false;
    WindowBounds = TRect{};
    PanelOrder.clear();
    FActionShortcuts.clear();
    FScriptParams.clear();
    FEffectParams.clear();
    FToolShortcuts.clear();
    FRecentFiles.clear();
    FCollapsedPanels.clear();
}

void TPreferences::Assign(const TPreferences& ASource)
{
    // LoadProblem describes this object's own load and is kept across the copy, so assigning
    // edited settings neither sets nor clears it.
    const bool problem = LoadProblem;
    *this = ASource;
    LoadProblem = problem;
}

std::string TPreferences::DefaultFolder() { return SettingsFolder(); }

std::string TPreferences::DefaultFileName()
{
    return (fs::path(DefaultFolder()) / "preferences.json").string();
}

std::string TPreferences::BadFileName(const std::string& AFileName)
{
    fs::path path(AFileName);
    // preferences.json becomes preferences.bad.json, since only the last extension is replaced.
    path.replace_extension(".bad.json");
    return path.string();
}

std::string TPreferences::ToJson() const
{
    ojson root = ojson::object();
    root["version"] = 1;
    root["undoMemoryMB"] = UndoMemoryMB;
    root["showPixelGrid"] = ShowPixelGrid;
    root["pixelGridOpacity"] = PixelGridOpacity;
    root["showGrids"] = ShowGrids;
    root["checkView"] = CheckView;
    root["isoSolidPreview"] = IsoSolidPreview;
    root["terrainOverlay"] = TerrainOverlay;
    root["showIsolated"] = ShowIsolated;
    root["showRulers"] = ShowRulers;
    root["showGuides"] = ShowGuides;
    root["lockGuides"] = LockGuides;
    root["snapToGuides"] = SnapToGuides;
    // The scheme is stored as its enum number and read back clamped to 0..2.
    root["checker"] = static_cast<int>(Checker);
    root["autosave"] = AutosaveEnabled;
    root["autosaveMinutes"] = AutosaveMinutes;
    root["language"] = Language;
    root["theme"] = Theme;
    root["uiFont"] = UIFont;
    root["monoFont"] = MonoFont;
    root["reopenSession"] = ReopenSession;
    root["sessionFiles"] = StoredPaths(SessionFiles);
    root["sessionActive"] = SessionActive;
    root["projectFolder"] = PathToStoredText(ProjectFolder);
    root["projectFolders"] = StoredPaths(ProjectFolders);
    root["projectPanelVisible"] = ProjectPanelVisible;
    root["projectPanelWidth"] = ProjectPanelWidth;
    root["projectPanelList"] = ProjectPanelList;
    // The window block is written only when the bounds are known. When it is absent, FromJson
    // leaves the bounds empty and maximized false.
    if (!WindowBounds.IsEmpty()) {
        ojson window = ojson::object();
        window["state"] = WindowMaximized ? "maximized" : "normal";
        window["left"] = WindowBounds.Left;
        window["top"] = WindowBounds.Top;
        window["width"] = WindowBounds.Width();
        window["height"] = WindowBounds.Height();
        root["window"] = window;
    }
    if (!PanelOrder.empty()) root["panelOrder"] = PanelOrder;
    root["recentFiles"] = StoredPaths(FRecentFiles);
    root["collapsedPanels"] = FCollapsedPanels;
    ojson actions = ojson::object();
    for (const auto& [id, code] : FActionShortcuts) actions[id] = code;
    root["actionShortcuts"] = actions;
    if (!FScriptParams.empty()) root["scriptParams"] = FScriptParams;
    if (!FEffectParams.empty()) root["effectParams"] = FEffectParams;
    ojson tools = ojson::object();
    // A tool with no key ('\0') is written as an empty string, which FromJson reads back as '\0'.
    for (const auto& [id, key] : FToolShortcuts) tools[id] = key == '\0' ? std::string() : std::string(1, key);
    root["toolShortcuts"] = tools;
    // Other texts (ids, parameters) that are not UTF-8 are written with replacement characters
    // rather than failing the whole save.
    return root.dump(2, ' ', false, ojson::error_handler_t::replace);
}

bool TPreferences::FromJson(const std::string& AText)
{
    // Resets first, so every key that is missing or refused keeps its default.
    Reset();
    const json root = json::parse(AText, nullptr, false);
    // parse is called without exceptions, so a syntax error yields a discarded value instead of
    // throwing.
    if (root.is_discarded() || !root.is_object()) return false;

    ReadClamped(root, "undoMemoryMB", 8, 4096, UndoMemoryMB);
    ReadClamped(root, "pixelGridOpacity", 0, 100, PixelGridOpacity);
    ReadClamped(root, "checkView", 0, 6, CheckView);
    ReadClamped(root, "isoSolidPreview", 0, 2, IsoSolidPreview);
    ReadClamped(root, "terrainOverlay", 0, 2, TerrainOverlay);
    int checker = static_cast<int>(Checker);
    ReadClamped(root, "checker", 0, 2, checker);
    // The clamp to 0..2 happens before the cast, so a stored 7 becomes scheme 2.
    Checker = static_cast<TCheckerScheme>(checker);
    ReadClamped(root, "autosaveMinutes", 1, 60, AutosaveMinutes);
    ReadClamped(root, "projectPanelWidth", 160, 800, ProjectPanelWidth);

    ReadBool(root, "showPixelGrid", ShowPixelGrid);
    ReadBool(root, "showGrids", ShowGrids);
    ReadBool(root, "showIsolated", ShowIsolated);
    ReadBool(root, "showRulers", ShowRulers);
    ReadBool(root, "showGuides", ShowGuides);
    ReadBool(root, "lockGuides", LockGuides);
    ReadBool(root, "snapToGuides", SnapToGuides);
    ReadBool(root, "autosave", AutosaveEnabled);
    ReadBool(root, "reopenSession", ReopenSession);
    ReadBool(root, "projectPanelVisible", ProjectPanelVisible);
    ReadBool(root, "projectPanelList", ProjectPanelList);

    // A language is taken only when IsSupportedLanguage accepts it; otherwise Language stays
    // empty, which means the system language.
    if (const auto it = root.find("language"); it != root.end() && it->is_string() && IsSupportedLanguage(it->get<std::string>()))
        Language = it->get<std::string>();
    for (auto [key, field] : {std::pair<const char*, std::string*>{"theme", &Theme}, {"uiFont", &UIFont}, {"monoFont", &MonoFont}}) {
        const auto it = root.find(key);
        if (it == root.end() || !it->is_string()) continue;
        const std::string value = it->get<std::string>();
        // Theme and font names must be non-empty and at most 32 code points; otherwise the default
        // stays.
        if (!value.empty() && CodePointCount(value) <= 32) *field = value;
    }

    // Calls AAccept on each string element in order, skipping elements of other types, and stops
    // as soon as AAccept returns false. The list readers use this to stop at their cap.
    const auto strings = [&root](const char* AKey, auto&& AAccept) {
        const auto it = root.find(AKey);
        if (it == root.end() || !it->is_array()) return;
        for (const auto& element : *it)
            if (element.is_string() && !AAccept(element.get<std::string>())) break;
    };
    // Session files must be read before sessionActive, whose range depends on how many there are.
    strings("sessionFiles", [this](const std::string& s) { SessionFiles.push_back(PathFromStoredText(s)); return true; });
    {
        int64_t active = 0;
        // With no session files last is 0, so the active index clamps to 0. With 3 files, a stored
        // 9 becomes 2.
        const int64_t last = std::max<int64_t>(0, static_cast<int64_t>(SessionFiles.size()) - 1);
        if (ReadInt(root, "sessionActive", 0, last, active)) SessionActive = static_cast<int>(active);
    }
    if (const auto it = root.find("projectFolder"); it != root.end() && it->is_string()) ProjectFolder = PathFromStoredText(it->get<std::string>());
    strings("projectFolders", [this](const std::string& s) {
        if (!s.empty()) AppendFileNameOnce(ProjectFolders, PathFromStoredText(s));
        // Returning false once the cap is reached stops the reading, so the first
        // MaxProjectFolders distinct folders in file order are kept.
        return ProjectFolders.size() < MaxProjectFolders;
    });

    if (const auto it = root.find("window"); it != root.end() && it->is_object()) {
        const json& window = *it;
        const auto state = window.find("state");
        // The maximized state is kept only with valid bounds; the else branch below clears it.
        WindowMaximized = state != window.end() && state->is_string() && state->get<std::string>() == "maximized";
        int64_t width = 0, height = 0, left = 0, top = 0;
        // All four values must be whole and in range, or none is used. A width of 100, for
        // instance, leaves WindowBounds empty.
        if (ReadExactInt(window, "width", 200, 32768, width) && ReadExactInt(window, "height", 150, 32768, height) &&
            ReadExactInt(window, "left", -65536, 65536, left) && ReadExactInt(window, "top", -65536, 65536, top)) {
            WindowBounds = TRect::FromSize(static_cast<int32_t>(left), static_cast<int32_t>(top),
                                           static_cast<int32_t>(width), static_cast<int32_t>(height));
        } else {
            WindowMaximized = false;
        }
    }

    // Empty ids are dropped, and repeated ids are kept as read.
    strings("panelOrder", [this](const std::string& s) { if (!s.empty()) PanelOrder.push_back(s); return true; });
    strings("recentFiles", [this](const std::string& s) {
        if (!s.empty()) AppendFileNameOnce(FRecentFiles, PathFromStoredText(s));
        return FRecentFiles.size() < MaxRecentFiles;
    });
    // Each collapsed panel id is kept once, in file order.
    strings("collapsedPanels", [this](const std::string& s) {
        if (std::find(FCollapsedPanels.begin(), FCollapsedPanels.end(), s) == FCollapsedPanels.end())
            FCollapsedPanels.push_back(s);
        return true;
    });

    if (const auto it = root.find("actionShortcuts"); it != root.end() && it->is_object()) {
        for (const auto& [id, value] : it->items()) {
            std::string text;
            if (!ValueAsText(value, text) || text.empty()) continue;
            unsigned code = 0;
            // The whole text must be a decimal number in 0..65535. "123" and 123 pass, while
            // "12a", "-5", "70000" and 12.5 (which dumps as "12.5") are refused.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
            if (error == std::errc() && end == text.data() + text.size() && code <= 65535)
                FActionShortcuts[id] = static_cast<uint16_t>(code);
        }
    }
    for (auto [key, map] : {std::pair<const char*, std::map<std::string, std::string>*>{"scriptParams", &FScriptParams},
                            {"effectParams", &FEffectParams}}) {
        const auto it = root.find(key);
        if (it == root.end() || !it->is_object()) continue;
        for (const auto& [id, value] : it->items())
            if (value.is_string()) (*map)[id] = value.get<std::string>();
    }
    if (const auto it = root.find("toolShortcuts"); it != root.end() && it->is_object()) {
        for (const auto& [id, value] : it->items()) {
            std::string text;
            if (!ValueAsText(value, text)) continue;
            // An empty text records a tool with no key, which is different from a tool absent from
            // the map.
            if (text.empty()) {
                FToolShortcuts[id] = '\0';
            } else if (text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0]))) {
                // A single letter is stored in upper case, so "b" becomes 'B'. Digits and longer
                // texts are ignored.
                FToolShortcuts[id] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
            }
        }
    }
    return true;
}

void TPreferences::LoadFromFile(const std::string& AFileName)
{
    Reset();
    LoadProblem = false;
    std::error_code error;
    // A missing file is not a problem: the defaults stand and LoadProblem stays false.
    if (!fs::exists(AFileName, error)) return;
    bool ok = false;
    try {
        std::string text = ReadWholeFile(AFileName);
        // Drops the UTF-8 byte order mark that SaveToFile writes at the start.
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        ok = FromJson(text);
    } catch (...) {
        ok = false;
    }
    if (ok) return;
    // Resets again, so a failed load leaves only the defaults.
    Reset();
    LoadProblem = true;
    const std::string bad = BadFileName(AFileName);
    // Any older bad copy is removed first, then the file is moved aside so the next start does not
    // meet it again. Failures of both steps go into the error code and are ignored.
    fs::remove(bad, error);
    fs::rename(AFileName, bad, error);
}

void TPreferences::SaveToFile(const std::string& AFileName) const
{
    const fs::path path(AFileName);
    std::error_code error;
    // create_directories returns false both when the folder already exists and when it fails, so
    // only a set error code means failure.
    if (path.has_parent_path() && !fs::create_directories(path.parent_path(), error) && error)
        throw TFileWriteError(error, FileWriteErrorText(path, error.value()));
    // LoadFromFile strips the byte order mark written here.
    WriteFileAtomic(path, "\xEF\xBB\xBF" + ToJson());
}

void TPreferences::AddRecent(const std::string& AFileName)
{
    if (AFileName.empty()) return;
    // Any earlier spelling of the same file is removed, so reopening moves the file to the front:
    // adding a to [b, a] gives [a, b].
    EraseFileName(FRecentFiles, AFileName);
    FRecentFiles.insert(FRecentFiles.begin(), AFileName);
    // The oldest entries past MaxRecentFiles fall off the end.
    if (FRecentFiles.size() > MaxRecentFiles) FRecentFiles.resize(MaxRecentFiles);
}

void TPreferences::RemoveRecent(const std::string& AFileName)
{
    EraseFileName(FRecentFiles, AFileName);
}

void TPreferences::AddProjectFolder(const std::string& AFolder)
{
    if (AFolder.empty()) return;
    // Works like AddRecent: the folder moves to the front, appears once, and the list is capped at
    // MaxProjectFolders.
    EraseFileName(ProjectFolders, AFolder);
    ProjectFolders.insert(ProjectFolders.begin(), AFolder);
    if (ProjectFolders.size() > MaxProjectFolders) ProjectFolders.resize(MaxProjectFolders);
}

bool TPreferences::IsPanelCollapsed(const std::string& AId) const
{
    return std::find(FCollapsedPanels.begin(), FCollapsedPanels.end(), AId) != FCollapsedPanels.end();
}

void TPreferences::SetPanelCollapsed(const std::string& AId, bool ACollapsed)
{
    const auto it = std::find(FCollapsedPanels.begin(), FCollapsedPanels.end(), AId);
    // Both directions are idempotent: collapsing twice adds one entry, and expanding an absent id
    // does nothing.
    if (ACollapsed && it == FCollapsedPanels.end()) FCollapsedPanels.push_back(AId);
    else if (!ACollapsed && it != FCollapsedPanels.end()) FCollapsedPanels.erase(it);
}

} // namespace qm
