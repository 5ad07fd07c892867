/*
 * A dialog that gathers the settings for generating a terrain tileset and shows a live preview of
 * the result. The constructor builds the rows with the dialog builder, stacks two groups of rows
 * in the same place, and then connects every control. The first preview is rendered on the GUI
 * thread. After that, each change restarts a 120 ms single-shot timer, and when it fires a render
 * is posted to the preview worker. The result is queued back to the GUI thread and dropped if a
 * newer setting has arrived since. FLoading silences the change handlers while LoadParams rewrites
 * the controls, and previews with several pictures animate on FAnimTimer.
 */
#include "tilegen/ui/UFormTerrainGen.h"

#include "effects/UEffectDialogRules.h"
#include "effects/ui/UPreviewWorker.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <set>

namespace qm {

namespace {

// The client width is the preview's left edge plus its width plus a 16 px margin: 430 + 504 + 16 =
// 950.
constexpr int kClientWidth = 950;
// The option column ends where the preview begins, because kColumnWidth equals kPreviewLeft.
constexpr int kColumnWidth = 430;
constexpr int kLabelWidth = 170;
constexpr int kPreviewLeft = 430;
constexpr int kPreviewWidth = 504;

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// The preview box: paints whatever the dialog shows.
class TTerrainPreviewBox : public QWidget {
public:
    TTerrainPreviewBox(QWidget* AParent, TFormTerrainGen* AForm) : QWidget(AParent), FForm(AForm)
    {
        setObjectName("TerrainPreview");
    }

protected:
    // The box holds no picture of its own; the form decides what is shown and where it is drawn.
    void paintEvent(QPaintEvent*) override { FForm->PaintPreview(*this); }

private:
    TFormTerrainGen* FForm;
};

// Scales the colour's existing alpha rather than replacing it: an opaque colour at 0.4 ends with
// an alpha near 102 of 255.
QColor WithOpacity(TAlphaColor AColor, double AOpacity)
{
    QColor color = QColor::fromRgba(AColor);
    color.setAlphaF(color.alphaF() * static_cast<float>(AOpacity));
    return color;
}

QString CssColor(const QColor& AColor)
{
    // Formats the four channels as integers for a style sheet rule.
    return QString("rgba(%1, %2, %3, %4)").arg(AColor.red()).arg(AColor.green()).arg(AColor.blue()).arg(AColor.alpha());
}

// Takes a snapshot of only the immediate widget children, in Qt's child order; comparing two
// snapshots shows which rows the builder made in between.
std::vector<QWidget*> DirectChildren(QWidget* AForm)
{
    std::vector<QWidget*> children;
    for (QObject* child : AForm->children())
        if (auto* widget = qobject_cast<QWidget*>(child)) children.push_back(widget);
    return children;
}

// The widgets of AAfter that are not in ABefore: the rows made between the two lists.
std::vector<QWidget*> MadeBetween(const std::vector<QWidget*>& ABefore, const std::vector<QWidget*>& AAfter)
{
    // A set makes each lookup logarithmic, and the result keeps the order of AAfter.
    const std::set<QWidget*> old(ABefore.begin(), ABefore.end());
    std::vector<QWidget*> made;
    for (QWidget* widget : AAfter)
        if (!old.count(widget)) made.push_back(widget);
    return made;
}

// Moves the rows into a panel that covers them, so they show and hide together.
QWidget* GroupRows(QWidget* AForm, const std::vector<QWidget*>& ARows, int ATop, int AHeight, const char* AName)
{
    auto* group = new QWidget(AForm);
    group->setObjectName(AName);
    group->setGeometry(0, ATop, kColumnWidth, AHeight);
    for (QWidget* widget : ARows) {
        const QRect bounds = widget->geometry();
        // Reparenting would shift each widget by the group's top, so its rectangle is translated
        // by -ATop and it stays where it was drawn. A widget is hidden after setParent, which is
        // why show() follows.
        widget->setParent(group);
        widget->setGeometry(bounds.translated(0, -ATop));
        widget->show();
    }
    return group;
}

} // namespace

TFormTerrainGen::TFormTerrainGen(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument,
                                 TTileTemplate ATemplate, const std::string& ATerrainName,
                                 const TTerrainGenParams& AParams, TPickColorProc APickColor)
    : QDialog(AOwner), FTheme(ATheme), FPickColor(std::move(APickColor))
{
    setObjectName("FormTerrainGen");
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    // The preview reads copies of its own, so the worker never touches the document.
    FPalette = std::shared_ptr<const TPalette>(ADocument.Palette().Clone());
    // A document without a tileset leaves FTileset null, and the preview goes without one.
    if (const TTileset* tileset = ADocument.Tileset()) FTileset = std::shared_ptr<const TTileset>(tileset->Clone());
    const TSheetLayout& sheet = ADocument.Sheet();
    // The cell size from the sheet is used only when both sides are positive; otherwise the fields
    // keep their initial values.
    if (sheet.CellWidth > 0 && sheet.CellHeight > 0) {
        FCellWidth = sheet.CellWidth;
        FCellHeight = sheet.CellHeight;
    }
    FChannelBits = ADocument.Palette().ChannelBits();
    // The worker must exist before any change can reach SchedulePreview, which cancels through it.
    FWorker = std::make_unique<TPreviewWorker>();

    TDialogBuilder builder(this, FTheme, Translate("Genera terreno"), kColumnWidth, kLabelWidth);
    FTemplate = builder.AddCombo(Translate("Modello"), {Translate("Blob 47"), Translate("Angoli 16"), Translate("Lati 16")},
                                 TerrainGenTemplateItem(ATemplate));
    FTerrainName = builder.AddEdit(Translate("Nome del terreno"), ATerrainName);
    std::vector<std::string> categories;
    for (int32_t c = 0; c < kTerrainCategoryCount; ++c)
        categories.push_back(Translate(TerrainCategoryName(static_cast<TTerrainCategory>(c))));
    FCategory = builder.AddCombo(Translate("Categoria"), categories, 0);
    // The style list starts empty; LoadParams fills it for the category of the loaded style.
    FStyle = builder.AddCombo(Translate("Tipo"), {}, -1);
    FBase = AddColorRow(builder, Translate("Colore di base"), Translate("Colore di base"));
    FRoughness = builder.AddSpin(Translate("Irregolarità del bordo"), 0, 100, 0);
    FRoundness = builder.AddSpin(Translate("Arrotondamento"), 0, 100, 0);
    FExtent = builder.AddSpin(Translate("Ampiezza del terreno"), 10, 95, 50);
    FSeed = builder.AddSpin(Translate("Seme"), 1, 99999, 1);
    // The seed button is not laid out by the builder; PlaceBesideSpin sets its position once the
    // value column is known.
    FNewSeed = new QPushButton(Q(Translate("Nuovo seme")), this);
    FNewSeed->setAutoDefault(false);

    // The texture rows and the simple rows begin at the same height. The snapshots taken before
    // and after each group let GroupRows collect exactly the widgets of that group.
    const int groupTop = static_cast<int>(builder.Y());
    const std::vector<QWidget*> beforeTexture = DirectChildren(this);
    FContrast = builder.AddSpin(Translate("Contrasto"), 0, 100, 50);
    FDensity = builder.AddSpin(Translate("Dettaglio della trama"), 0, 100, 50);
    FDecorations = builder.AddSpin(Translate("Decorazioni"), 0, 100, 0);
    FWear = builder.AddSpin(Translate("Usura"), 0, 100, 0);
    FCurb = builder.AddSpin(Translate("Cordolo (px, 0 = auto)"), 0, 8, 0);
    FPavingCurb = builder.AddCheck(Translate("Cordolo anche nelle pavimentazioni"), false);
    FLight = builder.AddCombo(Translate("Luce da"),
                              {Translate("Nord"), Translate("Nord-est"), Translate("Est"), Translate("Sud-est"),
                               Translate("Sud"), Translate("Sud-ovest"), Translate("Ovest"), Translate("Nord-ovest")},
                              0);
    FVariants = builder.AddSpin(Translate("Varianti della tile piena"), 0, 8, 0);
    FFrames = builder.AddSpin(Translate("Frame dell'animazione"), 1, 8, 1);
    FFrameDuration = builder.AddSpin(Translate("Durata del frame (ms)"), 50, 2000, 250);
    FFrameDuration->setSingleStep(50);
    const int textureHeight = static_cast<int>(builder.Y()) - groupTop;
    const std::vector<QWidget*> beforeSimple = DirectChildren(this);
    // Rewinds the builder to groupTop, so the simple rows are laid over the texture rows instead
    // of below them.
    builder.Gap(-textureHeight);
    FBorder = builder.AddCheck(Translate("Bordo del terreno"), false);
    FBorderRow = AddColorRow(builder, Translate("Colore del bordo"), Translate("Colore"));
    FBorderWidth = builder.AddSpin(Translate("Spessore del bordo (px)"), 1, 8, 1);
    FNoiseIn = builder.AddCheck(Translate("Rumore nel terreno"), false);
    FNoiseInRow = AddColorRow(builder, Translate("Colore del rumore"), Translate("Colore"));
    FNoiseInFreq = builder.AddSpin(Translate("Frequenza"), 1, 12, 1);
    FNoiseInAmount = builder.AddSpin(Translate("Quantità (%)"), 0, 100, 0);
    FNoiseOut = builder.AddCheck(Translate("Rumore nell'esterno"), false);
    FNoiseOutRow = AddColorRow(builder, Translate("Colore del rumore"), Translate("Colore"));
    FNoiseOutFreq = builder.AddSpin(Translate("Frequenza"), 1, 12, 1);
    FNoiseOutAmount = builder.AddSpin(Translate("Quantità (%)"), 0, 100, 0);
    const int simpleHeight = static_cast<int>(builder.Y()) - groupTop;
    const std::vector<QWidget*> afterGroups = DirectChildren(this);
    // Moves the builder below the taller group. For example, with texture rows of 300 px and
    // simple rows of 280 px, Y stands at groupTop + 280 and the gap of 20 brings it to groupTop +
    // 300. When the simple rows are taller, the gap is 0.
    builder.Gap(std::max(0, textureHeight - simpleHeight));

    // The atmosphere checks are placed by hand on the caption's row. Their x of 186 is kLabelWidth
    // + 16, and each check is 76 px further along; they move to the real value column later.
    const int atmospheresY = static_cast<int>(builder.Y());
    builder.AddLabel(Translate("Varianti d'atmosfera"), true);
    for (const TTerrainAtmosphere atmosphere : {TTerrainAtmosphere::Autumn, TTerrainAtmosphere::Night, TTerrainAtmosphere::Horror}) {
        auto* check = new QCheckBox(Q(Translate(AtmosphereName(atmosphere))), this);
        check->setGeometry(186 + 76 * static_cast<int>(FAtmospheres.size()), atmospheresY, 74, 24);
        FAtmospheres.push_back(check);
    }
    // The atmosphere row is advanced by hand because the checks were not added through the
    // builder.
    builder.Gap(32);
    builder.Gap(4);
    FOutside = builder.AddCombo(Translate("Esterno"), {Translate("Trasparente"), Translate("Pieno, con un secondo terreno")}, 0);
    std::vector<std::string> materials;
    for (int32_t m = 0; m < kTerrainMaterialCount; ++m)
        materials.push_back(Translate(MaterialName(static_cast<TTerrainMaterial>(m))));
    FOutsideMaterial = builder.AddCombo(Translate("Terreno esterno"), materials, 0);
    FOutsideRow = AddColorRow(builder, Translate("Colore esterno"), Translate("Colore esterno"));
    builder.Gap(4);
    FExisting = builder.AddCheck(Translate("Usa solo i colori della palette"), false);

    // The width is fixed before Finish, which lays out the buttons.
    setFixedWidth(kClientWidth);
    builder.Finish("Genera");
    // These check boxes run across the whole column.
    for (QCheckBox* check : {FPavingCurb, FBorder, FNoiseIn, FNoiseOut, FExisting})
        check->setGeometry(16, check->y(), kColumnWidth - 32, 24);

    // Rows the builder does not lay out follow its value column, which a long caption may move.
    const int valueLeft = FSeed->x();
    PlaceBesideSpin(FSeed, FNewSeed, 110, kColumnWidth - 16);
    for (TColorRow* row : {&FBase, &FBorderRow, &FNoiseInRow, &FNoiseOutRow, &FOutsideRow}) PlaceColorRow(*row, valueLeft);
    for (size_t i = 0; i < FAtmospheres.size(); ++i)
        FAtmospheres[i]->move(valueLeft + 76 * static_cast<int>(i), FAtmospheres[i]->y());
    // The atmosphere checks are fitted to their translated texts after being moved to the value
    // column.
    FitRowToTexts({FAtmospheres.begin(), FAtmospheres.end()});
    // The two groups share their rows; one of them shows at a time.
    FTextureGroup = GroupRows(this, MadeBetween(beforeTexture, beforeSimple), groupTop, textureHeight, "TextureGroup");
    FSimpleGroup = GroupRows(this, MadeBetween(beforeSimple, afterGroups), groupTop, simpleHeight, "SimpleGroup");
    // On a screen too low for every row the rows scroll; the preview and the buttons stay in view.
    ScrollDialogColumn(this, kColumnWidth, kColumnWidth - 16, DialogClientHeightLimit(AOwner), "TerrainGenRows");

    // The height is read after Finish and the scrolling set-up. The preview box stops 92 px above
    // the bottom, leaving room for the info text and the buttons.
    const int clientHeight = height();
    auto* caption = new QLabel(Q(Translate("Anteprima")), this);
    // The caption stops 208 px short of the preview's right edge: room for the 200 px view combo
    // and an 8 px gap.
    caption->setGeometry(kPreviewLeft, 16, kPreviewWidth - 208, 24);
    std::vector<std::string> views = {Translate("Mappa di prova"), Translate("Atlante")};
    // The view indexes follow this list: test map, atlas, then one test map for each atmosphere in
    // the same order as the atmosphere checks.
    for (const TTerrainAtmosphere atmosphere : {TTerrainAtmosphere::Autumn, TTerrainAtmosphere::Night, TTerrainAtmosphere::Horror})
        views.push_back(TranslateFmt("Mappa di prova: %s", Translate(AtmosphereName(atmosphere))));
    FView = new QComboBox(this);
    for (const std::string& view : views) FView->addItem(Q(view));
    FView->setCurrentIndex(0);
    FView->setGeometry(kPreviewLeft + kPreviewWidth - 200, 16, 200, 24);
    FBox = new TTerrainPreviewBox(this, this);
    FBox->setGeometry(kPreviewLeft, 48, kPreviewWidth, clientHeight - 92 - 48);
    FInfo = new QLabel(this);
    FInfo->setObjectName("TerrainGenInfo");
    FInfo->setWordWrap(true);
    FInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FInfo->setGeometry(kPreviewLeft, clientHeight - 92 + 4, kPreviewWidth, 40);
    SetTextColor(FInfo, tokens.Colors.TextMuted);

    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    // Each change restarts this single-shot timer, so a burst of edits produces one render 120 ms
    // after the last edit.
    FTimer->setInterval(120);
    connect(FTimer, &QTimer::timeout, this, [this] { RebuildPreview(); });
    // Its interval comes from each preview that has more than one picture.
    FAnimTimer = new QTimer(this);
    connect(FAnimTimer, &QTimer::timeout, this, [this] { AnimationTick(); });

    // The values are loaded before any signal is connected, so loading them schedules nothing.
    LoadParams(AParams);

    const auto schedule = [this] { SchedulePreview(); };
    // Category, style and outside material have their own handlers below, which end in
    // SchedulePreview.
    for (QSpinBox* spin : {FRoughness, FRoundness, FExtent, FSeed, FContrast, FDensity, FDecorations, FWear, FCurb,
                           FVariants, FFrames, FFrameDuration, FBorderWidth, FNoiseInFreq, FNoiseInAmount, FNoiseOutFreq,
                           FNoiseOutAmount})
        connect(spin, &QSpinBox::valueChanged, this, schedule);
    for (QComboBox* combo : {FTemplate, FLight, FOutside, FView})
        connect(combo, &QComboBox::currentIndexChanged, this, schedule);
    for (QCheckBox* check : {FPavingCurb, FExisting, FBorder, FNoiseIn, FNoiseOut})
        connect(check, &QCheckBox::toggled, this, schedule);
    connect(FCategory, &QComboBox::currentIndexChanged, this, [this] { CategoryChanged(); });
    connect(FStyle, &QComboBox::currentIndexChanged, this, [this] { StyleChanged(); });
    connect(FOutsideMaterial, &QComboBox::currentIndexChanged, this, [this] { OutsideMaterialChanged(); });
    for (size_t i = 0; i < FAtmospheres.size(); ++i)
        connect(FAtmospheres[i], &QCheckBox::toggled, this,
                [this, i](bool AChecked) { AtmosphereToggled(static_cast<int32_t>(i), AChecked); });
    connect(FNewSeed, &QPushButton::clicked, this, [this] { NewSeedClick(); });
    for (TColorRow* row : {&FBase, &FBorderRow, &FNoiseInRow, &FNoiseOutRow, &FOutsideRow})
        connect(row->Button, &QPushButton::clicked, this, [this, row] { ColorClick(*row); });

    FLoading = false;
    // UpdateControls runs once here, after loading, to set the enabled state, group visibility and
    // swatches before the dialog is first shown.
    UpdateControls();
    // The dialog opens with its preview: the first one is rendered here, on this thread.
    const TTerrainGenParams params = GetParams();
    ShowPreview(RenderTerrainPreview(PreviewInput()), params);
}

TFormTerrainGen::~TFormTerrainGen()
{
    // The worker joins before the pictures and copies go.
    FWorker.reset();
    // The animation timer stops before the pictures go, so no tick can step into an empty list.
    FAnimTimer->stop();
    FBitmaps.clear();
}

TFormTerrainGen::TColorRow TFormTerrainGen::AddColorRow(TDialogBuilder& ABuilder, const std::string& ACaption,
                                                        const std::string& ATitle)
{
    TColorRow row;
    // The caption comes from the builder, while the swatch and button are placed at the y it
    // reports. The trailing Gap(32) gives the row its height.
    row.Caption = ABuilder.AddLabel(ACaption, true);
    const int y = static_cast<int>(ABuilder.Y());
    row.Swatch = new QFrame(this);
    row.Swatch->setObjectName("Swatch");
    // Clicks pass through the swatch to whatever lies under it.
    row.Swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
    row.Swatch->setGeometry(kLabelWidth + 16, y + 2, 40, 20);
    row.Button = new QPushButton(Q(Translate("Scegli…")), this);
    row.Button->setAutoDefault(false);
    row.Button->setGeometry(kLabelWidth + 16 + 48, y, 110, 24);
    row.Title = ATitle;
    ABuilder.Gap(32);
    return row;
}

void TFormTerrainGen::PlaceColorRow(TColorRow& ARow, int AValueLeft)
{
    // The caption only grows, reaching 16 px short of the value column; it never shrinks below its
    // built width.
    ARow.Caption->resize(std::max(ARow.Caption->width(), AValueLeft - 16), ARow.Caption->height());
    ARow.Swatch->move(AValueLeft, ARow.Swatch->y());
    ARow.Button->move(AValueLeft + 48, ARow.Button->y());
}

void TFormTerrainGen::FillSwatch(TColorRow& ARow, bool AOn)
{
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    // The swatch is always drawn opaque whatever alpha is stored, and a disabled row shows at 40%
    // opacity.
    const QColor fill = WithOpacity(ARow.Color | 0xFF000000u, AOn ? 1.0 : 0.4);
    const QColor line = WithOpacity(tokens.Colors.Line, AOn ? 1.0 : 0.4);
    ARow.Swatch->setStyleSheet(
        QString("QFrame#Swatch { background-color: %1; border: 1px solid %2; }").arg(CssColor(fill), CssColor(line)));
    // The opacity is also stored as a dynamic property alongside the style sheet.
    ARow.Swatch->setProperty("qmOpacity", AOn ? 1.0 : 0.4);
}

void TFormTerrainGen::FillStyles(int32_t ACategory, TTerrainStyle ASelected)
{
    // Refilling the list would fire StyleChanged for every intermediate index, so the combo's
    // signals are blocked.
    const QSignalBlocker block(FStyle);
    FStyles = TerrainStylesOfCategory(static_cast<TTerrainCategory>(ACategory));
    FStyle->clear();
    int selected = 0;
    for (size_t i = 0; i < FStyles.size(); ++i) {
        FStyle->addItem(Q(Translate(TerrainStyleName(FStyles[i]))));
        // When ASelected is not a style of this category, the first style stays selected. An empty
        // list leaves no selection at all.
        if (FStyles[i] == ASelected) selected = static_cast<int>(i);
    }
    FStyle->setCurrentIndex(FStyles.empty() ? -1 : selected);
}

void TFormTerrainGen::LoadParams(const TTerrainGenParams& AParams)
{
    // The previous flag is restored at the end, not cleared. LoadParams is called from
    // StyleChanged, and clearing the flag there would let nested handlers run early.
    const bool wasLoading = FLoading;
    FLoading = true;
    // Every setValue and setChecked below fires the connected signals, but SchedulePreview returns
    // at once while FLoading is set.
    const TTerrainGenControls c = TerrainGenControlsFromParams(AParams);
    {
        const QSignalBlocker block(FCategory);
        // The category is set with signals blocked, because CategoryChanged would otherwise
        // replace the loaded style with its own choice.
        FCategory->setCurrentIndex(static_cast<int>(TerrainStyleCategory(c.Style)));
    }
    FillStyles(FCategory->currentIndex(), c.Style);
    // The colour rows only store their values here; the swatches are repainted by FillSwatch in
    // UpdateControls or ColorClick.
    FBase.Color = c.BaseColor;
    FOutsideRow.Color = c.OutsideColor;
    FRoughness->setValue(c.Roughness);
    FRoundness->setValue(c.Roundness);
    FExtent->setValue(c.Extent);
    FSeed->setValue(c.Seed);
    FContrast->setValue(c.Contrast);
    FDensity->setValue(c.Density);
    FDecorations->setValue(c.Decorations);
    FWear->setValue(c.Wear);
    FCurb->setValue(c.CurbWidth);
    FPavingCurb->setChecked(c.PavingCurb);
    FLight->setCurrentIndex(c.Light);
    FVariants->setValue(c.Variants);
    FFrames->setValue(c.Frames);
    FFrameDuration->setValue(c.FrameDuration);
    FBorder->setChecked(c.Border);
    FBorderRow.Color = c.BorderColor;
    FBorderWidth->setValue(c.BorderWidth);
    FNoiseIn->setChecked(c.InsideNoise.Enabled);
    FNoiseInRow.Color = c.InsideNoise.Color;
    FNoiseInFreq->setValue(c.InsideNoise.Frequency);
    FNoiseInAmount->setValue(c.InsideNoise.Amount);
    FNoiseOut->setChecked(c.OutsideNoise.Enabled);
    FNoiseOutRow.Color = c.OutsideNoise.Color;
    FNoiseOutFreq->setValue(c.OutsideNoise.Frequency);
    FNoiseOutAmount->setValue(c.OutsideNoise.Amount);
    for (size_t i = 0; i < FAtmospheres.size(); ++i)
        FAtmospheres[i]->setChecked(c.Atmospheres.Contains(static_cast<TTerrainAtmosphere>(i)));
    FOutside->setCurrentIndex(c.Outside);
    FOutsideMaterial->setCurrentIndex(c.OutsideMaterial);
    FExisting->setChecked(c.UseExistingColors);
    FLoading = wasLoading;
}

TTerrainGenControls TFormTerrainGen::ReadControls() const
{
    TTerrainGenControls c;
    c.Style = SelectedStyle();
    c.BaseColor = FBase.Color;
    c.Roughness = FRoughness->value();
    c.Roundness = FRoundness->value();
    c.Extent = FExtent->value();
    c.Seed = FSeed->value();
    c.Contrast = FContrast->value();
    c.Density = FDensity->value();
    c.Decorations = FDecorations->value();
    c.Wear = FWear->value();
    c.CurbWidth = FCurb->value();
    c.PavingCurb = FPavingCurb->isChecked();
    // The max(0, ...) turns a combo with no selection (index -1) into its first item; the same
    // applies to the outside combos below.
    c.Light = std::max(0, FLight->currentIndex());
    c.Variants = FVariants->value();
    c.Frames = FFrames->value();
    c.FrameDuration = FFrameDuration->value();
    c.Border = FBorder->isChecked();
    c.BorderColor = FBorderRow.Color;
    c.BorderWidth = FBorderWidth->value();
    c.InsideNoise = {FNoiseIn->isChecked(), FNoiseInRow.Color, FNoiseInFreq->value(), FNoiseInAmount->value()};
    c.OutsideNoise = {FNoiseOut->isChecked(), FNoiseOutRow.Color, FNoiseOutFreq->value(), FNoiseOutAmount->value()};
    for (size_t i = 0; i < FAtmospheres.size(); ++i)
        if (FAtmospheres[i]->isChecked()) c.Atmospheres.Include(static_cast<TTerrainAtmosphere>(i));
    c.Outside = std::max(0, FOutside->currentIndex());
    c.OutsideMaterial = std::max(0, FOutsideMaterial->currentIndex());
    c.OutsideColor = FOutsideRow.Color;
    c.UseExistingColors = FExisting->isChecked();
    return c;
}

TTerrainGenParams TFormTerrainGen::GetParams() const
{
    // The parameters are always derived from what the controls show, so they are only as exact as
    // the controls' ranges allow.
    return TerrainGenParamsFromControls(ReadControls());
}

TTileTemplate TFormTerrainGen::GetTemplate() const
{
    return TerrainGenTemplateOfItem(FTemplate->currentIndex());
}

std::string TFormTerrainGen::GetTerrainName() const
{
    // The name is derived from both the text and the selected style.
    return TerrainGenName(FTerrainName->text().toStdString(), SelectedStyle());
}

TTerrainStyle TFormTerrainGen::SelectedStyle() const
{
    return TerrainGenSelectedStyle(FStyles, FStyle->currentIndex());
}

void TFormTerrainGen::UpdateControls()
{
    // Which rows are enabled is computed from the controls alone, and the strings below are the
    // hints shown when a row is off.
    const TTerrainGenEnabled on = TerrainGenEnabled(ReadControls());
    // What turns each row on, as the dialog reads it; the curb and animation rows follow the
    // chosen material and style.
    const std::string filled = EnabledWith(Translate("Esterno"), Translate("Pieno, con un secondo terreno"));
    const auto ticking = [](const char* ACaption) { return TranslateFmt("Si attiva spuntando %s", Translate(ACaption)); };
    const std::string border = ticking("Bordo del terreno"), noiseIn = ticking("Rumore nel terreno");
    // When the outside-noise check can be used, its rows wait on that check; otherwise they wait
    // on a filled outside, like the check itself.
    const std::string noiseOut = on.NoiseOut ? ticking("Rumore nell'esterno") : filled;
    FCurb->setEnabled(on.Curb);
    FPavingCurb->setEnabled(on.PavingCurb);
    // Colour buttons also need a colour picker; without FPickColor they stay disabled even when
    // their row is on.
    SetEnabledBy(FOutsideRow.Button, on.OutsideColor && FPickColor, filled);
    FillSwatch(FOutsideRow, on.OutsideColor);
    SetEnabledBy(FOutsideMaterial, on.OutsideMaterial, on.OutsideColor ? std::string() : filled);
    FTextureGroup->setVisible(on.TextureGroup);
    FSimpleGroup->setVisible(on.SimpleGroup);
    SetEnabledBy(FBorderRow.Button, on.BorderRow && FPickColor, border);
    SetEnabledBy(FBorderWidth, on.BorderRow, border);
    FillSwatch(FBorderRow, on.BorderRow);
    SetEnabledBy(FNoiseInRow.Button, on.NoiseInRow && FPickColor, noiseIn);
    SetEnabledBy(FNoiseInFreq, on.NoiseInRow, noiseIn);
    SetEnabledBy(FNoiseInAmount, on.NoiseInRow, noiseIn);
    FillSwatch(FNoiseInRow, on.NoiseInRow);
    SetEnabledBy(FNoiseOut, on.NoiseOut, filled);
    SetEnabledBy(FNoiseOutRow.Button, on.NoiseOutRow && FPickColor, noiseOut);
    SetEnabledBy(FNoiseOutFreq, on.NoiseOutRow, noiseOut);
    SetEnabledBy(FNoiseOutAmount, on.NoiseOutRow, noiseOut);
    FillSwatch(FNoiseOutRow, on.NoiseOutRow);
    FFrames->setEnabled(on.Frames);
    FFrameDuration->setEnabled(on.FrameDuration);
    FBase.Button->setEnabled(static_cast<bool>(FPickColor));
    FillSwatch(FBase, true);
}

void TFormTerrainGen::SchedulePreview()
{
    // While values are loading, neither the enabled state nor the preview changes.
    if (FLoading) return;
    UpdateControls();
    // The render in progress describes old values: it stops now, the new one starts after the pause.
    FWorker->Cancel();
    // FPending stays true from this point until ShowPreview delivers a result.
    FPending = true;
    FTimer->stop();
    // Stopping and then starting the timer pushes the render back to 120 ms after the latest
    // change.
    FTimer->start();
}

void TFormTerrainGen::CategoryChanged()
{
    if (FLoading) return;
    {
        const bool wasLoading = FLoading;
        FLoading = true;
        // The loading flag is raised around the refill so the unblocked setCurrentIndex below does
        // not run StyleChanged twice. The category ends on its first style, or on none when it has
        // no styles.
        FillStyles(FCategory->currentIndex(), TTerrainStyle::GrassOnDirt);
        FStyle->setCurrentIndex(FStyles.empty() ? -1 : 0);
        FLoading = wasLoading;
    }
    // The style change is handled once, explicitly, after the flag is back to its previous value.
    StyleChanged();
}

void TFormTerrainGen::StyleChanged()
{
    if (FLoading) return;
    const TTerrainGenParams current = GetParams();
    // The new style rewrites every control through LoadParams, starting from the current
    // parameters.
    LoadParams(TerrainGenStyleChange(current, SelectedStyle()));
    SchedulePreview();
}

void TFormTerrainGen::OutsideMaterialChanged()
{
    if (FLoading) return;
    // Choosing an outside material replaces any colour picked before with the material's own
    // colour.
    FOutsideRow.Color = MaterialColor(static_cast<TTerrainMaterial>(std::max(0, FOutsideMaterial->currentIndex())));
    SchedulePreview();
}

void TFormTerrainGen::AtmosphereToggled(int32_t AIndex, bool AChecked)
{
    if (FLoading) return;
    const int32_t view =
        TerrainGenViewAfterAtmosphere(FView->currentIndex(), static_cast<TTerrainAtmosphere>(AIndex), AChecked);
    {
        // The view's own change would schedule a second time.
        const QSignalBlocker block(FView);
        FView->setCurrentIndex(view);
    }
    SchedulePreview();
}

void TFormTerrainGen::NewSeedClick()
{
    // The draw is in 0..99998, and TerrainGenSeedOfDraw turns it into a seed. setValue schedules a
    // preview through valueChanged only when the value actually changes.
    FSeed->setValue(TerrainGenSeedOfDraw(QRandomGenerator::global()->bounded(99999u)));
}

void TFormTerrainGen::ColorClick(TColorRow& ARow)
{
    if (!FPickColor) return;
    TAlphaColor color = ARow.Color;
    // A cancelled pick leaves the row untouched. A picked colour is forced opaque.
    if (!FPickColor(this, ARow.Title, color, FChannelBits)) return;
    ARow.Color = color | 0xFF000000u;
    FillSwatch(ARow, true);
    SchedulePreview();
}

TTerrainPreviewInput TFormTerrainGen::PreviewInput() const
{
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    // The input is a complete snapshot for the worker. Tileset and palette are shared pointers to
    // const copies, and the theme colours are read now.
    TTerrainPreviewInput input;
    input.Params = GetParams();
    input.Template = GetTemplate();
    input.TerrainName = GetTerrainName();
    input.Tileset = FTileset;
    input.Palette = FPalette;
    input.CellWidth = FCellWidth;
    input.CellHeight = FCellHeight;
    input.View = std::max(0, FView->currentIndex());
    input.CheckerA = tokens.Colors.CheckerA;
    input.CheckerB = tokens.Colors.CheckerB;
    input.Surround = tokens.Colors.CanvasSurround;
    return input;
}

void TFormTerrainGen::RebuildPreview()
{
    FTimer->stop();
    FPending = true;
    const TTerrainPreviewInput input = PreviewInput();
    // QPointer lets the queued delivery see that the dialog has gone instead of using a destroyed
    // object.
    QPointer<TFormTerrainGen> self(this);
    // FPosted counts the jobs handed to the worker.
    ++FPosted;
    FWorker->Post([self, input](uint64_t AGeneration, const std::function<bool()>& ACancelled) {
        TTerrainPreview preview = RenderTerrainPreview(input, ACancelled);
        // A job that was cancelled during or after rendering sends nothing back.
        if (preview.Cancelled || ACancelled()) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, AGeneration, params = input.Params, preview = std::move(preview)]() mutable {
                // A newer setting was made after this render started: its result is not shown.
                if (!self || AGeneration != self->FWorker->Generation() || self->FTimer->isActive()) return;
                self->ShowPreview(std::move(preview), params);
            },
            Qt::QueuedConnection);
    });
}

// Each call replaces all the shown pictures and restarts the animation at frame 0.
void TFormTerrainGen::ShowPreview(TTerrainPreview APreview, const TTerrainGenParams& AParams)
{
    FAnimTimer->stop();
    FBitmaps.clear();
    for (const TRgbaImage& picture : APreview.Pictures) FBitmaps.push_back(PreviewImage(picture));
    FAnimFrame = 0;
    FInfo->setText(Q(APreview.Info));
    LayoutInfo();
    // FShownParams records the parameters of the preview on screen, which may lag behind the
    // controls.
    FShownParams = AParams;
    FPending = false;
    ++FDeliveries;
    // The animation runs only when the preview holds more than one picture, at the interval the
    // preview carries.
    if (FBitmaps.size() > 1) {
        FAnimTimer->setInterval(APreview.Interval);
        FAnimTimer->start();
    }
    FBox->update();
}

void TFormTerrainGen::LayoutInfo()
{
    // The text keeps at least its 40 pixels under the preview; a longer one (a translation, a
    // larger font) takes its room from the preview's bottom instead of being cut.
    const int bottom = height() - 92 + 4 + 40;
    const int textHeight = std::max(40, FInfo->heightForWidth(kPreviewWidth));
    FInfo->setGeometry(kPreviewLeft, bottom - textHeight, kPreviewWidth, textHeight);
    FBox->setGeometry(kPreviewLeft, 48, kPreviewWidth, std::max(40, FInfo->y() - 4 - 48));
}

void TFormTerrainGen::AnimationTick()
{
    if (FBitmaps.size() < 2) return;
    // Frames wrap around: with three pictures the frame index runs 0, 1, 2, 0.
    FAnimFrame = (FAnimFrame + 1) % static_cast<int32_t>(FBitmaps.size());
    FBox->update();
}

const QImage* TFormTerrainGen::ShownPicture() const
{
    // There is no picture before the first delivery or after the pictures are cleared.
    if (FAnimFrame < 0 || FAnimFrame >= static_cast<int32_t>(FBitmaps.size())) return nullptr;
    return &FBitmaps[static_cast<size_t>(FAnimFrame)];
}

// PreviewJobsEnded, Animating, AnimationInterval and InfoText expose the worker's count, the
// animation state and the info text.
uint64_t TFormTerrainGen::PreviewJobsEnded() const
{
    return FWorker->Finished();
}

bool TFormTerrainGen::Animating() const
{
    return FAnimTimer->isActive();
}

int TFormTerrainGen::AnimationInterval() const
{
    return FAnimTimer->interval();
}

std::string TFormTerrainGen::InfoText() const
{
    return FInfo->text().toStdString();
}

void TFormTerrainGen::PaintPreview(QWidget& ABox)
{
    const QImage* picture = ShownPicture();
    if (!picture) return;
    // The rectangle is computed from the box size, the picture size and the device pixel ratio.
    const TPreviewRect rect =
        PreviewDrawRect(ABox.width(), ABox.height(), picture->width(), picture->height(), ABox.devicePixelRatioF());
    QPainter painter(&ABox);
    // Smoothing is off so pixel art stays sharp at any scale.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(rect.Left, rect.Top, rect.Width, rect.Height), *picture);
}

} // namespace qm
