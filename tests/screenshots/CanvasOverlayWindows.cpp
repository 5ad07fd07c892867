// The pixel canvas with its document overlays at several zooms: a tileset with terrain
// peering (filled and outlined), sheet gaps, animated tiles and collision shapes; a sprite
// with grids, seam marks, isolated pixels, nine-slice cuts and occluders; a bitmap font with
// its baselines; the isometric helpers; and the composite with onion skin, test light and
// colour checks.

#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"
#include "model/UBitmapFont.h"
#include "model/UGridSettings.h"
#include "model/UHistory.h"
#include "model/UNineSlice.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "model/UTileset.h"
#include "tools/UIsoLineTool.h"
#include "tools/UPencilTool.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"

#include <functional>

namespace qm {

namespace {

using TSetup = std::function<void(TSpriteDocument&, TToolContext&, TPixelCanvasView&)>;

// A document, its history and context, and a canvas showing it at a chosen zoom, top-left
// at a small margin.
class TOverlayScene : public QWidget {
public:
    TOverlayScene(TFormMain& AMain, int32_t AWidth, int32_t AHeight, int32_t AZoom, int AViewWidth, int AViewHeight,
                  const std::function<void(TSpriteDocument&)>& AMakeDocument, const TSetup& ASetup)
        : FDoc(TDocumentKind::Animation, AWidth, AHeight), FHistory(16 << 20), FContext(&FHistory)
    {
        for (TAlphaColor c : {0xFF2B2137u, 0xFF3E8948u, 0xFF63C74Du, 0xFF8B5A2Bu, 0xFFC8323Cu, 0xFFF2C14Eu,
                              0xFF4F6DD1u, 0xFFE8E8E8u})
            FDoc.Palette().Add(c, "");
        AMakeDocument(FDoc);
        FContext.SetDocument(&FDoc);
        resize(AViewWidth, AViewHeight);
        FView = new TPixelCanvasView(this);
        FView->resize(AViewWidth, AViewHeight);
        FView->SetTheme(AMain.Theme());
        FView->SetContext(&FContext);
        FView->SetDocument(&FDoc);
        const double scale = FView->SceneScale();
        FView->SetViewport(AZoom, {static_cast<float>(12 * scale), static_cast<float>(12 * scale)});
        if (ASetup) ASetup(FDoc, FContext, *FView);
    }
    ~TOverlayScene() override
    {
        FView->SetTool(nullptr);
        FView->SetDocument(nullptr);
        FView->SetContext(nullptr);
        FContext.SetDocument(nullptr);
    }

private:
    TSpriteDocument FDoc;
    THistory FHistory;
    TToolContext FContext;
    TPixelCanvasView* FView = nullptr;
};

void Fill(TSpriteDocument& ADoc, int32_t ALayer, int32_t AFrame, const TRect& ARect, uint8_t AIndex)
{
    for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
        for (int32_t x = ARect.Left; x < ARect.Right; ++x) ADoc.Cel(ALayer, AFrame).SetPixel(x, y, AIndex);
}

// 4 x 2 tiles of 16 x 16 with margin 2 and spacing 1: grass tiles with terrain peering, an
// animated water tile of three frames and a crate with a collision shape.
void MakeTileset(TSpriteDocument& ADoc)
{
    const TSheetLayout sheet = TSheetLayout::Create(16, 16, 4, 2, 1, 2);
    ADoc.Resize(sheet.SheetWidth(), sheet.SheetHeight(), TCanvasAnchor::TopLeft);
    ADoc.SetSheet(sheet);
    for (int32_t i = 0; i < sheet.Count(); ++i) {
        const TRect cell = sheet.CellRect(i);
        Fill(ADoc, 0, 0, cell, static_cast<uint8_t>(i < 4 ? 2 : (i < 7 ? 7 : 4)));
        Fill(ADoc, 0, 0, {cell.Left + 4, cell.Top + 4, cell.Right - 4, cell.Bottom - 4}, static_cast<uint8_t>(i < 4 ? 3 : 8));
    }
    TTileset tileset;
    auto set = TTerrainSet::Create(TTerrainMode::CornersAndSides);
    set->Terrains().push_back(TTerrain::Create("Erba", 0));
    set->Terrains().push_back(TTerrain::Create("Terra", 2));
    set->Terrains().push_back(TTerrain::Create("Acqua", 1));
    tileset.TerrainSets().push_back(std::move(set));
    auto corners = TTerrainSet::Create(TTerrainMode::Corners);
    corners->Terrains().push_back(TTerrain::Create("Pietra", 4));
    tileset.TerrainSets().push_back(std::move(corners));
    // Column 0: all grass; 1: grass with dirt on the right; 2: dirt inside, grass corners; 3: corners set.
    const std::array<std::array<int32_t, 8>, 3> bits{{{0, 0, 0, 0, 0, 0, 0, 0},
                                                      {1, 1, 0, 0, 0, 0, 0, 1},
                                                      {1, 0, 1, 0, 1, 0, 1, 0}}};
    for (int32_t c = 0; c < 3; ++c) {
        TTileInfo& tile = tileset.EnsureTile(c, 0);
        tile.TerrainSet = 0;
        tile.Terrain = c == 2 ? 1 : 0;
        for (size_t b = 0; b < 8; ++b) tile.Bits[b] = bits[static_cast<size_t>(c)][b];
    }
    TTileInfo& stone = tileset.EnsureTile(3, 0);
    stone.TerrainSet = 1;
    stone.Terrain = 0;
    stone.Bits = {0, 0, 0, 0, 0, 0, 0, 0};
    TTileInfo& water = tileset.EnsureTile(0, 1);
    water.TerrainSet = 0;
    water.Terrain = 2;
    water.Bits = {2, 2, 2, 2, 2, 2, 2, 2};
    water.SetFrames(3, 120);
    TTileInfo& crate = tileset.EnsureTile(3, 1);
    crate.Collisions.push_back({0, {{2, 2}, {14, 2}, {14, 14}, {2, 14}}});
    crate.Collisions.push_back({0, {{4, 4}}});  // one point: not drawn
    ADoc.SetTileset(&tileset);
}

// 40 x 28 sprite: a figure with two stray pixels, a 8 x 8 solid grid, a 4 x 4 dotted one and
// a dashed 10 x 7 one, a seam mark and a nine-slice cut of the whole canvas.
void MakeSprite(TSpriteDocument& ADoc)
{
    ADoc.Resize(40, 28, TCanvasAnchor::TopLeft);
    Fill(ADoc, 0, 0, {6, 6, 20, 22}, 2);
    Fill(ADoc, 0, 0, {9, 9, 17, 19}, 3);
    Fill(ADoc, 0, 0, {24, 10, 34, 14}, 5);
    ADoc.Cel(0, 0).SetPixel(30, 20, 6);
    ADoc.Cel(0, 0).SetPixel(36, 4, 8);
    TGridSettings grids;
    TGridDef solid = TGridDef::Create(8, 8);
    solid.Color = 0x8C5B9BD5u;
    grids.Add(solid);
    TGridDef dots = TGridDef::Create(4, 4);
    dots.Style = TGridStyle::Dots;
    dots.Color = 0xE0F2C14Eu;
    grids.Add(dots);
    TGridDef dashed = TGridDef::Create(10, 7);
    dashed.Style = TGridStyle::Dashed;
    dashed.OffsetX = 3;
    dashed.Color = 0xC0E070B0u;
    grids.Add(dashed);
    ADoc.SetGrids(grids);
    ADoc.SetNineSlices({TNineSlice::Create(-1, 5, 4, 6, 5)});
}

// A 6 x 2 sheet of 8 x 10 glyph cells.
void MakeFont(TSpriteDocument& ADoc)
{
    const TSheetLayout sheet = TSheetLayout::Create(8, 10, 6, 2, 0, 0);
    ADoc.Resize(sheet.SheetWidth(), sheet.SheetHeight(), TCanvasAnchor::TopLeft);
    ADoc.SetSheet(sheet);
    TBitmapFont font(8, 10);
    font.SetBaseline(8);
    for (int32_t i = 0; i < 10; ++i) {
        font.AddGlyph(TFontGlyph::Create(i < 9 ? 'A' + i : 0x00E8, 7));
        const TRect cell = sheet.CellRect(i);
        Fill(ADoc, 0, 0, {cell.Left + 1, cell.Top + 2, cell.Left + 6, cell.Top + 8}, 8);
        Fill(ADoc, 0, 0, {cell.Left + 2, cell.Top + 3, cell.Left + 5, cell.Top + 7}, 0);
    }
    ADoc.SetFont(&font);
}

// A 64 x 48 canvas with the isometric grid (tile width 16) and a block drawn on it.
void MakeIso(TSpriteDocument& ADoc)
{
    ADoc.Resize(64, 48, TCanvasAnchor::TopLeft);
    TGridSettings grids;
    grids.IsoEnabled = true;
    grids.Iso.TileWidth = 16;
    grids.Iso.LevelHeight = 8;
    grids.Iso.OriginX = 32;
    grids.Iso.OriginY = 4;
    ADoc.SetGrids(grids);
    Fill(ADoc, 0, 0, {24, 20, 40, 36}, 7);
}

// Three frames of a ball falling; the middle one shown with the onion skin.
void MakeAnimation(TSpriteDocument& ADoc)
{
    ADoc.Resize(24, 24, TCanvasAnchor::TopLeft);
    ADoc.AddFrame(-1, 100);
    ADoc.AddFrame(-1, 100);
    for (int32_t f = 0; f < 3; ++f) {
        Fill(ADoc, 0, f, {7, 2 + f * 6, 15, 10 + f * 6}, 5);
        Fill(ADoc, 0, f, {9, 3 + f * 6, 11, 5 + f * 6}, 8);
    }
    Fill(ADoc, 0, 1, {0, 20, 24, 24}, 2);
}

std::function<std::unique_ptr<QWidget>(TFormMain&)> Scene(int32_t AZoom, int AWidth, int AHeight,
                                                          std::function<void(TSpriteDocument&)> AMake, TSetup ASetup)
{
    return [=](TFormMain& AMain) -> std::unique_ptr<QWidget> {
        return std::make_unique<TOverlayScene>(AMain, 8, 8, AZoom, AWidth, AHeight, AMake, ASetup);
    };
}

const TSetup kTerrainOutline = [](TSpriteDocument&, TToolContext&, TPixelCanvasView& AView) {
    AView.SetTerrainOverlay(TTerrainOverlay::Outline);
};
const TSetup kSpriteMarks = [](TSpriteDocument&, TToolContext&, TPixelCanvasView& AView) {
    AView.SetShowPixelGrid(false);
    AView.SetSeamMarks({{20, 0, 24, 28}});
    AView.SetShowIsolated(true);
    AView.SetShowNineSlice(true);
};
const TSetup kOccluders = [](TSpriteDocument&, TToolContext&, TPixelCanvasView& AView) {
    AView.SetShowPixelGrid(false);
    AView.SetShowGrids(false);
    AView.SetShowOccluders(true);
};
const TSetup kIsoHover = [](TSpriteDocument&, TToolContext& AContext, TPixelCanvasView& AView) {
    AContext.SetIsoLevel(1);
    AView.SetShowAxisGuides(true);
    AView.SetShowPixelGrid(false);
    AView.ShowCursorAt(33, 22);
};
const TSetup kIsoPlane = [](TSpriteDocument&, TToolContext& AContext, TPixelCanvasView& AView) {
    AContext.SetIsoPlane(TIsoPlane::Left);
    AView.SetTool(std::make_shared<TIsoLineTool>(AContext));
    AView.SetShowPixelGrid(false);
    AView.SetShowRulers(true);
    AView.ShowCursorAt(30, 26);
};
const TSetup kOnion = [](TSpriteDocument&, TToolContext& AContext, TPixelCanvasView& AView) {
    AContext.SetFrameIndex(1);
    TOnionSettings onion = TOnionSettings::Default();
    onion.Enabled = true;
    onion.Next = 1;
    AView.SetOnion(onion);
};
TSetup CheckView(TCheckView ACheck)
{
    return [ACheck](TSpriteDocument&, TToolContext&, TPixelCanvasView& AView) { AView.SetCheckView(ACheck); };
}
const TSetup kTestLight = [](TSpriteDocument&, TToolContext&, TPixelCanvasView& AView) {
    AView.SetTestLight(static_cast<int32_t>(TLightDirection::NorthWest));
};

const TScreenshotRegistrar registrar({
    {"canvas-overlay-tileset-zoom-2", Scene(2, 200, 110, MakeTileset, nullptr)},
    {"canvas-overlay-tileset-zoom-6", Scene(6, 460, 260, MakeTileset, nullptr)},
    {"canvas-overlay-terrain-outline-zoom-6", Scene(6, 460, 260, MakeTileset, kTerrainOutline)},
    {"canvas-overlay-sprite-zoom-4", Scene(4, 190, 140, MakeSprite, kSpriteMarks)},
    {"canvas-overlay-sprite-zoom-10", Scene(10, 430, 310, MakeSprite, kSpriteMarks)},
    {"canvas-overlay-occluders-zoom-8", Scene(8, 350, 250, MakeSprite, kOccluders)},
    {"canvas-overlay-font-zoom-5", Scene(5, 270, 130, MakeFont, nullptr)},
    {"canvas-overlay-iso-zoom-3", Scene(3, 220, 170, MakeIso, kIsoHover)},
    {"canvas-overlay-iso-plane-zoom-6", Scene(6, 420, 320, MakeIso, kIsoPlane)},
    {"canvas-onion-zoom-8", Scene(8, 220, 220, MakeAnimation, kOnion)},
    {"canvas-check-values-zoom-4", Scene(4, 190, 140, MakeSprite, CheckView(TCheckView::Values))},
    {"canvas-check-deuteranopia-zoom-4", Scene(4, 190, 140, MakeSprite, CheckView(TCheckView::Deuteranopia))},
    {"canvas-test-light-zoom-8", Scene(8, 220, 220, MakeAnimation, kTestLight)},
});

} // namespace

} // namespace qm
