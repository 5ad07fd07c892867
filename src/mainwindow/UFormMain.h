#pragma once
// The editor's main window.

#include "shell/UPreferences.h"
#include "shell/UTheme.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

class QLabel;

namespace qm {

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
};

} // namespace qm
