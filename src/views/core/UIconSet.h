#pragma once
// The built-in interface icons: 92 monochrome glyphs of 16 x 16 cells, each empty, half ink or
// full ink, and their bitmaps at whole-number scales in any colour.

#include <cstdint>
#include <string>

#include "algorithms/URgbaImage.h"

namespace qm {

enum class TIconId {
    Pencil, Eraser, Bucket, Eyedropper, Line, Rectangle, Ellipse, SelectRect,
    MagicWand, Move, Hand, Zoom, Eye, EyeOff, Lock, Unlock,
    Plus, Minus, Duplicate, Trash, Play, Pause, FirstFrame, PrevFrame,
    NextFrame, LastFrame, Loop, Onion, Grid, Symmetry, ReplaceColor, Shade,
    SelectEllipse, Lasso, SelectPolygon, Transform, Dither, Gradient, Polygon, Curve,
    Ruler, IsoLine, IsoRect, IsoPolygon, IsoEllipse, IsoTile, FaceFill, IsoBlock,
    IsoCylinder, IsoStairs, IsoShadow, IsoSelect, FaceSelect, IsoMove, Pivot, PanelPreview,
    PanelColors, PanelLayers, PanelPalette, PanelGroups, ChevronDown, ChevronRight, TerrainBits, PanelTerrains,
    Collision, TileProps, Close, ChevronLeft, FrameData, Link, Folder, Refresh,
    ViewList, NineSlice, Font, Beer, CloneStamp, Effects, SkewH, SkewV,
    RecordFrame, Keyframe, IsoRamp, IsoHalfBlock, IsoSlab, IsoWall, IsoPillar, IsoLBlock,
    IsoCornerStep, IsoCornerTower, IsoCornerRamp, IsoPrism
};

inline constexpr int32_t kIconCount = 92;
inline constexpr int32_t kIconCells = 16;

// The ink of one cell: 0 empty, 1 half, 2 full; 0 outside the glyph.
int32_t IconPixel(TIconId AIcon, int32_t X, int32_t Y);
// The icon's name ("pencil", "select-rect", "dither-brush"...).
const char* IconName(TIconId AIcon);
// Exact, case-sensitive match against the 92 names; the first match wins.
bool TryIconIdFromName(const std::string& AName, TIconId& AId);
// A picture 16 x AScale pixels square (a scale below 1 counts as 1): full-ink cells are blocks
// of AColor, half-ink cells blocks of AColor with its alpha halved, both premultiplied by alpha;
// empty cells stay transparent.
TRgbaImage RenderIconBitmap(TIconId AIcon, TAlphaColor AColor, int32_t AScale);

} // namespace qm
