#pragma once
// Command scripts: run(doc, params) with a writable document object; everything the script
// changes becomes one undo step named after it, or is rolled back when it fails or is stopped.

#include <cstdint>
#include <string>
#include <vector>

#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptDocument.h"

namespace qm {

class THistory;
class TScriptInfo;
class TSpriteDocument;

struct TScriptRunResult {
    bool Changed = false;
    std::vector<std::string> Output;
};

TScriptRunResult RunScriptCommand(TSpriteDocument& ADocument, THistory& AHistory, const TScriptInfo& AInfo,
                                  const std::string& AParamsJson, const TScriptDocContext& AContext,
                                  const TLuaProgressEvent& AOnProgress, uint32_t ATimeoutMs);

} // namespace qm
