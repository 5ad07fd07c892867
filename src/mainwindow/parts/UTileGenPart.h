#pragma once
// Tiles made for the active tileset: tiles from the drawn pieces, a turned or mirrored copy of a
// tile, the procedural terrain generator; a new tileset document made from a sample picture;
// and the window that imports RPG Maker tileset sheets. The generator's and the sample dialog's
// settings last confirmed are kept for the life of the window, never in the preferences.

#include "mainwindow/UWindowPart.h"

#include <functional>
#include <memory>

namespace qm {

struct TSampleTilesetOptions;
struct TTerrainGenParams;

class TTileGenPart final : public TWindowPart {
public:
    explicit TTileGenPart(IWindowHost& AHost);
    ~TTileGenPart() override;

    void AddMenuCommands(TMenuCommands& ACommands) override;

    void ActGenerateTiles();
    void ActCopyTransformed();
    void ActImportRpgMaker();
    void ActGenerateTerrain();
    void ActTilesetFromSample();
    const TSampleTilesetOptions& SampleOptions() const { return *FSampleOptions; }

private:
    // A generation's error is shown in a message box; false then.
    bool RunTileGeneration(const std::function<void()>& AGenerate);

    std::shared_ptr<TTerrainGenParams> FTerrainGenParams;
    bool FTerrainGenUsed = false;
    std::shared_ptr<TSampleTilesetOptions> FSampleOptions;
};

} // namespace qm
