/*
 * Tests that loading Aseprite bytes builds the expected sprite document: palette index remapping,
 * background and translucent entries, quantising colour files, flattening groups, linked cels,
 * tags, slices, tilemaps, reference layers and the grid. Each case builds a file with the
 * AseFile/AseFrame chunk helpers, reads it through Load, and checks the document together with the
 * notes the reader emitted. A note's Count is looked up by its kind and exact name.
 */
#include <gtest/gtest.h>

#include <random>

#include "algorithms/UColorQuantize.h"
#include "files/AseTestBytes.h"
#include "files/UAseFile.h"
#include "files/UAsepriteReader.h"
#include "model/USpriteDocument.h"

namespace qm {
namespace {

using namespace qm::test;

// Holds the read document and the notes collected while reading it, so a test can check both.
struct TLoaded {
    std::unique_ptr<TSpriteDocument> Document;
    std::vector<TAsepriteNote> Notes;
    // Returns the count of the first note whose kind and name both match exactly, or 0 when none
    // matches. The default empty name selects notes that carry no name.
    int32_t Count(TAsepriteNoteKind AKind, const std::string& AName = {}) const
    {
        for (const TAsepriteNote& n : Notes)
            if (n.Kind == AKind && n.Name == AName) return n.Count;
        return 0;
    }
};

// Reads the bytes with "pal" as the palette name, so tests can check that this name reaches the
// document palette.
TLoaded Load(const std::vector<uint8_t>& ABytes)
{
    TLoaded loaded;
    loaded.Document = ReadAsepriteBytes(ABytes, "pal", loaded.Notes);
    return loaded;
}

// Builds a palette ramp in which entry i has red i, green 10, blue 20 and full alpha, so every
// entry differs only in red.
std::vector<TAseColor> Ramp(int32_t ACount)
{
    std::vector<TAseColor> colors;
    for (int32_t i = 0; i < ACount; ++i) colors.push_back({static_cast<uint32_t>(i), 10, 20, 255});
    return colors;
}

// The packed ARGB form of Ramp(AIndex): opaque, red in bits 16 to 23, then green 10 and blue 20.
TAlphaColor RampColor(int32_t AIndex) { return 0xFF000000u | (TAlphaColor(AIndex) << 16) | 0x0A14u; }

TEST(AseBuilder, IndexedTransparentIndexPlacement)
{
    const std::vector<uint8_t> pixels{0, 1, 5, 15};
    {
        // With transparent index 0 the file indices pass through unchanged. The 16 file colours
        // keep entries 1 to 15, so the palette counts 15.
        SCOPED_TRACE("transparent 0 keeps every index");
        const auto l = Load(AseFile({}, {AseFrame({PaletteChunk(Ramp(16)), LayerChunk("a"), RawCel(0, 0, 0, 4, 1, pixels)})}));
        const TPixelBuffer& cel = l.Document->Cel(0, 0);
        EXPECT_EQ(cel.GetPixel(0, 0), 0);
        EXPECT_EQ(cel.GetPixel(1, 0), 1);
        EXPECT_EQ(cel.GetPixel(2, 0), 5);
        EXPECT_EQ(l.Document->Palette().Count(), 15);
        EXPECT_EQ(l.Document->Palette().GetColor(5), RampColor(5));
        EXPECT_EQ(l.Document->Palette().Name(), "pal");
    }
    {
        // Transparent 5 trades places with 0. File pixel 0 lands on entry 5, which holds file
        // colour 0. File 5 becomes 0, and 15 stays 15.
        SCOPED_TRACE("transparent 5 swaps with 0");
        TAseHeaderSpec header;
        header.Transparent = 5;
        const auto l = Load(AseFile(header, {AseFrame({PaletteChunk(Ramp(16)), LayerChunk("a"), RawCel(0, 0, 0, 4, 1, pixels)})}));
        const TPixelBuffer& cel = l.Document->Cel(0, 0);
        EXPECT_EQ(cel.GetPixel(0, 0), 5);  // file 0 shows file colour 0 at entry 5
        EXPECT_EQ(l.Document->Palette().GetColor(5), RampColor(0));
        EXPECT_EQ(cel.GetPixel(2, 0), 0);
        EXPECT_EQ(cel.GetPixel(3, 0), 15);
    }
    {
        // A transparent index past the palette shifts every real colour up by one: file 0 becomes
        // 1, file 15 becomes 16, and file 200 becomes 0. The palette then holds all 16 file
        // colours.
        SCOPED_TRACE("transparent 200 beyond 16 colours");
        TAseHeaderSpec header;
        header.Transparent = 200;
        const auto l = Load(AseFile(header, {AseFrame({PaletteChunk(Ramp(16)), LayerChunk("a"),
                                                       RawCel(0, 0, 0, 3, 1, {0, 15, 200})})}));
        const TPixelBuffer& cel = l.Document->Cel(0, 0);
        EXPECT_EQ(cel.GetPixel(0, 0), 1);
        EXPECT_EQ(cel.GetPixel(1, 0), 16);
        EXPECT_EQ(cel.GetPixel(2, 0), 0);
        EXPECT_EQ(l.Document->Palette().Count(), 16);
    }
    {
        // A file without a palette chunk still gets a full palette of 255 entries, and the last
        // entry is expected to be opaque black.
        SCOPED_TRACE("no palette at all");
        const auto l = Load(AseFile({}, {AseFrame({LayerChunk("a")})}));
        EXPECT_EQ(l.Document->Palette().Count(), 255);
        EXPECT_EQ(l.Document->Palette().GetColor(255), 0xFF000000u);
    }
}

TEST(AseBuilder, TranslucentPaletteEntriesAndTheBackgroundLayer)
{
    // Entry 3 gets alpha 100 to trigger the translucent palette note. Transparent 2 moves file
    // colour 0 to entry 2.
    std::vector<TAseColor> colors = Ramp(16);
    colors[3].A = 100;
    TAseHeaderSpec header;
    header.Transparent = 2;
    // A background layer (flags 1 + 2 + 8) whose cel leaves pixels of the transparent index.
    const auto bytes = AseFile(header, {AseFrame({PaletteChunk(colors), LayerChunk("bg", 11), LayerChunk("top"),
                                                  RawCel(0, 0, 0, 2, 1, {2, 3}), RawCel(1, 0, 0, 1, 1, {2})})});
    const auto l = Load(bytes);
    const TPalette& palette = l.Document->Palette();
    ASSERT_EQ(palette.Count(), 16);
    // No entry is left for the background's transparent pixels, so file colour 2 is appended as
    // entry 16 and the palette count stays at 16.
    EXPECT_EQ(palette.GetColor(16), RampColor(2));
    EXPECT_EQ(l.Document->Cel(0, 0).GetPixel(0, 0), 16);
    EXPECT_EQ(l.Document->Cel(0, 0).GetPixel(3, 3), 16);  // uncovered canvas shows the transparent index too
    EXPECT_EQ(l.Document->Cel(1, 0).GetPixel(0, 0), 0);   // not a background layer
    EXPECT_EQ(palette.GetColor(3), RampColor(3));          // made opaque
    // Each note kind is expected once: one for the translucent entry and one for the background
    // index.
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadPaletteAlpha), 1);
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadBackgroundIndex), 1);

    // With a full palette nothing can be added: the pixels stay transparent, no note.
    const auto full = Load(AseFile(header, {AseFrame({PaletteChunk(Ramp(256)), LayerChunk("bg", 11),
                                                      RawCel(0, 0, 0, 2, 1, {2, 3})})}));
    EXPECT_EQ(full.Document->Palette().Count(), 255);
    EXPECT_EQ(full.Document->Cel(0, 0).GetPixel(0, 0), 0);
    EXPECT_EQ(full.Count(TAsepriteNoteKind::ReadBackgroundIndex), 0);
}

// Unpacks ARGB colours into the R, G, B, A byte order that the RGBA cel data uses.
std::vector<uint8_t> RgbaPixels(const std::vector<TAlphaColor>& AColors)
{
    std::vector<uint8_t> bytes;
    for (TAlphaColor c : AColors) {
        bytes.push_back(static_cast<uint8_t>(c >> 16));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 24));
    }
    return bytes;
}

TEST(AseBuilder, ColourFilesAreQuantised)
{
    TAseHeaderSpec header;
    header.Depth = 32;
    header.Width = 50;
    header.Height = 21;
    std::vector<TAlphaColor> colors;
    // 16411 times any i below 1000 stays under 0xFFFFFF, so no value wraps and all 1000 opaque
    // colours are distinct.
    for (int i = 0; i < 1000; ++i) colors.push_back(0xFF000000u | TAlphaColor(i * 16411 % 0xFFFFFF));
    for (int i = 0; i < 50; ++i) colors.push_back(0x64FF0000u);  // alpha 100
    // 50 by 21 is 1050 pixels. The first 1000 fill rows 0 to 19, and the 50 translucent ones fill
    // row 20 exactly.
    const auto l = Load(AseFile(header, {AseFrame({LayerChunk("a"), ZipCel(0, 0, 0, 50, 21, RgbaPixels(colors))})}));
    EXPECT_EQ(l.Document->Palette().Count(), 255);
    // Every opaque distinct colour counts toward the quantise note, and every translucent pixel
    // counts toward the semi-transparent one.
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadQuantized), 1000);
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadSemiTransparent), 50);
    // Row 20 holds only the alpha-100 pixels, which read as transparent index 0.
    EXPECT_EQ(l.Document->Cel(0, 0).GetPixel(0, 20), 0);
    EXPECT_NE(l.Document->Cel(0, 0).GetPixel(0, 0), 0);
}

// The histogram handed to the quantiser must give what the list of every pixel of every frame
// and layer gives: here frames are linked, cels overlap the canvas edge and colours repeat.
TEST(AseBuilder, ColourHistogramMatchesThePerPixelList)
{
    // A fixed seed keeps the random file, and so the expected palette, the same on every run.
    std::mt19937 random(7);
    TAseHeaderSpec header;
    header.Depth = 32;
    header.Width = 24;
    header.Height = 16;
    header.Frames = 6;
    std::vector<TAlphaColor> colorPool;
    for (int i = 0; i < 600; ++i) colorPool.push_back(0xFF000000u | (random() & 0xFFFFFF));
    // Layer 0 picks from all 600 pool colours, while layer 1 picks from only 40, so its colours
    // repeat. A tenth of the pixels are fully transparent and a tenth are 0x80112233, whose alpha
    // of exactly 128 sits on the kept side of the filter below.
    auto randomCel = [&](int32_t ALayer, std::vector<TAlphaColor>& APixels) {
        APixels.clear();
        for (int i = 0; i < 20 * 12; ++i) {
            const uint32_t pick = random() % 10;
            APixels.push_back(pick == 0 ? 0 : (pick == 1 ? 0x80112233u : colorPool[random() % (ALayer == 0 ? 600 : 40)]));
        }
        // Layer 0 sits at (-4, 2), so its four left columns fall off the 24-wide canvas. Layer 1
        // at (8, 6) runs past both the right and bottom edges.
        return ZipCel(static_cast<uint32_t>(ALayer), ALayer == 0 ? -4 : 8, ALayer == 0 ? 2 : 6, 20, 12, RgbaPixels(APixels));
    };
    std::vector<std::vector<uint8_t>> frames;
    std::vector<TAlphaColor> perPixel;  // the composed images, frame by frame and layer by layer
    std::vector<std::vector<TAlphaColor>> lastImage(2);
    for (int f = 0; f < 6; ++f) {
        std::vector<TAseChunk> chunks;
        if (f == 0) chunks = {LayerChunk("a"), LayerChunk("b")};
        for (int layer = 0; layer < 2; ++layer) {
            // Odd frames link each layer to the frame before, so lastImage still holds that
            // frame's image and its pixels are counted again.
            if (f % 2 == 1) {
                chunks.push_back(LinkCel(static_cast<uint32_t>(layer), static_cast<uint32_t>(f - 1)));
            } else {
                std::vector<TAlphaColor> pixels;
                chunks.push_back(randomCel(layer, pixels));
                std::vector<TAlphaColor> image(24 * 16, 0);
                const int x0 = layer == 0 ? -4 : 8, y0 = layer == 0 ? 2 : 6;
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 20; ++x) {
                        const int cx = x0 + x, cy = y0 + y;
                        // Only on-canvas, non-zero cel pixels reach the composed image, which
                        // mirrors the clipping the reader must apply.
                        if (cx >= 0 && cx < 24 && cy >= 0 && cy < 16 && pixels[y * 20 + x] != 0)
                            image[cy * 24 + cx] = pixels[y * 20 + x];
                    }
                lastImage[layer] = image;
            }
            // Keeps pixels with alpha of at least 128 and forces them opaque, forming the
            // per-pixel list the histogram must match.
            for (TAlphaColor c : lastImage[layer])
                if (c != 0 && (c >> 24) >= 128) perPixel.push_back(c | 0xFF000000u);
        }
        frames.push_back(AseFrame(chunks));
    }
    const auto l = Load(AseFile(header, frames));
    TRgbaImage list(static_cast<int32_t>(perPixel.size()), 1);
    list.Pixels = perPixel;
    // The expected palette comes from quantising the flat one-row image directly. The document
    // palette must equal it, starting at entry 1.
    const std::vector<TAlphaColor> expected = QuantizeImageColors(list, 255, 128);
    ASSERT_EQ(l.Document->Palette().Count(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(l.Document->Palette().GetColor(static_cast<int32_t>(i) + 1), expected[i]);
    EXPECT_GT(l.Count(TAsepriteNoteKind::ReadQuantized), 255);
    // Frame 1 links to frame 0 in the file, and the document is expected to keep that link.
    EXPECT_TRUE(l.Document->IsCelLinked(0, 1));
}

TEST(AseBuilder, GroupsFlattenIntoNamedLayers)
{
    TAseHeaderSpec header;
    header.Flags = 3;  // layer and group opacity valid
    // The nested chunks flatten into three layers: Arm inside Body inside Hero, Leg directly under
    // Hero, and Back at the top level. Names join the group path with slashes.
    const auto l = Load(AseFile(header, {AseFrame({
                                            LayerChunk("Hero", 3, 1, 0, 1),        // group with Multiply
                                            LayerChunk("Body", 2, 1, 1, 0, 128),   // hidden group, opacity 128
                                            LayerChunk("Arm", 3, 0, 2, 0, 255),
                                            LayerChunk("Leg", 1, 0, 1, 5, 200),    // blend 5: Overlay
                                            LayerChunk("Back", 3, 0, 0, 2),
                                        })}));
    const TSpriteDocument& d = *l.Document;
    ASSERT_EQ(d.LayerCount(), 3);
    EXPECT_EQ(d.GetLayer(0).Name(), "Hero/Body/Arm");
    // Arm is hidden and takes opacity 128 because its enclosing group Body is hidden with that
    // opacity.
    EXPECT_FALSE(d.GetLayer(0).Visible());
    EXPECT_EQ(d.GetLayer(0).Opacity(), 128);
    EXPECT_FALSE(d.GetLayer(0).Locked());
    EXPECT_EQ(d.GetLayer(1).Name(), "Hero/Leg");
    EXPECT_TRUE(d.GetLayer(1).Locked());  // not editable
    // Leg's unsupported blend becomes Normal with a note naming it, while Back's blend maps to
    // Screen.
    EXPECT_EQ(d.GetLayer(1).BlendMode(), TBlendMode::Normal);
    EXPECT_EQ(d.GetLayer(2).BlendMode(), TBlendMode::Screen);
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadGroupBlend, "Hero"), 1);
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadBlendMode, "Hero/Leg"), 1);
    // The group blend note comes first and is formatted in Italian, the default language.
    EXPECT_EQ(FormatAsepriteNote(l.Notes[0]), "Gruppo «Hero»: la modalità di fusione del gruppo si perde");
}

TEST(AseBuilder, LinkedCelsShareOrCopy)
{
    TAseHeaderSpec header;
    header.Frames = 5;
    // Frame 0 has no cel. Frame 1 draws index 4 at (1, 1), frame 2 links forward to frame 4, frame
    // 3 links back to frame 1, and frame 4 draws index 6 at (0, 0).
    const auto l = Load(AseFile(header, {AseFrame({PaletteChunk(Ramp(8)), LayerChunk("a")}),
                                         AseFrame({RawCel(0, 1, 1, 1, 1, {4})}), AseFrame({LinkCel(0, 4)}),
                                         AseFrame({LinkCel(0, 1)}), AseFrame({RawCel(0, 0, 0, 1, 1, {6})})}));
    const TSpriteDocument& d = *l.Document;
    EXPECT_EQ(d.CelLinkGroup(0, 3), (std::vector<int32_t>{1, 3}));
    // A forward link cannot share a cel that is not read yet, so frame 2 gets a copy of frame 4's
    // pixels.
    EXPECT_FALSE(d.IsCelLinked(0, 2));  // a link to a later frame copies
    EXPECT_EQ(d.Cel(0, 2).GetPixel(0, 0), 6);
    EXPECT_EQ(d.Cel(0, 3).GetPixel(1, 1), 4);
}

TEST(AseBuilder, TagsOfAnimationsAndStaticFiles)
{
    TAseHeaderSpec header;
    header.Frames = 3;
    // The tag fields are from, to, direction, repeat, red, green, blue and name.
    const auto l = Load(AseFile(header, {AseFrame({LayerChunk("a"),
                                                   TagsChunk({{0, 1, 3, 2, 10, 20, 30, "walk"},
                                                              {2, 9, 1, 0, 1, 2, 3, "long"},
                                                              {2, 1, 0, 0, 0, 0, 0, "backwards"},
                                                              {3, 3, 0, 0, 0, 0, 0, "beyond"},
                                                              {0, 0, 7, 0, 0, 0, 0, "odd"}})}),
                                         AseFrame({}), AseFrame({})}));
    const TSpriteDocument& d = *l.Document;
    // "backwards" (from after to) and "beyond" (starting at frame 3 of 3) are dropped. "walk",
    // "long" and "odd" remain.
    ASSERT_EQ(d.TagCount(), 3);
    EXPECT_EQ(d.GetTag(0).Direction(), TAnimDirection::PingPong);
    // The tag colour is built from red 10, green 20 and blue 30 with full alpha.
    EXPECT_EQ(d.GetTag(0).Color(), 0xFF0A141Eu);
    // "long" asks for frame 9 but is clamped to the last frame, 2.
    EXPECT_EQ(d.GetTag(1).ToFrame(), 2);
    EXPECT_EQ(d.GetTag(1).Direction(), TAnimDirection::Reverse);
    // The unknown direction 7 of "odd" falls back to Forward.
    EXPECT_EQ(d.GetTag(2).Direction(), TAnimDirection::Forward);
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadPingPongReverse, "walk"), 1);
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadTagRepeat, "walk"), 1);

    // In a single-frame file the document is static, and every tag is dropped with one note
    // counting all three.
    const auto single = Load(AseFile({}, {AseFrame({LayerChunk("a"), TagsChunk({{0, 0, 0, 0, 0, 0, 0, "a"}, {0, 0, 0, 0, 0, 0, 0, "b"}, {0, 0, 0, 0, 0, 0, 0, "c"}})})}));
    EXPECT_EQ(single.Document->Kind(), TDocumentKind::Static);
    EXPECT_EQ(single.Document->TagCount(), 0);
    EXPECT_EQ(single.Count(TAsepriteNoteKind::ReadTagsStatic), 3);
}

TEST(AseBuilder, SlicesBecomeBoxes)
{
    TAseHeaderSpec header;
    header.Frames = 4;
    header.Width = 32;
    header.Height = 32;
    // Slice keys are frame, x, y, width and height, and each key applies from its frame onward.
    // The user data that follows a slice can set its box type name.
    const auto l = Load(AseFile(
        header, {AseFrame({LayerChunk("a"), SliceChunk("Hitbox", {{0, 2, 2, 4, 4}, {2, 0, 0, 0, 5}, {3, 30, 30, 8, 8}}),
                           SliceChunk("other", {{0, 1, 1, 2, 2}}, 3), UserDataChunk("quillmere:box:  Hitbox "),
                           SliceChunk("named", {{1, 0, 0, 1, 1}}), UserDataChunk("quillmere:box:"),
                           SliceChunk(" \t", {{0, 0, 0, 1, 1}})}),
                 AseFrame({}), AseFrame({}), AseFrame({})}));
    const TSpriteDocument& d = *l.Document;
    const TFrameDataTypes& types = d.FrameDataTypes();
    // "other" names "Hitbox" through its trimmed user data and so shares that type. The empty user
    // data on "named" keeps the slice's own name. The blank name " \t" falls back to the type
    // "slice".
    ASSERT_EQ(types.Count(), 3);
    EXPECT_EQ(types.GetItem(0).Name, "Hitbox");
    EXPECT_EQ(types.GetItem(1).Name, "named");
    EXPECT_EQ(types.GetItem(2).Name, "slice");
    EXPECT_EQ(types.GetItem(2).Color, 2);
    const auto& boxes0 = d.GetFrame(0).Data().Boxes();
    ASSERT_EQ(boxes0.size(), 3u);
    // Rect stores the right and bottom edges, so x 2 with width 4 gives 6.
    EXPECT_EQ(boxes0[0].Rect, (TRect{2, 2, 6, 6}));
    EXPECT_EQ(boxes0[1].Rect, (TRect{1, 1, 3, 3}));  // the second slice shares the type
    EXPECT_EQ(d.GetFrame(1).Data().Boxes().size(), 4u);  // "named" starts in frame 1
    // From frame 2, Hitbox's key has width 0, so no box exists until the key at frame 3.
    EXPECT_EQ(d.GetFrame(2).Data().Boxes().size(), 3u);  // width 0 from frame 2: no Hitbox box
    EXPECT_EQ(d.GetFrame(3).Data().Boxes()[0].Rect, (TRect{30, 30, 32, 32}));  // clipped
    // "other" carries slice flags 3, which are expected to give one nine-patch note and one pivot
    // note.
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadSliceNinePatch, "other"), 1);
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadSlicePivot, "other"), 1);
}

TEST(AseBuilder, TilemapsAndDiagonalFlips)
{
    TAseHeaderSpec header;
    header.Width = 40;
    header.Height = 16;
    // Two 16 x 8 tiles: tile 0 empty, tile 1 with index 3 in its top-left pixel.
    std::vector<uint8_t> tiles(16 * 8 * 2, 0);
    tiles[16 * 8] = 3;
    const TTileMasks masks;
    // The "map" layer's last argument 7 matches the tileset id. The "lost" layer's 9 matches no
    // tileset.
    const auto l = Load(AseFile(header, {AseFrame({PaletteChunk(Ramp(8)), TilesetChunk(7, 2, 16, 8, tiles),
                                                   LayerChunk("map", 3, 2, 0, 0, 255, 7),
                                                   TilemapCel(0, 0, 0, 2, 2, {1, 1 | masks.FlipX, 1 | masks.FlipD, 5}),
                                                   LayerChunk("lost", 3, 2, 0, 0, 255, 9),
                                                   TilemapCel(1, 0, 0, 1, 1, {1})})}));
    const TPixelBuffer& cel = l.Document->Cel(0, 0);
    EXPECT_EQ(cel.GetPixel(0, 0), 3);
    EXPECT_EQ(cel.GetPixel(1, 0), 0);
    // The FlipX tile occupies x 16 to 31, so its top-left pixel mirrors to x 31.
    EXPECT_EQ(cel.GetPixel(31, 0), 3);  // flipped horizontally
    EXPECT_EQ(cel.GetPixel(0, 8), 3);   // diagonal flip on a non-square tile: drawn unflipped
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadTileFlips), 1);
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadMissingTileset, "lost"), 1);
    // A tilemap cel whose tileset is missing is left empty, and a note names its layer.
    EXPECT_TRUE(l.Document->Cel(1, 0).IsEmpty());
}

TEST(AseBuilder, ReferenceLayersAndGrid)
{
    TAseHeaderSpec header;
    header.GridW = 16;
    header.GridH = 16;
    // "ref" holds a 2 by 1 cel at (1, 2). "empty ref" has no cel, so it is expected to be dropped
    // with a note instead of becoming a layer.
    const auto l = Load(AseFile(header, {AseFrame({PaletteChunk(Ramp(4)), LayerChunk("below"), LayerChunk("ref", 1 | 64),
                                                   LayerChunk("empty ref", 3 | 64), RawCel(1, 1, 2, 2, 1, {0, 3})})}));
    const TSpriteDocument& d = *l.Document;
    ASSERT_EQ(d.LayerCount(), 2);
    EXPECT_EQ(d.GetLayer(1).Name(), "ref");
    EXPECT_TRUE(d.GetLayer(1).IsReference());
    EXPECT_TRUE(d.GetLayer(1).Locked());
    const TReferenceImage& picture = d.GetLayer(1).Reference();
    EXPECT_EQ(picture.Width, 2);
    EXPECT_EQ(picture.X, 1);
    EXPECT_EQ(picture.Y, 2);
    // Reference pixels are stored as colours. Index 0 becomes transparent 0, and index 3 becomes
    // the palette colour of entry 3.
    EXPECT_EQ(picture.Pixels, (std::vector<TAlphaColor>{0, RampColor(3)}));
    EXPECT_EQ(l.Count(TAsepriteNoteKind::ReadReferenceLayer, "empty ref"), 1);
    ASSERT_EQ(d.Grids().Count(), 1);
    // The header grid size becomes one grid definition, which is expected to start hidden.
    EXPECT_EQ(d.Grids().GetGrid(0).CellWidth, 16);
    EXPECT_FALSE(d.Grids().GetGrid(0).Visible);

    TAseHeaderSpec noGrid;
    noGrid.GridW = 0;
    noGrid.GridH = 16;
    // A zero grid width yields no grid, even though the height is set.
    EXPECT_EQ(Load(AseFile(noGrid, {AseFrame({})})).Document->Grids().Count(), 0);
}

} // namespace
} // namespace qm
