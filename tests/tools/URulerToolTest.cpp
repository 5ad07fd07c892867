// The ruler: its measurement texts, labels and gesture.

#include "tools/URulerTool.h"

#include "tools/UDecimalText.h"
#include "ToolTestFixture.h"

namespace qm::test {
namespace {

// Pins the decimal separator for a test and restores the environment's afterwards.
class TSeparatorScope {
public:
    // The constructor pins the separator for as long as the object lives.
    explicit TSeparatorScope(const std::string& AValue) { SetDecimalSeparator(AValue); }
    // The destructor also runs when an ASSERT returns early, so a failing test does not pass its
    // separator on to the next.
    ~TSeparatorScope() { SetDecimalSeparator({}); }
};

TEST(RulerTextTest, MeasuresBetweenTwoPixels)
{
    const TSeparatorScope point(".");
    const struct {
        TPoint a, b;
        const char* size;
        const char* angle;
    } cases[] = {
        {{5, 7}, {5, 7}, "1 × 1 px · 0.0 px", "0.0°"},
        {{0, 0}, {3, -1}, "4 × 2 px · 3.2 px", "18.4° · 2:1"},
        {{0, 0}, {4, 4}, "5 × 5 px · 5.7 px", "-45.0° · 1:1"},
        {{0, 0}, {4, -4}, "5 × 5 px · 5.7 px", "45.0° · 1:1"},
        {{0, 0}, {-4, 0}, "5 × 1 px · 4.0 px", "180.0°"},
        {{0, 0}, {2, 5}, "3 × 6 px · 5.4 px", "-68.2° · 1:2"},
        {{0, 0}, {2, 3}, "3 × 4 px · 3.6 px", "-56.3°"},
        {{0, 0}, {0, 9}, "1 × 10 px · 9.0 px", "-90.0°"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.b.X) + ", " + std::to_string(c.b.Y));
        const TRulerLabels labels = RulerLabels(c.a, c.b);
        EXPECT_EQ(labels.Start, std::to_string(c.a.X) + ", " + std::to_string(c.a.Y));
        EXPECT_EQ(labels.Finish, std::to_string(c.b.X) + ", " + std::to_string(c.b.Y));
        EXPECT_EQ(labels.Size, c.size);
        EXPECT_EQ(labels.Angle, c.angle);
    }
    // A horizontal span has no ratio text.
    EXPECT_EQ(RulerSlopeText({0, 0}, {5, 0}), "");
    EXPECT_EQ(RulerAngle({3, 3}, {3, 3}), 0);
    // A leftward line reads close to 180°, not −180°.
    EXPECT_GT(RulerAngle({0, 0}, {-4, 0}), 179.9);
    // The status text gives the length with two decimals, where the label gives one.
    EXPECT_EQ(RulerStatusText({5, 7}, {5, 7}), "5, 7 → 5, 7 · Δx 0 · Δy 0 · lunghezza 0.00 px · 1 × 1 px");
    EXPECT_EQ(RulerStatusText({0, 0}, {3, -1}), "0, 0 → 3, -1 · Δx 3 · Δy -1 · lunghezza 3.16 px · 4 × 2 px");
}

TEST(RulerTextTest, DecimalsUseTheRegionalSeparator)
{
    const TSeparatorScope comma(",");
    const TRulerLabels labels = RulerLabels({0, 0}, {3, -1});
    // Only the decimals take the comma; the ", " between coordinates stays.
    EXPECT_EQ(labels.Start, "0, 0");
    EXPECT_EQ(labels.Size, "4 × 2 px · 3,2 px");
    EXPECT_EQ(labels.Angle, "18,4° · 2:1");
    EXPECT_EQ(RulerStatusText({0, 0}, {3, -1}), "0, 0 → 3, -1 · Δx 3 · Δy -1 · lunghezza 3,16 px · 4 × 2 px");
}

class RulerTest : public TToolTest {
protected:
    TRulerTool Ruler{Context};
};

TEST_F(RulerTest, DescribesItself)
{
    EXPECT_EQ(Ruler.GetId(), "ruler");
    EXPECT_EQ(Ruler.GetName(), "Righello");
    // The ruler only measures: it writes no pixels and does not snap.
    EXPECT_FALSE(Ruler.GetWritesPixels());
    EXPECT_FALSE(Ruler.GetSnapsToGuides());
    EXPECT_TRUE(Ruler.GetOptions().empty());
    EXPECT_TRUE(Ruler.GetKeyHints().empty());
}

TEST_F(RulerTest, ADragShowsTheLineUntilEscape)
{
    const TSeparatorScope point(".");
    // Escape is not handled while no line is shown.
    EXPECT_FALSE(Ruler.KeyDown(ToolKeys::Escape, {})) << "no line shown";
    Ruler.PointerDown(At(1, 1));
    // The line appears on the press, already measuring a zero-length span.
    EXPECT_TRUE(Context.OverlayLine().Active);
    EXPECT_EQ(LastStatus(), "1, 1 → 1, 1 · Δx 0 · Δy 0 · lunghezza 0.00 px · 1 × 1 px");
    Ruler.PointerMove(At(4, 5));
    // The release point, not the last move, becomes the line's end.
    Ruler.PointerUp(At(4, 1));
    EXPECT_EQ(Context.OverlayLine().A, (TPoint{1, 1}));
    EXPECT_EQ(Context.OverlayLine().B, (TPoint{4, 1}));
    EXPECT_EQ(LastStatus(), "1, 1 → 4, 1 · Δx 3 · Δy 0 · lunghezza 3.00 px · 4 × 1 px");

    Ruler.PointerMove(At(7, 7));
    EXPECT_EQ(Context.OverlayLine().B, (TPoint{4, 1})) << "the line stays after the release";
    // Enter has no meaning for the ruler.
    EXPECT_FALSE(Ruler.KeyDown(ToolKeys::Enter, {}));
    EXPECT_TRUE(Ruler.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(Context.OverlayLine().Active);
    EXPECT_FALSE(Ruler.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(History.CanUndo());
    // Measuring never records an undo step or reports an ended edit.
    EXPECT_EQ(CountEvents(TToolContextEventKind::EditEnded), 0);
}

} // namespace
} // namespace qm::test
