#include "mainwindow/UFormMain.h"

#include "model/ULocalization.h"
#include "shell/UFontCatalog.h"
#include "shell/UThemeCatalog.h"
#include "shell/ui/USingleInstanceWin.h"
#include "shell/ui/USystemFonts.h"
#include "shell/ui/UTabOrder.h"
#include "shell/ui/UThemeRemap.h"
#include "shell/ui/UWindowChrome.h"
#include "shell/ui/UWindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>

namespace qm {

TStartOptions ParseStartOptions(const std::vector<std::string>& AArgs)
{
    TStartOptions options;
    const auto value = [](const std::string& AArg, std::string_view ASwitch, std::string& AOut) {
        if (!AArg.starts_with(ASwitch)) return false;
        AOut = AArg.substr(ASwitch.size());
        return true;
    };
    for (const auto& arg : AArgs) {
        if (value(arg, "--capture=", options.CaptureTarget)) options.CaptureMode = true;
        else if (value(arg, "--perf=", options.PerfTarget)) options.CaptureMode = true;
        else if (value(arg, "--theme=", options.Theme) || value(arg, "--ui-font=", options.UIFont) ||
                 value(arg, "--mono-font=", options.MonoFont)) {
        } else if (!arg.empty() && arg.front() != '-') {
            options.Paths.push_back(arg);
        }
    }
    return options;
}

namespace {

std::vector<std::string> ApplicationArguments()
{
    std::vector<std::string> args;
    const QStringList list = QCoreApplication::arguments();
    for (qsizetype i = 1; i < list.size(); ++i) args.push_back(list[i].toStdString());
    return args;
}

} // namespace

TFormMain::TFormMain(const std::vector<std::string>* AArgs)
    : FOptions(ParseStartOptions(AArgs ? *AArgs : ApplicationArguments())), FPreferences(std::make_unique<TPreferences>())
{
    setObjectName("FormMain");
    setWindowTitle("Quillmere");
    if (!FOptions.CaptureMode) FPreferences->LoadFromFile(TPreferences::DefaultFileName());
    if (!FOptions.Theme.empty()) FPreferences->Theme = FOptions.Theme;
    if (!FOptions.UIFont.empty()) FPreferences->UIFont = FOptions.UIFont;
    if (!FOptions.MonoFont.empty()) FPreferences->MonoFont = FOptions.MonoFont;

    const std::string language = FPreferences->Language.empty() ? NormalizeLanguage(QLocale::system().name().toStdString())
                                                                : FPreferences->Language;
    SetLanguage(language);

    FTheme = std::make_shared<TTheme>(DefaultThemeTokens());
    FTheme->Subscribe(this, [this](ITheme& ATheme) { ApplyTheme(ATheme); });
    ApplyTheme(*FTheme);
    FTheme->SetTokens(TokensFor(FPreferences->Theme));

    FStatus = new QLabel(this);
    statusBar()->addWidget(FStatus, 1);
    BuildMenus();
    resize(1280, 800);

    if (!FOptions.CaptureMode) StartListening([this](const std::vector<std::string>& APaths) { FilesReceived(APaths); });
    if (!FOptions.CaptureMode)
        RestoreWindowPlacement(this, TWindowPlacementInfo{FPreferences->WindowMaximized, FPreferences->WindowBounds});
    EnableDialogTabOrder(this);
}

TFormMain::~TFormMain()
{
    SaveState();
    StopListening();
    DisableDialogTabOrder();
    FTheme->Unsubscribe(this);
}

TThemeTokens TFormMain::TokensFor(const std::string& AThemeId) const
{
    TThemeTokens tokens = ThemeTokensById(AThemeId);
    tokens.Fonts.UIFamily = ResolveFontFamily(false, FPreferences->UIFont, IsFontInstalled);
    tokens.Fonts.MonoFamily = ResolveFontFamily(true, FPreferences->MonoFont, IsFontInstalled);
    const auto opacity = static_cast<uint32_t>(FPreferences->PixelGridOpacity * 255 / 100);
    tokens.Colors.GridPixel = (opacity << 24) | (tokens.Colors.GridPixel & 0xFFFFFFu);
    return tokens;
}

void TFormMain::ChangeTheme(const TThemeTokens& ATokens)
{
    const TThemeTokens old = FTheme->GetTokens();
    if (old == ATokens) return;
    for (QWidget* form : QApplication::topLevelWidgets()) RemapThemeFonts(form, old.Fonts, ATokens.Fonts);
    for (QWidget* form : QApplication::topLevelWidgets()) RemapThemeColors(form, old.Colors, ATokens.Colors);
    FTheme->SetTokens(ATokens);
}

void TFormMain::ApplyTheme(ITheme& ATheme)
{
    const TThemeTokens tokens = ATheme.GetTokens();
    ApplyThemedStyle(tokens);
    EnableWindowChrome(tokens);
    ArrangeTabOrder(this);
}

void TFormMain::FilesReceived(const std::vector<std::string>& APaths)
{
    FReceivedFiles.insert(FReceivedFiles.end(), APaths.begin(), APaths.end());
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void TFormMain::SaveState()
{
    if (FStateSaved || FOptions.CaptureMode) return;
    FStateSaved = true;
    TWindowPlacementInfo placement;
    if (CaptureWindowPlacement(this, placement) && !placement.Bounds.IsEmpty()) {
        FPreferences->WindowMaximized = placement.Maximized;
        FPreferences->WindowBounds = placement.Bounds;
    }
    try {
        FPreferences->SaveToFile(TPreferences::DefaultFileName());
    } catch (const std::exception& e) {
        FStatus->setText(QString::fromStdString(Translate("Impossibile salvare le preferenze: ") + e.what()));
    }
}

void TFormMain::closeEvent(QCloseEvent* AEvent)
{
    SaveState();
    StopListening();
    AEvent->accept();
}

} // namespace qm
