/*
 * Checks the direction settings behind directional tags and the animation tag itself. It covers
 * the default settings and facing order, the suffix each naming style gives, which facing mirrors
 * which for each drawn side, splitting a suffix back off a name, and the stored texts and their
 * parsing. It ends with a tag's inclusive frame range and its clone. Each test calls the free
 * functions or TAnimTag directly, and no state is shared between tests.
 */
#include <gtest/gtest.h>

#include "model/UAnimTags.h"

using namespace qm;

TEST(DirectionSettings, DefaultsAndFacings)
{
    const TDirectionSettings settings = TDirectionSettings::Default();
    EXPECT_FALSE(settings.Enabled());
    EXPECT_EQ(settings.DrawnSide, TDrawnSide::Right);
    EXPECT_EQ(settings.Mirrors, TMirrorMode::Frames);
    EXPECT_EQ(settings.Naming, TDirectionNaming::Compass);
    EXPECT_TRUE(settings.Facings().empty());
    // The whole settings value must fit in four bytes.
    EXPECT_EQ(sizeof(TDirectionSettings), 4u);

    using enum TFacing;
    // Setting only Count on a copy of the defaults turns the settings on and makes them differ
    // from the defaults.
    TDirectionSettings four = settings;
    four.Count = TDirectionCount::Four;
    EXPECT_TRUE(four.Enabled());
    EXPECT_FALSE(four.SameAs(settings));
    // Four facings run S, E, N, W; eight put each diagonal between its two neighbours in that same
    // order.
    EXPECT_EQ(four.Facings(), (std::vector<TFacing>{S, E, N, W}));
    four.Count = TDirectionCount::Eight;
    EXPECT_EQ(four.Facings(), (std::vector<TFacing>{S, SE, E, NE, N, NW, W, SW}));
}

TEST(DirectionSettings, SuffixesAndNames)
{
    EXPECT_EQ(DirectionalName("cammina", TFacing::SE, TDirectionNaming::Compass), "cammina_se");
    EXPECT_EQ(DirectionalName("cammina", TFacing::SE, TDirectionNaming::Words), "cammina_down_right");
    // Under Numbers, SE gives 7 and S gives 0, as the next line shows.
    EXPECT_EQ(DirectionalName("cammina", TFacing::SE, TDirectionNaming::Numbers), "cammina_7");
    EXPECT_EQ(DirectionalName("Walk", TFacing::S, TDirectionNaming::Numbers), "Walk_0");
    for (TDirectionNaming naming : {TDirectionNaming::Compass, TDirectionNaming::Words, TDirectionNaming::Numbers}) {
        // None adds no suffix under any naming, so the base name comes back unchanged.
        EXPECT_EQ(DirectionalName("base", TFacing::None, naming), "base");
        EXPECT_EQ(FacingSuffix(TFacing::None, naming), "");
    }
    EXPECT_EQ(FacingSuffix(TFacing::SW, TDirectionNaming::Words), "down_left");
}

TEST(DirectionSettings, MirrorSources)
{
    using enum TFacing;
    // Facings on the drawn side, and S, N and None, have no mirror source. A facing on the other
    // side takes the facing across from it: with Right drawn, W comes from E and SW from SE.
    const struct { TFacing facing; TDrawnSide side; TFacing source; } cases[] = {
        {E, TDrawnSide::Right, None}, {W, TDrawnSide::Right, E}, {SW, TDrawnSide::Right, SE},
        {NW, TDrawnSide::Right, NE},  {S, TDrawnSide::Right, None}, {E, TDrawnSide::Left, W},
        {SE, TDrawnSide::Left, SW},   {NE, TDrawnSide::Left, NW},   {W, TDrawnSide::Left, None},
        {N, TDrawnSide::Left, None},  {None, TDrawnSide::Left, None}};
    for (const auto& c : cases) {
        // The enums are cast to int so the trace can print them.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.facing) << " " << static_cast<int>(c.side));
        EXPECT_EQ(MirrorSourceFacing(c.facing, c.side), c.source);
    }
}

TEST(DirectionSettings, SplitFacingSuffix)
{
    using enum TFacing;
    // A numeric suffix splits only when numbers is true ("run_3"). A suffix with no base before it
    // ("sw", "_s") or with no separator ("walks") does not split. Case does not matter ("walk_S"),
    // '-' also separates, and word suffixes still split when numbers is true.
    const struct { const char* name; bool numbers; bool found; const char* base; TFacing facing; } cases[] = {
        {"Walk_Down_Right", false, true, "Walk", SE},
        {"idle-up-left", false, true, "idle", NW},
        {"run_3", true, true, "run", NW},
        {"run_3", false, false, "run_3", None},
        {"sw", false, false, "sw", None},
        {"_s", false, false, "_s", None},
        {"attack_e", false, true, "attack", E},
        {"attack_ne", false, true, "attack", NE},
        {"pose_left", false, true, "pose", W},
        {"a-s", false, true, "a", S},
        {"walk_sx", false, false, "walk_sx", None},
        {"walk_S", false, true, "walk", S},
        {"walks", false, false, "walks", None},
        {"jump_up", false, true, "jump", N},
        {"x_down_right", true, true, "x", SE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The out parameters start stale so each case proves they are overwritten even on a miss:
        // the base becomes the whole name and the facing None.
        std::string base = "stale";
        TFacing facing = TFacing::W;
        EXPECT_EQ(SplitFacingSuffix(c.name, base, facing, c.numbers), c.found);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(facing, c.facing);
    }
}

TEST(DirectionSettings, StoredTexts)
{
    TFacing facing = TFacing::N;
    // A failed parse still resets the output to None. Uppercase "S" is rejected, and empty text
    // parses as None.
    EXPECT_FALSE(TryParseFacing("S", facing));
    EXPECT_EQ(facing, TFacing::None);
    EXPECT_TRUE(TryParseFacing("", facing));
    EXPECT_EQ(facing, TFacing::None);
    // Every value cast from 0 to 8 must round-trip through its stored text.
    for (int f = 0; f <= 8; ++f) {
        const auto value = static_cast<TFacing>(f);
        TFacing parsed = TFacing::None;
        EXPECT_TRUE(TryParseFacing(FacingText(value), parsed));
        EXPECT_EQ(parsed, value);
    }
    EXPECT_EQ(FacingText(TFacing::NW), "nw");

    EXPECT_EQ(DirectionCountText(TDirectionCount::Four), "4");
    EXPECT_EQ(DrawnSideText(TDrawnSide::Left), "left");
    EXPECT_EQ(MirrorModeText(TMirrorMode::NamesOnly), "names");
    EXPECT_EQ(DirectionNamingText(TDirectionNaming::Numbers), "numbers");
    TDirectionCount count = TDirectionCount::Four;
    EXPECT_TRUE(TryParseDirectionCount("8", count));
    EXPECT_EQ(count, TDirectionCount::Eight);
    // A failed count parse sets None, as a failed facing parse does.
    EXPECT_FALSE(TryParseDirectionCount("Eight", count));
    EXPECT_EQ(count, TDirectionCount::None);
    TDrawnSide side = TDrawnSide::Right;
    EXPECT_TRUE(TryParseDrawnSide("left", side));
    EXPECT_EQ(side, TDrawnSide::Left);
    TMirrorMode mirrors = TMirrorMode::Frames;
    // Mirror mode parsing is case-sensitive.
    EXPECT_FALSE(TryParseMirrorMode("Names", mirrors));
    EXPECT_TRUE(TryParseMirrorMode("names", mirrors));
    EXPECT_EQ(mirrors, TMirrorMode::NamesOnly);
    TDirectionNaming naming = TDirectionNaming::Compass;
    EXPECT_TRUE(TryParseDirectionNaming("words", naming));
    EXPECT_EQ(naming, TDirectionNaming::Words);
}

TEST(AnimTag, CreateAndClone)
{
    // From 2 to 5 is inclusive, so FrameCount is 4 and Contains holds at both ends but not at 1 or
    // 6.
    const auto tag = TAnimTag::Create("a", 2, 5, TAnimDirection::Forward);
    EXPECT_EQ(tag->FrameCount(), 4);
    EXPECT_TRUE(tag->Contains(2));
    EXPECT_TRUE(tag->Contains(5));
    EXPECT_FALSE(tag->Contains(6));
    EXPECT_FALSE(tag->Contains(1));
    EXPECT_EQ(tag->Color(), 0xFFD9534Fu);
    EXPECT_EQ(tag->Facing(), TFacing::None);
    EXPECT_FALSE(tag->MirrorExport());

    tag->SetDirection(TAnimDirection::PingPong);
    tag->SetColor(DefaultTagColors[5]);
    tag->SetFacing(TFacing::SE);
    tag->SetMirrorExport(true);
    // The clone is taken after every setter, and the source is renamed afterwards, showing the
    // copy keeps its own name and each field that was set.
    const auto copy = tag->Clone();
    tag->SetName("changed");
    EXPECT_EQ(copy->Name(), "a");
    EXPECT_EQ(copy->FromFrame(), 2);
    EXPECT_EQ(copy->ToFrame(), 5);
    EXPECT_EQ(copy->Direction(), TAnimDirection::PingPong);
    EXPECT_EQ(copy->Color(), 0xFF4DB6ACu);
    EXPECT_EQ(copy->Facing(), TFacing::SE);
    EXPECT_TRUE(copy->MirrorExport());
}
