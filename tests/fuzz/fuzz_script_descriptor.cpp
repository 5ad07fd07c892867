// Script descriptors on arbitrary bytes: the text runs as a script file's code and the table it
// returns is read as the script's descriptor. Every failure lands in the descriptor's Error;
// nothing is raised. A descriptor that reads keeps a checked extension (or none), and an effect script's
// parameters become effect parameters.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "scripting/UScriptEffect.h"
#include "scripting/UScriptLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const std::string code(reinterpret_cast<const char*>(AData), ASize);
    qm::TScriptInfo info;
    info.Id = "fuzz";
    info.FileName = qm::fuzz::ScratchFolder("descriptor") + "/fuzz.lua";
    info.ReloadFromCode(code);
    if (!info.Error.empty()) return 0;
    const std::string& extension = info.Extension;
    if (!extension.empty() && (extension.size() < 2 || extension.size() > 17 || extension[0] != '.')) __builtin_trap();
    for (size_t i = 1; i < extension.size(); ++i) {
        const char c = extension[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            __builtin_trap();
    }
    if (info.Kind == qm::TScriptKind::Effect) {
        const qm::TScriptEffect effect(info);
        (void)effect.Params();
    }
    return 0;
}
