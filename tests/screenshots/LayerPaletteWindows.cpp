// The layer panel, the palette groups view and the colour pair view as screenshots, bound to a
// sample document whose layers show every mark: hidden, locked, reference, opacity, blend and
// remembered effects.

#include "tests/screenshots/ScreenshotWindows.h"
#include "tests/screenshots/BoundViewsHost.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "mainwindow/UFormMain.h"
#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"
#include "views/UColorPairView.h"
#include "views/ULayerPanel.h"
#include "views/UPaletteGroupsView.h"

namespace qm {

namespace {

// The sample document: layers with every mark, a palette in groups.
class TLayerPaletteSample : public TBoundViewsHost {
public:
    // Fills the host's document with a palette of fifteen colours in four groups and seven layers
    // covering each mark. It then binds the context to that document and picks the two active
    // colours.
    explicit TLayerPaletteSample(const IThemePtr& ATheme)
        : TBoundViewsHost(ATheme, TDocumentKind::Static, 24, 24, 1 << 22)
    {
        const TThemeTokens tokens = Theme->GetTokens();
        // Uses the panel background token, so the views are shot on the colour they sit on in the
        // window.
        setStyleSheet(QString("background: %1;").arg(ToQColor(tokens.Colors.BgPanel).name()));
        const TAlphaColor ramp[] = {0xFF3B1F2B, 0xFF7A3B3F, 0xFFC2705A, 0xFFF0B58A, 0xFFFFE3C4, 0xFF1F4A2C,
                                    0xFF2E7D3A, 0xFF5DB04A, 0xFF9BDB6A, 0xFFD9F59B, 0xFF1B2A4F, 0xFF3569B5,
                                    0xFF7FB8F0, 0x80E04040, 0xFFF4F4F4};
        for (TAlphaColor c : ramp) Document.Palette().Add(c, "");
        Document.Palette().AddGroup("Pelle", {1, 2, 3, 4, 5});
        Document.Palette().AddGroup("Erba", {6, 7, 8, 9, 10});
        // Repeats indices 1 and 5 from "Pelle", so one colour appears in two groups.
        Document.Palette().AddGroup("Cielo e vetro", {11, 12, 13, 14, 15, 1, 5});
        // An empty group, for the panel's look with no colours in a group.
        Document.Palette().AddGroup("Vuoto", {});
        Document.GetLayer(0).SetName("Sfondo");
        // Takes the last layer after AddLayer(..., -1), so the returned reference is the new layer
        // only if -1 appends at the end.
        const auto add = [this](const char* AName) -> TSpriteLayer& {
            Document.AddLayer(AName, -1);
            return Document.GetLayer(Document.LayerCount() - 1);
        };
        TSpriteLayer& sketch = add("Schizzo di riferimento");
        sketch.SetKind(TLayerKind::Reference);
        sketch.SetOpacity(128);
        sketch.SetBlendMode(TBlendMode::Multiply);
        add("Corpo").SetLocked(true);
        add("Ombre").SetBlendMode(TBlendMode::Multiply);
        TLayerEffect glow;
        glow.EffectId = "glow";
        TSpriteLayer& light = add("Luce");
        light.SetBlendMode(TBlendMode::Screen);
        light.SetOpacity(191);
        light.SetEffect(glow);
        // The flag is turned on between the two SetEffect calls, so only the long-named layer
        // receives the effect with HandEdited set.
        glow.HandEdited = true;
        add("Contorno ritoccato a mano con un nome lungo").SetEffect(glow);
        TSpriteLayer& hidden = add("Nascosto");
        hidden.SetVisible(false);
        hidden.SetLocked(true);
        // The context is bound after all layers and colours exist. The primary and secondary
        // indices pick the two colours the pair views show.
        Context.SetDocument(&Document);
        Context.SetPrimaryIndex(7);
        Context.SetSecondaryIndex(14);
    }
};

std::unique_ptr<QWidget> LayerPanelWindow(TFormMain& AMain)
{
    auto host = std::make_unique<TLayerPaletteSample>(AMain.Theme());
    auto* layout = new QVBoxLayout(host.get());
    auto* panel = host->Bind(new TLayerPanel(host.get()));
    // Index 2 is "Corpo", the locked layer: Sfondo is 0 and each add goes after it.
    panel->SetActiveLayer(2);
    layout->addWidget(panel);
    layout->addStretch();
    host->resize(280, 220);
    return host;
}

std::unique_ptr<QWidget> PaletteGroupsWindow(TFormMain& AMain)
{
    auto host = std::make_unique<TLayerPaletteSample>(AMain.Theme());
    auto* row = new QHBoxLayout(host.get());
    auto* groups = host->Bind(new TPaletteGroupsView(host.get()));
    groups->setFixedWidth(200);
    // Selects the group at index 1, so the shot shows a selected group among unselected ones.
    groups->SetSelectedGroup(1);
    row->addWidget(groups, 0, Qt::AlignTop);
    // A second view bound to the same document, squeezed to 70 pixels with the Values check view,
    // to show how the groups fit a narrow width.
    auto* narrow = host->Bind(new TPaletteGroupsView(host.get()));
    narrow->setFixedWidth(70);
    narrow->SetCheckView(TCheckView::Values);
    row->addWidget(narrow, 0, Qt::AlignTop);
    host->resize(310, 250);
    return host;
}

std::unique_ptr<QWidget> ColorPairWindow(TFormMain& AMain)
{
    auto host = std::make_unique<TLayerPaletteSample>(AMain.Theme());
    auto* row = new QHBoxLayout(host.get());
    // Bind returns the view it is given, so the pair can be sized after binding. The 36- and
    // 50-pixel copies show the pair at two sizes.
    auto* pair = host->Bind(new TColorPairView(host.get()));
    pair->setFixedSize(36, 36);
    row->addWidget(pair, 0, Qt::AlignTop);
    auto* large = host->Bind(new TColorPairView(host.get()));
    large->setFixedSize(50, 50);
    row->addWidget(large, 0, Qt::AlignTop);
    row->addStretch();
    host->resize(140, 70);
    return host;
}

const TScreenshotRegistrar registrar({
    {"views-layer-panel", LayerPanelWindow},
    {"views-palette-groups", PaletteGroupsWindow},
    {"views-color-pair", ColorPairWindow},
});

} // namespace

} // namespace qm
