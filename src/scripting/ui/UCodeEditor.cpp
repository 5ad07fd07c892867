/*
 * Puts a code editing core on screen as a Qt widget. Key, input-method, mouse, wheel, focus and
 * resize events become calls on FCore, and FCore's callbacks come back to repaint lines or areas,
 * restart the caret blink and relay change and caret notifications. Painting reads everything from
 * the core and the theme's tokens: bands, gutter numbers, coloured tokens, bracket boxes, caret,
 * scroll bars and the completion popup. The theme also chooses the monospaced font, and its
 * measured width and line height become the core's metrics, so a theme change measures again
 * before it repaints.
 */
#include "scripting/ui/UCodeEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "shell/ui/USystemFonts.h"
#include "shell/ui/UThemeRemap.h"

namespace qm {

namespace {

QFont ThemeFont(const std::string& AFamily, double ASize)
{
    QFont font(QString::fromStdString(AFamily));
    // The pixel size is rounded half to even and kept at least 1, so a size of 0.4 still gives a
    // 1-pixel font.
    font.setPixelSize(std::max(1, RoundHalfEven(ASize)));
    return font;
}

// Columns line up only when every character is equally wide: a family the font database lacks
// (a bundled font that failed to register) or one that is not monospaced gives way to the
// family the system picks for the monospace style, then to the system's fixed font. A bundled
// family is registered when first asked for.
QFont MonospacedFont(const std::string& AFamily, double ASize)
{
    const int pixels = std::max(1, RoundHalfEven(ASize));
    RegisterEmbeddedFamily(AFamily);
    if (QFontDatabase::hasFamily(QString::fromStdString(AFamily))) {
        const QFont font = ThemeFont(AFamily, ASize);
        // QFontInfo reports the font actually matched, so a family that resolves to a proportional
        // substitute is refused here.
        if (QFontInfo(font).fixedPitch()) return font;
    }
    QFont hinted(QStringLiteral("monospace"));
    hinted.setStyleHint(QFont::Monospace);
    hinted.setFixedPitch(true);
    hinted.setPixelSize(pixels);
    // The hinted font is kept only when what the system resolves for it is fixed-pitch; otherwise
    // the system fixed font is used at the same pixel size.
    if (QFontInfo(hinted).fixedPitch()) return hinted;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(pixels);
    return fixed;
}

// TCodeRect stores edges, while QRectF wants a corner and a size. Box does the same for four raw
// edges: Box(10, 20, 30, 50) is 20 wide and 30 high at (10, 20).
QRectF RectOf(const TCodeRect& ARect) { return QRectF(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()); }
QRectF Box(double ALeft, double ATop, double ARight, double ABottom) { return QRectF(ALeft, ATop, ARight - ALeft, ABottom - ATop); }

TAlphaColor TokenColor(const TThemeTokens& ATokens, TLuaTokenKind AKind)
{
    switch (AKind) {
    case TLuaTokenKind::Keyword: return ATokens.Syntax.Keyword;
    case TLuaTokenKind::Builtin: return ATokens.Syntax.Builtin;
    case TLuaTokenKind::Api: return ATokens.Syntax.Api;
    case TLuaTokenKind::Number: return ATokens.Syntax.Number;
    case TLuaTokenKind::Str: return ATokens.Syntax.Str;
    case TLuaTokenKind::Comment: return ATokens.Syntax.Comment;
    case TLuaTokenKind::Operator: return ATokens.Syntax.Operator;
    case TLuaTokenKind::Plain: break;
    }
    // Plain tokens, and any value without a syntax colour, take the theme's normal text colour.
    return ATokens.Colors.Text;
}

const char* KindMark(TLuaItemKind AKind)
{
    switch (AKind) {
    case TLuaItemKind::Keyword: return "k";
    case TLuaItemKind::Func: return "ƒ";
    case TLuaItemKind::Method: return ":";
    case TLuaItemKind::Field: return ".";
    case TLuaItemKind::Module: return "▪";
    case TLuaItemKind::Local: return "·";
    }
    return "";
}

// The numeric key constant of a Qt key, 0 for keys the editor does not map.
uint16_t CodeKeyOf(const QKeyEvent& AEvent)
{
    const int key = AEvent.key();
    switch (key) {
    case Qt::Key_Backspace: return CodeKey::Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return CodeKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return CodeKey::Enter;
    case Qt::Key_Escape: return CodeKey::Escape;
    case Qt::Key_Space: return CodeKey::Space;
    case Qt::Key_PageUp: return CodeKey::PageUp;
    case Qt::Key_PageDown: return CodeKey::PageDown;
    case Qt::Key_End: return CodeKey::End;
    case Qt::Key_Home: return CodeKey::Home;
    case Qt::Key_Left: return CodeKey::Left;
    case Qt::Key_Up: return CodeKey::Up;
    case Qt::Key_Right: return CodeKey::Right;
    case Qt::Key_Down: return CodeKey::Down;
    case Qt::Key_Insert: return CodeKey::Insert;
    case Qt::Key_Delete: return CodeKey::Delete;
    case Qt::Key_Slash:
        // The keypad slash is told apart from the main one by the keypad modifier and gets its own
        // constant.
        return (AEvent.modifiers() & Qt::KeypadModifier) ? CodeKey::NumpadDivide : CodeKey::Slash;
    default: break;
    }
    // Letters pass through as their Qt key value (Qt::Key_A is 'A'), which EditorOwnsKey compares
    // with the CodeKey letters.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>(key);
    return 0;
}

} // namespace

TCodeEditor::TCodeEditor(QWidget* AParent) : QWidget(AParent)
{
    // Mouse tracking delivers moves without a pressed button, so MouseMove can set the pointer
    // shape while the mouse only hovers.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    // Qt does not erase the background before painting; paintEvent starts by filling the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without this attribute no inputMethodEvent arrives, and dead-key or composed characters
    // would be lost.
    setAttribute(Qt::WA_InputMethodEnabled);
    FBlink = new QTimer(this);
    // Each 530 ms timeout flips the caret and repaints only its strip.
    FBlink->setInterval(530);
    connect(FBlink, &QTimer::timeout, this, [this] { BlinkTimer(); });
    // The core's notifications pass through these lambdas, so FOnChange and FOnCaretChange may
    // stay empty or be set later.
    FCore.SetOnChange([this] {
        if (FOnChange) FOnChange();
    });
    FCore.SetOnCaretChange([this] {
        if (FOnCaretChange) FOnCaretChange();
    });
    FCore.SetOnResetBlink([this] { ResetBlink(); });
    FCore.SetOnRepaint([this](bool AAll, int32_t AFirst, int32_t ALast) { RepaintLines(AAll, AFirst, ALast); });
    // After rounding to whole pixels, the area grows by one pixel on each side, so the edges of a
    // fractional rectangle are repainted too.
    FCore.SetOnRepaintArea([this](const TCodeRect& AArea) { update(RectOf(AArea).toAlignedRect().adjusted(-1, -1, 1, 1)); });
    // Both directions use the application clipboard; with none available, reading gives empty text
    // and writing does nothing.
    FCore.SetClipboard(
        [] {
            QClipboard* clipboard = QGuiApplication::clipboard();
            return clipboard ? clipboard->text().toStdString() : std::string();
        },
        [](const std::string& AText) {
            if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(AText));
        });
    // Metrics are set before any theme exists, from the default family and the initial FFontSize,
    // so the core can measure from the start.
    UpdateMetrics();
}

TCodeEditor::~TCodeEditor()
{
    // The theme subscription and the core's notification callbacks are removed, so neither can
    // call into the widget while it is being destroyed.
    if (FTheme) FTheme->Unsubscribe(this);
    FBlink->stop();
    FCore.SetOnRepaint(nullptr);
    FCore.SetOnRepaintArea(nullptr);
    FCore.SetOnResetBlink(nullptr);
    FCore.SetOnChange(nullptr);
    FCore.SetOnCaretChange(nullptr);
}

void TCodeEditor::SetTheme(IThemePtr ATheme)
{
    // Setting the same theme again does nothing. A new theme replaces the old subscription, and
    // ThemeChanged runs even for a null theme.
    if (ATheme == FTheme) return;
    if (FTheme) FTheme->Unsubscribe(this);
    FTheme = std::move(ATheme);
    if (FTheme) FTheme->Subscribe(this, [this](ITheme&) { ThemeChanged(); });
    ThemeChanged();
}

void TCodeEditor::ThemeChanged()
{
    UpdateMetrics();
    update();
}

void TCodeEditor::UpdateMetrics()
{
    std::string family = "JetBrains Mono";
    if (FTheme) {
        const TThemeTokens tokens = FTheme->GetTokens();
        family = tokens.Fonts.MonoFamily;
        // The editor uses one pixel more than the theme's monospace size: SizeMono 12 gives a
        // 13-pixel font and a line height of RoundHalfEven(19.5) = 20.
        FFontSize = tokens.Fonts.SizeMono + 1;
    }
    FFont = MonospacedFont(family, FFontSize);
    const QFontMetricsF metrics(FFont);
    // Ten zeros are measured and divided by ten, so a 78-pixel run gives a width of 7.8. A font
    // that measures no width falls back to 0.6 of the font size.
    float charWidth = static_cast<float>(metrics.horizontalAdvance(QStringLiteral("0000000000")) / 10);
    if (charWidth <= 0) charWidth = 0.6f * FFontSize;
    FCore.SetMetrics(charWidth, static_cast<float>(RoundHalfEven(FFontSize * 1.5)));
    // A new character width or line height changes how far the view may scroll, so the scroll
    // position is clamped again.
    FCore.ClampScroll();
}

void TCodeEditor::ResetBlink()
{
    // Any call shows the caret at once and restarts the full interval; without focus the timer
    // stays stopped.
    FCaretOn = true;
    FBlink->stop();
    if (hasFocus()) FBlink->start();
}

void TCodeEditor::BlinkTimer()
{
    FCaretOn = !FCaretOn;
    const TCodePoint p = FCore.PosToPoint(FCore.Code().Caret());
    // Only a 4-pixel strip starting one pixel left of the caret is repainted, which covers the
    // 2-pixel bar that paintEvent draws.
    update(QRectF(p.X - 1, p.Y, 4, FCore.LineHeight()).toAlignedRect());
}

void TCodeEditor::RepaintLines(bool AAll, int32_t AFirstLine, int32_t ALastLine)
{
    if (AAll) {
        update();
        return;
    }
    const int32_t top = FCore.TopLine();
    const int32_t first = std::max(AFirstLine, top);
    const int32_t last = std::min(ALastLine, top + FCore.VisibleLines());
    QRegion region;
    // A range wholly outside the view repaints only the scroll-bar strip.
    if (first <= last) {
        const double y = (first - top) * static_cast<double>(FCore.LineHeight());
        region += QRectF(0, y, width(), (last - first + 1) * static_cast<double>(FCore.LineHeight())).toAlignedRect();
    }
    // The horizontal bar follows the longest line.
    region += QRect(0, height() - static_cast<int>(TCodeEditorCore::kScrollBarSize), width(),
                    static_cast<int>(TCodeEditorCore::kScrollBarSize));
    update(region);
}

namespace {

// Alt or Meta without Ctrl marks a command key (a button's mnemonic, a menu's letter): the editor
// neither types nor edits with it. AltGr is no such key: X11 reports it as a switch of the
// keyboard's group, without Alt; and Ctrl+Alt, which stands for AltGr on some keyboards, still
// types what it gives.
bool IsCommandChord(Qt::KeyboardModifiers AModifiers)
{
    return (AModifiers & (Qt::AltModifier | Qt::MetaModifier)) && !(AModifiers & Qt::ControlModifier);
}

// The keys the editor acts on itself: a shortcut of another action with the same key (Ctrl+A of
// a window's "select all", Delete of its "clear") must not take them while the editor has the focus.
bool EditorOwnsKey(const QKeyEvent& AEvent)
{
    const Qt::KeyboardModifiers modifiers = AEvent.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // With Alt or Meta held the key is never claimed, even together with Ctrl.
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) return false;
    const uint16_t key = CodeKeyOf(AEvent);
    if (modifiers == Qt::NoModifier)
        return key != 0 || !AEvent.text().isEmpty();
    // Shift was masked off above, so Ctrl+Shift+Z is claimed like Ctrl+Z. Only these editing and
    // movement keys are claimed with Ctrl; other Ctrl chords stay with window shortcuts.
    switch (key) {
    case CodeKey::A: case CodeKey::C: case CodeKey::V: case CodeKey::X: case CodeKey::Y: case CodeKey::Z:
    case CodeKey::Backspace: case CodeKey::Delete: case CodeKey::Home: case CodeKey::End: case CodeKey::Left:
    case CodeKey::Right: case CodeKey::Up: case CodeKey::Down: case CodeKey::Insert: case CodeKey::Space:
    case CodeKey::Slash: case CodeKey::NumpadDivide:
        return true;
    default: return false;
    }
}

} // namespace

bool TCodeEditor::event(QEvent* AEvent)
{
    // Accepting ShortcutOverride makes Qt deliver the key to the editor as a KeyPress instead of
    // firing a matching shortcut.
    if (AEvent->type() == QEvent::ShortcutOverride && EditorOwnsKey(*static_cast<QKeyEvent*>(AEvent))) {
        AEvent->accept();
        return true;
    }
    // Tab and Shift+Tab indent here instead of moving the focus; Ctrl+Tab still moves it.
    if (AEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(key->modifiers() & Qt::ControlModifier)) {
            // Without this, QWidget::event would use Tab for focus navigation before keyPressEvent
            // sees it.
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(AEvent);
}

void TCodeEditor::keyPressEvent(QKeyEvent* AEvent)
{
    const Qt::KeyboardModifiers modifiers = AEvent->modifiers();
    // A command key goes on to the window, where a mnemonic may take it, or nowhere.
    if (IsCommandChord(modifiers)) {
        QWidget::keyPressEvent(AEvent);
        return;
    }
    const bool ctrl = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    // Backtab is Qt's Shift+Tab, so it counts as shifted even when the event lacks the modifier.
    const bool shift = (modifiers & Qt::ShiftModifier) || AEvent->key() == Qt::Key_Backtab;
    const QList<uint> characters = AEvent->text().toUcs4();
    // Only the first code point of the event's text is passed on; 0 means the key produced no
    // character.
    const char32_t character = characters.isEmpty() ? 0 : static_cast<char32_t>(characters.front());
    // Keys the core does not handle go on to QWidget, so a parent can still act on them.
    if (FCore.KeyDown(CodeKeyOf(*AEvent), character, shift, ctrl)) {
        AEvent->accept();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

// Characters composed by an input method (dead keys, compose sequences) arrive as typed ones.
void TCodeEditor::inputMethodEvent(QInputMethodEvent* AEvent)
{
    for (const uint character : AEvent->commitString().toUcs4())
        if (character >= 32) FCore.KeyDown(0, static_cast<char32_t>(character), false, false);
    AEvent->accept();
}

void TCodeEditor::mousePressEvent(QMouseEvent* AEvent)
{
    QWidget::mousePressEvent(AEvent);
    // Focus is taken for any button, but only the left button reaches the core, with Shift passed
    // on as a flag.
    setFocus(Qt::MouseFocusReason);
    if (AEvent->button() != Qt::LeftButton) return;
    const QPointF p = AEvent->position();
    FCore.MouseDown(static_cast<float>(p.x()), static_cast<float>(p.y()), AEvent->modifiers() & Qt::ShiftModifier);
}

void TCodeEditor::mouseMoveEvent(QMouseEvent* AEvent)
{
    QWidget::mouseMoveEvent(AEvent);
    const QPointF p = AEvent->position();
    const TCodeCursor shape = FCore.MouseMove(static_cast<float>(p.x()), static_cast<float>(p.y()));
    // The core decides the pointer shape for the position: an arrow where it answers Arrow, an
    // I-beam everywhere else.
    setCursor(shape == TCodeCursor::Arrow ? Qt::ArrowCursor : Qt::IBeamCursor);
}

void TCodeEditor::mouseReleaseEvent(QMouseEvent* AEvent)
{
    QWidget::mouseReleaseEvent(AEvent);
    FCore.MouseUp();
}

void TCodeEditor::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    QWidget::mouseDoubleClickEvent(AEvent);
    if (AEvent->button() == Qt::LeftButton) FCore.DoubleClick();
}

void TCodeEditor::wheelEvent(QWheelEvent* AEvent)
{
    const QPoint delta = AEvent->angleDelta();
    const bool shift = AEvent->modifiers() & Qt::ShiftModifier;
    // Qt turns Shift+wheel into a horizontal delta on some platforms.
    const int value = delta.y() != 0 ? delta.y() : delta.x();
    FCore.MouseWheel(static_cast<float>(value), shift || (delta.y() == 0 && delta.x() != 0));
    AEvent->accept();
}

void TCodeEditor::focusInEvent(QFocusEvent* AEvent)
{
    QWidget::focusInEvent(AEvent);
    // Gaining focus shows the caret at once and starts the blink; losing it stops the timer,
    // closes the completion list and repaints without a caret.
    ResetBlink();
    update();
}

void TCodeEditor::focusOutEvent(QFocusEvent* AEvent)
{
    QWidget::focusOutEvent(AEvent);
    FBlink->stop();
    FCore.HideCompletion();
    update();
}

void TCodeEditor::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    FCore.SetSize(static_cast<float>(width()), static_cast<float>(height()));
}

void TCodeEditor::paintEvent(QPaintEvent* AEvent)
{
    // Nothing is painted until a theme is set, since every colour comes from its tokens.
    if (!FTheme) return;
    const TThemeTokens tokens = FTheme->GetTokens();
    TCodeEditorCore& core = FCore;
    const TCodeText& code = core.Code();
    core.SetSize(static_cast<float>(width()), static_cast<float>(height()));
    // The size, States and ClampScroll are brought up to date before any geometry is read, so the
    // values below match the current widget size.
    core.States();
    core.ClampScroll();
    QPainter painter(this);
    const double w = width();
    const double h = height();
    const double lineHeight = core.LineHeight();
    const double charWidth = core.CharWidth();
    const double gutter = core.GutterWidth();
    const double textLeft = core.TextLeft();
    const double areaHeight = core.TextAreaHeight();
    const double bar = TCodeEditorCore::kScrollBarSize;
    painter.fillRect(rect(), ToQColor(tokens.Colors.BgInput));
    painter.fillRect(Box(0, 0, gutter, h), ToQColor(tokens.Colors.BgPanel));
    painter.setFont(FFont);

    const TCodeEditorCore::TBracketPair brackets = core.BracketPair();
    const int32_t top = core.TopLine();
    // Rows from top to top + VisibleLines are drawn, capped at the last line: 50 lines, top 45 and
    // 10 visible draw rows 45 to 49.
    const int32_t lastVisible = std::min(code.GetLineCount() - 1, top + core.VisibleLines());
    const TCodePos selStart = code.SelStart();
    const TCodePos selEnd = code.SelEnd();
    const TCodePos caret = code.Caret();
    const double scrollX = core.ScrollX();

    // Only the rows the event asks for: typing repaints one line.
    const QRegion& dirty = AEvent->region();
    const auto rowIsDirty = [&](double AY) {
        return dirty.intersects(Box(0, AY, w, AY + lineHeight).toAlignedRect());
    };
    // The first pass paints bands, selection and gutter numbers, clipped above the horizontal bar
    // and left of the vertical one.
    painter.setClipRect(Box(0, 0, w - bar, areaHeight));
    for (int32_t i = top; i <= lastVisible; ++i) {
        const double y = (i - top) * lineHeight;
        if (!rowIsDirty(y)) continue;
        // The error line wins over the current-line band and gets a 4-pixel warning mark at the
        // gutter's right edge. The current line is banded only when there is no selection.
        if (i == core.ErrorLine()) {
            painter.fillRect(Box(gutter, y, w, y + lineHeight), ToQColor(tokens.Syntax.ErrorLine));
            painter.fillRect(Box(gutter - 4, y, gutter, y + lineHeight), ToQColor(tokens.Overlay.Warning));
        } else if (i == caret.Line && !code.HasSelection()) {
            painter.fillRect(Box(gutter, y, w, y + lineHeight), ToQColor(tokens.Syntax.CurrentLine));
        }
        if (i >= selStart.Line && i <= selEnd.Line && code.HasSelection()) {
            const double from = i == selStart.Line ? selStart.Col : 0;
            // A selection that runs past a line covers one column more than its text: a fully
            // selected 5-character line fills six character widths.
            const double to = i == selEnd.Line ? selEnd.Col : static_cast<double>(code.Lines(i).size()) + 1;
            if (from < to)
                painter.fillRect(Box(textLeft + from * charWidth - scrollX, y, textLeft + to * charWidth - scrollX, y + lineHeight),
                                 ToQColor(tokens.Colors.SelectionBg));
        }
        const QRectF number = Box(0, y, gutter - 12, y + lineHeight);
        // The number box ends 12 pixels short of the gutter's edge and is drawn only when that box
        // itself is dirty.
        if (!dirty.intersects(number.toAlignedRect())) continue;
        painter.setPen(ToQColor(i == caret.Line ? tokens.Colors.Text : tokens.Colors.TextMuted));
        painter.drawText(number, Qt::AlignRight | Qt::AlignVCenter, QString::number(i + 1));
    }

    // The second pass clips one pixel right of the gutter, so text scrolled left never draws over
    // the line numbers.
    painter.setClipRect(Box(gutter + 1, 0, w - bar, areaHeight));
    std::vector<TLuaToken> scratch;
    for (int32_t i = top; i <= lastVisible; ++i) {
        const double y = (i - top) * lineHeight;
        if (!rowIsDirty(y)) continue;
        const std::vector<TLuaToken>& tokensOfLine = core.LineTokens(i, scratch);
        const std::u32string& line = code.Lines(i);
        // The tokens in sight: from the first that ends right of the gutter to the last that
        // starts left of the view's edge.
        const auto shown = std::partition_point(tokensOfLine.begin(), tokensOfLine.end(), [&](const TLuaToken& AToken) {
            // Start is 1-based, so a token ends at column Start - 1 + Len. partition_point needs
            // the tokens in column order, so that the predicate holds for a prefix only.
            return textLeft + (AToken.Start - 1 + AToken.Len) * charWidth - scrollX < gutter;
        });
        for (auto it = shown; it != tokensOfLine.end(); ++it) {
            const TLuaToken& token = *it;
            const double x = textLeft + (token.Start - 1) * charWidth - scrollX;
            // Tokens are in column order, so the first one starting past the right edge ends the
            // row.
            if (x > w) break;
            // Only what the event repaints: a popup's area takes few of a row's tokens.
            // Of a long token, only the columns in sight.
            const TLuaToken part = core.ShownPart(token);
            const double partX = textLeft + (part.Start - 1) * charWidth - scrollX;
            const QRectF box = Box(partX, y, partX + (part.Len + 1) * charWidth, y + lineHeight);
            if (part.Len == 0 || !dirty.intersects(box.toAlignedRect())) continue;
            painter.setPen(ToQColor(TokenColor(tokens, token.Kind)));
            // line holds code points, so Start - 1 indexes the part's first character directly.
            const QString text = QString::fromUcs4(line.data() + part.Start - 1, part.Len);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
    if (brackets.Found) {
        painter.setPen(QPen(ToQColor(tokens.Syntax.Bracket), 1));
        painter.setBrush(Qt::NoBrush);
        // The bracket at the caret and its match each get a one-pixel box, each only when its line
        // is in view.
        for (const TCodePos& pos : {brackets.Bracket, brackets.Match}) {
            if (pos.Line < top || pos.Line > lastVisible) continue;
            const TCodePoint p = core.PosToPoint(pos);
            painter.drawRect(Box(p.X + 0.5, p.Y + 1.5, p.X + charWidth - 0.5, p.Y + lineHeight - 1.5));
        }
    }
    // The caret is a 2-pixel bar inset 2 pixels top and bottom, drawn only with focus and in the
    // blink's on phase.
    if (hasFocus() && FCaretOn) {
        const TCodePoint p = core.PosToPoint(caret);
        painter.fillRect(Box(p.X, p.Y + 2, p.X + 2, p.Y + lineHeight - 2), ToQColor(tokens.Colors.Text));
    }
    // Clipping ends here, so the scroll bars and the popup can draw anywhere in the widget.
    painter.setClipping(false);

    TCodeRect track, thumb;
    core.VScrollRects(track, thumb);
    painter.fillRect(RectOf(track), ToQColor(tokens.Colors.BgPanel));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // The track is always painted; the thumb only when there are more lines than VisibleLines.
    if (core.VisibleLines() < code.GetLineCount()) {
        painter.setBrush(ToQColor(tokens.Colors.BgHover));
        painter.drawRoundedRect(RectOf(thumb), 2, 2);
    }
    core.HScrollRects(track, thumb);
    painter.fillRect(Box(gutter, track.Top, w, track.Bottom), ToQColor(tokens.Colors.BgPanel));
    if (core.ContentWidth() > core.TextAreaWidth()) {
        painter.setBrush(ToQColor(tokens.Colors.BgHover));
        painter.drawRoundedRect(RectOf(thumb), 2, 2);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The completion popup is painted last, so it lies over the text and the scroll bars.
    if (core.CompletionVisible()) PaintCompletion(painter, tokens);
}

void TCodeEditor::PaintCompletion(QPainter& APainter, const TThemeTokens& ATokens)
{
    const TCodeEditorCore& core = FCore;
    const QRectF r = RectOf(core.CompletionRect());
    const double radius = ATokens.Metrics.RadiusField;
    const double lineHeight = core.LineHeight();
    const double charWidth = core.CharWidth();
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(ToQColor(ATokens.Colors.BgRaised));
    // The border is a one-pixel line inset half a pixel, so it falls on whole pixels inside the
    // filled shape.
    APainter.drawRoundedRect(r, radius, radius);
    APainter.setPen(QPen(ToQColor(ATokens.Colors.Line), 1));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    APainter.setClipRect(r);
    const auto& items = core.CompletionItems();
    for (int32_t k = 0; k < core.CompletionRows(); ++k) {
        // Rows show the items from CompletionTop on; the loop stops early when fewer items remain
        // than rows.
        const int32_t index = core.CompletionTop() + k;
        if (index >= static_cast<int32_t>(items.size())) break;
        const TLuaCompletion& item = items[static_cast<size_t>(index)];
        const QRectF row = RectOf(core.CompletionRowRect(k));
        if (index == core.CompletionIndex()) {
            APainter.setPen(Qt::NoPen);
            APainter.setBrush(ToQColor(ATokens.Colors.SelectionBg));
            APainter.drawRoundedRect(row, 2, 2);
        }
        const double x = row.left() + 4;
        const auto cell = [&](double AFrom, double ACells) { return QRectF(AFrom, row.top(), ACells * charWidth, lineHeight); };
        APainter.setPen(ToQColor(ATokens.Colors.TextMuted));
        // Each row has a kind mark in two cells, the item text from the third cell, then the
        // signature in muted colour right after the text.
        APainter.drawText(cell(x, 2), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(KindMark(item.Kind)));
        const QString text = QString::fromStdString(item.Text);
        APainter.setPen(ToQColor(ATokens.Colors.Text));
        APainter.drawText(cell(x + 2 * charWidth, text.size() + 1), Qt::AlignLeft | Qt::AlignVCenter, text);
        if (!item.Signature.empty()) {
            const double from = x + (static_cast<double>(CodePointsOf(item.Text).size()) + 2) * charWidth;
            APainter.setPen(ToQColor(ATokens.Colors.TextMuted));
            APainter.drawText(QRectF(from, row.top(), row.right() - from, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              QString::fromStdString(item.Signature));
        }
    }
    // The popup's bottom line is kept for help: a separator above it and the selected item's
    // translated help in the interface font.
    const double helpTop = r.bottom() - 3 - lineHeight;
    APainter.setPen(QPen(ToQColor(ATokens.Colors.Line), 1));
    APainter.drawLine(QPointF(r.left() + 1, helpTop - 0.5), QPointF(r.right() - 1, helpTop - 0.5));
    const int32_t selected = core.CompletionIndex();
    std::string help;
    // No selection, an index out of range or an item without help leaves the help line empty.
    if (selected >= 0 && selected < static_cast<int32_t>(items.size()) && !items[static_cast<size_t>(selected)].Help.empty())
        help = Translate(items[static_cast<size_t>(selected)].Help);
    const QFont uiFont = ThemeFont(ATokens.Fonts.UIFamily, ATokens.Fonts.SizeLabel);
    APainter.setFont(uiFont);
    APainter.setPen(ToQColor(ATokens.Colors.TextMuted));
    const QRectF helpBox(r.left() + 8, helpTop, r.width() - 14, lineHeight);
    // A help text longer than the popup ends in an ellipsis rather than a cut word.
    const QString elided =
        QFontMetricsF(uiFont).elidedText(QString::fromStdString(help), Qt::ElideRight, helpBox.width());
    APainter.drawText(helpBox, Qt::AlignLeft | Qt::AlignVCenter, elided);
    APainter.restore();
    APainter.setFont(FFont);
}

} // namespace qm
