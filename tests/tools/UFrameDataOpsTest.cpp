/*
 * Tests TFrameDataOps, which turns changes to a document's frame data types, per-frame data and
 * export targets into undo steps in a THistory. Each operation checks its arguments first and
 * throws ESpriteError with a translated message before anything changes. An edit equal to the
 * current state records no step. Commands capture the frame data before and after the change, and
 * undo leaves frames added later alone. The last test replays sequences of typed targets, Save As,
 * undo and redo to pin down which folder relative target paths end up in.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TilesetTestDocs.h"
#include "model/ULocalization.h"
#include "tools/UFrameDataOps.h"

using namespace qm;
using namespace qm::test;

namespace {

// A five-frame animation with a box type "hit", a point type "anchor" and an event "step".
class FrameDataOps : public ::testing::Test {
protected:
    FrameDataOps()
    {
        // The document starts with one frame, so adding four makes five, indexed 0 to 4.
        for (int32_t i = 1; i < 5; ++i) Document.AddFrame(-1, 100);
        TFrameDataTypes types;
        types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 0));
        types.Add(TFrameDataType::Create("anchor", TFrameDataKind::Point, 1));
        types.Add(TFrameDataType::Create("step", TFrameDataKind::Event, 2));
        Document.SetFrameDataTypes(types);
        // Frame f gets a box from (f, 0) to (f + 2, 2) and a point at (f, f), and frames 0, 2 and
        // 4 also get the event. Later tests rely on these positions to tell frames apart.
        for (int32_t f = 0; f < 5; ++f) {
            TFrameData data;
            data.AddBox("hit", {f, 0, f + 2, 2});
            data.SetPoint("anchor", {f, f});
            if (f % 2 == 0) data.SetEvent("step", true);
            Document.SetFrameData(f, data);
        }
    }

    const TFrameData& Data(int32_t AFrame) const { return Document.GetFrame(AFrame).Data(); }

    // Returns the message of an ESpriteError, or "(none)" if the action returns normally; any
    // other exception escapes and fails the test.
    static std::string ErrorOf(const std::function<void()>& AAction)
    {
        try {
            AAction();
        } catch (const ESpriteError& e) {
            return e.what();
        }
        return "(none)";
    }

    THistory History{int64_t{1} << 30};
    TSpriteDocument Document{TDocumentKind::Animation, 16, 16};
    // Declared after Document and History, so both exist when Ops is built from them.
    TFrameDataOps Ops{Document, History};
};

} // namespace

TEST_F(FrameDataOps, TypeNamesAreCheckedBeforeAnythingChanges)
{
    // A name equal to an existing type's, or one made only of blanks, is refused for a new type.
    // The same goes for renaming a type to another type's name.
    EXPECT_EQ(ErrorOf([&] { Ops.AddType(TFrameDataType::Create("hit", TFrameDataKind::Box, 3)); }),
              TranslateFmt("Esiste già un tipo di nome «%s»", std::string("hit")));
    EXPECT_EQ(ErrorOf([&] { Ops.AddType(TFrameDataType::Create(" \t ", TFrameDataKind::Box, 3)); }),
              Translate("Il nome del tipo non può essere vuoto"));
    EXPECT_EQ(ErrorOf([&] { Ops.EditType(0, TFrameDataType::Create("anchor", TFrameDataKind::Box, 0)); }),
              TranslateFmt("Esiste già un tipo di nome «%s»", std::string("anchor")));
    EXPECT_FALSE(History.CanUndo());
    // The case counts: "Hit" is another name. Padding is kept as given.
    EXPECT_EQ(Ops.AddType(TFrameDataType::Create("Hit", TFrameDataKind::Box, 3)), 3);
    EXPECT_EQ(Ops.AddType(TFrameDataType::Create(" hurt ", TFrameDataKind::Box, 4)), 4);
    EXPECT_EQ(Document.FrameDataTypes().GetItem(4).Name, " hurt ");
    EXPECT_EQ(UndoSteps(History), 2);
}

TEST_F(FrameDataOps, EditTypeRenamesRecoloursOrDropsElements)
{
    // Same name, kind and colour: nothing.
    Ops.EditType(0, TFrameDataType::Create("hit", TFrameDataKind::Box, 0));
    EXPECT_FALSE(History.CanUndo());
    // Colour only: the elements stay.
    Ops.EditType(0, TFrameDataType::Create("hit", TFrameDataKind::Box, 5));
    EXPECT_EQ(Document.FrameDataTypes().GetItem(0).Color, 5);
    EXPECT_EQ(Data(3).Boxes().size(), 1u);
    // A new name follows into every frame.
    Ops.EditType(0, TFrameDataType::Create("hurt", TFrameDataKind::Box, 5));
    for (int32_t f = 0; f < 5; ++f) EXPECT_EQ(Data(f).Boxes()[0].TypeName, "hurt");
    // Another kind removes the elements everywhere; undo brings them back.
    Ops.EditType(0, TFrameDataType::Create("hurt", TFrameDataKind::Point, 5));
    for (int32_t f = 0; f < 5; ++f) EXPECT_TRUE(Data(f).Boxes().empty());
    History.Undo();
    for (int32_t f = 0; f < 5; ++f) EXPECT_EQ(Data(f).Boxes()[0].Rect, (TRect{f, 0, f + 2, 2}));
    EXPECT_EQ(UndoSteps(History), 2);
    // Out of range: nothing.
    Ops.EditType(9, TFrameDataType::Create("x", TFrameDataKind::Box, 0));
    EXPECT_EQ(UndoSteps(History), 2);
}

TEST_F(FrameDataOps, DeleteTypeRemovesItsElements)
{
    Ops.DeleteType(-1);
    EXPECT_FALSE(History.CanUndo());
    // Deleting the event type leaves 2 of the 3 types and clears that event from every frame, as
    // one undo step.
    Ops.DeleteType(2);
    EXPECT_EQ(Document.FrameDataTypes().Count(), 2);
    for (int32_t f = 0; f < 5; ++f) EXPECT_FALSE(Data(f).HasEvent("step"));
    EXPECT_EQ(History.UndoDescription(), Translate("Elimina il tipo di dato"));
    History.Undo();
    EXPECT_TRUE(Data(4).HasEvent("step"));
}

TEST_F(FrameDataOps, FrameCopiesAndTheirRangeChecks)
{
    // Frame 0 and frame 5, past the last one, both get the first-frame message.
    EXPECT_EQ(ErrorOf([&] { Ops.CopyFromPrevious(0); }), Translate("Il primo frame non ha un frame precedente"));
    EXPECT_EQ(ErrorOf([&] { Ops.CopyFromPrevious(5); }), Translate("Il primo frame non ha un frame precedente"));
    // A start after the end (3 before 2) and a source frame past the last one are both refused as
    // an invalid range.
    EXPECT_EQ(ErrorOf([&] { Ops.CopyToFrames(0, 3, 2); }), Translate("Intervallo di frame non valido"));
    EXPECT_EQ(ErrorOf([&] { Ops.CopyToFrames(5, 0, 1); }), Translate("Intervallo di frame non valido"));
    EXPECT_EQ(ErrorOf([&] { Ops.SetFrameData(5, TFrameData(), "x"); }),
              TranslateFmt("Indice di frame non valido: %d", 5));

    // The source is cloned because the copy overwrites frame 2 too.
    auto source = Data(2).Clone();
    // Copying frame 2 over frames 0 to 4 makes every frame equal to the source.
    Ops.CopyToFrames(2, 0, 4);
    for (int32_t f = 0; f < 5; ++f) EXPECT_TRUE(Data(f).SameAs(source.get())) << f;
    History.Undo();
    // After undoing the copy, two steps are recorded: copying frame 0 onto frame 1, then clearing
    // frame 3.
    Ops.CopyFromPrevious(1);
    EXPECT_TRUE(Data(1).SameAs(&Data(0)));
    TFrameData empty;
    Ops.SetFrameData(3, empty, "Svuota");
    EXPECT_TRUE(Data(3).IsEmpty());
    EXPECT_EQ(History.UndoDescription(), "Svuota");
    EXPECT_EQ(UndoSteps(History), 2);
    // Copying onto equal data changes nothing.
    Ops.CopyFromPrevious(1);
    EXPECT_EQ(UndoSteps(History), 2);
}

// A static sheet of two cells has one frame.
TEST_F(FrameDataOps, SheetsRefuseEveryFrameDataOperation)
{
    TSpriteDocument sheet(TDocumentKind::Static, 32, 16);
    sheet.SetSheet(TSheetLayout::Create(16, 16, 2, 1, 0, 0));
    TFrameDataOps ops(sheet, History);
    const std::string refusal = Translate("I fogli e i tileset non hanno dati di gioco dei frame");
    EXPECT_EQ(ErrorOf([&] { ops.AddType(TFrameDataType::Create(" ", TFrameDataKind::Box, 0)); }), refusal);
    EXPECT_EQ(ErrorOf([&] { ops.DeleteType(0); }), refusal);
    EXPECT_EQ(ErrorOf([&] { ops.SetFrameData(0, TFrameData(), "x"); }), refusal);
    // Every frame data operation on the sheet gets the same refusal.
    EXPECT_EQ(ErrorOf([&] { ops.CopyToFrames(0, 0, 0); }), refusal);
    // The index message comes first.
    EXPECT_EQ(ErrorOf([&] { ops.SetFrameData(1, TFrameData(), "x"); }),
              TranslateFmt("Indice di frame non valido: %d", 1));
    EXPECT_EQ(ErrorOf([&] { ops.CopyFromPrevious(0); }), Translate("Il primo frame non ha un frame precedente"));
    // Export targets belong to every document.
    TExportTargets targets;
    targets.Add(TExportTarget::Default(TExportKind::Png));
    ops.SetExportTargets(targets, "t");
    EXPECT_EQ(sheet.ExportTargets().Count(), 1);
}

TEST_F(FrameDataOps, BuildCommandCapturesBeforeAndAfter)
{
    // A mutator that changes nothing yields no command.
    EXPECT_EQ(Ops.BuildCommand("x", [](TFrameDataState&) {}), nullptr);
    auto command = Ops.BuildCommand("x", [](TFrameDataState& AState) { AState.Data()[1]->Clear(); });
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(Data(1).IsEmpty());  // building changes nothing
    const auto state = Document.CaptureFrameData();
    // The size is expected as twice the size of a full capture, with fixed constants applied.
    EXPECT_EQ(command->MemorySize(), 2 * state->MemorySize() - 2 * 48 + 64);
    command->Execute();
    EXPECT_TRUE(Data(1).IsEmpty());
    command->Undo();
    EXPECT_FALSE(Data(1).IsEmpty());
    // An exception thrown by the mutator reaches the caller.
    EXPECT_THROW(Ops.BuildCommand("x", [](TFrameDataState&) { throw ESpriteError("no"); }), ESpriteError);
}

TEST_F(FrameDataOps, UndoLeavesFramesAddedLaterAlone)
{
    // The undo step covers only frames 1 to 4 as they were before the copy. Frame 5, added after
    // it, keeps its event, and frame 3 gets its own point back.
    Ops.CopyToFrames(0, 1, 4);
    Document.AddFrame(-1, 100);
    TFrameData late;
    late.SetEvent("step", true);
    Document.SetFrameData(5, late);
    History.Undo();
    EXPECT_TRUE(Data(5).HasEvent("step"));
    EXPECT_EQ(Data(3).Points()[0].Pos, (TPoint{3, 3}));
}

TEST_F(FrameDataOps, ExportTargetsChangeAsOneStep)
{
    TExportTargets targets;
    // The document's target list starts empty, so setting an empty list records no step.
    Ops.SetExportTargets(targets, "t");  // equal to the document's (empty) list
    EXPECT_FALSE(History.CanUndo());
    targets.Add(TExportTarget::Default(TExportKind::Gif));
    targets.Add(TExportTarget::Default(TExportKind::Sheet));
    Ops.SetExportTargets(targets, "Bersagli");
    // The document keeps its own copy of the targets.
    targets.Clear();  // the caller's list stays the caller's
    EXPECT_EQ(Document.ExportTargets().Count(), 2);
    TExportTargetsCommand probe(Document, TExportTargets::Create(), "p");
    EXPECT_EQ(probe.MemorySize(), 256 * 2 + 64);
    History.Undo();
    EXPECT_EQ(Document.ExportTargets().Count(), 0);
    History.Redo();
    EXPECT_EQ(Document.ExportTargets().GetItem(1).Kind, TExportKind::Sheet);
}

// Undo and redo of the targets' step give back the targets exactly as they were on each side of
// it, in any order of Save As into other folders: a path typed relative before the first save is
// the folder's of that save for good, a path typed once the document had a file is full when
// typed. Each row: its actions ("T path" types a target as the targets dialog makes it, "S folder"
// is a Save As there, "U" an undo, "R" a redo) and the paths after the last one.
TEST_F(FrameDataOps, UndoAndRedoKeepTheTargetsOfEachSideWhateverFolderTheDocumentMovesTo)
{
    struct TRow {
        std::vector<std::string> Actions;
        std::vector<std::string> Paths;
    };
    // Row 1: the path is typed before any save, so it is stored relative. Undo removes it, and
    // redo brings it back resolved against /p/game, the folder of the first save, not the current
    // /p/game2.
    const std::vector<TRow> rows = {
        {{"T godot/level.png", "S /p/game", "S /p/game2", "U", "R"}, {"/p/game/godot/level.png"}},
        {{"T godot/level.png", "S /p/game", "S /p/game2", "U"}, {}},
        {{"T godot/level.png", "S /p/game", "S /p/game2", "U", "R", "U", "R"}, {"/p/game/godot/level.png"}},
        {{"T a.png", "T b.png", "S /p/game", "S /p/game2", "U"}, {"/p/game/a.png"}},
        {{"T a.png", "T b.png", "S /p/game", "S /p/game2", "U", "U", "R", "R"}, {"/p/game/a.png", "/p/game/b.png"}},
        {{"T a.png", "S /p/game", "U", "S /p/game2", "R"}, {"/p/game/a.png"}},
        {{"T a.png", "U", "S /p/game", "S /p/game2", "R"}, {"/p/game/a.png"}},
        {{"S /p/game", "T x.png", "S /p/game2", "U", "R"}, {"/p/game/x.png"}},
        {{"T a.png", "S /p/game", "S /p/game2", "T c.png", "U", "U", "R", "R"}, {"/p/game/a.png", "/p/game2/c.png"}},
        {{"T a.png", "S /p/game", "S /p/game2", "T c.png", "S /p/game3", "U", "R"}, {"/p/game/a.png", "/p/game2/c.png"}},
        {{"T /abs/a.png", "S /p/game", "S /p/game2", "U", "R"}, {"/abs/a.png"}},
    };
    for (const TRow& row : rows) {
        THistory history{int64_t{1} << 30};
        TSpriteDocument document(TDocumentKind::Static, 4, 4);
        TFrameDataOps ops(document, history);
        std::string trace;
        for (const std::string& action : row.Actions) {
            trace += "[" + action + "]";
            // The argument follows the two-character prefix ("T " or "S "); a bare "U" or "R" gets
            // none.
            const std::string argument = action.size() > 2 ? action.substr(2) : std::string();
            if (action[0] == 'T') {
                // As the dialog reads a typed path: full in the project's folder once there is one.
                const std::string folder = document.FileName().empty()
                                               ? std::string()
                                               : std::filesystem::path(document.FileName()).parent_path().string();
                TExportTarget target = TExportTarget::Default(TExportKind::Png);
                // A path starting with '/', or one typed before the document has a file, is kept
                // as typed.
                target.Path = folder.empty() || argument.starts_with('/') ? argument : folder + "/" + argument;
                // Each T appends to the document's current list, so every T adds one target and
                // records one step.
                auto targets = document.ExportTargets().Clone();
                targets->Add(target);
                ops.SetExportTargets(*targets, "t");
            } else if (action[0] == 'S') {
                // Save As only sets the file name and records no undo step.
                document.SetFileName(argument + "/p.quillmere");
            } else if (action[0] == 'U') {
                history.Undo();
            } else {
                history.Redo();
            }
        }
        std::vector<std::string> paths;
        for (int32_t i = 0; i < document.ExportTargets().Count(); ++i) paths.push_back(document.ExportTargets().GetItem(i).Path);
        // The trace of actions is printed with a failing row's paths to show which sequence
        // failed.
        EXPECT_EQ(paths, row.Paths) << trace;
    }
}
