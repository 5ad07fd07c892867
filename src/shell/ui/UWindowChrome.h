#pragma once
// Title bars follow the theme where the window system lets a program colour them, and the one
// focus ring of custom-drawn controls.

#include "shell/UThemeTokens.h"

class QPainter;
class QRectF;
class QWidget;
class QColor;

namespace qm {

// Keeps the tokens and applies them to every top-level window now and whenever one is shown.
void EnableWindowChrome(const TThemeTokens& ATokens);
// The window's frame palette follows the tokens (what Qt lets a program set on Linux).
void ApplyWindowChrome(QWidget* AForm, const TThemeTokens& ATokens);
// A ring two device pixels wide just inside ARect, corners of radius 3.
void DrawFocusRing(QPainter& APainter, const QRectF& ARect, const QColor& AColor, double AOpacity);

} // namespace qm
