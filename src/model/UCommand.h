#pragma once
// An undoable change of a document. Commands are owned by the history (or by a composite)
// through std::unique_ptr and keep what they need to go both ways.

#include <cstdint>
#include <string>

#include "model/UText.h"

namespace qm {

class ICommand {
public:
    virtual ~ICommand() = default;
    // Applies the change; called once when the command is run.
    virtual void Execute() = 0;
    virtual void Undo() = 0;
    // Repeats the change after an Undo; for every command of the system that is Execute.
    virtual void Redo() { Execute(); }
    // The undo and redo caption, in the language in force.
    virtual std::string Description() const = 0;
    // The caption with what it is made of, taken when the command is run, so that it is made again
    // in the language of the moment: by default the description read back through the tables.
    virtual TText Name() const { return TText(Description()); }
    // Estimate in bytes of what the command keeps, for the history's memory budget.
    virtual int64_t MemorySize() const = 0;
};

} // namespace qm
