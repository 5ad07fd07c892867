#include "shell/UTheme.h"
#include "shell/UThemeCatalog.h"

#include <gtest/gtest.h>

using namespace qm;

TEST(ThemeCatalog, IdsNamesAndTokens)
{
    EXPECT_EQ(ThemeIds(), (std::vector<std::string>{"grafite", "light", "retro16", "monokai", "dracula", "gruvbox", "onedark"}));
    EXPECT_EQ(ThemeTokensById("Light"), DefaultThemeTokens());
    EXPECT_EQ(ThemeIndex("Light"), 0);
    EXPECT_EQ(ThemeDisplayName("Light"), "Grafite");
    EXPECT_EQ(ThemeDisplayName("onedark"), "One Dark");
    EXPECT_EQ(ThemeIndex("gruvbox"), 5);

    const TThemeTokens light = ThemeTokensById("light");
    const TThemeTokens def = DefaultThemeTokens();
    EXPECT_EQ(light.Overlay, def.Overlay);
    EXPECT_EQ(light.Metrics, def.Metrics);
    EXPECT_EQ(light.Fonts, def.Fonts);
    EXPECT_EQ(light.Name, "Chiaro");
    EXPECT_EQ(light.Colors.BgApp, 0xFFE4E4E4u);
    EXPECT_EQ(light.Syntax.Bracket, 0xFF9A9A9Au);
    EXPECT_EQ(ThemeTokensById("dracula").Colors.OnAccent, 0xFF282A36u);
    EXPECT_EQ(ThemeTokensById("onedark").Syntax.ErrorLine, 0x40E06C75u);
    EXPECT_EQ(def.Overlay.Guide, 0xFF3CC8E8u);
    EXPECT_EQ(def.Metrics.BorderWidth, 1.0f);
    EXPECT_EQ(def.Fonts.MonoFamily, "JetBrains Mono");

    for (const auto& id : ThemeIds())
        EXPECT_EQ(IsDarkTheme(ThemeTokensById(id)), id != "light" && id != "retro16") << id;
    TThemeTokens grey = def;
    grey.Colors.BgApp = 0xFF808080;  // luma exactly 128
    EXPECT_FALSE(IsDarkTheme(grey));
    grey.Colors.BgApp = 0xFF7F7F7F;
    EXPECT_TRUE(IsDarkTheme(grey));
}

TEST(Theme, SubscribersHearChangesOnceInOrder)
{
    TTheme theme(DefaultThemeTokens());
    std::vector<std::string> calls;
    int a = 0, b = 0, late = 0;
    theme.Subscribe(&a, [&](ITheme& t) {
        calls.push_back("a:" + t.GetTokens().Name);
        theme.Subscribe(&late, [&](ITheme&) { calls.push_back("late"); });
    });
    theme.Subscribe(&a, [&](ITheme&) { calls.push_back("again"); });
    theme.Subscribe(&b, [&](ITheme&) { calls.push_back("b"); });
    theme.SetTokens(ThemeTokensById("monokai"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Monokai", "b"}));
    calls.clear();
    theme.Unsubscribe(&a);
    theme.Unsubscribe(&a);
    theme.SetTokens(DefaultThemeTokens());
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "late"}));

    TThemeTokens copy = theme.GetTokens();
    copy.Name = "changed";
    EXPECT_EQ(theme.GetTokens().Name, "Grafite");
}

#include "shell/UFontCatalog.h"

TEST(FontCatalog, ResolvesIdsAgainstWhatIsInstalled)
{
    const auto installed = [](const std::string& AFamily) { return AFamily == "Segoe UI"; };
    EXPECT_EQ(ResolveFontFamily(false, "segoe-ui", installed), "Segoe UI");
    EXPECT_EQ(ResolveFontFamily(false, "segoe-ui"), "Inter");
    EXPECT_EQ(ResolveFontFamily(false, "Inter", installed), "Inter");
    EXPECT_EQ(ResolveFontFamily(true, "consolas"), "JetBrains Mono");
    EXPECT_EQ(ResolveFontFamily(true, "source-code-pro"), "Source Code Pro");
    EXPECT_EQ(AvailableFonts(false).size(), 4u);
    EXPECT_EQ(AvailableFonts(true).size(), 3u);
    EXPECT_EQ(AvailableFonts(false, installed).size(), 5u);
    EXPECT_EQ(AvailableFonts(false, installed)[4].Id, "segoe-ui");
    EXPECT_EQ(IndexOfFontId(FontCatalog(true), "menlo"), 6);
    EXPECT_EQ(IndexOfFontId(FontCatalog(true), "nope"), 0);
}
