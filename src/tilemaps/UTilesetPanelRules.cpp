/*
 * Gives the tileset panel its rules, each as a function of the document or tileset. These cover
 * terrain list counts and hit testing, and which menu entries are enabled by caption. They also
 * produce default names, seam issue texts and marks, and frame-data cell texts. Tile frame
 * durations are parsed from and shown as text, data values are normalised by kind, and tile edits
 * are wrapped in a single TTilesetOps operation. Only ApplyDurations and EditTileInfo change
 * anything.
 */
#include "tilemaps/UTilesetPanelRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "shell/UTerrainNames.h"
#include "tools/UTilesetOps.h"

namespace qm {

namespace {

bool IsDurationSeparator(char AChar)
{
    // Commas, semicolons and every byte up to 0x20 (space and control characters) separate values.
    return AChar == ',' || AChar == ';' || static_cast<unsigned char>(AChar) <= 0x20;
}

// The whole text as a decimal integer; false for anything else (also out of range).
template <typename TInt>
bool ReadWhole(std::string_view AText, TInt& AValue)
{
    if (AText.empty()) return false;
    const char* first = AText.data();
    const char* last = first + AText.size();
    // from_chars rejects a leading '+', so it is skipped here. The checks that follow reject a
    // lone "+" and trailing text. For example, "+12" reads 12, while "12a" and "+" fail; "-5" is
    // accepted.
    if (*first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, AValue);
    return error == std::errc() && end == last && first != last;
}

std::string NumberText(double AValue)
{
    char buffer[64];
    // to_chars without a format writes the shortest text that reads back to the same value, so 3.0
    // becomes "3" and 0.5 becomes "0.5".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
    return std::string(buffer, result.ptr);
}

} // namespace

int32_t TerrainRowCount(const TSpriteDocument* ADocument, int32_t ASet)
{
    // The result is 0 for no document, a document that is not a tileset, or a set out of range.
    if (!ADocument || !ADocument->IsTileset()) return 0;
    const auto& sets = ADocument->Tileset()->TerrainSets();
    if (ASet < 0 || ASet >= static_cast<int32_t>(sets.size())) return 0;
    return static_cast<int32_t>(sets[static_cast<size_t>(ASet)]->Terrains().size());
}

int32_t ListRowAt(double Y, double ARowHeight, int32_t ACount)
{
    if (ARowHeight <= 0) return -1;
    // Flooring before the range check sends slightly negative Y to row -1 instead of 0. For
    // example, with rows 20 high, Y = -3 gives -1 and Y = 45 gives row 2.
    const double row = std::floor(Y / ARowHeight);
    if (row < 0 || row >= ACount) return -1;
    return static_cast<int32_t>(row);
}

std::vector<std::string> TerrainSetItems(const TTileset& ATileset)
{
    std::vector<std::string> items;
    int32_t index = 0;
    for (const auto& set : ATileset.TerrainSets())
        items.push_back(TranslateFmt("Set %d · %s", index++, TerrainSetModeName(set->Mode())));
    return items;
}

// Slots outside 0 to 7 take the nearest end: -1 gets colour 0 and 12 gets colour 7.
TAlphaColor SlotColorClamped(int32_t ASlot) { return SlotColors[static_cast<size_t>(std::clamp(ASlot, 0, 7))]; }

bool TilesetEntryEnabled(std::string_view ACaption, const TSpriteDocument* ADocument, int32_t ASet,
                         int32_t ATerrain)
{
    if (!ADocument || !ADocument->IsTileset()) return false;
    const int32_t sets = static_cast<int32_t>(ADocument->Tileset()->TerrainSets().size());
    const bool hasSet = ASet >= 0 && ASet < sets;
    const bool hasTerrain = hasSet && ATerrain >= 0 && ATerrain < TerrainRowCount(ADocument, ASet);
    // Captions are compared with the untranslated source strings, and any caption not listed stays
    // enabled.
    if (ACaption == "Modalità del terrain set…" || ACaption == "Elimina il terrain set" ||
        ACaption == "Nuovo terreno…" || ACaption == "Copertura delle combinazioni…")
        return hasSet;
    if (ACaption == "Modifica il terreno…" || ACaption == "Elimina il terreno") return hasTerrain;
    return true;
}

std::string NewTerrainName(const TTileset& ATileset, int32_t ASet)
{
    const auto& sets = ATileset.TerrainSets();
    const int32_t count = ASet >= 0 && ASet < static_cast<int32_t>(sets.size())
                              ? static_cast<int32_t>(sets[static_cast<size_t>(ASet)]->Terrains().size())
                              : 0;
    // The name numbers one past the current terrain count, so an invalid set gives "Terreno 1".
    return TranslateFmt("Terreno %d", count + 1);
}

std::vector<TRect> SeamMarks(const TSpriteDocument& ADocument, const std::vector<TSeamIssue>& AIssues, int32_t ADepth)
{
    std::vector<TRect> marks;
    marks.reserve(AIssues.size());
    for (const TSeamIssue& issue : AIssues)
        marks.push_back(SeamStrip(ADocument.Sheet().CellRect(issue.Tile.X, issue.Tile.Y), issue.Side, ADepth));
    return marks;
}

std::string SeamIssueText(const TSeamIssue& AIssue)
{
    return TranslateFmt("Tile %d, %d: bordo %s diverso dalla tile %d, %d", AIssue.Tile.X, AIssue.Tile.Y,
                        SeamSideName(AIssue.Side), AIssue.Reference.X, AIssue.Reference.Y);
}

std::string SeamSummary(size_t ACount)
{
    return TranslatePlural("%d bordo diverso da quelli delle altre tile con gli stessi bit, segnato in rosso sul canvas.",
                           "%d bordi diversi da quelli delle altre tile con gli stessi bit, segnati in rosso sul canvas.",
                           static_cast<int64_t>(ACount));
}

int32_t FrameDataRowCount(const TSpriteDocument* ADocument)
{
    return ADocument && ADocument->AllowsFrameData() ? ADocument->FrameDataTypes().Count() : 0;
}

std::string FrameDataValueText(const TSpriteDocument& ADocument, int32_t AFrame, int32_t AType)
{
    const TFrameDataTypes& types = ADocument.FrameDataTypes();
    if (AFrame < 0 || AFrame >= ADocument.FrameCount() || AType < 0 || AType >= types.Count()) return {};
    const TFrameDataType type = types.GetItem(AType);
    const TFrameData& data = ADocument.GetFrame(AFrame).Data();
    switch (type.Kind) {
    case TFrameDataKind::Box: {
        const auto count = std::count_if(data.Boxes().begin(), data.Boxes().end(),
                                         [&](const TFrameBox& ABox) { return ABox.TypeName == type.Name; });
        // Counts the boxes whose type name matches, for example "× 3", and shows a dash when there
        // are none.
        return count > 0 ? "× " + std::to_string(count) : "—";
    }
    case TFrameDataKind::Point: {
        TPoint position;
        if (!data.TryGetPoint(type.Name, position)) return "—";
        return TranslateFmt("%d, %d", position.X, position.Y);
    }
    // Events have no value text and fall through to the empty string.
    case TFrameDataKind::Event: break;
    }
    return {};
}

std::string FrameDataKindLabel(TFrameDataKind AKind)
{
    switch (AKind) {
    case TFrameDataKind::Box: return Translate("rettangolo");
    case TFrameDataKind::Point: return Translate("punto");
    case TFrameDataKind::Event: return Translate("evento");
    }
    return {};
}

TFrameDataType ProposedFrameDataType(const TFrameDataTypes& ATypes)
{
    return TFrameDataType::Create(TranslateFmt("dato %d", ATypes.Count() + 1), TFrameDataKind::Box,
                                  ATypes.NextColor());
}

std::string TileDataSignature(const TTileset* ATileset)
{
    std::string signature;
    if (!ATileset) return signature;
    for (const TDataLayer& layer : ATileset->DataLayers())
        signature += layer.Name + '\x01' + std::to_string(static_cast<int>(layer.Kind)) + '\x02';
    return signature;
}

std::string DurationsText(const TTileInfo& AInfo)
{
    std::string text;
    // At most one value per frame is shown, and a negative frame count shows nothing.
    const size_t count = std::min(static_cast<size_t>(std::max(AInfo.Frames, 0)), AInfo.Durations.size());
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(AInfo.Durations[i]);
    }
    return text;
}

std::vector<int32_t> ParseDurations(std::string_view AText)
{
    std::vector<int32_t> values;
    size_t start = 0;
    while (start < AText.size()) {
        while (start < AText.size() && IsDurationSeparator(AText[start])) ++start;
        size_t end = start;
        while (end < AText.size() && !IsDurationSeparator(AText[end])) ++end;
        if (end > start) {
            int32_t value = 0;
            // An unreadable value becomes 100, and every value is held to 1–60000. For example,
            // "50, x;0" gives 50, 100, 1.
            if (!ReadWhole(AText.substr(start, end - start), value)) value = 100;
            values.push_back(std::clamp(value, 1, 60000));
        }
        start = end;
    }
    return values;
}

void ApplyDurations(TTileInfo& AInfo, const std::vector<int32_t>& AValues)
{
    if (AValues.empty()) return;
    // There is one duration per frame and at least one. Extra values are dropped and a short list
    // repeats its last value. For example, 4 frames with 50, 80 give 50, 80, 80, 80.
    AInfo.Durations.resize(static_cast<size_t>(std::max(AInfo.Frames, 1)), 100);
    for (size_t i = 0; i < AInfo.Durations.size(); ++i)
        AInfo.Durations[i] = i < AValues.size() ? AValues[i] : AValues.back();
}

int32_t FramesForTile(int32_t AValue, int32_t AColumns, int32_t ATileColumn)
{
    // Room counts the tile's own column and those to its right, with a negative column counting as
    // 0. For example, 8 columns, tile at column 6 and a value of 5 give 2. The result is never
    // below 1.
    const int32_t room = AColumns - std::max(ATileColumn, 0);
    return std::clamp(std::min(AValue, room), 1, TTileInfo::kMaxFrames);
}

std::string DataValueFromText(TDataKind AKind, std::string_view AText)
{
    std::string text = TrimBlanks(AText);
    if (text.empty()) return text;
    if (AKind == TDataKind::Int) {
        int32_t value = 0;
        if (!ReadWhole(text, value)) value = 0;
        return std::to_string(value);
    }
    if (AKind == TDataKind::Float) {
        // A comma is read as the decimal point, so "1,5" gives "1.5". Unreadable, infinite or NaN
        // input gives "0".
        std::replace(text.begin(), text.end(), ',', '.');
        double value = 0;
        const char* first = text.data();
        const char* last = first + text.size();
        if (*first == '+') ++first;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last || first == last || !std::isfinite(value)) value = 0;
        return NumberText(value);
    }
    return text;
}

bool EditTileInfo(TTilesetOps& AOps, TPoint ACell, const std::string& ADescription,
                  const std::function<void(TTileInfo&)>& AEdit)
{
    // EnsureTile provides the tile info for the edit, and Compact runs inside the same operation.
    // The return value is whatever Edit reports.
    return AOps.Edit(ADescription, [&](TTileset& ATileset) {
        AEdit(ATileset.EnsureTile(ACell.X, ACell.Y));
        ATileset.Compact();
    });
}

int32_t MaskBitNumber(uint32_t AMask)
{
    // A mask of 0 counts as 1. The rounded base-2 logarithm plus one gives a 1-based bit number: 8
    // gives 4, and 6 (log2 ≈ 2.585) also gives 4.
    const double bits = std::log2(static_cast<double>(std::max<uint32_t>(AMask, 1)));
    return std::clamp(RoundHalfEven(bits) + 1, 1, 32);
}

// The inverse of MaskBitNumber: 4 gives 8. Clamping keeps the shift within 0 to 31.
uint32_t MaskOfBitNumber(int32_t ANumber) { return uint32_t{1} << (std::clamp(ANumber, 1, 32) - 1); }

} // namespace qm
