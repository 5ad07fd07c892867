/*
 * Checks how a tileset and its tile map are read from JSON against a sheet of given columns and
 * rows, and how they are written back. TilesetText wraps a tiles array and a map object in fixed
 * terrain sets and layers. Read parses it through TilesetFromJson. Each test asserts what the
 * lenient reader keeps, drops, clamps or refuses. Map cells and per-cell terrains travel as
 * encoded blocks built with EncodeBytes and EncodeIntegers, and TilesetToJson writes everything
 * back for round trips.
 */
#include "files/UProjectTileset.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "files/UBase64.h"

namespace qm {
namespace {

// Two terrain sets (two terrains, none), one physics layer, two data layers, as JSON text.
std::string TilesetText(const char* ATiles, const char* AMap = R"({})")
{
    return std::string(R"({"terrainSets": [{"mode": "CORNERS", "terrains": [{"name": "a", "color": 9}, 4, {"name": "b"}]},
        {"mode": "zigzag"}, "skip"], "physicsLayers": [{"name": "p"}, 1], "dataLayers": [{"name": "d", "type": "Int"},
        {"name": "e", "type": "date"}], "tiles": )") +
           ATiles + R"(, "map": )" + AMap + "}";
}

std::unique_ptr<TTileset> Read(const std::string& AText, int32_t AColumns = 8, int32_t ARows = 4)
{
    // Columns and rows default to an 8 by 4 sheet, the bounds that the tile positions and frame
    // counts below are checked against.
    return TilesetFromJson(TJson::parse(AText), AColumns, ARows);
}

TEST(ProjectTileset, LayersAndSetsReadLeniently)
{
    const auto tileset = Read(TilesetText("[]"));
    ASSERT_EQ(tileset->TerrainSets().size(), 2u);
    EXPECT_EQ(tileset->TerrainSets()[0]->Mode(), TTerrainMode::Corners);
    // Color 9 comes back as 7 and a missing color as 0, while the bare 4 between the two terrains
    // is skipped.
    EXPECT_EQ(tileset->TerrainSets()[0]->Terrains(),
              (std::vector<TTerrain>{TTerrain::Create("a", 7), TTerrain::Create("b", 0)}));
    // An unrecognised mode falls back to CornersAndSides.
    EXPECT_EQ(tileset->TerrainSets()[1]->Mode(), TTerrainMode::CornersAndSides);
    ASSERT_EQ(tileset->PhysicsLayers().size(), 1u);
    // A layer without layer or mask gets 1 for both, and the bare 1 after it is skipped.
    EXPECT_EQ(tileset->PhysicsLayers()[0], TPhysicsLayer::Create("p", 1, 1));
    EXPECT_EQ(tileset->DataLayers()[0].Kind, TDataKind::Int);
    EXPECT_EQ(tileset->DataLayers()[1].Kind, TDataKind::Text);
    EXPECT_EQ(tileset->GodotExport.Scale, 1);
    EXPECT_TRUE(tileset->GodotExport.Scene);
}

TEST(ProjectTileset, TilesAreCheckedAgainstTheSheetAndTheSetsRead)
{
    // Tiles at x 9 (past eight columns), without x, or with nothing set, as at 1,1, are not kept.
    const auto tileset = Read(TilesetText(R"([{"x": 9, "y": 0, "probability": 0.5}, {"y": 1, "probability": 0.5},
        {"x": 1, "y": 1},
        {"x": 2, "y": 0, "terrainSet": 0, "terrain": 3, "bits": [3, 1, 0, -1, 5], "probability": -0.5},
        {"x": 6, "y": 0, "frames": 5, "durations": [0, 250, 7]},
        {"x": 0, "y": 2, "frames": 20, "data": ["1", "x", "extra"]},
        {"x": 3, "y": 3, "collisions": [{"points": [0, 0, 4, 0, 4]}, {"layer": 2, "points": [0, 0, 4, 0, 4, 4]},
                                        {"points": [0, 0, 4, 0, 4, 4, 9]}, 5]}])"),
                              8, 4);
    EXPECT_EQ(tileset->TilePositions(), (std::vector<TPoint>{{2, 0}, {6, 0}, {0, 2}, {3, 3}}));
    const TTileInfo* terrain = tileset->Tile(2, 0);
    EXPECT_EQ(terrain->TerrainSet, 0);
    // Terrain 3 does not exist in set 0, which holds two terrains, so it reads as -1. Bits 3 and 5
    // are out of range too, the list is padded to eight with -1, and the negative probability
    // becomes 0.
    EXPECT_EQ(terrain->Terrain, -1);
    EXPECT_EQ(terrain->Bits, (TPeeringBits{-1, 1, 0, -1, -1, -1, -1, -1}));
    EXPECT_EQ(terrain->Probability, 0.0);
    const TTileInfo* animated = tileset->Tile(6, 0);
    // Frames stop at the sheet's edge: from x 6 on eight columns only 2 fit, the durations are cut
    // to that count, and 0 is raised to 1.
    EXPECT_EQ(animated->Frames, 2);
    EXPECT_EQ(animated->Durations, (std::vector<int32_t>{1, 250}));
    const TTileInfo* data = tileset->Tile(0, 2);
    // Twenty frames from x 0 give 8 on this sheet, and data values beyond the two data layers are
    // dropped.
    EXPECT_EQ(data->Frames, 8);
    EXPECT_EQ(data->Data, (std::vector<std::string>{"1", "x"}));
    // Of the four collision entries only one survives, with three points.
    ASSERT_EQ(tileset->Tile(3, 3)->Collisions.size(), 1u);
    EXPECT_EQ(tileset->Tile(3, 3)->Collisions[0].Points.size(), 3u);
    // On 32 columns the same twenty frames stop at 16, a cap that holds even where the row has
    // room.
    EXPECT_EQ(Read(TilesetText(R"([{"x": 0, "y": 0, "frames": 20}])"), 32, 1)->Tile(0, 0)->Frames, 16);
    // Lenience ends at wrongly typed values inside a tile: a string bit, a fractional duration or
    // a string coordinate throws EJsonValue.
    EXPECT_THROW(Read(TilesetText(R"([{"x": 0, "y": 0, "bits": ["a"]}])")), EJsonValue);
    EXPECT_THROW(Read(TilesetText(R"([{"x": 0, "y": 0, "frames": 2, "durations": [1.5]}])")), EJsonValue);
    EXPECT_THROW(Read(TilesetText(R"([{"x": 0, "y": 0, "collisions": [{"points": [0, 0, 1, "a", 1, 1]}]}])")),
                 EJsonValue);
    // A fraction is written back as one.
    EXPECT_EQ(TilesetToJson(*Read(TilesetText(R"([{"x": 1, "y": 1, "probability": 0.25}])")))["tiles"][0]["probability"]
                  .dump(),
              "0.25");
}

TEST(ProjectTileset, MapCellsTravelAsFiveBytesEach)
{
    std::vector<uint8_t> cells = {2, 0, 1, 0, 0xFF, 0xFE, 0xFF, 3, 0, 1, 7, 0};
    const std::string map = R"({"width": 300, "height": 2, "seed": -1, "cells": ")" + EncodeBytes(cells) +
                            R"(", "cellTerrains": ")" + EncodeIntegers({5, -1, 7}) + R"("})";
    // Width 300 is read as 256, and a seed of -1 as all 32 bits set.
    const auto tileset = Read(TilesetText("[]", map.c_str()));
    const TTileMap& read = tileset->Map();
    EXPECT_EQ(read.Width(), 256);
    EXPECT_EQ(read.Seed(), 0xFFFFFFFFu);
    EXPECT_EQ(read.GetCell(0, 0), TMapCell::Create(2, 1, 7));
    EXPECT_TRUE(read.GetCell(1, 0).IsEmpty());
    EXPECT_TRUE(read.GetCell(2, 0).IsEmpty());
    EXPECT_EQ(read.GetCellTerrain(0, 0), 5);
    EXPECT_EQ(read.GetCellTerrain(2, 0), 7);
    // The three decoded terrains fill cells 0 to 2 in row order; the fourth cell, past them, reads
    // -1.
    EXPECT_EQ(read.GetCellTerrain(3, 0), -1);
    // Text that is not Base64 throws EBase64Error; Base64 whose bytes are no zlib stream throws
    // EZlibError.
    EXPECT_THROW(Read(TilesetText("[]", R"({"cells": "!!"})")), EBase64Error);
    EXPECT_THROW(Read(TilesetText("[]", R"({"cells": "AAAA"})")), EZlibError);

    TTileMap map2(2, 1);
    map2.SetCell(0, 0, TMapCell{-2, 5, 3});  // empty, however it is stored
    map2.SetCell(1, 0, TMapCell::Create(-1 + 300, 2, 0xF0));
    const std::vector<uint8_t> written = DecodeBytes(TileMapToJson(map2)["cells"].get<std::string>(), 100);
    EXPECT_EQ(written, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0x2B, 0x01, 2, 0, 0xF0}));
}

TEST(ProjectTileset, IntegerBlocksFillFromTheStart)
{
    std::vector<int32_t> values = {9, 9, 9};
    // Decoding two integers into three slots overwrites the first two and leaves the third as it
    // was.
    DecodeIntegers(EncodeIntegers({-2, 0x01020304}), values);
    EXPECT_EQ(values, (std::vector<int32_t>{-2, 0x01020304, 9}));
    EXPECT_EQ(DecodeBytes(EncodeIntegers({-2}), 10), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(ProjectTileset, GodotSettingsAndLayerBitsRoundTrip)
{
    const auto tileset = Read(R"({"physicsLayers": [{"layer": 4294967295, "mask": 2}],
        "godotExport": {"scale": 40, "scene": false, "occluders": "collisions", "occluderTolerance": 99}})");
    EXPECT_EQ(tileset->PhysicsLayers()[0].Layer, 0xFFFFFFFFu);
    // Scale 40 and tolerance 99 both come back as 16, while the layer keeps its full 32 bits.
    EXPECT_EQ(tileset->GodotExport.Scale, 16);
    EXPECT_FALSE(tileset->GodotExport.Scene);
    EXPECT_EQ(tileset->GodotExport.Occluders, TOccluderSource::Collisions);
    EXPECT_EQ(tileset->GodotExport.OccluderTolerance, 16);
    const TJson json = TilesetToJson(*tileset);
    EXPECT_EQ(json["physicsLayers"][0]["layer"], 4294967295u);
    const auto again = TilesetFromJson(json, 8, 4);
    EXPECT_TRUE(again->SameAs(tileset.get()));
    EXPECT_EQ(again->GodotExport.OccluderTolerance, 16);
}

} // namespace
} // namespace qm
