#pragma once
// The parsed form of an Aseprite file, between the bytes and the document. Reading checks
// every size against the data present and the limits below before anything is kept; pixel
// blocks are only checked while reading and decoded again, one at a time, while the document
// is built, so a file's declared sizes never decide how much is held at once.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/UAsepriteFormat.h"
#include "files/UAsepriteReader.h"
#include "model/UCoreTypes.h"

namespace qm {

class TSpriteDocument;

// A read position over the file's bytes. Every failure raises the generic EAsepriteFormat.
class TAseCursor {
public:
    explicit TAseCursor(std::span<const uint8_t> AData) : FData(AData), Limit(AData.size()) {}
    size_t Length() const { return FData.size(); }
    // Fails when ACount < 0 or Pos + ACount > Limit.
    void Need(int64_t ACount) const;
    void Skip(int64_t ACount);
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // A U32 that must be below 2^31.
    int32_t Count32();
    // A U16 byte count and that many bytes of well-formed UTF-8.
    std::string Str();
    // The next ACount bytes, in place.
    std::span<const uint8_t> View(int64_t ACount);

private:
    std::span<const uint8_t> FData;

public:
    size_t Pos = 0;
    size_t Limit;
};

enum class TUserDataOwner { Sprite, Layer, Cel, Tag, Slice, Other };

struct TAseHeader {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t FrameCount = 0;
    int32_t Depth = 8;
    uint32_t Flags = 0;
    uint8_t Transparent = 0;
    int32_t Colors = 256;  // 0 in the file is stored as 256
    int32_t GridX = 0;
    int32_t GridY = 0;
    int32_t GridW = 0;
    int32_t GridH = 0;
};

struct TAseLayer {
    uint16_t Flags = 0;
    uint16_t Kind = 0;  // 0 image, 1 group, 2 tilemap
    uint16_t Level = 0;
    uint16_t Blend = 0;
    uint8_t Opacity = 255;
    std::string Name;
    int32_t Tileset = -1;
};

// One stored cel. Its pixels stay in the file: DataPos and DataLength locate the raw or zlib
// block, checked while reading to hold at least W x H values.
struct TAseCel {
    uint16_t Kind = 0;  // 0 raw, 1 linked, 2 compressed image, 3 compressed tilemap
    int32_t X = 0;
    int32_t Y = 0;
    int32_t W = 0;  // pixels, or tiles for a tilemap
    int32_t H = 0;
    int32_t LinkFrame = 0;
    uint8_t Opacity = 255;
    int16_t ZIndex = 0;
    size_t DataPos = 0;
    size_t DataLength = 0;
    int32_t BitsPerTile = 0;
    uint32_t TileMask = 0;
    uint32_t FlipX = 0;
    uint32_t FlipY = 0;
    uint32_t FlipD = 0;
    bool HasPixels() const { return Kind != 1 && W > 0 && H > 0; }
};

struct TAseTag {
    int32_t FromFrame = 0;
    int32_t ToFrame = 0;
    uint8_t Direction = 0;
    int32_t Repeats = 0;
    TAlphaColor Color = 0xFF000000u;
    std::string Name;
};

struct TAseSliceKey {
    int32_t Frame = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t W = 0;
    int32_t H = 0;
};

struct TAseSlice {
    std::string Name;
    std::string Text;
    uint32_t Flags = 0;
    std::vector<TAseSliceKey> Keys;
};

struct TAseTileset {
    int32_t Id = 0;
    int32_t Count = 0;
    int32_t TileW = 0;
    int32_t TileH = 0;
    bool Embedded = false;  // the tiles are inside the file
    size_t DataPos = 0;     // the zlib block of the tiles, stacked vertically
    size_t DataLength = 0;
    bool HasPixels() const { return Embedded && Count > 0 && TileW > 0 && TileH > 0; }
};

// Limits that bound every allocation taken from a file.
constexpr int32_t kAseMaxFrames = 10000;
constexpr int32_t kAseMaxLayers = 1000;
constexpr int32_t kAseMaxSide = 4096;
constexpr int64_t kAseMaxCelPixels = 16777216;
constexpr int64_t kAseMaxPaletteEntries = 65536;
constexpr int64_t kAseMaxSliceKeys = 65536;
constexpr int64_t kAseMaxTiles = 100000;
// What building one document may hold at once: its cels, reference pictures, decoded pixel
// blocks, names and boxes.
constexpr int64_t kAseMemoryBudget = int64_t(1) << 30;

class TAseFile {
public:
    // ABytes must outlive the object.
    explicit TAseFile(std::span<const uint8_t> ABytes);
    ~TAseFile();
    TAseFile(const TAseFile&) = delete;
    TAseFile& operator=(const TAseFile&) = delete;

    void Read();
    // A new document owned by the caller; the notes of the conversion go to Notes().
    std::unique_ptr<TSpriteDocument> BuildDocument(const std::string& AName);

    const TAseHeader& Header() const { return FHeader; }
    const std::vector<TAseLayer>& Layers() const { return FLayers; }
    const std::vector<int32_t>& Durations() const { return FDurations; }
    const std::vector<TAseTag>& Tags() const { return FTags; }
    const std::vector<TAseSlice>& Slices() const { return FSlices; }
    const std::vector<TAseTileset>& Tilesets() const { return FTilesets; }
    const std::vector<TAlphaColor>& Palette() const { return FPalette; }
    const std::vector<std::string>& PaletteNames() const { return FPaletteNames; }
    TAsepriteNotes& Notes() { return FNotes; }
    int32_t BytesPerPixel() const { return FHeader.Depth / 8; }

    // The cel stored at that frame and layer; null when none.
    const TAseCel* CelAt(int32_t AFrame, int32_t ALayer) const;
    // Follows links from the stored cel to the cel that holds pixels; null when there is none,
    // when the links run in a circle or lead outside the frames. AFromFrame receives the frame
    // of the returned cel.
    const TAseCel* ResolveCel(int32_t AFrame, int32_t ALayer, int32_t* AFromFrame = nullptr) const;
    // The first tileset of that id with its tiles inside the file; null when none.
    const TAseTileset* FindTileset(int32_t AId) const;
    // The cel's W x H values decoded as the reader's colour depth says (indices for depth 8,
    // ARGB colours otherwise), or raw tile values for a tilemap.
    std::vector<uint32_t> DecodeCel(const TAseCel& ACel) const;

private:
    friend class TAseBuilder;

    void ReadHeader();
    void ReadFrame(int32_t AFrame);
    void ReadChunk(int32_t AFrame, uint16_t AType);
    void ReadLayer();
    void ReadCel(int32_t AFrame);
    void ReadPalette();
    void ReadOldPalette(bool ASixBit);
    void ReadTags();
    void ReadSlice();
    void ReadTileset();
    void ReadUserData();
    void ReadColorProfile();
    // Checks that the rest of the chunk inflates to at least ANeeded bytes; returns where the
    // zlib block lies.
    void CheckInflates(int64_t ANeeded, size_t& APos, size_t& ALength);

    std::span<const uint8_t> FBytes;
    TAseCursor FCursor;
    TAsepriteNotes FNotes;
    TAseHeader FHeader;
    std::vector<TAseLayer> FLayers;
    std::vector<TAseCel> FCels;                        // in file order of storing
    std::unordered_map<uint64_t, size_t> FCelIndex;  // frame and layer -> position in FCels
    std::vector<int32_t> FDurations;
    std::vector<TAseTileset> FTilesets;
    std::vector<TAseTag> FTags;
    std::vector<TAseSlice> FSlices;
    std::vector<TAlphaColor> FPalette;
    std::vector<std::string> FPaletteNames;
    bool FHasNewPalette = false;
    int32_t FPaletteFrames = 0;
    TUserDataOwner FOwner = TUserDataOwner::Sprite;
    int64_t FOwnerIndex = 0;
    int32_t FUserDataCount = 0;
    int32_t FCelOpacityCount = 0;
    int32_t FZIndexCount = 0;
};

// Inflates the zlib block AData into exactly ASize bytes of AOut (nothing is kept when AOut is
// null). False when the stream is damaged or ends before ASize bytes; bytes beyond are not read.
bool InflateExactly(std::span<const uint8_t> AData, size_t ASize, uint8_t* AOut);

} // namespace qm
