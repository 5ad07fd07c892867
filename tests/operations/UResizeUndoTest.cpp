// Undo and redo of a resize give back the whole document, not only its size: cels and their
// links, frame data, nine-slices, layer effects, reference pictures, grids, the tileset and the
// selection. Everything the project file stores is compared through the project writer; what
// it does not store (the selection, which cels share one buffer) is compared here directly.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OperationTestUtils.h"
#include "files/UProjectFile.h"
#include "model/UGridSettings.h"
#include "model/USelection.h"
#include "model/UTileset.h"
#include "operations/UResize.h"

using namespace qm;
using namespace qm::test;

namespace {

struct TWholeDocument {
    std::string Project;
    std::vector<std::string> Picture;
    TRect SelectionBounds;
    std::vector<uint8_t> SelectionMask;
    int32_t SelectionWidth = 0;
    // For every layer and frame, the first frame whose cel is the same buffer.
    std::vector<int32_t> SharedWith;

    friend bool operator==(const TWholeDocument&, const TWholeDocument&) = default;
};

TWholeDocument WholeDocument(const TSpriteDocument& ADocument)
{
    TWholeDocument whole;
    whole.Project = TProjectSerializer::SaveToText(ADocument, "");
    whole.Picture = DocumentPicture(ADocument);
    const TSelection& selection = ADocument.Selection();
    whole.SelectionBounds = selection.Bounds();
    whole.SelectionWidth = selection.Width();
    const TPixelBuffer& mask = selection.Mask();
    whole.SelectionMask.assign(mask.Data(), mask.Data() + mask.ByteSize());
    for (int32_t l = 0; l < ADocument.LayerCount(); ++l)
        for (int32_t f = 0; f < ADocument.FrameCount(); ++f) {
            int32_t first = 0;
            while (&ADocument.Cel(l, first) != &ADocument.Cel(l, f)) ++first;
            whole.SharedWith.push_back(first);
        }
    return whole;
}

TResizeOptions Options(int32_t AWidth, int32_t AHeight)
{
    TResizeOptions options;
    options.Method = TScaleMethod::Nearest;
    options.Width = AWidth;
    options.Height = AHeight;
    options.ScaleSpacing = true;
    return options;
}

void SelectRect(TSpriteDocument& ADocument, const TRect& ARect)
{
    TSelection selection(ADocument.Width(), ADocument.Height());
    selection.SelectRect(ARect);
    ADocument.SetSelection(selection);
}

// An 8 x 8 animation of three frames, the first two sharing their cels, with frame data, a
// whole-canvas nine-slice, a layer effect, a reference picture, grids and a selection.
std::unique_ptr<TSpriteDocument> AnimationDocument()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 8, 8);
    for (int32_t i = 1; i <= 4; ++i) document->Palette().Add(0xFF000000u + static_cast<uint32_t>(i * 40), "c");
    document->Cel(0, 0).FillRect({1, 1, 4, 3}, 2);
    document->DuplicateFrameLinked(0);
    document->AddFrame(-1, 70);
    document->Cel(0, 2).SetPixel(7, 7, 3);
    TSpriteLayer& light = document->AddLayer("Luce", 1);
    document->Cel(1, 2).FillRect({0, 4, 8, 8}, 4);
    TLayerEffect effect;
    effect.EffectId = "test.not-registered";
    effect.Values = "{}";
    effect.Zone = {0, 0, 4, 2};
    effect.SelectionBounds = {1, 1, 3, 2};
    effect.SelectionMask = {1, 0};
    effect.Removed = {{1, 2, {1, 2, 3, 4, 5, 6, 7, 8}}};
    light.SetEffect(effect);
    TSpriteLayer& reference = document->AddLayer("Riferimento", 2);
    reference.SetKind(TLayerKind::Reference);
    TReferenceImage picture = TReferenceImage::Create(2, 1, {0xFF112233u, 0xFF445566u});
    picture.X = 3;
    picture.Y = 1;
    reference.SetReference(picture);

    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 0));
    types.Add(TFrameDataType::Create("foot", TFrameDataKind::Point, 1));
    types.Add(TFrameDataType::Create("step", TFrameDataKind::Event, 2));
    document->SetFrameDataTypes(types);
    TFrameData data;
    data.AddBox("hit", {1, 2, 5, 3});
    data.SetPoint("foot", {5, 7});
    data.SetEvent("step", true);
    document->SetFrameData(0, data);
    data.AddBox("hit", {0, 0, 2, 2});
    document->SetFrameData(2, data);

    document->SetNineSlices({TNineSlice::Create(-1, 2, 1, 3, 2)});
    TGridSettings grids = document->Grids();
    grids.HasPivot = true;
    grids.Pivot = {3, 7};
    grids.Guides.push_back(TGuide::Create(true, 5));
    document->SetGrids(grids);
    SelectRect(*document, {1, 2, 6, 5});
    return document;
}

// A tileset sheet of 2 x 2 cells of 8 x 8 with spacing 1 and margin 1, collisions, terrains,
// a painted map, a cell nine-slice and a selection.
std::unique_ptr<TSpriteDocument> TilesetDocument()
{
    const TSheetLayout layout = TSheetLayout::Create(8, 8, 2, 2, 1, 1);
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, layout.SheetWidth(), layout.SheetHeight());
    document->Palette().Add(0xFFFF0000u, "rosso");
    document->SetSheet(layout);
    document->Cel(0, 0).FillRect({1, 1, 9, 9}, 1);
    TTileset tileset;
    auto set = TTerrainSet::Create(TTerrainMode::Corners);
    set->Terrains() = {TTerrain::Create("Erba", 0)};
    tileset.TerrainSets().push_back(std::move(set));
    TTileInfo& tile = tileset.EnsureTile(1, 0);
    tile.TerrainSet = 0;
    tile.Terrain = 0;
    tile.Collisions.push_back({0, {{0, 0}, {8, 0}, {8, 3}}});
    tileset.PhysicsLayers() = {TPhysicsLayer::Create("terra", 1, 1)};
    tileset.Map().SetCell(2, 3, TMapCell::Create(1, 0, 2));
    tileset.Map().SetCellTerrain(2, 3, 0);
    tileset.GodotExport.Folder = "/tmp/livello";
    document->SetTileset(&tileset);
    document->SetNineSlices({TNineSlice::Create(3, 2, 2, 2, 2)});
    SelectRect(*document, {0, 0, 9, 9});
    return document;
}

TEST(ResizeUndo, UndoAndRedoGiveBackTheWholeDocument)
{
    const struct {
        const char* name;
        std::function<std::unique_ptr<TSpriteDocument>()> make;
        TResizeOptions options;
    } cases[] = {
        {"animation doubled", AnimationDocument, Options(16, 16)},
        {"animation halved", AnimationDocument, Options(4, 4)},
        {"tileset cells doubled", TilesetDocument, Options(16, 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = c.make();
        THistory history(int64_t{1} << 26);
        const TWholeDocument before = WholeDocument(*document);
        RunResizeDocument(*document, history, c.options);
        const TWholeDocument after = WholeDocument(*document);
        ASSERT_NE(after.Project, before.Project);
        EXPECT_TRUE(document->Selection().IsEmpty());
        history.Undo();
        EXPECT_TRUE(WholeDocument(*document) == before) << "undone";
        history.Redo();
        EXPECT_TRUE(WholeDocument(*document) == after) << "redone";
        history.Undo();
        EXPECT_TRUE(WholeDocument(*document) == before) << "undone again";
        // The undone document resizes again exactly as the first time.
        history.Redo();
        history.Undo();
        RunResizeDocument(*document, history, c.options);
        EXPECT_TRUE(WholeDocument(*document) == after) << "resized again";
    }
}

} // namespace
