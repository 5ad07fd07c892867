// Random byte strings as script sources in the sandbox, with the scripting interface installed
// and small limits: every input either runs or fails with a script error; nothing crashes,
// leaks or reaches the file system.

#include <cstddef>
#include <cstdint>
#include <string>

#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptApi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const std::string code(reinterpret_cast<const char*>(AData), ASize);
    try {
        qm::TLuaRuntime runtime;
        runtime.SetMemoryLimit(16u << 20);
        runtime.SetTimeoutMs(100);
        qm::InstallScriptApi(runtime);
        try {
            runtime.Run(code, "fuzz.lua", 1);
            (void)runtime.DisplayAt(-1);
        } catch (const qm::ELuaScriptError&) {
        } catch (const std::runtime_error&) {
        }
        if (runtime.MemoryUsed() > 2 * runtime.MemoryLimit()) __builtin_trap();
    } catch (const qm::ELuaScriptError&) {
    }
    return 0;
}
