#pragma once
// Geometry, hit tests and texts of the layer panel, the palette groups view and the colour
// pair view, kept apart from the widgets so they can be checked without a window.

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class TPalette;
class TSpriteLayer;

// A rectangle of logical pixels, right and bottom outside.
struct TPanelRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    double Width() const { return Right - Left; }
    double Height() const { return Bottom - Top; }
    bool Contains(double X, double Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
    bool operator==(const TPanelRect&) const = default;
};

// ---- Layer panel: one 26-pixel row per layer, the last layer in the top row ----

inline constexpr double kLayerRowHeight = 26;
inline constexpr double kLayerEyeLeft = 6;
inline constexpr double kLayerLockLeft = 28;
inline constexpr double kLayerNameLeft = 52;
inline constexpr double kLayerIconSlot = 18;
// Presses left of these x toggle the visibility, respectively the lock.
inline constexpr double kLayerEyeHitRight = 26;
inline constexpr double kLayerLockHitRight = 50;
// A drag starts once the pointer moved this far up or down.
inline constexpr double kLayerDragThreshold = 4;

enum class TLayerRowPart { Visibility, Lock, Name };

// max(1, count) rows.
int32_t LayerPanelHeight(int32_t ALayerCount);
// The layer shown in the row that holds Y, -1 above, below or between no rows.
int32_t LayerAtY(double Y, int32_t ALayerCount);
// The row that shows ALayer.
int32_t LayerRowOf(int32_t ALayer, int32_t ALayerCount);
TPanelRect LayerRowRect(int32_t ARow, double AWidth);
// What a left press at X acts on.
TLayerRowPart LayerRowPartAt(double X);
// The name's area: from 52 to W - 64, or to W - 82 with an effect mark.
TPanelRect LayerNameRect(int32_t ARow, double AWidth, bool AHasEffect);
TPanelRect LayerNoteRect(int32_t ARow, double AWidth);
// The short grey note: reference mark, opacity percentage and blend name, empty for a plain
// layer (translated).
std::string LayerNoteText(const TSpriteLayer& ALayer);

// ---- Palette groups view: a title line and a grid of swatches per group ----

inline constexpr double kGroupCellSize = 16;
inline constexpr double kGroupGap = 2;
inline constexpr double kGroupNameHeight = 18;
inline constexpr double kGroupSpacing = 8;

struct TPaletteGroupsLayout {
    int32_t Columns = 1;
    std::vector<double> Tops;
    std::vector<double> Heights;
    std::vector<int32_t> Counts; // colours per group
    double ViewHeight = kGroupNameHeight + 2;

    // The swatch of colour AColour (its position in the group) of group AGroup.
    TPanelRect SwatchRect(int32_t AGroup, int32_t AColour) const;
    // The group's band from its top to top + height.
    TPanelRect GroupBand(int32_t AGroup, double AWidth) const;
    // The group whose band holds Y, -1 for none; ASwatch the position of the colour whose
    // swatch holds the point, -1 for none.
    int32_t HitTest(double X, double Y, int32_t& ASwatch) const;
};

int32_t PaletteGroupColumns(double AWidth);
TPaletteGroupsLayout LayoutPaletteGroups(const TPalette& APalette, double AWidth);
// The same from the groups' colour counts alone.
TPaletteGroupsLayout LayoutPaletteGroups(const std::vector<int32_t>& ACounts, double AWidth);

// ---- Colour pair view: two overlapping squares of 0.62 x the height ----

TPanelRect ColorPairPrimaryRect(double AWidth, double AHeight);
TPanelRect ColorPairSecondaryRect(double AWidth, double AHeight);

} // namespace qm
