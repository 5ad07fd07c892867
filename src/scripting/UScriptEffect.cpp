/*
 * Turns effect scripts from the script library into entries of the effect registry and runs them.
 * Assign copies a descriptor and builds one TEffectParam per script parameter, at the same index
 * as its source, so later reads by index line up. Inks and Render each open a fresh Lua runtime
 * through OpenScript, which runs the script file and expects it to leave a descriptor table.
 * Render hands the script one TScriptEffectFrame, seen from Lua as both "effectinput" and
 * "effectoutput". SyncScriptEffects keeps the registry in step with the library by updating,
 * removing and adding script effects.
 */
#include "scripting/UScriptEffect.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "algorithms/UTerrainNoise.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/UTextUtils.h"
#include "scripting/ULuaApi.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptExporter.h"

namespace qm {

namespace {

// What one render call's two Lua objects wrap; lives for that call only.
struct TScriptEffectFrame {
    // Effect is used for parameter lookups, Input for reads and bounds, and Output for writes; all
    // three point at objects owned by the caller of Render.
    const TScriptEffect* Effect = nullptr;
    const TEffectInput* Input = nullptr;
    TEffectOutput* Output = nullptr;
    // Render sets this to at least 1, so the frame number modulo it and the "frames" field are
    // never zero.
    int32_t FrameCount = 1;
};

constexpr TAlphaColor kOpaqueWhite = 0xFFFFFFFFu;

// Limiting the value to ±100000 first keeps the rounded result well inside int32 whatever the
// descriptor holds.
int32_t ClampRound(double AValue)
{
    return RoundHalfEven(std::clamp(AValue, -100000.0, 100000.0));
}

TEffectParam MakeEffectParam(const TScriptParam& AParam)
{
    switch (AParam.Kind) {
    case TScriptParamKind::Integer: {
        // high is raised to low when the descriptor's max is below its min, so the range is never
        // inverted.
        const int32_t low = ClampRound(AParam.MinValue);
        const int32_t high = std::max(low, ClampRound(AParam.MaxValue));
        int64_t value = 0;
        // The default is parsed like any script integer and clamped into the range; e.g. min 0,
        // max 10, default "$20" reads 32 and becomes 10, while unparseable text falls back to low.
        const int32_t initial =
            ReadScriptInteger(AParam.Default, value) ? static_cast<int32_t>(std::clamp<int64_t>(value, low, high)) : low;
        return TEffectParam::Int(AParam.Id, AParam.Caption, low, high, initial);
    }
    case TScriptParamKind::Boolean: return TEffectParam::Bool(AParam.Id, AParam.Caption, ScriptBooleanText(AParam.Default));
    case TScriptParamKind::Choice: {
        // The last choice equal to the default wins; with no match the first choice (index 0) is
        // the initial value.
        int32_t initial = 0;
        for (size_t i = 0; i < AParam.Choices.size(); ++i)
            if (AParam.Choices[i] == AParam.Default) initial = static_cast<int32_t>(i);
        return TEffectParam::Choice(AParam.Id, AParam.Caption, AParam.ChoiceCaptions, initial);
    }
    case TScriptParamKind::Color:
        return TEffectParam::Color(AParam.Id, AParam.Caption, ScriptColorFromText(AParam.Default, kOpaqueWhite));
    // Any kind not listed above becomes a location parameter whose default anchor comes from the
    // descriptor's anchor name.
    default: return TEffectParam::Point(AParam.Id, AParam.Caption, EffectAnchorFromName(AParam.Anchor));
    }
}

// Argument 1 is the Lua self object; the class name makes sure a method is called on the right
// kind of object.
TScriptEffectFrame& FrameAt(TLuaRuntime& R, const char* AClass) { return R.ObjectAt<TScriptEffectFrame>(1, AClass); }

// Reads the parameter id at argument AIndex and returns its index in Params(); an unknown id
// raises a Lua-visible error instead of returning -1.
int32_t ParamIndexArg(TLuaRuntime& R, const TScriptEffect& AEffect, int32_t AIndex)
{
    const std::string id = R.ArgString(AIndex);
    const int32_t index = AEffect.ParamIndex(id);
    if (index < 0) throw std::runtime_error(TranslateFmt("parametro sconosciuto: %s", id));
    return index;
}

int32_t Coord(TLuaRuntime& R, int32_t AIndex) { return CoordOf(R.ArgInteger(AIndex)); }

// True only for pixels inside the input's Width × Height grid; used before any pixel read or write
// of the buffers.
bool InZone(const TEffectInput& AInput, int32_t X, int32_t Y)
{
    return X >= 0 && Y >= 0 && X < AInput.Width() && Y < AInput.Height();
}

// Field handler for "effectinput": width, height, frames and seed are readable as plain fields,
// and any other key yields nil.
int32_t InputField(TLuaRuntime& R)
{
    const TScriptEffectFrame& frame = FrameAt(R, "effectinput");
    const std::string key = R.ArgString(2);
    if (key == "width") R.PushInteger(frame.Input->Width());
    else if (key == "height") R.PushInteger(frame.Input->Height());
    else if (key == "frames") R.PushInteger(frame.FrameCount);
    else if (key == "seed") R.PushInteger(frame.Input->Settings.Seed);
    else R.PushNil();
    return 1;
}

std::vector<TLuaMethod> InputMethods()
{
    return {
        TLuaMethod::Make("shape",
                         [](TLuaRuntime& R) {
                             const TScriptEffectFrame& f = FrameAt(R, "effectinput");
                             // shape and area pass the coordinates on without a bounds check here
                             // and return booleans.
                             R.PushBoolean(f.Input->InShape(Coord(R, 2), Coord(R, 3)));
                             return 1;
                         }),
        TLuaMethod::Make("area",
                         [](TLuaRuntime& R) {
                             const TScriptEffectFrame& f = FrameAt(R, "effectinput");
                             R.PushBoolean(f.Input->InArea(Coord(R, 2), Coord(R, 3)));
                             return 1;
                         }),
        TLuaMethod::Make("source",
                         [](TLuaRuntime& R) {
                             const TScriptEffectFrame& f = FrameAt(R, "effectinput");
                             const int32_t x = Coord(R, 2), y = Coord(R, 3);
                             // Pixels outside the zone read as 0, so scripts may sample neighbours
                             // at the edges without guarding.
                             R.PushInteger(InZone(*f.Input, x, y) ? f.Input->Source().GetPixel(x, y) : 0);
                             return 1;
                         }),
        TLuaMethod::Make("distance",
                         [](TLuaRuntime& R) {
                             const TScriptEffectFrame& f = FrameAt(R, "effectinput");
                             const int32_t x = Coord(R, 2), y = Coord(R, 3);
                             // Outside the zone the distance is 1e9, a value far beyond any pixel
                             // distance, so edge checks in scripts treat it as very far.
                             R.PushNumber(InZone(*f.Input, x, y) ? f.Input->Distance(x, y) : 1e9);
                             return 1;
                         }),
        TLuaMethod::Make("luma",
                         [](TLuaRuntime& R) {
                             const TScriptEffectFrame& f = FrameAt(R, "effectinput");
                             const int32_t x = Coord(R, 2), y = Coord(R, 3);
                             R.PushNumber(InZone(*f.Input, x, y) ? f.Input->SourceLuma(x, y) : 0.0);
                             return 1;
                         }),
        TLuaMethod::Make("point",
                         [](TLuaRuntime& R) {
                             const TScriptEffectFrame& f = FrameAt(R, "effectinput");
                             const int32_t index = ParamIndexArg(R, *f.Effect, 2);
                             // Params() returns a copy of the vector, so the parameter is copied
                             // out of that copy.
                             const TEffectParam param = f.Effect->Params()[static_cast<size_t>(index)];
                             if (param.Kind != TEffectParamKind::Location)
                                 throw std::runtime_error(TranslateFmt("%s non è un punto", param.Id));
                             // The parameter's DefaultValue holds its anchor and is passed along
                             // with the index to resolve the point; the call returns x and y as
                             // two Lua values.
                             const TPoint point = f.Input->PointOf(index, static_cast<TEffectAnchor>(param.DefaultValue));
                             R.PushInteger(point.X);
                             R.PushInteger(point.Y);
                             return 2;
                         }),
        TLuaMethod::Make("value",
                         [](TLuaRuntime& R) {
                             const TScriptEffectFrame& f = FrameAt(R, "effectinput");
                             const int32_t index = ParamIndexArg(R, *f.Effect, 2);
                             const auto i = static_cast<size_t>(index);
                             const TEffectParam param = f.Effect->Params()[i];
                             const TEffectSettings& settings = f.Input->Settings;
                             // Settings shorter than the parameter list read as 0 for the missing
                             // entries.
                             const int32_t value = i < settings.Values.size() ? settings.Values[i] : 0;
                             switch (param.Kind) {
                             case TEffectParamKind::Int: R.PushInteger(value); break;
                             case TEffectParamKind::Bool: R.PushBoolean(value != 0); break;
                             case TEffectParamKind::Choice: {
                                 // Source()[i] matches Params()[i] because Assign builds both from
                                 // the same list; a stored index is clamped, e.g. 5 with three
                                 // choices gives the third choice.
                                 const auto& choices = f.Effect->Source()[i].Choices;
                                 R.PushString(choices.empty() ? std::string()
                                                              : choices[static_cast<size_t>(std::clamp<int32_t>(
                                                                    value, 0, static_cast<int32_t>(choices.size()) - 1))]);
                                 break;
                             }
                             case TEffectParamKind::Color:
                                 R.PushString(ScriptColorText(i < settings.Colors.size() ? settings.Colors[i] : 0));
                                 break;
                             case TEffectParamKind::Location:
                                 // Locations are read only through point(), since value() has no
                                 // single number for them.
                                 throw std::runtime_error(TranslateFmt("%s è un punto: si legge con point()", param.Id));
                             }
                             return 1;
                         }),
        TLuaMethod::Make("ink",
                         [](TLuaRuntime& R) {
                             const TScriptEffectFrame& f = FrameAt(R, "effectinput");
                             // Lua-style index: ink(1) is the first colour; anything outside
                             // 1..count is an error rather than nil.
                             const int64_t i = R.ArgInteger(2);
                             const auto count = static_cast<int64_t>(f.Input->Ink.size());
                             if (i < 1 || i > count)
                                 throw std::runtime_error(TranslatePlural("ink(%d): l'effetto ha chiesto %d colore", "ink(%d): l'effetto ha chiesto %d colori", count, i, count));
                             R.PushInteger(f.Input->Ink[static_cast<size_t>(i - 1)]);
                             return 1;
                         }),
        TLuaMethod::Make("rand",
                         [](TLuaRuntime& R) {
                             const TScriptEffectFrame& f = FrameAt(R, "effectinput");
                             const auto a = static_cast<int32_t>(R.ArgInteger(2));
                             // The second and third coordinates are optional and default to 0; the
                             // settings' seed is always mixed in, so results repeat for the same
                             // seed.
                             const auto b = static_cast<int32_t>(R.OptInteger(3, 0));
                             const auto c = static_cast<int32_t>(R.OptInteger(4, 0));
                             R.PushNumber(NoiseUnit(a, b, static_cast<int32_t>(f.Input->Settings.Seed), c));
                             return 1;
                         }),
    };
}

std::vector<TLuaMethod> OutputMethods()
{
    return {
        TLuaMethod::Make("paint",
                         [](TLuaRuntime& R) {
                             TScriptEffectFrame& f = FrameAt(R, "effectoutput");
                             const int32_t x = Coord(R, 2), y = Coord(R, 3);
                             const int64_t index = R.ArgInteger(4);
                             const int32_t count = f.Input->Palette().Count();
                             // Index 0 is accepted and paints nothing; e.g. with 16 palette
                             // entries, 1..16 paint and 17 raises an error.
                             if (index < 0 || index > count)
                                 throw std::runtime_error(TranslateFmt("indice %d fuori dalla palette (1..%d)", index, count));
                             if (index > 0) PaintIndex(*f.Input, *f.Output, x, y, static_cast<uint8_t>(index));
                             return 0;
                         }),
        TLuaMethod::Make("remove",
                         [](TLuaRuntime& R) {
                             TScriptEffectFrame& f = FrameAt(R, "effectoutput");
                             const int32_t x = Coord(R, 2), y = Coord(R, 3);
                             // Marks the pixel in the Remove buffer; coordinates outside the zone
                             // are ignored silently.
                             if (InZone(*f.Input, x, y)) f.Output->Remove().SetPixel(x, y, 1);
                             return 0;
                         }),
    };
}

} // namespace

// "#rrggbb" is tried first and needs exactly seven characters after trimming; e.g. "#ff8000" gives
// 0xFFFF8000.
TAlphaColor ScriptColorFromText(const std::string& AText, TAlphaColor AFallback)
{
    const std::string text = TrimBlanks(AText);
    if (text.size() == 7 && text[0] == '#') {
        uint32_t value = 0;
        const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
        if (error == std::errc() && end == text.data() + 7) return value | 0xFF000000u;
    }
    int64_t value = 0;
    // A whole number keeps only its low 24 bits and gets full alpha; e.g. "-1" gives 0xFFFFFFFF,
    // while "#abc" fails both forms and returns AFallback.
    if (ReadScriptInteger(text, value)) return (static_cast<uint32_t>(value) & 0xFFFFFFu) | 0xFF000000u;
    return AFallback;
}

// 0xFFFF8000 becomes "#ff8000"; the output always parses back through ScriptColorFromText.
std::string ScriptColorText(TAlphaColor AColor) { return fmt::format("#{:06x}", AColor & 0xFFFFFFu); }

TEffectAnchor EffectAnchorFromName(const std::string& AName)
{
    static const std::array<std::pair<const char*, TEffectAnchor>, 9> names = {{
        {"zoneCenter", TEffectAnchor::ZoneCenter},
        {"shapeCenter", TEffectAnchor::ShapeCenter},
        {"shapeTop", TEffectAnchor::ShapeTop},
        {"shapeBottom", TEffectAnchor::ShapeBottom},
        {"zoneBottom", TEffectAnchor::ZoneBottom},
        {"zoneLeft", TEffectAnchor::ZoneLeft},
        {"zoneRight", TEffectAnchor::ZoneRight},
        {"zoneTop", TEffectAnchor::ZoneTop},
        {"zoneBottomRight", TEffectAnchor::ZoneBottomRight},
    }};
    // Linear search over the nine names, ignoring ASCII case.
    for (const auto& [name, anchor] : names)
        if (SameTextAscii(name, AName)) return anchor;
    return TEffectAnchor::ShapeCenter;
}

TScriptEffect::TScriptEffect(const TScriptInfo& AInfo) { Assign(AInfo); }

void TScriptEffect::Assign(const TScriptInfo& AInfo)
{
    // FScriptId stays the key that SyncScriptEffects matches library scripts by.
    FScriptId = AInfo.Id;
    FName = AInfo.Name;
    FFileName = AInfo.FileName;
    FFolder = AInfo.Folder();
    FAnimated = AInfo.Animated;
    FCyclic = AInfo.Cyclic;
    FMoves = AInfo.MovesContent;
    FNeedsShape = AInfo.NeedsShape;
    FHasInks = AInfo.HasInks;
    FFrames = AInfo.DefaultFrames;
    FDuration = AInfo.DefaultDuration;
    FSource = AInfo.Params;
    // Rebuilding FParams from FSource keeps both vectors the same length and in the same order,
    // which value() and PushParamValues rely on when they index FSource with a parameter index.
    FParams.clear();
    for (const TScriptParam& param : FSource) FParams.push_back(MakeEffectParam(param));
}

std::unique_ptr<TLuaRuntime> TScriptEffect::OpenScript() const
{
    // Each call gets its own runtime, so no Lua state carries over between renders or inks calls.
    auto runtime = std::make_unique<TLuaRuntime>();
    runtime->SetTimeoutMs(kCallTimeoutMs);
    InstallScriptApi(*runtime);
    InstallEffectClasses(*runtime);
    runtime->SetScriptFolder(FFolder);
    // The file must produce one result; the check below requires it to be the descriptor table,
    // which stays on top of the stack for GetField.
    runtime->RunFile(FFileName, 1);
    if (runtime->ArgType(-1) != LUA_TTABLE)
        throw ELuaScriptError(TLuaErrorKind::Runtime, Translate("lo script deve restituire una tabella che lo descrive"));
    return runtime;
}

void TScriptEffect::PushParamValues(TLuaRuntime& ARuntime, const TEffectSettings& ASettings) const
{
    // Built as a table keyed by parameter id; each value is pushed and then SetField stores it
    // into the table just below.
    ARuntime.NewTable(0, static_cast<int32_t>(FParams.size()));
    for (size_t i = 0; i < FParams.size(); ++i) {
        const int32_t value = i < ASettings.Values.size() ? ASettings.Values[i] : 0;
        switch (FParams[i].Kind) {
        case TEffectParamKind::Int: ARuntime.PushInteger(value); break;
        case TEffectParamKind::Bool: ARuntime.PushBoolean(value != 0); break;
        case TEffectParamKind::Choice: {
            const auto& choices = FSource[i].Choices;
            // Skipping with continue also skips SetField, so nothing is left pushed; a choice
            // parameter with no choices is simply absent from the table.
            if (choices.empty()) continue;
            ARuntime.PushString(choices[static_cast<size_t>(std::clamp<int32_t>(value, 0, static_cast<int32_t>(choices.size()) - 1))]);
            break;
        }
        case TEffectParamKind::Color:
            ARuntime.PushString(ScriptColorText(i < ASettings.Colors.size() ? ASettings.Colors[i] : 0));
            break;
        // Locations get no entry in the table, matching the header's "every parameter but points".
        case TEffectParamKind::Location: continue;
        }
        ARuntime.SetField(FParams[i].Id);
    }
}

std::vector<TAlphaColor> TScriptEffect::Inks(const TEffectSettings& ASettings) const
{
    std::vector<TAlphaColor> colors;
    // Only scripts whose descriptor declares inks are run here; the others get an empty list
    // without opening a runtime.
    if (!FHasInks) return colors;
    try {
        const TEffectSettings settings = Normalized(ASettings);
        const std::unique_ptr<TLuaRuntime> runtime = OpenScript();
        // A missing inks function yields no colours rather than an error.
        if (runtime->GetField(-1, "inks") != LUA_TFUNCTION) return colors;
        PushParamValues(*runtime, settings);
        runtime->CallProtected(1, 1);
        if (runtime->ArgType(-1) != LUA_TTABLE) return colors;
        // The result table is on top, so the stack count is its absolute index and stays valid
        // while entries are pushed and popped.
        const int32_t table = runtime->ArgCount();
        // At most 64 entries are read, whatever the table's length.
        const int32_t count = std::min(runtime->RawLength(table), 64);
        for (int32_t i = 1; i <= count; ++i) {
            const int32_t type = runtime->GetIndex(table, i);
            // Non-string entries, such as numbers, are read through their display text so that
            // ScriptColorFromText can parse them as integers.
            const std::string text = type == LUA_TSTRING ? runtime->StringAt(-1) : runtime->DisplayAt(-1);
            runtime->Pop(1);
            // An entry that is not a colour still takes a slot, as opaque white, so the positions
            // of later inks do not shift.
            colors.push_back(ScriptColorFromText(text, kOpaqueWhite));
        }
        return colors;
    } catch (...) {
        return {};
    }
}

void TScriptEffect::Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const
{
    // The frame stays alive until Render returns, which outlasts the Lua call that uses it.
    auto frame = std::make_unique<TScriptEffectFrame>();
    frame->Effect = this;
    frame->Input = &AInput;
    frame->Output = &AOutput;
    frame->FrameCount = std::max(AInput.Settings.Frames, 1);
    try {
        const std::unique_ptr<TLuaRuntime> runtime = OpenScript();
        if (runtime->GetField(-1, "render") != LUA_TFUNCTION)
            throw ELuaScriptError(TLuaErrorKind::Runtime,
                                  Translate("un effetto deve avere la funzione render(input, frame, out)"));
        runtime->PushObject(frame.get(), "effectinput", false);
        int32_t number = 0;
        // Non-animated effects always get frame 0; animated ones wrap AFrame into 0..FrameCount-1,
        // e.g. with 8 frames -3 % 8 is -3, corrected to 5.
        if (FAnimated) {
            number = AFrame % frame->FrameCount;
            if (number < 0) number += frame->FrameCount;
        }
        runtime->PushInteger(number);
        runtime->PushObject(frame.get(), "effectoutput", false);
        // render(input, frame, out) gets three arguments and its return values are discarded.
        runtime->CallProtected(3, 0);
    } catch (const EScriptEffectError&) {
        throw;
    } catch (const ESpriteError&) {
        throw;
    } catch (const std::exception& E) {
        // Any other failure is rethrown with the effect's name, so the message says which effect
        // failed.
        throw EScriptEffectError(EScriptLocatedError::CreateFrom(FName, E));
    }
}

void InstallEffectClasses(TLuaRuntime& ARuntime)
{
    ARuntime.DefineClass("effectinput", InputField, InputMethods());
    // effectoutput has no field handler; it offers only the paint and remove methods.
    ARuntime.DefineClass("effectoutput", nullptr, OutputMethods());
}

void SyncScriptEffects(TScriptLibrary& ALibrary)
{
    const std::vector<TScriptInfoPtr> scripts = ALibrary.OfKind(TScriptKind::Effect);
    // The loop walks backwards so that unregistering an effect does not shift the indexes still to
    // be visited.
    for (int32_t i = EffectCount() - 1; i >= 0; --i) {
        auto* effect = dynamic_cast<TScriptEffect*>(&EffectAt(i));
        // Registry entries that are not script effects are left alone.
        if (!effect) continue;
        const auto found = std::find_if(scripts.begin(), scripts.end(),
                                        [&](const TScriptInfoPtr& A) { return A->Id == effect->ScriptId(); });
        // A script still present updates its existing effect in place, so the registry entry keeps
        // its place.
        if (found != scripts.end()) effect->Assign(**found);
        else UnregisterEffect(effect);
    }
    // A script gets a new effect only when none is registered under its "script:" id yet, which
    // prevents duplicates.
    for (const TScriptInfoPtr& script : scripts)
        if (!FindEffect("script:" + script->Id)) RegisterEffect(std::make_unique<TScriptEffect>(*script));
}

} // namespace qm
