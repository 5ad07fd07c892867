#include "tools/UToolRegistry.h"

#include <stdexcept>

#include "algorithms/UIsoShapes.h"
#include "tools/UBucketTool.h"
#include "tools/UCloneStampTool.h"
#include "tools/UCurveTool.h"
#include "tools/UDitherBrushTool.h"
#include "tools/UEllipseTool.h"
#include "tools/UEraserTool.h"
#include "tools/UEyedropperTool.h"
#include "tools/UFaceFillTool.h"
#include "tools/UFaceSelectTool.h"
#include "tools/UGradientTool.h"
#include "tools/UIsoLineTool.h"
#include "tools/UIsoMoveTool.h"
#include "tools/UIsoPlaneTools.h"
#include "tools/UIsoPolygonTool.h"
#include "tools/UIsoSelectTool.h"
#include "tools/UIsoShadowTool.h"
#include "tools/UIsoSolidTools.h"
#include "tools/ULassoTool.h"
#include "tools/ULineTool.h"
#include "tools/UMagicWandTool.h"
#include "tools/UMoveTool.h"
#include "tools/UPencilTool.h"
#include "tools/UPivotTool.h"
#include "tools/UPolygonTool.h"
#include "tools/URectangleTool.h"
#include "tools/UReplaceColorTool.h"
#include "tools/URulerTool.h"
#include "tools/USelectBoxTool.h"
#include "tools/USelectPolygonTool.h"
#include "tools/UShadeTool.h"
#include "tools/USkewTool.h"
#include "tools/UToolCollision.h"
#include "tools/UToolFrameData.h"
#include "tools/UToolNineSlice.h"
#include "tools/UToolTerrainBits.h"
#include "tools/UToolTileProps.h"
#include "tools/UTransformTool.h"
#include "tools/UViewTools.h"

namespace qm {
namespace {

char16_t UpperAsciiLetter(char16_t AKey)
{
    return AKey >= u'a' && AKey <= u'z' ? static_cast<char16_t>(AKey - u'a' + u'A') : AKey;
}

} // namespace

std::unique_ptr<TToolRegistry> TToolRegistry::CreateEmpty() { return std::make_unique<TToolRegistry>(); }

std::unique_ptr<TToolRegistry> TToolRegistry::Create(TToolContext& AContext)
{
    auto registry = CreateEmpty();
    TToolRegistry& r = *registry;
    // The icon of every built-in tool bears the tool's identifier.
    auto add = [&r](std::shared_ptr<ITool> ATool, int32_t AGroup, char16_t AShortcut,
                    const std::string& AFlyout = std::string()) {
        const std::string id = ATool->GetId();
        r.Register(std::move(ATool), AGroup, id, AShortcut, AFlyout);
    };
    TToolContext& c = AContext;

    // Painting.
    add(std::make_shared<TPencilTool>(c), 0, u'B');
    add(std::make_shared<TEraserTool>(c), 0, u'E');
    add(std::make_shared<TDitherBrushTool>(c), 0, u'U');
    add(std::make_shared<TBucketTool>(c), 0, u'G');
    add(std::make_shared<TGradientTool>(c), 0, u'F');
    add(std::make_shared<TEyedropperTool>(c), 0, u'I');
    add(std::make_shared<TReplaceColorTool>(c), 0, u'K');
    add(std::make_shared<TShadeTool>(c), 0, u'D');
    add(std::make_shared<TCloneStampTool>(c), 0, u'N');
    // Shapes.
    add(std::make_shared<TLineTool>(c), 1, u'L');
    add(std::make_shared<TRectangleTool>(c), 1, u'R');
    add(std::make_shared<TEllipseTool>(c), 1, u'O');
    add(std::make_shared<TPolygonTool>(c), 1, u'P');
    add(std::make_shared<TCurveTool>(c), 1, u'C');
    // Selection and transformation.
    add(std::make_shared<TSelectBoxTool>(c, false), 2, u'M');
    add(std::make_shared<TSelectBoxTool>(c, true), 2, u'J');
    add(std::make_shared<TLassoTool>(c), 2, u'Q');
    add(std::make_shared<TSelectPolygonTool>(c), 2, u'Y');
    add(std::make_shared<TMagicWandTool>(c), 2, u'W');
    add(std::make_shared<TMoveTool>(c), 2, u'V');
    add(std::make_shared<TTransformTool>(c), 2, u'T');
    add(std::make_shared<TSkewTool>(c, true), 2, 0);
    add(std::make_shared<TSkewTool>(c, false), 2, 0);
    // View and measuring.
    add(std::make_shared<THandTool>(c), 3, u'H');
    add(std::make_shared<TZoomTool>(c), 3, u'Z');
    add(std::make_shared<TRulerTool>(c), 3, u'A');
    // Isometric tools.
    add(std::make_shared<TIsoLineTool>(c), 4, 0);
    add(std::make_shared<TIsoRectTool>(c), 4, 0);
    add(std::make_shared<TIsoPolygonTool>(c), 4, 0);
    add(std::make_shared<TIsoEllipseTool>(c), 4, 0);
    add(std::make_shared<TIsoTileTool>(c), 4, 0);
    add(std::make_shared<TFaceFillTool>(c), 4, 0);
    add(std::make_shared<TIsoBlockTool>(c), 4, 0);
    add(std::make_shared<TIsoCylinderTool>(c), 4, 0);
    add(std::make_shared<TIsoShapeTool>(c, TIsoShape::Ramp), 4, 0);
    add(std::make_shared<TIsoShapeTool>(c, TIsoShape::Stairs), 4, 0);
    for (int shape = static_cast<int>(TIsoShape::HalfBlock); shape <= static_cast<int>(TIsoShape::Prism); ++shape)
        add(std::make_shared<TIsoShapeTool>(c, static_cast<TIsoShape>(shape)), 4, 0, "iso-solids");
    add(std::make_shared<TIsoShadowTool>(c), 4, 0);
    add(std::make_shared<TIsoSelectTool>(c), 4, 0);
    add(std::make_shared<TFaceSelectTool>(c), 4, 0);
    add(std::make_shared<TIsoMoveTool>(c), 4, 0);
    add(std::make_shared<TPivotTool>(c), 4, 0);
    // Tileset tools, frame data, nine-slice.
    add(std::make_shared<TTerrainBitsTool>(c), 5, 0);
    add(std::make_shared<TCollisionTool>(c), 5, 0);
    add(std::make_shared<TTilePropsTool>(c), 5, 0);
    add(std::make_shared<TFrameDataTool>(c), 6, 0);
    add(std::make_shared<TNineSliceTool>(c), 7, 0);
    return registry;
}

void TToolRegistry::Register(std::shared_ptr<ITool> ATool, int32_t AGroup, const std::string& AIconName,
                             char16_t AShortcut, const std::string& AFlyout)
{
    FEntries.push_back({std::move(ATool), AGroup, AIconName, AShortcut, AShortcut, AFlyout});
}

const TToolEntry& TToolRegistry::CheckedEntry(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= GetCount())
        throw std::out_of_range("Tool registry index out of range: " + std::to_string(AIndex));
    return FEntries[static_cast<size_t>(AIndex)];
}

TToolEntry TToolRegistry::GetEntry(int32_t AIndex) const { return CheckedEntry(AIndex); }

int32_t TToolRegistry::IndexOf(const std::string& AId) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Tool && FEntries[i].Tool->GetId() == AId) return static_cast<int32_t>(i);
    return -1;
}

std::shared_ptr<ITool> TToolRegistry::Find(const std::string& AId) const
{
    const int32_t index = IndexOf(AId);
    return index < 0 ? nullptr : FEntries[static_cast<size_t>(index)].Tool;
}

void TToolRegistry::SetShortcut(int32_t AIndex, char16_t AKey)
{
    CheckedEntry(AIndex);
    FEntries[static_cast<size_t>(AIndex)].Shortcut = UpperAsciiLetter(AKey);
}

void TToolRegistry::ResetShortcuts()
{
    for (auto& entry : FEntries)
        entry.Shortcut = entry.DefaultShortcut;
}

std::shared_ptr<ITool> TToolRegistry::FindByShortcut(char16_t AKey) const
{
    if (AKey == 0) return nullptr;
    const char16_t key = UpperAsciiLetter(AKey);
    for (const auto& entry : FEntries)
        if (entry.Shortcut == key) return entry.Tool;
    return nullptr;
}

} // namespace qm
