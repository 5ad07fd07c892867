// The terrain generator dialog on a 16-pixel tileset: a textured style on the test map, the
// flat-colour style on the atlas, and moving water through the night.

#include "tests/screenshots/ScreenshotWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>

#include <algorithm>

#include "mainwindow/UFormMain.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "operations/UDefaultPalette.h"
#include "operations/ui/UFormColorEdit.h"
#include "tilegen/ui/UFormTerrainGen.h"

namespace qm {
namespace {

// A 16-pixel tileset of 8 x 6 cells on the default palette with a blob set whose first
// terrain is "Prato".
std::unique_ptr<TSpriteDocument> GrassTileset()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 128, 96);
    BuildDefaultPalette(document->Palette());
    document->SetSheet(TSheetLayout::Create(16, 16, 8, 6, 0, 0));
    TPixelBuffer& cel = document->Cel(0, 0);
    for (int32_t y = 0; y < 96; ++y)
        for (int32_t x = 0; x < 128; ++x) cel.SetPixel(x, y, static_cast<uint8_t>((x + y) % 7 == 0 ? 10 : 11));
    auto tileset = TTileset::Create();
    tileset->TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::CornersAndSides));
    tileset->TerrainSets()[0]->Terrains() = {TTerrain::Create("Prato", 0)};
    document->SetTileset(tileset.get());
    return document;
}

// The dialog with its preview delivered, after AEdit has worked its controls.
std::unique_ptr<QWidget> TerrainGen(TFormMain& AMain, const TTerrainGenParams& AParams,
                                    const std::function<void(TFormTerrainGen&)>& AEdit)
{
    static std::unique_ptr<TSpriteDocument> document;
    document = GrassTileset();
    const IThemePtr theme = AMain.Theme();
    auto form = std::make_unique<TFormTerrainGen>(
        nullptr, theme, *document, DefaultTerrainTemplate(document->Tileset()),
        DefaultTerrainName(document->Tileset(), AParams), AParams,
        [theme](QWidget* AOwner, const std::string& ATitle, TAlphaColor& AColor, int32_t ABits) {
            TFormColorEdit dialog(AOwner, theme, ATitle, AColor, "", ABits);
            if (dialog.exec() != QDialog::Accepted) return false;
            AColor = dialog.Color();
            return true;
        });
    if (AEdit) AEdit(*form);
    QElapsedTimer clock;
    clock.start();
    while (form->PreviewPending() && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return form;
}

QComboBox* ViewCombo(TFormTerrainGen& AForm)
{
    for (auto* combo : AForm.findChildren<QComboBox*>())
        if (combo->count() == 5 && combo->x() > 400) return combo;
    return nullptr;
}

const TScreenshotRegistrar registrar({
    {"terrain-generator",
     [](TFormMain& AMain) {
         TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt);
         params.Variants = 2;
         params.Decorations = 40;
         return TerrainGen(AMain, params, {});
     }},
    {"terrain-generator-flat-atlas",
     [](TFormMain& AMain) {
         TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::Simple);
         params.Outside = TTerrainOutside::Fill;
         params.PavingCurb = true;
         params.CurbWidth = 2;
         return TerrainGen(AMain, params, [](TFormTerrainGen& AForm) {
             if (QComboBox* view = ViewCombo(AForm)) view->setCurrentIndex(1);
         });
     }},
    {"terrain-generator-water-night",
     [](TFormMain& AMain) {
         TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::ShallowWater);
         params.Frames = 4;
         params.UseExistingColors = true;
         return TerrainGen(AMain, params, [](TFormTerrainGen& AForm) {
             // The atmosphere boxes, left to right: autumn, night, horror.
             std::vector<QCheckBox*> boxes;
             for (auto* check : AForm.findChildren<QCheckBox*>())
                 if (check->width() == 74) boxes.push_back(check);
             std::sort(boxes.begin(), boxes.end(), [](QCheckBox* A, QCheckBox* B) { return A->x() < B->x(); });
             if (boxes.size() == 3) boxes[1]->setChecked(true);
         });
     }},
});

} // namespace
} // namespace qm
