/*
 * Checks what TToolBase gives a tool that overrides nothing: its identity and flags, a one-pixel
 * footprint, pointer and key handlers that do nothing, options in the order they were registered,
 * a name that follows the interface language, and its lifetime under shared ownership. TPlainTool
 * reports its destruction through a flag owned by the caller, so a test can see exactly when the
 * last shared_ptr releases it.
 */
#include <gtest/gtest.h>

#include "ToolContextFixture.h"
#include "model/ULocalization.h"
#include "tools/UToolBase.h"

using namespace qm;
using namespace qm::test;

namespace {

// A tool that overrides nothing but registers two options, and tells when it goes.
class TPlainTool final : public TToolBase {
public:
    // AddOption returns the option it registered. The pointer is kept so a test can compare it
    // with the entry GetOptions holds.
    TPlainTool(TToolContext& AContext, bool* ADestroyed) : TToolBase(AContext, "pencil", "Matita"), FDestroyed(ADestroyed)
    {
        Size = AddOption(TToolOption::CreateNumber("size", "Dimensione", 1, 64, 1));
        Round = AddOption(TToolOption::CreateToggle("round", "Rotonda", false));
    }
    // The flag is written during destruction, so it must outlive the tool; the fixture's Destroyed
    // member does.
    ~TPlainTool() override { *FDestroyed = true; }

    TToolOption* Size;
    TToolOption* Round;

private:
    bool* FDestroyed;
};

class ToolBase : public TToolContextFixture {
protected:
    // Some tests switch the language, so TearDown restores Italian for the tests that follow, even
    // when an assertion ended a test early.
    void TearDown() override { SetLanguage("it"); }
    bool Destroyed = false;
};

} // namespace

TEST_F(ToolBase, DefaultsAreHarmless)
{
    std::shared_ptr<ITool> tool = std::make_shared<TPlainTool>(Context, &Destroyed);
    EXPECT_EQ(tool->GetId(), "pencil");
    EXPECT_EQ(tool->GetViewAction(), TToolViewAction::None);
    EXPECT_TRUE(tool->GetWritesPixels());
    EXPECT_FALSE(tool->GetSnapsToGuides());
    EXPECT_FALSE(tool->GetUsesIsoPlane());
    EXPECT_TRUE(tool->GetKeyHints().empty());
    const TBrushMask footprint = tool->GetFootprint();
    EXPECT_EQ(footprint.Size, 1);
    EXPECT_TRUE(footprint.Contains(0, 0));

    ASSERT_EQ(tool->GetOptions().size(), 2u);
    EXPECT_EQ(tool->GetOptions()[0]->Id(), "size");
    EXPECT_EQ(tool->GetOptions()[1]->Id(), "round");
    auto* plain = static_cast<TPlainTool*>(tool.get());
    EXPECT_EQ(plain->Size, tool->GetOptions()[0].get());

    // Pointer calls do nothing; keys are not handled; an open edit stays until Cancel.
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(1, 1, 2);
    const auto p = TToolPointer::Create(1, 1, TPointerButton::Primary, {});
    tool->PointerDown(p);
    tool->PointerMove(p);
    tool->PointerUp(p);
    tool->PointerHover(p);
    tool->PointerLeave();
    EXPECT_FALSE(tool->KeyDown(ToolKeys::Escape, {}));
    EXPECT_TRUE(Context.IsEditing());
    // The base Cancel ends the open edit and discards the pixel plotted at (1, 1), leaving no undo
    // step.
    tool->Cancel();
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_TRUE(Cel().IsEmpty());
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(ToolBase, NameFollowsTheInterfaceLanguage)
{
    std::shared_ptr<ITool> tool = std::make_shared<TPlainTool>(Context, &Destroyed);
    EXPECT_EQ(tool->GetName(), "Matita");
    SetLanguage("en");
    EXPECT_EQ(tool->GetName(), Translate("Matita"));
    SetLanguage("it");
    EXPECT_EQ(tool->GetName(), "Matita");
}

TEST_F(ToolBase, LastReferenceFreesTheToolButNotTheContext)
{
    std::shared_ptr<ITool> registryEntry = std::make_shared<TPlainTool>(Context, &Destroyed);
    std::shared_ptr<ITool> current = registryEntry;
    // Dropping one of the two owners keeps the tool alive; only the last reset destroys it.
    registryEntry.reset();
    EXPECT_FALSE(Destroyed);
    // The caller may look behind the interface for the base class.
    auto base = std::dynamic_pointer_cast<TToolBase>(current);
    ASSERT_NE(base, nullptr);
    base->SyncOptions();
    EXPECT_EQ(&base->Context(), &Context);
    base.reset();
    current.reset();
    EXPECT_TRUE(Destroyed);
    EXPECT_TRUE(Context.BeginEdit()) << "the context lives on";
}
