/*
 * Shows a dialog that edits a clone of the grid settings: a list of rectangular grids on the left,
 * the selected grid's fields on the right, and the snapping options below. Each control's change
 * signal writes straight into the clone through GridChanged or SnapChanged. ShowSelected,
 * RefreshList and RefreshSnapGrids push the clone's values back into the controls. FLoading is
 * raised around every such programmatic update so that the signals it fires do not write
 * half-loaded values back into the clone.
 */
#include "shell/ui/UFormGrids.h"

#include "model/ULocalization.h"
#include "shell/UGridChoices.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UThemeRemap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace qm {

namespace {

constexpr int ClientWidth = 560;
constexpr int ClientHeight = 460;
constexpr int RightLabelX = 262;
constexpr int RightValueX = 356;
// The right column's value controls end 16 pixels from the client's right edge: 560 - 16 - 356 =
// 188 pixels wide.
constexpr int RightValueWidth = ClientWidth - 16 - RightValueX;

// Draws a 12 × 12 icon filled with the colour at full alpha, outlined on its outermost pixels (0
// to 11) in the theme's line colour.
QIcon ColorSwatch(TAlphaColor AColor, const TThemeColors& AColors)
{
    QPixmap swatch(12, 12);
    swatch.fill(ToQColor(0xFF000000u | AColor));
    QPainter painter(&swatch);
    painter.setPen(ToQColor(AColors.Line));
    painter.drawRect(0, 0, 11, 11);
    return QIcon(swatch);
}

} // namespace

TFormGrids::TFormGrids(QWidget* AOwner, const IThemePtr& ATheme, const TGridSettings& ASettings)
    : QDialog(AOwner), FWork(ASettings.Clone()), FColors(DialogTokens(ATheme.get()).Colors)
{
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    const TThemeColors& colors = tokens.Colors;
    ApplyDialogLook(this, tokens, Translate("Griglie e snap"), ClientWidth);
    SetDialogClientSize(this, ClientWidth, ClientHeight);
    // Places a caption at a fixed rectangle; muted captions take the theme's muted text colour.
    const auto label = [&](const std::string& AText, const QRect& ABounds, bool AMuted) {
        auto* caption = new QLabel(QString::fromStdString(AText), this);
        caption->setGeometry(ABounds);
        if (AMuted) SetTextColor(caption, colors.TextMuted);
        return caption;
    };

    // Left column: the grids and how to add one.
    label(Translate("Griglie rettangolari"), QRect(16, 12, 230, 24), false)
        ->setFont(ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizeBody, QFont::DemiBold));
    FList = new QListWidget(this);
    FList->setGeometry(16, 40, 230, 230);
    FPreset = new QComboBox(this);
    FPreset->setObjectName("Preset");
    FPreset->setGeometry(16, 278, 230, 24);
    for (int32_t size : GridPresetSizes())
        FPreset->addItem(QString::fromStdString(
TranslateFmt("Aggiungi %d × %d", size, size)));
    // Index 1 is the second preset size; which size that is depends on GridPresetSizes.
    FPreset->setCurrentIndex(1);
    FAdd = new QPushButton(QString::fromStdString(Translate("Aggiungi")), this);
    FAdd->setGeometry(16, 310, 111, 28);
    FRemove = new QPushButton(QString::fromStdString(Translate("Rimuovi")), this);
    FRemove->setGeometry(135, 310, 111, 28);
    // With autoDefault off, these buttons do not become the default button when they take focus.
    for (QPushButton* button : {FAdd, FRemove}) button->setAutoDefault(false);

    // Right column: the selected grid, rows 32 pixels apart.
    int y = 40;
    label(Translate("Nome"), QRect(RightLabelX, y, 90, 24), true);
    FName = new QLineEdit(this);
    FName->setGeometry(RightValueX, y, RightValueWidth, 24);
    y += 32;
    FVisible = new QCheckBox(QString::fromStdString(Translate("Visibile")), this);
    FVisible->setGeometry(RightValueX, y, RightValueWidth, 24);
    y += 32;
    // Two spin boxes share the value width with an 8-pixel gap between them: (188 - 8) / 2 = 90
    // pixels each.
    const int half = (RightValueWidth - 8) / 2;
    // Captures y by reference and moves it down 32 pixels per row, like the single rows around it.
    const auto pair = [&](const std::string& ACaption, int AMin, int AMax, QSpinBox*& AFirst, QSpinBox*& ASecond) {
        label(ACaption, QRect(RightLabelX, y, 90, 24), true);
        AFirst = new QSpinBox(this);
        AFirst->setGeometry(RightValueX, y, half, 24);
        ASecond = new QSpinBox(this);
        ASecond->setGeometry(RightValueX + half + 8, y, half, 24);
        // Cell sizes range from 1 to 4096, offsets from -4096 to 4096.
        for (QSpinBox* spin : {AFirst, ASecond}) spin->setRange(AMin, AMax);
        y += 32;
    };
    pair(Translate("Cella"), 1, 4096, FCellW, FCellH);
    pair(Translate("Offset"), -4096, 4096, FOffX, FOffY);
    label(Translate("Colore"), QRect(RightLabelX, y, 90, 24), true);
    FColor = new QComboBox(this);
    // The colour combo leaves 84 pixels at the row's right for the "%" caption and the 62-pixel
    // opacity box.
    FColor->setGeometry(RightValueX, y, RightValueWidth - 84, 24);
    for (const TGridColorChoice& choice : GridColorChoices())
        FColor->addItem(ColorSwatch(choice.Color, colors), QString::fromStdString(Translate(choice.Name)));
    label("%", QRect(ClientWidth - 16 - 62 - 18, y, 14, 24), true)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FOpacity = new QSpinBox(this);
    FOpacity->setGeometry(ClientWidth - 16 - 62, y, 62, 24);
    // Opacity runs from 5 to 100 percent.
    FOpacity->setRange(5, 100);
    y += 32;
    label(Translate("Stile"), QRect(RightLabelX, y, 90, 24), true);
    FStyle = new QComboBox(this);
    FStyle->setGeometry(RightValueX, y, RightValueWidth, 24);
    for (const char* style : {TrNoop("Linea continua"), TrNoop("Tratteggio"), TrNoop("Punti agli incroci")})
        FStyle->addItem(QString::fromStdString(Translate(style)));

    // A caption of the right column longer than its 90 pixels widens the dialog, and the values
    // move right by as much.
    int captionWidth = 90;
    // Only direct-child labels whose x is exactly RightLabelX count as right-column captions;
    // polishing first makes sizeHint reflect the applied style and font.
    for (QLabel* caption : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (caption->x() == RightLabelX) {
            caption->ensurePolished();
            captionWidth = std::max(captionWidth, caption->sizeHint().width());
        }
    // Example: a caption needing 110 pixels gives extra 20, so the right captions become 110 wide,
    // every child at or beyond x 356 moves 20 to the right, and the client becomes 580 wide. This
    // runs before the snap row is created, so that row is not shifted.
    if (const int extra = captionWidth - 90; extra > 0) {
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->x() == RightLabelX && qobject_cast<QLabel*>(child)) child->resize(captionWidth, child->height());
            else if (child->x() >= RightValueX) child->move(child->x() + extra, child->y());
        }
        SetDialogClientSize(this, ClientWidth + extra, ClientHeight);
    }
    // Read after the possible resize, so the snap row and the hint below stretch to the widened
    // dialog.
    const int clientWidth = width();

    // Snapping across the dialog.
    QLabel* snap = label(Translate("Snap"), QRect(16, 360, 56, 24), true);
    FSnap = new QCheckBox(QString::fromStdString(Translate("Attivo")), this);
    FSnap->setGeometry(76, 360, 84, 24);
    FSnapMode = new QComboBox(this);
    FSnapMode->setGeometry(164, 360, 184, 24);
    for (const char* mode : {TrNoop("Al pixel"), TrNoop("Al centro della cella"), TrNoop("Ai vertici")})
        FSnapMode->addItem(QString::fromStdString(Translate(mode)));
    FSnapGrid = new QComboBox(this);
    FSnapGrid->setGeometry(356, 360, clientWidth - 16 - 356, 24);
    FitRowToTexts({snap, FSnap, FSnapMode, FSnapGrid});
    label(Translate("Tieni premuto S per sospendere lo snap; Ctrl+Maiusc+G lo accende e spegne."),
          QRect(16, 390, clientWidth - 32, 24), true);
    AddOkCancelButtons(this, Translate("OK"), Translate("Annulla"));

    FLoading = true;
    FSnap->setChecked(FWork->SnapEnabled);
    FSnapMode->setCurrentIndex(static_cast<int>(FWork->SnapMode));
    FLoading = false;

    connect(FList, &QListWidget::currentRowChanged, this, [this] {
        if (!FLoading) ShowSelected();
    });
    connect(FName, &QLineEdit::textEdited, this, [this] { GridChanged(); });
    connect(FVisible, &QCheckBox::toggled, this, [this] { GridChanged(); });
    for (QSpinBox* spin : {FCellW, FCellH, FOffX, FOffY, FOpacity})
        connect(spin, &QSpinBox::valueChanged, this, [this] { GridChanged(); });
    for (QComboBox* combo : {FColor, FStyle})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { GridChanged(); });
    connect(FSnap, &QCheckBox::toggled, this, [this] { SnapChanged(); });
    for (QComboBox* combo : {FSnapMode, FSnapGrid})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { SnapChanged(); });
    connect(FAdd, &QPushButton::clicked, this, [this] { AddGrid(); });
    connect(FRemove, &QPushButton::clicked, this, [this] { RemoveGrid(); });

    // RefreshList also fills the snap-grid combo with the stored snap grid selected. Row 0 is then
    // selected silently, and ShowSelected runs once explicitly, which also disables the fields
    // when there is no grid.
    RefreshList();
    if (FWork->Count() > 0) {
        FLoading = true;
        FList->setCurrentRow(0);
        FLoading = false;
    }
    ShowSelected();
}

// Returns the list's current row only when it indexes an existing grid, otherwise -1.
int TFormGrids::Selected() const
{
    const int row = FList->currentRow();
    return row >= 0 && row < FWork->Count() ? row : -1;
}

void TFormGrids::RefreshList()
{
    // The old row is kept so the selection stays in place after the rebuild, clamped to the new
    // count: with row 4 and three grids left, row 2 is selected; with no grids, none.
    const int old = FList->currentRow();
    FLoading = true;
    FList->clear();
    for (int32_t i = 0; i < FWork->Count(); ++i) FList->addItem(QString::fromStdString(FWork->GetGrid(i).Name));
    FList->setCurrentRow(FWork->Count() > 0 ? std::min(std::max(old, 0), FWork->Count() - 1) : -1);
    FLoading = false;
    // Grid names and the count also appear in the snap combo, so it is rebuilt every time the list
    // is.
    RefreshSnapGrids();
}

void TFormGrids::RefreshSnapGrids()
{
    // The previous FLoading value is saved and restored rather than cleared, because GridChanged
    // calls this while already loading and clears the flag itself.
    const bool loading = FLoading;
    FLoading = true;
    FSnapGrid->clear();
    for (int32_t i = 0; i < FWork->Count(); ++i)
        FSnapGrid->addItem(QString::fromStdString(Translate("Griglia ") + FWork->GetGrid(i).Name));
    // The isometric grid is always the last entry; a stored SnapGrid of -1 or out of range selects
    // it, so with two grids a SnapGrid of -1 selects index 2.
    FSnapGrid->addItem(QString::fromStdString(Translate("Griglia isometrica")));
    const int32_t snap = FWork->SnapGrid;
    FSnapGrid->setCurrentIndex(snap >= 0 && snap < FWork->Count() ? snap : FSnapGrid->count() - 1);
    FLoading = loading;
}

// Enables the grid fields and Remove only with a valid selection, then copies that grid into the
// controls under FLoading, so none of their change signals writes back.
void TFormGrids::ShowSelected()
{
    const int index = Selected();
    for (QWidget* control : std::initializer_list<QWidget*>{FName, FVisible, FCellW, FCellH, FOffX, FOffY, FColor,
                                                            FOpacity, FStyle, FRemove})
        control->setEnabled(index >= 0);
    if (index < 0) return;
    const TGridDef grid = FWork->GetGrid(index);
    FLoading = true;
    FName->setText(QString::fromStdString(grid.Name));
    FVisible->setChecked(grid.Visible);
    FCellW->setValue(grid.CellWidth);
    FCellH->setValue(grid.CellHeight);
    FOffX->setValue(grid.OffsetX);
    FOffY->setValue(grid.OffsetY);
    // A colour outside the table is shown as the grid's own, a last entry that keeps it until
    // the user picks one of the table.
    const int tableSize = static_cast<int>(GridColorChoices().size());
    while (FColor->count() > tableSize) FColor->removeItem(FColor->count() - 1);
    const int color = GridColorIndex(grid.Color);
    if (color < 0) {
        FColor->addItem(ColorSwatch(grid.Color & 0xFFFFFFu, FColors),
                        QString::fromStdString(Translate("Proprio")));
        FColor->setCurrentIndex(tableSize);
    } else {
        FColor->setCurrentIndex(color);
    }
    // The opacity comes from the colour's top byte, its alpha, converted to percent.
    FOpacity->setValue(AlphaToPercent(static_cast<uint8_t>(grid.Color >> 24)));
    FStyle->setCurrentIndex(static_cast<int>(grid.Style));
    FLoading = false;
}

// Rebuilds the selected grid from every field at once, whichever control fired, and stores it in
// the clone; nothing happens while loading or with no selection.
void TFormGrids::GridChanged()
{
    const int index = Selected();
    if (FLoading || index < 0) return;
    const TGridDef old = FWork->GetGrid(index);
    TGridDef grid = old;
    grid.Name = FName->text().toStdString();
    grid.Visible = FVisible->isChecked();
    // Cell sizes are held to at least 1.
    grid.CellWidth = std::max(1, FCellW->value());
    grid.CellHeight = std::max(1, FCellH->value());
    grid.OffsetX = FOffX->value();
    grid.OffsetY = FOffY->value();
    const auto& choices = GridColorChoices();
    const int color = FColor->currentIndex();
    // The RGB comes from the chosen table entry; the index past the table, the "Proprio" entry,
    // keeps the grid's old colour; no selection in the combo gives the first table colour. The
    // opacity spin box then supplies the alpha.
    const TAlphaColor rgb = color >= 0 && color < static_cast<int>(choices.size()) ? choices[color].Color
                            : color < 0                                            ? choices[0].Color
                                                                                   : old.Color;
    grid.Color = WithOpacityPercent(rgb, FOpacity->value());
    grid.Style = static_cast<TGridStyle>(std::max(0, FStyle->currentIndex()));
    FWork->SetGrid(index, grid);
    // Only a rename touches the list item and the snap combo, and both are updated under FLoading
    // so the combo's rebuild does not reach SnapChanged.
    if (grid.Name != old.Name) {
        FLoading = true;
        FList->item(index)->setText(QString::fromStdString(grid.Name));
        RefreshSnapGrids();
        FLoading = false;
    }
}

// Writes all three snap controls into the clone together, whichever of them changed.
void TFormGrids::SnapChanged()
{
    if (FLoading) return;
    FWork->SnapEnabled = FSnap->isChecked();
    FWork->SnapMode = static_cast<TSnapMode>(std::max(0, FSnapMode->currentIndex()));
    const int grid = FSnapGrid->currentIndex();
    // No selection and the last entry, the isometric grid, are both stored as -1; any other index
    // is that rectangular grid's index.
    FWork->SnapGrid = grid < 0 || grid == FSnapGrid->count() - 1 ? -1 : grid;
}

void TFormGrids::AddGrid()
{
    const auto& sizes = GridPresetSizes();
    const int preset = FPreset->currentIndex();
    // A preset index outside the list falls back to an 8 × 8 grid.
    const int32_t size = preset >= 0 && preset < static_cast<int>(sizes.size()) ? sizes[preset] : 8;
    // Add returns the new grid's index; it is selected silently after the rebuild, and
    // ShowSelected then loads it.
    const int32_t index = FWork->Add(TGridDef::Create(size, size));
    RefreshList();
    FLoading = true;
    FList->setCurrentRow(index);
    FLoading = false;
    ShowSelected();
}

void TFormGrids::RemoveGrid()
{
    const int index = Selected();
    if (index < 0) return;
    // RefreshList keeps the same row clamped to the shorter list, so removing the last grid
    // selects the one before it, and removing the only grid leaves no selection and disabled
    // fields.
    FWork->Delete(index);
    RefreshList();
    ShowSelected();
}

} // namespace qm
