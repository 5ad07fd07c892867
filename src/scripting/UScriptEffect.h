#pragma once
// Effect scripts as ordinary effects of the registry: their descriptor's parameters become
// effect parameters, render(input, frame, out) draws one frame through the Lua classes
// "effectinput" and "effectoutput", and inks(values) names the colours to paint with. Each call
// runs the script file in a fresh runtime with a 2000 ms limit.

#include <memory>
#include <string>
#include <vector>

#include "effects/UEffectTypes.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptLibrary.h"

namespace qm {

class EScriptEffectError : public EScriptLocatedError {
public:
    using EScriptLocatedError::EScriptLocatedError;
    explicit EScriptEffectError(const EScriptLocatedError& AError)
        : EScriptLocatedError(AError.what(), AError.Script(), AError.Line())
    {
    }
};

class TScriptEffect final : public TEffect {
public:
    static constexpr uint32_t kCallTimeoutMs = 2000;

    explicit TScriptEffect(const TScriptInfo& AInfo);
    // Takes over the descriptor's name, flags, parameters and file; keeps no reference to it.
    void Assign(const TScriptInfo& AInfo);

    const std::string& ScriptId() const { return FScriptId; }
    const std::vector<TScriptParam>& Source() const { return FSource; }
    std::string Id() const override { return "script:" + FScriptId; }
    std::string Name() const override { return FName; }
    TEffectFamily Family() const override { return TEffectFamily::Script; }
    bool Animated() const override { return FAnimated; }
    bool Cyclic() const override { return FAnimated && FCyclic; }
    bool NeedsShape() const override { return FNeedsShape; }
    bool MovesContent() const override { return FMoves; }
    int32_t DefaultFrames() const override { return FAnimated ? FFrames : 1; }
    int32_t DefaultDuration() const override { return FDuration; }
    std::vector<TEffectParam> Params() const override { return FParams; }
    // The colours inks(values) names, at most 64; none on any failure.
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override;
    // Raises EScriptEffectError (message starting with the effect's name) or ESpriteError.
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override;

    // The values table of inks(): one field per parameter but points.
    void PushParamValues(TLuaRuntime& ARuntime, const TEffectSettings& ASettings) const;

private:
    std::unique_ptr<TLuaRuntime> OpenScript() const;

    std::string FScriptId;
    std::string FName;
    std::string FFileName;
    std::string FFolder;
    std::vector<TScriptParam> FSource;
    std::vector<TEffectParam> FParams;
    bool FAnimated = false;
    bool FCyclic = false;
    bool FMoves = false;
    bool FNeedsShape = true;
    bool FHasInks = false;
    int32_t FFrames = 8;
    int32_t FDuration = 100;
};

// The classes "effectinput" and "effectoutput" in a runtime.
void InstallEffectClasses(TLuaRuntime& ARuntime);
// Brings the registry's script effects in line with the library's effect scripts.
void SyncScriptEffects(TScriptLibrary& ALibrary);

// "#rrggbb" or a whole number (decimal, "$" or 0x hex) as an opaque colour; AFallback otherwise.
TAlphaColor ScriptColorFromText(const std::string& AText, TAlphaColor AFallback);
// "#rrggbb" in lower case, alpha left out.
std::string ScriptColorText(TAlphaColor AColor);
// Ignoring case; anything unknown is ShapeCenter.
TEffectAnchor EffectAnchorFromName(const std::string& AName);

} // namespace qm
