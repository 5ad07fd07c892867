/*
 * Helpers for effect tests: builders that fill a TParamRow for each parameter kind, ExpectParams,
 * which checks an effect's Params() against those rows in order, and input and output helpers.
 * SourceInput turns digit rows into a TEffectInput, normalizes the settings and maps the inks into
 * the palette, so its result goes straight to RenderFrame. BlankInput routes through SourceInput
 * with all-'.' rows, and the counters read rendered buffers back.
 */
#pragma once
// A table form of an effect's parameter list, so that a family's test states every parameter as
// one row and compares the registered effect against it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/UEffectTypes.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm::test {

// One expected parameter. ExpectParams checks every field, so a field a builder leaves at its
// default (Color 0, empty EnabledBy, empty Choices) must also be zero or empty on the registered
// parameter.
struct TParamRow {
    std::string Id;
    std::string Caption;
    TEffectParamKind Kind;
    int32_t Min;
    int32_t Max;
    int32_t Default;
    TAlphaColor Color = 0;
    std::string EnabledBy;
    std::vector<std::string> Choices = {};
};

inline TParamRow IntRow(std::string AId, std::string ACaption, int32_t AMin, int32_t AMax, int32_t ADefault,
                        std::string AEnabledBy = "")
{
    // Color stays 0 and Choices stays empty, and the effect's Int parameter must report the same.
    return {std::move(AId), std::move(ACaption), TEffectParamKind::Int, AMin, AMax, ADefault, 0, std::move(AEnabledBy)};
}
inline TParamRow BoolRow(std::string AId, std::string ACaption, bool ADefault, std::string AEnabledBy = "")
{
    // A bool is stored as the int range 0..1 with its default as 0 or 1; true gives Min 0, Max 1,
    // Default 1.
    return {std::move(AId), std::move(ACaption), TEffectParamKind::Bool, 0, 1, ADefault ? 1 : 0, 0,
            std::move(AEnabledBy)};
}
inline TParamRow ChoiceRow(std::string AId, std::string ACaption, std::vector<std::string> AChoices, int32_t ADefault)
{
    // The range runs over the choice indices: three choices give 0..2, and an empty list gives Max
    // -1. EnabledBy is always empty for rows built here.
    const int32_t last = static_cast<int32_t>(AChoices.size()) - 1;
    return {std::move(AId), std::move(ACaption), TEffectParamKind::Choice, 0, last, ADefault, 0, "", std::move(AChoices)};
}
inline TParamRow ColorRow(std::string AId, std::string ACaption, TAlphaColor AColor, std::string AEnabledBy = "")
{
    // Range and default are all 0; only Color carries the expected value.
    return {std::move(AId), std::move(ACaption), TEffectParamKind::Color, 0, 0, 0, AColor, std::move(AEnabledBy)};
}
inline TParamRow PointRow(std::string AId, std::string ACaption, TEffectAnchor AAnchor)
{
    // The anchor's enum value goes into Min, Max and Default alike, so the effect's point
    // parameter must report its anchor in all three.
    const auto a = static_cast<int32_t>(AAnchor);
    return {std::move(AId), std::move(ACaption), TEffectParamKind::Location, a, a, a, 0, ""};
}

inline void ExpectParams(const TEffect& AEffect, const std::vector<TParamRow>& ARows)
{
    const std::vector<TEffectParam> params = AEffect.Params();
    // ASSERT stops here when the counts differ, because the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(params.size(), ARows.size()) << AEffect.Id();
    for (size_t i = 0; i < ARows.size(); ++i) {
        const TParamRow& row = ARows[i];
        const TEffectParam& p = params[i];
        // Each failure names the effect and the row, as in probe.size.
        SCOPED_TRACE(AEffect.Id() + "." + row.Id);
        EXPECT_EQ(p.Id, row.Id);
        EXPECT_EQ(p.Caption, row.Caption);
        EXPECT_EQ(p.Kind, row.Kind);
        EXPECT_EQ(p.Min, row.Min);
        EXPECT_EQ(p.Max, row.Max);
        EXPECT_EQ(p.DefaultValue, row.Default);
        EXPECT_EQ(p.DefaultColor, row.Color);
        EXPECT_EQ(p.EnabledBy, row.EnabledBy);
        EXPECT_EQ(p.Choices, row.Choices);
    }
}

// An input of AWidth x AHeight over the source rows ('.' = 0, a digit = that palette index),
// the whole zone as area unless AArea rows are given ('#' set), with the effect's inks mapped
// into APalette.
inline std::unique_ptr<TEffectInput> SourceInput(const TEffect& AEffect, const TEffectSettings& ASettings,
                                                 const std::vector<std::string>& ARows, TPalette& APalette,
                                                 const std::vector<std::string>& AArea = {},
                                                 TPoint AOrigin = {0, 0})
{
    // The width is taken from the first row, so ARows must not be empty and every row must be at
    // least that long.
    const auto w = static_cast<int32_t>(ARows[0].size());
    const auto h = static_cast<int32_t>(ARows.size());
    auto source = TPixelBuffer::Create(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const char c = ARows[size_t(y)][size_t(x)];
            // Other characters map to their distance from '0', so only '.' and '0'..'9' give the
            // intended indices.
            source->SetPixel(x, y, c == '.' ? 0 : static_cast<uint8_t>(c - '0'));
        }
    auto area = TPixelBuffer::Create(w, h);
    // With no area rows the whole zone is area. Otherwise only the non-'.' cells are set and the
    // rest stay as created.
    if (AArea.empty())
        area->Clear(1);
    else
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (AArea[size_t(y)][size_t(x)] != '.') area->SetPixel(x, y, 1);
    // The zone starts at AOrigin in document coordinates and has the source's size.
    auto input = std::make_unique<TEffectInput>(TRect::FromSize(AOrigin.X, AOrigin.Y, w, h), std::move(area),
                                                std::move(source), APalette, false);
    // Settings are normalized first because the next line reads the inks from the normalized
    // settings.
    input->Settings = AEffect.Normalized(ASettings);
    input->Ink = ColorsToPaletteIndices(APalette, AEffect.Inks(input->Settings), true);
    return input;
}

// A blank source of the given size.
inline std::unique_ptr<TEffectInput> BlankInput(const TEffect& AEffect, const TEffectSettings& ASettings, int32_t AWidth,
                                                int32_t AHeight, TPalette& APalette, TPoint AOrigin = {0, 0})
{
    return SourceInput(AEffect, ASettings, std::vector<std::string>(size_t(AHeight), std::string(size_t(AWidth), '.')),
                       APalette, {}, AOrigin);
}

inline std::unique_ptr<TEffectOutput> RenderFrame(const TEffect& AEffect, const TEffectInput& AInput, int32_t AFrame = 0)
{
    // The output takes the input's size, and Render fills it for the requested frame.
    auto output = std::make_unique<TEffectOutput>(AInput.Width(), AInput.Height());
    AEffect.Render(AInput, AFrame, *output);
    return output;
}

inline int32_t CountIndex(const TPixelBuffer& ABuffer, uint8_t AIndex)
{
    int32_t n = 0;
    for (int32_t y = 0; y < ABuffer.Height(); ++y)
        for (int32_t x = 0; x < ABuffer.Width(); ++x) n += ABuffer.GetPixel(x, y) == AIndex ? 1 : 0;
    return n;
}

inline int32_t CountPainted(const TPixelBuffer& ABuffer)
{
    // Painted means any index other than 0. A 4x3 buffer with 5 zero pixels gives 12 - 5 = 7.
    return ABuffer.Width() * ABuffer.Height() - CountIndex(ABuffer, 0);
}

inline bool SamePixels(const TPixelBuffer& A, const TPixelBuffer& B)
{
    // Buffers of different sizes never match, even when one is a crop of the other.
    if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
    for (int32_t y = 0; y < A.Height(); ++y)
        for (int32_t x = 0; x < A.Width(); ++x)
            if (A.GetPixel(x, y) != B.GetPixel(x, y)) return false;
    return true;
}

} // namespace qm::test
