/*
 * Tests of WritePngRgba and WritePngIndexed. A fixed set of small pictures is checked with
 * pngcheck, ImageMagick and the project's own reader, then for its chunk list, unfiltered rows and
 * the level-9 zlib header. Further cases cover trimming of the transparency chunk, arguments
 * refused before any byte is written, output streams that fail, and chunk CRCs. The last tests
 * compare every byte with a reference writer kept in this file, check that progress reports change
 * nothing and can stop the writing, and look inside large files for the full-flush points where
 * segments compressed in parallel are joined.
 */
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <streambuf>
#include <utility>
#include <stdexcept>

#include "algorithms/UPngReader.h"
#include "algorithms/UPngTestSupport.h"
#include "algorithms/UPngWriter.h"

using namespace qm;
using namespace qm::test;

namespace {

struct TPicture {
    const char* Name;
    int32_t Width, Height;
    std::vector<TAlphaColor> Pixels;     // RGBA pictures; empty for indexed ones
    std::vector<uint8_t> Indices;        // indexed pictures
    std::vector<TAlphaColor> Palette;
    std::vector<TAlphaColor> Expected;   // what every reader must see

    // A picture counts as indexed when it has a palette, and Write picks the writer from this
    // alone.
    bool Indexed() const { return !Palette.empty(); }
    std::string Write() const
    {
        std::ostringstream out;
        if (Indexed())
            WritePngIndexed(out, Width, Height, Indices, Palette);
        else
            WritePngRgba(out, Width, Height, Pixels);
        return out.str();
    }
};

TPicture RgbaPicture(const char* AName, int32_t AWidth, int32_t AHeight, std::vector<TAlphaColor> APixels)
{
    // An RGBA picture must read back exactly as given, so its pixels are also its expected result.
    return {AName, AWidth, AHeight, APixels, {}, {}, APixels};
}

TPicture IndexedPicture(const char* AName, int32_t AWidth, int32_t AHeight, std::vector<uint8_t> AIndices,
                        std::vector<TAlphaColor> APalette)
{
    std::vector<TAlphaColor> expected;
    // An index past the palette is expected to read as 0, transparent black: index 7 with a
    // two-entry palette gives 0.
    for (uint8_t i : AIndices)
        expected.push_back(i < APalette.size() ? APalette[i] : 0);
    return {AName, AWidth, AHeight, {}, AIndices, APalette, expected};
}

std::vector<TPicture> Pictures()
{
    std::vector<TAlphaColor> noise;
    // A linear congruential generator with a fixed seed, so the 17 x 9 = 153 noise words are the
    // same on every run.
    uint32_t state = 7;
    for (int i = 0; i < 17 * 9; ++i) {
        state = state * 1664525u + 1013904223u;
        noise.push_back(state);
    }
    std::vector<TAlphaColor> ramp;
    std::vector<uint8_t> all;
    for (int i = 0; i < 256; ++i) {
        // Entry i has alpha i, red 255 - i, green i and blue 0x40, so all 256 entries differ and
        // only the last is opaque.
        ramp.push_back(TAlphaColor(i) << 24 | TAlphaColor(255 - i) << 16 | TAlphaColor(i) << 8 | 0x40);
        all.push_back(uint8_t(i));
    }
    return {
        RgbaPicture("1x1 transparent", 1, 1, {0}),
        RgbaPicture("transparent pixels keep their colour", 3, 2,
                    {0x000A141E, 0xFF000000, 0x80FFFFFF, 0x01020304, 0xFFFFFFFF, 0x7F808182}),
        RgbaPicture("17x9 noise", 17, 9, noise),
        IndexedPicture("translucent first entry", 5, 3, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2},
                       {0x00000000, 0xFF102030, 0xFF405060, 0xFF708090}),
        IndexedPicture("256 entries", 16, 16, all, ramp),
        IndexedPicture("opaque palette", 2, 2, {1, 0, 0, 1}, {0xFFFF0000, 0xFF00FF00}),
        IndexedPicture("indices past the palette", 4, 2, {0, 1, 2, 7, 7, 6, 1, 0}, {0xFF112233, 0x80445566}),
        IndexedPicture("index 255 with one entry", 2, 1, {0, 255}, {0xFFABCDEF}),
    };
}

} // namespace

// Every file the writers produce passes pngcheck and reads back to the same pixels through
// ImageMagick and through our reader.
TEST(PngWriter, FilesPassIndependentReaders)
{
    QM_REQUIRE_TOOL("pngcheck");
    QM_REQUIRE_TOOL("convert");
    TTempDir dir;
    // Each picture overwrites the same file.
    for (const TPicture& p : Pictures()) {
        SCOPED_TRACE(p.Name);
        const auto file = dir / "picture.png";
        const std::string bytes = p.Write();
        WriteBytes(file, ToBytes(bytes));
        // pngcheck judges the structure, ImageMagick the decoded pixels; the project's reader then
        // decodes the same bytes from memory.
        EXPECT_TRUE(PngcheckAccepts(file));
        EXPECT_EQ(MagickPixels(file), p.Expected);
        std::istringstream in(bytes);
        const TRgbaImage image = ReadPng(in);
        EXPECT_EQ(image.Width, p.Width);
        EXPECT_EQ(image.Height, p.Height);
        EXPECT_EQ(image.Pixels, p.Expected);
    }
}

// Only the chunks the format needs, 8-bit samples, zlib at its highest level, filter 0 rows.
TEST(PngWriter, WritesMinimalFilesWithUnfilteredRows)
{
    for (const TPicture& p : Pictures()) {
        SCOPED_TRACE(p.Name);
        const auto chunks = ChunksOf(ToBytes(p.Write()));
        std::vector<std::string> types;
        for (const auto& c : chunks)
            types.push_back(c.Type);
        // Translucency is judged from the expected pixels rather than the palette, so padding
        // counts: in index 255 with one entry the only entry is opaque, yet index 255 reads as 0
        // and a tRNS chunk is expected.
        const bool translucent = p.Indexed() && std::any_of(p.Expected.begin(), p.Expected.end(),
                                                            [](TAlphaColor c) { return c >> 24 != 255; });
        std::vector<std::string> expected = {"IHDR"};
        if (p.Indexed()) expected.push_back("PLTE");
        if (translucent) expected.push_back("tRNS");
        expected.insert(expected.end(), {"IDAT", "IEND"});
        ASSERT_EQ(types, expected);

        // Bit depth 8 with colour type 3 (palette) or 6 (RGBA).
        EXPECT_EQ(chunks[0].Data, Header(p.Width, p.Height, 8, p.Indexed() ? 3 : 6));
        // IEND is the last chunk, so the image data is the one before it.
        const auto& idat = chunks[chunks.size() - 2].Data;
        ASSERT_GE(idat.size(), 2u);
        EXPECT_EQ(idat[0], 0x78);
        EXPECT_EQ(idat[1], 0xDA);  // the header of zlib's maximum compression
        // One filter-type byte per row plus 1 or 4 bytes per pixel: the 17 x 9 noise picture gives
        // 1 + 68 = 69 bytes a row, 621 in all.
        const size_t stride = 1 + size_t(p.Width) * (p.Indexed() ? 1 : 4);
        const auto raw = Inflate(idat, stride * p.Height);
        ASSERT_EQ(raw.size(), stride * p.Height);
        // The first byte of each row is its filter type and must be 0.
        for (int y = 0; y < p.Height; ++y)
            EXPECT_EQ(raw[y * stride], 0) << "row " << y;
    }
}

TEST(PngWriter, TransparencyChunkEndsAtTheLastTranslucentEntry)
{
    const struct {
        const char* name;
        std::vector<uint8_t> indices;
        std::vector<TAlphaColor> palette;
        // Expected number of PLTE entries: the palette padded up to the highest index used plus
        // one.
        size_t plte;
        std::vector<uint8_t> trns;  // empty: no tRNS chunk
    } cases[] = {
        {"first entry clear", {0}, {0x00000000, 0xFF000001, 0xFF000002, 0xFF000003}, 4, {0}},
        {"all opaque", {0}, {0xFF000000, 0xFF000001, 0xFF000002, 0xFF000003}, 4, {}},
        {"last translucent", {0}, {0xFF000000, 0xFF000001, 0xFF000002, 0x40000003}, 4, {255, 255, 255, 0x40}},
        {"padded to index 4", {0, 4}, {0xFF000000, 0xFF000001}, 5, {255, 255, 0, 0, 0}},
    };
    // In padded to index 4 the two-entry palette grows to five and the three added entries have
    // alpha 0, giving tRNS 255, 255, 0, 0, 0; in last translucent the opaque entries before it
    // still appear as 255, since tRNS is only cut after the last translucent entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        WritePngIndexed(out, int32_t(c.indices.size()), 1, c.indices, c.palette);
        const auto chunks = ChunksOf(ToBytes(out.str()));
        ASSERT_EQ(chunks[1].Type, "PLTE");
        // PLTE holds three bytes (R, G, B) per entry; alpha goes to tRNS.
        EXPECT_EQ(chunks[1].Data.size(), 3 * c.plte);
        if (c.trns.empty()) {
            // Without tRNS the data chunk follows PLTE directly.
            EXPECT_EQ(chunks[2].Type, "IDAT");
        } else {
            EXPECT_EQ(chunks[2].Type, "tRNS");
            EXPECT_EQ(chunks[2].Data, c.trns);
        }
    }
}

TEST(PngWriter, RefusesBadArgumentsBeforeWriting)
{
    const std::vector<TAlphaColor> palette256(256, 0xFF000000);
    const std::vector<TAlphaColor> palette257(257, 0xFF000000);
    const std::vector<uint8_t> indices(4, 0);
    const std::vector<TAlphaColor> pixels(4, 0);
    // RGBA count gives 4 pixels for 3 x 1 and indexed count 4 indices for 2 x 3 = 6; 256 entries
    // is the largest palette accepted and 257 the smallest refused.
    const struct {
        const char* name;
        std::function<void(std::ostream&)> write;
        std::string error;  // empty: accepted
    } cases[] = {
        {"RGBA count", [&](std::ostream& s) { WritePngRgba(s, 3, 1, pixels); },
         "Numero di pixel diverso da larghezza x altezza"},
        {"indexed count", [&](std::ostream& s) { WritePngIndexed(s, 2, 3, indices, palette256); },
         "Numero di pixel diverso da larghezza x altezza"},
        {"no palette", [&](std::ostream& s) { WritePngIndexed(s, 2, 2, indices, {}); },
         "La palette di un PNG indicizzato ha da 1 a 256 colori"},
        {"257 entries", [&](std::ostream& s) { WritePngIndexed(s, 2, 2, indices, palette257); },
         "La palette di un PNG indicizzato ha da 1 a 256 colori"},
        {"256 entries", [&](std::ostream& s) { WritePngIndexed(s, 2, 2, indices, palette256); }, ""},
        {"0 x 0 RGBA", [&](std::ostream& s) { WritePngRgba(s, 0, 0, {}); }, "Dimensioni del PNG non valide"},
        {"0 x 0 indexed", [&](std::ostream& s) { WritePngIndexed(s, 0, 0, {}, palette256); },
         "Dimensioni del PNG non valide"},
        {"-2 x -2", [&](std::ostream& s) { WritePngRgba(s, -2, -2, pixels); }, "Dimensioni del PNG non valide"},
    };
    // A refused case must throw std::invalid_argument with exactly the given message and leave the
    // stream empty, showing that the checks run before the signature is written; any other
    // exception type escapes and fails the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        if (c.error.empty()) {
            c.write(out);
            // An accepted call must have written something.
            EXPECT_FALSE(out.str().empty());
            continue;
        }
        try {
            c.write(out);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        EXPECT_TRUE(out.str().empty());
    }
}

namespace {

// Takes at most ALimit bytes, then refuses; with AFailSync the bytes go into a buffer and
// only sending them on at the flush fails.
class TFailingBuffer final : public std::streambuf {
public:
    // No put area is ever set, so every character the stream writes reaches overflow one at a
    // time.
    TFailingBuffer(size_t ALimit, bool AFailSync) : FLimit(ALimit), FFailSync(AFailSync) {}

protected:
    int_type overflow(int_type ACharacter) override
    {
        // An eof argument is a flush request rather than a character, and is answered with
        // success.
        if (traits_type::eq_int_type(ACharacter, traits_type::eof())) return traits_type::not_eof(ACharacter);
        // The first FLimit characters are counted and discarded; after that eof is returned, which
        // makes the ostream set badbit.
        if (FTaken >= FLimit) return traits_type::eof();
        ++FTaken;
        return ACharacter;
    }
    // A failing sync makes the ostream's flush set badbit even though every byte was taken.
    int sync() override { return FFailSync ? -1 : 0; }

private:
    size_t FLimit;
    bool FFailSync;
    // Characters accepted so far, compared with FLimit.
    size_t FTaken = 0;
};

} // namespace

TEST(PngWriter, FailedWritesRaise)
{
    const std::vector<TAlphaColor> pixels(16, 0xFF102030);
    const std::vector<uint8_t> indices(16, 1);
    // Entry 0 is fully transparent, so the indexed file also carries a tRNS chunk.
    const std::vector<TAlphaColor> palette = {0, 0xFF00FF00};
    const std::function<void(std::ostream&)> writers[] = {
        [&](std::ostream& s) { WritePngRgba(s, 4, 4, pixels); },
        [&](std::ostream& s) { WritePngIndexed(s, 4, 4, indices, palette); }};
    // Limit 0 fails on the signature, 10 inside the 25-byte IHDR chunk that ends at byte 33, 40
    // and 60 in later chunks, while 1 << 20 takes the whole file so only the flush fails; each
    // must end in std::ios_base::failure carrying the writer's message.
    for (const auto& write : writers)
        for (const auto& [limit, failSync] : {std::pair<size_t, bool>{0, false}, {10, false}, {40, false}, {60, false},
                                              {1 << 20, true}}) {
            SCOPED_TRACE(testing::Message() << limit << " " << failSync);
            TFailingBuffer buffer(limit, failSync);
            std::ostream out(&buffer);
            try {
                write(out);
                ADD_FAILURE() << "the failed write passed for a success";
            } catch (const std::ios_base::failure& e) {
                EXPECT_NE(std::string(e.what()).find("Scrittura del PNG non riuscita"), std::string::npos) << e.what();
            }
        }
    // With the stream's own exceptions enabled, the stream's exception reaches the caller.
    TFailingBuffer buffer(10, false);
    std::ostream out(&buffer);
    // Once failbit or badbit is set the stream throws by itself; only the exception type is
    // checked.
    out.exceptions(std::ios::badbit | std::ios::failbit);
    EXPECT_THROW(WritePngRgba(out, 4, 4, pixels), std::ios_base::failure);
}

TEST(PngWriter, ChunksCarryTheStandardCrc)
{
    std::ostringstream out;
    WritePngChunk(out, "IEND", {});
    // An empty chunk is four zero length bytes, the type and the CRC of the type alone.
    EXPECT_EQ(ToBytes(out.str()), (std::vector<uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
    std::ostringstream text;
    WritePngChunk(text, "tEXt", ToBytes("123456789"));
    // CRC-32 of "tEXt123456789" as zlib computes it.
    const auto bytes = ToBytes(text.str());
    // The CRC covers the type and the data but not the length field.
    const uLong expected = crc32(0, reinterpret_cast<const Bytef*>("tEXt123456789"), 13);
    // Length, type and 9 data bytes take 4 + 4 + 9 = 17 bytes, so the big-endian CRC sits at
    // indices 17 to 20.
    EXPECT_EQ((uint32_t(bytes[17]) << 24 | uint32_t(bytes[18]) << 16 | uint32_t(bytes[19]) << 8 | bytes[20]),
              uint32_t(expected));
}

// ---- The streaming writer against the whole-picture writer it replaced ----

namespace {

// The former writer, kept here as the reference: every filtered row in one buffer, one
// compress2 call at level 9, a bytewise CRC and one IDAT chunk.
uint32_t ReferenceCrc(uint32_t AState, const uint8_t* ABytes, size_t ACount)
{
    // Bitwise reflected CRC-32 with polynomial 0xEDB88320; the caller seeds 0xFFFFFFFF and inverts
    // the result, matching zlib's crc32.
    for (size_t i = 0; i < ACount; ++i) {
        AState ^= ABytes[i];
        for (int k = 0; k < 8; ++k) AState = (AState & 1) ? 0xEDB88320u ^ (AState >> 1) : AState >> 1;
    }
    return AState;
}

void ReferenceChunk(std::string& AOut, const char* AType, const std::vector<uint8_t>& AData)
{
    uint8_t head[8] = {uint8_t(AData.size() >> 24), uint8_t(AData.size() >> 16), uint8_t(AData.size() >> 8),
                       uint8_t(AData.size()), uint8_t(AType[0]), uint8_t(AType[1]), uint8_t(AType[2]), uint8_t(AType[3])};
    // The CRC starts at head + 4, the type, leaving the length bytes out.
    const uint32_t crc = ReferenceCrc(ReferenceCrc(0xFFFFFFFFu, head + 4, 4), AData.data(), AData.size()) ^ 0xFFFFFFFFu;
    AOut.append(reinterpret_cast<const char*>(head), 8);
    AOut.append(AData.begin(), AData.end());
    // The CRC is stored big-endian.
    for (int shift = 24; shift >= 0; shift -= 8) AOut.push_back(char(crc >> shift));
}

std::string ReferencePng(int32_t AWidth, int32_t AHeight, const std::vector<TAlphaColor>* ARgba,
                         const std::vector<uint8_t>* AIndices, std::vector<TAlphaColor> APalette)
{
    std::string out("\x89PNG\r\n\x1a\n", 8);
    // Depth 8, with colour type 6 when RGBA pixels are given and 3 otherwise.
    const std::vector<uint8_t> header = {uint8_t(AWidth >> 24), uint8_t(AWidth >> 16), uint8_t(AWidth >> 8), uint8_t(AWidth),
                                         uint8_t(AHeight >> 24), uint8_t(AHeight >> 16), uint8_t(AHeight >> 8), uint8_t(AHeight),
                                         8, uint8_t(ARgba ? 6 : 3), 0, 0, 0};
    ReferenceChunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    if (ARgba) {
        for (int32_t y = 0; y < AHeight; ++y) {
            raw.push_back(0);
            for (int32_t x = 0; x < AWidth; ++x) {
                const TAlphaColor c = (*ARgba)[size_t(y) * size_t(AWidth) + size_t(x)];
                // An ARGB word is stored as R, G, B, A bytes: 0x80FFFFFF becomes FF FF FF 80.
                raw.insert(raw.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
            }
        }
    } else {
        // Needs at least one index; every picture passed here has positive width and height.
        const uint8_t highest = *std::max_element(AIndices->begin(), AIndices->end());
        // The palette is padded with 0, transparent black, up to the highest index used.
        if (highest >= APalette.size()) APalette.resize(size_t(highest) + 1, 0);
        std::vector<uint8_t> entries, alphas;
        for (TAlphaColor c : APalette) entries.insert(entries.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        ReferenceChunk(out, "PLTE", entries);
        // last steps back over opaque entries at the end, so tRNS stops at the last translucent
        // entry; with every entry opaque last reaches 0 and no tRNS is written. For {0xFF000000,
        // 0x40000003} last is 2 and tRNS is FF 40.
        size_t last = APalette.size();
        while (last > 0 && (APalette[last - 1] >> 24) == 255) --last;
        for (size_t i = 0; i < last; ++i) alphas.push_back(uint8_t(APalette[i] >> 24));
        if (last > 0) ReferenceChunk(out, "tRNS", alphas);
        for (int32_t y = 0; y < AHeight; ++y) {
            raw.push_back(0);
            // Each row is a 0 filter byte followed by its AWidth indices.
            raw.insert(raw.end(), AIndices->begin() + ptrdiff_t(y) * AWidth, AIndices->begin() + ptrdiff_t(y + 1) * AWidth);
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    // All filtered rows are compressed in one call at level 9 and stored in a single IDAT.
    EXPECT_EQ(compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
    packed.resize(size);
    ReferenceChunk(out, "IDAT", packed);
    ReferenceChunk(out, "IEND", {});
    return out;
}

} // namespace

// Sizes that fit one band, span several and end mid-band; content from flat runs (long
// matches across bands) to noise (stored blocks longer than one output block).
TEST(PngWriterStream, BytesAreThoseOfTheWholePictureWriter)
{
    const struct {
        int32_t Width, Height;
        bool Noise;
    } cases[] = {{1, 1, false}, {7, 3, true}, {300, 257, false}, {1000, 130, true}, {64, 1500, false}, {517, 611, true}};
    // One generator state runs through every case, so each case's data depends on those before it,
    // yet every run is the same.
    uint32_t state = 5;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (const auto& c : cases) {
        const size_t count = size_t(c.Width) * size_t(c.Height);
        std::vector<TAlphaColor> rgba(count), palette;
        std::vector<uint8_t> indices(count);
        // Every ninth entry keeps the generator's top byte as alpha while the others are forced
        // opaque, so the palette has translucent entries and the file a tRNS chunk.
        for (int i = 0; i < 40; ++i) palette.push_back(next() | (i % 9 == 0 ? 0x00000000u : 0xFF000000u));
        for (size_t i = 0; i < count; ++i) {
            const uint32_t r = next();
            // Noise indices are a random byte, mostly past the 40 entries, which exercises palette
            // padding; otherwise the index changes every 37 pixels with a jitter of 0 to 3 from
            // the top two random bits, giving long runs.
            indices[i] = c.Noise ? uint8_t(r >> 24) : uint8_t((i / 37 + (r >> 30)) % 40);
            // RGBA noise mixes the random word with itself shifted; flat RGBA pictures take their
            // colours from the palette.
            rgba[i] = c.Noise ? r ^ (r << 9) : palette[indices[i]];
        }
        std::ostringstream rgbaOut, indexedOut;
        WritePngRgba(rgbaOut, c.Width, c.Height, rgba);
        WritePngIndexed(indexedOut, c.Width, c.Height, indices, palette);
        // The writer must match the reference byte for byte, signature to IEND.
        EXPECT_TRUE(rgbaOut.str() == ReferencePng(c.Width, c.Height, &rgba, nullptr, {})) << c.Width << " x " << c.Height;
        EXPECT_TRUE(indexedOut.str() == ReferencePng(c.Width, c.Height, nullptr, &indices, palette))
            << c.Width << " x " << c.Height;
    }
}

namespace {

// Where the zlib stream of the image data meets a full-flush point: an empty stored block,
// answered as the count of filtered bytes before it.
std::vector<size_t> FlushPointsOf(const std::vector<uint8_t>& AStream, size_t ARawSize)
{
    std::vector<size_t> points;
    // Room for the whole filtered image plus one byte.
    std::vector<uint8_t> out(ARawSize + 1);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return points;
    stream.next_in = const_cast<Bytef*>(AStream.data());
    stream.avail_in = uInt(AStream.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    for (;;) {
        // Z_BLOCK makes inflate return at each deflate block boundary, so every block end can be
        // examined.
        const int status = inflate(&stream, Z_BLOCK);
        // The loop ends at the end of the stream or at an error.
        if (status != Z_OK) break;
        const size_t in = stream.total_in;
        // Bit 128 of data_type marks a block boundary; the last four bytes read being 00 00 FF FF,
        // the length and its complement of an empty stored block, mark a flush point. A point at
        // the same output count as the previous one is not added again.
        if ((stream.data_type & 128) && in >= 4 && std::equal(AStream.begin() + ptrdiff_t(in - 4), AStream.begin() + ptrdiff_t(in),
                                                            std::begin({uint8_t(0), uint8_t(0), uint8_t(0xFF), uint8_t(0xFF)})))
            if (points.empty() || points.back() != stream.total_out) points.push_back(stream.total_out);
    }
    inflateEnd(&stream);
    return points;
}

} // namespace

// A report of progress while the rows are compressed changes no byte, on one thread and on every
// core, nor does a picture written from a report; reports are made many times in a large picture;
// a report that raises ends the writing with its exception, also on every core, where the other
// threads give up their segments.
TEST(PngWriterStream, ProgressReportsChangeNoByteAndCanEndTheWriting)
{
    // A type of its own, so only the report's throw can satisfy EXPECT_THROW.
    struct TStop {};
    uint32_t state = 11;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (const auto& [width, height] : {std::pair{300, 200}, std::pair{1024, 1024}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const size_t count = size_t(width) * size_t(height);
        std::vector<TAlphaColor> palette, rgba(count);
        std::vector<uint8_t> indices(count);
        for (int i = 0; i < 64; ++i) palette.push_back(next() | 0xFF000000u);
        // Indices are the top 6 bits of a random word, 0 to 63, all inside the 64 opaque entries,
        // so both pictures have the same pixels and no tRNS.
        for (size_t i = 0; i < count; ++i) rgba[i] = palette[indices[i] = uint8_t(next() >> 26)];
        for (const bool indexed : {false, true}) {
            SCOPED_TRACE(indexed ? "indexed" : "RGBA");
            const auto write = [&](const std::function<void()>& AOnProgress) {
                std::ostringstream out;
                if (indexed) WritePngIndexed(out, width, height, indices, palette, AOnProgress);
                else WritePngRgba(out, width, height, rgba, AOnProgress);
                return out.str();
            };
            // An empty std::function and an empty report must give the same bytes.
            const std::string bytes = write({});
            EXPECT_TRUE(write([] {}) == bytes) << "the same bytes with reports on every core";
            // On one thread every piece is compressed where the reports are made: how many there
            // are does not hang on how the other threads share the pieces.
            tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
            int reports = 0;
            EXPECT_TRUE(write([&] { ++reports; }) == bytes) << "the same bytes on one thread";
            // At least 12 reports for RGBA and 3 for indexed, which has a quarter of the bytes per
            // pixel.
            EXPECT_GE(reports, indexed ? 3 : 12);
            // A picture written from a report, on the thread whose stream is compressing, writes
            // with a stream of its own: neither picture changes.
            std::string inner;
            // Only the first report writes the inner picture; later reports find inner filled and
            // do nothing.
            EXPECT_TRUE(write([&] {
                            if (inner.empty()) inner = write({});
                        }) == bytes)
                << "the same bytes around a picture written from a report";
            EXPECT_TRUE(inner == bytes) << "the same bytes written from a report";
            int calls = 0;
            // The third report throws; calls staying at 3 shows that no report ran after it.
            EXPECT_THROW(write([&] {
                             if (++calls == 3) throw TStop();
                         }),
                         TStop);
            EXPECT_EQ(calls, 3);
        }
    }
}

// A picture of a million pixels and more is compressed in segments of rows on every core and
// joined at full-flush points into one zlib stream, about as small as the stream of one piece;
// the file reads back to its pixels everywhere, and fewer threads write the same bytes.
TEST(PngWriterStream, LargePicturesAreCompressedInSegmentsJoinedAtFullFlushPoints)
{
    QM_REQUIRE_TOOL("pngcheck");
    QM_REQUIRE_TOOL("convert");
    const struct {
        int32_t Width, Height;
        bool Noise, Indexed;
    } cases[] = {{1024, 1024, false, false}, {1024, 1024, true, true}, {1500, 700, false, true}};
    TTempDir dir;
    uint32_t state = 3;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        const size_t count = size_t(c.Width) * size_t(c.Height);
        std::vector<TAlphaColor> palette, rgba(count);
        std::vector<uint8_t> indices(count);
        for (int i = 0; i < 64; ++i) palette.push_back(next() | 0xFF000000u);
        for (size_t i = 0; i < count; ++i) {
            const size_t x = i % size_t(c.Width), y = i / size_t(c.Width);
            // Art: tiles of one colour with a pixel of noise here and there, as a sprite sheet has.
            const uint32_t r = next();
            // About 3 pixels in 256 (top byte under 3) take a random index; the rest follow 16 x
            // 16 tiles coloured (x / 16 + 7 * (y / 16)) mod 61. The noise case uses random indices
            // everywhere.
            indices[i] = c.Noise || (r >> 24) < 3 ? uint8_t(r >> 26) : uint8_t((x / 16 + y / 16 * 7) % 61);
            rgba[i] = palette[indices[i]];
        }
        const auto write = [&] {
            std::ostringstream out;
            if (c.Indexed) WritePngIndexed(out, c.Width, c.Height, indices, palette);
            else WritePngRgba(out, c.Width, c.Height, rgba);
            return out.str();
        };
        const std::string bytes = write();
        {
            // Limiting parallelism to one thread inside this block must not change any byte.
            tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
            EXPECT_TRUE(write() == bytes) << "the same bytes on one thread";
        }
        const std::string reference = ReferencePng(c.Width, c.Height, c.Indexed ? nullptr : &rgba,
                                                   c.Indexed ? &indices : nullptr, palette);
        std::vector<uint8_t> data, referenceData;
        // The writer's data may be split over several IDAT chunks and is joined before inflating;
        // the reference has one.
        for (const auto& chunk : ChunksOf(ToBytes(bytes)))
            if (chunk.Type == "IDAT") data.insert(data.end(), chunk.Data.begin(), chunk.Data.end());
        for (const auto& chunk : ChunksOf(ToBytes(reference)))
            if (chunk.Type == "IDAT") referenceData = chunk.Data;
        const size_t stride = 1 + size_t(c.Width) * (c.Indexed ? 1 : 4);
        // Both streams must unpack to the same filtered rows.
        EXPECT_EQ(Inflate(data, stride * size_t(c.Height)), Inflate(referenceData, stride * size_t(c.Height)));
        // The segmented stream may be at most 1% larger than the reference's single stream.
        EXPECT_LE(double(data.size()), 1.01 * double(referenceData.size()));
        // Seven flush points separate eight segments, hence the bound below.
        const std::vector<size_t> points = FlushPointsOf(data, stride * size_t(c.Height));
        // Eight segments at least, so that a picture of a million pixels keeps eight cores busy.
        EXPECT_GE(points.size(), 7u);
        // Flush points count filtered bytes, so each is a multiple of the row length: 4097 for
        // 1024-wide RGBA, 1025 and 1501 for the indexed pictures.
        for (size_t point : points) EXPECT_EQ(point % stride, 0u) << "a segment ends with a row";

        const auto file = dir / "large.png";
        WriteBytes(file, ToBytes(bytes));
        EXPECT_TRUE(PngcheckAccepts(file));
        // All palette entries are opaque, so the indexed pictures must also read back to exactly
        // the RGBA pixels.
        EXPECT_TRUE(MagickPixels(file) == rgba);
        std::istringstream in(bytes);
        EXPECT_TRUE(ReadPng(in).Pixels == rgba);
    }
}
