#pragma once
// The main window's status bar along its bottom edge: the pointer's position, the document's
// size, the zoom, the current frame and the isolated pixels from the left (each only while it
// has a text), then the message and the key hints sharing the rest of the room.

#include <QFont>
#include <QString>

#include <optional>
#include <string>

class QLabel;
class QObject;
class QWidget;

namespace qm {

class TFillRect;
struct TThemeTokens;

class TWindowStatusBar {
public:
    // AWindow owns the watch that refits the two free texts when the bar changes size.
    explicit TWindowStatusBar(QObject* AWindow) : FWindow(AWindow) {}
    TWindowStatusBar(const TWindowStatusBar&) = delete;
    TWindowStatusBar& operator=(const TWindowStatusBar&) = delete;

    // Builds the bar docked to the bottom of ARoot, its fields in their order.
    void Build(QWidget* ARoot, const TThemeTokens& ATokens);
    // Messages show from now on; before, they are dropped.
    void ShowMessages();
    // The control tree has gone with the fields: every setter does nothing from now on.
    void Release();
    void ApplyColors(const TThemeTokens& ATokens);

    void SetMessage(const std::string& AText);
    // Clears the message when it still reads AText: a later message stays.
    void WithdrawMessage(const std::string& AText);
    void SetPointer(const std::string& AText);
    void ClearPointer();
    // One line, as wide as its text.
    void SetSize(const std::string& AText);
    void SetZoom(const std::string& AText);
    void SetFrame(const std::string& AText);
    void SetIsolated(const std::string& AText);
    // The field sizes itself to its text, as far as the message leaves room.
    void SetKeyHints(const std::string& AText);

    QLabel* Message() const { return FMessage; }
    QLabel* Pos() const { return FPos; }
    QLabel* Size() const { return FSize; }
    QLabel* Zoom() const { return FZoom; }
    QLabel* Frame() const { return FFrame; }
    QLabel* Keys() const { return FKeys; }

private:
    // Fits the message and the key hints into the bar side by side.
    void FitTexts();
    // A field of the left shows AText; empty, it takes no room.
    void ShowField(QLabel* AField, const QString& AText);

    QObject* FWindow;
    TFillRect* FBar = nullptr;
    QLabel* FPos = nullptr;
    QLabel* FSize = nullptr;
    QLabel* FZoom = nullptr;
    QLabel* FFrame = nullptr;
    QLabel* FIsolated = nullptr;
    QLabel* FKeys = nullptr;
    QLabel* FMessage = nullptr;
    // Where messages go: the message field once the window is up, none before.
    QLabel* FMessageTarget = nullptr;
    QObject* FWatch = nullptr;
    // What the texts were last fitted to.
    struct TFitInputs {
        QString Keys, Message;
        QFont KeysFont, MessageFont;
        int BarWidth = 0, Left = 0;
        bool operator==(const TFitInputs&) const = default;
    };
    std::optional<TFitInputs> FFitted;
    // The font the size field was last sized in.
    QFont FSizeFont;
    bool FSizeFitted = false;
};

} // namespace qm
