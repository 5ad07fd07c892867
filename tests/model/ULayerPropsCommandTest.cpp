/*
 * Tests the command that swaps a whole layer's properties for an edited clone, through THistory
 * and directly. The command must find its layer again after the layer moves, report a single
 * Layers change per step, and report nothing when before and after are equal. When its layer is
 * gone, the history must drop it. TChangeLog records the document's change notifications from the
 * moment it is made.
 */
#include <gtest/gtest.h>

#include "DocumentTestUtils.h"
#include "model/UHistory.h"
#include "model/ULayerPropsCommand.h"
#include "model/UStructureCommand.h"

using namespace qm;
using namespace qm::test;
using K = TDocumentChangeKind;

namespace {

// Builds the "after" state by cloning the current layer and renaming it, so every other property
// stays as it was. The command is given the index, the new state and its label.
std::unique_ptr<TLayerPropsCommand> Rename(TSpriteDocument& ADocument, int32_t AIndex, const std::string& AName)
{
    auto after = ADocument.GetLayer(AIndex).Clone();
    after->SetName(AName);
    return std::make_unique<TLayerPropsCommand>(ADocument, AIndex, std::move(after), "Rinomina");
}

} // namespace

TEST(LayerPropsCommand, UndoFindsTheLayerAfterItMoved)
{
    auto document = MakeAnimation(1, 3);
    const std::string oldName = document->GetLayer(0).Name();
    THistory history(1 << 20);
    auto command = Rename(*document, 0, "Sfondo");
    // The command's reported memory cost is a fixed 128 bytes here; THistory budgets against this
    // value.
    EXPECT_EQ(command->MemorySize(), 128);
    history.Execute(std::move(command));
    EXPECT_EQ(document->GetLayer(0).Name(), "Sfondo");

    // The renamed layer moves from index 0 to 2, so undo cannot rely on the index it was built
    // with.
    document->MoveLayer(0, 2);
    // The log is made after the move, so it records only what the undo itself reports.
    TChangeLog log(*document);
    history.Undo();
    EXPECT_EQ(document->GetLayer(2).Name(), oldName);
    ASSERT_EQ(log.Changes.size(), 1u);
    EXPECT_EQ(log.Changes[0].Kind, K::Layers);
    // The change is reported at the layer's current index 2, not the original 0.
    EXPECT_EQ(log.Changes[0].LayerIndex, 2);
    history.Redo();
    EXPECT_EQ(document->GetLayer(2).Name(), "Sfondo");
}

TEST(LayerPropsCommand, EqualPropertiesChangeNothing)
{
    auto document = MakeAnimation(1, 1);
    // An unchanged clone makes before and after equal.
    auto after = document->GetLayer(0).Clone();
    TLayerPropsCommand command(*document, 0, std::move(after), "x");
    TChangeLog log(*document);
    // Neither Execute nor Undo may notify when no property differs.
    command.Execute();
    command.Undo();
    EXPECT_TRUE(log.Changes.empty());
}

TEST(LayerPropsCommand, AllPropertiesTravelTogether)
{
    auto document = MakeAnimation(1, 1);
    auto after = document->GetLayer(0).Clone();
    after->SetOpacity(10);
    after->SetKind(TLayerKind::Reference);
    after->SetReference(TReferenceImage::Create(2, 1, {0xFF000000, 0xFFFFFFFF}));
    TLayerParallax parallax;
    parallax.FactorX = 50;
    after->SetParallax(parallax);
    // Opacity, kind, reference picture and parallax all change at once, and Execute must report
    // them as one change.
    TLayerPropsCommand command(*document, 0, std::move(after), "x");
    TChangeLog log(*document);
    command.Execute();
    EXPECT_EQ(log.Changes.size(), 1u);
    EXPECT_EQ(document->GetLayer(0).Opacity(), 10);
    EXPECT_TRUE(document->GetLayer(0).IsReference());
    EXPECT_EQ(document->GetLayer(0).Parallax().FactorX, 50);
    command.Undo();
    // Undo restores the clone-time defaults: opacity 255 and an empty reference picture.
    EXPECT_EQ(document->GetLayer(0).Opacity(), 255);
    EXPECT_TRUE(document->GetLayer(0).Reference().IsEmpty());
    EXPECT_EQ(log.Changes.size(), 2u);
}

TEST(LayerPropsCommand, GoneLayerRaises)
{
    auto document = MakeAnimation(1, 2);
    THistory history(1 << 20);
    history.Execute(Rename(*document, 1, "Linee"));
    // Deleting the renamed layer leaves the history with a command whose target no longer exists.
    document->DeleteLayer(1);
    try {
        // Undo must throw the translated ESpriteError instead of touching another layer.
        history.Undo();
        FAIL();
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "Il layer del comando non esiste più");
    }
    // After the failed undo, the history is emptied: nothing to undo or redo and no memory held.
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.MemoryUsed(), 0);
    // Building a command for index 5 of a two-layer document throws std::out_of_range.
    EXPECT_THROW(Rename(*document, 5, "x"), std::out_of_range);
}
