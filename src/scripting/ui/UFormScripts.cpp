/*
 * Builds the scripts dialog and the small window shown while a script runs. The dialog's list is
 * filled from the process-wide script library, and FScripts always holds the same entries in the
 * same order as the rows, which lets Selected map a row straight to its script. ListChange turns
 * the current row into the description or load error, the path line and the enabled state of the
 * buttons. A background read of the library is watched by a 100 ms timer; once Refreshing() turns
 * false, the timer refills the list, re-enables "Ricarica" and reports how many scripts were read.
 */
#include "scripting/ui/UFormScripts.h"

#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "scripting/UScriptWindows.h"
#include "shell/UAppInfo.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UPathLine.h"
#include "shell/ui/UShellOpen.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace qm {

namespace {

// The client size the window is built at; every button row sits 44 px above the bottom edge
// kScriptsHeight gives.
constexpr int kScriptsWidth = 780;
constexpr int kScriptsHeight = 440;

// The running window: no close box, Escape and the window manager's close do nothing.
class TFormScriptRunning : public QDialog {
public:
    using QDialog::QDialog;

protected:
    // Overriding reject with nothing keeps Escape from closing the window, and ignoring the close
    // event does the same for the window manager's close, so it stays up until its owner hides or
    // deletes it.
    void reject() override {}
    void closeEvent(QCloseEvent* AEvent) override { AEvent->ignore(); }
};

} // namespace

TFormScripts::TFormScripts(QWidget* AOwner, IThemePtr ATheme) : QDialog(AOwner), FTheme(std::move(ATheme))
{
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    ApplyDialogLook(this, tokens, Translate("Script"), kScriptsWidth);
    SetDialogClientSize(this, kScriptsWidth, kScriptsHeight);
    const int w = kScriptsWidth, h = kScriptsHeight;

    FList = new QListWidget(this);
    // Stacked top to bottom: the list at y 16 (230 tall), the info at 256, the path at 332 and the
    // reload note at 374; the buttons are placed at h - 44.
    FList->setGeometry(16, 16, w - 32, 230);
    connect(FList, &QListWidget::currentRowChanged, this, [this] { ListChange(); });
    FInfo = new QLabel(this);
    FInfo->setGeometry(16, 256, w - 32, 72);
    FInfo->setWordWrap(true);
    FInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FPath = new QLabel(this);
    FPath->setGeometry(16, 332, w - 32, 40);
    FPath->setWordWrap(true);
    FPath->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetTextColor(FPath, tokens.Colors.TextMuted);

    // Records the file and accepts, so the caller reads EditFile() once the dialog has closed;
    // with no row selected the click does nothing.
    FEdit = AddButton(TrNoop("Modifica nell'editor"), 160, [this] {
        if (const TScriptInfo* info = Selected()) {
            FEditFile = info->FileName;
            accept();
        }
    });
    // A script file is shown in the file manager rather than handed to the desktop to open.
    FOpen = AddButton(TrNoop("Apri il file"), 110, [this] {
        if (const TScriptInfo* info = Selected()) RevealInExplorer(ResolvePackagedPath(info->FileName));
    });
    FFolder = AddButton(TrNoop("Cartella personale"), 150, [] {
        const std::string folder = PersonalScriptsFolder();
        // An empty personal folder path opens nothing.
        if (!folder.empty()) OpenFolder(ResolvePackagedPath(folder));
    });
    FReload = AddButton(TrNoop("Ricarica"), 110, [this] { Reload(); });
    FReloadLabel = new QLabel(this);
    FReloadLabel->setObjectName("reloaded");
    FReloadLabel->setGeometry(16, 374, w - 32, 20);
    SetTextColor(FReloadLabel, tokens.Colors.TextMuted);
    FReadWatch = new QTimer(this);
    FReadWatch->setInterval(100);
    connect(FReadWatch, &QTimer::timeout, this, [this] {
        // While the read is still going the timer keeps polling; the first tick that finds it over
        // refills the list and reports the count, e.g. 3 scripts give the plural form "Ricaricati
        // 3 script".
        if (ScriptLibrary().Refreshing()) return;
        FReadWatch->stop();
        FillList();
        FReload->setEnabled(true);
        const int count = static_cast<int>(FScripts.size());
        FReloadLabel->setText(QString::fromStdString(TranslatePlural("Ricaricato %d script", "Ricaricati %d script", count)));
    });
    auto* close = new QPushButton(QString::fromStdString(Translate("Chiudi")), this);
    close->setGeometry(w - 126, h - 44, 110, 28);
    // Close is the default button, and every other button turns autoDefault off, so Enter always
    // means Close.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    FillList();
    // FillList first shows what has been read so far; WaitForRead starts the watch only if a read
    // is already under way.
    WaitForRead();
}

void TFormScripts::Reload()
{
    // Off the window's thread. The read may end before this handler looks again, so the watch
    // starts whatever Refreshing() says now: its first turn finds the read over and reports it.
    ScriptLibrary().RefreshInBackground(nullptr);
    FillList();
    ShowReading();
}

void TFormScripts::WaitForRead()
{
    if (ScriptLibrary().Refreshing()) ShowReading();
}

void TFormScripts::ShowReading()
{
    FReload->setEnabled(false);
    FReloadLabel->setText(QString::fromStdString(Translate("Lettura degli script…")));
    FReadWatch->start();
}

QPushButton* TFormScripts::AddButton(const std::string& ACaption, int AWidth, std::function<void()> AOnClick)
{
    auto* button = new QPushButton(QString::fromStdString(Translate(ACaption)), this);
    // The given width, or as wide as a translation needs.
    const int width = WidthForText(button, AWidth);
    button->setGeometry(FNextButtonX, kScriptsHeight - 44, width, 28);
    button->setAutoDefault(false);
    // Each button starts where the previous one ended plus an 8 px gap: the first at 16 with width
    // 160 leaves the next at 184.
    FNextButtonX += width + 8;
    connect(button, &QPushButton::clicked, this, std::move(AOnClick));
    return button;
}

const TScriptInfo* TFormScripts::Selected() const
{
    const int row = FList->currentRow();
    // currentRow is -1 with no selection, and any row outside FScripts also counts as none.
    if (row < 0 || row >= static_cast<int>(FScripts.size())) return nullptr;
    return FScripts[static_cast<size_t>(row)].get();
}

void TFormScripts::FillList()
{
    FScripts = ScriptLibrary().All();
    // Updates are disabled and signals blocked so that clear, addItem and setCurrentRow do not
    // call ListChange once per row; it runs once at the end instead.
    FList->setUpdatesEnabled(false);
    {
        const QSignalBlocker block(FList);
        FList->clear();
        for (const TScriptInfoPtr& info : FScripts) FList->addItem(QString::fromStdString(ScriptListRow(*info)));
        if (!FScripts.empty()) FList->setCurrentRow(0);
    }
    FList->setUpdatesEnabled(true);
    ListChange();
}

void TFormScripts::ListChange()
{
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    const TScriptInfo* info = Selected();
    FEdit->setEnabled(info != nullptr);
    FOpen->setEnabled(info != nullptr);
    // Only a script with a non-empty load error switches the info to the warning colour and error
    // text.
    FInfoIsError = info && !info->Error.empty();
    SetTextColor(FInfo, FInfoIsError ? tokens.Overlay.Warning : tokens.Colors.Text);
    if (!info) {
        // An empty library shows a hint on where to put .lua files; a list with rows but no
        // selection shows no text.
        FInfo->setText(FScripts.empty() ? QString::fromStdString(Translate(
                                              "Nessuno script. Metti i file .lua nella cartella personale e premi Ricarica."))
                                        : QString());
        // With no script selected, the path line shows the personal folder instead.
        ShowPathLine(FPath, ScriptLibrary().PersonalFolder(), [](const std::string& APath) { return APath; });
        return;
    }
    FInfo->setText(QString::fromStdString(FInfoIsError ? info->Error : info->Description));
    ShowPathLine(FPath, ResolvePackagedPath(info->FileName), [](const std::string& APath) { return APath; });
}

QDialog* CreateScriptRunningWindow(QWidget* AOwner, const IThemePtr& ATheme, const std::string& AScriptName,
                                   std::function<void()> AOnStop)
{
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    auto* form = new TFormScriptRunning(AOwner);
    const int w = 380, h = 108;
    ApplyDialogLook(form, tokens, Translate("Script in esecuzione"), w);
    // A custom hint that keeps only the title drops the close box; the window stays on top of the
    // others.
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                         Qt::MSWindowsFixedSizeDialogHint);
    SetDialogClientSize(form, w, h);
    form->setObjectName("ScriptRunningWindow");
    auto* label = new QLabel(QString::fromStdString(TranslateFmt("«%s» è in esecuzione…", AScriptName)), form);
    label->setObjectName("running");
    label->setGeometry(16, 16, w - 32, 40);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* stop = new QPushButton(QString::fromStdString(Translate("Interrompi")), form);
    stop->setObjectName("stop");
    stop->setGeometry(w - 136, h - 44, 120, 28);
    stop->setAutoDefault(false);
    // The callback is moved into the slot; a null one makes Stop do nothing.
    QObject::connect(stop, &QPushButton::clicked, form, [AOnStop = std::move(AOnStop)] {
        if (AOnStop) AOnStop();
    });
    // Returned unshown; the caller decides when to show it and when it goes.
    return form;
}

} // namespace qm
