/*
 * Checks the Aseprite reader against small files built byte by byte with the test byte helpers.
 * Error cases are compared by exact message text: ErrorOf turns a read into that text. Other tests
 * look either at the finished document or, through TParsed, at the parsed TAseFile with its
 * palette, tags, slices and notes. CountOf sums the notes of one kind. Changing any reader
 * message, note kind or limit therefore shows up here first.
 */
#include <gtest/gtest.h>

#include "files/AseTestBytes.h"
#include "files/UAseFile.h"
#include "files/UAsepriteReader.h"
#include "model/USpriteDocument.h"

namespace qm {
namespace {

using namespace qm::test;

// Most structural damage gets this single message; only bad magic, colour depth, image size and
// memory have their own texts in the table below.
const std::string kGeneric = "Il file Aseprite non è valido o è troncato";

// Builds a file with one frame holding these chunks, under a default header unless one is given.
std::vector<uint8_t> OneFrame(const std::vector<TAseChunk>& AChunks, TAseHeaderSpec AHeader = {})
{
    return AseFile(AHeader, {AseFrame(AChunks)});
}

// Only EAsepriteFormat is caught, so any other exception escapes and fails the test instead of
// being compared as a message; the notes are thrown away.
std::string ErrorOf(const std::vector<uint8_t>& ABytes)
{
    std::vector<TAsepriteNote> notes;
    try {
        ReadAsepriteBytes(ABytes, "x", notes);
    } catch (const EAsepriteFormat& e) {
        return e.what();
    }
    return "(no error)";
}

// A file read up to the parsed model, for what the document does not show; it keeps the
// bytes the model points into.
class TParsed {
public:
    // FBytes is declared before FFile, so it is built first and FFile is made from the moved
    // bytes; swapping the members would hand FFile an unbuilt vector. Read runs in the
    // constructor, so its exceptions escape from here.
    explicit TParsed(std::vector<uint8_t> ABytes) : FBytes(std::move(ABytes)), FFile(FBytes) { FFile.Read(); }
    // Lets a test write file->Palette() as if it held the TAseFile itself.
    TAseFile* operator->() { return &FFile; }

private:
    // Const, so nothing can resize or replace the buffer while FFile still refers into it.
    const std::vector<uint8_t> FBytes;
    TAseFile FFile;
};

// Returning the prvalue means C++17 guaranteed elision builds the TParsed in place at the caller,
// so it is never copied and its FFile keeps looking at its own FBytes.
TParsed Parse(std::vector<uint8_t> ABytes) { return TParsed(std::move(ABytes)); }

// Returns -1 when no note of the kind exists, so a test can tell "no note" apart from a note that
// counts 0. Otherwise it returns the sum of the counts: counts 2 and 3 give max(-1, 0) + 2 = 2,
// then 2 + 3 = 5.
int32_t CountOf(const std::vector<TAsepriteNote>& ANotes, TAsepriteNoteKind AKind)
{
    int32_t total = -1;
    for (const TAsepriteNote& n : ANotes)
        if (n.Kind == AKind) total = std::max(total, 0) + n.Count;
    return total;
}

// Takes the file by value and overwrites bytes starting at AAt; AAt plus the value's length must
// lie inside the file.
std::vector<uint8_t> Patched(std::vector<uint8_t> ABytes, size_t AAt, std::vector<uint8_t> AValue)
{
    std::copy(AValue.begin(), AValue.end(), ABytes.begin() + static_cast<std::ptrdiff_t>(AAt));
    return ABytes;
}

TEST(AsepriteReader, ErrorTable)
{
    // The base of the patched cases: one layer and a 1 × 1 raw cel, read without error by the last
    // check.
    const std::vector<uint8_t> good = OneFrame({LayerChunk("a"), RawCel(0, 0, 0, 1, 1, {1})});
    std::vector<uint8_t> manyLayers;
    {
        std::vector<TAseChunk> chunks;
        for (int i = 0; i < 1001; ++i) chunks.push_back(LayerChunk("l"));
        manyLayers = OneFrame(chunks);
    }
    // A raw cel of 4097 × 4096 = 16,781,312 pixels, just over 4096 × 4096 = 16,777,216, with no
    // pixel data after its size.
    TAseChunk hugeCel{0x2005, CelHead(0, 0, 0, 0).U16(4097).U16(4096).Data};
    // 24 is the bits-per-tile field of a tilemap cel; the case puts it on a layer of type 2.
    TAseChunk badBits = TilemapCel(0, 0, 0, 1, 1, {0}, 24);
    // Palette chunk asking for 65,537 entries, one more than the limit the case name gives.
    TAseChunk bigPalette{0x2019, TBytes().U32(65537).U32(0).U32(0).Zeros(8).U16(0).U32(0).Data};
    // Size 4, first index 3, last index 2: the range runs backwards.
    TAseChunk badRange{0x2019, TBytes().U32(4).U32(3).U32(2).Zeros(8).Data};
    // Size 4, first 0, last 4: index 4 would be a fifth entry in a palette of four.
    TAseChunk paletteOver{0x2019, TBytes().U32(4).U32(0).U32(4).Zeros(8).Data};
    TAseChunk manyKeys{0x2022, TBytes().U32(65537).U32(0).U32(0).Str("s").Data};
    // Tileset with flag 2 and 100,001 tiles of 1 × 1, so the tile count alone trips the limit.
    TAseChunk manyTiles{0x2023, TBytes().U32(0).U32(2).U32(100001).U16(1).U16(1).Zeros(16).Str("t").Data};
    // Two tiles of 4096 × 4096: each alone is exactly 16,777,216 pixels, but together they make
    // 33,554,432.
    TAseChunk hugeTiles{0x2023, TBytes().U32(0).U32(2).U32(2).U16(4096).U16(4096).Zeros(16).Str("t").Data};
    // Layer name of two bytes: 0xC3 starts a two-byte UTF-8 sequence, and 0x28 is not a
    // continuation byte.
    TAseChunk badUtf8{0x2004, TBytes().U16(3).U16(0).U16(0).U16(0).U16(0).U16(0).U8(255).Zeros(3).U16(2).U8(0xC3).U8(0x28).Data};
    // A key count with only the top bit set, which reads as negative if taken as a signed 32-bit
    // value.
    TAseChunk bigCount{0x2022, TBytes().U32(0x80000000u).U32(0).U32(0).Str("s").Data};
    // Compressed 2 × 2 cel: 0x78 0x9C is a valid zlib header, but the bytes after it are not valid
    // deflate data.
    TAseChunk brokenZip{0x2005, CelHead(0, 0, 0, 2).U16(2).U16(2).U8(0x78).U8(0x9C).U8(0xFF).U8(0xFF).Data};
    // A valid zlib stream of three bytes for a 4 × 4 indexed cel that needs sixteen.
    TAseChunk shortZip{0x2005, CelHead(0, 0, 0, 2).U16(4).U16(4).Raw(ZlibOf({1, 2, 3})).Data};
    TAseChunk shortRaw = RawCel(0, 0, 0, 2, 2, {1, 2, 3});
    // Read under depth 32 in its case, a 1 × 1 cel needs four bytes, and only three are given.
    TAseChunk rgbaShort = RawCel(0, 0, 0, 1, 1, {1, 2, 3});

    TAseHeaderSpec depth24;
    depth24.Depth = 24;
    TAseHeaderSpec wide;
    wide.Width = 4097;
    wide.Height = 10;
    TAseHeaderSpec tall;
    tall.Height = 5000;
    TAseHeaderSpec noFrames;
    noFrames.Frames = 0;
    TAseHeaderSpec tooManyFrames;
    tooManyFrames.Frames = 10001;
    TAseHeaderSpec zeroWidth;
    zeroWidth.Width = 0;
    TAseHeaderSpec rgba;
    rgba.Depth = 32;

    // Removing the last three bytes cuts into the first frame's last chunk.
    std::vector<uint8_t> truncated = good;
    truncated.resize(good.size() - 3);
    // 100 bytes, less than the 128-byte header.
    std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 100);

    // Patch offsets follow the layout: a 128-byte header, then the first frame's size dword at
    // 128, its magic at 128 + 4 and, after the 16-byte frame header, the first chunk's size at 128
    // + 16. A frame size of 15 is smaller than the frame header itself.
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::string Message;
    } cases[] = {
        {"empty file", {}, kGeneric},
        {"shorter than the header", shortHeader, kGeneric},
        {"wrong magic", Patched(good, 4, {0x00, 0xA5}), "Non è un file Aseprite"},
        {"depth 24", AseFile(depth24, {}), "Profondità di colore non gestita: 24"},
        {"4097 wide", AseFile(wide, {}), "L'immagine è più grande di 4096 × 4096 pixel"},
        {"5000 high", AseFile(tall, {}), "L'immagine è più grande di 4096 × 4096 pixel"},
        {"no frames", AseFile(noFrames, {}), kGeneric},
        {"10001 frames", AseFile(tooManyFrames, {}), kGeneric},
        {"zero width", AseFile(zeroWidth, {}), kGeneric},
        {"first frame cut short", truncated, kGeneric},
        {"frame missing", AseFile({}, {}), kGeneric},
        {"bad frame magic", Patched(good, 128 + 4, {0xFA, 0xF2}), kGeneric},
        {"frame size 15", Patched(good, 128, {15, 0, 0, 0}), kGeneric},
        {"frame beyond the file", Patched(good, 128, {0xFF, 0xFF, 0, 0}), kGeneric},
        {"chunk size 5", Patched(good, 128 + 16, {5, 0, 0, 0}), kGeneric},
        {"chunk beyond the frame", Patched(good, 128 + 16, {0xFF, 0, 0, 0}), kGeneric},
        {"level skips a level", OneFrame({LayerChunk("a", 3, 0, 2)}), kGeneric},
        {"1001 layers", manyLayers, kGeneric},
        {"cel above 16,777,216 pixels", OneFrame({LayerChunk("a"), hugeCel}), kGeneric},
        {"raw cel too short", OneFrame({LayerChunk("a"), shortRaw}), kGeneric},
        {"colour cel too short", OneFrame({LayerChunk("a"), rgbaShort}, rgba), kGeneric},
        {"24 bits per tile", OneFrame({LayerChunk("a", 3, 2, 0, 0, 255, 0), badBits}), kGeneric},
        {"palette above 65536", OneFrame({bigPalette}), kGeneric},
        {"palette last below first", OneFrame({badRange}), kGeneric},
        {"palette last beyond size", OneFrame({paletteOver}), kGeneric},
        {"slice with 65537 keys", OneFrame({manyKeys}), kGeneric},
        {"count of 2^31", OneFrame({bigCount}), kGeneric},
        {"tileset above 100,000 tiles", OneFrame({manyTiles}), kGeneric},
        {"tileset above 16,777,216 pixels", OneFrame({hugeTiles}), kGeneric},
        {"bad UTF-8 in a name", OneFrame({badUtf8}), kGeneric},
        {"damaged zlib stream", OneFrame({LayerChunk("a"), brokenZip}), kGeneric},
        {"zlib stream too short", OneFrame({LayerChunk("a"), shortZip}), kGeneric},
    };
    for (const auto& c : cases) {
        // Names the failing case in the output, since every case runs in this one test.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorOf(c.Bytes), c.Message);
    }
    // The unpatched file reads cleanly, so each failure above comes from its own patch.
    EXPECT_EQ(ErrorOf(good), "(no error)");
}

TEST(AsepriteReader, SizesTheDocumentWouldNeedAreRefusedBeforeAnythingIsAllocated)
{
    // 200 frames of 20 layers at 4096 x 4096 would be 64 GiB of cels: a file of a few
    // kilobytes must not be able to ask for that.
    TAseHeaderSpec header;
    // Only the first frame carries layer chunks and the other 199 are empty, so the file stays a
    // few kilobytes long while header size × frames × layers grows; the refusal must come from
    // that product, not from pixel data.
    header.Frames = 200;
    header.Width = 4096;
    header.Height = 4096;
    std::vector<TAseChunk> layers;
    for (int i = 0; i < 20; ++i) layers.push_back(LayerChunk("l"));
    std::vector<std::vector<uint8_t>> frames{AseFrame(layers)};
    for (int f = 1; f < 200; ++f) frames.push_back(AseFrame({}));
    // 200 × 20 × 4096 × 4096 is 67,108,864,000 bytes, far past the 1024 MB limit in the message.
    EXPECT_EQ(ErrorOf(AseFile(header, frames)), "Il file Aseprite richiede più di 1024 MB di memoria");
}

TEST(AsepriteReader, LinkedCelsCountOnceAgainstTheMemoryLimit)
{
    // 210 frames of 20 layers at 512 x 512 would be 1.1 GB as separate cels; every frame links
    // to the first, so the document holds 20 cels.
    TAseHeaderSpec header;
    header.Frames = 210;
    header.Width = 512;
    header.Height = 512;
    std::vector<TAseChunk> first, linked;
    for (uint32_t l = 0; l < 20; ++l) first.push_back(LayerChunk("l" + std::to_string(l)));
    for (uint32_t l = 0; l < 20; ++l) {
        // Each layer's cel sits at x = l with the single pixel 1, so layer 19's pixel is at (19,
        // 0), the point compared at the end.
        first.push_back(RawCel(l, static_cast<int32_t>(l), 0, 1, 1, {1}));
        linked.push_back(LinkCel(l, 0));
    }
    std::vector<std::vector<uint8_t>> frames{AseFrame(first)};
    for (int f = 1; f < 210; ++f) frames.push_back(AseFrame(linked));
    std::vector<TAsepriteNote> notes;
    // Counted per frame, 210 × 20 × 512 × 512 = 1,101,004,800 bytes would pass the 1,073,741,824
    // of 1024 MB; the read succeeds only because links count once.
    const auto document = ReadAsepriteBytes(AseFile(header, frames), "linked", notes);
    ASSERT_EQ(document->FrameCount(), 210);
    ASSERT_EQ(document->LayerCount(), 20);
    EXPECT_TRUE(document->IsCelLinked(19, 209));
    // The same address shows that frame 209 shares frame 0's cel object rather than holding its
    // own copy.
    EXPECT_EQ(&document->Cel(19, 209), &document->Cel(19, 0));
    EXPECT_EQ(document->Cel(19, 209).GetPixel(19, 0), document->Cel(19, 0).GetPixel(19, 0));
}

TEST(AsepriteReader, IsAsepriteFileByExtension)
{
    // Both .aseprite and .ase are matched without regard to case; only the last path component's
    // extension counts, so a folder named .ase or a bare "ase" is not taken.
    EXPECT_TRUE(IsAsepriteFile("/a/b/hero.aseprite"));
    EXPECT_TRUE(IsAsepriteFile("hero.ASE"));
    EXPECT_TRUE(IsAsepriteFile("x.AsePrite"));
    EXPECT_FALSE(IsAsepriteFile("hero.quillmere"));
    EXPECT_FALSE(IsAsepriteFile("folder.ase/hero"));
    EXPECT_FALSE(IsAsepriteFile("ase"));
}

TEST(AsepriteReader, HeaderFieldsAndWrongChunkCounts)
{
    TAseHeaderSpec header;
    header.PixelWidth = 2;
    header.PixelHeight = 1;
    header.Frames = 2;
    // The frames have durations 40 and 0, and each holds a 1 × 1 cel with a different pixel at a
    // different place.
    const auto bytes = AseFile(header, {AseFrame({LayerChunk("a"), RawCel(0, 1, 1, 1, 1, {3})}, 40, 0),
                                        AseFrame({RawCel(0, 2, 2, 1, 1, {4})}, 0, 7)});
    std::vector<TAsepriteNote> notes;
    const auto document = ReadAsepriteBytes(bytes, "x", notes);
    EXPECT_EQ(document->FrameCount(), 2);
    EXPECT_EQ(document->GetFrame(0).Duration(), 40);
    EXPECT_EQ(document->GetFrame(1).Duration(), 100);  // 0 in the file
    EXPECT_EQ(document->Cel(0, 0).GetPixel(1, 1), 3);  // transparent index 0: indices stay
    EXPECT_EQ(document->Cel(0, 1).GetPixel(2, 2), 4);
    // A pixel ratio of 2 : 1 leaves exactly one ReadPixelRatio note.
    EXPECT_EQ(CountOf(notes, TAsepriteNoteKind::ReadPixelRatio), 1);
}

TEST(AsepriteReader, PaletteChunksAndOldPalettes)
{
    // An old palette after a new one in frame 0 is ignored; a new one in frame 3 is counted.
    TAseHeaderSpec header;
    header.Frames = 4;
    const auto bytes = AseFile(header, {AseFrame({PaletteChunk({{10, 20, 30}, {40, 50, 60}}),
                                                  OldPaletteChunk({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}})}),
                                        AseFrame({}), AseFrame({}), AseFrame({PaletteChunk({{9, 9, 9}})})});
    auto file = Parse(bytes);
    // Two entries: the three-entry old palette that followed in frame 0 was ignored.
    ASSERT_EQ(file->Palette().size(), 2u);
    // ARGB: alpha FF, then 0x28, 0x32, 0x3C, which are 40, 50, 60, the second entry.
    EXPECT_EQ(file->Palette()[1], 0xFF28323Cu);
    // The palette in frame 3 adds one palette-change note.
    EXPECT_EQ(CountOf(file->Notes().Items(), TAsepriteNoteKind::ReadPaletteChange), 1);

    // Six-bit channels: 63 becomes 255, 32 becomes 129.
    auto six = Parse(OneFrame({OldPaletteChunk({{63, 32, 0}}, true, 2)}));
    ASSERT_EQ(six->Palette().size(), 3u);
    // Alpha FF with channels FF, 81 and 00 from 63, 32 and 0.
    EXPECT_EQ(six->Palette()[2], 0xFFFF8100u);
}

TEST(AsepriteReader, UserDataGoesToTagsInOrderAndCountsTexts)
{
    TAseHeaderSpec header;
    header.Frames = 3;
    const auto bytes = AseFile(
        header, {AseFrame({TagsChunk({{0, 0, 0, 0, 1, 1, 1, "a"}, {1, 1, 0, 0, 2, 2, 2, "b"}, {2, 2, 0, 0, 3, 3, 3, "c"}}),
                           UserDataChunk("note", TAseColor{200, 0, 0, 255}),
                           UserDataChunk(std::nullopt, TAseColor{0, 200, 0, 0})}),
                 AseFrame({}), AseFrame({})});
    auto file = Parse(bytes);
    // The user data chunks after a tags chunk go to the tags in order; the third tag gets none.
    ASSERT_EQ(file->Tags().size(), 3u);
    // 200, 0, 0 with alpha 255 from the first user data replaces the tag's own colour.
    EXPECT_EQ(file->Tags()[0].Color, 0xFFC80000u);
    EXPECT_EQ(file->Tags()[1].Color, 0xFF020202u);  // alpha 0 leaves the tag's own colour
    // No user data reached this tag, so it keeps its own 3, 3, 3.
    EXPECT_EQ(file->Tags()[2].Color, 0xFF030303u);
    // Only the first user data has text, and it gives one note; colour alone gives none.
    EXPECT_EQ(CountOf(file->Notes().Items(), TAsepriteNoteKind::ReadUserData), 1);
}

TEST(AsepriteReader, SliceUserDataWithOurPrefixIsNotIgnoredData)
{
    auto ours = Parse(OneFrame({SliceChunk("s", {{0, 0, 0, 1, 1}}), UserDataChunk("quillmere:box:Hit")}));
    // The slice keeps the text itself.
    EXPECT_EQ(ours->Slices().at(0).Text, "quillmere:box:Hit");
    // -1: no note at all, because the lowercase prefix is recognised as this program's own data.
    EXPECT_EQ(CountOf(ours->Notes().Items(), TAsepriteNoteKind::ReadUserData), -1);
    auto upper = Parse(OneFrame({SliceChunk("s", {{0, 0, 0, 1, 1}}), UserDataChunk("QUILLMERE:box:Hit")}));
    // The prefix is matched case-sensitively, so the uppercase text counts as ignored data.
    EXPECT_EQ(CountOf(upper->Notes().Items(), TAsepriteNoteKind::ReadUserData), 1);
    // Text on a layer, a cel and the sprite counts too; colours alone do not.
    auto others = Parse(OneFrame({UserDataChunk("sprite"), LayerChunk("a"), UserDataChunk("layer"),
                                        RawCel(0, 0, 0, 1, 1, {1}), UserDataChunk(std::nullopt, TAseColor{})}));
    // Two: the sprite's text and the layer's text; the cel's colour-only user data adds nothing.
    EXPECT_EQ(CountOf(others->Notes().Items(), TAsepriteNoteKind::ReadUserData), 2);
}

TEST(AsepriteReader, CelsOfUnknownLayersOpacityAndZIndex)
{
    TAseHeaderSpec header;
    header.Frames = 2;
    const auto bytes = AseFile(header, {AseFrame({LayerChunk("a"), LayerChunk("b"), LayerChunk("c"),
                                                  RawCel(5, 0, 0, 1, 1, {1}), RawCel(0, 0, 0, 1, 1, {1}, 128),
                                                  RawCel(1, 0, 0, 1, 1, {1}, 255, 3)}),
                                        AseFrame({LinkCel(0, 0, 128)})});
    auto file = Parse(bytes);
    // A cel for layer 5, with only three layers, is dropped.
    EXPECT_EQ(file->CelAt(0, 5), nullptr);
    EXPECT_NE(file->CelAt(0, 0), nullptr);
    EXPECT_EQ(CountOf(file->Notes().Items(), TAsepriteNoteKind::ReadCelOpacity), 1);  // the linked one does not count
    EXPECT_EQ(CountOf(file->Notes().Items(), TAsepriteNoteKind::ReadZIndex), 1);
    // The notes end the list in their fixed order.
    const auto& items = file->Notes().Items();
    // Only two notes, so the dropped cel of an unknown layer leaves no note.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Kind, TAsepriteNoteKind::ReadCelOpacity);
}

TEST(AsepriteReader, ExternalTilesetsAndProfilesGiveOneNoteEach)
{
    // Two tilesets with no tile data and an external files chunk (0x2008) add up to one note with
    // count 3; colour profile type 2 gives an ICC note.
    auto file = Parse(OneFrame({TilesetChunk(0, 4, 8, 8, std::nullopt), TilesetChunk(1, 4, 8, 8, std::nullopt),
                                      {0x2008, TBytes().U32(0).Zeros(8).Data}, ColorProfileChunk(2)}));
    const auto& items = file->Notes().Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Kind, TAsepriteNoteKind::ReadExternalFiles);
    EXPECT_EQ(items[0].Count, 3);
    EXPECT_EQ(FormatAsepriteNote(items[0]), "Il file usa file esterni, che non si leggono");
    EXPECT_EQ(items[1].Kind, TAsepriteNoteKind::ReadIccProfile);
    // A tileset whose tiles live outside the file is not kept.
    EXPECT_EQ(file->FindTileset(0), nullptr);
}

TEST(AsepriteReader, ColourDepthsDecode)
{
    TAseHeaderSpec grey;
    grey.Depth = 16;
    auto g = Parse(OneFrame({LayerChunk("a"), RawCel(0, 0, 0, 2, 1, {0x40, 0x80, 0x40, 0})}, grey));
    // Grey pixels are value–alpha pairs: (0x40, 0x80) becomes alpha 0x80 with 0x40 in each
    // channel, and (0x40, 0) becomes 0, because zero alpha clears the colour.
    EXPECT_EQ(g->DecodeCel(*g->CelAt(0, 0)), (std::vector<uint32_t>{0x80404040u, 0}));
    TAseHeaderSpec rgba;
    rgba.Depth = 32;
    auto c = Parse(OneFrame({LayerChunk("a"), ZipCel(0, 0, 0, 2, 1, {1, 2, 3, 4, 9, 9, 9, 0})}, rgba));
    // RGBA bytes 1, 2, 3, 4 come back as ARGB 0x04010203; 9, 9, 9, 0 becomes 0 for the same
    // zero-alpha reason.
    EXPECT_EQ(c->DecodeCel(*c->CelAt(0, 0)), (std::vector<uint32_t>{0x04010203u, 0}));
}

} // namespace
} // namespace qm
