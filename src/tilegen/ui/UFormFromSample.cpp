/*
 * Runs a dialog that turns a sample picture into a tileset: it creates and places the settings,
 * loads options into them, and turns each edit into a preview. Every edit goes through
 * SchedulePreview, which cancels the worker's job and restarts a single-shot timer. When the timer
 * fires, RebuildPreview posts a job that asks the workbench for a preview on the worker thread.
 * The result comes back to the GUI thread through a queued call to PreviewDelivered. FLoading
 * stops change signals from rescheduling while values are loaded by code. The preview box is drawn
 * and zoomed or panned through the event filter, and BuildDocument cancels preview work before
 * building from the same workbench.
 */
#include "tilegen/ui/UFormFromSample.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/printf.h>

#include "effects/UEffectsLight.h"
#include "effects/ui/UPreviewWorker.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UThemeStyle.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UScreenFit.h"

namespace qm {

namespace {

// Starting width of both caption columns; LayoutControls only ever widens it, to fit a longer
// caption.
constexpr int kLabelWidth = 170;
constexpr int kLeftValueWidth = 218;  // a 420-wide column less its margins and captions
// Fixed width of every non-spin control in the edge column, and the least width of that column's
// value part.
constexpr int kEdgeComboWidth = 144;
// Preview box width when the columns sit side by side, and its upper bound when they are stacked.
constexpr int kBoxWidth = 504;
// The preview beside stacked settings on a narrow screen, and the height below which the stacked
// settings stop shrinking to a low screen (the dialog then scrolls as a whole).
constexpr int kMinBoxWidth = 320;
constexpr int kMinStackedHeight = 420;

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// Translates each entry and keeps the order, which matters because the combos store item indices.
std::vector<std::string> Translated(const std::vector<const char*>& ATexts)
{
    std::vector<std::string> items;
    for (const char* text : ATexts) items.push_back(Translate(text));
    return items;
}

// Keeps the last path component only; a path ending in a separator gives an empty name.
std::string FileNameOnly(const std::string& APath) { return std::filesystem::path(APath).filename().string(); }

} // namespace

// A default QSize is invalid, so a caller that passes none gets the owner's window client limit.
TFormFromSample::TFormFromSample(QWidget* AOwner, IThemePtr ATheme, const std::string& AFileName,
                                 const TSampleTilesetOptions& AOptions, TFromSampleServices AServices, QSize ALimit)
    : QDialog(AOwner), FTheme(std::move(ATheme)), FServices(std::move(AServices)), FFileName(AFileName),
      FLimit(ALimit.isValid() ? ALimit : WindowClientLimit(AOwner))
{
    // The workbench must exist before UpdateControls, which asks it whether a second sample is
    // loaded.
    FWorkbench = std::make_unique<TSampleWorkbench>(LoadSamplePicture(AFileName));
    // FTimer and FWorker are created only after LoadOptions, so change signals fired while
    // controls are filled must stop at the FLoading check in SchedulePreview rather than reach
    // them.
    FLoading = true;
    BuildControls();
    LayoutControls();
    LoadOptions(AOptions);
    // Snapshot of the loaded settings; MergeSampleSuggestion later compares against it to tell
    // which settings the user has changed since.
    FStartValues = Values();
    // Single-shot 60 ms debounce: each SchedulePreview restarts it, so a burst of edits gives one
    // rebuild 60 ms after the last edit.
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setInterval(60);
    connect(FTimer, &QTimer::timeout, this, [this] { RebuildPreview(); });
    FWorker = std::make_unique<TPreviewWorker>();
    FLoading = false;
    UpdateControls();
    FInfo->setText(Q(Translate("Lettura del campione…")));
    // Until the sample has been read once there is nothing to make.
    FOk->setEnabled(false);
    UpdateZoomLabel();
    // The first preview is posted at once, not through the timer, and it asks for suggested
    // settings.
    RebuildPreview();
}

TFormFromSample::~TFormFromSample()
{
    // The worker goes first: its destructor cancels and joins the job that may use the workbench.
    FWorker.reset();
}

// Creates every widget as a child of the dialog and wires its signal, but places nothing. Each row
// is recorded with its y offset in FLeftRows or FEdgeRows for LayoutControls. The helper lambdas
// capture tokens and y by reference, so each row takes the y current at its call.
void TFormFromSample::BuildControls()
{
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    ApplyDialogLook(this, tokens, Translate("Nuovo tileset da campione"), 1270);
    const auto muted = [&](const std::string& AText) {
        auto* label = new QLabel(Q(AText), this);
        SetTextColor(label, tokens.Colors.TextMuted);
        return label;
    };
    // Every spin box reschedules on any value change; changes made while loading are dropped by
    // the FLoading check.
    const auto spin = [&](int AMin, int AMax) {
        auto* box = new QSpinBox(this);
        box->setRange(AMin, AMax);
        connect(box, &QSpinBox::valueChanged, this, [this] { SchedulePreview(); });
        return box;
    };
    // The combo helper connects nothing, because the kind and shape combos go to their own
    // handlers instead of SchedulePreview.
    const auto combo = [&](const std::vector<std::string>& AItems) {
        auto* box = new QComboBox(this);
        for (const std::string& item : AItems) box->addItem(Q(item));
        box->setCurrentIndex(0);
        return box;
    };
    // Without autoDefault a focused button does not take over Enter from the dialog's default
    // button.
    const auto button = [&](const std::string& AText) {
        auto* push = new QPushButton(Q(AText), this);
        push->setAutoDefault(false);
        return push;
    };
    // 40 x 20 is the size LayoutControls also uses when it places swatches, offset 2 px down to
    // centre them in a 24 px row.
    const auto swatch = [&] {
        auto* label = new QLabel(this);
        label->setFixedSize(40, 20);
        return label;
    };

    // Left column.
    FSampleLabel = new QLabel(Q(TranslateFmt("Campione: %s", FileNameOnly(FFileName))), this);
    FSecondLabel = muted(Translate("Secondo campione: nessuno"));
    FSecondButton = button(Translate("Secondo campione…"));
    FSecondClear = button(Translate("Togli"));
    connect(FSecondButton, &QPushButton::clicked, this, [this] { ChooseSecond(); });
    connect(FSecondClear, &QPushButton::clicked, this, [this] { ClearSecond(); });
    // Widgets above the row grid, placed one by one in LayoutControls.
    FLeftFree = {FSampleLabel, FSecondLabel, FSecondButton, FSecondClear};

    // Rows start below the sample label (y 16), the second-sample label (y 44) and its buttons (y
    // 72, 24 high).
    int y = 108;
    // An empty caption makes a row with no caption label, so a checkbox carries its own text; each
    // row sits 32 px below the last.
    const auto leftRow = [&](const std::string& ACaption, QWidget* AControl, QWidget* AExtra = nullptr) {
        FLeftRows.push_back({ACaption.empty() ? nullptr : muted(ACaption), AControl, AExtra, y});
        y += 32;
    };
    FPitch = spin(0, 64);
    leftRow(Translate("Passo dei pixel (0 = auto)"), FPitch);
    FArtSide = spin(0, 128);
    leftRow(Translate("Lato senza griglia (0 = auto)"), FArtSide);
    FColors = spin(0, 64);
    leftRow(Translate("Colori (0 = auto)"), FColors);
    FTrim = new QCheckBox(Q(Translate("Togli la cornice uniforme")), this);
    connect(FTrim, &QCheckBox::toggled, this, [this] { SchedulePreview(); });
    leftRow("", FTrim);
    // Extra 4 px gap after the checkbox row.
    y += 4;
    FKind = combo(Translated(SampleKindNames()));
    connect(FKind, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
    leftRow(Translate("Il campione mostra"), FKind);
    FTemplate = combo({Translate("Blob 47"), Translate("Angoli 16"), Translate("Lati 16")});
    connect(FTemplate, &QComboBox::currentIndexChanged, this, [this] { SchedulePreview(); });
    leftRow(Translate("Modello"), FTemplate);
    // The step of 2 applies only to the arrows; a typed odd value in range is still accepted.
    FTileSize = spin(8, kMaxSampleTileSize);
    FTileSize->setSingleStep(2);
    leftRow(Translate("Lato della tile"), FTileSize);
    FTerrainName = new QLineEdit(this);
    connect(FTerrainName, &QLineEdit::textEdited, this, [this] { SchedulePreview(); });
    leftRow(Translate("Nome del terreno"), FTerrainName);
    FEdges = combo({Translate("Dal campione"), Translate("Generato")});
    connect(FEdges, &QComboBox::currentIndexChanged, this, [this] { SchedulePreview(); });
    leftRow(Translate("Bordo"), FEdges);
    FOutside = combo({Translate("Trasparente"), Translate("Dal campione"), Translate("Un colore")});
    connect(FOutside, &QComboBox::currentIndexChanged, this, [this] { SchedulePreview(); });
    leftRow(Translate("Esterno"), FOutside);
    FOutsideSwatch = swatch();
    FOutsideButton = button(Translate("Scegli…"));
    connect(FOutsideButton, &QPushButton::clicked, this, [this] { ChooseColor(false); });
    leftRow(Translate("Colore esterno"), FOutsideSwatch, FOutsideButton);
    FVariants = spin(0, 4);
    leftRow(Translate("Varianti della tile piena"), FVariants);
    // bounded(99999) yields 0..99998, so the +1 keeps a new seed inside the box's 1..99999 range;
    // setValue then reschedules through valueChanged.
    FSeed = spin(1, 99999);
    FNewSeed = button(Translate("Nuovo seme"));
    connect(FNewSeed, &QPushButton::clicked, this,
            [this] { FSeed->setValue(static_cast<int>(QRandomGenerator::global()->bounded(99999)) + 1); });
    leftRow(Translate("Seme"), FSeed, FNewSeed);

    // Edge column.
    FEdgeTitle = new QLabel(Q(Translate("Bordi generati")), this);
    SetTextColor(FEdgeTitle, tokens.Colors.Text);
    // Edge rows start at 48 relative to edgeTop, which LayoutControls adds when the column is
    // stacked under the left one.
    y = 48;
    // The caption is a widget here because the outline row uses its checkbox as caption.
    const auto edgeRow = [&](QWidget* ACaption, QWidget* AControl, QWidget* AExtra = nullptr) {
        FEdgeRows.push_back({ACaption, AControl, AExtra, y});
        y += 32;
    };
    FShape = combo({Translate("Dritto"), Translate("Naturale"), Translate("Personalizzato")});
    connect(FShape, &QComboBox::currentIndexChanged, this, [this] { ShapeChanged(); });
    edgeRow(muted(Translate("Forma del bordo")), FShape);
    FOutline = spin(0, 2);
    edgeRow(muted(Translate("Contorno (px)")), FOutline);
    FOutlineAuto = new QCheckBox(Q(Translate("Colore automatico")), this);
    connect(FOutlineAuto, &QCheckBox::toggled, this, [this] { SchedulePreview(); });
    FOutlineSwatch = swatch();
    FOutlineButton = button(Translate("Scegli…"));
    connect(FOutlineButton, &QPushButton::clicked, this, [this] { ChooseColor(true); });
    // FOutlineAuto is both this row's caption and a control of its own; UpdateControls leaves it
    // out when captions follow their controls.
    edgeRow(FOutlineAuto, FOutlineSwatch, FOutlineButton);
    FBevel = spin(0, 2);
    edgeRow(muted(Translate("Smusso (px)")), FBevel);
    FRelief = combo({Translate("In rilievo"), Translate("Incassato")});
    connect(FRelief, &QComboBox::currentIndexChanged, this, [this] { SchedulePreview(); });
    edgeRow(muted(Translate("Rilievo")), FRelief);
    std::vector<std::string> lights;
    for (const std::string& name : LightDirectionNames()) lights.push_back(Translate(name));
    FLight = combo(lights);
    connect(FLight, &QComboBox::currentIndexChanged, this, [this] { SchedulePreview(); });
    edgeRow(muted(Translate("Luce da")), FLight);
    FShadow = spin(0, 3);
    edgeRow(muted(Translate("Ombra (px)")), FShadow);
    FRoughness = spin(0, 100);
    edgeRow(muted(Translate("Irregolarità del bordo")), FRoughness);
    FRoundness = spin(0, 100);
    edgeRow(muted(Translate("Arrotondamento")), FRoundness);
    FExtent = spin(20, 90);
    edgeRow(muted(Translate("Ampiezza del terreno")), FExtent);
    FFringe = spin(0, 100);
    edgeRow(muted(Translate("Frangia")), FFringe);
    FWear = spin(0, 100);
    edgeRow(muted(Translate("Usura")), FWear);
    FCap = spin(0, 4);
    edgeRow(muted(Translate("Coronamento (righe)")), FCap);
    FPlinth = spin(0, 3);
    edgeRow(muted(Translate("Zoccolo (righe)")), FPlinth);

    // Preview column.
    FPreviewTitle = new QLabel(Q(Translate("Anteprima")), this);
    SetTextColor(FPreviewTitle, tokens.Colors.Text);
    FView = combo({Translate("Mappa di prova"), Translate("Atlante"), Translate("Campione ripulito")});
    connect(FView, &QComboBox::currentIndexChanged, this, [this] { SchedulePreview(); });
    // A plain widget drawn through eventFilter; with WA_OpaquePaintEvent off, Qt fills its
    // background before each paint, so the margins around the centred image are cleared.
    FBox = new QWidget(this);
    FBox->setObjectName("FromSamplePreview");
    FBox->setAttribute(Qt::WA_OpaquePaintEvent, false);
    FBox->installEventFilter(this);
    FZoomOut = button("−");
    FZoomOut->setToolTip(Q(Translate("Rimpicciolisci l'anteprima")));
    FZoomIn = button("+");
    FZoomIn->setToolTip(Q(Translate("Ingrandisci l'anteprima")));
    // No side padding, so the − and + glyphs fit the 24 px wide buttons.
    for (QPushButton* zoom : {FZoomOut, FZoomIn})
        zoom->setStyleSheet("QPushButton { padding-left: 0px; padding-right: 0px; }");
    // Zoom moves in whole steps; SetPreviewZoom clamps and centres it on the box.
    connect(FZoomOut, &QPushButton::clicked, this, [this] { SetPreviewZoom(FZoom - 1); });
    connect(FZoomIn, &QPushButton::clicked, this, [this] { SetPreviewZoom(FZoom + 1); });
    FZoomLabel = new QLabel(this);
    FZoomLabel->setAlignment(Qt::AlignCenter);
    FZoomLabel->setFont(ThemeFont(tokens.Fonts.MonoFamily, tokens.Fonts.SizeMono, 400));
    SetTextColor(FZoomLabel, tokens.Colors.TextMuted);
    FInfo = new QLabel(this);
    FInfo->setWordWrap(true);
    FInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColor(FInfo, tokens.Colors.TextMuted);

    // Object names for tests and scripts of the screenshots.
    const std::vector<std::pair<QWidget*, const char*>> names = {
        {FPitch, "Pitch"},     {FArtSide, "ArtSide"},   {FColors, "Colors"},       {FTrim, "Trim"},
        {FKind, "Kind"},       {FTemplate, "Template"}, {FTileSize, "TileSize"},   {FTerrainName, "TerrainName"},
        {FEdges, "Edges"},     {FOutside, "Outside"},   {FVariants, "Variants"},   {FSeed, "Seed"},
        {FShape, "Shape"},     {FOutline, "Outline"},   {FOutlineAuto, "OutlineAuto"}, {FBevel, "Bevel"},
        {FRelief, "Relief"},   {FLight, "Light"},       {FShadow, "Shadow"},       {FRoughness, "Roughness"},
        {FRoundness, "Roundness"}, {FExtent, "Extent"}, {FFringe, "Fringe"},       {FWear, "Wear"},
        {FCap, "Cap"},         {FPlinth, "Plinth"},     {FView, "View"},           {FInfo, "Info"},
        {FSecondButton, "SecondSample"}, {FSecondClear, "ClearSecond"}, {FNewSeed, "NewSeed"},
        {FOutsideButton, "OutsideColor"}, {FOutlineButton, "OutlineColor"}, {FZoomIn, "ZoomIn"},
        {FZoomOut, "ZoomOut"}, {FZoomLabel, "ZoomLabel"}, {FEdgeTitle, "EdgeTitle"}, {FSecondLabel, "SecondLabel"}};
    for (const auto& [widget, name] : names) widget->setObjectName(name);
}

// Sizes the caption and value columns from the widgets' real text, then chooses between side by
// side and stacked. It places every widget with absolute geometry and sizes the dialog. It then
// adds the OK/Cancel pair and finds the Create button in it.
void TFormFromSample::LayoutControls()
{
    // The caption columns grow when a caption (a translation, a larger font) needs more room;
    // everything to their right moves along.
    const auto advance = [](QWidget* AWidget) {
        // Polishing first applies the style and font, so the measured width matches what is drawn.
        AWidget->ensurePolished();
        if (auto* label = qobject_cast<QLabel*>(AWidget))
            return TextWidthCeil(label->fontMetrics(), label->text()) + 2 * label->margin() + 6;
        return AWidget->sizeHint().width() + 4;
    };
    int leftLabel = kLabelWidth, leftValue = kLeftValueWidth;
    // A button beside a control keeps its place after it and widens the column when it must.
    const auto besideLeft = [this](const TRow& ARow) {
        return ARow.Control == FOutsideSwatch || ARow.Control == FOutlineSwatch ? 48 : 118;
    };
    // A captioned row widens the caption column; an uncaptioned one (the trim checkbox) widens the
    // value column. A row with a button needs its offset plus the button's width, at least 100.
    // For example, the seed row with a 130 px button needs 118 + 130 = 248.
    for (const TRow& row : FLeftRows) {
        if (row.Caption) leftLabel = std::max(leftLabel, advance(row.Caption));
        else leftValue = std::max(leftValue, advance(row.Control));
        if (row.Extra) leftValue = std::max(leftValue, besideLeft(row) + std::max(100, advance(row.Extra)));
    }
    int edgeLabel = kLabelWidth, edgeValue = kEdgeComboWidth;
    for (const TRow& row : FEdgeRows) {
        edgeLabel = std::max(edgeLabel, advance(row.Caption));
        // The outline's button may reach 4 pixels past the combos, into the gap before the preview.
        if (row.Extra) edgeValue = std::max(edgeValue, besideLeft(row) + std::max(100, advance(row.Extra)) - 4);
    }
    // Side by side the two columns of settings and the preview may be wider than the screen's
    // room for a window: then the edge column goes under the left one and the two scroll
    // together, while the preview stays in view beside them, narrower where it must.
    const int naturalWidth = 16 + leftLabel + leftValue + 16 + edgeLabel + edgeValue + 16 + kBoxWidth + 16;
    const bool stacked = naturalWidth > FLimit.width();
    int edgeLeft = 16 + leftLabel + leftValue + 16, edgeTop = 0, previewLeft = 0, boxWidth = kBoxWidth;
    int rowRight = 0;
    if (stacked) {
        edgeLeft = 16;
        // Right edge of the wider of the two stacked columns.
        rowRight = 16 + std::max(leftLabel + leftValue, edgeLabel + edgeValue);
        // Room beside the rows for the scroll bar.
        previewLeft = rowRight + 24;
        // Width left of the limit, kept within 320..504. With a limit of 1000 and previewLeft 428
        // that gives 556, so 504. With a limit of 700 it gives 256, so 320, and the dialog (764)
        // exceeds the limit.
        boxWidth = std::clamp(FLimit.width() - previewLeft - 16, kMinBoxWidth, kBoxWidth);
    } else {
        previewLeft = edgeLeft + edgeLabel + edgeValue + 16;
    }
    const int width = previewLeft + boxWidth + 16;
    int bottom = 0;

    const int sampleWidth = leftLabel + leftValue;
    FSampleLabel->setGeometry(16, 16, sampleWidth, 24);
    FSecondLabel->setGeometry(16, 44, sampleWidth, 24);
    FSecondButton->setGeometry(16, 72, std::max(180, advance(FSecondButton)), 24);
    // right() + 1 is the button's x plus width; the clear button follows after an 8 px gap.
    FSecondClear->setGeometry(FSecondButton->geometry().right() + 1 + 8, 72, std::max(110, advance(FSecondClear)), 24);
    for (const TRow& row : FLeftRows) {
        const int x = 16 + leftLabel;
        if (row.Caption) row.Caption->setGeometry(16, row.Y, leftLabel, 24);
        // Spin boxes are 110 px wide, the swatch is 40 x 20 nudged down 2 px, and other controls
        // fill the value column.
        if (qobject_cast<QSpinBox*>(row.Control))
            row.Control->setGeometry(x, row.Y, 110, 24);
        else if (row.Control == FOutsideSwatch)
            row.Control->setGeometry(x, row.Y + 2, 40, 20);
        else
            row.Control->setGeometry(x, row.Y, leftValue, 24);
        if (row.Extra) row.Extra->setGeometry(x + besideLeft(row), row.Y, std::max(100, advance(row.Extra)), 24);
        bottom = std::max(bottom, row.Y + 32);
    }
    // Stacked, the edge column's title comes after a gap under the left column's last row.
    if (stacked) edgeTop = bottom + 8;
    // The title sits 16 px below edgeTop; rows begin at 48, so side by side both columns line up
    // with the preview title.
    FEdgeTitle->setGeometry(edgeLeft, edgeTop + 16, edgeLabel + edgeValue, 24);
    for (const TRow& row : FEdgeRows) {
        const int x = edgeLeft + edgeLabel, y = edgeTop + row.Y;
        row.Caption->setGeometry(edgeLeft, y, edgeLabel, 24);
        if (qobject_cast<QSpinBox*>(row.Control))
            row.Control->setGeometry(x, y, 110, 24);
        else if (row.Control == FOutlineSwatch)
            row.Control->setGeometry(x, y + 2, 40, 20);
        else
            row.Control->setGeometry(x, y, kEdgeComboWidth, 24);
        if (row.Extra) row.Extra->setGeometry(x + besideLeft(row), y, std::max(100, advance(row.Extra)), 24);
        bottom = std::max(bottom, y + 32);
    }
    // Room under the last row for the dialog's own button row.
    const int fullHeight = bottom + 8 + 28 + 16;
    // The preview column is laid out for the height the dialog ends with.
    const int height = stacked ? std::min(fullHeight, std::max(FLimit.height(), kMinStackedHeight)) : fullHeight;
    // The client is sized to the full height; when stacked, ScrollDialogColumn is passed the
    // shorter visible height.
    SetDialogClientSize(this, width, fullHeight);

    FPreviewTitle->setGeometry(previewLeft, 16, boxWidth - 220 - 8, 24);
    FView->setGeometry(previewLeft + boxWidth - 220, 14, 220, 24);
    // 136 px under the box hold the zoom row (4 px down, 22 high) and the info text (32 px down,
    // 56 high), leaving 48 px below.
    const int boxBottom = height - 136;
    FBox->setGeometry(previewLeft, 48, boxWidth, boxBottom - 48);
    const int right = previewLeft + boxWidth;
    // Zoom controls are right-aligned: + at the right edge, the 56 px label to its left, then −.
    FZoomIn->setGeometry(right - 24, boxBottom + 4, 24, 22);
    FZoomLabel->setGeometry(right - 24 - 56, boxBottom + 4, 56, 22);
    FZoomOut->setGeometry(right - 24 - 56 - 24, boxBottom + 4, 24, 22);
    FInfo->setGeometry(previewLeft, boxBottom + 32, boxWidth, 56);
    if (stacked) ScrollDialogColumn(this, previewLeft - 8, rowRight, height, "FromSampleRows", {});
    AddOkCancelButtons(this, Translate("Crea"), Translate("Annulla"));
    // The Create button is found among the dialog's buttons by its translated text.
    for (QPushButton* push : findChildren<QPushButton*>())
        if (push->text() == Q(Translate("Crea"))) FOk = push;
}

// Reads every control into a value set, combos as indices, with the two colours that have no
// widget of their own.
TSampleDialogValues TFormFromSample::Values() const
{
    TSampleDialogValues v;
    v.Pitch = FPitch->value();
    v.ArtSide = FArtSide->value();
    v.Colors = FColors->value();
    v.Trim = FTrim->isChecked();
    v.Kind = FKind->currentIndex();
    v.Template = FTemplate->currentIndex();
    v.TileSize = FTileSize->value();
    v.TerrainName = FTerrainName->text().toStdString();
    v.Edges = FEdges->currentIndex();
    v.Outside = FOutside->currentIndex();
    v.OutsideColor = FOutsideColor;
    v.Variants = FVariants->value();
    v.Seed = FSeed->value();
    v.Outline = FOutline->value();
    v.OutlineAuto = FOutlineAuto->isChecked();
    v.OutlineColor = FOutlineColor;
    v.Bevel = FBevel->value();
    v.Relief = FRelief->currentIndex();
    v.Light = FLight->currentIndex();
    v.Shadow = FShadow->value();
    v.Roughness = FRoughness->value();
    v.Roundness = FRoundness->value();
    v.Extent = FExtent->value();
    v.Fringe = FFringe->value();
    v.Wear = FWear->value();
    v.Cap = FCap->value();
    v.Plinth = FPlinth->value();
    return v;
}

TSampleTilesetOptions TFormFromSample::Options() const { return SampleOptionsFromValues(Values()); }

void TFormFromSample::LoadOptions(const TSampleTilesetOptions& AOptions)
{
    // The current outline colour goes along with the options into the conversion.
    LoadValues(SampleValuesFromOptions(AOptions, FOutlineColor));
}

// The rollback sets FLoading for this scope and then restores its earlier value, so a call made
// while already loading leaves it set. Signals fired by each setter return at once. The shape
// combo is not part of the values; ShowShape derives it at the end.
void TFormFromSample::LoadValues(const TSampleDialogValues& v)
{
    const QScopedValueRollback loading(FLoading, true);
    FPitch->setValue(v.Pitch);
    FArtSide->setValue(v.ArtSide);
    FColors->setValue(v.Colors);
    FTrim->setChecked(v.Trim);
    FKind->setCurrentIndex(v.Kind);
    FTemplate->setCurrentIndex(v.Template);
    FTileSize->setValue(v.TileSize);
    FTerrainName->setText(Q(v.TerrainName));
    FEdges->setCurrentIndex(v.Edges);
    FOutside->setCurrentIndex(v.Outside);
    FVariants->setValue(v.Variants);
    // Colours live in fields, so their swatches are repainted by hand.
    FOutsideColor = v.OutsideColor;
    FillSwatch(FOutsideSwatch, FOutsideColor);
    FSeed->setValue(v.Seed);
    FOutline->setValue(v.Outline);
    FOutlineAuto->setChecked(v.OutlineAuto);
    FOutlineColor = v.OutlineColor;
    FillSwatch(FOutlineSwatch, FOutlineColor);
    FBevel->setValue(v.Bevel);
    FRelief->setCurrentIndex(v.Relief);
    FLight->setCurrentIndex(v.Light);
    FShadow->setValue(v.Shadow);
    FRoughness->setValue(v.Roughness);
    FRoundness->setValue(v.Roundness);
    FExtent->setValue(v.Extent);
    FFringe->setValue(v.Fringe);
    FWear->setValue(v.Wear);
    FCap->setValue(v.Cap);
    FPlinth->setValue(v.Plinth);
    ShowShape();
}

// The shape combo shows the shape that SampleEdgeShape derives from the current values. The guard
// keeps ShapeChanged from applying that shape's values back over the user's own settings.
void TFormFromSample::ShowShape()
{
    const QScopedValueRollback loading(FLoading, true);
    FShape->setCurrentIndex(SampleEdgeShape(Values()));
}

void TFormFromSample::UpdateControls()
{
    const TSampleTilesetOptions options = Options();
    // SetEnabledBy takes with each enable state a text naming what turns the control on.
    const TSampleDialogEnabling on = SampleDialogEnabling(options, FOutlineAuto->isChecked(), FWorkbench->HasSecond());
    // What turns each control on, as the controls that do it read.
    const std::string kind = Translate("Il campione mostra");
    const std::string edgeKinds = TranslateFmt("Si attiva con %s: %s o %s", kind, Translate("Isola"), Translate("Buca"));
    const std::string generated = EnabledWith(Translate("Bordo"), Translate("Generato"));
    const std::string notWall = TranslateFmt("Si attiva con %s diverso da %s", kind, Translate("Parete"));
    SetEnabledBy(FEdges, on.Edges, edgeKinds);
    for (QWidget* control : std::initializer_list<QWidget*>{FOutline, FBevel, FShadow, FRoughness, FRoundness, FExtent,
                                                            FFringe, FWear, FLight, FOutlineAuto})
        SetEnabledBy(control, on.EdgeColumn, generated);
    FEdgeTitle->setEnabled(on.EdgeColumn);
    for (QWidget* control : std::initializer_list<QWidget*>{FShape, FRelief})
        SetEnabledBy(control, on.ShapeRelief, on.EdgeColumn ? notWall : generated);
    SetEnabledBy(FOutlineButton, on.OutlineButton,
                 on.EdgeColumn ? TranslateFmt("Si attiva togliendo %s", Translate("Colore automatico")) : generated);
    for (QWidget* control : std::initializer_list<QWidget*>{FCap, FPlinth})
        SetEnabledBy(control, on.CapPlinth, EnabledWith(kind, Translate("Parete")));
    SetEnabledBy(FOutsideButton, on.OutsideButton, EnabledWith(Translate("Esterno"), Translate("Un colore")));
    SetEnabledBy(FSecondClear, on.ClearSecond, Translate("Si attiva con un secondo campione"));
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    SetTextColor(FEdgeTitle, on.EdgeColumn ? tokens.Colors.Text : tokens.Colors.TextMuted);
    // A caption follows its control.
    for (const auto* rows : {&FLeftRows, &FEdgeRows})
        for (const TRow& row : *rows)
            if (row.Caption && row.Caption != FOutlineAuto) row.Caption->setEnabled(row.Control->isEnabled());
}

// Order matters: the shape combo and enabling follow the new values at once, the running job is
// cancelled, and only then is the debounce restarted (stop and start begins a full 60 ms
// interval).
void TFormFromSample::SchedulePreview()
{
    if (FLoading) return;
    ShowShape();
    UpdateControls();
    // The preview on its way shows settings that are gone: it stops now, not when the next one starts.
    FWorker->Cancel();
    FTimer->stop();
    FTimer->start();
}

void TFormFromSample::RebuildPreview()
{
    // Stopped here too, because this is also called directly and a pending tick would post a
    // second job for the same settings.
    FTimer->stop();
    TSamplePreviewRequest request;
    request.Options = Options();
    // The view index is clamped to the three preview modes before the cast.
    request.Mode = static_cast<TSamplePreviewMode>(std::clamp(FView->currentIndex(), 0, 2));
    // Suggested settings are asked for only until one suggestion has been applied.
    request.Suggest = !FSuggestionApplied;
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    request.CheckerA = tokens.Colors.CheckerA;
    request.CheckerB = tokens.Colors.CheckerB;
    const int32_t mode = static_cast<int32_t>(request.Mode);
    // The job gets copies of the request and renderer and a raw workbench pointer; the destructor
    // joins the worker before the workbench goes.
    TSampleWorkbench* workbench = FWorkbench.get();
    const TSampleMapRenderer render = FServices.RenderMap;
    QPointer<TFormFromSample> self(this);
    // Post returns the job's generation, kept so PreviewPending can tell whether the newest job is
    // already shown.
    FPostedGeneration = FWorker->Post([=](uint64_t AGeneration, const std::function<bool()>& ACancelled) {
        TSamplePreviewResult result = workbench->Preview(request, render, ACancelled);
        // Runs on the worker thread: a cancelled result is dropped there, before anything is
        // queued to the GUI.
        if (result.Cancelled || ACancelled()) return;
        // The queued call runs on the dialog's thread; QPointer is checked there because the
        // dialog may be gone by then.
        QMetaObject::invokeMethod(
            self.data(),
            [self, AGeneration, mode, result = std::move(result)]() mutable {
                if (self) self->PreviewDelivered(AGeneration, mode, std::move(result));
            },
            Qt::QueuedConnection);
    });
}

bool TFormFromSample::PreviewScheduled() const { return FTimer->isActive(); }

uint64_t TFormFromSample::PreviewJobsFinished() const { return FWorker->Finished(); }

// Pending while a rebuild is still scheduled, or while the newest posted generation has not been
// shown.
bool TFormFromSample::PreviewPending() const
{
    return FTimer->isActive() || FShownGeneration != FPostedGeneration;
}

void TFormFromSample::PreviewDelivered(uint64_t AGeneration, int32_t AMode, TSamplePreviewResult AResult)
{
    // Drops a result that is not the worker's latest generation, or one made stale by a rebuild
    // already waiting on the timer.
    if (AGeneration != FWorker->Generation() || FTimer->isActive()) return;
    // The first suggestion is merged with the start snapshot and the user's current values, then
    // loaded. If the user's edits changed the merge, this picture is stale: a rebuild without
    // suggestions follows and this one is not shown.
    if (AResult.Suggested && !FSuggestionApplied) {
        FSuggestionApplied = true;
        const TSampleDialogValues suggested = SampleValuesFromOptions(AResult.Options, FOutlineColor);
        const TSampleDialogValues merged = MergeSampleSuggestion(FStartValues, Values(), suggested);
        LoadValues(merged);
        UpdateControls();
        // The user's own changes moved the settings away from the ones this preview shows.
        if (merged != suggested) {
            RebuildPreview();
            return;
        }
    }
    // An empty picture gives a null image, which PaintPreview and the zoom controls treat as
    // nothing to show.
    FBitmap = AResult.Picture.Width > 0 ? PreviewImage(AResult.Picture) : QImage();
    FInfo->setText(Q(AResult.Info));
    // Zoom and pan reset only when the view mode changes: mode 0 (the test map) opens at 1, the
    // others at the zoom that fits the box.
    if (AMode != FShownView) {
        FShownView = AMode;
        FPan = QPointF();
        FZoom = AMode == 0 || FBitmap.isNull()
                    ? 1
                    : SamplePreviewFitZoom(FBitmap.width(), FBitmap.height(), FBox->width(), FBox->height(),
                                           std::max(1.0, FBox->devicePixelRatioF()));
    }
    ClampPan();
    UpdateZoomLabel();
    FBox->update();
    FShownGeneration = AGeneration;
    ++FPreviewsShown;
    // Create stays disabled until some preview has reached the screen.
    FOk->setEnabled(true);
}

// SampleKindChanged rewrites the options for the new kind; they load under the guard, then one
// preview is scheduled for all of it.
void TFormFromSample::KindChanged()
{
    if (FLoading) return;
    LoadOptions(SampleKindChanged(Options()));
    SchedulePreview();
}

// Applies the chosen shape's preset to the four edge values. FLoading is set by hand so the four
// setValue calls do not each reschedule. That also stops ShowShape from resetting the combo
// between them. SchedulePreview then derives the shape again from the finished values.
void TFormFromSample::ShapeChanged()
{
    if (FLoading) return;
    TSampleDialogValues v = Values();
    ApplySampleEdgeShape(FShape->currentIndex(), v);
    FLoading = true;
    FRoughness->setValue(v.Roughness);
    FRoundness->setValue(v.Roundness);
    FFringe->setValue(v.Fringe);
    FWear->setValue(v.Wear);
    FLoading = false;
    SchedulePreview();
}

void TFormFromSample::SetSecondSample(const std::string& AFileName)
{
    // If LoadSamplePicture throws, the workbench, label and preview stay as they were;
    // ChooseSecond shows the error.
    FWorkbench->SetSecond(LoadSamplePicture(AFileName));
    FSecondLabel->setText(Q(TranslateFmt("Secondo campione: %s", FileNameOnly(AFileName))));
    SchedulePreview();
}

void TFormFromSample::ChooseSecond()
{
    // The file dialog opens in the folder of the first sample; an empty result means it was
    // cancelled.
    const std::string file = ChooseOpenFile(this, Translate("Immagine PNG (*.png)|*.png"),
                                            std::filesystem::path(FFileName).parent_path().string());
    if (file.empty()) return;
    try {
        SetSecondSample(file);
    } catch (const std::exception& error) {
        FInfo->setText(Q(error.what()));
    }
}

void TFormFromSample::ClearSecond()
{
    FWorkbench->ClearSecond();
    FSecondLabel->setText(Q(Translate("Secondo campione: nessuno")));
    SchedulePreview();
}

void TFormFromSample::ChooseColor(bool AOutline)
{
    // With no picker service, or when the picker returns false, the colour is left unchanged.
    if (!FServices.PickColor) return;
    TAlphaColor color = AOutline ? FOutlineColor : FOutsideColor;
    if (!FServices.PickColor(this, Translate(AOutline ? "Colore del contorno" : "Colore esterno"), color)) return;
    // Alpha is forced to full, so a picked colour is always opaque.
    color |= 0xFF000000u;
    (AOutline ? FOutlineColor : FOutsideColor) = color;
    FillSwatch(AOutline ? FOutlineSwatch : FOutsideSwatch, color);
    SchedulePreview();
}

void TFormFromSample::FillSwatch(QLabel* ASwatch, TAlphaColor AColor)
{
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    // Drawn opaque whatever the stored alpha, with a 1 px border in the theme's line colour.
    ASwatch->setStyleSheet(Q("background-color: " + StyleColorText(AColor | 0xFF000000u) +
                             "; border: 1px solid " + StyleColorText(tokens.Colors.Line) + ";"));
}

void TFormFromSample::SetPreviewZoom(int32_t AZoom) { ZoomAt(AZoom, QPointF(FBox->width() / 2.0, FBox->height() / 2.0)); }

// Clamps to 1..kSamplePreviewMaxZoom and does nothing without an image or a change. The new pan
// comes from SamplePreviewPanAfterZoom, given the old pan, the point, the device scale and both
// zooms, and is then clamped.
void TFormFromSample::ZoomAt(int32_t AZoom, QPointF APoint)
{
    const int32_t zoom = std::clamp(AZoom, 1, kSamplePreviewMaxZoom);
    if (zoom == FZoom || FBitmap.isNull()) return;
    // Device pixel ratio, never taken below 1; pan and source rects are counted in image pixels,
    // so logical sizes are multiplied by it.
    const double scale = std::max(1.0, FBox->devicePixelRatioF());
    const TPointF pan = SamplePreviewPanAfterZoom(TPointF{static_cast<float>(FPan.x()), static_cast<float>(FPan.y())},
                                                  TPointF{static_cast<float>(APoint.x()), static_cast<float>(APoint.y())},
                                                  scale, FZoom, zoom);
    FPan = QPointF(pan.X, pan.Y);
    FZoom = zoom;
    ClampPan();
    UpdateZoomLabel();
    FBox->update();
}

// FPan is the image pixel at the visible top-left; ClampSamplePreviewPan bounds it from the image
// size, box size, scale and zoom.
void TFormFromSample::ClampPan()
{
    const double scale = std::max(1.0, FBox->devicePixelRatioF());
    const TPointF pan = ClampSamplePreviewPan(TPointF{static_cast<float>(FPan.x()), static_cast<float>(FPan.y())},
                                              FBitmap.width(), FBitmap.height(), FBox->width(), FBox->height(), scale,
                                              FZoom);
    FPan = QPointF(pan.X, pan.Y);
}

void TFormFromSample::UpdateZoomLabel()
{
    // The zoom factor as a percent, e.g. 3 gives "300%"; %% is a literal percent sign.
    FZoomLabel->setText(Q(fmt::sprintf("%d%%", FZoom * 100)));
    // Both buttons are off without an image, and each stops at its end of the zoom range.
    FZoomOut->setEnabled(!FBitmap.isNull() && FZoom > 1);
    FZoomIn->setEnabled(!FBitmap.isNull() && FZoom < kSamplePreviewMaxZoom);
}

std::string TFormFromSample::InfoText() const { return FInfo->text().toStdString(); }

// The source rect starts at the rounded pan and spans the box in device pixels divided by zoom,
// cut to the image. Its drawn size is the source size times zoom over scale, centred and snapped
// to device pixels. For example, a 400 x 300 box at scale 2 and zoom 3 on a 500 x 500 image draws
// 267 x 200 source pixels at 400.5 x 300.
void TFormFromSample::PaintPreview()
{
    if (FBitmap.isNull()) return;
    const double scale = std::max(1.0, FBox->devicePixelRatioF());
    const int x0 = static_cast<int>(std::lround(FPan.x())), y0 = static_cast<int>(std::lround(FPan.y()));
    const int w = std::min(FBitmap.width() - x0, static_cast<int>(std::ceil(FBox->width() * scale / FZoom)));
    const int h = std::min(FBitmap.height() - y0, static_cast<int>(std::ceil(FBox->height() * scale / FZoom)));
    if (w < 1 || h < 1) return;
    const double targetWidth = w * FZoom / scale, targetHeight = h * FZoom / scale;
    const double left = std::max(0.0, RoundHalfEven((FBox->width() - targetWidth) / 2 * scale) / scale);
    const double top = std::max(0.0, RoundHalfEven((FBox->height() - targetHeight) / 2 * scale) / scale);
    QPainter painter(FBox);
    // Smoothing off keeps zoomed pixels as hard squares.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(left, top, targetWidth, targetHeight), FBitmap, QRectF(x0, y0, w, h));
}

bool TFormFromSample::eventFilter(QObject* AObject, QEvent* AEvent)
{
    // Only the preview box is handled here; all other objects go to the base filter.
    if (AObject != FBox) return QDialog::eventFilter(AObject, AEvent);
    switch (AEvent->type()) {
    case QEvent::Paint:
        PaintPreview();
        return true;
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(AEvent);
        QPointF point = wheel->position();
        // A wheel position outside the box zooms around its centre.
        if (!FBox->rect().contains(point.toPoint())) point = QPointF(FBox->width() / 2.0, FBox->height() / 2.0);
        // Each wheel event moves one zoom step, whatever the size of the delta.
        const int delta = wheel->angleDelta().y();
        if (delta > 0) ZoomAt(FZoom + 1, point);
        else if (delta < 0) ZoomAt(FZoom - 1, point);
        return true;
    }
    case QEvent::MouseButtonPress: {
        // Any mouse button starts a drag, but only while an image is shown.
        if (FBitmap.isNull()) break;
        FDragging = true;
        FDragStart = static_cast<QMouseEvent*>(AEvent)->position();
        FPanStart = FPan;
        return true;
    }
    case QEvent::MouseMove: {
        if (!FDragging) break;
        const double scale = std::max(1.0, FBox->devicePixelRatioF());
        // Mouse travel in logical pixels becomes image pixels through scale over zoom: a 30 px
        // drag right at scale 1 and zoom 3 moves the pan 10 image pixels left.
        FPan = FPanStart - (static_cast<QMouseEvent*>(AEvent)->position() - FDragStart) * scale / FZoom;
        ClampPan();
        FBox->update();
        return true;
    }
    case QEvent::MouseButtonRelease:
        FDragging = false;
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(AObject, AEvent);
}

std::unique_ptr<TSpriteDocument> TFormFromSample::BuildDocument(std::string& AError)
{
    // The preview thread lets go of the analyses at its next step; the build then has them alone.
    FTimer->stop();
    FWorker->Cancel();
    // Build failures are reported through AError.
    return FWorkbench->Build(Options(), AError);
}

} // namespace qm
