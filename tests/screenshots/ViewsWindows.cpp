// The editor's views and icons as screenshots: palette, film strip, timeline, the small pickers
// and the whole icon set, bound to a small sample animation.

#include "tests/screenshots/ScreenshotWindows.h"
#include "tests/screenshots/BoundViewsHost.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "mainwindow/UFormMain.h"
#include "model/UAnimTags.h"
#include "model/UFrameData.h"
#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteFrame.h"
#include "model/USpriteLayer.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"
#include "views/UDirectionRose.h"
#include "views/UFilmStrip.h"
#include "views/UNormalPicker.h"
#include "views/UPaletteView.h"
#include "views/UPixelIcon.h"
#include "views/UTimelineView.h"

namespace qm {

namespace {

// The sample animation: three layers, twelve frames, tags, linked cels and frame data.
class TViewsSample : public TBoundViewsHost {
public:
    // Builds the sample on a 32 x 32 animation document. The host starts it with one frame, so
    // adding eleven gives twelve. The eleven added frames last 150 when their index is a multiple
    // of three (3, 6, 9) and 100 otherwise.
    explicit TViewsSample(const IThemePtr& ATheme)
        : TBoundViewsHost(ATheme, TDocumentKind::Animation, 32, 32, 1 << 24)
    {
        const TThemeTokens tokens = Theme->GetTokens();
        // The theme's panel background and text colour go on the host's style sheet, so the bound
        // views appear on the theme's own colours.
        setStyleSheet(QString("background: %1; color: %2;")
                          .arg(ToQColor(tokens.Colors.BgPanel).name(), ToQColor(tokens.Colors.Text).name()));
        const TAlphaColor colors[] = {0xFF1A1C2C, 0xFF5D275D, 0xFFB13E53, 0xFFEF7D57, 0xFFFFCD75, 0xFFA7F070,
                                      0xFF38B764, 0xFF257179, 0xFF29366F, 0xFF3B5DC9, 0xFF41A6F6, 0xFF73EFF7,
                                      0xFFF4F4F4, 0xFF94B0C2, 0xFF566C86, 0xFF333C57, 0x80EF7D57, 0xFF7F3F00};
        // Colours are appended in table order, and the pixels below name palette indices, so
        // reordering this table changes what they show.
        for (TAlphaColor c : colors) Document.Palette().Add(c, "");
        Document.GetLayer(0).SetName("Sfondo");
        Document.AddLayer("Corpo", -1);
        Document.AddLayer("Ombra", -1);
        for (int32_t f = 1; f < 12; ++f) Document.AddFrame(-1, f % 3 == 0 ? 150 : 100);
        for (int32_t f = 0; f < 12; ++f) {
            TPixelBuffer& ground = Document.Cel(0, f);
            // Every frame of layer 0 gets the same ground: rows 26 to 31, with the top row at
            // index 7 and the rest at 8.
            for (int32_t x = 0; x < 32; ++x)
                for (int32_t y = 26; y < 32; ++y) ground.SetPixel(x, y, static_cast<uint8_t>(y == 26 ? 7 : 8));
            // The ball's centre height bounces with a period of six frames. At f = 0 it is 20; at
            // f = 3, sin is 1, giving 8; at f = 6 it is back near 20.
            const double cy = 20 - 12 * std::abs(std::sin(f * 3.14159 / 6));
            TPixelBuffer& ball = Document.Cel(1, f);
            for (int32_t y = 0; y < 32; ++y)
                for (int32_t x = 0; x < 32; ++x) {
                    const double dx = x - 15.5, dy = y - cy;
                    // A pixel is painted when it lies strictly inside radius 6 (distance squared
                    // below 36). Its upper-left side, where dx + dy < -3, takes index 5 and the
                    // rest takes 4.
                    if (dx * dx + dy * dy < 36) ball.SetPixel(x, y, static_cast<uint8_t>(dx + dy < -3 ? 5 : 4));
                }
        }
        // Layer 2's cels at frames 4, 5 and 6 are linked before anything is drawn on that layer.
        // The line drawn next into frame 4's cel is the layer's only content.
        Document.LinkCels(2, {4, 5, 6}, 4);
        for (int32_t x = 10; x < 22; ++x) Document.Cel(2, 4).SetPixel(x, 27, 17);
        // The two tags together cover frames 0 to 11, so every frame belongs to one of them.
        Document.AddTag("corsa", 0, 5, TAnimDirection::Forward).SetColor(0xFF3B5DC9);
        Document.AddTag("salto", 6, 11, TAnimDirection::PingPong).SetColor(0xFFB13E53);
        TFrameDataTypes types;
        types.Add(TFrameDataType::Create("passo", TFrameDataKind::Event, 2));
        types.Add(TFrameDataType::Create("suono", TFrameDataKind::Event, 4));
        // The event types are set on the document before frame 2 gets events naming them.
        Document.SetFrameDataTypes(types);
        TFrameData data;
        data.Events() = {"passo", "suono"};
        Document.SetFrameData(2, data);
        // The context is pointed at the document only once the document is filled. It then selects
        // frame 2 (the one with events), layer 1 (the ball) and indices 4 and 9.
        Context.SetDocument(&Document);
        Context.SetFrameIndex(2);
        Context.SetLayerIndex(1);
        Context.SetPrimaryIndex(4);
        Context.SetSecondaryIndex(9);
    }
};

QLabel* Caption(const QString& AText, QWidget* AParent)
{
    auto* label = new QLabel(AText, AParent);
    // A transparent background overrides the host's style sheet, so the panel colour shows behind
    // the text.
    label->setStyleSheet("background: transparent;");
    return label;
}

// Two palette views are bound to one sample: a 230-pixel one in the normal view, and a 130-pixel
// one in the silhouette check view.
std::unique_ptr<QWidget> PaletteWindow(TFormMain& AMain)
{
    auto host = std::make_unique<TViewsSample>(AMain.Theme());
    auto* layout = new QVBoxLayout(host.get());
    auto* view = host->Bind(new TPaletteView(host.get()));
    view->setFixedWidth(230);
    layout->addWidget(view);
    auto* silhouette = host->Bind(new TPaletteView(host.get()));
    silhouette->setFixedWidth(130);
    silhouette->SetCheckView(TCheckView::Silhouette);
    layout->addWidget(Caption("Silhouette check", host.get()));
    layout->addWidget(silhouette);
    layout->addStretch();
    host->resize(260, 280);
    return host;
}

std::unique_ptr<QWidget> FilmStripWindow(TFormMain& AMain)
{
    auto host = std::make_unique<TViewsSample>(AMain.Theme());
    auto* layout = new QVBoxLayout(host.get());
    auto* strip = host->Bind(new TFilmStrip(host.get()));
    // The strip is sized first and its range and playing frame set. Its height is then fixed to
    // the preferred height so the vertical layout does not stretch it.
    strip->resize(620, strip->PreferredHeight());
    strip->SetRange(1, 3);
    strip->SetPlayingFrame(5);
    strip->setFixedHeight(strip->PreferredHeight());
    layout->addWidget(strip);
    auto* small = host->Bind(new TFilmStrip(host.get()));
    // The second strip's preferred height is read only after its thumb size is set.
    small->SetThumbSize(24);
    small->SetCheckView(TCheckView::Values);
    small->setFixedHeight(small->PreferredHeight());
    layout->addWidget(small);
    host->resize(640, 190);
    return host;
}

std::unique_ptr<QWidget> TimelineWindow(TFormMain& AMain)
{
    auto host = std::make_unique<TViewsSample>(AMain.Theme());
    auto* layout = new QVBoxLayout(host.get());
    auto* timeline = host->Bind(new TTimelineView(host.get()));
    // The stretch below takes the host's spare height, and the fixed height keeps the timeline at
    // its preferred size.
    timeline->setFixedHeight(timeline->PreferredHeight());
    layout->addWidget(timeline);
    layout->addStretch();
    host->resize(360, 80);
    return host;
}

std::unique_ptr<QWidget> PickersWindow(TFormMain& AMain)
{
    auto host = std::make_unique<TViewsSample>(AMain.Theme());
    // Four directions are set, and two more "corsa" tags are added: frames 0 to 2 facing S and 3
    // to 5 facing E. These sit beside the sample's own "corsa" tag over frames 0 to 5, and the
    // rose shows the animation of that name.
    TDirectionSettings directions;
    directions.Count = TDirectionCount::Four;
    host->Document.SetDirections(directions);
    host->Document.AddTag("corsa", 0, 2, TAnimDirection::Forward).SetFacing(TFacing::S);
    host->Document.AddTag("corsa", 3, 5, TAnimDirection::Forward).SetFacing(TFacing::E);
    host->Context.SetNormalPrimary(1);
    host->Context.SetNormalSecondary(22);
    auto* layout = new QHBoxLayout(host.get());
    auto* rose = host->Bind(new TDirectionRose(host.get()));
    rose->SetAnimation("corsa");
    rose->setFixedSize(132, 132);
    layout->addWidget(rose, 0, Qt::AlignTop);
    auto* picker = host->Bind(new TNormalPicker(host.get()));
    picker->setFixedSize(200, 168);
    layout->addWidget(picker, 0, Qt::AlignTop);
    host->resize(370, 190);
    return host;
}

std::unique_ptr<QWidget> IconsWindow(TFormMain& AMain, bool AEnlarged)
{
    auto host = std::make_unique<QWidget>();
    const TThemeTokens tokens = AMain.Theme()->GetTokens();
    host->setStyleSheet(QString("background: %1; color: %2;")
                            .arg(ToQColor(tokens.Colors.BgPanel).name(), ToQColor(tokens.Colors.TextMuted).name()));
    auto* grid = new QGridLayout(host.get());
    grid->setSpacing(4);
    // Cell i goes to row i / columns and column i % columns. For example, with 8 columns icon 13
    // lands in row 1, column 5.
    const int32_t columns = AEnlarged ? 12 : 8;
    for (int32_t i = 0; i < kIconCount; ++i) {
        const auto id = static_cast<TIconId>(i);
        auto* cell = new QWidget(host.get());
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(2, 2, 2, 2);
        column->setSpacing(2);
        if (AEnlarged) {
            auto* big = new QLabel(cell);
            // The enlarged set draws each icon as an image at scale 4 in the theme's text colour.
            // The small set uses themed 20 x 20 icon widgets.
            big->setPixmap(QPixmap::fromImage(IconImage(id, tokens.Colors.Text, 4)));
            big->setAlignment(Qt::AlignCenter);
            column->addWidget(big, 0, Qt::AlignHCenter);
        } else {
            auto* icon = new TPixelIcon(cell);
            icon->SetIcon(id);
            icon->SetTheme(AMain.Theme());
            icon->setFixedSize(20, 20);
            column->addWidget(icon, 0, Qt::AlignHCenter);
        }
        auto* name = new QLabel(QString::fromUtf8(IconName(id)), cell);
        QFont font = name->font();
        font.setPointSizeF(7.5);
        name->setFont(font);
        name->setAlignment(Qt::AlignHCenter);
        column->addWidget(name);
        grid->addWidget(cell, i / columns, i % columns);
    }
    // The host's size follows the grid's size, whatever the icon count.
    host->adjustSize();
    return host;
}

// Each name pairs with a builder. The icon set is registered twice, once for each scale.
const TScreenshotRegistrar registrar({
    {"views-palette", PaletteWindow},
    {"views-film-strip", FilmStripWindow},
    {"views-timeline", TimelineWindow},
    {"views-pickers", PickersWindow},
    {"views-icons", [](TFormMain& AMain) { return IconsWindow(AMain, false); }},
    {"views-icons-enlarged", [](TFormMain& AMain) { return IconsWindow(AMain, true); }},
});

} // namespace

} // namespace qm
