// Terrain sets and terrains, the seam check and the "Tile" panel's tile properties: the handlers
// of the Tileset menu's terrain entries and of the "Terreni" and "Tile" side panels.

#include "mainwindow/parts/UTerrainPart.h"

#include "mainwindow/parts/UPartWidgets.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UTheme.h"
#include "shell/ui/UElidedComboBox.h"
#include "shell/ui/UFieldValues.h"
#include "shell/ui/URetireWidget.h"
#include "shell/ui/UTextSource.h"
#include "shell/ui/UThemeRemap.h"
#include "tilemaps/USeamCheck.h"
#include "tilemaps/UTilesetPanelRules.h"
#include "tilemaps/ui/UFormTileReport.h"
#include "tilemaps/ui/UTerrainDialogs.h"
#include "tilemaps/ui/UTerrainPanel.h"
#include "tilemaps/ui/UTilePreview.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolContext.h"
#include "views/UDockLayout.h"
#include "views/UPixelCanvasView.h"
#include "views/USidePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace qm {

namespace {

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// The tile properties' rows: a label column at least this wide, and the fields beside it.
constexpr int kTileLabelWidth = 96;
constexpr int kTileFieldMinWidth = 80;

// Sets a flag for the lifetime of the guard (also when an exception leaves the scope).
class TFlagGuard {
public:
    // The destructor always writes false, not the value the flag held before, so nesting two
    // guards on one flag clears it when the inner one ends.
    explicit TFlagGuard(bool& AFlag) : FFlag(AFlag) { FFlag = true; }
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
};

// This is the name of a Qt dynamic property. Each data-row control holds its data layer's index in
// it; RefreshTileProps and DataValueChange read it back.
constexpr const char* kDataLayerProperty = "qmDataLayer";

} // namespace

void TTerrainPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActNewTerrainSet", [this] { ActNewTerrainSet(); });
    ACommands.emplace("ActTerrainSetMode", [this] { ActTerrainSetMode(); });
    ACommands.emplace("ActDeleteTerrainSet", [this] { ActDeleteTerrainSet(); });
    ACommands.emplace("ActNewTerrain", [this] { ActNewTerrain(); });
    ACommands.emplace("ActEditTerrain", [this] { ActEditTerrain(); });
    ACommands.emplace("ActDeleteTerrain", [this] { ActDeleteTerrain(); });
    ACommands.emplace("ActCheckSeams", [this] { ActCheckSeams(); });
}

void TTerrainPart::BuildWidgets()
{
    // Both panels show only for tileset documents: their content is built when one first shows.
    FTerrainSection = FHost.AddSidePanel("terrains", TIconId::PanelTerrains, Translate("Terreni"));
    // Both panels share the same first-show hook below, so whichever appears first builds the
    // content of both.
    FTileSection = FHost.AddSidePanel("tile", TIconId::Grid, Translate("Tile"));
    for (TSidePanel* section : {FTerrainSection, FTileSection}) {
        section->OnFirstShow = [this](TSidePanel&) { EnsureWidgets(); };
        section->hide();
    }
}

void TTerrainPart::EnsureWidgets()
{
    // The flag is set at once, so the build runs only once, even if showing a panel leads back
    // here.
    if (FWidgetsBuilt || !FTerrainSection) return;
    FWidgetsBuilt = true;
    // Both hooks are cleared, so showing the other panel later does not call again.
    for (TSidePanel* section : {FTerrainSection, FTileSection}) section->OnFirstShow = nullptr;
    const std::shared_ptr<TTheme> theme = FHost.Theme();
    const TThemeTokens tokens = theme->GetTokens();

    HeaderTool(FTerrainSection, NewIconButton(nullptr, theme, TIconId::Plus, "Nuovo terreno", [this] { ActNewTerrain(); }));
    HeaderTool(FTerrainSection,
               NewIconButton(nullptr, theme, TIconId::Pencil, "Modifica il terreno", [this] { ActEditTerrain(); }));
    HeaderTool(FTerrainSection,
               NewIconButton(nullptr, theme, TIconId::Trash, "Elimina il terreno", [this] { ActDeleteTerrain(); }));
    auto* setCombo = new TElidedComboBox;
    setCombo->resize(200, 24);
    // A set's name in a long translation takes a second line rather than losing its end.
    setCombo->SetMaxLines(2);
    FTerrainSetCombo = setCombo;
    FTerrainSection->AddContent(FTerrainSetCombo, QMargins(0, 8, 0, 4));
    FTerrainPanel = new TTerrainPanel;
    FTerrainSection->AddContent(FTerrainPanel, QMargins(0, 0, 0, 4));

    FPreviewModeButton =
        HeaderTool(FTileSection, NewIconButton(nullptr, theme, TIconId::Grid, "Anteprima nel contesto", nullptr));
    FPreviewModeButton->setCheckable(true);
    FTileProps = new QWidget;
    FTileProps->resize(212, 120);
    FTileSection->AddContent(FTileProps, QMargins(0, 8, 0, 0));
    const struct {
        const char* Text;
        int Y;
    } tileLabels[] = {{TrNoop("Probabilità"), 0}, {TrNoop("Frame"), 30}, {TrNoop("Durate (ms)"), 60}};
    for (const auto& row : tileLabels) {
        auto* label = new QLabel(FTileProps);
        ShowTranslated(label, row.Text);
        label->setGeometry(0, row.Y, kTileLabelWidth, 24);
        FTileLabels.push_back(label);
    }
    FProbSpin = new QDoubleSpinBox(FTileProps);
    FProbSpin->setGeometry(100, 0, 112, 24);
    FProbSpin->setDecimals(2);
    // Probability ranges from 0 to 100 with two decimals and a step of 0.25; 1 is only the value
    // before a tile is shown.
    FProbSpin->setRange(0, 100);
    FProbSpin->setSingleStep(0.25);
    FProbSpin->setValue(1);
    FFramesSpin = new QSpinBox(FTileProps);
    FFramesSpin->setGeometry(100, 30, 112, 24);
    // A tile has from 1 to 16 frames.
    FFramesSpin->setRange(1, 16);
    FFramesSpin->setValue(1);
    FDurationsEdit = new QLineEdit(FTileProps);
    FDurationsEdit->setGeometry(100, 60, 112, 24);
    // Called once the three fields exist; until then LayOutTileProps returns without doing
    // anything.
    LayOutTileProps();
    FCollisionsLabel = new QLabel(FTileProps);
    FCollisionsLabel->setGeometry(0, 90, 212, 24);
    StyleLabel(FCollisionsLabel, tokens.Fonts.UIFamily, tokens.Fonts.SizeBody, tokens.Colors.TextMuted);
    FDataRows = new QWidget;
    // The data rows start with no height; RebuildDataRows sizes them to the tileset's data layers.
    FDataRows->resize(200, 0);
    FTileSection->AddContent(FDataRows);

    // The tile preview follows the tile's properties and data rows.
    auto* holder = new QWidget;
    holder->resize(212, 168);
    FTilePreview = new TTilePreview(holder);
    FTilePreview->SetTheme(theme);
    FTilePreview->SetContext(FHost.Context());
    Dock(FTilePreview, TDockAlign::Client, QMargins(4, 4, 4, 4));
    FTileSection->AddContent(holder, QMargins(0, 8, 0, 0));
    FPreviewModeButton->setEnabled(true);
    QObject::connect(FPreviewModeButton, &QToolButton::toggled, FPreviewModeButton, [this](bool AOn) {
        // Checked shows the tile in its context; unchecked shows it repeated.
        if (FTilePreview) FTilePreview->SetMode(AOn ? TTilePreviewMode::Context : TTilePreviewMode::Repeated);
    });

    // The collision count paints in the theme's muted text.
    theme->Subscribe(FTileSection, [this](ITheme& ATheme) {
        const TThemeTokens current = ATheme.GetTokens();
        StyleLabel(FCollisionsLabel, current.Fonts.UIFamily, current.Fonts.SizeBody, current.Colors.TextMuted);
    });
    QObject::connect(FTileSection, &QObject::destroyed, FTileSection,
                     [theme, section = static_cast<void*>(FTileSection)] { theme->Unsubscribe(section); });

    QObject::connect(FTerrainSetCombo, qOverload<int>(&QComboBox::currentIndexChanged), FTerrainSetCombo,
                     [this] { TerrainSetComboChange(); });
    FTerrainPanel->SetTheme(theme);
    FTerrainPanel->SetContext(FHost.Context());
    FTerrainPanel->OnEditTerrain = [this](TTerrainPanel&, int32_t ATerrain) { TerrainPanelEditTerrain(ATerrain); };
    // Without keyboard tracking, valueChanged fires when the value is committed, not at each typed
    // digit, so typing "25" makes one edit rather than two.
    FProbSpin->setKeyboardTracking(false);
    QObject::connect(FProbSpin, qOverload<double>(&QDoubleSpinBox::valueChanged), FProbSpin, [this] { ProbChange(); });
    FFramesSpin->setKeyboardTracking(false);
    QObject::connect(FFramesSpin, qOverload<int>(&QSpinBox::valueChanged), FFramesSpin, [this] { FramesChange(); });
    QObject::connect(FDurationsEdit, &QLineEdit::editingFinished, FDurationsEdit, [this] { DurationsExit(); });

    // The panels catch up with what the hooks kept while they were not built.
    TSpriteDocument* document = FHost.Document();
    FTilePreview->SetDocument(document);
    FTerrainPanel->SetDocument(document);
    FTilePreview->SetTile(FPanelTile);
    // The signature is reset so that the refresh below rebuilds the data rows for the current
    // tileset.
    FDataSignature = "\x03";
    RefreshTerrainSets();
    RefreshTileProps();
}

void TTerrainPart::MenusBuilt()
{
    TToolContext* context = FHost.Context();
    if (context)
        context->Subscribe(this, [this](TToolContext&, const TToolContextEvent& AEvent) {
            // Only terrain events are handled; they bring the set combo in line with the context.
            if (AEvent.Kind == TToolContextEventKind::Terrain) RefreshTerrainSets();
        });
}

void TTerrainPart::Release()
{
    // The key is the same this that MenusBuilt subscribed with.
    if (TToolContext* context = FHost.Context()) context->Unsubscribe(this);
    if (!FTerrainPanel) return;
    FTerrainPanel->SetDocument(nullptr);
    // The panel is built only on first show, so these run only after EnsureWidgets.
    FTerrainPanel->SetContext(nullptr);
}

void TTerrainPart::SessionBound()
{
    TSpriteDocument* document = FHost.Document();
    if (FTilePreview) FTilePreview->SetDocument(document);
    if (FTerrainPanel) FTerrainPanel->SetDocument(document);
    FDataSignature = "\x03";  // no signature: the rows are made again for the new document
    // Marks from the previous document's seam check are cleared.
    if (TPixelCanvasView* canvas = FHost.CanvasView()) canvas->SetSeamMarks({});
    // Going through ShowTileInPanel also resets the title and the preview, not only the stored
    // tile.
    ShowTileInPanel({-1, -1});
    RefreshTerrainSets();
    RefreshTileProps();
}

void TTerrainPart::DocumentChanged()
{
    RefreshTerrainSets();
    const TSpriteDocument* document = FHost.Document();
    // Another kind of document has no tiles to show.
    if (!(document && document->IsTileset()) && FPanelTile.X >= 0) ShowTileInPanel({-1, -1});
    // A new size or sheet layout made the preview let go of its tile: the panel edits no cell
    // until a tile is chosen again.
    else if (FPanelTile.X >= 0 && FTilePreview && FTilePreview->GetTile().X < 0) FHost.SetCurrentTile({-1, -1});
    RefreshTileProps();
}

void TTerrainPart::LayOutTileProps()
{
    // The panel is built when first shown.
    if (!FTileProps || !FProbSpin || !FFramesSpin || !FDurationsEdit) return;
    // The labels' column is as wide as the longest label in the current language ("Duraciones
    // (ms)" takes more than "Durate (ms)"), leaving the fields at least kTileFieldMinWidth.
    const int rowWidth = FTileProps->width();
    // The column is capped so the fields keep kTileFieldMinWidth. Example: a 212-pixel row allows
    // at most 212 - 80 - 4 = 128. With the minimum of 96, the fields start at 100 and are 112
    // wide, the geometry EnsureWidgets gave them.
    const int labelWidth = CaptionColumnWidth(FTileLabels, kTileLabelWidth, rowWidth - kTileFieldMinWidth - 4);
    for (QLabel* label : FTileLabels) label->setGeometry(0, label->y(), labelWidth, 24);
    for (QWidget* field : std::initializer_list<QWidget*>{FProbSpin, FFramesSpin, FDurationsEdit})
        field->setGeometry(labelWidth + 4, field->y(), rowWidth - labelWidth - 4, 24);
}

void TTerrainPart::Retranslated()
{
    LayOutTileProps();
    // The title is rebuilt from the new language's text for the same tile.
    ShowTileInPanel(FPanelTile);
    RefreshTerrainSets();
}

// ---- Terrain sets and terrains ---------------------------------------------------------------

void TTerrainPart::RefreshTerrainSets()
{
    const TSpriteDocument* document = FHost.Document();
    // The flag stops re-entry, and the signal blocker keeps clear and addItem from firing
    // currentIndexChanged, which would write an index back to the context.
    if (!FTerrainSetCombo || !document || FUpdatingTerrains) return;
    TFlagGuard guard(FUpdatingTerrains);
    const QSignalBlocker block(FTerrainSetCombo);
    const int32_t set = FHost.Context()->TerrainSet();
    FTerrainSetCombo->clear();
    if (const TTileset* tileset = document->Tileset())
        for (const std::string& item : TerrainSetItems(*tileset)) FTerrainSetCombo->addItem(Q(item));
    // A set index outside the list selects nothing. Example: with 2 sets, context set 3 gives -1;
    // a negative set is below count too and also gives -1.
    FTerrainSetCombo->setCurrentIndex(set < FTerrainSetCombo->count() ? set : -1);
    // With no sets the combo is disabled.
    FTerrainSetCombo->setEnabled(FTerrainSetCombo->count() > 0);
}

void TTerrainPart::TerrainSetComboChange()
{
    // Index -1 means nothing is selected, and is not written to the context.
    if (FUpdatingTerrains || !FTerrainSetCombo || FTerrainSetCombo->currentIndex() < 0) return;
    FHost.Context()->SetTerrainSet(FTerrainSetCombo->currentIndex());
}

bool TTerrainPart::CurrentTerrainSetValid() const
{
    // The context's set index must fall inside the tileset's terrain sets; the handlers that index
    // TerrainSets()[set] depend on this check.
    return FHost.Document() && FHost.Document()->IsTileset() && FHost.Context()->TerrainSet() >= 0 &&
           FHost.Context()->TerrainSet() < static_cast<int32_t>(FHost.Document()->Tileset()->TerrainSets().size());
}

void TTerrainPart::ActNewTerrainSet()
{
    if (!FHost.Document() || !FHost.Document()->IsTileset()) return;
    TTerrainMode mode = TTerrainMode::CornersAndSides;
    const uint64_t identity = ActiveIdentity();
    // The dialog edits the mode in place, starting from CornersAndSides.
    if (!ShowTerrainSetModeDialog(FHost.DialogOwner(), FHost.Theme(), Translate("Nuovo terrain set"), mode) ||
        !StillActive(identity))
        return;
    int32_t set = -1;
    // The lambda captures set by reference to get the index of the new set back. The name argument
    // is the formatted "Terreno %d" with 1. The set is selected only if the command ran.
    if (FHost.RunDocumentCommand([&] {
            TTilesetOps ops(*FHost.Document(), *FHost.History());
            set = ops.AddTerrainSet(mode, TranslateFmt("Terreno %d", 1));
        }))
        FHost.Context()->SetTerrainSet(set);
}

void TTerrainPart::ActTerrainSetMode()
{
    if (!CurrentTerrainSetValid()) return;
    const int32_t set = FHost.Context()->TerrainSet();
    // The set's current mode seeds the dialog.
    TTerrainMode mode = FHost.Document()->Tileset()->TerrainSets()[static_cast<size_t>(set)]->Mode();
    const uint64_t identity = ActiveIdentity();
    if (!ShowTerrainSetModeDialog(FHost.DialogOwner(), FHost.Theme(), Translate("Modalità del terrain set"), mode) ||
        !StillActive(identity))
        return;
    FHost.RunDocumentCommand([&] { TTilesetOps(*FHost.Document(), *FHost.History()).SetTerrainSetMode(set, mode); });
}

void TTerrainPart::ActDeleteTerrainSet()
{
    if (!CurrentTerrainSetValid()) return;
    const int32_t set = FHost.Context()->TerrainSet();
    FHost.RunDocumentCommand([&] { TTilesetOps(*FHost.Document(), *FHost.History()).DeleteTerrainSet(set); });
}

void TTerrainPart::ActNewTerrain()
{
    if (!FHost.Document() || !FHost.Document()->IsTileset()) return;
    // With no valid set a new terrain has nowhere to go, so the command makes a set instead.
    if (!CurrentTerrainSetValid()) {
        ActNewTerrainSet();
        return;
    }
    const int32_t set = FHost.Context()->TerrainSet();
    std::string name = NewTerrainName(*FHost.Document()->Tileset(), set);
    // The proposed name and colour are filled in before the dialog; the user may change both.
    int32_t color = TTilesetOps(*FHost.Document(), *FHost.History()).NextTerrainColor(set);
    const uint64_t identity = ActiveIdentity();
    if (!ShowTerrainDialog(FHost.DialogOwner(), FHost.Theme(), Translate("Nuovo terreno"), name, color) ||
        !StillActive(identity))
        return;
    int32_t terrain = -1;
    // The new terrain is selected only if the command ran and returned an index of 0 or more.
    if (FHost.RunDocumentCommand([&] { terrain = TTilesetOps(*FHost.Document(), *FHost.History()).AddTerrain(set, name, color); }) &&
        terrain >= 0)
        FHost.Context()->SetTerrain(terrain);
}

void TTerrainPart::ActEditTerrain()
{
    if (!CurrentTerrainSetValid()) return;
    const int32_t set = FHost.Context()->TerrainSet(), terrain = FHost.Context()->Terrain();
    const auto& terrains = FHost.Document()->Tileset()->TerrainSets()[static_cast<size_t>(set)]->Terrains();
    // The context's terrain index must be inside this set's list before it is read.
    if (terrain < 0 || terrain >= static_cast<int32_t>(terrains.size())) return;
    std::string name = terrains[static_cast<size_t>(terrain)].Name;
    int32_t color = terrains[static_cast<size_t>(terrain)].Color;
    const uint64_t identity = ActiveIdentity();
    if (!ShowTerrainDialog(FHost.DialogOwner(), FHost.Theme(), Translate("Modifica il terreno"), name, color) ||
        !StillActive(identity))
        return;
    FHost.RunDocumentCommand([&] { TTilesetOps(*FHost.Document(), *FHost.History()).EditTerrain(set, terrain, name, color); });
}

void TTerrainPart::ActDeleteTerrain()
{
    if (!CurrentTerrainSetValid()) return;
    const int32_t set = FHost.Context()->TerrainSet(), terrain = FHost.Context()->Terrain();
    // TerrainRowCount gives the upper bound of the context's terrain index.
    if (terrain < 0 || terrain >= TerrainRowCount(FHost.Document(), set)) return;
    FHost.RunDocumentCommand([&] { TTilesetOps(*FHost.Document(), *FHost.History()).DeleteTerrain(set, terrain); });
}

// The panel's terrain index is not used; the edit acts on the context's current terrain.
void TTerrainPart::TerrainPanelEditTerrain(int32_t) { ActEditTerrain(); }

// ---- Seam check ------------------------------------------------------------------------------

void TTerrainPart::ActCheckSeams()
{
    if (!FHost.Document() || !FHost.Document()->IsTileset()) return;
    // The depth is kept between runs and is raised to at least 1 before the dialog shows it.
    FSeamDepth = std::max(FSeamDepth, 1);
    const uint64_t identity = ActiveIdentity();
    if (!ShowSeamCheckDialog(FHost.DialogOwner(), FHost.Theme(), FSeamDepth) || !StillActive(identity)) return;
    const std::vector<TSeamIssue> issues = CheckSeams(*FHost.Document(), FSeamDepth);
    std::vector<std::string> rows;
    rows.reserve(issues.size());
    for (const TSeamIssue& issue : issues) rows.push_back(SeamIssueText(issue));
    // The marks are set even when no issues were found, replacing any marks from an earlier check.
    if (TPixelCanvasView* canvas = FHost.CanvasView()) canvas->SetSeamMarks(SeamMarks(*FHost.Document(), issues, FSeamDepth));
    // With no issues a message box is shown in place of the report.
    if (issues.empty()) {
        FHost.SetStatusMessage(Translate("Giunzioni: tutti i bordi con la stessa firma coincidono"));
        QWidget* owner = FHost.DialogOwner();
        QMessageBox box(QMessageBox::Information, owner->windowTitle(),
                        Q(Translate("Tutti i bordi con la stessa firma coincidono.")), QMessageBox::Ok, owner);
        box.exec();
        return;
    }
    // The summary goes both to the status line and to the top of the report.
    const std::string summary = SeamSummary(issues.size());
    FHost.SetStatusMessage(summary);
    ShowSeamReport(summary, rows);
}

// The report of the seam check: the summary over one line per issue.
void TTerrainPart::ShowSeamReport(const std::string& ASummary, const std::vector<std::string>& ARows)
{
    std::vector<TTileReportRow> rows;
    for (const std::string& row : ARows) rows.push_back(TTileReportRow::Create(row, -1));
    TFormTileReport report(FHost.DialogOwner(), FHost.Theme(), Translate("Controllo delle giunzioni"), ASummary, rows, {}, nullptr);
    report.exec();
}

// ---- The "Tile" panel ----------------------------------------------------------------------------

void TTerrainPart::CanvasPress(int32_t X, int32_t Y, bool AInside)
{
    const TSpriteDocument* document = FHost.Document();
    // Presses outside the canvas, and presses on non-tileset documents, choose no tile.
    if (!AInside || !document || !document->IsTileset()) return;
    int32_t column = 0, row = 0;
    // CellAt fails for a point in no cell; then the current tile stays as it was.
    if (document->Sheet().CellAt(X, Y, column, row)) FHost.SetCurrentTile({column, row});
}

void TTerrainPart::ShowTileInPanel(TPoint ACell)
{
    // Any negative column is normalised to (-1, -1), the value the rest of the panel tests as "no
    // tile".
    FPanelTile = ACell.X < 0 ? TPoint{-1, -1} : ACell;
    if (FTileSection)
        FTileSection->SetTitle(FPanelTile.X < 0 ? Translate("Tile") : TranslateFmt("Tile %d, %d", FPanelTile.X, FPanelTile.Y));
    if (FTilePreview) FTilePreview->SetTile(FPanelTile);
    RefreshTileProps();
}

void TTerrainPart::TileHover(int32_t X, int32_t Y, bool AInside)
{
    const TSpriteDocument* document = FHost.Document();
    TToolContext* context = FHost.Context();
    // Hovering follows the pointer only while no tile is chosen and the context is not editing, so
    // a chosen tile stays in the panel.
    if (!document || !document->IsTileset() || FHost.CurrentTile().X >= 0) return;
    if (context && context->IsEditing()) return;
    int32_t column = 0, row = 0;
    if (!AInside || !document->Sheet().CellAt(X, Y, column, row)) return;
    // The panel is refreshed only when the pointer enters a different cell, not on every move.
    if (column != FPanelTile.X || row != FPanelTile.Y) ShowTileInPanel({column, row});
}

void TTerrainPart::RefreshTileProps()
{
    if (!FTileProps || !FHost.Document() || !FHost.Document()->IsTileset()) return;
    // The guard is up while the fields are filled, so the signals this fires reach
    // EditCurrentTile, FramesChange or DataValueChange and stop there, and are not written back as
    // edits.
    TFlagGuard guard(FUpdatingTileProps);
    // The rows are rebuilt first, so the loop below fills the controls that match the current data
    // layers.
    RebuildDataRows();
    const TTileset& tileset = *FHost.Document()->Tileset();
    const TPoint cell = FPanelTile;
    const bool shown = cell.X >= 0;
    const TTileInfo defaults;
    const TTileInfo* stored = shown ? tileset.Tile(cell.X, cell.Y) : nullptr;
    // A cell with no stored info shows the defaults of a fresh TTileInfo.
    const TTileInfo& info = stored ? *stored : defaults;
    FTileProps->setEnabled(shown);
    if (FDataRows) FDataRows->setEnabled(shown);
    // A text typed for the tile shown before (the panel follows the pointer) is not this one's.
    if (!(cell == FFieldsTile)) {
        FFieldsTile = cell;
        for (QWidget* field : FTileProps->findChildren<QWidget*>()) DropTypedValue(field);
        if (FDataRows)
            for (QWidget* field : FDataRows->findChildren<QWidget*>()) DropTypedValue(field);
    }
    ShowFieldValue(*FProbSpin, info.Probability);
    ShowFieldValue(*FFramesSpin, info.Frames);
    ShowFieldText(*FDurationsEdit, Q(DurationsText(info)));
    // Durations can only be typed when the tile has more than one frame.
    FDurationsEdit->setEnabled(info.Frames > 1);
    FCollisionsLabel->setText(Q(TranslateFmt("Collisioni: %d", static_cast<int32_t>(info.Collisions.size()))));
    if (!FDataRows) return;
    for (QObject* child : FDataRows->children()) {
        const QVariant tag = child->property(kDataLayerProperty);
        // Only controls tagged with a layer index are filled; their labels carry no tag.
        if (!tag.isValid()) continue;
        const std::string value = info.DataValue(tag.toInt());
        if (auto* edit = qobject_cast<QLineEdit*>(child)) ShowFieldText(*edit, Q(value));
        else if (auto* check = qobject_cast<QCheckBox*>(child))
            check->setChecked(Q(value).compare("true", Qt::CaseInsensitive) == 0);
    }
}

void TTerrainPart::RebuildDataRows()
{
    if (!FDataRows) return;
    const TTileset* tileset = FHost.Document() ? FHost.Document()->Tileset() : nullptr;
    const std::string signature = TileDataSignature(tileset);
    // With an unchanged signature the existing rows stay, and so does any text typed in them.
    if (signature == FDataSignature) return;
    FDataSignature = signature;
    // A row may hold the focus, or be the control whose own edit led here.
    for (QWidget* child : FDataRows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) RetireWidget(child);
    // The height is 0 until the rows are made, so a document without a tileset leaves the area
    // empty.
    FDataRows->setFixedHeight(0);
    if (!tileset) return;
    int32_t index = 0;
    for (const TDataLayer& layer : tileset->DataLayers()) {
        auto* label = new QLabel(Q(layer.Name), FDataRows);
        // Rows are 30 pixels apart, e.g. the third layer at y = 60; with three layers the area
        // ends up 90 pixels high.
        label->setGeometry(0, 30 * index, 96, 24);
        QWidget* control = nullptr;
        if (layer.Kind == TDataKind::Bool) {
            auto* check = new QCheckBox(FDataRows);
            // A check box writes its value at each toggle, a line edit only when editing finishes.
            QObject::connect(check, &QCheckBox::toggled, check, [this, check] { DataValueChange(check); });
            control = check;
        } else {
            auto* edit = new QLineEdit(FDataRows);
            QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, edit] { DataValueChange(edit); });
            control = edit;
        }
        control->setGeometry(100, 30 * index, 112, 24);
        control->setProperty(kDataLayerProperty, index);
        label->show();
        control->show();
        ++index;
    }
    FDataRows->setFixedHeight(30 * index);
    // The panel is realigned, because the rows' height changed.
    if (FTileSection) FTileSection->Realign();
}

bool TTerrainPart::EditCurrentTile(const std::string& ADescription, const std::function<void(TTileInfo&)>& AEdit)
{
    const TPoint cell = FPanelTile;
    // Edits are refused while a refresh is filling the fields, or when no tile is shown; the
    // caller gets false.
    if (FUpdatingTileProps || cell.X < 0 || !FHost.Document() || !FHost.Document()->IsTileset()) return false;
    bool changed = false;
    FHost.RunDocumentCommand([&] {
        TTilesetOps ops(*FHost.Document(), *FHost.History());
        // changed is captured by reference and set by EditTileInfo inside the command.
        changed = EditTileInfo(ops, cell, ADescription, AEdit);
    });
    // An edit that changed nothing (a frame count cut back to what it was) shows the tile again.
    if (!changed) RefreshTileProps();
    return changed;
}

void TTerrainPart::ProbChange()
{
    const double value = FProbSpin->value();
    // The value is read before the command and captured by copy.
    EditCurrentTile(Translate("Probabilità"), [value](TTileInfo& AInfo) { AInfo.Probability = value; });
}

void TTerrainPart::FramesChange()
{
    if (FUpdatingTileProps || !FHost.Document()) return;
    // FramesForTile adjusts the spin's value using the sheet's column count and the tile's column
    // before it is used.
    const int32_t count = FramesForTile(FFramesSpin->value(), FHost.Document()->Sheet().Columns, FPanelTile.X);
    if (FHost.Document()->Tileset()) {
        const std::string question = FramesSwallowQuestion(*FHost.Document(), {TFramesGrowth{FPanelTile, count}});
        const uint64_t identity = ActiveIdentity();
        // A non-empty question must be confirmed. Declining, or having no context to ask with,
        // puts the stored values back into the panel.
        if (!question.empty() && (!FHost.Context() || !FHost.Context()->Ask(Translate("Frame dell'animazione"), question))) {
            RefreshTileProps();
            return;
        }
        // The question's own event loop may have changed the active document, in which case the
        // edit is dropped.
        if (!StillActive(identity)) return;
    }
    // 100 is passed to SetFrames along with the new count.
    EditCurrentTile(Translate("Frame dell'animazione"), [count](TTileInfo& AInfo) { AInfo.SetFrames(count, 100); });
}

void TTerrainPart::DurationsExit()
{
    // The edit is confirmed: the refresh that follows shows what the tile keeps of it.
    FDurationsEdit->setModified(false);
    const std::vector<int32_t> values = ParseDurations(FDurationsEdit->text().toStdString());
    // values is captured by reference; EditCurrentTile runs the edit before this method returns.
    EditCurrentTile(Translate("Durate dei frame"), [&values](TTileInfo& AInfo) { ApplyDurations(AInfo, values); });
}

void TTerrainPart::DataValueChange(QObject* ASender)
{
    if (FUpdatingTileProps || !ASender || !FHost.Document() || !FHost.Document()->Tileset()) return;
    const int32_t index = ASender->property(kDataLayerProperty).toInt();
    const auto& layers = FHost.Document()->Tileset()->DataLayers();
    if (index < 0 || index >= static_cast<int32_t>(layers.size())) return;
    std::string value;
    // An unchecked box stores an empty string rather than "false".
    if (auto* check = qobject_cast<QCheckBox*>(ASender)) value = check->isChecked() ? "true" : "";
    else if (auto* edit = qobject_cast<QLineEdit*>(ASender)) {
        edit->setModified(false);
        // The typed text is turned into a stored value according to the layer's kind.
        value = DataValueFromText(layers[static_cast<size_t>(index)].Kind, edit->text().toStdString());
    }
    // value is captured by reference and used only within EditCurrentTile's call.
    EditCurrentTile(Translate("Dati della tile"), [index, &value](TTileInfo& AInfo) { AInfo.SetDataValue(index, value); });
}

} // namespace qm
