/*
 * Tests THistory, the undo stack with a memory limit, and TCompositeCommand, using TFakeCommand,
 * whose shared TControl records every Execute and Undo and can make them throw. THistory owns the
 * executed commands and moves them between an undo list and a redo list. It reports changes
 * through its OnChange handler, tracks a saved position for Modified, and drops the oldest
 * commands once their summed sizes pass the limit. The composite runs its parts in order, undoes
 * them in reverse and rolls back the parts already run when one fails.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "model/UCompositeCommand.h"
#include "model/UHistory.h"

using namespace qm;

namespace {

// A command that logs its calls and can be told to fail or to change its size.
class TFakeCommand final : public ICommand {
public:
    // Shared by every fake made from it, so a test can read the log and flip the failure switches
    // after handing the commands to a history.
    struct TControl {
        std::vector<std::string> Log;
        bool FailExecute = false;
        std::string FailExecuteOf; // the one command whose Execute raises, when set
        bool FailUndo = false;
    };

    TFakeCommand(TControl& AControl, std::string AName, int64_t ASize)
        : FControl(AControl), FName(std::move(AName)), FSize(ASize)
    {
    }
    static std::unique_ptr<TFakeCommand> Make(TControl& AControl, std::string AName, int64_t ASize = 10)
    {
        return std::make_unique<TFakeCommand>(AControl, std::move(AName), ASize);
    }

    void Execute() override
    {
        // The throw comes before the log entry, so a failed Execute leaves no trace in Log.
        if (FControl.FailExecute || FControl.FailExecuteOf == FName) throw std::runtime_error("execute " + FName);
        FControl.Log.push_back("do " + FName);
    }
    void Undo() override
    {
        if (FControl.FailUndo) throw std::runtime_error("undo " + FName);
        FControl.Log.push_back("undo " + FName);
    }
    std::string Description() const override { return FName; }
    int64_t MemorySize() const override { return FSize; }
    // Changes the reported size after the command is pushed, to check that the history keeps the
    // size it saw at push time.
    void SetSize(int64_t ASize) { FSize = ASize; }

private:
    TControl& FControl;
    std::string FName;
    int64_t FSize;
};

struct HistoryTest : testing::Test {
    TFakeCommand::TControl Control;
    // A limit of 1000 size units; the sizes here are plain numbers given to the fakes.
    THistory History{1000};
    int Events = 0;

    void SetUp() override
    {
        // Counts each OnChange call; tests compare it with an earlier value to see whether exactly
        // one change was reported.
        History.SetOnChange([this](THistory&) { ++Events; });
    }
    void Run(const std::string& AName, int64_t ASize = 10) { History.Execute(TFakeCommand::Make(Control, AName, ASize)); }
};

} // namespace

TEST_F(HistoryTest, NewHistoryIsCleanAndUndoOnEmptyDoesNothing)
{
    EXPECT_FALSE(History.Modified());
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(History.CanRedo());
    EXPECT_EQ(History.UndoDescription(), "");
    EXPECT_EQ(History.RedoDescription(), "");
    // Undo and Redo with nothing to move do nothing and fire no change event.
    History.Undo();
    History.Redo();
    EXPECT_EQ(Events, 0);
    EXPECT_EQ(History.MemoryUsed(), 0);
}

TEST_F(HistoryTest, ExecuteUndoRedoMoveCommandsBetweenLists)
{
    Run("a");
    Run("b");
    EXPECT_EQ(History.UndoDescription(), "b");
    History.Undo();
    EXPECT_EQ(History.UndoDescription(), "a");
    EXPECT_EQ(History.RedoDescription(), "b");
    History.Redo();
    EXPECT_EQ((Control.Log), (std::vector<std::string>{"do a", "do b", "undo b", "do b"}));
    // Two executes, one undo and one redo give four events, and memory counts a and b at 10 each.
    EXPECT_EQ(Events, 4);
    EXPECT_EQ(History.MemoryUsed(), 20);
    History.Undo();
    Run("c"); // discards the redo branch "b"
    EXPECT_FALSE(History.CanRedo());
    // Only a and c remain, 10 each.
    EXPECT_EQ(History.MemoryUsed(), 20);
}

TEST_F(HistoryTest, TrimDropsOldestButKeepsNewest)
{
    Run("a", 600);
    // 600 + 600 passes the 1000 limit, so a is dropped and only b's 600 remains; undoing b leaves
    // nothing to undo.
    Run("b", 600);
    EXPECT_TRUE(History.CanUndo());
    EXPECT_EQ(History.MemoryUsed(), 600);
    EXPECT_TRUE(History.Modified());
    History.Undo();
    EXPECT_FALSE(History.CanUndo());

    THistory small(100);
    // The newest command is kept even when it alone passes the limit, 5000 against 100; the next
    // one evicts it, so the total stays 5000.
    small.Execute(TFakeCommand::Make(Control, "huge", 5000));
    EXPECT_TRUE(small.CanUndo());
    EXPECT_EQ(small.MemoryUsed(), 5000);
    small.Execute(TFakeCommand::Make(Control, "huge2", 5000));
    EXPECT_EQ(small.MemoryUsed(), 5000);
    EXPECT_EQ(small.UndoDescription(), "huge2");
}

TEST_F(HistoryTest, SetMemoryLimitTrimsAtOnce)
{
    Run("a", 300);
    Run("b", 300);
    Run("c", 300);
    const int before = Events;
    // Lowering the limit from 1000 to 500 with 900 used drops a and then b, oldest first, until
    // 300 remains, and fires one event.
    History.SetMemoryLimit(500);
    EXPECT_EQ(Events, before + 1);
    EXPECT_EQ(History.MemoryUsed(), 300);
    EXPECT_EQ(History.MemoryLimit(), 500);
    History.Undo();
    EXPECT_FALSE(History.CanUndo());
    EXPECT_TRUE(History.Modified()); // two dropped commands cannot be undone back to the start
}

TEST_F(HistoryTest, SavedPositionTracksModifiedState)
{
    // MarkSaved, Execute, Undo: back at the saved state.
    History.MarkSaved();
    Run("a");
    EXPECT_TRUE(History.Modified());
    History.Undo();
    EXPECT_FALSE(History.Modified());

    // MarkSaved, Undo: modified; Redo: clean again.
    History.Redo();
    History.MarkSaved();
    History.Undo();
    EXPECT_TRUE(History.Modified());
    History.Redo();
    EXPECT_FALSE(History.Modified());

    // Saved on a redo branch that a new command discards: never clean again by undoing.
    Run("b");
    History.MarkSaved();
    History.Undo();
    History.Undo();
    Run("c");
    History.Undo();
    EXPECT_TRUE(History.Modified());

    History.MarkSaved();
    History.MarkUnsaved();
    EXPECT_TRUE(History.Modified());
    History.Clear();
    EXPECT_FALSE(History.Modified());
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(History.CanRedo());
    EXPECT_EQ(History.MemoryUsed(), 0);
}

TEST_F(HistoryTest, FailedExecuteLeavesHistoryUntouched)
{
    Run("a");
    History.Undo();
    const int before = Events;
    Control.FailExecute = true;
    // The command runs before the lists are touched, so when it throws the redo branch with a
    // stays, memory stays 10 and no event fires.
    EXPECT_THROW(Run("bad"), std::runtime_error);
    EXPECT_EQ(Events, before);
    EXPECT_TRUE(History.CanRedo());
    EXPECT_EQ(History.RedoDescription(), "a");
    EXPECT_EQ(History.MemoryUsed(), 10);
}

TEST_F(HistoryTest, FailedUndoDropsTheCommandAndReportsIt)
{
    Run("a", 100);
    Run("b", 200);
    History.MarkSaved();
    const int before = Events;
    Control.FailUndo = true;
    // The failed command b is discarded instead of going to redo: memory falls from 300 to 100,
    // one event fires and the error is rethrown.
    EXPECT_THROW(History.Undo(), std::runtime_error);
    EXPECT_EQ(Events, before + 1);
    EXPECT_EQ(History.MemoryUsed(), 100);
    EXPECT_FALSE(History.CanRedo());
    EXPECT_EQ(History.UndoDescription(), "a");
    EXPECT_TRUE(History.Modified());
    Control.FailUndo = false;
    // The saved position was at b, which is gone, so even undoing a cannot reach a clean state.
    History.Undo();
    EXPECT_TRUE(History.Modified());
}

TEST_F(HistoryTest, FailedRedoDropsTheCommandAndReportsIt)
{
    Run("a", 100);
    History.Undo();
    History.MarkSaved();
    const int before = Events;
    Control.FailExecute = true;
    // A failed redo discards a too, leaving both lists empty and the saved position unreachable.
    EXPECT_THROW(History.Redo(), std::runtime_error);
    EXPECT_EQ(Events, before + 1);
    EXPECT_EQ(History.MemoryUsed(), 0);
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(History.CanRedo());
    EXPECT_TRUE(History.Modified());
}

TEST_F(HistoryTest, RemembersPushedSizesSoTheTotalCannotDrift)
{
    auto first = TFakeCommand::Make(Control, "a", 400);
    auto* firstRaw = first.get();
    History.Execute(std::move(first));
    Run("b", 100);
    firstRaw->SetSize(5); // e.g. a snapshot command after the canvas shrank
    // MemoryUsed is 400 + 100 = 500 from the sizes at push time, not 5 + 100.
    EXPECT_EQ(History.MemoryUsed(), 500);
    History.SetMemoryLimit(450);
    // The new limit drops a by its pushed 400, leaving 100.
    EXPECT_EQ(History.MemoryUsed(), 100);

    auto third = TFakeCommand::Make(Control, "c", 50);
    auto* thirdRaw = third.get();
    History.Execute(std::move(third));
    History.Undo();
    thirdRaw->SetSize(9000);
    Run("d", 10); // drops the redo entry "c" by the size it was pushed with
    // 100 + 10 = 110, because c leaves with its pushed 50, not 9000.
    EXPECT_EQ(History.MemoryUsed(), 110);
}

TEST(CompositeCommand, RunsInOrderAndUndoesInReverse)
{
    TFakeCommand::TControl control;
    TCompositeCommand empty("vuoto");
    empty.Execute();
    empty.Undo();
    // An empty composite runs and undoes without error and weighs 0.
    EXPECT_EQ(empty.MemorySize(), 0);
    EXPECT_EQ(empty.Count(), 0);

    TCompositeCommand composite("Pennello");
    composite.Add(TFakeCommand::Make(control, "A", 30));
    composite.Add(TFakeCommand::Make(control, "B", 12));
    EXPECT_EQ(composite.Count(), 2);
    // The composite's size is the sum of its parts, 30 + 12.
    EXPECT_EQ(composite.MemorySize(), 42);
    EXPECT_EQ(composite.Description(), "Pennello");
    composite.Execute();
    composite.Undo();
    // Redo runs the parts forward again, like Execute.
    composite.Redo();
    EXPECT_EQ((control.Log), (std::vector<std::string>{"do A", "do B", "undo B", "undo A", "do A", "do B"}));

    control.Log.clear();
    control.FailUndo = true;
    EXPECT_THROW(composite.Undo(), std::runtime_error);
    // B's Undo throws before logging, so the log stays empty and the error reaches the caller.
    EXPECT_TRUE(control.Log.empty());
}

TEST(CompositeCommand, FailedPartUndoesThePartsBeforeIt)
{
    TFakeCommand::TControl control;
    TCompositeCommand composite("Riempimento");
    composite.Add(TFakeCommand::Make(control, "A"));
    composite.Add(TFakeCommand::Make(control, "B"));
    composite.Add(TFakeCommand::Make(control, "C"));
    control.FailExecuteOf = "C";
    EXPECT_THROW(composite.Execute(), std::runtime_error);
    // C fails, so B and A, already run, are undone in reverse before the error propagates.
    EXPECT_EQ((control.Log), (std::vector<std::string>{"do A", "do B", "undo B", "undo A"}));

    control.Log.clear();
    // Redo goes through the same rollback.
    EXPECT_THROW(composite.Redo(), std::runtime_error);
    EXPECT_EQ((control.Log), (std::vector<std::string>{"do A", "do B", "undo B", "undo A"}));

    // The error that propagates is the part's own, even when undoing the others fails too.
    control.Log.clear();
    control.FailUndo = true;
    try {
        composite.Execute();
        FAIL() << "the composite should raise";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "execute C");
    }
}
