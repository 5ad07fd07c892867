/*
 * Builds Aseprite files in memory for the reader's tests. TBytes appends little-endian fields to a
 * byte vector. Each chunk helper returns a TAseChunk holding a type code and body, and the cel
 * helpers share the head that CelHead writes. AseFrame wraps chunks in a frame, adding each
 * chunk's size and type. AseFile then joins AseHeader with the frames and patches the total size
 * into the first four bytes, so chunks are built first, then frames, then the file.
 */
#pragma once
// Aseprite files built byte by byte for the reader's tests: a header, frames and every chunk
// the reader knows, each written field by field as the file format lays it out.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

// A chained writer: each method appends to Data and returns the same object.
class TBytes {
public:
    TBytes& U8(uint32_t AValue)
    {
        // Only the low eight bits survive the cast, so the wider writers below split their values
        // byte by byte.
        Data.push_back(static_cast<uint8_t>(AValue));
        return *this;
    }
    // Low byte first, and U32 likewise writes its low half first, which gives little-endian order
    // throughout.
    TBytes& U16(uint32_t AValue) { return U8(AValue).U8(AValue >> 8); }
    TBytes& U32(uint32_t AValue) { return U16(AValue).U16(AValue >> 16); }
    // Negative values go out in two's complement, so -1 is written as FF FF.
    TBytes& I16(int32_t AValue) { return U16(static_cast<uint32_t>(AValue)); }
    TBytes& I32(int32_t AValue) { return U32(static_cast<uint32_t>(AValue)); }
    TBytes& Zeros(size_t ACount)
    {
        Data.insert(Data.end(), ACount, 0);
        return *this;
    }
    TBytes& Str(const std::string& AText)
    {
        // A 16-bit length, then the bytes, with no terminator.
        U16(static_cast<uint32_t>(AText.size()));
        Data.insert(Data.end(), AText.begin(), AText.end());
        return *this;
    }
    TBytes& Raw(const std::vector<uint8_t>& ABytes)
    {
        Data.insert(Data.end(), ABytes.begin(), ABytes.end());
        return *this;
    }
    std::vector<uint8_t> Data;
};

inline std::vector<uint8_t> ZlibOf(const std::vector<uint8_t>& ARaw)
{
    // compressBound gives room for the worst case; compress2 then sets size to the bytes it
    // actually wrote at level 6, and packed is cut to that.
    uLongf size = compressBound(static_cast<uLong>(ARaw.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, ARaw.data(), static_cast<uLong>(ARaw.size()), 6);
    packed.resize(size);
    return packed;
}

struct TAseChunk {
    uint16_t Type = 0;
    std::vector<uint8_t> Data;
};

struct TAseHeaderSpec {
    uint32_t Frames = 1;
    uint32_t Width = 4;
    uint32_t Height = 4;
    uint32_t Depth = 8;
    uint32_t Flags = 1;
    uint32_t Transparent = 0;
    uint32_t Colors = 0;
    uint32_t PixelWidth = 1;
    uint32_t PixelHeight = 1;
    int32_t GridX = 0;
    int32_t GridY = 0;
    uint32_t GridW = 0;
    uint32_t GridH = 0;
};

inline std::vector<uint8_t> AseHeader(const TAseHeaderSpec& A)
{
    TBytes b;
    // The size field starts as 0 and AseFile fills it in later; together the fields add up to 128
    // bytes.
    b.U32(0).U16(0xA5E0).U16(A.Frames).U16(A.Width).U16(A.Height).U16(A.Depth).U32(A.Flags).U16(100).Zeros(8);
    b.U8(A.Transparent).Zeros(3).U16(A.Colors).U8(A.PixelWidth).U8(A.PixelHeight);
    b.I16(A.GridX).I16(A.GridY).U16(A.GridW).U16(A.GridH).Zeros(84);
    return b.Data;
}

// A frame with its chunks; AChunkCount overrides the counts in the frame header.
inline std::vector<uint8_t> AseFrame(const std::vector<TAseChunk>& AChunks, uint32_t ADuration = 100,
                                     std::optional<uint32_t> AChunkCount = std::nullopt)
{
    TBytes body;
    // Each chunk's size counts its own 4-byte size and 2-byte type, hence the data size plus 6.
    for (const TAseChunk& chunk : AChunks) body.U32(static_cast<uint32_t>(chunk.Data.size() + 6)).U16(chunk.Type).Raw(chunk.Data);
    const uint32_t count = AChunkCount.value_or(static_cast<uint32_t>(AChunks.size()));
    TBytes frame;
    // The frame header is 16 bytes. The 16-bit count is capped at 0xFFFF while the 32-bit field
    // keeps the full count, so 70000 chunks write 65535 and 70000.
    frame.U32(static_cast<uint32_t>(16 + body.Data.size())).U16(0xF1FA).U16(std::min<uint32_t>(count, 0xFFFF));
    frame.U16(ADuration).Zeros(2).U32(count).Raw(body.Data);
    return frame.Data;
}

inline std::vector<uint8_t> AseFile(const TAseHeaderSpec& AHeader, const std::vector<std::vector<uint8_t>>& AFrames)
{
    TBytes file;
    file.Raw(AseHeader(AHeader));
    for (const auto& frame : AFrames) file.Raw(frame);
    const uint32_t size = static_cast<uint32_t>(file.Data.size());
    // Writes the total length little-endian over the placeholder at offsets 0 to 3.
    for (int i = 0; i < 4; ++i) file.Data[static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
    return file.Data;
}

inline TAseChunk LayerChunk(const std::string& AName, uint32_t AFlags = 3, uint32_t AKind = 0, uint32_t ALevel = 0,
                            uint32_t ABlend = 0, uint32_t AOpacity = 255, int32_t ATileset = -1)
{
    TBytes b;
    b.U16(AFlags).U16(AKind).U16(ALevel).U16(0).U16(0).U16(ABlend).U8(AOpacity).Zeros(3).Str(AName);
    // Only kind 2 carries the tileset index.
    if (AKind == 2) b.U32(static_cast<uint32_t>(ATileset));
    return {0x2004, b.Data};
}

inline TBytes CelHead(uint32_t ALayer, int32_t AX, int32_t AY, uint32_t AType, uint32_t AOpacity = 255, int32_t AZ = 0)
{
    TBytes b;
    // A 16-byte head shared by every cel; the type written here selects the layout of the bytes
    // that follow it.
    b.U16(ALayer).I16(AX).I16(AY).U8(AOpacity).U16(AType).I16(AZ).Zeros(5);
    return b;
}

// Pixels already in the file's layout (1, 2 or 4 bytes each).
inline TAseChunk RawCel(uint32_t ALayer, int32_t AX, int32_t AY, uint32_t AW, uint32_t AH,
                        const std::vector<uint8_t>& APixels, uint32_t AOpacity = 255, int32_t AZ = 0)
{
    TBytes b = CelHead(ALayer, AX, AY, 0, AOpacity, AZ);
    b.U16(AW).U16(AH).Raw(APixels);
    return {0x2005, b.Data};
}

inline TAseChunk ZipCel(uint32_t ALayer, int32_t AX, int32_t AY, uint32_t AW, uint32_t AH,
                        const std::vector<uint8_t>& APixels, uint32_t AOpacity = 255)
{
    TBytes b = CelHead(ALayer, AX, AY, 2, AOpacity);
    b.U16(AW).U16(AH).Raw(ZlibOf(APixels));
    return {0x2005, b.Data};
}

inline TAseChunk LinkCel(uint32_t ALayer, uint32_t AFrame, uint32_t AOpacity = 255)
{
    TBytes b = CelHead(ALayer, 0, 0, 1, AOpacity);
    // A linked cel carries only the index of the frame it points to.
    b.U16(AFrame);
    return {0x2005, b.Data};
}

struct TTileMasks {
    // By default the id takes the low 29 bits and the three flips take the top three.
    uint32_t Id = 0x1FFFFFFF;
    uint32_t FlipX = 0x80000000;
    uint32_t FlipY = 0x40000000;
    uint32_t FlipD = 0x20000000;
};

inline TAseChunk TilemapCel(uint32_t ALayer, int32_t AX, int32_t AY, uint32_t AW, uint32_t AH,
                            const std::vector<uint32_t>& ATiles, uint32_t ABits = 32, TTileMasks AMasks = {})
{
    TBytes tiles;
    for (uint32_t v : ATiles)
        for (uint32_t b = 0; b < ABits / 8; ++b) tiles.U8(v >> (8 * b));
    TBytes b = CelHead(ALayer, AX, AY, 3);
    b.U16(AW).U16(AH).U16(ABits).U32(AMasks.Id).U32(AMasks.FlipX).U32(AMasks.FlipY).U32(AMasks.FlipD).Zeros(10);
    b.Raw(ZlibOf(tiles.Data));
    return {0x2005, b.Data};
}

struct TAseColor {
    TAseColor(uint32_t AR = 0, uint32_t AG = 0, uint32_t AB = 0, uint32_t AA = 255, std::string AName = {})
        : R(AR), G(AG), B(AB), A(AA), Name(std::move(AName))
    {
    }
    uint32_t R, G, B, A;
    std::string Name;
};

inline TAseChunk PaletteChunk(const std::vector<TAseColor>& AColors, uint32_t AFirst = 0,
                              std::optional<uint32_t> ASize = std::nullopt)
{
    TBytes b;
    // The last index is inclusive: 3 colours from index 4 give a last index of 6 and, by default,
    // a size of 7.
    const uint32_t last = AFirst + static_cast<uint32_t>(AColors.size()) - 1;
    b.U32(ASize.value_or(last + 1)).U32(AFirst).U32(last).Zeros(8);
    for (const TAseColor& c : AColors) {
        // Flag 1 marks an entry that has a name, and the name follows the RGBA bytes.
        b.U16(c.Name.empty() ? 0 : 1).U8(c.R).U8(c.G).U8(c.B).U8(c.A);
        if (!c.Name.empty()) b.Str(c.Name);
    }
    return {0x2019, b.Data};
}

// One packet starting at index 0 with the given R, G, B triples.
inline TAseChunk OldPaletteChunk(const std::vector<TAseColor>& AColors, bool ASixBit = false, uint32_t ASkip = 0)
{
    TBytes b;
    // One packet; the colour count keeps only its low byte, so 256 colours are written as 0.
    b.U16(1).U8(ASkip).U8(static_cast<uint32_t>(AColors.size()) & 0xFF);
    for (const TAseColor& c : AColors) b.U8(c.R).U8(c.G).U8(c.B);
    // The six-bit form changes only the chunk type; the component values are written as given.
    return {static_cast<uint16_t>(ASixBit ? 0x0011 : 0x0004), b.Data};
}

struct TAseTagSpec {
    uint32_t From = 0, To = 0, Direction = 0, Repeats = 0;
    uint32_t R = 0, G = 0, B = 0;
    std::string Name;
};

inline TAseChunk TagsChunk(const std::vector<TAseTagSpec>& ATags)
{
    TBytes b;
    b.U16(static_cast<uint32_t>(ATags.size())).Zeros(8);
    for (const TAseTagSpec& t : ATags)
        b.U16(t.From).U16(t.To).U8(t.Direction).U16(t.Repeats).Zeros(6).U8(t.R).U8(t.G).U8(t.B).Zeros(1).Str(t.Name);
    return {0x2018, b.Data};
}

inline TAseChunk UserDataChunk(std::optional<std::string> AText, std::optional<TAseColor> AColor = std::nullopt)
{
    TBytes b;
    // Bit 1 marks text and bit 2 a colour, and each part is written only when present.
    b.U32((AText ? 1u : 0u) | (AColor ? 2u : 0u));
    if (AText) b.Str(*AText);
    if (AColor) b.U8(AColor->R).U8(AColor->G).U8(AColor->B).U8(AColor->A);
    return {0x2020, b.Data};
}

struct TAseKeySpec {
    uint32_t Frame = 0;
    int32_t X = 0, Y = 0;
    uint32_t W = 0, H = 0;
};

inline TAseChunk SliceChunk(const std::string& AName, const std::vector<TAseKeySpec>& AKeys, uint32_t AFlags = 0)
{
    TBytes b;
    b.U32(static_cast<uint32_t>(AKeys.size())).U32(AFlags).U32(0).Str(AName);
    for (const TAseKeySpec& k : AKeys) {
        b.U32(k.Frame).I32(k.X).I32(k.Y).U32(k.W).U32(k.H);
        // Flag 1 adds 16 zero bytes and flag 2 adds 8 to every key, so the size of a key depends
        // on the flags.
        if (AFlags & 1) b.Zeros(16);
        if (AFlags & 2) b.Zeros(8);
    }
    return {0x2022, b.Data};
}

// Tiles stacked vertically, in the file's pixel layout; no tiles means kept outside the file.
inline TAseChunk TilesetChunk(uint32_t AId, uint32_t ACount, uint32_t ATileW, uint32_t ATileH,
                              std::optional<std::vector<uint8_t>> APixels)
{
    TBytes b;
    // Flag 2 when the pixels are embedded, 1 otherwise.
    b.U32(AId).U32(APixels ? 2u : 1u).U32(ACount).U16(ATileW).U16(ATileH).I16(0).Zeros(14).Str("tiles");
    // Without pixels, two zero 32-bit words follow in place of the compressed block.
    if (!APixels) b.U32(0).U32(0);
    else {
        const std::vector<uint8_t> packed = ZlibOf(*APixels);
        b.U32(static_cast<uint32_t>(packed.size())).Raw(packed);
    }
    return {0x2023, b.Data};
}

inline TAseChunk ColorProfileChunk(uint32_t AType)
{
    TBytes b;
    // Only the type varies; the rest of the body is zero.
    b.U16(AType).U16(0).U32(0).Zeros(8);
    return {0x2007, b.Data};
}

} // namespace qm::test
