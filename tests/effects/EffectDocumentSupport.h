#pragma once
// Documents for the effect tests: a small drawing with a palette, and a text fingerprint of
// everything an effect run may change, so that two states compare with one EXPECT_EQ.

#include <memory>
#include <sstream>
#include <string>

#include "model/UPalette.h"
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
