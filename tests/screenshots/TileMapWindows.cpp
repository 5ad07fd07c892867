// Map mode of a tileset document: the main window with the tile-map view, the map overview,
// the tile picker and the tile preview; the tile preview in context; the coverage report.

#include "tests/screenshots/ScreenshotWindows.h"

#include <QApplication>
#include <QHBoxLayout>

#include "mainwindow/UFormMain.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/ui/UThemeRemap.h"
#include "tilegen/UAutotiler.h"
#include "tilegen/UMapTerrain.h"
#include "tilegen/UTileTemplates.h"
#include "tilemaps/UMapCommands.h"
#include "tilemaps/ui/UFormTileReport.h"
#include "tilemaps/ui/UTilePreview.h"

namespace qm {

namespace {

// A Blob 47 grass-on-earth tileset: each tile painted by its bits (grass where the terrain
// reaches, earth elsewhere, a darker rim), a 40 x 30 map filled at random.
std::unique_ptr<TSpriteDocument> GrassTileset()
{
    int32_t columns = 0, rows = 0;
    TemplateAtlasSize(TTileTemplate::Blob47, columns, rows);
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, columns * 16, rows * 16);
    document->SetSheet(TSheetLayout::Create(16, 16, columns, rows, 0, 0));
    TPalette& palette = document->Palette();
    palette.Add(0xFF6B4A2Bu, "terra");
    palette.Add(0xFF8A6238u, "terra chiara");
    palette.Add(0xFF3E8C3Au, "erba");
    palette.Add(0xFF5DB04Au, "erba chiara");
    auto tileset = BuildTemplateTileset(TTileTemplate::Blob47, "Erba");
    TPixelBuffer& cel = document->Cel(0, 0);
    for (const TPoint& cell : tileset->TilePositions()) {
        const TTileInfo& info = *tileset->Tile(cell.X, cell.Y);
        const TRect rect = document->Sheet().CellRect(cell.X, cell.Y);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                const int32_t gx = x < 5 ? 0 : x < 11 ? 1 : 2, gy = y < 5 ? 0 : y < 11 ? 1 : 2;
                bool grass = gx == 1 && gy == 1;
                for (int32_t b = 0; b < 8 && !grass; ++b) {
                    const TPoint offset = PeeringOffset(static_cast<TPeeringBit>(b));
                    if (offset.X + 1 == gx && offset.Y + 1 == gy) grass = info.Bits[static_cast<size_t>(b)] == 0;
                }
                const bool light = ((x * 7 + y * 3 + cell.X) % 11) == 0;
                cel.SetPixel(rect.Left + x, rect.Top + y, static_cast<uint8_t>(grass ? (light ? 4 : 3) : (light ? 2 : 1)));
            }
    }
    tileset->Map().Resize(40, 30);
    FillMapWithTerrains(tileset->Map(), tileset.get(), 0, 7);
    document->SetTileset(tileset.get());
    return document;
}

std::unique_ptr<QWidget> MapModeWindow(TFormMain& AMain)
{
    TDocumentSession* before = AMain.ActiveSession();
    AMain.OpenDocument(GrassTileset(), "");
    AMain.SetMapMode(true);
    QApplication::processEvents();
    QPixmap picture = AMain.grab();
    AMain.SetMapMode(false);
    TDocumentSession* opened = AMain.ActiveSession();
    if (opened != before) {
        AMain.CloseSession(opened);
        bool present = false;
        for (const auto& session : AMain.Sessions()) present = present || session.get() == before;
        if (present) AMain.SwitchToSession(before);
    }
    return std::make_unique<TPictureWidget>(picture);
}

std::unique_ptr<QWidget> TilePreviews(TFormMain& AMain)
{
    static std::unique_ptr<TSpriteDocument> document;
    document = GrassTileset();
    auto host = std::make_unique<QWidget>();
    host->setStyleSheet(QString("background: %1;").arg(ToQColor(AMain.Theme()->GetTokens().Colors.BgPanel).name()));
    auto* layout = new QHBoxLayout(host.get());
    layout->setContentsMargins(8, 8, 8, 8);
    for (TTilePreviewMode mode : {TTilePreviewMode::Repeated, TTilePreviewMode::Context}) {
        auto* preview = new TTilePreview(host.get());
        preview->SetTheme(AMain.Theme());
        preview->SetDocument(document.get());
        preview->SetTile({5, 1});
        preview->SetMode(mode);
        preview->setFixedSize(160, 160);
        layout->addWidget(preview);
    }
    auto* empty = new TTilePreview(host.get());
    empty->SetTheme(AMain.Theme());
    empty->setFixedSize(160, 160);
    layout->addWidget(empty);
    return host;
}

// The report of a grass tileset with a second terrain, of its own colour or of the grass's.
std::unique_ptr<QWidget> CoverageReport(TFormMain& AMain, int32_t ASecondColor)
{
    std::unique_ptr<TSpriteDocument> document = GrassTileset();
    auto tileset = document->Tileset()->Clone();
    tileset->RemoveTile(0, 0);
    tileset->RemoveTile(3, 2);
    tileset->TerrainSets()[0]->Terrains().push_back(TTerrain::Create("Terra", ASecondColor));
    document->SetTileset(tileset.get());
    TCoverageView view = BuildCoverageView(*document, 0);
    if (view.Rows.size() > 14) view.Rows.resize(14);
    auto* report = new TFormTileReport(nullptr, AMain.Theme(), Translate("Copertura delle combinazioni"), view.Summary,
                                       view.Rows, view.Colors, [](int32_t) { return true; });
    return std::unique_ptr<QWidget>(report);
}

std::unique_ptr<QWidget> CoverageWindow(TFormMain& AMain) { return CoverageReport(AMain, 2); }

std::unique_ptr<QWidget> CoverageSharedColourWindow(TFormMain& AMain)
{
    std::unique_ptr<TSpriteDocument> document = GrassTileset();
    return CoverageReport(AMain, document->Tileset()->TerrainSets()[0]->Terrains()[0].Color);
}

} // namespace

static const TScreenshotRegistrar registrar({
    {"main-window-map", MapModeWindow},
    {"tile-previews", TilePreviews},
    {"coverage-report", CoverageWindow},
    {"coverage-report-one-colour", CoverageSharedColourWindow},
});

} // namespace qm
