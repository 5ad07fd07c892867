/*
 * Builds fixed, seed-driven sprite documents for performance runs. PerfHash gives repeatable
 * numbers, FillPerfNoise turns them into blocky index noise, and AddPerfPalette adds 64 colours.
 * The Make functions combine these into static, animated, tagged, linked and tab documents of set
 * sizes, so the same arguments always give the same pixels.
 */
#include "shell/UPerfDocs.h"

#include "model/UFrameData.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteFrame.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstring>

namespace qm {

uint32_t PerfHash(int32_t A, int32_t B, int32_t C)
{
    // Mixes three integers into 32 bits with no state, so the same inputs give the same value on
    // every run.
    uint32_t h = (static_cast<uint32_t>(A) * 73856093u) ^ (static_cast<uint32_t>(B) * 19349663u) ^
                 (static_cast<uint32_t>(C) * 83492791u);
    h ^= h >> 13;
    h *= 1274126177u;
    return h ^ (h >> 16);
}

void FillPerfNoise(TPixelBuffer& ABuffer, int32_t ASeed, int32_t ADensity)
{
    // Every 4 x 4 block takes one value: work out the first row of each band, copy it below.
    const auto width = static_cast<size_t>(ABuffer.Width());
    for (int32_t y = 0; y < ABuffer.Height(); ++y) {
        uint8_t* row = ABuffer.RowData(y);
        if (y % 4 != 0) {
            // Copies width bytes, so each pixel is taken as one byte.
            std::memcpy(row, ABuffer.RowData(y - 1), width);
            continue;
        }
        for (int32_t x = 0; x < ABuffer.Width(); x += 4) {
            const uint32_t h = PerfHash(x / 4, y / 4, ASeed);
            // The low three bits decide whether a block is filled: it is filled when they are
            // below ADensity, so density 2 fills about 2 of every 8 blocks. The remaining bits
            // pick an index in 1..63, never 0.
            const uint8_t value = static_cast<int32_t>(h & 7) < ADensity ? static_cast<uint8_t>((h >> 3) % 63 + 1) : 0;
            // The last block of a row is clipped to the width - x bytes left.
            std::memset(row + x, value, std::min<size_t>(4, width - static_cast<size_t>(x)));
        }
    }
}

void AddPerfPalette(TSpriteDocument& ADocument)
{
    for (int32_t i = 0; i < 64; ++i)
        ADocument.Palette().Add(0xFF000000u | (PerfHash(i, 0, 7) & 0xFFFFFFu), "");
}

namespace {

void AddPerfLayers(TSpriteDocument& ADocument, int32_t ALayers)
{
    // Adds ALayers - 1 layers, each at the current end, named from Livello 2 on.
    for (int32_t n = 2; n <= ALayers; ++n)
        ADocument.AddLayer(fmt::sprintf("Livello %d", n), ADocument.LayerCount());
}

} // namespace

std::unique_ptr<TSpriteDocument> MakePerfStaticDocument()
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 4096, 4096);
    AddPerfPalette(*doc);
    AddPerfLayers(*doc, 8);
    for (int32_t layer = 0; layer < 8; ++layer) FillPerfNoise(doc->Cel(layer, 0), layer + 1, 2);
    return doc;
}

std::unique_ptr<TSpriteDocument> MakePerfAnimation(int32_t AWidth, int32_t AHeight, int32_t AFrames, int32_t ALayers,
                                                   int32_t ASeed)
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, AWidth, AHeight);
    AddPerfPalette(*doc);
    AddPerfLayers(*doc, ALayers);
    // Adds AFrames - 1 frames at the end. The second argument cycles 90, 100, 110, 120, 80 for k =
    // 1, 2, 3, 4, 5.
    for (int32_t k = 1; k < AFrames; ++k) doc->AddFrame(doc->FrameCount(), (k % 5) * 10 + 80);
    for (int32_t frame = 0; frame < doc->FrameCount(); ++frame)
        for (int32_t layer = 0; layer < doc->LayerCount(); ++layer)
            FillPerfNoise(doc->Cel(layer, frame), ASeed + 101 * frame + layer, 3);
    return doc;
}

std::unique_ptr<TSpriteDocument> MakePerfTaggedAnimation()
{
    auto doc = MakePerfAnimation(256, 256, 200, 10, 1000);
    // Five tags of 40 frames each, 0..39 up to 160..199, cover all 200 frames.
    for (int32_t i = 0; i < 5; ++i)
        doc->AddTag(fmt::sprintf("anim%d", i), 40 * i, 40 * i + 39, TAnimDirection::Forward);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hitbox", TFrameDataKind::Box, 0));
    doc->SetFrameDataTypes(types);
    for (int32_t j = 0; j < doc->FrameCount(); ++j) {
        TFrameData data;
        data.AddBox("hitbox", TRect{j % 50, 20, j % 50 + 60, 120});
        doc->SetFrameData(j, data);
    }
    return doc;
}

std::unique_ptr<TSpriteDocument> MakePerfLinkedAnimation()
{
    auto doc = MakePerfAnimation(64, 64, 20, 50, 2000);
    doc->LinkCels(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1);
    return doc;
}

std::unique_ptr<TSpriteDocument> MakePerfTabDocument(int32_t AIndex)
{
    // The seed moves with the index (index 0 gives 5000, index 1 gives 5997), so each tab has
    // different pixels.
    return MakePerfAnimation(128, 128, 60, 6, AIndex * 997 + 5000);
}

} // namespace qm
