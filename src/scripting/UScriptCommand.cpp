/*
 * Runs a command script against a document. It first checks that the script loaded, is a command
 * and accepts this kind of document. Inside RunWithSnapshot it then runs the file in a fresh
 * runtime and calls the returned table's run(doc, params) with a writable document object. It
 * reports whether the shared edit state recorded changes, along with the script's printed output.
 */
#include "scripting/UScriptCommand.h"

#include "model/ULocalization.h"
#include "model/USnapshotCommand.h"
#include "model/USpriteDocument.h"
#include "scripting/ULuaApi.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"

namespace qm {

TScriptRunResult RunScriptCommand(TSpriteDocument& ADocument, THistory& AHistory, const TScriptInfo& AInfo,
                                  const std::string& AParamsJson, const TScriptDocContext& AContext,
                                  const TLuaProgressEvent& AOnProgress, uint32_t ATimeoutMs)
{
    TScriptRunResult result;
    // The checks run in this order, so a script that failed to load reports its load error even
    // when it is not a command.
    if (!AInfo.Error.empty()) throw ESpriteError(AInfo.Name + ": " + AInfo.Error);
    if (AInfo.Kind != TScriptKind::Command) throw ESpriteError(TranslateFmt("«%s» non è un comando", EscapedText(AInfo.Name)));
    if (!AInfo.AllowsDocument(ScriptDocumentKind(ADocument)))
        throw ESpriteError(TranslateFmt("«%s» non vale per questo documento", EscapedText(AInfo.Name)));
    std::vector<std::string> lines;
    result.Changed = RunWithSnapshot(ADocument, AHistory, AInfo.Name, [&]() {
        // The state is created outside the runtime's scope, so Flush and Modified below run after
        // the runtime has been destroyed.
        const auto state = std::make_shared<TScriptEditState>(ADocument, true, AContext);
        try {
            TLuaRuntime runtime;
            runtime.SetOnProgress(AOnProgress);
            runtime.SetTimeoutMs(ATimeoutMs);
            InstallScriptApi(runtime);
            runtime.SetScriptFolder(AInfo.Folder());
            try {
                // The file must return one value: a table whose run field is a function. GetField
                // leaves that function on the stack for the call.
                runtime.RunFile(AInfo.FileName, 1);
                if (runtime.ArgType(-1) != LUA_TTABLE || runtime.GetField(-1, "run") != LUA_TFUNCTION)
                    throw ESpriteError(Translate("un comando deve avere la funzione run(doc, params)"));
                PushDocument(runtime, ADocument, state);
                PushScriptParams(runtime, AInfo, AParamsJson);
                // run receives the document and the params; its results are discarded.
                runtime.CallProtected(2, 0);
            } catch (...) {
                // The output is taken on the failure path too, before the runtime is destroyed.
                lines = runtime.TakeOutput();
                throw;
            }
            lines = runtime.TakeOutput();
        } catch (...) {
            // The pixel notifications gathered so far are sent even when the script fails or is
            // stopped.
            state->Flush();
            throw;
        }
        state->Flush();
        // The edit state's modified flag becomes the callback's result, which is stored as
        // Changed.
        return state->Modified();
    });
    result.Output = std::move(lines);
    return result;
}

} // namespace qm
