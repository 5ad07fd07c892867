#include "mainwindow/UFormMain.h"
#include "mainwindow/UWindowAutosave.h"
#include "mainwindow/UWindowBackstop.h"
#include "mainwindow/UWindowKeys.h"

#include "mainwindow/UPerfCapture.h"
#include "mainwindow/parts/UEffectsPart.h"
#include "mainwindow/parts/UExportTargetsPart.h"
#include "mainwindow/parts/UFilesPart.h"
#include "mainwindow/parts/UProjectPart.h"

#include "effects/UEffectCombinations.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "files/UThumbnailLoader.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "operations/UDefaultPalette.h"
#include "operations/UPaletteLibrary.h"
#include "scripting/UScriptLibrary.h"
#include "shell/UAppInfo.h"
#include "shell/UActionAliases.h"
#include "shell/UFontCatalog.h"
#include "shell/UPreferenceApply.h"
#include "shell/UThemeCatalog.h"
#include "shell/ui/UFirstPaint.h"
#include "shell/ui/UScreenFit.h"
#include "shell/ui/UShellOpen.h"
#include "shell/ui/USingleInstanceWin.h"
#include "shell/ui/UToolTipWindows.h"
#include "shell/ui/USystemFonts.h"
#include "shell/ui/UTabOrder.h"
#include "shell/ui/UThemeRemap.h"
#include "shell/ui/UWindowChrome.h"
#include "shell/ui/UWindowPlacement.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/UMapTools.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UColorPairView.h"
#include "views/UPixelCanvasView.h"
#include "views/UPixelIcon.h"
#include "model/USpriteFrame.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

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
    // Every dialog of the editor opens inside its screen, scrolling what the screen cannot hold.
    FitDialogsToScreen();
    const std::string settingsFolder = TPreferences::DefaultFolder();
    if (!FOptions.CaptureMode) FPreferences->LoadFromFile(TPreferences::DefaultFileName());
    // Opens the recovery store (none in capture mode).
    FAutosave = std::make_unique<TWindowAutosave>(*this);
    // The language comes first, so that the warnings of the loads below are in it.
    const std::string language = FPreferences->Language.empty() ? NormalizeLanguage(QLocale::system().name().toStdString())
                                                                : FPreferences->Language;
    SetLanguage(language);
    LoadQtTranslations(language);

    // The personal scripts folder stays out of measurements.
    ScriptLibrary().Configure(BuiltinScriptsFolder(),
                              FOptions.CaptureMode ? std::string()
                                                   : (std::filesystem::path(settingsFolder) / "scripts").string(),
                              {});


    // The chosen theme is applied once: each application restyles the whole program.
    FTheme = std::make_shared<TTheme>(TokensFor(FOptions.Theme.empty() ? FPreferences->Theme : FOptions.Theme));
    FTheme->Subscribe(this, [this](ITheme& ATheme) { ApplyTheme(ATheme); });
    ApplyTheme(*FTheme);

    FContextHolder = std::make_unique<TToolContext>(nullptr);
    FContext = FContextHolder.get();
    // What the tools and the tile panel ask before they give something up, asked over the window.
    // Keeping is the safe answer: Enter and Escape both take it, giving up takes a choice.
    FContext->SetQuestion([this](const std::string& ATitle, const std::string& AText) {
        return QMessageBox::question(this, QString::fromStdString(ATitle), QString::fromStdString(AText),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    });
    FRegistry = TToolRegistry::Create(*FContext);
    FMapContext = std::make_unique<TMapToolContext>(*FContext);
    FMapRegistry = CreateMapToolRegistry(*FContext, *FMapContext);
    FLibrary = std::make_unique<TPaletteLibrary>();
    LoadPaletteLibrary();
    FActions = std::make_unique<TWindowActions>(*this, *this, *FRegistry, TWindowActionHooks{
        .MayRun = [this] { return !ScriptRunning(); },
        .KeysApplied = [this](bool AToolKeysChanged) { ShortcutsApplied(AToolKeysChanged); },
        .SavePreferences = [this] { SavePreferences(); },
    });

    FStatusBar = std::make_unique<TWindowStatusBar>(this);
    FPanelColumn = std::make_unique<TSidePanelColumn>(this, *this, [this] { SavePreferences(); });
    CreateParts();
    BuildPanels();
    InitKeyHandling();
    FStatusBar->ShowMessages();
    BuildMenus();
    // The registry first: the effect menus append their own entries to it.
    FActions->BuildActionRegistry(MenuCommands());
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->MenusBuilt();
    BindRecordButton();
    if (FCanvasView)
        FCanvasView->OnPress = [this](TPixelCanvasView&, int32_t X, int32_t Y, bool AInside) { CanvasPress(X, Y, AInside); };
    resize(1280, 800);
    // The tool goes first: choosing it clears the status message, which may carry a warning.
    SelectTool(FRegistry->Find("pencil"));
    if (FCanvasView) FCanvasView->SetAltTool(FRegistry->Find("eyedropper"));
    FEffectsPart->ReportCombinationsProblem();
    // Personal scripts still being read report their folder's errors once read.
    if (!ScriptLibrary().Refreshing())
        for (const std::string& error : ScriptLibrary().FolderErrors()) SetStatusMessage(error);
    UpdateKeyHints();
    // The map tools ask for a tool of theirs by id.
    FMapContext->SetOnRequestTool([this](const std::string& AId) {
        if (const std::shared_ptr<ITool> tool = FMapRegistry->Find(AId)) SelectTool(tool);
    });
    OpenCommandLineDocuments();
    if (FPreferences->LoadProblem) {
        const std::string moved = std::filesystem::path(TPreferences::BadFileName(TPreferences::DefaultFileName()))
                                      .filename()
                                      .string();
        SetStatusMessage(Translate("Le preferenze erano rovinate: messe da parte in ") + moved +
                         Translate(", si riparte da quelle predefinite"));
    }

    // The capture starts once the window is up and painted: its start-up figure is the time to
    // the first painted window.
    if (!FOptions.PerfTarget.empty())
        RunAfterFirstPaint(this, [this] { TPerfCapture(*this).RunAndQuit(FOptions.PerfTarget); });
    FHolds.SetOnAllReleased([this] { HoldsReleased(); });
    if (!FOptions.CaptureMode)
        StartListening([this](const std::vector<std::string>& APaths) { FFiles->FilesReceived(APaths); },
                       [this] { return FHolds.Any(); });
    if (!FOptions.CaptureMode)
        RestoreWindowPlacement(this, TWindowPlacementInfo{FPreferences->WindowMaximized, FPreferences->WindowBounds});
    FProjectPart->RestoreVisibility();
    EnableDialogTabOrder(this);
    // A click meant for a control under a tooltip reaches it, in the window and its dialogs.
    LetClicksThroughToolTips();
    // Overrides stored under former menu paths follow their commands before they apply.
    MigrateActionPaths(FPreferences->ActionShortcuts(), FActions->ActionIds());
    FActions->ApplyShortcutOverrides();
    FAutosave->StartRecoveryTimers();
    ApplyPreferences();
    FBackstop = std::make_unique<TWindowBackstop>(
        *this, *FAutosave, [this] { return FActions->LastAction(); },
        [this](const std::string& AMessage, int32_t ACopies, const std::string& ALogFile) {
            const std::unique_ptr<QDialog> dialog(CreateCrashDialog(AMessage, ACopies, ALogFile));
            if (dialog->exec() != kCrashOpenLogs) return;
            // The program ends after this: the file manager is asked, and answers, first, while
            // the window takes no input (its documents' copies are written).
            setEnabled(false);
            QEventLoop answered;
            bool done = false;
            QTimer::singleShot(5000, &answered, &QEventLoop::quit);
            if (RevealInExplorer(ALogFile, [&](bool) {
                    done = true;
                    answered.quit();
                }) &&
                !done)
                answered.exec();
        });
}

TFormMain::~TFormMain()
{
    // A refusal's cause may ask the parts, which go before the context.
    if (FContext) FContext->DropRefusal();
    qApp->removeEventFilter(this);
    // The player's timer and handlers go before the views they drive.
    if (FAnimation) FAnimation->ReleasePlayer();
    // No run of this window is handed to its backstop any more.
    FBackstop.reset();
    StopListening();
    FAutosave->StopWriter();
    DisableDialogTabOrder();
    SaveState();
    // The thumbnail worker ends (joined) before anything it could report to goes.
    FProjectPart->ReleaseThumbnails();
    FAutosave->ReleaseStore();
    FTheme->Unsubscribe(this);
    ReleaseViews();
    ReleasePanels();
    FAnimation = nullptr;
    FProjectPart = nullptr;
    FBatchPart = nullptr;
    FEffectsPart = nullptr;
    FTerrainPart = nullptr;
    FTileMapPart = nullptr;
    FParts.clear();
    FDocTabs = nullptr;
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
    for (TPixelCanvasView* canvas : {FCanvasView, FPreview}) {
        if (!canvas) continue;
        canvas->SetTool(nullptr);
        canvas->SetAltTool(nullptr);
        canvas->SetDocument(nullptr);
        canvas->SetContext(nullptr);
    }
    if (FColorPair) {
        FColorPair->SetDocument(nullptr);
        FColorPair->SetContext(nullptr);
    }
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->Release();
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
            firstPath = FullPath(path);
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
        FExportTargets->HoldOutsideTargets(report.OutsideExportTargets);
        FFiles->AddRecentFile(firstPath);
        if (!report.Notes.empty()) SetStatusMessage(LoadNotesText(report.Notes));
    }
    for (const std::string& path : paths) {
        if (CheckOpenPath(path) == TOpenPathCheck::Ok && FindSessionByFile(FSessions, path)) continue;
        FFiles->OpenFile(path);
    }
    UpdateTitle();
    UpdateUndoActions();
    if (paths.empty() && !FOptions.CaptureMode && FPreferences->ReopenSession) RestoreLastSession();
}

void TFormMain::RestoreLastSession()
{
    const std::vector<std::string> files = FPreferences->SessionFiles;
    std::string failures;
    for (const std::string& file : files) {
        const TOpenPathCheck check = CheckOpenPath(file);
        if (check == TOpenPathCheck::Missing || FindSessionByFile(FSessions, file)) continue;
        std::string failure = OpenPathRefusal(check, file);
        if (failure.empty()) {
            try {
                OpenDocument(LoadProjectFile(file), file);
                continue;
            } catch (const std::exception& e) {
                failure = OpenFailureText(Translate("Impossibile aprire il file: "), file, e.what());
            }
        }
        // A file that is there but cannot be read now (rights, a damaged copy) is named and
        // stays among the files to reopen: the user may mend it before the next start.
        FUnreadSessionFiles.push_back(file);
        failures += failure + "\n\n";
    }
    if (!failures.empty()) ShowError(failures + Translate("Si riproverà al prossimo avvio."));
    const int32_t active = FPreferences->SessionActive;
    if (active >= 0 && active < static_cast<int32_t>(files.size()))
        SwitchToSession(FindSessionByFile(FSessions, files[static_cast<size_t>(active)]));
}

void TFormMain::LoadPaletteLibrary()
{
    FLibrary->Load(InstalledDataFolder("palettes"),
                   (std::filesystem::path(TPreferences::DefaultFolder()) / "palettes").string());
}

TThemeTokens TFormMain::TokensFor(const std::string& AThemeId) const
{
    TThemeTokens tokens = ThemeTokensById(AThemeId);
    // The start-up switches win over the preferences for the whole run and are never stored.
    const std::string uiFont = FOptions.UIFont.empty() ? FPreferences->UIFont : FOptions.UIFont;
    const std::string monoFont = FOptions.MonoFont.empty() ? FPreferences->MonoFont : FOptions.MonoFont;
    tokens.Fonts.UIFamily = ResolveFontFamily(false, uiFont, IsFontInstalled);
    tokens.Fonts.MonoFamily = ResolveFontFamily(true, monoFont, IsFontInstalled);
    // Only the families in use are registered: reading all 22 bundled fonts is a good part of the
    // start-up.
    RegisterEmbeddedFamily(tokens.Fonts.UIFamily);
    RegisterEmbeddedFamily(tokens.Fonts.MonoFamily);
    ApplyCheckerAndGrid(tokens, FPreferences->Checker, FPreferences->PixelGridOpacity);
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
    // On a change of style the menu bar takes the height it would choose itself; it keeps the
    // theme's, as the window was built with, so the bars below it stay where a start puts them.
    if (FMenuBar) FMenuBar->resize(FMenuBar->width(), static_cast<int>(tokens.Metrics.MenuBarHeight));
    EnableWindowChrome(tokens);
    ArrangeTabOrder(this);
}

void TFormMain::SaveState()
{
    if (FStateSaved || FOptions.CaptureMode) return;
    FStateSaved = true;
    SaveWindowPlacement();
    SavePreferences();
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
    // A running batch asks first; a running script after it.
    for (const std::unique_ptr<TWindowPart>& part : FParts)
        if (!part->CloseRequested()) {
            AEvent->ignore();
            return;
        }
    // A command still holds a document: the window closes once it has let go.
    if (FHolds.Any()) {
        FCloseWhenReleased = true;
        AEvent->ignore();
        return;
    }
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

void TFormMain::HoldsReleased()
{
    HandOnWaitingFiles();
    if (!FCloseWhenReleased) return;
    FCloseWhenReleased = false;
    QTimer::singleShot(0, this, [this] { close(); });
}

} // namespace qm
