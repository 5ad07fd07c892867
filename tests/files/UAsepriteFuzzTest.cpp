// Damaged Aseprite files: bytes flipped, runs overwritten, sizes tampered with, the file cut
// short or stretched. The reader must answer each with a document or its own error, nothing
// else, and never read or allocate beyond what the checks allow (the sanitizer build watches).

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "algorithms/UPngTestSupport.h"
#include "files/AseTestBytes.h"
#include "files/UAsepriteReader.h"
#include "files/UAsepriteWriter.h"
#include "model/USpriteDocument.h"
#include "support/TestPaths.h"

namespace qm {
namespace {

std::vector<std::vector<uint8_t>> Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    const std::filesystem::path corpus = std::filesystem::path(QM_SOURCE_DIR) / "tests/fuzz/corpus/aseprite";
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) seeds.push_back(test::ToBytes(test::ReadBytes(entry.path())));
    std::sort(seeds.begin(), seeds.end());
    // Beside the writer's indexed files: a colour file with links, groups, a reference layer
    // and slices, and a grey file with a tilemap, so damage reaches those paths too.
    using namespace qm::test;
    TAseHeaderSpec rgba;
    rgba.Depth = 32;
    rgba.Frames = 3;
    rgba.Width = 8;
    rgba.Height = 6;
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 12; ++i) pixels.insert(pixels.end(), {uint8_t(i * 20), 40, uint8_t(200 - i), uint8_t(i % 3 ? 255 : 100)});
    seeds.push_back(AseFile(rgba, {AseFrame({LayerChunk("g", 3, 1), LayerChunk("a", 3, 0, 1), LayerChunk("r", 1 | 64),
                                             ZipCel(1, -1, 2, 4, 3, pixels), RawCel(2, 0, 0, 4, 3, pixels),
                                             TagsChunk({{0, 2, 2, 1, 1, 2, 3, "t"}}), UserDataChunk("x", TAseColor{1, 2, 3}),
                                             SliceChunk("s", {{0, 1, 1, 3, 3}, {2, 0, 0, 2, 2}}, 3)}),
                                   AseFrame({LinkCel(1, 0)}), AseFrame({LinkCel(1, 1)})}));
    TAseHeaderSpec grey;
    grey.Depth = 16;
    grey.Width = 12;
    grey.Height = 8;
    std::vector<uint8_t> tiles(4 * 4 * 3 * 2, 0);
    for (size_t i = 0; i < tiles.size(); i += 2) tiles[i + 1] = i % 6 ? 255 : 0;
    seeds.push_back(AseFile(grey, {AseFrame({TilesetChunk(0, 3, 4, 4, tiles), LayerChunk("m", 3, 2, 0, 0, 255, 0),
                                             TilemapCel(0, 0, 0, 3, 2, {1, 2 | 0x80000000u, 0x20000002u, 0, 1, 2})})}));
    return seeds;
}

void Mutate(std::vector<uint8_t>& ABytes, std::mt19937& ARandom)
{
    auto pick = [&](size_t AUpTo) { return AUpTo == 0 ? 0 : static_cast<size_t>(ARandom() % AUpTo); };
    const int steps = 1 + static_cast<int>(ARandom() % 4);
    for (int s = 0; s < steps && !ABytes.empty(); ++s) {
        switch (ARandom() % 7) {
        case 0: ABytes[pick(ABytes.size())] ^= static_cast<uint8_t>(1u << (ARandom() % 8)); break;
        case 1: ABytes[pick(ABytes.size())] = static_cast<uint8_t>(ARandom()); break;
        case 2: {  // a 16- or 32-bit field set to an extreme
            const size_t at = pick(ABytes.size());
            const uint32_t values[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 4096, 4097};
            const uint32_t v = values[ARandom() % 10];
            for (size_t i = 0; i < 4 && at + i < ABytes.size(); ++i) ABytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
            break;
        }
        case 3: ABytes.resize(pick(ABytes.size())); break;
        case 4: ABytes.insert(ABytes.begin() + static_cast<std::ptrdiff_t>(pick(ABytes.size())), pick(64), static_cast<uint8_t>(ARandom())); break;
        case 5: {  // a run copied from elsewhere in the file
            const size_t from = pick(ABytes.size()), to = pick(ABytes.size()), n = pick(32);
            for (size_t i = 0; i < n && from + i < ABytes.size() && to + i < ABytes.size(); ++i) ABytes[to + i] = ABytes[from + i];
            break;
        }
        default: ABytes.erase(ABytes.begin() + static_cast<std::ptrdiff_t>(pick(ABytes.size()))); break;
        }
    }
}

TEST(AsepriteFuzz, DamagedFilesGiveADocumentOrTheReadersOwnError)
{
    const auto seeds = Seeds();
    ASSERT_GE(seeds.size(), 2u);
    std::mt19937 random(20261213);
    int refused = 0, read = 0;
    for (int i = 0; i < 4000; ++i) {
        std::vector<uint8_t> bytes = seeds[i % seeds.size()];
        Mutate(bytes, random);
        std::vector<TAsepriteNote> notes;
        try {
            const auto document = ReadAsepriteBytes(bytes, "fuzz", notes);
            ASSERT_NE(document, nullptr);
            for (const TAsepriteNote& note : notes) (void)FormatAsepriteNote(note);
            ++read;
        } catch (const EAsepriteFormat&) {
            ++refused;
        } catch (const std::exception& e) {
            FAIL() << "case " << i << ": " << typeid(e).name() << ": " << e.what();
        }
    }
    // Both outcomes occur, so the mutations reach past the header checks.
    EXPECT_GT(refused, 100);
    EXPECT_GT(read, 100);
}

TEST(AsepriteFuzz, SeedsReadBackAndEveryTruncationIsRefused)
{
    for (const auto& seed : Seeds()) {
        std::vector<TAsepriteNote> notes;
        EXPECT_NO_THROW(ReadAsepriteBytes(seed, "seed", notes));
        for (size_t length = 0; length < seed.size(); ++length) {
            const std::vector<uint8_t> cut(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_THROW(ReadAsepriteBytes(cut, "cut", notes), EAsepriteFormat) << length;
        }
    }
}

} // namespace
} // namespace qm
