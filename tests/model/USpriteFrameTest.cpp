/*
 * Tests TSpriteFrame: duration checks, per-frame ids, linked and plain clones, and the cel list's
 * count of how many frames hold each TPixelBuffer through Holders(). Cels are held by shared_ptr,
 * so the tests watch both the holder count a buffer reports and, through weak_ptr, when a buffer
 * is freed.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/USpriteFrame.h"

using namespace qm;

namespace {

std::shared_ptr<TPixelBuffer> Blank() { return std::make_shared<TPixelBuffer>(4, 4); }

// A frame with two cels whose first pixels hold 1 and 2.
std::unique_ptr<TSpriteFrame> TwoCelFrame()
{
    auto frame = std::make_unique<TSpriteFrame>(80);
    for (int32_t i = 0; i < 2; ++i) {
        auto cel = Blank();
        cel->SetPixel(0, 0, static_cast<uint8_t>(i + 1));
        frame->InsertCel(i, cel);
    }
    return frame;
}

} // namespace

TEST(SpriteFrame, DurationMustBePositive)
{
    for (int duration : {0, -5}) {
        SCOPED_TRACE(duration);
        try {
            TSpriteFrame frame(duration);
            FAIL() << "accepted";
        } catch (const ESpriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Durata del frame non valida: " + std::to_string(duration));
        }
    }
    TSpriteFrame frame(1);
    EXPECT_EQ(frame.Duration(), 1);
    EXPECT_THROW(frame.SetDuration(0), ESpriteError);
    EXPECT_EQ(frame.Duration(), 1);
    TSpriteFrame next(5);
    // Frame ids are consecutive across frames.
    EXPECT_EQ(next.Id(), frame.Id() + 1);
    EXPECT_TRUE(frame.Data().IsEmpty());
    EXPECT_FALSE(frame.Mirrored());
}

TEST(SpriteFrame, CloneLinkedSharesAndCountsHolders)
{
    auto frame = TwoCelFrame();
    frame->Data().AddBox("hit", {0, 0, 2, 2});
    frame->SetMirrored(true);
    {
        // A linked clone gets a new id and keeps the duration. It shares the cels and the frame
        // data but does not carry the mirrored flag.
        auto linked = frame->CloneLinked();
        EXPECT_NE(linked->Id(), frame->Id());
        EXPECT_EQ(linked->Duration(), 80);
        EXPECT_FALSE(linked->Mirrored());
        EXPECT_TRUE(linked->Data().SameAs(&frame->Data()));
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(frame->IsLinked(i));
            EXPECT_TRUE(linked->IsLinked(i));
            EXPECT_EQ(&linked->GetCel(i), &frame->GetCel(i));
            EXPECT_EQ(frame->GetCel(i).Holders(), 2);
        }
    }
    // When the clone is destroyed, each cel's holder count drops back to 1 and the frame no longer
    // counts as linked.
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(frame->IsLinked(i));
        EXPECT_EQ(frame->GetCel(i).Holders(), 1);
    }
}

TEST(SpriteFrame, CloneCopiesCelsIndependently)
{
    auto frame = TwoCelFrame();
    frame->SetMirrored(true);
    auto copy = frame->Clone();
    // A plain clone copies the cels, so edits on one frame stay off the other. It also drops the
    // mirrored flag.
    EXPECT_FALSE(copy->Mirrored());
    copy->GetCel(1).SetPixel(0, 0, 9);
    EXPECT_EQ(frame->GetCel(1).GetPixel(0, 0), 2);
    EXPECT_EQ(copy->GetCel(0).GetPixel(0, 0), 1);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(frame->IsLinked(i));
        EXPECT_FALSE(copy->IsLinked(i));
    }
}

TEST(SpriteFrame, CelListKeepsHolderCounts)
{
    auto frame = TwoCelFrame();
    std::weak_ptr<TPixelBuffer> first = frame->CelPtr(0);
    auto second = frame->CelPtr(1);
    // Replacing a cel with the buffer it already holds leaves the holder count at 1.
    frame->ReplaceCel(1, second); // replacing a cel by itself is harmless
    EXPECT_EQ(second->Holders(), 1);
    frame->MoveCel(0, 1);
    EXPECT_EQ(frame->CelPtr(0), second);
    EXPECT_EQ(frame->GetCel(1).GetPixel(0, 0), 1);

    frame->DeleteCel(1); // last holder: the buffer goes
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(frame->CelCount(), 1);

    auto replacement = Blank();
    frame->ReplaceCel(0, replacement);
    // `second` is still alive through the local shared_ptr, yet it reports 0 holders: Holders
    // counts frames, not pointers.
    EXPECT_EQ(second->Holders(), 0);
    EXPECT_EQ(replacement->Holders(), 1);

    EXPECT_THROW(frame->GetCel(1), std::out_of_range);
    EXPECT_THROW(frame->DeleteCel(-1), std::out_of_range);
    // With one cel, index 3 is past the end. Inserting at index 1, the count, is allowed below.
    EXPECT_THROW(frame->InsertCel(3, Blank()), std::out_of_range);
    EXPECT_THROW(frame->ReplaceCel(2, Blank()), std::out_of_range);
    frame->InsertCel(1, std::make_unique<TPixelBuffer>(4, 4)); // a fresh buffer moves to the frame
    EXPECT_EQ(frame->CelCount(), 2);
}
