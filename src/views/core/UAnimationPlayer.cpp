/*
 * Steps a frame index through a range, either the whole document or the tag FTagIndex names,
 * clamped to the document's frames and walked in the tag's direction. Play arms the timer for its
 * first frame, and each Tick moves to NextFrame and re-arms it from that frame's duration over
 * FSpeed; SetTimer reports every change through OnTimerChanged so the owner can drive the real
 * timer. FTimerEnabled is both the playing state and the timer state, and FPingPongBack carries
 * the ping-pong phase from one NextFrame call to the next.
 */
#include "views/core/UAnimationPlayer.h"

#include <algorithm>

#include "model/UAnimTags.h"
#include "model/USpriteDocument.h"
#include "model/USpriteFrame.h"

namespace qm {

void TAnimationPlayer::SetDocument(TSpriteDocument* AValue)
{
    // Stopping first disables a timer running on the old document before FDocument changes.
    Stop();
    FDocument = AValue;
    FTagIndex = -1;
}

TAnimationPlayer::TRange TAnimationPlayer::Range() const
{
    TRange range;
    const int32_t n = FDocument ? FDocument->FrameCount() : 0;
    range.To = std::max(0, n - 1);
    if (FDocument && FTagIndex >= 0 && FTagIndex < FDocument->TagCount()) {
        const TAnimTag& tag = FDocument->GetTag(FTagIndex);
        // Tag bounds are clamped to the document: a tag 3..20 on 10 frames plays 3..9, and a tag
        // ending before its start plays its start alone.
        range.From = std::clamp(tag.FromFrame(), 0, std::max(0, n - 1));
        range.To = std::clamp(tag.ToFrame(), range.From, std::max(range.From, n - 1));
        range.Direction = tag.Direction();
    }
    return range;
}

int32_t TAnimationPlayer::NextFrame(int32_t ACurrent)
{
    const TRange range = Range();
    // Outside the range or on a one-frame range playback restarts at From, which also covers a
    // frame left behind by a changed tag.
    if (ACurrent < range.From || ACurrent > range.To || range.From == range.To) return range.From;
    switch (range.Direction) {
    case TAnimDirection::Reverse:
        return ACurrent > range.From ? ACurrent - 1 : range.To;
    case TAnimDirection::PingPong:
        // Ping-pong turns at each end without repeating it: range 0..3 runs 0, 1, 2, 3, 2, 1, 0,
        // 1.
        if (FPingPongBack) {
            if (ACurrent > range.From) return ACurrent - 1;
            FPingPongBack = false;
            return ACurrent + 1;
        }
        if (ACurrent < range.To) return ACurrent + 1;
        FPingPongBack = true;
        return ACurrent - 1;
    case TAnimDirection::Forward:
        break;
    }
    return ACurrent < range.To ? ACurrent + 1 : range.From;
}

void TAnimationPlayer::SetTimer(bool AEnabled, int32_t AInterval)
{
    FTimerEnabled = AEnabled;
    FTimerInterval = AInterval;
    if (OnTimerChanged) OnTimerChanged(AEnabled, AInterval);
}

void TAnimationPlayer::ArmTimer()
{
    int32_t duration = 0;
    if (FDocument && FFrame >= 0 && FFrame < FDocument->FrameCount()) duration = FDocument->GetFrame(FFrame).Duration();
    // The interval is duration over speed, rounded by RoundHalfEven and never below 10; the speed
    // floor of 0.05 keeps zero or negative speeds from dividing by zero. Worked: duration 100 at
    // 0.25× gives 400, duration 0 gives 10.
    const int32_t interval = std::max(10, RoundHalfEven(duration / std::max(0.05, FSpeed)));
    FTimerEnabled = false;
    SetTimer(true, interval);
}

void TAnimationPlayer::Play(int32_t AFrame)
{
    if (!FDocument || FDocument->FrameCount() == 0) return;
    const TRange range = Range();
    if (AFrame < range.From || AFrame > range.To) AFrame = range.From;
    FFrame = AFrame;
    // Resets the phase so a ping-pong range always starts going forward.
    FPingPongBack = range.Direction == TAnimDirection::Reverse;
    ArmTimer();
    if (OnFrame) OnFrame(*this, FFrame);
    if (OnStateChange) OnStateChange(*this);
}

void TAnimationPlayer::Stop()
{
    // Returns when not playing, so OnStateChange fires only on a real stop.
    if (!FTimerEnabled) return;
    SetTimer(false, FTimerInterval);
    if (OnStateChange) OnStateChange(*this);
}

void TAnimationPlayer::Tick()
{
    if (!FTimerEnabled) return;
    // The document may have lost frames since the last tick; playback stops rather than step from
    // a frame that no longer exists.
    if (!FDocument || FFrame >= FDocument->FrameCount()) {
        Stop();
        return;
    }
    const TRange range = Range();
    const int32_t next = NextFrame(FFrame);
    // Without looping the wrap is caught by comparing next with the current frame; ping-pong ends
    // on its way back down, so range 0..3 plays 0, 1, 2, 3, 2, 1 and stops before showing 0 again.
    if (!FLoop) {
        bool ends = false;
        switch (range.Direction) {
        case TAnimDirection::Forward: ends = next <= FFrame; break;
        case TAnimDirection::Reverse: ends = next >= FFrame; break;
        case TAnimDirection::PingPong: ends = next == range.From && FFrame == range.From + 1; break;
        }
        if (ends) {
            Stop();
            return;
        }
    }
    // The frame is stored before ArmTimer, which reads the new frame's duration.
    FFrame = next;
    ArmTimer();
    if (OnFrame) OnFrame(*this, FFrame);
}

} // namespace qm
