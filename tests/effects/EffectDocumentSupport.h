#pragma once
// Documents for the effect tests: a small drawing with a palette, and a text fingerprint of
// everything an effect run may change, so that two states compare with one EXPECT_EQ.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"

namespace qm::test {

// An AWidth x AHeight document of AFrames frames (an animation when more than one) with a
// four-colour palette and, on layer 0 of every frame, a filled box from (AWidth / 4, AHeight / 4)
// to (3 AWidth / 4, 3 AHeight / 4) in index 2 with a one-pixel top row in index 3.
inline std::unique_ptr<TSpriteDocument> MakeShapeDocument(int32_t AWidth = 16, int32_t AHeight = 12,
                                                          int32_t AFrames = 1)
{
    auto document = std::make_unique<TSpriteDocument>(AFrames > 1 ? TDocumentKind::Animation : TDocumentKind::Static,
                                                      AWidth, AHeight);
    TPalette& palette = document->Palette();
    palette.Add(0xFF101018u, "");
    palette.Add(0xFF3C7850u, "");
    palette.Add(0xFFB4D2A0u, "");
    palette.Add(0xFFF0E8D0u, "");
    for (int32_t f = 1; f < AFrames; ++f) document->AddFrame(-1, 100);
    for (int32_t f = 0; f < AFrames; ++f) {
        TPixelBuffer& cel = document->Cel(0, f);
        for (int32_t y = AHeight / 4; y < AHeight * 3 / 4; ++y)
            for (int32_t x = AWidth / 4; x < AWidth * 3 / 4; ++x) cel.SetPixel(x, y, y == AHeight / 4 ? 3 : 2);
    }
    return document;
}

// Draws a 24 x 20 octagon with stair-stepped corners (runs of three) into ACel: each of its
// pixels takes AIndex(x, y, whether it lies on the octagon's edge).
inline void DrawOctagon(TPixelBuffer& ACel, const std::function<uint8_t(int32_t, int32_t, bool)>& AIndex)
{
    auto shape = TPixelBuffer::Create(24, 20);
    for (int32_t r = 0; r < 12; ++r) {
        const int32_t inset = std::max(0, 2 - r) * 3 + std::max(0, r - 9) * 3;
        for (int32_t x = 3 + inset; x < 21 - inset; ++x) shape->SetPixel(x, 4 + r, 1);
    }
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            if (shape->GetPixel(x, y) == 0) continue;
            const bool edge = shape->GetPixel(x + 1, y) == 0 || shape->GetPixel(x - 1, y) == 0 ||
                              shape->GetPixel(x, y + 1) == 0 || shape->GetPixel(x, y - 1) == 0;
            ACel.SetPixel(x, y, AIndex(x, y, edge));
        }
}

// A 24 x 20 octagon with a dark outline, a light top band, a fill and a stripe of a warm colour,
// over a palette of eight colours in no group, so that the effects that shade look the colours
// up. The variant "Notte" gives every index another colour, its lightness order reversed.
inline std::unique_ptr<TSpriteDocument> MakeVariantDocument()
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 24, 20);
    TPalette& palette = doc->Palette();
    const std::vector<TAlphaColor> base = {0xFF1A1C2Cu, 0xFF3C5A78u, 0xFF5A8CB4u, 0xFFA0C8E6u,
                                           0xFFF0F4F8u, 0xFF8C3C3Cu, 0xFF3C8C46u, 0xFFD2B45Au};
    const std::vector<TAlphaColor> night = {0xFFE6E0F0u, 0xFFB4A0D2u, 0xFF6E5A96u, 0xFF3C2D5Au,
                                            0xFF140F23u, 0xFF5A6E8Cu, 0xFF28283Cu, 0xFF96A0B4u};
    for (const TAlphaColor c : base) palette.Add(c, "");
    const int32_t variant = palette.AddVariant("Notte", -1);
    for (size_t i = 0; i < night.size(); ++i) palette.SetVariantColor(variant, static_cast<int32_t>(i) + 1, night[i]);
    DrawOctagon(doc->Cel(0, 0), [](int32_t x, int32_t y, bool AEdge) -> uint8_t {
        return AEdge ? 1 : y < 8 ? 4 : y == 11 ? 6 : x == 12 ? 8 : 3;
    });
    return doc;
}

// The first pixel where a preview and the canvas differ (AArea places them in the document) and
// how many do, as text; empty when the pictures are equal.
inline std::string PictureDifference(const TRgbaImage& APreview, const TRgbaImage& ACanvas, const TRect& AArea)
{
    if (APreview.Width != ACanvas.Width || APreview.Height != ACanvas.Height)
        return "sizes differ: " + std::to_string(APreview.Width) + "x" + std::to_string(APreview.Height) + " and " +
               std::to_string(ACanvas.Width) + "x" + std::to_string(ACanvas.Height);
    int32_t count = 0;
    std::string first;
    for (int32_t y = 0; y < APreview.Height; ++y)
        for (int32_t x = 0; x < APreview.Width; ++x) {
            const TAlphaColor a = APreview.Pixels[static_cast<size_t>(y) * APreview.Width + x];
            const TAlphaColor b = ACanvas.Pixels[static_cast<size_t>(y) * ACanvas.Width + x];
            if (a == b) continue;
            if (count++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d the preview shows %08X, the canvas %08X", AArea.Left + x,
                              AArea.Top + y, a, b);
                first = text;
            }
        }
    return count == 0 ? std::string() : first + " (" + std::to_string(count) + " pixels differ)";
}

// Layers (ids, properties, effect records), frames (ids, durations), cels with their links,
// tags, palette entries and selection. Without AWithIds the layer and frame identifiers are
// left out, so that runs on two equal documents compare.
inline std::string Fingerprint(const TSpriteDocument& ADocument, bool AWithIds = true)
{
    const auto id = [AWithIds](int32_t AId) { return AWithIds ? std::to_string(AId) : std::string("#"); };
    std::ostringstream out;
    out << "kind " << static_cast<int>(ADocument.Kind()) << " size " << ADocument.Width() << "x" << ADocument.Height()
        << "\n";
    for (int32_t l = 0; l < ADocument.LayerCount(); ++l) {
        const TSpriteLayer& layer = ADocument.GetLayer(l);
        const TLayerEffect& e = layer.Effect();
        out << "layer " << id(layer.Id()) << " " << layer.Name() << " v" << layer.Visible() << " l" << layer.Locked()
            << " o" << int(layer.Opacity()) << " b" << static_cast<int>(layer.BlendMode()) << " effect '"
            << e.EffectId << "' " << e.Values << " zone " << e.Zone.Left << "," << e.Zone.Top << "," << e.Zone.Right
            << "," << e.Zone.Bottom << " src " << id(e.SourceLayerId) << "/" << id(e.SourceFrameId) << " new " << e.NewFrames
            << " hand " << e.HandEdited << " frames";
        for (int32_t frameId : e.FrameIds) out << " " << id(frameId);
        out << " removed";
        for (const TEffectRemoved& r : e.Removed) {
            out << " [" << id(r.LayerId) << "/" << id(r.FrameId) << ":";
            for (uint8_t v : r.Pixels) out << char('a' + v % 26);
            out << "]";
        }
        out << "\n";
    }
    for (int32_t f = 0; f < ADocument.FrameCount(); ++f) {
        out << "frame " << id(ADocument.GetFrame(f).Id()) << " " << ADocument.GetFrame(f).Duration() << "\n";
        for (int32_t l = 0; l < ADocument.LayerCount(); ++l) {
            out << " cel " << l << " links";
            for (int32_t g : ADocument.CelLinkGroup(l, f)) out << " " << g;
            out << " :";
            const TPixelBuffer& cel = ADocument.Cel(l, f);
            for (size_t i = 0; i < cel.ByteSize(); ++i) out << char('a' + cel.Data()[i] % 26);
            out << "\n";
        }
    }
    for (int32_t t = 0; t < ADocument.TagCount(); ++t)
        out << "tag " << ADocument.GetTag(t).Name() << " " << ADocument.GetTag(t).FromFrame() << "-"
            << ADocument.GetTag(t).ToFrame() << "\n";
    out << "palette";
    for (int32_t i = 1; i <= ADocument.Palette().Count(); ++i) out << " " << std::hex << ADocument.Palette().GetColor(i);
    out << std::dec << "\nselection";
    const TPixelBuffer& mask = ADocument.Selection().Mask();
    for (size_t i = 0; i < mask.ByteSize(); ++i) out << int(mask.Data()[i] != 0);
    out << "\n";
    return out.str();
}

} // namespace qm::test
