/*
 * Checks ReadPng and LoadPngFile, which decode PNG data from a stream or a file into a TRgbaImage
 * with alpha in the top byte, and UnfilterPngRows, which undoes PNG row filters. Files come from
 * three places: TPngBuilder with hand-written chunks and deflated rows, ImageMagick's convert for
 * a cross-check over every colour type, depth and interlace, and random mutation. Every malformed
 * input must end in an EPngFormat with its own message, while file-system failures come as
 * std::system_error. The stream tests fix how the reader leaves the stream: at end of file, not
 * bad, and with its exception mask as it was set.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <system_error>

#include "algorithms/UPngReader.h"
#include "algorithms/UPngTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// The bytes are copied into a string stream, so ReadPng starts at the first byte.
TRgbaImage Decode(const std::vector<uint8_t>& AFile)
{
    std::istringstream in(std::string(AFile.begin(), AFile.end()));
    return ReadPng(in);
}

// The EPngFormat message of decoding AFile, or "decoded" when it decodes.
std::string ErrorOf(const std::vector<uint8_t>& AFile)
{
    // Only EPngFormat is caught, so any other exception escapes and fails the test that called
    // this.
    try {
        Decode(AFile);
        return "decoded";
    } catch (const EPngFormat& e) {
        return e.what();
    }
}

// Each 0xRRGGBB becomes three bytes in the order R, G, B, the layout of a PLTE entry.
std::vector<uint8_t> Palette(std::initializer_list<uint32_t> ARgb)
{
    std::vector<uint8_t> bytes;
    for (uint32_t c : ARgb) {
        bytes.push_back(uint8_t(c >> 16));
        bytes.push_back(uint8_t(c >> 8));
        bytes.push_back(uint8_t(c));
    }
    return bytes;
}

// A deterministic pseudo-random byte sequence for fixtures.
struct TLcg {
    // Next returns the top byte, since the low bits of this step repeat on short cycles; the
    // lowest bit simply alternates.
    uint32_t State;
    uint8_t Next()
    {
        State = State * 1664525u + 1013904223u;
        return uint8_t(State >> 24);
    }
};

enum class TSource { Grey, GreyKey, Rgb, RgbKey, Palette, GreyAlpha, Rgba };

// RGBA bytes that ImageMagick can store losslessly in the colour type and depth of the case.
std::vector<uint8_t> SourcePixels(TSource ASource, int ADepth, int ACount)
{
    // The seed mixes depth and source, so each case draws its own data.
    TLcg random{uint32_t(ADepth * 31 + int(ASource))};
    // The grey levels a depth can hold, capped at 255 for 16 bits. Depth 2 gives 3, so the greys
    // are 0, 85, 170 and 255.
    const int levels = (1 << std::min(ADepth, 8)) - 1;
    std::vector<std::array<uint8_t, 4>> palette;
    // The palette holds at most levels + 1 entries and never more than 200; alphas cycle through
    // 0, 90, 255 and 255.
    for (int i = 0; i <= levels && i < 200; ++i) {
        const uint8_t alphas[] = {0, 90, 255, 255};
        palette.push_back({random.Next(), random.Next(), random.Next(), alphas[i % 4]});
    }
    std::vector<uint8_t> rgba;
    for (int i = 0; i < ACount; ++i) {
        std::array<uint8_t, 4> p{};
        const uint8_t grey = uint8_t(random.Next() % (levels + 1) * 255 / levels);
        switch (ASource) {
        case TSource::Grey: p = {grey, grey, grey, 255}; break;
        case TSource::GreyKey: {
            // One grey level, and only that one, is transparent: ImageMagick stores it as a key.
            const uint8_t lit = uint8_t((1 + random.Next() % levels) * 255 / levels);
            p = i % 7 == 0 ? std::array<uint8_t, 4>{0, 0, 0, 0} : std::array<uint8_t, 4>{lit, lit, lit, 255};
            break;
        }
        case TSource::Rgb: p = {random.Next(), random.Next(), random.Next(), 255}; break;
        case TSource::RgbKey: {
            // The one transparent colour has RGB values that no opaque colour shares.
            const std::array<uint8_t, 4> colours[] = {{10, 20, 30, 0}, {1, 2, 3, 255}, {200, 100, 50, 255}};
            p = colours[random.Next() % 3];
            break;
        }
        case TSource::Palette: p = palette[i % palette.size()]; break;
        case TSource::GreyAlpha: p = {grey, grey, grey, random.Next()}; break;
        case TSource::Rgba: p = {random.Next(), random.Next(), random.Next(), random.Next()}; break;
        }
        rgba.insert(rgba.end(), p.begin(), p.end());
    }
    return rgba;
}

} // namespace

// Files written by ImageMagick in every colour type, depth and interlace decode to what
// ImageMagick itself reads from them. The header of each file is checked too, so a case
// cannot silently test another layout.
TEST(PngReader, MatchesImageMagickInEveryLayout)
{
    QM_REQUIRE_TOOL("convert");
    const struct {
        TSource source;
        int colorType, depth;
        bool key;
    } cases[] = {
        {TSource::Grey, 0, 1, false},      {TSource::Grey, 0, 2, false},      {TSource::Grey, 0, 4, false},
        {TSource::Grey, 0, 8, false},      {TSource::Grey, 0, 16, false},     {TSource::GreyKey, 0, 2, true},
        {TSource::GreyKey, 0, 8, true},    {TSource::Rgb, 2, 8, false},       {TSource::Rgb, 2, 16, false},
        {TSource::RgbKey, 2, 8, true},     {TSource::RgbKey, 2, 16, true},    {TSource::Palette, 3, 1, false},
        {TSource::Palette, 3, 2, false},   {TSource::Palette, 3, 4, false},   {TSource::Palette, 3, 8, false},
        {TSource::GreyAlpha, 4, 8, false}, {TSource::GreyAlpha, 4, 16, false}, {TSource::Rgba, 6, 8, false},
        {TSource::Rgba, 6, 16, false},
    };
    constexpr int kWidth = 13, kHeight = 11;  // odd sizes leave partial Adam7 passes and padded rows
    TTempDir dir;
    const auto source = dir / "source.rgba";
    for (const auto& c : cases) {
        for (bool interlaced : {false, true}) {
            const std::string name = "type" + std::to_string(c.colorType) + "-depth" + std::to_string(c.depth) +
                                     (c.key ? "-key" : "") + (interlaced ? "-adam7" : "");
            SCOPED_TRACE(name);
            // The source file is written again for each case, because its pixels depend on the
            // source and the depth.
            WriteBytes(source, SourcePixels(c.source, c.depth, kWidth * kHeight));
            const auto file = dir / (name + ".png");
            // Raw 8-bit RGBA of 13 × 11 goes in, and colour type and bit depth are forced by
            // defines. bKGD chunks are left out of the output.
            const std::string command =
                "convert -size 13x11 -depth 8 rgba:" + ShellQuote(source.string()) +
                " -define png:exclude-chunks=bKGD -define png:color-type=" + std::to_string(c.colorType) +
                " -define png:bit-depth=" + std::to_string(c.depth) + (interlaced ? " -interlace PNG " : " ") +
                ShellQuote(file.string());
            ASSERT_EQ(RunCommand(command).Status, 0) << command;

            // The PNG layout fixes the header offsets: 8 signature bytes, 4 of length, 4 of type,
            // then width and height, so bytes 24, 25 and 28 hold depth, colour type and interlace.
            // 29 bytes is the least that reaches the interlace byte.
            const auto bytes = ToBytes(ReadBytes(file));
            ASSERT_GT(bytes.size(), 29u);
            ASSERT_EQ(bytes[24], c.depth);
            ASSERT_EQ(bytes[25], c.colorType);
            ASSERT_EQ(bytes[28], interlaced ? 1 : 0);
            const auto chunks = ChunksOf(bytes);
            const bool hasKey =
                std::any_of(chunks.begin(), chunks.end(), [](const TChunk& k) { return k.Type == "tRNS"; });
            // A keyed case without tRNS would leave the key handling untested.
            if (c.key) {
                ASSERT_TRUE(hasKey);
            }

            const TRgbaImage image = LoadPngFile(file.string());
            EXPECT_EQ(image.Width, kWidth);
            EXPECT_EQ(image.Height, kHeight);
            // MagickPixels is the reference: what ImageMagick itself reads from the same file.
            EXPECT_EQ(image.Pixels, MagickPixels(file));
        }
    }
}

TEST(PngReader, RefusesWhatIsNoPng)
{
    // 1 × 1 8-bit grey: filter byte 0 and sample 7, which gives 0xFF070707.
    const std::vector<uint8_t> good = TPngBuilder().Image(Header(1, 1, 8, 0), {0, 7}).Bytes();
    EXPECT_EQ(Decode(good).Pixels, std::vector<TAlphaColor>{0xFF070707});
    // Seven bytes fall short of the 8-byte signature; an empty file has none of it.
    EXPECT_EQ(ErrorOf({good.begin(), good.begin() + 7}), "Il file non è un PNG");
    EXPECT_EQ(ErrorOf({}), "Il file non è un PNG");
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        auto bad = good;
        // Flipping one bit in any one signature byte must be refused.
        bad[i] ^= 0x20;
        EXPECT_EQ(ErrorOf(bad), "Il file non è un PNG");
    }
}

// Malformed and crafted files: each gives its own message, none crashes or allocates for
// sizes that the data present cannot fill.
TEST(PngReader, MalformedFilesGiveTheirErrors)
{
    // Filter byte 0 and one RGBA pixel 1, 2, 3, 4: one row of the 1 × 1 8-bit RGBA header beside
    // it.
    const auto rgbaRow = std::vector<uint8_t>{0, 1, 2, 3, 4};
    const auto plainHeader = Header(1, 1, 8, 6);
    // A bare builder gives the signature alone, as the "signature only" case shows. A chunk
    // claiming 0xFFFFFFFF bytes, with three present, must report a truncated chunk instead of
    // reserving room for its claim.
    std::vector<uint8_t> hugeLength = TPngBuilder().Bytes();
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, int('I'), int('D'), int('A'), int('T'), 1, 2, 3})
        hugeLength.push_back(b);
    // Cutting two bytes takes half of the CRC, so a chunk must be present in full, CRC included.
    // The CRC's value is still not checked, as WalksPastWhatItDoesNotNeed shows.
    std::vector<uint8_t> cutChunk = TPngBuilder().Chunk("IHDR", plainHeader).Bytes();
    cutChunk.resize(cutChunk.size() - 2);
    std::vector<uint8_t> halfStream = Deflate(std::vector<uint8_t>(4000, 0));
    halfStream.resize(halfStream.size() / 2);
    std::vector<uint8_t> badChecksum = Deflate(rgbaRow);
    // Flipping the lowest bit of the last byte spoils the Adler-32 at the stream's end.
    badChecksum.back() ^= 1;
    // Sides of 32769 are refused, while 32768 × 2048 is accepted (AcceptsTheLargestSides). 8193 ×
    // 8193 is refused with both sides under 32768; its 67,125,249 pixels exceed the 67,108,864 of
    // 32768 × 2048.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        std::string error;
    } cases[] = {
        {"chunk longer than the file", cutChunk, "Blocco PNG troncato"},
        {"length 0xFFFFFFFF", hugeLength, "Blocco PNG troncato"},
        {"IHDR of 12 bytes", TPngBuilder().Chunk("IHDR", std::vector<uint8_t>(12, 1)).Bytes(),
         "Intestazione PNG non valida"},
        {"width 32769", TPngBuilder().Image(Header(32769, 1, 8, 0), {}).Bytes(), "Dimensioni del PNG non valide"},
        {"height 32769", TPngBuilder().Image(Header(1, 32769, 8, 0), {}).Bytes(), "Dimensioni del PNG non valide"},
        {"8193 x 8193", TPngBuilder().Image(Header(8193, 8193, 1, 0), {}).Bytes(), "Dimensioni del PNG non valide"},
        {"width 0", TPngBuilder().Image(Header(0, 5, 8, 0), {}).Bytes(), "Dimensioni del PNG non valide"},
        {"width 2^31", TPngBuilder().Image(Header(0x80000000u, 1, 8, 0), {}).Bytes(), "Dimensioni del PNG non valide"},
        {"colour type 5", TPngBuilder().Image(Header(1, 1, 8, 5), {}).Bytes(), "Tipo di colore PNG non valido: 5"},
        {"colour type 7", TPngBuilder().Image(Header(1, 1, 8, 7), {}).Bytes(), "Tipo di colore PNG non valido: 7"},
        {"grey depth 3", TPngBuilder().Image(Header(1, 1, 3, 0), {}).Bytes(), "Profondità PNG non valida"},
        {"indexed depth 16", TPngBuilder().Image(Header(1, 1, 16, 3), {}).Bytes(), "Profondità PNG non valida"},
        {"RGB depth 4", TPngBuilder().Image(Header(1, 1, 4, 2), {}).Bytes(), "Profondità PNG non valida"},
        {"RGBA depth 1", TPngBuilder().Image(Header(1, 1, 1, 6), {}).Bytes(), "Profondità PNG non valida"},
        {"interlace 2", TPngBuilder().Image(Header(1, 1, 8, 0, 2), {}).Bytes(), "Interlacciamento PNG non valido"},
        {"tRNS first", TPngBuilder().Chunk("tRNS", {0, 1}).Image(plainHeader, rgbaRow).Bytes(),
         "Blocco tRNS prima dell'intestazione"},
        {"no IHDR", TPngBuilder().Chunk("IDAT", Deflate(rgbaRow)).Chunk("IEND", {}).Bytes(),
         "Intestazione PNG mancante"},
        {"signature only", TPngBuilder().Bytes(), "Intestazione PNG mancante"},
        {"indexed without PLTE", TPngBuilder().Image(Header(1, 1, 8, 3), {0, 0}).Bytes(),
         "PNG indicizzato senza palette"},
        {"PLTE of 2 bytes",
         TPngBuilder().Chunk("IHDR", Header(1, 1, 8, 3)).Chunk("PLTE", {1, 2}).Chunk("IDAT", Deflate({0, 0})).Bytes(),
         "PNG indicizzato senza palette"},
        {"IDAT not zlib", TPngBuilder().Chunk("IHDR", plainHeader).Chunk("IDAT", ToBytes("not zlib")).Bytes(),
         "Dati PNG non leggibili: incorrect header check"},
        {"zlib checksum wrong", TPngBuilder().Chunk("IHDR", plainHeader).Chunk("IDAT", badChecksum).Bytes(),
         "Dati PNG non leggibili: incorrect data check"},
        {"ends after IHDR", TPngBuilder().Chunk("IHDR", plainHeader).Bytes(), "Dati dell'immagine PNG incompleti"},
        {"empty IDAT", TPngBuilder().Chunk("IHDR", plainHeader).Chunk("IDAT", {}).Bytes(),
         "Dati dell'immagine PNG incompleti"},
        {"one row short", TPngBuilder().Image(Header(2, 2, 8, 0), {0, 1, 2}).Bytes(),
         "Dati dell'immagine PNG incompleti"},
        {"zlib stream cut", TPngBuilder().Chunk("IHDR", Header(40, 40, 8, 2)).Chunk("IDAT", halfStream).Bytes(),
         "Dati dell'immagine PNG incompleti"},
        {"largest header, no data", TPngBuilder().Image(Header(32768, 2048, 16, 6), {0}).Bytes(),
         "Dati dell'immagine PNG incompleti"},
        {"largest header, 10 MB of zeros",
         TPngBuilder().Image(Header(32768, 2048, 16, 6), std::vector<uint8_t>(10'000'000, 0)).Bytes(),
         "Dati dell'immagine PNG incompleti"},
        {"filter type 5", TPngBuilder().Image(Header(1, 1, 8, 0), {5, 7}).Bytes(), "Filtro PNG non valido: 5"},
        {"index past palette",
         TPngBuilder().Chunk("IHDR", Header(2, 1, 8, 3)).Chunk("PLTE", Palette({1, 2, 3, 4}))
             .Chunk("IDAT", Deflate({0, 3, 4})).Bytes(),
         "Indice fuori dalla palette del PNG"},
    };
    // A PLTE of 2 bytes holds no whole entry and counts as no palette. Four entries allow indices
    // 0..3, so the 4 in the row is out of range. At 32768 × 2048 × 16-bit RGBA, the rows need 2048
    // × (1 + 262144) bytes, about 537 MB, so 10 MB of zeros runs out. After the colon, the "non
    // leggibili" messages carry the inflater's own text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf(c.file), c.error);
    }
}

// Both orientations of the largest size pass the size check; the missing image data is reported
// next.
TEST(PngReader, AcceptsTheLargestSides)
{
    // Only the size check is of interest: the missing data is reported after it.
    EXPECT_EQ(ErrorOf(TPngBuilder().Chunk("IHDR", Header(32768, 2048, 1, 0)).Bytes()),
              "Dati dell'immagine PNG incompleti");
    EXPECT_EQ(ErrorOf(TPngBuilder().Chunk("IHDR", Header(2048, 32768, 1, 0)).Bytes()),
              "Dati dell'immagine PNG incompleti");
}

TEST(PngReader, ScalesSmallSamplesAndTakesTheHighByteOfWideOnes)
{
    // Samples under 8 bits scale by 255 / (2^depth - 1): 2-bit 1 gives 0x55, 4-bit 1 gives 0x11
    // and 8 gives 0x88. 16-bit samples keep only the high byte, so 0x12FF gives 0x12.
    const struct {
        const char* name;
        std::vector<uint8_t> header, row;
        std::vector<TAlphaColor> pixels;
    } cases[] = {
        {"1-bit grey", Header(3, 1, 1, 0), {0, 0b10100000}, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"2-bit grey", Header(4, 1, 2, 0), {0, 0b00011011}, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        {"4-bit grey", Header(3, 1, 4, 0), {0, 0x1F, 0x80}, {0xFF111111, 0xFFFFFFFF, 0xFF888888}},
        {"16-bit RGB", Header(1, 1, 16, 2), {0, 0x12, 0xFF, 0x34, 0x00, 0x56, 0xAB}, {0xFF123456}},
        {"16-bit grey and alpha", Header(1, 1, 16, 4), {0, 0x80, 0xFF, 0x40, 0x01}, {0x40808080}},
        {"16-bit RGBA", Header(1, 1, 16, 6), {0, 1, 9, 2, 9, 3, 9, 4, 9}, {0x04010203}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(TPngBuilder().Image(c.header, c.row).Bytes()).Pixels, c.pixels);
    }
}

TEST(PngReader, TransparencyKeysAndPaletteAlpha)
{
    const auto trns16 = std::vector<uint8_t>{0x01, 0x02};
    // The key 0x0102 matches the first sample only. The second, 0x0100, shares its high byte yet
    // stays opaque, so the key is compared over all 16 bits. A keyed pixel keeps its colour bytes
    // and only loses alpha.
    const auto grey16 = TPngBuilder()
                            .Chunk("IHDR", Header(2, 1, 16, 0))
                            .Chunk("tRNS", trns16)
                            .Chunk("IDAT", Deflate({0, 0x01, 0x02, 0x01, 0x00}))
                            .Chunk("IEND", {})
                            .Bytes();
    EXPECT_EQ(Decode(grey16).Pixels, (std::vector<TAlphaColor>{0x00010101, 0xFF010101}));

    // Below 8 bits the key is compared with the unscaled sample.
    const auto grey2 = TPngBuilder()
                           .Chunk("IHDR", Header(2, 1, 2, 0))
                           .Chunk("tRNS", {0, 2})
                           .Chunk("IDAT", Deflate({0, 0b10110000}))
                           .Bytes();
    // 0b10110000 holds the samples 2 and 3. The key 2 matches the first, whose colour still scales
    // to 0xAA.
    EXPECT_EQ(Decode(grey2).Pixels, (std::vector<TAlphaColor>{0x00AAAAAA, 0xFFFFFFFF}));

    const auto rgb8 = TPngBuilder()
                          .Chunk("IHDR", Header(2, 1, 8, 2))
                          .Chunk("tRNS", {0, 10, 0, 20, 0, 30})
                          .Chunk("IDAT", Deflate({0, 10, 20, 30, 10, 20, 31}))
                          .Bytes();
    // The tRNS holds the key 10, 20, 30 as 16-bit values. The second pixel differs by blue 31 and
    // stays opaque.
    EXPECT_EQ(Decode(rgb8).Pixels, (std::vector<TAlphaColor>{0x000A141E, 0xFF0A141F}));

    const auto rgb16 = TPngBuilder()
                           .Chunk("IHDR", Header(2, 1, 16, 2))
                           .Chunk("tRNS", {1, 2, 3, 4, 5, 6})
                           .Chunk("IDAT", Deflate({0, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 7}))
                           .Bytes();
    // The second pixel differs from the key only in the low byte of blue, 0x0507, and stays
    // opaque.
    EXPECT_EQ(Decode(rgb16).Pixels, (std::vector<TAlphaColor>{0x00010305, 0xFF010305}));

    const auto indexed = [](bool ATrnsFirst) {
        TPngBuilder b;
        b.Chunk("IHDR", Header(4, 1, 8, 3));
        if (ATrnsFirst) b.Chunk("tRNS", {0, 128});
        b.Chunk("PLTE", Palette({0x112233, 0x445566, 0x778899, 0xAABBCC}));
        if (!ATrnsFirst) b.Chunk("tRNS", {0, 128});
        return b.Chunk("IDAT", Deflate({0, 0, 1, 2, 3})).Bytes();
    };
    // tRNS after PLTE gives entries 0 and 1 the alphas 0 and 128, and the others stay opaque.
    // Placed before PLTE, it has no effect on any entry.
    EXPECT_EQ(Decode(indexed(false)).Pixels,
              (std::vector<TAlphaColor>{0x00112233, 0x80445566, 0xFF778899, 0xFFAABBCC}));
    EXPECT_EQ(Decode(indexed(true)).Pixels,
              (std::vector<TAlphaColor>{0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC}));
}

TEST(PngReader, PaletteCheckSkipsRowPadding)
{
    // Width 1 at 2 bits: the last six bits of the byte are padding and may hold anything.
    const auto file = TPngBuilder()
                          .Chunk("IHDR", Header(1, 1, 2, 3))
                          .Chunk("PLTE", Palette({0x010203}))
                          .Chunk("IDAT", Deflate({0, 0b00111111}))
                          .Bytes();
    // The padding would read as index 3 against a palette of one entry, and it must not be
    // checked.
    EXPECT_EQ(Decode(file).Pixels, std::vector<TAlphaColor>{0xFF010203});
}

// Rows wider than eight pixels are checked eight indices at a time; every palette size and
// every position of the first index past the palette must still be found.
TEST(PngReader, FindsAnIndexPastThePaletteAnywhereInAWideRow)
{
    // 27 columns make three groups of eight plus a tail of three. The positions tried are the
    // first and last of each group and both ends of the tail.
    constexpr int kWidth = 27;
    for (int size : {1, 2, 100, 127, 128, 129, 200, 255}) {
        std::vector<uint8_t> palette;
        for (int i = 0; i < size; ++i)
            palette.insert(palette.end(), {uint8_t(i), 0, 0});
        const auto file = [&](std::vector<uint8_t> ARow) {
            ARow.insert(ARow.begin(), 0);
            return TPngBuilder()
                .Chunk("IHDR", Header(kWidth, 1, 8, 3))
                .Chunk("PLTE", palette)
                .Chunk("IDAT", Deflate(ARow))
                .Bytes();
        };
        SCOPED_TRACE(size);
        // A row filled with the highest valid index must decode for every palette size.
        std::vector<uint8_t> highest(kWidth, uint8_t(size - 1));
        EXPECT_EQ(ErrorOf(file(highest)), "decoded");
        for (int at : {0, 7, 8, 15, 23, 24, 26}) {
            SCOPED_TRACE(at);
            // size is the first index past the palette, and 255 is the largest a byte can hold.
            for (int value : {size, 255}) {
                auto row = highest;
                row[at] = uint8_t(value);
                EXPECT_EQ(ErrorOf(file(row)), "Indice fuori dalla palette del PNG");
            }
        }
    }
}

TEST(PngReader, Adam7PassesLandOnTheirPixels)
{
    // 1 x 1 uses pass 0 only: one filter byte and one sample.
    EXPECT_EQ(Decode(TPngBuilder().Image(Header(1, 1, 8, 0, 1), {0, 9}).Bytes()).Pixels,
              std::vector<TAlphaColor>{0xFF090909});

    // 3 x 3 uses passes 0, 3, 4, 5 and 6; samples 1..9 in pass order.
    const std::vector<uint8_t> passes = {0, 1,         // pass 0: (0, 0)
                                         0, 2,         // pass 3: (2, 0)
                                         0, 3, 4,      // pass 4: (0, 2), (2, 2)
                                         0, 5, 0, 6,   // pass 5: (1, 0), then (1, 2)
                                         0, 7, 8, 9};  // pass 6: row 1
    // Passes 1 and 2 start at column 4 and row 4, outside a 3 × 3 image, so they are absent. Each
    // row of a pass has its own filter byte: pass 5 covers columns 1 and rows 0 and 2, as two rows
    // of one pixel each.
    const TRgbaImage image = Decode(TPngBuilder().Image(Header(3, 3, 8, 0, 1), passes).Bytes());
    const uint8_t expected[3][3] = {{1, 5, 2}, {7, 8, 9}, {3, 6, 4}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.GetPixel(x, y), 0xFF000000u | expected[y][x] * 0x010101u) << x << "," << y;

    // Dropping the last sample of pass 6 leaves the image one byte short.
    std::vector<uint8_t> shortData(passes.begin(), passes.end() - 1);
    EXPECT_EQ(ErrorOf(TPngBuilder().Image(Header(3, 3, 8, 0, 1), shortData).Bytes()),
              "Dati dell'immagine PNG incompleti");
}

TEST(PngReader, WalksPastWhatItDoesNotNeed)
{
    // A 1 × 1 RGBA row deflated and split after 3 bytes. An empty IDAT and an unknown chunk lie
    // between the halves, so the data of all IDAT chunks is joined whatever comes between them.
    const auto idat = Deflate({0, 1, 2, 3, 4});
    const std::vector<uint8_t> first(idat.begin(), idat.begin() + 3), rest(idat.begin() + 3, idat.end());
    auto file = TPngBuilder()
                    .Chunk("IHDR", Header(1, 1, 8, 6))
                    .Chunk("teXt", ToBytes("Comment\0x"))
                    .Chunk("IDAT", first)
                    .Chunk("IDAT", {})
                    .Chunk("zzZz", std::vector<uint8_t>(100, 7))
                    .Chunk("IDAT", rest)
                    .Chunk("IEND", {})
                    .Raw(ToBytes("bytes after the end"))
                    .Bytes();
    // Corrupt the CRC of IHDR: checksums of chunks are not looked at.
    file[8 + 8 + 13] ^= 0xFF;
    EXPECT_EQ(Decode(file).Pixels, std::vector<TAlphaColor>{0x04010203});

    // More image data than the header needs (here about 10 MB) is left alone.
    std::vector<uint8_t> plenty(10'000'000, 0);
    // plenty[1] is the first sample, right after row 0's filter byte 0.
    plenty[1] = 0x20;
    const TRgbaImage image = Decode(TPngBuilder().Image(Header(2, 2, 8, 0), plenty).Bytes());
    // Only the 2 × 2 pixels are decoded, and the rest of the data is not read as rows.
    EXPECT_EQ(image.Pixels, (std::vector<TAlphaColor>{0xFF202020, 0xFF000000, 0xFF000000, 0xFF000000}));
}

TEST(PngReader, ReadsFromTheStreamPositionToItsEnd)
{
    // Text gives the file as a string. The "head" in front is skipped by seekg(4), and reading
    // must start from there.
    const auto png = TPngBuilder().Image(Header(1, 1, 8, 0), {0, 200}).Text();
    std::istringstream in("head" + png);
    in.seekg(4);
    EXPECT_EQ(ReadPng(in).Pixels, std::vector<TAlphaColor>{0xFFC8C8C8});
    // The reader reads on to the end of the stream.
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.bad());
}

TEST(PngReader, ReadsAStreamWithExceptionsEnabled)
{
    const auto png = TPngBuilder().Image(Header(1, 1, 8, 0), {0, 200}).Text();
    // Reading to the end sets eofbit, and a mask holding eofbit makes a stream throw on it.
    // Decoding must still succeed and leave the mask as it was set.
    for (const auto mask : {std::ios::failbit | std::ios::badbit | std::ios::eofbit, std::ios::failbit | std::ios::badbit,
                            std::ios::eofbit}) {
        SCOPED_TRACE(mask);
        std::istringstream in("head" + png);
        in.seekg(4);
        in.exceptions(mask);
        EXPECT_EQ(ReadPng(in).Pixels, std::vector<TAlphaColor>{0xFFC8C8C8});
        EXPECT_EQ(in.exceptions(), mask);
        EXPECT_TRUE(in.eof());
        EXPECT_FALSE(in.bad());
    }
}

TEST(PngReader, ZlibStreamWithoutItsEndIsRefused)
{
    // Every row is there; only the stream's end (and its Adler-32) is missing or cut.
    const std::vector<uint8_t> rows = {0, 1, 2, 3, 0, 4, 5, 6};
    const auto whole = Deflate(rows);
    for (const size_t cut : {1, 2, 4}) {
        SCOPED_TRACE(cut);
        // Cutting 1, 2 or 4 bytes from the end leaves every row intact but the stream unfinished.
        std::vector<uint8_t> stream(whole.begin(), whole.end() - static_cast<ptrdiff_t>(cut));
        EXPECT_EQ(ErrorOf(TPngBuilder().Chunk("IHDR", Header(3, 2, 8, 0)).Chunk("IDAT", stream).Chunk("IEND", {}).Bytes()),
                  "Dati PNG non leggibili: unexpected end of stream");
    }
    // Split over chunks, the end in the last one of them, the stream reads.
    const std::vector<uint8_t> head(whole.begin(), whole.end() - 3), tail(whole.end() - 3, whole.end());
    EXPECT_EQ(ErrorOf(TPngBuilder().Chunk("IHDR", Header(3, 2, 8, 0)).Chunk("IDAT", head).Chunk("IDAT", tail)
                          .Chunk("IEND", {}).Bytes()),
              "decoded");
    // Rows beyond the picture are ignored, but the stream that holds them must still end.
    const std::vector<uint8_t> extra = {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9};
    // Three rows of data for a header of two.
    EXPECT_EQ(ErrorOf(TPngBuilder().Image(Header(3, 2, 8, 0), extra).Bytes()), "decoded");
    std::vector<uint8_t> extraCut = Deflate(extra);
    // Cutting 4 bytes takes the Adler-32 of the longer stream.
    extraCut.resize(extraCut.size() - 4);
    EXPECT_EQ(ErrorOf(TPngBuilder().Chunk("IHDR", Header(3, 2, 8, 0)).Chunk("IDAT", extraCut).Chunk("IEND", {}).Bytes()),
              "Dati PNG non leggibili: unexpected end of stream");
}

TEST(PngReader, FileErrorsAreNotPngErrors)
{
    TTempDir dir;
    const auto ok = dir / "ok.png";
    WriteBytes(ok, TPngBuilder().Image(Header(1, 1, 8, 0), {0, 5}).Bytes());
    EXPECT_EQ(LoadPngFile(ok.string()).Pixels, std::vector<TAlphaColor>{0xFF050505});

    // A missing file and a path that names the directory. Each must raise std::system_error with
    // the path in its message.
    for (const std::string& path : {(dir / "missing.png").string(), (dir / "").string()}) {
        SCOPED_TRACE(path);
        try {
            LoadPngFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const EPngFormat&) {
            ADD_FAILURE() << "reported as malformed PNG";
        } catch (const std::system_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
    }
}

// Each filter on a row with a row above, and on the first row (nothing above); distance 1.
// Row above: 100 100 200 100 77. The Paeth case picks above, left, above-left, above (tie
// with above-left) and left (tie with above) in turn.
TEST(PngUnfilter, UndoesEveryFilter)
{
    // Paeth on the first byte, with left 0, above 100 and above-left 0: the estimate is 100,
    // nearest to above, so 189 + 100 = 289, which is 33 modulo 256.
    const std::vector<uint8_t> above = {100, 100, 200, 100, 77};
    const std::vector<uint8_t> filtered = {189, 233, 150, 233, 184};
    // Sub: 233 + 189 = 422, which is 166 modulo 256. Average: 233 + floor((239 + 100) / 2) = 402,
    // which is 146.
    const struct {
        uint8_t type;
        std::vector<uint8_t> withAbove, firstRow;
    } cases[] = {
        {0, {189, 233, 150, 233, 184}, {189, 233, 150, 233, 184}},
        {1, {189, 166, 60, 37, 221}, {189, 166, 60, 37, 221}},
        {2, {33, 77, 94, 77, 5}, {189, 233, 150, 233, 184}},
        {3, {239, 146, 67, 60, 252}, {189, 71, 185, 69, 218}},
        {4, {33, 10, 250, 77, 5}, {189, 166, 60, 37, 221}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        // The data holds filter byte 0 and the row above, then the case's filter byte and the
        // filtered row.
        std::vector<uint8_t> data = {0};
        data.insert(data.end(), above.begin(), above.end());
        data.push_back(c.type);
        data.insert(data.end(), filtered.begin(), filtered.end());
        size_t position = 0;
        std::vector<uint8_t> expected = above;
        expected.insert(expected.end(), c.withAbove.begin(), c.withAbove.end());
        // The arguments are the data, a read position, width in pixels, row count and bits per
        // pixel. The output holds both unfiltered rows, and the position ends past them.
        EXPECT_EQ(UnfilterPngRows(data, position, 5, 2, 8), expected);
        EXPECT_EQ(position, data.size());

        // Position 6 is the case's filter byte. Read from there, the row has nothing above it: Up
        // changes nothing, Average halves only the left byte, and Paeth acts as Sub.
        position = 6;
        EXPECT_EQ(UnfilterPngRows(data, position, 5, 1, 8), c.firstRow);
    }
}

TEST(PngUnfilter, StepsByWholePixelsAndAdvancesThePosition)
{
    // 24 bits per pixel: Sub adds the byte 3 to the left; 2 bits per pixel: row bytes round up.
    const std::vector<uint8_t> data = {9, 9, 1, 1, 2, 3, 10, 20, 30, 0, 0xAB};
    size_t position = 2;
    // At 24 bits per pixel, Sub adds the byte three places back: 10 + 1 = 11, 20 + 2 = 22.
    EXPECT_EQ(UnfilterPngRows(data, position, 2, 1, 24), (std::vector<uint8_t>{1, 2, 3, 11, 22, 33}));
    EXPECT_EQ(position, 9u);
    // 3 pixels × 2 bits is 6 bits, which rounds up to one byte.
    EXPECT_EQ(UnfilterPngRows(data, position, 3, 1, 2), std::vector<uint8_t>{0xAB});
    EXPECT_EQ(position, 11u);

    // Width 0 consumes nothing, not even filter bytes, for any row count.
    EXPECT_TRUE(UnfilterPngRows(data, position, 0, 4, 8).empty());
    EXPECT_EQ(position, 11u);

    position = 9;
    try {
        UnfilterPngRows(data, position, 2, 1, 8);
        ADD_FAILURE() << "short data accepted";
    } catch (const EPngFormat& e) {
        EXPECT_STREQ(e.what(), "Dati dell'immagine PNG incompleti");
    }
    // A failed call leaves the position where it was.
    EXPECT_EQ(position, 9u);

    const std::vector<uint8_t> badFilter = {7, 0};
    position = 0;
    try {
        UnfilterPngRows(badFilter, position, 1, 1, 8);
        ADD_FAILURE() << "filter 7 accepted";
    } catch (const EPngFormat& e) {
        EXPECT_STREQ(e.what(), "Filtro PNG non valido: 7");
    }
}

// Crafted input: random headers with random filtered data of every layout, and valid files
// with bytes flipped or cut off. Each decodes or raises EPngFormat; nothing else may happen
// (the sanitizer build turns any stray access into a failure).
TEST(PngReader, SurvivesCraftedFiles)
{
    TLcg random{99};
    // Each colour type is paired with the depths PNG allows for it.
    const std::pair<uint8_t, std::vector<uint8_t>> layouts[] = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    std::vector<std::vector<uint8_t>> valid;
    int decoded = 0;
    for (int round = 0; round < 400; ++round) {
        const auto& [colorType, depths] = layouts[random.Next() % 5];
        const uint8_t depth = depths[random.Next() % depths.size()];
        const uint32_t width = 1 + random.Next() % 19, height = 1 + random.Next() % 13;
        const bool interlaced = random.Next() % 2;
        // Mostly enough data with mostly valid filter bytes: interlaced files get small bytes
        // throughout, plain ones a filter byte 0..4 (now and then 5) at every row start.
        const uint32_t channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
        // Bytes per row of the plain layout, plus the filter byte.
        const size_t stride = (width * depth * channels + 7) / 8 + 1;
        // Usually three times the plain size, since interlaced passes add filter bytes of their
        // own. One time in eight the length is a random value up to 255, often too short.
        std::vector<uint8_t> data(random.Next() % 8 == 0 ? random.Next() : 3 * stride * height);
        for (size_t i = 0; i < data.size(); ++i) {
            const bool rowStart = !interlaced && i % stride == 0;
            // Filter bytes take 0..4, and one time in sixteen 0..5, so the invalid filter 5 shows
            // up.
            data[i] = interlaced || rowStart ? random.Next() % (random.Next() % 16 == 0 ? 6 : 5) : random.Next();
        }
        TPngBuilder builder;
        builder.Chunk("IHDR", Header(width, height, depth, colorType, interlaced));
        // Indexed files always get a PLTE, and other types get one now and then. It holds 256
        // entries or 0..39, so empty and too-small palettes appear.
        if (colorType == 3 || random.Next() % 4 == 0)
            builder.Chunk("PLTE", std::vector<uint8_t>(3 * (random.Next() % 2 ? 256 : random.Next() % 40), 7));
        // A tRNS of 0 to 8 bytes, all holding one value.
        if (random.Next() % 3 == 0) builder.Chunk("tRNS", std::vector<uint8_t>(random.Next() % 9, random.Next()));
        const auto file = builder.Chunk("IDAT", Deflate(data)).Chunk("IEND", {}).Bytes();
        const std::string error = ErrorOf(file);
        if (error == "decoded") {
            ++decoded;
            valid.push_back(file);
        }
    }
    EXPECT_GT(decoded, 100);  // the random data must also reach the converters

    for (const auto& file : valid) {
        for (int round = 0; round < 10; ++round) {
            auto bad = file;
            if (round % 3 == 0) {
                // Every third round cuts the file to a random shorter length. The other rounds
                // flip 1 to 4 bytes after the signature.
                bad.resize(random.Next() % bad.size());
            } else {
                for (int k = 0; k < 1 + round % 4; ++k)
                    bad[8 + (random.Next() * 256 + random.Next()) % (bad.size() - 8)] ^= uint8_t(1 + random.Next() % 255);
            }
            // The result is ignored, so only an exception other than EPngFormat, or a crash, fails
            // the test.
            ErrorOf(bad);
        }
    }
}
