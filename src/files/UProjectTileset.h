#pragma once
// The "tileset" object of the project file: terrain sets, per-tile properties, physics and data
// layers, Godot export settings and the test map, whose cells and terrains travel as byte
// blocks.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "files/UProjectCodecs.h"
#include "model/UTileset.h"

namespace qm {

TJson TilesetToJson(const TTileset& ATileset);
// Reads for a sheet of AColumns x ARows cells; the caller owns the result. Failures propagate.
std::unique_ptr<TTileset> TilesetFromJson(const TJson& AObject, int32_t AColumns, int32_t ARows);

TJson TileMapToJson(const TTileMap& AMap);
void TileMapFromJson(const TJson& AObject, TTileMap& AMap);

// Each value as four bytes, signed little-endian, then a byte block.
std::string EncodeIntegers(const std::vector<int32_t>& AValues);
// Fills AValues from the start with as many values as both hold; the rest keeps its values.
void DecodeIntegers(std::string_view AText, std::vector<int32_t>& AValues);

// Names compared ignoring letter case; anything else gives CornersAndSides and Text.
TTerrainMode ParseTerrainMode(std::string_view AText);
TDataKind ParseDataKind(std::string_view AText);

} // namespace qm
