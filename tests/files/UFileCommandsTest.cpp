/*
 * Checks the file commands that sit between the main window and project files: which paths may be
 * opened and how a file is classified, the order of handed-over paths, the export summary text,
 * the trust that holds export targets writing outside the project folder, and the texts shown for
 * recovery entries. The ExportTrust fixture saves and reloads a real project, so the load report's
 * list of outside targets feeds TExportTargetTrust::MarkOutside. Later tests change the loaded
 * document and call the trust again, so each result depends on the order of Refuse, Confirm and
 * MarkOutsideFolder calls. Every file lives in a scratch folder owned by the test.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ProjectTestUtils.h"
#include "export/UExportRunner.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "files/URecoveryStore.h"
#include "model/UExportTargets.h"
#include "model/USpriteDocument.h"

namespace qm {
namespace {

// The exporters' prediction, as the main window hands it to the trust.
std::vector<std::string> PredictedFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget)
{
    // Has the shape HeldPaths expects for its file-predicting argument, so the tests can pass this
    // function by name.
    return ExportTargetFiles(ADocument, ATarget);
}

using test::TScratchFolder;
namespace fs = std::filesystem;

TEST(FileCommands, OnlyExistingRegularFilesMayBeOpened)
{
    TScratchFolder scratch;
    const std::string file = scratch / "a.quillmere";
    test::WriteWholeFile(file, "{}");
    fs::create_directory(scratch / "folder.quillmere");
    // A link to the regular file, a link to a file never created and a link to a folder cover the
    // three ways a symbolic link can resolve.
    fs::create_symlink(file, scratch / "link.quillmere");
    fs::create_symlink(scratch / "gone.quillmere", scratch / "dangling.quillmere");
    fs::create_directory_symlink(scratch / "folder.quillmere", scratch / "folderlink.quillmere");
    // Asserted because a failed mkfifo would leave the pipe case testing a missing path instead of
    // a non-regular one.
    ASSERT_EQ(::mkfifo((scratch / "pipe.quillmere").c_str(), 0600), 0);

    const struct {
        std::string Path;
        TOpenPathCheck Expected;
    } cases[] = {
        {file, TOpenPathCheck::Ok},
        {scratch / "link.quillmere", TOpenPathCheck::Ok},
        {scratch / "missing.quillmere", TOpenPathCheck::Missing},
        {scratch / "dangling.quillmere", TOpenPathCheck::Missing},
        {"", TOpenPathCheck::Missing},
        {scratch / "folder.quillmere", TOpenPathCheck::NotRegularFile},
        {scratch / "folderlink.quillmere", TOpenPathCheck::NotRegularFile},
        {scratch / "pipe.quillmere", TOpenPathCheck::NotRegularFile},
        {"/dev/null", TOpenPathCheck::NotRegularFile},
    };
    // For each path the check and the refusal text must agree: the text is empty only for Ok, and
    // otherwise it names the path so the user sees which one was refused.
    for (const auto& c : cases) {
        const TOpenPathCheck check = CheckOpenPath(c.Path);
        EXPECT_EQ(check, c.Expected) << c.Path;
        const std::string refusal = OpenPathRefusal(check, c.Path);
        EXPECT_EQ(refusal.empty(), check == TOpenPathCheck::Ok) << c.Path;
        if (!refusal.empty()) {
            EXPECT_NE(refusal.find(c.Path), std::string::npos) << refusal;
        }
    }
    // The two refusals must be worded differently, so a missing file is not reported as a folder
    // or device.
    EXPECT_NE(OpenPathRefusal(TOpenPathCheck::Missing, "x"), OpenPathRefusal(TOpenPathCheck::NotRegularFile, "x"));
}

TEST(FileCommands, FilesAreOpenedByExtensionOrSignature)
{
    TScratchFolder scratch;
    // The eight PNG signature bytes followed by other data; the disguised copy shows the content
    // wins over a project extension.
    const std::string png = "\x89PNG\r\n\x1a\n rest";
    test::WriteWholeFile(scratch / "picture.png", png);
    test::WriteWholeFile(scratch / "disguised.quillmere", png);
    test::WriteWholeFile(scratch / "project.quillmere", "{\"version\":9}");
    // Only three of the signature bytes, so the content check fails and even a .png name falls
    // back to Project, as a missing .png does.
    test::WriteWholeFile(scratch / "short.png", "\x89PN");
    EXPECT_EQ(ClassifyOpenFile(scratch / "picture.png"), TOpenFileKind::Png);
    EXPECT_EQ(ClassifyOpenFile(scratch / "disguised.quillmere"), TOpenFileKind::Png);
    EXPECT_EQ(ClassifyOpenFile(scratch / "project.quillmere"), TOpenFileKind::Project);
    EXPECT_EQ(ClassifyOpenFile(scratch / "short.png"), TOpenFileKind::Project);
    EXPECT_EQ(ClassifyOpenFile(scratch / "missing.png"), TOpenFileKind::Project);
    // Aseprite files are recognised by extension alone, in any letter case and in the short .ase
    // form, although neither file exists.
    EXPECT_EQ(ClassifyOpenFile(scratch / "walk.ASEPRITE"), TOpenFileKind::Aseprite);
    EXPECT_EQ(ClassifyOpenFile(scratch / "walk.ase"), TOpenFileKind::Aseprite);
}

TEST(FileCommands, HandedOverPathsKeepTheirOrderOnce)
{
    // Repeats are dropped while the first occurrence keeps its position, and the comparison is
    // case-sensitive, so /A survives beside /a.
    EXPECT_EQ(UniquePaths({"/b", "/a", "/b", "/A", "/a"}), (std::vector<std::string>{"/b", "/a", "/A"}));
    EXPECT_TRUE(UniquePaths({}).empty());
}

TEST(FileCommands, ExportSummaryReportsFailuresBeforeSuccesses)
{
    const struct {
        int32_t Succeeded, Failed;
        std::string Expected;
    } cases[] = {
        {0, 0, ""},
        {1, 0, "1 export aggiornato"},
        {2, 0, "2 export aggiornati"},
        {2, 1, "1 export non riuscito (clic per i dettagli)"},
        {0, 3, "3 export non riusciti (clic per i dettagli)"},
    };
    // When any export failed the text counts only the failures (2 succeeded and 1 failed gives the
    // one-failure message); singular and plural wording differ, and zero of both gives an empty
    // text.
    for (const auto& c : cases) EXPECT_EQ(ExportSummaryText(c.Succeeded, c.Failed), c.Expected);
}

// Builds the project on disk and reloads it, so the trust is marked from the report
// LoadProjectFile fills rather than by hand. Target 2 names a path under project that .. leads
// back out of, and is still held, so the outside test works on resolved paths.
class ExportTrust : public testing::Test {
protected:
    // A project in scratch/project whose first and third targets write outside its folder.
    void SetUp() override
    {
        fs::create_directories(Scratch / "project/out");
        fs::create_directories(Scratch / "elsewhere");
        TSpriteDocument document(TDocumentKind::Static, 4, 4);
        TExportTargets targets;
        TExportTarget target = TExportTarget::Default(TExportKind::Png);
        target.Path = Scratch / "elsewhere/a.png";
        targets.Add(target);
        target.Path = Scratch / "project/out/b.png";
        targets.Add(target);
        target.Path = Scratch / "project/../elsewhere/c.png";
        targets.Add(target);
        document.SetExportTargets(targets);
        SaveProjectFile(document, Scratch / "project/p.quillmere");
        // Loaded is the document under test; the document built above only serves to write the
        // file.
        Loaded = LoadProjectFile(Scratch / "project/p.quillmere", &Report);
        Trust.MarkOutside(*Loaded, Report.OutsideExportTargets);
    }

    // Replaces one target through a copied list, since the document takes its targets as a whole
    // set; AIndex is zero-based.
    void SetTarget(int32_t AIndex, const TExportTarget& ATarget)
    {
        TExportTargets targets;
        targets.Assign(Loaded->ExportTargets());
        targets.SetItem(AIndex, ATarget);
        Loaded->SetExportTargets(targets);
    }

    TScratchFolder Scratch;
    TProjectLoadReport Report;
    std::unique_ptr<TSpriteDocument> Loaded;
    TExportTargetTrust Trust;
};

TEST_F(ExportTrust, TargetsOutsideTheProjectWaitForConfirmationWithTheirRealPaths)
{
    ASSERT_TRUE(Trust.HasMarked());
    // Targets 0 and 2 are held; target 1 writes to project/out and is not.
    EXPECT_EQ(Trust.HeldTargets(*Loaded), (std::vector<int32_t>{0, 2}));
    EXPECT_FALSE(Trust.IsHeld(*Loaded, 1));
    // canonical resolves any link in the scratch path and the .. in target 2, so both held paths
    // come back under the resolved elsewhere folder.
    const std::string elsewhere = fs::canonical(Scratch / "elsewhere").string();
    EXPECT_EQ(Trust.HeldPaths(*Loaded, PredictedFiles),
              (std::vector<std::string>{elsewhere + "/a.png", elsewhere + "/c.png"}));

    // Confirming answers yes for every held target, which releases all of them at once.
    Trust.Confirm();
    EXPECT_TRUE(Trust.Confirmed());
    EXPECT_TRUE(Trust.HeldTargets(*Loaded).empty());
    EXPECT_TRUE(Trust.HeldPaths(*Loaded, PredictedFiles).empty());
}

TEST_F(ExportTrust, DisabledAndUserEditedTargetsAreNotHeld)
{
    // Changing a held target after loading, by disabling it or giving it a new path, releases it
    // without any answer.
    TExportTarget first = Loaded->ExportTargets().GetItem(0);
    first.Enabled = false;
    SetTarget(0, first);
    TExportTarget third = Loaded->ExportTargets().GetItem(2);
    third.Path = Scratch / "elsewhere/chosen.png";
    SetTarget(2, third);
    EXPECT_TRUE(Trust.HeldTargets(*Loaded).empty());
    // Indices past the end or negative report as not held rather than failing.
    EXPECT_FALSE(Trust.IsHeld(*Loaded, 99));
    EXPECT_FALSE(Trust.IsHeld(*Loaded, -1));
}

// Saved as into another folder, every target that now writes outside it is held at once, as
// those the file pointed outside; the user's no keeps them held without asking again, a target
// marked later is asked about in its turn, and a target inside the folder again is not held.
TEST_F(ExportTrust, TargetsOutsideTheFolderSavedIntoAreHeldAndEachAnswerHolds)
{
    // Refusing answers no: targets 0 and 2 stay held but are no longer unanswered, and HeldPaths,
    // which lists what still waits for an answer, becomes empty.
    Trust.Refuse();
    EXPECT_EQ(Trust.HeldTargets(*Loaded), (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(Trust.UnansweredTargets(*Loaded).empty());
    EXPECT_TRUE(Trust.HeldPaths(*Loaded, PredictedFiles).empty());
    fs::create_directories(Scratch / "copy");
    // Moving the file into copy puts target 1's project/out outside the file's folder too.
    Loaded->SetFileName(Scratch / "copy/p.quillmere");
    Trust.MarkOutsideFolder(*Loaded);
    // MarkOutsideFolder adds 1 as a new, unanswered target while 0 and 2 keep their earlier no.
    EXPECT_EQ(Trust.HeldTargets(*Loaded), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Trust.UnansweredTargets(*Loaded), (std::vector<int32_t>{1}));
    EXPECT_EQ(Trust.HeldPaths(*Loaded, PredictedFiles),
              (std::vector<std::string>{fs::canonical(Scratch / "project/out").string() + "/b.png"}));
    // This Confirm releases only the unanswered target 1; the refused 0 and 2 stay held.
    Trust.Confirm();
    EXPECT_EQ(Trust.HeldTargets(*Loaded), (std::vector<int32_t>{0, 2}));
    // Saved as into the folder that holds them all: none writes outside; the no still holds for
    // the targets the file pointed outside.
    Loaded->SetFileName(Scratch / "p.quillmere");
    // From the scratch root every target lies inside the folder, so nothing new is marked and
    // target 1 stays released.
    Trust.MarkOutsideFolder(*Loaded);
    EXPECT_EQ(Trust.HeldTargets(*Loaded), (std::vector<int32_t>{0, 2}));
    // A trust with no earlier answers shows that the root folder alone holds nothing.
    TExportTargetTrust fresh;
    fresh.MarkOutsideFolder(*Loaded);
    EXPECT_TRUE(fresh.HeldTargets(*Loaded).empty());
    // A document without a file holds nothing by its folder.
    TSpriteDocument untitled(TDocumentKind::Static, 4, 4);
    untitled.SetExportTargets(Loaded->ExportTargets());
    // With no file name there is no folder to compare against, so nothing is marked.
    fresh.MarkOutsideFolder(untitled);
    EXPECT_TRUE(fresh.HeldTargets(untitled).empty());
}

TEST_F(ExportTrust, ASymbolicLinkInsideTheProjectLeadingOutIsHeldWithItsDestination)
{
    // project/link is a folder link inside the project leading to elsewhere, so a target written
    // through it is inside by its text but lands outside.
    fs::create_directory_symlink(Scratch / "elsewhere", Scratch / "project/link");
    TSpriteDocument document(TDocumentKind::Static, 4, 4);
    TExportTargets targets;
    TExportTarget target = TExportTarget::Default(TExportKind::Png);
    target.Path = Scratch / "project/link/d.png";
    targets.Add(target);
    document.SetExportTargets(targets);
    SaveProjectFile(document, Scratch / "project/q.quillmere");
    TProjectLoadReport report;
    const auto loaded = LoadProjectFile(Scratch / "project/q.quillmere", &report);
    TExportTargetTrust trust;
    trust.MarkOutside(*loaded, report.OutsideExportTargets);
    // The held path is the link's destination, not the path through project/link.
    EXPECT_EQ(trust.HeldPaths(*loaded, PredictedFiles),
              (std::vector<std::string>{fs::canonical(Scratch / "elsewhere").string() + "/d.png"}));
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST(RecoveryTexts, RowsAndQuestionsNameTheDocumentAndItsTime)
{
    TRecoveryEntry saved;
    saved.OriginalName = "/art/hero.walk.quillmere";
    saved.Title = "hero.walk";
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 9;
    local.tm_min = 7;
    // tm_isdst -1 lets mktime choose daylight saving, and building the time from local fields
    // makes the formatted hour and minute the same in any time zone.
    local.tm_isdst = -1;
    saved.SavedAt = std::chrono::system_clock::from_time_t(std::mktime(&local));
    EXPECT_EQ(RecoveryEntryTitle(saved), "hero.walk");
    // The detail shows the day before the month (tm_mon is zero-based, so 2 prints as 03), then
    // the time and the original path.
    EXPECT_EQ(RecoveryEntryDetail(saved), "04/03/2026 09:07 · /art/hero.walk.quillmere");
    // Questions quote the original file name with its extension, not the title.
    EXPECT_EQ(RecoveryEntryName(saved), "«hero.walk.quillmere»");

    TRecoveryEntry untitled = saved;
    // Without an original name the detail and the name both say the document was never saved,
    // while the title still shows as given.
    untitled.OriginalName.clear();
    untitled.Title = "Senza titolo 2";
    EXPECT_EQ(RecoveryEntryTitle(untitled), "Senza titolo 2");
    EXPECT_EQ(RecoveryEntryDetail(untitled), "04/03/2026 09:07 · mai salvato");
    EXPECT_EQ(RecoveryEntryName(untitled), "un documento mai salvato");
    // An empty title falls back to the default untitled text, without a number.
    untitled.Title.clear();
    EXPECT_EQ(RecoveryEntryTitle(untitled), "Senza titolo");
}

} // namespace
} // namespace qm
