// The main window's menu bar: the tree, its captions, shortcuts, check marks and enabling.

#include "mainwindow/UFormMain.h"
#include "MainWindowTestUtils.h"

#include "effects/UEffectTypes.h"
#include "effects/UEffectsBuiltin.h"
#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"
#include "views/core/UDocumentSession.h"
#include "views/core/UPanelLayout.h"
#include "shell/UMainMenuTree.h"
#include "views/UPixelCanvasView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <set>

namespace qm {
namespace {

// Each test builds its own window in capture mode and opens no document, yet the window starts
// with one untitled session: the Window menu lists it and the tab tests count one session.
class Menus : public testing::Test {
protected:
    // Capture mode keeps the default preferences, so the window speaks the system's language
    // (English where the system's is not one of the five).
    void SetUp() override
    {
        // The effect registry outlives a single test, so built-in effects are registered only
        // while it is empty, which avoids adding them twice. It is filled before the window is
        // built because the Effects menu is checked against this registry.
        if (EffectCount() == 0) RegisterBuiltinEffects();
        const std::vector<std::string> args = {"--capture=test"};
        Form = std::make_unique<TFormMain>(&args);
    }
    // The language is set by a free function, so it outlasts the window. Resetting it to "it"
    // after each test means the next test starts from the same language.
    void TearDown() override { SetLanguage("it"); }

    // The action or submenu entry at a path of source captions ("Modifica/Trasforma/Scala…").
    QAction* Find(const std::string& APath) const
    {
        // A missing path records a nonfatal failure that names the path, then returns null.
        // Callers that use the result check it with ASSERT_TRUE first.
        QAction* found = test::FindMenuAction(*Form, APath);
        EXPECT_TRUE(found) << APath;
        return found;
    }

    // The tree as the window built it, one line per row, the same way the table reads.
    std::vector<std::string> BuiltRows(QMenu* AMenu, int ADepth) const
    {
        // Each row has the same form as the expected strings built from MainMenuRows: "<depth>
        // <source caption>", or "<depth> -" for a separator. A separator inside a top menu
        // therefore reads "1 -".
        std::vector<std::string> rows;
        for (QAction* entry : AMenu->actions()) {
            if (entry->isSeparator()) {
                rows.push_back(std::to_string(ADepth) + " -");
                continue;
            }
            // A submenu's source caption belongs to its QMenu, while a command's belongs to the
            // action, so SourceText is asked of whichever object carries it.
            const QObject* object = entry->menu() ? static_cast<QObject*>(entry->menu()) : entry;
            rows.push_back(std::to_string(ADepth) + " " + Form->Actions().SourceText(object));
            const std::string source = Form->Actions().SourceText(object);
            // The language and recent-file submenus are filled by the window, not the table.
            if (entry->menu() && source != "Lingua" && source != "Apri recenti") {
                // Depth grows by one per level, so "Modifica/Trasforma/Scala…" yields "1
                // Trasforma" and then "2 Scala…" right after it, keeping the table's depth-first
                // order.
                const auto inner = BuiltRows(entry->menu(), ADepth + 1);
                rows.insert(rows.end(), inner.begin(), inner.end());
            }
        }
        return rows;
    }

    std::unique_ptr<TFormMain> Form;
};

TEST_F(Menus, TheMenuBarShowsTheWholeTreeInOrder)
{
    std::vector<std::string> expected, built;
    for (const TMenuRow& row : MainMenuRows())
        expected.push_back(std::to_string(row.Depth) + " " +
                           (row.Kind == TMenuRowKind::Separator ? std::string("-") : std::string(row.Caption)));
    // Each top title is pushed at depth 0 before its contents, so the Effects title is still
    // compared even though its contents are skipped.
    for (QAction* top : Form->MenuBar()->actions()) {
        const std::string source = Form->Actions().SourceText(top->menu());
        built.push_back("0 " + source);
        if (source == "Effetti") continue;  // filled from the effect registry, checked below
        auto rows = BuiltRows(top->menu(), 1);
        // The open documents follow the fixed entries of the Window menu.
        if (source == "Finestra") {
            // The 12 rows are the fixed entries plus one line per open document. With the single
            // untitled session that line is "1  Senza titolo" (number, two spaces, caption), and
            // it is dropped before the comparison with the table.
            ASSERT_EQ(rows.size(), 12u);
            EXPECT_EQ(top->menu()->actions().back()->text().toStdString(), "1  " + Translate("Senza titolo"));
            rows.pop_back();
        }
        // The command scripts (or the note that there are none) follow the fixed Script entries.
        if (source == "Script") {
            // With no command scripts, the sixth and last row is the disabled note, which is
            // dropped like the document line.
            ASSERT_EQ(rows.size(), 6u);
            EXPECT_FALSE(top->menu()->actions().back()->isEnabled());
            rows.pop_back();
        }
        built.insert(built.end(), rows.begin(), rows.end());
    }
    // The whole vectors are compared, so a wrong order, depth, caption or separator anywhere
    // fails.
    EXPECT_EQ(built, expected);
}

TEST_F(Menus, CaptionsAreTranslated)
{
    // Path uses the source captions and Caption is the expected text in the current language.
    // English is checked as well only when the system language is English.
    const struct {
        const char* Path;
        std::string Caption;
        const char* English;
    } cases[] = {{"Modifica", Translate("Modifica"), "Edit"},
                 {"File/Salva con nome…", Translate("Salva con nome…"), "Save as…"},
                 {"Vista/Controllo/Valori (scala di grigi)", Translate("Valori (scala di grigi)"), "Values (greyscale)"},
                 {"Finestra/Scheda successiva", Translate("Scheda successiva"), "Next tab"},
                 // The menu's own words, not a dialog's Cancel or a tiling mode.
                 {"Modifica/Annulla", TranslateWithContext("menu", "Annulla"), "Undo"},
                 {"Modifica/Ripeti", TranslateWithContext("menu", "Ripeti"), "Redo"},
                 {"Modifica/Lingua/Lingua del sistema", Translate("Lingua del sistema"), "System language"}};
    for (const auto& c : cases) {
        const QAction* action = Find(c.Path);
        ASSERT_TRUE(action) << c.Path;
        // A title of the menu bar marks its access key.
        const std::string text = action->text().remove('&').toStdString();
        EXPECT_EQ(text, c.Caption) << c.Path;
        if (CurrentLanguage() == "en") {
            EXPECT_EQ(text, c.English) << c.Path;
        }
    }
    // The languages keep their own names.
    const QList<QAction*> languages = Find("Modifica/Lingua")->menu()->actions();
    // The language entries are compared with fixed strings, whatever language the window speaks.
    ASSERT_EQ(languages.size(), 7);
    EXPECT_EQ(languages[3]->text().toStdString(), "English");
    EXPECT_EQ(languages[4]->text().toStdString(), "Français");
}

TEST_F(Menus, DefaultShortcuts)
{
    // An empty Keys means the command has no shortcut. PortableText keeps "Ctrl" spelled the same
    // on every platform.
    const struct {
        const char* Path;
        const char* Keys;
    } cases[] = {{"File/Nuovo…", "Ctrl+N"},
                 {"File/Salva con nome…", "Ctrl+Shift+S"},
                 {"File/Importa/Immagine PNG…", "Ctrl+I"},
                 {"Modifica/Preferenze…", "Ctrl+,"},
                 {"Modifica/Trasforma/Ruota di 90° in senso orario", "Shift+R"},
                 {"Vista/Adatta alla finestra", "Ctrl+0"},
                 {"Vista/Righelli", "Ctrl+Alt+R"},
                 {"Animazione/Registra frame", "Shift+F9"},
                 {"Animazione/Crea frame", "F9"},
                 {"Foglio/Seleziona la cella sotto il cursore", "Ctrl+Alt+A"},
                 {"Tileset/Mappa di prova/Mostra la mappa", "Ctrl+M"},
                 {"Finestra/Scheda precedente", "Ctrl+Shift+Tab"},
                 {"?/Guida", "F1"},
                 {"Livello/Duplica livello", ""}};
    for (const auto& c : cases) {
        const QAction* action = Find(c.Path);
        ASSERT_TRUE(action) << c.Path;
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText).toStdString(), c.Keys) << c.Path;
    }
    // Redo answers both combinations.
    const QList<QKeySequence> redo = Find("Modifica/Ripeti")->shortcuts();
    // shortcuts() keeps its order: Ctrl+Y is the primary shortcut and Ctrl+Shift+Z the second.
    ASSERT_EQ(redo.size(), 2);
    EXPECT_EQ(redo[0], QKeySequence("Ctrl+Y"));
    EXPECT_EQ(redo[1], QKeySequence("Ctrl+Shift+Z"));
}

TEST_F(Menus, CheckMarksAtStart)
{
    const struct {
        const char* Path;
        bool Checked;
    } cases[] = {{"Vista/Griglia dei pixel", true},
                 {"Vista/Traccia dei frame vicini", false},
                 {"Vista/Mostra i dati di gioco", true},
                 {"Vista/Righelli", false},
                 {"Vista/Controllo/Colori normali", true},
                 {"Vista/Controllo/Acromatopsia", false},
                 {"Vista/Luce di prova/Spenta", true},
                 {"Vista/Luce di prova/Da nord-ovest", false},
                 {"Vista/Disegno avvolto/Spento", true},
                 {"Vista/Simmetria/Nessuna", true},
                 {"Tileset/Mostra i terreni/Zone piene", true},
                 {"Tileset/Mostra i terreni/Nascosti", false},
                 {"Tileset/Mostra le collisioni", true},
                 {"Tileset/Mappa di prova/Segna le combinazioni mancanti", true},
                 {"Palette/Palette bloccata", false},
                 {"Finestra/Cartella di progetto", false},
                 // capture mode keeps the default preferences: no language chosen
                 {"Modifica/Lingua/Lingua del sistema", true}};
    // Every listed entry must be checkable, not just carry the expected state.
    for (const auto& c : cases) {
        const QAction* action = Find(c.Path);
        ASSERT_TRUE(action) << c.Path;
        EXPECT_TRUE(action->isCheckable()) << c.Path;
        EXPECT_EQ(action->isChecked(), c.Checked) << c.Path;
    }
    // Radio members are told apart by their tag.
    EXPECT_EQ(Find("Vista/Luce di prova/Spenta")->data().toInt(), -1);
    EXPECT_EQ(Find("Vista/Luce di prova/Da sud")->data().toInt(), 4);
    EXPECT_EQ(Find("Vista/Controllo/Tritanopia")->data().toInt(), 5);
    // A plain command is not checkable.
    EXPECT_FALSE(Find("File/Salva")->isCheckable());
}

TEST_F(Menus, ItemsWithoutACommandYetAndTheKeysOnlyItemAreDisabled)
{
    // The first path has two spaces before the key names in its caption: it is the row that only
    // names its keys.
    for (const char* path : {"Animazione/Sposta il contenuto del frame  (Ctrl+Alt+frecce)", "Animazione/Crea frame",
                             "Palette/Gruppo/Rinomina gruppo…", "Palette/Gruppo/Ordina gruppo dallo scuro al chiaro",
                             "Palette/Gruppo/Elimina gruppo"}) {
        const QAction* action = Find(path);
        ASSERT_TRUE(action) << path;
        EXPECT_FALSE(action->isEnabled()) << path;
    }
    // Commands the window has are live.
    for (const char* path : {"File/Nuovo…", "File/Apri…", "File/Importa/Immagine PNG…", "File/Salva",
                             "File/Salva con nome…", "File/Esporta PNG…", "File/Esporta PNG indicizzato…", "File/Esci",
                             "Finestra/Chiudi", "Finestra/Chiudi gli altri", "Finestra/Chiudi tutti",
                             "Finestra/Ripristina la disposizione dei pannelli", "Modifica/Preferenze…",
                             "Modifica/Scorciatoie da tastiera…", "?/Guida", "?/Cerca un comando…",
                             "?/Informazioni su Quillmere…"}) {
        const QAction* action = Find(path);
        ASSERT_TRUE(action) << path;
        EXPECT_TRUE(action->isEnabled()) << path;
    }
    // Triggering a disabled entry runs nothing and is not recorded as the last command.
    Find("Animazione/Sposta il contenuto del frame  (Ctrl+Alt+frecce)")->trigger();
    EXPECT_EQ(Form->Actions().LastAction(), "");
}

// A row whose command no part serves would sit in the menu disabled for good: every action row has
// a handler, but the row that only names the keys its caption tells.
TEST_F(Menus, EveryMenuRowHasAHandler)
{
    // served collects the command of every table row that some action points at. Actions with Row
    // below zero are not from the table, so they are skipped before the index cast.
    std::set<std::string> served;
    const std::vector<TMenuRow>& rows = MainMenuRows();
    for (const TActionInfo& info : Form->Actions().ActionInfos())
        if (info.Row >= 0) served.insert(rows[static_cast<size_t>(info.Row)].Command);
    for (const TMenuRow& row : rows) {
        // Separators, submenus and rows flagged NeverEnabled need no handler; every other action
        // row must be served.
        if (row.Kind != TMenuRowKind::Action || (row.Flags & MenuRowFlags::NeverEnabled) != 0) continue;
        EXPECT_TRUE(served.contains(row.Command)) << row.Caption << " (" << row.Command << ")";
    }
}

TEST_F(Menus, TheEffectsMenuListsTheRegisteredEffectsByFamily)
{
    QMenu* effects = Find("Effetti")->menu();
    ASSERT_TRUE(effects);
    const QAction* light = Find("Effetti/Statici: Luce");
    ASSERT_TRUE(light && light->menu());
    int lightEffects = 0;
    // Only static Light effects are counted, so animated ones must land in another family submenu
    // for the sizes to match.
    for (int32_t i = 0; i < EffectCount(); ++i)
        lightEffects += EffectAt(i).Family() == TEffectFamily::Light && !EffectAt(i).Animated() ? 1 : 0;
    EXPECT_EQ(light->menu()->actions().size(), lightEffects);
    // The script families wait hidden for script effects.
    EXPECT_FALSE(Find("Effetti/Statici: Script")->isVisible());
    EXPECT_FALSE(Find("Effetti/Animati: Script")->isVisible());
    EXPECT_FALSE(Find("Effetti/Ripeti l'ultimo effetto…")->isEnabled());
    EXPECT_TRUE(Find("Effetti/Applica una combinazione")->menu());
}

TEST_F(Menus, AnActionsHandlerDecidesItsCheckMarkAndTheLastCommandsAreKept)
{
    int runs = 0;
    // NewAction files the handler under the source caption. The first handler leaves the check
    // mark alone, so after trigger() the action stays unchecked: the mark is whatever the handler
    // sets.
    QAction* toggle = Form->NewAction("Griglia dei pixel", 0, [&] { ++runs; });
    toggle->setCheckable(true);
    toggle->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(toggle->isChecked()) << "the handler did not check it";
    QAction* checker = nullptr;
    // checker is assigned before trigger() runs, and the lambda captures it by reference, so the
    // handler sees the action it belongs to.
    checker = Form->NewAction("Righelli", 0, [&] { checker->setChecked(!checker->isChecked()); });
    checker->setCheckable(true);
    checker->trigger();
    EXPECT_TRUE(checker->isChecked());
    // LastAction and PreviousAction hold the translated captions of the two most recent commands,
    // while SourceText keeps the Italian source.
    EXPECT_EQ(Form->Actions().LastAction(), Translate("Righelli"));
    EXPECT_EQ(Form->Actions().PreviousAction(), Translate("Griglia dei pixel"));
    EXPECT_EQ(Form->Actions().SourceText(checker), "Righelli");
}

TEST_F(Menus, TheTabCommandsRunFromTheWindowMenu)
{
    QAction* next = Find("Finestra/Scheda successiva");
    QAction* close = Find("Finestra/Chiudi");
    ASSERT_TRUE(next && close);
    ASSERT_EQ(Form->Sessions().size(), 1u);
    EXPECT_FALSE(next->isEnabled()) << "one document: nothing to switch to";
    EXPECT_TRUE(close->isEnabled());

    Form->AddSession(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 16), "");
    // Enabling of the tab commands is re-evaluated by RefreshTabs, which is called after
    // AddSession and before the check.
    Form->RefreshTabs();
    EXPECT_TRUE(next->isEnabled());
    TDocumentSession* first = Form->ActiveSession();
    next->trigger();
    EXPECT_NE(Form->ActiveSession(), first);
    EXPECT_EQ(Form->Actions().LastAction(), Translate("Scheda successiva"));
    // With two sessions, next and then previous return to the first one.
    Find("Finestra/Scheda precedente")->trigger();
    EXPECT_EQ(Form->ActiveSession(), first);

    // Close closes the active session, which is first, so the session added above remains and Next
    // is disabled again.
    close->trigger();
    ASSERT_EQ(Form->Sessions().size(), 1u);
    EXPECT_NE(Form->ActiveSession(), first);
    EXPECT_FALSE(next->isEnabled());
}

TEST_F(Menus, ThePixelGridCommandTogglesTheCanvasAndItsCheckMark)
{
    QAction* grid = Find("Vista/Griglia dei pixel");
    ASSERT_TRUE(grid && Form->CanvasView());
    ASSERT_TRUE(grid->isEnabled());
    // The test toggles relative to the starting state, so it holds whatever the preference default
    // is; two triggers restore it.
    const bool shown = Form->CanvasView()->GetShowPixelGrid();
    grid->trigger();
    EXPECT_EQ(Form->CanvasView()->GetShowPixelGrid(), !shown);
    EXPECT_EQ(grid->isChecked(), !shown);
    grid->trigger();
    EXPECT_EQ(Form->CanvasView()->GetShowPixelGrid(), shown);
    EXPECT_EQ(grid->isChecked(), shown);
}

TEST_F(Menus, UndoAndRedoRunFromTheEditMenu)
{
    QAction* undo = Find("Modifica/Annulla");
    QAction* redo = Find("Modifica/Ripeti");
    ASSERT_TRUE(undo && redo && Form->Context() && Form->Document());
    EXPECT_FALSE(undo->isEnabled()) << "nothing to undo yet";
    // Pixel (3,3) of cel 0,0 gets index 1. It is lifted, moved by (2,0) and committed, landing at
    // (5,3). Undo brings it back to (3,3) and clears (5,3); redo moves it again.
    Form->Document()->Cel(0, 0).SetPixel(3, 3, 1);
    ASSERT_TRUE(Form->Context()->BeginLift(false, "Sposta"));
    Form->Context()->MoveFloatingTo({2, 0});
    Form->CommitFloating();
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(Form->Document()->Cel(0, 0).GetPixel(3, 3), 1);
    EXPECT_EQ(Form->Document()->Cel(0, 0).GetPixel(5, 3), 0);
    ASSERT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_EQ(Form->Document()->Cel(0, 0).GetPixel(5, 3), 1);
}

TEST_F(Menus, ResettingThePanelLayoutRunsFromTheWindowMenu)
{
    QAction* reset = Find("Finestra/Ripristina la disposizione dei pannelli");
    ASSERT_TRUE(reset);
    ASSERT_TRUE(reset->isEnabled());
    // A custom order of two panels is set. Reset empties the preference, and the panel column goes
    // back to the default order.
    Form->Preferences().PanelOrder = {"groups", "palette"};
    reset->trigger();
    EXPECT_TRUE(Form->Preferences().PanelOrder.empty());
    EXPECT_EQ(Form->PanelColumn().PanelOrder(), DefaultPanelOrder());
}

} // namespace
} // namespace qm
