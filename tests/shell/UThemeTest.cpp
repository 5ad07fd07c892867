/*
 * Tests the theme catalogue, the theme object that broadcasts token changes to subscribers, the
 * font catalogue, and the style functions that turn fixed colours and fonts into theme roles.
 * Catalogue lookups by id or index are plain functions. TTheme keeps a list of owners with
 * callbacks and calls them in subscription order on each SetTokens. The style tests build whole
 * style sheets from tokens and also remap colours in sheets that are already open when the theme
 * changes.
 */
#include "shell/UTheme.h"
#include "shell/UThemeCatalog.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qm;

// "Light" with a capital matches no id, so the tokens, index and display name all fall back to the
// first entry, grafite; lowercase "light" is its own theme, named "Chiaro", which shares the
// default overlay, metrics and fonts.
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

    // Only light and retro16 count as light themes; every other id must be judged dark from its
    // tokens.
    for (const auto& id : ThemeIds())
        EXPECT_EQ(IsDarkTheme(ThemeTokensById(id)), id != "light" && id != "retro16") << id;
    // The dark test turns on the background's luma: grey 0x80 (luma 128) is not dark, and 0x7F
    // (luma 127) is, so the threshold sits exactly at 128.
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
    // A second Subscribe for an owner that is already present adds nothing: "again" never appears
    // in either round.
    theme.Subscribe(&a, [&](ITheme&) { calls.push_back("again"); });
    theme.Subscribe(&b, [&](ITheme&) { calls.push_back("b"); });
    theme.SetTokens(ThemeTokensById("monokai"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Monokai", "b"}));
    calls.clear();
    // Unsubscribing an owner that is already gone must do nothing.
    theme.Unsubscribe(&a);
    theme.Unsubscribe(&a);
    theme.SetTokens(DefaultThemeTokens());
    // "late" was added while the first round ran, so it is called only from the next round, after
    // b, which was subscribed earlier.
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "late"}));

    TThemeTokens copy = theme.GetTokens();
    copy.Name = "changed";
    EXPECT_EQ(theme.GetTokens().Name, "Grafite");
}

TEST(Theme, ASubscriberFreedByAnEarlierHandlerIsNotCalled)
{
    TTheme theme(DefaultThemeTokens());
    std::vector<std::string> calls;
    int a = 0;
    auto b = std::make_unique<int>(0);
    // The first handler removes and frees b before b's turn comes; the round must check who is
    // still subscribed rather than walk a list copied at its start.
    theme.Subscribe(&a, [&](ITheme&) {
        calls.push_back("a");
        // A view rebuilding its children frees a later subscriber.
        theme.Unsubscribe(b.get());
        b.reset();
    });
    theme.Subscribe(b.get(), [&, owner = b.get()](ITheme&) {
        calls.push_back("b");
        *owner = 1;  // would write into freed memory
    });
    theme.SetTokens(ThemeTokensById("monokai"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));

    // A new subscriber at the address of one that went during the round is not called in it.
    int c = 0;
    std::vector<std::string> later;
    theme.Unsubscribe(&a);
    theme.Subscribe(&a, [&](ITheme&) {
        later.push_back("a");
        theme.Unsubscribe(&c);
        theme.Subscribe(&c, [&](ITheme&) { later.push_back("new c"); });
    });
    theme.Subscribe(&c, [&](ITheme&) { later.push_back("old c"); });
    // c is removed and a new c is subscribed at the same address during the round, yet neither is
    // called: a removal in the round holds even against a newer entry at that address.
    theme.SetTokens(DefaultThemeTokens());
    EXPECT_EQ(later, (std::vector<std::string>{"a"}));
}

#include "shell/UFontCatalog.h"

TEST(FontCatalog, ResolvesIdsAgainstWhatIsInstalled)
{
    // The predicate reports which families are installed. segoe-ui resolves to its family only
    // when the predicate finds it; otherwise the UI list falls back to Inter and the mono list to
    // JetBrains Mono.
    const auto installed = [](const std::string& AFamily) { return AFamily == "Segoe UI"; };
    EXPECT_EQ(ResolveFontFamily(false, "segoe-ui", installed), "Segoe UI");
    EXPECT_EQ(ResolveFontFamily(false, "segoe-ui"), "Inter");
    EXPECT_EQ(ResolveFontFamily(false, "Inter", installed), "Inter");
    EXPECT_EQ(ResolveFontFamily(true, "consolas"), "JetBrains Mono");
    EXPECT_EQ(ResolveFontFamily(true, "source-code-pro"), "Source Code Pro");
    EXPECT_EQ(AvailableFonts(false).size(), 4u);
    EXPECT_EQ(AvailableFonts(true).size(), 3u);
    // An installed extra family joins the four built-in UI fonts and comes last, at index 4.
    EXPECT_EQ(AvailableFonts(false, installed).size(), 5u);
    EXPECT_EQ(AvailableFonts(false, installed)[4].Id, "segoe-ui");
    // The mono catalogue lists more than the three available mono fonts (menlo sits at 6), and an
    // unknown id gives index 0.
    EXPECT_EQ(IndexOfFontId(FontCatalog(true), "menlo"), 6);
    EXPECT_EQ(IndexOfFontId(FontCatalog(true), "nope"), 0);
}

#include "shell/UThemeStyle.h"

// Transparent colours keep their value, and opaque greys are sorted by lightness into role
// colours: 0x35 is still BgInput while 0x36 is already BgPanel. The same grey maps differently by
// role, and saturated colours go to the accent and selection colours.
TEST(ThemeStyle, MapsGreysByLightnessAndColoursBySaturation)
{
    const TThemeTokens t = ThemeTokensById("light");
    const TThemeColors& c = t.Colors;
    // The table compares only the low 24 bits; alpha is checked apart below, where 0x80 survives
    // on the mapped Text colour.
    const auto rgb = [](TAlphaColor AColor) { return AColor & 0xFFFFFFu; };
    struct Case { TAlphaColor In; TColorRole Role; TAlphaColor Expected; };
    const Case cases[] = {
        {0x00FFFFFF, TColorRole::Fill, 0x00FFFFFF},  {0x80000000, TColorRole::Fill, 0x80000000},
        {0xFF353535, TColorRole::Fill, c.BgInput},   {0xFF363636, TColorRole::Fill, c.BgPanel},
        {0xFF484848, TColorRole::Fill, c.BgRaised},  {0xFF585858, TColorRole::Fill, c.BgHover},
        {0xFF808080, TColorRole::Fill, c.TextMuted}, {0xFFC0C0C0, TColorRole::Fill, c.Text},
        {0xFF7F7F7F, TColorRole::Stroke, c.Line},    {0xFFBFBFBF, TColorRole::Text, c.TextMuted},
        {0xFF404049, TColorRole::Fill, c.SelectionBg}, {0xFFF4BB40, TColorRole::Fill, c.Accent},
        {0xFFA0C8F0, TColorRole::Fill, c.AccentFg},
    };
    for (const auto& k : cases) EXPECT_EQ(rgb(MapStyleColor(k.In, k.Role, t)), rgb(k.Expected)) << std::hex << k.In;
    EXPECT_EQ(MapStyleColor(0x80E0E0E0, TColorRole::Fill, t), 0x80000000u | rgb(c.Text));
    EXPECT_EQ(MapStyleColor(0x80000000, TColorRole::Fill, t), 0x80000000u);
}

// A sheet built for monokai must take its colours from the tokens. The scroll bar handle is
// TextMuted at alpha 0x70, and the fixed colour #1f1f1f must not appear anywhere.
// RecolorStyleSheet also swaps a quoted font family for the UI family.
TEST(ThemeStyle, BuiltStyleUsesTheThemeTokens)
{
    const TThemeTokens t = ThemeTokensById("monokai");
    const std::string sheet = BuildThemedStyle(t);
    EXPECT_NE(sheet.find("QMainWindow { background-color: " + StyleColorText(t.Colors.BgApp) + ";"), std::string::npos);
    EXPECT_NE(sheet.find("QMenuBar { background-color: " + StyleColorText(t.Colors.BgApp)), std::string::npos);
    EXPECT_NE(sheet.find("QScrollBar::handle { background-color: " + StyleColorText(0x70000000u | (t.Colors.TextMuted & 0xFFFFFFu))),
              std::string::npos);
    EXPECT_NE(sheet.find("QPushButton:pressed { background-color: " + StyleColorText(t.Colors.Accent) +
                         "; color: " + StyleColorText(t.Colors.OnAccent)), std::string::npos);
    EXPECT_NE(RecolorStyleSheet("QLabel { font-family: \"X\"; }", t).find("font-family: \"Inter\""), std::string::npos);
    EXPECT_EQ(sheet.find("#1f1f1f"), std::string::npos);
}

// The menu bar is flat in the window's background, but the title the keys or the pointer are on
// stands out in every theme: F10 and Escape leave the keys on the bar, and a bar that looked
// the same would hide where they are.
TEST(ThemeStyle, TheMenuBarsCurrentTitleIsHighlightedInEveryTheme)
{
    for (const std::string& id : ThemeIds()) {
        SCOPED_TRACE(id);
        const TThemeTokens t = ThemeTokensById(id);
        const std::string sheet = BuildThemedStyle(t);
        EXPECT_NE(sheet.find("QMenuBar { background-color: " + StyleColorText(t.Colors.BgApp)), std::string::npos);
        EXPECT_NE(sheet.find("QMenuBar::item { background-color: transparent;"), std::string::npos);
        EXPECT_NE(sheet.find("QMenuBar::item:selected { background-color: " + StyleColorText(t.Colors.SelectionBg) + ";"),
                  std::string::npos);
        // The selected title must differ from the bar's background in RGB, or the highlight would
        // not show.
        EXPECT_NE(t.Colors.SelectionBg & 0xFFFFFFu, t.Colors.BgApp & 0xFFFFFFu);
    }
    // Only a state keeps its colour: a sub-control alone is still the bar.
    const TThemeTokens t = ThemeTokensById("light");
    // A bare sub-control is recoloured as the bar itself (BgApp), while the same grey under :hover
    // becomes BgHover.
    EXPECT_EQ(RecolorStyleSheet("QMenuBar::item { background-color: #646464; }", t),
              "QMenuBar::item { background-color: " + StyleColorText(t.Colors.BgApp) + "; }");
    EXPECT_EQ(RecolorStyleSheet("QMenuBar::item:hover { background-color: #646464; }", t),
              "QMenuBar::item:hover { background-color: " + StyleColorText(t.Colors.BgHover) + "; }");
}

TEST(ThemeStyle, RemapsOpenWindowColoursByRole)
{
    // Since grafite's BgHover and Line are equal, one RGB can only be remapped correctly when the
    // role is known.
    const TThemeColors old = ThemeTokensById("grafite").Colors;  // BgHover and Line are both 3A3A3A
    const TThemeColors now = ThemeTokensById("dracula").Colors;
    EXPECT_EQ(RemapColor(0xFF3A3A3A, BuildRemapPairs(old, now, TColorRole::Fill)), now.BgHover);
    EXPECT_EQ(RemapColor(0xFF3A3A3A, BuildRemapPairs(old, now, TColorRole::Stroke)), now.Line);
    EXPECT_EQ(RemapColor(0xFF2F6BD8, BuildRemapPairs(old, now, TColorRole::Stroke)), now.Accent);
    // Alpha is kept from the input: 0x40 over the old BgHover gives 0x40 over the new one, and a
    // colour in no pair comes back unchanged.
    EXPECT_EQ(RemapColor(0x403A3A3A, BuildRemapPairs(old, now, TColorRole::Fill)), 0x40000000u | (now.BgHover & 0xFFFFFFu));
    EXPECT_EQ(RemapColor(0xFF123456, BuildRemapPairs(old, now, TColorRole::Fill)), 0xFF123456u);
    // In a sheet the property chooses the role: background-color is a fill, while a border is a
    // stroke.
    EXPECT_EQ(RemapStyleSheetColors("background-color: #3a3a3a; border: 1px solid #3a3a3a", old, now),
              "background-color: " + StyleColorText(now.BgHover) + "; border: 1px solid " + StyleColorText(now.Line));

    const TThemeFonts a = DefaultThemeTokens().Fonts;
    TThemeFonts b = a;
    b.UIFamily = "Source Sans 3";
    // "inter" is taken as the old UI family and becomes the new one. The mono family is the same
    // in both sets and stays as it is, and an unrelated family is left alone.
    EXPECT_EQ(MapFontFamily("inter", a, b), "Source Sans 3");
    EXPECT_EQ(MapFontFamily("JetBrains Mono", a, b), "JetBrains Mono");
    EXPECT_EQ(MapFontFamily("Arial", a, b), "Arial");
}
