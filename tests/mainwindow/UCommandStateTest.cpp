// The window follows the kind of the active document: every menu entry, the side panels, the
// tab bar and the toolbox are checked against the window-free rules for each kind of document,
// and the toolbox fits the window.

#include "MainWindowTestUtils.h"
#include "support/WindowParts.h"
#include "mainwindow/parts/UEffectsPart.h"

#include "effects/UEffectTypes.h"
#include "effects/UEffectsBuiltin.h"
#include "model/UGridSettings.h"
#include "model/UNineSlice.h"
#include "operations/UNewDocument.h"
#include "shell/UMainMenuTree.h"
#include "tilemaps/UTilesetPanelRules.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"
#include "views/USidePanel.h"
#include "views/UToolbox.h"
#include "views/core/UDocumentCommandState.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace qm::test {
namespace {

// The seven kinds of document the tests open. KindName indexes its table by each enumerator's
// underlying value, so every kind needs a name at the same position in that table.
enum class TKind { Static, Animation, Sheet, Tileset, Isometric, Font, NineSlice };

const char* KindName(TKind AKind)
{
    static const char* names[] = {"static", "animation", "sheet", "tileset", "isometric", "font", "nine-slice"};
    return names[static_cast<int>(AKind)];
}

// Every kind starts from the same 64 x 32 image laid out as 4 x 2 cells of 16 x 16 (4 * 16 = 64, 2
// * 16 = 32). The tileset test expects the status text "64 × 32 px · 4 × 2 tile di 16 × 16" from
// these numbers.
std::unique_ptr<TSpriteDocument> Make(TKind AKind)
{
    TNewDocumentRequest request;
    request.Width = 64;
    request.Height = 32;
    request.Layout = TSheetLayout::Create(16, 16, 4, 2, 0, 0);
    if (AKind == TKind::Animation) request.Kind = TDocumentKind::Animation;
    // Sheet, tileset and font all set IsSheet. Tileset and font then add their own flag, so these
    // three requests differ only in IsTileset, IsFont and the font's three code points.
    if (AKind == TKind::Sheet || AKind == TKind::Tileset || AKind == TKind::Font) request.IsSheet = true;
    request.IsTileset = AKind == TKind::Tileset;
    if (AKind == TKind::Font) {
        request.IsFont = true;
        request.CodePoints = {65, 66, 67};
    }
    // Isometric and nine-slice are built as plain static documents and changed afterwards. The
    // animation also gets one added frame of 100.
    auto document = BuildNewDocument(request, nullptr);
    if (AKind == TKind::Isometric) {
        // The grid settings are copied into a local object, so the iso flag only takes effect once
        // SetGrids writes them back.
        TGridSettings grids = document->Grids();
        grids.IsoEnabled = true;
        document->SetGrids(grids);
    }
    if (AKind == TKind::Animation) document->AddFrame(-1, 100);
    if (AKind == TKind::NineSlice) {
        TNineSlice slice;
        // One slice with a 4-pixel border on every side is enough to make the document count as
        // nine-slice.
        slice.Left = slice.Top = slice.Right = slice.Bottom = 4;
        document->SetNineSlices({slice});
    }
    return document;
}

class CommandState : public TMainWindowTest {
protected:
    // Effects are registered only while none are, so a second Open in the same run, as in the
    // toolbox test, adds no duplicates. The default 1280 x 800 is the size at which the toolbox
    // must fit without scrolling. A failed ASSERT here returns from Open only, not from the test.
    void Open(int AWidth = 1280, int AHeight = 800)
    {
        if (EffectCount() == 0) RegisterBuiltinEffects();
        StartForm(true);
        Form->resize(AWidth, AHeight);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    // The menu entry of row AIndex, found through the menus above it by their source captions
    // (a caption may hold a "/").
    QAction* RowEntry(const std::vector<TMenuRow>& ARows, size_t AIndex) const
    {
        // The rows are flat, in tree order, each with a Depth. Each non-separator row cuts the
        // chain back to its depth and appends itself. Example: File(0), Open…(1), Recent(1), A(2)
        // with AIndex 3 gives [File], [File, Open…], [File, Recent], [File, Recent, A].
        std::vector<std::string> open;
        for (size_t j = 0; j <= AIndex; ++j) {
            if (ARows[j].Kind == TMenuRowKind::Separator) continue;
            open.resize(static_cast<size_t>(ARows[j].Depth));
            open.push_back(ARows[j].Caption);
        }
        // Each level is matched on the source caption that Actions recorded for the submenu
        // object, or for the action when the entry has no menu. A leaf yields an empty list, so
        // any caption below it fails. Any level not found gives null.
        QList<QAction*> entries = Form->MenuBar()->actions();
        QAction* found = nullptr;
        for (const std::string& caption : open) {
            found = nullptr;
            for (QAction* entry : entries) {
                const QObject* object = entry->menu() ? static_cast<QObject*>(entry->menu()) : entry;
                if (Form->Actions().SourceText(object) == caption) {
                    found = entry;
                    break;
                }
            }
            if (!found) return nullptr;
            entries = found->menu() ? found->menu()->actions() : QList<QAction*>();
        }
        return found;
    }
    // Every entry of the menu tree against the rules; the failures, one line each.
    std::vector<std::string> MenuMismatches(const std::string& AKind)
    {
        // Checks run in this order per row: missing, hidden, submenu enabled state, unserved
        // entries must be off, rule-free entries are skipped, then the rule plus the tileset
        // condition. The rule path from MenuRowPaths is both the rule key and the message text.
        std::vector<std::string> wrong;
        const TDocumentKindState state = DocumentKindStateOf(Form->Document());
        const std::vector<TMenuRow>& rows = MainMenuRows();
        const std::vector<std::string> paths = MenuRowPaths(rows);
        const auto note = [&](const std::string& APath, const std::string& AWhat) {
            wrong.push_back(AKind + ": " + APath + " " + AWhat);
        };
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].Kind == TMenuRowKind::Separator) continue;
            const std::string& rulePath = paths[i];
            QAction* entry = RowEntry(rows, i);
            if (!entry) {
                note(rulePath, "is missing");
                continue;
            }
            const TKindRule rule = MenuKindRule(rulePath, rows[i].Flags);
            // The kind enables and disables; it never hides an entry.
            if (rule != TKindRule::None && !entry->isVisible()) note(rulePath, "is hidden");
            // Only Action rows whose command CollectServed found count as served. Served must
            // therefore be filled before this runs.
            const bool served = Served.count(rows[i].Command) > 0 && rows[i].Kind == TMenuRowKind::Action;
            if (rows[i].Kind == TMenuRowKind::Menu) {
                if (rule != TKindRule::None && entry->isEnabled() != KindRuleHolds(rule, state))
                    note(rulePath, entry->isEnabled() ? "is enabled" : "is disabled");
                continue;
            }
            if (!served) {
                // Not built yet on this branch: its guard keeps it off.
                if (entry->isEnabled()) note(rulePath, "is enabled without a command");
                continue;
            }
            if (rule == TKindRule::None) continue;
            bool expected = KindRuleHolds(rule, state);
            // Tileset-flagged entries also need TilesetEntryEnabled, which depends on the caption,
            // the document and the terrain set and terrain chosen in the tool context. The kind
            // rule alone is not enough.
            if (rows[i].Flags & MenuRowFlags::Tileset)
                expected = expected && TilesetEntryEnabled(rows[i].Caption, Form->Document(), Form->Context()->TerrainSet(),
                                                           Form->Context()->Terrain());
            if (entry->isEnabled() != expected) note(rulePath, entry->isEnabled() ? "is enabled" : "is disabled");
        }
        // Animated effects are checked apart from the tree, against kAnimatedEffectRule, and
        // reported under the Effetti menu with the effect id. An effect with no action is skipped.
        for (int32_t i = 0; i < EffectCount(); ++i) {
            if (!EffectAt(i).Animated()) continue;
            QAction* effect = test::PartOf<TEffectsPart>(*Form).EffectAction(EffectAt(i).Id());
            if (effect && effect->isEnabled() != KindRuleHolds(kAnimatedEffectRule, state))
                note("Effetti/" + EffectAt(i).Id(), effect->isEnabled() ? "is enabled" : "is disabled");
        }
        return wrong;
    }
    // The side panels, the tab bar and the toolbox against the rules.
    std::vector<std::string> PanelMismatches(const std::string& AKind)
    {
        std::vector<std::string> wrong;
        const TDocumentKindState state = DocumentKindStateOf(Form->Document());
        // "tileset-tabs" maps to the tab bar, and every other id to a side panel. A panel must be
        // shown exactly when its kind rule holds, so equal hidden and holds values are a mismatch.
        for (const std::string& id : KindPanelIds()) {
            const QWidget* panel = id == "tileset-tabs" ? Form->TilesetTabBar() : Form->PanelColumn().FindSidePanel(id);
            if (!panel) continue;  // a panel this branch does not have
            if (panel->isHidden() == KindRuleHolds(PanelKindRule(id), state))
                wrong.push_back(AKind + ": panel " + id + (panel->isHidden() ? " is hidden" : " is shown"));
        }
        // The mask has one bit per tool group, and a set bit means hidden (group 3 hidden gives
        // bit 1u << 3 = 8). The toolbox must report the same mask, and no button may belong to a
        // hidden group.
        const uint32_t hidden = HiddenToolGroups(state);
        if (Form->Toolbox()->GetHiddenGroups() != hidden) wrong.push_back(AKind + ": toolbox hides other groups");
        for (const QToolButton* button : Form->Toolbox()->Buttons()) {
            const int32_t group = Form->Registry()->GetEntry(TToolbox::ButtonIndex(button)).Group;
            if (hidden & (1u << group))
                wrong.push_back(AKind + ": toolbox shows a tool of group " + std::to_string(group));
        }
        return wrong;
    }
    void CollectServed()
    {
        Served.clear();
        // Infos with a negative Row have no row in the menu tree and are skipped. The rest name
        // the command of that row.
        for (const TActionInfo& info : Form->Actions().ActionInfos())
            if (info.Row >= 0) Served.insert(MainMenuRows()[static_cast<size_t>(info.Row)].Command);
    }
    std::set<std::string> Served;
};

// Static is opened first and again last, so the final pass checks that every entry and panel
// returns to the static state after the other kinds. Failures from all kinds are gathered and
// printed once, one per line.
TEST_F(CommandState, EveryMenuEntryPanelAndToolGroupFollowsTheDocumentKind)
{
    Open();
    CollectServed();
    std::vector<std::string> wrong;
    for (TKind kind : {TKind::Static, TKind::Animation, TKind::Sheet, TKind::Tileset, TKind::Isometric, TKind::Font,
                       TKind::NineSlice, TKind::Static}) {
        Form->OpenDocument(Make(kind), "");
        for (const std::vector<std::string>& found : {MenuMismatches(KindName(kind)), PanelMismatches(KindName(kind))})
            wrong.insert(wrong.end(), found.begin(), found.end());
    }
    EXPECT_TRUE(wrong.empty()) << [&] {
        std::string text;
        for (const std::string& line : wrong) text += line + "\n";
        return text;
    }();
    // The isometric tools show only for the isometric document.
    Form->OpenDocument(Make(TKind::Isometric), "");
    // kIsoToolGroup's bit must be clear in the hidden mask for the isometric document and set
    // again once a static one is open.
    EXPECT_FALSE(Form->Toolbox()->GetHiddenGroups() & (1u << kIsoToolGroup));
    Form->OpenDocument(Make(TKind::Static), "");
    EXPECT_TRUE(Form->Toolbox()->GetHiddenGroups() & (1u << kIsoToolGroup));
}

TEST_F(CommandState, LeavingATilesetEndsMapModeAndHandsItsToolsBack)
{
    Open();
    Form->OpenDocument(Make(TKind::Tileset), "");
    EXPECT_TRUE(Form->TilesetTabBar()->isVisibleTo(Form.get()));
    EXPECT_EQ(Form->StatusBar().Size()->text().toStdString(), "64 × 32 px · 4 × 2 tile di 16 × 16");
    // Wrapped drawing in the tile: checked here, and on for the tileset only.
    QAction* wrap = FindMenuAction(*Form, "Tileset/Disegno avvolto nella tile");
    ASSERT_TRUE(wrap && wrap->isEnabled());
    wrap->trigger();
    EXPECT_TRUE(wrap->isChecked());
    EXPECT_TRUE(Form->Context()->WrapTiles());
    // The collision tool is asserted to be in kTilesetToolGroup, so leaving the tileset must give
    // a tool back, which is expected to be the pencil.
    Form->SelectTool(Form->Registry()->Find("collision"));
    const std::shared_ptr<ITool> tilesetTool = Form->CanvasView()->GetTool();
    ASSERT_TRUE(tilesetTool);
    ASSERT_EQ(Form->Registry()->GetEntry(Form->Registry()->IndexOf(tilesetTool->GetId())).Group, kTilesetToolGroup);
    Form->SetMapMode(true);
    ASSERT_TRUE(Form->MapMode());
    TDocumentSession* tileset = Form->ActiveSession();
    EditActive(*Form);  // keeps the tab when the next document opens

    Form->OpenDocument(Make(TKind::Animation), "");
    // Opening a non-tileset document turns off map mode, hides the tab bar and the tile and
    // terrain panels, and shows frame-data.
    EXPECT_FALSE(Form->MapMode());
    EXPECT_FALSE(Form->TilesetTabBar()->isVisibleTo(Form.get()));
    for (const char* id : {"tile", "terrains"}) EXPECT_TRUE(Form->PanelColumn().FindSidePanel(id)->isHidden()) << id;
    EXPECT_FALSE(Form->PanelColumn().FindSidePanel("frame-data")->isHidden());
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "pencil");
    EXPECT_TRUE(wrap->isChecked()) << "the check stays";
    EXPECT_FALSE(wrap->isEnabled());
    EXPECT_FALSE(Form->Context()->WrapTiles()) << "but wrapping is off away from a tileset";
    EXPECT_EQ(Form->StatusBar().Size()->text().toStdString(), "64 × 32 px");
    // Back on the tileset session, wrapping follows the still-checked action again.
    Form->SwitchToSession(tileset);
    EXPECT_TRUE(Form->Context()->WrapTiles());
}

TEST_F(CommandState, TheTerrainOverlayIsOneChoiceOfThree)
{
    Open();
    Form->OpenDocument(Make(TKind::Tileset), "");
    // The three overlay entries act as one exclusive choice, with filled zones checked by default.
    // Triggering one unchecks the others and sets the canvas overlay.
    QAction* filled = FindMenuAction(*Form, "Tileset/Mostra i terreni/Zone piene");
    QAction* outline = FindMenuAction(*Form, "Tileset/Mostra i terreni/Solo contorno");
    ASSERT_TRUE(filled && outline && outline->isEnabled());
    EXPECT_TRUE(filled->isChecked());
    outline->trigger();
    EXPECT_TRUE(outline->isChecked());
    EXPECT_FALSE(filled->isChecked());
    EXPECT_EQ(Form->CanvasView()->GetTerrainOverlay(), TTerrainOverlay::Outline);
    FindMenuAction(*Form, "Tileset/Mostra i terreni/Nascosti")->trigger();
    EXPECT_EQ(Form->CanvasView()->GetTerrainOverlay(), TTerrainOverlay::Hidden);
    EXPECT_FALSE(outline->isChecked());
}

TEST_F(CommandState, TheToolboxFitsTheWindowForEveryKind)
{
    // 1280 x 800 at scale 1: every tool shows in the column without scrolling. The same screen at
    // scale 1.5 (853 x 533 logical pixels): more columns, and scrolling for what still does not fit.
    for (const QSize size : {QSize(1280, 800), QSize(853, 533)}) {
        // Each size gets a new form, and Form.reset() at the end of the pass clears it so the next
        // Open starts fresh at the next size.
        Open(size.width(), size.height());
        for (TKind kind : {TKind::Static, TKind::Animation, TKind::Tileset, TKind::Isometric, TKind::NineSlice}) {
            Form->OpenDocument(Make(kind), "");
            TToolbox* box = Form->Toolbox();
            const QWidget* viewport = box->parentWidget();
            auto* scroll = qobject_cast<QScrollArea*>(viewport->parentWidget());
            ASSERT_TRUE(scroll);
            // The box must be tall enough for its content, the scroll bar's maximum must cover
            // what lies below the viewport, and the box must be no wider than the viewport.
            // Example: ContentBottom 900 and viewport 700 leave 200 hidden, which needs a maximum
            // of at least 200. When the content fits, hidden is 0. qWaitFor keeps processing
            // events for up to 5000 ms while the layout settles.
            const auto reachable = [&] {
                const int hidden = std::max(0, box->ContentBottom() - viewport->height());
                return box->ContentBottom() <= box->height() && scroll->verticalScrollBar()->maximum() >= hidden &&
                       box->width() <= viewport->width();
            };
            EXPECT_TRUE(QTest::qWaitFor(reachable, 5000))
                << KindName(kind) << " at " << size.width() << " x " << size.height() << ": " << box->ContentBottom()
                << " of " << viewport->height() << ", scrolling " << scroll->verticalScrollBar()->maximum();
            // Only the 1280 x 800 window must hold every tool without scrolling.
            if (size.width() == 1280) {
                EXPECT_LE(box->ContentBottom(), viewport->height()) << KindName(kind);
            }
            // The tool panel may take at most a quarter of the width, with integer division: 320
            // at 1280 and 213 at 853.
            EXPECT_LE(Form->ToolPanel()->width(), size.width() / 4) << KindName(kind);
        }
        Form.reset();
    }
}

} // namespace
} // namespace qm::test
