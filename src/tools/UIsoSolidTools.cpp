/*
 * Defines the solid tools. Each one turns the dragged start and end cells into TIsoSolid values
 * with BuildSolids and draws them in DrawShape. The block and the catalogue shapes pass their
 * solids to DrawSolids together with their outline toggle. The cylinder rasterises its own solid
 * so it can shade the wall with a palette ramp. Every solid rests on FFixed, the fixed coordinate
 * of the drag plane, and rises by the height option.
 */
#include "tools/UIsoSolidTools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// Every group colour of the palette group holding AIndex, brightest first; empty when the
// index is in no group.
std::vector<uint8_t> BrightnessRamp(const TPalette& APalette, uint8_t AIndex)
{
    int32_t group = -1;
    int32_t position = -1;
    // When the index is in no group the ramp is empty, and the cylinder keeps its flat face
    // colours.
    if (!APalette.FindInGroups(AIndex, group, position)) return {};
    std::vector<uint8_t> ramp = APalette.GetGroup(group).Indices;
    const auto luminance = [&APalette](uint8_t AEntry) {
        // Entries past the palette's count get luminance 0, so they sort after every brighter
        // entry.
        return AEntry <= APalette.Count() ? TPalette::Luminance(APalette.GetColor(AEntry)) : 0.0;
    };
    // Exchange sort: for each position, every later entry that is strictly brighter is swapped
    // into it, so equally bright entries keep their order.
    for (size_t i = 0; i + 1 < ramp.size(); ++i)
        for (size_t j = i + 1; j < ramp.size(); ++j)
            if (luminance(ramp[j]) > luminance(ramp[i])) std::swap(ramp[i], ramp[j]);
    return ramp;
}

} // namespace

// ---- block -------------------------------------------------------------------------------------

TIsoBlockTool::TIsoBlockTool(TToolContext& AContext) : TIsoDragTool(AContext, "iso-block", TrNoop("Blocco"))
{
    FHeight = AddOption(TToolOption::CreateNumber("height", TrNoop("Altezza"), 1, 32, 1));
    FOutline = AddOption(TToolOption::CreateToggle("outline", TrNoop("Contorno"), false));
}

std::vector<TIsoSolid> TIsoBlockTool::BuildSolids(const TPoint& AStart, const TPoint& AEnd) const
{
    const TCellSpan f = TCellSpan::Between(AStart, AEnd);
    // The box spans the footprint of the two dragged cells and rises from FFixed to FFixed plus
    // the height.
    return {TIsoSolid::Box(f.U0, f.V0, FFixed, f.U1, f.V1, FFixed + FHeight->Value())};
}

void TIsoBlockTool::DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers)
{
    DrawSolids(BuildSolids(AStart, AEnd), FOutline->AsBoolean());
}

// ---- cylinder ----------------------------------------------------------------------------------

TIsoCylinderTool::TIsoCylinderTool(TToolContext& AContext)
    : TIsoDragTool(AContext, "iso-cylinder", TrNoop("Cilindro"))
{
    FHeight = AddOption(TToolOption::CreateNumber("height", TrNoop("Altezza"), 1, 32, 2));
}

std::vector<TIsoSolid> TIsoCylinderTool::BuildSolids(const TPoint& AStart, const TPoint& AEnd) const
{
    // The radius is the larger axis distance in cells plus a half, centred on the start cell's
    // middle. A drag from (2,2) to (5,3) gives centre (2.5,2.5) and radius 3.5.
    const double radius = std::max(std::abs(AEnd.X - AStart.X), std::abs(AEnd.Y - AStart.Y)) + 0.5;
    return {TIsoSolid::Cylinder(AStart.X + 0.5, AStart.Y + 0.5, radius, FFixed, FFixed + FHeight->Value())};
}

void TIsoCylinderTool::DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers)
{
    const TSpriteDocument* document = FContext.Document();
    // Without a document there is no palette, so the ramp stays empty.
    const std::vector<uint8_t> ramp =
        document != nullptr ? BrightnessRamp(document->Palette(), FaceColor(TIsoFace::Left)) : std::vector<uint8_t>{};
    const std::array<uint8_t, 4> colors = FaceColors();
    RasterSolids(IsoGrid(), BuildSolids(AStart, AEnd), [&](int32_t X, int32_t Y, TIsoFace AFace, const TIsoVec& ANormal) {
        uint8_t index = colors[static_cast<size_t>(AFace)];
        // Top faces, and walls when there is no ramp, keep the face colour from FaceColors.
        if (AFace != TIsoFace::Top && !ramp.empty()) {
            // The angle of the wall normal from +gy towards +gx cuts the visible wall into one
            // band per ramp colour.
            const double t = std::clamp((std::atan2(ANormal.X, ANormal.Y) + std::numbers::pi / 4) / (std::numbers::pi / 2),
                                        0.0, 1.0);
            // t maps the normal's angle from -45° to +45° onto 0..1. A normal along +gy gives
            // atan2(0,1) = 0, so t = 0.5, and with four ramp colours trunc(0.5*4) = 2 picks the
            // third colour.
            const size_t count = ramp.size();
            // The min keeps t = 1 on the last band: with four colours trunc(4) = 4 is clamped to
            // index 3.
            index = ramp[std::min(count - 1, static_cast<size_t>(std::trunc(t * static_cast<double>(count))))];
        }
        FContext.Plot(X, Y, index, false);
    });
}

// ---- shapes ------------------------------------------------------------------------------------

TIsoShapeTool::TIsoShapeTool(TToolContext& AContext, TIsoShape AShape)
    : TIsoDragTool(AContext, IsoShapeInfo(AShape).Id, IsoShapeInfo(AShape).Name), FShape(AShape)
{
    const TIsoShapeInfo info = IsoShapeInfo(AShape);
    if (AShape == TIsoShape::Stairs)
        FSteps = AddOption(TToolOption::CreateNumber("steps", TrNoop("Gradini"), 1, 32, 4));
    // The height default comes from the shape's catalogue entry.
    FHeight = AddOption(TToolOption::CreateNumber("height", TrNoop("Altezza"), 1, 32, info.DefaultHeight));
    if (info.Oriented)
        FDirection = AddOption(TToolOption::CreateChoice("direction", TrNoop("Orientamento"),
                                                         {TrNoop("↘"), TrNoop("↖"), TrNoop("↙"), TrNoop("↗")}, 0));
    FOutline = AddOption(TToolOption::CreateToggle("outline", TrNoop("Contorno"), false));
}

std::vector<TIsoSolid> TIsoShapeTool::BuildSolids(const TPoint& AStart, const TPoint& AEnd) const
{
    const TCellSpan f = TCellSpan::Between(AStart, AEnd);
    // Shapes without a direction option get direction 0, and shapes without a steps option get one
    // step.
    return BuildShapeSolids(FShape, f.U0, f.V0, f.U1, f.V1, FFixed, FHeight->Value(),
                            FDirection != nullptr ? FDirection->Value() : 0, FSteps != nullptr ? FSteps->Value() : 1);
}

void TIsoShapeTool::DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers)
{
    DrawSolids(BuildSolids(AStart, AEnd), FOutline->AsBoolean());
}

} // namespace qm
