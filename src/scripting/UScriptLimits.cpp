#include "scripting/UScriptLimits.h"

#include <utility>

#include "model/ULocalization.h"
#include "scripting/ULuaRuntime.h"

namespace qm {

TScriptCharge::TScriptCharge(uint64_t ABytes)
{
    TLuaRuntime* runtime = TLuaRuntime::Active();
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

} // namespace qm
