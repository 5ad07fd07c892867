/*
 * Implements the charge that books host-held bytes against the active runtime's budget, and the
 * checkpoint that lets host loops hear a time limit or a stop. A charge keeps the budget only when
 * it actually charged, so Reset gives back exactly those bytes once. A moved-from charge holds no
 * budget and zero bytes, so its destructor gives nothing back.
 */
#include "scripting/UScriptLimits.h"

#include <algorithm>
#include <utility>

#include "model/ULocalization.h"
#include "model/UUtf8.h"
#include "scripting/ULuaRuntime.h"

namespace qm {

TScriptCharge::TScriptCharge(uint64_t ABytes)
{
    TLuaRuntime* runtime = TLuaRuntime::Active();
    // Outside a native call, or for zero bytes, FBudget stays empty and nothing is given back
    // later.
    if (!runtime || ABytes == 0) return;
    const std::shared_ptr<TScriptBudget>& budget = runtime->Budget();
    if (!runtime->Fits(ABytes))
        throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Lo script ha superato la memoria disponibile"));
    budget->Host += ABytes;
    FBudget = budget;
    FBytes = ABytes;
}

TScriptCharge::TScriptCharge(TScriptCharge&& AOther) noexcept
    : FBudget(std::move(AOther.FBudget)), FBytes(std::exchange(AOther.FBytes, 0))
{
}

TScriptCharge& TScriptCharge::operator=(TScriptCharge&& AOther) noexcept
{
    if (this != &AOther) {
        // This charge's own bytes are returned before it takes over the other's.
        Reset();
        FBudget = std::move(AOther.FBudget);
        FBytes = std::exchange(AOther.FBytes, 0);
    }
    return *this;
}

void TScriptCharge::Reset() noexcept
{
    if (FBudget) FBudget->Host -= FBytes;
    FBudget.reset();
    FBytes = 0;
}

void ScriptCheckpoint()
{
    if (TLuaRuntime* runtime = TLuaRuntime::Active()) runtime->Checkpoint();
}

bool IsValidUtf8Checked(std::string_view AText)
{
    // Slices are 4 MiB. The end steps back over up to three continuation bytes (10xxxxxx) so that
    // no character is split across slices, but never onto the slice's first byte.
    constexpr size_t kSlice = size_t{4} << 20;
    for (size_t from = 0; from < AText.size();) {
        size_t to = std::min(AText.size(), from + kSlice);
        for (int back = 0; back < 3 && to < AText.size() && to > from + 1 &&
                           (static_cast<unsigned char>(AText[to]) & 0xC0) == 0x80;
             ++back)
            --to;
        if (!IsValidUtf8(AText.substr(from, to - from))) return false;
        from = to;
        if (from < AText.size()) ScriptCheckpoint();
    }
    return true;
}

} // namespace qm
