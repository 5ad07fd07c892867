// The window's parts: the one list of them, in the order their lifecycle hooks run.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UExportTargetsPart.h"
#include "mainwindow/parts/UFontPart.h"
#include "mainwindow/parts/UGodotExportPart.h"
#include "mainwindow/parts/UTilesetExportPart.h"

namespace qm {

void TFormMain::CreateParts()
{
    FParts.push_back(std::make_unique<TFontPart>(*this));
    auto animation = std::make_unique<TAnimationPart>(*this);
    FAnimation = animation.get();
    FParts.push_back(std::move(animation));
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

} // namespace qm
