/*
 * Turns a script's declared parameters and a JSON object of stored values into rows for a settings
 * form, and turns what the form reads back into a JSON object again. ScriptParamRow picks a
 * control for each parameter kind and keeps the stored value's exact JSON. ScriptParamsJson
 * compares each reading with its row: it writes that stored JSON back when the control was left as
 * shown, and otherwise writes the new value. It then copies the stored keys that no declared
 * parameter has. Rows and readings are matched by index to AInfo.Params.
 */
#include "scripting/UScriptParamValues.h"

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "model/UUtf8.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace qm {

namespace {

// Spin box bounds, whatever the script declares: the default range of -1e9..1e9 shows as
// -1000000..1000000.
constexpr double SpinLimit = 1000000;

using TOrderedJson = nlohmann::ordered_json;

// Parsing runs without exceptions. Empty text, text that is not JSON, and JSON that is not an
// object all give an empty object.
TOrderedJson StoredObject(const std::string& AText)
{
    if (AText.empty()) return TOrderedJson::object();
    TOrderedJson values = TOrderedJson::parse(AText, nullptr, false);
    return values.is_object() ? values : TOrderedJson::object();
}

std::string AsciiJson(const TOrderedJson& AValue)
{
    return AValue.dump(-1, ' ', true, TOrderedJson::error_handler_t::replace);
}

// A number with a point as decimal separator; false for anything else, infinities included.
bool ReadPointNumber(const std::string& AText, double& AValue)
{
    const char* first = AText.data();
    const char* last = AText.data() + AText.size();
    // from_chars takes a minus but not a plus, so one plus is skipped. "+" alone leaves first ==
    // last and fails, and "1,5" fails because end != last.
    if (first != last && *first == '+') ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last || !std::isfinite(value)) return false;
    AValue = value;
    return true;
}

std::string NumberText(double AValue)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
    return std::string(buffer, result.ptr);
}

std::string JsonString(const std::string& AText)
{
    std::string out = "\"";
    for (const char16_t unit : Utf16Units(AText)) {
        if (unit == u'"') out += "\\\"";
        else if (unit == u'\\') out += "\\\\";
        else if (unit < 32 || unit > 127) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
            out += escape;
        } else
            out += static_cast<char>(unit);
    }
    return out + "\"";
}

// Searches from the end, so with duplicate items the last index wins. Indexes below AFrom are
// never returned; -1 when none match.
int32_t LastIndexOf(const std::vector<std::string>& AItems, const std::string& AText, size_t AFrom = 0)
{
    for (size_t i = AItems.size(); i > AFrom; --i)
        if (AItems[i - 1] == AText) return static_cast<int32_t>(i - 1);
    return -1;
}

} // namespace

TScriptParamRow ScriptParamRow(const TScriptParam& AParam, const TSpriteDocument* ADocument, const std::string& AValuesJson)
{
    const std::string stored = ScriptParamText(AParam, AValuesJson);
    TScriptParamRow row;
    const TOrderedJson values = StoredObject(AValuesJson);
    // A JSON null counts as not stored. StoredJson keeps the value exactly, so an untouched
    // control can write it back unchanged.
    if (const auto found = values.find(AParam.Id); found != values.end() && !found->is_null()) {
        row.HasStored = true;
        row.StoredJson = AsciiJson(*found);
    }
    switch (AParam.Kind) {
    case TScriptParamKind::Integer:
    case TScriptParamKind::Color: {
        const bool whole = ReadScriptInteger(stored, row.Stored);
        // A stored value that is not a whole number, such as "2.5", gets no spin box: the control
        // stays the row's default and the text is shown for editing.
        if (!whole && row.HasStored) {
            row.Text = stored;  // an edit shows what no spin box can
            break;
        }
        row.Control = TScriptParamControl::Spin;
        // Example: MinValue -5.5 and MaxValue 3e9 give Min -6 (half to even) and Max 1000000. Max
        // is never below Min.
        row.Min = RoundHalfEven(std::max(AParam.MinValue, -SpinLimit));
        row.Max = std::max(row.Min, RoundHalfEven(std::min(AParam.MaxValue, SpinLimit)));
        if (!whole) row.Stored = 0;
        // Stored 2000000 with Max 1000000 shows 1000000, while Stored keeps 2000000 for
        // ScriptParamsJson.
        row.Value = static_cast<int32_t>(std::clamp<int64_t>(row.Stored, row.Min, row.Max));
        break;
    }
    case TScriptParamKind::Number: {
        double value = 0;
        // A parsable value is shown normalized ("+1.50" shows "1.5"). An unparsable stored text is
        // shown as it is; nothing stored shows 0.
        if (ReadPointNumber(stored, value)) row.Text = NumberText(value);
        else row.Text = row.HasStored ? stored : NumberText(0);
        break;
    }
    case TScriptParamKind::Boolean:
        row.Control = TScriptParamControl::Check;
        row.Checked = ScriptBooleanText(stored);
        break;
    case TScriptParamKind::Choice:
        row.Control = TScriptParamControl::Combo;
        row.Items = AParam.ChoiceCaptions;
        row.ItemIndex = LastIndexOf(AParam.Choices, stored);
        // An unknown stored choice becomes an extra item. Items is first cut or padded to the
        // choice count, so the extra item sits at index Choices.size(). Without a stored value, an
        // unknown choice falls to item 0.
        if (row.ItemIndex < 0 && row.HasStored) {
            row.Items.resize(AParam.Choices.size());
            row.Items.push_back(stored);
            row.ItemIndex = static_cast<int32_t>(row.Items.size()) - 1;
        }
        row.ItemIndex = std::max(0, row.ItemIndex);
        break;
    case TScriptParamKind::Layer:
        row.Control = TScriptParamControl::Combo;
        if (ADocument)
            for (int32_t i = 0; i < ADocument->LayerCount(); ++i) row.Items.push_back(ADocument->GetLayer(i).Name());
        row.ItemIndex = LastIndexOf(row.Items, stored);
        // A layer name missing from the document is added so that it stays shown. An empty name is
        // added only when there are no layers, so the combo is never empty.
        if (row.ItemIndex < 0 && (!stored.empty() || row.Items.empty())) {
            row.Items.push_back(stored);
            row.ItemIndex = static_cast<int32_t>(row.Items.size()) - 1;
        }
        row.ItemIndex = std::max(0, row.ItemIndex);
        break;
    case TScriptParamKind::Tag: {
        row.Control = TScriptParamControl::Combo;
        row.Items.push_back(Translate("Tutti i frame"));
        if (ADocument)
            for (int32_t i = 0; i < ADocument->TagCount(); ++i) row.Items.push_back(ADocument->TagDisplayName(i));
        // Item 0 stands for an empty stored text (all frames). Searching from 1 keeps a tag
        // displayed with that same caption from matching it.
        row.ItemIndex = LastIndexOf(row.Items, stored, 1);
        if (row.ItemIndex < 0 && !stored.empty()) {
            row.Items.push_back(stored);
            row.ItemIndex = static_cast<int32_t>(row.Items.size()) - 1;
        }
        row.ItemIndex = std::max(0, row.ItemIndex);
        break;
    }
    case TScriptParamKind::FileName:
    case TScriptParamKind::Folder:
        row.Control = AParam.Kind == TScriptParamKind::Folder ? TScriptParamControl::BrowseFolder : TScriptParamControl::BrowseFile;
        row.Text = stored;
        break;
    case TScriptParamKind::Text:
    case TScriptParamKind::Point: row.Text = stored; break;
    }
    return row;
}

std::vector<TScriptParamRow> ScriptParamRows(const TScriptInfo& AInfo, const TSpriteDocument* ADocument,
                                             const std::string& AValuesJson)
{
    std::vector<TScriptParamRow> rows;
    rows.reserve(AInfo.Params.size());
    for (const TScriptParam& param : AInfo.Params) rows.push_back(ScriptParamRow(param, ADocument, AValuesJson));
    return rows;
}

std::string ScriptParamsJson(const TScriptInfo& AInfo, const std::vector<TScriptParamRow>& ARows,
                             const std::vector<TScriptParamReading>& AReadings, const std::string& AStoredJson)
{
    std::string out = "{";
    bool first = true;
    auto pair = [&](const std::string& AId, const std::string& AValue) {
        if (!first) out += ",";
        first = false;
        out += JsonString(AId) + ":" + AValue;
    };
    // Missing rows or readings only shorten the loop. Stored values of declared parameters past
    // the count are then not written at all.
    const size_t count = std::min({AInfo.Params.size(), ARows.size(), AReadings.size()});
    for (size_t i = 0; i < count; ++i) {
        const TScriptParam& param = AInfo.Params[i];
        const TScriptParamRow& row = ARows[i];
        const TScriptParamReading& reading = AReadings[i];
        bool untouched = false;
        // Untouched means the control reads back what the row put in it. The stored JSON is then
        // written verbatim, keeping types and values the form could not show.
        switch (row.Control) {
        case TScriptParamControl::Spin: untouched = reading.Value == row.Value; break;
        case TScriptParamControl::Check: untouched = reading.Checked == row.Checked; break;
        case TScriptParamControl::Combo: untouched = reading.ItemIndex == row.ItemIndex; break;
        default: untouched = reading.Text == row.Text; break;
        }
        if (untouched && row.HasStored) {
            pair(param.Id, row.StoredJson);
            continue;
        }
        switch (param.Kind) {
        case TScriptParamKind::Integer:
        case TScriptParamKind::Color: {
            // Text typed into an edit: tried as a whole number, then as a point number, else
            // written as a JSON string.
            if (row.Control != TScriptParamControl::Spin) {
                // A value typed where the spin box could not show the stored one.
                const std::string text = TrimBlanks(reading.Text);
                int64_t whole = 0;
                double number = 0;
                if (ReadScriptInteger(text, whole)) pair(param.Id, std::to_string(whole));
                else if (ReadPointNumber(text, number)) pair(param.Id, NumberText(number));
                else pair(param.Id, JsonString(reading.Text));
                break;
            }
            // Applies only with nothing stored. A default that the spin box clamped, left as
            // shown, is kept when it lies in the declared range. Example: default 2000000 shown as
            // 1000000 writes 2000000.
            const bool keepStored = reading.Value == row.Value && row.Stored != row.Value &&
                                    static_cast<double>(row.Stored) >= param.MinValue &&
                                    static_cast<double>(row.Stored) <= param.MaxValue;
            pair(param.Id, std::to_string(keepStored ? row.Stored : int64_t{reading.Value}));
            break;
        }
        case TScriptParamKind::Number: {
            std::string text = TrimBlanks(reading.Text);
            // Commas become points, so "1,5" is written 1.5. Text that still does not parse writes
            // nothing for this key.
            std::replace(text.begin(), text.end(), ',', '.');
            double value = 0;
            if (ReadPointNumber(text, value)) pair(param.Id, NumberText(value));
            break;
        }
        case TScriptParamKind::Boolean: pair(param.Id, reading.Checked ? "true" : "false"); break;
        case TScriptParamKind::Choice:
            // The stored item of its own, chosen again after another: the stored text as it was.
            if (reading.ItemIndex >= static_cast<int32_t>(param.Choices.size()) && row.HasStored)
                pair(param.Id, row.StoredJson);
            else if (!param.Choices.empty())
                pair(param.Id, JsonString(param.Choices[std::clamp<size_t>(std::max(0, reading.ItemIndex), 0,
                                                                            param.Choices.size() - 1)]));
            break;
        case TScriptParamKind::Layer:
            // The chosen item's text is written; no selection (index below 0) writes nothing.
            if (reading.ItemIndex >= 0) pair(param.Id, JsonString(reading.Text));
            break;
        // Index 0, all frames, writes an empty string.
        case TScriptParamKind::Tag: pair(param.Id, JsonString(reading.ItemIndex > 0 ? reading.Text : std::string())); break;
        case TScriptParamKind::FileName:
        case TScriptParamKind::Folder:
        case TScriptParamKind::Text:
        case TScriptParamKind::Point: pair(param.Id, JsonString(reading.Text)); break;
        }
    }
    // Values of parameters the script no longer (or not yet) declares are the owner's, not ours.
    const TOrderedJson stored = StoredObject(AStoredJson);
    // Undeclared keys follow the declared ones in their stored order, which ordered_json
    // preserves.
    for (const auto& item : stored.items()) {
        const std::string& key = item.key();
        const bool declared = std::any_of(AInfo.Params.begin(), AInfo.Params.end(),
                                          [&](const TScriptParam& AParam) { return AParam.Id == key; });
        if (!declared) pair(key, AsciiJson(item.value()));
    }
    return out + "}";
}

} // namespace qm
