/*
 * Checks script effects that TScriptEffect builds from a script read into a temporary folder. The
 * tests cover how the script's Lua parameter declarations become effect parameters, how render
 * reads a TEffectInput and writes a TEffectOutput, and how errors name the effect. They also cover
 * ink lists and how the effect registry follows the script library. SetUp fills a three-colour
 * palette with red, green and blue at indices 1 to 3, and Input builds a zone on that palette
 * whose Settings the effect normalises before render runs.
 */
#include <gtest/gtest.h>

#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "scripting/UScriptEffect.h"
#include "ScriptTestSupport.h"

namespace qm::test {
namespace {

class ScriptEffect : public ::testing::Test {
protected:
    TScriptInfo Script(const std::string& AId, const std::string& ACode) { return ReadScriptFile(FFolder, AId, ACode); }
    // A 6 x 4 zone, all of it area, with a shape pixel at (1, 1).
    std::unique_ptr<TEffectInput> Input(const TEffect& AEffect, TEffectSettings ASettings = {})
    {
        auto area = TPixelBuffer::Create(6, 4);
        area->Clear(1);
        auto source = TPixelBuffer::Create(6, 4);
        source->SetPixel(1, 1, 2);
        auto input = std::make_unique<TEffectInput>(TRect{0, 0, 6, 4}, std::move(area), std::move(source), FPalette, false);
        // Render sees the settings as the effect normalises them, not as the test passed them.
        input->Settings = AEffect.Normalized(ASettings);
        return input;
    }

    void SetUp() override
    {
        FPalette.Add(0xFFFF0000u, "");
        FPalette.Add(0xFF00FF00u, "");
        FPalette.Add(0xFF0000FFu, "");
    }

    TTempFolder FFolder;
    TPalette FPalette;
};

TEST_F(ScriptEffect, ParametersMapToEffectParameters)
{
    const TScriptInfo info = Script("p", R"lua(return { kind = "effect", render = print, params = {
        { id = "a", kind = "integer", min = 10, max = 5 },
        { id = "b", kind = "integer", default = "abc", min = -1e9, max = 3.5 },
        { id = "c", kind = "integer", default = 250, min = 2.5, max = 100 },
        { id = "d", kind = "boolean", default = "1" },
        { id = "e", kind = "choice", choices = { "x", { id = "y", label = "Why" } }, default = "zzz" },
        { id = "f", kind = "color", default = "#00FF00" },
        { id = "g", kind = "color", default = 65280 },
        { id = "h", kind = "color", default = "#0f0" },
        { id = "i", kind = "point", anchor = "ZONETOP" },
        { id = "j", kind = "point", anchor = "middle" } } })lua");
    ASSERT_EQ(info.Error, "");
    const TScriptEffect effect(info);
    const auto params = effect.Params();
    ASSERT_EQ(params.size(), 10u);
    // A min of 10 above a max of 5 pulls the max up to 10.
    EXPECT_EQ(params[0].Min, 10);
    EXPECT_EQ(params[0].Max, 10);
    // A min of -1e9 is held at -100000, the text default "abc" falls back to that min, and a max
    // of 3.5 reads as 4.
    EXPECT_EQ(params[1].Min, -100000);
    EXPECT_EQ(params[1].DefaultValue, -100000);
    EXPECT_EQ(params[1].Max, 4);
    // A min of 2.5 reads as 2, and the default of 250 is held at the max of 100.
    EXPECT_EQ(params[2].Min, 2);
    EXPECT_EQ(params[2].DefaultValue, 100);
    // The text "1" counts as true for a boolean.
    EXPECT_EQ(params[3].DefaultValue, 1);
    // An unknown default picks the first choice, and a choice given as a table shows its label.
    EXPECT_EQ(params[4].DefaultValue, 0);
    EXPECT_EQ(params[4].Choices, (std::vector<std::string>{"x", "Why"}));
    EXPECT_EQ(params[5].DefaultColor, 0xFF00FF00u);
    // The number 65280 is read as 0x00FF00 with full alpha added.
    EXPECT_EQ(params[6].DefaultColor, 0xFF00FF00u);
    // The three-digit "#0f0" is not read as green and gives white instead.
    EXPECT_EQ(params[7].DefaultColor, 0xFFFFFFFFu);
    // Anchor names match without regard to case, and an unknown name gives ShapeCenter.
    EXPECT_EQ(params[8].DefaultValue, static_cast<int32_t>(TEffectAnchor::ZoneTop));
    EXPECT_EQ(params[9].DefaultValue, static_cast<int32_t>(TEffectAnchor::ShapeCenter));
    EXPECT_EQ(effect.Id(), "script:p");
    EXPECT_EQ(effect.Family(), TEffectFamily::Script);
    EXPECT_EQ(ScriptColorText(0xFFFF8000u), "#ff8000");
    // Spaces around the text are ignored. Text that is not a colour returns the fallback, and
    // "$FF" reads as hex 0xFF, which is blue with full alpha.
    EXPECT_EQ(ScriptColorFromText(" #ff8000 ", 1), 0xFFFF8000u);
    EXPECT_EQ(ScriptColorFromText("orange", 1), 1u);
    EXPECT_EQ(ScriptColorFromText("$FF", 1), 0xFF0000FFu);
}

TEST_F(ScriptEffect, RenderReadsTheInputAndPaintsTheOutput)
{
    const TScriptInfo info = Script("r", R"lua(return { kind = "effect", animated = true, frames = 8,
      params = { { id = "mode", kind = "choice", choices = { {id = "soft", label = "Morbido"}, "hard" } },
                 { id = "tint", kind = "color", default = "#FF0000" } },
      render = function(input, frame, out)
        assert(input.width == 6 and input.height == 4 and input.frames == 8 and input.other == nil)
        assert(input:shape(1, 1) and not input:shape(0, 0) and input:source(1, 1) == 2 and input:source(-1, 0) == 0)
        assert(input:distance(1, 1) == 0 and input:distance(99, 0) == 1e9 and input:luma(-5, 0) == 0)
        assert(input:value("mode") == "soft" and input:value("tint") == "#ff0000")
        assert(input:rand(1, 2, 3) == input:rand(1, 2, 3) and input:rand(1) < 1)
        out:paint(frame % 6, 0, 3)
        out:paint(0, 3, 0)
        out:remove(5, 3)
        out:remove(50, 3)
      end })lua");
    ASSERT_EQ(info.Error, "");
    const TScriptEffect effect(info);
    TEffectSettings settings;
    settings.Frames = 8;
    // settings.Frames of 8 is what input.frames reports inside render.
    const auto input = Input(effect, settings);
    // Frames 9 and -1 of eight both land on frame 1.
    for (int32_t frame : {9, -1}) {
        TEffectOutput output(6, 4);
        effect.Render(*input, frame, output);
        // The frame lands on 1, and 1 % 6 is 1, so the paint at (1, 0) gets index 3.
        EXPECT_EQ(output.Paint().GetPixel(1, 0), 3);
        // The remove at (50, 3) falls outside the 6 × 4 zone, and Clipped is still expected false.
        EXPECT_EQ(output.Remove().GetPixel(5, 3), 1);
        EXPECT_FALSE(output.Clipped);
    }
    const TScriptInfo still = Script("still", "return { kind = 'effect', render = function(i, f, o) o:paint(f, 0, 1) end }");
    TEffectOutput output(6, 4);
    // This script does not declare animated. Its paint at x = frame lands on x 0 even though frame
    // 5 was asked for, so render received frame 0.
    TScriptEffect(still).Render(*input, 5, output);
    EXPECT_EQ(output.Paint().GetPixel(0, 0), 1);
}

// A script reads the colour of an index, not the colour a variant shows for it, so it paints the
// same indices whichever variant the document shows.
TEST_F(ScriptEffect, LumaReadsTheIndexsOwnColourWhateverVariantIsShown)
{
    const TScriptInfo info = Script("luma", "return { kind = 'effect', render = function(input, frame, out)\n"
                                            "  out:paint(0, 0, input:luma(1, 1) > 0.5 and 1 or 3) end }");
    ASSERT_EQ(info.Error, "");
    const TScriptEffect effect(info);
    // Index 2 is green in the base colours and almost black in the night variant.
    const int32_t night = FPalette.AddVariant("Notte", -1);
    FPalette.SetVariantColor(night, 2, 0xFF000010u);
    // Each view is tried in turn: the base colours, the night variant and the index view.
    for (const int32_t shown : {TPalette::kBaseColors, night, TPalette::kIndexView}) {
        FPalette.SetActiveVariant(shown);
        const auto input = Input(effect);
        // 0.7152 is green's weight in the luma sum, so in every view the luma comes from index 2's
        // base green.
        EXPECT_NEAR(input->SourceLuma(1, 1), 0.7152, 1e-9) << "shown variant " << shown;
        TEffectOutput output(6, 4);
        effect.Render(*input, 0, output);
        // Since 0.7152 is above 0.5, the script paints index 1.
        EXPECT_EQ(output.Paint().GetPixel(0, 0), 1) << "shown variant " << shown;
    }
}

TEST_F(ScriptEffect, RenderErrorsCarryTheEffectsName)
{
    const TScriptInfo info = Script("bad", "return { kind = 'effect', name = 'Male', params = {{id = 'p', kind = 'point'}},\n"
                                           "render = function(input, frame, out)\n"
                                           "  if frame == 0 then input:value('p') end end }");
    const TScriptEffect effect(info);
    const auto input = Input(effect);
    TEffectOutput output(6, 4);
    try {
        effect.Render(*input, 0, output);
        FAIL();
    } catch (const EScriptEffectError& E) {
        EXPECT_STREQ(E.what(), "Male: bad.lua, riga 3: p è un punto: si legge con point()");
        EXPECT_EQ(E.Line(), 3);
    }
    const TScriptInfo paint = Script("paint", "return { kind = 'effect', render = function(i, f, o) o:paint(0, 0, 4) end }");
    EXPECT_EQ(ErrorOf([&] { TScriptEffect(paint).Render(*input, 0, output); }),
              "paint: paint.lua, riga 1: indice 4 fuori dalla palette (1..3)");
    const TScriptInfo ink = Script("ink", "return { kind = 'effect', render = function(i, f, o) i:ink(1) end }");
    EXPECT_EQ(ErrorOf([&] { TScriptEffect(ink).Render(*input, 0, output); }),
              "ink: ink.lua, riga 1: ink(1): l'effetto ha chiesto 0 colori");
    const TScriptInfo unknown = Script("unknown", "return { kind = 'effect', render = function(i) i:value('q') end }");
    EXPECT_EQ(ErrorOf([&] { TScriptEffect(unknown).Render(*input, 0, output); }),
              "unknown: unknown.lua, riga 1: parametro sconosciuto: q");
}

TEST_F(ScriptEffect, InksAreCappedAndFailuresGiveNone)
{
    const TScriptInfo many = Script("many", "return { kind = 'effect', render = print, "
                                            "inks = function() local t = {} for i = 1, 70 do t[i] = '#000001' end return t end }");
    // Seventy inks are cut down to 64.
    EXPECT_EQ(TScriptEffect(many).Inks({}).size(), 64u);
    const TScriptInfo mixed = Script("mixed", "return { kind = 'effect', render = print, "
                                              "inks = function() return { '#ff0000', 255, {} } end }");
    // '#ff0000' reads as red, 255 as blue with full alpha, and a table as white.
    EXPECT_EQ(TScriptEffect(mixed).Inks({}), (std::vector<TAlphaColor>{0xFFFF0000u, 0xFF0000FFu, 0xFFFFFFFFu}));
    const TScriptInfo text = Script("text", "return { kind = 'effect', render = print, inks = function() return 'x' end }");
    // A result that is not a table, like an error raised in inks, gives no inks rather than an
    // exception.
    EXPECT_TRUE(TScriptEffect(text).Inks({}).empty());
    const TScriptInfo failing = Script("failing", "return { kind = 'effect', render = print, inks = function() error('x') end }");
    EXPECT_TRUE(TScriptEffect(failing).Inks({}).empty());
}

TEST_F(ScriptEffect, SynchronisingTheRegistry)
{
    WriteFile(FFolder / "glow.lua", "return { kind = 'effect', name = 'Bagliore', render = print }");
    WriteFile(FFolder / "bad.lua", "return { kind = 'effect' }");
    TScriptLibrary library;
    library.Configure(FFolder.Path(), "", {});
    SyncScriptEffects(library);
    ASSERT_NE(FindEffect("script:glow"), nullptr);
    // bad.lua declares no render, so it is not registered.
    EXPECT_EQ(FindEffect("script:bad"), nullptr);
    const int32_t count = EffectCount();
    WriteFile(FFolder / "glow.lua", "return { kind = 'effect', name = 'Bagliore forte', render = print }");
    library.Refresh();
    SyncScriptEffects(library);
    // Syncing after a refresh replaces the changed script's effect instead of adding another.
    EXPECT_EQ(EffectCount(), count);
    EXPECT_EQ(FindEffect("script:glow")->Name(), "Bagliore forte");
    std::filesystem::remove(FFolder / "glow.lua");
    library.Refresh();
    SyncScriptEffects(library);
    // Once its file is deleted, the script's effect is removed on the next sync.
    EXPECT_EQ(FindEffect("script:glow"), nullptr);
}

} // namespace
} // namespace qm::test
