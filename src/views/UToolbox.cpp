/*
 * Lays out and runs the tool palette: one checkable button per visible tool or flyout, separator
 * lines, and an optional record button, placed from the grid that LayoutToolbox computes for the
 * box's width. A change of registry, hidden groups or record handler, or a width that changes the
 * column count, calls Rebuild. Rebuild builds at once when the box is visible and otherwise sets
 * FStale and defers the build. A press goes first to ButtonPressed, which records the modifiers
 * and whether the flyout corner was hit. The click that follows goes to ButtonClicked, which
 * either opens the flyout menu or activates the tool and calls OnToolSelected. FFlyoutChoice
 * remembers the member each flyout button shows, and RefreshPressed sets the checked states from
 * FActiveTool.
 */
#include "views/UToolbox.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "model/ULocalization.h"
#include "shell/ui/URetireWidget.h"
#include "shell/ui/UThemeRemap.h"
#include "shell/ui/UWindowChrome.h"
#include "tools/UToolRegistry.h"
#include "views/UDockLayout.h"
#include "views/UPixelIcon.h"
#include "views/core/UToolboxLayout.h"

namespace qm {

namespace {

// Each button stores its registry index and its flyout name as dynamic properties, read back
// through ButtonIndex and the flyout property.
constexpr const char* kIndexProperty = "qmToolIndex";
constexpr const char* kFlyoutProperty = "qmFlyout";

std::string ShortcutText(char16_t AKey)
{
    // A key of 0 means the tool has no shortcut and gives an empty text.
    if (AKey == 0) return {};
    return QString(QChar(AKey)).toStdString();
}

// The small triangle in a flyout button's corner.
class TFlyoutMark : public QWidget {
public:
    // The mark is transparent to the mouse, so presses on the corner reach the button beneath it,
    // where ButtonPressed detects them.
    TFlyoutMark(QWidget* AParent, TAlphaColor AColor) : QWidget(AParent), FColor(AColor)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        // A right-angled triangle filling the lower-right half of the widget.
        path.moveTo(width(), 0);
        path.lineTo(width(), height());
        path.lineTo(0, height());
        path.closeSubpath();
        painter.fillPath(path, ToQColor(FColor));
    }

private:
    TAlphaColor FColor;
};

} // namespace

// A tool button that tells the toolbox about every press before the button handles it.
class TToolboxButton : public QToolButton {
public:
    // The buttons never take the focus, so it stays on the toolbox, which handles the arrow keys.
    TToolboxButton(TToolbox* AOwner) : QToolButton(AOwner), FOwner(AOwner) { setFocusPolicy(Qt::NoFocus); }

protected:
    void mousePressEvent(QMouseEvent* AEvent) override
    {
        // Runs before the base handler, so the modifiers and the corner flag are already set when
        // clicked fires on release.
        FOwner->ButtonPressed(this, AEvent->button(), AEvent->position().toPoint(), AEvent->modifiers());
        QToolButton::mousePressEvent(AEvent);
    }

private:
    TToolbox* FOwner;
};

TToolbox::TToolbox(QWidget* AParent) : TBoundView(AParent)
{
    // Strong focus lets the box receive the arrow keys that keyPressEvent handles.
    setFocusPolicy(Qt::StrongFocus);
    FFlyoutMenu = new QMenu(this);
    FGroup = new QButtonGroup(this);
    FGroup->setObjectName("quillmere-tools");
    // Non-exclusive, so RefreshPressed alone decides which button is checked and can leave all of
    // them unchecked.
    FGroup->setExclusive(false);
}

TToolbox::~TToolbox()
{
    // Forgets the registry and releases the active tool before the widget base deletes the
    // buttons.
    FRegistry = nullptr;
    FActiveTool.reset();
}

// A button without the property reads as index 0.
int32_t TToolbox::ButtonIndex(const QToolButton* AButton) { return AButton->property(kIndexProperty).toInt(); }

int32_t TToolbox::ColumnsFor(int32_t AWidth) const { return ToolboxColumns(AWidth, Tokens().Metrics.ToolButtonSize); }

int32_t TToolbox::ColumnsToFit(int32_t AHeight, int32_t AMinColumns, int32_t AMaxColumns,
                               const TToolRegistry* ARegistry) const
{
    const TToolRegistry* registry = ARegistry ? ARegistry : FRegistry;
    // Without a registry the answer is AMinColumns, but never less than 1.
    if (!registry) return std::max(1, AMinColumns);
    const TThemeTokens tokens = Tokens();
    // The record slot counts only while a record handler is set, the same rule that BuildButtons
    // and HeightFor use.
    return ToolboxColumnsToFit(*registry, FFlyoutChoice, FHiddenGroups, AHeight, tokens.Metrics.ToolButtonSize,
                               tokens.Metrics.Space2, static_cast<bool>(FOnRecordClick), AMinColumns, AMaxColumns,
                               tokens.Metrics.Space2);
}

int32_t TToolbox::WidthFor(int32_t AColumns) const
{
    return static_cast<int32_t>(std::ceil(ToolboxWidthFor(AColumns, Tokens().Metrics.ToolButtonSize)));
}

int32_t TToolbox::HeightFor(int32_t AWidth) const
{
    if (!FRegistry) return 0;
    const TThemeTokens tokens = Tokens();
    const double b = tokens.Metrics.ToolButtonSize;
    const TToolboxGrid grid = LayoutToolbox(*FRegistry, FFlyoutChoice, FHiddenGroups, AWidth, b, tokens.Metrics.Space2,
                                            static_cast<bool>(FOnRecordClick));
    // The bottom of the laid-out grid plus one more Space2 margin, rounded up to whole pixels.
    return static_cast<int32_t>(std::ceil(ToolboxGridBottom(grid, b, tokens.Metrics.Space2) + tokens.Metrics.Space2));
}

int32_t TToolbox::ContentBottom() const
{
    // Builds first if needed, so the bottom reflects the current buttons; geometry().bottom() is
    // the last pixel row inside a button, hence the + 1.
    EnsureBuilt();
    int32_t bottom = 0;
    for (const QToolButton* button : FButtons) bottom = std::max(bottom, button->geometry().bottom() + 1);
    if (FRecordButton) bottom = std::max(bottom, FRecordButton->geometry().bottom() + 1);
    return bottom;
}

void TToolbox::SetRegistry(TToolRegistry* AValue)
{
    FRegistry = AValue;
    Rebuild();
}

void TToolbox::SetHiddenGroups(uint32_t AValue)
{
    // An unchanged mask skips the rebuild.
    if (AValue == FHiddenGroups) return;
    FHiddenGroups = AValue;
    Rebuild();
}

void TToolbox::SetRecording(bool AValue)
{
    FRecording = AValue;
    RefreshPressed();
}

void TToolbox::SetRecordHint(const std::string& AValue)
{
    FRecordHint = AValue;
    // Only the tooltip changes now; the stored hint is also used by the next build.
    if (FRecordButton) FRecordButton->setToolTip(QString::fromStdString(AValue));
}

void TToolbox::SetOnRecordClick(std::function<void(TToolbox&)> AHandler)
{
    FOnRecordClick = std::move(AHandler);
    // Rebuilds because the record button is laid out only while a handler is set.
    Rebuild();
}

int32_t TToolbox::FirstOfFlyout(const std::string& AFlyout) const
{
    // Returns the first registry index in the flyout, or -1 when there is none or no registry.
    for (int32_t i = 0; FRegistry && i < FRegistry->GetCount(); ++i)
        if (FRegistry->GetEntry(i).Flyout == AFlyout) return i;
    return -1;
}

void TToolbox::Rebuild()
{
    // A hidden box only marks itself stale, and showEvent builds it before its first paint.
    if (!isVisible()) {
        FStale = true;
        return;
    }
    BuildButtons();
}

void TToolbox::showEvent(QShowEvent* AEvent)
{
    // Before the box is painted: its first frame shows the buttons.
    EnsureBuilt();
    TBoundView::showEvent(AEvent);
}

void TToolbox::BuildButtons()
{
    FStale = false;
    // Cleared because the old buttons go away, so the pointer would otherwise outlive its button.
    FFlyoutButton = nullptr;
    // A button may be rebuilt away while its own click is being handled: it goes at the next turn,
    // and gives up the focus first.
    const auto drop = [](QWidget* AWidget) { RetireWidget(AWidget); };
    for (QToolButton* button : FButtons) {
        FGroup->removeButton(button);
        drop(button);
    }
    for (TFillRect* line : FSeparators) drop(line);
    drop(FRecordButton);
    FRecordButton = nullptr;
    FRecordIcon = nullptr;
    FButtons.clear();
    FIcons.clear();
    FSeparators.clear();
    // With no registry the box stays empty.
    if (!FRegistry) return;

    const TThemeTokens tokens = Tokens();
    // The pressed tool shows in the accent colour, its glyph in the colour drawn on the accent.
    const QString sheet = QString("QToolButton { border: none; border-radius: %1px; background: transparent; }"
                                  "QToolButton:hover { background: %2; }"
                                  "QToolButton:checked { background: %3; }")
                              .arg(tokens.Metrics.RadiusButton)
                              .arg(ToQColor(tokens.Colors.BgHover).name(QColor::HexArgb),
                                   ToQColor(tokens.Colors.Accent).name(QColor::HexArgb));
    // Setting a sheet polishes the whole box again, the buttons still on their way out included.
    if (styleSheet() != sheet) setStyleSheet(sheet);
    // The button size is rounded to whole pixels, and the same value goes to the layout, so grid
    // positions match the buttons' sizes.
    const int32_t b = static_cast<int32_t>(std::lround(tokens.Metrics.ToolButtonSize));
    const TToolboxGrid grid = LayoutToolbox(*FRegistry, FFlyoutChoice, FHiddenGroups, width(), b,
                                            tokens.Metrics.Space2, static_cast<bool>(FOnRecordClick));
    // resizeEvent compares against FColumns to decide whether a new width needs a rebuild.
    FColumns = grid.Columns;
    const auto newButton = [&](double AX, double AY) {
        auto* button = new TToolboxButton(this);
        button->setGeometry(static_cast<int>(std::lround(AX)), static_cast<int>(std::lround(AY)), b, b);
        button->setCheckable(true);
        button->setAutoRaise(true);
        return button;
    };
    const auto newGlyph = [&](QToolButton* AButton, TIconId AIcon) {
        auto* glyph = new TPixelIcon(AButton);
        // Centres the 24-pixel glyph, e.g. a 32-pixel button gives an offset of 4.
        glyph->setGeometry((b - 24) / 2, (b - 24) / 2, 24, 24);
        glyph->SetIcon(AIcon);
        glyph->SetTheme(GetTheme());
        return glyph;
    };
    for (const TToolboxLine& line : grid.Lines) {
        auto* rect = new TFillRect(this, tokens.Colors.Line);
        rect->setAttribute(Qt::WA_TransparentForMouseEvents);
        rect->setGeometry(static_cast<int>(std::lround(line.X)), static_cast<int>(std::lround(line.Y)),
                          static_cast<int>(std::lround(line.Width)), 1);
        rect->show();
        FSeparators.push_back(rect);
    }
    for (const TToolboxSlot& slot : grid.Buttons) {
        const TToolEntry entry = FRegistry->GetEntry(slot.Index);
        QToolButton* button = newButton(slot.X, slot.Y);
        FGroup->addButton(button);
        std::string hint = entry.Tool->GetName();
        // A tool with a shortcut gets a tooltip of the form "Name (K)".
        if (entry.Shortcut != 0) hint = TranslateFmt("%s (%s)", hint, ShortcutText(entry.Shortcut));
        button->setProperty(kIndexProperty, slot.Index);
        button->setProperty(kFlyoutProperty, QString::fromStdString(slot.Flyout));
        connect(button, &QToolButton::clicked, this, [this, button] { ButtonClicked(button); });
        if (!slot.Flyout.empty()) {
            auto* mark = new TFlyoutMark(button, tokens.Colors.TextMuted);
            // A 5-pixel triangle whose right and bottom edges stand 3 pixels inside the button's
            // corner; the tooltip also gains a down-pointing mark.
            mark->setGeometry(b - 8, b - 8, 5, 5);
            hint += " \u25BE";
        }
        button->setToolTip(QString::fromStdString(hint));
        // An unknown icon name keeps the glyph's default icon.
        TPixelIcon* glyph = newGlyph(button, TIconId::Pencil);
        TIconId icon{};
        if (TryIconIdFromName(entry.IconName, icon)) glyph->SetIcon(icon);
        // FButtons and FIcons are filled together, so entry i of one belongs to entry i of the
        // other in RefreshPressed.
        FButtons.push_back(button);
        FIcons.push_back(glyph);
        button->show();
    }
    if (grid.HasRecord) {
        FRecordButton = newButton(grid.RecordX, grid.RecordY);
        FRecordButton->setToolTip(QString::fromStdString(FRecordHint));
        connect(FRecordButton, &QToolButton::clicked, this, [this] { RecordClicked(); });
        FRecordIcon = newGlyph(FRecordButton, TIconId::RecordFrame);
        FRecordButton->show();
    }
    // Checked states are set from FActiveTool after every build.
    RefreshPressed();
}

void TToolbox::RefreshPressed()
{
    for (size_t i = 0; i < FButtons.size(); ++i) {
        bool pressed = false;
        if (FRegistry && FActiveTool) {
            const int32_t index = ButtonIndex(FButtons[i]);
            // The index is checked against the registry's range, and a button is pressed only when
            // its entry holds the very same tool object as FActiveTool.
            pressed = index >= 0 && index < FRegistry->GetCount() && FRegistry->GetEntry(index).Tool == FActiveTool;
        }
        FButtons[i]->setChecked(pressed);
        FIcons[i]->SetColorRole(pressed ? TIconColorRole::OnAccent : TIconColorRole::Text);
    }
    if (FRecordButton) {
        // The record button follows FRecording, not its own toggling.
        FRecordButton->setChecked(FRecording);
        FRecordIcon->SetColorRole(FRecording ? TIconColorRole::OnAccent : TIconColorRole::Text);
    }
}

void TToolbox::SetActiveTool(const std::shared_ptr<ITool>& AValue)
{
    FActiveTool = AValue;
    // The index is -1 when there is no tool, no registry, or the registry does not know the tool's
    // id.
    const int32_t index = FActiveTool && FRegistry ? FRegistry->IndexOf(FActiveTool->GetId()) : -1;
    // A tool outside any flyout, or one the registry does not know, only needs the checked states
    // refreshed.
    if (index < 0 || FRegistry->GetEntry(index).Flyout.empty()) {
        RefreshPressed();
        return;
    }
    const std::string flyout = FRegistry->GetEntry(index).Flyout;
    // If the flyout already shows this tool, its button exists and only needs checking; otherwise
    // the flyout's choice switches to the tool and a rebuild makes its button show it.
    if (ShownFlyoutMember(*FRegistry, FFlyoutChoice, flyout, FirstOfFlyout(flyout)) == index) {
        RefreshPressed();
        return;
    }
    FFlyoutChoice[flyout] = FActiveTool->GetId();
    Rebuild();
}

void TToolbox::ButtonPressed(QToolButton* AButton, Qt::MouseButton AMouse, const QPoint& APos, Qt::KeyboardModifiers AMods)
{
    // The modifiers of each press are kept in FClickShift for the selection that follows;
    // ButtonClicked clears them after OnToolSelected returns.
    FClickShift = {};
    if (AMods & Qt::ShiftModifier) FClickShift.Include(TToolModifier::Shift);
    if (AMods & Qt::ControlModifier) FClickShift.Include(TToolModifier::Ctrl);
    if (AMods & Qt::AltModifier) FClickShift.Include(TToolModifier::Alt);
    FMenuClick = false;
    // Buttons outside any flyout need nothing more.
    if (AButton->property(kFlyoutProperty).toString().isEmpty()) return;
    // A right press opens the flyout menu at once.
    if (AMouse == Qt::RightButton) {
        OpenFlyout(AButton);
        return;
    }
    const int32_t b = AButton->width();
    // A left press in the bottom-right 11 by 11 square marks the click as a menu click; with a
    // 32-pixel button, (22, 25) counts and (20, 25) does not.
    if (APos.x() >= b - 11 && APos.y() >= b - 11) FMenuClick = true;
}

void TToolbox::ButtonClicked(QToolButton* AButton)
{
    if (FMenuClick) {
        FMenuClick = false;
        OpenFlyout(AButton);
        const int32_t index = ButtonIndex(AButton);
        // The click has toggled the checkable button, so its checked state is set again from the
        // active tool.
        AButton->setChecked(FActiveTool && FRegistry && FRegistry->GetEntry(index).Tool == FActiveTool);
        return;
    }
    if (!FRegistry) return;
    // The tool is activated first so that OnToolSelected sees it; the guard clears the click
    // modifiers when this method returns.
    SetActiveTool(FRegistry->GetEntry(ButtonIndex(AButton)).Tool);
    struct TClear {
        TToolModifiers& Shift;
        ~TClear() { Shift = {}; }
    } clear{FClickShift};
    if (OnToolSelected) OnToolSelected(*this);
}

void TToolbox::OpenFlyout(QToolButton* AButton)
{
    FFlyoutButton = AButton;
    FFlyoutMenu->clear();
    // Menu icons are drawn at the screen's scale rounded to a whole number, never below 1.
    const int32_t scale = std::max(1, RoundHalfEven(devicePixelRatioF()));
    const std::string flyout = AButton->property(kFlyoutProperty).toString().toStdString();
    const int32_t shown = ButtonIndex(AButton);
    const TAlphaColor text = Tokens().Colors.Text;
    for (int32_t i = 0; FRegistry && i < FRegistry->GetCount(); ++i) {
        const TToolEntry entry = FRegistry->GetEntry(i);
        if (entry.Flyout != flyout) continue;
        QAction* item = FFlyoutMenu->addAction(QString::fromStdString(entry.Tool->GetName()));
        item->setData(i);
        item->setCheckable(true);
        // The member that the button shows now is the checked item.
        item->setChecked(i == shown);
        TIconId icon{};
        if (TryIconIdFromName(entry.IconName, icon)) {
            QPixmap pixmap = QPixmap::fromImage(IconImage(icon, text, scale));
            pixmap.setDevicePixelRatio(scale);
            item->setIcon(QIcon(pixmap));
        }
        connect(item, &QAction::triggered, this, [this, i] { FlyoutItemClick(i); });
    }
    // Pops up under the button's lower-left corner without blocking.
    FFlyoutMenu->popup(AButton->mapToGlobal(QPoint(0, AButton->height())));
}

void TToolbox::FlyoutItemClick(int32_t AIndex)
{
    if (!FRegistry || AIndex < 0 || AIndex >= FRegistry->GetCount()) return;
    const TToolEntry entry = FRegistry->GetEntry(AIndex);
    // Remembers the choice and sets the tool directly; the deferred Rebuild then shows it on the
    // flyout button.
    FFlyoutChoice[entry.Flyout] = entry.Tool->GetId();
    FActiveTool = entry.Tool;
    // The menu is still closing: the buttons are replaced afterwards.
    QTimer::singleShot(0, this, [this] {
        Rebuild();
        struct TClear {
            TToolModifiers& Shift;
            ~TClear() { Shift = {}; }
        } clear{FClickShift};
        if (OnToolSelected) OnToolSelected(*this);
    });
}

void TToolbox::RecordClicked()
{
    // The checked state follows FRecording rather than the click; only SetRecording changes it.
    FRecordButton->setChecked(FRecording);
    if (FOnRecordClick) FOnRecordClick(*this);
}

void TToolbox::keyPressEvent(QKeyEvent* AEvent)
{
    const int key = AEvent->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
    // Only Shift, Ctrl and Alt count; a key with any of them, or a key that is not an arrow, goes
    // to the base class.
    const Qt::KeyboardModifiers mods = AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (!arrow || mods != Qt::NoModifier) {
        TBoundView::keyPressEvent(AEvent);
        return;
    }
    AEvent->accept();
    if (FButtons.empty()) return;
    // Finds the button of the active tool; when there is none, the first button is chosen.
    int32_t current = -1;
    for (size_t i = 0; i < FButtons.size(); ++i)
        if (FActiveTool && FRegistry && FRegistry->GetEntry(ButtonIndex(FButtons[i])).Tool == FActiveTool)
            current = static_cast<int32_t>(i);
    int32_t next = 0;
    if (current >= 0) {
        // Left and Up step back, Right and Down step forward, in FButtons order and clamped at
        // both ends.
        const int32_t step = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 1;
        next = std::clamp(current + step, 0, static_cast<int32_t>(FButtons.size()) - 1);
    }
    // Clears any leftover menu-click flag, so the key activates the tool instead of opening a
    // flyout.
    FMenuClick = false;
    ButtonClicked(FButtons[static_cast<size_t>(next)]);
}

void TToolbox::resizeEvent(QResizeEvent* AEvent)
{
    TBoundView::resizeEvent(AEvent);
    // Rebuilds only when the new width changes the column count.
    if (FRegistry && ColumnsFor(width()) != FColumns) Rebuild();
}

void TToolbox::paintEvent(QPaintEvent*)
{
    // The box paints nothing but its focus ring, and only while it has the focus.
    if (!hasFocus()) return;
    QPainter painter(this);
    DrawFocusRing(painter, QRectF(rect()), ToQColor(Tokens().Colors.FocusRing), 1.0);
}

} // namespace qm
