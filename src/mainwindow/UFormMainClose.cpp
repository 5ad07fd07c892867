// Closing the window with unsaved documents, and what happens when an unexpected exception
// reaches the event loop: recovery copies first, then the crash log, then the crash dialog.

#include "mainwindow/UFormMain.h"
#include "mainwindow/UWindowAutosave.h"

#include "mainwindow/parts/UEffectsPart.h"
#include "mainwindow/parts/UFilesPart.h"

#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "shell/UAppInfo.h"
#include "shell/UCrashLog.h"
#include "shell/UCrashReport.h"
#include "scripting/ui/UFormScriptEditor.h"
#include "shell/UPreferences.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UShellOpen.h"
#include "views/UFormSaveChanges.h"
#include "views/core/UDocumentSession.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <typeinfo>

namespace qm {

namespace {

std::string ClassName(const std::type_info& AType)
{
    int status = 0;
    char* name = abi::__cxa_demangle(AType.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : AType.name();
    std::free(name);
    return result;
}

} // namespace

void TFormMain::FormCloseQuery(bool& ACanClose)
{
    ACanClose = true;
    std::vector<TDocumentSession*> modified;
    for (const auto& session : FSessions)
        if (NeedsSaveQuestion(*session)) modified.push_back(session.get());
    // The script editor is a window of this one and goes with it: its unsaved text is asked
    // about here, with the documents, and not after this window has gone.
    TFormScriptEditor* script = FEffectsPart ? FEffectsPart->ScriptEditor() : nullptr;
    if (script && !script->HasUnsavedText()) script = nullptr;
    const size_t unsaved = modified.size() + (script ? 1 : 0);

    // One document alone gets the document's question; the script editor's text, alone or not,
    // is listed like every other unsaved work.
    if (unsaved == 1 && !script) {
        SwitchToSession(modified.front());
        ACanClose = FFiles->ConfirmDiscard();
    } else if (unsaved > 0) {
        std::vector<TSaveChangesItem> items;
        for (const TDocumentSession* session : modified)
            items.push_back(TSaveChangesItem{session->Title(), SaveChangesLocation(*session)});
        if (script)
            items.push_back(TSaveChangesItem{script->DisplayName(),
                                             Translate("Editor di script") + " · " +
                                                 (script->FileName().empty() ? Translate("mai salvato: chiederà dove salvarlo")
                                                                             : FileLocation(script->FileName()))});
        std::vector<bool> selected;
        int result = QDialog::Rejected;
        {
            const std::unique_ptr<TFormSaveChanges> dialog(TFormSaveChanges::CreateDialog(this, FTheme, items));
            result = dialog->exec();
            selected = dialog->Selected();
        }
        if (result == TFormSaveChanges::kResultOk) {
            for (size_t i = 0; i < modified.size() && ACanClose; ++i) {
                if (i >= selected.size() || !selected[i]) continue;
                SwitchToSession(modified[i]);
                ACanClose = FFiles->Save();
            }
            if (ACanClose && script && modified.size() < selected.size() && selected[modified.size()])
                ACanClose = script->Save();
        } else if (result != TFormSaveChanges::kResultNo) {
            ACanClose = false;
        }
    }
    if (!ACanClose) return;
    StoreSessionFiles();
    // Answered: the editor goes with the window and asks nothing more on the way out.
    if (FEffectsPart && FEffectsPart->ScriptEditor()) FEffectsPart->ScriptEditor()->hide();
}

void TFormMain::AppException(std::exception_ptr AError)
{
    std::string className;
    std::string message;
    bool expected = false;
    try {
        std::rethrow_exception(AError);
    } catch (const ESpriteError& e) {
        expected = true;
        message = e.what();
    } catch (const std::exception& e) {
        className = ClassName(typeid(e));
        message = e.what();
    } catch (...) {
        className = "unknown";
    }
    if (expected || FHandlingError) {
        ShowError(message);
        return;
    }
    FHandlingError = true;
    try {
        // The documents come first: whatever happens to the log or the dialog, the work is on disk.
        const int32_t copies = FAutosave->SaveRecoveryCopies();
        const std::string logFile =
            WriteCrashLog((std::filesystem::path(TPreferences::DefaultFolder()) / "logs").string(), AppVersion(),
                          className, message, FActions->LastAction());
        std::unique_ptr<QDialog> dialog(CreateCrashDialog(message, copies, logFile));
        if (dialog->exec() == kCrashOpenLogs) RevealInExplorer(logFile);
    } catch (...) {
        FHandlingError = false;
        throw;
    }
    FHandlingError = false;
}

QDialog* TFormMain::CreateCrashDialog(const std::string& AMessage, int32_t ARecoveryCopies, const std::string& ALogFile)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName("CrashDialog");
    ApplyDialogLook(dialog, DialogTokens(FTheme.get()), Translate("Errore inatteso"), 480);
    SetDialogClientSize(dialog, 480, 190);

    auto* text = new QLabel(QString::fromStdString(CrashDialogText(AMessage, ARecoveryCopies, ALogFile)), dialog);
    text->setObjectName("CrashText");
    text->setGeometry(16, 16, 448, 116);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* logs = new QPushButton(QString::fromStdString(Translate("Apri la cartella dei log")), dialog);
    logs->setObjectName("CrashOpenLogs");
    logs->setGeometry(16, 146, WidthForText(logs, 200), 28);  // 200 wide, or as a translation needs
    logs->setAutoDefault(false);
    logs->setEnabled(!ALogFile.empty());
    connect(logs, &QPushButton::clicked, dialog, [dialog] { dialog->done(kCrashOpenLogs); });

    auto* ok = new QPushButton("OK", dialog);
    ok->setObjectName("CrashOk");
    ok->setGeometry(368, 146, 96, 28);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

} // namespace qm
