/*
 * Builds the help window: a scrolling column of heading, paragraph and shortcut rows generated
 * from the shortcut list and the support e-mail address, above a bar with the customise and close
 * buttons. AddRow appends each row widget to the content layout and to FRows; once all rows exist,
 * the constructor widens every keys label to fit the longest key text. Esc is routed to accept, so
 * the only result other than OK is ResultCustomizeShortcuts.
 */
#include "shell/ui/UFormHelp.h"

#include "model/ULocalization.h"
#include "shell/UAuthorInfo.h"
#include "shell/UThemeStyle.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

// Sets font and text colour and returns the same label, so a label can be created and styled in
// one expression.
QLabel* MakeLabel(QLabel* ALabel, const QFont& AFont, TAlphaColor AColor)
{
    ALabel->setFont(AFont);
    SetTextColor(ALabel, AColor);
    return ALabel;
}

} // namespace

TFormHelp::TFormHelp(QWidget* AOwner, const IThemePtr& ATheme, const std::vector<THelpShortcut>& AShortcuts)
    : QDialog(AOwner), FTokens(DialogTokens(ATheme.get()))
{
    setWindowTitle(QString::fromStdString(Translate("Guida di Quillmere")));
    // CustomizeWindowHint drops the default decorations, and the listed hints put back only the
    // title bar, system menu, maximise and close buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The panel background comes from the theme; the scroll area and the content widget, matched
    // by its object name "HelpContent", are transparent and borderless so that background shows
    // through.
    setStyleSheet(QString::fromStdString("QDialog { background-color: " + StyleColorText(FTokens.Colors.BgPanel) +
                                         "; } QScrollArea, #HelpContent { background: transparent; border: none; }"));
    resize(640, 680);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FScroll = new QScrollArea(this);
    // A resizable widget follows the viewport's width, which the word-wrapped labels need; with
    // the horizontal bar off, long text wraps instead of scrolling sideways.
    FScroll->setWidgetResizable(true);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScroll->setFrameShape(QFrame::NoFrame);
    // The holder gives the scroll area its outer margins: 20 left, 12 top, 8 right.
    auto* scrollHolder = new QWidget(this);
    auto* scrollMargins = new QVBoxLayout(scrollHolder);
    scrollMargins->setContentsMargins(20, 12, 8, 0);
    scrollMargins->addWidget(FScroll);
    // Created without a parent; setWidget below hands it to the scroll area.
    auto* content = new QWidget;
    content->setObjectName("HelpContent");
    FContent = new QVBoxLayout(content);
    FContent->setContentsMargins(0, 0, 12, 12);  // room for the scroll bar
    FContent->setSpacing(0);
    FScroll->setWidget(content);
    layout->addWidget(scrollHolder, 1);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(20, 8, 20, 16);
    FShortcuts = new QPushButton(QString::fromStdString(Translate("Personalizza le scorciatoie…")), bar);
    FShortcuts->setFixedSize(220, 28);
    FShortcuts->setAutoDefault(false);
    FClose = new QPushButton(QString::fromStdString(Translate("Chiudi")), bar);
    FClose->setFixedSize(96, 28);
    FClose->setDefault(true);
    barRow->addWidget(FShortcuts);
    barRow->addStretch();
    barRow->addWidget(FClose);
    layout->addWidget(bar);
    connect(FClose, &QPushButton::clicked, this, &QDialog::accept);
    // done closes the dialog with exec returning ResultCustomizeShortcuts, 4.
    connect(FShortcuts, &QPushButton::clicked, this, [this] { done(ResultCustomizeShortcuts); });

    for (const THelpRow& row : HelpRows(AShortcuts, AuthorContact().SupportEmail)) AddRow(row);
    // The stretch keeps the rows packed at the top when they are shorter than the window.
    FContent->addStretch();
    // The keys column is 190 wide, or as wide as its longest text and a gap, so no key is cut.
    int keysWidth = 190;
    // Example: if the longest key text measures 200 pixels, every keys label becomes 212 wide; if
    // every text is narrower than 178, all stay 190.
    const auto keyLabels = content->findChildren<QLabel*>("Keys");
    for (QLabel* keys : keyLabels)
        keysWidth = std::max(keysWidth, TextWidthCeil(keys->fontMetrics(), keys->text()) + 12);
    for (QLabel* keys : keyLabels) keys->setFixedWidth(keysWidth);
}

// Creates one widget for the row's kind, tags it with a "helpKind" property holding the kind's
// integer value, and appends it to the content layout and to FRows in order.
void TFormHelp::AddRow(const THelpRow& ARow)
{
    const TThemeFonts& fonts = FTokens.Fonts;
    const TThemeColors& colors = FTokens.Colors;
    QWidget* row = nullptr;
    switch (ARow.Kind) {
    case THelpRowKind::Heading: {
        // A heading's top margin is added as layout spacing before it, not inside its widget.
        if (ARow.TopMargin > 0) FContent->addSpacing(ARow.TopMargin);
        QLabel* heading = MakeLabel(new QLabel(QString::fromStdString(ARow.Text)),
                                    ThemeFont(fonts.UIFamily, fonts.SizePanelTitle, QFont::DemiBold), colors.Text);
        heading->setFixedHeight(22);
        row = heading;
        break;
    }
    case THelpRowKind::Paragraph: {
        QLabel* paragraph = MakeLabel(new QLabel(QString::fromStdString(ARow.Text)),
                                      ThemeFont(fonts.UIFamily, fonts.SizeBody, QFont::Normal), colors.TextMuted);
        paragraph->setWordWrap(true);
        paragraph->setContentsMargins(0, 2, 0, 4);
        row = paragraph;
        break;
    }
    case THelpRowKind::Shortcut: {
        // One line, 22 high; a description longer than its column wraps onto more lines.
        row = new QWidget;
        // A minimum rather than a fixed height, so a wrapped description can make the row taller.
        row->setMinimumHeight(22);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        QLabel* keys = MakeLabel(new QLabel(QString::fromStdString(ARow.Keys)),
                                 ThemeFont(fonts.MonoFamily, fonts.SizeMono, QFont::Normal), colors.Text);
        keys->setObjectName("Keys");
        // A provisional width; the constructor later gives every label named "Keys" the same final
        // width.
        keys->setFixedWidth(190);
        keys->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        keys->setContentsMargins(0, 3, 0, 2);
        QLabel* name = MakeLabel(new QLabel(QString::fromStdString(ARow.Text)),
                                 ThemeFont(fonts.UIFamily, fonts.SizeBody, QFont::Normal), colors.TextMuted);
        name->setObjectName("Description");
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        name->setContentsMargins(0, 3, 0, 2);
        line->addWidget(keys);
        // The description has stretch 1, so it takes all the width left after the keys column.
        line->addWidget(name, 1);
        break;
    }
    }
    row->setProperty("helpKind", static_cast<int>(ARow.Kind));
    FContent->addWidget(row);
    FRows.push_back(row);
}

// Esc and the window's close button both end in reject; routing them to accept gives the same
// result as "Chiudi".
void TFormHelp::reject()
{
    accept();
}

} // namespace qm
