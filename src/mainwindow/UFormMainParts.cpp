// The window's parts: the one list of them, in the order their lifecycle hooks run.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UBatchPart.h"
#include "mainwindow/parts/UEffectsPart.h"
#include "mainwindow/parts/UFontPart.h"
#include "mainwindow/parts/UProjectPart.h"

namespace qm {

void TFormMain::CreateParts()
{
    FParts.push_back(std::make_unique<TFontPart>(*this));
    auto animation = std::make_unique<TAnimationPart>(*this);
    FAnimation = animation.get();
    FParts.push_back(std::move(animation));
    auto project = std::make_unique<TProjectPart>(*this);
    FProjectPart = project.get();
    FParts.push_back(std::move(project));
    auto batch = std::make_unique<TBatchPart>(*this);
    FBatchPart = batch.get();
    FParts.push_back(std::move(batch));
    // After the batch: closing stops a running batch before it asks about a running script.
    auto effects = std::make_unique<TEffectsPart>(*this);
    FEffectsPart = effects.get();
    FParts.push_back(std::move(effects));
}

void TFormMain::FilesWritten()
{
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->FilesWritten();
}

bool TFormMain::ScriptRunning() const { return FEffectsPart && FEffectsPart->ScriptRunning(); }

void TFormMain::OpenBatch(const std::vector<std::string>& APaths) { FBatchPart->OpenBatch(APaths); }

} // namespace qm
