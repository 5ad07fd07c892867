/*
 * Builds and lays out the bar's controls for one tool and keeps them in step with that tool's
 * options. SetTool, SetLineHeight and a new theme binding all lead to Rebuild. Rebuild retires the
 * old controls, makes one fixed-width group widget per item inside the content widget (the tool's
 * icon and name first, then one group per option), and ends in PlaceGroups. A resize only calls
 * PlaceGroups, which wraps the groups into lines and reports the needed height through
 * OnHeightChange. Each control keeps a raw pointer to its option in a dynamic property, and while
 * RefreshValues copies option values back into the controls, FRefreshing stops the controls'
 * handlers from writing those values to the options again.
 */
#include "views/UToolOptionsBar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "model/ULocalization.h"
#include "shell/ui/UFieldValues.h"
#include "shell/ui/URetireWidget.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolTypes.h"
#include "views/UDockLayout.h"
#include "views/UPixelIcon.h"

namespace qm {

namespace {

// Name of the dynamic property that holds a control's option pointer; KeepOption writes it and
// OptionOf reads it, so both must use the same name.
constexpr const char* kOptionProperty = "qmToolOption";

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// The option is stored as an untyped pointer and the bar does not own it, so the option must
// outlive the control that carries it.
void KeepOption(QObject* AControl, TToolOption* AOption)
{
    AControl->setProperty(kOptionProperty, QVariant::fromValue(static_cast<void*>(AOption)));
}

// Colours one widget's text through its own style sheet; the colour is written as #AARRGGBB so its
// alpha is kept, and the background is transparent.
void SetTextColor(QWidget* AWidget, TAlphaColor AColor)
{
    AWidget->setStyleSheet(QString("color: %1; background: transparent;").arg(ToQColor(AColor).name(QColor::HexArgb)));
}

} // namespace

TToolOptionsBar::TToolOptionsBar(QWidget* AParent) : TBoundView(AParent)
{
    // Every control lives inside this child rather than in the bar itself, so Rebuild can clear
    // them all by walking its children and RefreshValues can search them from one root.
    FContent = new QWidget(this);
    FContent->setGeometry(rect());
}

// Releases the bar's share of the tool here in the destructor body, before the widget base deletes
// the child controls that point at its options.
TToolOptionsBar::~TToolOptionsBar() { FTool.reset(); }

TToolOption* TToolOptionsBar::OptionOf(const QObject* AControl)
{
    // A control without the property yields a null pointer, which is how RefreshValues tells
    // option controls apart from groups and labels.
    return static_cast<TToolOption*>(AControl->property(kOptionProperty).value<void*>());
}

int32_t TToolOptionsBar::TextWidth(const std::string& AText) const
{
    // The family the bar draws its texts in.
    const QFontMetricsF metrics(ThemeFont(Tokens().Fonts.UIFamily, Tokens().Fonts.SizeBody));
    // The advance is rounded up and 2 pixels are added, e.g. an advance of 40.3 gives 41 + 2 = 43.
    return static_cast<int32_t>(std::ceil(metrics.horizontalAdvance(Q(AText)))) + 2;
}

void TToolOptionsBar::SetTool(const std::shared_ptr<ITool>& ATool, TIconId AIcon)
{
    FTool = ATool;
    FToolIcon = AIcon;
    Rebuild();
}

void TToolOptionsBar::SetLineHeight(int32_t AHeight)
{
    // An unchanged height skips the rebuild, because every rebuild retires and recreates all the
    // controls.
    if (AHeight == FLineHeight) return;
    FLineHeight = AHeight;
    Rebuild();
}

void TToolOptionsBar::resizeEvent(QResizeEvent* AEvent)
{
    TBoundView::resizeEvent(AEvent);
    // Keeps the content the size of the bar, then wraps the existing groups again without
    // rebuilding them.
    FContent->setGeometry(rect());
    PlaceGroups();
}

void TToolOptionsBar::PlaceGroups()
{
    // Without groups (no tool) there is nothing to place, and the needed height stays as Rebuild
    // left it.
    if (FGroups.empty()) return;
    const int32_t left = static_cast<int32_t>(std::lround(Tokens().Metrics.Space3));
    // Example with Space3 rounding to 8, a bar 300 wide and groups 150 and 120 wide: the first
    // group goes to (8, 0) and x becomes 174; 174 + 120 passes 300, so the second group goes to
    // (8, one line height).
    int32_t x = left, y = 0;
    for (QWidget* group : FGroups) {
        // A group that would pass the right edge starts the next line (unless it is the first).
        if (x > left && x + group->width() > width()) {
            x = left;
            y += FBuiltLineHeight;
        }
        group->move(x, y);
        // The separator stands in the gap before the first option, on the same line.
        if (FSeparator && FGroups.size() > 1 && group == FGroups[1]) {
            // The separator hides when the first option's group starts a new line, since there is
            // then no gap on its left. The offset 8 is half of the 16-pixel gap, and 20 is the
            // separator's height, centred in the line.
            FSeparator->setVisible(x > left);
            FSeparator->move(x - 8, y + (FBuiltLineHeight - 20) / 2);
        }
        // A 16-pixel gap between groups, the same gap that Rebuild's group lambda leaves.
        x += group->width() + 16;
    }
    // The height is the bottom of the last line, and it is reported only when it differs from the
    // last value reported.
    const int32_t needed = y + FBuiltLineHeight;
    if (needed != FNeededHeight) {
        FNeededHeight = needed;
        if (OnHeightChange) OnHeightChange(needed);
    }
}

void TToolOptionsBar::Rebuild()
{
    // The old controls leave at once but are freed at the next turn: the bar may be rebuilt while
    // its theme is calling its subscribers, the old tool icon among them, or from a click on one
    // of its own buttons. A control with the focus gives it up first, so that a menu or dialog
    // open over the window never hands it back to a control that is gone.
    const QObjectList old = FContent->children();
    for (QObject* child : old) {
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            RetireWidget(widget);
        } else {
            // Objects that are not widgets cannot be retired, so they are detached and deleted at
            // the next turn.
            child->setParent(nullptr);
            child->deleteLater();
        }
    }
    // These lists point at the retired controls, so they are cleared before anything can use them.
    FGroups.clear();
    FSeparator = nullptr;
    if (!FTool) {
        // With no tool the bar reports a height of zero, and does so only if the last reported
        // height was not already zero.
        if (FNeededHeight != 0) {
            FNeededHeight = 0;
            if (OnHeightChange) OnHeightChange(0);
        }
        return;
    }
    const TThemeTokens tokens = Tokens();
    // An FLineHeight of 0 means the bar's current height is used. That height is kept in
    // FBuiltLineHeight so that PlaceGroups lines up with the groups as they were built.
    const int32_t h = FLineHeight > 0 ? FLineHeight : height();
    FBuiltLineHeight = h;
    const int32_t ch = static_cast<int32_t>(std::lround(tokens.Metrics.ControlHeight));
    // Centres the controls in the line, e.g. a 32-pixel line and a 24-pixel control give a y of 4.
    const int32_t controlY = (h - ch) / 2;
    const QFont body = ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizeBody);
    int32_t x = static_cast<int32_t>(std::lround(tokens.Metrics.Space3));
    // Choice buttons: raised, and in the accent colour while chosen.
    FContent->setStyleSheet(
        QString("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: 0 4px; }"
                "QToolButton:hover { background: %5; }"
                "QToolButton:checked { background: %6; color: %7; border-color: %6; }")
            .arg(ToQColor(tokens.Colors.BgRaised).name(QColor::HexArgb), ToQColor(tokens.Colors.Text).name(QColor::HexArgb),
                 ToQColor(tokens.Colors.Line).name(QColor::HexArgb))
            .arg(tokens.Metrics.RadiusButton)
            .arg(ToQColor(tokens.Colors.BgHover).name(QColor::HexArgb), ToQColor(tokens.Colors.Accent).name(QColor::HexArgb),
                 ToQColor(tokens.Colors.OnAccent).name(QColor::HexArgb)));
    // Each group is a plain widget at the running x and the full line height; x then moves on by
    // its width plus 16. The order of these calls is the order in which PlaceGroups lays the
    // groups out.
    const auto group = [&](int32_t AWidth) {
        auto* layout = new QWidget(FContent);
        layout->setGeometry(x, 0, AWidth, h);
        layout->show();
        x += AWidth + 16;
        FGroups.push_back(layout);
        return layout;
    };
    // The caption sits at the group's left edge with 4 extra pixels of width; the control beside
    // it starts at cw + 8.
    const auto caption = [&](QWidget* AGroup, const std::string& AText) {
        auto* label = new QLabel(Q(AText), AGroup);
        label->setFont(body);
        label->setGeometry(0, 0, TextWidth(AText) + 4, h);
        SetTextColor(label, tokens.Colors.TextMuted);
        return label;
    };

    const std::string name = FTool->GetName();
    QFont semibold = body;
    semibold.setWeight(QFont::DemiBold);
    semibold.setItalic(false);
    semibold.setStretch(QFont::Unstretched);
    // The name is measured in the weight it is drawn in.
    const int32_t nameWidth = static_cast<int32_t>(std::ceil(QFontMetricsF(semibold).horizontalAdvance(Q(name)))) + 2;
    // 30 pixels make room for the 24-pixel icon and a 6-pixel gap before the name label.
    QWidget* toolGroup = group(nameWidth + 30);
    auto* icon = new TPixelIcon(toolGroup);
    icon->setGeometry(0, (h - 24) / 2, 24, 24);
    icon->SetIcon(FToolIcon);
    icon->SetColorRole(TIconColorRole::AccentFg);
    icon->SetTheme(GetTheme());
    auto* label = new QLabel(Q(name), toolGroup);
    label->setFont(semibold);
    // Within its group (the width holds the text with a pixel to spare on each side).
    label->setGeometry(30, 0, nameWidth, h);
    SetTextColor(label, tokens.Colors.Text);

    const TToolOptionList& options = FTool->GetOptions();
    if (!options.empty()) {
        // The separator belongs to the content, not to a group, so PlaceGroups moves it along with
        // the first option's group. Here x is already past the tool group, so x - 8 is the middle
        // of the 16-pixel gap.
        auto* separator = new TFillRect(FContent, tokens.Colors.Line);
        separator->setAttribute(Qt::WA_TransparentForMouseEvents);
        separator->setGeometry(x - 8, (h - 20) / 2, 1, 20);
        separator->show();
        FSeparator = separator;
    }
    for (const auto& option : options) {
        TToolOption* opt = option.get();
        const std::string text = Translate(opt->Caption());
        const int32_t cw = TextWidth(text);
        switch (opt->Kind()) {
        case TToolOptionKind::Number: {
            // A caption, an 8-pixel offset, then a 72-pixel spin box.
            QWidget* g = group(cw + 8 + 72);
            caption(g, text);
            auto* spin = new QSpinBox(g);
            spin->setGeometry(cw + 8, controlY, 72, ch);
            spin->setRange(opt->MinValue(), opt->MaxValue());
            spin->setValue(opt->Value());
            // A number typed counts once confirmed, so that Escape drops it whole.
            spin->setKeyboardTracking(false);
            KeepOption(spin, opt);
            connect(spin, &QSpinBox::valueChanged, this, [this, opt](int AValue) {
                // FRefreshing stops the values that RefreshValues sets from being written back
                // into the option; the toggle and combo handlers below follow the same rule.
                if (!FRefreshing) opt->SetValue(AValue);
            });
            break;
        }
        case TToolOptionKind::Toggle: {
            // The check box draws its own text, so it has no caption, and the 26 pixels past the
            // text go to its indicator.
            QWidget* g = group(cw + 26);
            auto* check = new QCheckBox(Q(text), g);
            check->setFont(body);
            check->setGeometry(0, 0, cw + 26, h);
            check->setChecked(opt->AsBoolean());
            KeepOption(check, opt);
            connect(check, &QCheckBox::toggled, this, [this, opt](bool AValue) {
                if (!FRefreshing) opt->SetAsBoolean(AValue);
            });
            break;
        }
        case TToolOptionKind::Choice: {
            const std::vector<std::string>& choices = opt->Choices();
            // Up to five choices show as a row of buttons, each as wide as its text plus 20; six
            // or more use a combo box.
            if (choices.size() <= 5) {
                int32_t total = 0;
                for (const std::string& choice : choices) total += TextWidth(Translate(choice)) + 20;
                QWidget* g = group(cw + 8 + total);
                caption(g, text);
                // A QButtonGroup is exclusive by default, so checking one choice button unchecks
                // the others.
                auto* radio = new QButtonGroup(g);
                radio->setObjectName(Q(fmt::sprintf("opt-%s-%s", FTool->GetId(), opt->Id())));
                int32_t bx = cw + 8;
                for (size_t c = 0; c < choices.size(); ++c) {
                    const std::string shown = Translate(choices[c]);
                    auto* button = new QToolButton(g);
                    button->setText(Q(shown));
                    button->setFont(body);
                    button->setCheckable(true);
                    button->setGeometry(bx, controlY, TextWidth(shown) + 20, ch);
                    // The choice's index is stored on the button so that RefreshValues can compare
                    // it with the option's value.
                    button->setProperty("qmChoice", static_cast<int>(c));
                    button->setChecked(static_cast<int32_t>(c) == opt->Value());
                    radio->addButton(button, static_cast<int>(c));
                    KeepOption(button, opt);
                    // This handler does not test FRefreshing: RefreshValues changes these buttons
                    // through setChecked, which emits toggled but not clicked, so only a user's
                    // click writes the option.
                    connect(button, &QToolButton::clicked, this, [opt, button, c] {
                        opt->SetValue(static_cast<int32_t>(c));
                        button->setChecked(true);
                    });
                    bx += TextWidth(shown) + 20;
                }
            } else {
                int32_t widest = 0;
                // The combo box is as wide as the widest translated choice plus 40.
                for (const std::string& choice : choices) widest = std::max(widest, TextWidth(Translate(choice)) + 40);
                QWidget* g = group(cw + 8 + widest);
                caption(g, text);
                auto* combo = new QComboBox(g);
                combo->setGeometry(cw + 8, controlY, widest, ch);
                for (const std::string& choice : choices) combo->addItem(Q(Translate(choice)));
                combo->setCurrentIndex(opt->Value());
                KeepOption(combo, opt);
                connect(combo, &QComboBox::currentIndexChanged, this, [this, opt](int AIndex) {
                    // An index of -1, which the combo box reports when it has no current item, is
                    // never written to the option.
                    if (!FRefreshing && AIndex >= 0) opt->SetValue(AIndex);
                });
            }
            break;
        }
        }
    }
    // Widgets created inside an already visible parent stay hidden until shown, so every control
    // is shown here.
    for (QWidget* child : FContent->findChildren<QWidget*>()) child->show();
    PlaceGroups();
}

void TToolOptionsBar::RefreshValues()
{
    if (!FTool) return;
    FRefreshing = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FRefreshing};
    // Recurses through children that carry no option, such as the groups; a control that carries
    // an option is updated and not searched further.
    const std::function<void(QObject*)> walk = [&](QObject* AParent) {
        for (QObject* child : AParent->children()) {
            TToolOption* opt = OptionOf(child);
            if (!opt) {
                walk(child);
                continue;
            }
            if (auto* spin = qobject_cast<QSpinBox*>(child)) {
                ShowFieldValue(*spin, opt->Value());
            } else if (auto* check = qobject_cast<QCheckBox*>(child)) {
                // The check box and the combo box are compared first, so a control whose value is
                // already right emits no signal.
                if (check->isChecked() != opt->AsBoolean()) check->setChecked(opt->AsBoolean());
            } else if (auto* button = qobject_cast<QToolButton*>(child)) {
                // Each choice button is checked only when its stored index equals the option's
                // value.
                button->setChecked(button->property("qmChoice").toInt() == opt->Value());
            } else if (auto* combo = qobject_cast<QComboBox*>(child)) {
                if (combo->currentIndex() != opt->Value()) combo->setCurrentIndex(opt->Value());
            }
        }
    };
    walk(FContent);
}

} // namespace qm
