// Writes the seed corpora: small valid files made by our own writers. Run on demand with
//   build/tests/fuzz/fuzz_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteSeedCorpora*'
// and commit what changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "algorithms/UPngWriter.h"
#include "files/UProjectFile.h"
#include "model/USpriteDocument.h"
#include "support/TestPaths.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Puts one seed file in the corpus folder of the named target, creating the folder when needed.
// Because of ios::trunc, a rerun overwrites a seed of the same name instead of appending to it.
void WriteSeed(const std::string& ATarget, const std::string& AName, const std::string& ABytes)
{
    const fs::path folder = fs::path(QM_FUZZ_CORPUS_DIR) / ATarget;
    fs::create_directories(folder);
    std::ofstream(folder / AName, std::ios::binary | std::ios::trunc) << ABytes;
}

void WriteProject(const std::string& AName, const TSpriteDocument& ADocument)
{
    // Serializes with "/progetto" as the project folder, the same root that the palette link and
    // export paths in SmallAnimation sit under.
    WriteSeed("project", AName, TProjectSerializer::SaveToText(ADocument, "/progetto"));
}

// Builds a small animation that touches many optional parts of a document, so that fuzzing the
// project reader starts from input that reaches those branches: palette groups, variants and link,
// a blend mode, linked cels, a layer effect, parallax, a tag with facing, directions, grids with a
// guide, frame data and two export targets.
std::unique_ptr<TSpriteDocument> SmallAnimation()
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4, 3);
    doc->Palette().Add(0xFF102030u, "scuro");
    doc->Palette().Add(0x80FFEE00u, "");
    doc->Palette().AddGroup("rampa", {1, 2});
    doc->Palette().AddVariant("notte", -1);
    doc->Palette().SetLinkPath("/progetto/pal/a.gpl");
    doc->AddLayer("sopra", -1).SetBlendMode(TBlendMode::Screen);
    // The indices used below (layer 1, frame 2, the tag over frames 0 to 2) depend on this
    // AddLayer call and these two AddFrame calls running first.
    doc->AddFrame(-1, 120);
    doc->AddFrame(-1, 80);
    doc->Cel(0, 0).SetPixel(1, 1, 2);
    doc->Cel(1, 1).SetPixel(3, 2, 1);
    doc->LinkCels(0, {2}, 0);
    TLayerEffect effect;
    effect.EffectId = "outline";
    effect.Values = R"({"w":1})";
    effect.Zone = TRect::FromSize(0, 0, 2, 1);
    effect.SourceLayerId = doc->GetLayer(0).Id();
    effect.FrameIds = {doc->GetFrame(1).Id()};
    effect.Removed.push_back({doc->GetLayer(1).Id(), doc->GetFrame(0).Id(), {0, 1}});
    doc->GetLayer(1).SetEffect(effect);
    TLayerParallax parallax;
    parallax.FactorX = 50;
    doc->GetLayer(0).SetParallax(parallax);
    doc->AddTag("corsa", 0, 2, TAnimDirection::PingPong).SetFacing(TFacing::E);
    TDirectionSettings directions;
    directions.Count = TDirectionCount::Four;
    doc->SetDirections(directions);
    TGridSettings grids;
    grids.Add(TGridDef::Create(2, 2));
    grids.HasPivot = true;
    grids.Guides = {TGuide::Create(true, 1)};
    doc->SetGrids(grids);
    TFrameData data;
    data.AddBox("colpo", TRect::FromSize(0, 0, 2, 2));
    data.SetPoint("mano", {1, 1});
    data.SetEvent("passo", true);
    doc->EnsureFrameDataTypes(data);
    doc->SetFrameData(1, data);
    TExportTargets targets;
    TExportTarget sheet = TExportTarget::Default(TExportKind::GodotAnimations);
    sheet.Path = "/progetto/out/a.tres";
    sheet.PaletteShader = true;
    sheet.Cycles = {{"rampa", 100}};
    sheet.Occluders = TOccluderSource::Alpha;
    targets.Add(sheet);
    TExportTarget script = TExportTarget::Default(TExportKind::Script);
    script.ScriptParams = R"({"a":1})";
    targets.Add(script);
    doc->SetExportTargets(targets);
    return doc;
}

// Disabled so that normal test runs never rewrite the corpus. Each seed goes to the folder of the
// fuzz target that reads it: project, png or language.
TEST(FuzzSeeds, DISABLED_WriteSeedCorpora)
{
    // The smallest project seed: one opaque palette entry, one set pixel and one nine-slice.
    TSpriteDocument minimal(TDocumentKind::Static, 2, 2);
    minimal.Palette().Add(0xFF000000u, "");
    minimal.Cel(0, 0).SetPixel(0, 0, 1);
    minimal.SetNineSlices({TNineSlice::Create(-1, 1, 0, 0, 1)});
    WriteProject("minimal.quillmere", minimal);
    WriteProject("animation.quillmere", *SmallAnimation());

    // A tileset seed with one of each tileset part: a corner terrain set with one terrain, a
    // physics layer, a text data layer, and a tile with a triangle collision, a data value and
    // frames, plus a resized map.
    TSpriteDocument tiles(TDocumentKind::Static, 4, 2);
    tiles.Palette().Add(0xFF336699u, "");
    tiles.SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
    TTileset tileset;
    auto set = TTerrainSet::Create(TTerrainMode::Corners);
    set->Terrains().push_back(TTerrain::Create("erba", 1));
    tileset.TerrainSets().push_back(std::move(set));
    tileset.PhysicsLayers().push_back(TPhysicsLayer::Create("muro", 1, 1));
    tileset.DataLayers().push_back(TDataLayer::Create("nome", TDataKind::Text));
    TTileInfo& tile = tileset.EnsureTile(0, 0);
    tile.TerrainSet = 0;
    tile.Terrain = 0;
    tile.Probability = 0.5;
    tile.Collisions.push_back({0, {{0, 0}, {2, 0}, {2, 2}}});
    tile.SetDataValue(0, "x");
    tile.SetFrames(2, 100);
    tileset.Map().Resize(3, 2);
    tileset.Map().SetCell(1, 1, TMapCell::Create(1, 0, 3));
    tileset.Map().SetCellTerrain(0, 0, 0);
    // SetTileset is given the address of a local tileset, which stays alive until WriteProject
    // below has written the document.
    tiles.SetTileset(&tileset);
    WriteProject("tileset.quillmere", tiles);

    // A font seed with two glyphs and a kerning pair between them.
    TSpriteDocument font(TDocumentKind::Static, 4, 2);
    font.SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
    TBitmapFont glyphs(2, 2);
    glyphs.AddGlyph(TFontGlyph::Create('a', 2));
    glyphs.AddGlyph(TFontGlyph::Create('b', 3));
    glyphs.SetKerning('a', 'b', -1);
    font.SetFont(&glyphs);
    WriteProject("font.quillmere", font);

    // A reference seed: the document's first layer becomes a reference layer holding a one-pixel
    // image.
    TSpriteDocument reference(TDocumentKind::Static, 2, 2);
    TSpriteLayer& layer = reference.GetLayer(0);
    layer.SetKind(TLayerKind::Reference);
    layer.SetReference(TReferenceImage::Create(1, 1, {0xFF00FF00u}));
    WriteProject("reference.quillmere", reference);

    // The PNG seeds cover both writers: RGBA with opaque, translucent and fully transparent
    // pixels, and indexed with a fully transparent palette entry.
    std::ostringstream rgba;
    WritePngRgba(rgba, 2, 2, std::vector<TAlphaColor>{0xFF000000u, 0x80FF0000u, 0x0000FF00u, 0xFFFFFFFFu});
    WriteSeed("png", "rgba.png", rgba.str());
    std::ostringstream indexed;
    WritePngIndexed(indexed, 3, 2, std::vector<uint8_t>{0, 1, 2, 2, 1, 0},
                    std::vector<TAlphaColor>{0x00000000u, 0xFFFF0000u, 0x800000FFu});
    WriteSeed("png", "indexed.png", indexed.str());

    WriteSeed("language", "table.json",
              "{\n \"Livello 1\": \"Layer 1\",\n \"Dimensione non valida: %d x %d\": \"Invalid size: %d x %d\",\n"
              " \"Colore non valido: %s\": \"Invalid colour: %s\",\n \"Menu\\u0004File\": \"File\",\n"
              " \"vuoto\": \"\",\n \"numero\": 3\n}\n");
}

} // namespace
} // namespace qm::test
