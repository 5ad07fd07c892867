/*
 * Helpers for the project-file and recovery tests. TScratchFolder gives each user its own
 * temporary folder and points XDG_CONFIG_HOME inside it, so it has to exist before any code reads
 * that variable. The Make* builders fill documents only through the model's setters. ProjectText
 * and LoadText run the serializer in each direction, and ExpectSameDocument, with
 * ExpectSameEffect, checks that a loaded document matches the one it came from.
 */
#pragma once
// Shared by the project-file and recovery tests: a scratch folder (which also stands in for
// the per-user settings folder), documents that use every part of the format, and a field by
// field comparison of two documents.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "files/UProjectFile.h"
#include "model/DocumentTestUtils.h"
#include "model/USpriteDocument.h"

namespace qm::test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed again; XDG_CONFIG_HOME points
// into it so nothing touches the real settings folder.
class TScratchFolder {
public:
    TScratchFolder()
    {
        // mkdtemp replaces the six X's in place with a unique name and creates the folder, so
        // pattern must be a writable buffer.
        std::string pattern = (fs::temp_directory_path() / "qm-files-XXXXXX").string();
        Path = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", (fs::path(Path) / "config").c_str(), 1);
    }
    ~TScratchFolder()
    {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code error;
        fs::remove_all(Path, error);
    }
    // Joins a name onto the folder, so folder / "x.txt" gives that file's full path as a string.
    std::string operator/(const std::string& AName) const { return (fs::path(Path) / AName).string(); }

    std::string Path;
};

inline std::string ReadWholeFile(const std::string& AFileName)
{
    // Binary mode reads bytes unchanged, with no newline translation.
    std::ifstream file(AFileName, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline void WriteWholeFile(const std::string& AFileName, const std::string& AText)
{
    // trunc empties any existing file before writing.
    std::ofstream file(AFileName, std::ios::binary | std::ios::trunc);
    file << AText;
}

inline void FillPattern(TPixelBuffer& ACel, int32_t ASeed, int32_t AColors)
{
    for (int32_t y = 0; y < ACel.Height(); ++y)
        for (int32_t x = 0; x < ACel.Width(); ++x)
            ACel.SetPixel(x, y, static_cast<uint8_t>((x * 7 + y * 3 + ASeed * 5) % (AColors + 1)));
}

// An animation using every section an animation can carry: palette with groups, variants and
// a link, reference and normal-map layers, linked cels, an effect, parallax, tags with a
// facing, directions, grids, frame data and export targets.
inline std::unique_ptr<TSpriteDocument> MakeRichAnimation(const std::string& AFolder)
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 12);
    TPalette& palette = doc->Palette();
    palette.SetPaletteName("Notte è scura");
    palette.SetChannelBits(5);
    // Each name uses the count before the add, giving "c1" through "c5".
    for (const TAlphaColor color : {0xFF102030u, 0xFF405060u, 0x80FF8000u, 0xFF00FF00u, 0xFFFFFFFFu})
        palette.Add(color, "c" + std::to_string(palette.Count() + 1));
    // This group repeats index 2, and the next group has no name and no members.
    palette.AddGroup("ramp", {1, 2, 2, 5});
    palette.AddGroup("", {});
    palette.AddVariant("notte", -1);
    palette.SetVariantColor(0, 2, 0xFF000080u);
    palette.SetMaxColors(32);
    palette.SetLinkPath((fs::path(AFolder) / "pal" / "main.gpl").string());
    doc->AddLayer("ombra", -1);
    TSpriteLayer& reference = doc->AddLayer("riferimento", -1);
    reference.SetKind(TLayerKind::Reference);
    // Six pixels for a 3 × 2 image, mixing full, partial and zero alpha.
    TReferenceImage image = TReferenceImage::Create(3, 2, {0xFF112233u, 0x80445566u, 0, 0xFFFFFFFFu, 0xFF000000u, 0x01020304u});
    image.X = -2;
    image.Y = 5;
    image.Scale = 250;
    reference.SetReference(image);
    TSpriteLayer& normals = doc->AddLayer("normali", -1);
    normals.SetKind(TLayerKind::Normals);
    doc->GetLayer(0).SetOpacity(128);
    doc->GetLayer(0).SetBlendMode(TBlendMode::Multiply);
    doc->GetLayer(1).SetVisible(false);
    doc->GetLayer(1).SetLocked(true);
    // Five more frames with durations 90, 100, 110, 120 and 130.
    for (int32_t f = 1; f < 6; ++f) doc->AddFrame(-1, 80 + f * 10);
    for (int32_t f = 0; f < doc->FrameCount(); ++f)
        for (int32_t l = 0; l < doc->LayerCount(); ++l) FillPattern(doc->Cel(l, f), f * 4 + l, 5);
    doc->LinkCels(0, {2, 5}, 0);
    doc->LinkCels(1, {4}, 3);
    TLayerParallax parallax;
    parallax.FactorX = 50;
    parallax.RepeatY = true;
    parallax.AutoX = -30;
    parallax.OffsetY = 7;
    doc->GetLayer(1).SetParallax(parallax);
    TLayerEffect effect;
    effect.EffectId = "outline";
    effect.Values = R"({"width":2,"colour":"rosso","nested":{"b":1,"a":[1,2]}})";
    effect.Zone = TRect::FromSize(1, 2, 4, 3);
    effect.SelectionBounds = TRect::FromSize(1, 2, 2, 2);
    // Four entries, one per pixel of the 2 × 2 selection bounds.
    effect.SelectionMask = {1, 0, 1, 1};
    effect.SourceLayerId = doc->GetLayer(0).Id();
    effect.SourceFrameId = doc->GetFrame(2).Id();
    effect.FrameIds = {doc->GetFrame(1).Id(), doc->GetFrame(3).Id()};
    effect.NewFrames = true;
    effect.HandEdited = true;
    // Twelve bytes of value 3 are kept for the removed cel.
    effect.Removed.push_back({doc->GetLayer(1).Id(), doc->GetFrame(1).Id(), std::vector<uint8_t>(12, 3)});
    doc->GetLayer(1).SetEffect(effect);
    // Frames 1 to 3, played ping-pong and facing SE.
    TAnimTag& walk = doc->AddTag("cammina", 1, 3, TAnimDirection::PingPong);
    walk.SetFacing(TFacing::SE);
    TAnimTag& idle = doc->AddTag("fermo", 4, 5, TAnimDirection::Reverse);
    // A tag colour whose alpha is below 0xFF.
    idle.SetColor(0x7F00FFEEu);
    TDirectionSettings directions;
    directions.Count = TDirectionCount::Eight;
    directions.DrawnSide = TDrawnSide::Left;
    directions.Naming = TDirectionNaming::Words;
    doc->SetDirections(directions);
    TGridSettings grids;
    TGridDef grid = TGridDef::Create(8, 4);
    grid.OffsetX = 1;
    grid.Style = TGridStyle::Dots;
    grid.Color = 0x12345678u;
    grids.Add(grid);
    grids.Add(TGridDef::Create(3, 3));
    grids.SnapEnabled = true;
    grids.SnapMode = TSnapMode::Vertex;
    grids.SnapGrid = 1;
    grids.IsoEnabled = true;
    grids.Iso.Projection = TIsoProjection::OneToOne;
    grids.Iso.TileWidth = 24;
    grids.Light = TLightDirection::SouthEast;
    grids.HasPivot = true;
    grids.Pivot = {8, 11};
    grids.Guides = {TGuide::Create(true, 4), TGuide::Create(false, 12)};
    doc->SetGrids(grids);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 3));
    types.Add(TFrameDataType::Create("mano", TFrameDataKind::Point, 1));
    types.Add(TFrameDataType::Create("passo", TFrameDataKind::Event, 7));
    doc->SetFrameDataTypes(types);
    TFrameData data;
    data.AddBox("hit", TRect::FromSize(2, 3, 5, 4));
    data.SetPoint("mano", {16, 12});
    data.SetEvent("passo", true);
    doc->SetFrameData(1, data);
    TExportTargets targets;
    TExportTarget png = TExportTarget::Default(TExportKind::Png);
    png.Path = (fs::path(AFolder) / "out" / "frame.png").string();
    png.Frame = 2;
    png.Indexed = true;
    png.Scale = 3;
    targets.Add(png);
    TExportTarget frames = TExportTarget::Default(TExportKind::GodotAnimations);
    // Outside the project's folder, beside it: stored "../elsewhere/anim.tres" however deep the
    // temporary folder lies.
    frames.Path = (fs::path(AFolder).parent_path() / "elsewhere" / "anim.tres").string();
    frames.TagName = "cammina";
    frames.Layout = TExportSheetLayout::Grid;
    frames.Columns = 3;
    frames.NormalMap = true;
    frames.NormalYDown = true;
    frames.Occluders = TOccluderSource::Alpha;
    frames.OccluderTolerance = 2;
    frames.AnimBoxes = true;
    frames.AnimEvents = true;
    frames.PaletteShader = true;
    frames.Cycles = {{"ramp", 120}};
    frames.Variants = TExportVariants::Single;
    frames.VariantName = "notte";
    frames.Enabled = false;
    targets.Add(frames);
    TExportTarget script = TExportTarget::Default(TExportKind::Script);
    script.Script = "mio.exporter";
    // Parameters as JSON text that holds a non-ASCII value.
    script.ScriptParams = R"({"z":1,"a":"è"})";
    targets.Add(script);
    doc->SetExportTargets(targets);
    return doc;
}

// A 32 x 16 static tileset of 4 x 2 cells of 8 x 8 with terrains, tiles and a painted map.
inline std::unique_ptr<TSpriteDocument> MakeTilesetDocument()
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 16);
    doc->Palette().Add(0xFF336699u, "blu");
    doc->Palette().Add(0xFF996633u, "terra");
    FillPattern(doc->Cel(0, 0), 3, 2);
    // A 4 × 2 grid of 8 × 8 cells exactly covers the 32 × 16 image.
    doc->SetSheet(TSheetLayout::Create(8, 8, 4, 2, 0, 0));
    TTileset tileset;
    auto set = TTerrainSet::Create(TTerrainMode::Corners);
    set->Terrains().push_back(TTerrain::Create("erba", 0));
    set->Terrains().push_back(TTerrain::Create("acqua", 5));
    tileset.TerrainSets().push_back(std::move(set));
    tileset.TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::Sides));
    // A mask with the top bit set, which needs the full unsigned 32-bit range.
    tileset.PhysicsLayers().push_back(TPhysicsLayer::Create("muri", 0x80000001u, 3));
    tileset.DataLayers().push_back(TDataLayer::Create("solido", TDataKind::Bool));
    tileset.DataLayers().push_back(TDataLayer::Create("nome", TDataKind::Text));
    TTileInfo& first = tileset.EnsureTile(1, 0);
    first.TerrainSet = 0;
    first.Terrain = 1;
    // One entry per peering bit, eight in all.
    first.Bits = {0, 1, -1, 1, 0, -1, 1, 1};
    first.Probability = 0.25;
    first.Collisions.push_back({0, {{0, 0}, {8, 0}, {8, 8}, {0, 5}}});
    first.SetDataValue(0, "true");
    // A text value with non-ASCII characters.
    first.SetDataValue(1, "ponte «A»");
    TTileInfo& animated = tileset.EnsureTile(0, 1);
    animated.SetFrames(3, 100);
    // These durations replace the 100 ms set by SetFrames, one per frame.
    animated.Durations = {50, 150, 1000};
    tileset.Map().Resize(5, 3);
    tileset.Map().SetSeed(0xDEADBEEFu);
    tileset.Map().SetCell(0, 0, TMapCell::Create(1, 0, TMapCell::kFlipHorizontal | TMapCell::kTranspose));
    tileset.Map().SetCell(4, 2, TMapCell::Create(3, 1, 0));
    tileset.Map().SetCellTerrain(2, 1, 1);
    tileset.Map().SetVertexTerrain(5, 3, 0);
    // The export settings stored with the tileset, including a relative folder and a scale of 2.
    tileset.GodotExport.Folder = "godot/tiles";
    tileset.GodotExport.Name = "terreno";
    tileset.GodotExport.Scale = 2;
    tileset.GodotExport.Scene = false;
    tileset.GodotExport.Occluders = TOccluderSource::Collisions;
    tileset.GodotExport.OccluderTolerance = 3;
    doc->SetTileset(&tileset);
    return doc;
}

// A 16 x 8 bitmap font of two 8 x 8 cells with kerning.
inline std::unique_ptr<TSpriteDocument> MakeFontDocument()
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 8);
    doc->Palette().Add(0xFF000000u, "");
    FillPattern(doc->Cel(0, 0), 1, 1);
    doc->SetSheet(TSheetLayout::Create(8, 8, 2, 1, 0, 0));
    TBitmapFont font(8, 8);
    font.AddGlyph(TFontGlyph::Create('A', 6));
    // A code point above 0xFFFF, so glyph codes must hold more than 16 bits.
    font.AddGlyph(TFontGlyph::Create(0x1F600, -1));
    // Negative kerning, and below it negative spacing.
    font.SetKerning('A', 0x1F600, -2);
    font.SetBaseline(7);
    font.SetSpacing(-1);
    font.SetMonospace(true);
    doc->SetFont(&font);
    return doc;
}

inline std::string ProjectText(const TSpriteDocument& ADocument, const std::string& ABaseFolder = {})
{
    // ABaseFolder goes straight to the serializer and is empty by default.
    return TProjectSerializer::SaveToText(ADocument, ABaseFolder);
}

inline std::unique_ptr<TSpriteDocument> LoadText(const std::string& AText, const std::string& ABaseFolder = {})
{
    return LoadProjectText(AText, ABaseFolder);
}

// Effects name layers and frames by identifier; two documents agree when the identifiers
// stand at the same indices.
inline void ExpectSameEffect(const TSpriteDocument& A, const TLayerEffect& AEffect, const TSpriteDocument& B,
                             const TLayerEffect& BEffect)
{
    EXPECT_EQ(AEffect.EffectId, BEffect.EffectId);
    EXPECT_EQ(AEffect.Values, BEffect.Values);
    EXPECT_EQ(AEffect.Zone, BEffect.Zone);
    EXPECT_EQ(AEffect.SelectionBounds, BEffect.SelectionBounds);
    EXPECT_EQ(AEffect.SelectionMask, BEffect.SelectionMask);
    EXPECT_EQ(A.IndexOfLayerId(AEffect.SourceLayerId), B.IndexOfLayerId(BEffect.SourceLayerId));
    EXPECT_EQ(A.IndexOfFrameId(AEffect.SourceFrameId), B.IndexOfFrameId(BEffect.SourceFrameId));
    // Checking the sizes first stops the loop from indexing past the shorter list; a failed ASSERT
    // in a void helper ends only the helper.
    ASSERT_EQ(AEffect.FrameIds.size(), BEffect.FrameIds.size());
    for (size_t i = 0; i < AEffect.FrameIds.size(); ++i)
        EXPECT_EQ(A.IndexOfFrameId(AEffect.FrameIds[i]), B.IndexOfFrameId(BEffect.FrameIds[i]));
    EXPECT_EQ(AEffect.NewFrames, BEffect.NewFrames);
    EXPECT_EQ(AEffect.HandEdited, BEffect.HandEdited);
    ASSERT_EQ(AEffect.Removed.size(), BEffect.Removed.size());
    for (size_t i = 0; i < AEffect.Removed.size(); ++i) {
        EXPECT_EQ(A.IndexOfLayerId(AEffect.Removed[i].LayerId), B.IndexOfLayerId(BEffect.Removed[i].LayerId));
        EXPECT_EQ(A.IndexOfFrameId(AEffect.Removed[i].FrameId), B.IndexOfFrameId(BEffect.Removed[i].FrameId));
        EXPECT_EQ(AEffect.Removed[i].Pixels, BEffect.Removed[i].Pixels);
    }
}

// Everything the file stores, compared field by field where the model offers a comparison.
inline void ExpectSameDocument(const TSpriteDocument& A, const TSpriteDocument& B)
{
    // A failed ASSERT_* here returns from this helper, so the loops below never index a layer,
    // frame or tag that the other document lacks.
    ASSERT_EQ(A.Kind(), B.Kind());
    ASSERT_EQ(A.Width(), B.Width());
    ASSERT_EQ(A.Height(), B.Height());
    EXPECT_TRUE(A.Palette().SameContent(&B.Palette()));
    EXPECT_EQ(A.Palette().LinkPath(), B.Palette().LinkPath());
    EXPECT_EQ(A.Palette().Locked(), B.Palette().Locked());
    ASSERT_EQ(A.LayerCount(), B.LayerCount());
    ASSERT_EQ(A.FrameCount(), B.FrameCount());
    for (int32_t l = 0; l < A.LayerCount(); ++l) {
        const TSpriteLayer& a = A.GetLayer(l);
        const TSpriteLayer& b = B.GetLayer(l);
        EXPECT_EQ(a.Name(), b.Name());
        EXPECT_EQ(a.Visible(), b.Visible());
        EXPECT_EQ(a.Locked(), b.Locked());
        EXPECT_EQ(a.Opacity(), b.Opacity());
        EXPECT_EQ(a.BlendMode(), b.BlendMode());
        ExpectSameEffect(A, a.Effect(), B, b.Effect());
        EXPECT_EQ(A.GetLayer(l).Kind(), B.GetLayer(l).Kind());
        EXPECT_TRUE(A.GetLayer(l).Reference().SameAs(B.GetLayer(l).Reference()));
        EXPECT_TRUE(A.GetLayer(l).Parallax().SameAs(B.GetLayer(l).Parallax()));
    }
    for (int32_t f = 0; f < A.FrameCount(); ++f) {
        EXPECT_EQ(A.GetFrame(f).Duration(), B.GetFrame(f).Duration());
        EXPECT_TRUE(A.GetFrame(f).Data().SameAs(&B.GetFrame(f).Data()));
        for (int32_t l = 0; l < A.LayerCount(); ++l) {
            // The streamed text names the cel that differs.
            EXPECT_TRUE(A.Cel(l, f).SameAs(&B.Cel(l, f))) << "layer " << l << " frame " << f;
            EXPECT_EQ(A.CelLinkGroup(l, f), B.CelLinkGroup(l, f));
        }
    }
    ASSERT_EQ(A.TagCount(), B.TagCount());
    for (int32_t t = 0; t < A.TagCount(); ++t) {
        EXPECT_EQ(A.GetTag(t).Name(), B.GetTag(t).Name());
        EXPECT_EQ(A.GetTag(t).FromFrame(), B.GetTag(t).FromFrame());
        EXPECT_EQ(A.GetTag(t).ToFrame(), B.GetTag(t).ToFrame());
        EXPECT_EQ(A.GetTag(t).Direction(), B.GetTag(t).Direction());
        EXPECT_EQ(A.GetTag(t).Color(), B.GetTag(t).Color());
        EXPECT_EQ(A.GetTag(t).Facing(), B.GetTag(t).Facing());
    }
    EXPECT_TRUE(A.Grids().SameAs(&B.Grids()));
    EXPECT_TRUE(A.Sheet().SameAs(B.Sheet()));
    EXPECT_TRUE(A.FrameDataTypes().SameAs(&B.FrameDataTypes()));
    EXPECT_TRUE(A.ExportTargets().SameAs(&B.ExportTargets()));
    EXPECT_TRUE(A.Directions().SameAs(B.Directions()));
    EXPECT_TRUE(SameNineSlices(A.NineSlices(), B.NineSlices()));
    // Presence is compared through IsTileset, and contents only when both pointers are set; fonts
    // follow the same pattern.
    EXPECT_EQ(A.IsTileset(), B.IsTileset());
    if (A.Tileset() && B.Tileset()) {
        EXPECT_TRUE(A.Tileset()->SameAs(B.Tileset()));
    }
    EXPECT_EQ(A.IsFont(), B.IsFont());
    if (A.Font() && B.Font()) {
        EXPECT_TRUE(A.Font()->SameAs(B.Font()));
    }
}

} // namespace qm::test
