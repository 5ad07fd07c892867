/*
 * Exercises TPaletteOps, which edits the document palette through a history so that each change
 * becomes one undoable step with a description. The fixture builds the document first and only
 * then binds Ops to it and to Counter.History, whose Changes counter shows how many steps were
 * recorded. Tests check that edits which change nothing record no step, and that refusals leave
 * pixels, colours and history untouched. They also check that moving, removing or replacing
 * colours renumbers the pixels so the shown colours stay the same. Later tests run TPaletteCommand
 * directly and follow variant renames into the export targets.
 */
#include <gtest/gtest.h>

#include "model/UExportTargets.h"
#include "model/ULocalization.h"
#include "operations/PaletteTestUtils.h"
#include "operations/UPaletteCommand.h"
#include "operations/UPaletteOps.h"

using namespace qm;
using namespace qm::test;

namespace {

// A 4 x 4 animation of two frames and two layers over a palette of 12 greys; the pixels of
// the bottom layer use every index 0..12, the top layer holds a few more.
class PaletteOpsTest : public ::testing::Test {
protected:
    // Ops is created last, once the document it is bound to has its layer, frame and palette.
    void SetUp() override
    {
        Document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4, 4);
        Document->AddLayer("top", -1);
        Document->AddFrame(-1, 100);
        FillPalette(Document->Palette(), 12);
        for (int32_t f = 0; f < 2; ++f)
            for (int32_t i = 0; i < 16; ++i) Document->Cel(0, f).SetPixel(i % 4, i / 4, static_cast<uint8_t>((i + f) % 13));
        // The top layer stays blank except for this one pixel in the second frame.
        Document->Cel(1, 1).SetPixel(2, 2, 5);
        Ops = std::make_unique<TPaletteOps>(*Document, Counter.History);
    }

    // The colour shown at every pixel of every cel: what must survive a renumbering.
    std::vector<TAlphaColor> ShownColors() const
    {
        std::vector<TAlphaColor> result;
        for (const auto& cel : CelBytesOf(*Document))
            for (uint8_t index : cel) result.push_back(Document->Palette().GetColor(index));
        return result;
    }

    // Declared before Ops so that it is destroyed after it, since Ops was built on it.
    std::unique_ptr<TSpriteDocument> Document;
    // Also declared before Ops, which was handed its History.
    TCountingHistory Counter;
    std::unique_ptr<TPaletteOps> Ops;
};

} // namespace

TEST_F(PaletteOpsTest, EditsThatChangeNothingRecordNoStep)
{
    // Reading the colour after setting the bits gives its stored form, which the edits below
    // compare against.
    Document->Palette().SetChannelBits(3);
    const TAlphaColor stored = Document->Palette().GetColor(4);
    // Added on the palette directly, not through Ops, so they record no step; they give the
    // renames below something to target.
    Document->Palette().AddVariant("Notte", -1);
    Document->Palette().AddGroup("g", {1, 2});
    const int32_t before = Counter.Changes;

    Ops->SetColor(4, stored ^ 0x00010101u, "c4");  // differs only below 3 bits per channel
    Ops->RenameColor(4, "c4");
    Ops->MoveColor(5, 5);
    Ops->RenameGroup(0, "g");
    // The spaces and tab around the name are trimmed before comparing, so this is the same name.
    Ops->RenameVariant(0, "  Notte\t");
    Ops->SetVariantColor(0, 4, stored ^ 0x00010101u);
    // The current name, a limit of 255, 3 bits and no lock all match the palette as it stands.
    Ops->SetProperties(Document->Palette().Name(), 255, 3, false);
    Ops->SetLocked(false);
    // Unlinking a palette that has no link changes nothing either.
    Ops->UnlinkPalette();
    EXPECT_EQ(Counter.Changes, before);
    EXPECT_FALSE(Counter.History.CanUndo());

    // A name differing only in letter case is a change: names compare exactly.
    Ops->RenameVariant(0, "notte");
    EXPECT_EQ(Document->Palette().GetVariantName(0), "notte");
    EXPECT_EQ(Counter.History.UndoDescription(), "Rinomina la variante");
}

TEST_F(PaletteOpsTest, MoveColorRenumbersPixelsAndUndoRedoRestoreThem)
{
    // ColorsOf starts at index 1, so colors[1] is the colour that was at index 2.
    const auto colors = ColorsOf(Document->Palette());
    const auto cels = CelBytesOf(*Document);
    const auto shown = ShownColors();

    // The moved colour lands at 5 and the pixels follow it, so every pixel still shows the same
    // colour while the stored bytes change.
    Ops->MoveColor(2, 5);
    EXPECT_EQ(Document->Palette().GetColor(5), colors[1]);
    EXPECT_EQ(ShownColors(), shown);
    EXPECT_NE(CelBytesOf(*Document), cels);
    const auto movedCels = CelBytesOf(*Document);
    const auto movedColors = ColorsOf(Document->Palette());

    // Undo restores the palette and the pixel bytes together, and redo returns exactly the moved
    // state.
    Counter.History.Undo();
    EXPECT_EQ(ColorsOf(Document->Palette()), colors);
    EXPECT_EQ(CelBytesOf(*Document), cels);
    Counter.History.Redo();
    EXPECT_EQ(ColorsOf(Document->Palette()), movedColors);
    EXPECT_EQ(CelBytesOf(*Document), movedCels);
}

TEST_F(PaletteOpsTest, RemoveColorWithTransparentReplacementLowersHigherIndices)
{
    const auto cels = CelBytesOf(*Document);
    Ops->RemoveColor(3, 0);
    const auto after = CelBytesOf(*Document);
    for (size_t c = 0; c < cels.size(); ++c)
        for (size_t p = 0; p < cels[c].size(); ++p) {
            const uint8_t old = cels[c][p];
            // Pixels of the removed index take the replacement 0, higher indices drop by one to
            // close the gap, and lower ones stay: 7 becomes 6, while 2 stays 2.
            const uint8_t expected = old == 3 ? 0 : old > 3 ? old - 1 : old;
            ASSERT_EQ(after[c][p], expected) << "cel " << c << " pixel " << p;
        }
    EXPECT_EQ(Document->Palette().Count(), 11);
    Counter.History.Undo();
    EXPECT_EQ(CelBytesOf(*Document), cels);
    EXPECT_EQ(Document->Palette().Count(), 12);
}

TEST_F(PaletteOpsTest, RefusalsLeavePaletteCelsAndHistoryUntouched)
{
    const auto cels = CelBytesOf(*Document);
    const auto colors = ColorsOf(Document->Palette());
    // Twelve colours against a limit of 12, so adding and duplicating are both refused as full.
    Document->Palette().SetMaxColors(12);
    ExpectRefused<EPaletteFull>([&] { Ops->AddColor(Rgb(0x123456), "x"); }, "La palette ha già 12 colori su 12");
    ExpectRefused<EPaletteFull>([&] { Ops->DuplicateColor(2); }, "La palette ha già 12 colori su 12");
    // Put back to 255 so that each later refusal has a single cause.
    Document->Palette().SetMaxColors(255);

    // A non-empty link path makes the palette linked; removing, moving and duplicating are then
    // refused.
    Document->Palette().SetLinkPath("/tmp/x.gpl");
    ExpectRefused<EPaletteLinked>([&] { Ops->RemoveColor(2, 1); },
                                  "La palette è collegata a un file: scollegala per riordinarla");
    ExpectRefused<EPaletteLinked>([&] { Ops->MoveColor(2, 4); },
                                  "La palette è collegata a un file: scollegala per riordinarla");
    ExpectRefused<EPaletteLinked>([&] { Ops->DuplicateColor(2); },
                                  "La palette è collegata a un file: scollegala per riordinarla");
    Document->Palette().SetLinkPath("");

    // A locked palette refuses each of these edits to the colours themselves.
    Document->Palette().SetLocked(true);
    for (auto edit : std::vector<std::function<void()>>{
             [&] { Ops->AddColor(Rgb(1), ""); }, [&] { Ops->DuplicateColor(1); },
             [&] { Ops->SetColor(1, Rgb(7), "c1"); }, [&] { Ops->RenameColor(1, "z"); },
             [&] { Ops->RemoveColor(1, 0); }, [&] { Ops->MoveColor(1, 2); }})
        ExpectRefused<EPaletteLocked>(edit, "La palette è bloccata");
    Document->Palette().SetLocked(false);

    ExpectRefused<ESpriteError>([&] { Ops->RemoveColor(3, 3); }, "La voce sostitutiva coincide con quella rimossa");
    // The palette holds indices 1 to 12, so 13 is out of range.
    ExpectRefused<ESpriteError>([&] { Ops->SetColor(13, Rgb(1), ""); }, "Indice di palette non valido: 13");
    // No group or variant exists yet, so index 0 is invalid for both, and a name that is blank
    // after trimming is refused.
    ExpectRefused<ESpriteError>([&] { Ops->DeleteGroup(0); }, "Gruppo di colori non valido: 0");
    ExpectRefused<ESpriteError>([&] { Ops->RenameVariant(0, "x"); }, "Variante non valida: 0");
    ExpectRefused<ESpriteError>([&] { Ops->AddVariant("  ", -1); }, "La variante deve avere un nome");

    // After every refusal above, pixels, colours and history are as they began.
    EXPECT_EQ(CelBytesOf(*Document), cels);
    EXPECT_EQ(ColorsOf(Document->Palette()), colors);
    EXPECT_FALSE(Counter.History.CanUndo());
}

TEST_F(PaletteOpsTest, LockedPaletteAllowsGroupsVariantsAndProperties)
{
    Document->Palette().SetLocked(true);
    // Groups and variants are numbered from 0 in the order they are created.
    EXPECT_EQ(Ops->AddGroup("Grigi", {1, 2, 3}), 0);
    Ops->RenameGroup(0, "Scuri");
    Ops->SortGroup(0);
    EXPECT_EQ(Ops->AddVariant("Giorno", -1), 0);
    Ops->RenameVariant(0, "Sera");
    Ops->DeleteVariant(0);
    Ops->DeleteGroup(0);
    EXPECT_EQ(Document->Palette().GroupCount(), 0);
    // The step described last is the group deletion.
    EXPECT_EQ(Counter.History.UndoDescription(), "Elimina gruppo");

    // The properties unlock first, then lock again as asked.
    Ops->SetProperties("Nuova", 40, 8, true);
    EXPECT_EQ(Document->Palette().Name(), "Nuova");
    EXPECT_EQ(Document->Palette().MaxColors(), 40);
    EXPECT_TRUE(Document->Palette().Locked());

    const int32_t steps = Counter.Changes;
    // A limit of 5 is refused; the call records no step and leaves the name, the bits and the lock
    // as they were.
    ExpectRefused<ESpriteError>([&] { Ops->SetProperties("Altra", 5, 4, true); }, "Limite di colori non valido: 5");
    EXPECT_EQ(Document->Palette().Name(), "Nuova");
    EXPECT_EQ(Document->Palette().ChannelBits(), 8);
    EXPECT_TRUE(Document->Palette().Locked());
    EXPECT_EQ(Counter.Changes, steps);
}

TEST_F(PaletteOpsTest, ApplyPaletteKeepIndicesMapsOnlyTheOverflow)
{
    TPalette fresh;
    // Only indices 1 to 8 exist in the new palette, so pixels 9 to 12 must be mapped.
    FillPalette(fresh, 8);
    fresh.SetColor(8, GreyOf(10));  // the nearest of indices 9..12
    fresh.SetLocked(true);
    const auto cels = CelBytesOf(*Document);
    Ops->ApplyPalette(fresh, TPaletteApplyMode::KeepIndices, "Applica palette");
    EXPECT_EQ(Document->Palette().Count(), 8);
    EXPECT_TRUE(Document->Palette().Locked());  // the new palette's lock comes along
    const auto after = CelBytesOf(*Document);
    for (size_t c = 0; c < cels.size(); ++c)
        for (size_t p = 0; p < cels[c].size(); ++p) {
            const uint8_t old = cels[c][p];
            // Indices up to 8 stay as they are, and 9 to 12 all become 8, whose colour is grey 10.
            ASSERT_EQ(after[c][p], old <= 8 ? old : 8) << "cel " << c << " pixel " << p;
        }
    EXPECT_EQ(Counter.History.UndoDescription(), "Applica palette");
    // A single undo brings back the twelve colours, the old pixels and the unlocked state.
    Counter.History.Undo();
    EXPECT_EQ(CelBytesOf(*Document), cels);
    EXPECT_EQ(Document->Palette().Count(), 12);
    EXPECT_FALSE(Document->Palette().Locked());
}

TEST_F(PaletteOpsTest, ApplyPaletteNearestColorRenumbersEveryIndex)
{
    TPalette fresh;
    fresh.Add(GreyOf(12), "");
    fresh.Add(GreyOf(1), "");
    // Index 1 of the new palette is grey 12 and index 2 is grey 1, and each pixel goes to the
    // nearer of the two.
    Ops->ApplyPalette(fresh, TPaletteApplyMode::NearestColor, "x");
    const TPixelBuffer& cel = Document->Cel(0, 0);
    for (int32_t i = 0; i < 16; ++i) {
        const int32_t old = i % 13;
        // Old 0 stays 0; the split falls halfway between 1 and 12, so 1..6 map to index 2 and
        // 7..12 to index 1.
        const uint8_t expected = old == 0 ? 0 : old >= 7 ? 1 : 2;
        EXPECT_EQ(cel.GetPixel(i % 4, i / 4), expected) << i;
    }
}

TEST_F(PaletteOpsTest, LinkAndReloadKeepLinkAndLock)
{
    TPalette file;
    FillPalette(file, 3);
    file.SetPaletteName("Dal file");
    // This path belongs to the file's palette and is not copied: the document takes the path given
    // to LinkPalette.
    file.SetLinkPath("/elsewhere.gpl");
    // Locked before linking, so the assertions show the document's lock survives the link.
    Document->Palette().SetLocked(true);
    Ops->LinkPalette("/p/forest.gpl", &file);
    EXPECT_EQ(Document->Palette().Count(), 3);
    EXPECT_EQ(Document->Palette().Name(), "Dal file");
    EXPECT_EQ(Document->Palette().LinkPath(), "/p/forest.gpl");
    EXPECT_TRUE(Document->Palette().Locked());
    EXPECT_EQ(Counter.History.UndoDescription(), "Collega la palette");

    const int32_t steps = Counter.Changes;
    // Reloading identical contents records no step.
    Ops->ReloadLinked(file, "Ricarica");
    EXPECT_EQ(Counter.Changes, steps);
    file.SetColor(2, Rgb(0xFF0000));
    Ops->ReloadLinked(file, "Ricarica");
    EXPECT_EQ(Document->Palette().GetColor(2), Rgb(0xFF0000));
    // The reload takes the new colour but keeps the document's link path.
    EXPECT_EQ(Document->Palette().LinkPath(), "/p/forest.gpl");
    EXPECT_EQ(Counter.History.UndoDescription(), "Ricarica");

    Ops->UnlinkPalette();
    EXPECT_FALSE(Document->Palette().Linked());
    // Undoing the unlink restores the link.
    Counter.History.Undo();
    EXPECT_TRUE(Document->Palette().Linked());

    // Without a file only the path changes.
    Ops->LinkPalette("/q.gpl", nullptr);
    EXPECT_EQ(Document->Palette().LinkPath(), "/q.gpl");
    // colors[1] is index 2, still red from the reload.
    EXPECT_EQ(ColorsOf(Document->Palette())[1], Rgb(0xFF0000));
}

TEST_F(PaletteOpsTest, ReturnedIndicesAndDescriptions)
{
    // The fixture has 12 colours, so the new one lands at index 13 and its duplicate at 14.
    EXPECT_EQ(Ops->AddColor(Rgb(0x102030), "nuovo"), 13);
    EXPECT_EQ(Counter.History.UndoDescription(), "Aggiungi colore");
    EXPECT_EQ(Ops->DuplicateColor(13), 14);
    EXPECT_EQ(Counter.History.UndoDescription(), "Duplica colore");
    Ops->SetLocked(true);
    EXPECT_EQ(Counter.History.UndoDescription(), "Blocca palette");
    Ops->SetLocked(false);
    EXPECT_EQ(Counter.History.UndoDescription(), "Sblocca palette");
    // An empty group is allowed, and group and variant indices start at 0.
    EXPECT_EQ(Ops->AddGroup("a", {}), 0);
    EXPECT_EQ(Ops->AddGroup("b", {1}), 1);
    EXPECT_EQ(Ops->AddVariant("v", -1), 0);
    // Sets entry 1 inside variant 0 only, which VariantColor reads back.
    Ops->SetVariantColor(0, 1, Rgb(0xABCDEF));
    EXPECT_EQ(Document->Palette().VariantColor(0, 1), Rgb(0xABCDEF));
    EXPECT_EQ(Counter.History.UndoDescription(), "Modifica colore della variante");
}

TEST(PaletteCommand, RedoRestoresTheStateWithoutRunningTheEditAgain)
{
    TSpriteDocument document(TDocumentKind::Static, 2, 2);
    FillPalette(document.Palette(), 3);
    TCountingHistory counter;
    int32_t runs = 0;
    // The final true makes the command keep cel pixels as well; the edit lambda counts how often
    // it runs.
    auto command = std::make_unique<TPaletteCommand>(
        document, "x",
        [&] {
            ++runs;
            document.Palette().Move(1, 3);
        },
        true);
    // The raw pointer is kept to read MemorySize after ownership has moved into the history.
    const TPaletteCommand* raw = command.get();
    counter.History.Execute(std::move(command));
    // Two cel copies of 2 x 2 besides the fixed share.
    EXPECT_EQ(raw->MemorySize(), 8192 + 4 + 4);
    const auto after = ColorsOf(document.Palette());
    counter.History.Undo();
    counter.History.Redo();
    // The edit ran once: redo restores the state captured after the first run instead of calling
    // the lambda again.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ColorsOf(document.Palette()), after);
}

TEST(PaletteCommand, FailingEditRestoresPaletteAndPixels)
{
    TSpriteDocument document(TDocumentKind::Static, 2, 2);
    FillPalette(document.Palette(), 3);
    document.Cel(0, 0).SetPixel(0, 0, 3);
    TCountingHistory counter;
    auto command = std::make_unique<TPaletteCommand>(
        document, "x",
        [&] {
            document.Palette().Move(3, 1);  // renumbers the pixel, then fails
            throw ESpriteError("no");
        },
        true);
    // The exception passes out of Execute to the caller.
    EXPECT_THROW(counter.History.Execute(std::move(command)), ESpriteError);
    // The pixel and the colour at 3 are back as they were before the edit, and no step was
    // recorded.
    EXPECT_EQ(document.Cel(0, 0).GetPixel(0, 0), 3);
    EXPECT_EQ(document.Palette().GetColor(3), GreyOf(3));
    EXPECT_FALSE(counter.History.CanUndo());
}

TEST(PaletteCommand, CommandWithoutPixelsCountsFixedSize)
{
    TSpriteDocument document(TDocumentKind::Static, 64, 64);
    // With false no pixels are kept, so the 64 x 64 canvas adds nothing to the size.
    TPaletteCommand command(document, "x", [&] { document.Palette().Add(Rgb(1), ""); }, false);
    // Run directly, without a history.
    command.Execute();
    EXPECT_EQ(command.MemorySize(), 8192);
    command.Undo();
    // The palette here starts with no colours, so undo brings the count back to 0.
    EXPECT_EQ(document.Palette().Count(), 0);
}

// Targets keep a variant by name: a rename carries every reference to it (a target of that
// variant alone, the variant a base target shows) in the same step, whatever its letter case,
// and leaves the references to other variants; undo and redo take both back and forth. A delete
// names the targets that keep the variant.
TEST_F(PaletteOpsTest, RenamingAVariantCarriesTheTargetsThatKeepItInTheSameStep)
{
    Document->Palette().AddVariant("Alba", -1);
    Document->Palette().AddVariant("Notte", -1);
    // Builds a PNG export target with the given path, variant mode, kept variant and shown
    // variant.
    const auto target = [](const char* APath, TExportVariants AVariants, const char* AVariant, const char* AShown) {
        TExportTarget result = TExportTarget::Default(TExportKind::Png);
        result.Path = APath;
        result.Variants = AVariants;
        result.VariantName = AVariant;
        result.ShownVariant = AShown;
        return result;
    };
    TExportTargets targets;
    // The shown variant is written in lower case, and it still counts as a reference to Notte.
    targets.Add(target("/out/shown.png", TExportVariants::Base, "", "notte"));
    targets.Add(target("/out/single.png", TExportVariants::Single, "Notte", ""));
    targets.Add(target("/out/other.png", TExportVariants::Single, "Alba", ""));
    Document->SetExportTargets(targets);
    // Lists each target as "shown|kept", in list order.
    const auto names = [&] {
        std::vector<std::string> result;
        for (int32_t i = 0; i < Document->ExportTargets().Count(); ++i) {
            const TExportTarget t = Document->ExportTargets().GetItem(i);
            result.push_back(t.ShownVariant + "|" + t.VariantName);
        }
        return result;
    };
    // Only file names come back, without their folders, for the targets tied to variant 1, Notte.
    EXPECT_EQ(Ops->VariantTargetFiles(1), (std::vector<std::string>{"shown.png", "single.png"}));

    const int32_t steps = Counter.Changes;
    // The spaces around the new name are trimmed.
    Ops->RenameVariant(1, " Sera ");
    EXPECT_EQ(Counter.Changes, steps + 1) << "one step";
    EXPECT_EQ(Document->Palette().GetVariantName(1), "Sera");
    // Both references to Notte become Sera, the lower-case one included, while the target of Alba
    // is left alone.
    EXPECT_EQ(names(), (std::vector<std::string>{"Sera|", "|Sera", "|Alba"}));
    Counter.History.Undo();
    EXPECT_EQ(Document->Palette().GetVariantName(1), "Notte");
    // Undo restores the exact old spellings, the lower-case notte included.
    EXPECT_EQ(names(), (std::vector<std::string>{"notte|", "|Notte", "|Alba"}));
    Counter.History.Redo();
    EXPECT_EQ(names(), (std::vector<std::string>{"Sera|", "|Sera", "|Alba"}));

    // A refused rename changes neither side.
    ExpectRefused<ESpriteError>([&] { Ops->RenameVariant(1, "alba"); }, "C'è già una variante «alba»");
    // The clash with Alba is found whatever the case, and the targets keep Sera.
    EXPECT_EQ(names(), (std::vector<std::string>{"Sera|", "|Sera", "|Alba"}));
    // Variant 0, Alba, is kept only by other.png.
    EXPECT_EQ(Ops->VariantTargetFiles(0), std::vector<std::string>{"other.png"});
}
