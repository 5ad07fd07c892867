// The polygon tool: vertices by clicks with a rubber band, closed by a click on the first
// vertex or Enter into one undo step, abandoned by Escape.

#include "tools/UPolygonTool.h"

#include "ToolTestFixture.h"

namespace qm::test {
namespace {

class PolygonToolTest : public TToolTest {
protected:
    // Each point becomes one Click on the tool, in the given order and with the same button, so a
    // vector of points replays a whole sequence of vertex placements.
    void Clicks(const std::vector<TPoint>& APoints, TPointerButton AButton = TPointerButton::Primary)
    {
        for (const TPoint& p : APoints) Click(Tool, p.X, p.Y, AButton);
    }

    // The base fixture is built before this member, so Context already exists when the tool binds
    // to it; the one tool object lives across every case in a looped test.
    TPolygonTool Tool{Context};
};

// Eight rows of eight dots: an untouched 8×8 cel, used for the before-finish check and the
// after-undo check.
const std::vector<std::string> kEmpty(8, "........");

TEST_F(PolygonToolTest, DescribesItself)
{
    EXPECT_EQ(Tool.GetId(), "polygon");
    EXPECT_EQ(Tool.GetName(), "Poligono");
    EXPECT_TRUE(Tool.GetWritesPixels());
    EXPECT_TRUE(Tool.GetSnapsToGuides());
    EXPECT_TRUE(Tool.GetKeyHints().empty());
    EXPECT_EQ(Tool.GetFootprint().Size, 1);
    // ASSERT rather than EXPECT stops the test before the dereference below can run on an empty
    // option list.
    ASSERT_EQ(Tool.GetOptions().size(), 1u);
    const TToolOption& mode = *Tool.GetOptions()[0];
    EXPECT_EQ(mode.Id(), "mode");
    EXPECT_EQ(mode.Caption(), "Modalità");
    EXPECT_EQ(mode.Choices(), (std::vector<std::string>{"Contorno", "Pieno"}));
    // The mode option starts at 0, "Contorno", so tests that never set it draw outlines.
    EXPECT_EQ(mode.Value(), 0);
}

TEST_F(PolygonToolTest, FinishedPolygonsAreOneStep)
{
    const struct {
        const char* name;
        int32_t mode;
        std::vector<TPoint> clicks;
        uint16_t key; // 0: the clicks close the polygon themselves
        std::vector<std::string> expected;
    } cases[] = {
        {"outline closed on the first vertex", 0, {{1, 1}, {6, 1}, {6, 6}, {1, 6}, {1, 1}}, 0,
         {"........", ".111111.", ".1....1.", ".1....1.", ".1....1.", ".1....1.", ".111111.", "........"}},
        {"filled", 1, {{1, 1}, {6, 1}, {6, 6}, {1, 6}, {1, 1}}, 0,
         {"........", ".111111.", ".111111.", ".111111.", ".111111.", ".111111.", ".111111.", "........"}},
        {"Enter closes the outline", 0, {{0, 0}, {4, 0}, {4, 4}}, ToolKeys::Enter,
         {"11111...", ".1..1...", "..1.1...", "...11...", "....1...", "........", "........", "........"}},
        {"one vertex draws its pixel", 1, {{3, 2}}, ToolKeys::Enter,
         {"........", "........", "...1....", "........", "........", "........", "........", "........"}},
        {"two vertices draw their line", 0, {{1, 5}, {6, 5}}, ToolKeys::Enter,
         {"........", "........", "........", "........", "........", ".111111.", "........", "........"}},
    };
    // Each case makes a fresh document but reuses the fixture's tool, so the mode is set again
    // every time and must not leak from the previous case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDocument(8, 8);
        Tool.GetOptions()[0]->SetValue(c.mode);
        Clicks(c.clicks);
        // Without a closing click the polygon is still open, so the cel must still be empty until
        // the key finishes it; KeyDown returns true when the key is handled.
        if (c.key != 0) {
            EXPECT_EQ(Rows(), kEmpty) << "nothing reaches the cel before the finish";
            EXPECT_TRUE(Tool.KeyDown(c.key, {}));
        }
        EXPECT_FALSE(Context.IsEditing());
        // In the Enter case the vertices (0,0), (4,0), (4,4) get a closing edge from (4,4) back to
        // (0,0), which is the diagonal of 1s at (1,1), (2,2), (3,3).
        EXPECT_EQ(Rows(), c.expected);
        EXPECT_EQ(History.UndoDescription(), "Poligono");
        // UndoAll returning 1 shows that the whole polygon, however many clicks it took, was
        // recorded as a single step.
        EXPECT_EQ(UndoAll(), 1);
        EXPECT_EQ(Rows(), kEmpty);
    }
}

TEST_F(PolygonToolTest, PreviewIsTheOpenPathWithTheRubberBand)
{
    Tool.GetOptions()[0]->SetValue(1); // "Pieno" shows its fill only at the finish
    Clicks({{1, 1}, {6, 1}});
    // After two vertices, the hover position (6,6) draws the rubber band from the last vertex
    // (6,1), which fills column 6 of rows 2 to 6 in the preview.
    Tool.PointerHover(At(6, 6));
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"........", ".111111.", "......1.", "......1.", "......1.",
                                                     "......1.", "......1.", "........"}));
    Clicks({{6, 6}});
    // A move updates the rubber band as a hover does: the band from (6,6) to (1,6) fills row 6.
    Tool.PointerMove(At(1, 6));
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"........", ".111111.", "......1.", "......1.", "......1.",
                                                     "......1.", ".111111.", "........"}));
    EXPECT_EQ(Rows(), kEmpty) << "the document is untouched";
    EXPECT_GT(CountEvents(TToolContextEventKind::Preview), 0);
    // Until the finish, the polygon lives only in the shown preview, with no undo step recorded.
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(PolygonToolTest, RepeatedAndEarlyClicksOnVertices)
{
    // A repeated click on the last vertex adds nothing, so the first vertex clicked next is a
    // third vertex instead of closing.
    Clicks({{1, 1}, {5, 1}, {5, 1}, {1, 1}});
    // The click on (1,1) did not close the polygon, so the edit is still open.
    EXPECT_TRUE(Context.IsEditing());
    EXPECT_FALSE(History.CanUndo());
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Enter, {}));
    // All three stored vertices lie on row 1, between x 1 and 5, so the finished shape is that one
    // run of five pixels.
    EXPECT_EQ(Rows()[1], ".11111..");
    EXPECT_EQ(UndoAll(), 1);
}

TEST_F(PolygonToolTest, ColourOfTheFirstClick)
{
    Clicks({{1, 1}}, TPointerButton::Secondary);
    Clicks({{5, 1}});
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Enter, {}));
    // Every pixel has index 2, the colour the Secondary press gave, although the second vertex was
    // placed with Primary.
    EXPECT_EQ(Rows()[1], ".22222..");
}

TEST_F(PolygonToolTest, EscapeAndKeysWithoutVertices)
{
    // With no vertices stored, neither key is handled.
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Escape, {}));
    // Pre-existing pixels in column 0 check that abandoning the polygon leaves the cel as it was.
    SetRows({"3.......", "3......."});
    Clicks({{1, 1}, {6, 1}, {6, 6}});
    // Keys other than Enter and Escape are not handled even in the middle of a polygon.
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Left, {}));
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_EQ(ShownRows()[0], "3.......");
    EXPECT_EQ(ShownRows()[1], "3.......");
    EXPECT_FALSE(History.CanUndo());
    // Once abandoned, nothing is left for Escape to cancel.
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Escape, {}));
}

TEST_F(PolygonToolTest, LockedLayerIgnoresTheFirstPress)
{
    Doc().GetLayer(0).SetLocked(true);
    Clicks({{1, 1}});
    EXPECT_EQ(LastStatus(), "Il livello «Livello 1» è bloccato: sbloccalo per disegnarci");
    EXPECT_FALSE(Context.IsEditing());
    // The refused press stored no vertex, so Enter has nothing to finish.
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Enter, {})) << "no vertex was stored";
}

TEST_F(PolygonToolTest, EditEndedElsewhereStartsANewPolygon)
{
    Clicks({{1, 1}, {6, 1}});
    Context.CancelEdit(); // as undo or a layer switch would
    // The tool notices the edit ended, so its stored vertices are no longer finishable.
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Enter, {})) << "the dead polygon is dropped";
    Clicks({{1, 1}, {6, 1}});
    Context.CancelEdit();
    Clicks({{3, 4}});
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Enter, {}));
    // Row 1 stays empty, so the vertices from before the cancel were not joined to the new single
    // vertex at (3,4).
    EXPECT_EQ(Rows()[1], "........");
    EXPECT_EQ(Rows()[4], "...1....");
    EXPECT_EQ(UndoAll(), 1);
}

} // namespace
} // namespace qm::test
