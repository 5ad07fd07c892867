/*
 * Exports a document laid out as a sheet of cells at scale 2 to a PNG and a JSON file, then checks
 * the JSON member order as Python's json reads it, one scaled cell rectangle, the nine-slice and
 * the sheet metadata; a document with no sheet is refused.
 */
#include "export/USheetDocumentExport.h"

#include <nlohmann/json.hpp>

#include "algorithms/UPngReader.h"
#include "export/ExportTestSupport.h"

namespace qm {
namespace {

using namespace qm::test;
using TJson = nlohmann::ordered_json;

TEST(SheetDocumentExport, CellsScaledWithMarginSpacingAndTheirNineSlice)
{
    auto document = MakeDocument(TDocumentKind::Static, 36, 36);
    // Two by two cells of 16 x 16 with spacing 2 and margin 1: 1 + 16 + 2 + 16 + 1 = 36, the
    // document width, which doubles to the 72 checked below.
    document->SetSheet(TSheetLayout::Create(16, 16, 2, 2, 2, 1));
    // The slice belongs to cell 1 only, the one frame whose JSON carries nineSlice; its edges 2,
    // 3, 4 and 5 double to 4, 6, 8 and 10.
    TNineSlice slice = TNineSlice::Create(1, 2, 3, 4, 5);
    slice.Horizontal = TNineSliceMode::Tile;
    slice.Vertical = TNineSliceMode::TileFit;
    document->SetNineSlices({slice});
    TTempDir folder;
    ExportSheetDocument(*document, (folder / "tiles.png").string(), 2);
    EXPECT_EQ(LoadPngFile((folder / "tiles.png").string()).Width, 72);
    const auto path = folder / "tiles.json";
    EXPECT_EQ(PythonJsonKeyOrder(path),
              "frames,meta\n"
              "filename,frame,rotated,trimmed,spriteSourceSize,sourceSize,duration\nx,y,w,h\nx,y,w,h\nw,h\n"
              "filename,frame,rotated,trimmed,spriteSourceSize,sourceSize,duration,nineSlice\nx,y,w,h\nx,y,w,h\nw,h\n"
              "left,top,right,bottom,h,v\n"
              "filename,frame,rotated,trimmed,spriteSourceSize,sourceSize,duration\nx,y,w,h\nx,y,w,h\nw,h\n"
              "filename,frame,rotated,trimmed,spriteSourceSize,sourceSize,duration\nx,y,w,h\nx,y,w,h\nw,h\n"
              "app,version,image,format,size,scale,sheet\nw,h\ncolumns,rows,spacing,margin\n");
    const TJson json = TJson::parse(ReadText(path));
    const TJson& cell = json["frames"][3];
    EXPECT_EQ(cell["filename"], "tiles 3");
    // Cell 3 sits in column 1, row 1: margin 2 + cell 32 + spacing 4 = 38 at scale 2.
    EXPECT_EQ(cell["frame"], (TJson{{"x", 38}, {"y", 38}, {"w", 32}, {"h", 32}}));
    EXPECT_EQ(cell["trimmed"], false);
    EXPECT_EQ(cell["duration"], 100);
    EXPECT_EQ(json["frames"][1]["nineSlice"],
              (TJson{{"left", 4}, {"top", 6}, {"right", 8}, {"bottom", 10}, {"h", "tile"}, {"v", "fit"}}));
    EXPECT_EQ(json["meta"]["sheet"], (TJson{{"columns", 2}, {"rows", 2}, {"spacing", 4}, {"margin", 2}}));
    EXPECT_EQ(json["meta"]["size"], (TJson{{"w", 72}, {"h", 72}}));
    EXPECT_EQ(json["meta"]["scale"], "2");
}

TEST(SheetDocumentExport, RefusesADocumentWithoutSheet)
{
    auto document = MakeDocument(TDocumentKind::Static, 4, 4);
    EXPECT_THROW(SheetDocumentJson(*document, 1, "x.png"), ESpriteError);
}

} // namespace
} // namespace qm
