#pragma once
// Which rows the tileset export dialog shows.

namespace qm {

enum class TTilesetExportFormat { Godot, Tiled, Ldtk };

} // namespace qm
