#pragma once
// What a script job may spend: the memory that the host holds on a script's behalf is charged
// to the script's cap, and long host loops ask at bounded intervals whether the script's time
// is up or a stop was asked. Both act on the runtime whose native function runs on the
// calling thread, and do nothing elsewhere, so the routines that use them serve hosts without
// a script too.

#include <cstdint>
#include <memory>
#include <string_view>

#include "scripting/UScriptBudget.h"

namespace qm {

// Bytes charged to the budget of the runtime whose native function runs on this thread,
// given back when the charge ends. Outside native calls it charges nothing.
class TScriptCharge {
public:
    TScriptCharge() = default;
    // Raises ELuaScriptError of kind Memory when the bytes do not fit under the cap.
    explicit TScriptCharge(uint64_t ABytes);
    ~TScriptCharge() { Reset(); }
    TScriptCharge(TScriptCharge&& AOther) noexcept;
    TScriptCharge& operator=(TScriptCharge&& AOther) noexcept;
    TScriptCharge(const TScriptCharge&) = delete;
    TScriptCharge& operator=(const TScriptCharge&) = delete;
    void Reset() noexcept;
    uint64_t Bytes() const { return FBytes; }

private:
    std::shared_ptr<TScriptBudget> FBudget;
    uint64_t FBytes = 0;
};

// Inside a native function: raises the stop (ELuaScriptError of kind Interrupted or Timeout)
// when the time limit has passed or a stop was asked; may call the progress handler. Host
// loops call it between rows, cells or frames. Nothing outside native calls.
void ScriptCheckpoint();
// True when AText is valid UTF-8. A long text is checked a slice at a time, each slice ending
// before a character's first byte, with ScriptCheckpoint between slices.
bool IsValidUtf8Checked(std::string_view AText);
// The same, at most once every ACount calls of the one counter the caller keeps.
inline void ScriptCheckpointEvery(uint32_t& ACounter, uint32_t ACount)
{
    if (++ACounter >= ACount) {
        ACounter = 0;
        ScriptCheckpoint();
    }
}

} // namespace qm
