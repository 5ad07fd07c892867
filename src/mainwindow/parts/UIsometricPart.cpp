// The document's grid settings from the window: the grids and snap commands, the isometric
// commands and the isometric bar shown under the menu bar while the isometric grid is on.

#include "mainwindow/parts/UIsometricPart.h"

#include "mainwindow/parts/UGridsEdit.h"

#include "model/UGridSettings.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "shell/UPreferences.h"
#include "shell/UTheme.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFieldValues.h"
#include "shell/ui/UFormGrids.h"
#include "shell/ui/UFormIsoSettings.h"
#include "shell/ui/UFormTilingPreview.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"
#include "views/UDockLayout.h"
#include "views/UPixelCanvasView.h"
#include "views/UWrapRowLayout.h"
#include "views/core/UViewCommands.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace qm {

namespace {

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// The combo index is cast straight to TIsoPlane, so these names must follow that enum's order. The
// light and preview arrays are cast the same way to TLightDirection and TIsoSolidPreview.
constexpr std::array<const char*, 3> kPlaneNames{TrNoop("Sopra"), TrNoop("Sinistra"), TrNoop("Destra")};
constexpr std::array<const char*, 8> kLightNames{TrNoop("Nord"),    TrNoop("Nord-est"),  TrNoop("Est"),
                                                 TrNoop("Sud-est"), TrNoop("Sud"),       TrNoop("Sud-ovest"),
                                                 TrNoop("Ovest"),   TrNoop("Nord-ovest")};
// The index 0–2 here matches the clamp applied to the saved preference when the combo is first
// filled.
constexpr std::array<const char*, 3> kPreviewNames{TrNoop("Nessuna"), TrNoop("A colori"), TrNoop("Solo contorno")};

// The hints of the plane, level and preview boxes (each one text, however long).
// clang-format off
constexpr const char* kPlaneHint = TrNoop("Piano su cui disegnano linea, rettangolo, ellisse, poligono, tile e riempimento isometrici: Sopra = a terra, Sinistra e Destra = pareti verticali; i solidi lo ignorano (N cambia piano)");
constexpr const char* kLevelHint = TrNoop("Altezza da terra a cui si disegna, in livelli: reticolo e aggancio salgono con lei e sulla tela una linea tratteggiata la collega alla cella a terra (Pagina su / Pagina giù)");
constexpr const char* kPreviewHint = TrNoop("Prima del clic, il solido scelto compare sotto il cursore, grande quanto l'ultimo disegnato: a colori o solo il contorno. Non scrive niente finché non trascini.");
// clang-format on

// The bar's lines: the height of its controls, and the room between two lines.
constexpr int kIsoLineHeight = 24;
// With a line height of 24 and a gap of 8, two lines of the bar take 24 + 8 + 24 = 56 before
// padding.
constexpr int kIsoLineGap = 8;

// The labels of the bar in order, with the least width each takes.
struct TIsoLabel {
    const char* Text;
    int Width;
};
// Labels are added in this array's order, index 0 to 5, and label 0 alone is drawn DemiBold.
constexpr std::array<TIsoLabel, 6> kLabels{{{TrNoop("ISOMETRIA"), 74},
                                            {TrNoop("Piano"), 36},
                                            {TrNoop("Quota"), 44},
                                            {TrNoop("Luce da"), 48},
                                            {TrNoop("Facce"), 40},
                                            {TrNoop("Anteprima dei solidi"), 120}}};

// One face swatch: a solid fill and outline with its colour, an empty dashed outline without.
class TFaceSwatch : public QWidget {
public:
    explicit TFaceSwatch(QWidget* AParent) : QWidget(AParent) { setCursor(Qt::PointingHandCursor); }
    // update() schedules a repaint, so the new look shows on the next paint.
    void SetLook(bool AFilled, TAlphaColor AFill, TAlphaColor AOutline)
    {
        FFilled = AFilled;
        FFill = AFill;
        FOutline = AOutline;
        update();
    }
    bool Filled() const { return FFilled; }
    TAlphaColor FillColor() const { return FFill; }
    // The callback is set by the part after construction. An unset callback makes clicks do
    // nothing.
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The half-pixel inset puts a one-pixel pen on pixel centres, so the outline is not
        // blurred or clipped at the edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (FFilled) painter.fillRect(box, ToQColor(FFill));
        QPen pen(ToQColor(FOutline));
        pen.setStyle(FFilled ? Qt::SolidLine : Qt::DashLine);
        painter.setPen(pen);
        painter.drawRect(box);
    }
    void mousePressEvent(QMouseEvent* AEvent) override
    {
        // Only the left button runs the callback, but every press is accepted so it does not reach
        // the parent.
        if (AEvent->button() == Qt::LeftButton && OnClick) OnClick();
        AEvent->accept();
    }

private:
    bool FFilled = true;
    TAlphaColor FFill = 0;
    TAlphaColor FOutline = 0;
};

// The current index survives the refill, and signals stay blocked throughout, so clearing and
// re-adding fires no change handlers. An index of −1 stays −1.
void FillCombo(QComboBox* ACombo, const auto& ANames)
{
    const int index = ACombo->currentIndex();
    const QSignalBlocker blocker(ACombo);
    ACombo->clear();
    for (const char* name : ANames) ACombo->addItem(Q(Translate(name)));
    ACombo->setCurrentIndex(index);
}

} // namespace

TIsometricPart::~TIsometricPart()
{
    // Both subscriptions were made with this as the key, so they are dropped before the part goes
    // away.
    FHost.Theme()->Unsubscribe(this);
    if (TToolContext* context = FHost.Context()) context->Unsubscribe(this);
}

void TIsometricPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActGridsDialog", [this] { ActGrids(); });
    ACommands.emplace("ActToggleSnap", [this] { ActSnap(); });
    ACommands.emplace("ActIsoSettings", [this] { ActIsoSettings(); });
    ACommands.emplace("ActToggleAxisGuides", [this] { ActAxisGuides(); });
    ACommands.emplace("ActTilingPreview", [this] { ActTilingPreview(); });
}

void TIsometricPart::MenusBuilt()
{
    // After the window's own listener: the bar shows the plane, level and face colours the
    // context reports.
    if (TToolContext* context = FHost.Context())
        context->Subscribe(this, [this](TToolContext&, const TToolContextEvent& AEvent) {
            // Only Iso and Colors events refresh the bar, since only those change what it shows.
            if (AEvent.Kind == TToolContextEventKind::Iso || AEvent.Kind == TToolContextEventKind::Colors)
                UpdateIsoPanel();
        });
}

// ---- Replacing the grid settings -----------------------------------------------------------

void TIsometricPart::ApplyGrids(std::unique_ptr<TGridSettings> ASettings, const std::string& ADescription)
{
    const TSpriteDocument* document = FHost.Document();
    // A missing document or settings, or settings equal to the current ones, return early, so no
    // empty undo step is recorded.
    if (!document || !ASettings || ASettings->SameAs(&document->Grids())) return;
    ReplaceGrids(FHost, std::move(ASettings), ADescription);
    UpdateIsoPanel();
}

// ---- Commands ------------------------------------------------------------------------------

void TIsometricPart::ActGrids()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    auto* dialog = new TFormGrids(FHost.DialogOwner(), FHost.Theme(), document->Grids());
    const uint64_t identity = ActiveIdentity();
    // The working copy is cloned before the dialog is deleted on the next line.
    if (dialog->exec() == QDialog::Accepted && StillActive(identity)) ApplyGrids(dialog->Work().Clone(), Translate("Griglie e snap"));
    delete dialog;
}

void TIsometricPart::ActSnap()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    std::unique_ptr<TGridSettings> settings = document->Grids().Clone();
    // The snap flag is flipped on a clone, so the change goes through ApplyGrids as one described
    // step.
    settings->SnapEnabled = !settings->SnapEnabled;
    const bool on = settings->SnapEnabled;
    // The bar's update after the step writes the key hints again.
    ApplyGrids(std::move(settings), SnapStepDescription(on));
}

void TIsometricPart::ActIsoSettings()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    auto* dialog =
        new TFormIsoSettings(FHost.DialogOwner(), FHost.Theme(), document->Grids(), document->Width(), document->Height());
    const uint64_t identity = ActiveIdentity();
    if (dialog->exec() == QDialog::Accepted && StillActive(identity)) ApplyGrids(dialog->Settings().Clone(), Translate("Modalità isometrica"));
    delete dialog;
}

void TIsometricPart::ActAxisGuides()
{
    TPixelCanvasView* canvas = FHost.CanvasView();
    if (!canvas) return;
    // The axis guides belong to the canvas view, not the document, so no undo step is recorded;
    // the menu check is synced by hand.
    canvas->SetShowAxisGuides(!canvas->GetShowAxisGuides());
    if (QAction* action = FHost.CommandAction("ActToggleAxisGuides")) action->setChecked(canvas->GetShowAxisGuides());
}

void TIsometricPart::ActTilingPreview()
{
    TToolContext* context = FHost.Context();
    TSpriteDocument* document = FHost.Document();
    if (!context || !document) return;
    // The refusal's lambda tests whether the isometric mode is still off.
    if (!context->IsoActive()) {
        context->ShowRefusal(Translate("L'anteprima di tassellatura richiede la modalità isometrica"),
                             [](const TToolContext& AContext) { return !AContext.IsoActive(); });
        return;
    }
    auto* dialog = new TFormTilingPreview(FHost.DialogOwner(), FHost.Theme(), *document, context->FrameIndex());
    dialog->exec();
    delete dialog;
}

// ---- The bar -------------------------------------------------------------------------------

void TIsometricPart::BuildWidgets()
{
    // The bar shows only on the isometric grid: its controls are built when it first shows.
    FIsoPanel = FHost.IsoPanel();
    // The bar's captions take the new colours and fonts of a theme.
    FHost.Theme()->Subscribe(this, [this](ITheme&) {
        RetranslateIsoPanel();
        UpdateIsoPanel();
    });
}

void TIsometricPart::EnsureWidgets()
{
    // Building happens once and only after the host has supplied a panel; later calls return at
    // once.
    if (FWidgetsBuilt || !FIsoPanel) return;
    FWidgetsBuilt = true;
    const std::shared_ptr<TTheme> theme = FHost.Theme();
    const TThemeTokens tokens = theme->GetTokens();
    // On a narrow window (a small screen, a long translation) the row wraps onto more lines and
    // the bar grows by them, each caption staying beside its control.
    const int padding = std::max(0, (static_cast<int>(tokens.Metrics.OptionsBarHeight) - kIsoLineHeight) / 2);
    auto* row = new QWidget(FIsoPanel);
    row->setObjectName("IsoRow");
    row->resize(200, kIsoLineHeight);
    auto* layout = new TWrapRowLayout(row, kIsoLineHeight, kIsoLineGap);
    // The height reported by the layout gains padding above and below. For example, two lines (56)
    // with a padding of 4 give a panel height of 64.
    layout->OnHeightChange = [this, padding](int AHeight) {
        // After the placement under way: the bar's own layout is placing the row now.
        QMetaObject::invokeMethod(
            FIsoPanel, [panel = FIsoPanel, AHeight, padding] { panel->resize(panel->width(), AHeight + 2 * padding); },
            Qt::QueuedConnection);
    };
    // Each line starts 12 in, as a caption after a control keeps 12 before it.
    Dock(row, TDockAlign::Top, QMargins(12, padding, 12, padding));
    const auto addLabel = [&](size_t AIndex) {
        auto* label = new QLabel(row);
        label->setWordWrap(false);
        // As wide as its text, never narrower than built.
        label->resize(kLabels[AIndex].Width, kIsoLineHeight);
        FIsoLabels.push_back(label);
        layout->AddWidget(label, QMargins(12, 0, 6, 0), true);
        return label;
    };
    // A control stays on the line of the caption before it.
    const auto addControl = [&](QWidget* AControl, int AWidth, const QMargins& AMargins, bool AFitText = false) {
        AControl->resize(AWidth, kIsoLineHeight);
        layout->AddWidget(AControl, AMargins, AFitText, true);
    };
    const auto addBox = [&] {
        auto* box = new QComboBox(row);
        // As wide as its longest item in the current language.
        WidthForItems(box);
        addControl(box, 0, {}, true);
        return box;
    };

    // The label indices here must match kLabels' order, since RetranslateIsoPanel sets each
    // label's text by its position.
    addLabel(0);
    addLabel(1);
    FIsoPlaneCombo = addBox();
    addLabel(2);
    FIsoLevelSpin = new QSpinBox(row);
    // The level accepts −64 to 64, and values set from the context are held to that range by the
    // spin box.
    FIsoLevelSpin->setRange(-64, 64);
    // A level typed counts once confirmed, so that Escape drops it whole.
    FIsoLevelSpin->setKeyboardTracking(false);
    addControl(FIsoLevelSpin, 80, {});
    addLabel(3);
    FIsoLightCombo = addBox();
    addLabel(4);
    // Tags 0–2 become TIsoPlane values in FaceSwatchClick and UpdateIsoPanel, so there must be
    // exactly three swatches in plane order.
    for (int tag = 0; tag < 3; ++tag) {
        auto* swatch = new TFaceSwatch(row);
        // The swatches show the line colour until the first UpdateIsoPanel paints the real face
        // colours.
        swatch->SetLook(true, tokens.Colors.Line, tokens.Colors.Line);
        swatch->OnClick = [this, tag] { FaceSwatchClick(tag); };
        addControl(swatch, 24, QMargins(0, 0, 4, 0));
        FFaceSwatches.push_back(swatch);
    }
    FFacesButton = new QToolButton(row);
    FFacesButton->setFocusPolicy(Qt::TabFocus);
    addControl(FFacesButton, 92, QMargins(8, 0, 0, 0), true);
    addLabel(5);
    FIsoPreviewCombo = addBox();

    // Adding the first item to an empty combo makes it current. Starting from −1 keeps the refill
    // from choosing an item itself.
    FIsoPreviewCombo->setCurrentIndex(-1);
    RetranslateIsoPanel();
    {
        const QSignalBlocker blocker(FIsoPreviewCombo);
        // The saved preference is applied with signals blocked, so building the bar neither saves
        // preferences nor resets the tool's preview.
        FIsoPreviewCombo->setCurrentIndex(std::clamp(FHost.Preferences().IsoSolidPreview, 0, 2));
    }

    // Handlers are connected only after all boxes are filled and set, so the setup itself runs
    // none of them.
    QObject::connect(FIsoPlaneCombo, &QComboBox::currentIndexChanged, FIsoPlaneCombo, [this] { IsoPlaneChange(); });
    QObject::connect(FIsoLevelSpin, &QSpinBox::valueChanged, FIsoLevelSpin, [this] { IsoLevelChange(); });
    QObject::connect(FIsoLightCombo, &QComboBox::currentIndexChanged, FIsoLightCombo, [this] { IsoLightChange(); });
    QObject::connect(FIsoPreviewCombo, &QComboBox::currentIndexChanged, FIsoPreviewCombo, [this] { IsoPreviewChange(); });
    QObject::connect(FFacesButton, &QToolButton::clicked, FFacesButton, [this] { FacesFromGroupClick(); });
}

void TIsometricPart::SetFaceSwatchHints()
{
    // The hints reuse the plane combo's texts, so they must be set after that combo has been
    // filled in the current language.
    for (size_t i = 0; i < FFaceSwatches.size(); ++i)
        FFaceSwatches[i]->setToolTip(
            Q(Translate("Faccia ") + FIsoPlaneCombo->itemText(static_cast<int>(i)).toLower().toStdString() +
              Translate(": clic per usare il colore primario")));
}

void TIsometricPart::RetranslateIsoPanel()
{
    // Before the bar is built there is nothing to translate; EnsureWidgets calls this once it has
    // built the bar.
    if (!FIsoPlaneCombo) return;
    const TThemeTokens tokens = FHost.Theme()->GetTokens();
    const QString style =
        QString("color: %1; background: transparent;").arg(ToQColor(tokens.Colors.TextMuted).name(QColor::HexArgb));
    for (size_t i = 0; i < FIsoLabels.size(); ++i) {
        QLabel* label = FIsoLabels[i];
        label->setFont(ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizeLabel, i == 0 ? QFont::DemiBold : QFont::Normal));
        label->setStyleSheet(style);
        label->setText(Q(Translate(kLabels[i].Text)));
    }
    // The previous flag is saved and restored rather than cleared, so a call made during an update
    // keeps the update's guard on.
    const bool updating = FUpdatingIso;
    FUpdatingIso = true;
    FillCombo(FIsoPlaneCombo, kPlaneNames);
    FillCombo(FIsoLightCombo, kLightNames);
    FillCombo(FIsoPreviewCombo, kPreviewNames);
    FUpdatingIso = updating;
    FIsoPlaneCombo->setToolTip(Q(Translate(kPlaneHint)));
    FIsoLevelSpin->setToolTip(Q(Translate(kLevelHint)));
    FIsoLightCombo->setToolTip(Q(Translate("Direzione della luce: decide la faccia chiara, media e scura")));
    FFacesButton->setText(Q(Translate("Dal gruppo")));
    FFacesButton->setToolTip(
        Q(Translate("Prende i tre toni delle facce dal gruppo del colore primario, secondo la luce")));
    FIsoPreviewCombo->setToolTip(Q(Translate(kPreviewHint)));
    SetFaceSwatchHints();
}

void TIsometricPart::UpdateIsoPanel()
{
    const TSpriteDocument* document = FHost.Document();
    TToolContext* context = FHost.Context();
    // The axis-guides command is enabled from the document alone, even when the bar has not been
    // built.
    if (QAction* axes = FHost.CommandAction("ActToggleAxisGuides"))
        axes->setEnabled(document && document->Grids().IsoEnabled);
    // The flag stops re-entry, because setting the combos and spin box below fires their change
    // signals.
    if (!FIsoPanel || !document || !context || FUpdatingIso) return;
    // The rollback resets the flag on every return path below.
    const QScopedValueRollback<bool> updating(FUpdatingIso, true);
    const TGridSettings& grids = document->Grids();
    const bool iso = grids.IsoEnabled;
    // Widgets are built only when the grid is isometric, so they are never built for a document
    // that never uses it.
    if (iso) EnsureWidgets();
    FIsoPanel->setVisible(iso);
    FHost.ToolsFollowGrid();
    if (iso) {
        // When all three faces share one index, as when every face is 0, the faces are derived
        // from the primary colour's group.
        const uint8_t top = context->GetFaceColor(TIsoPlane::Top);
        if (top == context->GetFaceColor(TIsoPlane::Left) && top == context->GetFaceColor(TIsoPlane::Right))
            context->FacesFromGroup(context->PrimaryIndex());
    }
    if (QAction* snap = FHost.CommandAction("ActToggleSnap")) snap->setChecked(grids.SnapEnabled);
    if (!iso) return;
    // The swatch hints follow the language as the plane box reads.
    SetFaceSwatchHints();
    // These setters fire the change handlers, which return at once while the guard flag is set.
    FIsoPlaneCombo->setCurrentIndex(static_cast<int>(context->IsoPlane()));
    ShowFieldValue(*FIsoLevelSpin, context->IsoLevel());
    FIsoLightCombo->setCurrentIndex(static_cast<int>(grids.Light));
    const TThemeTokens tokens = FHost.Theme()->GetTokens();
    for (size_t i = 0; i < FFaceSwatches.size(); ++i) {
        const uint8_t color = context->GetFaceColor(static_cast<TIsoPlane>(i));
        auto* swatch = static_cast<TFaceSwatch*>(FFaceSwatches[i]);
        // Colour index 0 is drawn as an empty dashed box in the muted text colour.
        if (color != 0) {
            const TAlphaColor shown = document->Palette().DisplayColor(color);
            // The outline is the display colour with its top byte forced to 0xFF.
            swatch->SetLook(true, shown, shown | 0xFF000000u);
        } else {
            swatch->SetLook(false, 0, tokens.Colors.TextMuted);
        }
    }
}

void TIsometricPart::IsoPlaneChange()
{
    TToolContext* context = FHost.Context();
    // An index of −1, as seen while a combo is refilled, is ignored.
    if (FUpdatingIso || !context || FIsoPlaneCombo->currentIndex() < 0) return;
    context->SetIsoPlane(static_cast<TIsoPlane>(FIsoPlaneCombo->currentIndex()));
}

void TIsometricPart::IsoLevelChange()
{
    TToolContext* context = FHost.Context();
    if (FUpdatingIso || !context) return;
    context->SetIsoLevel(FIsoLevelSpin->value());
}

void TIsometricPart::IsoLightChange()
{
    const TSpriteDocument* document = FHost.Document();
    if (FUpdatingIso || !document || FIsoLightCombo->currentIndex() < 0) return;
    std::unique_ptr<TGridSettings> settings = document->Grids().Clone();
    settings->Light = static_cast<TLightDirection>(FIsoLightCombo->currentIndex());
    // The light direction belongs to the grid settings, so it becomes an undoable step, while
    // plane and level are only context state.
    ApplyGrids(std::move(settings), Translate("Direzione della luce"));
}

void TIsometricPart::IsoPreviewChange()
{
    const int index = FIsoPreviewCombo ? FIsoPreviewCombo->currentIndex() : -1;
    TToolContext* context = FHost.Context();
    if (index < 0 || !context) return;
    // The current tool is told that the pointer left before the preview mode changes.
    if (TPixelCanvasView* canvas = FHost.CanvasView(); canvas && canvas->GetTool()) canvas->GetTool()->PointerLeave();
    context->SetIsoSolidPreview(static_cast<TIsoSolidPreview>(index));
    TPreferences& preferences = FHost.Preferences();
    preferences.IsoSolidPreview = index;
    // Capture mode keeps the choice in memory only. Elsewhere a failed save goes to the status bar
    // and does not interrupt.
    if (!FHost.StartOptions().CaptureMode) {
        try {
            preferences.SaveToFile(TPreferences::DefaultFileName());
        } catch (const std::exception& e) {
            FHost.SetStatusMessage(Translate("Impossibile salvare le preferenze: ") + e.what());
        }
    }
}

void TIsometricPart::FaceSwatchClick(int32_t ATag)
{
    TToolContext* context = FHost.Context();
    // Only tags 0–2 map to a plane, and clicks during an update are ignored.
    if (FUpdatingIso || !context || ATag < 0 || ATag > 2) return;
    context->SetFaceColor(static_cast<TIsoPlane>(ATag), context->PrimaryIndex());
    UpdateIsoPanel();
}

void TIsometricPart::FacesFromGroupClick()
{
    TToolContext* context = FHost.Context();
    if (FUpdatingIso || !context) return;
    // The refusal's lambda tests whether the primary colour is still in no palette group.
    if (!context->FacesFromGroup(context->PrimaryIndex()))
        context->ShowRefusal(Translate("Il colore primario non appartiene a un gruppo con almeno tre toni"),
                             [](const TToolContext& AContext) {
                                 int32_t group = -1, position = -1;
                                 return AContext.Document() &&
                                        !AContext.Document()->Palette().FindInGroups(AContext.PrimaryIndex(), group, position);
                             });
    // The bar is refreshed even after a refusal, so the swatches match whatever faces the context
    // now holds.
    UpdateIsoPanel();
}

} // namespace qm
