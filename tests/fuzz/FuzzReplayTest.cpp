// Replays every file of every fuzz target's corpus through the target's entry, built with
// the normal compiler: an input that once crashed a reader stays in the corpus and keeps
// being checked by make test.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzTargets.h"
#include "support/TestPaths.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

class FuzzCorpus : public testing::TestWithParam<TFuzzTarget> {};

TEST_P(FuzzCorpus, EveryFileRunsThroughTheTarget)
{
    const fs::path folder = fs::path(QM_FUZZ_CORPUS_DIR) / GetParam().Name;
    ASSERT_TRUE(fs::is_directory(folder)) << "every target keeps a seed corpus in " << folder;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream stream(file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        EXPECT_EQ(GetParam().Entry(bytes.data(), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, testing::ValuesIn(FuzzTargets()),
                         [](const testing::TestParamInfo<TFuzzTarget>& AInfo) { return AInfo.param.Name; });

} // namespace
} // namespace qm::test
