/*
 * Writes a sheet document as its frame-0 PNG plus a JSON that lists every cell in the "frames" and
 * "meta" layout, with all sizes multiplied by the export scale. SheetDocumentJson builds the text
 * without touching a file. ExportSheetDocument saves the PNG first and then the JSON beside it,
 * which names that PNG.
 */
#include "export/USheetDocumentExport.h"

#include <fmt/printf.h>
#include <nlohmann/json.hpp>

#include "export/UExportFiles.h"
#include "export/UExportJson.h"
#include "export/UFrameImages.h"
#include "export/USpriteSheet.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

using TJson = nlohmann::ordered_json;

void ExportSheetDocument(const TSpriteDocument& ADocument, const std::string& APath, int32_t AScale)
{
    // The scale is normalised once, so the PNG and the JSON use the same factor.
    const int32_t s = EffectiveScale(AScale);
    SaveFramePng(ADocument, 0, APath, s);
    // The JSON records only the PNG's file name, not its folder.
    WriteUtf8Text(ChangePathExtension(APath, ".json"), SheetDocumentJson(ADocument, s, PathFileName(APath)));
}

std::string SheetDocumentJson(const TSpriteDocument& ADocument, int32_t AScale, const std::string& AImageName)
{
    const TSheetLayout& sheet = ADocument.Sheet();
    if (!sheet.IsSheet()) throw ESpriteError(Translate("Il documento non è un foglio"));
    // Held as int64_t so cell coordinates times the scale are computed in 64 bits.
    const int64_t s = EffectiveScale(AScale);
    const std::string stem = PathBaseName(AImageName);
    TJson frames = TJson::array();
    // One entry per cell, Columns x Rows in all. The cells are not trimmed, so spriteSourceSize is
    // the whole cell at offset 0 and the duration is a fixed 100.
    for (int32_t i = 0; i < sheet.Columns * sheet.Rows; ++i) {
        const TRect cell = sheet.CellRect(i);
        TJson item{{"filename", fmt::sprintf("%s %d", stem, i)},
                   {"frame", TJson{{"x", cell.Left * s}, {"y", cell.Top * s}, {"w", cell.Width() * s},
                                   {"h", cell.Height() * s}}},
                   {"rotated", false},
                   {"trimmed", false},
                   {"spriteSourceSize", TJson{{"x", 0}, {"y", 0}, {"w", cell.Width() * s}, {"h", cell.Height() * s}}},
                   {"sourceSize", TJson{{"w", cell.Width() * s}, {"h", cell.Height() * s}}},
                   {"duration", 100}};
        // A nine-slice is attached when IndexOfNineSlice finds one for the cell's index; it is
        // never mirrored here.
        const int32_t slice = IndexOfNineSlice(ADocument.NineSlices(), i);
        if (slice >= 0) {
            item["nineSlice"] = NineSliceJson(ADocument.NineSlices()[slice], s, false);
        }
        frames.push_back(std::move(item));
    }
    TJson meta{{"app", "Quillmere"},
               {"version", "1.0"},
               {"image", AImageName},
               {"format", "RGBA8888"},
               {"size", TJson{{"w", ADocument.Width() * s}, {"h", ADocument.Height() * s}}},
               {"scale", std::to_string(s)},
               {"sheet", TJson{{"columns", sheet.Columns},
                               {"rows", sheet.Rows},
                               {"spacing", sheet.Spacing * s},
                               {"margin", sheet.Margin * s}}}};
    return ExportJsonText(TJson{{"frames", std::move(frames)}, {"meta", std::move(meta)}});
}

} // namespace qm
