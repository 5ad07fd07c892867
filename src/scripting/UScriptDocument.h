#pragma once
// The document as scripts see it: one Lua table with cached read-only fields, the functions
// cel, isSelected, compose and packSheet and, for command scripts, the write methods. The edit
// state carries the editor's context in and collects the pixel edits of a command, whose
// change notifications go out once per changed cel after the script.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "model/UCoreTypes.h"
#include "scripting/UScriptLimits.h"

namespace qm {

class TLuaRuntime;
class TScriptImage;
class TSpriteDocument;

struct TScriptDocContext {
    bool Valid = false;
    int32_t ActiveLayer = 0;
    int32_t ActiveFrame = 0;
    int32_t Primary = 0;
    int32_t Secondary = 0;
};

class TScriptEditState {
public:
    TScriptEditState(TSpriteDocument& ADocument, bool AWritable, const TScriptDocContext& AContext);

    TSpriteDocument& Document() const { return FDocument; }
    bool Writable() const { return FWritable; }
    const TScriptDocContext& Context() const { return FContext; }
    bool Modified() const { return FModified; }
    void SetModified() { FModified = true; }
    // Remembers a changed area of the cel at these 0-based indices, keyed by the layer's and
    // the frame's identifiers.
    void MarkPixels(int32_t ALayer, int32_t AFrame, const TRect& AArea);
    // One NotifyPixelsChanged per remembered cel whose layer and frame still exist.
    void Flush();
    // Charges to the running script the cel bytes by which the document would outgrow its
    // size at the start with ALayers layers and AFrames frames (raises past the cap), or gives
    // back what it no longer holds.
    void ChargeGrowth(int64_t ALayers, int64_t AFrames);

private:
    TSpriteDocument& FDocument;
    bool FWritable;
    TScriptDocContext FContext;
    bool FModified = false;
    std::unordered_map<uint64_t, TRect> FDirty;
    uint64_t FBaseCels;
    TScriptCharge FGrowth;
};

using TScriptEditStatePtr = std::shared_ptr<TScriptEditState>;

// Pushes the document object; a null state gives a read-only object without context.
void PushDocument(TLuaRuntime& ARuntime, TSpriteDocument& ADocument, TScriptEditStatePtr AState);

// Shared readers: 1-based numbers in range, answered 0-based ("il livello %d non esiste",
// "il frame %d non esiste").
int32_t ArgLayer(TLuaRuntime& ARuntime, const TSpriteDocument& ADocument, int32_t AIndex);
int32_t ArgFrame(TLuaRuntime& ARuntime, const TSpriteDocument& ADocument, int32_t AIndex);
// An indexed copy of a cel with the display colours as its palette (Count + 1 entries).
std::unique_ptr<TScriptImage> CelImage(const TSpriteDocument& ADocument, int32_t ALayer, int32_t AFrame);

// The object's own reference in the Lua registry, so that methods recognise it.
struct TScriptDocumentObject {
    TSpriteDocument* Document = nullptr;
    TScriptEditStatePtr State;
    int Reference = -2;
};
using TScriptDocumentObjectPtr = std::shared_ptr<TScriptDocumentObject>;

// Sets the write methods into the document table on top of the stack.
void AddWriteMethods(TLuaRuntime& ARuntime, const TScriptDocumentObjectPtr& AObject);
// Argument 1 must be this document table; then its cached fields are dropped and the state is
// marked modified.
void DropDocumentCache(TLuaRuntime& ARuntime, const TScriptDocumentObject& AObject);
// Refuses any argument 1 but the document table itself.
void CheckDocumentArg(TLuaRuntime& ARuntime, const TScriptDocumentObject& AObject);

} // namespace qm
