/*
 * Drives the animation player against an eight-frame animation in which every frame lasts 100. The
 * fixture records each frame event and the playing flag of each state event. Tests set speed, tag,
 * loop and start frame, then call Play, which emits the start frame and then a state change, and
 * step playback with Tick. They pin down timer intervals, the rules for forward, ping-pong and
 * reverse tags, fallbacks for starts and tags out of range, and stopping when the document changes
 * or a frame disappears.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/UAnimTags.h"
#include "model/USpriteDocument.h"
#include "views/core/UAnimationPlayer.h"

using namespace qm;

namespace {

class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() : Doc(TDocumentKind::Animation, 4, 4)
    {
        for (int32_t f = 1; f < 8; ++f) Doc.AddFrame(-1, 100);
        Player.OnFrame = [this](TAnimationPlayer&, int32_t AFrame) { Frames.push_back(AFrame); };
        Player.OnStateChange = [this](TAnimationPlayer& ASender) { States.push_back(ASender.GetPlaying()); };
        Player.SetDocument(&Doc);
    }
    // Ticks until playback ends or ACount ticks have run.
    void Run(int32_t ACount)
    {
        for (int32_t i = 0; i < ACount && Player.GetPlaying(); ++i) Player.Tick();
    }
    TSpriteDocument Doc;
    TAnimationPlayer Player;
    std::vector<int32_t> Frames;
    std::vector<bool> States;
};

} // namespace

TEST_F(PlayerTest, TimerIntervalIsDurationOverSpeedWithFloors)
{
    Doc.SetFrameDuration(1, 5);
    struct Case { double Speed; int32_t Frame; int32_t Interval; };
    // The interval is duration divided by speed, so 100 at speed 2 gives 50. A speed of zero or
    // below gives 2000. A 5 ms frame gives 10, not 5.
    for (const Case c : {Case{1.0, 0, 100}, Case{2.0, 0, 50}, Case{0.0, 0, 2000}, Case{-3.0, 0, 2000}, Case{1.0, 1, 10}}) {
        Player.SetSpeed(c.Speed);
        Player.Play(c.Frame);
        EXPECT_EQ(Player.TimerInterval(), c.Interval) << "speed " << c.Speed << " frame " << c.Frame;
    }
}

TEST_F(PlayerTest, PlayFiresFrameThenStateAndStopFiresOnlyWhilePlaying)
{
    std::vector<std::string> order;
    Player.OnFrame = [&](TAnimationPlayer&, int32_t) { order.push_back("frame"); };
    Player.OnStateChange = [&](TAnimationPlayer&) { order.push_back("state"); };
    int32_t timerCalls = 0;
    Player.OnTimerChanged = [&](bool, int32_t) { ++timerCalls; };
    Player.Stop();
    EXPECT_TRUE(order.empty());
    Player.Play(2);
    EXPECT_EQ(order, (std::vector<std::string>{"frame", "state"}));
    EXPECT_TRUE(Player.GetPlaying());
    EXPECT_EQ(Player.GetFrame(), 2);
    EXPECT_GE(timerCalls, 1);
    Player.Stop();
    // Stopping when already stopped fires no event, so only three entries exist.
    Player.Stop();
    EXPECT_EQ(order.back(), "state");
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(PlayerTest, ForwardTagWithoutLoopStopsInsteadOfWrapping)
{
    Doc.AddTag("walk", 2, 4, TAnimDirection::Forward);
    Player.SetTagIndex(0);
    Player.SetLoop(false);
    Player.Play(3);
    Run(10);
    // Starting at 3 in the tag 2..4 gives 3, then 4. The next tick stops playback instead of
    // wrapping to 2.
    EXPECT_EQ(Frames, (std::vector<int32_t>{3, 4}));
    EXPECT_FALSE(Player.GetPlaying());
    EXPECT_EQ(States, (std::vector<bool>{true, false}));
}

TEST_F(PlayerTest, PingPongBouncesAndWithoutLoopStopsBeforeReturningToTheStart)
{
    Doc.AddTag("bounce", 0, 3, TAnimDirection::PingPong);
    Player.SetTagIndex(0);
    Player.Play(0);
    Run(8);
    // Play emits 0 and eight ticks follow. Each end frame is shown once per bounce, not twice.
    EXPECT_EQ(Frames, (std::vector<int32_t>{0, 1, 2, 3, 2, 1, 0, 1, 2}));
    Frames.clear();
    Player.SetLoop(false);
    Player.Play(0);
    Run(20);
    // Without looping, playback stops on the tick that would return to frame 0.
    EXPECT_EQ(Frames, (std::vector<int32_t>{0, 1, 2, 3, 2, 1}));
    EXPECT_FALSE(Player.GetPlaying());
}

TEST_F(PlayerTest, ReverseStartsAtRangeStartAndJumpsFromStartToEnd)
{
    Doc.AddTag("back", 2, 4, TAnimDirection::Reverse);
    Player.SetTagIndex(0);
    Player.Play(99);
    Run(3);
    // Start 99 is outside the range, so playback begins at the range start, 2. Reverse then jumps
    // from 2 to the range end, 4, and counts down.
    EXPECT_EQ(Frames, (std::vector<int32_t>{2, 4, 3, 2}));
    Frames.clear();
    Player.SetLoop(false);
    Player.Play(4);
    Run(10);
    EXPECT_EQ(Frames, (std::vector<int32_t>{4, 3, 2}));
}

TEST_F(PlayerTest, OutOfRangeStartsAndTagsFallBackToTheRangeStart)
{
    Doc.AddTag("walk", 2, 4, TAnimDirection::Forward);
    Player.SetTagIndex(0);
    Player.Play(99);
    EXPECT_EQ(Player.GetFrame(), 2);
    // Frame 0 is outside the tag 2..4, so the next frame is the range start.
    EXPECT_EQ(Player.NextFrame(0), 2) << "outside the range";
    Player.SetTagIndex(5);
    Player.Play(6);
    EXPECT_EQ(Player.GetFrame(), 6) << "an unknown tag plays the whole document";
    // With the unknown tag 5 the range is all eight frames, so 7 wraps to 0.
    EXPECT_EQ(Player.NextFrame(7), 0);
}

TEST_F(PlayerTest, DocumentChangeStopsPlaybackAndResetsTheTag)
{
    Player.SetTagIndex(0);
    Player.Play(0);
    States.clear();
    // Setting even the same document stops playback and clears the tag to -1.
    Player.SetDocument(&Doc);
    EXPECT_EQ(States, (std::vector<bool>{false}));
    EXPECT_EQ(Player.GetTagIndex(), -1);
    Player.SetDocument(nullptr);
    EXPECT_EQ(States.size(), 1u) << "idle: no event";
    Player.Play(0);
    EXPECT_FALSE(Player.GetPlaying()) << "no document: nothing plays";
}

TEST_F(PlayerTest, TickStopsWhenTheFrameNoLongerExists)
{
    Player.Play(7);
    // Only seven frames remain, so frame 7 no longer exists at the next tick.
    Doc.DeleteFrame(7);
    Player.Tick();
    EXPECT_FALSE(Player.GetPlaying());
}
