// The window's parts: the one list of them, in the order their lifecycle hooks run; and what the
// window does for its parts' requests that reach views of several concerns.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UFontPart.h"
#include "mainwindow/parts/UIsometricPart.h"
#include "mainwindow/parts/USymmetryPart.h"
#include "mainwindow/parts/UViewPart.h"
#include "views/UPaletteGroupsView.h"
#include "views/UPaletteView.h"
#include "views/UPixelCanvasView.h"

namespace qm {

void TFormMain::CreateParts()
{
    FParts.push_back(std::make_unique<TFontPart>(*this));
    auto animation = std::make_unique<TAnimationPart>(*this);
    FAnimation = animation.get();
    FParts.push_back(std::move(animation));
    auto view = std::make_unique<TViewPart>(*this);
    FViewPart = view.get();
    FParts.push_back(std::move(view));
    FParts.push_back(std::make_unique<TIsometricPart>(*this));
    FParts.push_back(std::make_unique<TSymmetryPart>(*this));
}

void TFormMain::FilesWritten()
{
    RefreshProjectPanel();
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->FilesWritten();
}

void TFormMain::ShowCheckView(TCheckView AView)
{
    for (TPixelCanvasView* canvas : {FCanvasView, FPreview})
        if (canvas) canvas->SetCheckView(AView);
    FAnimation->SetCheckView(AView);
    if (FPaletteView) FPaletteView->SetCheckView(AView);
    if (FGroupsView) FGroupsView->SetCheckView(AView);
}

void TFormMain::OccludersChanged(int32_t ATolerance)
{
    if (ATolerance >= 0) FViewPart->SetLastOccluderTolerance(ATolerance);
    FViewPart->UpdateOccluderView();
}

} // namespace qm
