#pragma once
// One open document of the editor: the document with its undo history, the project file it came
// from (or its untitled number), a key unique within the run, and what the window keeps of it
// while another document is active. The window holds the sessions in one owning list in tab
// order; the free functions below search that list.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UExportTargets.h"
#include "model/UPalette.h"
#include "model/UTileMap.h"
#include "views/core/UOnionSkin.h"
#include "views/core/UViewFilters.h"

namespace qm {

class THistory;
class TSpriteDocument;

// The view and tool state of a document that is not the active one.
struct TDocumentViewState {
    bool Valid = false;  // saved at least once
    int32_t CanvasZoom = 0;
    TPointF CanvasOrigin;
    // The canvas showed its fit, untouched by the user: it is fitted again when shown.
    bool CanvasFitted = false;
    int32_t LayerIndex = 0;
    int32_t FrameIndex = 0;
    uint8_t Primary = 0;  // palette index, 0 = transparent
    uint8_t Secondary = 0;
    TIsoPlane IsoPlane = TIsoPlane::Top;
    int32_t IsoLevel = 0;
    int32_t AxisX2 = 0;  // symmetry axes, twice their position in pixels
    int32_t AxisY2 = 0;
    int32_t TerrainSet = 0;  // -1 = none
    int32_t Terrain = 0;     // -1 = none
    int32_t FrameDataType = 0;  // -1 = none
    TOnionSettings Onion;
    TCheckView CheckView = TCheckView::Normal;
    bool ShowIsolated = false;
    int32_t TestLight = 0;  // -1 = off
    bool MapMode = false;
    TPoint CurrentTile{-1, -1};
    // The glyph the font panel shows for a font document.
    int32_t FontGlyph = 0;  // tileset cell (column, row); (-1, -1) = none
    int32_t MapZoom = 0;
    TPointF MapOrigin;
    TRect MapSelection;  // in cells
    int32_t MapBrushWidth = 0;
    int32_t MapBrushHeight = 0;
    std::vector<TMapCell> MapBrushCells;  // row by row

    // Brings the layer, frame, colours, terrain and tile back into the ranges of ADocument, which
    // may have changed since the state was saved. Zooms, origins, the frame-data type and the map
    // brush are left as they are.
    void Clamp(const TSpriteDocument& ADocument);
};

class TDocumentSession {
public:
    // Takes ownership of ADocument. AUndoMemory is the history's budget in bytes; AUntitledNumber
    // is 0 for a document that came from a file.
    TDocumentSession(std::unique_ptr<TSpriteDocument> ADocument, std::string AFileName, int64_t AUndoMemory,
                     int32_t AUntitledNumber);
    ~TDocumentSession();
    TDocumentSession(const TDocumentSession&) = delete;
    TDocumentSession& operator=(const TDocumentSession&) = delete;

    TSpriteDocument& Document() const { return *FDocument; }
    THistory& History() const { return *FHistory; }
    const std::string& FileName() const { return FFileName; }
    // The document learns it too (its exports name it and never write over it).
    void SetFileName(std::string AValue);
    int32_t UntitledNumber() const { return FUntitledNumber; }
    // 1 for the first session of the run, then 2, 3 ...; never reused. The recovery store names
    // the session's snapshots by it.
    int32_t Key() const { return FKey; }

    // The name on the tab, in the window caption, the recovery sidecar and the save-changes list.
    std::string Title() const;
    bool Modified() const;
    // No file, nothing changed, nothing to undo or redo.
    bool IsPristine() const;

    TDocumentViewState View;
    // The tileset cell (column, row) chosen while the session is the active one, (-1, -1) for none.
    TPoint CurrentTile{-1, -1};
    // The glyph the font panel shows for a font document.
    int32_t FontGlyph = 0;
    // Last outcome of each export target run in this session, by ExportTargetKey.
    std::unordered_map<std::string, TExportOutcome> ExportOutcomes;
    bool AutosaveDirty = false;
    // The file of another kind the document was read from, while it has no project file.
    std::string ImportedFrom;
    // Every file it was read from (ImportedFrom first; all the pictures of a PNG sequence).
    std::vector<std::string> ImportedFiles;
    // The files the tab stands for on disk, which nothing but its own save replaces: its project
    // file, or, while it has none, the files it was imported from.
    std::vector<std::string> SourceFiles() const;
    TPaletteFileStamp PaletteStamp;
    bool PaletteLinkBroken = false;
    // Shown once in the status line when the session is first activated.
    std::string PaletteNotice;
    // The colours as they were when the document and its linked file last agreed (null before
    // the first check): a document palette that differs from it has edits the file lacks.
    std::shared_ptr<const TPalette> PaletteInStep;
    // A changed file whose colours the user chose not to take; its stamp is not asked about again.
    TPaletteFileStamp PaletteDeclined;

private:
    // The history goes before the document: its commands may still refer to it.
    std::unique_ptr<TSpriteDocument> FDocument;
    std::unique_ptr<THistory> FHistory;
    std::string FFileName;
    int32_t FUntitledNumber = 0;
    int32_t FKey = 0;
};

// Owns its sessions, in tab order.
using TSessionList = std::vector<std::unique_ptr<TDocumentSession>>;

// The first session whose file is AFileName, both made full paths; null for an empty name.
TDocumentSession* FindSessionByFile(const TSessionList& AList, const std::string& AFileName);
// The session whose document has the identity AIdentity; null when none has.
TDocumentSession* FindSessionByIdentity(const TSessionList& AList, uint64_t AIdentity);
// The list's only session when it is pristine; null otherwise.
TDocumentSession* FindPristineSession(const TSessionList& AList);
// The files every open tab stands for (SourceFiles), in tab order.
std::vector<std::string> OpenTabFiles(const TSessionList& AList);
// The file names of the sessions that have one, in list order. AActiveIndex is the index of the
// active session's name, or for an untitled active session that of the nearest named session
// before it (0 when none).
std::vector<std::string> SessionFileNames(const TSessionList& AList, const TDocumentSession* AActive,
                                          int32_t& AActiveIndex);

} // namespace qm
