#pragma once
// A runtime with the scripting interface installed, and short ways to evaluate Lua in it.

#include <memory>
#include <string>

#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptApi.h"

namespace qm::test {

class TScriptFixture {
public:
    TScriptFixture() : FRuntime(std::make_unique<TLuaRuntime>())
    {
        FRuntime->SetTimeoutMs(5000);
        InstallScriptApi(*FRuntime);
    }
    TLuaRuntime& Runtime() { return *FRuntime; }
    // The display text of the chunk's one result.
    std::string Eval(const std::string& ACode) { return FRuntime->Evaluate(ACode); }
    // The failure's message, or "" when the chunk ran.
    std::string Error(const std::string& ACode)
    {
        try {
            FRuntime->Run(ACode, "t.lua", 0);
        } catch (const std::exception& E) {
            return E.what();
        }
        return {};
    }

private:
    std::unique_ptr<TLuaRuntime> FRuntime;
};

} // namespace qm::test
