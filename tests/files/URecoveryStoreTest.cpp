/*
 * Tests the recovery store. It saves a document as a snapshot with a JSON sidecar and holds a lock
 * file for its session. It lists and groups the snapshots of sessions whose lock nobody holds, and
 * it loads, adopts or deletes them. Helpers plant the files a dead session would leave, so orphans
 * can be built without killing anything. For real deaths the test binary reruns itself as a child
 * editor chosen through QM_RECOVERY_CHILD. The parent kills the child with SIGKILL, at random
 * moments during saves in the last test, and then checks what the next store finds on disk.
 */
#include "files/URecoveryStore.h"

#include "files/UProjectFile.h"
#include "model/UExportTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <thread>

#include "FailingWrite.h"
#include "ProjectTestUtils.h"
#include "support/ChildTestProcess.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Two documents from different seeds differ in their pixels, and the layer name tells which one a
// load brought back.
std::unique_ptr<TSpriteDocument> SmallDocument(const std::string& AName, int32_t ASeed)
{
    auto doc = MakeAnimation(2, 2, 6, 5);
    doc->Palette().Add(0xFF204060u, "");
    doc->Palette().Add(0xFF604020u, "");
    doc->GetLayer(0).SetName(AName);
    FillPattern(doc->Cel(0, 0), ASeed, 2);
    FillPattern(doc->Cel(1, 1), ASeed + 1, 2);
    return doc;
}

// Leaves the files of a session that died: a snapshot, optionally a sidecar, and a lock
// that nobody holds.
void PlantDeadSnapshot(const TScratchFolder& AFolder, const std::string& AId, const std::string& ASidecar,
                       bool ALock = true)
{
    WriteWholeFile(AFolder / (AId + ".quillmere"), ProjectText(*SmallDocument(AId, 1)));
    if (!ASidecar.empty()) WriteWholeFile(AFolder / (AId + ".json"), ASidecar);
    // The lock is named after the part of the identifier before its last underscore. With no
    // underscore, as in "abc", rfind gives npos and the whole identifier is used.
    const size_t underscore = AId.rfind('_');
    if (ALock) WriteWholeFile(AFolder / (AId.substr(0, underscore) + ".lock"), "x");
}

std::vector<std::string> Ids(const std::vector<TRecoveryEntry>& AEntries)
{
    std::vector<std::string> ids;
    for (const auto& entry : AEntries) ids.push_back(entry.Id);
    return ids;
}

TEST(RecoveryStore, CreatesItsFolderAndHoldsItsLock)
{
    TScratchFolder scratch;
    const std::string folder = scratch / "config/Quillmere/recovery";
    EXPECT_EQ(DefaultRecoveryFolder(), folder);
    std::string id;
    {
        TRecoveryStore store(folder);
        id = store.Id();
        // 36 characters: 32 lowercase hex digits, with hyphens at 8, 13, 18 and 23.
        ASSERT_EQ(id.size(), 36u);
        for (size_t i = 0; i < id.size(); ++i) {
            const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
            EXPECT_TRUE(hyphen ? id[i] == '-' : std::isxdigit(static_cast<unsigned char>(id[i])) && !std::isupper(id[i])) << id;
        }
        EXPECT_EQ(id[14], '4') << "a random (version 4) GUID";
        // The lock file holds the session's own identifier.
        EXPECT_EQ(ReadWholeFile(store.FilePath(id, ".lock")), id);
        // The folder, created with its parents, is open to its owner only.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        const int probe = ::open(store.FilePath(id, ".lock").c_str(), O_RDWR);
        ASSERT_GE(probe, 0);
        // A second open of the lock cannot take it without blocking, so the store keeps an
        // exclusive flock for as long as it lives.
        EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the lock is held";
        ::close(probe);
        store.Save(*SmallDocument("a", 1), "/x/a.quillmere", 3, "a", 0);
        // Leftover temporaries of this session in both name forms, the plain .tmp and the
        // dot-prefixed one, must also go when the store is destroyed.
        WriteWholeFile(store.FilePath(store.SnapshotStem(9), ".tmp"), "half");
        WriteWholeFile(fs::path(folder) / ("." + store.SnapshotStem(3) + ".quillmere.x1Y2z3.tmp"), "half");
    }
    EXPECT_TRUE(fs::is_empty(folder)) << "a normal shutdown leaves nothing behind";
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", scratch.Path.c_str(), 1);
    // With XDG_CONFIG_HOME unset, the folder falls back to .config under HOME.
    EXPECT_EQ(DefaultRecoveryFolder(), scratch / ".config/Quillmere/recovery");
}

TEST(RecoveryStore, ARestoredDocumentMarksExportTargetsOutsideTheOriginalFolder)
{
    TScratchFolder scratch;
    const std::string project = scratch / "progetto/disegno.quillmere";
    const auto doc = SmallDocument("export", 2);
    auto targets = TExportTargets::Create();
    // Index 1 lies elsewhere and index 2 has no path. Index 3 leaves the project folder through
    // "..", though its text starts inside it.
    for (const std::string& path : {scratch / "progetto/out/a.png", scratch / "altrove/b.png", std::string(),
                                    scratch / "progetto/../c.png"}) {
        TExportTarget target;
        target.Path = path;
        targets->Add(target);
    }
    doc->SetExportTargets(*targets);
    TRecoveryStore store(scratch / "recovery");
    std::map<std::string, std::vector<int32_t>> marks;
    // The same document is saved as snapshot 1 twice, once with an original path and once as never
    // saved, and each time it is loaded back with a report.
    for (const std::string& original : {project, std::string()}) {
        store.Save(*doc, original, 1, "disegno", 0);
        TRecoveryEntry entry;
        entry.Id = store.SnapshotStem(1);
        entry.Session = store.Id();
        entry.FileName = store.FilePath(entry.Id, ".quillmere");
        entry.OriginalName = original;
        TProjectLoadReport report;
        const auto restored = store.Load(entry, &report);
        EXPECT_EQ(restored->ExportTargets().Count(), 4);
        marks[original] = report.OutsideExportTargets;
    }
    // As when the project itself is opened; a document never saved has no folder of its own.
    EXPECT_EQ(marks, (std::map<std::string, std::vector<int32_t>>{{project, {1, 3}}, {"", {0, 1, 3}}}));
}

TEST(RecoveryStore, SavesDiscardsAndWritesAnAsciiSidecar)
{
    TScratchFolder scratch;
    TRecoveryStore store(scratch / "recovery");
    EXPECT_FALSE(store.HasSnapshot(4));
    const auto doc = SmallDocument("perché", 2);
    // The title holds non-ASCII letters, a newline, quotes and a character outside the basic
    // plane, so the sidecar's escaping is tested. 4 is the snapshot number and 2 the order.
    store.Save(*doc, "/progetti/città.quillmere", 4, "città\n\"x\" 😀", 2);
    EXPECT_TRUE(store.HasSnapshot(4));
    EXPECT_EQ(store.SnapshotStem(4), store.Id() + "_4");
    EXPECT_EQ(ReadWholeFile(store.FilePath(store.SnapshotStem(4), ".quillmere")), ProjectText(*doc));
    const std::string sidecar = ReadWholeFile(store.FilePath(store.SnapshotStem(4), ".json"));
    ASSERT_TRUE(sidecar.starts_with("\xEF\xBB\xBF{\"session\":\"" + store.Id() + "\",\"original\":\"/progetti/citt\\u00e0"
                                    ".quillmere\",\"title\":\"citt\\u00e0\\u000a\\\"x\\\" \\ud83d\\ude00\",\"order\":2,"
                                    "\"savedAt\":\""))
        << sidecar;
    for (const char c : sidecar.substr(3)) EXPECT_TRUE(c >= 32 && c < 127);
    // substr(3) skips the three mark bytes before parsing.
    const auto parsed = nlohmann::json::parse(sidecar.substr(3));
    EXPECT_EQ(parsed["title"], "città\n\"x\" 😀");
    std::chrono::system_clock::time_point savedAt;
    EXPECT_TRUE(ParseSavedAt(parsed["savedAt"], savedAt));
    EXPECT_LT(std::chrono::abs(savedAt - std::chrono::system_clock::now()), 60s);
    // A finished save leaves no temporary files.
    EXPECT_TRUE(test::TemporaryNames(scratch / "recovery").empty());
    store.Discard(4);
    EXPECT_FALSE(store.HasSnapshot(4));
    // Discard removes the sidecar along with the snapshot.
    EXPECT_FALSE(fs::exists(store.FilePath(store.SnapshotStem(4), ".json")));
    store.Discard(4);  // nothing left to delete is no error
}

// The files a document was imported from go into the sidecar and come back with its entry; a
// sidecar without them (an earlier release's) or with a damaged list still gives the entry.
TEST(RecoveryStore, TheFilesADocumentWasImportedFromComeBackWithItsEntry)
{
    TScratchFolder scratch, left;
    const std::vector<std::string> imported = {"/immagini/città_000.png", "/immagini/città_001.png"};
    {
        TRecoveryStore dead(scratch / "recovery");
        // Save takes the imported file list as an optional last argument.
        dead.Save(*SmallDocument("a", 1), "", 1, "a", 0, imported);
        dead.Save(*SmallDocument("b", 2), "/p/b.quillmere", 2, "b", 1);
        const std::string sidecar = ReadWholeFile(dead.FilePath(dead.SnapshotStem(1), ".json"));
        for (const char c : sidecar.substr(3)) EXPECT_TRUE(c >= 32 && c < 127);
        EXPECT_EQ(nlohmann::json::parse(sidecar.substr(3))["imported"], nlohmann::json(imported));
        // Without imported files the key is left out altogether.
        EXPECT_FALSE(nlohmann::json::parse(ReadWholeFile(dead.FilePath(dead.SnapshotStem(2), ".json")).substr(3)).contains("imported"));
        // Its files outlive it, as a killed editor's would.
        fs::copy(scratch / "recovery", left.Path, fs::copy_options::recursive);
    }
    PlantDeadSnapshot(left, "old_1",
                      "{\"session\":\"old\",\"original\":\"\",\"title\":\"vecchio\",\"order\":2}");
    // A damaged list keeps only its non-empty strings, and a value that is no array gives none.
    // Both entries are still listed.
    PlantDeadSnapshot(left, "bad_1", "{\"title\":\"rotto\",\"imported\":[\"/a.png\",7,\"\",null,\"/b.png\"]}");
    PlantDeadSnapshot(left, "odd_1", "{\"title\":\"strano\",\"imported\":\"/a.png\"}");
    // The copied locks are plain files that no process has locked, so this store sees the copied
    // session as dead.
    TRecoveryStore store(left.Path);
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> found;
    for (const TRecoveryEntry& entry : store.FindOrphans()) found[entry.Id] = {entry.Title, entry.ImportedFiles};
    // Five entries: the two copied snapshots and the three planted ones.
    EXPECT_EQ(found.size(), 5u);
    for (const auto& [id, entry] : found) {
        SCOPED_TRACE(id);
        if (entry.first == "a") EXPECT_EQ(entry.second, imported);
        else if (entry.first == "rotto") EXPECT_EQ(entry.second, (std::vector<std::string>{"/a.png", "/b.png"}));
        else EXPECT_TRUE(entry.second.empty());
    }
}

TEST(RecoveryStore, SavedAtIsLocalIsoTimeWithMilliseconds)
{
    std::chrono::system_clock::time_point time;
    // A trailing Z means UTC.
    ASSERT_TRUE(ParseSavedAt("2024-02-29T23:59:58.123Z", time));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count(), 1709251198123);
    std::chrono::system_clock::time_point shifted;
    // An offset of +01:30 names the same instant as 01:29:58 local time.
    ASSERT_TRUE(ParseSavedAt("2024-03-01T01:29:58.123+01:30", shifted));
    EXPECT_EQ(shifted, time);
    // A single fraction digit counts as tenths. So .1 is 100 ms, and 20:59:58.1 at -03:00 is
    // 23:59:58.100 UTC, 23 ms before the first time.
    ASSERT_TRUE(ParseSavedAt("2024-02-29T20:59:58.1-03:00", shifted));
    EXPECT_EQ(shifted, time - 23ms);
    // Refused: a missing time or missing seconds, month 13, an offset without minutes, and a point
    // with no digits after it.
    for (const char* bad : {"", "2024-02-29", "2024-02-29T23:59", "2024-13-01T00:00:00Z", "2024-02-29T23:59:58+1",
                            "2024-02-29T23:59:58.Z", "ieri"})
        EXPECT_FALSE(ParseSavedAt(bad, shifted)) << bad;
    // Four digits reach years the clock cannot hold: refused, not wrapped into another date.
    for (const char* far : {"1013-01-21T10:00:00.000Z", "0000-01-01T00:00:00Z", "1677-09-21T00:12:43Z",
                            "2262-04-11T23:47:17Z", "9999-12-31T23:59:59.999+01:00", "5000-06-01T12:00:00"})
        EXPECT_FALSE(ParseSavedAt(far, shifted)) << far;
    // Dates just inside the clock's span, and the epoch itself, are accepted.
    for (const char* near : {"1678-01-01T00:00:00Z", "2262-01-01T00:00:00Z", "1970-01-01T00:00:00Z"})
        EXPECT_TRUE(ParseSavedAt(near, shifted)) << near;
    // Flooring to milliseconds lets the formatted text round-trip exactly.
    const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    const std::string text = FormatSavedAt(now);
    // 23 characters of date, time and milliseconds are followed either by Z (24 in all) or by an
    // offset such as +02:00 (29 in all, with the colon at index 26).
    EXPECT_TRUE(text.size() == 24 ? text.back() == 'Z' : text.size() == 29 && text[26] == ':') << text;
    EXPECT_EQ(text.substr(10, 1) + text.substr(19, 1), "T.") << text;
    ASSERT_TRUE(ParseSavedAt(text, time));
    EXPECT_EQ(time, now);
}

TEST(RecoveryStore, FindsOrphansByTheirSessionNames)
{
    TScratchFolder scratch;
    TRecoveryStore store(scratch.Path);
    // abc has no lock at all and is still offered.
    PlantDeadSnapshot(scratch, "abc", "", false);
    PlantDeadSnapshot(scratch, "x_y", "");
    PlantDeadSnapshot(scratch, "_5", "");
    // A sidecar that is not JSON is treated like no sidecar.
    PlantDeadSnapshot(scratch, "s1_12", "non è json");
    WriteWholeFile(scratch / "s1_13.tmp", "half");
    // This store's own snapshot is never an orphan.
    store.Save(*SmallDocument("mio", 3), "", 1, "mio", 0);
    const auto orphans = store.FindOrphans();
    std::map<std::string, std::string> sessions;
    for (const auto& entry : orphans) sessions[entry.Id] = entry.Session;
    // Here an identifier splits into session and number only at an underscore with text before it
    // and digits after it. "abc", "x_y" and "_5" stay whole, while "s1_12" gives "s1".
    EXPECT_EQ(sessions, (std::map<std::string, std::string>{{"abc", "abc"}, {"x_y", "x_y"}, {"_5", "_5"}, {"s1_12", "s1"}}));
    for (const auto& entry : orphans) {
        EXPECT_EQ(entry.FileName, scratch / (entry.Id + ".quillmere"));
        // With no usable sidecar the title is empty, the order is 0, and the saved time is the
        // file's.
        EXPECT_TRUE(entry.Title.empty());
        EXPECT_EQ(entry.Order, 0);
        EXPECT_LT(std::chrono::abs(entry.SavedAt - std::chrono::system_clock::now()), 60s) << "the file's time";
    }
    // Every planted snapshot was written from seed 1, with its identifier as the layer name.
    ExpectSameDocument(*store.Load(orphans[0]), *SmallDocument(orphans[0].Id, 1));
    // Another session's temporary file is neither listed nor touched.
    store.DiscardAll();
    EXPECT_TRUE(fs::exists(scratch / "s1_13.tmp"));
}

TEST(RecoveryStore, GroupsSessionsNewestFirstAndEntriesByOrder)
{
    TScratchFolder scratch;
    TRecoveryStore store(scratch.Path);
    // Builds a sidecar with the byte order mark the store writes; the original path and title
    // follow from the order.
    const auto sidecar = [](const char* ASession, int AOrder, const char* AWhen) {
        return fmt::format("\xEF\xBB\xBF{{\"session\":\"{}\",\"original\":\"/o/{}\",\"title\":\"t{}\",\"order\":{},"
                           "\"savedAt\":\"{}\"}}",
                           ASession, AOrder, AOrder, AOrder, AWhen);
    };
    PlantDeadSnapshot(scratch, "s1_1", sidecar("s1", 1, "2024-05-01T10:00:00.000Z"));
    PlantDeadSnapshot(scratch, "s1_2", sidecar("s1", 0, "2024-05-01T09:00:00.000Z"));
    PlantDeadSnapshot(scratch, "s2_7", sidecar("s2", 3, "2024-05-02T08:00:00.000+02:00"));
    PlantDeadSnapshot(scratch, "s2_8", sidecar("s2", 3, "2024-05-01T08:00:00.000Z"));
    PlantDeadSnapshot(scratch, "s0_1", sidecar("s0", 0, "2024-05-02T06:00:00.000Z"));
    const auto groups = store.FindOrphanGroups();
    // Sessions sort by their newest known time, latest first. s2_7's 08:00 at +02:00 is 06:00 UTC,
    // the same as s0_1, so the tie falls to the session text.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(Ids(groups[0]), (std::vector<std::string>{"s0_1"}));  // same newest time as s2: session text decides
    EXPECT_EQ(Ids(groups[1]), (std::vector<std::string>{"s2_7", "s2_8"}));
    // Within a session, entries follow their order, so s1_2 with order 0 comes before s1_1.
    EXPECT_EQ(Ids(groups[2]), (std::vector<std::string>{"s1_2", "s1_1"}));
    EXPECT_EQ(groups[2][0].Title, "t0");
    EXPECT_EQ(groups[2][0].OriginalName, "/o/0");
    EXPECT_EQ(groups[2][1].Order, 1);
}

// A sidecar's time out of the clock's reach counts as unknown: the entry keeps its file's time
// and sorts by it, among the sessions saved at times that are known.
TEST(RecoveryStore, ASavedAtYearTheClockCannotHoldGivesWayToTheFilesTime)
{
    TScratchFolder scratch;
    TRecoveryStore store(scratch.Path);
    const auto sidecar = [](const char* ASession, const char* AWhen) {
        return fmt::format("{{\"session\":\"{}\",\"title\":\"{}\",\"savedAt\":\"{}\"}}", ASession, ASession, AWhen);
    };
    // These sidecars carry no byte order mark, and their titles are still read.
    PlantDeadSnapshot(scratch, "old_1", sidecar("old", "2020-05-01T10:00:00.000Z"));
    PlantDeadSnapshot(scratch, "far_1", sidecar("far", "1013-01-21T10:00:00.000Z"));
    PlantDeadSnapshot(scratch, "late_1", sidecar("late", "9999-01-21T10:00:00.000Z"));
    const auto groups = store.FindOrphanGroups();
    ASSERT_EQ(groups.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        // Both out-of-range times fall back to the file's time, which is now, so those two
        // sessions sort before the one from 2020.
        EXPECT_LT(std::chrono::abs(groups[i][0].SavedAt - std::chrono::system_clock::now()), 60s) << groups[i][0].Id;
        EXPECT_EQ(groups[i][0].Title, groups[i][0].Session) << "the rest of the sidecar still counts";
    }
    EXPECT_EQ(Ids(groups[2]), (std::vector<std::string>{"old_1"}));
}

TEST(RecoveryStore, DeletingTheLastSnapshotOfASessionRemovesItsLock)
{
    TScratchFolder scratch;
    TRecoveryStore store(scratch.Path);
    // One sidecar is an empty object and the other is absent; both still give entries.
    PlantDeadSnapshot(scratch, "s1_1", "{}");
    PlantDeadSnapshot(scratch, "s1_2", "");
    const auto orphans = store.FindOrphans();
    ASSERT_EQ(orphans.size(), 2u);
    store.Delete(orphans[0]);
    // The lock stays while another snapshot of its session remains to offer.
    EXPECT_TRUE(fs::exists(scratch / "s1.lock"));
    EXPECT_FALSE(fs::exists(scratch / (orphans[0].Id + ".quillmere")));
    EXPECT_FALSE(fs::exists(scratch / (orphans[0].Id + ".json")));
    store.Delete(orphans[1]);
    EXPECT_FALSE(fs::exists(scratch / "s1.lock"));
    EXPECT_TRUE(store.FindOrphans().empty());
}

// A recovered entry becomes this store's snapshot by a rename: its bytes stay, this session's
// sidecar names its project, and the old entry goes, its session's lock with the last of it. An
// entry whose snapshot went before the rename (another editor took it) is saved again from the
// document. A sidecar that cannot be written (a full disk) leaves the old entry whole, offered.
TEST(RecoveryStore, AnAdoptedEntryBecomesThisSessionsSnapshot)
{
    TScratchFolder scratch;
    TRecoveryStore store(scratch.Path);
    PlantDeadSnapshot(scratch, "s1_1", R"({"original":"/p/a.quillmere","title":"a","order":0})");
    PlantDeadSnapshot(scratch, "s1_2", R"({"title":"b","order":1})");
    const auto orphans = store.FindOrphans();
    ASSERT_EQ(Ids(orphans), (std::vector<std::string>{"s1_1", "s1_2"}));
    const std::string bytes = ReadWholeFile(orphans[0].FileName);
    // Adopt takes the entry, the document, the new snapshot number, the original path, the title
    // and the order.
    store.Adopt(orphans[0], *store.Load(orphans[0]), 7, "/p/a.quillmere", "a", 0);
    EXPECT_EQ(ReadWholeFile(store.FilePath(store.SnapshotStem(7), ".quillmere")), bytes);
    const std::string sidecar = ReadWholeFile(store.FilePath(store.SnapshotStem(7), ".json"));
    EXPECT_EQ(nlohmann::json::parse(sidecar.substr(3))["original"], "/p/a.quillmere");
    EXPECT_FALSE(fs::exists(scratch / "s1_1.quillmere"));
    EXPECT_FALSE(fs::exists(scratch / "s1_1.json"));
    EXPECT_TRUE(fs::exists(scratch / "s1.lock")) << "s1_2 is still offered";
    EXPECT_EQ(Ids(store.FindOrphans()), std::vector<std::string>{"s1_2"});

    // The snapshot vanishes before adoption, so Adopt saves the given document instead.
    fs::remove(orphans[1].FileName);
    store.Adopt(orphans[1], *SmallDocument("nuovo", 2), 8, "", "b", 1);
    ASSERT_TRUE(store.HasSnapshot(8));
    EXPECT_EQ(LoadProjectFile(store.FilePath(store.SnapshotStem(8), ".quillmere"), std::string())->GetLayer(0).Name(), "nuovo");
    EXPECT_FALSE(fs::exists(scratch / "s1.lock"));
    EXPECT_TRUE(store.FindOrphans().empty());

    PlantDeadSnapshot(scratch, "s2_1", "{}");
    const auto kept = store.FindOrphans();
    ASSERT_EQ(kept.size(), 1u);
    {
        // While full is held, Adopt cannot complete and throws. Nothing of snapshot 9 stays, and
        // the old entry is still offered with its sidecar.
        TFileSizeLimit full(8);
        ASSERT_TRUE(full.Held());
        EXPECT_ANY_THROW(store.Adopt(kept[0], *SmallDocument("c", 3), 9, "", "c", 2));
    }
    EXPECT_FALSE(store.HasSnapshot(9));
    EXPECT_EQ(Ids(store.FindOrphans()), std::vector<std::string>{"s2_1"});
    EXPECT_TRUE(fs::exists(scratch / "s2_1.json"));
}

TEST(RecoveryStore, LiveStoresNeverListEachOther)
{
    TScratchFolder scratch;
    // Each live store holds its own lock, so neither lists the other's snapshot.
    auto first = std::make_unique<TRecoveryStore>(scratch.Path);
    TRecoveryStore second(scratch.Path);
    first->Save(*SmallDocument("uno", 1), "", 1, "uno", 0);
    second.Save(*SmallDocument("due", 2), "", 1, "due", 0);
    EXPECT_TRUE(first->FindOrphans().empty());
    EXPECT_TRUE(second.FindOrphans().empty());
    first.reset();
    EXPECT_TRUE(second.FindOrphans().empty()) << "a store that closed normally took its snapshots along";
}

// ---- child processes ----

// Saves the two documents in turn, as a project file beside the recovery folder and as a
// recovery snapshot, until the process is killed: AMode "s" saves the snapshot first, "p" the
// project; "m" measures four rounds, reports their mean time as "CYCLE <microseconds>" and
// ends.
[[noreturn]] void Churn(const std::string& AFolder, char AMode)
{
    // Snapshot number 1 is saved over and over, so each kill leaves at most one snapshot, named
    // after the session with _1.
    TRecoveryStore store(AFolder);
    const auto a = SmallDocument("vecchio", 1);
    const auto b = SmallDocument("nuovo", 2);
    const std::string project = (fs::path(AFolder).parent_path() / "progetto.quillmere").string();
    const bool snapshotFirst = AMode == 's';
    const auto start = std::chrono::steady_clock::now();
    std::printf("READY %d %s\n", static_cast<int>(::getpid()), store.Id().c_str());
    std::fflush(stdout);
    for (int64_t round = 1;; ++round) {
        // Odd rounds save b and even rounds save a, so the very first save already replaces the
        // old text with the new.
        const TSpriteDocument& doc = round % 2 ? *b : *a;
        if (snapshotFirst) store.Save(doc, project, 1, "t", 0);
        SaveProjectFile(doc, project);
        if (!snapshotFirst) store.Save(doc, project, 1, "t", 0);
        if (AMode == 'm' && round == 4) {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            // The clock starts after the store is built, so the mean of the four rounds also
            // includes printing READY.
            std::printf("CYCLE %lld\n", static_cast<long long>(
                                            std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / 4));
            std::fflush(stdout);
            // _Exit leaves without destroying the store, so its snapshot and lock stay behind like
            // a killed editor's.
            std::_Exit(0);
        }
    }
}

// The test binary run again as a child editor: QM_RECOVERY_CHILD holds the mode and the
// folder. "hold" saves two snapshots and waits to be killed; "start" only starts, and waits. "serve" forks one churning
// editor for every byte read from its input (the byte is its mode) and reports "DONE" once that one has been killed;
// forking is much cheaper than starting the program again, and this process never starts the
// thread pool, so the forked editors start it afresh.
TEST(RecoveryChild, Run)
{
    const char* request = std::getenv("QM_RECOVERY_CHILD");
    if (!request) GTEST_SKIP() << "only run as a child process";
    const std::string text = request;
    // Only the first colon separates mode from folder, so the folder may hold colons.
    const std::string mode = text.substr(0, text.find(':'));
    const std::string folder = text.substr(text.find(':') + 1);
    if (mode == "serve") {
        char command = 0;
        while (::read(STDIN_FILENO, &command, 1) == 1) {
            const pid_t pid = ::fork();
            // The forked child never returns from Churn: it is either killed or, in mode m, exits
            // by itself.
            if (pid == 0) Churn(folder, command);
            int status = 0;
            ::waitpid(pid, &status, 0);
            std::printf("DONE\n");
            std::fflush(stdout);
        }
        std::_Exit(0);
    }
    TRecoveryStore store(folder);
    if (mode == "hold") {
        store.Save(*SmallDocument("vecchio", 1), "/p/a.quillmere", 5, "a", 1);
        store.Save(*SmallDocument("nuovo", 2), "", 6, "b", 0);
    }
    // The parent reads the process id and the session identifier back from this line.
    std::printf("READY %d %s\n", static_cast<int>(::getpid()), store.Id().c_str());
    std::fflush(stdout);
    while (true) ::pause();
}

// The test binary run again as the child editor RecoveryChild.Run describes.
class TChildProcess : public TChildTestProcess {
public:
    // Reruns the test binary filtered to RecoveryChild.Run, with the mode and folder passed in
    // QM_RECOVERY_CHILD.
    TChildProcess(const std::string& AMode, const std::string& AFolder)
        : TChildTestProcess("RecoveryChild.Run", "QM_RECOVERY_CHILD=" + AMode + ":" + AFolder)
    {
    }
};

TEST(RecoveryStore, AKilledEditorLeavesOrphansThatTheNextOneLists)
{
    TScratchFolder scratch;
    TRecoveryStore survivor(scratch.Path);
    TChildProcess child("hold", scratch.Path);
    ASSERT_GT(child.Pid(), 0);
    const std::string ready = child.WaitFor("READY ");
    // What follows READY is the process id and the session, split at the space.
    const std::string session = ready.substr(ready.find(' ') + 1);
    ASSERT_EQ(session.size(), 36u) << ready;
    EXPECT_TRUE(survivor.FindOrphans().empty()) << "a running editor's snapshots are not orphans";
    ::kill(child.Pid(), SIGKILL);
    ::waitpid(child.Pid(), nullptr, 0);
    const auto groups = survivor.FindOrphanGroups();
    ASSERT_EQ(groups.size(), 1u);
    // Snapshot 6 has order 0 and snapshot 5 has order 1, so 6 comes first.
    ASSERT_EQ(Ids(groups[0]), (std::vector<std::string>{session + "_6", session + "_5"}));
    EXPECT_EQ(groups[0][1].OriginalName, "/p/a.quillmere");
    EXPECT_EQ(survivor.Load(groups[0][1])->GetLayer(0).Name(), "vecchio");
    for (const auto& entry : groups[0]) survivor.Delete(entry);
    // Deleting the last entry removes the dead session's lock.
    EXPECT_FALSE(fs::exists(scratch / (session + ".lock")));
}

// Editors killed a few seconds after they started, before any snapshot, leave their locks; the
// next start's look for orphans removes them. A running editor's lock stays, and so does a dead
// one's while a snapshot of it is left to offer (it goes with the last one); a lock that holds no
// identifier yet (an editor starting this very moment writes it once it holds the lock) or
// another text stays too.
TEST(RecoveryStore, TheNextStartRemovesTheLocksOfKilledEditorsThatLeftNothingToOffer)
{
    TScratchFolder scratch;
    const auto start = [&](const std::string& AMode, std::string& ASession) {
        auto child = std::make_unique<TChildProcess>(AMode, scratch.Path);
        const std::string ready = child->WaitFor("READY ");
        ASession = ready.substr(ready.find(' ') + 1);
        return child;
    };
    // Five editors that only start and are then killed leave a lock each and nothing else.
    std::vector<std::string> killed(5);
    for (std::string& session : killed) {
        const auto child = start("start", session);
        ASSERT_EQ(session.size(), 36u);
        ::kill(child->Pid(), SIGKILL);
        child->Wait();
    }
    std::string live;
    const auto running = start("start", live);
    std::string held;
    {
        const auto child = start("hold", held);
        ::kill(child->Pid(), SIGKILL);
        child->Wait();
    }
    ASSERT_EQ(live.size(), 36u);
    ASSERT_EQ(held.size(), 36u);
    // An empty lock and a lock with text other than an identifier, neither of them held by any
    // process.
    WriteWholeFile(scratch / "starting.lock", "");
    WriteWholeFile(scratch / "other.lock", "x");
    for (const std::string& session : killed) ASSERT_TRUE(fs::exists(scratch / (session + ".lock")));

    // Starting the next store and listing its groups clears the five stale locks, as the lock
    // listing right after shows.
    TRecoveryStore next(scratch.Path);
    const auto groups = next.FindOrphanGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0][0].Session, held);
    std::vector<std::string> locks;
    for (const auto& file : fs::directory_iterator(scratch.Path))
        if (file.path().extension() == ".lock") locks.push_back(file.path().filename().string());
    std::sort(locks.begin(), locks.end());
    // What remains is the dead session that still has snapshots, the live editor, this store, and
    // the two odd locks.
    std::vector<std::string> expected = {held + ".lock", live + ".lock", next.Id() + ".lock", "other.lock", "starting.lock"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(locks, expected);
    for (const auto& entry : groups[0]) next.Delete(entry);
    EXPECT_FALSE(fs::exists(scratch / (held + ".lock")));
    EXPECT_TRUE(next.FindOrphans().empty());
    EXPECT_TRUE(fs::exists(scratch / (live + ".lock"))) << "its editor still runs";
}

TEST(RecoveryStore, SavesKilledAtRandomMomentsLeaveWholeFiles)
{
    TScratchFolder scratch;
    const std::string folder = scratch / "recovery";
    TRecoveryStore survivor(folder);
    const std::string oldText = ProjectText(*SmallDocument("vecchio", 1));
    const std::string newText = ProjectText(*SmallDocument("nuovo", 2));
    const std::string project = scratch / "progetto.quillmere";
    WriteWholeFile(project, oldText);
    TChildProcess server("serve", folder);
    ASSERT_GT(server.Pid(), 0);
    // Kills land anywhere within one round of saving, however fast this disk is.
    server.Send('m');
    const std::string cycle = server.WaitFor("CYCLE ");
    ASSERT_FALSE(cycle.empty());
    ASSERT_EQ(server.WaitFor("DONE"), "");
    // The mean is in microseconds, held between 1 ms and 200 ms; a 300 µs round still gives delays
    // of up to 1000 µs.
    const auto delayRange = static_cast<uint32_t>(std::clamp<long long>(std::stoll(cycle), 1000, 200000));
    std::error_code error;
    // Removes the snapshot that the measuring editor left when it exited without cleanup.
    for (const auto& orphan : survivor.FindOrphans()) survivor.Delete(orphan);
    // A fixed seed repeats the same delays on every run.
    std::mt19937 random(20261213);
    constexpr int kRounds = 50;
    int snapshots = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Odd rounds save the snapshot first, even rounds the project.
        server.Send(round % 2 ? 's' : 'p');
        const std::string ready = server.WaitFor("READY ");
        ASSERT_FALSE(ready.empty());
        const pid_t editor = std::stoi(ready.substr(0, ready.find(' ')));
        const std::string session = ready.substr(ready.find(' ') + 1);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % delayRange));
        ::kill(editor, SIGKILL);
        ASSERT_EQ(server.WaitFor("DONE"), "");
        const std::string saved = ReadWholeFile(project);
        // Wherever the kill landed, the project file must hold one whole version, never a mix or a
        // truncation.
        EXPECT_TRUE(saved == oldText || saved == newText) << "round " << round << ": " << saved.size();
        // A snapshot exists once its first save completed; then it is whole.
        const std::string snapshotFile = survivor.FilePath(session + "_1", ".quillmere");
        if (fs::exists(snapshotFile)) {
            ++snapshots;
            const std::string snapshot = ReadWholeFile(snapshotFile);
            EXPECT_TRUE(snapshot == oldText || snapshot == newText) << "round " << round << ": " << snapshot.size();
            const auto orphans = survivor.FindOrphans();
            // The killed editor is the only other session here, so there is exactly one orphan.
            ASSERT_EQ(orphans.size(), 1u);
            EXPECT_EQ(orphans[0].Session, session);
            survivor.Delete(orphans[0]);
        } else {
            EXPECT_TRUE(survivor.FindOrphans().empty()) << "an unfinished first snapshot is never listed";
        }
        // The killed session's temporary and lock files are removed with an error code, so a file
        // that is already absent is no failure.
        fs::remove(survivor.FilePath(session + "_1", ".tmp"), error);
        fs::remove(survivor.FilePath(session, ".lock"), error);
    }
    // Records in the test report how many rounds ended with a snapshot on disk.
    RecordProperty("snapshotsPresent", snapshots);
}

} // namespace
} // namespace qm::test
