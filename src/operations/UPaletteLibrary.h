#pragma once
// The palettes a document can start with or take: the built-in folder shipped with the
// program (read-only) and the user's personal folder, scanned into presets.

#include <memory>
#include <string>
#include <vector>

namespace qm {

class TPalette;
class TPalettePreset;

class TPaletteLibrary {
public:
    TPaletteLibrary();
    ~TPaletteLibrary();
    TPaletteLibrary(const TPaletteLibrary&) = delete;
    TPaletteLibrary& operator=(const TPaletteLibrary&) = delete;

    // Keeps both folders, then Reload.
    void Load(const std::string& APresetFolder, const std::string& APersonalFolder);
    // Scans the built-in folder, then the personal one; a file that does not load adds a line
    // to Errors instead of a preset. Presets from before are freed.
    void Reload();
    // The first preset whose name matches without regard to ASCII letter case; null when none.
    const TPalettePreset* Find(const std::string& AName) const;
    // Writes APalette as a GIMP palette named after it into the personal folder (created when
    // missing), reloads, and returns the path written.
    std::string SavePersonal(const TPalette& APalette, const std::string& ADescription);
    // The file SavePersonal writes for APalette ("" without a personal folder).
    std::string PersonalPath(const TPalette& APalette) const;

    int32_t Count() const { return static_cast<int32_t>(FPresets.size()); }
    // Throws std::out_of_range outside 0..Count - 1.
    const TPalettePreset& Presets(int32_t AIndex) const;
    const std::vector<std::string>& Errors() const { return FErrors; }
    const std::string& PresetFolder() const { return FPresetFolder; }
    const std::string& PersonalFolder() const { return FPersonalFolder; }

private:
    void ScanFolder(const std::string& AFolder, bool AReadOnly);

    std::vector<std::unique_ptr<TPalettePreset>> FPresets;
    std::vector<std::string> FErrors;
    std::string FPresetFolder;
    std::string FPersonalFolder;
};

// The name under which a palette is saved in the personal folder: trimmed, with characters
// that file systems refuse or that would build a path replaced by "_"; "Palette" when empty.
std::string PersonalPaletteFileName(const std::string& APaletteName);

// The built-in palette folder, found by InstalledDataFolder: "palettes" beside the program or
// in the installed share folder. Empty when none exists.
std::string BuiltInPaletteFolder();
// The same search starting from AProgramFolder.
std::string BuiltInPaletteFolderFrom(const std::string& AProgramFolder);

} // namespace qm
