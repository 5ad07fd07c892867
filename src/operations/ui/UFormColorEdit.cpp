/*
 * The picker holds the working colour; the picker, the spins and the hex text all feed
 * Synchronise, which writes the colour back to each control except the one the change came from
 * and refreshes the after swatch and the bit-depth note. FUpdating stops the signals raised by
 * those writes from re-entering SpinChanged or HexChanged, and keeps the picker's OnChange quiet
 * during construction. Color() quantises the picker's colour to FBits per channel each time it is
 * called.
 */
#include "operations/ui/UFormColorEdit.h"

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UTextUtils.h"
#include "operations/UColorSpace.h"
#include "operations/ui/UColorPicker.h"
#include "operations/ui/UOpsWidgets.h"
#include "shell/UThemeStyle.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <fmt/printf.h>

namespace qm {

namespace {

// The swatch is a plain widget coloured by its style sheet, with a border in the theme's line
// colour.
void ShowSwatch(QWidget* ASwatch, TAlphaColor AColor, const TThemeTokens& ATokens)
{
    ASwatch->setStyleSheet(QString::fromStdString("background-color: " + StyleColorText(AColor) + "; border: 1px solid " +
                                                  StyleColorText(ATokens.Colors.Line) + ";"));
}

} // namespace

TFormColorEdit::TFormColorEdit(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                               TAlphaColor AColor, const std::string& AName, int AChannelBits)
    : QDialog(AOwner), FTheme(ATheme), FBits(AChannelBits)
{
    FUpdating = true;
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    ApplyFixedDialogLook(this, tokens, ATitle, 560, 330);
    FPicker = new TColorPicker(this);
    FPicker->setObjectName("Picker");
    FPicker->setGeometry(16, 16, 260, 250);
    FPicker->SetTheme(ATheme);

    MakeLabel(this, Translate("Prima"), QRect(300, 16, 60, 24), tokens, true);
    MakeLabel(this, Translate("Dopo"), QRect(372, 16, 60, 24), tokens, true);
    FBefore = new QWidget(this);
    FBefore->setObjectName("Before");
    FBefore->setGeometry(300, 40, 64, 36);
    ShowSwatch(FBefore, AColor, tokens);
    FAfter = new QWidget(this);
    FAfter->setObjectName("After");
    FAfter->setGeometry(372, 40, 64, 36);

    // Seven rows: R, G, B and A at x 300, then H, S and V at x 430; for example, i = 5 (S) sits at
    // x 430, y 92 + 32 = 124. The captured i tells SpinChanged which group changed.
    static const char* const kLetters[] = {"R", "G", "B", "A", "H", "S", "V"};
    static const int kMax[] = {255, 255, 255, 255, 359, 100, 100};
    for (int i = 0; i < 7; ++i) {
        const int x = i < 4 ? 300 : 430;
        const int y = 92 + 32 * (i < 4 ? i : i - 4);
        MakeLabel(this, kLetters[i], QRect(x, y, 18, 24), tokens, true);
        FSpins[static_cast<size_t>(i)] = MakeSpin(this, QRect(x + 20, y, 92, 24), 0, kMax[i], 0);
        FSpins[static_cast<size_t>(i)]->setObjectName(kLetters[i]);
        connect(FSpins[static_cast<size_t>(i)], &QSpinBox::valueChanged, this, [this, i] { SpinChanged(i); });
    }
    MakeLabel(this, "Hex", QRect(430, 188, 30, 24), tokens, true);
    FHex = new QLineEdit(this);
    FHex->setObjectName("Hex");
    FHex->setGeometry(462, 188, 80, 24);
    FHex->setMaxLength(9);
    FHex->setFont(ThemeFont(tokens.Fonts.MonoFamily, 11, 400));
    // Nine monospaced characters ("#RRGGBBAA") fit only with a narrow inner padding.
    FHex->setStyleSheet("padding: 2px 1px;");
    connect(FHex, &QLineEdit::textChanged, this, [this] { HexChanged(); });
    QLabel* nameCaption = MakeLabel(this, Translate("Nome"), QRect(300, 228, 40, 24), tokens, true);
    FName = new QLineEdit(QString::fromStdString(AName), this);
    FName->setObjectName("Name");
    FName->setGeometry(340, 228, 202, 24);
    FitRowToTexts({nameCaption, FName});  // a longer caption takes from the edit
    // Ends before the buttons and wraps, so a long translation stays whole.
    FResult = MakeLabel(this, "", QRect(16, 276, 320, 48), tokens, false);
    FResult->setWordWrap(true);
    FResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FResult->setObjectName("Result");
    FResult->setFont(ThemeFont(tokens.Fonts.MonoFamily, 11, 400));
    AddOkCancelButtons(this, Translate("OK"), Translate("Annulla"));

    // Ignored while the dialog itself is writing values.
    FPicker->OnChange = [this] {
        if (!FUpdating) Synchronise(FPicker->Color(), TSource::None);
    };
    FPicker->SetColor(AColor);
    // Called directly so the spins, the hex text and the after swatch show the initial colour.
    Synchronise(FPicker->Color(), TSource::None);
    FUpdating = false;
}

TAlphaColor TFormColorEdit::Color() const
{
    return TPalette::QuantizeColor(FPicker->Color(), FBits);
}

std::string TFormColorEdit::EntryName() const
{
    return TrimBlanks(FName->text().toStdString());
}

void TFormColorEdit::Synchronise(TAlphaColor AColor, TSource ASource)
{
    // Saves and restores the flag, so a call from SpinChanged or HexChanged leaves it set for them
    // to clear.
    const bool updating = FUpdating;
    FUpdating = true;
    // The source group is skipped so the field the user is typing in is not rewritten. The colour
    // is 0xAARRGGBB: 0x80FF4000 gives R 255, G 64, B 0, A 128.
    if (ASource != TSource::Rgba) {
        FSpins[0]->setValue((AColor >> 16) & 0xFF);
        FSpins[1]->setValue((AColor >> 8) & 0xFF);
        FSpins[2]->setValue(AColor & 0xFF);
        FSpins[3]->setValue(AColor >> 24);
    }
    if (ASource != TSource::Hsv) {
        // Hue is taken from the picker and wrapped, so 359.6 rounds to 360 and shows as 0;
        // saturation and value go from 0..1 to 0..100.
        FSpins[4]->setValue(RoundHalfEven(FPicker->Hue()) % 360);
        FSpins[5]->setValue(RoundHalfEven(FPicker->Saturation() * 100));
        FSpins[6]->setValue(RoundHalfEven(FPicker->Value() * 100));
    }
    if (ASource != TSource::Hex) FHex->setText(QString::fromStdString(ColorHexText(AColor)));
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    // The swatch and the note show the quantised colour; only when FBits is not 8 does the note
    // give its red, green and blue as hex.
    const TAlphaColor result = Color();
    ShowSwatch(FAfter, result, tokens);
    if (FBits == 8)
        FResult->clear();
    else
        FResult->setText(QString::fromStdString(
            TranslateFmt("Profondità %d bit per canale: il colore diventa #%.2X%.2X%.2X", FBits,
                         static_cast<int>((result >> 16) & 0xFF), static_cast<int>((result >> 8) & 0xFF),
                         static_cast<int>(result & 0xFF))));
    FUpdating = updating;
}

void TFormColorEdit::SpinChanged(int AIndex)
{
    if (FUpdating) return;
    FUpdating = true;
    // H, S and V go through SetHsv with alpha from the A spin; the R, G, B and A spins are packed
    // into 0xAARRGGBB. Synchronise then reads the picker's colour back, so the result after
    // clamping is what the other fields show.
    if (AIndex >= 4)
        FPicker->SetHsv(FSpins[4]->value(), FSpins[5]->value() / 100.0, FSpins[6]->value() / 100.0,
                        static_cast<uint8_t>(FSpins[3]->value()));
    else
        FPicker->SetColor((TAlphaColor(FSpins[3]->value()) << 24) | (TAlphaColor(FSpins[0]->value()) << 16) |
                          (TAlphaColor(FSpins[1]->value()) << 8) | TAlphaColor(FSpins[2]->value()));
    Synchronise(FPicker->Color(), AIndex >= 4 ? TSource::Hsv : TSource::Rgba);
    FUpdating = false;
}

void TFormColorEdit::HexChanged()
{
    if (FUpdating) return;
    TAlphaColor colour = 0;
    // Text that does not parse, such as a half-typed value, changes nothing.
    if (!TryParseColorHex(FHex->text().toStdString(), colour)) return;
    FUpdating = true;
    FPicker->SetColor(colour);
    // The parsed colour itself is passed on, not the picker's, so the RGBA spins show exactly what
    // was typed.
    Synchronise(colour, TSource::Hex);
    FUpdating = false;
}

} // namespace qm
