#pragma once
// The colour table of a document. Pixels hold palette indices: 0 is always transparent and
// index i (1..Count) shows entry i. Every change ends in one change event carrying the index
// map the pixel owner must apply, so the palette never touches pixels itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

struct TPaletteEntry {
    TAlphaColor Color = 0;
    std::string Name;
    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

// A named ramp of palette indices; an index may stand in several groups, even twice in one.
struct TPaletteGroup {
    std::string Name;
    std::vector<uint8_t> Indices;

    static TPaletteGroup Create(std::string AName, std::vector<uint8_t> AIndices)
    {
        return {std::move(AName), std::move(AIndices)};
    }
    friend bool operator==(const TPaletteGroup&, const TPaletteGroup&) = default;
};

// An alternative colouring of the same indices: Colors[i - 1] is the colour of index i.
struct TPaletteVariant {
    std::string Name;
    std::vector<TAlphaColor> Colors;
    friend bool operator==(const TPaletteVariant&, const TPaletteVariant&) = default;
};

// What a linked palette file looked like when last read; Time is in days (date-time double).
struct TPaletteFileStamp {
    bool Exists = false;
    int64_t Size = 0;
    double Time = 0;

    // Stamps of two missing files are always the same; existing ones compare size and a time
    // within one millisecond.
    bool SameAs(const TPaletteFileStamp& AOther) const;
};

class TPalette;

// Fired after the palette is fully updated. When ARemapped is true, the owner of pixels must
// rewrite every pixel p to AMap[p]; otherwise AMap is the identity.
using TPaletteChangeEvent = std::function<void(const TPalette& ASender, const TIndexMap& AMap, bool ARemapped)>;

class TPalette {
public:
    static constexpr int32_t kMaxEntries = 255;
    // ActiveVariant values besides variant indices.
    static constexpr int32_t kBaseColors = -1;
    static constexpr int32_t kIndexView = -2;

    TPalette() = default;
    // A palette is bound to its owner through the change handler; copying would carry the
    // handler along, so copies go through Clone and Assign.
    TPalette(const TPalette&) = delete;
    TPalette& operator=(const TPalette&) = delete;

    static std::unique_ptr<TPalette> Create() { return std::make_unique<TPalette>(); }
    // A copy with the default active variant and no change handler.
    std::unique_ptr<TPalette> Clone() const;
    // Takes entries, groups, variants, link, name, lock, limit and depth; keeps the active
    // variant when still valid. Ignores this palette's own lock and link. Fires.
    void Assign(const TPalette& ASource);
    void Clear();
    // Lock, link path and active variant are not compared; false for null.
    bool SameContent(const TPalette* AOther) const;

    static uint8_t QuantizeChannel(uint8_t AValue, int32_t ABits);
    static TAlphaColor QuantizeColor(TAlphaColor AColor, int32_t ABits);
    TAlphaColor Quantize(TAlphaColor AColor) const { return QuantizeColor(AColor, FChannelBits); }
    // 0..1, alpha ignored.
    static double Luminance(TAlphaColor AColor);

    int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
    // 0 for index 0 without any check; other indices must be 1..Count.
    TAlphaColor GetColor(int32_t AIndex) const;
    std::string GetName(int32_t AIndex) const;
    void SetColor(int32_t AIndex, TAlphaColor AColor);
    void SetName(int32_t AIndex, const std::string& AName);
    // Returns the new entry's index. Allowed on a linked palette: appending keeps the order.
    uint8_t Add(TAlphaColor AColor, const std::string& AName);
    // AIndex in 1..Count + 1; the new entry gets index AIndex.
    TIndexMap Insert(int32_t AIndex, TAlphaColor AColor, const std::string& AName);
    // Returns AIndex + 1, the copy's index.
    uint8_t Duplicate(int32_t AIndex);
    // Pixels of the removed entry show AReplacement afterwards (0 = transparent).
    TIndexMap Remove(int32_t AIndex, int32_t AReplacement);
    TIndexMap Move(int32_t AFrom, int32_t ATo);
    // Lowest index whose colour equals AColor in all 32 bits, -1 when none.
    int32_t IndexOf(TAlphaColor AColor) const;

    int32_t GroupCount() const { return static_cast<int32_t>(FGroups.size()); }
    TPaletteGroup GetGroup(int32_t AIndex) const;
    int32_t AddGroup(const std::string& AName, const std::vector<uint8_t>& AIndices);
    void DeleteGroup(int32_t AIndex);
    void RenameGroup(int32_t AIndex, const std::string& AName);
    void SetGroupIndices(int32_t AIndex, const std::vector<uint8_t>& AIndices);
    // Darkest first; equal luminances keep the lower palette index first.
    void SortGroupByLuminance(int32_t AIndex);
    // First occurrence, groups and their indices in order; -1, -1 when none.
    bool FindInGroups(int32_t AIndex, int32_t& AGroup, int32_t& APosition) const;
    // Steps along the first ramp holding AIndex, clamped to its ends; AIndex when in no group.
    uint8_t ShiftInGroup(uint8_t AIndex, int32_t ASteps) const;

    int32_t VariantCount() const { return static_cast<int32_t>(FVariants.size()); }
    std::string GetVariantName(int32_t AIndex) const;
    // ASCII letter case ignored, AName not trimmed; -1 when none.
    int32_t IndexOfVariant(const std::string& AName) const;
    // ASource < 0 copies the base colours, else that variant's colours.
    int32_t AddVariant(const std::string& AName, int32_t ASource);
    void DeleteVariant(int32_t AIndex);
    void RenameVariant(int32_t AIndex, const std::string& AName);
    // 0 for index 0 without any check.
    TAlphaColor VariantColor(int32_t AVariant, int32_t AIndex) const;
    void SetVariantColor(int32_t AVariant, int32_t AIndex, TAlphaColor AColor);

    // The colour shown for a pixel value; never throws (indices above Count are transparent).
    TAlphaColor DisplayColor(uint8_t AIndex) const
    {
        if (AIndex == 0 || AIndex > FEntries.size()) return 0;
        if (FActiveVariant == kIndexView) return 0xFF000000u + (static_cast<TAlphaColor>(AIndex) << 16);
        if (FActiveVariant >= 0 && FActiveVariant < VariantCount()) return FVariants[FActiveVariant].Colors[AIndex - 1];
        return FEntries[AIndex - 1].Color;
    }

    int32_t ActiveVariant() const { return FActiveVariant; }
    // Stores -2 and valid variant indices, -1 for anything else. Fires nothing.
    void SetActiveVariant(int32_t AValue);
    const std::string& LinkPath() const { return FLinkPath; }
    void SetLinkPath(const std::string& AValue);
    bool Linked() const { return !FLinkPath.empty(); }
    const std::string& Name() const { return FName; }
    void SetPaletteName(const std::string& AValue);
    bool Locked() const { return FLocked; }
    void SetLocked(bool AValue);
    int32_t MaxColors() const { return FMaxColors; }
    void SetMaxColors(int32_t AValue);
    int32_t ChannelBits() const { return FChannelBits; }
    // Re-quantises every stored colour; fires even when the depth did not change.
    void SetChannelBits(int32_t AValue);
    const TPaletteChangeEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TPaletteChangeEvent AHandler) { FOnChange = std::move(AHandler); }

private:
    void CheckUnlocked() const;
    void CheckUnlinked() const;
    void CheckIndex(int32_t AIndex) const;
    void CheckGroup(int32_t AIndex) const;
    void CheckVariant(int32_t AIndex) const;
    void CheckRoom(int32_t ANeeded) const;
    void CheckGroupIndices(const std::vector<uint8_t>& AIndices) const;
    void RemapGroups(const TIndexMap& AMap);
    void Changed(const TIndexMap& AMap, bool ARemapped);
    void Changed();

    std::vector<TPaletteEntry> FEntries;  // position i - 1 holds index i
    std::vector<TPaletteGroup> FGroups;
    std::vector<TPaletteVariant> FVariants;
    std::string FLinkPath;
    int32_t FActiveVariant = kBaseColors;
    std::string FName;
    bool FLocked = false;
    int32_t FMaxColors = kMaxEntries;
    int32_t FChannelBits = 8;
    TPaletteChangeEvent FOnChange;
};

} // namespace qm
