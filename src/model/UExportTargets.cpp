#include "model/UExportTargets.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "model/UTextUtils.h"

namespace qm {

namespace {

// In the order of TExportKind.
constexpr std::array<std::string_view, 17> kKindNames = {
    "png",           "sheet",   "gif",      "sequence", "sheet-doc", "godot-frames",
    "godot-tileset", "map-png", "aseprite", "tiled",    "ldtk",      "godot-stylebox",
    "bmfont",        "script",  "godot-palette", "godot-animations", "godot-parallax"};
constexpr std::array<std::string_view, 4> kLayoutNames = {"horizontal", "vertical", "grid", "pack"};
constexpr std::array<std::string_view, 4> kVariantsNames = {"base", "all", "swapTable", "single"};

void CheckTargetIndex(int32_t AIndex, int32_t ACount)
{
    if (AIndex < 0 || AIndex >= ACount) throw std::out_of_range("export target index out of range");
}

bool SameCycles(const std::vector<TPaletteCycle>& A, const std::vector<TPaletteCycle>& B)
{
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const TPaletteCycle& a, const TPaletteCycle& b) {
        return a.Ms == b.Ms && SameTextAscii(a.Group, b.Group);
    });
}

} // namespace

TExportTarget TExportTarget::Default(TExportKind AKind)
{
    TExportTarget target;
    target.Kind = AKind;
    return target;
}

bool TExportTarget::UsesPaletteShader() const
{
    switch (Kind) {
    case TExportKind::GodotPalette: return true;
    case TExportKind::GodotFrames:
    case TExportKind::GodotTileset:
    case TExportKind::GodotAnimations: return PaletteShader;
    default: return false;
    }
}

bool TExportTarget::SameAs(const TExportTarget& AOther) const
{
    // Two paths that differ only in letter case name two different files here.
    return Kind == AOther.Kind && Enabled == AOther.Enabled && Path == AOther.Path && Scale == AOther.Scale &&
           Frame == AOther.Frame && Indexed == AOther.Indexed && TagName == AOther.TagName &&
           Layout == AOther.Layout && Columns == AOther.Columns && Spacing == AOther.Spacing &&
           Border == AOther.Border && Extrude == AOther.Extrude && NormalMap == AOther.NormalMap &&
           NormalYDown == AOther.NormalYDown && Trim == AOther.Trim && Scene == AOther.Scene &&
           Variants == AOther.Variants &&
           (Variants != TExportVariants::Single || SameTextAscii(VariantName, AOther.VariantName)) &&
           (Variants != TExportVariants::Base || SameTextAscii(ShownVariant, AOther.ShownVariant)) &&
           SameTextAscii(Script, AOther.Script) && ScriptParams == AOther.ScriptParams &&
           PaletteShader == AOther.PaletteShader && SameCycles(Cycles, AOther.Cycles) &&
           AnimBoxes == AOther.AnimBoxes && AnimPoints == AOther.AnimPoints && AnimEvents == AOther.AnimEvents &&
           Occluders == AOther.Occluders && OccluderTolerance == AOther.OccluderTolerance;
}

std::string ExportKindName(TExportKind AKind) { return StoredName(kKindNames, AKind); }
std::string ExportSheetLayoutName(TExportSheetLayout ALayout) { return StoredName(kLayoutNames, ALayout); }
std::string ExportVariantsName(TExportVariants AVariants) { return StoredName(kVariantsNames, AVariants); }

bool TryParseExportKind(std::string_view AText, TExportKind& AKind)
{
    return TryParseStoredName(kKindNames, AText, AKind);
}

bool TryParseExportSheetLayout(std::string_view AText, TExportSheetLayout& ALayout)
{
    return TryParseStoredName(kLayoutNames, AText, ALayout);
}

bool TryParseExportVariants(std::string_view AText, TExportVariants& AVariants)
{
    return TryParseStoredName(kVariantsNames, AText, AVariants);
}

std::string ExportTargetKey(const TExportTarget& ATarget) { return ExportKindName(ATarget.Kind) + "|" + ATarget.Path; }

std::string ExportOutputKey(const TExportTarget& ATarget)
{
    std::string key = ExportTargetKey(ATarget);
    if (ATarget.Kind == TExportKind::Script) {
        // Its script, letter case ignored as script ids are, after a byte no path holds.
        key += '\0';
        for (const char c : ATarget.Script) key += LowerAscii(c);
    }
    return ATarget.Output > 1 ? key + "#" + std::to_string(ATarget.Output) : key;
}

bool IsFileDigestText(std::string_view AText)
{
    return AText.size() == 64 &&
           std::all_of(AText.begin(), AText.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// --- TExportTargets ---

void TExportTargets::Assign(const TExportTargets* ASource)
{
    if (ASource == this) return;
    FItems.clear();
    if (ASource) FItems = ASource->FItems;
}

std::unique_ptr<TExportTargets> TExportTargets::Clone() const
{
    auto copy = Create();
    copy->Assign(this);
    return copy;
}

bool TExportTargets::SameAs(const TExportTargets* AOther) const
{
    if (!AOther) return false;
    return std::equal(FItems.begin(), FItems.end(), AOther->FItems.begin(), AOther->FItems.end(),
                      [](const TExportTarget& a, const TExportTarget& b) { return a.SameAs(b) && a.Home == b.Home; });
}

TExportTarget TExportTargets::GetItem(int32_t AIndex) const
{
    CheckTargetIndex(AIndex, Count());
    return FItems[static_cast<size_t>(AIndex)];
}

void TExportTargets::SetItem(int32_t AIndex, const TExportTarget& AValue)
{
    CheckTargetIndex(AIndex, Count());
    FItems[static_cast<size_t>(AIndex)] = AValue;
}

int32_t TExportTargets::Add(const TExportTarget& ATarget)
{
    FItems.push_back(ATarget);
    return Count() - 1;
}

void TExportTargets::Delete(int32_t AIndex)
{
    CheckTargetIndex(AIndex, Count());
    FItems.erase(FItems.begin() + AIndex);
}

int32_t TExportTargets::IndexOfSame(TExportKind AKind, std::string_view APath) const
{
    const auto it = std::find_if(FItems.begin(), FItems.end(),
                                 [&](const TExportTarget& t) { return t.Kind == AKind && t.Path == APath; });
    return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

namespace {

// The last part of a path, as std::filesystem names it.
std::string OutputFileName(const std::string& APath) { return std::filesystem::path(APath).filename().string(); }

bool SameOutputGroup(const TExportTarget& A, const TExportTarget& B)
{
    return A.Kind == B.Kind && OutputFileName(A.Path) == OutputFileName(B.Path);
}

// The smallest number from 2 on that no target of ATarget's group in AItems has.
int32_t FreeOutputNumber(const std::vector<TExportTarget>& AItems, const TExportTarget& ATarget)
{
    std::set<int32_t> taken;
    for (const TExportTarget& other : AItems)
        if (SameOutputGroup(other, ATarget)) taken.insert(other.Output);
    int32_t number = 2;
    while (taken.contains(number)) ++number;
    return number;
}

} // namespace

void TExportTargets::DistinguishOutputs()
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        TExportTarget& target = FItems[i];
        const bool taken = target.Output < 1 || std::any_of(FItems.begin(), FItems.begin() + static_cast<std::ptrdiff_t>(i),
                                                            [&](const TExportTarget& AEarlier) {
                                                                return SameOutputGroup(AEarlier, target) &&
                                                                       AEarlier.Output == target.Output;
                                                            });
        if (taken) target.Output = FreeOutputNumber(FItems, target);
    }
}

void TExportTargets::PlaceRelativePaths(const std::string& AProjectFolder)
{
    if (AProjectFolder.empty()) return;
    for (TExportTarget& target : FItems)
        if (!target.Path.empty() && !target.Path.starts_with('~') && std::filesystem::path(target.Path).is_relative())
            target.Path = (std::filesystem::path(AProjectFolder) / target.Path).lexically_normal().string();
}

int32_t TExportTargets::OutputFor(const TExportTarget& ATarget) const
{
    const int32_t same = IndexOfSame(ATarget.Kind, ATarget.Path);
    if (same >= 0) return FItems[static_cast<size_t>(same)].Output;
    const bool first = std::none_of(FItems.begin(), FItems.end(), [&](const TExportTarget& AOther) {
        return SameOutputGroup(AOther, ATarget) && AOther.Output == 1;
    });
    return first ? 1 : FreeOutputNumber(FItems, ATarget);
}

} // namespace qm
