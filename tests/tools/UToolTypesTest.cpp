/*
 * Checks the value types that tools share: options that keep one integer clamped to a range and
 * call their handler only when the stored value really changes, pointer events carrying a
 * position, button and modifier set, and key hints pairing keys with an action. Each option kind
 * maps onto the same integer: numbers use their given bounds, toggles run from 0 to 1, and choices
 * run from 0 to one less than the label count. A handler can only be set after creation, so every
 * call count starts from zero.
 */
#include <gtest/gtest.h>

#include "tools/UToolTypes.h"

using namespace qm;

TEST(ToolOption, NumberClampsAndReportsOnlyRealChanges)
{
    // The default 100 lies above the maximum 64, so creation stores 64.
    auto option = TToolOption::CreateNumber("size", "Dimensione", 1, 64, 100);
    EXPECT_EQ(option->Kind(), TToolOptionKind::Number);
    EXPECT_EQ(option->Value(), 64);
    int calls = 0;
    option->SetOnChange([&](TToolOption& ASender) {
        EXPECT_EQ(&ASender, option.get());
        ++calls;
    });
    // 0 clamps to the minimum 1, which differs from 64, so this is one call; the writes of 1 and
    // -50 (clamped to 1) that follow match what is stored and add none.
    option->SetValue(0);
    EXPECT_EQ(option->Value(), 1);
    EXPECT_EQ(calls, 1);
    option->SetValue(1);
    option->SetValue(-50);
    EXPECT_EQ(calls, 1);
    // 70 clamps to 64, which differs from the stored 1, so the count reaches 2.
    option->SetValue(70);
    EXPECT_EQ(option->Value(), 64);
    EXPECT_EQ(calls, 2);
}

TEST(ToolOption, ConstructorsNeverCallTheHandler)
{
    // A handler can only be installed after creation, so creation must leave nothing for it to
    // hear: the default is stored already clamped, and writing that value (or the same
    // out-of-range default) back is no change. Only a real change calls the handler, once.
    const struct {
        const char* name;
        std::unique_ptr<TToolOption> option;
        int32_t outside, stored, other;
    } cases[] = {
        {"number below", TToolOption::CreateNumber("tolerance", "Tolleranza", 0, 100, -5), -5, 0, 7},
        {"number above", TToolOption::CreateNumber("size", "Dimensione", 1, 64, 100), 100, 64, 2},
        {"toggle", TToolOption::CreateToggle("pixelPerfect", "Pixel perfect", true), 9, 1, 0},
        {"choice", TToolOption::CreateChoice("shape", "Forma", {"Quadrata", "Rotonda"}, 5), 5, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh option has no handler installed.
        EXPECT_FALSE(c.option->OnChange());
        EXPECT_EQ(c.option->Value(), c.stored);
        int calls = 0;
        c.option->SetOnChange([&](TToolOption&) { ++calls; });
        // For the toggle 9 clamps to 1, and for the two-label choice 5 clamps to 1, which is the
        // value already stored in both cases.
        c.option->SetValue(c.outside);
        c.option->SetValue(c.stored);
        EXPECT_EQ(calls, 0);
        c.option->SetValue(c.other);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(c.option->Value(), c.other);
    }
}

TEST(ToolOption, ToggleThroughAsBoolean)
{
    auto option = TToolOption::CreateToggle("pixelPerfect", "Pixel perfect", false);
    EXPECT_EQ(option->Kind(), TToolOptionKind::Toggle);
    EXPECT_EQ(option->MinValue(), 0);
    EXPECT_EQ(option->MaxValue(), 1);
    EXPECT_FALSE(option->AsBoolean());
    int calls = 0;
    option->SetOnChange([&](TToolOption&) { ++calls; });
    option->SetAsBoolean(true);
    option->SetAsBoolean(true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(option->Value(), 1);
    // 9 clamps to the toggle maximum of 1, which is already stored, so no call follows.
    option->SetValue(9);
    EXPECT_EQ(option->Value(), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(TToolOption::CreateToggle("a", "b", true)->Value(), 1);
}

TEST(ToolOption, ChoiceRangeFollowsTheLabels)
{
    // Two labels give the range 0 to 1, so the default 5 is stored as 1 and the later -3 as 0.
    auto option = TToolOption::CreateChoice("shape", "Forma", {"Quadrata", "Rotonda"}, 5);
    EXPECT_EQ(option->Kind(), TToolOptionKind::Choice);
    EXPECT_EQ(option->Value(), 1);
    EXPECT_EQ(option->MaxValue(), 1);
    ASSERT_EQ(option->Choices().size(), 2u);
    EXPECT_EQ(option->Choices()[1], "Rotonda");
    option->SetValue(-3);
    EXPECT_EQ(option->Value(), 0);
    EXPECT_EQ(option->Id(), "shape");
    EXPECT_EQ(option->Caption(), "Forma");
}

TEST(ToolPointer, CarriesNegativePositionsAndModifiers)
{
    const auto p = TToolPointer::Create(-2, 7, TPointerButton::Secondary, {TToolModifier::Shift, TToolModifier::Alt});
    EXPECT_EQ(p.Point(), (TPoint{-2, 7}));
    EXPECT_EQ(p.Button, TPointerButton::Secondary);
    EXPECT_TRUE(p.Modifiers.Contains(TToolModifier::Shift));
    EXPECT_FALSE(p.Modifiers.Contains(TToolModifier::Ctrl));
    EXPECT_TRUE(p.Modifiers.Contains(TToolModifier::Alt));
    // Shift and Alt set bits 0 and 2, giving 0b101, while Ctrl alone is bit 1, as FromBits(0b010)
    // shows.
    EXPECT_EQ(p.Modifiers.Bits(), 0b101);
    EXPECT_EQ(TToolModifiers::FromBits(0b010), TToolModifiers{TToolModifier::Ctrl});
    TToolModifiers m;
    EXPECT_TRUE(m.IsEmpty());
    m.Include(TToolModifier::Ctrl);
    // Including and then excluding the same modifier leaves the set empty again.
    m.Exclude(TToolModifier::Ctrl);
    EXPECT_TRUE(m.IsEmpty());
}

TEST(ToolKeyHint, KeepsBothSourceTexts)
{
    const auto hint = TToolKeyHint::Create("Maiusc", "linea dal punto precedente");
    EXPECT_EQ(hint.Keys, "Maiusc");
    EXPECT_EQ(hint.Action, "linea dal punto precedente");
}
