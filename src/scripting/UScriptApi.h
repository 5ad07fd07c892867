#pragma once
// The scripting interface every script job installs: the global table `quillmere` (JSON,
// image construction, colour conversion, version, language) and the classes "image" and
// "output". The helpers the document object and the effect classes share come with it from
// UScriptValues.h.

#include <cstdint>

#include "scripting/UScriptValues.h"

namespace qm {

class TLuaRuntime;

// Installs the interface into a fresh runtime, before the script file runs.
void InstallScriptApi(TLuaRuntime& ARuntime);

void DefineImageClass(TLuaRuntime& ARuntime);
// quillmere.json.encode and decode.
int32_t JsonEncodeFunction(TLuaRuntime& ARuntime);
int32_t JsonDecodeFunction(TLuaRuntime& ARuntime);
// The value of quillmere.json.null.
void PushJsonNull(TLuaRuntime& ARuntime);

} // namespace qm
