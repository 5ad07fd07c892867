/*
 * Tests the GIF writer byte by byte and against gifsicle and ImageMagick, then the document-level
 * ExportGif that renders, flattens and colour-maps frames. WriteGif takes dimensions, frames of
 * palette indices with millisecond durations, a colour list and a transparent index, and writes a
 * header, a 256-entry global table, a loop extension, then a control extension and image for each
 * frame. Format limits are checked before any byte goes out, so a refused call leaves the stream
 * empty. ExportGif reports how many pixels it flattened from partial alpha and how many changed
 * colour, and the later tests check both counts against PNG exports of the same frames.
 */
#include "export/UGifWriter.h"

#include <random>
#include <sstream>

#include "algorithms/URgbaImage.h"
#include "export/ExportTestSupport.h"
#include "files/UProjectNames.h"

namespace qm {
namespace {

using namespace qm::test;

// Copies the stream's text into bytes so tests can index single bytes.
std::vector<uint8_t> Bytes(const std::ostringstream& AStream)
{
    const std::string text = AStream.str();
    return {text.begin(), text.end()};
}

// Offset of the first image descriptor: header, screen, table, loop extension, first control
// extension.
constexpr size_t kFirstImage = 6 + 7 + 768 + 19 + 8;

TEST(GifWriter, OneTransparentPixelHasTheSmallestCodeStream)
{
    std::ostringstream stream;
    const TAlphaColor colors[] = {0};
    // One 1 x 1 frame of index 0 lasting 100 ms, a single colour, transparent index 0.
    WriteGif(stream, 1, 1, {TGifFrame{{0}, 100}}, colors, 0);
    const std::vector<uint8_t> bytes = Bytes(stream);
    // After the 10-byte descriptor come code size, block length, four LZW bytes and the block
    // terminator (7), then the one-byte trailer.
    ASSERT_EQ(bytes.size(), kFirstImage + 10 + 7 + 1);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    // Byte 10 is the screen descriptor's packed field; under GIF89a its low three bits 7 give a
    // global table of 2^(7+1) = 256 entries.
    EXPECT_EQ(bytes[10], 0xF7);
    // The three 9-bit codes fill 27 bits, low bit first: 256 sets bit 8 (0x01 in byte 1), 257 sets
    // bits 18 and 26 (0x04 in bytes 2 and 3), and 0x3B ends the file.
    const std::vector<uint8_t> data(bytes.begin() + kFirstImage + 10, bytes.end());
    // Code size 8; one sub-block holding clear (256), 0 and end (257) at 9 bits each.
    EXPECT_EQ(data, (std::vector<uint8_t>{0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00, 0x3B}));
}

TEST(GifWriter, DelaysRoundHalfToEvenAndAreClampedToTheField)
{
    // Milliseconds become hundredths rounded half to even: 25 ms is 2.5 and gives 2, 35 ms is 3.5
    // and gives 4; results below 2 (from 0 and 5 ms) become 2; 655350 ms is exactly 65535, and
    // anything longer, even 2000000000, stops there.
    const struct {
        int32_t Ms;
        uint16_t Delay;
    } cases[] = {{100, 10}, {33, 3}, {5, 2}, {0, 2}, {24, 2}, {25, 2}, {35, 4}, {655350, 65535}, {700000, 65535},
                 {2000000000, 65535}};
    for (const auto& c : cases) EXPECT_EQ(GifDelay(c.Ms), c.Delay) << c.Ms;
}

TEST(GifWriter, ColourTableAlwaysHas256EntriesAndFormatLimitsAreCheckedFirst)
{
    std::ostringstream stream;
    const TAlphaColor three[] = {0, kRed, kGreen};
    WriteGif(stream, 1, 1, {TGifFrame{{1}, 10}}, three, 0);
    const std::vector<uint8_t> bytes = Bytes(stream);
    // The table starts at byte 13; bytes 16 and 20 are entry 1's first channel and entry 2's
    // second, so the given colours follow entry 0 in order.
    EXPECT_EQ(bytes[13 + 3], 0xFF);
    EXPECT_EQ(bytes[13 + 7], 0xFF);
    // Entries past the three given are zero-filled up to 256.
    for (size_t k = 3; k < 256; ++k)
        for (size_t c = 0; c < 3; ++c) EXPECT_EQ(bytes[13 + k * 3 + c], 0) << k;
    const std::vector<TAlphaColor> none;
    const std::vector<TAlphaColor> tooMany(257, 0);
    // Each of these must throw std::invalid_argument before writing: an empty colour list, 257
    // colours (more than the table holds), or two indices for a 1 x 1 frame.
    const struct {
        const char* Name;
        int32_t Width;
        std::vector<TGifFrame> Frames;
        std::span<const TAlphaColor> Colors;
    } refused[] = {
        {"no colour", 1, {}, none},
        {"257 colours", 1, {}, tooMany},
        {"wrong pixel count", 1, {TGifFrame{{0, 0}, 10}}, three},
    };
    for (const auto& c : refused) {
        std::ostringstream empty;
        EXPECT_THROW(WriteGif(empty, c.Width, 1, c.Frames, c.Colors, 0), std::invalid_argument) << c.Name;
        EXPECT_TRUE(empty.str().empty()) << c.Name;
    }
    std::ostringstream wide;
    // 65536 overflows the 16-bit width field and throws ESpriteError instead, again with nothing
    // written.
    EXPECT_THROW(WriteGif(wide, 65536, 1, {}, three, 0), ESpriteError);
    EXPECT_TRUE(wide.str().empty());
}

TEST(GifWriter, DocumentScaledPastTheSideLimitIsRefusedBeforeWriting)
{
    auto document = MakeDocument(TDocumentKind::Animation, 4096, 1);
    std::ostringstream stream;
    // 4096 pixels at scale 17 is 69632 wide, past the 65535 a GIF side can hold, so the export is
    // refused with the stream still empty.
    EXPECT_THROW(ExportGifToStream(*document, 0, 0, 17, stream), ESpriteError);
    EXPECT_TRUE(stream.str().empty());
    // The same document at scale 1 with these other arguments is refused as well.
    EXPECT_THROW(ExportGifToStream(*document, 0, 1, 1, stream), ESpriteError);
}

// ImageMagick's pixels of every frame of a GIF, frames one after another.
std::vector<TAlphaColor> ExpectedPixels(const std::vector<std::vector<uint8_t>>& AFrames,
                                        const std::vector<TAlphaColor>& AColors)
{
    // Index 0 is the transparent entry and reads back as 0; every other index reads back as its
    // colour forced opaque.
    std::vector<TAlphaColor> pixels;
    for (const auto& frame : AFrames)
        for (const uint8_t index : frame) pixels.push_back(index == 0 ? 0u : (AColors[index] | 0xFF000000u));
    return pixels;
}

TEST(GifWriter, IndependentReadersAgreeOnFramesDelaysLoopDisposalAndPixels)
{
    QM_REQUIRE_TOOL("gifsicle");
    QM_REQUIRE_TOOL("convert");
    // A noisy frame overflows the 4096-entry table several times and crosses every code-size
    // step; a flat one stays short; a striped one repeats long runs.
    const int32_t w = 97, h = 83;
    // Entry 0 stays 0 as the transparent index; entries 1 to 255 get distinct first channels, so
    // any swapped index shows up in the pixel comparison.
    std::vector<TAlphaColor> colors(256);
    for (size_t k = 1; k < colors.size(); ++k)
        colors[k] = MakeAlphaColor(static_cast<uint8_t>(k), static_cast<uint8_t>(255 - k), static_cast<uint8_t>(k * 7), 255);
    // A fixed seed keeps the noisy frame the same on every run.
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> frames(3, std::vector<uint8_t>(static_cast<size_t>(w * h)));
    for (auto& index : frames[0]) index = static_cast<uint8_t>(random() % 256);
    std::fill(frames[1].begin(), frames[1].end(), 5);
    // i / 13 changes every 13 pixels, giving runs of 13 equal indices cycling through 0 to 3.
    for (size_t i = 0; i < frames[2].size(); ++i) frames[2][i] = static_cast<uint8_t>((i / 13) % 4);
    // The third delay, 700000 ms, is clamped to 65535 hundredths, which gifsicle prints as 655.35s
    // and identify as 65535.
    std::vector<TGifFrame> gifFrames = {{frames[0], 100}, {frames[1], 33}, {frames[2], 700000}};
    TTempDir folder;
    const auto path = folder / "noise.gif";
    std::ostringstream stream;
    WriteGif(stream, w, h, gifFrames, colors, 0);
    WriteBytes(path, Bytes(stream));

    const std::string info = RunCommand("gifsicle --info " + ShellQuote(path.string())).Output;
    EXPECT_NE(info.find("3 images"), std::string::npos) << info;
    EXPECT_NE(info.find("logical screen 97x83"), std::string::npos) << info;
    EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
    // Background disposal is expected on the frames, and index 0 as the transparent colour.
    EXPECT_NE(info.find("disposal background delay 0.10s"), std::string::npos) << info;
    EXPECT_NE(info.find("disposal background delay 0.03s"), std::string::npos) << info;
    EXPECT_NE(info.find("delay 655.35s"), std::string::npos) << info;
    EXPECT_NE(info.find("transparent 0"), std::string::npos) << info;

    const std::string identify = RunCommand("identify -format '%T %D %wx%h;' " + ShellQuote(path.string())).Output;
    EXPECT_EQ(identify, "10 Background 97x83;3 Background 97x83;65535 Background 97x83;");
    // Every pixel of all three frames must decode exactly, which checks the code stream across
    // table resets and code-size changes.
    EXPECT_EQ(MagickPixels(path), ExpectedPixels(frames, colors));
}

TEST(ExportGif, RendersFramesInTheDisplayColoursOfTheActiveVariant)
{
    QM_REQUIRE_TOOL("convert");
    // Two 2 x 1 frames: frame 0 has index 1 at x 0, frame 1 has index 3 at x 1, and frame 1 lasts
    // 250 ms.
    auto document = MakeDocument(TDocumentKind::Animation, 2, 1, 2);
    document->Cel(0, 0).SetPixel(0, 0, 1);
    document->Cel(0, 1).SetPixel(1, 0, 3);
    document->SetFrameDuration(1, 250);
    const int32_t variant = document->Palette().AddVariant("notte", -1);
    document->Palette().SetVariantColor(variant, 1, 0xFF203040u);
    document->Palette().SetActiveVariant(variant);
    TTempDir folder;
    const auto path = folder / "anim.gif";
    // At scale 3 each frame is 6 x 3, 18 pixels: pixel 0 is index 1 in the variant colour, pixel 3
    // is the unpainted source x 1, and pixel 18 + 3 is frame 1's index 3.
    ExportGif(*document, 0, 1, 3, path.string());
    const std::vector<TAlphaColor> pixels = MagickPixels(path);
    ASSERT_EQ(pixels.size(), 2u * 6u * 3u);
    EXPECT_EQ(pixels[0], 0xFF203040u);
    EXPECT_EQ(pixels[3], 0u);
    EXPECT_EQ(pixels[18 + 3], kBlue);
    // Frame 0's duration comes out as 10 hundredths and frame 1's 250 ms as 25.
    EXPECT_EQ(RunCommand("identify -format '%T;' " + ShellQuote(path.string())).Output, "10;25;");
    // gifsicle is required only after the pixel checks above have run.
    QM_REQUIRE_TOOL("gifsicle");
    const std::string info = RunCommand("gifsicle --info " + ShellQuote(path.string())).Output;
    EXPECT_NE(info.find("2 images"), std::string::npos) << info;
    EXPECT_NE(info.find("logical screen 6x3"), std::string::npos) << info;
    EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
    EXPECT_NE(info.find("disposal background delay 0.25s"), std::string::npos) << info;
}

// A sprite of two frames with a shading layer at that opacity over it, reaching past its edge
// onto transparent pixels.
std::unique_ptr<TSpriteDocument> ShadedSprite(TBlendMode AMode, uint8_t AOpacity)
{
    // The base layer fills columns 0 to 3 with indices 1 to 4, shifted by one per frame; columns 4
    // and 5 stay transparent.
    auto document = MakeDocument(TDocumentKind::Animation, 6, 3, 2);
    for (int32_t f = 0; f < 2; ++f)
        for (int32_t x = 0; x < 4; ++x)
            for (int32_t y = 0; y < 3; ++y) document->Cel(0, f).SetPixel(x, y, static_cast<uint8_t>(1 + (x + y + f) % 4));
    TSpriteLayer& shading = document->AddLayer("ombra", -1);
    shading.SetOpacity(AOpacity);
    shading.SetBlendMode(AMode);
    const int32_t top = document->LayerCount() - 1;
    for (int32_t f = 0; f < 2; ++f)
        for (int32_t x = 2 + f; x < 6; ++x) document->Cel(top, f).SetPixel(x, 1, static_cast<uint8_t>(3 - f));
    return document;
}

TEST(ExportGif, FramesOfAtMost255ColoursEqualThePngExportUnderEveryBlendMode)
{
    QM_REQUIRE_TOOL("convert");
    // Every blend mode the project file can store, each at full, middle and faint opacity.
    for (size_t mode = 0; mode < project_names::kBlendModes.size(); ++mode)
        for (const uint8_t opacity : {255, 140, 40}) {
            SCOPED_TRACE(std::string(project_names::kBlendModes[mode]) + " at " + std::to_string(opacity));
            const auto document = ShadedSprite(static_cast<TBlendMode>(mode), opacity);
            TTempDir folder;
            const auto path = folder / "shaded.gif";
            // So few colours fit the table, so no pixel may change and the GIF must match the PNG
            // export pixel for pixel: 2 frames of 12 x 6 at scale 2.
            EXPECT_EQ(ExportGif(*document, 0, 1, 2, path.string()).ChangedPixels, 0);
            const std::vector<TAlphaColor> png = PngExportPixels(*document, 2, folder / "");
            ASSERT_EQ(png.size(), 2u * 12u * 6u);
            EXPECT_EQ(MagickPixels(path), png);
        }
}

// The shading reaches past the sprite onto transparent pixels, where the frame is half
// transparent: the GIF shows those pixels opaque or not at all, and says how many, at its scale.
TEST(ExportGif, HalfTransparentPixelsAreCountedAsTheGifShowsThemOpaqueOrTransparent)
{
    QM_REQUIRE_TOOL("convert");
    // Counts pixels whose alpha byte is neither 0 nor 255.
    const auto halfTransparent = [](const std::vector<TAlphaColor>& APixels) {
        return std::count_if(APixels.begin(), APixels.end(), [](TAlphaColor APixel) {
            return APixel >> 24 != 0 && APixel >> 24 != 255;
        });
    };
    for (const uint8_t opacity : {255, 140, 40}) {
        SCOPED_TRACE(std::to_string(opacity));
        const auto document = ShadedSprite(TBlendMode::Normal, opacity);
        TTempDir folder;
        const auto path = folder / "shaded.gif";
        const TGifExportResult result = ExportGif(*document, 0, 1, 3, path.string());
        int64_t expected = 0;
        // The expected count comes from each frame's PNG at the same scale 3, so FlattenedPixels
        // counts scaled pixels.
        for (int32_t f = 0; f < 2; ++f) {
            const auto png = folder / ("frame" + std::to_string(f) + ".png");
            SaveFramePng(*document, f, png.string(), 3);
            expected += halfTransparent(MagickPixels(png));
        }
        EXPECT_EQ(result.FlattenedPixels, expected);
        // Only full opacity leaves no partial alpha; flattening does not count as a colour change,
        // and the GIF itself holds no half-transparent pixel.
        EXPECT_EQ(expected > 0, opacity != 255);
        EXPECT_EQ(result.ChangedPixels, 0);
        EXPECT_EQ(halfTransparent(MagickPixels(path)), 0);
    }
}

TEST(ExportGif, BeyondTheTableColoursAreMappedAndTheChangedPixelsCounted)
{
    QM_REQUIRE_TOOL("convert");
    const auto document = ManyColouredShadedSprite();
    TTempDir folder;
    const auto path = folder / "many.gif";
    // This sprite needs more colours than the table holds, so ChangedPixels must be positive and
    // equal the pixels where the GIF and the PNG export differ.
    const int64_t changed = ExportGif(*document, 0, 0, 2, path.string()).ChangedPixels;
    const std::vector<TAlphaColor> png = PngExportPixels(*document, 2, folder / "");
    const std::vector<TAlphaColor> gif = MagickPixels(path);
    ASSERT_EQ(gif.size(), png.size());
    EXPECT_GT(changed, 0);
    EXPECT_EQ(changed, DifferingPixels(gif, png));
}

} // namespace
} // namespace qm
