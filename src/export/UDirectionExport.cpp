#include "export/UDirectionExport.h"

#include "model/UDirectionTags.h"

#include <algorithm>

#include "algorithms/UNormalMap.h"
#include "algorithms/UPixelTransforms.h"
#include "model/UDocumentSnapshot.h"
#include "model/USpriteDocument.h"

namespace qm {

bool HasFacingTags(const TSpriteDocument& ADocument)
{
    for (int32_t t = 0; t < ADocument.TagCount(); ++t)
        if (ADocument.GetTag(t).Facing() != TFacing::None) return true;
    return false;
}

std::unique_ptr<TSpriteDocument> CopyExportDocument(const TSpriteDocument& ADocument)
{
    auto copy = std::make_unique<TSpriteDocument>(ADocument.Kind(), ADocument.Width(), ADocument.Height());
    copy->RestoreStructure(*ADocument.CaptureStructure());
    for (int32_t f = 0; f < ADocument.FrameCount(); ++f)
        copy->GetFrame(f).SetMirrored(ADocument.GetFrame(f).Mirrored());
    copy->Palette().Assign(ADocument.Palette());
    copy->Palette().SetActiveVariant(ADocument.Palette().ActiveVariant());
    copy->SetGrids(ADocument.Grids());
    copy->SetExportTargets(ADocument.ExportTargets());
    return copy;
}

namespace {

// Appends the mirror images of frames AFrom..ATo; returns the index of the first new frame.
int32_t AppendMirroredFrames(TSpriteDocument& ADocument, int32_t AFrom, int32_t ATo)
{
    const int32_t start = ADocument.FrameCount();
    for (int32_t j = AFrom; j <= ATo; ++j) {
        TSpriteFrame& frame = ADocument.AddFrame(-1, ADocument.GetFrame(j).Duration());
        const int32_t added = ADocument.FrameCount() - 1;
        for (int32_t l = 0; l < ADocument.LayerCount(); ++l) {
            auto flipped = FlipBufferHorizontal(ADocument.Cel(l, j));
            if (ADocument.GetLayer(l).IsNormals()) MirrorNormalIndices(*flipped, true);
            ADocument.Cel(l, added).Assign(*flipped);
        }
        frame.Data().Assign(ADocument.GetFrame(j).Data());
        frame.Data().Flip(TFlipAxis::Horizontal, ADocument.Width(), ADocument.Height());
        frame.SetMirrored(true);
    }
    return start;
}

} // namespace

std::unique_ptr<TSpriteDocument> DirectionExportDocument(const TSpriteDocument& ADocument)
{
    if (ADocument.Kind() != TDocumentKind::Animation || !ADocument.Directions().Enabled() ||
        !HasFacingTags(ADocument))
        return nullptr;
    auto copy = CopyExportDocument(ADocument);
    const TDirectionNaming naming = copy->Directions().Naming;
    const bool mirrorFrames = copy->Directions().Mirrors == TMirrorMode::Frames;
    for (const TDerivedDirection& derived : DerivedDirections(*copy)) {
        const TAnimTag source = copy->GetTag(derived.SourceTag);
        const std::string name = DirectionalName(derived.Name, derived.Facing, naming);
        if (mirrorFrames) {
            const int32_t start = AppendMirroredFrames(*copy, source.FromFrame(), source.ToFrame());
            TAnimTag& tag = copy->AddTag(name, start, copy->FrameCount() - 1, source.Direction());
            tag.SetColor(source.Color());
        } else {
            TAnimTag& tag = copy->AddTag(name, source.FromFrame(), source.ToFrame(), source.Direction());
            tag.SetMirrorExport(true);
            tag.SetColor(source.Color());
        }
    }
    for (int32_t t = 0; t < copy->TagCount(); ++t) {
        TAnimTag& tag = copy->GetTag(t);
        if (tag.Facing() == TFacing::None) continue;
        tag.SetName(DirectionalName(tag.Name(), tag.Facing(), naming));
        tag.SetFacing(TFacing::None);
    }
    return copy;
}

} // namespace qm
