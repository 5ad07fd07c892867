#pragma once
// The base of the custom-painted views: the three bindings (document, tool context, theme)
// whose writers move the view's subscription, the theme's tokens at paint time, and the
// helpers every view paints with.

#include <QFont>
#include <QImage>
#include <QWidget>

#include "shell/UTheme.h"

namespace qm {

class TSpriteDocument;
class TToolContext;
struct TDocumentChange;
struct TToolContextEvent;
struct TRgbaImage;

class TBoundView : public QWidget {
    Q_OBJECT
public:
    explicit TBoundView(QWidget* AParent = nullptr);
    ~TBoundView() override;

    TSpriteDocument* GetDocument() const { return FDocument; }
    void SetDocument(TSpriteDocument* AValue);
    TToolContext* GetContext() const { return FContext; }
    void SetContext(TToolContext* AValue);
    const IThemePtr& GetTheme() const { return FTheme; }
    void SetTheme(IThemePtr AValue);

    // The bound theme's tokens, or the default ones without a theme.
    TThemeTokens Tokens() const;
    // One device pixel in logical pixels.
    double DevicePixel() const;
    // The whole-number scale pixel-art glyphs are drawn at on this screen (at least 1).
    int32_t GlyphScale() const;
    // A point of the view moved onto the nearest whole device pixel of its window.
    QPointF SnapToDevicePixel(const QPointF& APoint) const;

protected:
    // Called after the binding changed (the subscription has already moved).
    virtual void DocumentBound() { update(); }
    virtual void ContextBound() { update(); }
    virtual void ThemeBound() { ThemeChanged(); }
    virtual void DocumentChanged(const TDocumentChange&) {}
    virtual void ContextChanged(const TToolContextEvent&) {}
    virtual void ThemeChanged() { update(); }
    // The focus ring around the view when it has keyboard focus.
    void PaintFocusRing(class QPainter& APainter);
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    void UnbindAll();
    TSpriteDocument* FDocument = nullptr;
    TToolContext* FContext = nullptr;
    IThemePtr FTheme;
};

// A font of the family at ASize logical pixels (theme sizes are pixel sizes).
QFont ThemeFont(const std::string& AFamily, double ASize);
// A premultiplied copy of the picture (whose pixels are straight ARGB words).
QImage PremultipliedImage(const TRgbaImage& APicture);
// A copy of a picture whose pixels are already premultiplied ARGB words.
QImage ImageOfPremultiplied(const TRgbaImage& APicture);

} // namespace qm
