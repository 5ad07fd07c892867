// What the window offers the animation part: the canvas's onion skin, the tool column's record
// button, and the frames that other concerns ask about.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UAnimationPart.h"

#include <QAction>
#include <QLabel>

#include "views/UPixelCanvasView.h"
#include "views/UToolbox.h"
#include "views/core/UOnionSkin.h"

namespace qm {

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
