#pragma once
// Small value types shared by the document model, the pixel algorithms and the tools.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qm {

// ARGB colour word: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7; straight alpha.
using TAlphaColor = uint32_t;

// Rounds to the nearest integer, exact halves to the even one (2.5 -> 2, 3.5 -> 4).
inline int32_t RoundHalfEven(double AValue) { return static_cast<int32_t>(std::nearbyint(AValue)); }
inline int64_t RoundHalfEven64(double AValue) { return static_cast<int64_t>(std::nearbyint(AValue)); }
inline int32_t FloorInt(double AValue) { return static_cast<int32_t>(std::floor(AValue)); }
inline int32_t CeilInt(double AValue) { return static_cast<int32_t>(std::ceil(AValue)); }
inline int32_t TruncInt(double AValue) { return static_cast<int32_t>(AValue); }

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TPointF {
    float X = 0;
    float Y = 0;
    friend bool operator==(const TPointF&, const TPointF&) = default;
};

// Half-open rectangle: Left and Top inclusive, Right and Bottom exclusive.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    static TRect FromSize(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
    {
        return {ALeft, ATop, ALeft + AWidth, ATop + AHeight};
    }
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    // True when the rectangle covers no pixel (right <= left or bottom <= top).
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int32_t X, int32_t Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
    bool Contains(TPoint P) const { return Contains(P.X, P.Y); }
    // Intersection; (0, 0, 0, 0) when the two do not overlap.
    TRect Intersect(const TRect& AOther) const
    {
        TRect r{std::max(Left, AOther.Left), std::max(Top, AOther.Top), std::min(Right, AOther.Right),
                std::min(Bottom, AOther.Bottom)};
        return r.IsEmpty() ? TRect{} : r;
    }
    // Smallest rectangle holding both; an empty side is ignored.
    TRect Union(const TRect& AOther) const
    {
        if (AOther.IsEmpty()) return *this;
        if (IsEmpty()) return AOther;
        return {std::min(Left, AOther.Left), std::min(Top, AOther.Top), std::max(Right, AOther.Right),
                std::max(Bottom, AOther.Bottom)};
    }
    TRect Offset(int32_t DX, int32_t DY) const { return {Left + DX, Top + DY, Right + DX, Bottom + DY}; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

enum class TDocumentChangeKind {
    Pixels, Layers, Frames, Palette, Size, Kind, Selection, Tags, Grids, Sheet, Tileset, FrameData,
    ExportTargets, NineSlice, Font
};

struct TDocumentChange {
    TDocumentChangeKind Kind = TDocumentChangeKind::Pixels;
    int32_t LayerIndex = -1;
    int32_t FrameIndex = -1;
    TRect Area;

    static TDocumentChange Create(TDocumentChangeKind AKind, int32_t ALayerIndex, int32_t AFrameIndex)
    {
        return {AKind, ALayerIndex, AFrameIndex, TRect{}};
    }
    static TDocumentChange Create(TDocumentChangeKind AKind, int32_t ALayerIndex, int32_t AFrameIndex,
                                  const TRect& AArea)
    {
        return {AKind, ALayerIndex, AFrameIndex, AArea};
    }
};

// Entry i is the new palette index of pixels that held index i.
using TIndexMap = std::array<uint8_t, 256>;
TIndexMap IdentityIndexMap();

enum class TDocumentKind { Static, Animation };
enum class TBlendMode { Normal, Multiply, Screen };
enum class TLayerKind { Normal, Reference, Normals };
enum class TOccluderSource { None, Collisions, Alpha };
enum class TAnimDirection { Forward, Reverse, PingPong };
enum class TIsoProjection { TwoToOne, OneToOne };
enum class TIsoPlane { Top, Left, Right };
enum class TLightDirection { North, NorthEast, East, SouthEast, South, SouthWest, West, NorthWest };
enum class TGridStyle { Solid, Dashed, Dots };
enum class TSnapMode { Pixel, CellCenter, Vertex };
enum class TSelectionMode { Replace, Add, Subtract, Intersect };
enum class TCanvasAnchor { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// Base of every expected, user-facing failure; the message is already translated.
class ESpriteError : public std::runtime_error {
public:
    explicit ESpriteError(const std::string& AMessage) : std::runtime_error(AMessage) {}
};

class EPaletteLocked : public ESpriteError {
public:
    using ESpriteError::ESpriteError;
};

class EPaletteFull : public ESpriteError {
public:
    using ESpriteError::ESpriteError;
};

class EPaletteLinked : public ESpriteError {
public:
    using ESpriteError::ESpriteError;
};

} // namespace qm
