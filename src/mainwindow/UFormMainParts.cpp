// The window's parts: the one list of them, in the order their lifecycle hooks run.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UClipboardPart.h"
#include "mainwindow/parts/UFontPart.h"
#include "mainwindow/parts/ULayersPart.h"
#include "mainwindow/parts/UPalettePart.h"

namespace qm {

void TFormMain::CreateParts()
{
    FParts.push_back(std::make_unique<TFontPart>(*this));
    auto animation = std::make_unique<TAnimationPart>(*this);
    FAnimation = animation.get();
    FParts.push_back(std::move(animation));
    auto layers = std::make_unique<TLayersPart>(*this);
    FLayers = layers.get();
    FParts.push_back(std::move(layers));
    FParts.push_back(std::make_unique<TClipboardPart>(*this));
    auto palette = std::make_unique<TPalettePart>(*this);
    FPalette = palette.get();
    FParts.push_back(std::move(palette));
}

void TFormMain::FilesWritten()
{
    RefreshProjectPanel();
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->FilesWritten();
}

} // namespace qm
