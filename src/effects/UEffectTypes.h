#pragma once
// The effect framework: how an effect describes its parameters, the values of one run, the
// input it renders from and the output it renders into, the registry of effect instances and
// the numeric helpers the effect families share. No user interface, no document access.
//
// Effects work on palette indices (0 = transparent, index i shows palette entry i - 1). All
// coordinates of an input and an output are zone coordinates 0..Width - 1, 0..Height - 1.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

class TPalette;
class TPixelBuffer;

enum class TEffectParamKind { Int, Bool, Choice, Color, Location };

enum class TEffectAnchor {
    ZoneCenter, ShapeCenter, ShapeTop, ShapeBottom, ZoneBottom, ZoneLeft, ZoneRight, ZoneTop, ZoneBottomRight
};

enum class TEffectFamily { Light, Particles, Transform, Holes, Water, Surface, Backdrop, Motion, Ui, Action, Script };

enum class TEffectFrameMode { NewFrames, ExistingFrames };

enum class TEffectFrameScope { Tag, All, Selected };

// The point of a Location parameter that nobody placed; only X is compared when testing for it.
constexpr TPoint UnsetEffectPoint{-2147483647, -2147483647};
inline bool IsUnsetEffectPoint(const TPoint& APoint) { return APoint.X == UnsetEffectPoint.X; }

// One parameter of an effect. Build it with the named constructors; Caption and Choices hold
// Italian source texts, translated where shown.
struct TEffectParam {
    std::string Id;
    std::string Caption;
    TEffectParamKind Kind = TEffectParamKind::Int;
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t DefaultValue = 0;
    std::vector<std::string> Choices;
    TAlphaColor DefaultColor = 0;
    std::string EnabledBy; // Id of a Bool parameter that enables this one; empty = always enabled

    static TEffectParam Int(std::string AId, std::string ACaption, int32_t AMin, int32_t AMax, int32_t ADefault);
    static TEffectParam Bool(std::string AId, std::string ACaption, bool ADefault);
    static TEffectParam Choice(std::string AId, std::string ACaption, std::vector<std::string> AChoices,
                               int32_t ADefault);
    static TEffectParam Color(std::string AId, std::string ACaption, TAlphaColor AColor);
    static TEffectParam Point(std::string AId, std::string ACaption, TEffectAnchor AAnchor);
    // A copy enabled only while the Bool parameter AId is on.
    TEffectParam When(std::string AId) const;
};

// The values of one run. Values, Colors and Points are indexed by parameter position.
struct TEffectSettings {
    std::vector<int32_t> Values;     // 0 for Color parameters, the anchor ordinal for Location ones
    std::vector<TAlphaColor> Colors; // meaningful for Color parameters; others hold their DefaultColor
    std::vector<TPoint> Points;      // Location points in zone coordinates, else UnsetEffectPoint
    uint32_t Seed = 1;
    int32_t Frames = 1;
    int32_t Duration = 100;
    TEffectFrameMode FrameMode = TEffectFrameMode::NewFrames;
    bool AllLayers = false;
    bool ExistingColors = false;
    bool InsideOnly = false;
    bool PerFrame = false;
    TEffectFrameScope FrameScope = TEffectFrameScope::Tag;
    bool PointsFollow = false;
    int32_t SelectedFrom = -1;
    int32_t SelectedTo = -1;

    friend bool operator==(const TEffectSettings&, const TEffectSettings&) = default;
};

struct TEffectCombinationItem {
    std::string EffectId;
    std::string Values; // settings text, possibly "{}"
    friend bool operator==(const TEffectCombinationItem&, const TEffectCombinationItem&) = default;
};

struct TEffectCombination {
    std::string Name;
    bool Builtin = false;
    std::vector<TEffectCombinationItem> Items;
    friend bool operator==(const TEffectCombination&, const TEffectCombination&) = default;
};

// What Render reads; lives for one rendering pass. Owns its masks and source, borrows the palette.
class TEffectInput {
public:
    // AArea and ASource have the zone's size; the shape mask and the bounds are computed here.
    TEffectInput(const TRect& AZone, std::unique_ptr<TPixelBuffer> AArea, std::unique_ptr<TPixelBuffer> ASource,
                 const TPalette& APalette, bool APaintAll);
    ~TEffectInput();
    TEffectInput(const TEffectInput&) = delete;
    TEffectInput& operator=(const TEffectInput&) = delete;

    const TRect& Zone() const { return FZone; }
    const TPixelBuffer& Area() const { return *FArea; }
    const TPixelBuffer& Shape() const { return *FShape; }
    const TPixelBuffer& Source() const { return *FSource; }
    const TPalette& Palette() const { return *FPalette; }
    // Null unless the effect asked for the composite.
    const TPixelBuffer* Composite() const { return FComposite.get(); }
    void SetComposite(std::unique_ptr<TPixelBuffer> AComposite);
    bool HasShape() const { return FHasShape; }
    const TRect& ShapeBounds() const { return FShapeBounds; }
    const TRect& AreaBounds() const { return FAreaBounds; }
    bool PaintAll() const { return FPaintAll; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }

    bool InArea(int32_t X, int32_t Y) const;
    bool InShape(int32_t X, int32_t Y) const;
    bool CanPaint(int32_t X, int32_t Y) const;
    // Distance to the nearest shape pixel; 1e9 outside the zone or without shape. The field is
    // computed on the first call and kept.
    float Distance(int32_t X, int32_t Y) const;
    // Luma 0..1 of the source pixel's colour (IndexColor); 0 for index 0 or one past the palette.
    double SourceLuma(int32_t X, int32_t Y) const;
    int32_t Value(int32_t AParam) const { return Settings.Values[static_cast<size_t>(AParam)]; }
    // The placed point of parameter AParam, or the anchor's default position.
    TPoint PointOf(int32_t AParam, TEffectAnchor AAnchor) const;

    TEffectSettings Settings;
    TPoint Motion;
    bool HasMotion = false;
    std::vector<uint8_t> Ink; // one palette index per ink colour; 0 paints nothing

private:
    TRect FZone;
    std::unique_ptr<TPixelBuffer> FArea;
    std::unique_ptr<TPixelBuffer> FShape;
    std::unique_ptr<TPixelBuffer> FSource;
    const TPalette* FPalette;
    mutable std::vector<float> FDistance;
    std::unique_ptr<TPixelBuffer> FComposite;
    bool FHasShape = false;
    TRect FShapeBounds;
    TRect FAreaBounds;
    bool FPaintAll;
    int32_t FWidth;
    int32_t FHeight;
};

// What Render writes: the indices to paint, the pixels to take away, and whether anything fell
// outside what the run may paint.
class TEffectOutput {
public:
    TEffectOutput(int32_t AWidth, int32_t AHeight);
    ~TEffectOutput();
    TEffectOutput(const TEffectOutput&) = delete;
    TEffectOutput& operator=(const TEffectOutput&) = delete;

    TPixelBuffer& Paint() { return *FPaint; }
    const TPixelBuffer& Paint() const { return *FPaint; }
    TPixelBuffer& Remove() { return *FRemove; }
    const TPixelBuffer& Remove() const { return *FRemove; }

    bool Clipped = false;

private:
    std::unique_ptr<TPixelBuffer> FPaint;
    std::unique_ptr<TPixelBuffer> FRemove;
};

// A stateless effect; one instance per class lives in the registry.
class TEffect {
public:
    virtual ~TEffect() = default;

    virtual std::string Id() const = 0;
    virtual std::string Name() const = 0; // Italian source text
    virtual TEffectFamily Family() const = 0;
    virtual bool Animated() const { return false; }
    virtual bool Cyclic() const { return Animated(); }
    virtual bool NeedsShape() const { return true; }
    virtual bool MovesContent() const { return false; }
    virtual bool TakesPixels(const TEffectSettings& ASettings) const;
    virtual bool NeedsComposite() const { return false; }
    virtual bool PlaceBelow() const { return false; }
    virtual bool UsesMotion() const { return false; }
    virtual int32_t DefaultFrames() const { return Animated() ? 8 : 1; }
    virtual int32_t DefaultDuration() const { return 100; }
    virtual bool PointActive(const TEffectSettings& ASettings, int32_t AParam) const;
    // The same ids, kinds and order on every call: settings are indexed by position.
    virtual std::vector<TEffectParam> Params() const = 0;
    virtual std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const = 0;
    virtual void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const = 0;

    TEffectSettings DefaultSettings() const;
    int32_t ParamIndex(std::string_view AId) const;
    // Fitted to this effect; normalising twice equals normalising once.
    TEffectSettings Normalized(const TEffectSettings& ASettings) const;
};

// Registry: owns the effects in registration order. A second effect with an id already
// registered is freed and refused (returns false).
bool RegisterEffect(std::unique_ptr<TEffect> AEffect);
// Removes and frees AEffect when registered; otherwise nothing. Pointers to it dangle after.
void UnregisterEffect(const TEffect* AEffect);
int32_t EffectCount();
// Raises std::out_of_range outside 0..EffectCount() - 1.
TEffect& EffectAt(int32_t AIndex);
// Null when no effect has exactly that id. Look effects up again after a script synchronisation
// instead of keeping the pointer.
TEffect* FindEffect(std::string_view AId);
// Italian caption of a family (translated by the caller where shown).
std::string EffectFamilyName(TEffectFamily AFamily);

// Shared helpers of the effect families.
TPoint AnchorPoint(TEffectAnchor AAnchor, const TRect& AAreaBounds, const TRect& AShapeBounds);
double Ease(int32_t AKind, double T);
double EasePingPong(int32_t AKind, double T);
// "Lineare", "Morbida", "Rimbalzo", "Elastica": the captions of the easing kinds.
std::vector<std::string> EasingChoices();
TAlphaColor LerpColor(TAlphaColor A, TAlphaColor B, double T);
bool PaletteHasRoom(const TPalette& APalette);
// The colour an effect reads for palette index AIndex: the entry's own colour, never the colour
// a variant shows for it (0 for index 0 and past the palette). Effects mix these colours and
// look the result up among the same colours (NearestPaletteIndex), so a run writes the same
// indices whichever variant the document shows; the variant then colours them like the rest.
TAlphaColor IndexColor(const TPalette& APalette, uint8_t AIndex);
// One palette index per colour; may append colours to APalette when AAllowAdd and there is
// room (pass a copy for checks that must not change the palette).
std::vector<uint8_t> ColorsToPaletteIndices(TPalette& APalette, const std::vector<TAlphaColor>& AColors,
                                            bool AAllowAdd);
// The paint rule of every effect: index 0 paints nothing; a pixel the run may paint takes the
// index (a later write wins), any other only marks the output as clipped.
void PaintIndex(const TEffectInput& AInput, TEffectOutput& AOutput, int32_t X, int32_t Y, uint8_t AIndex);
// PaintIndex with ink number AInk of the input (nothing for an ink the input lacks).
void PaintInk(const TEffectInput& AInput, TEffectOutput& AOutput, int32_t X, int32_t Y, int32_t AInk);
// Exact Euclidean distance of every pixel to the nearest non-zero pixel of AMask, row-major;
// 1e9 everywhere when the mask is blank.
std::vector<float> DistanceField(const TPixelBuffer& AMask);

} // namespace qm
