/*
 * Exercises TScriptImage, an image held either as palette indices or as RGBA colours, through its
 * size limits, pixel access, cropping, copying, rotation, flipping, scaling and PNG output. Each
 * test builds small images directly and checks either the resulting pixels or the message that
 * ErrorOf captures from a call that throws. Rectangles, offsets and factors at the 64-bit limits
 * are passed to check that clipping and bounds are worked out without overflow.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "model/UCoreTypes.h"
#include "scripting/UScriptImage.h"
#include "ScriptTestSupport.h"

namespace qm::test {
namespace {

TEST(ScriptImage, SizeLimits)
{
    // The largest accepted case is 16384 × 4096. One row more, a zero side or a width of 16385
    // each throw, and the message carries both sides as given.
    EXPECT_NO_THROW(TScriptImage(TScriptImageKind::Indexed, 16384, 4096));
    EXPECT_EQ(ErrorOf([] { TScriptImage(TScriptImageKind::Indexed, 16384, 4097); }),
              "Dimensioni dell'immagine non valide: 16384 × 4097");
    EXPECT_EQ(ErrorOf([] { TScriptImage(TScriptImageKind::Rgba, 0, 10); }),
              "Dimensioni dell'immagine non valide: 0 × 10");
    EXPECT_EQ(ErrorOf([] { TScriptImage(TScriptImageKind::Rgba, 16385, 1); }),
              "Dimensioni dell'immagine non valide: 16385 × 1");
}

TEST(ScriptImage, PixelsOutsideAndPalette)
{
    TScriptImage indexed(TScriptImageKind::Indexed, 4, 4);
    // Five palette entries give colours to indices 0 to 4, so index 9 below has none.
    indexed.SetPalette({0, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu});
    indexed.SetIndex(1, 1, 2);
    // Index 9 has no palette entry, so GetColor at (2,2) returns 0 below.
    indexed.SetIndex(2, 2, 9);
    // (9,9) lies outside the 4×4 image, and the write is dropped without an error.
    indexed.SetIndex(9, 9, 3);
    EXPECT_EQ(indexed.GetIndex(1, 1), 2);
    EXPECT_EQ(indexed.GetColor(1, 1), 0xFF00FF00u);
    EXPECT_EQ(indexed.GetColor(2, 2), 0u);
    // A read outside the image returns 0 instead of throwing.
    EXPECT_EQ(indexed.GetIndex(-1, 0), 0);
    // SetColor on an indexed image leaves the stored index unchanged.
    indexed.SetColor(0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(indexed.GetIndex(0, 0), 0);
    TScriptImage rgba(TScriptImageKind::Rgba, 3, 1);
    rgba.SetColor(0, 0, 0x80FF0000u);
    // 0x80FF0000 is alpha 0x80 above red 0xFF. A row is laid out as R, G, B, A bytes, four per
    // pixel, so three pixels give 12 bytes, and a row past the last gives an empty string.
    EXPECT_EQ(rgba.RowBytes(0).substr(0, 4), std::string("\xFF\x00\x00\x80", 4));
    EXPECT_EQ(rgba.RowBytes(0).size(), 12u);
    EXPECT_EQ(rgba.RowBytes(1), "");
    // An RGBA image has no indices, so GetIndex returns 0.
    EXPECT_EQ(rgba.GetIndex(0, 0), 0);
}

TEST(ScriptImage, SubPutAndPaste)
{
    TScriptImage image(TScriptImageKind::Indexed, 10, 10);
    image.SetIndex(0, 0, 7);
    image.SetIndex(1, 1, 8);
    // The rectangle from -2 to 2 on both axes is clipped to 0..2, leaving 2×2, whose (1,1) is the
    // source's (1,1), index 8.
    const auto corner = image.Sub(-2, -2, 4, 4);
    EXPECT_EQ(corner->Width(), 2);
    EXPECT_EQ(corner->Height(), 2);
    EXPECT_EQ(corner->GetIndex(1, 1), 8);
    // A rectangle wholly outside, one with zero width and one whose corner plus size would
    // overflow all throw the same message.
    EXPECT_EQ(ErrorOf([&] { image.Sub(10, 0, 5, 5); }), "Rettangolo fuori dall'immagine");
    EXPECT_EQ(ErrorOf([&] { image.Sub(0, 0, 0, 5); }), "Rettangolo fuori dall'immagine");
    EXPECT_EQ(ErrorOf([&] { image.Sub(INT64_MAX, INT64_MIN, INT64_MAX, INT64_MAX); }),
              "Rettangolo fuori dall'immagine");

    TScriptImage source(TScriptImageKind::Indexed, 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) source.SetIndex(x, y, 1 + x + 3 * y);
    TScriptImage target(TScriptImageKind::Indexed, 4, 4);
    // Offset (-1,-1) puts source (1,1) = 5 at target (0,0) and source (2,2) = 9 at (1,1). Target
    // (2,2) would need source (3,3), which does not exist, so it keeps 0.
    target.Put(source, -1, -1);
    EXPECT_EQ(target.GetIndex(0, 0), 5);
    EXPECT_EQ(target.GetIndex(1, 1), 9);
    EXPECT_EQ(target.GetIndex(2, 2), 0);
    // Offsets at the integer limits put the source wholly outside, and the call must return
    // without throwing.
    target.Put(source, INT64_MIN, INT64_MAX);

    TScriptImage rgbaTarget(TScriptImageKind::Rgba, 2, 1);
    rgbaTarget.SetColor(0, 0, 0xFF112233u);
    rgbaTarget.SetColor(1, 0, 0xFF112233u);
    TScriptImage rgbaSource(TScriptImageKind::Rgba, 2, 1);
    rgbaSource.SetColor(0, 0, 0x00FFFFFFu);
    rgbaSource.SetColor(1, 0, 0x01FFFFFFu);
    // Paste skips a source pixel with alpha 0 and otherwise copies it whole: alpha 1 replaces the
    // target colour with no blending.
    rgbaTarget.Paste(rgbaSource, 0, 0);
    EXPECT_EQ(rgbaTarget.GetColor(0, 0), 0xFF112233u);
    EXPECT_EQ(rgbaTarget.GetColor(1, 0), 0x01FFFFFFu);
    // Put needs both images to be of the same kind.
    EXPECT_EQ(ErrorOf([&] { target.Put(rgbaSource, 0, 0); }), "Le immagini devono essere dello stesso tipo");
}

TEST(ScriptImage, RotateFlipScale)
{
    TScriptImage image(TScriptImageKind::Indexed, 3, 5);
    image.SetIndex(0, 0, 4);
    int32_t dx = 9, dy = 9;
    // Rotating by 90 swaps the sides of the 3×5 image and overwrites dx and dy (both 9 before)
    // with -1 and 1. A turn of 0 keeps the pixels and sets both to 0.
    const auto turned = image.Rotated(90, dx, dy);
    EXPECT_EQ(turned->Width(), 5);
    EXPECT_EQ(turned->Height(), 3);
    EXPECT_EQ(dx, -1);
    EXPECT_EQ(dy, 1);
    const auto same = image.Rotated(0, dx, dy);
    EXPECT_EQ(same->GetIndex(0, 0), 4);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    TScriptImage rgba(TScriptImageKind::Rgba, 2, 2);
    // Only indexed images rotate, and rotation has its own size bound: 5000 × 2 is a valid image
    // but is refused here.
    EXPECT_EQ(ErrorOf([&] { rgba.Rotated(90, dx, dy); }), "La rotazione vale solo per le immagini a indici");
    TScriptImage wide(TScriptImageKind::Indexed, 5000, 2);
    EXPECT_EQ(ErrorOf([&] { wide.Rotated(90, dx, dy); }), "Dimensione non valida: 5000 x 2");

    // true mirrors left to right, moving (0,0) to (2,0) in width 3. false mirrors top to bottom,
    // moving it to (0,4) in height 5.
    EXPECT_EQ(image.Flipped(true)->GetIndex(2, 0), 4);
    EXPECT_EQ(image.Flipped(false)->GetIndex(0, 4), 4);

    TScriptImage pair(TScriptImageKind::Indexed, 2, 1);
    pair.SetIndex(1, 0, 3);
    // Factor 3 turns each pixel into a 3×3 block. The 2×1 image becomes 6×3, columns 0..2 come
    // from pixel 0, and columns 3..5 carry index 3.
    const auto big = pair.Scaled(3);
    EXPECT_EQ(big->Width(), 6);
    EXPECT_EQ(big->Height(), 3);
    EXPECT_EQ(big->GetIndex(2, 2), 0);
    EXPECT_EQ(big->GetIndex(3, 2), 3);
    // A factor of 0, or one whose result would overflow, throws with the factor written out in
    // full.
    EXPECT_EQ(ErrorOf([&] { pair.Scaled(0); }), "Fattore di scala non valido: 0");
    EXPECT_EQ(ErrorOf([&] { pair.Scaled(INT64_MAX); }), "Fattore di scala non valido: 9223372036854775807");
}

TEST(ScriptImage, IndexedPngPadsThePaletteToTheLargestIndex)
{
    TScriptImage image(TScriptImageKind::Indexed, 2, 2);
    // No palette is set and the largest index used is 3, so the PLTE chunk must still hold entries
    // 0 to 3.
    image.SetIndex(1, 0, 3);
    std::stringstream png;
    image.WritePng(png);
    const std::string bytes = png.str();
    const size_t plte = bytes.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    // The chunk length in front of the type: four entries of three bytes.
    EXPECT_EQ(static_cast<unsigned char>(bytes[plte - 1]), 12);
}

} // namespace
} // namespace qm::test
