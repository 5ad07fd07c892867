#pragma once
// What travels between the canvas, the options bar and a tool: the pointer record, the
// modifier set, key hints, option descriptors, the tool context's event record and the
// ITool interface itself. Tools see document pixels and numeric key codes, never widgets.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "algorithms/URaster.h"
#include "model/UCoreTypes.h"

namespace qm {

// Numeric key codes of the tool interface; the canvas maps the toolkit's keys to them.
namespace ToolKeys {
constexpr uint16_t Enter = 13;
constexpr uint16_t Escape = 27;
constexpr uint16_t Left = 37;
constexpr uint16_t Up = 38;
constexpr uint16_t Right = 39;
constexpr uint16_t Down = 40;
} // namespace ToolKeys

enum class TPointerButton { Primary, Secondary };
// The other button of the two: whose colour a two-colour tool mixes in.
constexpr TPointerButton OtherButton(TPointerButton AButton)
{
    return AButton == TPointerButton::Primary ? TPointerButton::Secondary : TPointerButton::Primary;
}
enum class TToolModifier { Shift, Ctrl, Alt };
enum class TToolViewAction { None, Pan, Zoom };
enum class TToolOptionKind { Number, Toggle, Choice };
// StatusWithdrawn: the status text in Message no longer holds (a refusal whose cause went).
enum class TToolContextEventKind {
    Colors, Preview, Status, EditEnded, Overlay, Layer, Frame, Iso, Terrain, FrameData, ToolOptions, StatusWithdrawn
};

// Set of modifier keys, one bit per TToolModifier (Shift = bit 0, Ctrl = bit 1, Alt = bit 2).
class TToolModifiers {
public:
    constexpr TToolModifiers() = default;
    constexpr TToolModifiers(std::initializer_list<TToolModifier> AModifiers)
    {
        for (TToolModifier m : AModifiers) FBits |= Bit(m);
    }
    static constexpr TToolModifiers FromBits(uint8_t ABits)
    {
        TToolModifiers result;
        result.FBits = ABits & 7;
        return result;
    }

    constexpr bool Contains(TToolModifier AModifier) const { return (FBits & Bit(AModifier)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr uint8_t Bits() const { return FBits; }
    constexpr void Include(TToolModifier AModifier) { FBits |= Bit(AModifier); }
    constexpr void Exclude(TToolModifier AModifier) { FBits &= static_cast<uint8_t>(~Bit(AModifier)); }

    friend constexpr bool operator==(TToolModifiers, TToolModifiers) = default;

private:
    static constexpr uint8_t Bit(TToolModifier AModifier) { return static_cast<uint8_t>(1u << static_cast<int>(AModifier)); }
    uint8_t FBits = 0;
};

// One pointer call: the canvas pixel under the pointer (after the caller's snapping; may lie
// outside the canvas), the button that started the drag (Primary for hover) and the modifiers.
struct TToolPointer {
    int32_t X = 0;
    int32_t Y = 0;
    TPointerButton Button = TPointerButton::Primary;
    TToolModifiers Modifiers;

    static TToolPointer Create(int32_t AX, int32_t AY, TPointerButton AButton, TToolModifiers AModifiers)
    {
        return {AX, AY, AButton, AModifiers};
    }
    TPoint Point() const { return {X, Y}; }
};

// A modifier hint of the status bar. Both texts are Italian source texts; whoever shows the
// hint translates each and joins them as "keys: action".
struct TToolKeyHint {
    std::string Keys;
    std::string Action;

    static TToolKeyHint Create(std::string AKeys, std::string AAction) { return {std::move(AKeys), std::move(AAction)}; }
};

// Area is in document pixels (half-open) and empty when the event concerns no area; Message is
// set only for Status and is already translated.
struct TToolContextEvent {
    TToolContextEventKind Kind = TToolContextEventKind::Colors;
    TRect Area;
    std::string Message;
};

class TToolContext;
using TToolContextHandler = std::function<void(TToolContext& ASender, const TToolContextEvent& AEvent)>;

// One setting of a tool. The value always lies in [MinValue, MaxValue]: a toggle is 0..1, a
// choice 0..(choices - 1). Constructors never call OnChange; a tool that reacts to its own
// option installs the handler afterwards.
class TToolOption {
public:
    using TChangeEvent = std::function<void(TToolOption& ASender)>;

    static std::unique_ptr<TToolOption> CreateNumber(std::string AId, std::string ACaption, int32_t AMin,
                                                     int32_t AMax, int32_t ADefault);
    static std::unique_ptr<TToolOption> CreateToggle(std::string AId, std::string ACaption, bool ADefault);
    // AChoices must hold at least one label (Italian source texts, translated where shown).
    static std::unique_ptr<TToolOption> CreateChoice(std::string AId, std::string ACaption,
                                                     std::vector<std::string> AChoices, int32_t ADefault);

    const std::string& Id() const { return FId; }
    const std::string& Caption() const { return FCaption; }
    TToolOptionKind Kind() const { return FKind; }
    int32_t MinValue() const { return FMinValue; }
    int32_t MaxValue() const { return FMaxValue; }
    const std::vector<std::string>& Choices() const { return FChoices; }
    int32_t Value() const { return FValue; }
    // Clamps into the range; calls OnChange only when the stored value changes.
    void SetValue(int32_t AValue);
    bool AsBoolean() const { return FValue != 0; }
    void SetAsBoolean(bool AValue) { SetValue(AValue ? 1 : 0); }
    const TChangeEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TChangeEvent AHandler) { FOnChange = std::move(AHandler); }

private:
    TToolOption(std::string AId, std::string ACaption, TToolOptionKind AKind, int32_t AMin, int32_t AMax,
                int32_t AValue);

    std::string FId;
    std::string FCaption;
    TToolOptionKind FKind;
    int32_t FMinValue;
    int32_t FMaxValue;
    std::vector<std::string> FChoices;
    int32_t FValue;
    TChangeEvent FOnChange;
};

// The tool's options in display order; the tool owns the list and every option in it.
using TToolOptionList = std::vector<std::unique_ptr<TToolOption>>;

// Every editing tool as the canvas, the toolbox, the registry and the options bar see it.
// Held through std::shared_ptr<ITool>; the objects behind it are TToolBase descendants.
//
// Caller contract: positions are document pixels, already snapped to the grid and, when
// GetSnapsToGuides is true, to guides. PointerDown comes only for the primary and secondary
// buttons and only while no other drag is active; the drag's moves and its PointerUp go to
// the same tool. Moves without a drag arrive as PointerHover with Button = Primary. Cancel
// comes before the tool is replaced during a drag. KeyDown returns true when the tool used
// the key; a handled Escape ends the caller's drag.
class ITool {
public:
    virtual ~ITool() = default;

    virtual std::string GetId() const = 0;
    // Translated at each call.
    virtual std::string GetName() const = 0;
    virtual const TToolOptionList& GetOptions() const = 0;
    virtual TToolViewAction GetViewAction() const = 0;
    virtual bool GetWritesPixels() const = 0;
    virtual TBrushMask GetFootprint() const = 0;
    virtual bool GetSnapsToGuides() const = 0;
    virtual std::vector<TToolKeyHint> GetKeyHints() const = 0;
    virtual bool GetUsesIsoPlane() const = 0;
    virtual void PointerDown(const TToolPointer& P) = 0;
    virtual void PointerMove(const TToolPointer& P) = 0;
    virtual void PointerUp(const TToolPointer& P) = 0;
    virtual void PointerHover(const TToolPointer& P) = 0;
    virtual void PointerLeave() = 0;
    virtual bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) = 0;
    virtual void Cancel() = 0;
};

} // namespace qm
