// The window's own lists in its dialogs: the shortcut editor, the guide and the command search
// filled from the real action registry, the recovery checklist, and the status bar with a long
// message beside the key hints.

#include "tests/screenshots/NarrowWindow.h"
#include "tests/screenshots/ScreenshotWindows.h"

#include "files/URecoveryStore.h"
#include "mainwindow/UFormMain.h"
#include "mainwindow/UWindowAutosave.h"
#include "model/ULocalization.h"
#include "shell/UActionRegistry.h"
#include "shell/ui/UFormCommandSearch.h"
#include "shell/ui/UFormHelp.h"
#include "shell/ui/UFormShortcuts.h"
#include "shell/ui/UShortcutKeys.h"
#include "views/UFormSaveChanges.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>

namespace qm {

namespace {

// Three parallel vectors: index i of each belongs to the i-th entry of the registry's ActionInfos.
struct TRegistryState {
    std::vector<std::string> Captions;
    std::vector<TShortCut> Shortcuts;
    std::vector<bool> Enabled;
};

TRegistryState StateOf(TFormMain& AMain)
{
    TRegistryState state;
    // Walks the infos in registry order and reads each live QAction, so captions, shortcuts and
    // enabled flags reflect the window's current state.
    for (const TActionInfo& info : AMain.Actions().ActionInfos()) {
        const QAction* action = AMain.Actions().ActionOf(info);
        state.Captions.push_back(action->text().toStdString());
        state.Shortcuts.push_back(ShortcutFromKeySequence(action->shortcut()));
        state.Enabled.push_back(action->isEnabled());
    }
    return state;
}

// Shows a fixed pixmap at its device-independent size, so a grab taken at a higher device pixel
// ratio is shown at logical size rather than at its pixel count.
class TPicture : public QWidget {
public:
    explicit TPicture(QPixmap APicture) : FPicture(std::move(APicture))
    {
        setFixedSize(FPicture.deviceIndependentSize().toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, FPicture); }

private:
    QPixmap FPicture;
};

std::vector<TScreenshotWindow> BackboneWindows()
{
    return {
        {"shortcuts-registry",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // Built from the registry's shortcut rows; row 2 is made current so the shot shows a
             // selected row.
             auto form = std::make_unique<TFormShortcuts>(nullptr, AMain.Theme(), AMain.Actions().ShortcutRows());
             form->List()->setCurrentRow(2);
             return form;
         }},
        {"help-registry",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // The help list is made from the live captions and shortcuts together with the tool
             // keys.
             const TRegistryState state = StateOf(AMain);
             auto form = std::make_unique<TFormHelp>(
                 nullptr, AMain.Theme(),
                 HelpShortcutList(AMain.Actions().ActionInfos(), state.Captions, state.Shortcuts, ToolKeysOf(*AMain.Registry()),
                                  ShortcutText));
             // Shown first so the rows get their geometry; only then can the scroll area bring the
             // last row into view.
             form->show();
             form->Scroll()->ensureWidgetVisible(form->Rows().back());
             return form;
         }},
        {"command-search-registry",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             const TRegistryState state = StateOf(AMain);
             auto form = std::make_unique<TFormCommandSearch>(
                 nullptr, AMain.Theme(),
                 CommandSearchItems(AMain.Actions().ActionInfos(), state.Captions, state.Shortcuts, state.Enabled, -1,
                                    ToolKeysOf(*AMain.Registry()), 0, ShortcutText));
             // Typing "sa" into the search field captures the list for a typed query rather than
             // the full list.
             form->Edit()->setText("sa");
             return form;
         }},
        {"recovery-checklist",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // Three entries, all stamped now: the first and third carry an original file path,
             // the second only a translated title for a document that was never saved.
             std::vector<TRecoveryEntry> entries(3);
             for (TRecoveryEntry& entry : entries) entry.SavedAt = std::chrono::system_clock::now();
             entries[0].OriginalName = "/home/anna/Progetti/Eroe.quillmere";
             entries[1].Title = Translate("Senza titolo") + " 2";
             entries[2].OriginalName = "/home/anna/Progetti/Tileset del bosco.quillmere";
             // The checklist comes back as a raw pointer, and wrapping it hands its ownership to
             // the caller.
             return std::unique_ptr<QWidget>(AMain.Autosave().RecoveryChecklist(entries));
         }},
        // The message of a save on a 1024-pixel screen: a path that fits beside the fields in use,
        // and one too long, which loses its middle on its one line.
        {"main-window-1024-saved-message-de",
         [](TFormMain& AMain) {
             // Gets only a setup step: the message is set while the window is narrowed for the
             // German text.
             return NarrowMainWindow(AMain, "de", [&] {
                 AMain.SetStatusMessage(Translate("Salvato in ") + "/home/artista/Documenti/progetti/foresta/personaggi/eroe-che-corre.quillmere");
             });
         }},
        {"main-window-1024-saved-long-path-it",
         [](TFormMain& AMain) {
             return NarrowMainWindow(AMain, "it", [&] {
                 AMain.SetStatusMessage(Translate("Salvato in ") +
                                        "/home/artista/Documenti/progetti/foresta/personaggi/eroe/versioni-definitive-per-il-gioco/"
                                        "animazioni-della-corsa/da-rivedere/eroe-che-corre.quillmere");
             });
         }},
        {"status-long-message",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // The old text is kept so it can be restored after the grab and not leak into later
             // shots.
             const QString old = AMain.StatusBar().Message()->text();
             AMain.SetStatusMessage(Translate("Salvato in ") +
                                    "/home/anna/Documenti/Quillmere/Progetti del gioco/Personaggi/Eroe principale.quillmere");
             // Lets the status bar lay out the new message before it is grabbed.
             QApplication::processEvents();
             // Grabs the label's parent, which is the whole status row with the key hints, not
             // just the message.
             QPixmap picture = AMain.StatusBar().Message()->parentWidget()->grab();
             AMain.SetStatusMessage(old.toStdString());
             return std::make_unique<TPicture>(picture);
         }},
        {"status-two-lines",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             const QString old = AMain.StatusBar().Message()->text();
             // Two translated messages joined with a middle dot make a message long enough to need
             // two lines.
             AMain.SetStatusMessage(
                 TranslateFmt("Effetto applicato: %s", std::string("Hit flash")) + " \u00B7 " +
                 TranslateFmt("Nei frame %d–%d i cel degli altri livelli restano collegati: un ritocco su uno si vede su tutti (\"Scollega\" nella timeline li separa).", 1, 4));
             QApplication::processEvents();
             QPixmap picture = AMain.StatusBar().Message()->parentWidget()->grab();
             AMain.SetStatusMessage(old.toStdString());
             // Settles again after restoring, so the old message is laid out before the next shot.
             QApplication::processEvents();
             return std::make_unique<TPicture>(picture);
         }},
    };
}

// The whole list is built once, when this file's statics are initialised.
const TScreenshotRegistrar registrar(BackboneWindows());

} // namespace

} // namespace qm
