#include "views/core/UDocumentHolds.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace qm {
namespace {

TEST(DocumentHolds, ADocumentStaysHeldUntilItsLastHoldHasGoneAndOnlyThenTheWaitersHear)
{
    TDocumentHolds holds;
    int32_t released = 0;
    holds.SetOnAllReleased([&] { ++released; });
    {
        const TDocumentHold first = holds.Take(7);
        TDocumentHold second = holds.Take(7);
        const TDocumentHold other = holds.Take(9);
        EXPECT_TRUE(holds.Held(7));
        EXPECT_TRUE(holds.Held(9));
        EXPECT_FALSE(holds.Held(8));
        second.Release();
        second.Release();  // a second release lets nothing else go
        EXPECT_EQ(second.Identity(), 0u);
        EXPECT_TRUE(holds.Held(7)) << "the first hold still holds it";
        EXPECT_EQ(released, 0);
    }
    EXPECT_FALSE(holds.Any());
    EXPECT_EQ(released, 1) << "once, when the last hold went";
}

TEST(DocumentHolds, AMovedHoldLetsGoOnceAndNothingHoldsNothing)
{
    TDocumentHolds holds;
    int32_t released = 0;
    holds.SetOnAllReleased([&] { ++released; });
    EXPECT_EQ(holds.Take(0).Identity(), 0u);
    EXPECT_FALSE(holds.Any());
    std::vector<TDocumentHold> kept;
    {
        TDocumentHold hold = holds.Take(3);
        kept.push_back(std::move(hold));
    }
    EXPECT_TRUE(holds.Held(3)) << "the moved-from hold let nothing go";
    TDocumentHold replaced = holds.Take(4);
    replaced = holds.Take(5);
    EXPECT_FALSE(holds.Held(4)) << "a hold assigned over lets its old document go";
    EXPECT_TRUE(holds.Held(5));
    kept.clear();
    replaced = TDocumentHold();
    EXPECT_FALSE(holds.Any());
    EXPECT_EQ(released, 1);
}

TEST(DocumentHolds, AHoldThatOutlivesItsRegistryLetsGoOfNothing)
{
    auto holds = std::make_unique<TDocumentHolds>();
    bool heard = false;
    holds->SetOnAllReleased([&] { heard = true; });
    TDocumentHold hold = holds->Take(1);
    holds.reset();
    hold.Release();
    EXPECT_FALSE(heard);
}

} // namespace
} // namespace qm
