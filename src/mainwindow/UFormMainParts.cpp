// The window's parts: the one list of them, in the order their lifecycle hooks run.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UFontPart.h"
#include "mainwindow/parts/UGameDataPart.h"
#include "mainwindow/parts/UTerrainPart.h"
#include "mainwindow/parts/UTileMapPart.h"

#include "model/USpriteDocument.h"

namespace qm {

void TFormMain::CreateParts()
{
    auto tileMap = std::make_unique<TTileMapPart>(*this);
    FTileMapPart = tileMap.get();
    FParts.push_back(std::move(tileMap));
    auto terrain = std::make_unique<TTerrainPart>(*this);
    FTerrainPart = terrain.get();
    FParts.push_back(std::move(terrain));
    FParts.push_back(std::make_unique<TFontPart>(*this));
    auto animation = std::make_unique<TAnimationPart>(*this);
    FAnimation = animation.get();
    FParts.push_back(std::move(animation));
    FParts.push_back(std::make_unique<TGameDataPart>(*this));
}

bool TFormMain::MapMode() const { return FTileMapPart && FTileMapPart->MapMode(); }

void TFormMain::SetMapMode(bool AOn)
{
    if (FTileMapPart) FTileMapPart->SetMapMode(AOn);
}

TTileMapView* TFormMain::MapView() const { return FTileMapPart ? FTileMapPart->MapView() : nullptr; }

void TFormMain::SetCurrentTile(const TPoint& ATile)
{
    if (FActive) FActive->CurrentTile = ATile;
    if (FTerrainPart) FTerrainPart->ShowTileInPanel(ATile);
}

void TFormMain::CanvasPress(int32_t X, int32_t Y, bool AInside)
{
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->CanvasPress(X, Y, AInside);
    if (!AInside || !FDocument) return;
    if (FDocument->Sheet().IsSheet()) {
        const int32_t cell = FDocument->NineSliceCellAt(X, Y);
        if (cell >= 0) FNineSliceCell = cell;
    }
}

void TFormMain::FilesWritten()
{
    RefreshProjectPanel();
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->FilesWritten();
}

} // namespace qm
