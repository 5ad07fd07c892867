#pragma once
// Holds the worker behind an export's progress dialog at one stage, for tests.

#include "effects/ui/UPreviewWorker.h"
#include "export/TileExportTestSupport.h"
#include "export/ULdtkExport.h"
#include "mainwindow/parts/UTilesetExportPart.h"
#include "support/ThreadHold.h"

#include <chrono>
#include <string>
#include <vector>

namespace qm::test {

// Holds the worker behind an export's progress dialog at the first probe of one stage until
// Release, however fast the machine; later probes pass. Ends with no worker left running.
class TProgressHold : public TThreadHold {
public:
    explicit TProgressHold(TProgressStage AStage)
    {
        SetProgressProbeForTesting([this, AStage](TProgressStage AAt) {
            if (AAt == AStage) HoldFirst(std::chrono::seconds(30));
        });
    }
    ~TProgressHold()
    {
        Release();
        JoinRetiredPreviewWorkers();
        SetProgressProbeForTesting(nullptr);
    }
};

// The exports that write behind a progress window, of a tileset named "grande" with a large test
// map into AOut (the map's picture as AMapPng): the command, the files it writes and what the
// status line says once they are written.
struct TProgressExport {
    const char* Name;
    const char* Command;
    std::vector<std::string> Files;
    std::string Written;
};

inline std::vector<TProgressExport> ProgressExports(const std::string& AOut, const std::string& AMapPng)
{
    const TLdtkExportFiles ldtk = LdtkExportFiles(TileExportSettings(AOut, "grande"));
    return {
        {"LDtk", "File/Esporta/Tileset per LDtk…", {ldtk.Ldtk, ldtk.Png}, "Progetto LDtk esportato in " + ldtk.Ldtk},
        {"map PNG", "File/Esporta/Mappa di prova in PNG…", {AMapPng}, "Mappa esportata in " + AMapPng},
    };
}

} // namespace qm::test
