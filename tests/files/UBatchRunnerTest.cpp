#include "files/UBatchRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>

#include "ProjectTestUtils.h"
#include "export/UExportRunner.h"
#include "model/UExportTargets.h"
#include "model/UPalette.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "operations/UPaletteFiles.h"
#include "shell/UPreferences.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using TJson = nlohmann::ordered_json;

// 2026-03-04 05:06:07 local time.
std::time_t FixedTime()
{
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 7;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::unique_ptr<TSpriteDocument> SmallDocument(int32_t AWidth = 16, int32_t AHeight = 16)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, AWidth, AHeight);
    if (document->Palette().Count() == 0) {
        document->Palette().Add(0xFF000000u, "black");
        document->Palette().Add(0xFFFFFFFFu, "white");
    }
    document->Palette().Add(0xFFFF0000u, "red");
    return document;
}

class BatchRunner : public ::testing::Test {
protected:
    void SetUp() override { Root = BatchRootFolder(TPreferences::DefaultFolder()); }

    std::string SaveNew(const std::string& AName, const TSpriteDocument& ADocument)
    {
        const std::string path = Scratch / AName;
        SaveProjectFile(ADocument, path);
        return path;
    }
    std::string NewRun(std::time_t ATime = 0) { return CreateBatchFolder(Root, ATime); }
    static TBatchOptions Canvas(int32_t AWidth, int32_t AHeight)
    {
        TBatchOptions options = TBatchOptions::Default();
        options.Operation = TBatchOperation::CanvasSize;
        options.Width = AWidth;
        options.Height = AHeight;
        return options;
    }
    static TJson ReadJson(const std::string& AFile) { return TJson::parse(ReadWholeFile(AFile)); }

    TScratchFolder Scratch;
    std::string Root;
};

TEST_F(BatchRunner, DefaultsAndFolders)
{
    const TBatchOptions options = TBatchOptions::Default();
    EXPECT_EQ(options.Operation, TBatchOperation::Outline);
    EXPECT_EQ(options.OutlineColor, 0xFF000000u);
    EXPECT_EQ(options.PaletteMode, TBatchPaletteMode::NearestColor);
    EXPECT_FALSE(options.LinkPalette);
    EXPECT_EQ(options.Width, 32);
    EXPECT_EQ(options.Height, 32);
    EXPECT_EQ(options.Anchor, TCanvasAnchor::Center);
    EXPECT_FALSE(options.ReexportAfter);
    EXPECT_EQ(Root, (fs::path(Scratch.Path) / "config" / "Quillmere" / "Batch").string());

    // Runs started in the same second: the second's name, then "-2", "-3"; parents made.
    const std::string first = NewRun(FixedTime());
    const std::string second = NewRun(FixedTime());
    const std::string third = NewRun(FixedTime());
    EXPECT_EQ(fs::path(first).filename(), "20260304-050607");
    EXPECT_EQ(fs::path(second).filename(), "20260304-050607-2");
    EXPECT_EQ(fs::path(third).filename(), "20260304-050607-3");
    EXPECT_TRUE(fs::is_directory(third));
    // Newest (largest name) first; plain files and links under the root are no runs.
    WriteWholeFile(Root + "/zzz-file", "x");
    fs::create_directory_symlink(first, Root + "/zzz-link");
    const std::vector<std::string> folders = BatchFolders(Root);
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], third);
    EXPECT_EQ(folders[2], first);
    EXPECT_TRUE(BatchFolders(Scratch / "missing").empty());
    EXPECT_FALSE(HasBatchBackups(Root));
}

TEST_F(BatchRunner, BackupPathsStayInsideTheRunFolder)
{
    const struct {
        std::string Path;
        std::string Expected;
    } cases[] = {
        {"/Art/hero.quillmere", "/run/Art/hero.quillmere"},
        {"//Art//x:y.quillmere", "/run/Art/xy.quillmere"},
        {"/a/../../../etc/passwd", "/run/etc/passwd"},
        {"/srv/a\\\\b.quillmere", "/run/srv/a\\b.quillmere"},
    };
    for (const auto& c : cases) EXPECT_EQ(BatchBackupPath("/run", c.Path), c.Expected) << c.Path;
    // A relative path is taken from the working folder.
    const std::string relative = BatchBackupPath("/run", "x.quillmere");
    EXPECT_EQ(relative, "/run" + (fs::current_path() / "x.quillmere").string());
}

TEST_F(BatchRunner, FileStampIsSizeAndLocalWriteTime)
{
    const std::string file = Scratch / "stamp.bin";
    WriteWholeFile(file, "12345");
    const timespec times[2] = {{FixedTime(), 250000000}, {FixedTime(), 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(BatchFileStamp(file), "5|20260304050607250");
    EXPECT_THROW(BatchFileStamp(Scratch / "missing"), std::system_error);
}

TEST_F(BatchRunner, JournalGrowsInOrderAndRestartsWhenUnreadable)
{
    const std::string run = NewRun();
    const std::string a = SaveNew("a.quillmere", *SmallDocument());
    const std::string b = SaveNew("b.quillmere", *SmallDocument());
    AppendBatchJournal(run, a, BatchBackupPath(run, a));
    AppendBatchJournal(run, b, BatchBackupPath(run, b));
    const std::string text = ReadWholeFile(run + "/batch.json");
    EXPECT_EQ(text.rfind("{\n  \"files\": [\n    {\n      \"path\": ", 0), 0u) << text;
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    const TJson journal = TJson::parse(text);
    ASSERT_EQ(journal["files"].size(), 2u);
    const TJson& first = journal["files"][0];
    std::vector<std::string> keys;
    for (const auto& item : first.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "backup", "written"}));
    EXPECT_EQ(first["path"], a);
    EXPECT_EQ(first["backup"], fs::path(BatchBackupPath(run, a)).lexically_relative(run).generic_string());
    EXPECT_EQ(first["written"], BatchFileStamp(a));
    EXPECT_EQ(journal["files"][1]["path"], b);
    EXPECT_TRUE(HasBatchBackups(Root));

    for (const std::string broken : {"[1, 2]", "not json", "{\"files\": 3}"}) {
        WriteWholeFile(run + "/batch.json", broken);
        AppendBatchJournal(run, a, BatchBackupPath(run, a));
        const TJson restarted = ReadJson(run + "/batch.json");
        ASSERT_EQ(restarted["files"].size(), 1u) << broken;
        EXPECT_EQ(restarted["files"][0]["path"], a);
    }
}

TEST_F(BatchRunner, CanvasSizeChangesBacksUpAndJournals)
{
    const std::string run = NewRun();
    const std::string same = SaveNew("same.quillmere", *SmallDocument(32, 32));
    const std::string small = SaveNew("small.quillmere", *SmallDocument(16, 16));
    auto sheetDocument = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 32);
    sheetDocument->SetSheet(TSheetLayout::Create(16, 16, 2, 2, 0, 0));
    const std::string sheet = SaveNew("sheet.quillmere", *sheetDocument);
    const std::string smallBytes = ReadWholeFile(small);
    const std::string sameBytes = ReadWholeFile(same);

    EXPECT_EQ(ProcessBatchFile(same, Canvas(32, 32), nullptr, run).Status, TBatchStatus::Unchanged);
    EXPECT_EQ(ReadWholeFile(same), sameBytes);
    EXPECT_FALSE(fs::exists(run + "/batch.json"));
    for (const auto& size : {std::pair{32, 32}, std::pair{40, 8}})
        EXPECT_EQ(ProcessBatchFile(sheet, Canvas(size.first, size.second), nullptr, run).Status,
                  TBatchStatus::SkippedSheet);

    const TBatchResult result = ProcessBatchFile(small, Canvas(32, 24), nullptr, run);
    EXPECT_EQ(result.Status, TBatchStatus::Done) << result.Detail;
    EXPECT_EQ(result.Path, small);
    EXPECT_EQ(BatchStatusText(result), "modificato e salvato");
    const auto reread = LoadProjectFile(small);
    EXPECT_EQ(reread->Width(), 32);
    EXPECT_EQ(reread->Height(), 24);
    EXPECT_EQ(ReadWholeFile(BatchBackupPath(run, small)), smallBytes);
    const TJson journal = ReadJson(run + "/batch.json");
    ASSERT_EQ(journal["files"].size(), 1u);
    EXPECT_EQ(journal["files"][0]["written"], BatchFileStamp(small));
    // No temporary file of the safe save is left beside the project.
    for (const auto& entry : fs::directory_iterator(Scratch.Path))
        EXPECT_EQ(entry.path().extension(), entry.is_directory() ? "" : ".quillmere") << entry.path();
}

TEST_F(BatchRunner, NewerFormatIsNeverRewritten)
{
    const std::string run = NewRun();
    const std::string path = SaveNew("new.quillmere", *SmallDocument());
    TJson root = ReadJson(path);
    root["version"] = 10;
    WriteWholeFile(path, root.dump());
    const std::string bytes = ReadWholeFile(path);
    const TBatchResult result = ProcessBatchFile(path, Canvas(8, 8), nullptr, run);
    EXPECT_EQ(result.Status, TBatchStatus::Failed);
    EXPECT_EQ(result.Detail, "Salvato da una versione più recente di Quillmere: non si modifica in blocco");
    EXPECT_EQ(BatchStatusText(result), "errore: " + result.Detail);
    EXPECT_EQ(ReadWholeFile(path), bytes);
    EXPECT_FALSE(fs::exists(BatchBackupPath(run, path)));

    root["version"] = 8;
    WriteWholeFile(path, root.dump());
    EXPECT_EQ(ProcessBatchFile(path, Canvas(8, 8), nullptr, run).Status, TBatchStatus::Done);
    // Unreadable files fail with their message and the run goes on.
    const TBatchResult missing = ProcessBatchFile(Scratch / "missing.quillmere", Canvas(8, 8), nullptr, run);
    EXPECT_EQ(missing.Status, TBatchStatus::Failed);
    EXPECT_FALSE(missing.Detail.empty());
}

TEST_F(BatchRunner, OutlineUsesTopLayerAndNearestEntry)
{
    const std::string run = NewRun();
    TBatchOptions options = TBatchOptions::Default();
    options.Outline.Target = TOutlineTarget::NewLayer;
    const std::string empty = SaveNew("empty.quillmere", *SmallDocument());
    EXPECT_EQ(ProcessBatchFile(empty, options, nullptr, run).Status, TBatchStatus::Done);
    EXPECT_EQ(LoadProjectFile(empty)->LayerCount(), 2);

    options.Outline.Target = TOutlineTarget::ActiveLayer;
    const std::string blank = SaveNew("blank.quillmere", *SmallDocument());
    EXPECT_EQ(ProcessBatchFile(blank, options, nullptr, run).Status, TBatchStatus::Unchanged);

    auto drawn = SmallDocument();
    drawn->AddLayer("top", -1);
    drawn->AddFrame(-1, 100);
    const int32_t top = drawn->LayerCount() - 1;
    drawn->Cel(top, 0).SetPixel(5, 5, 2);
    drawn->Cel(top, 1).SetPixel(9, 9, 2);
    const std::string file = SaveNew("drawn.quillmere", *drawn);
    options.OutlineColor = 0xFFF01010u;  // nearest: red
    EXPECT_EQ(ProcessBatchFile(file, options, nullptr, run).Status, TBatchStatus::Done);
    const auto reread = LoadProjectFile(file);
    const uint8_t red = static_cast<uint8_t>(reread->Palette().Count());
    EXPECT_EQ(reread->Cel(top, 0).GetPixel(4, 5), red);
    EXPECT_EQ(reread->Cel(top, 1).GetPixel(9, 8), red);
    EXPECT_EQ(reread->Cel(0, 0).GetPixel(4, 5), 0);
}

TEST_F(BatchRunner, PaletteChangeAndLink)
{
    const std::string run = NewRun();
    auto document = SmallDocument();
    // A palette read from a file without a name is named after the file.
    document->Palette().SetPaletteName("same");
    const std::string gpl = Scratch / "same.gpl";
    const std::string hex = Scratch / "same.hex";
    SavePaletteFile(gpl, document->Palette(), TPaletteMeta{});
    SavePaletteFile(hex, document->Palette(), TPaletteMeta{});
    const std::string path = SaveNew("pal.quillmere", *document);
    TBatchOptions options = TBatchOptions::Default();
    options.Operation = TBatchOperation::ChangePalette;

    EXPECT_EQ(ProcessBatchFile(path, options, nullptr, run).Status, TBatchStatus::Unchanged);
    const auto plain = LoadBatchPalette(gpl, false);
    EXPECT_EQ(ProcessBatchFile(path, options, plain.get(), run).Status, TBatchStatus::Unchanged);
    // A .hex file never links.
    EXPECT_TRUE(LoadBatchPalette(hex, true)->LinkPath().empty());
    const auto linked = LoadBatchPalette(gpl, true);
    EXPECT_EQ(linked->LinkPath(), gpl);
    EXPECT_EQ(ProcessBatchFile(path, options, linked.get(), run).Status, TBatchStatus::Done);
    EXPECT_EQ(LoadProjectFile(path)->Palette().LinkPath(), gpl);
    EXPECT_EQ(ProcessBatchFile(path, options, linked.get(), run).Status, TBatchStatus::Unchanged);

    // Different colours: pixels follow their colour, or keep their index.
    auto painted = SmallDocument();
    painted->Cel(0, 0).SetPixel(1, 1, 3);  // red
    const std::string redFile = SaveNew("red.quillmere", *painted);
    const std::string keepFile = SaveNew("keep.quillmere", *painted);
    TPalette other;
    other.Add(0xFFFF0000u, "red");
    other.Add(0xFF000000u, "black");
    const std::string otherFile = Scratch / "other.hex";
    SavePaletteFile(otherFile, other, TPaletteMeta{});
    const auto loaded = LoadBatchPalette(otherFile, false);
    EXPECT_EQ(ProcessBatchFile(redFile, options, loaded.get(), run).Status, TBatchStatus::Done);
    EXPECT_EQ(LoadProjectFile(redFile)->Cel(0, 0).GetPixel(1, 1), 1);
    options.PaletteMode = TBatchPaletteMode::KeepIndices;
    EXPECT_EQ(ProcessBatchFile(keepFile, options, loaded.get(), run).Status, TBatchStatus::Done);
    EXPECT_EQ(LoadProjectFile(keepFile)->Palette().Count(), loaded->Count());

    WriteWholeFile(Scratch / "empty.hex", "");
    EXPECT_THROW(LoadBatchPalette(Scratch / "empty.hex", false), ESpriteError);
    EXPECT_ANY_THROW(LoadBatchPalette(Scratch / "missing.gpl", false));
}

TEST_F(BatchRunner, ReexportCountsAndLeavesTheFile)
{
    const std::string run = NewRun();
    auto document = SmallDocument();
    auto targets = TExportTargets::Create();
    TExportTarget good = TExportTarget::Default(TExportKind::Png);
    good.Path = Scratch / "out.png";
    TExportTarget bad = good;
    bad.Path = Scratch / "missing-folder/deeper/out.png";
    TExportTarget off = good;
    off.Path = Scratch / "off.png";
    off.Enabled = false;
    targets->Add(good);
    targets->Add(bad);
    targets->Add(off);
    fs::create_directories(Scratch / "missing-folder");
    WriteWholeFile(Scratch / "missing-folder/deeper", "a file where the folder should be");
    document->SetExportTargets(*targets);
    const std::string path = SaveNew("exp.quillmere", *document);
    const std::string bytes = ReadWholeFile(path);

    TBatchOptions options = TBatchOptions::Default();
    options.Operation = TBatchOperation::Reexport;
    const TBatchExportRun exporters = [](TSpriteDocument& ADocument, const TExportTargetTrust& ATrust) {
        return RunDocumentTargets(ADocument, ATrust);
    };
    const TBatchResult result = ProcessBatchFile(path, options, nullptr, run, exporters);
    EXPECT_EQ(result.Status, TBatchStatus::Unchanged);
    EXPECT_EQ(result.ExportsDone, 1);
    EXPECT_EQ(result.ExportsFailed, 1);
    EXPECT_FALSE(result.Detail.empty());
    EXPECT_EQ(BatchStatusText(result), "nessuna modifica · 1 export aggiornato, 1 non riuscito");
    EXPECT_EQ(ReadWholeFile(path), bytes);
    EXPECT_TRUE(fs::exists(Scratch / "out.png"));
    EXPECT_FALSE(fs::exists(Scratch / "off.png"));

    // After a change, only when asked.
    TBatchOptions after = Canvas(20, 20);
    after.ReexportAfter = true;
    const TBatchResult changed = ProcessBatchFile(path, after, nullptr, run, exporters);
    EXPECT_EQ(changed.Status, TBatchStatus::Done);
    EXPECT_EQ(changed.ExportsDone + changed.ExportsFailed, 2);
    EXPECT_EQ(ProcessBatchFile(path, Canvas(24, 24), nullptr, run, exporters).ExportsDone, 0);

    // Without the exporters' road a re-export is a failure of the file, never a silent skip.
    const TBatchResult unserved = ProcessBatchFile(path, options, nullptr, run);
    EXPECT_EQ(unserved.Status, TBatchStatus::Failed);
    EXPECT_EQ(unserved.ExportsDone + unserved.ExportsFailed, 0);
}

TEST_F(BatchRunner, StatusTexts)
{
    const struct {
        TBatchStatus Status;
        std::string Text;
    } cases[] = {
        {TBatchStatus::Done, "modificato e salvato"},
        {TBatchStatus::Unchanged, "nessuna modifica"},
        {TBatchStatus::SkippedSheet, "saltato: fogli e tileset hanno la tela della loro disposizione"},
        {TBatchStatus::Failed, "errore: boom"},
        {TBatchStatus::OpenModified, "aperto: modificato, non salvato"},
        {TBatchStatus::Restored, "originale rimesso"},
        {TBatchStatus::RestoreSkipped, "saltato: il file è cambiato dopo l'operazione o è aperto"},
    };
    for (const auto& c : cases) EXPECT_EQ(BatchStatusText({"x", c.Status, "boom", 0, 0}), c.Text);
    EXPECT_EQ(BatchStatusText({"x", TBatchStatus::Done, "", 0, 2}), "modificato e salvato · 0 export aggiornati, 2 non riusciti");
}

TEST_F(BatchRunner, SaveReplacesAtomically)
{
    const std::string path = SaveNew("atomic.quillmere", *SmallDocument());
    ::chmod(path.c_str(), 0640);
    struct stat before {};
    ::stat(path.c_str(), &before);
    // A second name for the old content: a delete-then-rename or an in-place write would show
    // through it; a rename over the file leaves it whole.
    ASSERT_EQ(::link(path.c_str(), (Scratch / "old-link").c_str()), 0);
    const std::string oldBytes = ReadWholeFile(path);
    SaveBatchDocument(*SmallDocument(24, 24), path);
    EXPECT_EQ(ReadWholeFile(Scratch / "old-link"), oldBytes);
    EXPECT_EQ(LoadProjectFile(path)->Width(), 24);
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);

    // A failure leaves the old file whole and no temporary file behind.
    const std::string folderTarget = Scratch / "folder.quillmere";
    fs::create_directory(folderTarget);
    EXPECT_ANY_THROW(SaveBatchDocument(*SmallDocument(), folderTarget));
    EXPECT_TRUE(fs::is_directory(folderTarget));
    for (const auto& entry : fs::directory_iterator(Scratch.Path))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(BatchRunner, UndoRestoresUnchangedFilesAndConsumesTheRun)
{
    const std::string older = NewRun(FixedTime());
    const std::string olderFile = SaveNew("older.quillmere", *SmallDocument());
    ASSERT_EQ(ProcessBatchFile(olderFile, Canvas(20, 20), nullptr, older).Status, TBatchStatus::Done);

    const std::string run = NewRun();
    std::vector<std::string> files, originals;
    for (const char* name : {"a.quillmere", "b.quillmere", "c.quillmere", "d.quillmere"}) {
        files.push_back(SaveNew(name, *SmallDocument()));
        originals.push_back(ReadWholeFile(files.back()));
        ASSERT_EQ(ProcessBatchFile(files.back(), Canvas(8, 8), nullptr, run).Status, TBatchStatus::Done);
    }
    SaveProjectFile(*SmallDocument(9, 9), files[1]);  // edited after the run
    fs::remove(files[3]);                             // gone
    EXPECT_TRUE(HasBatchBackups(Root));

    const std::vector<TBatchResult> results =
        UndoLastBatch(Root, [&](const std::string& APath) { return APath == files[2]; });
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].Status, TBatchStatus::Restored);
    EXPECT_EQ(results[1].Status, TBatchStatus::RestoreSkipped);
    EXPECT_EQ(results[2].Status, TBatchStatus::RestoreSkipped);
    EXPECT_EQ(results[3].Status, TBatchStatus::RestoreSkipped);
    EXPECT_EQ(results[0].Path, files[0]);
    EXPECT_EQ(ReadWholeFile(files[0]), originals[0]);
    EXPECT_EQ(LoadProjectFile(files[1])->Width(), 9);
    EXPECT_FALSE(fs::exists(run));
    for (const auto& entry : fs::directory_iterator(Scratch.Path))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

    // The next undo reaches the run before it.
    const std::vector<TBatchResult> second = UndoLastBatch(Root);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].Status, TBatchStatus::Restored);
    EXPECT_EQ(LoadProjectFile(olderFile)->Width(), 16);
    EXPECT_FALSE(HasBatchBackups(Root));
    EXPECT_TRUE(UndoLastBatch(Root).empty());
}

TEST_F(BatchRunner, UndoKeepsBackupsOfFailedRestores)
{
    const std::string older = NewRun(FixedTime());
    const std::string olderFile = SaveNew("older.quillmere", *SmallDocument());
    ASSERT_EQ(ProcessBatchFile(olderFile, Canvas(20, 20), nullptr, older).Status, TBatchStatus::Done);

    const std::string run = NewRun();
    const std::string good = SaveNew("good.quillmere", *SmallDocument());
    const std::string stuck = SaveNew("stuck.quillmere", *SmallDocument());
    const std::string stuckOriginal = ReadWholeFile(stuck);
    for (const std::string& file : {good, stuck})
        ASSERT_EQ(ProcessBatchFile(file, Canvas(8, 8), nullptr, run).Status, TBatchStatus::Done);
    // The rewritten file is swapped for a link to a copy with the same size and time: its
    // stamp still matches, but the restore refuses to replace a symbolic link.
    const std::string copy = Scratch / "elsewhere.quillmere";
    fs::copy_file(stuck, copy);
    struct stat info {};
    ::stat(stuck.c_str(), &info);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    fs::remove(stuck);
    fs::create_symlink(copy, stuck);

    const std::vector<TBatchResult> results = UndoLastBatch(Root);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Status, TBatchStatus::Restored);
    EXPECT_EQ(results[1].Status, TBatchStatus::Failed);
    EXPECT_FALSE(results[1].Detail.empty());
    // The failed file's backup and journal element stay; the restored one's backup is gone.
    ASSERT_TRUE(fs::exists(run));
    EXPECT_EQ(ReadWholeFile(BatchBackupPath(run, stuck)), stuckOriginal);
    EXPECT_FALSE(fs::exists(BatchBackupPath(run, good)));
    EXPECT_FALSE(fs::exists(run + "/batch.json"));
    const TJson kept = ReadJson(run + "/" + kBatchKeptJournalName);
    ASSERT_EQ(kept["files"].size(), 1u);
    EXPECT_EQ(kept["files"][0]["path"], stuck);

    // Pruning never takes it, and the next undo reaches the run before.
    PruneBatchFolders(Root, 0);
    EXPECT_TRUE(fs::exists(BatchBackupPath(run, stuck)));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(UndoLastBatch(Root).empty());
}

TEST_F(BatchRunner, UnreadableJournalLosesNoBackup)
{
    const std::string older = NewRun(FixedTime());
    const std::string olderFile = SaveNew("older.quillmere", *SmallDocument());
    ASSERT_EQ(ProcessBatchFile(olderFile, Canvas(20, 20), nullptr, older).Status, TBatchStatus::Done);
    const std::string run = NewRun();
    const std::string file = SaveNew("f.quillmere", *SmallDocument());
    ASSERT_EQ(ProcessBatchFile(file, Canvas(8, 8), nullptr, run).Status, TBatchStatus::Done);
    WriteWholeFile(run + "/batch.json", "[\"not an object\"]");

    const std::vector<TBatchResult> results = UndoLastBatch(Root);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Status, TBatchStatus::Failed);
    EXPECT_TRUE(fs::exists(BatchBackupPath(run, file)));
    const std::vector<TBatchResult> next = UndoLastBatch(Root);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].Path, olderFile);
    EXPECT_EQ(next[0].Status, TBatchStatus::Restored);

    // Elements without a usable path or backup (also one leading out of the folder) are
    // reported and kept with their backups; the others are restored.
    const std::string third = NewRun();
    const std::string g = SaveNew("g.quillmere", *SmallDocument());
    ASSERT_EQ(ProcessBatchFile(g, Canvas(8, 8), nullptr, third).Status, TBatchStatus::Done);
    TJson journal = ReadJson(third + "/batch.json");
    journal["files"].push_back({{"path", g}});
    journal["files"].push_back({{"path", g}, {"backup", "../../escape"}, {"written", ""}});
    WriteWholeFile(third + "/batch.json", journal.dump(2));
    const std::vector<TBatchResult> mixed = UndoLastBatch(Root);
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0].Status, TBatchStatus::Restored);
    EXPECT_EQ(mixed[1].Status, TBatchStatus::Failed);
    EXPECT_EQ(mixed[2].Status, TBatchStatus::Failed);
    EXPECT_EQ(ReadJson(third + "/" + kBatchKeptJournalName)["files"].size(), 2u);
}

TEST_F(BatchRunner, PruneKeepsTheNewestRuns)
{
    std::vector<std::string> runs;
    for (int i = 0; i < 7; ++i) {
        runs.push_back(NewRun(FixedTime() + i));
        WriteWholeFile(runs.back() + "/batch.json", "{\"files\": []}");
    }
    const std::string strayBackup = NewRun(FixedTime() - 10);  // backups, no journal
    fs::create_directories(strayBackup + "/x");
    WriteWholeFile(strayBackup + "/x/a.quillmere", "{}");
    const std::string empty = NewRun(FixedTime() - 20);
    PruneBatchFolders(Root, 5);
    const std::vector<std::string> left = BatchFolders(Root);
    EXPECT_EQ(left, (std::vector<std::string>{runs[6], runs[5], runs[4], runs[3], runs[2], strayBackup}));
    EXPECT_FALSE(fs::exists(empty));
}

// A run's own folder outlives the pruning at its end, even when newer-named folders (a clock set
// back) would push it out of the five kept, however its path is spelt.
TEST_F(BatchRunner, TheRunsOwnFolderIsNeverPruned)
{
    const std::string file = SaveNew("own.quillmere", *SmallDocument());
    const std::string run = NewRun(FixedTime() - 100);
    for (int i = 0; i < 6; ++i) WriteWholeFile(NewRun(FixedTime() + i) + "/batch.json", "{\"files\": []}");
    {
        TBatchRun batch({file}, {}, Canvas(5, 5), nullptr, Root, run, {});
        batch.Start();
        batch.Wait();
    }
    EXPECT_TRUE(fs::exists(run + "/batch.json"));
    EXPECT_TRUE(RunFolderHoldsFiles(run));
    EXPECT_EQ(BatchFolders(Root).size(), 6u) << "five kept, and the run's own";
    // Its folder named otherwise ("/." after it) is the same folder.
    PruneBatchFolders(Root, 0, run + "/.");
    EXPECT_EQ(BatchFolders(Root), std::vector<std::string>{run});
}

// The worker's scope wraps the whole pass once, on the worker's thread: state it sets there (the
// waits for busy export folders) lasts from the first file to the last, one scope a run.
TEST_F(BatchRunner, TheWorkerScopeWrapsTheWholeRunOnce)
{
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) files.push_back(SaveNew("s" + std::to_string(i) + ".quillmere", *SmallDocument()));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::mutex lock;
        int scopes = 0;
        bool inScope = false;
        std::thread::id scopeThread;
        std::vector<bool> doneInScope;
        TBatchRunEvents events;
        events.WorkerScope = [&](const std::atomic<bool>&, const std::function<void()>& APass) {
            {
                std::lock_guard guard(lock);
                ++scopes;
                inScope = true;
                scopeThread = std::this_thread::get_id();
            }
            APass();
            std::lock_guard guard(lock);
            inScope = false;
        };
        events.FileDone = [&](int32_t, const TBatchResult&) {
            std::lock_guard guard(lock);
            doneInScope.push_back(inScope && scopeThread == std::this_thread::get_id());
        };
        {
            TBatchRun batch(files, {}, Canvas(8, 8), nullptr, Root, NewRun(FixedTime() + run), events);
            batch.Start();
            batch.Wait();
        }
        EXPECT_EQ(scopes, 1);
        EXPECT_NE(scopeThread, std::this_thread::get_id());
        EXPECT_EQ(doneInScope, (std::vector<bool>{true, true, true}));
    }
}

// Runs on its own thread; the events are collected under a lock.
TEST_F(BatchRunner, WorkerRunsInOrderAndStopsBetweenFiles)
{
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) files.push_back(SaveNew("w" + std::to_string(i) + ".quillmere", *SmallDocument()));
    std::mutex lock;
    std::vector<std::pair<int32_t, TBatchStatus>> done;
    std::vector<std::string> applied;
    int32_t finishedChanged = -1;
    bool finishedStopped = true;
    std::thread::id workerId;

    TBatchRunEvents events;
    events.ApplyOpen = [&](const std::string& APath, const TBatchOptions&, const TPalette*) {
        std::lock_guard guard(lock);
        applied.push_back(APath);
        return TBatchResult{APath, TBatchStatus::OpenModified, "", 0, 0};
    };
    events.FileDone = [&](int32_t AIndex, const TBatchResult& AResult) {
        std::lock_guard guard(lock);
        workerId = std::this_thread::get_id();
        done.emplace_back(AIndex, AResult.Status);
    };
    events.Finished = [&](int32_t AChanged, bool AStopped) {
        std::lock_guard guard(lock);
        finishedChanged = AChanged;
        finishedStopped = AStopped;
    };
    const std::string run = NewRun();
    {
        TBatchRun batch(files, {false, true, false, false}, Canvas(16, 16), nullptr, Root, run, events);
        batch.Start();
        batch.Wait();
        EXPECT_TRUE(batch.Finished());
    }
    EXPECT_EQ(done, (std::vector<std::pair<int32_t, TBatchStatus>>{{0, TBatchStatus::Unchanged},
                                                                    {1, TBatchStatus::OpenModified},
                                                                    {2, TBatchStatus::Unchanged},
                                                                    {3, TBatchStatus::Unchanged}}));
    EXPECT_EQ(applied, std::vector<std::string>{files[1]});
    EXPECT_NE(workerId, std::this_thread::get_id());
    EXPECT_EQ(finishedChanged, 1);
    EXPECT_FALSE(finishedStopped);
    // No closed file was written: the run keeps only its journal, which names the file changed
    // in its tab for the undo's report; the undo touches it not and takes the run away.
    ASSERT_TRUE(fs::exists(fs::path(run) / kBatchJournalName));
    const std::vector<TBatchResult> undone = UndoLastBatch(Root);
    ASSERT_EQ(undone.size(), 1u);
    EXPECT_EQ(undone[0].Path, files[1]);
    EXPECT_EQ(undone[0].Status, TBatchStatus::ChangedInTab);
    EXPECT_EQ(BatchStatusText(undone[0]), "modificato nella sua scheda aperta, dove la modifica resta: per annullarla usa Modifica \u2192 Annulla in quella scheda");
    EXPECT_FALSE(fs::exists(run));

    // Stop asked while the first file is reported: the run ends after it.
    done.clear();
    const std::string second = NewRun();
    TBatchRun* current = nullptr;
    events.FileDone = [&](int32_t AIndex, const TBatchResult& AResult) {
        std::lock_guard guard(lock);
        done.emplace_back(AIndex, AResult.Status);
        current->Stop();
    };
    TBatchRun batch(files, {}, Canvas(10, 10), nullptr, Root, second, events);
    current = &batch;
    batch.Start();
    batch.Wait();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].second, TBatchStatus::Done);
    EXPECT_EQ(finishedChanged, 1);
    EXPECT_TRUE(finishedStopped);
    EXPECT_TRUE(fs::exists(second + "/batch.json"));
    EXPECT_EQ(LoadProjectFile(files[1])->Width(), 16);
}

TEST_F(BatchRunner, SevenRunsLeaveFiveFolders)
{
    const std::string file = SaveNew("seven.quillmere", *SmallDocument());
    for (int i = 0; i < 7; ++i) {
        const std::string run = NewRun(FixedTime() + i);
        TBatchRun batch({file}, {}, Canvas(10 + i, 10), nullptr, Root, run, {});
        batch.Start();
        batch.Wait();
    }
    const std::vector<std::string> left = BatchFolders(Root);
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(fs::path(left[0]).filename(), "20260304-050613");
}

TEST_F(BatchRunner, FailedSaveAndUnwrittenJournal)
{
    // A project reached through a symbolic link is read but never replaced: the save fails,
    // the file behind the link stays whole and the copy made for it is removed again.
    const std::string run = NewRun();
    const std::string real = SaveNew("real.quillmere", *SmallDocument());
    const std::string bytes = ReadWholeFile(real);
    const std::string link = Scratch / "link.quillmere";
    fs::create_symlink(real, link);
    const TBatchResult linked = ProcessBatchFile(link, Canvas(8, 8), nullptr, run);
    EXPECT_EQ(linked.Status, TBatchStatus::Failed);
    EXPECT_EQ(ReadWholeFile(real), bytes);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(BatchBackupPath(run, link)));
    EXPECT_FALSE(RunFolderHoldsFiles(run));

    // A journal that cannot be written after the file was rewritten: the change could never be
    // undone, so the original goes back and the file is reported as failed, byte for byte whole.
    const std::string file = SaveNew("j.quillmere", *SmallDocument());
    const std::string original = ReadWholeFile(file);
    fs::create_directory(run + "/batch.json");
    TBatchResult unjournalled;
    TBatchRunEvents events;
    events.FileDone = [&](int32_t, const TBatchResult& AResult) { unjournalled = AResult; };
    TBatchRun batch({file}, {}, Canvas(8, 8), nullptr, Root, run, events);
    batch.Start();
    batch.Wait();
    EXPECT_EQ(unjournalled.Status, TBatchStatus::Failed);
    EXPECT_EQ(ReadWholeFile(file), original);
    EXPECT_FALSE(fs::exists(BatchBackupPath(run, file)));
}

} // namespace
} // namespace qm::test
