/*
 * Pins down the frame-data model with GoogleTest: the kind names, the TFrameDataTypes list with
 * its colour slots, and the per-frame TFrameData of boxes, named points and events. It also covers
 * the TFrameDataState that ties frame ids to frame data. Most tests start from SampleData, and
 * their index-based expectations rely on its list order. They then edit a clone or copy and check
 * SameAs, which these cases show to be sensitive to order and to letter case. Boxes and points
 * live on a corner grid, so a canvas 16 wide has valid x from 0 to 16 inclusive.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/UFrameData.h"

using namespace qm;

namespace {

// Boxes, a point and events of three types, in a deliberate order.
TFrameData SampleData()
{
    // The hurt box runs past the left edge and the bottom so clipping must clamp it, while the
    // second hit box starts exactly at x 16 so it collapses to nothing on a 16-wide canvas.
    TFrameData data;
    data.AddBox("hit", {2, 0, 5, 4});
    data.AddBox("hurt", {-4, 2, 3, 20});
    data.AddBox("hit", {16, 0, 20, 5});
    data.SetPoint("anchor", {16, 3});
    data.SetEvent("step", true);
    data.SetEvent("hit", true);
    return data;
}

} // namespace

TEST(FrameData, KindTextsAreExactLowerCase)
{
    const struct { const char* text; bool ok; TFrameDataKind kind; } cases[] = {
        {"box", true, TFrameDataKind::Box}, {"point", true, TFrameDataKind::Point},
        {"event", true, TFrameDataKind::Event}, {"Box", false, TFrameDataKind::Point},
        {"", false, TFrameDataKind::Point}, {"events", false, TFrameDataKind::Point}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Kind starts at Point and every rejected case expects Point, so a failed parse must leave
        // the output at that value.
        TFrameDataKind kind = TFrameDataKind::Point;
        EXPECT_EQ(TryParseFrameDataKind(c.text, kind), c.ok);
        EXPECT_EQ(kind, c.kind);
        // Only accepted texts round-trip: FrameDataKindName must give back exactly the lower-case
        // text that parsed.
        if (c.ok) {
            EXPECT_EQ(FrameDataKindName(c.kind), c.text);
        }
    }
}

TEST(FrameDataTypes, ListOperationsAndIndexChecks)
{
    TFrameDataTypes types;
    EXPECT_EQ(types.Add(TFrameDataType::Create("Hit", TFrameDataKind::Box, 0)), 0);
    EXPECT_EQ(types.Add(TFrameDataType::Create("muzzle", TFrameDataKind::Point, 1)), 1);
    EXPECT_EQ(types.IndexOf("Hit"), 0);
    // IndexOf is case-sensitive and answers -1 for a missing name.
    EXPECT_EQ(types.IndexOf("hit"), -1);
    EXPECT_EQ(types.IndexOf("muzzle"), 1);
    EXPECT_EQ(types.GetItem(1).Kind, TFrameDataKind::Point);

    // GetItem and SetItem throw std::out_of_range for any index outside 0..Count()-1, while Delete
    // below silently ignores such an index.
    EXPECT_THROW(types.GetItem(2), std::out_of_range);
    EXPECT_THROW(types.GetItem(-1), std::out_of_range);
    EXPECT_THROW(types.SetItem(2, {}), std::out_of_range);
    types.SetItem(0, TFrameDataType::Create("Hurt", TFrameDataKind::Box, 3));
    EXPECT_EQ(types.GetItem(0).Name, "Hurt");

    types.Delete(5);
    types.Delete(-1);
    EXPECT_EQ(types.Count(), 2);
    // Deleting index 0 shifts the rest down, so muzzle moves from 1 to 0.
    types.Delete(0);
    EXPECT_EQ(types.Count(), 1);
    EXPECT_EQ(types.GetItem(0).Name, "muzzle");
    types.Clear();
    EXPECT_EQ(types.Count(), 0);
}

TEST(FrameDataTypes, NextColorTakesTheLowestFreeSlot)
{
    TFrameDataTypes types;
    // Only slots 0 to 7 count; an empty list gets 0, and colours 0, 1, 2 leave 3 as the lowest
    // free one.
    EXPECT_EQ(types.NextColor(), 0);
    for (int32_t color : {0, 1, 2}) types.Add(TFrameDataType::Create("t" + std::to_string(color), TFrameDataKind::Box, color));
    EXPECT_EQ(types.NextColor(), 3);

    TFrameDataTypes gap;
    // Colours 9 and -1 fall outside 0..7, so the taken slots are 0, 1 and 3 and the lowest free is
    // 2.
    for (int32_t color : {1, 9, -1, 0, 3}) gap.Add(TFrameDataType::Create("g" + std::to_string(color), TFrameDataKind::Box, color));
    EXPECT_EQ(gap.NextColor(), 2) << "slots outside 0..7 occupy nothing";

    TFrameDataTypes full;
    // Ten types with colour i % 8 fill all eight slots and use 0 and 1 twice; with nothing free
    // the expected answer is 2.
    for (int32_t i = 0; i < 10; ++i) full.Add(TFrameDataType::Create("f" + std::to_string(i), TFrameDataKind::Event, i % 8));
    EXPECT_EQ(full.NextColor(), 2);
}

TEST(FrameDataTypes, AssignCloneAndSameAs)
{
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("Hit", TFrameDataKind::Box, 0));
    types.Add(TFrameDataType::Create("step", TFrameDataKind::Event, 2));
    const auto copy = types.Clone();
    EXPECT_TRUE(types.SameAs(copy.get()));
    // Comparing a non-empty list with null gives false.
    EXPECT_FALSE(types.SameAs(nullptr));

    const struct { const char* name; TFrameDataType value; } changes[] = {
        {"name case", TFrameDataType::Create("hit", TFrameDataKind::Box, 0)},
        {"kind", TFrameDataType::Create("Hit", TFrameDataKind::Point, 0)},
        {"colour", TFrameDataType::Create("Hit", TFrameDataKind::Box, 1)},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // Each case changes one field of the first entry on a fresh clone, so a failure names the
        // single field the comparison leaves out.
        auto changed = types.Clone();
        changed->SetItem(0, c.value);
        EXPECT_FALSE(types.SameAs(changed.get()));
    }
    // Same entries in the opposite order: SameAs compares position by position, not as a set.
    TFrameDataTypes reversed;
    reversed.Add(types.GetItem(1));
    reversed.Add(types.GetItem(0));
    EXPECT_FALSE(types.SameAs(&reversed));

    reversed.Assign(types);
    EXPECT_TRUE(reversed.SameAs(&types));
    // Assign with null empties the list instead of leaving it unchanged.
    reversed.Assign(nullptr);
    EXPECT_EQ(reversed.Count(), 0);
}

TEST(FrameData, BoxesAreNormalisedAndPointsAndEventsStayUnique)
{
    TFrameData data;
    // AddBox swaps reversed corners, so {5,5,2,1} is stored as left 2, top 1, right 5, bottom 5,
    // and returns the new index; a second box of the same type is kept too.
    EXPECT_EQ(data.AddBox("hit", {5, 5, 2, 1}), 0);
    EXPECT_EQ(data.Boxes()[0].Rect, (TRect{2, 1, 5, 5}));
    EXPECT_EQ(data.AddBox("hit", {1, 1, 3, 3}), 1);

    TPoint pos{7, 7};
    // A failed TryGetPoint resets pos from {7,7} to {0,0}, so callers can't rely on a default they
    // set beforehand.
    EXPECT_FALSE(data.TryGetPoint("muzzle", pos));
    EXPECT_EQ(pos, (TPoint{0, 0}));
    data.SetPoint("muzzle", {3, 4});
    data.SetPoint("foot", {1, 1});
    data.SetPoint("muzzle", {6, 2});
    ASSERT_EQ(data.Points().size(), 2u);
    EXPECT_EQ(data.Points()[0], TFramePoint::Create("muzzle", {6, 2})) << "moved in place, not appended";
    EXPECT_TRUE(data.TryGetPoint("muzzle", pos));
    EXPECT_EQ(pos, (TPoint{6, 2}));
    data.RemovePoint("muzzle");
    EXPECT_FALSE(data.TryGetPoint("muzzle", pos));

    // Setting an event twice stores it once, names match case-sensitively, and SetEvent(false)
    // removes it or does nothing when it is absent.
    data.SetEvent("step", true);
    data.SetEvent("step", true);
    EXPECT_EQ(data.Events().size(), 1u);
    EXPECT_TRUE(data.HasEvent("step"));
    EXPECT_FALSE(data.HasEvent("Step"));
    data.SetEvent("step", false);
    data.SetEvent("other", false);
    EXPECT_TRUE(data.Events().empty());
}

TEST(FrameData, ClipToDropsWhatLeavesTheCanvas)
{
    TFrameData data = SampleData();
    data.SetPoint("muzzle", {17, 0});
    data.SetPoint("foot", {16, 16});
    data.SetPoint("eye", {-1, 3});
    // The range 0..16 is inclusive: the hurt box {-4,2,3,20} is clamped to {0,2,3,16}, and the hit
    // box {16,0,20,5} shrinks to zero width and is dropped. Foot at {16,16} stays, muzzle (x 17)
    // and eye (x -1) go, and events are untouched.
    data.ClipTo(16, 16);
    ASSERT_EQ(data.Boxes().size(), 2u);
    EXPECT_EQ(data.Boxes()[0].Rect, (TRect{2, 0, 5, 4}));
    EXPECT_EQ(data.Boxes()[1].Rect, (TRect{0, 2, 3, 16}));
    std::vector<std::string> kept;
    for (const auto& p : data.Points()) kept.push_back(p.TypeName);
    EXPECT_EQ(kept, (std::vector<std::string>{"anchor", "foot"}));
    EXPECT_EQ(data.Events().size(), 2u);
}

TEST(FrameData, FlipAndOffsetWorkOnTheCornerGrid)
{
    TFrameData data = SampleData();
    const TFrameData original = data;
    // A horizontal flip maps x to width - x and swaps the sides: box {2,0,5,4} gets left 16-5=11
    // and right 16-2=14, and anchor x 16 becomes 0. Flipping twice restores the data exactly.
    data.Flip(TFlipAxis::Horizontal, 16, 16);
    EXPECT_EQ(data.Boxes()[0].Rect, (TRect{11, 0, 14, 4}));
    EXPECT_EQ(data.Points()[0].Pos, (TPoint{0, 3}));
    data.Flip(TFlipAxis::Horizontal, 16, 16);
    EXPECT_TRUE(data.SameAs(&original));

    // Vertically y maps to height - y with height 10: top 10-4=6, bottom 10-0=10, and anchor y 3
    // becomes 7.
    data.Flip(TFlipAxis::Vertical, 16, 10);
    EXPECT_EQ(data.Boxes()[0].Rect, (TRect{2, 6, 5, 10}));
    EXPECT_EQ(data.Points()[0].Pos, (TPoint{16, 7}));
    data.Flip(TFlipAxis::Vertical, 16, 10);
    EXPECT_TRUE(data.SameAs(&original));

    // Offset shifts without clipping: {-4,2,3,20} moved by -3,2 becomes {-7,4,0,22}, left of the
    // canvas.
    data.Offset(-3, 2);
    EXPECT_EQ(data.Boxes()[1].Rect, (TRect{-7, 4, 0, 22}));
    EXPECT_EQ(data.Points()[0].Pos, (TPoint{13, 5}));
}

TEST(FrameData, RenameAndRemoveTypes)
{
    TFrameData data = SampleData();
    // The event is already present, so Events stays step, hit before the rename.
    data.SetEvent("hit", true);
    // RenameType changes boxes and events of that exact name in place and keeps their order; the
    // hurt box is untouched.
    data.RenameType("hit", "strike");
    EXPECT_EQ(data.Boxes()[0].TypeName, "strike");
    EXPECT_EQ(data.Boxes()[1].TypeName, "hurt");
    EXPECT_EQ(data.Boxes()[2].TypeName, "strike");
    EXPECT_EQ(data.Events(), (std::vector<std::string>{"step", "strike"}));
    // Names are case-sensitive, so renaming Strike finds nothing.
    data.RenameType("Strike", "x");
    EXPECT_EQ(data.Boxes()[0].TypeName, "strike");

    data.Events().push_back("strike");  // a file may repeat an event; only the first goes
    // RemoveType drops both strike boxes but only the first of the two strike events.
    data.RemoveType("strike");
    ASSERT_EQ(data.Boxes().size(), 1u);
    EXPECT_EQ(data.Boxes()[0].TypeName, "hurt");
    EXPECT_EQ(data.Events(), (std::vector<std::string>{"step", "strike"}));
    // Removing a type also drops its points.
    data.RemoveType("anchor");
    EXPECT_TRUE(data.Points().empty());
}

TEST(FrameData, SameAsIsOrderSensitiveAndNullMeansEmpty)
{
    TFrameData empty;
    // An empty frame counts as equal to null; a non-empty one does not.
    EXPECT_TRUE(empty.SameAs(nullptr));
    const TFrameData data = SampleData();
    EXPECT_FALSE(data.SameAs(nullptr));
    EXPECT_FALSE(data.SameAs(&empty));

    auto copy = data.Clone();
    EXPECT_TRUE(data.SameAs(copy.get()));
    // Swapping two events breaks equality, since order is compared.
    std::swap(copy->Events()[0], copy->Events()[1]);
    EXPECT_FALSE(data.SameAs(copy.get()));
    copy = data.Clone();
    copy->Boxes()[1].Rect.Bottom = 19;
    EXPECT_FALSE(data.SameAs(copy.get()));
    copy = data.Clone();
    copy->Points()[0].TypeName = "Anchor";
    EXPECT_FALSE(data.SameAs(copy.get()));

    // Assign(nullptr) and Clear both leave the frame empty.
    copy->Assign(nullptr);
    EXPECT_TRUE(copy->IsEmpty());
    copy->Assign(data);
    EXPECT_TRUE(copy->SameAs(&data));
    copy->Clear();
    EXPECT_TRUE(copy->IsEmpty());
}

TEST(FrameDataState, SameAsDataOfAndMemorySize)
{
    TFrameDataState state;
    state.Types().Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 0));
    state.Types().Add(TFrameDataType::Create("step", TFrameDataKind::Event, 1));
    // Frame ids pair with Data by position: id 7 goes with Data()[0], id 3 with Data()[1].
    state.FrameIds() = {7, 3};
    state.Data().push_back(std::make_unique<TFrameData>(SampleData()));
    state.Data().push_back(TFrameData::Create());
    // 64 + 2 types + 2 frames + 3 boxes, 1 point and 2 events.
    EXPECT_EQ(state.MemorySize(), 64 + 2 * 64 + 2 * 32 + 6 * 48);
    // The filled state totals 64 + 128 + 64 + 288 = 544; an empty state reports only the 64 base.
    EXPECT_EQ(TFrameDataState().MemorySize(), 64);

    EXPECT_EQ(state.DataOf(7), state.Data()[0].get());
    EXPECT_EQ(state.DataOf(3), state.Data()[1].get());
    // An id missing from FrameIds yields nullptr rather than throwing.
    EXPECT_EQ(state.DataOf(4), nullptr);

    // Deep copy built by hand: types by Assign, ids by value and each frame by Clone, so edits to
    // the copy never reach state.
    const auto copyOf = [](const TFrameDataState& ASource) {
        auto copy = TFrameDataState::Create();
        copy->Types().Assign(ASource.Types());
        copy->FrameIds() = ASource.FrameIds();
        for (const auto& data : ASource.Data()) copy->Data().push_back(data->Clone());
        return copy;
    };
    EXPECT_TRUE(state.SameAs(copyOf(state).get()));
    EXPECT_FALSE(state.SameAs(nullptr));

    auto other = copyOf(state);
    // Each variant changes one part, whether an id, one frame's events, the types list or the
    // number of frames, and each must make SameAs false.
    other->FrameIds()[1] = 4;
    EXPECT_FALSE(state.SameAs(other.get()));
    other = copyOf(state);
    other->Data()[1]->SetEvent("step", true);
    EXPECT_FALSE(state.SameAs(other.get()));
    other = copyOf(state);
    other->Types().Delete(1);
    EXPECT_FALSE(state.SameAs(other.get()));
    other = copyOf(state);
    other->FrameIds().pop_back();
    other->Data().pop_back();
    EXPECT_FALSE(state.SameAs(other.get()));
}
