// The window's document sessions and start-up, driven on a real window offscreen.

#include "mainwindow/UFormMain.h"
#include "mainwindow/UWindowAutosave.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UPalettePart.h"
#include "mainwindow/parts/UEffectsPart.h"
#include "support/WindowParts.h"
#include "shell/ui/ModalAnswers.h"

#include "effects/UEffectCombinations.h"
#include "files/UAsepriteWriter.h"
#include "files/UProjectFile.h"
#include "model/UHistory.h"
#include "model/UCommand.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteLayer.h"
#include "shell/UOpenPaths.h"
#include "shell/UPreferences.h"
#include "tools/UToolBase.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UDocumentTabs.h"
#include "views/UToolbox.h"
#include "views/UFilmStrip.h"
#include "views/UPaletteView.h"
#include "views/UPixelCanvasView.h"
#include "views/UTimelineView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qm {
namespace {

namespace fs = std::filesystem;

// An edit that changes nothing but counts in the history.
class TNoOpCommand final : public ICommand {
public:
    void Execute() override {}
    void Undo() override {}
    std::string Description() const override { return "prova"; }
    int64_t MemorySize() const override { return 1; }
};

class Sessions : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp needs the template to end in XXXXXX and rewrites those characters in place, so
        // after the call pattern holds the real folder name; on failure it returns null and the
        // ASSERT stops SetUp before Folder is set.
        std::string pattern = (fs::temp_directory_path() / "qm-sessions-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
    }
    void TearDown() override
    {
        // The window is destroyed before the folder is removed, so every session ends before the
        // files it was opened from disappear; reset on an already empty pointer does nothing, so
        // tests that reset Form themselves are unaffected.
        Form.reset();
        fs::remove_all(Folder);
        // Tests that read the window in the system's language leave the next one the tests' own.
        SetLanguage("it");
    }
    // ACapture puts "--capture=test" in front of the arguments; the blank window then has no
    // recovery autosave (StartsWithABlankDocumentBoundToTheToolsAndViews checks this). Tests that
    // read or write the preferences file pass false to get a normal start.
    void Start(std::vector<std::string> AArgs = {}, bool ACapture = true)
    {
        if (ACapture) AArgs.insert(AArgs.begin(), "--capture=test");
        // The window reads its start-up files and options from this vector, so it must be fully
        // built before the call.
        Form = std::make_unique<TFormMain>(&AArgs);
        // The language is set only after the window exists, so the title is rebuilt right after to
        // read in it; the expected titles and captions in these tests are in that language.
        SetLanguage("it");
        Form->UpdateTitle();
        Form->resize(1000, 700);
        Form->show();
        // Letting the queued show and layout events run here is what fits the canvas zoom and lays
        // out the tabs before a test reads them.
        QApplication::processEvents();
    }
    // A project file with AColors palette entries and ALayers layers.
    std::string Project(const std::string& AName, int32_t ALayers = 1, int32_t AColors = 4)
    {
        // The loop starts at 1, so ALayers includes a layer the loop does not add: with ALayers =
        // 3 it adds L1 and L2.
        TSpriteDocument document(TDocumentKind::Animation, 16, 8);
        for (int32_t i = 1; i < ALayers; ++i) document.AddLayer("L" + std::to_string(i), -1);
        // Entry i gets the base value plus i, so the AColors entries all differ from one another.
        for (int32_t i = 0; i < AColors; ++i) document.Palette().Add(0xFF102030u + static_cast<uint32_t>(i), "");
        const std::string path = (fs::path(Folder) / AName).string();
        SaveProjectFile(document, path);
        return path;
    }
    // A file on the disk for a tab to stand for (a tab whose file has gone asks before it
    // closes); nothing reads what it holds.
    std::string Named(const std::string& AName)
    {
        const std::string path = (fs::path(Folder) / AName).string();
        // The temporary stream creates or empties the file and closes at the end of the statement,
        // so the file exists when the path is returned.
        std::ofstream(path) << "";
        return path;
    }
    // Only the width varies, so tests can tell imported documents apart by it (12 and 10 in
    // OnlyAsepriteFilesTakeThePlaceOfTheBlankDocument).
    static std::unique_ptr<TSpriteDocument> Doc(int32_t AWidth = 8)
    {
        return std::make_unique<TSpriteDocument>(TDocumentKind::Static, AWidth, 8);
    }
    // A real edit of the active document through its history.
    void Edit() { Form->History()->Execute(std::make_unique<TNoOpCommand>()); }
    // Sessions are listed in tab order, so this is the row of tab titles from left to right.
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const auto& session : Form->Sessions()) titles.push_back(session->Title());
        return titles;
    }
    // The active session is found by comparing pointers; -1 means it is not among the window's
    // sessions.
    int32_t ActiveIndex() const
    {
        for (size_t i = 0; i < Form->Sessions().size(); ++i)
            if (Form->Sessions()[i].get() == Form->ActiveSession()) return static_cast<int32_t>(i);
        return -1;
    }
    // Answers the message box that ARun shows with AButton; returns what ARun returns.
    template <typename TRun>
    static auto Answering(QMessageBox::StandardButton AButton, TRun ARun)
    {
        // WithModal runs ARun, and the first lambda answers the dialog it opens. The dynamic_cast
        // to a reference throws std::bad_cast if that dialog is not a QMessageBox, and button()
        // gives null for a button the box does not have, so AButton must be one of the box's own
        // buttons.
        return test::WithModal([AButton](QDialog& ABox) { dynamic_cast<QMessageBox&>(ABox).button(AButton)->click(); }, ARun);
    }

    // The entry at a path of source captions ("Modifica/Annulla").
    QAction* Find(const std::string& APath) const
    {
        // Each part of the path is matched against the untranslated source caption, so the lookup
        // works whatever language the menus show. For "Modifica/Annulla" the first pass matches
        // "Modifica" with the slash at 8, then moves into that menu's entries from 9 and returns
        // the entry matching "Annulla".
        QList<QAction*> entries = Form->MenuBar()->actions();
        QAction* found = nullptr;
        size_t start = 0;
        while (true) {
            const size_t slash = APath.find('/', start);
            // When there is no further slash, npos as the length takes the rest of the path.
            const std::string part = APath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            found = nullptr;
            for (QAction* entry : entries) {
                // A submenu's caption is looked up on the menu object, and a plain entry's caption
                // on the action itself.
                const QObject* object = entry->menu() ? static_cast<QObject*>(entry->menu()) : entry;
                // There is no break, so if two entries share a caption the later one is kept.
                if (Form->Actions().SourceText(object) == part) found = entry;
            }
            // A part that matches nothing gives null at once; the last part returns its match.
            if (!found || slash == std::string::npos) return found;
            // A matched entry without a submenu leaves nothing to search, so any further part
            // finds nothing and null is returned.
            entries = found->menu() ? found->menu()->actions() : QList<QAction*>();
            start = slash + 1;
        }
    }

    // Folder is the per-test temporary folder for every file a test writes; Form is null until
    // Start and again after each reset.
    std::string Folder;
    std::unique_ptr<TFormMain> Form;
};

TEST_F(Sessions, StartsWithABlankDocumentBoundToTheToolsAndViews)
{
    Start();
    ASSERT_EQ(Form->Sessions().size(), 1u);
    TSpriteDocument* document = Form->Document();
    EXPECT_EQ(document->Kind(), TDocumentKind::Static);
    EXPECT_EQ(document->Width(), 32);
    EXPECT_EQ(document->Height(), 32);
    EXPECT_GT(document->Palette().Count(), 0);
    EXPECT_TRUE(Form->FileName().empty());
    EXPECT_TRUE(Form->ActiveSession()->IsPristine());
    // The title joins the document title and the program name with an em dash.
    EXPECT_EQ(Form->windowTitle(), "Senza titolo \u2014 Quillmere");

    // The tool context, the canvas, the palette view, the film strip and the timeline all point at
    // the same document object, the one the active session owns.
    EXPECT_EQ(Form->Context()->Document(), document);
    EXPECT_EQ(Form->Context()->History(), Form->History());
    EXPECT_EQ(Form->CanvasView()->GetDocument(), document);
    EXPECT_EQ(test::PartOf<TPalettePart>(*Form).PaletteView()->GetDocument(), document);
    EXPECT_EQ(test::PartOf<TAnimationPart>(*Form).FilmStrip()->GetDocument(), document);
    EXPECT_EQ(test::PartOf<TAnimationPart>(*Form).TimelineView()->GetDocument(), document);
    // Fitted to the laid-out canvas when the window first showed.
    EXPECT_GT(Form->CanvasView()->GetZoom(), 4);
    // The canvas and the toolbox agree on the pencil as the main tool; the eyedropper is the
    // alternate.
    EXPECT_EQ(Form->CanvasView()->GetTool(), Form->Registry()->Find("pencil"));
    EXPECT_EQ(Form->Toolbox()->GetActiveTool(), Form->Registry()->Find("pencil"));
    EXPECT_EQ(Form->CanvasView()->GetAltTool(), Form->Registry()->Find("eyedropper"));
    EXPECT_EQ(Form->DocTabs()->Count(), 1);
    EXPECT_EQ(Form->DocTabs()->ActiveIndex(), 0);
    EXPECT_EQ(Form->Autosave().Recovery(), nullptr);  // capture mode
    // The preference is in megabytes; widening to int64_t before shifting left by 20 keeps large
    // values from overflowing, e.g. 256 becomes 268435456 bytes.
    EXPECT_EQ(Form->UndoMemoryBytes(), int64_t{Form->Preferences().UndoMemoryMB} << 20);
}

TEST_F(Sessions, CommandLineOpensProjectsAndAsepriteFilesSkippingWhatDoesNotLoad)
{
    const std::string corrupt = (fs::path(Folder) / "rotto.quillmere").string();
    std::ofstream(corrupt) << "{ not json";
    const std::string a = Project("a.quillmere");
    const std::string b = (fs::path(Folder) / "b.aseprite").string();
    SaveAsepriteFile(*Doc(), b);
    const std::string c = Project("c.quillmere");
    // The arguments mix a corrupt project, an option, an Aseprite file, a missing path, a repeat
    // of a and the folder itself.
    Start({corrupt, "--theme=light", a, b, (fs::path(Folder) / "missing.quillmere").string(), c, a, Folder});
    // Only a, the import of b and c leave tabs: the import shows as untitled, the second a opens
    // nothing new, and the corrupt file, the missing path, the folder and the option leave none.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "Senza titolo", "c"}));
    EXPECT_EQ(Form->Sessions()[0]->FileName(), a);
    // The last document opened, c, ends up active, and the window title and tab strip follow it.
    EXPECT_EQ(ActiveIndex(), 2);
    EXPECT_EQ(Form->FileName(), c);
    EXPECT_EQ(Form->windowTitle(), "c \u2014 Quillmere");
    EXPECT_EQ(Form->DocTabs()->Count(), 3);
    EXPECT_EQ(Form->DocTabs()->ActiveIndex(), 2);
}

TEST_F(Sessions, OnlyAsepriteFilesTakeThePlaceOfTheBlankDocument)
{
    const std::string b = (fs::path(Folder) / "b.aseprite").string();
    const std::string b2 = (fs::path(Folder) / "b2.ase").string();
    SaveAsepriteFile(*Doc(12), b);
    SaveAsepriteFile(*Doc(10), b2);
    // Both imports open untitled; the blank start document gives way to them, so only two sessions
    // remain.
    Start({b, b2});
    ASSERT_EQ(Form->Sessions().size(), 2u);
    // The widths show which import sits in which tab: the command-line order is kept.
    EXPECT_EQ(Form->Sessions()[0]->Document().Width(), 12);
    EXPECT_EQ(Form->Sessions()[1]->Document().Width(), 10);
    // The blank document took number 1; the imports follow it.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Senza titolo 2", "Senza titolo 3"}));
}

TEST_F(Sessions, OpeningReplacesTheUntouchedBlankDocumentAndTheCounterGoesOn)
{
    Start();
    const std::string a = Project("a.quillmere");
    // The untouched blank document is replaced, so there is still a single tab.
    Form->OpenDocument(LoadProjectFile(a), a);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Form->DocTabs()->Count(), 1);
    // An untitled document opens beside a, and the untitled counter goes on from the blank
    // document's number to 2.
    Form->OpenDocument(Doc(), "");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "Senza titolo 2"}));
    EXPECT_EQ(ActiveIndex(), 1);

    // A modified blank document is kept: the new one opens beside it.
    Form->ActCloseAll();
    // Closing everything leaves one fresh blank document behind.
    ASSERT_EQ(Form->Sessions().size(), 1u);
    // The edit makes the blank document no longer pristine, so the next open cannot replace it.
    Edit();
    Form->OpenDocument(Doc(), "");
    EXPECT_EQ(Form->Sessions().size(), 2u);
}

TEST_F(Sessions, ClosingTheActiveTabActivatesItsNeighbour)
{
    Start();
    // Named files are used because a tab whose file has gone would ask before closing and stop
    // these closes.
    Form->OpenDocument(Doc(), Named("a.quillmere"));
    Form->OpenDocument(Doc(), Named("b.quillmere"));
    Form->OpenDocument(Doc(), Named("c.quillmere"));
    ASSERT_EQ(Titles(), (std::vector<std::string>{"a", "b", "c"}));
    // The rightmost active tab: its left neighbour follows.
    TDocumentTab* last = Form->DocTabs()->Tabs()[2];
    // The press and release land at the centre of the close box of the rightmost tab, which is the
    // active one.
    const QPoint box = last->CloseBox().center().toPoint();
    QTest::mousePress(last, Qt::LeftButton, {}, box);
    QTest::mouseRelease(last, Qt::LeftButton, {}, box);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Form->ActiveSession()->Title(), "b");
    // Any other active tab: its right neighbour follows.
    QTest::mousePress(Form->DocTabs()->Tabs()[0], Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(Form->ActiveSession()->Title(), "a");
    Form->ActCloseTab();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(Form->ActiveSession()->Title(), "b");
    // After the close, the window's document, the session's document and the canvas's document are
    // one and the same.
    EXPECT_EQ(Form->Document(), &Form->ActiveSession()->Document());
    EXPECT_EQ(Form->CanvasView()->GetDocument(), Form->Document());
    // Indices outside the list are ignored.
    Form->TabClose(5);
    Form->TabSelect(-1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"b"}));
}

TEST_F(Sessions, ClosingTheOnlyModifiedTabAsksThenLeavesABlankDocument)
{
    Start();
    Form->OpenDocument(Doc(), Named("a.quillmere"));
    Edit();
    // Cancel keeps the session, and CloseSession reports false.
    EXPECT_FALSE(Answering(QMessageBox::Cancel, [&] { return Form->CloseSession(Form->ActiveSession()); }));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a"}));

    // Answering No closes without saving; closing the last session leaves a new pristine blank
    // document, numbered 2 because the counter never resets.
    EXPECT_TRUE(Answering(QMessageBox::No, [&] { return Form->CloseSession(Form->ActiveSession()); }));
    ASSERT_EQ(Form->Sessions().size(), 1u);
    EXPECT_EQ(Form->Document()->Width(), 32);
    EXPECT_TRUE(Form->ActiveSession()->IsPristine());
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Senza titolo 2"}));
}

TEST_F(Sessions, CloseOthersStopsAtARefusalAndReturnsToTheActiveOne)
{
    Start();
    Form->OpenDocument(Doc(), Named("a.quillmere"));
    Form->OpenDocument(Doc(), Named("b.quillmere"));
    // Only b is modified, so it is the only tab that asks.
    Edit();
    Form->OpenDocument(Doc(), Named("c.quillmere"));
    Form->OpenDocument(Doc(), Named("d.quillmere"));
    Form->TabSelect(2);
    ASSERT_EQ(Form->ActiveSession()->Title(), "c");
    // The other tabs are handled left to right: a closes without asking, b asks, and its Cancel
    // stops the whole action, so d is never reached and c becomes active again.
    Answering(QMessageBox::Cancel, [&] { Form->ActCloseOthers(); });
    EXPECT_EQ(Titles(), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(Form->ActiveSession()->Title(), "c");
}

TEST_F(Sessions, SwitchingTabsDropsTheMessageAboutTheTabLeft)
{
    Start();
    Form->OpenDocument(Doc(), Named("a.quillmere"));
    Form->OpenDocument(Doc(), Named("b.quillmere"));
    // The message is set while b is active.
    Form->SetStatusMessage("Esportato in /x/b.png");
    QApplication::processEvents();
    TDocumentTab* first = Form->DocTabs()->Tabs().front();
    // A real mouse click, so the switch goes through the tab's own input handling.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 3, first->height() / 2));
    EXPECT_EQ(Form->ActiveSession()->Title(), "a");
    // Changing tabs empties the status message.
    EXPECT_EQ(Form->StatusBar().Message()->text().toStdString(), "");
}

TEST_F(Sessions, NextAndPreviousTabWrapAround)
{
    Start();
    // With a single session the next-tab action changes nothing.
    Form->ActNextTab();
    EXPECT_EQ(Form->Sessions().size(), 1u);
    Form->OpenDocument(Doc(), Named("a.quillmere"));
    Form->OpenDocument(Doc(), Named("b.quillmere"));
    Form->OpenDocument(Doc(), Named("c.quillmere"));
    // The blank document was replaced by a, so c is active and the next tab wraps round to a.
    Form->ActNextTab();
    EXPECT_EQ(Form->ActiveSession()->Title(), "a");
    // Going back from the first tab wraps round to the last.
    Form->ActPrevTab();
    EXPECT_EQ(Form->ActiveSession()->Title(), "c");
    Form->ActPrevTab();
    EXPECT_EQ(Form->ActiveSession()->Title(), "b");
    // The Window menu's document entries count from 0 here: entry 0 is a.
    Form->WindowMenuClick(0);
    EXPECT_EQ(Form->ActiveSession()->Title(), "a");
}

TEST_F(Sessions, TitleAndTabFollowTheModifiedState)
{
    Start();
    const std::string eroe = Named("eroe.quillmere");
    Form->OpenDocument(Doc(), eroe);
    EXPECT_EQ(Form->windowTitle(), "eroe \u2014 Quillmere");
    Edit();
    // The bullet before the em dash marks unsaved changes.
    EXPECT_EQ(Form->windowTitle(), "eroe \u2022 \u2014 Quillmere");
    EXPECT_TRUE(Form->DocTabs()->Tabs()[0]->Info().Modified);
    // The tab's tooltip shows the full path, while the tab shows only the title.
    EXPECT_EQ(Form->DocTabs()->Tabs()[0]->toolTip().toStdString(), eroe);
    // Undoing back to the saved point clears the mark again, so the modified state follows the
    // history's position, not the number of edits made.
    Form->History()->Undo();
    EXPECT_EQ(Form->windowTitle(), "eroe \u2014 Quillmere");
    EXPECT_FALSE(Form->DocTabs()->Tabs()[0]->Info().Modified);
}

TEST_F(Sessions, AChangeInAnInactiveSessionMarksItForAutosave)
{
    Start();
    Form->OpenDocument(Doc(), Named("a.quillmere"));
    Form->OpenDocument(Doc(), Named("b.quillmere"));
    TDocumentSession& first = *Form->Sessions()[0];
    TDocumentSession& second = *Form->Sessions()[1];
    EXPECT_FALSE(first.AutosaveDirty);
    // The edit goes through the first session's own history while the second is active, and the
    // first is still marked for autosave and shown as modified in its tab.
    first.History().Execute(std::make_unique<TNoOpCommand>());
    EXPECT_TRUE(first.AutosaveDirty);
    EXPECT_FALSE(second.AutosaveDirty);
    EXPECT_TRUE(Form->DocTabs()->Tabs()[0]->Info().Modified);
}

TEST_F(Sessions, EachTabKeepsItsViewState)
{
    Start();
    // Three and two layers with eight colours keep the layer and colour indices set below in range
    // in both documents.
    const std::string a = Project("a.quillmere", 3, 8);
    const std::string b = Project("b.quillmere", 2, 8);
    Form->OpenDocument(LoadProjectFile(a), a);
    Form->OpenDocument(LoadProjectFile(b), b);
    TToolContext& context = *Form->Context();
    // Everything from here to the tab switch is set on b, the active session.
    context.SetLayerIndex(1);
    context.SetPrimaryIndex(5);
    Form->CanvasView()->SetViewport(7, TPointF{12, 34});
    TOnionSettings onion;
    onion.Enabled = true;
    onion.Previous = 3;
    Form->CanvasView()->SetOnion(onion);
    Form->CanvasView()->SetCheckView(TCheckView::Silhouette);
    Form->CanvasView()->SetTestLight(2);

    Form->TabSelect(0);
    // Leaving b stores its view state in the session and marks it valid.
    EXPECT_TRUE(Form->Sessions()[1]->View.Valid);
    // These values belong to a and must not leak into b.
    context.SetLayerIndex(2);
    context.SetPrimaryIndex(3);
    // Returning to b restores its layer, colour, viewport, onion, check view and test light.
    Form->TabSelect(1);
    EXPECT_EQ(context.LayerIndex(), 1);
    EXPECT_EQ(context.PrimaryIndex(), 5);
    EXPECT_EQ(Form->CanvasView()->GetZoom(), 7);
    EXPECT_EQ(Form->CanvasView()->GetOrigin(), (TPointF{12, 34}));
    EXPECT_EQ(Form->CanvasView()->GetOnion(), onion);
    EXPECT_EQ(Form->CanvasView()->GetCheckView(), TCheckView::Silhouette);
    EXPECT_EQ(Form->CanvasView()->GetTestLight(), 2);
    // The palette view shows b's check view as well as the canvas.
    EXPECT_EQ(test::PartOf<TPalettePart>(*Form).PaletteView()->GetCheckView(), TCheckView::Silhouette);
    Form->TabSelect(0);
    // a never had these settings changed, so it comes back with the defaults.
    EXPECT_EQ(Form->CanvasView()->GetCheckView(), TCheckView::Normal);
    EXPECT_FALSE(Form->CanvasView()->GetOnion().Enabled);
    EXPECT_EQ(context.LayerIndex(), 2);
    EXPECT_EQ(context.PrimaryIndex(), 3);
}

TEST_F(Sessions, LeavingATabMidStrokeDropsTheStroke)
{
    Start();
    Form->OpenDocument(Doc(), Named("a.quillmere"));
    Form->Document()->Palette().Add(0xFFFF0000, "");
    Form->OpenDocument(Doc(), Named("b.quillmere"));
    Form->Document()->Palette().Add(0xFFFF0000, "");
    Form->Context()->SetPrimaryIndex(1);
    TPixelCanvasView* canvas = Form->CanvasView();
    // DocToLocal maps document coordinates to canvas pixels; the .5 offsets aim at pixel centres,
    // so the drag runs from pixel (1,1) to (5,1).
    const TPointF from = canvas->DocToLocal(1.5, 1.5), to = canvas->DocToLocal(5.5, 1.5);
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(static_cast<int>(from.X), static_cast<int>(from.Y)));
    QTest::mouseMove(canvas, QPoint(static_cast<int>(to.X), static_cast<int>(to.Y)));
    // A press followed by a move, with no release, leaves a stroke in progress.
    ASSERT_TRUE(Form->Context()->IsEditing());
    TDocumentSession& drawn = *Form->ActiveSession();
    // Switching tabs ends the stroke without committing it: b's history stays empty and pixel
    // (1,1) keeps the value 0.
    Form->TabSelect(0);
    EXPECT_FALSE(Form->Context()->IsEditing());
    EXPECT_FALSE(drawn.History().CanUndo());
    EXPECT_EQ(drawn.Document().Cel(0, 0).GetPixel(1, 1), 0);
    // The release after the switch reaches the canvas now showing a and adds nothing to a's
    // history.
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(static_cast<int>(to.X), static_cast<int>(to.Y)));
    EXPECT_FALSE(Form->History()->CanUndo());
}

TEST_F(Sessions, MenusFollowTheSessionsAndTheHistory)
{
    Start();
    // The menus change to English, while Find still looks entries up by their source captions.
    SetLanguage("en");
    // The undo and redo captions are rebuilt for the new language before they are read.
    Form->UpdateUndoActions();
    QAction* undo = Find("Modifica/Annulla");
    QAction* redo = Find("Modifica/Ripeti");
    QAction* next = Find("Finestra/Scheda successiva");
    ASSERT_TRUE(undo && redo && next);
    // The menu's word, never the dialogs' Cancel; the redo word, never the tiling one.
    EXPECT_EQ(undo->text(), "Undo");
    EXPECT_EQ(redo->text(), "Redo");
    EXPECT_FALSE(undo->isEnabled());
    // Next tab is disabled with a single session, and triggering it anyway changes nothing.
    EXPECT_FALSE(next->isEnabled());
    next->trigger();
    EXPECT_EQ(Form->Sessions().size(), 1u);

    Form->OpenDocument(Doc(), Named("a.quillmere"));
    Form->OpenDocument(Doc(), Named("b.quillmere"));
    Edit();
    EXPECT_TRUE(undo->isEnabled());
    // The undo caption adds the last command's description after the verb.
    EXPECT_EQ(undo->text(), "Undo prova");
    Form->History()->Undo();
    EXPECT_EQ(redo->text(), "Redo prova");
    EXPECT_TRUE(next->isEnabled());
    next->trigger();
    EXPECT_EQ(Form->ActiveSession()->Title(), "a");
    // a has no edits of its own, so undo is disabled again after the switch.
    EXPECT_FALSE(undo->isEnabled());

    // The Window menu lists the documents after its fixed entries, the active one checked.
    QMenu* window = Find("Finestra")->menu();
    const QList<QAction*> entries = window->actions();
    ASSERT_GE(entries.size(), 2);
    // The document entries are numbered from 1, with two spaces before the title.
    EXPECT_EQ(entries[entries.size() - 2]->text(), "1  a");
    EXPECT_TRUE(entries[entries.size() - 2]->isChecked());
    EXPECT_EQ(entries.back()->text(), "2  b");
    entries.back()->trigger();
    EXPECT_EQ(Form->ActiveSession()->Title(), "b");
    // Closing from the menu closes the active tab, b, and the document list in the Window menu is
    // rebuilt.
    Find("Finestra/Chiudi")->trigger();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(window->actions().back()->text(), "1  a");
    // The language is put back for the rest of the test.
    SetLanguage("it");
}

TEST_F(Sessions, SessionFilesAreStoredWithTheActiveIndex)
{
    Start();
    const std::string a = Named("a.quillmere"), b = Named("b.quillmere");
    Form->OpenDocument(Doc(), a);
    // The untitled document has no file, so it is not among the stored files.
    Form->OpenDocument(Doc(), "");
    Form->OpenDocument(Doc(), b);
    Form->TabSelect(1);
    // The active tab is the untitled one; the stored active index comes out as 0, the position of
    // a in the stored list.
    Form->StoreSessionFiles();
    EXPECT_EQ(Form->Preferences().SessionFiles, (std::vector<std::string>{a, b}));
    EXPECT_EQ(Form->Preferences().SessionActive, 0);
}

TEST_F(Sessions, ReopensTheLastSessionSkippingMissingFiles)
{
    const std::string a = Project("a.quillmere");
    const std::string b = Project("b.quillmere");
    TPreferences preferences;
    preferences.ReopenSession = true;
    preferences.SessionFiles = {a, (fs::path(Folder) / "gone.quillmere").string(), b};
    preferences.SessionActive = 0;
    // The preferences go to the default file name, which is outside Folder, so the test removes
    // that file itself at the end.
    preferences.SaveToFile(TPreferences::DefaultFileName());
    // Without capture mode the window reads the preferences and has a recovery autosave.
    Start({}, false);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Form->ActiveSession()->Title(), "a");
    EXPECT_NE(Form->Autosave().Recovery(), nullptr);
    Form.reset();

    // The remembered active file is gone: the last restored one stays active.
    preferences.SessionActive = 1;
    preferences.SaveToFile(TPreferences::DefaultFileName());
    Start({}, false);
    EXPECT_EQ(Form->ActiveSession()->Title(), "b");
    Form.reset();

    // A file named on the command line wins over the remembered session.
    const std::string c = Project("c.quillmere");
    // With a file named on the command line the remembered session is not reopened.
    Start({c}, false);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"c"}));
    Form.reset();
    fs::remove(TPreferences::DefaultFileName());
}

// A file of the last session that is there but cannot be read (a damaged copy, a folder by that
// name) is named to the user, not skipped in silence, and stays among the files to reopen, so the
// next quit does not drop it; a file that has gone is skipped and dropped as before.
TEST_F(Sessions, AnUnreadableFileOfTheLastSessionIsNamedAndKeptForTheNextStart)
{
    const std::string a = Project("a.quillmere");
    const std::string b = Project("b.quillmere");
    const std::string damaged = (fs::path(Folder) / "damaged.quillmere").string();
    std::ofstream(damaged) << "not a project";
    const std::string folder = (fs::path(Folder) / "folder.quillmere").string();
    fs::create_directory(folder);
    const std::string gone = (fs::path(Folder) / "gone.quillmere").string();
    TPreferences preferences;
    preferences.Language = "it";
    preferences.ReopenSession = true;
    preferences.SessionFiles = {a, damaged, gone, folder, b};
    // Index 4 is b.
    preferences.SessionActive = 4;
    preferences.SaveToFile(TPreferences::DefaultFileName());
    // The lambda starts the window while answering the message box it shows, keeping the box's
    // text; the text is looked up by the object name Qt gives the label in a QMessageBox.
    const auto startNamingFiles = [&] {
        std::string said;
        test::WithModal(
            [&](QDialog& ADialog) {
                said = ADialog.findChild<QLabel*>("qt_msgbox_label")->text().toStdString();
                ADialog.accept();
            },
            [&] { Start({}, false); });
        return said;
    };
    const std::string said = startNamingFiles();
    std::string reason;
    // The loader's own error text is taken so the expected message is built the same way as the
    // window's.
    try {
        LoadProjectFile(damaged);
    } catch (const std::exception& e) {
        reason = e.what();
    }
    EXPECT_NE(said.find(OpenFailureText("Impossibile aprire il file: ", damaged, reason)), std::string::npos) << said;
    EXPECT_NE(said.find(OpenPathRefusal(TOpenPathCheck::NotRegularFile, folder)), std::string::npos) << said;
    EXPECT_EQ(said.find(gone), std::string::npos) << said;
    // The message closes by saying the files will be tried again at the next start.
    EXPECT_TRUE(said.ends_with("Si riproverà al prossimo avvio.")) << said;
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Form->ActiveSession()->Title(), "b");

    // The quit keeps them after the open files; the file that went is dropped.
    Form->close();
    // On close the unreadable files are kept after the open ones and the missing one is dropped;
    // the active index 1 now points at b in the new list.
    EXPECT_EQ(Form->Preferences().SessionFiles, (std::vector<std::string>{a, b, damaged, folder}));
    EXPECT_EQ(Form->Preferences().SessionActive, 1);
    Form.reset();
    TPreferences stored;
    // Reading the file back shows the same list was written at quit.
    stored.LoadFromFile(TPreferences::DefaultFileName());
    EXPECT_EQ(stored.SessionFiles, (std::vector<std::string>{a, b, damaged, folder}));

    // Mended meanwhile, a file opens again; one the user opens by hand is listed once.
    fs::remove(folder);
    SaveProjectFile(TSpriteDocument(TDocumentKind::Static, 4, 4), folder);
    EXPECT_NE(startNamingFiles().find(damaged), std::string::npos);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b", "folder"}));
    SaveProjectFile(TSpriteDocument(TDocumentKind::Static, 4, 4), damaged);
    // Opening damaged by hand after mending it leaves it in the stored list only once, after
    // folder.
    Form->OpenFile(damaged);
    Form->StoreSessionFiles();
    EXPECT_EQ(Form->Preferences().SessionFiles, (std::vector<std::string>{a, b, folder, damaged}));
    Form.reset();
    fs::remove(TPreferences::DefaultFileName());
}

TEST_F(Sessions, DamagedPreferencesAreNamedInTheStatusBar)
{
    // The folder may not exist yet, and the broken file must be there before the window reads it.
    fs::create_directories(TPreferences::DefaultFolder());
    std::ofstream(TPreferences::DefaultFileName()) << "{ broken";
    Start({}, false);
    // The window shows the text in the system's language.
    SetLanguage(NormalizeLanguage(QLocale::system().name().toStdString()));
    EXPECT_EQ(Form->StatusBar().Message()->text().toStdString(), Translate("Le preferenze erano rovinate: messe da parte in ") +
                                         "preferences.bad.json" + Translate(", si riparte da quelle predefinite"));
    Form.reset();
    // Both the set-aside copy and the default file are removed so later tests start from nothing.
    fs::remove(TPreferences::BadFileName(TPreferences::DefaultFileName()));
    fs::remove(TPreferences::DefaultFileName());
}

TEST_F(Sessions, DamagedPersonalCombinationsAreReportedAtStart)
{
    fs::create_directories(fs::path(EffectCombinationsFileName()).parent_path());
    std::ofstream(EffectCombinationsFileName()) << "[ broken";
    Start({}, false);
    SetLanguage(NormalizeLanguage(QLocale::system().name().toStdString()));
    EXPECT_EQ(Form->StatusBar().Message()->text().toStdString(),
              Translate("Il file delle combinazioni personali era rovinato: è stato messo da parte."));
    // The broken file is set aside and no personal combination is loaded from it.
    EXPECT_TRUE(test::PartOf<TEffectsPart>(*Form).PersonalCombinations().empty());
    Form.reset();
    fs::remove(BadCombinationsFileName(EffectCombinationsFileName()));
}

TEST_F(Sessions, ActionsRecordTheLastTwoCaptions)
{
    Start();
    int runs = 0;
    // Each action records its caption when triggered; the two captions are distinct so the order
    // can be checked.
    QAction* first = Form->NewAction("Chiudi", QKeySequence(), [&] { ++runs; });
    QAction* second = Form->NewAction("Chiudi tutti", QKeySequence(), [&] { ++runs; });
    first->trigger();
    second->trigger();
    EXPECT_EQ(runs, 2);
    // The last caption and the one before it are kept.
    EXPECT_EQ(Form->Actions().LastAction(), "Chiudi tutti");
    EXPECT_EQ(Form->Actions().PreviousAction(), "Chiudi");
}

TEST_F(Sessions, ClosingTheWindowWithSeveralDocumentsReleasesTheViewsFirst)
{
    Start();
    // Several open sessions make the window close with more than one document to release.
    for (int i = 0; i < 4; ++i) Form->OpenDocument(Doc(), Named(std::to_string(i) + ".quillmere"));
    // The pointer is kept only to stream it into the success message after the window is gone; it
    // is never dereferenced.
    TPixelCanvasView* canvas = Form->CanvasView();
    Form.reset();
    SUCCEED() << canvas;  // no view touched a freed document (checked under the sanitizers)
}

} // namespace
} // namespace qm
