/*
 * Builds a fixed-width dialog for choosing a new document's type, size, sheet grid, tile template,
 * font characters and palette. Every getter reads the choices by rebuilding a TNewDocumentSetup
 * from the current widget values. The five exclusive type buttons call SetDocumentType, which
 * stores FKind, writes that type's defaults into the spins and then calls UpdateLayout.
 * UpdateLayout shows the rows the type needs, lets FollowNewDocumentGrid derive the grid, swaps
 * the size captions, refreshes the summary and the Create button, and resizes the dialog to fit.
 * FLoading is the shared guard: while it is true, value changes from the spins, combos and text
 * field do not start another relayout.
 */
#include "operations/ui/UFormNewDocument.h"

#include "model/ULocalization.h"
#include "model/UTextUtils.h"
#include "operations/UPaletteLibrary.h"
#include "operations/UPalettePreset.h"
#include "operations/ui/UOpsWidgets.h"
#include "shell/UThemeStyle.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Width of every spin box here; the "×" label between columns and rows also starts at this offset.
constexpr int kSpinWidth = 96;
// Vertical step between rows inside a panel; the grid block also starts this far down when only
// the template row sits above it.
constexpr int kRow = 34;

// The order must match the button ids, which the idClicked handler casts straight to
// TNewDocumentType. The captions are also measured to size the dialog.
const char* const kKindCaptions[] = {"Statico", "Animazione", "Spritesheet", "Tileset", "Font bitmap"};

// Width of the translated caption, rounded up, plus two pixels so that a rounded-down measure
// cannot clip the text.
int CaptionWidth(const QFontMetrics& AMetrics, const char* ACaption)
{
    return TextWidthCeil(AMetrics, QString::fromStdString(Translate(ACaption))) + 2;
}

} // namespace

TFormNewDocument::TFormNewDocument(QWidget* AOwner, const IThemePtr& ATheme, const TPaletteLibrary* ALibrary)
    : QDialog(AOwner), FTokens(DialogTokens(ATheme.get()))
{
    // Kept true while the widgets are built and cleared just before the single UpdateLayout at the
    // end, so no relayout runs on a half-built dialog.
    FLoading = true;
    const QFontMetrics metrics(ThemeFont(FTokens.Fonts.UIFamily, FTokens.Fonts.SizeBody, 400));
    // Every caption that can stand left of a field, including each size caption that UpdateLayout
    // may swap in, so the field column fits the widest translation of any of them.
    static const char* const kCaptions[] = {
        "Larghezza dello sprite", "Altezza dello sprite", "Larghezza della tile", "Altezza della tile",
        "Predefinite", "Modello", "Colonne × righe", "Spaziatura e bordo (px)", "Larghezza", "Altezza",
        "Larghezza della cella", "Altezza della cella", "Linea di base", "Caratteri"};
    int widest = 0;
    for (const char* caption : kCaptions) widest = std::max(widest, CaptionWidth(metrics, caption));
    // The field column starts at 150 px or 28 px past the widest caption, whichever is larger. For
    // example, a widest caption of 140 gives 168.
    FFieldLeft = std::max(150, widest + 28);
    int widestKind = 0;
    for (const char* caption : kKindCaptions) widestKind = std::max(widestKind, CaptionWidth(metrics, caption));
    // Wide enough for the field column plus 270 px, and for five type buttons of the widest
    // caption plus 24 each, plus 32 of margins. For example, FFieldLeft 168 and widestKind 90 give
    // max(438, 602) = 602.
    const int clientWidth = std::max(FFieldLeft + 270, 5 * (widestKind + 24) + 32);
    ApplyFixedDialogLook(this, FTokens, Translate("Nuovo documento"), clientWidth, 400);
    // Labels stop 20 px before the field column, and wide fields end 16 px before the right edge.
    const int labelWidth = FFieldLeft - 20;
    const int fieldWidth = clientWidth - FFieldLeft - 16;

    // Type row.
    FKindGroup = new QButtonGroup(this);
    FKindGroup->setObjectName("new-document-kind");
    FKindGroup->setExclusive(true);
    // The five buttons share the width inside the two 16-px margins. Integer division can leave up
    // to four spare pixels at the right.
    const int kindWidth = (clientWidth - 32) / 5;
    // The control height rounded to whole pixels, plus 4.
    const int kindHeight = static_cast<int>(std::lround(FTokens.Metrics.ControlHeight)) + 4;
    // The pressed type stands out in the accent colour.
    const QString pressed = QString::fromStdString(
        "QPushButton:checked { background-color: " + StyleColorText(FTokens.Colors.Accent) +
        "; color: " + StyleColorText(FTokens.Colors.OnAccent) + "; border: 1px solid " +
        StyleColorText(FTokens.Colors.Accent) + "; border-radius: " +
        std::to_string(static_cast<int>(std::lround(FTokens.Metrics.RadiusButton))) + "px; }");
    for (int i = 0; i < 5; ++i) {
        auto* button = new QPushButton(QString::fromStdString(Translate(kKindCaptions[i])), this);
        button->setCheckable(true);
        button->setStyleSheet(pressed);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setGeometry(16 + i * kindWidth, 16, kindWidth, kindHeight);
        button->setObjectName(QString("Kind%1").arg(i));
        // The button id is its index, and is also the TNewDocumentType value that SetDocumentType
        // uses to look the button up again.
        FKindGroup->addButton(button, i);
        FKindButtons[static_cast<size_t>(i)] = button;
    }
    // Index 0 is Static, the initial value of FKind, so the checked button and the stored type
    // start out in agreement.
    FKindButtons[0]->setChecked(true);
    // idClicked comes only from user clicks, not from setChecked, so the setChecked call inside
    // SetDocumentType does not re-enter this handler.
    connect(FKindGroup, &QButtonGroup::idClicked, this,
            [this](int AId) { SetDocumentType(static_cast<TNewDocumentType>(AId)); });

    // Size rows.
    int y = 16 + 40;
    FWidthLabel = MakeLabel(this, Translate("Larghezza"), QRect(16, y, labelWidth, 24), FTokens, true);
    FWidth = MakeSpin(this, QRect(FFieldLeft, y, kSpinWidth, 24), 1, 4096, 32);
    FWidth->setObjectName("Width");
    y += kRow;
    FHeightLabel = MakeLabel(this, Translate("Altezza"), QRect(16, y, labelWidth, 24), FTokens, true);
    FHeight = MakeSpin(this, QRect(FFieldLeft, y, kSpinWidth, 24), 1, 4096, 32);
    FHeight->setObjectName("Height");
    // A wider gap separates the size spins from the presets row.
    y += 40;
    MakeLabel(this, Translate("Predefinite"), QRect(16, y, labelWidth, 24), FTokens, true);
    static const int kPresets[] = {16, 24, 32, 64, 128};
    for (int i = 0; i < 5; ++i) {
        auto* button = new QPushButton(QString::number(kPresets[i]), this);
        button->setAutoDefault(false);
        // A 50-px step with 46-px buttons leaves 4-px gaps, so the five buttons span 246 px from
        // the field column.
        button->setGeometry(FFieldLeft + i * 50, y, 46, 24);
        button->setObjectName(QString("Preset%1").arg(kPresets[i]));
        // Three digits fit the 46-pixel button only with a narrow padding.
        button->setStyleSheet("padding: 3px 2px;");
        const int size = kPresets[i];
        // Both sizes are set under FLoading so the two setValue calls do not each relayout; one
        // UpdateLayout follows. The flag is set back to false, not restored.
        connect(button, &QPushButton::clicked, this, [this, size] {
            FLoading = true;
            FWidth->setValue(size);
            FHeight->setValue(size);
            FLoading = false;
            UpdateLayout();
        });
    }
    y += 40;

    // Sheet group.
    FSheetPanel = new QWidget(this);
    // The height of 200 is only a starting value; UpdateLayout gives the panel its real fixed
    // height.
    FSheetPanel->setGeometry(0, y, clientWidth, 200);
    // The template, font and grid blocks all begin at the top of the panel. UpdateLayout shows
    // only those the type needs and moves the grid block below whichever row is visible.
    FTemplateRow = new QWidget(FSheetPanel);
    FTemplateRow->setGeometry(0, 0, clientWidth, kRow);
    MakeLabel(FTemplateRow, Translate("Modello"), QRect(16, 0, labelWidth, 24), FTokens, true);
    FTemplate = new QComboBox(FTemplateRow);
    FTemplate->setObjectName("Template");
    FTemplate->setGeometry(FFieldLeft, 0, fieldWidth, 24);
    // Setup reads the raw row index as Template, and GetTileTemplate clamps it to 0..6, so these
    // seven items must stay in the enum's order.
    for (const char* item : {"Vuoto", "Angoli 16", "Lati 16", "Blob 47", "Pezzi del blob", "Pezzi degli angoli",
                             "Pezzi dei lati"})
        FTemplate->addItem(QString::fromStdString(Translate(item)));
    // Row 3 is selected at first.
    FTemplate->setCurrentIndex(3);

    FFontRow = new QWidget(FSheetPanel);
    // 102 px holds three rows at 0, 34 and 68. UpdateLayout shrinks the row to 68 when the
    // custom-text field is hidden.
    FFontRow->setGeometry(0, 0, clientWidth, 102);
    MakeLabel(FFontRow, Translate("Linea di base"), QRect(16, 0, labelWidth, 24), FTokens, true);
    // The maximum here is temporary; for fonts UpdateLayout caps the baseline at the cell height.
    FBaseline = MakeSpin(FFontRow, QRect(FFieldLeft, 0, kSpinWidth, 24), 0, 4096, 6);
    FBaseline->setObjectName("Baseline");
    MakeLabel(FFontRow, Translate("Caratteri"), QRect(16, kRow, labelWidth, 24), FTokens, true);
    FCharset = new QComboBox(FFontRow);
    FCharset->setObjectName("Charset");
    FCharset->setGeometry(FFieldLeft, kRow, fieldWidth, 24);
    // Row 2 is the one that makes UpdateLayout show FCustomChars.
    for (const char* item : {"ASCII stampabile (32–126)", "ASCII e lettere accentate", "I caratteri di un testo"})
        FCharset->addItem(QString::fromStdString(Translate(item)));
    FCustomChars = new QLineEdit(FFontRow);
    FCustomChars->setObjectName("CustomChars");
    FCustomChars->setGeometry(FFieldLeft, 2 * kRow, fieldWidth, 24);
    FCustomChars->setPlaceholderText(QString::fromStdString(Translate("Scrivi i caratteri del font")));

    FGridRows = new QWidget(FSheetPanel);
    // 92 px holds the grid row, the spacing row and the summary line at 68 with height 24.
    FGridRows->setGeometry(0, 0, clientWidth, 92);
    MakeLabel(FGridRows, Translate("Colonne × righe"), QRect(16, 0, labelWidth, 24), FTokens, true);
    FColumns = MakeSpin(FGridRows, QRect(FFieldLeft, 0, kSpinWidth, 24), 1, 512, 8);
    FColumns->setObjectName("Columns");
    auto* times = MakeLabel(FGridRows, "×", QRect(FFieldLeft + kSpinWidth, 0, 24, 24), FTokens, true);
    times->setAlignment(Qt::AlignCenter);
    // Rows start 120 px into the field column: the 96-px columns spin plus the 24-px "×" label.
    FRows = MakeSpin(FGridRows, QRect(FFieldLeft + 120, 0, kSpinWidth, 24), 1, 512, 4);
    FRows->setObjectName("Rows");
    MakeLabel(FGridRows, Translate("Spaziatura e bordo (px)"), QRect(16, kRow, labelWidth, 24), FTokens, true);
    FSpacing = MakeSpin(FGridRows, QRect(FFieldLeft, kRow, kSpinWidth, 24), 0, 64, 0);
    FSpacing->setObjectName("Spacing");
    FMargin = MakeSpin(FGridRows, QRect(FFieldLeft + 120, kRow, kSpinWidth, 24), 0, 64, 0);
    FMargin->setObjectName("Margin");
    // Filled by UpdateLayout with NewDocumentSummary of the current setup.
    FSheetInfo = MakeLabel(FGridRows, "", QRect(FFieldLeft, 68, clientWidth - 16 - FFieldLeft, 24), FTokens, true);
    FSheetInfo->setObjectName("SheetInfo");
    FSheetInfo->setFont(ThemeFont(FTokens.Fonts.MonoFamily, 11, 400));

    // Palette row.
    FPaletteRow = new QWidget(this);
    FPaletteRow->setGeometry(0, y, clientWidth, 24);
    MakeLabel(FPaletteRow, Translate("Palette"), QRect(16, 0, labelWidth, 24), FTokens, true);
    FPalette = new QComboBox(FPaletteRow);
    FPalette->setObjectName("Palette");
    FPalette->setGeometry(FFieldLeft, 0, fieldWidth, 24);
    int preselect = -1;
    if (ALibrary)
        for (int i = 0; i < ALibrary->Count(); ++i) {
            const std::string& name = ALibrary->Presets(i).Name();
            FPalette->addItem(QString::fromStdString(ALibrary->Presets(i).DisplayName()));
            // The first preset whose name matches a fixed name under SameTextAscii is preselected.
            // Each preset adds exactly one item, so i is also its combo row.
            if (preselect < 0 && SameTextAscii(name, "Quillmere 16")) preselect = i;
        }
    // With no match, preselect stays -1 and row 0 is chosen. With a null or empty library the
    // combo stays empty and disabled, and GetPaletteIndex then answers -1.
    if (FPalette->count() > 0) FPalette->setCurrentIndex(std::max(0, preselect));
    FPalette->setEnabled(FPalette->count() > 0);

    // Placed at y 0 for now; UpdateLayout moves both buttons to the bottom once the height is
    // known.
    FCancel = AddDialogButton(this, Translate("Annulla"), QRect(clientWidth - 216, 0, 96, 28), false);
    FCreate = AddDialogButton(this, Translate("Crea"), QRect(clientWidth - 112, 0, 96, 28), true);
    FCreate->setObjectName("Create");

    // Programmatic setValue calls inside presets, ApplyTypeDefaults and UpdateLayout run with
    // FLoading set, so this handler skips them and does not recurse.
    const auto relayout = [this] {
        if (!FLoading) UpdateLayout();
    };
    for (QSpinBox* spin : {FWidth, FHeight, FBaseline, FColumns, FRows, FSpacing, FMargin})
        connect(spin, &QSpinBox::valueChanged, this, relayout);
    connect(FTemplate, &QComboBox::currentIndexChanged, this, relayout);
    connect(FCharset, &QComboBox::currentIndexChanged, this, relayout);
    // textEdited fires only on user typing, not on setText.
    connect(FCustomChars, &QLineEdit::textEdited, this, relayout);
    FLoading = false;
    // The first layout applies visibility, captions, the summary, the Create state and the dialog
    // height for the initial Static type.
    UpdateLayout();
}

TNewDocumentSetup TFormNewDocument::Setup() const
{
    // A snapshot of every widget plus FKind. Template and Charset are raw combo rows; the
    // NewDocument* helpers derive the final sizes from it.
    TNewDocumentSetup setup;
    setup.Type = FKind;
    setup.Width = FWidth->value();
    setup.Height = FHeight->value();
    setup.Columns = FColumns->value();
    setup.Rows = FRows->value();
    setup.Spacing = FSpacing->value();
    setup.Margin = FMargin->value();
    setup.Template = FTemplate->currentIndex();
    setup.Baseline = FBaseline->value();
    setup.Charset = FCharset->currentIndex();
    setup.CustomChars = FCustomChars->text().toStdString();
    return setup;
}

void TFormNewDocument::ApplyTypeDefaults(TNewDocumentType AType)
{
    // ApplyNewDocumentTypeDefaults edits a copy of the current setup. Only width, height, columns
    // and baseline are written back, so rows, spacing and margin keep whatever the user set.
    TNewDocumentSetup setup = Setup();
    ApplyNewDocumentTypeDefaults(setup, AType);
    // The caller's guard is saved and restored rather than cleared, so a caller already holding
    // FLoading keeps it.
    const bool loading = FLoading;
    FLoading = true;
    FWidth->setValue(setup.Width);
    FHeight->setValue(setup.Height);
    FColumns->setValue(setup.Columns);
    FBaseline->setValue(setup.Baseline);
    FLoading = loading;
}

void TFormNewDocument::SetDocumentType(TNewDocumentType AType)
{
    // FKind is stored first because ApplyTypeDefaults and UpdateLayout both read it through Setup.
    FKind = AType;
    // Keeps the buttons in step when the type is set from outside. AType indexes the five-entry
    // array, so it must be one of the five button ids.
    FKindButtons[static_cast<size_t>(AType)]->setChecked(true);
    ApplyTypeDefaults(AType);
    UpdateLayout();
}

void TFormNewDocument::SetIsSheet(bool AValue)
{
    // Passing false selects Static, not the previous type.
    SetDocumentType(AValue ? TNewDocumentType::Sheet : TNewDocumentType::Static);
}

void TFormNewDocument::SetIsTileset(bool AValue)
{
    SetDocumentType(AValue ? TNewDocumentType::Tileset : TNewDocumentType::Static);
}

void TFormNewDocument::UpdateLayout()
{
    // Saved and restored so the setValue calls below cannot start a nested relayout through the
    // value-changed handlers.
    const bool loading = FLoading;
    FLoading = true;
    const bool sheet = IsSheetDocumentType(FKind);
    const bool tileset = FKind == TNewDocumentType::Tileset;
    const bool font = FKind == TNewDocumentType::Font;
    FSheetPanel->setVisible(sheet);
    // The template row is only for tilesets and the font row only for fonts; both live inside the
    // sheet panel, which shows for every type IsSheetDocumentType accepts.
    FTemplateRow->setVisible(tileset);
    FFontRow->setVisible(font);

    TNewDocumentSetup setup = Setup();
    bool columnsEditable = true, rowsEditable = true;
    // May rewrite setup.Columns and setup.Rows, and reports whether the user may edit each one.
    FollowNewDocumentGrid(setup, columnsEditable, rowsEditable);
    int gridTop = 0;
    if (font) {
        // Row 2 is the custom-text charset: the row is 102 px high with the text field, 68 without
        // it.
        const bool custom = FCharset->currentIndex() == 2;
        FCustomChars->setVisible(custom);
        const int fontHeight = custom ? 102 : 68;
        FFontRow->setFixedHeight(fontHeight);
        gridTop = fontHeight;
        // QSpinBox pulls the current value down when the maximum falls below it, so the baseline
        // never exceeds the cell height.
        FBaseline->setMaximum(FHeight->value());
        // Fonts take only the derived rows and tilesets take both columns and rows. Other sheets
        // write neither, so the user's grid stands.
        FRows->setValue(setup.Rows);
    } else if (tileset) {
        gridTop = kRow;
        FColumns->setValue(setup.Columns);
        FRows->setValue(setup.Rows);
    }
    // A template fixes its own grid, and a font's rows follow its characters.
    const std::string byTemplate = tileset ? EnabledWith(Translate("Modello"), Translate("Vuoto")) : std::string();
    SetEnabledBy(FColumns, columnsEditable, byTemplate);
    SetEnabledBy(FRows, rowsEditable, byTemplate);
    // The grid sits at 34 under the template row, at 68 or 102 under the font row, or at 0. For
    // example, a custom-text font gives a panel 102 + 92 = 194 px high.
    FGridRows->move(0, gridTop);
    const int groupHeight = gridTop + 92;
    FSheetPanel->setFixedHeight(groupHeight);

    // Static and Animation keep the plain captions.
    const char* widthCaption = "Larghezza";
    const char* heightCaption = "Altezza";
    if (tileset) {
        widthCaption = "Larghezza della tile";
        heightCaption = "Altezza della tile";
    } else if (font) {
        widthCaption = "Larghezza della cella";
        heightCaption = "Altezza della cella";
    } else if (FKind == TNewDocumentType::Sheet) {
        widthCaption = "Larghezza dello sprite";
        heightCaption = "Altezza dello sprite";
    }
    FWidthLabel->setText(QString::fromStdString(Translate(widthCaption)));
    FHeightLabel->setText(QString::fromStdString(Translate(heightCaption)));

    // Read again because the setValue calls above may have changed columns, rows or the baseline.
    setup = Setup();
    FSheetInfo->setText(QString::fromStdString(NewDocumentSummary(setup)));
    FCreate->setEnabled(NewDocumentCanCreate(setup));

    // The panel sits at y 170, and the palette follows it after an 8-px gap, or takes its place
    // when hidden. For example, a tileset's panel is 126 high, so the palette is at 304 and the
    // client height is 396.
    const int paletteTop = FSheetPanel->y() + (sheet ? groupHeight + 8 : 0);
    FPaletteRow->move(0, paletteTop);
    // 92 px fit the 24-px palette row and the 28-px buttons, which sit 44 px above the bottom and
    // so leave a 16-px margin.
    const int clientHeight = paletteTop + 92;
    SetDialogClientSize(this, width(), clientHeight);
    FCancel->move(width() - 216, clientHeight - 44);
    FCreate->move(width() - 112, clientHeight - 44);
    FLoading = loading;
}

TDocumentKind TFormNewDocument::GetKind() const
{
    // Only Animation maps to an animated kind; sheets, tilesets and fonts all report Static and
    // are told apart by the Is getters.
    return FKind == TNewDocumentType::Animation ? TDocumentKind::Animation : TDocumentKind::Static;
}

bool TFormNewDocument::GetIsSheet() const { return IsSheetDocumentType(FKind); }
bool TFormNewDocument::GetIsTileset() const { return FKind == TNewDocumentType::Tileset; }
bool TFormNewDocument::GetIsFont() const { return FKind == TNewDocumentType::Font; }
// These getters recompute from a fresh Setup on every call, so they always reflect the widgets as
// they stand.
TSheetLayout TFormNewDocument::GetLayout() const { return NewDocumentLayout(Setup()); }
int32_t TFormNewDocument::GetDocWidth() const { return NewDocumentWidth(Setup()); }
int32_t TFormNewDocument::GetDocHeight() const { return NewDocumentHeight(Setup()); }

TTileTemplate TFormNewDocument::GetTileTemplate() const
{
    // Clamped to the seven template rows, 0..6, so an empty combo's -1 still gives a valid value.
    return static_cast<TTileTemplate>(std::clamp(FTemplate->currentIndex(), 0, 6));
}

int32_t TFormNewDocument::GetFontBaseline() const { return NewDocumentBaseline(Setup()); }
std::vector<int32_t> TFormNewDocument::GetFontCodePoints() const { return NewDocumentCodePoints(Setup()); }
// -1 when the combo is empty.
int TFormNewDocument::GetPaletteIndex() const { return FPalette->currentIndex(); }

} // namespace qm
