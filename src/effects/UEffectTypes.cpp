/*
 * Implements the effect framework: the named parameter constructors, default and normalised
 * settings, the rendering input and output, the effect registry and the helpers the effect
 * families share. Normalized fits any settings to the current Params() by position, so stale or
 * short vectors become valid before a run. The input derives the area bounds, the shape mask and
 * its bounds once at construction; Render then queries area, shape, distance, luma and points and
 * writes through PaintIndex or PaintInk into the output buffers. The registry is a function-local
 * static vector that owns each effect, and lookups scan it linearly.
 */
#include "effects/UEffectTypes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "algorithms/UPaletteMapping.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {

// ---- parameters ----

namespace {

// Shared by all named constructors; Choices, DefaultColor and EnabledBy keep their member defaults
// unless the caller sets them afterwards.
TEffectParam MakeParam(std::string AId, std::string ACaption, TEffectParamKind AKind, int32_t AMin, int32_t AMax,
                       int32_t ADefault)
{
    TEffectParam p;
    p.Id = std::move(AId);
    p.Caption = std::move(ACaption);
    p.Kind = AKind;
    p.Min = AMin;
    p.Max = AMax;
    p.DefaultValue = ADefault;
    return p;
}

} // namespace

TEffectParam TEffectParam::Int(std::string AId, std::string ACaption, int32_t AMin, int32_t AMax, int32_t ADefault)
{
    return MakeParam(std::move(AId), std::move(ACaption), TEffectParamKind::Int, AMin, AMax, ADefault);
}

TEffectParam TEffectParam::Bool(std::string AId, std::string ACaption, bool ADefault)
{
    // The 0..1 range lets Normalized clamp any stored value of a Bool to 0 or 1.
    return MakeParam(std::move(AId), std::move(ACaption), TEffectParamKind::Bool, 0, 1, ADefault ? 1 : 0);
}

TEffectParam TEffectParam::Choice(std::string AId, std::string ACaption, std::vector<std::string> AChoices,
                                  int32_t ADefault)
{
    // Max is the last choice position: three choices give 0..2. An empty list gives Max -1, and
    // Normalized then clamps to Min, 0.
    TEffectParam p = MakeParam(std::move(AId), std::move(ACaption), TEffectParamKind::Choice, 0,
                               static_cast<int32_t>(AChoices.size()) - 1, ADefault);
    p.Choices = std::move(AChoices);
    return p;
}

TEffectParam TEffectParam::Color(std::string AId, std::string ACaption, TAlphaColor AColor)
{
    TEffectParam p = MakeParam(std::move(AId), std::move(ACaption), TEffectParamKind::Color, 0, 0, 0);
    // Defaults are forced opaque, as Normalized does with stored colours.
    p.DefaultColor = AColor | 0xFF000000u;
    return p;
}

TEffectParam TEffectParam::Point(std::string AId, std::string ACaption, TEffectAnchor AAnchor)
{
    const int32_t anchor = static_cast<int32_t>(AAnchor);
    // Min, Max and default all hold the anchor ordinal, so Normalized clamps any stored value of a
    // Location back to that ordinal.
    return MakeParam(std::move(AId), std::move(ACaption), TEffectParamKind::Location, anchor, anchor, anchor);
}

TEffectParam TEffectParam::When(std::string AId) const
{
    // Returns a modified copy; the original parameter stays enabled unconditionally.
    TEffectParam p = *this;
    p.EnabledBy = std::move(AId);
    return p;
}

// ---- effects ----

bool TEffect::TakesPixels(const TEffectSettings&) const { return MovesContent(); }

// By default every Location point counts as active.
bool TEffect::PointActive(const TEffectSettings&, int32_t) const { return true; }

TEffectSettings TEffect::DefaultSettings() const
{
    // Params() returns by value, so it is fetched once instead of per loop step.
    const std::vector<TEffectParam> params = Params();
    TEffectSettings s;
    for (const TEffectParam& p : params) {
        s.Values.push_back(p.DefaultValue);
        s.Colors.push_back(p.DefaultColor);
        // Unset points make PointOf fall back to the parameter's anchor.
        s.Points.push_back(UnsetEffectPoint);
    }
    s.Seed = 1;
    s.Frames = DefaultFrames();
    s.Duration = DefaultDuration();
    return s;
}

int32_t TEffect::ParamIndex(std::string_view AId) const
{
    // Linear scan; with duplicate ids the first wins, and -1 means no parameter has that id.
    const std::vector<TEffectParam> params = Params();
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].Id == AId) return static_cast<int32_t>(i);
    return -1;
}

TEffectSettings TEffect::Normalized(const TEffectSettings& ASettings) const
{
    const std::vector<TEffectParam> params = Params();
    TEffectSettings s = ASettings;
    const size_t n = params.size();
    // Resizing to the parameter count drops surplus entries from older settings; missing ones are
    // filled below from the defaults.
    s.Values.assign(n, 0);
    s.Colors.assign(n, 0);
    s.Points.assign(n, UnsetEffectPoint);
    for (size_t i = 0; i < n; ++i) {
        const TEffectParam& p = params[i];
        // Points survive only on Location parameters; every other slot stays unset.
        if (p.Kind == TEffectParamKind::Location && i < ASettings.Points.size()) s.Points[i] = ASettings.Points[i];
        s.Values[i] = i < ASettings.Values.size() ? ASettings.Values[i] : p.DefaultValue;
        // Only Color parameters keep a stored colour, made opaque; every other slot takes the
        // parameter's DefaultColor.
        s.Colors[i] = p.Kind == TEffectParamKind::Color && i < ASettings.Colors.size()
                          ? (ASettings.Colors[i] | 0xFF000000u)
                          : p.DefaultColor;
        // Colour values are always 0; others clamp, e.g. an Int of 0..10 holding 15 becomes 10.
        // max(Min, Max) keeps std::clamp valid when Max < Min.
        if (p.Kind == TEffectParamKind::Color)
            s.Values[i] = 0;
        else
            s.Values[i] = std::clamp(s.Values[i], p.Min, std::max(p.Min, p.Max));
    }
    // Static effects always run one frame; animated ones 2..64. Clamping and the Seed rule are
    // stable, so normalising twice changes nothing.
    s.Frames = Animated() ? std::clamp(s.Frames, 2, 64) : 1;
    s.Duration = std::clamp(s.Duration, 10, 10000);
    if (s.Seed == 0) s.Seed = 1;
    return s;
}

// ---- input and output ----

TEffectInput::TEffectInput(const TRect& AZone, std::unique_ptr<TPixelBuffer> AArea,
                           std::unique_ptr<TPixelBuffer> ASource, const TPalette& APalette, bool APaintAll)
    : FZone(AZone), FArea(std::move(AArea)), FSource(std::move(ASource)), FPalette(&APalette), FPaintAll(APaintAll),
      FWidth(FSource->Width()), FHeight(FSource->Height())
{
    // Union of one-pixel rects over every non-zero area pixel; a blank area falls back to the
    // whole buffer.
    TRect area;
    for (int32_t y = 0; y < FArea->Height(); ++y) {
        const uint8_t* row = FArea->RowData(y);
        for (int32_t x = 0; x < FArea->Width(); ++x)
            if (row[x] != 0) area = area.Union(TRect{x, y, x + 1, y + 1});
    }
    FAreaBounds = area.IsEmpty() ? FArea->Bounds() : area;

    // A shape pixel is non-zero in the source and inside the area. Each row's leftmost and
    // rightmost hits add one rect to the union instead of one per pixel.
    FShape = TPixelBuffer::Create(FWidth, FHeight);
    TRect shape;
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* src = FSource->RowData(y);
        uint8_t* dst = FShape->RowData(y);
        int32_t left = -1;
        int32_t right = -1;
        for (int32_t x = 0; x < FWidth; ++x)
            if (src[x] != 0 && FArea->GetPixel(x, y) != 0) {
                dst[x] = 1;
                if (left < 0) left = x;
                right = x;
            }
        if (left >= 0) shape = shape.Union(TRect{left, y, right + 1, y + 1});
    }
    // With no overlap the shape bounds stay empty, and AnchorPoint moves shape anchors to zone
    // anchors.
    FHasShape = !shape.IsEmpty();
    FShapeBounds = shape;
}

TEffectInput::~TEffectInput() = default;

void TEffectInput::SetComposite(std::unique_ptr<TPixelBuffer> AComposite) { FComposite = std::move(AComposite); }

bool TEffectInput::InArea(int32_t X, int32_t Y) const { return FArea->GetPixel(X, Y) != 0; }

bool TEffectInput::InShape(int32_t X, int32_t Y) const { return FShape->GetPixel(X, Y) != 0; }

bool TEffectInput::CanPaint(int32_t X, int32_t Y) const
{
    // PaintAll allows any pixel inside the zone; otherwise only area pixels may be painted.
    if (FPaintAll) return X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
    return InArea(X, Y);
}

float TEffectInput::Distance(int32_t X, int32_t Y) const
{
    // Out-of-zone queries return before the field is built, so they never index past it.
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 1e9f;
    // Built lazily on the first call and cached in a mutable member, which is why this const
    // method can fill it.
    if (FDistance.empty()) FDistance = DistanceField(*FShape);
    return FDistance[static_cast<size_t>(Y) * FWidth + X];
}

double TEffectInput::SourceLuma(int32_t X, int32_t Y) const
{
    const uint8_t index = FSource->GetPixel(X, Y);
    // Index 0 and indices above the palette count read as black.
    if (index == 0 || index > FPalette->Count()) return 0;
    const TAlphaColor c = IndexColor(*FPalette, index);
    const double r = (c >> 16) & 0xFF;
    const double g = (c >> 8) & 0xFF;
    const double b = c & 0xFF;
    // Rec. 709 luma weights over 0..255 channels, scaled to 0..1: pure white gives 1.0, pure green
    // about 0.715.
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255.0;
}

TPoint TEffectInput::PointOf(int32_t AParam, TEffectAnchor AAnchor) const
{
    // A placed point wins; a missing or unset one uses the anchor computed from the area and shape
    // bounds.
    if (AParam >= 0 && static_cast<size_t>(AParam) < Settings.Points.size() &&
        !IsUnsetEffectPoint(Settings.Points[static_cast<size_t>(AParam)]))
        return Settings.Points[static_cast<size_t>(AParam)];
    return AnchorPoint(AAnchor, FAreaBounds, FShapeBounds);
}

// Both buffers have the zone's size: Paint receives indices, Remove marks pixels to take away.
TEffectOutput::TEffectOutput(int32_t AWidth, int32_t AHeight)
    : FPaint(TPixelBuffer::Create(AWidth, AHeight)), FRemove(TPixelBuffer::Create(AWidth, AHeight))
{
}

TEffectOutput::~TEffectOutput() = default;

// ---- registry ----

namespace {

std::vector<std::unique_ptr<TEffect>>& Registry()
{
    // Constructed on first use, so it is ready whenever any registry function is first called.
    static std::vector<std::unique_ptr<TEffect>> registry;
    return registry;
}

} // namespace

bool RegisterEffect(std::unique_ptr<TEffect> AEffect)
{
    if (!AEffect) return false;
    // On a duplicate id AEffect goes out of scope here, freeing the refused effect.
    if (FindEffect(AEffect->Id()) != nullptr) return false; // the first registration wins
    Registry().push_back(std::move(AEffect));
    return true;
}

void UnregisterEffect(const TEffect* AEffect)
{
    auto& registry = Registry();
    const auto it = std::find_if(registry.begin(), registry.end(),
                                 [AEffect](const std::unique_ptr<TEffect>& e) { return e.get() == AEffect; });
    // Erasing frees the effect and shifts later effects down, so EffectAt indices change.
    if (it != registry.end()) registry.erase(it);
}

int32_t EffectCount() { return static_cast<int32_t>(Registry().size()); }

TEffect& EffectAt(int32_t AIndex)
{
    if (AIndex < 0 || AIndex >= EffectCount())
        throw std::out_of_range("effect index " + std::to_string(AIndex) + " out of range");
    return *Registry()[static_cast<size_t>(AIndex)];
}

TEffect* FindEffect(std::string_view AId)
{
    for (const auto& e : Registry())
        if (e->Id() == AId) return e.get();
    return nullptr;
}

std::string EffectFamilyName(TEffectFamily AFamily)
{
    switch (AFamily) {
    case TEffectFamily::Light: return TrNoop("Luce");
    case TEffectFamily::Particles: return TrNoop("Particelle");
    case TEffectFamily::Transform: return TrNoop("Trasformazioni");
    case TEffectFamily::Holes: return TrNoop("Buchi e lente");
    case TEffectFamily::Water: return TrNoop("Acqua ed energia");
    case TEffectFamily::Surface: return TrNoop("Superficie");
    case TEffectFamily::Backdrop: return TrNoop("Sfondi");
    case TEffectFamily::Motion: return TrNoop("Movimento");
    case TEffectFamily::Ui: return TrNoop("Colori e segnali");
    case TEffectFamily::Action: return TrNoop("Azione");
    case TEffectFamily::Script: return TrNoop("Script");
    }
    // Reached only for a value outside the enumerators; gives an empty caption.
    return {};
}

// ---- shared helpers ----

TPoint AnchorPoint(TEffectAnchor AAnchor, const TRect& AAreaBounds, const TRect& AShapeBounds)
{
    const TRect& a = AAreaBounds;
    const TRect& s = AShapeBounds;
    // Centre of the covered pixels, rounding down: Left 0, Right 10 gives (0 + 9) / 2 = 4.
    const auto cx = [](const TRect& r) { return (r.Left + r.Right - 1) / 2; };
    const auto cy = [](const TRect& r) { return (r.Top + r.Bottom - 1) / 2; };
    // A sixth of the area width insets the side anchors: width 60 from 0 puts ZoneLeft at x 10 and
    // ZoneRight at 60 - 10 - 1 = 49.
    const int32_t w6 = (a.Right - a.Left) / 6;
    // Without a shape the shape anchors fall back to zone anchors, so no point comes from empty
    // bounds.
    if (s.IsEmpty()) {
        if (AAnchor == TEffectAnchor::ShapeCenter) AAnchor = TEffectAnchor::ZoneCenter;
        if (AAnchor == TEffectAnchor::ShapeTop || AAnchor == TEffectAnchor::ShapeBottom)
            AAnchor = TEffectAnchor::ZoneBottom;
    }
    switch (AAnchor) {
    case TEffectAnchor::ZoneCenter: return {cx(a), cy(a)};
    case TEffectAnchor::ShapeCenter: return {cx(s), cy(s)};
    // One row above the shape, clamped to row 0 when the shape touches the top.
    case TEffectAnchor::ShapeTop: return {cx(s), std::max(0, s.Top - 1)};
    case TEffectAnchor::ShapeBottom: return {cx(s), s.Bottom - 1};
    case TEffectAnchor::ZoneBottom: return {cx(a), a.Bottom - 1};
    case TEffectAnchor::ZoneLeft: return {a.Left + w6, cy(a)};
    case TEffectAnchor::ZoneRight: return {a.Right - w6 - 1, cy(a)};
    case TEffectAnchor::ZoneTop: return {cx(a), a.Top};
    case TEffectAnchor::ZoneBottomRight: return {a.Right - w6 - 1, a.Bottom - 1};
    }
    return {cx(a), cy(a)};
}

// Kind 0 or any unknown kind is linear; 1 is a cosine ease-in-out (0.5 gives 0.5); 2 a bounce-out
// in four parabolic segments; 3 an elastic-out. T is clamped first, so each kind starts from T in
// 0..1.
double Ease(int32_t AKind, double T)
{
    T = std::clamp(T, 0.0, 1.0);
    switch (AKind) {
    case 1: return (1 - std::cos(std::numbers::pi * T)) / 2;
    case 2: {
        constexpr double k = 7.5625;
        if (T < 4.0 / 11.0) return k * T * T;
        if (T < 8.0 / 11.0) {
            const double u = T - 6.0 / 11.0;
            return k * u * u + 0.75;
        }
        if (T < 10.0 / 11.0) {
            const double u = T - 9.0 / 11.0;
            return k * u * u + 0.9375;
        }
        const double u = T - 21.0 / 22.0;
        return k * u * u + 0.984375;
    }
    case 3:
        // The endpoints are returned exactly; at T = 1 the formula alone lands slightly above 1.
        if (T == 0 || T == 1) return T;
        return std::pow(2.0, -10 * T) * std::sin((10 * T - 0.75) * 2 * std::numbers::pi / 3) + 1;
    default: return T;
    }
}

double EasePingPong(int32_t AKind, double T)
{
    // Fractional part, also for negative T; the first half plays forward at double speed and the
    // second back: T = 0.75 and T = 1.25 both give Ease(0.5).
    const double f = T - std::floor(T);
    return f < 0.5 ? Ease(AKind, 2 * f) : Ease(AKind, 2 - 2 * f);
}

std::vector<std::string> EasingChoices()
{
    return {TrNoop("Lineare"), TrNoop("Morbida"), TrNoop("Rimbalzo"), TrNoop("Elastica")};
}

TAlphaColor LerpColor(TAlphaColor A, TAlphaColor B, double T)
{
    T = std::clamp(T, 0.0, 1.0);
    // The result is always opaque; the alpha of A and B is ignored.
    TAlphaColor result = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double a = (A >> shift) & 0xFF;
        const double b = (B >> shift) & 0xFF;
        // Each channel mixes and rounds separately: 0 to 255 at T = 0.25 gives 63.75, rounded to
        // 64.
        const int32_t v = std::clamp(RoundHalfEven(a + (b - a) * T), 0, 255);
        result |= static_cast<TAlphaColor>(v) << shift;
    }
    return result;
}

bool PaletteHasRoom(const TPalette& APalette)
{
    // Colours may be added only when the palette is neither locked nor linked and below its
    // maximum.
    return !APalette.Locked() && !APalette.Linked() && APalette.Count() < APalette.MaxColors();
}

TAlphaColor IndexColor(const TPalette& APalette, uint8_t AIndex)
{
    // Indices past the palette count read as 0.
    return AIndex <= APalette.Count() ? APalette.GetColor(AIndex) : 0;
}

std::vector<uint8_t> ColorsToPaletteIndices(TPalette& APalette, const std::vector<TAlphaColor>& AColors,
                                            bool AAllowAdd)
{
    std::vector<uint8_t> result;
    result.reserve(AColors.size());
    for (TAlphaColor color : AColors) {
        // Colours are made opaque and quantised to the palette's channel bits, so lookups match
        // stored entries at the palette's own precision.
        const TAlphaColor c = TPalette::QuantizeColor(color | 0xFF000000u, APalette.ChannelBits());
        const int32_t found = APalette.IndexOf(c);
        // Only a positive IndexOf result counts as a match.
        if (found > 0) {
            result.push_back(static_cast<uint8_t>(found));
        } else if (AAllowAdd && PaletteHasRoom(APalette)) {
            result.push_back(APalette.Add(c, std::string()));
        } else {
            // Without an exact match or room, the nearest entry is used; an empty palette gives 0,
            // which paints nothing.
            result.push_back(APalette.Count() > 0 ? NearestPaletteIndex(APalette, c) : 0);
        }
    }
    return result;
}

void PaintIndex(const TEffectInput& AInput, TEffectOutput& AOutput, int32_t X, int32_t Y, uint8_t AIndex)
{
    // Index 0 neither paints nor marks the output as clipped.
    if (AIndex == 0) return;
    if (AInput.CanPaint(X, Y))
        AOutput.Paint().SetPixel(X, Y, AIndex);
    else
        AOutput.Clipped = true;
}

void PaintInk(const TEffectInput& AInput, TEffectOutput& AOutput, int32_t X, int32_t Y, int32_t AInk)
{
    // An ink number outside the input's list is dropped silently, without marking clipping.
    if (AInk < 0 || static_cast<size_t>(AInk) >= AInput.Ink.size()) return;
    PaintIndex(AInput, AOutput, X, Y, AInput.Ink[static_cast<size_t>(AInk)]);
}

namespace {

// One-dimensional squared distance transform (lower envelope of parabolas) of F[0..n-1] into D.
void SquaredDistance1D(const double* F, double* D, int32_t* V, double* Z, int32_t n)
{
    // V holds the positions of the parabolas in the lower envelope and Z their boundaries, so Z
    // needs n + 1 slots. Each new parabola removes the ones it hides, then the second loop reads
    // the covering parabola for every q.
    int32_t k = 0;
    V[0] = 0;
    Z[0] = -1e20;
    Z[1] = 1e20;
    for (int32_t q = 1; q < n; ++q) {
        const double fq = F[q] + static_cast<double>(q) * q;
        auto intersect = [&](int32_t vk) {
            // Abscissa where the parabola rooted at q meets the one rooted at vk.
            return (fq - (F[vk] + static_cast<double>(vk) * vk)) / (2.0 * q - 2.0 * vk);
        };
        double s = intersect(V[k]);
        while (s <= Z[k]) {
            --k;
            if (k < 0) break;
            s = intersect(V[k]);
        }
        ++k;
        V[k] = q;
        Z[k] = s;
        Z[k + 1] = 1e20;
    }
    k = 0;
    // Advances to the envelope segment that contains q; Z[k + 1] = 1e20 stops the walk at the last
    // one.
    for (int32_t q = 0; q < n; ++q) {
        while (Z[k + 1] < q) ++k;
        const double d = q - V[k];
        D[q] = d * d + F[V[k]];
    }
}

} // namespace

std::vector<float> DistanceField(const TPixelBuffer& AMask)
{
    const int32_t w = AMask.Width();
    const int32_t h = AMask.Height();
    const size_t total = static_cast<size_t>(w) * h;
    std::vector<float> field(total);
    bool any = false;
    // Set pixels start at 0, the rest at a large finite value, so the parabola arithmetic stays
    // finite.
    for (size_t i = 0; i < total; ++i) {
        const bool set = AMask.Data()[i] != 0;
        field[i] = set ? 0.0f : 1e10f;
        any = any || set;
    }
    // A blank mask skips the transforms and reports 1e9 everywhere, as Distance does outside the
    // zone.
    if (!any) {
        std::fill(field.begin(), field.end(), 1e9f);
        return field;
    }
    const int32_t n = std::max(w, h);
    // Scratch buffers sized for the longer side serve both the column and the row pass; z needs
    // one extra boundary.
    std::vector<double> f(n), d(n), z(static_cast<size_t>(n) + 1);
    std::vector<int32_t> v(n);
    // Columns first give squared vertical distances; the row pass turns them into squared
    // Euclidean distances, square-rooted at the end: one set pixel at (0, 0) gives pixel (3, 4)
    // the distance 5.
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) f[y] = field[static_cast<size_t>(y) * w + x];
        SquaredDistance1D(f.data(), d.data(), v.data(), z.data(), h);
        for (int32_t y = 0; y < h; ++y) field[static_cast<size_t>(y) * w + x] = static_cast<float>(d[y]);
    }
    for (int32_t y = 0; y < h; ++y) {
        float* row = field.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) f[x] = row[x];
        SquaredDistance1D(f.data(), d.data(), v.data(), z.data(), w);
        for (int32_t x = 0; x < w; ++x) row[x] = static_cast<float>(std::sqrt(d[x]));
    }
    return field;
}

} // namespace qm
