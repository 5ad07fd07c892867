#pragma once
// A sample text set in a font document's own glyphs, enlarged by a whole number, sharp, in the
// theme's text colour (the glyphs' coverage, not their ink) on the canvas-surround colour, so
// it reads in a dark theme as in a light one. It reads the document's current pixels, a stroke still in progress on
// frame 0 included, and recomposes only after a change that can alter the text's picture.

#include <QImage>

#include <string>

#include "views/UBoundView.h"

namespace qm {

class TFontPreview : public TBoundView {
    Q_OBJECT
public:
    explicit TFontPreview(QWidget* AParent = nullptr);

    const std::string& Text() const { return FText; }
    void SetText(const std::string& AText);
    // Marks the picture stale and repaints.
    void Invalidate();
    // The text's picture at one image pixel per text pixel (premultiplied), made afresh when
    // stale; null without a font document.
    const QImage& Bitmap();
    // How often the picture was composed, for checks that plain repaints do not recompose.
    int32_t RebuildCount() const { return FRebuilds; }

protected:
    void DocumentBound() override { Invalidate(); }
    void ContextBound() override {}
    void ThemeBound() override { update(); }
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ContextChanged(const TToolContextEvent& AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    void Rebuild();
    std::string FText;
    QImage FBitmap;
    // The picture in the text colour it was last tinted with.
    QImage FTinted;
    uint32_t FTint = 0;
    bool FStale = true;
    int32_t FRebuilds = 0;
};

} // namespace qm
