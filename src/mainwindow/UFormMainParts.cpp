// The window's parts: the one list of them, in the order their lifecycle hooks run.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UFontPart.h"
#include "mainwindow/parts/UIsometricPart.h"
#include "mainwindow/parts/USymmetryPart.h"

namespace qm {

void TFormMain::CreateParts()
{
    FParts.push_back(std::make_unique<TFontPart>(*this));
    auto animation = std::make_unique<TAnimationPart>(*this);
    FAnimation = animation.get();
    FParts.push_back(std::move(animation));
    FParts.push_back(std::make_unique<TIsometricPart>(*this));
    FParts.push_back(std::make_unique<TSymmetryPart>(*this));
}

void TFormMain::FilesWritten()
{
    RefreshProjectPanel();
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->FilesWritten();
}

} // namespace qm
