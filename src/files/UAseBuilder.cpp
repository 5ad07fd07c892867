// Turning a parsed Aseprite file into a document: layer groups flattened into named layers,
// cels composed onto the canvas frame by frame, the file's colours turned into a palette of at
// most 255 entries, then reference layers, tags, slices and the grid.
//
// Nothing is held for all frames at once: each layer image is composed into one reused canvas
// and written straight into its cel, and a cel that an earlier frame shares is linked instead
// of being drawn again. Colour files are counted first (one entry per distinct colour with its
// pixel count, in first-seen order) and mapped afterwards, which gives the quantiser exactly
// what a list of every pixel would.

#include <algorithm>
#include <climits>
#include <span>
#include <system_error>
#include <unordered_map>

#include "algorithms/UColorQuantize.h"
#include "algorithms/UPaletteMapping.h"
#include "files/UAseFile.h"
#include "files/UImageImport.h"
#include "model/UChosenFile.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Slice user text that starts with this prefix names the box type for that slice's boxes; the rest
// of the text, trimmed, becomes the name.
constexpr std::string_view kBoxPrefix = "quillmere:box:";
// What one cel costs the document besides its pixels (buffer, holder, pointers).
constexpr int64_t kCelOverhead = 192;

// One document layer made from a file layer: Source is the file layer's index, and FlattenLayers
// has already folded in the flags, the group opacity and the group path.
struct TOutLayer {
    int32_t Source = 0;
    std::string Name;
    bool Visible = true;
    bool Locked = false;
    uint8_t Opacity = 255;
    TBlendMode Blend = TBlendMode::Normal;
    bool Background = false;
};

// A reference file layer set aside while ordinary layers are flattened; Below is how many ordinary
// layers came before it in the file.
struct TRefLayerSpec {
    int32_t Source = 0;
    int32_t Below = 0;
};

// Trims spaces and control characters at both ends.
std::string TrimControl(const std::string& AText)
{
    // Bytes up to 0x20 are trimmed, while UTF-8 lead and continuation bytes are 0x80 or above, so
    // multibyte characters at the ends stay whole. For example, "\t box \n" gives "box", and a
    // text of only spaces gives an empty string.
    size_t first = 0, last = AText.size();
    while (first < last && static_cast<uint8_t>(AText[first]) <= 0x20) ++first;
    while (last > first && static_cast<uint8_t>(AText[last - 1]) <= 0x20) --last;
    return AText.substr(first, last - first);
}

} // namespace

// Builds one document from a file that Read has filled. Build runs the steps in a fixed order, and
// later steps read what earlier ones left in the fields: FOut and FRefs come from FlattenLayers,
// and FMap, FBackgroundEntry or FColorIndex come from the palette step, all of which WriteFrames
// reads. Allocations that grow with the file are first charged against FBudget, so a file that
// needs too much memory fails with EAsepriteFormat.
class TAseBuilder {
public:
    explicit TAseBuilder(TAseFile& AFile) : F(AFile), H(AFile.FHeader), FNotes(AFile.FNotes) {}
    std::unique_ptr<TSpriteDocument> Build(const std::string& AName);

private:
    // Takes ABytes from the remaining budget and throws when they don't fit; Release gives them
    // back once a temporary buffer is gone.
    void Charge(int64_t ABytes);
    void Release(int64_t ABytes) { FBudget += ABytes; }
    void FlattenLayers();
    void CountTileFlips();
    // The decoded pixels of a whole tileset, cached per tileset for as long as the builder exists.
    const std::vector<uint32_t>& TilesetPixels(const TAseTileset& ATileset);
    // The canvas-sized image of that file layer in that frame (filled with the transparent
    // value); false when the frame has nothing for the layer.
    bool ComposeCel(int32_t AFrame, int32_t ALayer, std::vector<uint32_t>& AImage);
    // The earlier-or-later frame whose cel frame AFrame links to and shows; -1 when the cel is
    // not linked or shows nothing.
    int32_t LinkTarget(int32_t AFrame, int32_t ALayer) const;
    // True when the cel has pixel data and, for a tilemap cel, the file layer's tileset is found
    // with pixels.
    bool HasImage(const TAseCel* ACel, int32_t ALayer) const;
    // Depth 8 only: fills the palette and FMap, and may set FBackgroundEntry.
    void BuildIndexedPalette(TSpriteDocument& ADocument);
    // Depth 16 and 32: counts the colours drawn, then fills the palette and FColorIndex.
    void BuildColorPalette(TSpriteDocument& ADocument);
    void WriteFrames(TSpriteDocument& ADocument);
    void WriteIndexedCel(TPixelBuffer& ATarget, int32_t AFrame, int32_t ALayer, const std::array<uint8_t, 256>& AMap);
    void AddReferenceLayers(TSpriteDocument& ADocument);
    void AddTags(TSpriteDocument& ADocument);
    void AddSlices(TSpriteDocument& ADocument);
    void AddGrid(TSpriteDocument& ADocument);

    TAseFile& F;
    const TAseHeader& H;
    TAsepriteNotes& FNotes;
    // Bytes still allowed; Charge lowers it and Release raises it back.
    int64_t FBudget = kAseMemoryBudget;
    // Ordinary layers in file order; while frames are written, index i here is document layer i.
    std::vector<TOutLayer> FOut;
    std::vector<TRefLayerSpec> FRefs;
    std::unordered_map<const TAseTileset*, std::vector<uint32_t>> FTilesetPixels;
    // The one canvas that ComposeCel reuses for every frame and layer; Build charges its size
    // once.
    std::vector<uint32_t> FCanvas;
    // Depth 8: file value -> document index, per kind of layer.
    std::array<uint8_t, 256> FMap{};
    // Document index of the extra entry for a background layer's transparent value, or -1 when no
    // such entry was added.
    int32_t FBackgroundEntry = -1;
    // Colour files: colour (opaque) -> document index.
    std::unordered_map<TAlphaColor, uint8_t> FColorIndex;
};

// The error message gives the whole budget in megabytes (shifted right by 20), not the amount that
// was asked for.
void TAseBuilder::Charge(int64_t ABytes)
{
    if (ABytes > FBudget)
        throw EAsepriteFormat(TranslateFmt("Il file Aseprite richiede più di %d MB di memoria",
                                           static_cast<int32_t>(kAseMemoryBudget >> 20)));
    FBudget -= ABytes;
}

// Walks the file layers once and keeps the latest layer seen at each nesting level, so the groups
// above a layer are the group entries at the levels below its own. A group layer produces no
// document layer, only a note when it has a blend mode. Layers with flag 64 go to FRefs, and the
// rest become FOut entries.
void TAseBuilder::FlattenLayers()
{
    std::vector<int32_t> lastAtLevel;
    for (int32_t i = 0; i < static_cast<int32_t>(F.FLayers.size()); ++i) {
        const TAseLayer& layer = F.FLayers[static_cast<size_t>(i)];
        // ReadLayer allows a level no greater than the number of earlier layers, so the list grows
        // by at most that much; new levels start at -1.
        if (lastAtLevel.size() <= layer.Level) lastAtLevel.resize(layer.Level + 1u, -1);
        lastAtLevel[layer.Level] = i;
        if (layer.Kind == 1) {
            if (layer.Blend != 0) FNotes.Add(TAsepriteNoteKind::ReadGroupBlend, 1, layer.Name);
            continue;
        }
        if (layer.Flags & 64) {
            FRefs.push_back({i, static_cast<int32_t>(FOut.size())});
            continue;
        }
        TOutLayer out;
        out.Source = i;
        out.Visible = (layer.Flags & 1) != 0;
        // A layer without flag 2 becomes locked.
        out.Locked = (layer.Flags & 2) == 0;
        out.Opacity = layer.Opacity;
        out.Background = (layer.Flags & 8) != 0;
        std::string path;
        // Walking from the nearest level up to the top, any hidden group above the layer hides it,
        // and each group name is put in front of the path. So group A holding group B holding
        // layer c gives "A/B/c".
        for (int32_t level = layer.Level - 1; level >= 0; --level) {
            const int32_t g = lastAtLevel[static_cast<size_t>(level)];
            if (g < 0 || F.FLayers[static_cast<size_t>(g)].Kind != 1) continue;
            const TAseLayer& group = F.FLayers[static_cast<size_t>(g)];
            if ((group.Flags & 1) == 0) out.Visible = false;
            // With header flag 2, each group's opacity is multiplied in with rounding: a layer at
            // 200 under a group at 128 gets (200 * 128 + 127) / 255 = 100.
            if (H.Flags & 2) out.Opacity = static_cast<uint8_t>((out.Opacity * group.Opacity + 127) / 255);
            // The group name is charged once for each layer under it, because each path string
            // holds its own copy.
            Charge(static_cast<int64_t>(group.Name.size()) + 1);
            path.insert(0, group.Name + "/");
        }
        out.Name = path + layer.Name;
        // Only modes 0 to 2 are kept; any other mode becomes Normal, with a note naming the layer.
        switch (layer.Blend) {
        case 0: out.Blend = TBlendMode::Normal; break;
        case 1: out.Blend = TBlendMode::Multiply; break;
        case 2: out.Blend = TBlendMode::Screen; break;
        default:
            out.Blend = TBlendMode::Normal;
            Charge(static_cast<int64_t>(out.Name.size()));
            FNotes.Add(TAsepriteNoteKind::ReadBlendMode, 1, out.Name);
            break;
        }
        FOut.push_back(std::move(out));
    }
}

// Decodes the tileset's pixel block as one image TileW wide and TileH * Count tall, one tile after
// another, and caches it. Kind 2 makes DecodeCel inflate the block.
const std::vector<uint32_t>& TAseBuilder::TilesetPixels(const TAseTileset& ATileset)
{
    auto it = FTilesetPixels.find(&ATileset);
    if (it != FTilesetPixels.end()) return it->second;
    TAseCel block;
    block.Kind = 2;
    block.W = ATileset.TileW;
    block.H = ATileset.TileH * ATileset.Count;
    block.DataPos = ATileset.DataPos;
    block.DataLength = ATileset.DataLength;
    // Decoding holds the raw bytes and the values at the same time, charged at up to 8 bytes a
    // pixel. Once decoding is done, only the 4-byte values stay in the cache, so half is released.
    Charge(int64_t(block.W) * block.H * 8);
    std::vector<uint32_t> pixels = F.DecodeCel(block);
    Release(int64_t(block.W) * block.H * 4);
    return FTilesetPixels.emplace(&ATileset, std::move(pixels)).first->second;
}

bool TAseBuilder::HasImage(const TAseCel* ACel, int32_t ALayer) const
{
    if (!ACel || !ACel->HasPixels()) return false;
    return ACel->Kind != 3 || F.FindTileset(F.FLayers[static_cast<size_t>(ALayer)].Tileset) != nullptr;
}

// Only a cel that is itself a link counts; ResolveCel follows the chain and reports the frame it
// ends on.
int32_t TAseBuilder::LinkTarget(int32_t AFrame, int32_t ALayer) const
{
    const TAseCel* own = F.CelAt(AFrame, ALayer);
    if (!own || own->Kind != 1) return -1;
    int32_t target = -1;
    const TAseCel* resolved = F.ResolveCel(AFrame, ALayer, &target);
    // A link that ends on nothing drawable counts as no link, so the frame is handled as its own
    // frame, which shows nothing.
    return HasImage(resolved, ALayer) ? target : -1;
}

// Counts diagonal tile flips on tilemap layers whose tiles are not square, giving one note per
// layer. A layer whose tileset is missing gets a missing-tileset note instead.
void TAseBuilder::CountTileFlips()
{
    for (const TOutLayer& out : FOut) {
        const TAseLayer& layer = F.FLayers[static_cast<size_t>(out.Source)];
        if (layer.Kind != 2) continue;
        const TAseTileset* tileset = F.FindTileset(layer.Tileset);
        if (!tileset) {
            FNotes.Add(TAsepriteNoteKind::ReadMissingTileset, 1, out.Name);
            continue;
        }
        if (tileset->TileW == tileset->TileH) continue;
        // A diagonal flip of a tile that is not square cannot be drawn; every frame that shows
        // such a tile counts it, linked frames included.
        std::unordered_map<const TAseCel*, int64_t> perCel;
        int64_t total = 0;
        for (int32_t f = 0; f < H.FrameCount; ++f) {
            const TAseCel* cel = F.ResolveCel(f, out.Source);
            if (!cel || !cel->HasPixels() || cel->Kind != 3 || cel->FlipD == 0) continue;
            // Linked frames resolve to the same cel, so each cel is decoded once and its count is
            // added for every frame that shows it.
            auto it = perCel.find(cel);
            if (it == perCel.end()) {
                Charge(int64_t(cel->W) * cel->H * 8);
                int64_t count = 0;
                for (uint32_t v : F.DecodeCel(*cel))
                    if (static_cast<int64_t>(v & cel->TileMask) < tileset->Count && (v & cel->FlipD) != 0) ++count;
                Release(int64_t(cel->W) * cel->H * 8);
                it = perCel.emplace(cel, count).first;
            }
            total += it->second;
        }
        if (total > 0) FNotes.Add(TAsepriteNoteKind::ReadTileFlips, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
    }
}

// Draws one cel onto a canvas of the header size, filled first with the transparent value. Image
// cels are clipped to the canvas. Tilemap cels place each tile at the cel position plus column *
// tile width and row * tile height, applying its flips. Values equal to the transparent value
// never overwrite a pixel.
bool TAseBuilder::ComposeCel(int32_t AFrame, int32_t ALayer, std::vector<uint32_t>& AImage)
{
    const TAseCel* cel = F.ResolveCel(AFrame, ALayer);
    if (!cel || !cel->HasPixels()) return false;
    const TAseTileset* tileset = nullptr;
    if (cel->Kind == 3) {
        tileset = F.FindTileset(F.FLayers[static_cast<size_t>(ALayer)].Tileset);
        if (!tileset) return false;
    }
    // Depth 8 values are palette indices, so the file's transparent index marks empty pixels; at
    // other depths DecodeCel gives 0 for fully transparent pixels.
    const uint32_t transparent = H.Depth == 8 ? H.Transparent : 0;
    AImage.resize(static_cast<size_t>(H.Width) * static_cast<size_t>(H.Height));
    // The decode is charged for its raw bytes and its values, then released after drawing.
    const int64_t celBytes = int64_t(cel->W) * cel->H * 8;
    Charge(celBytes);
    const std::vector<uint32_t> values = F.DecodeCel(*cel);
    const int64_t width = H.Width, height = H.Height;
    std::fill(AImage.begin(), AImage.end(), transparent);
    if (!tileset) {
        // Clipping example: a cel at X = -3 and 10 wide, on a canvas 5 wide, draws canvas columns
        // 0 to 4 from cel columns 3 to 7.
        const int64_t x0 = std::max<int64_t>(0, cel->X), x1 = std::min<int64_t>(width, int64_t(cel->X) + cel->W);
        const int64_t y0 = std::max<int64_t>(0, cel->Y), y1 = std::min<int64_t>(height, int64_t(cel->Y) + cel->H);
        for (int64_t y = y0; y < y1; ++y) {
            const uint32_t* source = values.data() + (y - cel->Y) * cel->W;
            uint32_t* target = AImage.data() + y * width;
            for (int64_t x = x0; x < x1; ++x)
                if (source[x - cel->X] != transparent) target[x] = source[x - cel->X];
        }
    } else {
        const std::vector<uint32_t>& tiles = TilesetPixels(*tileset);
        const int64_t tw = tileset->TileW, th = tileset->TileH;
        // A tilemap cel's W and H count tiles, not pixels.
        for (int64_t r = 0; r < cel->H; ++r) {
            const int64_t top = int64_t(cel->Y) + r * th;
            // Tile rows and columns that lie wholly outside the canvas are skipped before any
            // pixel work.
            if (top >= height || top + th <= 0) continue;
            for (int64_t c = 0; c < cel->W; ++c) {
                const int64_t left = int64_t(cel->X) + c * tw;
                if (left >= width || left + tw <= 0) continue;
                const uint32_t v = values[static_cast<size_t>(r * cel->W + c)];
                const int64_t tile = v & cel->TileMask;
                // An index beyond the tileset draws nothing.
                if (tile >= tileset->Count) continue;
                const bool flipX = (v & cel->FlipX) != 0, flipY = (v & cel->FlipY) != 0;
                // A diagonal flip is applied only to square tiles; on other tiles it is dropped,
                // and CountTileFlips reports those.
                const bool diagonal = (v & cel->FlipD) != 0 && tw == th;
                for (int64_t y = 0; y < th; ++y) {
                    const int64_t cy = top + y;
                    if (cy < 0 || cy >= height) continue;
                    for (int64_t x = 0; x < tw; ++x) {
                        const int64_t cx = left + x;
                        if (cx < 0 || cx >= width) continue;
                        // The mirrors are applied first and the diagonal swap after, both in tile
                        // coordinates.
                        int64_t sy = flipY ? th - 1 - y : y;
                        int64_t sx = flipX ? tw - 1 - x : x;
                        if (diagonal) std::swap(sx, sy);
                        // Tile t starts at row t * th of the cached tileset image.
                        const uint32_t value = tiles[static_cast<size_t>((tile * th + sy) * tw + sx)];
                        if (value != transparent) AImage[static_cast<size_t>(cy * width + cx)] = value;
                    }
                }
            }
        }
    }
    Release(celBytes);
    return true;
}

// FMap sends the file's transparent index to 0 and each colour to the entry this method adds for
// it. File values at or beyond the colour count map to 0.
void TAseBuilder::BuildIndexedPalette(TSpriteDocument& ADocument)
{
    const std::vector<TAlphaColor>& colors = F.FPalette;
    int32_t n = std::min<int32_t>(static_cast<int32_t>(colors.size()), 256);
    // Without a palette chunk, the header's colour count sets the size, and those entries come out
    // black with no names.
    if (n == 0) n = std::min(H.Colors, 256);
    const int32_t transparent = H.Transparent;
    std::vector<int32_t> sources;  // file index of each document entry 1, 2, ...
    // When the transparent index is one of the colours, it swaps places with index 0. With index 3
    // transparent and 16 colours, file 3 maps to 0, and file 0 maps to 3 and fills the entry for
    // 3; the rest keep their numbers.
    if (transparent < n) {
        for (int32_t i = 0; i < 256; ++i) FMap[static_cast<size_t>(i)] = i < n ? static_cast<uint8_t>(i) : 0;
        FMap[static_cast<size_t>(transparent)] = 0;
        FMap[0] = static_cast<uint8_t>(transparent);
        for (int32_t i = 1; i < n; ++i) sources.push_back(i == transparent ? 0 : i);
    } else {
        // Otherwise every index moves up by one, so at most 255 colours fit; any colours beyond
        // that are dropped and map to 0.
        n = std::min(n, 255);
        for (int32_t i = 0; i < 256; ++i) FMap[static_cast<size_t>(i)] = i < n ? static_cast<uint8_t>(i + 1) : 0;
        for (int32_t i = 0; i < n; ++i) sources.push_back(i);
    }
    TPalette& palette = ADocument.Palette();
    int32_t translucent = 0;
    for (int32_t source : sources) {
        const bool known = source < static_cast<int32_t>(colors.size());
        // Entries past the colours the file holds are black. Alpha is dropped from every entry,
        // and translucent entries are counted for one note.
        const TAlphaColor color = known ? colors[static_cast<size_t>(source)] : 0xFF000000u;
        if (known && (color >> 24) != 255) ++translucent;
        palette.Add(color | 0xFF000000u, known ? F.FPaletteNames[static_cast<size_t>(source)] : std::string());
    }
    if (translucent > 0) FNotes.Add(TAsepriteNoteKind::ReadPaletteAlpha, translucent);

    // A background layer's transparent value gets a colour of its own only when that index has a
    // colour and the palette still has room.
    if (transparent >= static_cast<int32_t>(colors.size()) || palette.Count() >= palette.MaxColors()) return;
    bool uses = false;
    for (const TOutLayer& out : FOut) {
        if (!out.Background) continue;
        for (int32_t f = 0; f < H.FrameCount && !uses; ++f) {
            const int32_t target = LinkTarget(f, out.Source);
            // A frame linked to an earlier frame repeats that frame's image, so only the first one
            // is searched.
            if (target >= 0 && target < f) continue;  // the same image as an earlier frame
            if (ComposeCel(f, out.Source, FCanvas))
                uses = std::find(FCanvas.begin(), FCanvas.end(), static_cast<uint32_t>(transparent)) != FCanvas.end();
        }
        if (uses) break;
    }
    if (!uses) return;
    // This entry is used only for background layers: WriteFrames sends their transparent value
    // here instead of to 0.
    FBackgroundEntry = palette.Add(colors[static_cast<size_t>(transparent)] | 0xFF000000u, std::string());
    FNotes.Add(TAsepriteNoteKind::ReadBackgroundIndex, 1);
}

// Counts each distinct colour drawn in any frame, weighted by how many frames show it. It then
// builds the palette from these colours and a lookup from each colour to its nearest entry.
void TAseBuilder::BuildColorPalette(TSpriteDocument& ADocument)
{
    // How many frames show each image: a frame that shares an earlier frame's cel shows the same
    // pixels again, so the earlier image is counted once more instead of being composed twice.
    std::vector<int32_t> weight(FOut.size() * static_cast<size_t>(H.FrameCount), 1);
    for (size_t i = 0; i < FOut.size(); ++i)
        for (int32_t f = 0; f < H.FrameCount; ++f) {
            const int32_t target = LinkTarget(f, FOut[i].Source);
            if (target >= 0 && target < f) {
                // If frames 1 and 2 are linked to frame 0 on a layer, frame 0 gets weight 3 and
                // frames 1 and 2 get weight 0; chains count toward the frame they end on.
                weight[i * H.FrameCount + static_cast<size_t>(target)] += 1;
                weight[i * H.FrameCount + static_cast<size_t>(f)] = 0;
            }
        }
    std::vector<TColorCount> counts;  // distinct opaque colours, first-seen order
    std::unordered_map<TAlphaColor, size_t> slots;
    int64_t semiTransparent = 0;
    for (int32_t f = 0; f < H.FrameCount; ++f)
        for (size_t i = 0; i < FOut.size(); ++i) {
            const int32_t times = weight[i * H.FrameCount + static_cast<size_t>(f)];
            if (times == 0 || !ComposeCel(f, FOut[i].Source, FCanvas)) continue;
            for (uint32_t v : FCanvas) {
                // Zero is what DecodeCel gives for alpha 0.
                if (v == 0) continue;
                if ((v >> 24) < 255) semiTransparent += times;
                // Pixels under half alpha are left out, matching WriteFrames, which makes them
                // transparent; all other pixels lose their alpha.
                if ((v >> 24) < 128) continue;
                const TAlphaColor color = v | 0xFF000000u;
                const auto [it, added] = slots.try_emplace(color, counts.size());
                if (added) {
                    // Each new distinct colour is charged for its count entry and its map slot.
                    Charge(48);
                    counts.push_back({color, times});
                } else
                    counts[it->second].Count += times;
            }
        }
    if (semiTransparent > 0)
        FNotes.Add(TAsepriteNoteKind::ReadSemiTransparent, static_cast<int32_t>(std::min<int64_t>(semiTransparent, INT32_MAX)));
    // More than 255 distinct colours are cut to 255 by MedianCut, with a note giving how many
    // there were.
    if (counts.size() > 255) FNotes.Add(TAsepriteNoteKind::ReadQuantized, static_cast<int32_t>(counts.size()));
    // The quantiser keeps the distinct colours as they are when they fit, else cuts the
    // count-weighted histogram: the same result as for a picture of every pixel.
    std::vector<TAlphaColor> chosen;
    if (counts.size() <= 255)
        for (const TColorCount& entry : counts) chosen.push_back(entry.Color);
    else
        chosen = MedianCut(counts, 255);
    TPalette& palette = ADocument.Palette();
    for (TAlphaColor color : chosen) palette.Add(color, std::string());
    if (counts.empty()) return;
    // Each distinct colour is looked up once, all of them in one picture (at most 4096 x 4096
    // since they are distinct 24-bit colours), so the palette is read once for the lot.
    const int32_t width = static_cast<int32_t>(std::min<size_t>(counts.size(), 4096));
    const int32_t height = static_cast<int32_t>((counts.size() + static_cast<size_t>(width) - 1) / static_cast<size_t>(width));
    // Charged at 4 bytes a pixel for the picture and 1 for the mapped result.
    Charge(int64_t(width) * height * 5);
    TRgbaImage distinct(width, height);
    for (size_t i = 0; i < counts.size(); ++i) distinct.Pixels[i] = counts[i].Color;
    const std::unique_ptr<TPixelBuffer> nearest = MapImageToPalette(distinct, palette, 128);
    FColorIndex.reserve(counts.size());
    // Result i sits at the same position as colour i, so the lookup is filled by position.
    for (size_t i = 0; i < counts.size(); ++i) FColorIndex.emplace(counts[i].Color, nearest->Data()[i]);
}

// Writes one indexed cel into the document cel, mapping file values through AMap.
void TAseBuilder::WriteIndexedCel(TPixelBuffer& ATarget, int32_t AFrame, int32_t ALayer,
                                  const std::array<uint8_t, 256>& AMap)
{
    const TAseCel* cel = F.ResolveCel(AFrame, ALayer);
    if (!cel || !cel->HasPixels()) return;
    if (cel->Kind == 3) {
        // Tiles go through the composed canvas; image cels are written straight into the cel,
        // which gives the same pixels: the transparent value everywhere, then the cel's own.
        if (!ComposeCel(AFrame, ALayer, FCanvas)) return;
        uint8_t* target = ATarget.Data();
        // Only the low byte is looked up, so the index always stays inside AMap.
        for (size_t p = 0; p < FCanvas.size(); ++p) target[p] = AMap[FCanvas[p] & 0xFF];
        return;
    }
    const uint32_t transparent = H.Transparent;
    const int64_t celBytes = int64_t(cel->W) * cel->H * 8;
    Charge(celBytes);
    const std::vector<uint32_t> values = F.DecodeCel(*cel);
    // The cel is still the blank one the frame was made with: only a non-zero fill writes.
    if (AMap[transparent] != 0) ATarget.Clear(AMap[transparent]);
    const int64_t x0 = std::max<int64_t>(0, cel->X), x1 = std::min<int64_t>(H.Width, int64_t(cel->X) + cel->W);
    const int64_t y0 = std::max<int64_t>(0, cel->Y), y1 = std::min<int64_t>(H.Height, int64_t(cel->Y) + cel->H);
    for (int64_t y = y0; y < y1; ++y) {
        const uint32_t* source = values.data() + (y - cel->Y) * cel->W;
        uint8_t* target = ATarget.RowData(static_cast<int32_t>(y));
        for (int64_t x = x0; x < x1; ++x) {
            const uint32_t v = source[x - cel->X];
            if (v != transparent) target[x] = AMap[v & 0xFF];
        }
    }
    Release(celBytes);
}

// Adds the frames in order and fills each ordinary layer's cel. Because frames are written in
// order, a link to an earlier frame can share that frame's finished cel; a link to a later frame
// is drawn as a cel of its own.
void TAseBuilder::WriteFrames(TSpriteDocument& ADocument)
{
    const size_t area = static_cast<size_t>(H.Width) * static_cast<size_t>(H.Height);
    for (int32_t f = 0; f < H.FrameCount; ++f) {
        const int32_t stored = F.FDurations[static_cast<size_t>(f)];
        // A stored duration under 1 becomes 100.
        const int32_t duration = stored < 1 ? 100 : stored;
        if (f == 0)
            ADocument.SetFrameDuration(0, duration);
        else
            ADocument.AddFrame(-1, duration);
        for (size_t i = 0; i < FOut.size(); ++i) {
            const int32_t layer = static_cast<int32_t>(i);
            const int32_t target = LinkTarget(f, FOut[i].Source);
            if (target >= 0 && target < f) {
                ADocument.LinkCels(layer, {f}, target);
                continue;
            }
            if (H.Depth == 8) {
                // The map is copied for each layer, so a background layer's entry never reaches
                // FMap for other layers.
                std::array<uint8_t, 256> map = FMap;
                if (FOut[i].Background && FBackgroundEntry > 0) map[H.Transparent] = static_cast<uint8_t>(FBackgroundEntry);
                WriteIndexedCel(ADocument.Cel(layer, f), f, FOut[i].Source, map);
                continue;
            }
            if (!ComposeCel(f, FOut[i].Source, FCanvas)) continue;
            uint8_t* cel = ADocument.Cel(layer, f).Data();
            for (size_t p = 0; p < area; ++p) {
                const uint32_t v = FCanvas[p];
                // Pixels with alpha under 128 become index 0, as BuildColorPalette skipped them.
                // Every other colour was counted there, because the same frames are composed under
                // the same link test, so the lookup finds it.
                if (v == 0 || (v >> 24) < 128) {
                    cel[p] = 0;
                    continue;
                }
                cel[p] = FColorIndex.at(v | 0xFF000000u);
            }
        }
    }
}

// Adds each reference layer using the picture of its first frame that resolves to a non-tilemap
// cel. When there is no such cel, or it has no pixels, the layer is left out with a note.
void TAseBuilder::AddReferenceLayers(TSpriteDocument& ADocument)
{
    int32_t placed = 0;
    for (const TRefLayerSpec& spec : FRefs) {
        const TAseLayer& layer = F.FLayers[static_cast<size_t>(spec.Source)];
        const TAseCel* cel = nullptr;
        for (int32_t f = 0; f < H.FrameCount && !cel; ++f) {
            const TAseCel* resolved = F.ResolveCel(f, spec.Source);
            if (resolved && resolved->Kind != 3) cel = resolved;
        }
        if (!cel || !cel->HasPixels()) {
            FNotes.Add(TAsepriteNoteKind::ReadReferenceLayer, 1, layer.Name);
            continue;
        }
        Charge(int64_t(cel->W) * cel->H * 8);
        std::vector<TAlphaColor> pixels = F.DecodeCel(*cel);
        // Depth 8 indices become palette colours, alpha included; the transparent index and
        // indices with no colour become 0.
        if (H.Depth == 8)
            for (TAlphaColor& p : pixels)
                p = (p == H.Transparent || p >= F.FPalette.size()) ? 0 : F.FPalette[p];
        TReferenceImage picture = TReferenceImage::Create(cel->W, cel->H, std::move(pixels));
        picture.X = cel->X;
        picture.Y = cel->Y;
        picture.Scale = 100;
        TSpriteLayer& target =
            FOut.empty() && placed == 0 ? ADocument.GetLayer(0) : ADocument.AddLayer(layer.Name, spec.Below + placed);
        target.SetName(layer.Name);
        target.SetKind(TLayerKind::Reference);
        target.SetVisible((layer.Flags & 1) != 0);
        target.SetLocked((layer.Flags & 2) == 0);
        target.SetOpacity(layer.Opacity);
        target.SetReference(picture);
        ++placed;
    }
}

void TAseBuilder::AddTags(TSpriteDocument& ADocument)
{
    // A single-frame document takes no tags; they are only counted in a note.
    if (H.FrameCount < 2) {
        if (!F.FTags.empty()) FNotes.Add(TAsepriteNoteKind::ReadTagsStatic, static_cast<int32_t>(F.FTags.size()));
        return;
    }
    for (const TAseTag& tag : F.FTags) {
        // Tags that end before they start, or start past the last frame, are skipped; the end is
        // cut to the last frame.
        if (tag.ToFrame < tag.FromFrame || tag.FromFrame >= H.FrameCount) continue;
        TAnimDirection direction = TAnimDirection::Forward;
        switch (tag.Direction) {
        case 1: direction = TAnimDirection::Reverse; break;
        case 2: direction = TAnimDirection::PingPong; break;
        // Direction 3 is kept as PingPong, with a note.
        case 3:
            direction = TAnimDirection::PingPong;
            FNotes.Add(TAsepriteNoteKind::ReadPingPongReverse, 1, tag.Name);
            break;
        default: break;
        }
        if (tag.Repeats > 0) FNotes.Add(TAsepriteNoteKind::ReadTagRepeat, 1, tag.Name);
        // Each tag is charged for its name plus a fixed 128 bytes.
        Charge(static_cast<int64_t>(tag.Name.size()) + 128);
        TAnimTag& added = ADocument.AddTag(tag.Name, tag.FromFrame, std::min(tag.ToFrame, H.FrameCount - 1), direction);
        added.SetColor(tag.Color);
    }
}

// Turns slices into box frame data. Each slice gets a box type by name, with new types added to a
// copy of the document's types. Each frame then gets the box of the slice key in force at that
// frame, clipped to the canvas.
void TAseBuilder::AddSlices(TSpriteDocument& ADocument)
{
    if (F.FSlices.empty()) return;
    std::vector<std::string> typeNames;
    typeNames.reserve(F.FSlices.size());
    for (const TAseSlice& slice : F.FSlices) {
        std::string name = slice.Name;
        // The prefix must be followed by at least one character for it to name the type.
        if (slice.Text.size() > kBoxPrefix.size() && slice.Text.compare(0, kBoxPrefix.size(), kBoxPrefix) == 0)
            name = slice.Text.substr(kBoxPrefix.size());
        name = TrimControl(name);
        // A name that is empty after trimming falls back to "slice".
        typeNames.push_back(name.empty() ? std::string("slice") : name);
    }
    std::unique_ptr<TFrameDataTypes> types = ADocument.FrameDataTypes().Clone();
    std::unordered_map<std::string, int32_t> index;
    uint32_t usedSlots = 0;
    for (int32_t t = types->Count() - 1; t >= 0; --t) {
        const TFrameDataType type = types->GetItem(t);
        index[type.Name] = t;  // walking backwards leaves the first of equal names
        // Colour slots 0 to 7 already taken by existing types are marked in usedSlots.
        if (type.Color >= 0 && type.Color < 8) usedSlots |= 1u << type.Color;
    }
    for (size_t s = 0; s < F.FSlices.size(); ++s) {
        const TAseSlice& slice = F.FSlices[s];
        auto it = index.find(typeNames[s]);
        if (it == index.end()) {
            // The lowest free colour slot, as TFrameDataTypes::NextColor chooses it.
            int32_t slot = types->Count() % 8;
            // When all eight slots are taken, the slot is the type count modulo 8: with nine types
            // already present, that is slot 1.
            for (int32_t c = 0; c < 8; ++c)
                if ((usedSlots & (1u << c)) == 0) {
                    slot = c;
                    break;
                }
            usedSlots |= 1u << slot;
            Charge(static_cast<int64_t>(typeNames[s].size()) * 2 + 64);
            it = index.emplace(typeNames[s], types->Add(TFrameDataType::Create(typeNames[s], TFrameDataKind::Box, slot))).first;
        } else if (types->GetItem(it->second).Kind != TFrameDataKind::Box)
            continue;
        if (slice.Flags & 1) FNotes.Add(TAsepriteNoteKind::ReadSliceNinePatch, 1, slice.Name);
        if (slice.Flags & 2) FNotes.Add(TAsepriteNoteKind::ReadSlicePivot, 1, slice.Name);
    }
    // The types are set on the document before any box is added, so every box name used below
    // already exists there.
    ADocument.SetFrameDataTypes(*types);

    const TRect canvas = ADocument.Bounds();
    for (size_t s = 0; s < F.FSlices.size(); ++s) {
        const auto it = index.find(typeNames[s]);
        if (it == index.end() || types->GetItem(it->second).Kind != TFrameDataKind::Box) continue;
        // Keys by frame; of keys with the same frame the later one in the file counts.
        std::vector<TAseSliceKey> keys = F.FSlices[s].Keys;
        std::stable_sort(keys.begin(), keys.end(),
                         [](const TAseSliceKey& A, const TAseSliceKey& B) { return A.Frame < B.Frame; });
        size_t next = 0;
        const TAseSliceKey* current = nullptr;
        for (int32_t f = 0; f < H.FrameCount; ++f) {
            while (next < keys.size() && keys[next].Frame <= f) current = &keys[next++];
            // A key with no width or height gives that frame no box.
            if (!current || current->W <= 0 || current->H <= 0) continue;
            // Right and bottom are computed in 64 bits so that X + W cannot overflow, then cut to
            // the canvas: a key at X = 60, 10 wide, on a canvas from 0 to 64 gives a box from 60
            // to 64.
            const int64_t right = std::min<int64_t>(int64_t(current->X) + current->W, canvas.Right);
            const int64_t bottom = std::min<int64_t>(int64_t(current->Y) + current->H, canvas.Bottom);
            const TRect box{std::max(current->X, canvas.Left), std::max(current->Y, canvas.Top),
                            static_cast<int32_t>(std::max<int64_t>(right, canvas.Left)),
                            static_cast<int32_t>(std::max<int64_t>(bottom, canvas.Top))};
            if (box.IsEmpty()) continue;
            Charge(static_cast<int64_t>(sizeof(TFrameBox) + typeNames[s].size()));
            ADocument.GetFrame(f).Data().AddBox(typeNames[s], box);
        }
    }
}

// Adds the file's grid, hidden, to a copy of the document's grids; a grid side under 1 adds
// nothing.
void TAseBuilder::AddGrid(TSpriteDocument& ADocument)
{
    if (H.GridW < 1 || H.GridH < 1) return;
    TGridDef grid = TGridDef::Create(H.GridW, H.GridH);
    grid.OffsetX = H.GridX;
    grid.OffsetY = H.GridY;
    grid.Visible = false;
    std::unique_ptr<TGridSettings> grids = ADocument.Grids().Clone();
    grids->Add(grid);
    ADocument.SetGrids(*grids);
}

// Every cel the file needs is charged before the document exists, so an oversized file fails
// before any of them is allocated. The palette comes before the pixels because WriteFrames maps
// through FMap, FBackgroundEntry or FColorIndex. Reference layers come after, so that while frames
// are written, document layer i is FOut[i].
std::unique_ptr<TSpriteDocument> TAseBuilder::Build(const std::string& AName)
{
    FlattenLayers();
    CountTileFlips();
    const int64_t area = int64_t(H.Width) * H.Height;
    // A cel linked to an earlier frame is shared, not stored again: it costs only its holder.
    int64_t cels = int64_t(H.FrameCount) * (static_cast<int64_t>(FOut.empty()) + static_cast<int64_t>(FRefs.size()));
    int64_t links = 0;
    for (int32_t f = 0; f < H.FrameCount; ++f)
        for (const TOutLayer& out : FOut) {
            const int32_t target = LinkTarget(f, out.Source);
            // Ordinary layers add one cel per frame, or one link when the frame shares an earlier
            // frame's cel.
            ++(target >= 0 && target < f ? links : cels);
        }
    Charge(cels * (area + kCelOverhead) + links * kCelOverhead);
    Charge(area * 4);  // the canvas of ComposeCel, made when first needed

    auto document = std::make_unique<TSpriteDocument>(H.FrameCount < 2 ? TDocumentKind::Static : TDocumentKind::Animation,
                                                      H.Width, H.Height);
    document->Palette().SetPaletteName(AName);
    if (H.Depth == 8)
        BuildIndexedPalette(*document);
    else
        BuildColorPalette(*document);
    // The palette is never left empty: a lone black entry is added when nothing else was.
    if (document->Palette().Count() == 0) document->Palette().Add(0xFF000000u, std::string());

    for (size_t i = 0; i < FOut.size(); ++i) {
        const TOutLayer& out = FOut[i];
        // The document starts with one layer, which the first ordinary layer takes over.
        TSpriteLayer& layer = i == 0 ? document->GetLayer(0) : document->AddLayer(out.Name, -1);
        layer.SetName(out.Name);
        layer.SetVisible(out.Visible);
        layer.SetLocked(out.Locked);
        layer.SetOpacity(out.Opacity);
        layer.SetBlendMode(out.Blend);
    }
    WriteFrames(*document);
    AddReferenceLayers(*document);
    AddTags(*document);
    AddSlices(*document);
    AddGrid(*document);
    return document;
}

std::unique_ptr<TSpriteDocument> TAseFile::BuildDocument(const std::string& AName)
{
    return TAseBuilder(*this).Build(AName);
}

std::unique_ptr<TSpriteDocument> ReadAsepriteBytes(std::span<const uint8_t> ABytes, const std::string& AName,
                                                   std::vector<TAsepriteNote>& ANotes)
{
    // Reading fills the file's layers, cels and notes, and building adds notes of its own, so the
    // notes are taken only after both.
    TAseFile file(ABytes);
    file.Read();
    std::unique_ptr<TSpriteDocument> document = file.BuildDocument(AName);
    ANotes = file.Notes().TakeItems();
    return document;
}

// The palette is named after the file's base name.
std::unique_ptr<TSpriteDocument> LoadAsepriteFile(const std::string& AFileName, std::vector<TAsepriteNote>& ANotes)
{
    const std::string bytes = ReadChosenFile(AFileName, kChosenAsepriteBytes);
    return ReadAsepriteBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                             BaseFileName(AFileName), ANotes);
}

} // namespace qm
