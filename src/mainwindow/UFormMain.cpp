#include "mainwindow/UFormMain.h"

#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "files/URecoveryStore.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/UDefaultPalette.h"
#include "operations/UPaletteLibrary.h"
#include "scripting/UScriptEffect.h"
#include "scripting/UScriptLibrary.h"
#include "shell/UAppInfo.h"
#include "shell/UFontCatalog.h"
#include "shell/UThemeCatalog.h"
#include "shell/ui/USingleInstanceWin.h"
#include "shell/ui/USystemFonts.h"
#include "shell/ui/UTabOrder.h"
#include "shell/ui/UThemeRemap.h"
#include "shell/ui/UWindowChrome.h"
#include "shell/ui/UWindowPlacement.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/UMapTools.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UFilmStrip.h"
#include "views/UPaletteView.h"
#include "views/UPixelCanvasView.h"
#include "views/UPixelIcon.h"
#include "views/UTimelineView.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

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
    const std::string settingsFolder = TPreferences::DefaultFolder();
    if (!FOptions.CaptureMode) {
        FPreferences->LoadFromFile(TPreferences::DefaultFileName());
        try {
            FRecovery = std::make_unique<TRecoveryStore>((std::filesystem::path(settingsFolder) / "recovery").string());
        } catch (const std::exception&) {
            // Without a recovery store there are no snapshots and no recovery offer.
            FRecovery.reset();
        }
    }
    if (!FOptions.Theme.empty()) FPreferences->Theme = FOptions.Theme;
    if (!FOptions.UIFont.empty()) FPreferences->UIFont = FOptions.UIFont;
    if (!FOptions.MonoFont.empty()) FPreferences->MonoFont = FOptions.MonoFont;

    // The personal scripts folder stays out of measurements.
    ScriptLibrary().Configure(BuiltinScriptsFolder(),
                              FOptions.CaptureMode ? std::string()
                                                   : (std::filesystem::path(settingsFolder) / "scripts").string(),
                              {});
    SyncScriptEffects(ScriptLibrary());

    const std::string language = FPreferences->Language.empty() ? NormalizeLanguage(QLocale::system().name().toStdString())
                                                                : FPreferences->Language;
    SetLanguage(language);

    FTheme = std::make_shared<TTheme>(DefaultThemeTokens());
    FTheme->Subscribe(this, [this](ITheme& ATheme) { ApplyTheme(ATheme); });
    ApplyTheme(*FTheme);
    FTheme->SetTokens(TokensFor(FPreferences->Theme));

    FContextHolder = std::make_unique<TToolContext>(nullptr);
    FContext = FContextHolder.get();
    FRegistry = TToolRegistry::Create(*FContext);
    FMapContext = std::make_unique<TMapToolContext>(*FContext);
    FMapRegistry = CreateMapToolRegistry(*FContext, *FMapContext);
    FLibrary = std::make_unique<TPaletteLibrary>();
    LoadPaletteLibrary();

    FStatus = new QLabel(this);
    statusBar()->addWidget(FStatus, 1);
    BuildSessionViews();
    resize(1280, 800);

    if (FCanvasView) {
        FCanvasView->SetTool(FRegistry->Find("pencil"));
        FCanvasView->SetAltTool(FRegistry->Find("eyedropper"));
    }
    OpenCommandLineDocuments();
    if (FPreferences->LoadProblem) {
        const std::string moved = std::filesystem::path(TPreferences::BadFileName(TPreferences::DefaultFileName()))
                                      .filename()
                                      .string();
        SetStatusMessage(Translate("Le preferenze erano rovinate: messe da parte in ") + moved +
                         Translate(", si riparte da quelle predefinite"));
    }

    if (!FOptions.CaptureMode) StartListening([this](const std::vector<std::string>& APaths) { FilesReceived(APaths); });
    if (!FOptions.CaptureMode)
        RestoreWindowPlacement(this, TWindowPlacementInfo{FPreferences->WindowMaximized, FPreferences->WindowBounds});
    EnableDialogTabOrder(this);
    StartRecoveryTimers();
    QTimer::singleShot(0, this, [this] { RunTestHook(); });
}

TFormMain::~TFormMain()
{
    StopListening();
    if (FAutosaveTimer) FAutosaveTimer->stop();
    DisableDialogTabOrder();
    SaveState();
    FRecovery.reset();
    FTheme->Unsubscribe(this);
    ReleaseViews();
    FLibrary.reset();
    FRegistry.reset();
    FMapRegistry.reset();
    FMapContext.reset();
    FContext = nullptr;
    FContextHolder.reset();
    FActive = nullptr;
    FDocument = nullptr;
    FHistory = nullptr;
    FSessions.clear();
}

void TFormMain::ReleaseViews()
{
    if (FCanvasView) {
        FCanvasView->SetTool(nullptr);
        FCanvasView->SetAltTool(nullptr);
        FCanvasView->SetDocument(nullptr);
        FCanvasView->SetContext(nullptr);
    }
    for (TBoundView* view : std::initializer_list<TBoundView*>{FPaletteView, FFilmStrip, FTimeline}) {
        if (!view) continue;
        view->SetDocument(nullptr);
        view->SetContext(nullptr);
    }
    if (FMapContext && FMapContext->InStroke()) FMapContext->EndStroke(false, "");
    if (FContext) {
        FContext->SetDocument(nullptr);
        FContext->SetHistory(nullptr);
    }
}

// Command-line documents: the first project file that loads becomes the first document (else a
// blank one); then every other path in order through OpenFile, so Aseprite files are imported,
// PNG pictures become new documents and a path that is no existing regular file or does not load
// is refused with a message. Files already open are skipped.
void TFormMain::OpenCommandLineDocuments()
{
    std::vector<std::string> paths;
    for (const std::string& path : FOptions.Paths)
        if (!path.starts_with("--")) paths.push_back(path);
    std::unique_ptr<TSpriteDocument> first;
    std::string firstPath;
    TProjectLoadReport report;
    for (const std::string& path : paths) {
        if (CheckOpenPath(path) != TOpenPathCheck::Ok || ClassifyOpenFile(path) != TOpenFileKind::Project) continue;
        try {
            first = LoadProjectFile(path, &report);
            firstPath = std::filesystem::absolute(path).lexically_normal().string();
            break;
        } catch (const std::exception&) {
            // Said when the path's turn comes below.
        }
    }
    if (!first) {
        first = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 32);
        BuildDefaultPalette(first->Palette());
    }
    ReplaceActiveSession(std::move(first), firstPath);
    if (!firstPath.empty()) {
        FExportTrust[FActive->Key()].MarkOutside(*FDocument, report.OutsideExportTargets);
        AddRecentFile(firstPath);
    }
    for (const std::string& path : paths) {
        if (CheckOpenPath(path) == TOpenPathCheck::Ok && FindSessionByFile(FSessions, path)) continue;
        OpenFile(path);
    }
    UpdateTitle();
    UpdateUndoActions();
    if (paths.empty() && !FOptions.CaptureMode && FPreferences->ReopenSession) RestoreLastSession();
}

void TFormMain::RestoreLastSession()
{
    const std::vector<std::string> files = FPreferences->SessionFiles;
    for (const std::string& file : files) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error) || FindSessionByFile(FSessions, file)) continue;
        try {
            OpenDocument(LoadProjectFile(file), file);
        } catch (const std::exception&) {
        }
    }
    const int32_t active = FPreferences->SessionActive;
    if (active >= 0 && active < static_cast<int32_t>(files.size()))
        SwitchToSession(FindSessionByFile(FSessions, files[static_cast<size_t>(active)]));
}

void TFormMain::LoadPaletteLibrary()
{
    FLibrary->Load(InstalledDataFolder("palettes"),
                   (std::filesystem::path(TPreferences::DefaultFolder()) / "palettes").string());
}

const std::vector<std::string>& DefaultPanelOrder()
{
    static const std::vector<std::string> order = {"preview", "colors", "map-tiles", "terrains", "tile",  "font",
                                                   "directions", "frame-data", "layers", "palette", "groups"};
    return order;
}

void StackInOrder(const std::vector<QWidget*>& AControls)
{
    if (AControls.empty() || !AControls.front()->parentWidget()) return;
    auto* layout = qobject_cast<QBoxLayout*>(AControls.front()->parentWidget()->layout());
    if (!layout) return;
    std::vector<int> places;
    for (QWidget* control : AControls) {
        const int index = layout->indexOf(control);
        if (index < 0) return;
        places.push_back(index);
    }
    std::sort(places.begin(), places.end());
    for (QWidget* control : AControls) layout->removeWidget(control);
    for (size_t i = 0; i < AControls.size(); ++i) layout->insertWidget(places[i], AControls[i]);
}

namespace {

// A bar filled with the panel colour, with a one-device-pixel line on the chosen sides.
class TBar : public QWidget {
public:
    TBar(QWidget* AParent, IThemePtr ATheme, uint8_t ASides) : QWidget(AParent), FTheme(std::move(ATheme)), FSides(ASides)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TThemeColors colors = FTheme ? FTheme->GetTokens().Colors : DefaultThemeTokens().Colors;
        const double dp = 1.0 / std::max(1.0, devicePixelRatioF());
        QPainter painter(this);
        painter.fillRect(rect(), ToQColor(colors.BgPanel));
        const QColor line = ToQColor(colors.Line);
        const auto has = [this](TBarSide ASide) { return (FSides & static_cast<uint8_t>(ASide)) != 0; };
        if (has(TBarSide::Left)) painter.fillRect(QRectF(0, 0, dp, height()), line);
        if (has(TBarSide::Top)) painter.fillRect(QRectF(0, 0, width(), dp), line);
        if (has(TBarSide::Right)) painter.fillRect(QRectF(width() - dp, 0, dp, height()), line);
        if (has(TBarSide::Bottom)) painter.fillRect(QRectF(0, height() - dp, width(), dp), line);
    }

private:
    IThemePtr FTheme;
    uint8_t FSides;
};

} // namespace

QAction* TFormMain::NewAction(const std::string& ASource, const QKeySequence& AShortcut,
                              std::function<void()> AOnExecute)
{
    auto* action = new QAction(QString::fromStdString(Translate(ASource)), this);
    FSources[action] = ASource;
    action->setShortcut(AShortcut);
    connect(action, &QAction::triggered, this, [this, action, handler = std::move(AOnExecute)] {
        if (ActionListExecute(action) && handler) handler();
    });
    FActions.push_back(action);
    return action;
}

bool TFormMain::ActionListExecute(QAction* AAction)
{
    if (FScriptRunning) return false;
    FPreviousAction = FLastAction;
    FLastAction = AAction->text().toStdString();
    return true;
}

QWidget* TFormMain::AddBar(QWidget* AParent, TBarAlign AAlign, int ASize, uint8_t ASides)
{
    auto* bar = new TBar(AParent, FTheme, ASides);
    if (AAlign == TBarAlign::Top || AAlign == TBarAlign::Bottom) bar->setFixedHeight(ASize);
    else if (AAlign == TBarAlign::Left || AAlign == TBarAlign::Right) bar->setFixedWidth(ASize);
    return bar;
}

QLabel* TFormMain::AddStatusLabel(QWidget* ABar, int AWidth)
{
    const TThemeTokens tokens = FTheme->GetTokens();
    auto* label = new QLabel(ABar);
    label->setFixedWidth(AWidth);
    label->setContentsMargins(12, 0, 0, 0);
    label->setFont(ThemeFont(tokens.Fonts.MonoFamily, 11));
    label->setStyleSheet(QString("color: %1;").arg(ToQColor(tokens.Colors.TextMuted).name(QColor::HexArgb)));
    if (auto* row = qobject_cast<QBoxLayout*>(ABar->layout())) row->addWidget(label);
    return label;
}

QToolButton* TFormMain::AddIconButton(QWidget* AParent, TIconId AIcon, const std::string& AHint,
                                      std::function<void()> AOnClick)
{
    auto* button = new QToolButton(AParent);
    button->setFixedWidth(26);
    button->setToolTip(QString::fromStdString(AHint));
    button->setAutoRaise(true);
    auto* icon = new TPixelIcon(button);
    icon->SetIcon(AIcon);
    icon->SetTheme(FTheme);
    auto* centre = new QHBoxLayout(button);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(icon, 0, Qt::AlignCenter);
    icon->setFixedSize(16, 16);
    if (AOnClick) connect(button, &QToolButton::clicked, this, [handler = std::move(AOnClick)] { handler(); });
    if (auto* row = qobject_cast<QBoxLayout*>(AParent->layout())) {
        row->addWidget(button);
        row->addSpacing(2);
    }
    return button;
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

void TFormMain::SaveState()
{
    if (FStateSaved || FOptions.CaptureMode) return;
    FStateSaved = true;
    SaveWindowPlacement();
    try {
        FPreferences->SaveToFile(TPreferences::DefaultFileName());
    } catch (const std::exception& e) {
        FStatus->setText(QString::fromStdString(Translate("Impossibile salvare le preferenze: ") + e.what()));
    }
}

void TFormMain::SaveWindowPlacement()
{
    if (FOptions.CaptureMode || !FPreferences) return;
    TWindowPlacementInfo placement;
    if (!CaptureWindowPlacement(this, placement) || placement.Bounds.IsEmpty()) return;
    FPreferences->WindowMaximized = placement.Maximized;
    FPreferences->WindowBounds = placement.Bounds;
}

void TFormMain::closeEvent(QCloseEvent* AEvent)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        AEvent->ignore();
        return;
    }
    SaveState();
    StopListening();
    AEvent->accept();
}

} // namespace qm
