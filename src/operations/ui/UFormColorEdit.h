#pragma once
// The colour dialog: the picker, before and after swatches, R, G, B, A and H, S, V fields, the
// hexadecimal text and the entry's name; the colour is reduced to the palette's bits per channel.

#include <QDialog>

#include <array>
#include <string>

#include "shell/UTheme.h"

class QLabel;
class QLineEdit;
class QSpinBox;

namespace qm {

class TColorPicker;

class TFormColorEdit : public QDialog {
public:
    TFormColorEdit(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, TAlphaColor AColor,
                   const std::string& AName, int AChannelBits);

    // The picker's colour quantised to the palette's bits per channel, alpha kept.
    TAlphaColor Color() const;
    // The name without blanks and control characters around it.
    std::string EntryName() const;

private:
    enum class TSource { None, Rgba, Hsv, Hex };
    void Synchronise(TAlphaColor AColor, TSource ASource);
    void SpinChanged(int AIndex);
    void HexChanged();

    IThemePtr FTheme;
    int FBits;
    TColorPicker* FPicker = nullptr;
    QWidget* FBefore = nullptr;
    QWidget* FAfter = nullptr;
    std::array<QSpinBox*, 7> FSpins{};
    QLineEdit* FHex = nullptr;
    QLineEdit* FName = nullptr;
    QLabel* FResult = nullptr;
    bool FUpdating = false;
};

} // namespace qm
