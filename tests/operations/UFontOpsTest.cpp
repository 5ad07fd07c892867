/*
 * Tests TFontOps, which edits the bitmap font of a sprite document through THistory so that each
 * change becomes one undoable step with an Italian description. The FontOps fixture builds a
 * static sheet document whose glyph cells each carry a marker pixel. CellPixel then shows where
 * glyph contents moved or were cleared, alongside the font itself. Operations return false or
 * record nothing when they would change nothing. They refuse with ESpriteError before any change
 * when the document has no font or the sheet would grow too large.
 */
#include <gtest/gtest.h>

#include "RenderOpsTestUtils.h"
#include "model/UBitmapFont.h"
#include "model/ULocalization.h"
#include "operations/UFontOps.h"

using namespace qm;
using namespace qm::test;

namespace {

// A font sheet of AColumns x ARows cells of 4 x 5 pixels, spacing 1, margin 2, holding
// AGlyphs glyphs 'A', 'B', ...; glyph i has pixel index i + 1 at the top-left of its cell.
class FontOps : public ::testing::Test {
protected:
    // Must run before Ops is used. It makes the sheet, writes one marker pixel per glyph cell and
    // sets the font, then builds Ops over the finished document and History.
    void Build(int32_t AColumns, int32_t ARows, int32_t AGlyphs)
    {
        const TSheetLayout sheet = TSheetLayout::Create(4, 5, AColumns, ARows, 1, 2);
        Document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, sheet.SheetWidth(), sheet.SheetHeight());
        Document->SetSheet(sheet);
        TBitmapFont font(4, 5);
        for (int32_t i = 0; i < AGlyphs; ++i) {
            font.AddGlyph(TFontGlyph::Create('A' + i, 3));
            const TRect cell = sheet.CellRect(i);
            Document->Cel(0, 0).SetPixel(cell.Left, cell.Top, static_cast<uint8_t>(i + 1));
        }
        Document->SetFont(&font);
        Ops = std::make_unique<TFontOps>(*Document, History);
    }

    // Reads the marker pixel of cell ACell. A value of i + 1 means glyph i's cell contents sit
    // there, and 0 means the cell is empty.
    uint8_t CellPixel(int32_t ACell) const
    {
        const TRect cell = Document->Sheet().CellRect(ACell);
        return Document->Cel(0, 0).GetPixel(cell.Left, cell.Top);
    }

    THistory History{1 << 24};
    std::unique_ptr<TSpriteDocument> Document;
    std::unique_ptr<TFontOps> Ops;
};

} // namespace

TEST_F(FontOps, AdvanceIsClampedAndAnUnchangedEditRecordsNothing)
{
    Build(4, 1, 3);
    // -5 is below the allowed range and comes back as -1, while the code point is left untouched.
    EXPECT_TRUE(Ops->SetAdvance(1, -5));
    EXPECT_EQ(Document->Font()->GetGlyph(1).Advance, -1);
    EXPECT_EQ(Document->Font()->GetGlyph(1).CodePoint, 'B');
    EXPECT_EQ(History.UndoDescription(), "Avanzamento del carattere");
    // Setting the value the glyph already has returns false, as does index 7, which lies past the
    // three glyphs. Neither adds a step.
    EXPECT_FALSE(Ops->SetAdvance(1, -1));
    EXPECT_FALSE(Ops->SetAdvance(7, 4));
    EXPECT_EQ(UndoSteps(History), 1);
    History.Undo();
    // Undo returns to the advance 3 given in Build.
    EXPECT_EQ(Document->Font()->GetGlyph(1).Advance, 3);
}

TEST_F(FontOps, KerningOfZeroRemovesAPairAndNothingHappensForAMissingOne)
{
    Build(4, 1, 3);
    EXPECT_TRUE(Ops->SetKerning('A', 'B', -2));
    EXPECT_EQ(Document->Font()->Kerning('A', 'B'), -2);
    EXPECT_EQ(History.UndoDescription(), "Crenatura");
    // A kerning of 0 deletes the pair instead of storing it. Asking for 0 on a pair that was never
    // set returns false and adds no step, so two steps remain.
    EXPECT_TRUE(Ops->SetKerning('A', 'B', 0));
    EXPECT_TRUE(Document->Font()->Kernings().empty());
    EXPECT_FALSE(Ops->SetKerning('B', 'C', 0));
    EXPECT_EQ(UndoSteps(History), 2);
}

TEST_F(FontOps, CommandKeepsPrivateCopiesAndCountsTheirSize)
{
    Build(4, 1, 3);
    auto after = Document->Font()->Clone();
    after->SetKerning('A', 'C', 1);
    after->SetKerning('C', 'A', 1);
    // The command takes ownership of the edited clone and keeps its own copy of the current font
    // for Undo.
    TFontCommand command(*Document, std::move(after), "x");
    // 256 + after (3 glyphs, 2 pairs) + before (3 glyphs).
    EXPECT_EQ(command.MemorySize(), 256 + 24 + 24 + 24);
    command.Execute();
    EXPECT_EQ(Document->Font()->Kernings().size(), 2u);
    command.Undo();
    EXPECT_TRUE(Document->Font()->Kernings().empty());
}

TEST_F(FontOps, AddCharactersTakesEachNewPrintableCodeOnce)
{
    Build(8, 1, 3);
    // 'Z' comes twice but is added once, 10 and 31 are control codes and are skipped, and 'B' is
    // already present. So one glyph is added, with advance -1.
    EXPECT_EQ(Ops->AddCharacters({'Z', 'Z', 10, 'B', 31}), 1);
    EXPECT_EQ(Document->Font()->Count(), 4);
    EXPECT_EQ(Document->Font()->GetGlyph(3), TFontGlyph::Create('Z', -1));
    EXPECT_EQ(History.UndoDescription(), "Aggiungi caratteri");
    // Free cells were left: the sheet stays.
    EXPECT_EQ(Document->Sheet().Rows, 1);
    // Every code is present or unprintable, so the call returns 0 and records no step.
    EXPECT_EQ(Ops->AddCharacters({'A', 'Z', 5}), 0);
    EXPECT_EQ(UndoSteps(History), 1);
}

TEST_F(FontOps, AddCharactersGrowsTheSheetAndKeepsPixelsAndCuts)
{
    // Eight columns by two rows hold exactly 16 glyphs, so the 17th needs a new row.
    Build(8, 2, 16);
    const int32_t oldWidth = Document->Width(), oldHeight = Document->Height();
    const TNineSlices slices = {TNineSlice::Create(3, 1, 1, 1, 1), TNineSlice::Create(15, 1, 2, 1, 2)};
    Document->SetNineSlices(slices);
    EXPECT_EQ(Ops->AddCharacters({0x20AC}), 1);
    EXPECT_EQ(Document->Sheet().Rows, 3);
    EXPECT_EQ(Document->Width(), oldWidth);
    // The width stays the same and one row is added, growing the height by the cell height 5 plus
    // the spacing 1.
    EXPECT_EQ(Document->Height(), oldHeight + 5 + 1);
    // Existing cells keep their marker pixels at their old indices and the new cell 16 starts
    // empty. The nine-slices are also checked to be unchanged after undo and redo.
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(CellPixel(i), i + 1);
    EXPECT_EQ(CellPixel(16), 0);
    EXPECT_EQ(Document->Font()->Count(), 17);
    EXPECT_TRUE(SameNineSlices(Document->NineSlices(), slices));

    History.Undo();
    EXPECT_EQ(Document->Sheet().Rows, 2);
    EXPECT_EQ(Document->Height(), oldHeight);
    EXPECT_EQ(Document->Font()->Count(), 16);
    EXPECT_TRUE(SameNineSlices(Document->NineSlices(), slices));
    History.Redo();
    EXPECT_EQ(Document->Font()->Count(), 17);
    EXPECT_TRUE(SameNineSlices(Document->NineSlices(), slices));
}

TEST_F(FontOps, AddCharactersRefusesASheetBeyondTheLimitBeforeAnyChange)
{
    // Rows are added while the columns stay fixed. So 2002 glyphs in two columns need 1001 rows of
    // 5 pixels plus spacing, far past 4096.
    Build(2, 1, 2);
    std::vector<int32_t> codes;
    for (int32_t c = 0; c < 2000; ++c) codes.push_back(0x100 + c);
    try {
        Ops->AddCharacters(codes);
        ADD_FAILURE();
    } catch (const ESpriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Il foglio diventerebbe troppo grande (massimo 4096)");
    }
    // The refusal comes before any edit: the font still has two glyphs and History has no step.
    EXPECT_EQ(Document->Font()->Count(), 2);
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(FontOps, RemoveCharacterShiftsTheFollowingCells)
{
    Build(4, 1, 3);
    // Removing glyph A moves B and C one cell back and clears the last cell, and the sheet keeps
    // four columns.
    Ops->RemoveCharacter(0);
    EXPECT_EQ(History.UndoDescription(), "Togli il carattere A");
    EXPECT_EQ(CellPixel(0), 2);
    EXPECT_EQ(CellPixel(1), 3);
    EXPECT_EQ(CellPixel(2), 0);
    EXPECT_EQ(Document->Font()->Count(), 2);
    EXPECT_EQ(Document->Font()->GetGlyph(0).CodePoint, 'B');
    EXPECT_EQ(Document->Sheet().Columns, 4);
    History.Undo();
    EXPECT_EQ(CellPixel(0), 1);
    EXPECT_EQ(Document->Font()->Count(), 3);
    // Outside the glyphs nothing happens.
    Ops->RemoveCharacter(3);
    Ops->RemoveCharacter(-1);
    // The undo above left History with no step. So CanUndo being false shows that the out-of-range
    // removals recorded nothing.
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(FontOps, RemoveCharacterNamesCharactersBeyondTheBasicPlane)
{
    Build(4, 1, 1);
    // Edit applies the lambda to the font as one step named "x", here giving glyph 0 the code
    // point 0x1F600.
    Ops->Edit("x", [](TBitmapFont& AFont) { AFont.SetGlyph(0, TFontGlyph::Create(0x1F600, 2)); });
    Ops->RemoveCharacter(0);
    // A code point above 0xFFFF is written into the description as one four-byte sequence.
    EXPECT_EQ(History.UndoDescription(), "Togli il carattere \xF0\x9F\x98\x80");
}

TEST(FontOpsPlain, DocumentsWithoutFontAreRefusedOrLeftAlone)
{
    TSpriteDocument document(TDocumentKind::Static, 8, 8);
    THistory history(1 << 20);
    TFontOps ops(document, history);
    // Each of these three calls must throw the same ESpriteError for a document with no font.
    for (const auto& attempt : std::vector<std::function<void()>>{
             [&] { ops.SetAdvance(0, 1); }, [&] { ops.SetKerning(65, 66, 1); }, [&] { ops.AddCharacters({65}); }}) {
        try {
            attempt();
            ADD_FAILURE();
        } catch (const ESpriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Il documento non è un font bitmap");
        }
    }
    // RemoveCharacter instead returns quietly and records nothing.
    ops.RemoveCharacter(0);
    EXPECT_FALSE(history.CanUndo());
}
