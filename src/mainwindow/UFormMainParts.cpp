// The window's parts: the one list of them, in the order their lifecycle hooks run.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UFontPart.h"
#include "mainwindow/parts/UImagePart.h"
#include "mainwindow/parts/USheetPart.h"
#include "mainwindow/parts/UTileGenPart.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"
#include "views/core/UAnimationPlayer.h"

namespace qm {

void TFormMain::CreateParts()
{
    FParts.push_back(std::make_unique<TFontPart>(*this));
    FParts.push_back(std::make_unique<TImagePart>(*this));
    FParts.push_back(std::make_unique<TSheetPart>(*this));
    FParts.push_back(std::make_unique<TTileGenPart>(*this));
}

void TFormMain::FilesWritten()
{
    RefreshProjectPanel();
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->FilesWritten();
}

void TFormMain::FitCanvasToView()
{
    if (FCanvasView) FCanvasView->FitToView();
}

void TFormMain::StopPlayback()
{
    if (FPlayer) FPlayer->Stop();
}

std::shared_ptr<ITool> TFormMain::SelectToolById(const std::string& AId)
{
    const std::shared_ptr<ITool> tool = FRegistry ? FRegistry->Find(AId) : nullptr;
    if (tool) SelectTool(tool);
    return tool;
}

} // namespace qm
