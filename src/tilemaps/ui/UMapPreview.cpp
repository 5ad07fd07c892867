#include "tilemaps/ui/UMapPreview.h"

#include <QPainter>

#include "export/UTileMapRender.h"
#include "model/UCoreTypes.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilemaps/UMapViewRules.h"
#include "views/UPaletteView.h"

namespace qm {

TMapPreview::TMapPreview(QWidget* AParent) : TBoundView(AParent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ThemeChanged();
}

void TMapPreview::DocumentBound()
{
    FStale = true;
    update();
}

void TMapPreview::DocumentChanged(const TDocumentChange& AChange)
{
    switch (AChange.Kind) {
    case TDocumentChangeKind::Pixels:
    case TDocumentChangeKind::Layers:
    case TDocumentChangeKind::Palette:
    case TDocumentChangeKind::Size:
    case TDocumentChangeKind::Sheet:
    case TDocumentChangeKind::Tileset:
        FStale = true;
        update();
        break;
    default: break;
    }
}

void TMapPreview::ThemeChanged()
{
    const TThemeTokens tokens = Tokens();
    FChecker = MakeCheckerBrush(tokens.Colors.CheckerA, tokens.Colors.CheckerB, 4);
    update();
}

void TMapPreview::Rebuild()
{
    FStale = false;
    FPicture = QImage();
    const TSpriteDocument* document = GetDocument();
    const TTileset* tileset = document ? document->Tileset() : nullptr;
    if (!tileset || tileset->Map().Width() <= 0 || tileset->Map().Height() <= 0) return;
    ++FRenderCount;
    try {
        const TRgbaImage picture = RenderTileMap(*document);
        if (picture.Width > 0 && picture.Height > 0) FPicture = PremultipliedImage(picture);
    } catch (const ESpriteError&) {
        // A map too large to render has no overview.
    }
}

bool TMapPreview::HasPicture()
{
    if (FStale) Rebuild();
    return !FPicture.isNull();
}

QSize TMapPreview::PictureSize()
{
    if (FStale) Rebuild();
    return FPicture.size();
}

QRectF TMapPreview::PictureRect()
{
    if (FStale) Rebuild();
    if (FPicture.isNull()) return {};
    const TPlacedPicture placed =
        PlaceMapPicture(width(), height(), devicePixelRatioF(), FPicture.width(), FPicture.height());
    return {placed.Left, placed.Top, placed.Width, placed.Height};
}

void TMapPreview::paintEvent(QPaintEvent*)
{
    if (FStale) Rebuild();
    if (FPicture.isNull()) return;
    const TPlacedPicture placed =
        PlaceMapPicture(width(), height(), devicePixelRatioF(), FPicture.width(), FPicture.height());
    const QRectF target(placed.Left, placed.Top, placed.Width, placed.Height);
    QPainter painter(this);
    painter.setBrushOrigin(target.topLeft());
    painter.fillRect(target, FChecker);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !placed.Sharp);
    painter.drawImage(target, FPicture);
}

} // namespace qm
