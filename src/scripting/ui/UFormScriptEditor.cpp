/*
 * A top-level window for writing Lua scripts, with a toolbar, a TCodeEditor, a clickable output
 * list and a status line. Each edit restarts a single-shot timer, and when it fires the text is
 * compiled by a lazily made TLuaRuntime to mark the error line. Check reads the script's
 * descriptor on a worker thread and posts the result back to the application. Run saves first, has
 * the script library re-read (by the owner's FOnLibraryChanged or by the window itself), then
 * finds the saved file's entry and hands it to FOnRun. Keys reach the window through an
 * application-wide event filter. Closing only hides the window, and ConfirmDiscard guards every
 * step that replaces the text.
 */
#include "scripting/ui/UFormScriptEditor.h"

#include "shell/ui/UBoxWidth.h"

#include "files/UFileCommands.h"
#include "model/UAtomicFile.h"
#include "model/UChosenFile.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/ui/UCodeEditor.h"
#include "shell/UAppInfo.h"
#include "shell/UOpenPaths.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UShellOpen.h"
#include "shell/ui/UWindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace qm {

namespace {

// Each edit calls start() again, which restarts the timer, so the syntax check runs half a second
// after typing stops.
constexpr int kCheckDelayMs = 500;

// Caption and pattern are joined by '|', the form passed to ChooseOpenFile and ChooseSaveFile
// below.
std::string ScriptFilter() { return Translate("Script Lua") + " (*.lua)|*.lua"; }

QColor ToQColor(TAlphaColor AColor)
{
    // The colour is read as a QRgb, with alpha in the top byte.
    return QColor::fromRgba(AColor);
}

// A script larger than this is no script anyone edits here.
constexpr uint64_t kMaxScriptFileBytes = uint64_t{64} << 20;

bool ReadScriptFile(const std::string& APath, std::string& ABytes, std::string& AError)
{
    // Only a zero result from ReadChosenFile counts as success; any other fails the open.
    return ReadChosenFile(APath, kMaxScriptFileBytes, ABytes, AError) == 0;
}

} // namespace

// Qt::Window makes this a top-level window even though it has an owner.
TFormScriptEditor::TFormScriptEditor(QWidget* AOwner, IThemePtr ATheme) : QWidget(AOwner, Qt::Window), FTheme(std::move(ATheme))
{
    setObjectName("ScriptEditor");
    resize(920, 660);
    setMinimumSize(560, 360);
    setAutoFillBackground(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The toolbar.
    auto* toolbar = new QWidget(this);
    // The height is the 28-pixel buttons plus the layout's 8-pixel top and bottom margins.
    toolbar->setFixedHeight(28 + 16);
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(8, 8, 8, 8);
    bar->setSpacing(4);
    // Hints that are key names stay as they are in every language.
    const auto addButton = [&](const char* ACaption, const char* AHint, int AWidth) {
        auto* button = new QPushButton(toolbar);
        button->setFixedHeight(28);
        button->setAutoDefault(false);
        // Tab focus only: a click on a toolbar button does not take focus away from the code
        // editor.
        button->setFocusPolicy(Qt::TabFocus);
        FCaptions.push_back({button, ACaption, AHint, AWidth});
        bar->addWidget(button);
        return button;
    };
    FNewButton = addButton(TrNoop("Nuovo"), TrNoop("Nuovo script da un modello"), 80);
    FOpenButton = addButton(TrNoop("Apri"), TrNoop("Apri uno script"), 70);
    FSaveButton = addButton(TrNoop("Salva"), "Ctrl+S", 70);
    QPushButton* saveAs = addButton(TrNoop("Salva con nome…"), "", 120);
    // Added to the layout's own 4-pixel spacing, this gives a 12-pixel gap between button groups.
    bar->addSpacing(12 - 4);
    QPushButton* check = addButton(TrNoop("Controlla"), "F7", 90);
    FRunButton = addButton(TrNoop("Esegui"), "F5", 80);
    bar->addSpacing(12 - 4);
    FFind = new QLineEdit(toolbar);
    // 150 pixels where the bar has room; narrower, never under 96, where a translation's longer
    // buttons take it, rather than lying under the line field.
    FFind->setFixedHeight(28);
    FFind->setMinimumWidth(96);
    FFind->setMaximumWidth(150);
    bar->addWidget(FFind, 1);
    FLineEdit = new QLineEdit(toolbar);
    FLineEdit->setFixedHeight(28);
    // Only digits are accepted, so the line number fails to parse only when the field is empty.
    FLineEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), FLineEdit));
    bar->addWidget(FLineEdit);
    bar->addStretch(1);
    FHelpButton = addButton(TrNoop("Guida"), "F1", 70);
    FHelpButton->setFocusPolicy(Qt::StrongFocus);
    // With no help address, the button stays disabled, and F1 does nothing either.
    FHelpButton->setEnabled(!ScriptHelpUrl().empty());
    root->addWidget(toolbar);

    FNewMenu = new QMenu(this);
    const auto addTemplate = [this](const char* ACaption, TScriptTemplate AKind) {
        QAction* item = FNewMenu->addAction(QString(), this, [this, AKind] {
            // If the user cancels the save question, the current text stays and no template is
            // loaded.
            if (!ConfirmDiscard()) return;
            NewFromTemplate(AKind);
            FEditor->setFocus();
        });
        FTemplateItems.emplace_back(item, ACaption);
    };
    addTemplate(TrNoop("Export"), TScriptTemplate::Exporter);
    addTemplate(TrNoop("Comando"), TScriptTemplate::Command);
    addTemplate(TrNoop("Effetto"), TScriptTemplate::Effect);
    FOpenMenu = new QMenu(this);
    connect(FNewButton, &QPushButton::clicked, this,
            [this] { FNewMenu->popup(FNewButton->mapToGlobal(QPoint(0, FNewButton->height()))); });
    connect(FOpenButton, &QPushButton::clicked, this, [this] { OpenButtonClick(); });
    connect(FSaveButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(saveAs, &QPushButton::clicked, this, [this] { SaveAs(); });
    connect(check, &QPushButton::clicked, this, [this] { CheckScript(); });
    connect(FRunButton, &QPushButton::clicked, this, [this] { RunScript(); });
    connect(FHelpButton, &QPushButton::clicked, this, [this] { ShowHelp(); });

    // The code editor.
    auto* editorBox = new QHBoxLayout;
    editorBox->setContentsMargins(8, 0, 8, 0);
    FEditor = new TCodeEditor(this);
    FEditor->SetTheme(FTheme);
    FEditor->SetOnChange([this] { EditorChanged(); });
    FEditor->SetOnCaretChange([this] { CaretChanged(); });
    editorBox->addWidget(FEditor);
    root->addLayout(editorBox, 1);

    // The output header and list.
    FHeader = new QLabel(this);
    FHeader->setFixedHeight(22);
    FHeader->setContentsMargins(10, 4, 8, 0);
    root->addWidget(FHeader);
    auto* outputBox = new QHBoxLayout;
    outputBox->setContentsMargins(8, 0, 8, 4);
    FOutput = new QListWidget(this);
    FOutput->setFixedHeight(130);
    FOutput->setFocusPolicy(Qt::ClickFocus);
    connect(FOutput, &QListWidget::itemClicked, this, [this](QListWidgetItem* AItem) {
        // Items hold a 1-based line, or 0 when they refer to no line in this script; GotoLine
        // takes a 0-based line.
        const int line = AItem->data(Qt::UserRole).toInt();
        if (line <= 0) return;
        FEditor->GotoLine(line - 1);
        RepaintEditor();
        FEditor->setFocus();
    });
    outputBox->addWidget(FOutput);
    root->addLayout(outputBox);

    // The status line.
    auto* statusBox = new QHBoxLayout;
    statusBox->setContentsMargins(8, 0, 8, 4);
    FStatus = new QLabel(this);
    FStatus->setFixedHeight(24);
    FPosLabel = new QLabel(this);
    FPosLabel->setFixedSize(150, 24);
    FPosLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBox->addWidget(FStatus, 1);
    statusBox->addWidget(FPosLabel);
    root->addLayout(statusBox);

    FCheckTimer = new QTimer(this);
    FCheckTimer->setSingleShot(true);
    FCheckTimer->setInterval(kCheckDelayMs);
    connect(FCheckTimer, &QTimer::timeout, this, [this] { CheckTimerFired(); });

    // The filter sees keys for every widget of the application; eventFilter keeps only those aimed
    // at this window. The destructor removes it.
    qApp->installEventFilter(this);
    Retranslate();
    ApplyThemeColors();
    if (FTheme) FTheme->Subscribe(this, [this](ITheme&) { ApplyThemeColors(); });
    // The window opens on an untitled Command template.
    NewFromTemplate(TScriptTemplate::Command);
}

void TFormScriptEditor::FitButton(QAbstractButton* AButton, int AMinWidth)
{
    AButton->setFixedWidth(WidthForText(AButton, AMinWidth));
}

// Wide enough for its hint in every language.
void TFormScriptEditor::FitLineField()
{
    FLineEdit->setFixedWidth(WidthForPlaceholder(FLineEdit, 90));
}

void TFormScriptEditor::Retranslate()
{
    for (const TCaption& caption : FCaptions) {
        caption.Button->setText(QString::fromStdString(Translate(caption.Text)));
        caption.Button->setToolTip(QString::fromStdString(Translate(caption.Hint)));
        FitButton(caption.Button, caption.MinWidth);
    }
    FFind->setPlaceholderText(QString::fromStdString(Translate("Trova (Ctrl+F)")));
    FLineEdit->setPlaceholderText(QString::fromStdString(Translate("Riga (Ctrl+G)")));
    FitLineField();
    // "Uscita" alone is a way out; here it is what the script printed.
    FHeader->setText(QString::fromStdString(TranslateWithContext("script", "Uscita")));
    for (const auto& [item, caption] : FTemplateItems) item->setText(QString::fromStdString(Translate(caption)));
    // FStatusText is kept as a function, so calling it again gives the status in the new language.
    if (FStatusText) FStatus->setText(QString::fromStdString(FStatusText()));
    UpdateCaption();
    CaretChanged();
}

void TFormScriptEditor::ApplyThemeColors()
{
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(tokens.Colors.BgPanel));
    setPalette(palette);
    SetTextColor(FHeader, tokens.Colors.TextMuted);
    SetTextColor(FStatus, FStatusError ? tokens.Overlay.Warning : tokens.Colors.TextMuted);
}

TFormScriptEditor::~TFormScriptEditor()
{
    // Their ends would report to a window that is gone.
    if (FOwnRead) ScriptLibrary().StopRefresh();
    // The worker started by CheckScript captures this. The stop flag cuts its read short, and the
    // join waits for it before any member is destroyed.
    TLuaRuntime::RaiseStopFlag(FCheckStop);
    if (FCheckThread.joinable()) FCheckThread.join();
    qApp->removeEventFilter(this);
    if (FTheme) FTheme->Unsubscribe(this);
    FCheckTimer->stop();
    // Detaching the callbacks keeps changes during the editor's teardown from calling into a
    // half-destroyed window.
    FEditor->SetOnChange(nullptr);
    FEditor->SetOnCaretChange(nullptr);
}

void TFormScriptEditor::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // Show events sent by the window system (for example on restoring from minimized) skip
    // placement; only a show from the program places the window.
    if (AEvent->spontaneous()) return;
    // Centred on the owner the first time; then where the user left it. Either place is kept
    // inside the screen, frame included (the screen may be smaller than the owner, or gone).
    if (!FPlaced) {
        FPlaced = true;
        if (QWidget* owner = parentWidget()) {
            const QRect area = owner->frameGeometry();
            // The owner's frame centre minus half the window's size puts the window's centre on
            // the owner's centre.
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    KeepWindowOnScreen(this);
}

void TFormScriptEditor::RepaintEditor() { FEditor->update(); }

void TFormScriptEditor::SetReadOnlyState(bool AValue)
{
    FReadOnly = AValue;
    FEditor->SetReadOnly(AValue);
}

void TFormScriptEditor::UpdateCaption()
{
    setWindowTitle(QString::fromStdString(
        ScriptEditorCaption(DisplayName(), FEditor->Code().Modified() || HasUnsavedText(), FReadOnly)));
    // A read-only script cannot be saved in place; Save As stays available.
    FSaveButton->setEnabled(!FReadOnly);
}

void TFormScriptEditor::SetStatus(const TText& AText, bool AError)
{
    // A text of the translation tables follows a language switch; any other stays as it is.
    SetStatusText([AText] { return AText.Shown(); }, AError);
}

void TFormScriptEditor::SetStatusText(std::function<std::string()> AText, bool AError)
{
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    FStatusText = std::move(AText);
    const std::string text = FStatusText();
    // FStatusError marks that an error message is on show; CheckSyntax clears the status only
    // then, so other messages survive a clean check.
    FStatusError = AError && !text.empty();
    FStatus->setText(QString::fromStdString(text));
    SetTextColor(FStatus, AError ? tokens.Overlay.Warning : tokens.Colors.TextMuted);
}

void TFormScriptEditor::AddOutput(const std::string& AText, int32_t ALine, bool AError)
{
    auto* item = new QListWidgetItem(QString::fromStdString(AText), FOutput);
    item->setData(Qt::UserRole, ALine);
    if (AError) item->setForeground(ToQColor(DialogTokens(FTheme.get()).Overlay.Warning));
    // Only items tied to a line get a tooltip; clicks on the others do nothing.
    if (ALine > 0) item->setToolTip(QString::fromStdString(TranslateFmt("Vai alla riga %d", ALine)));
    FOutput->scrollToItem(item);
}

void TFormScriptEditor::ShowError(const std::string& AMessage, const std::string& AScript, int32_t ALine)
{
    if (ErrorConcernsScript(ALine, AScript, DisplayName())) {
        // Lines are reported 1-based, while the editor counts from 0.
        FEditor->SetErrorLine(ALine - 1);
        RepaintEditor();
        AddOutput(AMessage, ALine, true);
    } else {
        AddOutput(AMessage, 0, true);
    }
    SetStatus(AMessage, true);
}

void TFormScriptEditor::EditorChanged()
{
    UpdateCaption();
    FCheckTimer->start();
}

void TFormScriptEditor::CaretChanged()
{
    const TCodePos caret = FEditor->Code().Caret();
    FPosLabel->setText(QString::fromStdString(TranslateFmt("Riga %d, colonna %d", caret.Line + 1, caret.Col + 1)));
}

void TFormScriptEditor::CheckTimerFired()
{
    FCheckTimer->stop();
    CheckSyntax(false);
}

bool TFormScriptEditor::CheckSyntax(bool AOutput)
{
    // Once the Lua runtime turns out to be missing, checks stop and report success, so Check and
    // Run are not blocked by a check that cannot run.
    if (FCheckerMissing) return true;
    try {
        // The runtime is made on the first check and reused by later ones.
        if (!FChecker) FChecker = std::make_unique<TLuaRuntime>();
        FChecker->Compile(FEditor->Code().GetText(), DisplayName());
    } catch (const ELuaScriptError& E) {
        // Only the missing-runtime kind is handled here; every other ELuaScriptError is treated as
        // a fault in the script's text.
        if (E.Kind() == TLuaErrorKind::Missing) {
            FCheckerMissing = true;
            SetStatus(E.what(), true);
            return true;
        }
        // An error line of 0 or less means the error has no line, and -1 clears the marker.
        FEditor->SetErrorLine(E.Line() > 0 ? E.Line() - 1 : -1);
        RepaintEditor();
        SetStatus(E.what(), true);
        if (AOutput) AddOutput(E.what(), E.Line(), true);
        return false;
    }
    FEditor->SetErrorLine(-1);
    RepaintEditor();
    if (FStatusError) SetStatus({}, false);
    return true;
}

void TFormScriptEditor::CheckScript()
{
    // A check already running is not started again.
    if (FChecking) return;
    FOutput->clear();
    if (!CheckSyntax(true)) return;
    // An untitled script is named as if it were in the personal scripts folder, which gives the
    // reader a file name and an Id.
    const std::string fileName = FFileName.empty()
                                     ? (std::filesystem::path(ScriptLibrary().PersonalFolder()) / DisplayName()).string()
                                     : FFileName;
    // The descriptor is read off the window's thread: its top level may run up to its limit.
    FChecking = true;
    SetStatus(TText::Translate("Lettura dello script…"), false);
    // The previous worker has already posted its result. Joining it is needed because assigning to
    // a joinable std::thread calls std::terminate.
    if (FCheckThread.joinable()) FCheckThread.join();
    const std::weak_ptr<int> alive = FAlive;
    // The text and display name are copied into the thread; the window's only member it reads is
    // FCheckStop.
    FCheckThread = std::thread([this, alive, fileName, code = FEditor->Code().GetText(), name = DisplayName()] {
        auto info = std::make_shared<TScriptInfo>();
        info->FileName = fileName;
        // The Id is the file's stem: ".../mio-script.lua" gives "mio-script".
        info->Id = std::filesystem::path(fileName).stem().string();
        info->ReloadFromCode(code, &FCheckStop);
        // The application outlives the window, which waits for this thread before it goes.
        QMetaObject::invokeMethod(
            qApp, [this, alive, info, name] {
                // The result is posted to the application, which outlives the window. The weak
                // pointer drops it when the window is gone by the time it runs.
                if (alive.lock()) ScriptChecked(*info, name);
            },
            Qt::QueuedConnection);
    });
}

void TFormScriptEditor::ScriptChecked(const TScriptInfo& AInfo, const std::string& ADisplayName)
{
    FChecking = false;
    SetStatus({}, false);
    if (!AInfo.Error.empty()) {
        ShowError(AInfo.Error, ADisplayName, AInfo.ErrorLine);
        return;
    }
    const std::string kind = AInfo.Kind == TScriptKind::Exporter ? Translate("export")
                             : AInfo.Kind == TScriptKind::Effect ? Translate("effetto")
                                                                 : Translate("comando");
    const auto params = static_cast<int64_t>(AInfo.Params.size());
    // TranslatePlural chooses the form by params: 1 gives "1 parametro", 2 gives "2 parametri".
    AddOutput(TranslatePlural("Nessun errore: %s «%s», %d parametro.", "Nessun errore: %s «%s», %d parametri.", params, kind,
                              AInfo.Name, params),
              0, false);
    SetStatus(TText::Translate("Nessun errore"), false);
}

void TFormScriptEditor::RunScript()
{
    // Without an FOnRun callback there is nothing to run with, and a run already under way is not
    // restarted.
    if (FRunning || !FOnRun) return;
    FOutput->clear();
    if (!CheckSyntax(true)) return;
    if (FFileName.empty()) {
        // An untitled script must be given a file first; cancelling Save As cancels the run.
        if (!SaveAs()) return;
    } else if (FEditor->Code().Modified() && !FReadOnly) {
        if (!SaveTo(FFileName)) return;
    }
    // The script is read (its top level, under the descriptor's limit) off the window's thread,
    // with any other that changed; the run goes on once the library holds what was saved.
    FRunning = true;
    FRunButton->setEnabled(false);
    SetStatus(TText::Translate("Lettura degli script…"), false);
    const std::weak_ptr<int> alive = FAlive;
    // The file name is captured now, so a save under another name before the read ends does not
    // change which script runs.
    ReadLibrary([this, alive, file = FFileName](bool AGoOn) {
        if (alive.lock()) RunRead(file, AGoOn);
    });
}

void TFormScriptEditor::RunRead(const std::string& AFileName, bool AGoOn)
{
    FRunning = false;
    // The button is enabled again before any early return, including when the read is not to go
    // on.
    FRunButton->setEnabled(true);
    SetStatus({}, false);
    if (!AGoOn) return;
    // What has been read: the read has just ended.
    TScriptInfoPtr entry = ScriptLibrary().Find(std::filesystem::path(AFileName).stem().string());
    if (entry && entry->FileName != AFileName) entry = nullptr;
    if (!entry) {
        ShowError(Translate("Lo script si esegue solo dalla cartella personale degli script: salvalo lì con Salva con nome."),
                  {}, 0);
        return;
    }
    if (!entry->Error.empty()) {
        ShowError(entry->Error, ScriptDisplayName(AFileName), entry->ErrorLine);
        return;
    }
    TScriptRunReport report;
    // FOnRun runs synchronously. The catch restores the button before rethrowing, so an exception
    // does not leave Run disabled.
    FRunning = true;
    FRunButton->setEnabled(false);
    try {
        FOnRun(*this, *entry, report);
    } catch (...) {
        FRunning = false;
        FRunButton->setEnabled(true);
        throw;
    }
    FRunning = false;
    FRunButton->setEnabled(true);
    for (const std::string& line : report.Lines) AddOutput(line, 0, false);
    if (!report.Error.empty()) {
        ShowError(report.Error, report.ErrorScript, report.ErrorLine);
        return;
    }
    FEditor->SetErrorLine(-1);
    RepaintEditor();
    SetStatus(report.Interrupted ? TText::Translate("Script interrotto") : TText::Translate("Eseguito"), false);
}

void TFormScriptEditor::ReadLibrary(std::function<void(bool AGoOn)> AThen)
{
    // The owner reads the library and calls AThen when it is done.
    if (FOnLibraryChanged) {
        FOnLibraryChanged(std::move(AThen));
        return;
    }
    // With no continuation, the read only refreshes the library and nothing waits for it.
    if (!AThen) {
        ScriptLibrary().RefreshInBackground(nullptr);
        return;
    }
    // Without an owner the window waits for the read itself: the read's thread posts its end to
    // the application, which outlives the window, and the window stops the read before it goes.
    FOwnRead = true;
    ScriptLibrary().RefreshInBackground([AThen = std::move(AThen)] {
        // The end of the read is queued to the application's thread, where the library may be
        // used; AThen checks itself whether the window still exists.
        QMetaObject::invokeMethod(qApp, [AThen] { AThen(true); }, Qt::QueuedConnection);
    });
}

void TFormScriptEditor::NewFromTemplate(TScriptTemplate AKind) { StartUntitled(ScriptTemplateText(AKind)); }

void TFormScriptEditor::StartUntitled(std::string_view AText)
{
    FEditor->Code().SetText(AText);
    FFileName.clear();
    SetReadOnlyState(false);
    FEditor->SetErrorLine(-1);
    FEditor->Code().SetCaret(TCodePos{0, 0}, false);
    FOutput->clear();
    SetStatus({}, false);
    UpdateCaption();
    CaretChanged();
    RepaintEditor();
    // The new text is checked once the timer fires, like any edit.
    FCheckTimer->start();
}

bool TFormScriptEditor::OpenFile(const std::string& AFileName)
{
    std::string bytes, error;
    if (!ReadScriptFile(AFileName, bytes, error)) {
        // The message is built again on each language switch from the captured path and error.
        SetStatusText([AFileName, error] { return TranslateFmt("Impossibile leggere %s: %s", AFileName, error); }, true);
        return false;
    }
    FEditor->Code().SetText(ScriptEditorText(bytes));
    // A check queued by earlier edits would be of the text being replaced; the check at the end
    // runs on the new text right away.
    FCheckTimer->stop();
    FFileName = AFileName;
    // The text as read is kept for DiscardChanges, in case the file later becomes unreadable.
    FFileText = FEditor->Code().GetText();
    // Scripts in the built-in folder open read-only.
    SetReadOnlyState(IsBuiltinScriptFile(AFileName, ScriptLibrary().BuiltinFolder()));
    FEditor->SetErrorLine(-1);
    FOutput->clear();
    SetStatus(FReadOnly ? TText::Translate("Script incluso, in sola lettura: per cambiarlo salvalo con un altro nome.") : TText(),
              false);
    UpdateCaption();
    CaretChanged();
    RepaintEditor();
    CheckSyntax(false);
    return true;
}

void TFormScriptEditor::OpenButtonClick()
{
    // The scripts read so far; files added since are listed once a read has seen them.
    ReadLibrary(nullptr);
    FOpenMenu->clear();
    // The menu is rebuilt on each click from the library as read so far.
    for (const TScriptInfoPtr& info : ScriptLibrary().All()) {
        const std::string file = info->FileName;
        FOpenMenu->addAction(QString::fromStdString(ScriptOpenMenuItem(*info)), this, [this, file] {
            if (ConfirmDiscard()) OpenFile(file);
        });
    }
    FOpenMenu->addSeparator();
    FOpenMenu->addAction(QString::fromStdString(Translate("Altro file…")), this, [this] { OpenOtherFile(); });
    FOpenMenu->popup(FOpenButton->mapToGlobal(QPoint(0, FOpenButton->height())));
}

void TFormScriptEditor::OpenOtherFile()
{
    if (!ConfirmDiscard()) return;
    const std::string file = ChooseOpenFile(this, ScriptFilter(), PersonalScriptsFolder());
    if (!file.empty()) OpenFile(file);
}

bool TFormScriptEditor::SaveTo(const std::string& APath)
{
    if (FOpenFiles)
        if (const std::string open = OpenTabFileAmong({APath}, FOpenFiles()); !open.empty()) {
            SetStatusText([open] { return OpenTabRefusalText(open); }, true);
            return false;
        }
    // A failed save leaves the file on disk as it was.
    std::string text = FEditor->Code().GetText();
    try {
        WriteFileAtomic(APath, text);
    } catch (const TFileWriteError& E) {
        // Only the error code is kept, so the message can be rebuilt in another language.
        SetStatusText([APath, code = E.code().value()] { return FileWriteErrorText(APath, code); }, true);
        return false;
    }
    FFileName = APath;
    FFileText = std::move(text);
    // Saving a built-in script under another name makes the text editable.
    SetReadOnlyState(false);
    FEditor->Code().MarkSaved();
    // The library is re-read without waiting, so the saved script appears in the Open menu.
    ReadLibrary(nullptr);
    SetStatusText([APath] { return TranslateFmt("Salvato: %s", ResolvePackagedPath(APath)); }, false);
    UpdateCaption();
    return true;
}

bool TFormScriptEditor::SaveAs()
{
    // An untitled script proposes the translated "mio-script" plus ".lua"; otherwise the current
    // file name is proposed.
    const std::string proposed =
        FFileName.empty() ? Translate("mio-script") + ".lua" : std::filesystem::path(FFileName).filename().string();
    const std::string path = ChooseSaveFile(this, ScriptFilter(), "lua", PersonalScriptsFolder(), proposed);
    if (path.empty()) return false;
    return SaveTo(path);
}

bool TFormScriptEditor::Save()
{
    if (FReadOnly) return false;
    if (!FFileName.empty()) return SaveTo(FFileName);
    return SaveAs();
}

// Only a named file can be gone; an untitled script never is.
bool TFormScriptEditor::FileGone() const { return !FFileName.empty() && CheckOpenPath(FFileName) != TOpenPathCheck::Ok; }

// A read-only script never counts as unsaved, so closing or replacing it asks nothing.
bool TFormScriptEditor::HasUnsavedText() const { return !FReadOnly && (FEditor->Code().Modified() || FileGone()); }

bool TFormScriptEditor::ConfirmDiscard()
{
    if (!HasUnsavedText()) return true;
    const std::string question = FileGone() ? TranslateFmt("Il file %s non esiste più. Salvare lo script?", DisplayName())
                                            : TranslateFmt("Salvare le modifiche a %s?", DisplayName());
    const auto answer = QMessageBox::question(this, QString::fromStdString(Translate("Editor di script")),
                                              QString::fromStdString(question),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // If the save fails or its dialog is cancelled, the answer is false and the text stays.
    if (answer == QMessageBox::Yes) return FFileName.empty() ? SaveAs() : SaveTo(FFileName);
    // Cancel, or closing the message box, keeps everything as it is.
    if (answer != QMessageBox::No) return false;
    // Declined edits do not wait in the window (it only hides on close) for a later save.
    DiscardChanges();
    return true;
}

void TFormScriptEditor::DiscardChanges()
{
    // Discarding an untitled script leaves an empty untitled one.
    if (FFileName.empty()) {
        StartUntitled({});
        return;
    }
    if (OpenFile(FFileName)) return;
    // The file can no longer be read (the status line says why): its text as last read or
    // written stays, under its name and unsaved, for a save to write it again.
    FEditor->Code().SetText(FFileText);
    FCheckTimer->stop();
    FEditor->SetErrorLine(-1);
    FOutput->clear();
    UpdateCaption();
    CaretChanged();
    RepaintEditor();
}

void TFormScriptEditor::FindNext()
{
    const std::string text = FFind->text().toStdString();
    if (text.empty()) {
        // An empty search moves focus to the search field instead of searching.
        FFind->setFocus();
        return;
    }
    if (FEditor->FindNext(text)) {
        RepaintEditor();
        SetStatus({}, false);
    } else {
        SetStatusText([text] { return TranslateFmt("«%s» non trovato", text); }, true);
    }
}

void TFormScriptEditor::ShowHelp()
{
    const std::string url = ScriptHelpUrl();
    if (!url.empty()) OpenUrl(url);
}

void TFormScriptEditor::closeEvent(QCloseEvent* AEvent)
{
    // Closing hides the window, so its text and history wait for the next opening; edits the
    // user declined to save are gone by then.
    if (FRunning || !ConfirmDiscard()) {
        AEvent->ignore();
        return;
    }
    // Ignoring the event keeps the widget, so hide() only takes it off screen.
    AEvent->ignore();
    hide();
}

bool TFormScriptEditor::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    const QEvent::Type type = AEvent->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    auto* widget = qobject_cast<QWidget*>(AWatched);
    // Only keys aimed at a widget of this window while it is shown are handled here.
    if (!widget || widget->window() != this || !isVisible()) return false;
    auto* key = static_cast<QKeyEvent*>(AEvent);
    if (type == QEvent::ShortcutOverride) {
        // The window's own keys win over the shortcuts of other windows' actions.
        if (IsWindowKey(key)) AEvent->accept();
        return false;
    }
    return KeyDown(key);
}

bool TFormScriptEditor::IsWindowKey(const QKeyEvent* AEvent)
{
    // Only Ctrl, Alt and Shift are compared; the keypad and other modifiers are ignored.
    const Qt::KeyboardModifiers mods = AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int key = AEvent->key();
    // This set of keys has to match the keys KeyDown acts on, or a key would be claimed and then
    // not handled.
    if (mods == Qt::ControlModifier) return key == Qt::Key_F || key == Qt::Key_G || key == Qt::Key_S;
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) return key == Qt::Key_S;
    return mods == Qt::NoModifier &&
           (key == Qt::Key_F1 || key == Qt::Key_F3 || key == Qt::Key_F5 || key == Qt::Key_F7);
}

bool TFormScriptEditor::KeyDown(QKeyEvent* AEvent)
{
    const Qt::KeyboardModifiers mods = AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Ctrl with Alt (as AltGr is often reported) does not count as Ctrl, so characters typed with
    // AltGr are not taken as commands.
    const bool ctrl = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    const int key = AEvent->key();
    QWidget* focus = QApplication::focusWidget();
    // Enter searches from the search field, and Escape returns to the code; either way the key
    // stops here.
    if (focus == FFind && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        if (key == Qt::Key_Escape)
            FEditor->setFocus();
        else
            FindNext();
        return true;
    }
    if (focus == FLineEdit && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        if (key != Qt::Key_Escape) {
            bool ok = false;
            const int line = FLineEdit->text().toInt(&ok);
            // An empty field leaves focus where it is.
            if (!ok) return true;
            FEditor->GotoLine(line - 1);
            RepaintEditor();
        }
        FEditor->setFocus();
        return true;
    }
    if (ctrl && key == Qt::Key_F) {
        const TCodeText& code = FEditor->Code();
        // A selection within one line becomes the search text; a selection across lines leaves the
        // field as it was.
        if (code.HasSelection() && code.SelStart().Line == code.SelEnd().Line)
            FFind->setText(QString::fromStdString(code.SelectedText()));
        FFind->setFocus();
        FFind->selectAll();
        return true;
    }
    if (ctrl && key == Qt::Key_G) {
        FLineEdit->clear();
        FLineEdit->setFocus();
        return true;
    }
    if (ctrl && key == Qt::Key_S) {
        if (mods & Qt::ShiftModifier)
            SaveAs();
        else
            Save();
        return true;
    }
    // Function keys act only without modifiers; any other combination goes on to the focused
    // widget.
    if (mods != Qt::NoModifier) return false;
    switch (key) {
    case Qt::Key_F1: ShowHelp(); return true;
    case Qt::Key_F3: FindNext(); return true;
    case Qt::Key_F5: RunScript(); return true;
    case Qt::Key_F7: CheckScript(); return true;
    default: return false;
    }
}

} // namespace qm
