#pragma once
// The editor's main window.

#include "shell/UPreferences.h"
#include "shell/UTheme.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

#include <functional>

class QLabel;

namespace qm {

class TToolContext;

// What the command line asks of the window besides the paths to open.
struct TStartOptions {
    bool CaptureMode = false;     // "--capture=": the user's settings are neither read nor written
    std::string CaptureTarget;
    std::string PerfTarget;       // "--perf="
    std::string Theme;            // "--theme="
    std::string UIFont;           // "--ui-font="
    std::string MonoFont;         // "--mono-font="
    std::vector<std::string> Paths;
};

TStartOptions ParseStartOptions(const std::vector<std::string>& AArgs);

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    // Reads the command line itself (QCoreApplication::arguments) unless given the arguments.
    explicit TFormMain(const std::vector<std::string>* AArgs = nullptr);
    ~TFormMain() override;

    TPreferences& Preferences() { return *FPreferences; }
    std::shared_ptr<TTheme> Theme() const { return FTheme; }
    const TStartOptions& StartOptions() const { return FOptions; }
    // Files handed over by later launches, in the order they arrived.
    const std::vector<std::string>& ReceivedFiles() const { return FReceivedFiles; }

    // The tokens of a theme id with the preferences' fonts, checkerboard and grid opacity.
    TThemeTokens TokensFor(const std::string& AThemeId) const;
    // Moves open windows and the application style to new tokens.
    void ChangeTheme(const TThemeTokens& ATokens);

    // Command guards: document and palette commands run their edit through these; each returns
    // false after showing an expected refusal (ESpriteError), other exceptions pass on.
    bool RunDocumentCommand(const std::function<void()>& AEdit);
    bool RunPaletteCommand(const std::function<void()>& AEdit);
    // Puts floating selection content down as one step under its own description.
    void CommitFloating();
    // An error text (already translated): a dialog, or the status bar in capture mode.
    void ShowError(const std::string& AText);

protected:
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void ApplyTheme(ITheme& ATheme);
    void FilesReceived(const std::vector<std::string>& APaths);
    void SaveState();

    TStartOptions FOptions;
    std::unique_ptr<TPreferences> FPreferences;
    std::shared_ptr<TTheme> FTheme;
    std::vector<std::string> FReceivedFiles;
    QLabel* FStatus = nullptr;
    bool FStateSaved = false;

    // Command guards: the tool context whose edit they cancel and whose floating content they
    // commit (owned by the start-up code; none while it is not there).
    TToolContext* FContext = nullptr;
};

} // namespace qm
