/*
 * Writes the sample documents into a new temporary folder and loads each one back through the
 * project reader. It checks the sprite, tileset, font and panel samples, in that order, for the
 * content each is meant to show.
 */
#include "files/USampleDocuments.h"

#include "files/UProjectFile.h"
#include "model/UNineSlice.h"
#include "model/USpriteDocument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace qm;

TEST(SampleDocuments, EachSampleLoadsBackWithWhatItShows)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-samples-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern then names the created folder that
    // both the writer and the final remove_all use.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::vector<std::string> files = WriteSampleDocuments(pattern);
    ASSERT_EQ(files.size(), 4u);
    const auto sprite = LoadProjectFile(files[0]);
    EXPECT_EQ(sprite->LayerCount(), 3);
    EXPECT_EQ(sprite->FrameCount(), 8);
    EXPECT_EQ(sprite->TagCount(), 2);
    EXPECT_FALSE(sprite->Cel(2, 3).IsEmpty());
    const auto tileset = LoadProjectFile(files[1]);
    ASSERT_TRUE(tileset->IsTileset());
    EXPECT_FALSE(tileset->Tileset()->TerrainSets().empty());
    EXPECT_FALSE(tileset->Tileset()->Map().GetCell(3, 3).IsEmpty());
    EXPECT_FALSE(tileset->Cel(0, 0).IsEmpty());
    const auto font = LoadProjectFile(files[2]);
    ASSERT_TRUE(font->IsFont());
    EXPECT_EQ(font->Font()->Count(), 36);
    const auto panel = LoadProjectFile(files[3]);
    ASSERT_EQ(panel->NineSlices().size(), 1u);
    EXPECT_EQ(panel->NineSlices()[0].Left, 6);
    std::filesystem::remove_all(pattern);
}
