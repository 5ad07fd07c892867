// The tileset exports of the File menu: the tileset for Godot, Tiled and LDtk and the test map
// as a PNG picture, each optionally kept as an export target that runs again on every save.

#include "mainwindow/parts/UTilesetExportPart.h"

#include "effects/ui/UPreviewWorker.h"
#include "export/UExportFiles.h"
#include "export/UExportKinds.h"
#include "export/UExportProposal.h"
#include "export/UFrameImages.h"
#include "export/UGodotTileset.h"
#include "export/ULdtkExport.h"
#include "export/ULdtkRules.h"
#include "export/UTiledExport.h"
#include "export/UTileMapRender.h"
#include "export/ui/UFormGodotExport.h"
#include "model/UAtomicFile.h"
#include "model/UDocumentCapture.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/UAppInfo.h"
#include "shell/UTheme.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormImportReport.h"
#include "tilemaps/ui/UTerrainDialogs.h"
#include "tools/UToolContext.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <thread>

namespace qm {

namespace {

namespace fs = std::filesystem;

// A target of AKind for a tileset export at APath with the settings' scale and scene.
TExportTarget TilesetTarget(TExportKind AKind, const std::string& APath, const TGodotExportSettings& ASettings)
{
    TExportTarget target = TExportTarget::Default(AKind);
    target.Path = AbsolutePath(APath);
    target.Scale = ASettings.Scale;
    target.Scene = ASettings.Scene;
    return target;
}

// The settings of a tileset export whose files go to the run's staging folder, where the runner
// gives its named file AStagedOutput.
TGodotExportSettings StagedSettings(TGodotExportSettings ASettings, const std::string& AStagedOutput)
{
    ASettings.Folder = PathFolder(AStagedOutput);
    return ASettings;
}

// The folder a tileset export names, made for the command when it is missing (with the missing
// folders above it) and taken away again when it is still empty at the end: an export refused,
// declined at the question or cancelled leaves no folder behind.
class TExportFolder {
public:
    explicit TExportFolder(const TGodotExportSettings& ASettings)
    {
        // Without a folder the export's own checks refuse it.
        if (ASettings.Folder.empty()) return;
        // As the system reads it: a ".." after a link leaves the folder the link leads to.
        fs::path folder = FullPath(ASettings.Folder);
        std::error_code error;
        for (; !folder.empty() && !fs::exists(fs::symlink_status(folder, error)); folder = folder.parent_path()) {
            FMade.push_back(folder);
            if (folder == folder.parent_path()) break;
        }
        if (fs::create_directories(ASettings.Folder, error); error) {
            Remove();
            throw ESpriteError(
                TranslateFmt("Impossibile creare la cartella %s: %s", ASettings.Folder, ErrorReasonText(error.value())));
        }
    }
    ~TExportFolder() { Remove(); }
    TExportFolder(const TExportFolder&) = delete;
    TExportFolder& operator=(const TExportFolder&) = delete;

private:
    // Deepest first; a folder that holds anything stays, and the folders above it.
    void Remove()
    {
        std::error_code error;
        for (const fs::path& folder : FMade)
            if (!fs::remove(folder, error)) break;
    }

    std::vector<fs::path> FMade;
};

using TProgressReport = std::function<void(int32_t ADone, int32_t ATotal)>;
// Writes the files of a built export; runs once "Annulla" can no longer stop it.
using TProgressWrite = std::function<void()>;
// Builds an export on the worker from what it owns (never a document of the window), reporting as
// it goes, and returns how its files are written.
using TProgressBuild = std::function<TProgressWrite(const TProgressReport& AReport)>;

// Thrown through the work by its progress report once the dialog was cancelled.
struct TProgressCancelled {};

enum class TProgressPhase { Building, Writing, Cancelled };

// Shared by the window's thread and the worker, which outlives the command when it is cancelled.
struct TProgressRun {
    std::atomic<int32_t> Done{0}, Total{0};
    // Building turns into exactly one of the others: Writing on the worker once the work is built,
    // Cancelled on the window's thread at "Annulla".
    std::atomic<TProgressPhase> Phase{TProgressPhase::Building};
    std::exception_ptr Error;  // what the work threw; written before Ended
    std::atomic<bool> Ended{false};
};

std::function<void(TProgressStage)>& ProgressProbe()
{
    static std::function<void(TProgressStage)> probe;
    return probe;
}

void CallProgressProbe(TProgressStage AStage)
{
    if (const std::function<void(TProgressStage)>& probe = ProgressProbe()) probe(AStage);
}

// The progress dialog of a command running behind it: it stays until the command has ended. A
// request to close it (the window manager's close box, Alt+F4) acts as "Annulla" does at that
// moment: it ends the command while its work is being built, and changes nothing once the files
// are being written. Either way the dialog itself is hidden only by the command.
class TProgressWindow final : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;

protected:
    void closeEvent(QCloseEvent* AEvent) override
    {
        AEvent->ignore();
        emit canceled();
    }
};

// The worker's side: builds, then writes unless "Annulla" came first.
void RunProgressWork(TProgressRun& ARun, const TProgressBuild& ABuild)
{
    try {
        const TProgressWrite write = ABuild([&ARun](int32_t ADone, int32_t ATotal) {
            if (ARun.Phase.load() == TProgressPhase::Cancelled) throw TProgressCancelled();
            CallProgressProbe(TProgressStage::Report);
            ARun.Total = ATotal;
            ARun.Done = ADone;
        });
        TProgressPhase building = TProgressPhase::Building;
        if (!ARun.Phase.compare_exchange_strong(building, TProgressPhase::Writing)) return;
        CallProgressProbe(TProgressStage::Writing);
        if (write) write();
    } catch (const TProgressCancelled&) {
    } catch (...) {
        ARun.Error = std::current_exception();
    }
}

// Runs ABuild and the writing it returns on a worker thread while a progress dialog shows how far
// it got; the window keeps painting meanwhile. The dialog is modal to the whole application, so
// its "Annulla" is the only input taken. "Annulla" while the work is being built ends the command
// at once with false: the worker, which reads only what the work owns, stops at its next report
// and writes nothing. Once the writing has begun, "Annulla" changes nothing: the answer is true
// when the files are written. Rethrows what the work threw, unless it was cancelled.
bool RunWithProgress(QWidget* AOwner, const std::string& ALabel, TProgressBuild ABuild)
{
    const auto run = std::make_shared<TProgressRun>();
    TProgressWindow dialog(QString::fromStdString(ALabel), QString::fromStdString(Translate("Annulla")), 0, 0, AOwner);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    QEventLoop loop;
    // The dialog does not hide itself at "Annulla" (the button, Esc): the window stays without
    // input until the command has ended. (Qt connects the two by name.)
    QObject::disconnect(&dialog, SIGNAL(canceled()), &dialog, SLOT(cancel()));
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&] {
        TProgressPhase building = TProgressPhase::Building;
        if (run->Phase.compare_exchange_strong(building, TProgressPhase::Cancelled)) loop.quit();
    });
    dialog.show();
    QTimer poll;
    poll.setInterval(30);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (const int32_t steps = run->Total.load(); steps > 0) {
            dialog.setMaximum(steps);
            dialog.setValue(run->Done.load());
        }
        if (run->Ended.load()) loop.quit();
    });
    std::thread worker([run, build = std::move(ABuild)] {
        RunProgressWork(*run, build);
        run->Ended = true;
    });
    poll.start();
    loop.exec();
    poll.stop();
    QObject::disconnect(&dialog, &QProgressDialog::canceled, nullptr, nullptr);
    dialog.hide();
    if (run->Phase.load() == TProgressPhase::Cancelled) {
        RetireWorkerThread(std::move(worker), std::shared_ptr<const std::atomic<bool>>(run, &run->Ended));
        return false;
    }
    worker.join();
    if (run->Error) std::rethrow_exception(run->Error);
    return true;
}

// The LDtk export of ADocument as it is now: the worker reads a capture of it.
TProgressBuild LdtkExportWork(const TSpriteDocument& ADocument, const TGodotExportSettings& ASettings)
{
    const std::shared_ptr<TDocumentCapture> capture = CaptureDocument(ADocument);
    return [capture, ASettings](const TProgressReport& AReport) -> TProgressWrite {
        const auto built = std::make_shared<const TLdtkExport>(BuildLdtkExport(*capture->Finish(), ASettings, AReport));
        return [built] { WriteLdtkExport(*built); };
    };
}

// The map picture of ADocument as it is now, at APath: the worker reads a copy of the map.
TProgressBuild MapPngWork(const TSpriteDocument& ADocument, int32_t AScale, const std::string& APath)
{
    const auto source = std::make_shared<const TTileMapSource>(CaptureTileMap(ADocument));
    return [source, AScale, APath](const TProgressReport& AReport) -> TProgressWrite {
        const auto picture = std::make_shared<const TRgbaImage>(MapPngPicture(*source, AScale, AReport));
        return [picture, APath] { SaveRgbaPng(*picture, APath); };
    };
}

} // namespace

void SetProgressProbeForTesting(std::function<void(TProgressStage)> AProbe) { ProgressProbe() = std::move(AProbe); }

void TTilesetExportPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActExportGodotTileset", [this] { ActExportGodotTileset(); });
    ACommands.emplace("ActExportTiled", [this] { ActExportTiled(); });
    ACommands.emplace("ActExportLdtk", [this] { ActExportLdtk(); });
    ACommands.emplace("ActExportMapPng", [this] { ActExportMapPng(); });
}

std::unique_ptr<TFormGodotExport> TTilesetExportPart::TilesetExportDialog(TTilesetExportFormat AFormat)
{
    const TSpriteDocument* document = FHost.Document();
    if (!document || !document->IsTileset()) return nullptr;
    FHost.PrepareCommand();
    const std::string& fileName = FHost.FileName();
    TGodotExportSettings settings = document->Tileset()->GodotExport;
    if (settings.Folder.empty())
        settings.Folder = fileName.empty() ? UserDocumentsFolder() : fs::path(fileName).parent_path().string();
    if (settings.Name.empty()) settings.Name = fileName.empty() ? "tileset" : fs::path(fileName).stem().string();
    // A name whose files no other target of the document writes (the tileset's picture above all).
    const TExportKind kind = AFormat == TTilesetExportFormat::Godot  ? TExportKind::GodotTileset
                             : AFormat == TTilesetExportFormat::Tiled ? TExportKind::Tiled
                                                                      : TExportKind::Ldtk;
    settings.Name = fs::path(DistinctExportPath(*document, TilesetTarget(kind, "", settings),
                                                JoinPath(settings.Folder, settings.Name + ExportKindExtension(kind))))
                        .stem()
                        .string();
    const TPalette* palette = AFormat == TTilesetExportFormat::Godot ? &document->Palette() : nullptr;
    return std::make_unique<TFormGodotExport>(FHost.DialogOwner(), FHost.Theme(), settings, AFormat, palette);
}

void TTilesetExportPart::ActExportGodotTileset()
{
    // The command's questions and the run's wait let the window's events in: it exports the
    // document it began with.
    const TDocumentHold hold = HoldActive();
    const uint64_t identity = hold.Identity();
    std::unique_ptr<TFormGodotExport> dialog = TilesetExportDialog(TTilesetExportFormat::Godot);
    if (!dialog || dialog->exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TGodotExportSettings settings = dialog->GetSettings();
    const bool remember = dialog->GetUpdateOnSave();
    const bool shader = dialog->GetPaletteShader();
    const std::vector<TPaletteCycle> cycles = dialog->Cycles();
    dialog.reset();
    TSpriteDocument& document = HeldSession(hold)->Document();
    const std::string tres = GodotExportFiles(settings).Tres;
    const auto target = [&](bool APaletteShader) {
        TExportTarget result = TilesetTarget(TExportKind::GodotTileset, tres, settings);
        result.PaletteShader = APaletteShader;
        result.Cycles = cycles;
        result.Occluders = settings.Occluders;
        result.OccluderTolerance = settings.OccluderTolerance;
        return result;
    };
    try {
        const TExportFolder folder(settings);
        const bool written =
            shader ? FHost.Exports().ExportNow(hold, target(true), remember)
                   : FHost.Exports().ExportWith(
                         hold, target(false),
                         [&](TSpriteDocument& ADocument, const std::string& AStaged) {
                             ExportGodotTileset(ADocument, StagedSettings(settings, AStaged));
                         },
                         remember);
        if (!written) return;
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare per Godot: ") + e.what());
        return;
    }
    // The confirmed settings become the tileset's own without an undo step.
    TTileset stored;
    stored.Assign(*document.Tileset());
    stored.GodotExport = settings;
    document.SetTileset(&stored);
    if (StillActive(identity)) FHost.OccludersChanged(-1);
    FHost.SetStatusMessage(Translate("Tileset per Godot esportato in ") + tres);
    if (!remember) return;
    try {
        FHost.Exports().RememberExportTarget(target(shader), HeldSession(hold));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare per Godot: ") + e.what());
    }
}

void TTilesetExportPart::ActExportTiled()
{
    const TDocumentHold hold = HoldActive();
    const uint64_t identity = hold.Identity();
    std::unique_ptr<TFormGodotExport> dialog = TilesetExportDialog(TTilesetExportFormat::Tiled);
    if (!dialog || dialog->exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TGodotExportSettings settings = dialog->GetSettings();
    const bool remember = dialog->GetUpdateOnSave();
    dialog.reset();
    const std::string tsx = TiledExportFiles(settings).Tsx;
    try {
        const TExportFolder folder(settings);
        if (!FHost.Exports().ExportWith(hold, TilesetTarget(TExportKind::Tiled, tsx, settings),
                                        [&](TSpriteDocument& ADocument, const std::string& AStaged) {
                                            ExportTiledTileset(ADocument, StagedSettings(settings, AStaged));
                                        },
                                        remember))
            return;
        FHost.SetStatusMessage(Translate("Tileset per Tiled esportato in ") + tsx);
        if (remember) FHost.Exports().RememberExportTarget(TilesetTarget(TExportKind::Tiled, tsx, settings), HeldSession(hold));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare per Tiled: ") + e.what());
    }
}

void TTilesetExportPart::ActExportLdtk()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document || !document->IsTileset()) return;
    const uint64_t identity = ActiveIdentity();
    // The worker reads the tileset while the progress dialog lets the window's events in.
    const TDocumentHold hold = HoldActive();
    const std::vector<std::string> warnings = LdtkExportWarnings(*document);
    if (!warnings.empty() &&
        !ShowImportReport(FHost.DialogOwner(), FHost.Theme(), Translate("Esporta il tileset per LDtk"),
                          Translate("Il progetto LDtk non conserva o approssima:"), warnings, true, Translate("Continua")))
        return;
    if (!StillActive(identity)) return;
    std::unique_ptr<TFormGodotExport> dialog = TilesetExportDialog(TTilesetExportFormat::Ldtk);
    if (!dialog || dialog->exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TGodotExportSettings settings = dialog->GetSettings();
    const bool remember = dialog->GetUpdateOnSave();
    dialog.reset();
    const std::string ldtk = LdtkExportFiles(settings).Ldtk;
    try {
        TExportTarget target = TExportTarget::Default(TExportKind::Ldtk);
        target.Path = AbsolutePath(ldtk);
        target.Scale = settings.Scale;
        // The project of a large map takes a while: it is built on a worker behind the progress
        // dialog, which can cancel it before anything is written. The worker reads a capture of the
        // tileset and writes into the run's staging folder.
        const TExportFolder folder(settings);
        if (!FHost.Exports().ExportWith(hold, target, [&](TSpriteDocument& ADocument, const std::string& AStaged) {
                if (!RunWithProgress(FHost.DialogOwner(), Translate("Esportazione per LDtk…"),
                                     LdtkExportWork(ADocument, StagedSettings(settings, AStaged))))
                    throw TProgressCancelled();
            }, remember))
            return;
        FHost.SetStatusMessage(Translate("Progetto LDtk esportato in ") + ldtk);
        if (remember) FHost.Exports().RememberExportTarget(target, HeldSession(hold));
    } catch (const TProgressCancelled&) {
        FHost.SetStatusMessage(Translate("Esportazione annullata"));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare per LDtk: ") + e.what());
    }
}

void TTilesetExportPart::ActExportMapPng()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document || !document->IsTileset()) return;
    FHost.PrepareCommand();
    // The target is kept with this document, whichever is active once the picture is written.
    const TDocumentHold hold = HoldActive();
    const uint64_t identity = hold.Identity();
    int32_t scale = 1;
    bool remember = false;
    if (!ShowMapPngDialog(FHost.DialogOwner(), FHost.Theme(), scale, remember) || !StillActive(identity)) return;
    const std::string& fileName = FHost.FileName();
    const std::string proposed = fileName.empty() ? std::string()
                                                  : (fs::path(fileName).parent_path() /
                                                     (fs::path(fileName).stem().string() + "-map.png"))
                                                        .string();
    const std::string path = ChooseExportFile(FHost.DialogOwner(), Translate("Immagine PNG (*.png)|*.png"), "png",
                                              FHost.DefaultDialogFolder(),
                                              DistinctExportPath(*document, TExportTarget::Default(TExportKind::MapPng), proposed));
    if (path.empty() || !StillActive(identity)) return;
    TExportTarget target = TExportTarget::Default(TExportKind::MapPng);
    target.Path = path;
    target.Scale = scale;
    try {
        if (!FHost.Exports().ExportWith(hold, target, [&](TSpriteDocument& ADocument, const std::string& AStaged) {
                if (!RunWithProgress(FHost.DialogOwner(), Translate("Esportazione della mappa…"),
                                     MapPngWork(ADocument, scale, AStaged)))
                    throw TProgressCancelled();
            }, remember))
            return;
        FHost.SetStatusMessage(Translate("Mappa esportata in ") + path);
        if (remember) FHost.Exports().RememberExportTarget(target, HeldSession(hold));
    } catch (const TProgressCancelled&) {
        FHost.SetStatusMessage(Translate("Esportazione annullata"));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare la mappa: ") + e.what());
    }
}

} // namespace qm
