#pragma once
// The undoable layer commands of a document: adding colour, reference and normal-map layers,
// deleting, duplicating, moving, renaming, the layer properties, flat normals and merging.
// Every refusal raises ESpriteError before anything changes; a command that would change
// nothing records no step.

#include <cstdint>
#include <functional>
#include <string>

#include "model/UCoreTypes.h"
#include "model/ULayerRecords.h"

namespace qm {

class THistory;
class TSpriteDocument;
class TSpriteLayer;

class TLayerOps {
public:
    // Both are borrowed and must outlive the object.
    TLayerOps(TSpriteDocument& ADocument, THistory& AHistory) : FDocument(ADocument), FHistory(AHistory) {}

    // The add operations insert at AAbove + 1, or on top for a negative AAbove, and return
    // that index.
    int32_t AddLayer(int32_t AAbove);
    int32_t AddReferenceLayer(int32_t AAbove, const TReferenceImage& AImage, const std::string& AName);
    int32_t AddNormalLayer(int32_t AAbove, const std::string& AName);
    // Writes the flat normal (index 1) where the frame's composite has colour and the normals
    // layer has none; returns how many pixels were written.
    int32_t FillFlatNormals(int32_t AIndex);
    // ADescription is recorded as given.
    void SetReference(int32_t AIndex, const TReferenceImage& AImage, const std::string& ADescription);
    void DeleteLayer(int32_t AIndex);
    // Returns AIndex + 1, where the copy lands.
    int32_t DuplicateLayer(int32_t AIndex);
    void MoveLayer(int32_t AFrom, int32_t ATo);
    void RenameLayer(int32_t AIndex, const std::string& AName);
    void SetVisible(int32_t AIndex, bool AVisible);
    void SetLocked(int32_t AIndex, bool ALocked);
    void SetOpacity(int32_t AIndex, uint8_t AOpacity);
    void SetBlendMode(int32_t AIndex, TBlendMode AMode);
    void ForgetEffect(int32_t AIndex);
    void SetParallax(int32_t AIndex, const TLayerParallax& AValue);
    // Returns AIndex - 1, the layer that received the pixels.
    int32_t MergeDown(int32_t AIndex);
    // Returns the index of the merged layer (the lowest visible colour layer).
    int32_t MergeVisible();
    void Flatten();

    // "Livello n" with the first n from LayerCount + 1 that no layer uses, letter case ignored.
    std::string UniqueLayerName() const;

private:
    // Applies AChange to a copy of the layer and records the difference; nothing when none.
    void ChangeLayer(int32_t AIndex, const std::string& ADescription,
                     const std::function<void(TSpriteLayer&)>& AChange);
    void RecordStructure(const std::string& ADescription, std::function<void()> AEdit);
    int32_t InsertIndex(int32_t AAbove) const;

    TSpriteDocument& FDocument;
    THistory& FHistory;
};

// Paints the cels of layer ASource over those of layer ATarget in every frame, index 0 of the
// source leaving the target alone. A target cel stays linked only with the frames whose source
// cel is linked the same way; a target cel shared by several frames is painted once. Raises no
// change of its own beyond the unlinks.
void PasteLayerOnto(TSpriteDocument& ADocument, int32_t ATarget, int32_t ASource);
// True when the layer's opacity or blend mode would be lost by pasting its indices onto
// another layer.
bool LayerNeedsBlending(const TSpriteDocument& ADocument, int32_t AIndex);

} // namespace qm
