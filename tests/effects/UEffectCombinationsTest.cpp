/*
 * Tests for effect combinations: the built-in list and its captions, the personal combinations
 * file, and running a combination on a document. The file tests cover saving, loading, the parsing
 * rules, damaged and unreadable files and a failed save. Each file test holds a TConfigHomeGuard,
 * so the file lands in a fresh temporary folder. The run tests register probe effects in a fixture
 * and apply a combination to a layer. They check that each item adds one effect layer, that the
 * run is a single undo step, and that a missing or throwing item leaves the document untouched.
 */
#include "effects/UEffectCombinations.h"

#include <filesystem>

#include <unistd.h>

#include <gtest/gtest.h>

#include "EffectDocumentSupport.h"
#include "FailingWrite.h"
#include "EffectTestSupport.h"
#include "effects/UEffectOps.h"
#include "model/UHistory.h"
#include "model/UWriteRecords.h"

namespace qm {
namespace {

using test::Fingerprint;
using test::MakeShapeDocument;
using test::ReadWholeFile;
using test::TConfigHomeGuard;
using test::TProbeEffect;
using test::TProbeOptions;
using test::WriteWholeFile;

// Two personal combinations. The first has real settings for two effects. The second has a
// settings text that is not JSON, to check what saving writes in its place.
const std::vector<TEffectCombination> kPersonal = {
    {"Mia \xC3\xA8 prima", false, {{"glow", R"({"values":{"radius":7},"seed":3})"}, {"sparkle", "{}"}}},
    {"Seconda", false, {{"script:x", "not json"}}},
};

TEST(EffectCombinations, BuiltinListAndCaptions)
{
    const std::vector<TEffectCombination> builtins = BuiltinEffectCombinations();
    // The indices checked below depend on the order of the built-in list.
    ASSERT_EQ(builtins.size(), 4u);
    EXPECT_EQ(builtins[0].Name, "Torcia accesa");
    EXPECT_EQ(builtins[0].Items[0].EffectId, "fire");
    EXPECT_EQ(builtins[0].Items[0].Values, R"({"values":{"smoke":1}})");
    EXPECT_EQ(builtins[2].Items[1].EffectId, "shake");
    EXPECT_EQ(builtins[3].Items[2].EffectId, "outline-anim");
    for (const auto& c : builtins) EXPECT_TRUE(c.Builtin);
    for (const auto& c : builtins) {
        // Availability must equal every item's effect being registered, computed here on its own
        // with FindEffect.
        const bool all = std::all_of(c.Items.begin(), c.Items.end(), [](const auto& i) { return FindEffect(i.EffectId); });
        EXPECT_EQ(CombinationAvailable(c), all) << c.Name;
    }
    EXPECT_EQ(EffectCombinationCaption(kPersonal[1]), "Seconda");
    EXPECT_EQ(EffectCombinationCaption(builtins[3]), "Magia");
    // A combination with no items is not available, although all_of over an empty list would be
    // true.
    EXPECT_FALSE(CombinationAvailable(TEffectCombination{"empty", false, {}}));
}

TEST(EffectCombinations, FileNameFollowsTheConfigFolder)
{
    TConfigHomeGuard home;
    // The file sits in a Quillmere folder under XDG_CONFIG_HOME, which the guard points at its
    // temporary folder.
    EXPECT_EQ(EffectCombinationsFileName(), (home.Path() / "Quillmere" / "effect-combinations.json").string());
    // The set-aside name replaces the .json ending with .bad.json.
    EXPECT_EQ(BadCombinationsFileName("/a/b/effect-combinations.json"), "/a/b/effect-combinations.bad.json");
}

TEST(EffectCombinations, SaveAndLoadRoundTrip)
{
    TConfigHomeGuard home;
    const std::string file = EffectCombinationsFileName();
    std::vector<TEffectCombination> all = BuiltinEffectCombinations();
    // Built-ins and personal entries are saved together, and only the two personal ones should
    // come back.
    all.insert(all.end(), kPersonal.begin(), kPersonal.end());
    SaveEffectCombinations(file, all);
    const std::string text = ReadWholeFile(file);
    // Checks the exact opening of the file: its first bytes, two-space indentation and version 1.
    ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF{\n  \"version\": 1,\n  \"combinations\": [\n"));
    EXPECT_EQ(text.find("Torcia"), std::string::npos); // built-ins are never written
    // Beside it, only the records of writes in progress (none left).
    EXPECT_EQ(test::FolderNames(std::filesystem::path(file).parent_path()),
              (std::vector<std::string>{"effect-combinations.json", "pending-writes"}));
    // A finished write leaves no record behind.
    EXPECT_TRUE(test::FolderNames(WriteRecordsFolder()).empty());

    // The warning starts non-empty, so the check below shows that a clean load clears it.
    std::string warning = "x";
    const std::vector<TEffectCombination> loaded = LoadEffectCombinations(file, warning);
    EXPECT_EQ(warning, "");
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].Name, kPersonal[0].Name);
    EXPECT_FALSE(loaded[0].Builtin);
    EXPECT_EQ(loaded[0].Items, kPersonal[0].Items);
    EXPECT_EQ(loaded[1].Items[0].Values, "{}"); // a text that is no object is written as {}

    // An independent reader sees the structure.
    const test::TPythonResult check = test::RunPython(R"py(
import json, sys
data = json.load(open(open(sys.argv[1]).read().strip(), encoding='utf-8-sig'))
assert data['version'] == 1
c = data['combinations']
print(len(c), c[0]['name'], c[0]['items'][0]['effect'], c[0]['items'][0]['values']['values']['radius'], c[1]['items'][0]['values'])
)py", file);
    // RunPython hands the script the file's path as its input text, so the script reads that path
    // first and then opens the real file with utf-8-sig.
    ASSERT_EQ(check.Status, 0) << check.Output;
    EXPECT_EQ(check.Output, "2 Mia \xC3\xA8 prima glow 7 {}\n");

    std::string none;
    // A missing file is not an error: the list is empty and no warning is given.
    EXPECT_TRUE(LoadEffectCombinations((home.Path() / "missing.json").string(), none).empty());
    EXPECT_EQ(none, "");
}

TEST(EffectCombinations, ReadingRulesOfTheFile)
{
    // An empty combinations array is valid and gives no entries.
    EXPECT_TRUE(CombinationsFromJson(R"({"combinations":[]})").empty());
    const auto kept = CombinationsFromJson(
        R"({"version":9,"extra":1,"combinations":[{"name":"   ","items":"ignored"},{"name":"none","items":[]},)"
        R"({"name":" a ","items":[{"effect":"glow","values":{"seed":2,"x":"\u00e8"}},{"effect":"pulse","values":5}]}]})");
    // An entry whose name is only blanks is dropped, and so is one with no items. The version and
    // unknown keys are ignored, so only " a " stays.
    ASSERT_EQ(kept.size(), 1u);
    // The name is kept exactly as written, with its surrounding spaces.
    EXPECT_EQ(kept[0].Name, " a ");
    EXPECT_EQ(kept[0].Items[0].Values, R"({"seed":2,"x":"\u00e8"})");
    // Settings that are not an object, here 5, become {}.
    EXPECT_EQ(kept[0].Items[1].Values, "{}");
    // Each of these throws instead: empty text, a top level that is not an object, missing or
    // non-array combinations, a missing or numeric name, missing items, an item without an effect,
    // or an item or entry that is not an object.
    for (const char* bad : {"", "[]", "{}", R"({"combinations":{}})", R"({"combinations":[{"items":[]}]})",
                            R"({"combinations":[{"name":3,"items":[]}]})", R"({"combinations":[{"name":"a"}]})",
                            R"({"combinations":[{"name":"a","items":[{"values":{}}]}]})",
                            R"({"combinations":[{"name":"a","items":[7]}]})", R"({"combinations":[5]})"}) {
        SCOPED_TRACE(bad);
        try {
            CombinationsFromJson(bad);
            ADD_FAILURE() << "accepted";
        } catch (const ESpriteError& e) {
            EXPECT_STREQ(e.what(), "Il file delle combinazioni non è leggibile.");
        }
    }
}

TEST(EffectCombinations, ADamagedFileIsSetAsideBesideEveryEarlierCopy)
{
    TConfigHomeGuard home;
    const std::string file = EffectCombinationsFileName();
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const std::string bad = BadCombinationsFileName(file);
    EXPECT_EQ(BadCombinationsFileName(file, 3), (home.Path() / "Quillmere" / "effect-combinations.bad-3.json").string());
    // An older set-aside copy already holds the plain .bad.json name.
    WriteWholeFile(bad, "older damaged file");
    // A file that parses but breaks the rules and a file that is not JSON are both set aside.
    for (const char* damaged : {R"({"combinations":[{"items":[]}]})", "{ not json"}) {
        WriteWholeFile(file, damaged);
        std::string warning;
        EXPECT_TRUE(LoadEffectCombinations(file, warning).empty());
        EXPECT_EQ(warning, "Il file delle combinazioni personali era rovinato: è stato messo da parte.");
        // The damaged file is moved away rather than left to fail again on the next load.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    EXPECT_EQ(ReadWholeFile(bad), "older damaged file");
    // With .bad.json taken, the copies go to -2 and then -3, each to the next free number, and the
    // older copy keeps its content.
    EXPECT_EQ(ReadWholeFile(BadCombinationsFileName(file, 2)), R"({"combinations":[{"items":[]}]})");
    EXPECT_EQ(ReadWholeFile(BadCombinationsFileName(file, 3)), "{ not json");
}

TEST(EffectCombinations, AFileThatCannotBeReadStaysWhereItIs)
{
    TConfigHomeGuard home;
    const std::string file = EffectCombinationsFileName();
    // A folder where the file should be.
    std::filesystem::create_directories(file);
    std::string warning;
    EXPECT_TRUE(LoadEffectCombinations(file, warning).empty());
    EXPECT_EQ(warning, "Il file delle combinazioni personali non si può leggere (è una cartella): è rimasto dov'era.");
    EXPECT_TRUE(std::filesystem::is_directory(file));
    // A file that cannot be read counts as unreadable, not damaged, so no copy is set aside.
    EXPECT_FALSE(std::filesystem::exists(BadCombinationsFileName(file)));
    std::filesystem::remove(file);
    // A file its owner may not read (the superuser reads every file, so only others can check).
    if (::geteuid() != 0) {
        SaveEffectCombinations(file, {kPersonal[0]});
        // With no permissions at all, the owner's read fails.
        std::filesystem::permissions(file, std::filesystem::perms::none);
        EXPECT_TRUE(LoadEffectCombinations(file, warning).empty());
        EXPECT_EQ(warning, "Il file delle combinazioni personali non si può leggere (permesso negato): è rimasto dov'era.");
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // Once the permissions are back, the same file loads its one combination.
        EXPECT_EQ(LoadEffectCombinations(file, warning).size(), 1u);
    }
}

TEST(EffectCombinations, AFailedSaveLeavesTheOldFileWhole)
{
    TConfigHomeGuard home;
    const std::string file = EffectCombinationsFileName();
    SaveEffectCombinations(file, {kPersonal[0]});
    const std::string before = ReadWholeFile(file);
    // A file of the user's named like an old writer's temporary file is never touched.
    WriteWholeFile(file + ".tmp", "mine");
    // The disk fills up part-way through the new file.
    const test::TLimitedWrite run = test::RunWithFileSizeLimit(before.size(), [&] {
        try {
            // The limit is the old file's size, and the new content holds two combinations instead
            // of one, so this write goes past it.
            SaveEffectCombinations(file, kPersonal);
        } catch (const ESpriteError& error) {
            // The error is rethrown as std::runtime_error with its type as a prefix, which the
            // message checked below expects.
            throw std::runtime_error(std::string("ESpriteError: ") + error.what());
        }
    });
    ASSERT_TRUE(run.Limited) << "the write ran without its size limit";
    EXPECT_TRUE(run.Raised);
    EXPECT_EQ(run.Message, "ESpriteError: Impossibile salvare \"" + file + "\": il file supera la dimensione consentita");
    // The failed save leaves the old file's content unchanged.
    EXPECT_EQ(ReadWholeFile(file), before);
    EXPECT_EQ(ReadWholeFile(file + ".tmp"), "mine");
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    // No partial file is left beside the old one. The user's .tmp file and the records folder
    // remain.
    EXPECT_EQ(test::FolderNames(folder),
              (std::vector<std::string>{"effect-combinations.json", "effect-combinations.json.tmp", "pending-writes"}));
    std::string warning;
    EXPECT_EQ(LoadEffectCombinations(file, warning).size(), 1u);
    EXPECT_EQ(warning, "");
}

// A probe whose rendering always throws, used to check that a failing item rolls the run back.
class TThrowingEffect : public TProbeEffect {
public:
    TThrowingEffect() : TProbeEffect("test:throw") {}
    void Render(const TEffectInput&, int32_t, TEffectOutput&) const override { throw std::runtime_error("boom"); }
};

class EffectCombinationRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One still and one animated probe under test ids. TearDown removes them again.
        RegisterEffect(std::make_unique<TProbeEffect>("test:c-still"));
        RegisterEffect(std::make_unique<TProbeEffect>("test:c-anim", true));
        RegisterEffect(std::make_unique<TThrowingEffect>());
    }
    void TearDown() override
    {
        // Unregistering restores the registry for the tests that follow.
        for (const char* id : {"test:c-still", "test:c-anim", "test:throw"}) UnregisterEffect(FindEffect(id));
    }
};

TEST_F(EffectCombinationRuns, ItemsStackAndFollowTheMovedPixels)
{
    auto doc = MakeShapeDocument(16, 12);
    doc->AddLayer("a", -1);
    doc->AddLayer("b", -1);
    // One pixel on the cel of layer 2, frame 0, so the source layer has content.
    doc->Cel(2, 0).SetPixel(2, 2, 1);
    const TEffectCombination combination{
        "Colpito", false,
        {{"test:c-anim", R"({"values":{"take":1},"frames":4})"}, {"test:c-still", "{}"}, {"test:c-anim", "{}"}}};
    THistory history(1 << 26);
    const std::string before = Fingerprint(*doc);
    EXPECT_EQ(RunEffectCombination(*doc, history, combination, 2, 0), 5);
    // The whole run is one undo step named after the combination.
    EXPECT_EQ(history.UndoDescription(), "Combinazione: Colpito");
    // The first item's 4 frames grow the document, and a tag with the combination's name is added.
    EXPECT_EQ(doc->FrameCount(), 4);
    ASSERT_EQ(doc->TagCount(), 1);
    EXPECT_EQ(doc->GetTag(0).Name(), "Colpito");
    // Three layers before the run plus one effect layer per item gives 6.
    EXPECT_EQ(doc->LayerCount(), 6);
    // The first item took the pixels, so the others start from its layer.
    EXPECT_EQ(doc->GetLayer(3).Effect().SourceLayerId, doc->GetLayer(2).Id());
    EXPECT_EQ(doc->GetLayer(4).Effect().SourceLayerId, doc->GetLayer(3).Id());
    EXPECT_EQ(doc->GetLayer(5).Effect().SourceLayerId, doc->GetLayer(3).Id());
    // The still effect, run over an animated document, is set per frame over the selected frames
    // up to 3, with one frame id for each frame.
    const TEffectSettings still = LayerEffectSettings(*doc, 4);
    EXPECT_TRUE(still.PerFrame);
    EXPECT_EQ(still.FrameScope, TEffectFrameScope::Selected);
    EXPECT_EQ(still.SelectedTo, 3);
    EXPECT_EQ(doc->GetLayer(4).Effect().FrameIds.size(), 4u);
    const TEffectSettings last = LayerEffectSettings(*doc, 5);
    // The later animated item uses the 4 existing frames.
    EXPECT_EQ(last.Frames, 4);
    EXPECT_TRUE(last.PerFrame);
    EXPECT_EQ(last.FrameMode, TEffectFrameMode::ExistingFrames);
    history.Undo();
    // Undo restores the document exactly.
    EXPECT_EQ(Fingerprint(*doc), before);

    // The combination made back from the document has one item per effect layer.
    history.Redo();
    // Redo comes first, because the combination is read back from the effect layers.
    const TEffectCombination made = CombinationFromDocument(*doc, "Nuova");
    EXPECT_FALSE(made.Builtin);
    ASSERT_EQ(made.Items.size(), 3u);
    EXPECT_EQ(made.Items[1].EffectId, "test:c-still");
    // The stored settings of this item carry no points key.
    EXPECT_EQ(made.Items[1].Values.find(R"("points":)"), std::string::npos);
    // A document with no effect layers gives an empty combination.
    EXPECT_TRUE(CombinationFromDocument(*MakeShapeDocument(), "x").Items.empty());
}

TEST_F(EffectCombinationRuns, RefusalsUndoTheWholeStep)
{
    auto doc = MakeShapeDocument(16, 12);
    THistory history(1 << 26);
    const std::string before = Fingerprint(*doc);
    const TEffectCombination missing{"M", false, {{"test:c-still", "{}"}, {"script:gone", "{}"}}};
    // The missing effect is caught before any item runs.
    EXPECT_FALSE(CombinationAvailable(missing));
    try {
        RunEffectCombination(*doc, history, missing, 0, 0);
        ADD_FAILURE() << "ran";
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "La combinazione usa effetti che non ci sono.");
    }
    const TEffectCombination failing{"F", false, {{"test:c-anim", "{}"}, {"test:throw", "{}"}}};
    // Here the first item runs before the second throws, and the exception comes through as
    // std::runtime_error.
    EXPECT_THROW(RunEffectCombination(*doc, history, failing, 0, 0), std::runtime_error);
    EXPECT_EQ(Fingerprint(*doc), before);
    // Both refusals leave no undo step, and the fingerprint matches, so the first item's partial
    // work was taken back.
    EXPECT_FALSE(history.CanUndo());

    auto sheet = MakeShapeDocument(16, 12);
    // On a document laid out as a sheet, the same failing combination raises ESpriteError instead.
    sheet->SetSheet(TSheetLayout::Create(8, 12, 2, 1, 0, 0));
    EXPECT_THROW(ApplyCombinationToDocument(*sheet, failing, 0, 0), ESpriteError);
}

} // namespace
} // namespace qm
