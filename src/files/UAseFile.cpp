/*
 * Parses Aseprite bytes into the lists the builder reads: a fixed 128-byte header, then each
 * frame's chunks, which are sent by type into layers, cels, palette, tags, slices and tilesets,
 * while unsupported features are counted into notes. Pixel data is not kept decoded: a cel or
 * tileset records where its bytes lie, compressed blocks are test-inflated once at read time to
 * prove their size, and DecodeCel turns them into values on demand. Reads go through TAseCursor,
 * whose Limit is narrowed to the current chunk, so a read past it throws EAsepriteFormat. A
 * user-data chunk attaches to the owner that the chunk before it recorded in FOwner and
 * FOwnerIndex.
 */
#include "files/UAseFile.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "model/UExportMark.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "model/UUtf8.h"

namespace qm {

namespace {

[[noreturn]] void RaiseInvalid()
{
    throw EAsepriteFormat(Translate("Il file Aseprite non è valido o è troncato"));
}

// The frame goes in the high 32 bits and the layer in the low: frame 2, layer 5 gives
// 0x0000000200000005.
uint64_t CelKey(int32_t AFrame, int32_t ALayer)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(AFrame)) << 32) | static_cast<uint32_t>(ALayer);
}

constexpr std::string_view kBoxPrefix = "quillmere:box:";

} // namespace

// Inflates zlib data until exactly ASize bytes have come out. With AOut null, the output goes to a
// scratch buffer and is thrown away, which only checks that the data yields that many bytes. Input
// and output are handed to zlib in pieces of at most 1 << 30 bytes, because its counters are
// unsigned int. Data that ends early, is corrupt or stops making progress gives false; anything
// past ASize is not examined.
bool InflateExactly(std::span<const uint8_t> AData, size_t ASize, uint8_t* AOut)
{
    if (ASize == 0) return true;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    std::array<uint8_t, 65536> scratch;
    stream.next_in = const_cast<Bytef*>(AData.data());
    size_t inputLeft = AData.size();
    size_t produced = 0;
    bool ok = true;
    while (produced < ASize) {
        const uInt inChunk = static_cast<uInt>(std::min<size_t>(inputLeft, 1u << 30));
        // New input is handed over only when zlib has used up the previous piece.
        if (stream.avail_in == 0) {
            stream.avail_in = inChunk;
            inputLeft -= inChunk;
        }
        // Written straight into AOut, the pieces can be large; written into scratch, they are at
        // most its 64 KiB.
        const size_t want = std::min<size_t>(ASize - produced, AOut ? (1u << 30) : scratch.size());
        stream.next_out = AOut ? AOut + produced : scratch.data();
        stream.avail_out = static_cast<uInt>(want);
        const int status = inflate(&stream, Z_NO_FLUSH);
        const size_t got = want - stream.avail_out;
        produced += got;
        if (status == Z_STREAM_END) break;
        // No output when all input has already been fed means the stream was cut short.
        if (status != Z_OK || (got == 0 && stream.avail_in == 0 && inputLeft == 0)) {
            ok = false;
            break;
        }
    }
    inflateEnd(&stream);
    // A stream that ends before ASize bytes fails here.
    return ok && produced >= ASize;
}

// ---- TAseCursor ----

void TAseCursor::Need(int64_t ACount) const
{
    // Fails for a negative count, a count beyond what is left before Limit, or a position already
    // past Limit; the min keeps the subtraction from wrapping.
    if (ACount < 0 || static_cast<uint64_t>(ACount) > Limit - std::min(Pos, Limit) || Pos > Limit) RaiseInvalid();
}

void TAseCursor::Skip(int64_t ACount)
{
    Need(ACount);
    Pos += static_cast<size_t>(ACount);
}

uint8_t TAseCursor::U8()
{
    Need(1);
    return FData[Pos++];
}

uint16_t TAseCursor::U16()
{
    Need(2);
    // Little-endian, as in U32.
    const uint16_t value = static_cast<uint16_t>(FData[Pos] | (FData[Pos + 1] << 8));
    Pos += 2;
    return value;
}

uint32_t TAseCursor::U32()
{
    Need(4);
    const uint32_t value = static_cast<uint32_t>(FData[Pos]) | (static_cast<uint32_t>(FData[Pos + 1]) << 8) |
                           (static_cast<uint32_t>(FData[Pos + 2]) << 16) |
                           (static_cast<uint32_t>(FData[Pos + 3]) << 24);
    Pos += 4;
    return value;
}

int32_t TAseCursor::Count32()
{
    const uint32_t value = U32();
    // Values with the top bit set are refused, so the count fits int32_t without turning negative.
    if (value >= 0x80000000u) RaiseInvalid();
    return static_cast<int32_t>(value);
}

std::string TAseCursor::Str()
{
    // A 16-bit byte length followed by the bytes, which must be valid UTF-8.
    const uint16_t length = U16();
    const std::span<const uint8_t> bytes = View(length);
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!IsValidUtf8(text)) RaiseInvalid();
    return text;
}

std::span<const uint8_t> TAseCursor::View(int64_t ACount)
{
    Need(ACount);
    // The span points into the file bytes; nothing is copied.
    const std::span<const uint8_t> view = FData.subspan(Pos, static_cast<size_t>(ACount));
    Pos += static_cast<size_t>(ACount);
    return view;
}

// ---- TAseFile: reading ----

TAseFile::TAseFile(std::span<const uint8_t> ABytes) : FBytes(ABytes), FCursor(ABytes) {}

TAseFile::~TAseFile() = default;

// Reads the header and then every frame; notes for per-cel and per-frame features are added once
// at the end, with their totals.
void TAseFile::Read()
{
    ReadHeader();
    FDurations.assign(static_cast<size_t>(FHeader.FrameCount), 0);
    for (int32_t f = 0; f < FHeader.FrameCount; ++f) ReadFrame(f);
    if (FCelOpacityCount > 0) FNotes.Add(TAsepriteNoteKind::ReadCelOpacity, FCelOpacityCount);
    if (FZIndexCount > 0) FNotes.Add(TAsepriteNoteKind::ReadZIndex, FZIndexCount);
    if (FUserDataCount > 0) FNotes.Add(TAsepriteNoteKind::ReadUserData, FUserDataCount);
    if (FPaletteFrames > 0) FNotes.Add(TAsepriteNoteKind::ReadPaletteChange, FPaletteFrames);
}

void TAseFile::ReadHeader()
{
    // The whole fixed header must be present; its fields are read in order, and the position then
    // jumps to byte 128.
    FCursor.Need(128);
    FCursor.Skip(4);
    if (FCursor.U16() != 0xA5E0) throw EAsepriteFormat(Translate("Non è un file Aseprite"));
    FHeader.FrameCount = FCursor.U16();
    FHeader.Width = FCursor.U16();
    FHeader.Height = FCursor.U16();
    FHeader.Depth = FCursor.U16();
    FHeader.Flags = FCursor.U32();
    FCursor.Skip(2 + 8);
    FHeader.Transparent = FCursor.U8();
    FCursor.Skip(3);
    const uint16_t colors = FCursor.U16();
    // A colour count of 0 is read as 256.
    FHeader.Colors = colors == 0 ? 256 : colors;
    const uint8_t pixelWidth = FCursor.U8();
    const uint8_t pixelHeight = FCursor.U8();
    FHeader.GridX = FCursor.I16();
    FHeader.GridY = FCursor.I16();
    FHeader.GridW = FCursor.U16();
    FHeader.GridH = FCursor.U16();
    FCursor.Pos = 128;

    if (FHeader.Depth != 8 && FHeader.Depth != 16 && FHeader.Depth != 32)
        throw EAsepriteFormat(TranslateFmt("Profondità di colore non gestita: %d", FHeader.Depth));
    // The sides and the frame count are checked before any frame is read, which bounds the sizes
    // the builder later multiplies.
    if (FHeader.Width == 0 || FHeader.Height == 0 || FHeader.FrameCount < 1 || FHeader.FrameCount > kAseMaxFrames)
        RaiseInvalid();
    if (FHeader.Width > kAseMaxSide || FHeader.Height > kAseMaxSide)
        throw EAsepriteFormat(TranslateFmt("L'immagine è più grande di %d × %d pixel", kAseMaxSide, kAseMaxSide));
    if (pixelWidth != 0 && pixelHeight != 0 && pixelWidth != pixelHeight)
        FNotes.Add(TAsepriteNoteKind::ReadPixelRatio, 1);
    // User data that follows directly belongs to the sprite.
    FOwner = TUserDataOwner::Sprite;
}

// A frame's declared size must cover the 16 bytes of its header and fit in the file. Chunks are
// read while a 6-byte chunk header still fits before the frame's end. Each reader is bounded by
// its chunk's end, and the position is then set to that end, so fields a reader skips or doesn't
// know are passed over.
void TAseFile::ReadFrame(int32_t AFrame)
{
    const size_t start = FCursor.Pos;
    const uint32_t size = FCursor.U32();
    const uint16_t magic = FCursor.U16();
    if (magic != 0xF1FA || size <= 15 || static_cast<uint64_t>(size) > FCursor.Length() - start) RaiseInvalid();
    const size_t end = start + size;
    FCursor.Skip(2);
    FDurations[static_cast<size_t>(AFrame)] = FCursor.U16();
    FCursor.Skip(2);
    FCursor.Skip(4);
    // Chunk counts in the frame header are not trusted: chunks are read while they fit.
    while (end >= FCursor.Pos + 6) {
        const size_t chunkStart = FCursor.Pos;
        const uint32_t chunkSize = FCursor.U32();
        const uint16_t type = FCursor.U16();
        // A chunk must hold at least its own 6-byte header and must end inside the frame.
        if (chunkSize < 6 || static_cast<uint64_t>(chunkSize) > end - chunkStart) RaiseInvalid();
        FCursor.Limit = chunkStart + chunkSize;
        ReadChunk(AFrame, type);
        FCursor.Pos = chunkStart + chunkSize;
        FCursor.Limit = FCursor.Length();
    }
    // Any bytes between the last chunk and the frame's end are skipped.
    FCursor.Pos = end;
}

// Sends each chunk to its reader and records what a following user-data chunk belongs to; chunk
// types without a reader only reset that owner to Other.
void TAseFile::ReadChunk(int32_t AFrame, uint16_t AType)
{
    switch (AType) {
    case 0x0004:
    case 0x0011:
        // These palette chunks are used only in frame 0, and only before a 0x2019 palette has been
        // read; 0x0011 holds six-bit channels.
        if (AFrame == 0 && !FHasNewPalette) ReadOldPalette(AType == 0x0011);
        break;
    case 0x2004:
        ReadLayer();
        FOwner = TUserDataOwner::Layer;
        FOwnerIndex = static_cast<int64_t>(FLayers.size()) - 1;
        break;
    case 0x2005:
        ReadCel(AFrame);
        FOwner = TUserDataOwner::Cel;
        break;
    case 0x2007:
        ReadColorProfile();
        break;
    case 0x2008:
        FNotes.Add(TAsepriteNoteKind::ReadExternalFiles, 1);
        break;
    case 0x2018:
        // The owner index is the first tag this chunk adds; each following user-data chunk moves
        // it on to the next tag.
        FOwnerIndex = static_cast<int64_t>(FTags.size());
        ReadTags();
        FOwner = TUserDataOwner::Tag;
        break;
    case 0x2019:
        // Only frame 0's palette is read; palettes in later frames are counted for a note.
        if (AFrame == 0) {
            ReadPalette();
            FOwner = TUserDataOwner::Sprite;
        } else {
            ++FPaletteFrames;
            FOwner = TUserDataOwner::Other;
        }
        break;
    case 0x2020:
        ReadUserData();
        break;
    case 0x2022:
        ReadSlice();
        FOwner = TUserDataOwner::Slice;
        FOwnerIndex = static_cast<int64_t>(FSlices.size()) - 1;
        break;
    case 0x2023:
        ReadTileset();
        FOwner = TUserDataOwner::Other;
        break;
    default:
        FOwner = TUserDataOwner::Other;
        break;
    }
}

// The layer count is capped, and the nesting level can't exceed the number of layers before it.
void TAseFile::ReadLayer()
{
    if (static_cast<int32_t>(FLayers.size()) >= kAseMaxLayers) RaiseInvalid();
    TAseLayer layer;
    layer.Flags = FCursor.U16();
    layer.Kind = FCursor.U16();
    layer.Level = FCursor.U16();
    if (layer.Level > FLayers.size()) RaiseInvalid();
    FCursor.Skip(4);
    layer.Blend = FCursor.U16();
    layer.Opacity = FCursor.U8();
    // Without header flag 1, layer opacity is ignored and set to full.
    if ((FHeader.Flags & 1) == 0) layer.Opacity = 255;
    FCursor.Skip(3);
    layer.Name = FCursor.Str();
    // Only layers of kind 2 carry a tileset id.
    if (layer.Kind == 2) layer.Tileset = FCursor.Count32();
    FLayers.push_back(std::move(layer));
}

// Compressed data runs from the position to the chunk's Limit. It is inflated without keeping the
// output, only to prove it yields ANeeded bytes. Its place is stored for DecodeCel, and the
// position moves to Limit.
void TAseFile::CheckInflates(int64_t ANeeded, size_t& APos, size_t& ALength)
{
    APos = FCursor.Pos;
    ALength = FCursor.Limit - FCursor.Pos;
    if (!InflateExactly(FBytes.subspan(APos, ALength), static_cast<size_t>(ANeeded), nullptr)) RaiseInvalid();
    FCursor.Pos = FCursor.Limit;
}

// Kinds 0 and 2 hold raw and compressed pixels, kind 1 links to another frame's cel on the same
// layer, and kind 3 holds a tilemap; for any other kind nothing is stored.
void TAseFile::ReadCel(int32_t AFrame)
{
    TAseCel cel;
    const int32_t layer = FCursor.U16();
    cel.X = FCursor.I16();
    cel.Y = FCursor.I16();
    cel.Opacity = FCursor.U8();
    cel.Kind = FCursor.U16();
    cel.ZIndex = FCursor.I16();
    FCursor.Skip(5);
    const int64_t bytesPerPixel = BytesPerPixel();
    switch (cel.Kind) {
    case 0:
    case 2: {
        cel.W = FCursor.U16();
        cel.H = FCursor.U16();
        const int64_t pixels = int64_t(cel.W) * cel.H;
        // Pixel counts are capped before anything is sized from them.
        if (pixels > kAseMaxCelPixels) RaiseInvalid();
        if (cel.Kind == 0) {
            cel.DataPos = FCursor.Pos;
            cel.DataLength = static_cast<size_t>(pixels * bytesPerPixel);
            // Skip checks that all the raw bytes lie inside the chunk.
            FCursor.Skip(pixels * bytesPerPixel);
        } else
            CheckInflates(pixels * bytesPerPixel, cel.DataPos, cel.DataLength);
        break;
    }
    case 1:
        cel.LinkFrame = FCursor.U16();
        break;
    case 3: {
        cel.W = FCursor.U16();
        cel.H = FCursor.U16();
        cel.BitsPerTile = FCursor.U16();
        cel.TileMask = FCursor.U32();
        cel.FlipX = FCursor.U32();
        cel.FlipY = FCursor.U32();
        cel.FlipD = FCursor.U32();
        FCursor.Skip(10);
        const int64_t tiles = int64_t(cel.W) * cel.H;
        if ((cel.BitsPerTile != 8 && cel.BitsPerTile != 16 && cel.BitsPerTile != 32) || tiles > kAseMaxCelPixels)
            RaiseInvalid();
        // Tile values are 1, 2 or 4 bytes wide.
        CheckInflates(tiles * (cel.BitsPerTile / 8), cel.DataPos, cel.DataLength);
        break;
    }
    default:
        return;
    }
    // A cel for a layer not yet declared is dropped, and a second cel for the same frame and layer
    // replaces the first.
    if (layer >= static_cast<int32_t>(FLayers.size())) return;
    const auto [it, added] = FCelIndex.try_emplace(CelKey(AFrame, layer), FCels.size());
    if (added)
        FCels.push_back(cel);
    else
        FCels[it->second] = cel;
    if (cel.Opacity < 255 && cel.Kind != 1) ++FCelOpacityCount;
    if (cel.ZIndex != 0) ++FZIndexCount;
}

// Sets entries first to last of a palette with the declared size, growing the list to that size if
// needed. Colours are stored as alpha, red, green and blue from the high byte to the low, and an
// entry with flag 1 carries a name.
void TAseFile::ReadPalette()
{
    const int64_t size = FCursor.Count32();
    const int64_t first = FCursor.Count32();
    const int64_t last = FCursor.Count32();
    FCursor.Skip(8);
    // The range must lie inside the declared size, which itself is capped.
    if (size > kAseMaxPaletteEntries || last >= size || last < first) RaiseInvalid();
    if (static_cast<int64_t>(FPalette.size()) < size) {
        FPalette.resize(static_cast<size_t>(size), 0);
        FPaletteNames.resize(static_cast<size_t>(size));
    }
    for (int64_t i = first; i <= last; ++i) {
        const uint16_t flags = FCursor.U16();
        const uint8_t r = FCursor.U8(), g = FCursor.U8(), b = FCursor.U8(), a = FCursor.U8();
        FPalette[static_cast<size_t>(i)] = (TAlphaColor(a) << 24) | (TAlphaColor(r) << 16) | (TAlphaColor(g) << 8) | b;
        if (flags & 1) FPaletteNames[static_cast<size_t>(i)] = FCursor.Str();
    }
    FHasNewPalette = true;
}

// Each packet first skips ahead by a number of entries, then sets up to 256 opaque colours; a
// count of 0 means 256.
void TAseFile::ReadOldPalette(bool ASixBit)
{
    const uint16_t packets = FCursor.U16();
    int32_t index = 0;
    for (uint16_t p = 0; p < packets; ++p) {
        index += FCursor.U8();
        int32_t count = FCursor.U8();
        if (count == 0) count = 256;
        for (int32_t c = 0; c < count; ++c) {
            int32_t channel[3];
            for (int32_t& v : channel) {
                v = FCursor.U8();
                // Six-bit channels are scaled to the 0–255 range: 63 gives 255 and 32 gives 129.
                if (ASixBit) v = std::min(v * 255 / 63, 255);
            }
            // An entry past 255 stops the reading; ReadFrame then skips the chunk's remaining
            // bytes.
            if (index > 255) return;
            if (static_cast<int32_t>(FPalette.size()) <= index) {
                FPalette.resize(static_cast<size_t>(index) + 1, 0);
                FPaletteNames.resize(static_cast<size_t>(index) + 1);
            }
            FPalette[static_cast<size_t>(index)] =
                0xFF000000u | (TAlphaColor(channel[0]) << 16) | (TAlphaColor(channel[1]) << 8) | TAlphaColor(channel[2]);
            ++index;
        }
    }
}

// Tag colours are stored opaque; a later user-data chunk can replace them.
void TAseFile::ReadTags()
{
    const uint16_t count = FCursor.U16();
    FCursor.Skip(8);
    for (uint16_t i = 0; i < count; ++i) {
        TAseTag tag;
        tag.FromFrame = FCursor.U16();
        tag.ToFrame = FCursor.U16();
        tag.Direction = FCursor.U8();
        tag.Repeats = FCursor.U16();
        FCursor.Skip(6);
        const uint8_t r = FCursor.U8(), g = FCursor.U8(), b = FCursor.U8();
        tag.Color = 0xFF000000u | (TAlphaColor(r) << 16) | (TAlphaColor(g) << 8) | b;
        FCursor.Skip(1);
        tag.Name = FCursor.Str();
        FTags.push_back(std::move(tag));
    }
}

// Each key holds frame, X, Y, W and H, followed by 16 more bytes when flag 1 is set and 8 when
// flag 2 is set; those extra fields are skipped.
void TAseFile::ReadSlice()
{
    TAseSlice slice;
    const int32_t keys = FCursor.Count32();
    if (keys > kAseMaxSliceKeys) RaiseInvalid();
    slice.Flags = FCursor.U32();
    FCursor.Skip(4);
    slice.Name = FCursor.Str();
    // Each key takes at least 20 bytes, so the chunk bounds the list before it is reserved.
    FCursor.Need(int64_t(keys) * 20);
    slice.Keys.reserve(static_cast<size_t>(keys));
    for (int32_t k = 0; k < keys; ++k) {
        TAseSliceKey key;
        key.Frame = FCursor.Count32();
        key.X = FCursor.I32();
        key.Y = FCursor.I32();
        key.W = FCursor.Count32();
        key.H = FCursor.Count32();
        if (slice.Flags & 1) FCursor.Skip(16);
        if (slice.Flags & 2) FCursor.Skip(8);
        slice.Keys.push_back(key);
    }
    FSlices.push_back(std::move(slice));
}

// Only tilesets with flag 2 carry their pixels here. Their block is bounded by its own length and
// checked to inflate to Count tiles of TileW × TileH. Other tilesets are kept without pixel data
// and get a note.
void TAseFile::ReadTileset()
{
    TAseTileset tileset;
    tileset.Id = FCursor.Count32();
    const uint32_t flags = FCursor.U32();
    tileset.Count = FCursor.Count32();
    tileset.TileW = FCursor.U16();
    tileset.TileH = FCursor.U16();
    FCursor.Skip(2 + 14);
    FCursor.Str();
    if (flags & 1) FCursor.Skip(8);
    if (flags & 2) {
        const int64_t pixels = int64_t(tileset.TileW) * tileset.TileH * tileset.Count;
        if (tileset.Count > kAseMaxTiles || pixels > kAseMaxCelPixels) RaiseInvalid();
        const int32_t length = FCursor.Count32();
        FCursor.Need(length);
        const size_t savedLimit = FCursor.Limit;
        // Limit is narrowed to the block, so CheckInflates takes only its bytes, and is then
        // restored for the rest of the chunk.
        FCursor.Limit = FCursor.Pos + static_cast<size_t>(length);
        CheckInflates(pixels * BytesPerPixel(), tileset.DataPos, tileset.DataLength);
        FCursor.Limit = savedLimit;
        tileset.Embedded = true;
    } else
        FNotes.Add(TAsepriteNoteKind::ReadExternalFiles, 1);
    FTilesets.push_back(tileset);
}

// Reads the text when flag 1 is set and the colour when flag 2 is set, then hands them to the
// owner recorded by the previous chunk.
void TAseFile::ReadUserData()
{
    const uint32_t flags = FCursor.U32();
    std::string text;
    if (flags & 1) text = FCursor.Str();
    bool hasColor = false;
    TAlphaColor color = 0;
    if (flags & 2) {
        const uint8_t r = FCursor.U8(), g = FCursor.U8(), b = FCursor.U8(), a = FCursor.U8();
        hasColor = true;
        color = (TAlphaColor(a) << 24) | (TAlphaColor(r) << 16) | (TAlphaColor(g) << 8) | b;
    }
    switch (FOwner) {
    case TUserDataOwner::Tag:
        if (FOwnerIndex < static_cast<int64_t>(FTags.size())) {
            // A colour with any alpha replaces the tag's colour, made opaque.
            if (hasColor && (color >> 24) != 0) FTags[static_cast<size_t>(FOwnerIndex)].Color = color | 0xFF000000u;
            if (!text.empty()) ++FUserDataCount;
        }
        // The index moves on for each user-data chunk, matching the chunks to the tags in order.
        ++FOwnerIndex;
        break;
    case TUserDataOwner::Slice:
        if (!FSlices.empty()) {
            // Slice text is kept for AddSlices; text with the box prefix is not counted as user
            // text.
            FSlices.back().Text = text;
            if (!text.empty() && text.compare(0, kBoxPrefix.size(), kBoxPrefix) != 0) ++FUserDataCount;
        }
        break;
    default:
        // The sprite's mark that this program's own export leaves is no user text to report.
        if (!text.empty() && !(FOwner == TUserDataOwner::Sprite && IsExportMarkText(text))) ++FUserDataCount;
        break;
    }
}

void TAseFile::ReadColorProfile()
{
    if (FCursor.U16() == 2) FNotes.Add(TAsepriteNoteKind::ReadIccProfile, 1);
}

// ---- lookups shared with the builder ----

const TAseCel* TAseFile::CelAt(int32_t AFrame, int32_t ALayer) const
{
    const auto it = FCelIndex.find(CelKey(AFrame, ALayer));
    return it == FCelIndex.end() ? nullptr : &FCels[it->second];
}

// Follows link cels to the cel they end on. A link to a frame out of range, or a chain longer than
// the frame count (as when two frames link to each other), gives null. AFromFrame is written only
// when a cel is found; otherwise its earlier value stays.
const TAseCel* TAseFile::ResolveCel(int32_t AFrame, int32_t ALayer, int32_t* AFromFrame) const
{
    const TAseCel* cel = CelAt(AFrame, ALayer);
    int32_t frame = AFrame;
    int32_t steps = 0;
    while (cel && cel->Kind == 1) {
        if (++steps > FHeader.FrameCount || cel->LinkFrame >= FHeader.FrameCount) return nullptr;
        frame = cel->LinkFrame;
        cel = CelAt(frame, ALayer);
    }
    if (cel && AFromFrame) *AFromFrame = frame;
    return cel;
}

// Returns the first tileset with that id that has pixel data.
const TAseTileset* TAseFile::FindTileset(int32_t AId) const
{
    for (const TAseTileset& tileset : FTilesets)
        if (tileset.Id == AId && tileset.HasPixels()) return &tileset;
    return nullptr;
}

// Reads a cel's bytes, copying raw data or inflating compressed data, and turns each pixel or tile
// into one 32-bit value.
std::vector<uint32_t> TAseFile::DecodeCel(const TAseCel& ACel) const
{
    std::vector<uint32_t> values;
    if (!ACel.HasPixels()) return values;
    const size_t count = static_cast<size_t>(ACel.W) * static_cast<size_t>(ACel.H);
    // Tile cels use BitsPerTile; image cels use the bytes per pixel of the depth.
    const size_t width = ACel.Kind == 3 ? static_cast<size_t>(ACel.BitsPerTile / 8) : static_cast<size_t>(BytesPerPixel());
    std::vector<uint8_t> raw(count * width);
    const std::span<const uint8_t> block = FBytes.subspan(ACel.DataPos, ACel.DataLength);
    if (ACel.Kind == 0)
        std::copy(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(raw.size()), raw.begin());
    else if (!InflateExactly(block, raw.size(), raw.data()))
        RaiseInvalid();
    values.resize(count);
    // Depth 8 gives the index. Depth 16 gives a grey value with its alpha, so bytes 0x80, 0xFF
    // give 0xFF808080. Depth 32 turns red, green, blue and alpha bytes into alpha-high order.
    // Fully transparent pixels at depths 16 and 32 become 0.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = raw.data() + i * width;
        // Tile values are little-endian, with the tile index and flip bits left for the caller's
        // masks.
        if (ACel.Kind == 3) {
            uint32_t v = 0;
            for (size_t b = 0; b < width; ++b) v |= static_cast<uint32_t>(p[b]) << (8 * b);
            values[i] = v;
        } else if (width == 1)
            values[i] = p[0];
        else if (width == 2)
            values[i] = p[1] == 0 ? 0 : (TAlphaColor(p[1]) << 24) + TAlphaColor(p[0]) * 0x010101u;
        else
            values[i] = p[3] == 0 ? 0 : (TAlphaColor(p[3]) << 24) | (TAlphaColor(p[0]) << 16) | (TAlphaColor(p[1]) << 8) | p[2];
    }
    return values;
}

// ---- entry points ----

bool IsAsepriteFile(const std::string& AFileName)
{
    return HasExtension(AFileName, ".aseprite") || HasExtension(AFileName, ".ase");
}

} // namespace qm
