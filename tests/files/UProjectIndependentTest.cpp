// The project files we write, read by a Python script that uses only the standard library.

#include <gtest/gtest.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "ProjectTestUtils.h"
#include "support/TestPaths.h"

namespace qm::test {
namespace {

// One run of the script for every file: starting Python is the slow part.
nlohmann::json DecodeWithPython(const std::vector<std::string>& AFileNames)
{
    // Quotes the script path and each file name in single quotes so paths with spaces reach Python
    // as one argument each, and -S stops Python from importing the site module, so the script sees
    // only the standard library.
    std::string command = std::string("/usr/bin/python3 -S '") + QM_SOURCE_DIR + "/tests/files/decode_project.py'";
    for (const std::string& name : AFileNames) command += " '" + name + "'";
    // Stderr is merged into the captured text so a Python traceback shows up in the failure
    // message below, but any stray stderr text will also make the JSON parse fail.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    // A failed popen yields a null JSON value, which the caller's is_array check then rejects.
    if (!pipe) return {};
    std::string output;
    char buffer[4096];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose returns the command's exit status, and a nonzero status prints everything the script
    // wrote.
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    // Parsing with exceptions disabled turns bad output into a discarded value, so the test fails
    // on its assertions instead of aborting on a throw.
    return nlohmann::json::parse(output, nullptr, false);
}

// The decoded "cels" array is indexed by frame first and then by layer, with one entry per frame.
void ExpectCelsMatch(const TSpriteDocument& ADocument, const nlohmann::json& ADecoded)
{
    ASSERT_EQ(ADecoded["cels"].size(), static_cast<size_t>(ADocument.FrameCount()));
    for (int32_t f = 0; f < ADocument.FrameCount(); ++f)
        for (int32_t l = 0; l < ADocument.LayerCount(); ++l) {
            const nlohmann::json& cel = ADecoded["cels"][f][l];
            const std::vector<int32_t> group = ADocument.CelLinkGroup(l, f);
            // For a linked cel whose group starts at an earlier frame, the script stores that
            // first frame's index instead of pixels; for a group {2, 5}, frame 5 must decode to 2.
            if (group.front() != f) {
                EXPECT_EQ(cel, group.front()) << "layer " << l << " frame " << f;
                continue;
            }
            const TPixelBuffer& pixels = ADocument.Cel(l, f);
            // The owning cel must list every byte of the pixel buffer, in order, as plain
            // integers.
            EXPECT_EQ(cel.get<std::vector<int>>(), std::vector<int>(pixels.Data(), pixels.Data() + pixels.ByteSize()))
                << "layer " << l << " frame " << f;
        }
}

TEST(ProjectIndependentReader, DecodesCelsMapCellsAndTerrains)
{
    TScratchFolder folder;
    const auto animation = MakeRichAnimation(folder.Path);
    const auto tiles = MakeTilesetDocument();
    SaveProjectFile(*animation, folder / "anim.quillmere");
    SaveProjectFile(*tiles, folder / "tiles.quillmere");
    // Both files go through one script run, and the result array keeps the argument order:
    // animation first, tiles second.
    const nlohmann::json decoded = DecodeWithPython({folder / "anim.quillmere", folder / "tiles.quillmere"});
    ASSERT_TRUE(decoded.is_array() && decoded.size() == 2);
    EXPECT_EQ(decoded[0]["width"], 16);
    EXPECT_EQ(decoded[0]["height"], 12);
    ExpectCelsMatch(*animation, decoded[0]);
    ExpectCelsMatch(*tiles, decoded[1]);
    const TTileMap& map = tiles->Tileset()->Map();
    const nlohmann::json& read = decoded[1]["map"];
    ASSERT_EQ(read["cells"].size(), map.CellData().size());
    for (size_t i = 0; i < map.CellData().size(); ++i) {
        const TMapCell cell = map.CellData()[i];
        // Each map cell is decoded as an [X, Y, Flags] triple.
        EXPECT_EQ(read["cells"][i], nlohmann::json::array({cell.X, cell.Y, cell.Flags})) << "cell " << i;
    }
    EXPECT_EQ(read["cellTerrains"].get<std::vector<int32_t>>(), map.CellTerrainData());
    EXPECT_EQ(read["vertexTerrains"].get<std::vector<int32_t>>(), map.VertexTerrainData());
    // Pins the first cell to fixed numbers, so a matching but wrong encoding on both sides cannot
    // pass.
    EXPECT_EQ(read["cells"][0], nlohmann::json::array({1, 0, 5}));
}

TEST(ProjectIndependentReader, ReadingAndWritingAgainGivesTheSameBytes)
{
    TScratchFolder folder;
    const std::string file = folder / "tiles.quillmere";
    SaveProjectFile(*MakeTilesetDocument(), file);
    const std::string first = ReadWholeFile(file);
    // The file is loaded and then saved over itself, so equal bytes mean the reader keeps
    // everything the writer emits.
    SaveProjectFile(*LoadProjectFile(file), file);
    EXPECT_EQ(ReadWholeFile(file), first);
}

} // namespace
} // namespace qm::test
