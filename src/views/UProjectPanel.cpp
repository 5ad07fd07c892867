/*
 * Builds the project panel. A header holds the title and four tool buttons, followed by a
 * clickable trail of the folder's ancestors, a name filter, and a scrolling TProjectFileList, all
 * placed by dock layout. SetFolder keeps the full entries, filters them into the shown list handed
 * to the file list, and asks the owner for unknown thumbnails. User actions leave only through the
 * On* callbacks, with list indexes resolved against the shown entries. The right edge doubles as a
 * grip that resizes the panel between kMinWidth and kMaxWidth.
 */
#include "views/UProjectPanel.h"

#include "views/UTrimmedLabel.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "shell/ui/UThemeRemap.h"
#include "views/UDockLayout.h"
#include "views/UPixelIcon.h"
#include "views/UProjectFileList.h"

namespace qm {

namespace {

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// The header's height with a title of one line, and its buttons' side.
constexpr int kHeaderHeight = 30;
constexpr int kHeaderButtonSize = 26;

// Lower case by the user's locale, as the filter compares names.
std::string LowerByLocale(const std::string& AText)
{
    return QLocale::system().toLower(QString::fromStdString(AText)).toStdString();
}

constexpr const char* kSeparator = " \u203A ";
constexpr const char* kElision = "\u2026 \u203A ";

} // namespace

// The trail only forwards painting and presses to the panel, which keeps the hit boxes.
void TProjectTrail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (OnPaint) OnPaint(painter);
}

void TProjectTrail::mousePressEvent(QMouseEvent* AEvent)
{
    QWidget::mousePressEvent(AEvent);
    if (OnPress) OnPress(AEvent->position());
}

TProjectPanel::TProjectPanel(QWidget* AParent) : TBoundView(AParent)
{
    setObjectName("ProjectPanel");
    resize(240, 400);
    setMouseTracking(true);
    TDockLayout& layout = DockLayoutOf(this);
    layout.setContentsMargins(8, 4, 8, 4);

    FHeader = new QWidget(this);
    FHeader->resize(200, kHeaderHeight);
    // The header has its own dock layout, so the title fills whatever room the right-docked
    // buttons leave.
    DockLayoutOf(FHeader);
    Dock(FHeader, TDockAlign::Top);
    FTitle = new TTrimmedLabel(FHeader);
    FTitle->setObjectName("ProjectPanelTitle");
    FTitle->setWordWrap(false);
    FTitle->setTextFormat(Qt::PlainText);
    FTitle->setMinimumWidth(0);
    // Zero minimum width and an ignored horizontal policy let a long title shrink with the panel
    // instead of widening the header.
    FTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Dock(FTitle, TDockAlign::Client);
    // A title on two lines makes the header taller, the buttons centred beside it; only a title
    // cut even on two lines says itself whole, over the header.
    FTitle->OnShownChange = [this](int ALines, bool ACut) {
        // A two-line title with 16-unit line spacing needs 2*16+8 = 40, giving each button
        // (40-26)/2 = 7 units above and below. A single line gives max(30, 24) = 30 and 2 units.
        const int height = std::max(kHeaderHeight, ALines * FTitle->fontMetrics().lineSpacing() + 8);
        const int room = (height - kHeaderButtonSize) / 2;
        for (QToolButton* button : FButtons) DockLayoutOf(FHeader).SetMargins(button, QMargins(2, room, 0, room));
        FHeader->resize(FHeader->width(), height);
        FHeader->setToolTip(ACut ? FTitle->FullText() : QString());
    };
    // FButtons keeps this order. Retranslate's tooltips and FolderButtonClick's use of the front
    // button both depend on it.
    AddHeaderButton(TIconId::Folder, [this] { FolderButtonClick(); });
    AddHeaderButton(TIconId::Refresh, [this] {
        if (OnRefresh) OnRefresh(*this);
    });
    // The view button is kept so UpdateViewIcon can swap its icon.
    FViewButton = AddHeaderButton(TIconId::Grid, [this] { ViewButtonClick(); });
    AddHeaderButton(TIconId::Close, [this] {
        if (OnCloseRequest) OnCloseRequest(*this);
    });

    FTrail = new TProjectTrail(this);
    FTrail->setObjectName("ProjectTrail");
    FTrail->resize(200, 22);
    FTrail->OnPaint = [this](QPainter& APainter) { TrailPaint(APainter); };
    FTrail->OnPress = [this](QPointF APoint) { TrailMouseDown(APoint); };
    Dock(FTrail, TDockAlign::Top);

    FFilter = new QLineEdit(this);
    FFilter->setObjectName("ProjectFilter");
    FFilter->setClearButtonEnabled(false);
    Dock(FFilter, TDockAlign::Top, QMargins(0, 2, 0, 6));
    // Every edit refilters at once, which also resets the list's selection through SetEntries.
    connect(FFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    StackInOrder({FHeader, FTrail, FFilter});

    FScroll = new QScrollArea(this);
    FScroll->setFrameShape(QFrame::NoFrame);
    // A resizable scroll widget keeps the content as wide as the viewport. The list's fixed
    // height, which follows its entries, sets how far the area scrolls.
    FScroll->setWidgetResizable(true);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A transparent scroll area and content let the panel's own fill show through.
    FScroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    auto* content = new QWidget;
    DockLayoutOf(content);
    FScroll->setWidget(content);
    Dock(FScroll, TDockAlign::Client);
    FList = new TProjectFileList(content);
    Dock(FList, TDockAlign::Top);
    FList->OnOpen = [this](TProjectFileList&, int32_t AIndex) { ListOpen(AIndex); };
    FList->OnContext = [this](TProjectFileList&, int32_t AIndex, QPoint APoint) { ListContext(AIndex, APoint); };

    FFolderMenu = new QMenu(this);
    FFolderMenu->setObjectName("ProjectFolderMenu");
    FContextMenu = new QMenu(this);
    FContextMenu->setObjectName("ProjectContextMenu");
    // Retranslate needs the buttons, trail and list, and UpdateViewIcon needs FViewButton, so both
    // run last.
    Retranslate();
    UpdateViewIcon();
}

QToolButton* TProjectPanel::AddHeaderButton(TIconId AIcon, std::function<void()> AOnClick)
{
    auto* button = new QToolButton(FHeader);
    button->resize(kHeaderButtonSize, kHeaderButtonSize);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    auto* icon = new TPixelIcon(button);
    icon->SetIcon(AIcon);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    Dock(icon, TDockAlign::Center);
    // The icon pointer is stored as a property so ThemeChanged and ViewButtonIcon can cast it
    // back.
    button->setProperty("qmIcon", QVariant::fromValue(static_cast<void*>(icon)));
    // Centres the button in the header's current height. OnShownChange redoes this when the title
    // changes that height.
    const int room = (FHeader->height() - kHeaderButtonSize) / 2;
    Dock(button, TDockAlign::Right, QMargins(2, room, 0, room));
    connect(button, &QToolButton::clicked, this, [AOnClick] { AOnClick(); });
    FButtons.push_back(button);
    return button;
}

void TProjectPanel::Retranslate()
{
    FTitle->SetFullText(Q(Translate("Cartella di progetto")));
    FFilter->setPlaceholderText(Q(Translate("Filtra per nome")));
    const std::string hints[] = {Translate("Scegli cartella"), Translate("Aggiorna"), Translate("Griglia o elenco"),
                                 Translate("Chiudi il pannello")};
    // The four hints follow the buttons' creation order.
    for (size_t i = 0; i < FButtons.size(); ++i) FButtons[i]->setToolTip(Q(hints[i]));
    FTrail->update();
    FList->update();
}

TPixelIcon* TProjectPanel::ViewButtonIcon() const
{
    return static_cast<TPixelIcon*>(FViewButton->property("qmIcon").value<void*>());
}

void TProjectPanel::StyleTitle()
{
    const TThemeTokens tokens = Tokens();
    QFont font = ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizePanelTitle);
    font.setBold(true);
    FTitle->setFont(font);
    // The colour goes in as #AARRGGBB, so its alpha is kept.
    FTitle->setStyleSheet(QString("color: %1; background: transparent;").arg(ToQColor(tokens.Colors.Text).name(QColor::HexArgb)));
}

void TProjectPanel::ThemeChanged()
{
    for (QToolButton* button : FButtons)
        static_cast<TPixelIcon*>(button->property("qmIcon").value<void*>())->SetTheme(GetTheme());
    FList->SetTheme(GetTheme());
    StyleTitle();
    FTrail->update();
    update();
}

void TProjectPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const TThemeTokens tokens = Tokens();
    painter.fillRect(rect(), ToQColor(tokens.Colors.BgPanel));
    const double px = DevicePixel();
    // A one-device-pixel line on the right edge separates the panel, with its width given by
    // DevicePixel.
    painter.fillRect(QRectF(width() - px, 0, px, height()), ToQColor(tokens.Colors.Line));
}

TProjectViewMode TProjectPanel::GetViewMode() const { return FList->GetViewMode(); }

void TProjectPanel::SetViewMode(TProjectViewMode AMode)
{
    FList->SetViewMode(AMode);
    UpdateViewIcon();
}

void TProjectPanel::UpdateViewIcon()
{
    // The button shows the mode a press switches to.
    ViewButtonIcon()->SetIcon(GetViewMode() == TProjectViewMode::List ? TIconId::Grid : TIconId::ViewList);
}

void TProjectPanel::SetOnQueryState(TProjectStateEvent AEvent) { FList->OnQueryState = std::move(AEvent); }

void TProjectPanel::SetFolder(const std::string& AFolder, const std::vector<TProjectEntry>& AEntries)
{
    // Another folder clears the filter; the same one reached by another path (a link, a
    // separator more) keeps it.
    if (!SameFolder(AFolder, FFolder)) {
        // Blocking the signal stops the clear from refiltering the old entries. ApplyFilter runs
        // below with the new ones.
        const QSignalBlocker block(FFilter);
        FFilter->clear();
    }
    FFolder = AFolder;
    FAll = AEntries;
    // Thumbnails of entries outside this folder are dropped first, so the cache holds only the
    // current folder.
    FList->DropUnusedThumbnails(AEntries);
    ApplyFilter();
    std::vector<TProjectEntry> missing;
    // Folders get no thumbnail request. Files already thumbnailed or marked failed are skipped.
    // The handler is called even when nothing is missing.
    for (const TProjectEntry& entry : AEntries)
        if (entry.Kind != TProjectEntryKind::Folder && !FList->HasThumbnail(entry.Key())) missing.push_back(entry);
    if (OnNeedThumbnails) OnNeedThumbnails(*this, missing);
}

void TProjectPanel::ApplyFilter()
{
    // FShown is the list the file list's indexes refer to, and names are compared after lowering
    // by the system locale.
    FShown = FilterProjectEntries(FAll, FFilter->text().toStdString(), LowerByLocale);
    FList->SetEntries(FShown);
    FTrail->update();
}

void TProjectPanel::SetThumbnail(const std::string& AKey, const TRgbaImage& AImage, bool AOk)
{
    FList->SetThumbnail(AKey, AImage, AOk);
}

void TProjectPanel::RefreshStates() { FList->update(); }

std::vector<TProjectEntry> TProjectPanel::SelectedEntries() const
{
    std::vector<TProjectEntry> entries;
    // Indexes come from the file list, which holds a copy of FShown, so they index FShown
    // directly.
    for (int32_t index : FList->SelectedIndexes()) entries.push_back(FShown[static_cast<size_t>(index)]);
    return entries;
}

void TProjectPanel::TrailPaint(QPainter& APainter)
{
    const TThemeTokens tokens = Tokens();
    const TThemeColors& colors = tokens.Colors;
    APainter.setFont(ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizeBody));
    const QFontMetricsF metrics(APainter.font());
    const double width = FTrail->width(), height = FTrail->height();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // Hit boxes and the elision flag are rebuilt on every paint. A press before the first paint
    // finds no hit boxes.
    FTrailHits.clear();
    FTrailElided = false;
    if (FFolder.empty()) {
        APainter.setPen(ToQColor(colors.TextMuted));
        APainter.drawText(QRectF(0, 0, width, height), flags, Q(Translate("Nessuna cartella scelta")));
        return;
    }
    const std::vector<std::string> chain = FolderChain(FFolder);
    std::vector<QString> labels;
    std::vector<double> widths;
    for (const std::string& part : chain) {
        labels.push_back(Q(FolderChainLabel(part)));
        widths.push_back(metrics.horizontalAdvance(labels.back()));
    }
    const QString separator = QString::fromUtf8(kSeparator), elision = QString::fromUtf8(kElision);
    // From the label, separator and elision widths and the trail width, FirstTrailLabel returns
    // the first label to draw. When it is above zero, the labels before it are replaced by the
    // elision prefix.
    const int32_t first = FirstTrailLabel(widths, metrics.horizontalAdvance(separator), metrics.horizontalAdvance(elision), width);
    double x = 0;
    const auto draw = [&](const QString& AText, double ATextWidth, TAlphaColor AColor) {
        // The box is clipped to the room left and never goes negative. x still advances by the
        // full text width, so boxes past the right edge get zero width.
        const QRectF box(x, 0, std::max(0.0, std::min(ATextWidth, width - x)), height);
        APainter.setPen(ToQColor(AColor));
        APainter.drawText(box, flags, AText);
        x += ATextWidth;
        return box;
    };
    if (first > 0) {
        FTrailElided = true;
        draw(elision, metrics.horizontalAdvance(elision), colors.TextMuted);
    }
    const int32_t last = static_cast<int32_t>(chain.size()) - 1;
    for (int32_t i = first; i <= last; ++i) {
        // Every label but the last is drawn in the accent colour and gets a hit box. The last is
        // drawn in the text colour and gets none.
        const QRectF box = draw(labels[static_cast<size_t>(i)], widths[static_cast<size_t>(i)], i == last ? colors.Text : colors.AccentFg);
        if (i == last) break;
        FTrailHits.emplace_back(box, chain[static_cast<size_t>(i)]);
        draw(separator, metrics.horizontalAdvance(separator), colors.TextMuted);
    }
}

void TProjectPanel::TrailMouseDown(QPointF APoint)
{
    // The first box containing the point wins. A press on a separator or on the elision prefix
    // does nothing.
    for (const auto& [box, path] : FTrailHits)
        if (box.contains(APoint)) {
            if (OnNavigate) OnNavigate(*this, path);
            return;
        }
}

void TProjectPanel::FolderButtonClick()
{
    FFolderMenu->clear();
    // With no recent folders, the button goes straight to the chooser. Otherwise a menu under the
    // button lists the recent folders, a separator, and the chooser.
    if (FRecentFolders.empty()) {
        if (OnChooseFolder) OnChooseFolder(*this);
        return;
    }
    for (const std::string& folder : FRecentFolders)
        FFolderMenu->addAction(Q(folder), this, [this, folder] {
            if (OnNavigate) OnNavigate(*this, folder);
        });
    FFolderMenu->addSeparator();
    FFolderMenu->addAction(Q(Translate("Scegli cartella…")), this, [this] {
        if (OnChooseFolder) OnChooseFolder(*this);
    });
    QToolButton* button = FButtons.front();
    FFolderMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TProjectPanel::ViewButtonClick()
{
    // Going through SetViewMode keeps the button icon in step before the owner is told.
    SetViewMode(GetViewMode() == TProjectViewMode::Grid ? TProjectViewMode::List : TProjectViewMode::Grid);
    if (OnViewModeChange) OnViewModeChange(*this);
}

void TProjectPanel::ListOpen(int32_t AIndex)
{
    // Indexes outside the shown entries are ignored. A folder is navigated into, and any other
    // kind goes to OnOpenEntry.
    if (AIndex < 0 || AIndex >= static_cast<int32_t>(FShown.size())) return;
    // The copy stays valid even if a callback replaces FShown.
    const TProjectEntry entry = FShown[static_cast<size_t>(AIndex)];
    if (entry.Kind == TProjectEntryKind::Folder) {
        if (OnNavigate) OnNavigate(*this, entry.Path);
    } else if (OnOpenEntry) {
        OnOpenEntry(*this, entry);
    }
}

// The clicked index is unused. The menu acts on the whole selection, which the right press has
// just updated, and shows nothing when the selection is empty.
void TProjectPanel::ListContext(int32_t, QPoint AScreenPoint)
{
    const std::vector<TProjectEntry> selected = SelectedEntries();
    if (selected.empty()) return;
    FContextMenu->clear();
    const struct {
        std::string Caption;
        TProjectAction Action;
    } items[] = {{Translate("Apri"), TProjectAction::Open},
                 {Translate("Riesporta le destinazioni"), TProjectAction::Reexport},
                 {Translate("Operazioni in blocco…"), TProjectAction::Batch},
                 {Translate("Collega la palette al documento attivo"), TProjectAction::LinkPalette},
                 {Translate("Mostra nella cartella del sistema"), TProjectAction::Reveal}};
    for (const auto& item : items) {
        // Each action captures its own TProjectAction and a copy of the selection as it was when
        // the menu opened.
        QAction* action = FContextMenu->addAction(Q(item.Caption), this, [this, action = item.Action, selected] {
            if (OnAction) OnAction(*this, action, selected);
        });
        action->setData(static_cast<int>(item.Action));
        action->setEnabled(ProjectActionEnabled(item.Action, selected));
    }
    FContextMenu->popup(AScreenPoint);
}

void TProjectPanel::mousePressEvent(QMouseEvent* AEvent)
{
    TBoundView::mousePressEvent(AEvent);
    // Only a left press inside the grip, tested on the local x, starts a resize.
    if (AEvent->button() != Qt::LeftButton || !InResizeGrip(AEvent->position().x())) return;
    FResizing = true;
    FResizeStartX = AEvent->globalPosition().x();
    FResizeStartWidth = width();
    // The press's implicit grab keeps the moves coming while the pointer leaves the panel.
}

void TProjectPanel::mouseMoveEvent(QMouseEvent* AEvent)
{
    TBoundView::mouseMoveEvent(AEvent);
    if (FResizing) {
        const double moved = AEvent->globalPosition().x() - FResizeStartX;
        // The width follows the pointer's global movement since the press. A 240-wide panel
        // dragged 35.5 right gives RoundHalfEven(275.5) = 276, which is then clamped to
        // kMinWidth..kMaxWidth.
        const int wanted = RoundHalfEven(FResizeStartWidth + moved);
        resize(std::clamp(wanted, kMinWidth, kMaxWidth), height());
        return;
    }
    // Outside a resize, the cursor shows whether the pointer is over the grip.
    setCursor(InResizeGrip(AEvent->position().x()) ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void TProjectPanel::mouseReleaseEvent(QMouseEvent* AEvent)
{
    TBoundView::mouseReleaseEvent(AEvent);
    // Releasing the pointer ends a resize in progress.
    if (!FResizing) return;
    FResizing = false;
}

} // namespace qm
