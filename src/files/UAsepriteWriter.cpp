/*
 * Encodes a document as an Aseprite byte stream in one in-memory pass and saves it atomically.
 * TAseEncoder writes the header and then each frame. The first frame also carries the
 * document-wide chunks: the palette, the layers and, when present, the tags and slices. Every size
 * field starts as a placeholder and is patched once its content is known: TFrameWriter does this
 * per chunk, WriteFrame per frame, and Encode for the whole file at offset 0. TAseOut collects the
 * little-endian bytes, and nothing touches the disk until SaveAsepriteFile hands over the finished
 * buffer.
 */
#include "files/UAsepriteWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "model/UAtomicFile.h"
#include "model/USpriteDocument.h"
#include "model/UUtf8.h"

namespace qm {

namespace {

constexpr uint16_t kMaxU16 = 0xFFFF;

// Out-of-range values saturate instead of wrapping: -5 gives 0 and 70,000 gives 65,535; ClampI16
// does the same within -32,768..32,767.
uint16_t ClampU16(int64_t AValue) { return static_cast<uint16_t>(std::clamp<int64_t>(AValue, 0, kMaxU16)); }
int16_t ClampI16(int64_t AValue) { return static_cast<int16_t>(std::clamp<int64_t>(AValue, INT16_MIN, INT16_MAX)); }

// One frame's chunks: each chunk's length is written over its first word when it ends.
class TFrameWriter {
public:
    explicit TFrameWriter(TAseOut& AOut) : FOut(AOut) {}
    // Records where the chunk starts and writes a zero length placeholder followed by the type;
    // each BeginChunk must be closed by EndChunk before the next begins, as only one start is
    // held.
    void BeginChunk(uint16_t AType)
    {
        FChunkStart = FOut.Size();
        FOut.U32(0);
        FOut.U16(AType);
    }
    void EndChunk()
    {
        // The length counts from the chunk's first byte, so it includes the 4-byte length and the
        // 2-byte type: a chunk with 10 bytes of content records 16.
        FOut.PatchU32(FChunkStart, static_cast<uint32_t>(FOut.Size() - FChunkStart));
        ++FChunks;
    }
    uint32_t Chunks() const { return FChunks; }

private:
    TAseOut& FOut;
    size_t FChunkStart = 0;
    uint32_t FChunks = 0;
};

// The smallest rectangle holding every pixel other than 0; empty when there is none.
TRect ContentBounds(const TPixelBuffer& ACel)
{
    // Starts inverted (left at the width, top at the height, right and bottom at 0) so the first
    // non-zero pixel sets every side; rows are scanned top to bottom, so Bottom is just the last
    // row with content plus one.
    TRect bounds{ACel.Width(), ACel.Height(), 0, 0};
    for (int32_t y = 0; y < ACel.Height(); ++y) {
        const uint8_t* row = ACel.RowData(y);
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < ACel.Width(); ++x)
            if (row[x] != 0) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        bounds.Left = std::min(bounds.Left, first);
        bounds.Right = std::max(bounds.Right, last + 1);
        bounds.Top = std::min(bounds.Top, y);
        bounds.Bottom = y + 1;
    }
    // A cel with no non-zero pixel leaves the rectangle inverted and yields an empty TRect{}.
    // Example: non-zero pixels only at (1,2) and (3,2) give left 1, top 2, right 4, bottom 3.
    return bounds.IsEmpty() ? TRect{} : bounds;
}

// Copies the rectangle's rows into one contiguous run, row after row, and deflates it with zlib;
// ARect must lie inside the cel. compressBound sizes the worst case, then the buffer is cut to
// what compress2 produced; a failure throws std::runtime_error out of EncodeAseprite.
std::vector<uint8_t> Compress(const TPixelBuffer& ACel, const TRect& ARect)
{
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(ARect.Width()) * static_cast<size_t>(ARect.Height()));
    for (int32_t y = ARect.Top; y < ARect.Bottom; ++y) {
        const uint8_t* row = ACel.RowData(y);
        raw.insert(raw.end(), row + ARect.Left, row + ARect.Right);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    packed.resize(size);
    return packed;
}

// Only Multiply and Screen have numbers of their own; every other mode is written as 0.
uint16_t BlendNumber(TBlendMode AMode)
{
    switch (AMode) {
    case TBlendMode::Multiply: return 1;
    case TBlendMode::Screen: return 2;
    default: return 0;
    }
}

// Reverse is 1, ping-pong 2, and every other direction 0.
uint8_t DirectionNumber(TAnimDirection ADirection)
{
    switch (ADirection) {
    case TAnimDirection::Reverse: return 1;
    case TAnimDirection::PingPong: return 2;
    default: return 0;
    }
}

class TAseEncoder {
public:
    explicit TAseEncoder(const TSpriteDocument& ADocument) : FDocument(ADocument)
    {
        // Only colour layers are written, at most 65,535 of them; a layer's position in
        // FColorLayers, not its document index, is the layer number each cel chunk refers to.
        for (int32_t l = 0; l < ADocument.LayerCount() && FColorLayers.size() < kMaxU16; ++l)
            if (ADocument.GetLayer(l).IsColor()) FColorLayers.push_back(l);
        // Frame numbers are 16-bit: a longer animation keeps its first 65,535 frames.
        FFrames = std::min<int32_t>(ADocument.FrameCount(), kMaxU16);
    }

    // The header must be written first, because its first four bytes receive the total file size
    // once every frame is in the buffer.
    std::vector<uint8_t> Encode()
    {
        WriteHeader();
        for (int32_t f = 0; f < FFrames; ++f) WriteFrame(f);
        FOut.PatchU32(0, static_cast<uint32_t>(FOut.Size()));
        return FOut.Take();
    }

private:
    void WriteHeader();
    void WriteFrame(int32_t AFrame);
    void WriteFirstChunks(TFrameWriter& AWriter);
    void WriteCel(TFrameWriter& AWriter, int32_t AOrdinal, int32_t ALayer, int32_t AFrame);
    void WriteSlices(TFrameWriter& AWriter);

    const TSpriteDocument& FDocument;
    TAseOut FOut;
    std::vector<int32_t> FColorLayers;
    int32_t FFrames = 0;
};

void TAseEncoder::WriteHeader()
{
    const TPalette& palette = FDocument.Palette();
    const TGridSettings& grids = FDocument.Grids();
    const bool hasGrid = grids.Count() > 0;
    const TGridDef grid = hasGrid ? grids.GetGrid(0) : TGridDef{};
    FOut.U32(0);
    FOut.U16(0xA5E0);
    FOut.U16(static_cast<uint16_t>(FFrames));
    FOut.U16(ClampU16(FDocument.Width()));
    FOut.U16(ClampU16(FDocument.Height()));
    FOut.U16(8);
    FOut.U32(1);
    FOut.U16(100);
    FOut.Zeros(8);
    FOut.U8(0);
    FOut.Zeros(3);
    // The palette's entry count plus one; from 255 colours on the sum reaches 256 and the field is
    // written as 0. Example: 15 colours give 16.
    FOut.U16(palette.Count() + 1 < 256 ? static_cast<uint16_t>(palette.Count() + 1) : 0);
    FOut.U8(1);
    FOut.U8(1);
    // Only the document's first grid is kept; without one, offset 0 and a 16 by 16 cell are
    // written.
    FOut.I16(hasGrid ? ClampI16(grid.OffsetX) : 0);
    FOut.I16(hasGrid ? ClampI16(grid.OffsetY) : 0);
    FOut.U16(hasGrid ? ClampU16(grid.CellWidth) : 16);
    FOut.U16(hasGrid ? ClampU16(grid.CellHeight) : 16);
    FOut.Zeros(84);
}

void TAseEncoder::WriteFrame(int32_t AFrame)
{
    // Frame header layout from start: size at +0, a 16-bit chunk count at +6 and a 32-bit one at
    // +12, all patched after the chunks are written.
    const size_t start = FOut.Size();
    FOut.U32(0);
    FOut.U16(0xF1FA);
    FOut.U16(0);
    // Durations beyond 16 bits keep the longest one the file can say, never a wrapped value.
    FOut.U16(ClampU16(FDocument.GetFrame(AFrame).Duration()));
    FOut.Zeros(2);
    FOut.U32(0);
    TFrameWriter writer(FOut);
    // Document-wide chunks go only in frame 0, ahead of its cels.
    if (AFrame == 0) WriteFirstChunks(writer);
    for (size_t i = 0; i < FColorLayers.size(); ++i)
        WriteCel(writer, static_cast<int32_t>(i), FColorLayers[i], AFrame);
    FOut.PatchU32(start, static_cast<uint32_t>(FOut.Size() - start));
    // The 16-bit count saturates at 65,535, while the 32-bit field keeps the exact number.
    FOut.PatchU16(start + 6, ClampU16(writer.Chunks()));
    FOut.PatchU32(start + 12, writer.Chunks());
}

void TAseEncoder::WriteFirstChunks(TFrameWriter& AWriter)
{
    AWriter.BeginChunk(0x2007);
    FOut.U16(1);
    FOut.U16(0);
    FOut.U32(0);
    FOut.Zeros(8);
    AWriter.EndChunk();

    const TPalette& palette = FDocument.Palette();
    const int32_t count = palette.Count();
    AWriter.BeginChunk(0x2019);
    FOut.U32(static_cast<uint32_t>(count + 1));
    FOut.U32(0);
    FOut.U32(static_cast<uint32_t>(count));
    FOut.Zeros(8);
    FOut.U16(0);
    FOut.Zeros(4);
    // Entries start at palette index 1. Each has a flag set only when a name follows, the display
    // colour's red, green and blue taken from bits 16, 8 and 0, and an opaque alpha.
    for (int32_t i = 1; i <= count; ++i) {
        const std::string name = palette.GetName(i);
        const TAlphaColor color = palette.DisplayColor(static_cast<uint8_t>(i));
        FOut.U16(name.empty() ? 0 : 1);
        FOut.U8(static_cast<uint8_t>(color >> 16));
        FOut.U8(static_cast<uint8_t>(color >> 8));
        FOut.U8(static_cast<uint8_t>(color));
        FOut.U8(255);
        if (!name.empty()) FOut.Str(name);
    }
    AWriter.EndChunk();

    for (int32_t l : FColorLayers) {
        const TSpriteLayer& layer = FDocument.GetLayer(l);
        AWriter.BeginChunk(0x2004);
        // Bit 1 is set for a visible layer and bit 2 for an unlocked one; a hidden, locked layer
        // writes 0.
        FOut.U16(static_cast<uint16_t>((layer.Visible() ? 1 : 0) | (layer.Locked() ? 0 : 2)));
        FOut.U16(0);
        FOut.U16(0);
        FOut.U16(0);
        FOut.U16(0);
        FOut.U16(BlendNumber(layer.BlendMode()));
        FOut.U8(layer.Opacity());
        FOut.Zeros(3);
        FOut.Str(layer.Name());
        AWriter.EndChunk();
    }

    // Tags are written only for animation documents, capped at 65,535, with their frame numbers
    // saturated to 16 bits.
    if (FDocument.Kind() == TDocumentKind::Animation && FDocument.TagCount() > 0) {
        const int32_t tags = std::min<int32_t>(FDocument.TagCount(), kMaxU16);
        AWriter.BeginChunk(0x2018);
        FOut.U16(static_cast<uint16_t>(tags));
        FOut.Zeros(8);
        for (int32_t t = 0; t < tags; ++t) {
            const TAnimTag& tag = FDocument.GetTag(t);
            FOut.U16(ClampU16(tag.FromFrame()));
            FOut.U16(ClampU16(tag.ToFrame()));
            FOut.U8(DirectionNumber(tag.Direction()));
            FOut.U16(0);
            FOut.Zeros(6);
            FOut.U8(static_cast<uint8_t>(tag.Color() >> 16));
            FOut.U8(static_cast<uint8_t>(tag.Color() >> 8));
            FOut.U8(static_cast<uint8_t>(tag.Color()));
            FOut.Zeros(1);
            FOut.Str(FDocument.TagDisplayName(t));
        }
        AWriter.EndChunk();
        // After the tag list, one chunk per tag, in the same order, carries that tag's colour with
        // an opaque alpha.
        for (int32_t t = 0; t < tags; ++t) {
            const TAlphaColor color = FDocument.GetTag(t).Color();
            AWriter.BeginChunk(0x2020);
            FOut.U32(2);
            FOut.U8(static_cast<uint8_t>(color >> 16));
            FOut.U8(static_cast<uint8_t>(color >> 8));
            FOut.U8(static_cast<uint8_t>(color));
            FOut.U8(255);
            AWriter.EndChunk();
        }
    }
    if (FDocument.AllowsFrameData()) WriteSlices(AWriter);
}

void TAseEncoder::WriteCel(TFrameWriter& AWriter, int32_t AOrdinal, int32_t ALayer, int32_t AFrame)
{
    const TPixelBuffer& cel = FDocument.Cel(ALayer, AFrame);
    const TRect bounds = ContentBounds(cel);
    // A cel whose pixels are all 0 writes no chunk at all for this layer and frame.
    if (bounds.IsEmpty()) return;
    AWriter.BeginChunk(0x2005);
    FOut.U16(static_cast<uint16_t>(AOrdinal));
    FOut.I16(static_cast<int16_t>(bounds.Left));
    FOut.I16(static_cast<int16_t>(bounds.Top));
    FOut.U8(255);
    // A linked cel refers back to the first listed frame of its link group; only that frame, or an
    // unlinked cel, carries compressed pixels. Example: a group listed as 2, 5, 7 writes pixels in
    // frame 2 and a reference to frame 2 in frames 5 and 7, each at its own content position.
    int32_t first = AFrame;
    if (FDocument.IsCelLinked(ALayer, AFrame)) first = FDocument.CelLinkGroup(ALayer, AFrame).front();
    if (first < AFrame) {
        FOut.U16(1);
        FOut.I16(0);
        FOut.Zeros(5);
        FOut.U16(static_cast<uint16_t>(first));
    } else {
        FOut.U16(2);
        FOut.I16(0);
        FOut.Zeros(5);
        FOut.U16(static_cast<uint16_t>(bounds.Width()));
        FOut.U16(static_cast<uint16_t>(bounds.Height()));
        FOut.Raw(Compress(cel, bounds));
    }
    AWriter.EndChunk();
}

// Each box type becomes slices: the k-th box of that type in every frame forms slice k, named
// after the type for k = 0 and with " 2", " 3" and so on appended after that. A key is added in
// frame 0 and wherever the rectangle differs from the previous frame's; a frame with fewer boxes
// contributes an empty rectangle. Example: "hit" boxes counted 1, 2, 1 over three frames give
// "hit" and "hit 2", the latter keyed empty, then its box, then empty.
void TAseEncoder::WriteSlices(TFrameWriter& AWriter)
{
    struct TKey {
        int32_t Frame;
        TRect Rect;
    };
    const TFrameDataTypes& types = FDocument.FrameDataTypes();
    for (int32_t t = 0; t < types.Count(); ++t) {
        const TFrameDataType type = types.GetItem(t);
        if (type.Kind != TFrameDataKind::Box) continue;
        // The k-th box of the type in each frame, or nothing.
        std::vector<std::vector<TRect>> perFrame(static_cast<size_t>(FFrames));
        size_t most = 0;
        for (int32_t f = 0; f < FFrames; ++f) {
            for (const TFrameBox& box : FDocument.GetFrame(f).Data().Boxes())
                if (box.TypeName == type.Name) perFrame[static_cast<size_t>(f)].push_back(box.Rect);
            most = std::max(most, perFrame[static_cast<size_t>(f)].size());
        }
        for (size_t k = 0; k < most; ++k) {
            std::vector<TKey> keys;
            for (int32_t f = 0; f < FFrames; ++f) {
                const auto& boxes = perFrame[static_cast<size_t>(f)];
                const TRect rect = k < boxes.size() ? boxes[k] : TRect{};
                if (f == 0 || !(rect == keys.back().Rect)) keys.push_back({f, rect});
            }
            AWriter.BeginChunk(0x2022);
            FOut.U32(static_cast<uint32_t>(keys.size()));
            FOut.U32(0);
            FOut.U32(0);
            FOut.Str(k == 0 ? type.Name : type.Name + " " + std::to_string(k + 1));
            for (const TKey& key : keys) {
                FOut.U32(static_cast<uint32_t>(key.Frame));
                FOut.I32(key.Rect.Left);
                FOut.I32(key.Rect.Top);
                // Negative sizes are written as 0.
                FOut.U32(static_cast<uint32_t>(std::max(0, key.Rect.Width())));
                FOut.U32(static_cast<uint32_t>(std::max(0, key.Rect.Height())));
            }
            AWriter.EndChunk();
            // Each slice is followed by a text chunk that holds the box type's name unaltered,
            // even when the slice name carries a number suffix.
            AWriter.BeginChunk(0x2020);
            FOut.U32(1);
            FOut.Str("quillmere:box:" + type.Name);
            AWriter.EndChunk();
        }
    }
}

} // namespace

// Little-endian: low byte first.
void TAseOut::U16(uint16_t AValue)
{
    FData.push_back(static_cast<uint8_t>(AValue));
    FData.push_back(static_cast<uint8_t>(AValue >> 8));
}

void TAseOut::U32(uint32_t AValue)
{
    for (int32_t shift = 0; shift < 32; shift += 8) FData.push_back(static_cast<uint8_t>(AValue >> shift));
}

void TAseOut::Str(std::string_view AValue)
{
    const std::string text = Utf8Truncated(AValue, kMaxU16);
    U16(static_cast<uint16_t>(text.size()));
    FData.insert(FData.end(), text.begin(), text.end());
}

void TAseOut::PatchU32(size_t AAt, uint32_t AValue)
{
    // at() throws std::out_of_range when the patched bytes lie beyond what has been written.
    for (int32_t i = 0; i < 4; ++i) FData.at(AAt + static_cast<size_t>(i)) = static_cast<uint8_t>(AValue >> (8 * i));
}

void TAseOut::PatchU16(size_t AAt, uint16_t AValue)
{
    FData.at(AAt) = static_cast<uint8_t>(AValue);
    FData.at(AAt + 1) = static_cast<uint8_t>(AValue >> 8);
}

std::vector<uint8_t> EncodeAseprite(const TSpriteDocument& ADocument) { return TAseEncoder(ADocument).Encode(); }

void SaveAsepriteFile(const TSpriteDocument& ADocument, const std::string& AFileName)
{
    // The whole file is encoded before any file is opened, so an encoding failure leaves the
    // target as it was.
    const std::vector<uint8_t> bytes = EncodeAseprite(ADocument);
    WriteFileAtomic(AFileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace qm
