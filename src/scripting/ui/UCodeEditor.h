#pragma once
// The Lua code editor control: paints the gutter, the syntax-coloured text, the current line,
// the selection, an error line, the bracket pair, the blinking caret, two thin scroll bars and
// the completion popup with its help line; turns keys, mouse and clipboard into calls of the
// window-free editor core, which holds every rule.

#include <QFont>
#include <QWidget>

#include <functional>
#include <memory>

#include "scripting/UCodeEditorCore.h"
#include "shell/UTheme.h"

class QTimer;

namespace qm {

class TCodeEditor : public QWidget {
    Q_OBJECT

public:
    explicit TCodeEditor(QWidget* AParent = nullptr);
    ~TCodeEditor() override;

    TCodeText& Code() { return FCore.Code(); }
    TCodeEditorCore& Core() { return FCore; }
    const IThemePtr& Theme() const { return FTheme; }
    void SetTheme(IThemePtr ATheme);
    bool ReadOnly() const { return FCore.ReadOnly(); }
    void SetReadOnly(bool AValue) { FCore.SetReadOnly(AValue); }
    int32_t ErrorLine() const { return FCore.ErrorLine(); }
    // Does not repaint: the caller does.
    void SetErrorLine(int32_t AValue) { FCore.SetErrorLine(AValue); }
    // The text changed (not for caret moves).
    void SetOnChange(std::function<void()> AValue) { FOnChange = std::move(AValue); }
    // Text, caret or selection changed; after OnChange.
    void SetOnCaretChange(std::function<void()> AValue) { FOnCaretChange = std::move(AValue); }

    void GotoLine(int32_t ALine) { FCore.GotoLine(ALine); }
    bool FindNext(const std::string& AWhat) { return FCore.FindNext(AWhat); }
    void ScrollToCaret() { FCore.ScrollToCaret(); }
    void Undo() { FCore.Undo(); }
    void Redo() { FCore.Redo(); }
    void CopyToClipboard() { FCore.CopyToClipboard(); }
    void CutToClipboard() { FCore.CutToClipboard(); }
    void PasteFromClipboard() { FCore.PasteFromClipboard(); }
    void SelectAll() { FCore.SelectAll(); }
    void ToggleComment() { FCore.ToggleComment(); }
    void ShowCompletion() { FCore.ShowCompletion(); }
    float FontSize() const { return FFontSize; }
    // The font the text is drawn in: the theme's code font, or a monospaced stand-in.
    const QFont& CodeFont() const { return FFont; }
    bool CaretOn() const { return FCaretOn; }

protected:
    bool event(QEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void wheelEvent(QWheelEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void inputMethodEvent(QInputMethodEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void ThemeChanged();
    void UpdateMetrics();
    void ResetBlink();
    void BlinkTimer();
    void RepaintLines(bool AAll, int32_t AFirstLine, int32_t ALastLine);
    void PaintCompletion(class QPainter& APainter, const TThemeTokens& ATokens);

    TCodeEditorCore FCore;
    IThemePtr FTheme;
    float FFontSize = 13;
    QFont FFont;
    bool FCaretOn = false;
    QTimer* FBlink = nullptr;
    std::function<void()> FOnChange;
    std::function<void()> FOnCaretChange;
};

} // namespace qm
