/*
 * Two modal dialogs over palettes. The properties dialog seeds a name edit, a colour-limit spin, a
 * bits-per-channel spin and a lock check from a TPalette, and the caller reads them back through
 * the getters after exec. The library dialog lists a TPaletteLibrary's presets, one row per
 * library index. Each row change refills the title, description, source and info labels, picks an
 * apply mode and repaints a swatch preview of the palette the preset would build for the current
 * palette. It keeps references to the library and the current palette, so both must outlive it.
 */
#include "operations/ui/UFormPaletteProperties.h"

#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPalette.h"
#include "model/UTextUtils.h"
#include "operations/UPaletteLibrary.h"
#include "operations/UPalettePreset.h"
#include "operations/ui/UOpsWidgets.h"
#include "shell/ui/UDialogBuilder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace qm {

TFormPaletteProperties::TFormPaletteProperties(QWidget* AOwner, const IThemePtr& ATheme, const TPalette& APalette)
    : QDialog(AOwner)
{
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    constexpr int kWidth = 460, kHeight = 236;
    ApplyFixedDialogLook(this, tokens, Translate("Proprietà della palette"), kWidth, kHeight);
    // The note column starts at x 260 and is 460 - 276 = 184 wide, so its right edge (444) lines
    // up with the name edit's (160 + 284); translated(0, y) moves it onto each row.
    const QRect note(260, 0, kWidth - 276, 24);
    int y = 16;
    MakeLabel(this, Translate("Nome"), QRect(16, y, 140, 24), tokens, true);
    FName = new QLineEdit(QString::fromStdString(APalette.Name()), this);
    FName->setObjectName("Name");
    FName->setGeometry(160, y, 284, 24);
    y += 36;
    MakeLabel(this, Translate("Limite di colori"), QRect(16, y, 140, 24), tokens, true);
    // The minimum is the current entry count, so the limit can't go below the colours already in
    // use: 12 entries give a range of 12..255, and an empty palette still gets a minimum of 1.
    FLimit = MakeSpin(this, QRect(160, y, 92, 24), std::max(APalette.Count(), 1), 255, APalette.MaxColors());
    FLimit->setObjectName("Limit");
    // Reports the entry count at the moment the dialog opens; it is not updated while the spin
    // changes.
    MakeLabel(this, TranslatePlural("ora %d voce", "ora %d voci", APalette.Count()), note.translated(0, y), tokens, true);
    y += 36;
    MakeLabel(this, Translate("Bit per canale"), QRect(16, y, 140, 24), tokens, true);
    FBits = MakeSpin(this, QRect(160, y, 92, 24), 1, 8, APalette.ChannelBits());
    FBits->setObjectName("Bits");
    MakeLabel(this, Translate("8 = colori liberi"), note.translated(0, y), tokens, true);
    y += 36;
    FLocked = new QCheckBox(QString::fromStdString(Translate("Palette bloccata")), this);
    FLocked->setObjectName("Locked");
    FLocked->setGeometry(160, y, 284, 24);
    FLocked->setChecked(APalette.Locked());
    AddOkCancelButtons(this, Translate("OK"), Translate("Annulla"));
}

// The name comes back with the surrounding blanks removed by TrimBlanks.
std::string TFormPaletteProperties::PaletteName() const { return TrimBlanks(FName->text().toStdString()); }
int TFormPaletteProperties::MaxColors() const { return FLimit->value(); }
int TFormPaletteProperties::ChannelBits() const { return FBits->value(); }
bool TFormPaletteProperties::Locked() const { return FLocked->isChecked(); }

// Tries square cells from 18 px down to 7 px, each followed by a 2 px gap, and keeps the first
// size whose rows fit the height. For example, 256 colours in 372 x 190 fail at 18 (15 rows x 20 =
// 300) down to 14 (12 rows x 16 = 192), then fit at 13: 24 columns, 11 rows x 15 = 165. When
// nothing fits, the loop ends at 6 px whatever the height.
void PalettePreviewGrid(int ACount, double ABoxWidth, double ABoxHeight, int& ACell, int& AColumns)
{
    const auto columnsFor = [&](int ACellSize) {
        // Adding 2 to the width lets the last column drop its trailing gap, and the floor of one
        // column keeps the row division below from dividing by zero.
        return std::max(1, static_cast<int>(std::trunc((ABoxWidth + 2) / (ACellSize + 2))));
    };
    int cell = 18;
    while (cell > 6) {
        const int columns = columnsFor(cell);
        const int rows = (ACount + columns - 1) / columns;
        if (rows * (cell + 2) <= ABoxHeight) break;
        --cell;
    }
    ACell = cell;
    AColumns = columnsFor(cell);
}

TFormPalettePresets::TFormPalettePresets(QWidget* AOwner, const IThemePtr& ATheme, const TPaletteLibrary& ALibrary,
                                         const TPalette& ACurrent)
    : QDialog(AOwner), FTheme(ATheme), FLibrary(ALibrary), FCurrent(ACurrent)
{
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    // The right column starts 16 px past the list's right edge (16 + 220 = 236) and is 640 - 268 =
    // 372 wide, leaving a 16 px margin (252 + 372 = 624).
    constexpr int kWidth = 640, kHeight = 440, kRight = 252, kRightWidth = kWidth - 268;
    ApplyFixedDialogLook(this, tokens, Translate("Libreria delle palette"), kWidth, kHeight);
    FList = new QListWidget(this);
    FList->setObjectName("List");
    FList->setGeometry(16, 16, 220, kHeight - 76);
    // List rows are added in library order, so a row number is a library index, which Preset()
    // relies on.
    for (int i = 0; i < ALibrary.Count(); ++i) {
        const TPalettePreset& preset = ALibrary.Presets(i);
        std::string line = preset.DisplayName();
        if (preset.IsTemplate()) line += Translate("  · modello");
        // The suffix marks every preset that isn't read-only.
        if (!preset.ReadOnly()) line += Translate("  · personale");
        FList->addItem(QString::fromStdString(line));
    }
    FTitle = MakeLabel(this, "", QRect(kRight, 16, kRightWidth, 24), tokens, false);
    FTitle->setObjectName("Title");
    FTitle->setFont(ThemeFont(tokens.Fonts.UIFamily, 14, 600));
    FDescription = MakeLabel(this, "", QRect(kRight, 44, kRightWidth, 40), tokens, false);
    FDescription->setObjectName("Description");
    FDescription->setWordWrap(true);
    FDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FSource = MakeLabel(this, "", QRect(kRight, 86, kRightWidth, 20), tokens, true);
    FSource->setObjectName("Source");
    FInfo = MakeLabel(this, "", QRect(kRight, 106, kRightWidth, 20), tokens, true);
    FInfo->setObjectName("Info");
    // Small enough that the longest line fits the column.
    FInfo->setFont(ThemeFont(tokens.Fonts.MonoFamily, 10, 400));
    FPreview = new TPaintBox(this);
    FPreview->setObjectName("Preview");
    FPreview->setGeometry(kRight, 134, kRightWidth, 190);
    FPreview->OnPaint = [this](QPainter& APainter) { PreviewPaint(APainter); };
    MakeLabel(this, Translate("Pixel del disegno"), QRect(kRight, 330, 200, 20), tokens, true);
    auto* group = new QButtonGroup(this);
    group->setObjectName("mode");
    FNearest = new QRadioButton(QString::fromStdString(Translate("Colore più vicino")), this);
    FNearest->setObjectName("Nearest");
    FNearest->setGeometry(kRight, 350, 190, 24);
    FKeep = new QRadioButton(QString::fromStdString(Translate("Stessi indici")), this);
    FKeep->setObjectName("Keep");
    FKeep->setGeometry(442, 350, 190, 24);
    group->addButton(FNearest);
    group->addButton(FKeep);
    // This is only the starting choice: SelectionChanged sets the mode again for each preset
    // shown.
    FNearest->setChecked(true);
    AddDialogButton(this, Translate("Annulla"), QRect(kWidth - 216, kHeight - 44, 96, 28), false);
    FApply = AddDialogButton(this, Translate("Applica"), QRect(kWidth - 112, kHeight - 44, 96, 28), true);
    FApply->setObjectName("Apply");
    // Connected before the first row is selected, so setCurrentRow(0) already fills the right
    // column.
    connect(FList, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    if (ALibrary.Count() > 0) FList->setCurrentRow(0);
    // The explicit call covers an empty library, where no row change fires: Apply stays disabled
    // and the empty-library title is shown.
    SelectionChanged();
}

const TPalettePreset* TFormPalettePresets::Preset() const
{
    const int row = FList->currentRow();
    // currentRow() is -1 when no row is selected, and the bound check also rejects a row the
    // library doesn't have.
    if (row < 0 || row >= FLibrary.Count()) return nullptr;
    return &FLibrary.Presets(row);
}

TPaletteApplyMode TFormPalettePresets::Mode() const
{
    return FKeep->isChecked() ? TPaletteApplyMode::KeepIndices : TPaletteApplyMode::NearestColor;
}

void TFormPalettePresets::SelectionChanged()
{
    const TPalettePreset* preset = Preset();
    FApply->setEnabled(preset != nullptr);
    if (!preset) {
        FTitle->setText(QString::fromStdString(Translate("Nessuna palette nella libreria")));
        FDescription->clear();
        FSource->clear();
        FInfo->clear();
        FPreview->update();
        return;
    }
    FTitle->setText(QString::fromStdString(preset->DisplayName()));
    // Descriptions of read-only presets go through translation with the "palette" context; other
    // descriptions are shown exactly as stored.
    FDescription->setText(QString::fromStdString(
        preset->ReadOnly() ? TranslateWithContext("palette", preset->Description()) : preset->Description()));
    if (preset->Source().empty()) {
        FSource->clear();
    } else {
        // A source containing "://" is shown verbatim even on a read-only preset, so only plain
        // read-only source text is translated.
        const bool translate = preset->ReadOnly() && preset->Source().find("://") == std::string::npos;
        FSource->setText(QString::fromStdString(
            Translate("Origine: ") + (translate ? TranslateWithContext("palette", preset->Source()) : preset->Source())));
    }
    const TPalette& palette = preset->Palette();
    // 8 bits per channel is shown as free colours; any lower value is shown as a bit count.
    const std::string bits = palette.ChannelBits() == 8 ? Translate("colori liberi")
                                                         : TranslateFmt("%d bit per canale", palette.ChannelBits());
    // Templates report the colour limit they allow, and other presets report how many colours they
    // hold.
    FInfo->setText(QString::fromStdString(preset->IsTemplate()
                                              ? TranslatePlural("modello · fino a %d voce · %s", "modello · fino a %d voci · %s",
                                                                palette.MaxColors(), palette.MaxColors(), bits)
                                              : TranslatePlural("%d colore · %s", "%d colori · %s", palette.Count(), palette.Count(), bits)));
    (preset->IsTemplate() ? FKeep : FNearest)->setChecked(true);
    FPreview->update();
}

void TFormPalettePresets::PreviewPaint(QPainter& APainter)
{
    const TPalettePreset* preset = Preset();
    if (!preset) return;
    // The palette is rebuilt against the current palette on every paint and is freed when the
    // paint ends.
    const std::unique_ptr<TPalette> palette = preset->BuildFor(FCurrent);
    const int count = palette->Count();
    if (count == 0) return;
    // These starting values are overwritten by PalettePreviewGrid.
    int cell = 18, columns = 1;
    PalettePreviewGrid(count, FPreview->width(), FPreview->height(), cell, columns);
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    const double s = FPreview->devicePixelRatioF();
    // Half a device pixel in logical units: at a ratio of 2 the pen is 0.5 px wide and each
    // outline is inset by 0.25 px, so a one-device-pixel line sits inside its square.
    const double half = 0.5 / s;
    APainter.setPen(QPen(QColor::fromRgba(tokens.Colors.Line), 1 / s));
    // Colours are read with 1-based indices, and the grid position comes from i - 1: with 24
    // columns, colour 25 lands at column 0, row 1.
    for (int i = 1; i <= count; ++i) {
        const int column = (i - 1) % columns, row = (i - 1) / columns;
        const QRectF square(column * (cell + 2), row * (cell + 2), cell, cell);
        APainter.fillRect(square, QColor::fromRgba(palette->GetColor(i)));
        APainter.drawRect(square.adjusted(half, half, -half, -half));
    }
}

} // namespace qm
