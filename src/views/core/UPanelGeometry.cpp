#include "views/core/UPanelGeometry.h"

#include <algorithm>
#include <cmath>

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteLayer.h"
#include "model/UTextUtils.h"

namespace qm {

int32_t LayerPanelHeight(int32_t ALayerCount)
{
    return std::max(1, ALayerCount) * static_cast<int32_t>(kLayerRowHeight);
}

int32_t LayerAtY(double Y, int32_t ALayerCount)
{
    const int32_t row = FloorInt(Y / kLayerRowHeight);
    if (row < 0 || row >= ALayerCount) return -1;
    return ALayerCount - 1 - row;
}

int32_t LayerRowOf(int32_t ALayer, int32_t ALayerCount) { return ALayerCount - 1 - ALayer; }

TPanelRect LayerRowRect(int32_t ARow, double AWidth)
{
    return {0, ARow * kLayerRowHeight, AWidth, (ARow + 1) * kLayerRowHeight};
}

TLayerRowPart LayerRowPartAt(double X)
{
    if (X < kLayerEyeHitRight) return TLayerRowPart::Visibility;
    if (X < kLayerLockHitRight) return TLayerRowPart::Lock;
    return TLayerRowPart::Name;
}

TPanelRect LayerNameRect(int32_t ARow, double AWidth, bool AHasEffect)
{
    const TPanelRect row = LayerRowRect(ARow, AWidth);
    return {kLayerNameLeft, row.Top, AWidth - (AHasEffect ? 82 : 64), row.Bottom};
}

TPanelRect LayerNoteRect(int32_t ARow, double AWidth)
{
    const TPanelRect row = LayerRowRect(ARow, AWidth);
    return {AWidth - 64, row.Top, AWidth - 6, row.Bottom};
}

std::string LayerNoteText(const TSpriteLayer& ALayer)
{
    std::string note;
    if (ALayer.Opacity() != 255) note = fmt::sprintf("%d%%", RoundHalfEven(ALayer.Opacity() * 100.0 / 255.0));
    switch (ALayer.BlendMode()) {
    case TBlendMode::Multiply: note = TrimBlanks(note + " " + Translate("Molt")); break;
    case TBlendMode::Screen: note = TrimBlanks(note + " " + Translate("Schermo")); break;
    case TBlendMode::Normal: break;
    }
    if (ALayer.IsReference()) note = TrimBlanks(Translate("rif.") + " " + note);
    return note;
}

int32_t PaletteGroupColumns(double AWidth)
{
    return std::max(1, TruncInt((AWidth + kGroupGap) / (kGroupCellSize + kGroupGap)));
}

TPaletteGroupsLayout LayoutPaletteGroups(const std::vector<int32_t>& ACounts, double AWidth)
{
    TPaletteGroupsLayout layout;
    layout.Columns = PaletteGroupColumns(AWidth);
    layout.Counts = ACounts;
    const double step = kGroupCellSize + kGroupGap;
    double top = 0;
    for (const int32_t count : ACounts) {
        const int32_t rows = std::max(1, (count + layout.Columns - 1) / layout.Columns);
        const double height = kGroupNameHeight + rows * step - kGroupGap;
        layout.Tops.push_back(top);
        layout.Heights.push_back(height);
        top += height + kGroupSpacing;
    }
    if (!ACounts.empty()) layout.ViewHeight = top - kGroupSpacing + 2;
    return layout;
}

TPaletteGroupsLayout LayoutPaletteGroups(const TPalette& APalette, double AWidth)
{
    std::vector<int32_t> counts;
    for (int32_t g = 0; g < APalette.GroupCount(); ++g)
        counts.push_back(static_cast<int32_t>(APalette.GetGroup(g).Indices.size()));
    return LayoutPaletteGroups(counts, AWidth);
}

TPanelRect TPaletteGroupsLayout::SwatchRect(int32_t AGroup, int32_t AColour) const
{
    const double step = kGroupCellSize + kGroupGap;
    const double x = (AColour % Columns) * step;
    const double y = Tops[static_cast<size_t>(AGroup)] + kGroupNameHeight + (AColour / Columns) * step;
    return {x, y, x + kGroupCellSize, y + kGroupCellSize};
}

TPanelRect TPaletteGroupsLayout::GroupBand(int32_t AGroup, double AWidth) const
{
    const double top = Tops[static_cast<size_t>(AGroup)];
    return {0, top, AWidth, top + Heights[static_cast<size_t>(AGroup)]};
}

int32_t TPaletteGroupsLayout::HitTest(double X, double Y, int32_t& ASwatch) const
{
    ASwatch = -1;
    for (size_t g = 0; g < Tops.size(); ++g) {
        if (Y < Tops[g] || Y >= Tops[g] + Heights[g]) continue;
        const auto group = static_cast<int32_t>(g);
        for (int32_t k = 0; k < Counts[g]; ++k)
            if (SwatchRect(group, k).Contains(X, Y)) {
                ASwatch = k;
                break;
            }
        return group;
    }
    return -1;
}

TPanelRect ColorPairPrimaryRect(double, double AHeight)
{
    const double s = 0.62 * AHeight;
    return {0, 0, s, s};
}

TPanelRect ColorPairSecondaryRect(double AWidth, double AHeight)
{
    const double s = 0.62 * AHeight;
    return {AWidth - s, AHeight - s, AWidth, AHeight};
}

} // namespace qm
