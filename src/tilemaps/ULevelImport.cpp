/*
 * Cuts a level picture into equal tiles, keeps each distinct tile once and rebuilds the level as a
 * tileset document. ImportLevel checks the PNG header size, imports the picture and bounds the
 * grid before it calls SliceLevel. It then lays the distinct tiles out in an atlas at most 16
 * tiles wide and fills the tileset's map with each cell's atlas column, row and flip flags.
 * SliceLevel finds repeats through a hash map keyed by PixelKey; with transforms on, each flipped
 * form of a new tile is registered as well, so a later mirrored copy resolves to the first tile
 * plus flags. Blank cells stay empty and never take an atlas slot.
 */
#include "tilemaps/ULevelImport.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "algorithms/UPngReader.h"
#include "files/UImageImport.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tilegen/UTileTemplates.h"
#include "tilegen/UTileTransforms.h"

namespace qm {

namespace {

constexpr int32_t kMaxMapSide = TTileMap::kMaxSide;
constexpr int32_t kMaxCanvasSide = TPixelBuffer::kMaxSide;
// The atlas's width in tiles; it is narrower when there are fewer distinct tiles.
constexpr int32_t kAtlasColumns = 16;

// The picture's size from its PNG header, so that a picture beyond the canvas limit is refused
// before it is decoded. False when the header cannot be read: the image import then reports
// what is wrong with the file.
bool ReadPngSize(const std::string& AFileName, uint32_t& AWidth, uint32_t& AHeight)
{
    // ReadPngFileHeaderSize may throw. Swallowing that here leaves the error report to
    // ImportImage, which reads the whole file.
    try {
        return ReadPngFileHeaderSize(AFileName, AWidth, AHeight);
    } catch (const std::exception&) {
        return false;
    }
}

// Whole tiles that fit after the offset, 0 when none.
int32_t GridCount(int32_t APictureSide, int32_t AOffset, int32_t ATileSide)
{
    // For example, a picture 50 wide with offset 4 and tile 16 gives (50 - 4) / 16 = 2 whole
    // tiles, and the last 14 pixels are ignored. An offset past the picture gives a negative
    // quotient, which is clamped to 0.
    return std::max(0, (APictureSide - AOffset) / ATileSide);
}

bool AreaIsBlank(const TPixelBuffer& APicture, const TRect& AArea)
{
    // Clipping keeps the scan inside the picture whatever area is asked for.
    const TRect area = APicture.ClipRect(AArea);
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        const uint8_t* row = APicture.RowData(y);
        // Each pixel is one byte. Index 0 counts as blank and any other index as drawn.
        if (std::any_of(row + area.Left, row + area.Right, [](uint8_t AIndex) { return AIndex != 0; })) return false;
    }
    return true;
}

} // namespace

bool BufferIsBlank(const TPixelBuffer& ABuffer) { return AreaIsBlank(ABuffer, ABuffer.Bounds()); }

std::string PixelKey(const TPixelBuffer& ABuffer)
{
    // The key carries no size, so it only tells buffers apart when they have the same dimensions;
    // every piece cut in one slicing has the same dimensions.
    return std::string(reinterpret_cast<const char*>(ABuffer.Data()), ABuffer.ByteSize());
}

TLevelSlices SliceLevel(const TPixelBuffer& APicture, int32_t ATileWidth, int32_t ATileHeight, int32_t AOffsetX,
                        int32_t AOffsetY, bool ATransforms)
{
    const int32_t tileWidth = std::max(1, ATileWidth);
    const int32_t tileHeight = std::max(1, ATileHeight);
    const int32_t offsetX = std::max(0, AOffsetX);
    const int32_t offsetY = std::max(0, AOffsetY);
    TLevelSlices slices;
    slices.Columns = GridCount(APicture.Width(), offsetX, tileWidth);
    slices.Rows = GridCount(APicture.Height(), offsetY, tileHeight);
    slices.Cells.reserve(static_cast<size_t>(slices.Columns) * static_cast<size_t>(slices.Rows));
    // The transpositions (flags 4 to 7) only keep the size of a square tile.
    const uint8_t lastFlags = tileWidth == tileHeight ? 7 : 3;

    // Maps each pixel key seen so far, both the stored tiles and their flipped forms, to the cell
    // that reproduces those pixels.
    std::unordered_map<std::string, TLevelCell> known;
    for (int32_t row = 0; row < slices.Rows; ++row)
        for (int32_t column = 0; column < slices.Columns; ++column) {
            const int32_t left = offsetX + column * tileWidth;
            const int32_t top = offsetY + row * tileHeight;
            // GridCount counted only whole tiles, so this rectangle lies fully inside the picture.
            std::unique_ptr<TPixelBuffer> piece = APicture.CopyRect({left, top, left + tileWidth, top + tileHeight});
            // A transparent piece gets the default cell (Tile -1) and is not stored.
            if (BufferIsBlank(*piece)) {
                slices.Cells.push_back(TLevelCell());
                continue;
            }
            std::string key = PixelKey(*piece);
            // A key that is already known, whether it is an earlier tile or a flipped form of one,
            // reuses that cell together with its flags.
            if (const auto found = known.find(key); found != known.end()) {
                slices.Cells.push_back(found->second);
                continue;
            }
            // The new tile's index is the number of tiles stored so far, so indices follow first
            // appearance. Its flags are 0 because the tile is stored as it is.
            const TLevelCell cell{static_cast<int32_t>(slices.Tiles.size()), 0};
            known.emplace(std::move(key), cell);
            slices.Cells.push_back(cell);
            if (ATransforms)
                for (uint8_t flags = 1; flags <= lastFlags; ++flags)
                    // An existing key keeps its cell: a symmetric tile stays unflipped and the
                    // smallest flags win among equal forms.
                    known.try_emplace(PixelKey(*FlipBuffer(*piece, flags)), TLevelCell{cell.Tile, flags});
            // The piece is moved only after its flipped keys are built, since FlipBuffer reads it.
            slices.Tiles.push_back(std::move(piece));
        }
    return slices;
}

std::unique_ptr<TSpriteDocument> ImportLevel(const std::string& AFileName, const TLevelImportOptions& AOptions,
                                             const TPalette& APalette)
{
    uint32_t pictureWidth = 0, pictureHeight = 0;
    // Only a header that was read can refuse the file here. When the read fails, the check is
    // skipped and ImportImage throws its own error.
    if (ReadPngSize(AFileName, pictureWidth, pictureHeight) &&
        (pictureWidth > static_cast<uint32_t>(kMaxCanvasSide) || pictureHeight > static_cast<uint32_t>(kMaxCanvasSide)))
        throw ESpriteError(TranslateFmt("L'immagine è più grande di %d × %d pixel", kMaxCanvasSide, kMaxCanvasSide));
    const std::unique_ptr<TSpriteDocument> read = ImportImage(
        AFileName, AOptions.UseCurrentPalette ? TImageImportMode::MapToPalette : TImageImportMode::NewPalette, APalette);
    // The imported picture is the first cel of the first frame.
    const TPixelBuffer& picture = read->Cel(0, 0);

    const int32_t tileWidth = std::max(1, AOptions.TileWidth);
    const int32_t tileHeight = std::max(1, AOptions.TileHeight);
    const int32_t offsetX = std::max(0, AOptions.OffsetX);
    const int32_t offsetY = std::max(0, AOptions.OffsetY);
    const int32_t columns = GridCount(picture.Width(), offsetX, tileWidth);
    const int32_t rows = GridCount(picture.Height(), offsetY, tileHeight);
    // The area covered by whole tiles only. It is used for the blank test of an oversized grid.
    const TRect grid{offsetX, offsetY, offsetX + columns * tileWidth, offsetY + rows * tileHeight};
    const auto noTiles = [] { return ESpriteError(Translate("Nell'immagine non ci sono tile disegnate di questa dimensione")); };
    // The grid is measured before slicing, so a huge grid of tiny tiles is refused without
    // cutting millions of pieces; a blank one is still reported as holding no tiles.
    if (columns > kMaxMapSide || rows > kMaxMapSide) {
        // The blank test comes first, so a transparent picture reports that it holds no tiles
        // rather than that its grid is too big.
        if (AreaIsBlank(picture, grid)) throw noTiles();
        throw ESpriteError(TranslateFmt("Il livello è di %d × %d celle: la mappa di prova arriva a %d × %d", columns,
                                        rows, kMaxMapSide, kMaxMapSide));
    }
    const TLevelSlices slices = SliceLevel(picture, tileWidth, tileHeight, offsetX, offsetY, AOptions.Transforms);
    // Every cell was blank.
    if (slices.Tiles.empty()) throw noTiles();

    const int32_t count = static_cast<int32_t>(slices.Tiles.size());
    // For example, 5 distinct tiles give 5 columns and 1 row, while 40 tiles give 16 columns and
    // (40 + 15) / 16 = 3 rows.
    const int32_t atlasColumns = std::min(count, kAtlasColumns);
    const int32_t atlasRows = (count + atlasColumns - 1) / atlasColumns;
    // The layout is built unchecked, and the line below measures it against the canvas limit
    // itself.
    const TSheetLayout atlas = TSheetLayout::Unchecked(tileWidth, tileHeight, atlasColumns, atlasRows, 0, 0);
    if (atlas.SheetWidth() > kMaxCanvasSide || atlas.SheetHeight() > kMaxCanvasSide)
        throw ESpriteError(TranslateFmt("Troppe tile diverse (%d): l'atlante supererebbe %d pixel", count, kMaxCanvasSide));

    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, atlas.SheetWidth(), atlas.SheetHeight());
    // The palette of the imported picture: either the given palette the picture was mapped to, or
    // the new one.
    document->Palette().Assign(read->Palette());
    document->SetSheet(atlas);
    TPixelBuffer& cel = document->Cel(0, 0);
    for (int32_t i = 0; i < count; ++i) {
        // Tile i goes to column i % atlasColumns and row i / atlasColumns. The map cells below use
        // the same mapping.
        const TRect rect = atlas.CellRect(i % atlasColumns, i / atlasColumns);
        cel.Paste(*slices.Tiles[static_cast<size_t>(i)], rect.Left, rect.Top, false);
    }

    const std::unique_ptr<TTileset> tileset = BuildTemplateTileset(TTileTemplate::Empty, Translate("Terreno 1"));
    TTileMap& map = tileset->Map();
    map.Resize(slices.Columns, slices.Rows);
    for (int32_t row = 0; row < slices.Rows; ++row)
        for (int32_t column = 0; column < slices.Columns; ++column) {
            // This row-major index matches the order in which SliceLevel pushed the cells.
            const TLevelCell& cell = slices.Cells[static_cast<size_t>(row) * slices.Columns + column];
            if (cell.IsEmpty()) continue;
            // A map cell names its tile by atlas position. For example, tile 37 with 16 atlas
            // columns is column 5, row 2.
            map.SetCell(column, row,
                        TMapCell::Create(static_cast<int16_t>(cell.Tile % atlasColumns),
                                         static_cast<int16_t>(cell.Tile / atlasColumns), cell.Flags));
        }
    document->SetTileset(tileset.get());
    return document;
}

} // namespace qm
