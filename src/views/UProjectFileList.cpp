/*
 * Holds one folder's entries and draws them as a grid or as rows. Cell, thumbnail-box, name and
 * open-mark rectangles all come from the shared layout functions, given the view mode and the
 * widget width. Thumbnails arrive from outside, are stored premultiplied by entry key, and failed
 * keys are kept apart. Kind icons stand in for missing thumbnails and are cached per kind until
 * the theme changes. Presses feed TProjectSelection and are reported through the On* callbacks.
 * The owner answers each file's open and modified state at paint time.
 */
#include "views/UProjectFileList.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "model/ULocalization.h"
#include "shell/ui/UThemeRemap.h"
#include "views/UPixelIcon.h"

namespace qm {

namespace {

QRectF ToQRect(const TPanelRect& ARect) { return QRectF(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()); }

TIconId KindIconId(TProjectEntryKind AKind)
{
    switch (AKind) {
    case TProjectEntryKind::Folder: return TIconId::Folder;
    case TProjectEntryKind::Project: return TIconId::Pencil;
    case TProjectEntryKind::Image: return TIconId::PanelPreview;
    case TProjectEntryKind::Aseprite: return TIconId::PanelLayers;
    case TProjectEntryKind::Palette: return TIconId::PanelPalette;
    }
    // Reached only for a value outside the enumeration, which falls back to the folder icon.
    return TIconId::Folder;
}

} // namespace

TProjectFileList::TProjectFileList(QWidget* AParent) : TBoundView(AParent)
{
    setObjectName("ProjectFileList");
    UpdateHeight();
}

void TProjectFileList::SetViewMode(TProjectViewMode AMode)
{
    if (AMode == FViewMode) return;
    FViewMode = AMode;
    UpdateHeight();
    update();
}

void TProjectFileList::SetEntries(const std::vector<TProjectEntry>& AEntries)
{
    FEntries = AEntries;
    // Resetting with the new count keeps selection indexes within the new entries.
    FSelection.Reset(static_cast<int32_t>(FEntries.size()));
    UpdateHeight();
    update();
    // Listeners are told even when both the old and the new lists are empty.
    if (OnSelectionChange) OnSelectionChange(*this);
}

void TProjectFileList::SetThumbnail(const std::string& AKey, const TRgbaImage& AImage, bool AOk)
{
    // A picture with zero width or height counts as a failure even when AOk is set. A later
    // success for the same key clears its earlier failure mark.
    if (AOk && AImage.Width >= 1 && AImage.Height >= 1) {
        // Converted once, on arrival; painting only draws it.
        FThumbs[AKey] = PremultipliedImage(AImage);
        FFailed.erase(AKey);
    } else {
        FFailed.insert(AKey);
    }
    update();
}

bool TProjectFileList::HasThumbnail(const std::string& AKey) const
{
    return FThumbs.count(AKey) > 0 || FFailed.count(AKey) > 0;
}

void TProjectFileList::DropUnusedThumbnails(const std::vector<TProjectEntry>& AKeep)
{
    std::unordered_set<std::string> keep;
    for (const TProjectEntry& entry : AKeep) keep.insert(entry.Key());
    // Anything whose key is not among AKeep is erased from both the thumbnails and the failure
    // marks. HasThumbnail then reports it as unknown, so it is requested again.
    std::erase_if(FThumbs, [&](const auto& AItem) { return keep.count(AItem.first) == 0; });
    std::erase_if(FFailed, [&](const std::string& AKey) { return keep.count(AKey) == 0; });
}

int32_t TProjectFileList::ColumnCount() const { return ProjectListColumns(FViewMode, width()); }

QRectF TProjectFileList::ItemRect(int32_t AIndex) const
{
    return ToQRect(ProjectListItemRect(FViewMode, width(), AIndex));
}

int32_t TProjectFileList::IndexAt(double X, double Y) const
{
    return ProjectListIndexAt(FViewMode, width(), static_cast<int32_t>(FEntries.size()), X, Y);
}

void TProjectFileList::UpdateHeight()
{
    // The layout height may be fractional, and rounding up keeps the last row whole.
    // setFixedHeight is skipped when the height is unchanged.
    const int height = static_cast<int>(std::ceil(ProjectListHeight(FViewMode, width(), static_cast<int32_t>(FEntries.size()))));
    if (height != this->height()) setFixedHeight(height);
}

void TProjectFileList::ThemeChanged()
{
    // Emptying the kind-icon cache makes the next paint render the icons again with the new
    // theme's colour.
    FIcons.clear();
    update();
}

void TProjectFileList::resizeEvent(QResizeEvent* AEvent)
{
    TBoundView::resizeEvent(AEvent);
    UpdateHeight();
}

const QImage& TProjectFileList::KindIcon(TProjectEntryKind AKind, TAlphaColor AColor)
{
    // The cache is keyed by kind alone. AColor and the glyph scale are used only when a kind is
    // first rendered, which is why ThemeChanged empties it.
    auto [slot, added] = FIcons.try_emplace(static_cast<int>(AKind));
    if (added) slot->second = IconImage(KindIconId(AKind), AColor, GlyphScale());
    return slot->second;
}

void TProjectFileList::paintEvent(QPaintEvent* AEvent)
{
    QPainter painter(this);
    const TThemeTokens tokens = Tokens();
    const TThemeColors& colors = tokens.Colors;
    painter.setFont(ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizeBody));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // With no entries, a single muted line in the first row's height says so, and nothing else is
    // drawn.
    if (FEntries.empty()) {
        painter.setPen(ToQColor(colors.TextMuted));
        painter.drawText(QRectF(8, 0, width() - 16, kProjectRowHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(Translate("Nessun file da mostrare")));
        return;
    }
    const QFontMetricsF metrics(painter.font());
    const auto measure = [&](const std::string& AText) { return metrics.horizontalAdvance(QString::fromStdString(AText)); };
    const bool grid = FViewMode == TProjectViewMode::Grid;
    // Kind icons are drawn 32 units square in the grid and 16 in rows.
    const double iconSide = grid ? 32 : 16;
    const QRectF dirty = AEvent->rect();
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const TProjectEntry& entry = FEntries[i];
        const TPanelRect cell = ProjectListItemRect(FViewMode, width(), static_cast<int32_t>(i));
        if (!ToQRect(cell).intersects(dirty)) continue;  // a folder of thousands paints only what shows
        if (FSelection.Selected[i]) {
            // Antialiasing is on only for the rounded selection fill and is switched off again, so
            // the rest of the painting stays unantialiased.
            painter.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath path;
            path.addRoundedRect(ToQRect(cell), tokens.Metrics.RadiusField, tokens.Metrics.RadiusField);
            painter.fillPath(path, ToQColor(colors.SelectionBg));
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
        const QRectF box = ToQRect(ProjectThumbBox(FViewMode, cell));
        // Folders never show a thumbnail, even if one is stored under their key. Other entries
        // without a stored thumbnail, including failed ones, show their kind icon.
        const auto thumb = entry.Kind == TProjectEntryKind::Folder ? FThumbs.end() : FThumbs.find(entry.Key());
        if (thumb != FThumbs.end()) {
            const QImage& image = thumb->second;
            // ProjectThumbScale gives the factor that fits the image to the box, and the scaled
            // image is then centred. For example, a 64 x 32 image at scale 1 in a 96 x 96 box
            // starts 16 and 32 units in.
            const double scale = ProjectThumbScale(box.width(), box.height(), image.width(), image.height());
            const QSizeF size(image.width() * scale, image.height() * scale);
            const QPointF corner = SnapToDevicePixel(
                QPointF(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2));
            painter.drawImage(QRectF(corner, size), image);
        } else {
            const QImage& icon = KindIcon(entry.Kind, colors.TextMuted);
            const QPointF corner = SnapToDevicePixel(
                QPointF(std::floor(box.left() + (box.width() - iconSide) / 2), std::floor(box.top() + (box.height() - iconSide) / 2)));
            painter.drawImage(QRectF(corner, QSizeF(iconSide, iconSide)), icon);
        }
        bool open = false, modified = false;
        // Folders are never queried. Without an OnQueryState handler, every file draws as closed
        // and unmodified.
        if (entry.Kind != TProjectEntryKind::Folder && OnQueryState) OnQueryState(entry.Path, open, modified);
        const QRectF nameRect = ToQRect(ProjectNameRect(FViewMode, cell));
        // The modified mark is appended before fitting, so it is fitted to the name width together
        // with the name.
        const std::string name = EllipsizeText(modified ? entry.Name + " *" : entry.Name, nameRect.width(), measure);
        painter.setPen(ToQColor(colors.Text));
        painter.drawText(nameRect,
                         (grid ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
                         QString::fromStdString(name));
        // An open file gets an accent-coloured dot in its open-mark rectangle.
        if (open) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ToQColor(colors.AccentFg));
            painter.drawEllipse(ToQRect(ProjectOpenMarkRect(FViewMode, cell)));
            painter.setBrush(Qt::NoBrush);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    }
}

void TProjectFileList::mousePressEvent(QMouseEvent* AEvent)
{
    TBoundView::mousePressEvent(AEvent);
    const QPointF at = AEvent->position();
    const int32_t index = IndexAt(at.x(), at.y());
    if (AEvent->button() == Qt::RightButton) {
        // A right press goes through the selection's own rule, and empty space also updates the
        // selection. The context menu is requested only over an entry.
        FSelection.RightPress(index);
        update();
        if (OnSelectionChange) OnSelectionChange(*this);
        if (index >= 0 && OnContext) OnContext(*this, index, mapToGlobal(at.toPoint()));
        return;
    }
    // Middle presses select like left presses. Any other button is ignored.
    if (AEvent->button() != Qt::LeftButton && AEvent->button() != Qt::MiddleButton) return;
    const Qt::KeyboardModifiers modifiers = AEvent->modifiers();
    TProjectPress kind = TProjectPress::Plain;
    // Shift extends only when an anchor exists. With no anchor, the press falls through to the
    // Ctrl or Meta test and then to a plain press.
    if ((modifiers & Qt::ShiftModifier) && FSelection.Anchor >= 0) kind = TProjectPress::Shift;
    else if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) kind = TProjectPress::Toggle;
    FSelection.Press(index, kind);
    update();
    if (OnSelectionChange) OnSelectionChange(*this);
}

void TProjectFileList::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // The second press of a double click changes nothing (the base would treat it as a press);
    // the first one made the entry under the pointer the anchor. Empty space keeps the anchor
    // of an earlier press, so only an entry under the pointer is opened.
    AEvent->accept();
    const int32_t anchor = FSelection.Anchor;
    const int32_t index = IndexAt(AEvent->position().x(), AEvent->position().y());
    // OnOpen receives an index into the entries last given to SetEntries.
    if (index >= 0 && index == anchor && anchor < static_cast<int32_t>(FEntries.size()) && OnOpen) OnOpen(*this, anchor);
}

} // namespace qm
