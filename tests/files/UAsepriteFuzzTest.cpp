// Damaged Aseprite files: bytes flipped, runs overwritten, sizes tampered with, the file cut
// short or stretched. The reader must answer each with a document or its own error, nothing
// else, and never read or allocate beyond what the checks allow (the sanitizer build watches).

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "algorithms/UPngTestSupport.h"
#include "files/UAsepriteReader.h"
#include "files/UAsepriteWriter.h"
#include "model/USpriteDocument.h"

namespace qm {
namespace {

std::vector<std::vector<uint8_t>> Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    const std::filesystem::path corpus = std::filesystem::path(QM_SOURCE_DIR) / "tests/fuzz/corpus/aseprite";
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) seeds.push_back(test::ReadBytes(entry.path()));
    std::sort(seeds.begin(), seeds.end());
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
