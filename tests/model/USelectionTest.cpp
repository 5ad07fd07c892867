/*
 * Exercises TSelection, a per-pixel mask that also keeps a pixel count and a bounding rectangle,
 * through gtest cases. Single-pixel edits, whole-mask operations, mode-based combining and mask
 * replacement are each followed by checks that Count and Bounds still agree with the mask. These
 * checks mean the cached values must follow the mask both when it grows and when it shrinks.
 * Combine and ReplaceMask must also leave only 0 and 1 bytes, and must reject a size mismatch
 * without touching the current mask. The last case covers the copying calls Clone, Offset, Resized
 * and Assign.
 */
#include <gtest/gtest.h>

#include "model/USelection.h"

using namespace qm;

namespace {

// Scans every byte of the mask, not just the selected area, so a stray 7 or 255 left anywhere by
// Combine or ReplaceMask fails the check.
bool OnlyZeroAndOne(const TSelection& ASelection)
{
    const TPixelBuffer& mask = ASelection.Mask();
    return std::all_of(mask.Data(), mask.Data() + mask.ByteSize(), [](uint8_t v) { return v <= 1; });
}

} // namespace

TEST(Selection, NewSelectionIsEmpty)
{
    TSelection selection(10, 10);
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_EQ(selection.Count(), 0);
    EXPECT_EQ(selection.Bounds(), TRect{});
    EXPECT_EQ(selection.Width(), 10);
    // A zero width is refused at construction, so an empty mask never exists.
    EXPECT_THROW(TSelection(0, 10), ESpriteError);
}

TEST(Selection, SetPixelKeepsCountAndBounds)
{
    TSelection selection(10, 10);
    selection.SetPixel(3, 5, true);
    EXPECT_EQ(selection.Count(), 1);
    // Bounds are half-open: the single pixel (3, 5) gives right and bottom of 4 and 6.
    EXPECT_EQ(selection.Bounds(), (TRect{3, 5, 4, 6}));
    // Coordinates outside the 10 x 10 mask are ignored silently rather than throwing, so the count
    // stays at 1.
    selection.SetPixel(-1, 0, true);
    selection.SetPixel(10, 0, true);
    EXPECT_EQ(selection.Count(), 1);
    // Bounds grow left, right and down from the first pixel found.
    selection.SetPixel(7, 2, true);
    selection.SetPixel(1, 9, true);
    EXPECT_EQ(selection.Count(), 3);
    // Union of (3, 5), (7, 2) and (1, 9): left 1, top 2, right 7 + 1, bottom 9 + 1.
    EXPECT_EQ(selection.Bounds(), (TRect{1, 2, 8, 10}));
    EXPECT_TRUE(selection.Contains(7, 2));
    EXPECT_FALSE(selection.Contains(-7, 2));
    selection.SetPixel(7, 2, false);
    selection.SetPixel(1, 9, false);
    // Deselecting the outer pixels shrinks the bounds back, so Bounds is recomputed when pixels
    // are removed, not only widened.
    EXPECT_EQ(selection.Bounds(), (TRect{3, 5, 4, 6}));
}

TEST(Selection, WholeMaskOperations)
{
    TSelection selection(8, 6);
    selection.SelectRect({5, -2, 20, 3});
    // The rectangle is clipped to the 8 x 6 mask: x 5..8 and y 0..3 leave 3 x 3 = 9 pixels.
    EXPECT_EQ(selection.Count(), 9);
    EXPECT_EQ(selection.Bounds(), (TRect{5, 0, 8, 3}));
    selection.SelectRect({0, 0, 1, 1});  // clears first
    EXPECT_EQ(selection.Count(), 1);
    selection.Invert();
    // Inverting one selected pixel out of 8 x 6 = 48 leaves 47.
    EXPECT_EQ(selection.Count(), 47);
    EXPECT_EQ(selection.Bounds(), (TRect{0, 0, 8, 6}));
    selection.SelectAll();
    selection.Invert();
    EXPECT_TRUE(selection.IsEmpty());
    selection.SelectAll();
    selection.Clear();
    EXPECT_TRUE(selection.IsEmpty());
}

TEST(Selection, CombineModes)
{
    TSelection shape(10, 10);
    shape.SelectRect({0, 0, 6, 10});
    // The target starts as columns 4..8 (40 pixels) and the shape is columns 0..6 (60). The union
    // 0..8 gives 80, the difference 6..8 gives 20, and the overlap 4..6 gives 20.
    const struct { TSelectionMode mode; int32_t count; TRect bounds; } cases[] = {
        {TSelectionMode::Replace, 60, {0, 0, 6, 10}},
        {TSelectionMode::Add, 80, {0, 0, 8, 10}},
        {TSelectionMode::Subtract, 20, {6, 0, 8, 10}},
        {TSelectionMode::Intersect, 20, {4, 0, 6, 10}},
    };
    for (const auto& c : cases) {
        // Labels any failure with the numeric mode, because the four cases share one loop.
        SCOPED_TRACE(static_cast<int>(c.mode));
        TSelection selection(10, 10);
        selection.SelectRect({4, 0, 8, 10});
        selection.Combine(shape, c.mode);
        EXPECT_EQ(selection.Count(), c.count);
        EXPECT_EQ(selection.Bounds(), c.bounds);
        EXPECT_TRUE(OnlyZeroAndOne(selection));
    }
    TSelection full(10, 10);
    full.SelectAll();
    TSelection selection(10, 10);
    selection.SelectRect({1, 1, 3, 3});
    selection.Combine(full, TSelectionMode::Subtract);
    EXPECT_TRUE(selection.IsEmpty());
    selection.SelectAll();
    // Intersecting with a freshly built, empty selection must clear a full one.
    selection.Combine(TSelection(10, 10), TSelectionMode::Intersect);
    EXPECT_TRUE(selection.IsEmpty());
}

TEST(Selection, CombineRefusesAnotherSize)
{
    TSelection selection(10, 11);
    selection.SelectAll();
    try {
        selection.Combine(TSelection(10, 10), TSelectionMode::Replace);
        FAIL();
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "Le due selezioni hanno dimensioni diverse");
    }
    // The refused Combine left the full 10 x 11 mask in place: 110 pixels.
    EXPECT_EQ(selection.Count(), 110);
}

TEST(Selection, ReplaceMaskNormalisesAndRefusesAnotherSize)
{
    TSelection selection(3, 2);
    auto mask = TPixelBuffer::Create(3, 2);
    mask->SetPixel(0, 0, 7);
    mask->SetPixel(2, 1, 255);
    selection.ReplaceMask(std::move(mask));
    EXPECT_TRUE(OnlyZeroAndOne(selection));
    EXPECT_EQ(selection.Count(), 2);
    // The nonzero values 7 and 255 both count as selected. They sit at (0, 0) and (2, 1), so the
    // bounds span the whole 3 x 2 mask.
    EXPECT_EQ(selection.Bounds(), (TRect{0, 0, 3, 2}));

    auto other = TPixelBuffer::Create(2, 3);
    try {
        selection.ReplaceMask(std::move(other));
        FAIL();
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "La maschera ha una dimensione diversa dalla selezione");
    }
    ASSERT_NE(other, nullptr);  // the caller keeps it
    EXPECT_EQ(selection.Width(), 3);
    // The rejected mask changed neither the size nor the count.
    EXPECT_EQ(selection.Count(), 2);
}

TEST(Selection, CopiesOffsetAndResize)
{
    TSelection selection(6, 4);
    // The rectangle covers (1, 1) and (2, 1), giving a count of 2.
    selection.SelectRect({1, 1, 3, 2});
    const auto copy = selection.Clone();
    EXPECT_TRUE(copy->SameAs(&selection));
    EXPECT_FALSE(copy->SameAs(nullptr));
    EXPECT_EQ(copy->Count(), 2);

    const auto moved = selection.Offset(4, 2);
    EXPECT_EQ(moved->Width(), 6);
    EXPECT_EQ(moved->Count(), 1);
    // Offset keeps the 6 x 4 size. The pixels move to (5, 3) and (6, 3), and the second falls off
    // the right edge, so only one survives.
    EXPECT_EQ(moved->Bounds(), (TRect{5, 3, 6, 4}));
    EXPECT_FALSE(moved->SameAs(&selection));

    const auto grown = selection.Resized(10, 5, 2, 0);
    EXPECT_EQ(grown->Width(), 10);
    EXPECT_EQ(grown->Height(), 5);
    // Resized makes a 10 x 5 mask and shifts the content by (2, 0), so {1, 1, 3, 2} becomes {3, 1,
    // 5, 2}.
    EXPECT_EQ(grown->Bounds(), (TRect{3, 1, 5, 2}));
    EXPECT_FALSE(grown->SameAs(&selection));

    // Assign takes the other size along and refreshes the cache.
    selection.Assign(*grown);
    EXPECT_EQ(selection.Width(), 10);
    EXPECT_EQ(selection.Bounds(), (TRect{3, 1, 5, 2}));
    EXPECT_TRUE(selection.SameAs(grown.get()));
}
