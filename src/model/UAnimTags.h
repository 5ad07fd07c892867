#pragma once
// Animation tags and the document's direction settings: which facings a directional sprite
// has, which side is drawn, how mirrored facings are exported and how facings are named.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

enum class TFacing : uint8_t { None, S, SE, E, NE, N, NW, W, SW };
enum class TDirectionCount : uint8_t { None, Four, Eight };
// Right: the east side is drawn and the west side is its mirror; Left the other way round.
enum class TDrawnSide : uint8_t { Right, Left };
// Frames: mirrored facings are exported as flipped frames; NamesOnly: the game flips them.
enum class TMirrorMode : uint8_t { Frames, NamesOnly };
enum class TDirectionNaming : uint8_t { Compass, Words, Numbers };

struct TDirectionSettings {
    TDirectionCount Count = TDirectionCount::None;
    TDrawnSide DrawnSide = TDrawnSide::Right;
    TMirrorMode Mirrors = TMirrorMode::Frames;
    TDirectionNaming Naming = TDirectionNaming::Compass;

    static TDirectionSettings Default() { return {}; }
    bool Enabled() const { return Count != TDirectionCount::None; }
    bool SameAs(const TDirectionSettings& AOther) const { return *this == AOther; }
    // S, E, N, W for four; S, SE, E, NE, N, NW, W, SW for eight; empty for none.
    std::vector<TFacing> Facings() const;
    friend bool operator==(const TDirectionSettings&, const TDirectionSettings&) = default;
};

// The timeline colours given to new tags in turn.
inline constexpr std::array<TAlphaColor, 6> DefaultTagColors = {0xFFD9534Fu, 0xFF5CB85Cu, 0xFF5B9BD5u,
                                                                0xFFF0AD4Eu, 0xFFA569BDu, 0xFF4DB6ACu};

// Empty for None.
std::string FacingSuffix(TFacing AFacing, TDirectionNaming ANaming);
// ABase + "_" + suffix ("cammina_se", "cammina_down_right", "cammina_7"); ABase for None.
std::string DirectionalName(const std::string& ABase, TFacing AFacing, TDirectionNaming ANaming);
// The drawn facing whose horizontal mirror gives AFacing; None for a facing that is drawn.
TFacing MirrorSourceFacing(TFacing AFacing, TDrawnSide ADrawnSide);
// Recognises a facing suffix after "_" or "-" at the end of AName; the longest suffix wins.
// ABase keeps AName's letter case. Without a match ABase is AName and AFacing None.
bool SplitFacingSuffix(const std::string& AName, std::string& ABase, TFacing& AFacing, bool AAllowNumbers);

// Stored texts, lower case, parsed by exact comparison. The empty text is the facing None.
std::string_view FacingText(TFacing AFacing);
bool TryParseFacing(std::string_view AText, TFacing& AFacing);
std::string_view DirectionCountText(TDirectionCount AValue);  // "none", "4", "8"
bool TryParseDirectionCount(std::string_view AText, TDirectionCount& AValue);
std::string_view DrawnSideText(TDrawnSide AValue);  // "right", "left"
bool TryParseDrawnSide(std::string_view AText, TDrawnSide& AValue);
std::string_view MirrorModeText(TMirrorMode AValue);  // "frames", "names"
bool TryParseMirrorMode(std::string_view AText, TMirrorMode& AValue);
std::string_view DirectionNamingText(TDirectionNaming AValue);  // "compass", "words", "numbers"
bool TryParseDirectionNaming(std::string_view AText, TDirectionNaming& AValue);

// A named run of frames, both ends inclusive. The document checks the range.
class TAnimTag {
public:
    TAnimTag(std::string AName, int32_t AFrom, int32_t ATo, TAnimDirection ADirection);
    static std::unique_ptr<TAnimTag> Create(std::string AName, int32_t AFrom, int32_t ATo, TAnimDirection ADirection);
    std::unique_ptr<TAnimTag> Clone() const { return std::make_unique<TAnimTag>(*this); }

    int32_t FrameCount() const { return FToFrame - FFromFrame + 1; }
    bool Contains(int32_t AFrame) const { return AFrame >= FFromFrame && AFrame <= FToFrame; }

    const std::string& Name() const { return FName; }
    void SetName(const std::string& AValue) { FName = AValue; }
    int32_t FromFrame() const { return FFromFrame; }
    void SetFromFrame(int32_t AValue) { FFromFrame = AValue; }
    int32_t ToFrame() const { return FToFrame; }
    void SetToFrame(int32_t AValue) { FToFrame = AValue; }
    TAnimDirection Direction() const { return FDirection; }
    void SetDirection(TAnimDirection AValue) { FDirection = AValue; }
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor AValue) { FColor = AValue; }
    TFacing Facing() const { return FFacing; }
    void SetFacing(TFacing AValue) { FFacing = AValue; }
    bool MirrorExport() const { return FMirrorExport; }
    void SetMirrorExport(bool AValue) { FMirrorExport = AValue; }

private:
    std::string FName;
    int32_t FFromFrame;
    int32_t FToFrame;
    TAnimDirection FDirection;
    TAlphaColor FColor = DefaultTagColors[0];
    TFacing FFacing = TFacing::None;
    bool FMirrorExport = false;
};

} // namespace qm
