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

namespace qm {

namespace {

constexpr double SpinLimit = 1000000;

// A number with a point as decimal separator; false for anything else, infinities included.
bool ReadPointNumber(const std::string& AText, double& AValue)
{
    const char* first = AText.data();
    const char* last = AText.data() + AText.size();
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
    switch (AParam.Kind) {
    case TScriptParamKind::Integer:
    case TScriptParamKind::Color: {
        row.Control = TScriptParamControl::Spin;
        row.Min = RoundHalfEven(std::max(AParam.MinValue, -SpinLimit));
        row.Max = std::max(row.Min, RoundHalfEven(std::min(AParam.MaxValue, SpinLimit)));
        if (!ReadScriptInteger(stored, row.Stored)) row.Stored = 0;
        row.Value = static_cast<int32_t>(std::clamp<int64_t>(row.Stored, row.Min, row.Max));
        break;
    }
    case TScriptParamKind::Number: {
        double value = 0;
        if (!ReadPointNumber(stored, value)) value = 0;
        row.Text = NumberText(value);
        break;
    }
    case TScriptParamKind::Boolean:
        row.Control = TScriptParamControl::Check;
        row.Checked = SameTextAscii(stored, "true");
        break;
    case TScriptParamKind::Choice:
        row.Control = TScriptParamControl::Combo;
        row.Items = AParam.ChoiceCaptions;
        row.ItemIndex = std::max(0, LastIndexOf(AParam.Choices, stored));
        break;
    case TScriptParamKind::Layer:
        row.Control = TScriptParamControl::Combo;
        if (ADocument)
            for (int32_t i = 0; i < ADocument->LayerCount(); ++i) row.Items.push_back(ADocument->GetLayer(i).Name());
        if (row.Items.empty()) row.Items.push_back(stored);
        row.ItemIndex = std::max(0, LastIndexOf(row.Items, stored));
        break;
    case TScriptParamKind::Tag: {
        row.Control = TScriptParamControl::Combo;
        row.Items.push_back(Translate("Tutti i frame"));
        if (ADocument)
            for (int32_t i = 0; i < ADocument->TagCount(); ++i) row.Items.push_back(ADocument->TagDisplayName(i));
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
                             const std::vector<TScriptParamReading>& AReadings)
{
    std::string out = "{";
    bool first = true;
    auto pair = [&](const std::string& AId, const std::string& AValue) {
        if (!first) out += ",";
        first = false;
        out += JsonString(AId) + ":" + AValue;
    };
    const size_t count = std::min({AInfo.Params.size(), ARows.size(), AReadings.size()});
    for (size_t i = 0; i < count; ++i) {
        const TScriptParam& param = AInfo.Params[i];
        const TScriptParamReading& reading = AReadings[i];
        switch (param.Kind) {
        case TScriptParamKind::Integer:
        case TScriptParamKind::Color: {
            const TScriptParamRow& row = ARows[i];
            const bool keepStored = reading.Value == row.Value && row.Stored != row.Value &&
                                    static_cast<double>(row.Stored) >= param.MinValue &&
                                    static_cast<double>(row.Stored) <= param.MaxValue;
            pair(param.Id, std::to_string(keepStored ? row.Stored : int64_t{reading.Value}));
            break;
        }
        case TScriptParamKind::Number: {
            std::string text = TrimBlanks(reading.Text);
            std::replace(text.begin(), text.end(), ',', '.');
            double value = 0;
            if (ReadPointNumber(text, value)) pair(param.Id, NumberText(value));
            break;
        }
        case TScriptParamKind::Boolean: pair(param.Id, reading.Checked ? "true" : "false"); break;
        case TScriptParamKind::Choice:
            if (!param.Choices.empty())
                pair(param.Id, JsonString(param.Choices[std::clamp<size_t>(std::max(0, reading.ItemIndex), 0,
                                                                            param.Choices.size() - 1)]));
            break;
        case TScriptParamKind::Layer:
            if (reading.ItemIndex >= 0) pair(param.Id, JsonString(reading.Text));
            break;
        case TScriptParamKind::Tag: pair(param.Id, JsonString(reading.ItemIndex > 0 ? reading.Text : std::string())); break;
        case TScriptParamKind::FileName:
        case TScriptParamKind::Folder:
        case TScriptParamKind::Text:
        case TScriptParamKind::Point: pair(param.Id, JsonString(reading.Text)); break;
        }
    }
    return out + "}";
}

} // namespace qm
