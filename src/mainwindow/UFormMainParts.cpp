// The window's parts: the one list of them, in the order their lifecycle hooks run.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UExportTargetsPart.h"
#include "mainwindow/parts/UFontPart.h"
#include "mainwindow/parts/UImagePart.h"
#include "mainwindow/parts/USheetPart.h"
#include "mainwindow/parts/UTileGenPart.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"
#include "mainwindow/parts/UGodotExportPart.h"
#include "mainwindow/parts/UTilesetExportPart.h"

namespace qm {

void TFormMain::CreateParts()
{
    FParts.push_back(std::make_unique<TFontPart>(*this));
    auto animation = std::make_unique<TAnimationPart>(*this);
    FAnimation = animation.get();
    FParts.push_back(std::move(animation));
    FParts.push_back(std::make_unique<TImagePart>(*this));
    FParts.push_back(std::make_unique<TSheetPart>(*this));
    FParts.push_back(std::make_unique<TTileGenPart>(*this));
    auto exportTargets = std::make_unique<TExportTargetsPart>(*this);
    FExportTargets = exportTargets.get();
    FParts.push_back(std::move(exportTargets));
    FParts.push_back(std::make_unique<TGodotExportPart>(*this));
    FParts.push_back(std::make_unique<TTilesetExportPart>(*this));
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

std::shared_ptr<ITool> TFormMain::SelectToolById(const std::string& AId)
{
    const std::shared_ptr<ITool> tool = FRegistry ? FRegistry->Find(AId) : nullptr;
    if (tool) SelectTool(tool);
    return tool;
}

} // namespace qm
