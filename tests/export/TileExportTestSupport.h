#pragma once
// Tileset documents and independent checks (xmllint with the Tiled schema, Tiled's own map
// rasteriser, Python's jsonschema with the LDtk schema) of the Tiled and LDtk export tests.

#include <string>

#include "export/ExportTestSupport.h"
#include "model/UTileset.h"
#include "support/TestPaths.h"

namespace qm::test {

// A sheet of ACols x ARows cells of ACell pixels with the given spacing and margin. Tile t is
// filled with colour (t mod 4) + 1 and carries two marker pixels, (1, 0) and (0, 2), in the
// next colours, so every flip and turn of a tile shows. The tileset is ATileset (copied).
inline std::unique_ptr<TSpriteDocument> MakeTileDocument(const TTileset& ATileset, int32_t ACols = 4,
                                                         int32_t ARows = 2, int32_t ACell = 4, int32_t ASpacing = 1,
                                                         int32_t AMargin = 1)
{
    const TSheetLayout sheet = TSheetLayout::Create(ACell, ACell, ACols, ARows, ASpacing, AMargin);
    auto document = MakeDocument(TDocumentKind::Static, sheet.SheetWidth(), sheet.SheetHeight());
    document->SetSheet(sheet);
    TPixelBuffer& cel = document->Cel(0, 0);
    for (int32_t r = 0; r < ARows; ++r)
        for (int32_t c = 0; c < ACols; ++c) {
            const int32_t t = r * ACols + c;
            const TRect cell = sheet.CellRect(c, r);
            cel.FillRect(cell, static_cast<uint8_t>(t % 4 + 1));
            cel.SetPixel(cell.Left + 1, cell.Top, static_cast<uint8_t>((t + 1) % 4 + 1));
            cel.SetPixel(cell.Left, cell.Top + 2, static_cast<uint8_t>((t + 2) % 4 + 1));
        }
    document->SetTileset(&ATileset);
    return document;
}

inline TGodotExportSettings TileExportSettings(const std::string& AFolder, const std::string& AName,
                                               int32_t AScale = 1)
{
    TGodotExportSettings settings;
    settings.Folder = AFolder;
    settings.Name = AName;
    settings.Scale = AScale;
    return settings;
}

inline std::string ValidatorPath(const std::string& AName)
{
    return (std::filesystem::path(QM_TEST_DATA_DIR) / "validators" / AName).string();
}

// xmllint's verdict on a Tiled file against the Tiled map schema: "ok" or its messages.
inline std::string TiledSchemaVerdict(const std::string& APath)
{
    const TCommandResult r = RunCommand("xmllint --noout --schema " + ShellQuote(ValidatorPath("tiled-map.xsd")) +
                                        " " + ShellQuote(APath) + " 2>&1");
    return r.Status == 0 ? "ok" : r.Output;
}

// Python's jsonschema (Debian's, under /usr/bin/python3) on LDtk projects: "ok" or the first
// faults found.
inline std::string LdtkSchemaVerdict(const std::vector<std::string>& APaths)
{
    const char* program = R"(
import json, sys
import jsonschema
with open(sys.argv[1], encoding='utf-8') as f:
    schema = json.load(f)
validator = jsonschema.Draft7Validator(schema)
faults = []
for path in sys.argv[2:]:
    with open(path, encoding='utf-8') as f:
        project = json.loads(f.read(), strict=True)
    for e in sorted(validator.iter_errors(project), key=lambda e: list(e.absolute_path))[:5]:
        faults.append(path + ': ' + '/'.join(str(p) for p in e.absolute_path) + ' ' + e.message[:300])
print('\n'.join(faults) if faults else 'ok', end='')
)";
    std::vector<std::string> arguments = {ValidatorPath("ldtk-schema.json")};
    arguments.insert(arguments.end(), APaths.begin(), APaths.end());
    const TCommandResult r = RunPython(program, arguments);
    return r.Status == 0 ? r.Output : "python jsonschema failed: " + r.Output;
}

} // namespace qm::test
