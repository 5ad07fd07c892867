// The guards through which the window's commands change a document, and how it shows errors.

#include "mainwindow/UFormMain.h"

#include "shell/UCommandGuard.h"
#include "shell/ui/UInputQuery.h"
#include "tools/UToolContext.h"

#include <QMessageBox>

namespace qm {

void TFormMain::CommitFloating()
{
    if (FContext && FContext->IsFloating()) FContext->CommitFloating("");
}

void TFormMain::PrepareCommand()
{
    CommitFloating();
    if (FContext) FContext->CancelEdit();
}

bool TFormMain::RunDocumentCommand(const std::function<void()>& AEdit)
{
    PrepareCommand();
    const TGuardOutcome outcome = GuardDocumentEdit(AEdit);
    if (!outcome.Succeeded) ShowRefusal(outcome.Message);
    return outcome.Succeeded;
}

bool TFormMain::RunPaletteCommand(const std::function<void()>& AEdit)
{
    if (FContext) FContext->CancelEdit();
    const TGuardOutcome outcome = GuardPaletteEdit(AEdit);
    if (outcome.Display == TRefusalDisplay::StatusBar) ShowRefusal(outcome.Message);
    else if (outcome.Display == TRefusalDisplay::Dialog) ShowError(outcome.Message);
    return outcome.Succeeded;
}

// A refusal stands in the status line until what it was about changes (see ShowRefusal).
void TFormMain::ShowRefusal(const std::string& AText)
{
    if (FContext) FContext->ShowRefusal(AText);
    else SetStatusMessage(AText);
}

void TFormMain::ShowError(const std::string& AText)
{
    if (FOptions.CaptureMode) {
        SetStatusMessage(StatusLineText(AText));
        return;
    }
    QMessageBox box(QMessageBox::Critical, windowTitle(), QString::fromStdString(AText), QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

} // namespace qm
