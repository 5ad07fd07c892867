// The document's grid settings from the window: the grids and snap commands, the isometric
// commands and the isometric bar shown under the menu bar while the isometric grid is on.

#include "mainwindow/UFormMain.h"

#include "model/UGridSettings.h"
#include "model/UGridsCommand.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFormGrids.h"
#include "shell/ui/UFormIsoSettings.h"
#include "shell/ui/UFormTilingPreview.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UDockLayout.h"
#include "views/UPixelCanvasView.h"
#include "views/core/UViewCommands.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace qm {

namespace {

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

constexpr std::array<const char*, 3> kPlaneNames{TrNoop("Sopra"), TrNoop("Sinistra"), TrNoop("Destra")};
constexpr std::array<const char*, 8> kLightNames{TrNoop("Nord"),    TrNoop("Nord-est"),  TrNoop("Est"),
                                                 TrNoop("Sud-est"), TrNoop("Sud"),       TrNoop("Sud-ovest"),
                                                 TrNoop("Ovest"),   TrNoop("Nord-ovest")};
constexpr std::array<const char*, 3> kPreviewNames{TrNoop("Nessuna"), TrNoop("A colori"), TrNoop("Solo contorno")};

// The hints of the plane, level and preview boxes (each one text, however long).
// clang-format off
constexpr const char* kPlaneHint = TrNoop("Piano su cui disegnano linea, rettangolo, ellisse, poligono, tile e riempimento isometrici: Sopra = a terra, Sinistra e Destra = pareti verticali; i solidi lo ignorano (N cambia piano)");
constexpr const char* kLevelHint = TrNoop("Altezza da terra a cui si disegna, in livelli: reticolo e aggancio salgono con lei e sulla tela una linea tratteggiata la collega alla cella a terra (Pagina su / Pagina giù)");
constexpr const char* kPreviewHint = TrNoop("Prima del clic, il solido scelto compare sotto il cursore, grande quanto l'ultimo disegnato: a colori o solo il contorno. Non scrive niente finché non trascini.");
// clang-format on

// The labels of the bar in order, with the width each is built with.
struct TIsoLabel {
    const char* Text;
    int Width;
};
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
    void SetLook(bool AFilled, TAlphaColor AFill, TAlphaColor AOutline)
    {
        FFilled = AFilled;
        FFill = AFill;
        FOutline = AOutline;
        update();
    }
    bool Filled() const { return FFilled; }
    TAlphaColor FillColor() const { return FFill; }
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (FFilled) painter.fillRect(box, ToQColor(FFill));
        QPen pen(ToQColor(FOutline));
        pen.setStyle(FFilled ? Qt::SolidLine : Qt::DashLine);
        painter.setPen(pen);
        painter.drawRect(box);
    }
    void mousePressEvent(QMouseEvent* AEvent) override
    {
        if (AEvent->button() == Qt::LeftButton && OnClick) OnClick();
        AEvent->accept();
    }

private:
    bool FFilled = true;
    TAlphaColor FFill = 0;
    TAlphaColor FOutline = 0;
};

void FillCombo(QComboBox* ACombo, const auto& ANames)
{
    const int index = ACombo->currentIndex();
    const QSignalBlocker blocker(ACombo);
    ACombo->clear();
    for (const char* name : ANames) ACombo->addItem(Q(Translate(name)));
    ACombo->setCurrentIndex(index);
}

} // namespace

// ---- Replacing the grid settings -----------------------------------------------------------

void TFormMain::ApplyGrids(std::unique_ptr<TGridSettings> ASettings, const std::string& ADescription)
{
    if (!FDocument || !FHistory || !ASettings) return;
    if (ASettings->SameAs(&FDocument->Grids())) return;
    TSpriteDocument& document = *FDocument;
    THistory& history = *FHistory;
    RunDocumentCommand([&] {
        history.Execute(std::make_unique<TGridsCommand>(document, std::move(ASettings), ADescription));
    });
    UpdateIsoPanel();
}

// ---- Commands ------------------------------------------------------------------------------

void TFormMain::ActGrids()
{
    if (!FDocument) return;
    auto* dialog = new TFormGrids(this, FTheme, FDocument->Grids());
    if (dialog->exec() == QDialog::Accepted) ApplyGrids(dialog->Work().Clone(), Translate("Griglie e snap"));
    delete dialog;
}

void TFormMain::ActShowGrids()
{
    if (!FCanvasView) return;
    FCanvasView->SetShowGrids(!FCanvasView->GetShowGrids());
    if (FActShowGrids) FActShowGrids->setChecked(FCanvasView->GetShowGrids());
}

void TFormMain::ActSnap()
{
    if (!FDocument) return;
    std::unique_ptr<TGridSettings> settings = FDocument->Grids().Clone();
    settings->SnapEnabled = !settings->SnapEnabled;
    const bool on = settings->SnapEnabled;
    ApplyGrids(std::move(settings), SnapStepDescription(on));
    UpdateKeyHints();
}

void TFormMain::ActIsoSettings()
{
    if (!FDocument) return;
    auto* dialog = new TFormIsoSettings(this, FTheme, FDocument->Grids(), FDocument->Width(), FDocument->Height());
    if (dialog->exec() == QDialog::Accepted) ApplyGrids(dialog->Settings().Clone(), Translate("Modalità isometrica"));
    delete dialog;
}

void TFormMain::ActAxisGuides()
{
    if (!FCanvasView) return;
    FCanvasView->SetShowAxisGuides(!FCanvasView->GetShowAxisGuides());
    if (FActAxisGuides) FActAxisGuides->setChecked(FCanvasView->GetShowAxisGuides());
}

void TFormMain::ActTilingPreview()
{
    if (!FContext || !FDocument) return;
    if (!FContext->IsoActive()) {
        SetStatusMessage(Translate("L'anteprima di tassellatura richiede la modalità isometrica"));
        return;
    }
    auto* dialog = new TFormTilingPreview(this, FTheme, *FDocument, FContext->FrameIndex());
    dialog->exec();
    delete dialog;
}

// ---- The bar -------------------------------------------------------------------------------

void TFormMain::BuildIsoPanel(TFillRect* APanel)
{
    const TThemeTokens tokens = FTheme->GetTokens();
    const auto addLabel = [&](size_t AIndex) {
        auto* label = new QLabel(APanel);
        label->setWordWrap(false);
        label->setProperty("qmMinWidth", kLabels[AIndex].Width);
        FIsoLabels.push_back(label);
        Dock(label, TDockAlign::Left, QMargins(12, 0, 6, 0));
        return label;
    };
    const auto addControl = [&](QWidget* AControl, int AWidth, const QMargins& AMargins) {
        AControl->resize(AWidth, 24);
        Dock(AControl, TDockAlign::Left, AMargins);
    };
    const QMargins controlMargins(0, 8, 0, 8);
    std::vector<QWidget*> order;

    order.push_back(addLabel(0));
    order.push_back(addLabel(1));
    FIsoPlaneCombo = new QComboBox(APanel);
    addControl(FIsoPlaneCombo, 96, controlMargins);
    order.push_back(FIsoPlaneCombo);
    order.push_back(addLabel(2));
    FIsoLevelSpin = new QSpinBox(APanel);
    FIsoLevelSpin->setRange(-64, 64);
    addControl(FIsoLevelSpin, 80, controlMargins);
    order.push_back(FIsoLevelSpin);
    order.push_back(addLabel(3));
    FIsoLightCombo = new QComboBox(APanel);
    addControl(FIsoLightCombo, 104, controlMargins);
    order.push_back(FIsoLightCombo);
    order.push_back(addLabel(4));
    for (int tag = 0; tag < 3; ++tag) {
        auto* swatch = new TFaceSwatch(APanel);
        swatch->SetLook(true, tokens.Colors.Line, tokens.Colors.Line);
        swatch->OnClick = [this, tag] { FaceSwatchClick(tag); };
        addControl(swatch, 24, QMargins(0, 8, 4, 8));
        FFaceSwatches.push_back(swatch);
        order.push_back(swatch);
    }
    FFacesButton = new QToolButton(APanel);
    FFacesButton->setFocusPolicy(Qt::TabFocus);
    addControl(FFacesButton, 92, QMargins(8, 8, 0, 8));
    order.push_back(FFacesButton);
    order.push_back(addLabel(5));
    FIsoPreviewCombo = new QComboBox(APanel);
    addControl(FIsoPreviewCombo, 120, controlMargins);
    order.push_back(FIsoPreviewCombo);
    StackInOrder(order);

    FIsoPreviewCombo->setCurrentIndex(-1);
    RetranslateIsoPanel();
    {
        const QSignalBlocker blocker(FIsoPreviewCombo);
        FIsoPreviewCombo->setCurrentIndex(std::clamp(FPreferences->IsoSolidPreview, 0, 2));
    }

    connect(FIsoPlaneCombo, &QComboBox::currentIndexChanged, this, [this] { IsoPlaneChange(); });
    connect(FIsoLevelSpin, &QSpinBox::valueChanged, this, [this] { IsoLevelChange(); });
    connect(FIsoLightCombo, &QComboBox::currentIndexChanged, this, [this] { IsoLightChange(); });
    connect(FIsoPreviewCombo, &QComboBox::currentIndexChanged, this, [this] { IsoPreviewChange(); });
    connect(FFacesButton, &QToolButton::clicked, this, [this] { FacesFromGroupClick(); });
}

void TFormMain::RetranslateIsoPanel()
{
    if (!FIsoPlaneCombo) return;
    const TThemeTokens tokens = FTheme->GetTokens();
    const QString style =
        QString("color: %1; background: transparent;").arg(ToQColor(tokens.Colors.TextMuted).name(QColor::HexArgb));
    for (size_t i = 0; i < FIsoLabels.size(); ++i) {
        QLabel* label = FIsoLabels[i];
        label->setFont(ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizeLabel, i == 0 ? QFont::DemiBold : QFont::Normal));
        label->setStyleSheet(style);
        label->setText(Q(Translate(kLabels[i].Text)));
        // Sized to the text, never narrower than built.
        label->resize(std::max(label->property("qmMinWidth").toInt(), label->sizeHint().width()), 24);
    }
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
    for (size_t i = 0; i < FFaceSwatches.size(); ++i)
        FFaceSwatches[i]->setToolTip(
            Q(Translate("Faccia ") + FIsoPlaneCombo->itemText(static_cast<int>(i)).toLower().toStdString() +
              Translate(": clic per usare il colore primario")));
}

void TFormMain::UpdateIsoPanel()
{
    if (!FIsoPanel || !FDocument || !FContext || FUpdatingIso) return;
    FUpdatingIso = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FUpdatingIso};
    const TGridSettings& grids = FDocument->Grids();
    const bool iso = grids.IsoEnabled;
    FIsoPanel->setVisible(iso);
    UpdateToolboxFilter();  // the isometric tools and the column's width follow the grid
    if (iso) {
        const uint8_t top = FContext->GetFaceColor(TIsoPlane::Top);
        if (top == FContext->GetFaceColor(TIsoPlane::Left) && top == FContext->GetFaceColor(TIsoPlane::Right))
            FContext->FacesFromGroup(FContext->PrimaryIndex());
    }
    if (FActSnap) FActSnap->setChecked(grids.SnapEnabled);
    UpdateKeyHints();
    UpdateViewActions();
    if (!iso) {
        const std::shared_ptr<ITool> tool = FCanvasView ? FCanvasView->GetTool() : nullptr;
        const int32_t index = tool && FRegistry ? FRegistry->IndexOf(tool->GetId()) : -1;
        if (index >= 0 && FRegistry->GetEntry(index).Group == 4) SelectTool(FRegistry->Find("pencil"));
        return;
    }
    // The swatch hints follow the language as the plane box reads.
    for (size_t i = 0; i < FFaceSwatches.size(); ++i)
        FFaceSwatches[i]->setToolTip(
            Q(Translate("Faccia ") + FIsoPlaneCombo->itemText(static_cast<int>(i)).toLower().toStdString() +
              Translate(": clic per usare il colore primario")));
    FIsoPlaneCombo->setCurrentIndex(static_cast<int>(FContext->IsoPlane()));
    FIsoLevelSpin->setValue(FContext->IsoLevel());
    FIsoLightCombo->setCurrentIndex(static_cast<int>(grids.Light));
    const TThemeTokens tokens = FTheme->GetTokens();
    for (size_t i = 0; i < FFaceSwatches.size(); ++i) {
        const uint8_t color = FContext->GetFaceColor(static_cast<TIsoPlane>(i));
        auto* swatch = static_cast<TFaceSwatch*>(FFaceSwatches[i]);
        if (color != 0) {
            const TAlphaColor shown = FDocument->Palette().DisplayColor(color);
            swatch->SetLook(true, shown, shown | 0xFF000000u);
        } else {
            swatch->SetLook(false, 0, tokens.Colors.TextMuted);
        }
    }
}

void TFormMain::IsoPlaneChange()
{
    if (FUpdatingIso || !FContext || FIsoPlaneCombo->currentIndex() < 0) return;
    FContext->SetIsoPlane(static_cast<TIsoPlane>(FIsoPlaneCombo->currentIndex()));
}

void TFormMain::IsoLevelChange()
{
    if (FUpdatingIso || !FContext) return;
    FContext->SetIsoLevel(FIsoLevelSpin->value());
}

void TFormMain::IsoLightChange()
{
    if (FUpdatingIso || !FDocument || FIsoLightCombo->currentIndex() < 0) return;
    std::unique_ptr<TGridSettings> settings = FDocument->Grids().Clone();
    settings->Light = static_cast<TLightDirection>(FIsoLightCombo->currentIndex());
    ApplyGrids(std::move(settings), Translate("Direzione della luce"));
}

void TFormMain::IsoPreviewChange()
{
    const int index = FIsoPreviewCombo ? FIsoPreviewCombo->currentIndex() : -1;
    if (index < 0 || !FContext) return;
    if (FCanvasView && FCanvasView->GetTool()) FCanvasView->GetTool()->PointerLeave();
    FContext->SetIsoSolidPreview(static_cast<TIsoSolidPreview>(index));
    FPreferences->IsoSolidPreview = index;
    if (!FOptions.CaptureMode) {
        try {
            FPreferences->SaveToFile(TPreferences::DefaultFileName());
        } catch (const std::exception& e) {
            SetStatusMessage(Translate("Impossibile salvare le preferenze: ") + e.what());
        }
    }
}

void TFormMain::FaceSwatchClick(int32_t ATag)
{
    if (FUpdatingIso || !FContext || ATag < 0 || ATag > 2) return;
    FContext->SetFaceColor(static_cast<TIsoPlane>(ATag), FContext->PrimaryIndex());
    UpdateIsoPanel();
}

void TFormMain::FacesFromGroupClick()
{
    if (FUpdatingIso || !FContext) return;
    if (!FContext->FacesFromGroup(FContext->PrimaryIndex()))
        SetStatusMessage(Translate("Il colore primario non appartiene a un gruppo con almeno tre toni"));
    UpdateIsoPanel();
}

} // namespace qm
