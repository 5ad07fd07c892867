/*
 * Tests for TPixelBuffer, a grid of 8-bit indices that is width by height in size. They check the
 * limits on each side at construction, that point and rectangle access are clipped, and pasting
 * with an optional skip of zero pixels. They also cover resizing, remapping, comparison, row
 * bounds errors, holder counting, and copy-on-write sharing through Share.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <utility>
#include <vector>

#include "model/UPixelBuffer.h"

using namespace qm;

TEST(PixelBuffer, CreateValidatesEachSide)
{
    // Sides of 1 and 4096 pass, while 0, -3 and 4097 are rejected, and the message names both
    // sides as given.
    const struct { int w, h; bool ok; } cases[] = {
        {0, 5, false}, {1, 1, true}, {4096, 4096, true}, {4097, 1, false}, {1, -3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        if (c.ok) {
            TPixelBuffer b(c.w, c.h);
            EXPECT_TRUE(b.IsEmpty());
            EXPECT_EQ(b.Holders(), 0);
        } else {
            try {
                TPixelBuffer b(c.w, c.h);
                // This is reached only when the constructor accepts the size; an exception of
                // another type escapes and also fails the test.
                FAIL() << "accepted";
            } catch (const ESpriteError& e) {
                EXPECT_EQ(std::string(e.what()), "Dimensione non valida: " + std::to_string(c.w) + " x " +
                                                      std::to_string(c.h));
            }
        }
    }
}

TEST(PixelBuffer, PointAccessIgnoresOutsidePoints)
{
    TPixelBuffer b(3, 2);
    // Writes outside the buffer are dropped without error, so it stays empty; reads outside return
    // 0.
    b.SetPixel(-1, 0, 7);
    b.SetPixel(3, 1, 7);
    EXPECT_TRUE(b.IsEmpty());
    b.SetPixel(2, 1, 7);
    EXPECT_EQ(b.GetPixel(2, 1), 7);
    EXPECT_EQ(b.GetPixel(-1, 0), 0);
    EXPECT_TRUE(b.UsesIndex(7));
    EXPECT_FALSE(b.UsesIndex(8));
}

TEST(PixelBuffer, ClipRectIsTheSingleClippingRule)
{
    TPixelBuffer b(10, 8);
    // Rects are left, top, right, bottom: {-5,-5,3,20} on 10x8 clamps to {0,0,3,8}, while one
    // fully outside or with right 4 below left 5 clips to an empty TRect.
    EXPECT_EQ(b.ClipRect({-5, -5, 3, 20}), (TRect{0, 0, 3, 8}));
    EXPECT_EQ(b.ClipRect({20, 20, 30, 30}), TRect{});
    EXPECT_EQ(b.ClipRect({5, 2, 4, 6}), TRect{});
    b.FillRect({8, 6, 20, 20}, 3);
    EXPECT_EQ(b.GetPixel(9, 7), 3);
    EXPECT_EQ(b.GetPixel(7, 7), 0);
    // CopyRect clips first: {7,5,12,12} keeps columns 7..9 and rows 5..7, so the copy is 3x3 and
    // its (2,2) is the filled (9,7).
    auto part = b.CopyRect({7, 5, 12, 12});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Width(), 3);
    EXPECT_EQ(part->Height(), 3);
    EXPECT_EQ(part->GetPixel(2, 2), 3);
    // A rect that clips to nothing yields nullptr rather than an empty buffer.
    EXPECT_EQ(b.CopyRect({-4, -4, 0, 0}), nullptr);
}

TEST(PixelBuffer, PasteClipsAndCanSkipTransparentPixels)
{
    TPixelBuffer source(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) source.SetPixel(x, y, static_cast<uint8_t>(1 + y * 4 + x));
    TPixelBuffer target(3, 3);
    target.Clear(9);
    // At offset -2,-2 source (2,2) lands on (0,0) and (3,3) on (1,1); target column 2 and row 2
    // lie past the source and keep 9.
    target.Paste(source, -2, -2, false);
    EXPECT_EQ(target.GetPixel(0, 0), 11);
    EXPECT_EQ(target.GetPixel(1, 1), 16);
    EXPECT_EQ(target.GetPixel(2, 2), 9);
    EXPECT_EQ(target.GetPixel(2, 0), 9);

    // Offsets at the 32-bit limits are simply outside.
    auto untouched = target.Clone();
    // The extreme offsets must not wrap the clipping sums back inside.
    target.Paste(source, INT32_MAX, INT32_MAX, false);
    target.Paste(source, INT32_MIN, INT32_MIN, false);
    EXPECT_TRUE(target.SameAs(untouched.get()));

    TPixelBuffer blank(4, 4);
    auto before = target.Clone();
    // With skipping on, the all-zero source writes nothing; with it off, its zeros overwrite the
    // whole 3x3 target.
    target.Paste(blank, 0, 0, true);
    EXPECT_TRUE(target.SameAs(before.get()));
    target.Paste(blank, 0, 0, false);
    EXPECT_TRUE(target.IsEmpty());
}

TEST(PixelBuffer, ResizedRemapAndSameAs)
{
    TPixelBuffer b(2, 2);
    b.Clear(4);
    // Growing 2x2 to 4x3 with offset 1,1 puts the old pixels at columns and rows 1..2, leaving the
    // new ones at 0.
    auto bigger = b.Resized(4, 3, 1, 1);
    EXPECT_EQ(bigger->GetPixel(0, 0), 0);
    EXPECT_EQ(bigger->GetPixel(2, 2), 4);
    EXPECT_THROW(b.Resized(0, 3, 0, 0), ESpriteError);

    TIndexMap map = IdentityIndexMap();
    map[4] = 2;
    b.Remap(map);
    EXPECT_EQ(b.GetPixel(1, 1), 2);

    TPixelBuffer one(1, 1), other(1, 1);
    EXPECT_TRUE(one.SameAs(&other));
    EXPECT_FALSE(one.SameAs(nullptr));
    other.SetPixel(0, 0, 1);
    EXPECT_FALSE(one.SameAs(&other));
    // After Assign, the 1x1 buffer matches the 2x2 b, so size and pixels both follow the source.
    one.Assign(b);
    EXPECT_TRUE(one.SameAs(&b));
}

TEST(PixelBuffer, RowDataChecksTheRow)
{
    TPixelBuffer b(1, 1);
    EXPECT_NO_THROW(b.RowData(0));
    try {
        b.RowData(1);
        FAIL();
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "Riga fuori dai bordi: 1");
    }
}

TEST(PixelBuffer, HolderCountFollowsRetainAndRelease)
{
    TPixelBuffer b(1, 1);
    b.Retain();
    b.Retain();
    EXPECT_EQ(b.Holders(), 2);
    // Release returns the remaining count, and a clone starts with no holders.
    EXPECT_EQ(b.Release(), 1);
    auto copy = b.Clone();
    EXPECT_EQ(copy->Holders(), 0);
}

// Every writing call on a buffer whose pixels are shared copies them first, on either side.
TEST(PixelBuffer, ASharedCopyIsCopiedOnTheFirstWriteOfEitherSide)
{
    // Every entry is one writing call, including non-const Data and RowData, which count as
    // writes.
    const std::vector<std::pair<const char*, std::function<void(TPixelBuffer&)>>> writes = {
        {"SetPixel", [](TPixelBuffer& A) { A.SetPixel(1, 1, 9); }},
        {"Clear", [](TPixelBuffer& A) { A.Clear(9); }},
        {"FillRect", [](TPixelBuffer& A) { A.FillRect({0, 0, 2, 2}, 9); }},
        {"Paste", [](TPixelBuffer& A) {
             TPixelBuffer dot(1, 1);
             dot.SetPixel(0, 0, 9);
             A.Paste(dot, 1, 1, false);
         }},
        {"Remap", [](TPixelBuffer& A) {
             TIndexMap map{};
             for (int i = 0; i < 256; ++i) map[static_cast<size_t>(i)] = static_cast<uint8_t>(9);
             A.Remap(map);
         }},
        {"Data", [](TPixelBuffer& A) { A.Data()[4] = 9; }},
        {"RowData", [](TPixelBuffer& A) { A.RowData(1)[1] = 9; }},
        {"Assign", [](TPixelBuffer& A) {
             TPixelBuffer other(3, 3);
             other.Clear(9);
             A.Assign(other);
         }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        // The write goes to either side in turn, so both the original and the shared copy must
        // detach.
        for (const bool writeTheOriginal : {true, false}) {
            TPixelBuffer original(3, 3);
            for (int32_t i = 0; i < 9; ++i) original.SetPixel(i % 3, i / 3, static_cast<uint8_t>(i + 1));
            const auto before = original.Clone();
            auto shared = original.Share();
            EXPECT_TRUE(original.SharesPixels());
            // Const Data is used so that reading the pointer does not itself trigger a copy.
            EXPECT_EQ(std::as_const(*shared).Data(), std::as_const(original).Data());
            TPixelBuffer& written = writeTheOriginal ? original : *shared;
            const TPixelBuffer& kept = writeTheOriginal ? *shared : original;
            write(written);
            EXPECT_EQ(written.GetPixel(1, 1), 9);
            EXPECT_TRUE(kept.SameAs(before.get()));
            EXPECT_FALSE(written.SharesPixels());
        }
    }
    // Once the other holder is gone, a write keeps the storage.
    TPixelBuffer alone(2, 2);
    const uint8_t* storage = std::as_const(alone).Data();
    alone.Share().reset();
    alone.SetPixel(0, 0, 1);
    EXPECT_EQ(std::as_const(alone).Data(), storage);
}
