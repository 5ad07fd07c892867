/*
 * Checks EncodeAseprite and SaveAsepriteFile three ways. The bytes are read back by this program's
 * reader. They are walked chunk by chunk with ChunksOfFile to check order, flags and field values
 * at fixed offsets. Where node and the ase-parser package are installed, they are also read by
 * that separate reader through a script that prints JSON. RichDocument is the shared fixture for
 * the round trip, the ase-parser tests and the save test. The save test also checks that a
 * replaced file keeps its permissions and that a write cut short by a size limit leaves the old
 * file in place.
 */
#include "FailingWrite.h"
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "algorithms/UPngTestSupport.h"
#include "algorithms/URgbaImage.h"
#include "files/AseTestBytes.h"
#include "files/UAseFile.h"
#include "files/UAsepriteReader.h"
#include "files/UAsepriteWriter.h"
#include "export/UExportMarks.h"
#include "model/USpriteDocument.h"
#include "support/TestPaths.h"

namespace qm {
namespace {

using namespace qm::test;

// Chunks of a file our writer made, frame by frame (the writer's own layout is trusted here).
struct TWrittenChunk {
    // Index of the frame whose chunk list holds this chunk.
    int32_t Frame;
    // The chunk type word, such as 0x2019 for a palette or 0x2005 for a cel.
    uint16_t Type;
    std::vector<uint8_t> Data;  // without the six-byte chunk header
};

uint32_t Le32(const std::vector<uint8_t>& A, size_t AAt)
{
    // The top byte is widened to uint32_t before shifting, so a value of 0x80 or more does not
    // shift into the sign bit of an int.
    return A[AAt] | (A[AAt + 1] << 8) | (A[AAt + 2] << 16) | (uint32_t(A[AAt + 3]) << 24);
}
// Little-endian 16-bit word at AAt.
uint16_t Le16(const std::vector<uint8_t>& A, size_t AAt) { return static_cast<uint16_t>(A[AAt] | (A[AAt + 1] << 8)); }

// Starts after the 128-byte header and takes the frame count from the header word at offset 6.
// Each frame's size dword marks where it ends, and its chunks begin after the 16-byte frame
// header. Every frame and chunk size must stay inside the file, since the sizes are followed as
// they stand.
std::vector<TWrittenChunk> ChunksOfFile(const std::vector<uint8_t>& AFile)
{
    std::vector<TWrittenChunk> chunks;
    size_t pos = 128;
    for (int32_t f = 0; f < Le16(AFile, 6); ++f) {
        const size_t end = pos + Le32(AFile, pos);
        // Each chunk starts with its size dword, which includes the six-byte chunk header, so
        // adding it lands on the next chunk.
        for (size_t c = pos + 16; c < end; c += Le32(AFile, c))
            chunks.push_back({f, Le16(AFile, c + 4), {AFile.begin() + static_cast<std::ptrdiff_t>(c + 6),
                                                      AFile.begin() + static_cast<std::ptrdiff_t>(c + Le32(AFile, c))}});
        pos = end;
    }
    return chunks;
}

// Chunk types of one frame, in file order.
std::vector<uint16_t> TypesOf(const std::vector<TWrittenChunk>& AChunks, int32_t AFrame)
{
    std::vector<uint16_t> types;
    for (const auto& c : AChunks)
        if (c.Frame == AFrame) types.push_back(c.Type);
    return types;
}

// An animation with what every part of the file carries: named colours, two colour layers and
// a reference layer, linked and empty cels, tags, box and point data and a grid.
std::unique_ptr<TSpriteDocument> RichDocument()
{
    // Layer 0 exists from the start; three more layers and three more frames are added below.
    auto d = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 20, 12);
    TPalette& palette = d->Palette();
    palette.Add(0xFFFF0000u, "Rosso");
    palette.Add(0xFF00FF00u, "");
    palette.Add(0xFF0000FFu, "Blu scuro è");
    d->GetLayer(0).SetName("Sfondo");
    TSpriteLayer& top = d->AddLayer("Sopra", -1);
    top.SetVisible(false);
    top.SetLocked(true);
    top.SetOpacity(128);
    top.SetBlendMode(TBlendMode::Screen);
    TSpriteLayer& ref = d->AddLayer("Riferimento", -1);
    ref.SetKind(TLayerKind::Reference);
    TSpriteLayer& last = d->AddLayer("Ultimo", -1);
    last.SetBlendMode(TBlendMode::Multiply);
    // Frames 1 to 3 last 100, 150 and 200 ms.
    for (int f = 1; f < 4; ++f) d->AddFrame(-1, 50 * (f + 1));
    d->Cel(0, 0).FillRect({2, 3, 6, 5}, 1);
    d->Cel(0, 0).SetPixel(19, 11, 3);
    // Layer 0's frames 2 and 3 become links to its frame 0.
    d->LinkCels(0, {2, 3}, 0);
    d->Cel(1, 1).FillRect({0, 0, 1, 12}, 2);
    d->Cel(3, 3).SetPixel(5, 5, 2);
    d->AddTag("cammina", 0, 1, TAnimDirection::PingPong).SetColor(0xFF102030u);
    d->AddTag("salta", 2, 3, TAnimDirection::Reverse);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("Hit", TFrameDataKind::Box, 0));
    types.Add(TFrameDataType::Create("Piede", TFrameDataKind::Point, 1));
    types.Add(TFrameDataType::Create("Hurt", TFrameDataKind::Box, 2));
    d->SetFrameDataTypes(types);
    d->GetFrame(0).Data().AddBox("Hit", {1, 1, 5, 5});
    d->GetFrame(1).Data().AddBox("Hit", {1, 1, 5, 5});
    // A second Hit box in frame 1, which the writer puts in a separate slice, "Hit 2" in the
    // ase-parser test.
    d->GetFrame(1).Data().AddBox("Hit", {7, 2, 9, 4});
    d->GetFrame(0).Data().AddBox("Hurt", {0, 0, 20, 12});
    TGridSettings grids;
    TGridDef grid = TGridDef::Create(8, 6);
    grid.OffsetX = 2;
    // A negative offset, so the signed header fields get exercised.
    grid.OffsetY = -3;
    grids.Add(grid);
    d->SetGrids(grids);
    return d;
}

TEST(AsepriteWriter, RoundTripThroughOurReader)
{
    const auto source = RichDocument();
    std::vector<TAsepriteNote> notes;
    const auto back = ReadAsepriteBytes(EncodeAseprite(*source), "x", notes);
    // Everything in this document maps to something the reader takes without a note.
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(back->FrameCount(), 4);
    ASSERT_EQ(back->LayerCount(), 3);  // the reference layer is not written
    // Maps each written layer back to its source index, skipping the reference layer at 2.
    const int32_t colorLayers[] = {0, 1, 3};
    for (int32_t l = 0; l < 3; ++l) {
        const TSpriteLayer& a = source->GetLayer(colorLayers[l]);
        const TSpriteLayer& b = back->GetLayer(l);
        EXPECT_EQ(a.Name(), b.Name());
        EXPECT_EQ(a.Visible(), b.Visible());
        EXPECT_EQ(a.Locked(), b.Locked());
        EXPECT_EQ(a.Opacity(), b.Opacity());
        EXPECT_EQ(a.BlendMode(), b.BlendMode());
        for (int32_t f = 0; f < 4; ++f) {
            SCOPED_TRACE(testing::Message() << "layer " << l << " frame " << f);
            EXPECT_TRUE(source->Cel(colorLayers[l], f).SameAs(&back->Cel(l, f)));
            EXPECT_EQ(source->IsCelLinked(colorLayers[l], f), back->IsCelLinked(l, f));
        }
    }
    for (int32_t f = 0; f < 4; ++f) EXPECT_EQ(back->GetFrame(f).Duration(), source->GetFrame(f).Duration());
    // The document's colours are numbered from 1; ase-parser sees four colours, with a transparent
    // entry 0.
    ASSERT_EQ(back->Palette().Count(), 3);
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(back->Palette().GetColor(i), source->Palette().GetColor(i));
        EXPECT_EQ(back->Palette().GetName(i), source->Palette().GetName(i));
    }
    ASSERT_EQ(back->TagCount(), 2);
    EXPECT_EQ(back->GetTag(0).Name(), "cammina");
    EXPECT_EQ(back->GetTag(0).Color(), 0xFF102030u);
    EXPECT_EQ(back->GetTag(0).Direction(), TAnimDirection::PingPong);
    EXPECT_EQ(back->GetTag(1).Direction(), TAnimDirection::Reverse);
    // Boxes come back under their types; the second Hit box of frame 1 as its own slice.
    EXPECT_EQ(back->FrameDataTypes().IndexOf("Hit"), 0);
    EXPECT_EQ(back->FrameDataTypes().IndexOf("Hurt"), 1);
    EXPECT_EQ(back->GetFrame(1).Data().Boxes().size(), 2u);
    // Frame 0 had one Hit box and one Hurt box.
    EXPECT_EQ(back->GetFrame(0).Data().Boxes().size(), 2u);
    EXPECT_TRUE(back->GetFrame(2).Data().Boxes().empty());
    ASSERT_EQ(back->Grids().Count(), 1);
    EXPECT_EQ(back->Grids().GetGrid(0).CellHeight, 6);
    EXPECT_EQ(back->Grids().GetGrid(0).OffsetY, -3);
}

TEST(AsepriteWriter, HeaderPaletteAndFirstChunks)
{
    const auto d = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 5, 3);
    // 255 opaque colours whose blue channel is the loop index; with entry 0 that makes 256.
    for (int i = 0; i < 255; ++i) d->Palette().Add(0xFF000000u | TAlphaColor(i), "");
    d->AddTag("fermo", 0, 0, TAnimDirection::Forward);
    d->Cel(0, 0).SetPixel(1, 1, 255);
    const std::vector<uint8_t> file = EncodeAseprite(*d);
    EXPECT_EQ(Le32(file, 0), file.size());
    EXPECT_EQ(Le16(file, 32), 0);  // 256 colours
    // Grid cell width and height live at header offsets 40 and 42.
    EXPECT_EQ(Le16(file, 40), 16);  // no grid: 16 x 16 at 0, 0
    EXPECT_EQ(Le16(file, 42), 16);
    const auto chunks = ChunksOfFile(file);
    // A static document with tags writes no tags chunk.
    EXPECT_EQ(TypesOf(chunks, 0), (std::vector<uint16_t>{0x2007, 0x2019, 0x2004, 0x2005}));
    // Palette chunk: a size of 256 at offset 0 and a last index of 255 at offset 8, with the first
    // index at 4.
    EXPECT_EQ(Le32(chunks[1].Data, 0), 256u);
    EXPECT_EQ(Le32(chunks[1].Data, 8), 255u);
    // The frame header's 16-bit chunk count at 128 + 6 and its 32-bit count at 128 + 12 both say
    // four chunks.
    EXPECT_EQ(Le16(file, 128 + 6), 4);
    EXPECT_EQ(Le32(file, 128 + 12), 4u);
    // Cel layout: layer word at 0, x at 2, y at 4, opacity byte at 6, type word at 7, then width
    // at 16. The content is cropped to the one pixel at (1, 1), so x is 1 and the width is 1.
    const auto cel = chunks[3].Data;
    EXPECT_EQ(Le16(cel, 2), 1);  // x of the content
    EXPECT_EQ(Le16(cel, 7), 2);  // compressed image
    EXPECT_EQ(Le16(cel, 16), 1);
}

TEST(AsepriteWriter, LayerFlagsEmptyCelsAndLinks)
{
    auto d = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4, 4);
    d->Palette().Add(0xFF112233u, "");
    d->GetLayer(0).SetVisible(false);
    // An invisible, locked layer gets flags 0; the visible, editable layer "b" gets 3.
    d->GetLayer(0).SetLocked(true);
    d->AddLayer("b", -1);
    for (int f = 1; f < 4; ++f) d->AddFrame(-1, 100);
    d->Cel(1, 0).SetPixel(2, 2, 1);
    d->LinkCels(1, {1, 3}, 0);
    const auto chunks = ChunksOfFile(EncodeAseprite(*d));
    std::vector<uint16_t> flags;
    for (const auto& c : chunks)
        if (c.Type == 0x2004) flags.push_back(Le16(c.Data, 0));
    EXPECT_EQ(flags, (std::vector<uint16_t>{0, 3}));
    EXPECT_EQ(TypesOf(chunks, 2), std::vector<uint16_t>{});  // an empty frame has only its header
    for (int f : {1, 3}) {
        const auto types = TypesOf(chunks, f);
        // Frames 1 and 3 hold only layer 1's linked cel; layer 0 has nothing to write.
        ASSERT_EQ(types, std::vector<uint16_t>{0x2005});
    }
    for (const auto& c : chunks)
        if (c.Type == 0x2005 && c.Frame > 0) {
            EXPECT_EQ(Le16(c.Data, 0), 1);  // among colour layers
            EXPECT_EQ(Le16(c.Data, 7), 1);  // linked
            EXPECT_EQ(Le16(c.Data, 16), 0);  // to frame 0
        }
}

TEST(AsepriteWriter, SlicesOnlyForAnimationsThatAllowFrameData)
{
    auto d = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16);
    for (int f = 1; f < 3; ++f) d->AddFrame(-1, 100);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("Hit", TFrameDataKind::Box, 0));
    types.Add(TFrameDataType::Create("Hurt", TFrameDataKind::Box, 1));
    d->SetFrameDataTypes(types);
    d->GetFrame(0).Data().AddBox("Hit", {1, 2, 4, 6});
    d->GetFrame(1).Data().AddBox("Hit", {1, 2, 4, 6});
    d->GetFrame(0).Data().AddBox("Hurt", {0, 0, 2, 2});
    auto chunks = ChunksOfFile(EncodeAseprite(*d));
    // Each slice chunk (0x2022) is followed by its user data (0x2020), Hit first and then Hurt.
    EXPECT_EQ(TypesOf(chunks, 0), (std::vector<uint16_t>{0x2007, 0x2019, 0x2004, 0x2022, 0x2020, 0x2022, 0x2020}));
    // The Hit box is in frames 0 and 1 and gone in frame 2: keys for frames 0 and 2.
    const auto& hit = chunks[3].Data;
    // Two keys.
    EXPECT_EQ(Le32(hit, 0), 2u);
    // Keys start after the 12 bytes of count, flags and reserved space, plus the name as a
    // two-byte length and the three bytes "Hit". Each key is frame, x, y, w and h at four bytes
    // each, 20 in all.
    const size_t keys = 12 + 2 + 3;
    EXPECT_EQ(Le32(hit, keys), 0u);
    // First key's width: the box {1, 2, 4, 6} spans x from 1 to 4, so 3.
    EXPECT_EQ(Le32(hit, keys + 12), 3u);
    EXPECT_EQ(Le32(hit, keys + 20), 2u);  // frame 2
    // The second key begins at keys + 20, so its width is at keys + 32.
    EXPECT_EQ(Le32(hit, keys + 32), 0u);  // width 0
    const auto& text = chunks[4].Data;
    // User data: a flags dword and a two-byte string length come before the text, which starts at
    // offset 6.
    EXPECT_EQ(std::string(text.begin() + 6, text.end()), "quillmere:box:Hit");

    // With a sheet layout set, the same document writes no slice or user data chunks.
    d->SetSheet(TSheetLayout::Create(8, 8, 2, 2, 0, 0));
    chunks = ChunksOfFile(EncodeAseprite(*d));
    EXPECT_EQ(TypesOf(chunks, 0), (std::vector<uint16_t>{0x2007, 0x2019, 0x2004}));
}

TEST(AsepriteWriter, SixteenBitFieldsAreClampedNeverWrapped)
{
    auto d = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4, 4);
    d->AddFrame(-1, 100);
    d->SetFrameDuration(0, 70000);  // 70000 mod 65536 would be 4464 ms
    TGridSettings grids;
    TGridDef grid = TGridDef::Create(70000, 3);
    grid.OffsetX = -40000;
    grids.Add(grid);
    d->SetGrids(grids);
    const std::vector<uint8_t> file = EncodeAseprite(*d);
    // Frame duration word in the first frame header, clamped to 65535.
    EXPECT_EQ(Le16(file, 128 + 8), 65535);
    // Grid offset X at header offset 36: -40000 is clamped to -32768, stored as 0x8000.
    EXPECT_EQ(Le16(file, 36), 0x8000);  // -32768
    // Grid width 70000 clamped to 65535.
    EXPECT_EQ(Le16(file, 40), 65535);
    std::vector<TAsepriteNote> notes;
    EXPECT_EQ(ReadAsepriteBytes(file, "x", notes)->GetFrame(0).Duration(), 65535);
}

TEST(AsepriteWriter, LongAndMalformedNamesStillReadBack)
{
    auto d = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 4, 4);
    std::string longName;
    while (longName.size() < 70000) longName += "è";  // two bytes each: 65,535 falls inside one
    d->GetLayer(0).SetName(longName);
    d->Palette().Add(0xFF000000u, "a\xFF" "b");
    std::vector<TAsepriteNote> notes;
    const auto back = ReadAsepriteBytes(EncodeAseprite(*d), "x", notes);
    // The 16-bit length allows 65535 bytes, which would split the 32,768th "è"; the name is cut
    // back to 32,767 whole characters, 65,534 bytes.
    EXPECT_EQ(back->GetLayer(0).Name().size(), 65534u);
    EXPECT_EQ(back->GetLayer(0).Name(), longName.substr(0, 65534));
    // The invalid byte 0xFF comes back as U+FFFD, whose UTF-8 is EF BF BD, with the bytes around
    // it intact.
    EXPECT_EQ(back->Palette().GetName(1), "a\xEF\xBF\xBD" "b");
}

TEST(AsepriteWriter, SaveReplacesTheFile)
{
    TTempDir folder;
    const std::string path = (folder / "a.aseprite").string();
    WriteBytes(path, ToBytes("old"));
    // Unusual permissions, so the check below can show that replacing the file kept them.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto d = RichDocument();
    SaveAsepriteFile(*d, path);
    EXPECT_EQ(ToBytes(ReadBytes(path)), EncodeAseprite(*d));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A save that fails part-way (the disk fills up) leaves the old file whole and no temporary file.
    const test::TLimitedWrite run = test::RunWithFileSizeLimit(64, [&] {
        SaveAsepriteFile(*std::make_unique<TSpriteDocument>(TDocumentKind::Static, 2, 2), path);
    });
    // Without the limit in force, the checks that follow would prove nothing.
    ASSERT_TRUE(run.Limited) << "the write ran without its size limit";
    EXPECT_TRUE(run.Raised);
    EXPECT_EQ(ToBytes(ReadBytes(path)), EncodeAseprite(*d));
    // Only the original file remains in the folder: no temporary file left behind.
    EXPECT_EQ(test::FolderNames(fs::path(path).parent_path()), std::vector<std::string>{"a.aseprite"});
    std::vector<TAsepriteNote> notes;
    // The loaded palette takes the name "a", which matches the file name a.aseprite.
    EXPECT_EQ(LoadAsepriteFile(path, notes)->Palette().Name(), "a");
    // A missing folder makes the save throw std::system_error, as does loading a missing file.
    EXPECT_THROW(SaveAsepriteFile(*d, (folder / "missing" / "b.aseprite").string()), std::system_error);
    EXPECT_THROW(LoadAsepriteFile((folder / "none.ase").string(), notes), std::system_error);
}

// Why the npm package ase-parser cannot run here, "" when it can; a build that reached npm
// and still lacks the package is a fault.
std::string AseParserMissing()
{
    // Returns a reason to skip, or an empty string when ase-parser can run. If node and npm are
    // both present but the package is absent, the test is marked failed and still returns a
    // reason, so the caller also skips.
    if (!HasTool("node")) return "node is not installed: run scripts/setup";
    if (fs::exists(fs::path(QM_NPM_DIR) / "node_modules" / "ase-parser" / "package.json")) return {};
    if (!HasTool("npm")) return "npm is not installed, so ase-parser is missing: run scripts/setup";
    ADD_FAILURE() << "ase-parser is missing from " << QM_NPM_DIR << ": reconfigure the build with npm reachable";
    return "ase-parser is missing";
}

// What ase-parser reads in the file, with the user data its script walks; null when it failed.
nlohmann::json AseParserDump(const std::string& APath)
{
    // Each argument is shell-quoted, so paths with spaces reach the script whole.
    const TCommandResult run = RunCommand("node " + ShellQuote(std::string(QM_SOURCE_DIR) + "/tests/files/ase_parser_dump.js") +
                                          " " + ShellQuote(QM_NPM_DIR) + " " + ShellQuote(APath));
    EXPECT_EQ(run.Status, 0) << run.Output;
    // A null result on a nonzero exit lets the caller stop with one assertion; the output is
    // already printed above.
    return run.Status == 0 ? nlohmann::json::parse(run.Output) : nlohmann::json();
}

// The npm package ase-parser, an Aseprite reader of its own, reads our file and sees the same
// header, frames, layers, palette, tags, slices and (walked by the script) user data.
TEST(AsepriteWriter, AseParserAgrees)
{
    if (const std::string why = AseParserMissing(); !why.empty()) GTEST_SKIP() << why;
    TTempDir folder;
    const auto d = RichDocument();
    const std::string path = (folder / "rich.aseprite").string();
    SaveAsepriteFile(*d, path);
    const nlohmann::json j = AseParserDump(path);
    ASSERT_FALSE(j.is_null());
    // The size the header records matches the size on disk.
    EXPECT_EQ(j["fileSize"], fs::file_size(path));
    EXPECT_EQ(j["numFrames"], 4);
    EXPECT_EQ(j["width"], 20);
    EXPECT_EQ(j["height"], 12);
    // Depth 8: the writer saves indexed colour.
    EXPECT_EQ(j["colorDepth"], 8);
    EXPECT_EQ(j["numColors"], 4);
    EXPECT_EQ(j["paletteIndex"], 0);

    ASSERT_EQ(j["frames"].size(), 4u);
    const int32_t colorLayers[] = {0, 1, 3};
    for (int32_t f = 0; f < 4; ++f) {
        const auto& frame = j["frames"][static_cast<size_t>(f)];
        EXPECT_EQ(frame["duration"], d->GetFrame(f).Duration());
        // Every cel ase-parser sees shows the document's pixels at its place.
        int32_t seen = 0;
        for (const auto& cel : frame["cels"]) {
            // ase-parser numbers only the written layers, so its index is mapped back past the
            // skipped reference layer.
            const int32_t l = colorLayers[cel["layer"].get<int32_t>()];
            const int32_t x0 = cel["x"], y0 = cel["y"], w = cel["w"], h = cel["h"];
            const auto data = cel["data"].get<std::vector<int32_t>>();
            ASSERT_EQ(data.size(), static_cast<size_t>(w * h));
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    EXPECT_EQ(data[static_cast<size_t>(y * w + x)], d->Cel(l, f).GetPixel(x0 + x, y0 + y));
            // Type 1 is a linked cel; the frame it points to is the first frame of the document's
            // link group.
            if (cel["type"] == 1) {
                EXPECT_EQ(cel["link"], d->CelLinkGroup(l, f).front());
            }
            ++seen;
        }
        int32_t expected = 0;
        // Only non-empty cels are written, linked ones included, so seen must match this count.
        for (int32_t l : colorLayers) expected += d->Cel(l, f).IsEmpty() ? 0 : 1;
        EXPECT_EQ(seen, expected) << "frame " << f;
    }

    ASSERT_EQ(j["layers"].size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const TSpriteLayer& layer = d->GetLayer(colorLayers[i]);
        const auto& l = j["layers"][i];
        EXPECT_EQ(l["name"], layer.Name());
        EXPECT_EQ(l["visible"], layer.Visible());
        EXPECT_EQ(l["editable"], !layer.Locked());
        EXPECT_EQ(l["opacity"], layer.Opacity());
        EXPECT_EQ(l["type"], 0);
    }
    // Aseprite blend numbers: Screen is 2 and Multiply is 1.
    EXPECT_EQ(j["layers"][1]["blend"], 2);
    EXPECT_EQ(j["layers"][2]["blend"], 1);

    const auto& colors = j["palette"]["colors"];
    ASSERT_EQ(colors.size(), 4u);
    // Entry 0 is the transparent slot, with alpha 0.
    EXPECT_EQ(colors[0]["a"], 0);
    for (int32_t i = 1; i <= 3; ++i) {
        const TAlphaColor c = d->Palette().GetColor(i);
        EXPECT_EQ(colors[static_cast<size_t>(i)]["r"], RedOf(c));
        EXPECT_EQ(colors[static_cast<size_t>(i)]["g"], GreenOf(c));
        EXPECT_EQ(colors[static_cast<size_t>(i)]["b"], BlueOf(c));
        EXPECT_EQ(colors[static_cast<size_t>(i)]["a"], 255);
        // ase-parser calls an entry without a name "none".
        const std::string name = d->Palette().GetName(i);
        EXPECT_EQ(colors[static_cast<size_t>(i)]["name"], name.empty() ? "none" : name);
    }

    ASSERT_EQ(j["tags"].size(), 2u);
    EXPECT_EQ(j["tags"][0]["name"], "cammina");
    EXPECT_EQ(j["tags"][0]["from"], 0);
    EXPECT_EQ(j["tags"][0]["to"], 1);
    EXPECT_EQ(j["tags"][0]["direction"], "Ping-pong");
    // The tag colour 0xFF102030 appears as its RGB in hex.
    EXPECT_EQ(j["tags"][0]["color"], "102030");
    EXPECT_EQ(j["tags"][1]["direction"], "Reverse");

    ASSERT_EQ(j["slices"].size(), 3u);
    EXPECT_EQ(j["slices"][0]["name"], "Hit");
    EXPECT_EQ(j["slices"][1]["name"], "Hit 2");
    EXPECT_EQ(j["slices"][2]["name"], "Hurt");
    const auto& hitKeys = j["slices"][0]["keys"];
    ASSERT_EQ(hitKeys.size(), 2u);  // frame 0, then frame 2 where it disappears
    EXPECT_EQ(hitKeys[0]["x"], 1);
    EXPECT_EQ(hitKeys[0]["w"], 4);
    EXPECT_EQ(hitKeys[1]["frame"], 2);
    EXPECT_EQ(hitKeys[1]["w"], 0);
    const auto& second = j["slices"][1]["keys"];
    // The second Hit box exists only in frame 1; of its three keys, the middle one is frame 1,
    // with x 7.
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[1]["frame"], 1);
    EXPECT_EQ(second[1]["x"], 7);

    const auto& userData = j["userData"];
    // Five entries: two after the tags chunk (0x2018), one per tag, where the first carries the
    // tag colour with alpha 255; then three after slice chunks, with the box texts.
    ASSERT_EQ(userData.size(), 5u);
    EXPECT_EQ(userData[0]["after"], 0x2018);
    EXPECT_EQ(userData[0]["color"], (std::vector<int>{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(userData[1]["after"], 0x2018);
    for (size_t i = 2; i < 5; ++i) EXPECT_EQ(userData[i]["after"], 0x2022);
    EXPECT_EQ(userData[2]["text"], "quillmere:box:Hit");
    EXPECT_EQ(userData[4]["text"], "quillmere:box:Hurt");
}

// The mark an export leaves in an Aseprite file is the sprite's user data, right after the first
// frame's palette: ase-parser still reads the file whole, and this program's reader takes the
// mark for no user text of the artist's.
TEST(AsepriteWriter, AnExportMarkIsTheSpritesUserDataThatReadersAccept)
{
    if (const std::string why = AseParserMissing(); !why.empty()) GTEST_SKIP() << why;
    TTempDir folder;
    const auto d = RichDocument();
    const std::string plain = (folder / "plain.aseprite").string();
    const std::string path = (folder / "rich.aseprite").string();
    SaveAsepriteFile(*d, plain);
    SaveAsepriteFile(*d, path);
    // The mark goes into a second copy of the file, so the unmarked copy shows that ReadExportMark
    // finds nothing without one.
    const std::string mark = "Quillmere aseprite rich.aseprite x1 ../rich.quillmere";
    AddExportMark(path, mark);
    EXPECT_EQ(ReadExportMark(path), mark);
    EXPECT_EQ(ReadExportMark(plain), "");
    const nlohmann::json j = AseParserDump(path);
    ASSERT_FALSE(j.is_null());
    EXPECT_EQ(j["fileSize"], fs::file_size(path));
    EXPECT_EQ(j["numFrames"], 4);
    int32_t marks = 0;
    for (const auto& entry : j["userData"])
        if (entry["text"] == mark) {
            ++marks;
            EXPECT_EQ(entry["frame"], 0);
            // The mark sits in frame 0 right after the palette chunk (0x2019).
            EXPECT_EQ(entry["after"], 0x2019);
        }
    EXPECT_EQ(marks, 1);
    std::vector<TAsepriteNote> plainNotes;
    std::vector<TAsepriteNote> markedNotes;
    EXPECT_EQ(LoadAsepriteFile(plain, plainNotes)->FrameCount(), 4);
    EXPECT_EQ(LoadAsepriteFile(path, markedNotes)->FrameCount(), 4);
    // The same number of notes as the unmarked file, so the mark adds no note when read.
    EXPECT_EQ(markedNotes.size(), plainNotes.size());
}

} // namespace
} // namespace qm
