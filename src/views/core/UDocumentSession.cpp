/*
 * Keeps one open document together with its undo history, file name, untitled number and a
 * run-wide key, and restores a background document's saved view state within the ranges its
 * document has now. The constructor and SetFileName pass the full path of the name on to the
 * document. The free functions walk the owning session list in tab order, comparing resolved paths
 * or document identities.
 */
#include "views/core/UDocumentSession.h"

#include <algorithm>
#include <filesystem>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"

namespace qm {

namespace {

// Pre-incremented in the constructor, so the first session gets key 1.
int32_t GSessionKeyCounter = 0;

} // namespace

void TDocumentViewState::Clamp(const TSpriteDocument& ADocument)
{
    // The max(0, count - 1) keeps the upper bound from going below the lower one on an empty
    // document, as std::clamp requires; with 3 layers an index of 5 becomes 2.
    LayerIndex = std::clamp(LayerIndex, 0, std::max(0, ADocument.LayerCount() - 1));
    FrameIndex = std::clamp(FrameIndex, 0, std::max(0, ADocument.FrameCount() - 1));
    // Pixel index i shows palette entry i - 1, so the count itself is a valid index.
    const int32_t colors = std::min(ADocument.Palette().Count(), 255);
    // Capping the count at 255 keeps the result in a byte; with 16 colours a Primary of 40 becomes
    // 16.
    Primary = static_cast<uint8_t>(std::min<int32_t>(Primary, colors));
    Secondary = static_cast<uint8_t>(std::min<int32_t>(Secondary, colors));

    const TTileset* tileset = ADocument.Tileset();
    // Without a tileset, map mode and every tile and terrain choice are reset to none.
    if (tileset == nullptr) {
        MapMode = false;
        CurrentTile = {-1, -1};
        TerrainSet = -1;
        Terrain = -1;
        return;
    }
    const auto& sets = tileset->TerrainSets();
    if (sets.empty()) {
        TerrainSet = -1;
        Terrain = -1;
    } else {
        // The set is clamped first because the terrain's range depends on which set it picks.
        TerrainSet = std::clamp(TerrainSet, 0, static_cast<int32_t>(sets.size()) - 1);
        const int32_t terrains = static_cast<int32_t>(sets[TerrainSet]->Terrains().size());
        Terrain = terrains == 0 ? -1 : std::clamp(Terrain, 0, terrains - 1);
    }
    const TSheetLayout& sheet = ADocument.Sheet();
    // Only the upper bounds are checked, so the (-1, -1) "none" tile passes through unchanged.
    if (CurrentTile.X >= sheet.Columns || CurrentTile.Y >= sheet.Rows) CurrentTile = {-1, -1};
}

TDocumentSession::TDocumentSession(std::unique_ptr<TSpriteDocument> ADocument, std::string AFileName,
                                   int64_t AUndoMemory, int32_t AUntitledNumber)
    : FDocument(std::move(ADocument)),
      FHistory(std::make_unique<THistory>(AUndoMemory)),
      FFileName(std::move(AFileName)),
      FUntitledNumber(AUntitledNumber),
      FKey(++GSessionKeyCounter)
{
    // An empty name leaves the document's own file name untouched.
    if (FDocument && !FFileName.empty()) FDocument->SetFileName(FullPath(FFileName));
}

void TDocumentSession::SetFileName(std::string AValue)
{
    FFileName = std::move(AValue);
    if (FDocument) FDocument->SetFileName(FullPath(FFileName));
}

TDocumentSession::~TDocumentSession()
{
    // The history goes first, while the document its commands may refer to still exists.
    FHistory.reset();
    FDocument.reset();
}

std::string TDocumentSession::Title() const
{
    // Only the stem is shown, so "dir/hero.x" gives "hero".
    if (!FFileName.empty()) return std::filesystem::path(FFileName).stem().string();
    // Numbers 0 and 1 both give the bare label; only the second and later untitled documents show
    // their number.
    if (FUntitledNumber >= 2) return TranslateFmt("Senza titolo %d", FUntitledNumber);
    return Translate("Senza titolo");
}

std::vector<std::string> TDocumentSession::SourceFiles() const
{
    if (!FFileName.empty()) return {FFileName};
    return ImportedFiles;
}

bool TDocumentSession::Modified() const { return FHistory->Modified(); }

bool TDocumentSession::IsPristine() const
{
    // All four must hold: a named session, or one with any undo or redo step, is never pristine.
    return FFileName.empty() && !FHistory->Modified() && !FHistory->CanUndo() && !FHistory->CanRedo();
}

TDocumentSession* FindSessionByFile(const TSessionList& AList, const std::string& AFileName)
{
    // Untitled sessions have empty names, so they are never found this way.
    if (AFileName.empty()) return nullptr;
    // Resolved once. Both sides are compared as resolved paths, so two spellings of the same file
    // match.
    const std::string wanted = ResolvedPath(AFileName);
    for (const auto& session : AList) {
        if (!session->FileName().empty() && ResolvedPath(session->FileName()) == wanted) return session.get();
    }
    return nullptr;
}

TDocumentSession* FindSessionByIdentity(const TSessionList& AList, uint64_t AIdentity)
{
    for (const auto& session : AList)
        if (AIdentity != 0 && session->Document().Identity() == AIdentity) return session.get();
    return nullptr;
}

TDocumentSession* FindPristineSession(const TSessionList& AList)
{
    // A lone pristine tab can be replaced, but not one among several tabs.
    if (AList.size() == 1 && AList.front()->IsPristine()) return AList.front().get();
    return nullptr;
}

std::vector<std::string> OpenTabFiles(const TSessionList& AList)
{
    std::vector<std::string> files;
    for (const auto& session : AList)
        for (std::string& file : session->SourceFiles()) files.push_back(std::move(file));
    return files;
}

std::vector<std::string> SessionFileNames(const TSessionList& AList, const TDocumentSession* AActive,
                                          int32_t& AActiveIndex)
{
    std::vector<std::string> names;
    // With [A named, B untitled, C named] and B active, names are [A, C] and the index stays 0
    // (A). An untitled first tab leaves it at 0 too.
    AActiveIndex = 0;
    for (const auto& session : AList) {
        if (!session->FileName().empty()) names.push_back(session->FileName());
        if (session.get() == AActive && !names.empty()) AActiveIndex = static_cast<int32_t>(names.size()) - 1;
    }
    return names;
}

} // namespace qm
