/*
 * Checks the stored decimal separator and WithRegionalDecimal: in the first case only the later of
 * two occurrences of "3.25" takes the comma, while text without the number, a number without a
 * point, or a "." setting leave the text unchanged.
 */
#include "tools/UDecimalText.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(DecimalTextTest, WritesTheNumberWithTheRegionalSeparator)
{
    SetDecimalSeparator(",");
    EXPECT_EQ(DecimalSeparator(), ",");
    EXPECT_EQ(WithRegionalDecimal("length 3.25 px. 3.25 again", "3.25"), "length 3.25 px. 3,25 again");
    EXPECT_EQ(WithRegionalDecimal("no number here.", "1.5"), "no number here.");
    EXPECT_EQ(WithRegionalDecimal("12 px.", "12"), "12 px.");
    SetDecimalSeparator(".");
    EXPECT_EQ(WithRegionalDecimal("3.25", "3.25"), "3.25");
    // An empty setting does not leave the separator empty; it falls back to the environment's.
    SetDecimalSeparator({});
    EXPECT_FALSE(DecimalSeparator().empty()) << "the environment's separator";
}

} // namespace
} // namespace qm
