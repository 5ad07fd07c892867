// What the window offers the animation part (the status bar's frame field, the preview the
// player drives, the canvas's onion skin, the tool column's record button), and the animation's
// answers that other concerns ask the window for.

#include "mainwindow/UFormMain.h"

#include "export/UExportDialogRules.h"
#include "mainwindow/parts/UAnimationPart.h"

#include <QAction>
#include <QLabel>

#include "views/UPixelCanvasView.h"
#include "views/UToolbox.h"
#include "views/core/UOnionSkin.h"

namespace qm {

void TFormMain::SetFrameStatus(const std::string& AText) { FStatusBar->SetFrame(AText); }

void TFormMain::SetPreviewFrame(int32_t AFrame)
{
    if (FPreview) FPreview->SetFrameOverride(AFrame);
}

void TFormMain::SetPreviewMirrored(bool AMirrored)
{
    if (FPreview) FPreview->SetMirrorPreview(AMirrored);
}

bool TFormMain::OnionEnabled() const { return FCanvasView && FCanvasView->GetOnion().Enabled; }

void TFormMain::SetOnionEnabled(bool AEnabled)
{
    if (!FCanvasView) return;
    TOnionSettings onion = FCanvasView->GetOnion();
    onion.Enabled = AEnabled;
    FCanvasView->SetOnion(onion);
    SetOnionChecked(AEnabled);
}

void TFormMain::SetOnionChecked(bool AEnabled)
{
    if (QAction* action = CommandAction("ActToggleOnion")) action->setChecked(AEnabled);
}

IAnimationFrames& TFormMain::Frames() const { return *FAnimation; }


void TFormMain::BindRecordButton()
{
    QAction* record = CommandAction("ActRecord");
    if (!FToolbox || !record) return;
    FToolbox->SetOnRecordClick([record](TToolbox&) { record->trigger(); });
    connect(record, &QAction::toggled, FToolbox, [toolbox = FToolbox](bool ARecording) { toolbox->SetRecording(ARecording); });
}

} // namespace qm
