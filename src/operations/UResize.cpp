/*
 * Scales a whole document to a new size. For a sprite sheet the requested size applies to each
 * cell; otherwise it applies to the canvas. ResizeDocument validates the request and derives the
 * factors from the base size. It scales each distinct cel buffer once, in parallel, then scales
 * the frame data, grids, tileset, font and nine slices before the document changes. It then
 * resizes the canvas and puts each result in place. RunResizeDocument wraps this in a snapshot
 * step of the history.
 */
#include "operations/UResize.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <tbb/parallel_for.h>

#include "algorithms/URgbaImage.h"
#include "effects/UEffectSettingsText.h"
#include "effects/UEffectTypes.h"
#include "model/UBitmapFont.h"
#include "model/UGridSettings.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USnapshotCommand.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"

namespace qm {

namespace {

// ValidateResize checks sizes against this limit in 64 bits, so an oversized sheet is refused
// before any work starts.
constexpr int32_t kMaxCanvasSide = 4096;

// Rounded to the nearest integer (halves to even) and held inside the 32-bit range, so stored
// coordinates of any size scale without overflow.
int32_t ScaledValue(double AValue)
{
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // The comparisons are written negated so that a NaN also ends here and returns the lowest
    // value.
    if (!(AValue > lo)) return std::numeric_limits<int32_t>::min();
    if (!(AValue < hi)) return std::numeric_limits<int32_t>::max();
    return RoundHalfEven(AValue);
}

TPoint ScaledPoint(const TPoint& APoint, double FX, double FY)
{
    return {ScaledValue(APoint.X * FX), ScaledValue(APoint.Y * FY)};
}

// A rectangle that had a size keeps at least one pixel on each axis.
TRect ScaledRect(const TRect& ARect, double FX, double FY)
{
    TRect r{ScaledValue(ARect.Left * FX), ScaledValue(ARect.Top * FY), ScaledValue(ARect.Right * FX),
            ScaledValue(ARect.Bottom * FY)};
    // For example, a rectangle 1 pixel wide scaled by 0.25 rounds to zero width and is widened
    // back to 1.
    if (ARect.Right > ARect.Left && r.Right <= r.Left) r.Right = r.Left + 1;
    if (ARect.Bottom > ARect.Top && r.Bottom <= r.Top) r.Bottom = r.Top + 1;
    return r;
}

// A row-major byte mask resampled by nearest neighbour; empty for an empty or mismatched mask,
// or for a size a pixel buffer cannot hold.
std::vector<uint8_t> ScaledMask(const std::vector<uint8_t>& AMask, int32_t AOldWidth, int32_t AOldHeight,
                                int32_t ANewWidth, int32_t ANewHeight)
{
    const auto fits = [](int32_t W, int32_t H) {
        return W > 0 && H > 0 && W <= TPixelBuffer::kMaxSide && H <= TPixelBuffer::kMaxSide;
    };
    // The mask must hold exactly old width × old height bytes, and both sizes must fit a pixel
    // buffer; otherwise the result is empty.
    if (AMask.empty() || !fits(AOldWidth, AOldHeight) || !fits(ANewWidth, ANewHeight) ||
        AMask.size() != static_cast<size_t>(AOldWidth) * static_cast<size_t>(AOldHeight))
        return {};
    TPixelBuffer old(AOldWidth, AOldHeight);
    std::copy(AMask.begin(), AMask.end(), old.Data());
    const auto scaled = ScaleNearest(old, ANewWidth, ANewHeight);
    return {scaled->Data(), scaled->Data() + scaled->ByteSize()};
}

struct TFactors {
    double FX = 1;
    double FY = 1;
};

TFactors ResizeFactors(const TSpriteDocument& ADocument, const TResizeOptions& AOptions)
{
    const TPoint base = ResizeBaseSize(ADocument);
    // For example, a base width of 16 resized to 48 gives FX 3. For a sheet the base is the cell,
    // not the canvas.
    return {static_cast<double>(AOptions.Width) / base.X, static_cast<double>(AOptions.Height) / base.Y};
}

// The sheet side a layout needs, in 64 bits.
int64_t SheetSide(int64_t ACount, int64_t ACell, int64_t ASpacing, int64_t AMargin)
{
    // For example, 4 columns of 32-pixel cells with spacing 2 and margin 1 give 2 + 128 + 6 = 136.
    return 2 * AMargin + ACount * ACell + (ACount - 1) * ASpacing;
}

// The new canvas size in 64 bits, so validation sees sizes beyond the 32-bit range.
void ResizedSize64(const TSpriteDocument& ADocument, const TResizeOptions& AOptions, int64_t& AWidth,
                   int64_t& AHeight)
{
    if (!HasSheetLayout(ADocument)) {
        AWidth = AOptions.Width;
        AHeight = AOptions.Height;
        return;
    }
    const TSheetLayout layout = ResizedSheetLayout(ADocument, AOptions);
    AWidth = SheetSide(layout.Columns, AOptions.Width, layout.Spacing, layout.Margin);
    AHeight = SheetSide(layout.Rows, AOptions.Height, layout.Spacing, layout.Margin);
}

bool HasFraction(double AValue) { return AValue != std::floor(AValue); }

std::unique_ptr<TGridSettings> ScaledGrids(const TGridSettings& AGrids, double FX, double FY)
{
    auto grids = AGrids.Clone();
    for (int32_t i = 0; i < grids->Count(); ++i) {
        TGridDef grid = grids->GetGrid(i);
        // Cell sizes stay at least 1, and offsets scale freely.
        grid.CellWidth = std::max(1, ScaledValue(grid.CellWidth * FX));
        grid.CellHeight = std::max(1, ScaledValue(grid.CellHeight * FY));
        grid.OffsetX = ScaledValue(grid.OffsetX * FX);
        grid.OffsetY = ScaledValue(grid.OffsetY * FY);
        grids->SetGrid(i, grid);
    }
    TIsoGrid& iso = grids->Iso;
    // The isometric tile width stays even and at least 2. For example, 10 × 1.5 / 2 = 7.5 rounds
    // to 8, giving 16.
    iso.TileWidth = std::max(2, 2 * ScaledValue(iso.TileWidth * FX / 2));
    iso.LevelHeight = std::max(1, ScaledValue(iso.LevelHeight * FY));
    iso.OriginX = ScaledValue(iso.OriginX * FX);
    iso.OriginY = ScaledValue(iso.OriginY * FY);
    grids->Pivot = ScaledPoint(grids->Pivot, FX, FY);
    for (TGuide& guide : grids->Guides)
        guide = TGuide::Create(guide.Vertical, ScaledValue(guide.Position * (guide.Vertical ? FX : FY)));
    return grids;
}

std::unique_ptr<TFrameData> ScaledFrameData(const TFrameData& AData, double FX, double FY)
{
    auto data = AData.Clone();
    for (TFrameBox& box : data->Boxes()) box.Rect = ScaledRect(box.Rect, FX, FY);
    for (TFramePoint& point : data->Points()) point.Pos = ScaledPoint(point.Pos, FX, FY);
    return data;
}

std::unique_ptr<TTileset> ScaledTileset(const TTileset& ATileset, double FX, double FY)
{
    auto tileset = ATileset.Clone();
    // Only the collision outline points are scaled; the tiles' positions are left as they are.
    for (const TPoint& cell : tileset->TilePositions())
        for (TTileCollision& collision : tileset->Tile(cell.X, cell.Y)->Collisions)
            for (TPoint& point : collision.Points) point = ScaledPoint(point, FX, FY);
    return tileset;
}

std::unique_ptr<TBitmapFont> ScaledFont(const TBitmapFont& AFont, double FX, double FY)
{
    auto font = AFont.Clone();
    font->SetBaseline(ScaledValue(AFont.Baseline() * FY));
    font->SetLineHeight(std::max(1, ScaledValue(AFont.LineHeight() * FY)));
    font->SetSpacing(ScaledValue(AFont.Spacing() * FX));
    font->SetSpaceWidth(std::max(1, ScaledValue(AFont.SpaceWidth() * FX)));
    for (int32_t i = 0; i < font->Count(); ++i) {
        const TFontGlyph glyph = font->GetGlyph(i);
        // Glyphs with a negative advance are left unchanged.
        if (glyph.Advance >= 0) font->SetGlyph(i, TFontGlyph::Create(glyph.CodePoint, ScaledValue(glyph.Advance * FX)));
    }
    // Set again in their old order; a pair whose amount rounds to 0 disappears.
    font->ClearKernings();
    for (const TKerningPair& pair : AFont.Kernings())
        font->SetKerning(pair.First, pair.Second, ScaledValue(pair.Amount * FX));
    return font;
}

// One scaling job: a distinct cel buffer and the table its layer kind scales with.
struct TScaleJob {
    const TPixelBuffer* Source = nullptr;
    bool Reference = false;
    bool Normals = false;
    std::unique_ptr<TPixelBuffer> Result;
};

std::unique_ptr<TPixelBuffer> ScaledSheet(const TPixelBuffer& ASource, const TSheetLayout& AOld,
                                          const TSheetLayout& ANew, int32_t ACanvasWidth, int32_t ACanvasHeight,
                                          TScaleMethod AMethod, const TLightnessTable& ATable)
{
    // Each old cell is copied out by the old layout, scaled to the new cell size, and pasted at
    // the same column and row of the new layout. The pixels between cells start from the new
    // buffer's initial content, and a cell CopyRect gives nothing for is skipped.
    auto result = TPixelBuffer::Create(ACanvasWidth, ACanvasHeight);
    for (int32_t row = 0; row < AOld.Rows; ++row)
        for (int32_t column = 0; column < AOld.Columns; ++column) {
            const auto cell = ASource.CopyRect(AOld.CellRect(column, row));
            if (!cell) continue;
            const auto scaled = ScalePixelArt(*cell, ANew.CellWidth, ANew.CellHeight, AMethod, ATable, false);
            const TRect target = ANew.CellRect(column, row);
            result->Paste(*scaled, target.Left, target.Top, false);
        }
    return result;
}

} // namespace

TResizeOptions TResizeOptions::Default(const TSpriteDocument& ADocument)
{
    const TPoint base = ResizeBaseSize(ADocument);
    TResizeOptions options;
    // By default the resize doubles the base size: the cell for a sheet, and the canvas otherwise.
    options.Width = 2 * base.X;
    options.Height = 2 * base.Y;
    return options;
}

bool HasSheetLayout(const TSpriteDocument& ADocument) { return ADocument.Sheet().IsSheet(); }

TPoint ResizeBaseSize(const TSpriteDocument& ADocument)
{
    if (HasSheetLayout(ADocument)) return {ADocument.Sheet().CellWidth, ADocument.Sheet().CellHeight};
    return {ADocument.Width(), ADocument.Height()};
}

TSheetLayout ResizedSheetLayout(const TSpriteDocument& ADocument, const TResizeOptions& AOptions)
{
    TSheetLayout layout = ADocument.Sheet();
    if (!layout.IsSheet()) return layout;
    // The horizontal cell factor serves both axes.
    const double factor = static_cast<double>(AOptions.Width) / layout.CellWidth;
    layout.CellWidth = AOptions.Width;
    layout.CellHeight = AOptions.Height;
    if (AOptions.ScaleSpacing) {
        layout.Spacing = ScaledValue(layout.Spacing * factor);
        layout.Margin = ScaledValue(layout.Margin * factor);
    }
    return layout;
}

TPoint ResizedDocumentSize(const TSpriteDocument& ADocument, const TResizeOptions& AOptions)
{
    int64_t width = 0, height = 0;
    ResizedSize64(ADocument, AOptions, width, height);
    // The 64-bit sizes are clamped into int32 so that an oversized request saturates instead of
    // wrapping.
    const auto saturate = [](int64_t AValue) {
        return static_cast<int32_t>(std::clamp<int64_t>(AValue, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    return {saturate(width), saturate(height)};
}

int32_t ResizeBlockSize(const TSpriteDocument& ADocument)
{
    const std::vector<TPixelBuffer*> cels = ADocument.UniqueCels(TCelScope::All);
    // Without a sheet, the block size is detected across the whole distinct cels.
    if (!HasSheetLayout(ADocument)) {
        const std::vector<const TPixelBuffer*> pictures(cels.begin(), cels.end());
        return DetectBlockSize(pictures);
    }
    const TSheetLayout& sheet = ADocument.Sheet();
    std::vector<std::unique_ptr<TPixelBuffer>> cells;
    // In a sheet, every cell of every distinct cel is measured on its own. The copies stay alive
    // in cells while pictures holds their raw pointers.
    for (const TPixelBuffer* cel : cels)
        for (int32_t row = 0; row < sheet.Rows; ++row)
            for (int32_t column = 0; column < sheet.Columns; ++column)
                if (auto cell = cel->CopyRect(sheet.CellRect(column, row))) cells.push_back(std::move(cell));
    std::vector<const TPixelBuffer*> pictures;
    for (const auto& cell : cells) pictures.push_back(cell.get());
    return DetectBlockSize(pictures);
}

std::string ValidateResize(const TSpriteDocument& ADocument, const TResizeOptions& AOptions)
{
    // The checks run in this order: positive size, canvas limit, isometric proportions, then the
    // scale method. The first failure is the only one returned, and an empty string means the
    // resize is allowed.
    if (AOptions.Width <= 0 || AOptions.Height <= 0)
        return TranslateFmt("Dimensione non valida: %d x %d", AOptions.Width, AOptions.Height);
    int64_t width = 0, height = 0;
    ResizedSize64(ADocument, AOptions, width, height);
    if (width > kMaxCanvasSide || height > kMaxCanvasSide)
        return TranslateFmt("Il documento diventerebbe %d × %d pixel: il massimo è %d.", width, height, kMaxCanvasSide);
    const TPoint base = ResizeBaseSize(ADocument);
    // Proportions are compared by cross-multiplying in 64 bits. For example, a 16 × 8 base resized
    // to 32 × 16 gives 32 × 8 = 16 × 16, so it passes.
    if (ADocument.Grids().IsoEnabled &&
        static_cast<int64_t>(AOptions.Width) * base.Y != static_cast<int64_t>(AOptions.Height) * base.X)
        return Translate("Con la modalità isometrica le proporzioni devono restare le stesse.");
    // Block detection scans every cel, so it runs only for the Grid method; every other method
    // uses 1.
    const int32_t block = AOptions.Method == TScaleMethod::Grid ? ResizeBlockSize(ADocument) : 1;
    const std::string issue =
        ScaleMethodIssue(AOptions.Method, base.X, base.Y, AOptions.Width, AOptions.Height, block);
    return issue.empty() ? issue : Translate(issue);
}

std::vector<std::string> ResizeWarnings(const TSpriteDocument& ADocument, const TResizeOptions& AOptions)
{
    std::vector<std::string> warnings;
    if (AOptions.Width <= 0 || AOptions.Height <= 0) return warnings;
    const TFactors f = ResizeFactors(ADocument, AOptions);
    const TPoint base = ResizeBaseSize(ADocument);
    // The reciprocal straight from the sizes, so 1/3 comes back as exactly 3.
    if (HasFraction(f.FX) && HasFraction(static_cast<double>(base.X) / AOptions.Width))
        warnings.push_back(Translate("Il fattore non è intero: alcuni pixel diventano più larghi di altri."));
    // The same 1e-9 tolerance makes ResizeDocument switch to nearest neighbour.
    if (std::abs(f.FX - f.FY) > 1e-9) warnings.push_back(Translate("Le proporzioni cambiano: si usa il vicino più prossimo."));
    if (f.FX < 1 || f.FY < 1)
        warnings.push_back(ADocument.IsFont()
                               ? Translate("Ridurre un font può cancellare i tratti di un pixel: controlla i caratteri.")
                               : Translate("Riducendo si perdono i dettagli più piccoli di un blocco."));
    return warnings;
}

TLightnessTable PaletteLuminanceTable(const TSpriteDocument& ADocument)
{
    TLightnessTable table{};
    // Index 0 gets 2.0, which is above every colour's value, since those lie between 0 and 1.
    table[0] = 2.0;
    const TPalette& palette = ADocument.Palette();
    const int32_t last = std::min(palette.Count(), 255);
    for (int32_t i = 1; i <= last; ++i) {
        const TAlphaColor c = palette.DisplayColor(static_cast<uint8_t>(i));
        // The value uses the Rec. 709 luma weights on the displayed colour. Palette entries above
        // 255 get no slot in the table.
        table[static_cast<size_t>(i)] = (0.2126 * RedOf(c) + 0.7152 * GreenOf(c) + 0.0722 * BlueOf(c)) / 255;
    }
    return table;
}

TLayerEffect ScaledLayerEffect(const TLayerEffect& AEffect, double FX, double FY)
{
    TLayerEffect effect = AEffect;
    effect.Zone = ScaledRect(AEffect.Zone, FX, FY);
    effect.SelectionBounds = ScaledRect(AEffect.SelectionBounds, FX, FY);
    // The mask is resampled from the old bounds' size to the new one. If that yields nothing, the
    // bounds are cleared as well, so bounds never outlive their mask.
    effect.SelectionMask = ScaledMask(AEffect.SelectionMask, AEffect.SelectionBounds.Width(),
                                      AEffect.SelectionBounds.Height(), effect.SelectionBounds.Width(),
                                      effect.SelectionBounds.Height());
    if (effect.SelectionMask.empty()) effect.SelectionBounds = TRect{};
    // Removed-pixel masks follow the zone's old and new sizes.
    for (TEffectRemoved& removed : effect.Removed)
        removed.Pixels = ScaledMask(removed.Pixels, AEffect.Zone.Width(), AEffect.Zone.Height(), effect.Zone.Width(),
                                    effect.Zone.Height());
    // The stored points are rescaled only for effects found by id; unset points are left unset.
    // The values of an unknown effect are kept unchanged.
    if (const TEffect* registered = FindEffect(AEffect.EffectId)) {
        TEffectSettings settings = EffectSettingsFromJson(*registered, AEffect.Values);
        for (TPoint& point : settings.Points)
            if (!IsUnsetEffectPoint(point)) point = ScaledPoint(point, FX, FY);
        effect.Values = EffectSettingsToJson(*registered, settings, true);
    }
    effect.HandEdited = true;
    return effect;
}

void ResizeDocument(TSpriteDocument& ADocument, const TResizeOptions& AOptions)
{
    const std::string problem = ValidateResize(ADocument, AOptions);
    // A request ValidateResize refuses throws before anything is computed or changed.
    if (!problem.empty()) throw ESpriteError(problem);

    const TFactors f = ResizeFactors(ADocument, AOptions);
    const bool sheet = HasSheetLayout(ADocument);
    const TSheetLayout oldLayout = ADocument.Sheet();
    const TSheetLayout newLayout = ResizedSheetLayout(ADocument, AOptions);
    const TPoint newSize = ResizedDocumentSize(ADocument, AOptions);
    // A change of proportions forces nearest neighbour whatever method was chosen, matching the
    // warning ResizeWarnings gives.
    const TScaleMethod method = std::abs(f.FX - f.FY) > 1e-9 ? TScaleMethod::Nearest : AOptions.Method;
    const TLightnessTable luminance = PaletteLuminanceTable(ADocument);
    // Normals layers scale with a table of zeros, and every other layer uses the palette's
    // luminance.
    const TLightnessTable zeros{};

    // Every distinct buffer is scaled once, so linked cels stay linked.
    const int32_t layers = ADocument.LayerCount(), frames = ADocument.FrameCount();
    std::vector<TScaleJob> jobs;
    std::unordered_map<const TPixelBuffer*, size_t> jobOf;
    std::vector<size_t> oldCel(static_cast<size_t>(layers) * static_cast<size_t>(frames));
    for (int32_t l = 0; l < layers; ++l) {
        const TSpriteLayer& layer = ADocument.GetLayer(l);
        for (int32_t fr = 0; fr < frames; ++fr) {
            const TPixelBuffer* cel = &ADocument.Cel(l, fr);
            // Cels that share one buffer map to a single job. oldCel records the job for each
            // layer and frame at l × frames + fr.
            auto [it, added] = jobOf.try_emplace(cel, jobs.size());
            if (added) jobs.push_back({cel, layer.IsReference(), layer.IsNormals(), nullptr});
            oldCel[static_cast<size_t>(l) * frames + fr] = it->second;
        }
    }
    // Each job writes only its own Result, and the document is only read here, so the jobs can run
    // side by side.
    tbb::parallel_for(size_t{0}, jobs.size(), [&](size_t AIndex) {
        TScaleJob& job = jobs[AIndex];
        const TLightnessTable& table = job.Normals ? zeros : luminance;
        // Reference layers get a new buffer of the new size instead of scaled pixels.
        if (job.Reference)
            job.Result = TPixelBuffer::Create(newSize.X, newSize.Y);
        else if (sheet)
            job.Result = ScaledSheet(*job.Source, oldLayout, newLayout, newSize.X, newSize.Y, method, table);
        else
            job.Result = ScalePixelArt(*job.Source, AOptions.Width, AOptions.Height, method, table, false);
    });

    // Everything else is scaled before the document changes.
    std::vector<std::unique_ptr<TFrameData>> frameData;
    for (int32_t fr = 0; fr < frames; ++fr) frameData.push_back(ScaledFrameData(ADocument.GetFrame(fr).Data(), f.FX, f.FY));
    const auto grids = ScaledGrids(ADocument.Grids(), f.FX, f.FY);
    const auto tileset = ADocument.Tileset() ? ScaledTileset(*ADocument.Tileset(), f.FX, f.FY) : nullptr;
    const auto font = ADocument.Font() ? ScaledFont(*ADocument.Font(), f.FX, f.FY) : nullptr;
    TNineSlices slices = ADocument.NineSlices();
    for (TNineSlice& slice : slices) {
        slice.Left = ScaledValue(slice.Left * f.FX);
        slice.Right = ScaledValue(slice.Right * f.FX);
        slice.Top = ScaledValue(slice.Top * f.FY);
        slice.Bottom = ScaledValue(slice.Bottom * f.FY);
    }

    // The canvas is resized from the top-left, and every cel is then overwritten with its job's
    // result.
    ADocument.Resize(newSize.X, newSize.Y, TCanvasAnchor::TopLeft);
    std::unordered_set<const TPixelBuffer*> assigned;
    for (int32_t l = 0; l < layers; ++l)
        for (int32_t fr = 0; fr < frames; ++fr) {
            TPixelBuffer& cel = ADocument.Cel(l, fr);
            // A buffer shared by several cels after Resize is assigned only once.
            if (!assigned.insert(&cel).second) continue;
            cel.Assign(*jobs[oldCel[static_cast<size_t>(l) * frames + fr]].Result);
            ADocument.NotifyPixelsChanged(l, fr, ADocument.Bounds());
        }
    // The tileset and font are replaced only for sheet documents.
    if (sheet) {
        ADocument.SetSheet(newLayout);
        if (tileset) ADocument.SetTileset(tileset.get());
        if (font) ADocument.SetFont(font.get());
    }
    // Frame data is written only when the document allows it, although it was scaled for every
    // frame.
    if (ADocument.AllowsFrameData())
        for (int32_t fr = 0; fr < frames; ++fr) ADocument.SetFrameData(fr, *frameData[static_cast<size_t>(fr)]);
    // A slice with a negative Cell is clamped to the whole canvas; any other slice is clamped to
    // the new cell size.
    for (TNineSlice& slice : slices)
        slice = slice.Cell < 0 ? slice.Clamped(newSize.X, newSize.Y) : slice.Clamped(AOptions.Width, AOptions.Height);
    ADocument.SetNineSlices(slices);
    ADocument.SetGrids(*grids);
    for (int32_t l = 0; l < layers; ++l) {
        TSpriteLayer& layer = ADocument.GetLayer(l);
        if (layer.IsReference()) {
            TReferenceImage reference = layer.Reference();
            reference.X = ScaledValue(reference.X * f.FX);
            reference.Y = ScaledValue(reference.Y * f.FY);
            // The reference scale follows FX and is clamped to 1–1600.
            reference.Scale = std::clamp(ScaledValue(reference.Scale * f.FX), 1, 1600);
            layer.SetReference(reference);
        }
        if (!layer.Effect().IsEmpty()) layer.SetEffect(ScaledLayerEffect(layer.Effect(), f.FX, f.FY));
    }
    // The selection is replaced by a new one of the new canvas size.
    ADocument.SetSelection(TSelection(newSize.X, newSize.Y));
}

void RunResizeDocument(TSpriteDocument& ADocument, THistory& AHistory, const TResizeOptions& AOptions)
{
    // The lambda always reports true, so the snapshot step is kept. A ValidateResize failure
    // propagates as the exception thrown inside ResizeDocument.
    RunWithSnapshot(ADocument, AHistory, Translate("Ridimensiona il documento"), [&]() {
        ResizeDocument(ADocument, AOptions);
        return true;
    });
}

} // namespace qm
