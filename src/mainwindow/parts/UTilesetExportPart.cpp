// The tileset exports of the File menu: the tileset for Godot, Tiled and LDtk and the test map
// as a PNG picture, each optionally kept as an export target that runs again on every save.

#include "mainwindow/parts/UTilesetExportPart.h"

#include "export/UExportFiles.h"
#include "export/UFrameImages.h"
#include "export/UGodotTileset.h"
#include "export/ULdtkExport.h"
#include "export/ULdtkRules.h"
#include "export/UTiledExport.h"
#include "export/UTileMapRender.h"
#include "export/ui/UFormGodotExport.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/UAppInfo.h"
#include "shell/UTheme.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormImportReport.h"
#include "tilemaps/ui/UTerrainDialogs.h"
#include "tools/UToolContext.h"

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
// gives its named file AStagedOutput; the folder the settings name is made first, as the
// writers would make it.
TGodotExportSettings StagedSettings(TGodotExportSettings ASettings, const std::string& AStagedOutput)
{
    ASettings.Folder = PathFolder(AStagedOutput);
    return ASettings;
}

void MakeExportFolder(const TGodotExportSettings& ASettings) { fs::create_directories(ASettings.Folder); }

using TProgressReport = std::function<void(int32_t ADone, int32_t ATotal)>;

// Thrown through the work by its progress report once the dialog was cancelled.
struct TProgressCancelled {};

std::function<void()>& ProgressReportProbe()
{
    static std::function<void()> probe;
    return probe;
}

// Runs AWork on a worker thread while a progress dialog shows how far it got (what AWork
// reports); the window keeps painting meanwhile. The dialog is modal to the whole application,
// so its "Annulla" is the only input taken: it makes the work's next report end it, and the
// answer is false then. Rethrows what AWork threw.
bool RunWithProgress(QWidget* AOwner, const std::string& ALabel, const std::function<void(const TProgressReport&)>& AWork)
{
    std::atomic<int32_t> done{0}, total{0};
    std::atomic<bool> finished{false}, cancel{false};
    bool cancelled = false;
    std::exception_ptr error;
    QProgressDialog dialog(QString::fromStdString(ALabel), QString::fromStdString(Translate("Annulla")), 0, 0, AOwner);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { cancel = true; });
    dialog.show();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(30);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (const int32_t steps = total.load(); steps > 0) {
            dialog.setMaximum(steps);
            dialog.setValue(done.load());
        }
        if (finished.load()) loop.quit();
    });
    {
        std::jthread worker([&] {
            try {
                AWork([&](int32_t ADone, int32_t ATotal) {
                    if (const std::function<void()>& probe = ProgressReportProbe()) probe();
                    if (cancel.load()) throw TProgressCancelled();
                    total = ATotal;
                    done = ADone;
                });
            } catch (const TProgressCancelled&) {
                cancelled = true;
            } catch (...) {
                error = std::current_exception();
            }
            finished = true;
        });
        poll.start();
        loop.exec();
    }
    dialog.close();
    if (error) std::rethrow_exception(error);
    return !cancelled;
}

} // namespace

void SetProgressReportProbeForTesting(std::function<void()> AProbe) { ProgressReportProbe() = std::move(AProbe); }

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
        settings.Folder = fileName.empty() ? DocumentsFolder() : fs::path(fileName).parent_path().string();
    if (settings.Name.empty()) settings.Name = fileName.empty() ? "tileset" : fs::path(fileName).stem().string();
    const TPalette* palette = AFormat == TTilesetExportFormat::Godot ? &document->Palette() : nullptr;
    return std::make_unique<TFormGodotExport>(FHost.DialogOwner(), FHost.Theme(), settings, AFormat, palette);
}

void TTilesetExportPart::ActExportGodotTileset()
{
    const uint64_t identity = ActiveIdentity();
    std::unique_ptr<TFormGodotExport> dialog = TilesetExportDialog(TTilesetExportFormat::Godot);
    if (!dialog || dialog->exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TGodotExportSettings settings = dialog->GetSettings();
    const bool remember = dialog->GetUpdateOnSave();
    const bool shader = dialog->GetPaletteShader();
    const std::vector<TPaletteCycle> cycles = dialog->Cycles();
    dialog.reset();
    TSpriteDocument& document = *FHost.Document();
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
        MakeExportFolder(settings);
        const bool written =
            shader ? FHost.Exports().ExportNow(target(true))
                   : FHost.Exports().ExportWith(target(false), [&](const std::string& AStaged) {
                         ExportGodotTileset(document, StagedSettings(settings, AStaged));
                     });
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
    FHost.OccludersChanged(-1);
    FHost.SetStatusMessage(Translate("Tileset per Godot esportato in ") + tres);
    if (!remember) return;
    try {
        FHost.Exports().RememberExportTarget(target(shader));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare per Godot: ") + e.what());
    }
}

void TTilesetExportPart::ActExportTiled()
{
    const uint64_t identity = ActiveIdentity();
    std::unique_ptr<TFormGodotExport> dialog = TilesetExportDialog(TTilesetExportFormat::Tiled);
    if (!dialog || dialog->exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TGodotExportSettings settings = dialog->GetSettings();
    const bool remember = dialog->GetUpdateOnSave();
    dialog.reset();
    const std::string tsx = TiledExportFiles(settings).Tsx;
    try {
        MakeExportFolder(settings);
        if (!FHost.Exports().ExportWith(TilesetTarget(TExportKind::Tiled, tsx, settings), [&](const std::string& AStaged) {
                ExportTiledTileset(*FHost.Document(), StagedSettings(settings, AStaged));
            }))
            return;
        FHost.SetStatusMessage(Translate("Tileset per Tiled esportato in ") + tsx);
        if (remember) FHost.Exports().RememberExportTarget(TilesetTarget(TExportKind::Tiled, tsx, settings));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare per Tiled: ") + e.what());
    }
}

void TTilesetExportPart::ActExportLdtk()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document || !document->IsTileset()) return;
    const uint64_t identity = ActiveIdentity();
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
        // dialog, which can cancel it before anything is written. Nothing but that dialog takes
        // input meanwhile, so the document the worker reads stays as it is.
        bool written = false;
        const TSpriteDocument& exported = *FHost.Document();
        MakeExportFolder(settings);
        if (!FHost.Exports().ExportWith(target, [&](const std::string& AStaged) {
                written = RunWithProgress(FHost.DialogOwner(), Translate("Esportazione per LDtk…"), [&](const TProgressReport& AReport) {
                    ExportLdtkTileset(exported, StagedSettings(settings, AStaged), AReport);
                });
                if (!written) throw TProgressCancelled();
            }))
            return;
        FHost.SetStatusMessage(Translate("Progetto LDtk esportato in ") + ldtk);
        if (remember) FHost.Exports().RememberExportTarget(target);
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
    const uint64_t identity = ActiveIdentity();
    int32_t scale = 1;
    bool remember = false;
    if (!ShowMapPngDialog(FHost.DialogOwner(), FHost.Theme(), scale, remember) || !StillActive(identity)) return;
    const std::string& fileName = FHost.FileName();
    const std::string proposed = fileName.empty() ? std::string()
                                                  : (fs::path(fileName).parent_path() /
                                                     (fs::path(fileName).stem().string() + "-map.png"))
                                                        .string();
    const std::string path = ChooseSaveFile(FHost.DialogOwner(), Translate("Immagine PNG (*.png)|*.png"), "png",
                                            FHost.DefaultDialogFolder(), proposed);
    if (path.empty() || !StillActive(identity)) return;
    TExportTarget target = TExportTarget::Default(TExportKind::MapPng);
    target.Path = path;
    target.Scale = scale;
    try {
        // A copy of what the picture needs: the document may change while the file is written.
        const TTileMapSource source = CaptureTileMap(*FHost.Document());
        if (!FHost.Exports().ExportWith(target, [&](const std::string& AStaged) {
                if (!RunWithProgress(FHost.DialogOwner(), Translate("Esportazione della mappa…"),
                                     [&](const TProgressReport& AReport) { ExportMapPng(source, scale, AStaged, AReport); }))
                    throw TProgressCancelled();
            }))
            return;
        FHost.SetStatusMessage(Translate("Mappa esportata in ") + path);
        if (remember) FHost.Exports().RememberExportTarget(target);
    } catch (const TProgressCancelled&) {
        FHost.SetStatusMessage(Translate("Esportazione annullata"));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare la mappa: ") + e.what());
    }
}

} // namespace qm
