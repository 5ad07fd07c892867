#pragma once
// One interface icon, drawn crisp at the screen's whole-number scale in a theme colour.

#include <QImage>

#include "views/UBoundView.h"
#include "views/core/UIconSet.h"

namespace qm {

enum class TIconColorRole { Text, TextMuted, AccentFg, OnAccent };

// The icon as a premultiplied image 16 x AScale pixels square.
QImage IconImage(TIconId AIcon, TAlphaColor AColor, int32_t AScale);

class TPixelIcon : public TBoundView {
    Q_OBJECT
public:
    explicit TPixelIcon(QWidget* AParent = nullptr);

    TIconId GetIcon() const { return FIcon; }
    void SetIcon(TIconId AValue);
    TIconColorRole GetColorRole() const { return FColorRole; }
    void SetColorRole(TIconColorRole AValue);
    TAlphaColor IconColor() const;
    // The whole-number scale the icon is rendered at on this screen.
    int32_t RenderScale() const;
    // The cached bitmap, as last painted.
    const QImage& CachedImage() const { return FCache; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    TIconId FIcon = TIconId::Pencil;
    TIconColorRole FColorRole = TIconColorRole::Text;
    QImage FCache;
    int32_t FCacheScale = 0;
    TAlphaColor FCacheColor = 0;
    TIconId FCacheIcon = TIconId::Pencil;
};

} // namespace qm
