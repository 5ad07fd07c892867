/*
 * Keeps an indexed palette: colour entries counted from 1 (index 0 always reads as colour 0),
 * named groups of entry indices, and named variants that each hold one colour per entry. Mutating
 * methods run their guards first. They then change the entries, every variant's colour list and
 * the groups together, so the lengths and indices stay in step. Last they call Changed, which
 * hands the listener an index map. The map is the identity with the flag clear, except after an
 * insert, removal or move, where it maps each old index to its new one so that pixels can be
 * renumbered. New colours are quantized to the channel depth.
 */
#include "model/UPalette.h"

#include <algorithm>
#include <cmath>

#include "model/ULocalization.h"
#include "model/UTextUtils.h"

namespace qm {

bool TPaletteFileStamp::SameAs(const TPaletteFileStamp& AOther) const
{
    if (Exists != AOther.Exists) return false;
    if (!Exists) return true;
    // Two stamps of missing files are equal whatever their size and time. The time difference is
    // scaled by 86 400 000, so times counted in days match when they lie less than a millisecond
    // apart.
    return Size == AOther.Size && std::fabs(Time - AOther.Time) * 86400000.0 < 1.0;
}

std::unique_ptr<TPalette> TPalette::Clone() const
{
    auto copy = Create();
    copy->Assign(*this);
    return copy;
}

void TPalette::Assign(const TPalette& ASource)
{
    // Assigning a palette to itself copies nothing but still fires Changed. The active variant is
    // not copied; it is kept unless it no longer names one of the copied variants.
    if (&ASource != this) {
        FEntries = ASource.FEntries;
        FGroups = ASource.FGroups;
        FVariants = ASource.FVariants;
        FLinkPath = ASource.FLinkPath;
        FName = ASource.FName;
        FLocked = ASource.FLocked;
        FMaxColors = ASource.FMaxColors;
        FChannelBits = ASource.FChannelBits;
        if (FActiveVariant >= VariantCount()) FActiveVariant = kBaseColors;
    }
    Changed();
}

void TPalette::Clear()
{
    FEntries.clear();
    FGroups.clear();
    FVariants.clear();
    FActiveVariant = kBaseColors;
    Changed();
}

bool TPalette::SameContent(const TPalette* AOther) const
{
    if (AOther == nullptr) return false;
    // The link path, the lock and the active variant are left out, so a locked or linked copy can
    // still compare equal.
    return FEntries == AOther->FEntries && FName == AOther->FName && FMaxColors == AOther->FMaxColors &&
           FChannelBits == AOther->FChannelBits && FGroups == AOther->FGroups && FVariants == AOther->FVariants;
}

uint8_t TPalette::QuantizeChannel(uint8_t AValue, int32_t ABits)
{
    if (ABits >= 8) return AValue;
    // The channel is mapped onto 2^bits - 1 levels and back, and a depth below 1 counts as 1.
    // Example with 2 bits: levels 3; 200 gives 3 * 200 / 255 = 2.35, so step 2, and 2 * 255 / 3 =
    // 170.
    const double levels = static_cast<double>((1 << std::max(ABits, 1)) - 1);
    const int32_t step = RoundHalfEven(levels * AValue / 255.0);
    return static_cast<uint8_t>(RoundHalfEven(step * 255.0 / levels));
}

TAlphaColor TPalette::QuantizeColor(TAlphaColor AColor, int32_t ABits)
{
    if (ABits >= 8) return AColor;
    const auto channel = [&](int shift) {
        return static_cast<TAlphaColor>(QuantizeChannel(static_cast<uint8_t>(AColor >> shift), ABits)) << shift;
    };
    // Alpha passes through unchanged; only red, green and blue are quantized.
    return (AColor & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

double TPalette::Luminance(TAlphaColor AColor)
{
    const double red = (AColor >> 16) & 0xFF;
    const double green = (AColor >> 8) & 0xFF;
    const double blue = AColor & 0xFF;
    // Rec. 601 weights, scaled to the range 0 to 1.
    return (0.299 * red + 0.587 * green + 0.114 * blue) / 255.0;
}

// ---- guards: each runs before anything changes, so a refusal leaves the palette whole ----

void TPalette::CheckUnlocked() const
{
    if (FLocked) throw EPaletteLocked(Translate("La palette è bloccata"));
}

void TPalette::CheckUnlinked() const
{
    if (Linked())
        throw EPaletteLinked(Translate("La palette è collegata a un file: scollegala per riordinarla"));
}

void TPalette::CheckIndex(int32_t AIndex) const
{
    if (AIndex < 1 || AIndex > Count()) throw ESpriteError(TranslateFmt("Indice di palette non valido: %d", AIndex));
}

void TPalette::CheckGroup(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= GroupCount())
        throw ESpriteError(TranslateFmt("Gruppo di colori non valido: %d", AIndex));
}

void TPalette::CheckVariant(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= VariantCount()) throw ESpriteError(TranslateFmt("Variante non valida: %d", AIndex));
}

void TPalette::CheckRoom(int32_t ANeeded) const
{
    if (Count() + ANeeded > FMaxColors)
        throw EPaletteFull(TranslateFmt("La palette ha già %d colori su %d", Count(), FMaxColors));
}

void TPalette::CheckGroupIndices(const std::vector<uint8_t>& AIndices) const
{
    for (uint8_t index : AIndices) CheckIndex(index);
}

// AMap is indexed by old entry index, so this must run after any entries were erased from the
// groups.
void TPalette::RemapGroups(const TIndexMap& AMap)
{
    for (auto& group : FGroups)
        for (uint8_t& index : group.Indices) index = AMap[index];
}

void TPalette::Changed(const TIndexMap& AMap, bool ARemapped)
{
    if (FOnChange) FOnChange(*this, AMap, ARemapped);
}

void TPalette::Changed() { Changed(IdentityIndexMap(), false); }

// ---- entries ----

TAlphaColor TPalette::GetColor(int32_t AIndex) const
{
    if (AIndex == 0) return 0;
    CheckIndex(AIndex);
    // Entry N is stored at N - 1.
    return FEntries[AIndex - 1].Color;
}

std::string TPalette::GetName(int32_t AIndex) const
{
    CheckIndex(AIndex);
    return FEntries[AIndex - 1].Name;
}

void TPalette::SetColor(int32_t AIndex, TAlphaColor AColor)
{
    CheckUnlocked();
    CheckIndex(AIndex);
    FEntries[AIndex - 1].Color = Quantize(AColor);
    Changed();
}

void TPalette::SetName(int32_t AIndex, const std::string& AName)
{
    CheckUnlocked();
    CheckIndex(AIndex);
    FEntries[AIndex - 1].Name = AName;
    Changed();
}

uint8_t TPalette::Add(TAlphaColor AColor, const std::string& AName)
{
    CheckUnlocked();
    CheckRoom(1);
    const TAlphaColor color = Quantize(AColor);
    FEntries.push_back({color, AName});
    // Each variant gets the new base colour, so every variant keeps exactly one colour per entry.
    for (auto& variant : FVariants) variant.Colors.push_back(color);
    Changed();
    return static_cast<uint8_t>(Count());
}

TIndexMap TPalette::Insert(int32_t AIndex, TAlphaColor AColor, const std::string& AName)
{
    CheckUnlocked();
    if (AIndex < 1 || AIndex > Count() + 1)
        throw ESpriteError(TranslateFmt("Posizione di inserimento non valida: %d", AIndex));
    // Inserting at Count + 1 appends without renumbering any entry, so only an insert inside the
    // list is refused on a linked palette.
    if (AIndex <= Count()) CheckUnlinked();
    CheckRoom(1);
    TIndexMap map = IdentityIndexMap();
    // Example: with 5 entries and an insert at 3, the map sends 3 to 4, 4 to 5 and 5 to 6.
    for (int32_t i = AIndex; i <= Count(); ++i) map[i] = static_cast<uint8_t>(i + 1);
    const TAlphaColor color = Quantize(AColor);
    FEntries.insert(FEntries.begin() + (AIndex - 1), TPaletteEntry{color, AName});
    for (auto& variant : FVariants) variant.Colors.insert(variant.Colors.begin() + (AIndex - 1), color);
    RemapGroups(map);
    Changed(map, true);
    return map;
}

uint8_t TPalette::Duplicate(int32_t AIndex)
{
    CheckIndex(AIndex);
    const TPaletteEntry source = FEntries[AIndex - 1];
    // Insert runs the lock, room and link checks and copies the base colour into every variant.
    // The loop then gives the new entry, which sits at zero-based position AIndex, each variant's
    // own colour of the source. When variants exist this fires Changed a second time.
    Insert(AIndex + 1, source.Color, source.Name);
    if (!FVariants.empty()) {
        for (auto& variant : FVariants) variant.Colors[AIndex] = variant.Colors[AIndex - 1];
        Changed();
    }
    return static_cast<uint8_t>(AIndex + 1);
}

TIndexMap TPalette::Remove(int32_t AIndex, int32_t AReplacement)
{
    CheckUnlocked();
    CheckIndex(AIndex);
    CheckUnlinked();
    if (AReplacement == AIndex) throw ESpriteError(Translate("La voce sostitutiva coincide con quella rimossa"));
    if (AReplacement != 0) CheckIndex(AReplacement);
    TIndexMap map = IdentityIndexMap();
    // Example: with 5 entries, removing 2 with replacement 4 maps 3 to 2, 4 to 3 and 5 to 4, and
    // the old 2 to 3, the new place of 4. With replacement 0, the pixels of the removed entry map
    // to 0.
    for (int32_t i = AIndex + 1; i <= Count(); ++i) map[i] = static_cast<uint8_t>(i - 1);
    map[AIndex] = static_cast<uint8_t>(AReplacement > AIndex ? AReplacement - 1 : AReplacement);
    const auto removed = static_cast<uint8_t>(AIndex);
    // The removed index leaves the groups before the remap, so groups drop it instead of gaining
    // the replacement.
    for (auto& group : FGroups) std::erase(group.Indices, removed);
    FEntries.erase(FEntries.begin() + (AIndex - 1));
    for (auto& variant : FVariants) variant.Colors.erase(variant.Colors.begin() + (AIndex - 1));
    RemapGroups(map);
    Changed(map, true);
    return map;
}

TIndexMap TPalette::Move(int32_t AFrom, int32_t ATo)
{
    CheckUnlocked();
    CheckIndex(AFrom);
    CheckIndex(ATo);
    TIndexMap map = IdentityIndexMap();
    // Moving an entry onto itself returns the identity map without the link check and without
    // Changed.
    if (AFrom == ATo) return map;
    CheckUnlinked();
    // Example: moving 2 to 5 maps 2 to 5 and shifts 3, 4 and 5 down by one. Moving 5 to 2 maps 5
    // to 2 and shifts 2, 3 and 4 up by one.
    map[AFrom] = static_cast<uint8_t>(ATo);
    if (AFrom < ATo)
        for (int32_t i = AFrom + 1; i <= ATo; ++i) map[i] = static_cast<uint8_t>(i - 1);
    else
        for (int32_t i = ATo; i < AFrom; ++i) map[i] = static_cast<uint8_t>(i + 1);
    const auto moveElement = [AFrom, ATo](auto& AList) {
        auto from = AList.begin() + (AFrom - 1);
        auto to = AList.begin() + (ATo - 1);
        // Each rotation moves one element and shifts the elements between it and the target by one
        // place. This matches the map, and the same lambda keeps the entries and every variant's
        // colours in the same order.
        if (AFrom < ATo)
            std::rotate(from, from + 1, to + 1);
        else
            std::rotate(to, from, from + 1);
    };
    moveElement(FEntries);
    for (auto& variant : FVariants) moveElement(variant.Colors);
    RemapGroups(map);
    Changed(map, true);
    return map;
}

int32_t TPalette::IndexOf(TAlphaColor AColor) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Color == AColor) return static_cast<int32_t>(i + 1);
    // Exact colour match, first entry that has it; -1 when there is none.
    return -1;
}

// ---- groups ----

TPaletteGroup TPalette::GetGroup(int32_t AIndex) const
{
    CheckGroup(AIndex);
    return FGroups[AIndex];
}

int32_t TPalette::AddGroup(const std::string& AName, const std::vector<uint8_t>& AIndices)
{
    // Group changes check only that the indices are valid entries, not the lock or the link.
    CheckGroupIndices(AIndices);
    FGroups.push_back(TPaletteGroup::Create(AName, AIndices));
    Changed();
    return GroupCount() - 1;
}

void TPalette::DeleteGroup(int32_t AIndex)
{
    CheckGroup(AIndex);
    FGroups.erase(FGroups.begin() + AIndex);
    Changed();
}

void TPalette::RenameGroup(int32_t AIndex, const std::string& AName)
{
    CheckGroup(AIndex);
    FGroups[AIndex].Name = AName;
    Changed();
}

void TPalette::SetGroupIndices(int32_t AIndex, const std::vector<uint8_t>& AIndices)
{
    CheckGroup(AIndex);
    CheckGroupIndices(AIndices);
    FGroups[AIndex].Indices = AIndices;
    Changed();
}

void TPalette::SortGroupByLuminance(int32_t AIndex)
{
    CheckGroup(AIndex);
    // "Equal within a tolerance" is not transitive, so this order is no strict weak ordering
    // and std::sort could misbehave; an insertion sort stays well defined and ramps are short.
    const auto before = [this](uint8_t a, uint8_t b) {
        const double la = Luminance(GetColor(a));
        const double lb = Luminance(GetColor(b));
        // The tolerance is relative, with a floor of 1e-12. Colours of equal luminance are ordered
        // by entry index, so {5, 3} of the same brightness become {3, 5}.
        const double tolerance = std::max(std::min(std::fabs(la), std::fabs(lb)) * 1e-12, 1e-12);
        if (std::fabs(la - lb) <= tolerance) return a < b;
        return la < lb;
    };
    auto& indices = FGroups[AIndex].Indices;
    // Each index moves left past every index it comes before, then settles in the gap it leaves.
    for (size_t i = 1; i < indices.size(); ++i) {
        const uint8_t value = indices[i];
        size_t j = i;
        while (j > 0 && before(value, indices[j - 1])) {
            indices[j] = indices[j - 1];
            --j;
        }
        indices[j] = value;
    }
    Changed();
}

bool TPalette::FindInGroups(int32_t AIndex, int32_t& AGroup, int32_t& APosition) const
{
    for (size_t g = 0; g < FGroups.size(); ++g) {
        const auto& indices = FGroups[g].Indices;
        for (size_t p = 0; p < indices.size(); ++p)
            if (indices[p] == AIndex) {
                AGroup = static_cast<int32_t>(g);
                APosition = static_cast<int32_t>(p);
                return true;
            }
    }
    AGroup = -1;
    APosition = -1;
    return false;
}

uint8_t TPalette::ShiftInGroup(uint8_t AIndex, int32_t ASteps) const
{
    int32_t group = -1;
    int32_t position = -1;
    // Index 0 and indices in no group come back unchanged. Otherwise the first group that holds
    // the index is used.
    if (AIndex == 0 || !FindInGroups(AIndex, group, position)) return AIndex;
    const auto& indices = FGroups[group].Indices;
    // The 64-bit sum cannot overflow for any ASteps, and the clamp stops at the ends of the group:
    // from position 1 of a group of 4, -3 gives position 0 and +10 gives position 3.
    const int64_t target = std::clamp<int64_t>(static_cast<int64_t>(position) + ASteps, 0,
                                               static_cast<int64_t>(indices.size()) - 1);
    return indices[static_cast<size_t>(target)];
}

// ---- variants ----

std::string TPalette::GetVariantName(int32_t AIndex) const
{
    CheckVariant(AIndex);
    return FVariants[AIndex].Name;
}

int32_t TPalette::IndexOfVariant(const std::string& AName) const
{
    for (size_t i = 0; i < FVariants.size(); ++i)
        if (SameTextAscii(FVariants[i].Name, AName)) return static_cast<int32_t>(i);
    return -1;
}

int32_t TPalette::AddVariant(const std::string& AName, int32_t ASource)
{
    const std::string name = TrimBlanks(AName);
    if (name.empty()) throw ESpriteError(Translate("La variante deve avere un nome"));
    if (IndexOfVariant(name) >= 0) throw ESpriteError(TranslateFmt("C'è già una variante «%s»", name));
    TPaletteVariant variant{name, {}};
    // A negative source starts the variant from the base colours; otherwise it copies the colours
    // of that variant.
    if (ASource < 0) {
        variant.Colors.reserve(FEntries.size());
        for (const auto& entry : FEntries) variant.Colors.push_back(entry.Color);
    } else {
        CheckVariant(ASource);
        variant.Colors = FVariants[ASource].Colors;
    }
    FVariants.push_back(std::move(variant));
    Changed();
    return VariantCount() - 1;
}

void TPalette::DeleteVariant(int32_t AIndex)
{
    CheckVariant(AIndex);
    FVariants.erase(FVariants.begin() + AIndex);
    // Keeps the active variant pointing at the same one: deleting it falls back to the base
    // colours, and deleting one before it shifts it down, so active 3 becomes 2 after deleting 1.
    if (AIndex == FActiveVariant)
        FActiveVariant = kBaseColors;
    else if (AIndex < FActiveVariant)
        --FActiveVariant;
    Changed();
}

void TPalette::RenameVariant(int32_t AIndex, const std::string& AName)
{
    CheckVariant(AIndex);
    const std::string name = TrimBlanks(AName);
    if (name.empty()) throw ESpriteError(Translate("La variante deve avere un nome"));
    const int32_t existing = IndexOfVariant(name);
    // A variant may take its own name again, since only a match at another index is refused.
    if (existing >= 0 && existing != AIndex) throw ESpriteError(TranslateFmt("C'è già una variante «%s»", name));
    FVariants[AIndex].Name = name;
    Changed();
}

TAlphaColor TPalette::VariantColor(int32_t AVariant, int32_t AIndex) const
{
    if (AIndex == 0) return 0;
    CheckVariant(AVariant);
    CheckIndex(AIndex);
    return FVariants[AVariant].Colors[AIndex - 1];
}

void TPalette::SetVariantColor(int32_t AVariant, int32_t AIndex, TAlphaColor AColor)
{
    CheckUnlocked();
    CheckVariant(AVariant);
    CheckIndex(AIndex);
    FVariants[AVariant].Colors[AIndex - 1] = Quantize(AColor);
    Changed();
}

// ---- properties ----

void TPalette::SetActiveVariant(int32_t AValue)
{
    // Any other value falls back to the base colours. This setter fires no Changed.
    FActiveVariant = AValue == kIndexView || (AValue >= 0 && AValue < VariantCount()) ? AValue : kBaseColors;
}

void TPalette::SetLinkPath(const std::string& AValue)
{
    if (AValue == FLinkPath) return;
    FLinkPath = AValue;
    Changed();
}

void TPalette::SetPaletteName(const std::string& AValue)
{
    if (AValue == FName) return;
    FName = AValue;
    Changed();
}

void TPalette::SetLocked(bool AValue)
{
    if (AValue == FLocked) return;
    FLocked = AValue;
    Changed();
}

void TPalette::SetMaxColors(int32_t AValue)
{
    // The limit is checked against the current count before the equality test, so an invalid value
    // always throws.
    if (AValue < 1 || AValue > kMaxEntries || AValue < Count())
        throw ESpriteError(TranslateFmt("Limite di colori non valido: %d", AValue));
    if (AValue == FMaxColors) return;
    FMaxColors = AValue;
    Changed();
}

void TPalette::SetChannelBits(int32_t AValue)
{
    // Every colour is quantized again at the new depth. Lowering the depth loses the dropped
    // precision, and raising it later does not bring it back.
    if (AValue < 1 || AValue > 8) throw ESpriteError(TranslateFmt("Profondità per canale non valida: %d bit", AValue));
    CheckUnlocked();
    FChannelBits = AValue;
    for (auto& entry : FEntries) entry.Color = Quantize(entry.Color);
    for (auto& variant : FVariants)
        for (TAlphaColor& color : variant.Colors) color = Quantize(color);
    Changed();
}

} // namespace qm
