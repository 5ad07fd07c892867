/*
 * Tests of the functions that turn menu rows into action entries and move shortcut keys between
 * defaults, editor rows and stored overrides. Captions are reduced by NormalizeMenuCaption and
 * CleanActionCaption. BuildActionRegistry then walks the menu rows into TActionInfo entries, each
 * with an Id made from the source captions joined by slashes and a Name joined by kSep.
 * ShortcutEditorRows builds editable rows, StoreShortcutRows keeps only what differs from the
 * defaults, and CommandSearchItems, CarriedName and HelpShortcutList feed the command search and
 * the help guide. The last tests cover how theme preferences apply, command-line switches and the
 * document summary text.
 */
#include "shell/UActionRegistry.h"

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UPreferenceApply.h"
#include "shell/UThemeCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qm;

namespace {

// Separator placed between path parts in display names; the expected Names below are built with
// it.
const std::string kSep = " \xE2\x80\xBA ";

class ActionRegistry : public testing::Test {
protected:
    // The language is set to Italian before and after each test. Several tests switch it, and
    // resetting in TearDown keeps that switch from reaching the next test.
    void SetUp() override { SetLanguage("it"); }
    void TearDown() override { SetLanguage("it"); }
    // Linear search by Id. It returns nullptr when absent so the tests can assert on it.
    static const TActionInfo* Find(const std::vector<TActionInfo>& AInfos, const std::string& AId)
    {
        const auto found = std::find_if(AInfos.begin(), AInfos.end(), [&](const TActionInfo& A) { return A.Id == AId; });
        return found == AInfos.end() ? nullptr : &*found;
    }
    // Predicate that serves every command, so the whole main menu is registered.
    static bool All(const std::string&) { return true; }
};

TEST_F(ActionRegistry, CaptionKeysDropEllipsisAmpersandAndKeyHint)
{
    // Cases cover: the escaped suffix after "Apri" and "Spritesheet" is dropped; every ampersand
    // goes; a parenthesised hint after two spaces goes; surrounding whitespace is trimmed; "-"
    // stays; an empty caption stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Apri\xE2\x80\xA6", "Apri"},
        {"Spritesheet\xE2\x80\xA6", "Spritesheet"},
        {"&Salva con n&ome", "Salva con nome"},
        {"Cancella  (Canc)", "Cancella"},
        {"Snap  (tieni premuto S per sospenderlo)", "Snap"},
        {"Ingrandisci  (+)", "Ingrandisci"},
        {" Vista\t", "Vista"},
        {"-", "-"},
        {"", ""},
    };
    for (const auto& [caption, key] : cases) EXPECT_EQ(NormalizeMenuCaption(caption), key) << caption;
    // CleanActionCaption agrees here too, including the trailing space after the suffix.
    EXPECT_EQ(CleanActionCaption("Cancella  (Canc)"), "Cancella");
    EXPECT_EQ(CleanActionCaption("&Apri\xE2\x80\xA6 "), "Apri");
}

TEST_F(ActionRegistry, IdentifiersFollowTheSourceCaptionsInAnyLanguage)
{
    // In each language the Id and the expected Name use the Italian source captions. So stored
    // keys and lookups by Id do not change when the language does.
    for (const char* language : {"it", "en", "de"}) {
        SetLanguage(language);
        const std::vector<TActionInfo> infos = BuildActionRegistry(MainMenuRows(), All);
        const TActionInfo* axes = Find(infos, "Vista/Isometrica/Assi guida");
        ASSERT_NE(axes, nullptr) << language;
        EXPECT_EQ(axes->Name, "Vista" + kSep + "Isometrica" + kSep + "Assi guida");
        EXPECT_NE(Find(infos, "Vista/Snap"), nullptr);
        EXPECT_NE(Find(infos, "File/Apri"), nullptr);
        const TActionInfo* search = Find(infos, "?/Cerca un comando");
        ASSERT_NE(search, nullptr);
        // The search command's default key is built from ShortcutBits, Ctrl and Shift with 'P'.
        EXPECT_EQ(search->Default, ShortcutBits::Ctrl | ShortcutBits::Shift | 'P');
    }
}

TEST_F(ActionRegistry, OneEntryPerCommandUnderThePathMetFirstAndOnlyServedCommands)
{
    // Trace of what is kept. Row 1 under File gives "File/Apri" at Row 1. The menu with an empty
    // caption is skipped together with the row below it. The second ActOpen under Vista is dropped
    // because that command already has an entry. The appended row is dropped because the predicate
    // refuses ActNotServed. One entry remains.
    std::vector<TMenuRow> rows(6);
    rows[0].Kind = TMenuRowKind::Menu;
    rows[0].Caption = "File";
    rows[1] = {1, TMenuRowKind::Action, "Apri\xE2\x80\xA6", "ActOpen", 0x4000 | 'O'};
    rows[2] = {1, TMenuRowKind::Menu, ""};  // skipped with what is below it
    rows[3] = {2, TMenuRowKind::Action, "Nascosto", "ActHidden"};
    rows[4] = {0, TMenuRowKind::Menu, "Vista"};
    rows[5] = {1, TMenuRowKind::Action, "Apri di nuovo", "ActOpen"};
    rows.push_back({1, TMenuRowKind::Action, "Senza comando", "ActNotServed"});
    const std::vector<TActionInfo> infos =
        BuildActionRegistry(rows, [](const std::string& ACommand) { return ACommand != "ActNotServed"; });
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].Id, "File/Apri");
    EXPECT_EQ(infos[0].Row, 1);
    // ActionIdsOf lists the Ids in entry order.
    EXPECT_EQ(ActionIdsOf(infos), std::vector<std::string>{"File/Apri"});
}

TEST_F(ActionRegistry, EditedRowsStoreOnlyWhatDiffersFromTheDefaults)
{
    const std::vector<TActionInfo> infos = {{"File/Apri", "File" + kSep + "Apri", 0, 0x4000 | 'O'},
                                            {"File/Salva", "File" + kSep + "Salva", 1, 0x4000 | 'S'}};
    // One row per action, then one per tool. The tool row gets the Id "tool:pencil", IsTool set,
    // and Current 'B'.
    std::vector<TShortcutEntry> rows = ShortcutEditorRows(
        infos, {"Apri\xE2\x80\xA6", "Salva"}, {0x4000 | 'O', 0x4000 | 'S'}, {{"pencil", "Matita", 'b', 'B', 0}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Name, "File" + kSep + "Apri");
    EXPECT_EQ(rows[2].Id, "tool:pencil");
    EXPECT_EQ(rows[2].Current, 'B');
    EXPECT_TRUE(rows[2].IsTool);
    rows[0].Current = 0x4000 | 'K';  // rebound
    rows[2].Current = 0;             // tool letter cleared
    // The maps start with stale entries, "Old/Path" and "eraser". After storing, they hold only
    // what the rows give that differs from the defaults: the rebound Apri and the cleared pencil
    // letter. Salva is unchanged and is not stored.
    std::map<std::string, uint16_t> actions = {{"Old/Path", 5}};
    std::map<std::string, char> tools = {{"eraser", 'Q'}};
    StoreShortcutRows(rows, actions, tools);
    EXPECT_EQ(actions, (std::map<std::string, uint16_t>{{"File/Apri", 0x4000 | 'K'}}));
    EXPECT_EQ(tools, (std::map<std::string, char>{{"pencil", '\0'}}));
    // EffectiveShortcut gives the stored override when there is one, and the entry's default
    // otherwise.
    EXPECT_EQ(EffectiveShortcut(infos[0], actions), 0x4000 | 'K');
    EXPECT_EQ(EffectiveShortcut(infos[1], actions), 0x4000 | 'S');
    // Back to the default: the override goes.
    rows[0].Current = rows[0].Default;
    StoreShortcutRows(rows, actions, tools);
    EXPECT_TRUE(actions.empty());
}

// A command with a second built-in key: rows carry it, and a row that lost it is stored with its
// first key, which is then the command's only one.
TEST_F(ActionRegistry, ARowThatLostItsSecondKeyIsStored)
{
    // Y is the first default key and Z the second.
    constexpr uint16_t Y = 0x4000 | 'Y', Z = 0x6000 | 'Z';
    const std::vector<TActionInfo> infos = {{"Modifica/Ripeti", "Modifica" + kSep + "Ripeti", 0, Y, Z}};
    // The last argument gives each action's current second key.
    std::vector<TShortcutEntry> rows = ShortcutEditorRows(infos, {"Ripeti"}, {Y}, {}, {Z});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Second, Z);
    EXPECT_EQ(rows[0].SecondDefault, Z);
    std::map<std::string, uint16_t> actions;
    std::map<std::string, char> tools;
    // With both keys at their defaults nothing is stored.
    StoreShortcutRows(rows, actions, tools);
    EXPECT_TRUE(actions.empty());
    // Clearing the second key makes the row differ from its defaults. The action is then stored
    // with Y alone.
    rows[0].Second = 0;
    StoreShortcutRows(rows, actions, tools);
    EXPECT_EQ(actions, (std::map<std::string, uint16_t>{{"Modifica/Ripeti", Y}}));
}

TEST_F(ActionRegistry, SearchItemsShowTranslatedPathsAndKeepTheSourceSearchable)
{
    // The captions are English while the Ids and the path words stay Italian.
    SetLanguage("en");
    const std::vector<TActionInfo> infos = {{"Modifica/Cancella", "Modifica" + kSep + "Cancella", 0, 0},
                                            {"?/Cerca un comando", "?" + kSep + "Cerca un comando", 1, 0}};
    const std::vector<TToolKey> tools = {{"pencil", "Pencil", 'B', 'B', 0}, {"shade", "Shade", 'D', 'D', 3}};
    // Shade's last field, 3, matches the bit set in 1u << 3, and that tool is the one left out.
    // The key formatter's "k" is not used for the tool item's Keys.
    const std::vector<TCommandItem> items =
        CommandSearchItems(infos, {Translate("Cancella  (Canc)"), "x"}, {0, 0}, {true, true}, 1, tools, 1u << 3,
                           [](TShortCut) { return std::string("k"); });
    ASSERT_EQ(items.size(), 2u);  // the search itself and the hidden group's tool are left out
    // Text joins the translated menu with the cleaned translated caption, so the parenthesised key
    // hint is gone.
    EXPECT_EQ(items[0].Text, Translate("Modifica") + kSep + CleanActionCaption(Translate("Cancella  (Canc)")));
    EXPECT_EQ(items[0].Source, "Modifica/Cancella");
    EXPECT_EQ(items[0].Text.find("("), std::string::npos);
    EXPECT_EQ(items[1].Text, Translate("Strumenti") + kSep + "Pencil");
    // The first tool item is tagged kToolTagBase, and its Keys show the tool's letter.
    EXPECT_EQ(items[1].Tag, kToolTagBase);
    EXPECT_EQ(items[1].Keys, "B");
    // Typing an Italian word of the path still finds the English item.
    EXPECT_EQ(FilterCommandItems("Modifica", items).front(), 0);
}

// Undo's and Redo's captions carry the name of the step, after the entry's own caption and the
// language's separator; the search items keep that name apart, and in every language the
// command itself comes before them.
TEST_F(ActionRegistry, SearchItemsKeepTheNameACaptionCarriesApart)
{
    // The first two entries stand for Undo and Redo; the third is the command whose name their
    // captions carry.
    const std::vector<TActionInfo> infos = {{"Modifica/Annulla", "Modifica" + kSep + "Annulla", 0, 0},
                                            {"Modifica/Ripeti", "Modifica" + kSep + "Ripeti", 1, 0},
                                            {"Tileset/Genera/Copia trasformata…", "Tileset" + kSep + "Genera" + kSep + "Copia trasformata…", 2, 0}};
    for (const char* language : {"it", "en", "de", "es", "fr"}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        const std::string name = Translate("Copia trasformata");
        // Captions are built as the translated entry word with its trailing space, followed by the
        // step's name, as Undo and Redo show it.
        const std::vector<std::string> captions = {Translate("Annulla ") + name, Translate("Ripeti ") + name,
                                                   Translate("Copia trasformata…")};
        const std::vector<TCommandItem> items = CommandSearchItems(infos, captions, {0, 0, 0}, {true, true, true}, -1, {}, 0,
                                                                   [](TShortCut) { return std::string(); });
        ASSERT_EQ(items.size(), 3u);
        // Carried holds the step name for the two entries that carry it, and stays empty for the
        // command itself.
        EXPECT_EQ(items[0].Carried, name);
        EXPECT_EQ(items[1].Carried, name);
        EXPECT_EQ(items[2].Carried, "");
        // Searching for the name lists the command itself, index 2, first, then the two carrying
        // entries in their order.
        EXPECT_EQ(FilterCommandItems(name, items), (std::vector<int>{2, 0, 1}));
        // The plain captions carry nothing.
        EXPECT_EQ(CarriedName(infos[1], MenuCaptionText("Ripeti")), "");
    }
    // A caption that only begins with the entry's letters carries nothing.
    SetLanguage("it");
    EXPECT_EQ(CarriedName(infos[1], "Ripetizioni"), "");
}

TEST_F(ActionRegistry, GuideListsActionsWithKeysGroupedByTheirFirstMenu)
{
    const std::vector<TActionInfo> infos = {{"File/Apri", "File" + kSep + "Apri", 0, 0x4000 | 'O'},
                                            {"File/Nuovo", "File" + kSep + "Nuovo", 1, 0}};
    // Nuovo has no key and is left out. Apri is listed by its cleaned caption under its first
    // menu, and the pencil comes under "Strumenti" with its letter as Keys.
    const std::vector<THelpShortcut> list =
        HelpShortcutList(infos, {"Apri\xE2\x80\xA6", "Nuovo"}, {0x4000 | 'O', 0}, {{"pencil", "Matita", 'b', 'B', 0}},
                         [](TShortCut) { return std::string("Ctrl+O"); });
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Group, "File");
    EXPECT_EQ(list[0].Name, "Apri");
    EXPECT_EQ(list[1].Group, "Strumenti");
    EXPECT_EQ(list[1].Keys, "B");
}

TEST(PreferenceApply, CheckerAndPixelGridColours)
{
    // Every case starts from the default dark theme, so only the applied choices change it.
    TThemeTokens dark = DefaultThemeTokens();
    ASSERT_TRUE(IsDarkTheme(dark));
    // The grid alpha is the opacity percent scaled to 255: 10 → 25.5 → 0x1A, 30 → 76.5 → 0x4C, 50
    // → 127.5 → 0x80. The grid is white on the Dark and Medium checkers and black on Light.
    const struct {
        TCheckerScheme Checker;
        int Opacity;
        TAlphaColor Grid;
    } cases[] = {{TCheckerScheme::Dark, 10, 0x1AFFFFFFu},  {TCheckerScheme::Dark, 30, 0x4CFFFFFFu},
                 {TCheckerScheme::Dark, 0, 0x00FFFFFFu},   {TCheckerScheme::Dark, 100, 0xFFFFFFFFu},
                 {TCheckerScheme::Light, 10, 0x1A000000u}, {TCheckerScheme::Medium, 50, 0x80FFFFFFu}};
    for (const auto& c : cases) {
        TThemeTokens tokens = dark;
        ApplyCheckerAndGrid(tokens, c.Checker, c.Opacity);
        EXPECT_EQ(tokens.Colors.GridPixel, c.Grid) << c.Opacity;
        // Light and Medium replace the first checker colour with fixed values; Dark keeps the
        // theme's own.
        const TAlphaColor checkerA = c.Checker == TCheckerScheme::Light    ? 0xFFCCCCCCu
                                     : c.Checker == TCheckerScheme::Medium ? 0xFF7A7A7Au
                                                                           : dark.Colors.CheckerA;
        EXPECT_EQ(tokens.Colors.CheckerA, checkerA);
    }
    TThemeTokens other = dark;
    EXPECT_FALSE(ThemeTokensDiffer(dark, other));
    // Changing Overlay alone does not count as a difference, but flipping one bit of Colors.Line
    // does.
    other.Overlay = {};
    EXPECT_FALSE(ThemeTokensDiffer(dark, other));
    other.Colors.Line ^= 1;
    EXPECT_TRUE(ThemeTokensDiffer(dark, other));
}

TEST(PreferenceApply, TheLastSwitchWins)
{
    // The last matching switch wins. The match is case-sensitive, so "--UI-FONT=no" is ignored,
    // and an absent switch gives back the fallback.
    const std::vector<std::string> args = {"--ui-font=inter", "x.quillmere", "--ui-font=ibm-plex-sans", "--UI-FONT=no"};
    EXPECT_EQ(SwitchValue(args, "--ui-font=", "pref"), "ibm-plex-sans");
    EXPECT_EQ(SwitchValue(args, "--theme=", "grafite"), "grafite");
}

TEST(SupportInfo, DocumentSummaryNamesTheKind)
{
    TSpriteDocument document(TDocumentKind::Animation, 64, 32);
    // AddFrame brings the new animation to the two frames the summary reports.
    document.AddFrame(-1, 100);
    EXPECT_EQ(DocumentSummaryText(document), "animation, 64 × 32, 1 layers, 2 frames, 0 colours");
}

} // namespace
