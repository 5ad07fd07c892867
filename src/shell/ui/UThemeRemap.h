#pragma once
// Applying theme tokens to the application's widgets, and moving open windows to a new theme.

#include "shell/UThemeTokens.h"

#include <QColor>

class QWidget;

namespace qm {

inline QColor ToQColor(TAlphaColor AColor)
{
    return QColor((AColor >> 16) & 0xFF, (AColor >> 8) & 0xFF, AColor & 0xFF, AColor >> 24);
}

// Fusion style, a palette from the tokens and the themed style sheet for the whole application.
void ApplyThemedStyle(const TThemeTokens& ATokens);
// The colours of the widget's own style sheet and palette, and of all its descendants, move from
// the old theme's colours to the new one's.
void RemapThemeColors(QWidget* AForm, const TThemeColors& AOld, const TThemeColors& ANew);
// Fonts set explicitly on the widget and its descendants move from the old families to the new.
void RemapThemeFonts(QWidget* AForm, const TThemeFonts& AOld, const TThemeFonts& ANew);

} // namespace qm
