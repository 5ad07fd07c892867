// Which existing files an export run may replace without a word: its own, whatever its settings
// have become since it wrote them, told apart from those of another output of the same document
// that writes the same file otherwise; the marks of the previous release; and the record a run
// keeps in its folder of the files it could not mark, with everything that record must not do.

#include "export/UExportRunner.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <map>

#include "export/ExportTestSupport.h"
#include "export/UExportFiles.h"
#include "export/UExportMarks.h"
#include "export/UExportRecord.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "model/ULocalization.h"
#include "support/ByteFiles.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

class ExportOwnership : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage("it");
        FOut = FFolder / "out";
        fs::create_directory(FOut);
    }
    void TearDown() override { ScriptExportHook = nullptr; }

    // Two frames, two tags and a palette variant, kept in FFolder/p.quillmere.
    std::unique_ptr<TSpriteDocument> Animation() const
    {
        auto document = MakeDocument(TDocumentKind::Animation, 4, 2, 2);
        document->Cel(0, 0).SetPixel(0, 0, 1);
        document->Cel(0, 1).SetPixel(3, 1, 2);
        document->AddTag("walk", 0, 0, TAnimDirection::Forward);
        document->AddTag("run", 0, 1, TAnimDirection::Forward);
        document->Palette().AddVariant("Notte", -1);
        document->SetFileName(Project());
        return document;
    }
    std::string Project() const { return (FFolder / "p.quillmere").string(); }
    std::string Out(const std::string& AName) const { return (FOut / AName).string(); }
    TExportTarget Target(TExportKind AKind, const std::string& AName) const
    {
        TExportTarget target = TExportTarget::Default(AKind);
        target.Path = Out(AName);
        return target;
    }
    // A run as the console makes it: without the project file's list of what the target wrote.
    static TExportOutcome ConsoleRun(TSpriteDocument& ADocument, const TExportTarget& ATarget)
    {
        ADocument.SetExportWrites({});
        return RunExportTarget(ADocument, ATarget);
    }

    TTempDir FFolder;
    fs::path FOut;
};

struct TSettingChange {
    const char* Name;
    TExportKind Kind;
    std::function<void(TExportTarget&)> Change;
};

// Every setting a user may change on a target that writes a picture the others may share.
const std::vector<TSettingChange>& SettingChanges()
{
    static const std::vector<TSettingChange> changes = {
        {"png scale", TExportKind::Png, [](TExportTarget& T) { T.Scale = 3; }},
        {"png frame", TExportKind::Png, [](TExportTarget& T) { T.Frame = 1; }},
        {"png indexed", TExportKind::Png, [](TExportTarget& T) { T.Indexed = true; }},
        {"png normal map", TExportKind::Png, [](TExportTarget& T) { T.NormalMap = true; }},
        {"png variant", TExportKind::Png, [](TExportTarget& T) {
             T.Variants = TExportVariants::Single;
             T.VariantName = "Notte";
         }},
        {"sheet scale", TExportKind::Sheet, [](TExportTarget& T) { T.Scale = 2; }},
        {"sheet tag", TExportKind::Sheet, [](TExportTarget& T) { T.TagName = "walk"; }},
        {"sheet layout", TExportKind::Sheet, [](TExportTarget& T) { T.Layout = TExportSheetLayout::Vertical; }},
        {"sheet spacing", TExportKind::Sheet, [](TExportTarget& T) { T.Spacing = 2; }},
        {"sheet border", TExportKind::Sheet, [](TExportTarget& T) { T.Border = 1; }},
        {"sheet extrude", TExportKind::Sheet, [](TExportTarget& T) { T.Extrude = 1; }},
        {"sheet trim", TExportKind::Sheet, [](TExportTarget& T) { T.Trim = true; }},
        {"sheet variants", TExportKind::Sheet, [](TExportTarget& T) { T.Variants = TExportVariants::All; }},
        {"gif tag", TExportKind::Gif, [](TExportTarget& T) { T.TagName = "walk"; }},
        {"sequence scale", TExportKind::Sequence, [](TExportTarget& T) { T.Scale = 2; }},
        {"godot frames layout", TExportKind::GodotFrames, [](TExportTarget& T) { T.Layout = TExportSheetLayout::Grid; }},
    };
    return changes;
}

// A target whose settings the user changed: the files it wrote before are still its own, in
// the console's run (which has only the marks to go by) as anywhere.
TEST_F(ExportOwnership, ATargetsFilesStayItsOwnWhateverItsSettingsBecome)
{
    for (const TSettingChange& change : SettingChanges()) {
        SCOPED_TRACE(change.Name);
        fs::remove_all(FOut);
        fs::create_directory(FOut);
        auto document = Animation();
        TExportTarget target = Target(change.Kind, std::string("a") + ExportKindExtension(change.Kind));
        ASSERT_TRUE(ConsoleRun(*document, target).Ok());
        change.Change(target);
        for (int run = 0; run < 2; ++run) {
            const TExportOutcome outcome = ConsoleRun(*document, target);
            EXPECT_TRUE(outcome.Ok()) << outcome.Error;
            EXPECT_TRUE(outcome.Kept.empty() && outcome.Clashing.empty());
        }
    }
}

// Two targets of one kind that write one file and differ in one setting only are two outputs:
// each run alone is held as the other's clash, on the first run into an empty folder as on every
// later one, also once the list went through a project file; with the second off, the first's
// files are its own.
TEST_F(ExportOwnership, OutputsThatDifferOnlyInTheirSettingsAreToldApart)
{
    for (const TSettingChange& change : SettingChanges()) {
        SCOPED_TRACE(change.Name);
        fs::remove_all(FOut);
        fs::create_directory(FOut);
        auto document = Animation();
        const TExportTarget first = Target(change.Kind, std::string("a") + ExportKindExtension(change.Kind));
        TExportTarget second = first;
        change.Change(second);
        TExportTargets targets;
        targets.Add(first);
        targets.Add(second);
        document->SetExportTargets(targets);
        SaveProjectFile(*document, Project());
        document = LoadProjectFile(Project());
        ASSERT_EQ(document->ExportTargets().GetItem(1).Output, 2);
        const auto folderBytes = [&] {
            std::map<std::string, std::string> files;
            for (const auto& entry : fs::recursive_directory_iterator(FOut)) files[entry.path().string()] = ReadBytes(entry.path());
            return files;
        };
        const auto enable = [&](int32_t AIndex, bool AOn) {
            const auto list = document->ExportTargets().Clone();
            TExportTarget target = list->GetItem(AIndex);
            target.Enabled = AOn;
            list->SetItem(AIndex, target);
            document->SetExportTargets(*list);
        };
        // Each file of the first that the second writes too: the named one, or every frame of a
        // sequence.
        std::vector<std::string> shared;
        const std::vector<std::string> firstFiles = ExportTargetFiles(*document, document->ExportTargets().GetItem(0));
        for (const std::string& file : ExportTargetFiles(*document, document->ExportTargets().GetItem(1)))
            if (std::find(firstFiles.begin(), firstFiles.end(), file) != firstFiles.end()) shared.push_back(file);
        std::sort(shared.begin(), shared.end());
        if (shared.empty()) {
            // A variant alone writes files of its own name: nothing to tell apart.
            EXPECT_TRUE(ConsoleRun(*document, document->ExportTargets().GetItem(0)).Ok());
            EXPECT_TRUE(ConsoleRun(*document, document->ExportTargets().GetItem(1)).Ok());
            continue;
        }
        const auto expectHeld = [&](int32_t AIndex) {
            SCOPED_TRACE(AIndex);
            const auto before = folderBytes();
            const TExportOutcome held = ConsoleRun(*document, document->ExportTargets().GetItem(AIndex));
            std::vector<std::string> clashing = held.Clashing;
            std::sort(clashing.begin(), clashing.end());
            EXPECT_EQ(clashing, shared);
            const TExportTarget other = document->ExportTargets().GetItem(1 - AIndex);
            EXPECT_EQ(held.Error, PathList(held.Clashing) + (shared.size() == 1 ? " lo" : " li") +
                                      " scrive in un altro modo anche l'uscita «" + ExportKindCaption(other.Kind) + "» " +
                                      other.Path + " di questo documento");
            EXPECT_EQ(folderBytes(), before);
        };
        // The first run into the empty folder is held as every later one: nothing written.
        expectHeld(0);
        EXPECT_TRUE(folderBytes().empty());
        // With the second off, the files are the first's own, run after run.
        enable(1, false);
        ASSERT_TRUE(ConsoleRun(*document, document->ExportTargets().GetItem(0)).Ok());
        EXPECT_TRUE(ConsoleRun(*document, document->ExportTargets().GetItem(0)).Ok());
        // The second on again: each is held, whichever ran last.
        enable(1, true);
        expectHeld(1);
        expectHeld(0);
        enable(1, false);
        EXPECT_TRUE(ConsoleRun(*document, document->ExportTargets().GetItem(0)).Ok());
    }
}

// Output numbers: repeated ones in a list (a file written by hand, or by the previous release,
// which had none) become the first free number of their kind and file name, in list order; a
// list read again keeps them; the number a one-off export takes is the one it keeps when it
// becomes a target.
TEST_F(ExportOwnership, OutputNumbersTellTargetsOfOneKindAndFileNameApart)
{
    TExportTargets targets;
    TExportTarget a = TExportTarget::Default(TExportKind::Sheet);
    a.Path = "/x/a.png";
    TExportTarget elsewhere = a;
    elsewhere.Path = "/y/a.png";
    TExportTarget gif = TExportTarget::Default(TExportKind::Gif);
    gif.Path = "/x/a.png";
    for (const TExportTarget& target : {a, elsewhere, gif, a}) targets.Add(target);
    targets.DistinguishOutputs();
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < targets.Count(); ++i) numbers.push_back(targets.GetItem(i).Output);
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 1, 3}));
    targets.DistinguishOutputs();
    EXPECT_EQ(targets.GetItem(3).Output, 3);
    EXPECT_EQ(ExportOutputKey(targets.GetItem(3)), "sheet|/x/a.png#3");
    EXPECT_EQ(ExportOutputKey(targets.GetItem(0)), "sheet|/x/a.png");
    // The one of its kind and path keeps its number; a new one takes the first free.
    EXPECT_EQ(targets.OutputFor(elsewhere), 2);
    TExportTarget third = a;
    third.Path = "/z/a.png";
    EXPECT_EQ(targets.OutputFor(third), 4);
    targets.Delete(0);
    EXPECT_EQ(targets.OutputFor(third), 1);

    auto document = Animation();
    document->SetExportTargets(targets);
    SaveProjectFile(*document, Project());
    const auto read = LoadProjectFile(Project());
    for (int32_t i = 0; i < targets.Count(); ++i) EXPECT_EQ(read->ExportTargets().GetItem(i).Output, targets.GetItem(i).Output);
}

// Files marked by the previous release (kind, named file and project file, no shape) are the
// same output's; a companion it marked for another output of the document is written alike, as
// that release judged; its marks of another project file stay foreign.
TEST_F(ExportOwnership, MarksOfThePreviousReleaseAreKnown)
{
    auto document = Animation();
    const TExportTarget sheet = Target(TExportKind::Sheet, "a.png");
    const auto previous = [&](const std::string& AFile, const std::string& AKindAndNamed, const std::string& AProject) {
        WriteBytes(Out(AFile), ToBytes(AFile.ends_with(".json") ? "{\"frames\": 1}" : ""));
        if (AFile.ends_with(".png")) SaveFramePng(*document, 0, Out(AFile), 1);
        ASSERT_TRUE(AddExportMark(Out(AFile), "Quillmere " + AKindAndNamed + " " + AProject));
        ASSERT_EQ(ReadExportMark(Out(AFile)), "Quillmere " + AKindAndNamed + " " + AProject);
    };
    previous("a.png", "sheet a.png", "../p.quillmere");
    previous("a.json", "sheet a.png", "../p.quillmere");
    TExportOutcome outcome = ConsoleRun(*document, sheet);
    EXPECT_TRUE(outcome.Ok()) << outcome.Error;
    // A companion of another output of the document.
    previous("a.json", "godot-frames other.tres", "../p.quillmere");
    outcome = ConsoleRun(*document, sheet);
    EXPECT_TRUE(outcome.Ok()) << outcome.Error;
    // The named file of another output, or another project's file: held.
    previous("a.png", "png a.png", "../p.quillmere");
    outcome = ConsoleRun(*document, sheet);
    EXPECT_EQ(outcome.Clashing, std::vector<std::string>{Out("a.png")});
    previous("a.png", "sheet a.png", "../other.quillmere");
    outcome = ConsoleRun(*document, sheet);
    EXPECT_EQ(outcome.Kept, std::vector<std::string>{Out("a.png")});
    EXPECT_EQ(outcome.Error, "Sostituirebbe file che non ha scritto: " + Out("a.png"));
}

// An exporter script writes "<name>.txt" and "sub/more.bin" with the bytes given.
void ScriptWrites(const std::string& ABytes)
{
    ScriptExportHook = [ABytes](TSpriteDocument&, const TExportTarget&, const std::string& AOutput) {
        WriteUtf8Text(AOutput, ABytes);
        fs::create_directories(fs::path(PathFolder(AOutput)) / "sub");
        WriteUtf8Text(JoinPath(PathFolder(AOutput), "sub/more.bin"), ABytes + "!");
    };
}

// A script's files carry no mark: the record in their folder lets the next run, one without
// the project file's list as the console's, replace them, run after run; a file the user puts
// in their place, or finds there first, is held.
TEST_F(ExportOwnership, TheFoldersRecordKnowsAScriptsFilesAndNotTheUsers)
{
    auto document = Animation();
    const TExportTarget script = Target(TExportKind::Script, "hero.txt");
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        ScriptWrites("run " + std::to_string(run));
        const TExportOutcome outcome = ConsoleRun(*document, script);
        EXPECT_TRUE(outcome.Ok()) << outcome.Error;
        EXPECT_EQ(ReadBytes(Out("hero.txt")), "run " + std::to_string(run));
        EXPECT_EQ(ReadBytes(Out("sub/more.bin")), "run " + std::to_string(run) + "!");
    }
    // The record names the document and the output, and is read by Python's json.
    const TCommandResult read = RunPython(
        "import json,sys; r=json.load(open(sys.argv[1])); o=r['outputs'][0]; "
        "print(r['quillmereExports'], o['mark'], sorted(f['path'] for f in o['files']))",
        {Out(kExportRecordName)});
    EXPECT_EQ(read.Output, "1 Quillmere script hero.txt x1 ../p.quillmere ['hero.txt', 'sub/more.bin']\n");

    // The user's bytes in a file the script wrote: the user's file now.
    WriteBytes(Out("sub/more.bin"), ToBytes("the user's"));
    ScriptWrites("again");
    TExportOutcome outcome = ConsoleRun(*document, script);
    EXPECT_EQ(outcome.Kept, std::vector<std::string>{Out("sub/more.bin")});
    EXPECT_EQ(ReadBytes(Out("sub/more.bin")), "the user's");
    EXPECT_EQ(ReadBytes(Out("hero.txt")), "run 3");
    // A user's file there before the first run.
    const fs::path fresh = FFolder / "fresh";
    fs::create_directory(fresh);
    WriteBytes(fresh / "hero.txt", ToBytes("mine"));
    outcome = RunExportTarget(*document, script, fresh.string());
    EXPECT_EQ(outcome.Kept, std::vector<std::string>{(fresh / "hero.txt").string()});
    EXPECT_EQ(ReadBytes(fresh / "hero.txt"), "mine");
}

// A file that a target's runs wrote is its own only while it holds what they wrote: its mark,
// or, without one, the bytes written, which the document's list of what the target wrote and
// the folder's record keep alike. The user's own file put in the place of one, the next run
// holds it, with a project file or without one, in a run with the document's list (the
// window's) as after the list went through the project file; a file that still holds the bytes
// written stays its own, at any scale.
TEST_F(ExportOwnership, AListedFileIsItsOwnOnlyWhileItHoldsTheBytesWritten)
{
    struct TCase {
        const char* Name;
        TExportKind Kind;
        const char* Named;
        const char* Replaced;
        bool Saved;
    };
    const TCase cases[] = {
        {"sheet, saved", TExportKind::Sheet, "hero.png", "hero.json", true},
        {"sheet, unsaved", TExportKind::Sheet, "hero.png", "hero.json", false},
        {"script, saved", TExportKind::Script, "hero.txt", "sub/more.bin", true},
        {"script, unsaved", TExportKind::Script, "hero.txt", "sub/more.bin", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(FOut);
        fs::create_directory(FOut);
        auto document = Animation();
        if (!c.Saved) document->SetFileName("");
        ScriptWrites("ours");
        TExportTarget target = Target(c.Kind, c.Named);
        ASSERT_TRUE(RunExportTarget(*document, target).Ok());
        target.Scale = 2;
        TExportOutcome outcome = RunExportTarget(*document, target);
        EXPECT_TRUE(outcome.Ok()) << outcome.Error;
        WriteBytes(Out(c.Replaced), ToBytes("the user's"));
        target.Scale = 1;
        outcome = RunExportTarget(*document, target);
        EXPECT_EQ(outcome.Kept, std::vector<std::string>{Out(c.Replaced)});
        EXPECT_EQ(ReadBytes(Out(c.Replaced)), "the user's");
        if (!c.Saved) continue;
        SaveProjectFile(*document, Project());
        auto read = LoadProjectFile(Project());
        outcome = RunExportTarget(*read, target);
        EXPECT_EQ(outcome.Kept, std::vector<std::string>{Out(c.Replaced)});
        EXPECT_EQ(ReadBytes(Out(c.Replaced)), "the user's");
    }
}

// Two runs into one folder at the same moment, each on a thread of its own, their writers
// started together once both have looked at what they may replace: two runs of one script output
// (two copies of one project's document, as two console runs have) each replace what the other
// put there; of two documents writing one file, one writes it and the other finds a file it did
// not write and is held, never both.
TEST_F(ExportOwnership, RunsIntoOneFolderAtOnceJudgeEachOthersFilesWhole)
{
    const auto together = [&](TSpriteDocument& A, const TExportTarget& ATargetA, TSpriteDocument& B,
                              const TExportTarget& ATargetB) {
        // Each run writes bytes of its own, large enough that the runs' looks and moves overlap.
        std::latch started(2);
        std::atomic<int> runs = 0;
        ScriptExportHook = [&](TSpriteDocument& ADocument, const TExportTarget&, const std::string& AOutput) {
            started.arrive_and_wait();
            const std::string bytes = ADocument.FileName() + " " + std::to_string(++runs) + std::string(4 << 20, '.');
            WriteUtf8Text(AOutput, bytes);
            fs::create_directories(fs::path(PathFolder(AOutput)) / "more");
            for (int i = 0; i < 4; ++i) WriteUtf8Text(JoinPath(PathFolder(AOutput), "more/" + std::to_string(i) + ".txt"), bytes);
        };
        TExportOutcome first, second;
        std::thread other([&] { second = RunExportTarget(B, ATargetB); });
        first = RunExportTarget(A, ATargetA);
        other.join();
        return std::make_pair(first, second);
    };
    const TExportTarget script = Target(TExportKind::Script, "hero.txt");
    for (int pair = 0; pair < 20; ++pair) {
        SCOPED_TRACE(pair);
        auto a = Animation();
        auto b = Animation();
        const auto [first, second] = together(*a, script, *b, script);
        EXPECT_TRUE(first.Ok()) << first.Error;
        EXPECT_TRUE(second.Ok()) << second.Error;
    }
    for (int pair = 0; pair < 10; ++pair) {
        SCOPED_TRACE(pair);
        fs::remove_all(FOut);
        fs::create_directory(FOut);
        auto a = Animation();
        auto b = Animation();
        b->SetFileName((FFolder / "other.quillmere").string());
        const auto [first, second] = together(*a, script, *b, script);
        ASSERT_NE(first.Ok(), second.Ok()) << first.Error << " / " << second.Error;
        const TExportOutcome& held = first.Ok() ? second : first;
        EXPECT_FALSE(held.Kept.empty());
        EXPECT_TRUE(ReadBytes(Out("hero.txt")).starts_with((first.Ok() ? *a : *b).FileName() + " "));
    }
}

// The record is outside input: a damaged or foreign one counts as empty, a link in its place is
// neither read nor replaced, entries that point out of the folder or through a link count for
// nothing, and no entry makes a project file replaceable. Runs of two documents into one folder
// keep each other's entries.
TEST_F(ExportOwnership, TheFoldersRecordIsReadAsOutsideInput)
{
    auto document = Animation();
    const TExportTarget script = Target(TExportKind::Script, "hero.txt");
    ScriptWrites("ours");
    ASSERT_TRUE(ConsoleRun(*document, script).Ok());
    const std::string record = Out(kExportRecordName);
    const std::string good = ReadBytes(record);
    const auto heldWhen = [&](const std::string& ARecordBytes) {
        WriteBytes(record, ARecordBytes);
        return ConsoleRun(*document, script).Kept;
    };
    // Held before anything is staged, for the file it is named for.
    const std::vector<std::string> held = {Out("hero.txt")};
    EXPECT_EQ(heldWhen("not json at all"), held);
    EXPECT_EQ(heldWhen("{\"quillmereExports\": 2, \"outputs\": []}"), held);
    EXPECT_EQ(heldWhen(std::string(9 << 20, ' ') + good), held);
    // Paths that leave the folder or name it in another way, with the digest of the file there.
    const std::string digest = FileDigest(Out("hero.txt"));
    const std::string mark = "Quillmere script hero.txt x1 ../p.quillmere";
    for (const std::string& path : std::vector<std::string>{"../out/hero.txt", "./hero.txt", "/" + Out("hero.txt"), "sub/../hero.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(heldWhen("{\"quillmereExports\": 1, \"outputs\": [{\"mark\": \"" + mark + "\", \"files\": [{\"path\": \"" +
                           path + "\", \"sha256\": \"" + digest + "\"}]}]}"),
                  held);
    }
    // A link in the record's place: not read, and left as it is.
    WriteBytes(FFolder / "elsewhere.json", ToBytes(good));
    fs::remove(record);
    fs::create_symlink(FFolder / "elsewhere.json", record);
    EXPECT_EQ(ConsoleRun(*document, script).Kept, held);
    TExportWriteRules any;
    any.ReplaceAny = true;
    ScriptWrites("replaced");
    EXPECT_TRUE(RunExportTarget(*document, script, "", 0, any).Ok());
    EXPECT_TRUE(fs::is_symlink(record));
    EXPECT_EQ(ReadBytes(FFolder / "elsewhere.json"), good);
    fs::remove(record);
    ASSERT_TRUE(RunExportTarget(*document, script, "", 0, any).Ok());
    EXPECT_TRUE(ConsoleRun(*document, script).Ok());
    // A recorded file reached through a link: held, and the linked file untouched.
    const fs::path outside = FFolder / "outside";
    fs::create_directory(outside);
    fs::copy_file(Out("sub/more.bin"), outside / "more.bin");
    fs::remove_all(FOut / "sub");
    fs::create_directory_symlink(outside, FOut / "sub");
    EXPECT_FALSE(ConsoleRun(*document, script).Ok());
    EXPECT_EQ(ReadBytes(outside / "more.bin"), "replaced!");
    fs::remove(FOut / "sub");

    // A script that writes a project file: refused, whatever the record says.
    fs::remove(Out("hero.txt"));
    ScriptExportHook = [](TSpriteDocument&, const TExportTarget&, const std::string& AOutput) {
        WriteUtf8Text(JoinPath(PathFolder(AOutput), "q.quillmere"), "not a project");
    };
    WriteBytes(Out("q.quillmere"), ToBytes("a project"));
    WriteBytes(record, "{\"quillmereExports\": 1, \"outputs\": [{\"mark\": \"" + mark +
                           "\", \"files\": [{\"path\": \"q.quillmere\", \"sha256\": \"" + FileDigest(Out("q.quillmere")) +
                           "\"}]}]}");
    EXPECT_EQ(ConsoleRun(*document, script).Error, Out("q.quillmere") + " ha l'estensione dei file di progetto: nessun export lo scrive");
    EXPECT_EQ(ReadBytes(Out("q.quillmere")), "a project");

    // Two documents into one folder: each keeps its entry, and a file of the other is foreign.
    fs::remove(record);
    auto other = Animation();
    other->SetFileName((FFolder / "other.quillmere").string());
    const TExportTarget otherScript = Target(TExportKind::Script, "other.txt");
    for (int pass = 0; pass < 2; ++pass) {
        ScriptWrites("pass " + std::to_string(pass));
        EXPECT_TRUE(ConsoleRun(*document, script).Ok());
        ScriptExportHook = [](TSpriteDocument&, const TExportTarget&, const std::string& AOutput) { WriteUtf8Text(AOutput, "o"); };
        EXPECT_TRUE(ConsoleRun(*other, otherScript).Ok());
    }
    EXPECT_EQ(ConsoleRun(*other, Target(TExportKind::Script, "hero.txt")).Kept, std::vector<std::string>{Out("hero.txt")});
}

} // namespace
} // namespace qm
