// The side panels, the toolbox with an open flyout and the tool options bar of a few tools.

#include "tests/screenshots/ScreenshotWindows.h"
#include "tests/screenshots/WindowProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include "mainwindow/UFormMain.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UDockLayout.h"
#include "views/UPaletteView.h"
#include "views/UPixelIcon.h"
#include "views/USidePanel.h"
#include "views/UToolOptionsBar.h"
#include "views/UToolbox.h"

namespace qm {

namespace {

// A host owning the sample document, history, context and registry its controls are bound to.
class TPanelsSample : public QWidget {
public:
    // The members are declared in the order they are initialised. History exists before Context
    // takes its address, and Context exists before the registry is created from it.
    explicit TPanelsSample(const IThemePtr& ATheme)
        : Document(TDocumentKind::Static, 32, 32), History(1 << 24), Context(&History), Theme(ATheme),
          Registry(TToolRegistry::Create(Context))
    {
        const TThemeTokens tokens = Theme->GetTokens();
        setObjectName("PanelsSample");
        // The object-name selector limits the style to the host itself, so child controls keep
        // their own styling.
        setStyleSheet(QString("#PanelsSample { background: %1; color: %2; }")
                          .arg(ToQColor(tokens.Colors.BgApp).name(), ToQColor(tokens.Colors.Text).name()));
        for (TAlphaColor c : {0xFF1A1C2Cu, 0xFF5D275Du, 0xFFB13E53u, 0xFFEF7D57u, 0xFFFFCD75u, 0xFFA7F070u, 0xFF38B764u,
                              0xFF257179u, 0xFF29366Fu, 0xFF3B5DC9u, 0xFF41A6F6u, 0xFF73EFF7u})
            Document.Palette().Add(c, "");
        Context.SetDocument(&Document);
    }
    // Runs before the members are destroyed, while child views live on until QWidget destroys
    // them. Unbinding here keeps those views from holding a document and context that are already
    // gone.
    ~TPanelsSample() override
    {
        for (TBoundView* view : findChildren<TBoundView*>()) {
            view->SetDocument(nullptr);
            view->SetContext(nullptr);
        }
    }
    // Docks each panel to the top with 8 pixels below it, so panels stack in the order they are
    // created.
    TSidePanel* Panel(QWidget* AParent, TIconId AIcon, const char* ATitle)
    {
        auto* panel = new TSidePanel(AParent);
        panel->SetTheme(Theme);
        panel->SetIcon(AIcon);
        panel->SetTitle(Translate(ATitle));
        Dock(panel, TDockAlign::Top, QMargins(0, 0, 0, 8));
        return panel;
    }
    // Builds a 26 x 24 flat button with the pixel icon centred in it, and adds it to the panel's
    // tools with 2 pixels on its right.
    QToolButton* Tool(TSidePanel* APanel, TIconId AIcon)
    {
        auto* button = new QToolButton;
        button->resize(26, 24);
        button->setAutoRaise(true);
        auto* icon = new TPixelIcon(button);
        icon->SetIcon(AIcon);
        icon->SetTheme(Theme);
        Dock(icon, TDockAlign::Center);
        APanel->AddTool(button);
        DockLayoutOf(APanel->Tools()).SetMargins(button, QMargins(0, 0, 2, 0));
        return button;
    }

    TSpriteDocument Document;
    THistory History;
    TToolContext Context;
    IThemePtr Theme;
    std::unique_ptr<TToolRegistry> Registry;
};

std::unique_ptr<QWidget> SidePanelsWindow(TFormMain& AMain)
{
    auto host = std::make_unique<TPanelsSample>(AMain.Theme());
    host->resize(280, 560);
    DockLayoutOf(host.get()).setContentsMargins(8, 8, 8, 8);
    TSidePanel* colors = host->Panel(host.get(), TIconId::PanelColors, "Colori");
    auto* label = new QLabel("primario 4\nsecondario 9");
    label->resize(200, 36);
    label->setStyleSheet("background: transparent;");
    colors->AddContent(label, QMargins(0, 4, 0, 0));
    TSidePanel* layers = host->Panel(host.get(), TIconId::PanelLayers, "Livelli");
    for (TIconId icon : {TIconId::Plus, TIconId::Duplicate, TIconId::Trash}) host->Tool(layers, icon);
    auto* combo = new QComboBox;
    combo->addItem(QString::fromStdString(Translate("Normale")));
    combo->resize(200, 26);
    layers->AddContent(combo, QMargins(0, 8, 0, 0));
    // Collapsed, so the shot shows a closed panel between open ones.
    layers->SetCollapsed(true);
    TSidePanel* palette = host->Panel(host.get(), TIconId::PanelPalette, "Palette");
    for (TIconId icon : {TIconId::Link, TIconId::Unlock}) host->Tool(palette, icon);
    auto* view = new TPaletteView;
    palette->AddContent(view, QMargins(2, 8, 0, 0));
    view->SetTheme(host->Theme);
    view->SetContext(&host->Context);
    // Bound after being added to the panel, to the host's own context and document.
    view->SetDocument(&host->Document);
    // A title too long for the 280-pixel width, to show how the header cuts it.
    TSidePanel* groups = host->Panel(host.get(), TIconId::PanelGroups, "Un titolo molto lungo che non ci sta");
    for (TIconId icon : {TIconId::Plus, TIconId::Minus}) host->Tool(groups, icon);
    groups->setFocus();
    return host;
}

std::unique_ptr<QWidget> ToolboxWindow(TFormMain& AMain)
{
    auto host = std::make_unique<TPanelsSample>(AMain.Theme());
    host->resize(320, 1060);
    auto* column = new TFillRect(host.get(), host->Theme->GetTokens().Colors.BgPanel);
    column->setGeometry(0, 0, 80, 1060);
    auto* box = new TToolbox(column);
    box->setGeometry(0, 0, 80, 1060);
    box->SetTheme(host->Theme);
    box->SetRecordHint(Translate("Registra frame"));
    box->SetOnRecordClick([](TToolbox&) {});
    box->SetRegistry(host->Registry.get());
    box->SetActiveTool(host->Registry->Find("pencil"));
    // Hides groups 2, 3, 5, 6 and 7, a mask of 4+8+32+64+128 = 236, and leaves groups 0, 1 and 4
    // shown.
    box->SetHiddenGroups((1u << 2) | (1u << 3) | (1u << 5) | (1u << 6) | (1u << 7));
    // The flyout menu, opened by a right click on its button, drawn beside the button.
    for (QToolButton* button : box->Buttons()) {
        // Only buttons whose tooltip ends in QChar 0x25BE are tried, and the loop stops after the
        // first.
        if (!button->toolTip().endsWith(QChar(0x25BE))) continue;
        // A right-button press at local point (10, 10), sent synchronously, so the flyout menu
        // exists when FlyoutMenu is read next.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), button->mapToGlobal(QPointF(10, 10)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QMenu* menu = box->FlyoutMenu();
        // Sized before the grab, so the picture has the menu's full size without showing it as a
        // popup.
        menu->adjustSize();
        auto* shot = new QLabel(host.get());
        // A popup over the window, not a control of it (see WindowProbe).
        shot->setProperty(kPopupPictureProperty, true);
        shot->setPixmap(menu->grab());
        // Placed right below the button, converted to host coordinates.
        shot->move(button->mapTo(host.get(), QPoint(0, button->height())));
        shot->adjustSize();
        menu->close();
        break;
    }
    return host;
}

// Stacks one options bar per tool in full-width strips, each OptionsBarHeight tall with a line at
// the bottom. The host's height is the sum, so seven found tools of height h give 7h.
std::unique_ptr<QWidget> OptionsBarWindow(TFormMain& AMain)
{
    auto host = std::make_unique<TPanelsSample>(AMain.Theme());
    const TThemeTokens tokens = host->Theme->GetTokens();
    const char* tools[] = {"pencil", "bucket", "gradient", "dither-brush", "magic-wand", "eyedropper", "hand"};
    int y = 0;
    for (const char* id : tools) {
        auto* row = new TFillRect(host.get(), tokens.Colors.BgPanel, tokens.Colors.Line, TFillRect::SideBottom);
        row->setGeometry(0, y, 1100, static_cast<int>(tokens.Metrics.OptionsBarHeight));
        auto* bar = new TToolOptionsBar(row);
        bar->setGeometry(row->rect());
        bar->SetTheme(host->Theme);
        const int32_t index = host->Registry->IndexOf(id);
        // An unknown tool id is skipped without advancing y.
        if (index < 0) continue;
        // Starts as Pencil; TryIconIdFromName may replace it with the icon named by the registry
        // entry.
        TIconId icon = TIconId::Pencil;
        TryIconIdFromName(host->Registry->GetEntry(index).IconName, icon);
        bar->SetTool(host->Registry->GetEntry(index).Tool, icon);
        y += row->height();
    }
    host->resize(1100, y);
    return host;
}

const TScreenshotRegistrar registrar({
    {"side-panels", SidePanelsWindow},
    {"toolbox", ToolboxWindow},
    {"tool-options-bar", OptionsBarWindow},
});

} // namespace

} // namespace qm
