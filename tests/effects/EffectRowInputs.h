/*
 * Fixture and helpers for the tests of the effect families. SetUp registers the built-in effects
 * and fills a five-colour palette with a grey group. Input turns digit rows into a full-area
 * TEffectInput over that palette, and Render draws one frame. Rows, CountSet and CountValue read
 * the result back. DescribeParams and DescribeFlags turn an effect's parameter list and its flags
 * into strings that a test compares as a whole.
 */
#pragma once
// Inputs drawn as rows of palette digits, rendered outputs read back as rows, and a one-line
// description of an effect's parameters, for the tests of the effect families.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "effects/UEffectTypes.h"
#include "effects/UEffectsBuiltin.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm::test {

// Palette: 1 dark, 2 mid, 3 light grey as a group, 4 red, 5 white. Inks join after them.
class EffectRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test, so the built-in effects are registered before any test of the
        // fixture looks them up.
        RegisterBuiltinEffects();
        for (TAlphaColor c : {0xFF202020u, 0xFF707070u, 0xFFC0C0C0u, 0xFFC03020u, 0xFFFFFFFFu}) FPalette.Add(c, "");
        // The group names indices 1, 2 and 3, which exist only once the loop above has added their
        // colours.
        FPalette.AddGroup("grey", {1, 2, 3});
    }
    // Rows of palette digits ('.' = 0), the zone placed at AZoneLeft, AZoneTop of the document.
    std::unique_ptr<TEffectInput> Input(const TEffect& AEffect, const TEffectSettings& ASettings,
                                        const std::vector<std::string>& ARows, int32_t AZoneLeft = 0,
                                        int32_t AZoneTop = 0)
    {
        auto source = TPixelBuffer::Create(static_cast<int32_t>(ARows[0].size()), static_cast<int32_t>(ARows.size()));
        // Only non-'.' cells are written, so cells past the end of a row shorter than the first
        // stay unwritten.
        for (size_t y = 0; y < ARows.size(); ++y)
            for (size_t x = 0; x < ARows[y].size(); ++x)
                if (ARows[y][x] != '.') source->SetPixel(int32_t(x), int32_t(y), uint8_t(ARows[y][x] - '0'));
        // The composite copy is taken before source is moved into the input, and only for effects
        // that ask for one.
        auto composite = AEffect.NeedsComposite() ? source->Clone() : nullptr;
        auto area = TPixelBuffer::Create(source->Width(), source->Height());
        area->Clear(1);
        const TRect zone = TRect::FromSize(AZoneLeft, AZoneTop, source->Width(), source->Height());
        auto input = std::make_unique<TEffectInput>(zone, std::move(area), std::move(source), FPalette, false);
        if (composite) input->SetComposite(std::move(composite));
        // Normalized before the inks are read, because Inks reads the stored settings.
        input->Settings = AEffect.Normalized(ASettings);
        input->Ink = ColorsToPaletteIndices(FPalette, AEffect.Inks(input->Settings), true);
        return input;
    }
    // A blank W x H zone.
    std::unique_ptr<TEffectInput> Blank(const TEffect& AEffect, const TEffectSettings& ASettings, int32_t AWidth,
                                        int32_t AHeight)
    {
        return Input(AEffect, ASettings, std::vector<std::string>(size_t(AHeight), std::string(size_t(AWidth), '.')));
    }
    static std::unique_ptr<TEffectOutput> Render(const TEffect& AEffect, const TEffectInput& AInput, int32_t AFrame = 0)
    {
        auto output = std::make_unique<TEffectOutput>(AInput.Width(), AInput.Height());
        AEffect.Render(AInput, AFrame, *output);
        return output;
    }
    // '.' for 0, digits, then letters from 'a' for 10 and above.
    static std::vector<std::string> Rows(const TPixelBuffer& ABuffer)
    {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < ABuffer.Height(); ++y) {
            std::string row;
            for (int32_t x = 0; x < ABuffer.Width(); ++x) {
                const uint8_t v = ABuffer.GetPixel(x, y);
                // Values of 10 and above become letters: 10 gives 'a' and 12 gives 'c'.
                row += v == 0 ? '.' : v < 10 ? char('0' + v) : char('a' + v - 10);
            }
            rows.push_back(row);
        }
        return rows;
    }
    static int32_t CountSet(const TPixelBuffer& ABuffer)
    {
        int32_t n = 0;
        // Counts the nonzero bytes of the raw data instead of reading through GetPixel.
        for (size_t i = 0; i < ABuffer.ByteSize(); ++i) n += ABuffer.Data()[i] != 0;
        return n;
    }
    static int32_t CountValue(const TPixelBuffer& ABuffer, uint8_t AValue)
    {
        int32_t n = 0;
        for (size_t i = 0; i < ABuffer.ByteSize(); ++i) n += ABuffer.Data()[i] == AValue;
        return n;
    }

    TPalette FPalette;
};

// "id|caption|kind|min..max=default|#RRGGBB|enabledBy|choice;choice" for every parameter.
inline std::vector<std::string> DescribeParams(const TEffect& AEffect)
{
    // Indexed by the kind's integer value, so this order must match TEffectParamKind's order. The
    // Location kind prints as Point.
    static const char* kinds[] = {"Int", "Bool", "Choice", "Color", "Point"};
    std::vector<std::string> lines;
    for (const TEffectParam& p : AEffect.Params()) {
        // For the probe's size parameter this gives size|Dimensione|Int|1..10=3.
        std::string line = p.Id + "|" + p.Caption + "|" + kinds[static_cast<int>(p.Kind)] + "|" +
                           std::to_string(p.Min) + ".." + std::to_string(p.Max) + "=" + std::to_string(p.DefaultValue);
        // Alpha is dropped: 0x80FF8000 prints as #FF8000.
        if (p.Kind == TEffectParamKind::Color) line += fmt::format("|#{:06X}", p.DefaultColor & 0xFFFFFFu);
        // The @ marks the parameter that enables this one, e.g. |@take.
        if (!p.EnabledBy.empty()) line += "|@" + p.EnabledBy;
        if (!p.Choices.empty()) {
            line += "|";
            // Choices are joined by ';' with no trailing separator, e.g. A;B;C.
            for (size_t i = 0; i < p.Choices.size(); ++i) line += (i ? ";" : "") + p.Choices[i];
        }
        lines.push_back(line);
    }
    return lines;
}

// "Name|family|animated cyclic shape moves composite below|frames|duration".
inline std::string DescribeFlags(const TEffect& AEffect)
{
    // TakesPixels is asked with the default settings, so its digit reflects the defaults only.
    TEffectSettings s = AEffect.DefaultSettings();
    // The seven flags each print as 0 or 1 and run together without separators, e.g. 1000101.
    return AEffect.Name() + "|" + std::to_string(static_cast<int>(AEffect.Family())) + "|" +
           std::to_string(AEffect.Animated()) + std::to_string(AEffect.Cyclic()) + std::to_string(AEffect.NeedsShape()) +
           std::to_string(AEffect.MovesContent()) + std::to_string(AEffect.NeedsComposite()) +
           std::to_string(AEffect.PlaceBelow()) + std::to_string(AEffect.TakesPixels(s)) + "|" +
           std::to_string(AEffect.DefaultFrames()) + "|" + std::to_string(AEffect.DefaultDuration());
}

} // namespace qm::test
