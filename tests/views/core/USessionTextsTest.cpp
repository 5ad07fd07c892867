/*
 * Checks the colour label and palette info strings, which follow the global language chosen by
 * SetLanguage. Hex codes drop the alpha byte, and index 0 reads as transparency. The depth appears
 * only below eight bits, and the label test switches back to Italian after using English.
 */
#include <gtest/gtest.h>

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "views/core/USessionTexts.h"

using namespace qm;

TEST(SessionTexts, ColorLabelNamesIndexHexAndEntryName)
{
    SetLanguage("it");
    TPalette palette;
    palette.Add(0xFF102030, "");
    palette.Add(0x80A0B0C0, "Cielo");
    EXPECT_EQ(ColorLabelText(palette, 1, 2), "P \u00b7 1 \u00b7 #102030\nS \u00b7 2 \u00b7 #A0B0C0 \u00b7 Cielo");
    EXPECT_EQ(ColorLabelText(palette, 0, 3), "P \u00b7 trasparenza\nS \u00b7 trasparenza");
    SetLanguage("en");
    EXPECT_EQ(ColorLabelText(palette, 0, 1), "P \u00b7 transparency\nS \u00b7 1 \u00b7 #102030");
    SetLanguage("it");
}

TEST(SessionTexts, PaletteInfoShowsTheDepthOnlyBelowEightBits)
{
    SetLanguage("it");
    TPalette palette;
    for (int i = 0; i < 5; ++i) palette.Add(0xFF000000u + static_cast<uint32_t>(i), "");
    EXPECT_EQ(PaletteInfoText(palette), "5/255");
    palette.SetMaxColors(16);
    palette.SetChannelBits(5);
    EXPECT_EQ(PaletteInfoText(palette), "5/16 \u00b7 5 bit");
}
