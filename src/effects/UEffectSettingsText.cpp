/*
 * Turns an effect's settings into JSON text and reads them back, keyed by each parameter's Id
 * rather than its position. Writing groups parameters into "values", "colors" and "points"
 * objects, then adds the run options; AFull also adds the points and the per-frame and
 * selected-range fields. Reading starts from the effect's defaults and uses the unnamed helpers so
 * that a missing, wrongly typed or out-of-range entry leaves its field unchanged. Both directions
 * pass the settings through the effect's Normalized.
 */
#include "effects/UEffectSettingsText.h"

#include <charconv>
#include <limits>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace qm {

using TOrderedJson = nlohmann::ordered_json;

namespace {

// A JSON integer that fits 32 bits; nothing for any other value.
std::optional<int32_t> WholeNumber(const TOrderedJson& AValue)
{
    // The unsigned test comes first because the library also reports unsigned numbers as integers,
    // and reading a large unsigned value as int64 could wrap; for example, 3000000000 gives
    // nothing, and so does 2.5.
    if (AValue.is_number_unsigned()) {
        const uint64_t v = AValue.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    if (AValue.is_number_integer()) {
        const int64_t v = AValue.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    return std::nullopt;
}

// The text of a point coordinate read as a whole number: a number or a string holding one.
int32_t CoordinateOf(const TOrderedJson& AValue)
{
    // Only a string that is wholly a decimal number counts: "12" gives 12, while "12px", "" or a
    // value beyond 32 bits gives 0. A float or any other JSON type also gives 0, never a skipped
    // coordinate.
    if (AValue.is_string()) {
        const std::string& text = AValue.get_ref<const std::string&>();
        int32_t v = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
        return error == std::errc() && end == text.data() + text.size() && !text.empty() ? v : 0;
    }
    return WholeNumber(AValue).value_or(0);
}

// Parses the whole text as base-16 with no prefix; any leftover character makes it fail.
std::optional<uint32_t> HexColor(std::string_view AText)
{
    uint32_t v = 0;
    const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), v, 16);
    if (error != std::errc() || end != AText.data() + AText.size()) return std::nullopt;
    return v;
}

void ReadBool(const TOrderedJson& AObject, const char* AKey, bool& AField)
{
    const auto it = AObject.find(AKey);
    if (it != AObject.end() && it->is_boolean()) AField = it->get<bool>();
}

void ReadWhole(const TOrderedJson& AObject, const char* AKey, int32_t& AField)
{
    const auto it = AObject.find(AKey);
    if (it == AObject.end()) return;
    if (const auto v = WholeNumber(*it)) AField = *v;
}

void ReadSettings(const TOrderedJson& AObject, const std::vector<TEffectParam>& AParams, TEffectSettings& AResult)
{
    const size_t n = AParams.size();
    if (const auto it = AObject.find("values"); it != AObject.end() && it->is_object()) {
        for (size_t i = 0; i < n; ++i) {
            const TEffectParamKind kind = AParams[i].Kind;
            // Colour and location parameters have their own sections, so only these three kinds
            // are read from "values".
            if (kind != TEffectParamKind::Int && kind != TEffectParamKind::Bool && kind != TEffectParamKind::Choice)
                continue;
            const auto member = it->find(AParams[i].Id);
            if (member == it->end()) continue;
            if (const auto v = WholeNumber(*member)) AResult.Values[i] = *v;
        }
    }
    if (const auto it = AObject.find("colors"); it != AObject.end() && it->is_object()) {
        for (size_t i = 0; i < n; ++i) {
            if (AParams[i].Kind != TEffectParamKind::Color) continue;
            const auto member = it->find(AParams[i].Id);
            if (member == it->end() || !member->is_string()) continue;
            const std::string& text = member->get_ref<const std::string&>();
            // Only the "#RRGGBB" form is considered; other lengths keep the current colour, while
            // seven characters with bad hex digits fall back to the parameter's default colour.
            if (text.size() != 7 || text[0] != '#') continue;
            const auto rgb = HexColor(std::string_view(text).substr(1));
            // Alpha is forced opaque: "#FF8000" becomes 0xFFFF8000.
            AResult.Colors[i] = rgb ? (*rgb | 0xFF000000u) : AParams[i].DefaultColor;
        }
    }
    // Unsigned seeds are capped at 4294967295, and signed ones are clamped to 1..4294967295, so -5
    // becomes 1.
    if (const auto it = AObject.find("seed"); it != AObject.end()) {
        if (it->is_number_unsigned())
            AResult.Seed = static_cast<uint32_t>(std::min<uint64_t>(it->get<uint64_t>(), 4294967295u));
        else if (it->is_number_integer())
            AResult.Seed = static_cast<uint32_t>(std::clamp<int64_t>(it->get<int64_t>(), 1, 4294967295));
        // Any "seed" key, even a non-numeric one, turns a zero seed into 1, so a seed read from
        // text is never 0.
        if (AResult.Seed == 0) AResult.Seed = 1;
    }
    ReadWhole(AObject, "frames", AResult.Frames);
    ReadWhole(AObject, "duration", AResult.Duration);
    // Any mode string other than "existing" selects new frames.
    if (const auto it = AObject.find("mode"); it != AObject.end() && it->is_string())
        AResult.FrameMode = it->get_ref<const std::string&>() == "existing" ? TEffectFrameMode::ExistingFrames
                                                                            : TEffectFrameMode::NewFrames;
    ReadBool(AObject, "allLayers", AResult.AllLayers);
    ReadBool(AObject, "existingColors", AResult.ExistingColors);
    ReadBool(AObject, "insideOnly", AResult.InsideOnly);
    if (const auto it = AObject.find("frameScope"); it != AObject.end() && it->is_string()) {
        const std::string& scope = it->get_ref<const std::string&>();
        // An unknown scope string falls through to Tag.
        AResult.FrameScope = scope == "all"        ? TEffectFrameScope::All
                             : scope == "selected" ? TEffectFrameScope::Selected
                                                   : TEffectFrameScope::Tag;
    }
    ReadBool(AObject, "pointsFollow", AResult.PointsFollow);
    ReadBool(AObject, "perFrame", AResult.PerFrame);
    ReadWhole(AObject, "selectedFrom", AResult.SelectedFrom);
    ReadWhole(AObject, "selectedTo", AResult.SelectedTo);
    if (const auto it = AObject.find("points"); it != AObject.end() && it->is_object()) {
        for (size_t i = 0; i < n; ++i) {
            if (AParams[i].Kind != TEffectParamKind::Location) continue;
            const auto member = it->find(AParams[i].Id);
            // A point needs a two-element array; a bad element inside it still becomes 0 through
            // CoordinateOf.
            if (member == it->end() || !member->is_array() || member->size() != 2) continue;
            AResult.Points[i] = TPoint{CoordinateOf((*member)[0]), CoordinateOf((*member)[1])};
        }
    }
}

} // namespace

std::string EffectSettingsToJson(const TEffect& AEffect, const TEffectSettings& ASettings, bool AFull)
{
    const std::vector<TEffectParam> params = AEffect.Params();
    // The text is written from the normalized settings, not from ASettings as given.
    const TEffectSettings s = AEffect.Normalized(ASettings);
    TOrderedJson values = TOrderedJson::object();
    TOrderedJson colors = TOrderedJson::object();
    TOrderedJson points = TOrderedJson::object();
    for (size_t i = 0; i < params.size(); ++i) {
        switch (params[i].Kind) {
        case TEffectParamKind::Color:
            // Only the RGB part is written, so alpha is lost: 0x80FF8000 is written as "#FF8000"
            // and read back as 0xFFFF8000.
            colors[params[i].Id] = fmt::format("#{:06X}", s.Colors[i] & 0xFFFFFFu);
            break;
        case TEffectParamKind::Location:
            // Unset points are left out, so reading keeps the default for that parameter.
            if (!IsUnsetEffectPoint(s.Points[i])) points[params[i].Id] = {s.Points[i].X, s.Points[i].Y};
            break;
        default:
            values[params[i].Id] = s.Values[i];
            break;
        }
    }
    TOrderedJson root = TOrderedJson::object();
    root["values"] = std::move(values);
    root["colors"] = std::move(colors);
    // Without AFull these keys are absent, and reading leaves their defaults in place.
    if (AFull) {
        root["points"] = std::move(points);
        root["perFrame"] = s.PerFrame;
        root["selectedFrom"] = s.SelectedFrom;
        root["selectedTo"] = s.SelectedTo;
    }
    // Written as an unsigned number, so reading takes the capped unsigned branch rather than the
    // clamp to 1.
    root["seed"] = static_cast<uint64_t>(s.Seed);
    root["frames"] = s.Frames;
    root["duration"] = s.Duration;
    root["mode"] = s.FrameMode == TEffectFrameMode::ExistingFrames ? "existing" : "new";
    root["allLayers"] = s.AllLayers;
    root["existingColors"] = s.ExistingColors;
    root["insideOnly"] = s.InsideOnly;
    root["frameScope"] = s.FrameScope == TEffectFrameScope::All        ? "all"
                         : s.FrameScope == TEffectFrameScope::Selected ? "selected"
                                                                       : "tag";
    root["pointsFollow"] = s.PointsFollow;
    // Produces compact single-line output with non-ASCII characters escaped; the ordered JSON
    // keeps keys in the order they were inserted here.
    return root.dump(-1, ' ', true);
}

TEffectSettings EffectSettingsFromJson(const TEffect& AEffect, std::string_view AText)
{
    TEffectSettings result = AEffect.DefaultSettings();
    try {
        // With exceptions turned off, malformed text parses to a discarded value that is not an
        // object, so the defaults are returned unchanged after normalizing.
        const TOrderedJson root = TOrderedJson::parse(AText, nullptr, false);
        if (root.is_object()) ReadSettings(root, AEffect.Params(), result);
    } catch (const std::exception&) {
        // Reading stops at the first error; what was read so far is kept.
    }
    return AEffect.Normalized(result);
}

} // namespace qm
