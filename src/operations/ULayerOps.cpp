/*
 * Carries out the undoable layer commands of TLayerOps, plus two free helpers. Structural edits
 * (adding, deleting, duplicating, moving, merging, flattening and the flat-normal fill) go through
 * RecordStructure as a TStructureCommand lambda. Property edits go through ChangeLayer, which
 * changes a clone of the layer and records a TLayerPropsCommand only when its properties differ.
 * PasteLayerOnto pastes one layer onto another in every frame while respecting cel links;
 * MergeDown, MergeVisible and Flatten build on it.
 */
#include "operations/ULayerOps.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "algorithms/UCompositor.h"
#include "model/UHistory.h"
#include "model/ULayerPropsCommand.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UStructureCommand.h"
#include "model/UTextUtils.h"

namespace qm {

namespace {

// The normal index that FillFlatNormals writes into empty pixels.
constexpr uint8_t kFlatNormal = 1;

// Only visible colour layers take part in MergeVisible; Flatten's check needs at least one.
bool IsVisibleColor(const TSpriteLayer& ALayer) { return ALayer.Visible() && ALayer.IsColor(); }

// A linear search of the buffers already handled, so a buffer shared by linked cels is processed
// once.
bool Contains(const std::vector<const TPixelBuffer*>& AList, const TPixelBuffer* ABuffer)
{
    return std::find(AList.begin(), AList.end(), ABuffer) != AList.end();
}

} // namespace

void PasteLayerOnto(TSpriteDocument& ADocument, int32_t ATarget, int32_t ASource)
{
    const int32_t frames = ADocument.FrameCount();
    // A target link survives only where the source frames share one buffer as well; groups are
    // taken afresh for each frame because an unlink changes them.
    for (int32_t f = 0; f < frames; ++f) {
        if (!ADocument.IsCelLinked(ATarget, f)) continue;
        const auto group = ADocument.CelLinkGroup(ATarget, f);
        // Target frame f stays linked only if its source cel is the same buffer as the source cel
        // of the first frame in its link group; otherwise f is unlinked before painting.
        if (&ADocument.Cel(ASource, f) != &ADocument.Cel(ASource, group.front())) ADocument.UnlinkCels(ATarget, {f});
    }
    std::vector<const TPixelBuffer*> painted;
    for (int32_t f = 0; f < frames; ++f) {
        TPixelBuffer& target = ADocument.Cel(ATarget, f);
        // A buffer shared by several target frames is painted only once, so linked cels do not get
        // the source pasted twice.
        if (Contains(painted, &target)) continue;
        painted.push_back(&target);
        target.Paste(ADocument.Cel(ASource, f), 0, 0, true);
    }
}

bool LayerNeedsBlending(const TSpriteDocument& ADocument, int32_t AIndex)
{
    const TSpriteLayer& layer = ADocument.GetLayer(AIndex);
    // Blending is needed when the layer is not fully opaque or uses a blend mode other than
    // Normal.
    return layer.Opacity() < 255 || layer.BlendMode() != TBlendMode::Normal;
}

void TLayerOps::RecordStructure(const std::string& ADescription, std::function<void()> AEdit)
{
    // Each structural layer command becomes one undo step named ADescription.
    FHistory.Execute(std::make_unique<TStructureCommand>(FDocument, ADescription, std::move(AEdit)));
}

// A negative AAbove puts the layer on top: with 3 layers, -1 gives 3 and 0 gives 1.
int32_t TLayerOps::InsertIndex(int32_t AAbove) const { return AAbove < 0 ? FDocument.LayerCount() : AAbove + 1; }

std::string TLayerOps::UniqueLayerName() const
{
    // Numbering starts at LayerCount+1 and counts up until no layer has that name, ignoring ASCII
    // case. With 2 layers, one of them already named with number 3, it tries 3, then takes 4.
    for (int32_t n = FDocument.LayerCount() + 1;; ++n) {
        std::string name = TranslateFmt("Livello %d", n);
        bool taken = false;
        for (int32_t i = 0; i < FDocument.LayerCount() && !taken; ++i)
            taken = SameTextAscii(FDocument.GetLayer(i).Name(), name);
        if (!taken) return name;
    }
}

int32_t TLayerOps::AddLayer(int32_t AAbove)
{
    const int32_t index = InsertIndex(AAbove);
    const std::string name = UniqueLayerName();
    RecordStructure(Translate("Nuovo livello"), [this, index, name] { FDocument.AddLayer(name, index); });
    return index;
}

int32_t TLayerOps::AddReferenceLayer(int32_t AAbove, const TReferenceImage& AImage, const std::string& AName)
{
    const int32_t index = InsertIndex(AAbove);
    RecordStructure(Translate("Nuovo livello di riferimento"), [this, index, AImage, AName] {
        TSpriteLayer& layer = FDocument.AddLayer(AName, index);
        layer.SetKind(TLayerKind::Reference);
        // Reference layers start at opacity 128, about half see-through.
        layer.SetOpacity(128);
        layer.SetReference(AImage);
    });
    return index;
}

int32_t TLayerOps::AddNormalLayer(int32_t AAbove, const std::string& AName)
{
    const int32_t index = InsertIndex(AAbove);
    RecordStructure(Translate("Nuovo livello di normali"), [this, index, AName] {
        FDocument.AddLayer(AName, index).SetKind(TLayerKind::Normals);
    });
    return index;
}

int32_t TLayerOps::FillFlatNormals(int32_t AIndex)
{
    const TSpriteLayer& layer = FDocument.GetLayer(AIndex);
    // Only an editable normals layer can be filled.
    if (!layer.IsNormals()) throw ESpriteError(Translate("Scegli prima un livello di normali"));
    if (!layer.IsEditable()) throw ESpriteError(Translate("Il livello è nascosto o bloccato"));
    int32_t count = 0;
    // count is set by the lambda, so the result reflects the pixels filled when the edit ran.
    RecordStructure(Translate("Riempi piatto"), [this, AIndex, &count] {
        std::vector<const TPixelBuffer*> filled;
        for (int32_t f = 0; f < FDocument.FrameCount(); ++f) {
            TPixelBuffer& cel = FDocument.Cel(AIndex, f);
            // Linked cels are filled once, through the first frame that uses them.
            if (Contains(filled, &cel)) continue;
            filled.push_back(&cel);
            // Each frame is rendered; a pixel is filled only where the composite's alpha (top
            // byte) is non-zero and the normal index is still 0, so painted normals are kept.
            const TRgbaImage composite = RenderFrame(FDocument, f);
            for (int32_t y = 0; y < cel.Height(); ++y) {
                uint8_t* row = cel.RowData(y);
                const TAlphaColor* colours = composite.Row(y);
                for (int32_t x = 0; x < cel.Width(); ++x)
                    if ((colours[x] >> 24) != 0 && row[x] == 0) {
                        row[x] = kFlatNormal;
                        ++count;
                    }
            }
            // The whole canvas of each filled frame is reported as changed.
            FDocument.NotifyPixelsChanged(AIndex, f, FDocument.Bounds());
        }
    });
    return count;
}

void TLayerOps::SetReference(int32_t AIndex, const TReferenceImage& AImage, const std::string& ADescription)
{
    ChangeLayer(AIndex, ADescription, [&AImage](TSpriteLayer& ALayer) { ALayer.SetReference(AImage); });
}

void TLayerOps::DeleteLayer(int32_t AIndex)
{
    RecordStructure(Translate("Elimina livello"), [this, AIndex] { FDocument.DeleteLayer(AIndex); });
}

int32_t TLayerOps::DuplicateLayer(int32_t AIndex)
{
    // The copy's name gets the translated suffix, and it is expected just above the source, at
    // AIndex+1.
    const std::string name = FDocument.GetLayer(AIndex).Name() + Translate(" copia");
    RecordStructure(Translate("Duplica livello"),
                    [this, AIndex, name] { FDocument.DuplicateLayer(AIndex).SetName(name); });
    return AIndex + 1;
}

void TLayerOps::MoveLayer(int32_t AFrom, int32_t ATo)
{
    // Moving a layer to its own index records no step.
    if (AFrom == ATo) return;
    RecordStructure(Translate("Sposta livello"), [this, AFrom, ATo] { FDocument.MoveLayer(AFrom, ATo); });
}

void TLayerOps::ChangeLayer(int32_t AIndex, const std::string& ADescription,
                            const std::function<void(TSpriteLayer&)>& AChange)
{
    // The change is tried on a clone and compared; for example, showing a layer that is already
    // visible records nothing.
    const TSpriteLayer& layer = FDocument.GetLayer(AIndex);
    auto after = layer.Clone();
    AChange(*after);
    if (after->SameProps(layer)) return;
    FHistory.Execute(std::make_unique<TLayerPropsCommand>(FDocument, AIndex, std::move(after), ADescription));
}

void TLayerOps::RenameLayer(int32_t AIndex, const std::string& AName)
{
    ChangeLayer(AIndex, Translate("Rinomina livello"), [&AName](TSpriteLayer& ALayer) { ALayer.SetName(AName); });
}

void TLayerOps::SetVisible(int32_t AIndex, bool AVisible)
{
    ChangeLayer(AIndex, AVisible ? Translate("Mostra livello") : Translate("Nascondi livello"),
                [AVisible](TSpriteLayer& ALayer) { ALayer.SetVisible(AVisible); });
}

void TLayerOps::SetLocked(int32_t AIndex, bool ALocked)
{
    ChangeLayer(AIndex, ALocked ? Translate("Blocca livello") : Translate("Sblocca livello"),
                [ALocked](TSpriteLayer& ALayer) { ALayer.SetLocked(ALocked); });
}

void TLayerOps::SetOpacity(int32_t AIndex, uint8_t AOpacity)
{
    ChangeLayer(AIndex, Translate("Opacità del livello"),
                [AOpacity](TSpriteLayer& ALayer) { ALayer.SetOpacity(AOpacity); });
}

void TLayerOps::SetBlendMode(int32_t AIndex, TBlendMode AMode)
{
    ChangeLayer(AIndex, Translate("Fusione del livello"), [AMode](TSpriteLayer& ALayer) { ALayer.SetBlendMode(AMode); });
}

void TLayerOps::ForgetEffect(int32_t AIndex)
{
    ChangeLayer(AIndex, Translate("Dimentica l'effetto"), [](TSpriteLayer& ALayer) { ALayer.SetEffect(TLayerEffect{}); });
}

void TLayerOps::SetParallax(int32_t AIndex, const TLayerParallax& AValue)
{
    ChangeLayer(AIndex, Translate("Parallasse del livello"),
                [&AValue](TSpriteLayer& ALayer) { ALayer.SetParallax(AValue); });
}

int32_t TLayerOps::MergeDown(int32_t AIndex)
{
    // The bottom layer has nothing below it.
    if (AIndex <= 0) throw ESpriteError(Translate("Non c'è un livello sotto con cui unire"));
    const TSpriteLayer& upper = FDocument.GetLayer(AIndex);
    const TSpriteLayer& lower = FDocument.GetLayer(AIndex - 1);
    if (!upper.IsColor() || !lower.IsColor())
        throw ESpriteError(Translate("I livelli di riferimento e di normali non si uniscono agli altri"));
    if (!upper.Visible() || !lower.Visible())
        throw ESpriteError(Translate("Per unire due livelli devono essere visibili entrambi"));
    RecordStructure(Translate("Unisci con il livello sotto"), [this, AIndex] {
        // The upper layer is pasted onto the lower one in every frame, then deleted, so the merged
        // result sits at AIndex-1.
        PasteLayerOnto(FDocument, AIndex - 1, AIndex);
        FDocument.DeleteLayer(AIndex);
    });
    return AIndex - 1;
}

int32_t TLayerOps::MergeVisible()
{
    // base is the lowest visible colour layer; at least two visible colour layers are required.
    int32_t base = -1;
    int32_t visible = 0;
    for (int32_t i = 0; i < FDocument.LayerCount(); ++i)
        if (IsVisibleColor(FDocument.GetLayer(i))) {
            if (base < 0) base = i;
            ++visible;
        }
    if (visible < 2) throw ESpriteError(Translate("Servono almeno due livelli visibili da unire"));
    RecordStructure(Translate("Unisci i livelli visibili"), [this, base] {
        // Layers are pasted from bottom to top so higher layers land over lower ones, then deleted
        // from the top down so indices stay valid. For example, with 0 reference, 1 visible, 2
        // hidden and 3 visible, layer 3 is pasted onto 1 and deleted, and hidden layer 2 stays.
        for (int32_t l = base + 1; l < FDocument.LayerCount(); ++l)
            if (IsVisibleColor(FDocument.GetLayer(l))) PasteLayerOnto(FDocument, base, l);
        for (int32_t l = FDocument.LayerCount() - 1; l > base; --l)
            if (IsVisibleColor(FDocument.GetLayer(l))) FDocument.DeleteLayer(l);
    });
    return base;
}

void TLayerOps::Flatten()
{
    bool any = false;
    for (int32_t i = 0; i < FDocument.LayerCount() && !any; ++i) any = IsVisibleColor(FDocument.GetLayer(i));
    if (!any) throw ESpriteError(Translate("Non ci sono livelli visibili da appiattire"));
    RecordStructure(Translate("Appiattisci"), [this] {
        // Hidden colour layers are deleted from the top down. The check above guarantees a visible
        // colour layer survives, so the search for base below stops.
        for (int32_t l = FDocument.LayerCount() - 1; l >= 0; --l) {
            const TSpriteLayer& layer = FDocument.GetLayer(l);
            if (layer.IsColor() && !layer.Visible()) FDocument.DeleteLayer(l);
        }
        int32_t base = 0;
        while (!FDocument.GetLayer(base).IsColor()) ++base;
        for (int32_t l = base + 1; l < FDocument.LayerCount(); ++l)
            if (FDocument.GetLayer(l).IsColor()) PasteLayerOnto(FDocument, base, l);
        // Every other colour layer is merged into base and deleted; reference and normals layers
        // are kept.
        for (int32_t l = FDocument.LayerCount() - 1; l > base; --l)
            if (FDocument.GetLayer(l).IsColor()) FDocument.DeleteLayer(l);
        TSpriteLayer& merged = FDocument.GetLayer(base);
        // The single remaining colour layer is reset to full opacity, Normal blending and
        // unlocked.
        merged.SetOpacity(255);
        merged.SetBlendMode(TBlendMode::Normal);
        merged.SetLocked(false);
    });
}

} // namespace qm
