#pragma once
// One palette file of the palette library, and the palette it gives when applied.

#include <memory>
#include <string>

#include "model/UText.h"
#include "operations/UPaletteFiles.h"

namespace qm {

class TPalette;

class TPalettePreset {
public:
    // Reads the file; its errors pass to the caller.
    TPalettePreset(const std::string& AFileName, bool AReadOnly);
    ~TPalettePreset();
    TPalettePreset(const TPalettePreset&) = delete;
    TPalettePreset& operator=(const TPalettePreset&) = delete;

    const std::string& FileName() const { return FFileName; }
    // The palette's own name, or the file's name when the file gives none.
    const std::string& Name() const;
    // The name as shown: a built-in preset's in the interface language, a personal one's as the
    // file holds it.
    std::string DisplayName() const;
    // The same, kept so that it follows a change of language.
    TText DisplayText() const;
    const TPalette& Palette() const { return *FPalette; }
    const TPaletteMeta& Meta() const { return FMeta; }
    const std::string& Description() const { return FMeta.Description; }
    const std::string& Source() const { return FMeta.Source; }
    bool IsTemplate() const { return FMeta.Template; }
    // True for the presets shipped with the program.
    bool ReadOnly() const { return FReadOnly; }

    // The palette to apply over ACurrent: a copy of the preset's palette, unlocked; for a
    // template, ACurrent's colours and groups at the preset's depth and limit (with a
    // half-bright copy when the preset asks for one). A built-in preset gives its own names
    // (palette, colours, groups) in the interface language; the file keeps its own.
    std::unique_ptr<TPalette> BuildFor(const TPalette& ACurrent) const;

private:
    std::string FFileName;
    std::unique_ptr<TPalette> FPalette;
    TPaletteMeta FMeta;
    bool FReadOnly;
};

// A colour channel at half its brightness on the grid of ABits per channel.
uint8_t HalfBrightChannel(uint8_t AValue, int32_t ABits);

} // namespace qm
