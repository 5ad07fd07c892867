/*
 * Builds four sample projects in code and saves each one as a project file in a single folder.
 * Each maker function returns a new document: an animation drawn pixel by pixel, a tileset made
 * through a new-document request and the terrain generator, a font sheet with generated outline
 * glyphs, and a static panel with a nine-slice. WriteSampleDocuments creates the folder, saves the
 * four in a fixed order and returns the full path of each saved file.
 */
#include "files/USampleDocuments.h"

#include "files/UProjectFile.h"
#include "model/UNineSlice.h"
#include "model/USpriteDocument.h"
#include "operations/UDefaultPalette.h"
#include "operations/UNewDocument.h"
#include "tilegen/UTerrainGen.h"
#include "tilegen/UTerrainGenOps.h"

#include <filesystem>
#include <memory>

namespace qm {

namespace {

// A ball bouncing over a floor, on three layers, eight frames, tags "salto" and "rimbalzo".
std::unique_ptr<TSpriteDocument> MakeSprite()
{
    // Only layer 0 and frame 0 exist here. The code renames layer 0, adds two layers and adds
    // seven frames, and the Cel indices below (layers 0 to 2, frames 0 to 7) rely on that.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 32, 32);
    BuildDefaultPalette(document->Palette());
    document->GetLayer(0).SetName("Sfondo");
    document->AddLayer("Ombra", -1);
    document->AddLayer("Palla", -1);
    for (int32_t frame = 1; frame < 8; ++frame) document->AddFrame(-1, 90);
    // Ball height per frame. The list is symmetric, so frame 7 rests where frame 0 starts. The
    // shadow narrows as the ball rises: at height 11 it is 6 - 3 = 3, spanning x 13 to 19; at
    // height 0 it is 6, spanning x 10 to 22.
    static const int32_t heights[8] = {0, 5, 9, 11, 11, 9, 5, 0};
    for (int32_t frame = 0; frame < 8; ++frame) {
        document->Cel(0, frame).FillRect({0, 26, 32, 32}, 4);
        const int32_t shadow = 6 - heights[frame] / 3;
        document->Cel(1, frame).FillRect({16 - shadow, 25, 16 + shadow, 27}, 2);
        // Top row of the ball's 10 x 10 box: row 15 at rest, row 4 at the peak height of 11.
        const int32_t top = 15 - heights[frame];
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                // dx and dy take the odd values -9 to 9, so the disc is centred between pixels 4
                // and 5. A pixel is kept when dx² + dy² is at most 90. For example, x = y = 1
                // gives 98 and is skipped, while x = y = 2 gives 50 and is kept; its dx + dy of
                // -10 is below -6, so it takes index 12 instead of 9.
                const int32_t dx = 2 * x - 9, dy = 2 * y - 9;
                if (dx * dx + dy * dy <= 90) document->Cel(2, frame).SetPixel(11 + x, top + y, dx + dy < -6 ? 12 : 9);
            }
    }
    document->AddTag("salto", 0, 3, TAnimDirection::Forward);
    document->AddTag("rimbalzo", 4, 7, TAnimDirection::PingPong);
    return document;
}

// A Blob47 grass-on-dirt terrain with its test map filled by the full tile.
std::unique_ptr<TSpriteDocument> MakeTileset()
{
    TNewDocumentRequest request;
    request.IsSheet = true;
    request.IsTileset = true;
    request.Template = TTileTemplate::Blob47;
    // Twelve by four cells of 16 pixels; Width and Height are set to the same 192 x 64 that the
    // layout spans.
    request.Layout = TSheetLayout::Create(16, 16, 12, 4, 0, 0);
    request.Width = 16 * 12;
    request.Height = 16 * 4;
    auto document = BuildNewDocument(request, nullptr);
    WriteGeneratedTerrain(*document, 0, TTileTemplate::Blob47, "Erba",
                          TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt));
    // The tileset is changed on a clone: its map is resized to 16 x 12 and filled with tile {0,
    // 0}, then the clone is handed back through SetTileset.
    auto tileset = document->Tileset()->Clone();
    tileset->Map().Resize(16, 12);
    FillMapWithTile(*tileset, {0, 0});
    document->SetTileset(tileset.get());
    return document;
}

// Digits and capitals in 6 x 8 cells, each glyph a simple outline.
std::unique_ptr<TSpriteDocument> MakeFont()
{
    TNewDocumentRequest request;
    request.IsSheet = true;
    request.IsFont = true;
    // The 36 code points (10 digits and 26 capitals) fill the 12 x 3 grid exactly.
    request.Layout = TSheetLayout::Create(6, 8, 12, 3, 0, 0);
    request.Width = 6 * 12;
    request.Height = 8 * 3;
    request.Baseline = 7;
    for (char c = '0'; c <= '9'; ++c) request.CodePoints.push_back(c);
    for (char c = 'A'; c <= 'Z'; ++c) request.CodePoints.push_back(c);
    auto document = BuildNewDocument(request, nullptr);
    TPixelBuffer& cel = document->Cel(0, 0);
    for (int32_t i = 0; i < static_cast<int32_t>(request.CodePoints.size()); ++i) {
        // Glyph i sits in column i % 12 and row i / 12; for 'C' (i = 12) that gives left 0, top 8.
        const int32_t left = (i % 12) * 6, top = (i / 12) * 8;
        const int32_t code = request.CodePoints[static_cast<size_t>(i)];
        for (int32_t y = 1; y < 7; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                const bool edge = x == 0 || x == 4 || y == 1 || y == 6;
                // Each glyph keeps a different part of its outline, so that no two look alike.
                const int32_t side = x == 0 ? 0 : x == 4 ? 1 : y == 1 ? 2 : 3;
                if (edge && ((code >> side) & 1) == 0) cel.SetPixel(left + x, top + y, 1);
                // Inside the outline only column 2 is used, on the rows whose parity matches the
                // code: even codes mark rows 2 and 4, odd codes mark rows 3 and 5.
                if (!edge && x == 2 && y % 2 == code % 2) cel.SetPixel(left + x, top + y, 1);
            }
    }
    return document;
}

// A 24 x 24 framed panel with its nine-slice on the whole canvas.
std::unique_ptr<TSpriteDocument> MakeNineSlice()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 24, 24);
    BuildDefaultPalette(document->Palette());
    TPixelBuffer& cel = document->Cel(0, 0);
    // The two overlapping rectangles cover the canvas except its four corner pixels. The index-7
    // fill then leaves a 2-pixel band of index 2, and the index-8 stripe covers rows 3 and 4.
    cel.FillRect({1, 0, 23, 24}, 2);
    cel.FillRect({0, 1, 24, 23}, 2);
    cel.FillRect({2, 2, 22, 22}, 7);
    cel.FillRect({3, 3, 21, 5}, 8);
    // Six-pixel borders on every side keep the 2-pixel frame and the stripe inside the fixed
    // border parts.
    document->SetNineSlices({TNineSlice::Create(-1, 6, 6, 6, 6)});
    return document;
}

} // namespace

// Each path is AFolder joined with the file name, so a relative folder gives relative paths.
// create_directories throws if the folder cannot be made.
std::vector<std::string> WriteSampleDocuments(const std::string& AFolder)
{
    std::filesystem::create_directories(AFolder);
    std::vector<std::string> written;
    // Each maker's document is a temporary that lives until its save call returns.
    const auto save = [&](const std::unique_ptr<TSpriteDocument>& ADocument, const char* AName) {
        const std::string path = (std::filesystem::path(AFolder) / AName).string();
        SaveProjectFile(*ADocument, path);
        written.push_back(path);
    };
    save(MakeSprite(), "Palla che rimbalza.quillmere");
    save(MakeTileset(), "Tileset erba.quillmere");
    save(MakeFont(), "Font 6x8.quillmere");
    save(MakeNineSlice(), "Pannello nine-slice.quillmere");
    return written;
}

} // namespace qm
