#pragma once
// Every user edit of a document's palette as one undoable step. The palette itself refuses
// what it must (lock, link, indices, room); these operations only skip edits that would change
// nothing, so an unchanged dialog never fills the history.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UText.h"

namespace qm {

class THistory;
class TPalette;
class TSpriteDocument;

enum class TPaletteApplyMode { KeepIndices, NearestColor };

// A copy of ANew carrying the link path and lock of ACurrent.
std::unique_ptr<TPalette> CloneWithLinkAndLock(const TPalette& ACurrent, const TPalette& ANew);

class TPaletteOps {
public:
    // Both are borrowed.
    TPaletteOps(TSpriteDocument& ADocument, THistory& AHistory);

    TSpriteDocument& Document() const { return FDocument; }

    uint8_t AddColor(TAlphaColor AColor, const std::string& AName);
    uint8_t DuplicateColor(uint8_t AIndex);
    void SetColor(uint8_t AIndex, TAlphaColor AColor, const std::string& AName);
    void RenameColor(uint8_t AIndex, const std::string& AName);
    // AReplacement 0 makes the removed colour's pixels transparent.
    void RemoveColor(uint8_t AIndex, uint8_t AReplacement);
    void MoveColor(uint8_t AFrom, uint8_t ATo);

    int32_t AddGroup(const std::string& AName, const std::vector<uint8_t>& AIndices);
    void DeleteGroup(int32_t AIndex);
    void RenameGroup(int32_t AIndex, const std::string& AName);
    void SortGroup(int32_t AIndex);

    void SetProperties(const std::string& AName, int32_t AMaxColors, int32_t AChannelBits, bool ALocked);
    void SetLocked(bool ALocked);

    // With AFromFile (kept by the caller) the palette takes the file's content and keeps its
    // lock; without it only the link path is set.
    void LinkPalette(const std::string& APath, const TPalette* AFromFile);
    void UnlinkPalette();
    // Replaces the palette by the file's content, keeping link and lock; nothing when equal.
    void ReloadLinked(const TPalette& AFromFile, const std::string& ADescription);

    // A negative ASource starts from the base colours.
    int32_t AddVariant(const std::string& AName, int32_t ASource);
    void DeleteVariant(int32_t AIndex);
    // Also renames every export target's reference to the variant (they keep it by name), in the
    // same step.
    void RenameVariant(int32_t AIndex, const std::string& AName);
    // The output file names of the export targets that keep variant AIndex by name (a target of
    // that variant alone, or one that writes its colours in the base's files): once it is
    // deleted they fail until they are given other colours.
    std::vector<std::string> VariantTargetFiles(int32_t AIndex) const;
    void SetVariantColor(int32_t AVariant, uint8_t AIndex, TAlphaColor AColor);

    // ANew (kept by the caller) replaces the palette, lock and link included; pixels are
    // renumbered by the mode. ADescription is already translated.
    void ApplyPalette(const TPalette& ANew, TPaletteApplyMode AMode, const TText& ADescription);

private:
    TPalette& Palette() const;
    template <typename TEdit>
    void Run(const TText& ADescription, TEdit&& AEdit, bool AWithPixels);
    void ReplaceWith(const TPalette& APalette, const std::string& ADescription);

    TSpriteDocument& FDocument;
    THistory& FHistory;
};

} // namespace qm
