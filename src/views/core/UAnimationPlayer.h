#pragma once
// Playback of a document or of one animation tag at each frame's own duration scaled by a
// speed factor. The player keeps its timing here; the window that owns it drives a real timer
// from OnTimerChanged and calls Tick when it fires.

#include <cstdint>
#include <functional>

#include "model/UCoreTypes.h"

namespace qm {

class TSpriteDocument;

class TAnimationPlayer {
public:
    using TFrameEvent = std::function<void(TAnimationPlayer& ASender, int32_t AFrame)>;
    using TNotifyEvent = std::function<void(TAnimationPlayer& ASender)>;
    // The timer's new state: enabled and its interval in milliseconds.
    using TTimerEvent = std::function<void(bool AEnabled, int32_t AIntervalMs)>;

    TAnimationPlayer() = default;
    TAnimationPlayer(const TAnimationPlayer&) = delete;
    TAnimationPlayer& operator=(const TAnimationPlayer&) = delete;

    TSpriteDocument* GetDocument() const { return FDocument; }
    // Stops playback, stores the document and plays the whole document from now on.
    void SetDocument(TSpriteDocument* AValue);
    bool GetPlaying() const { return FTimerEnabled; }
    int32_t GetFrame() const { return FFrame; }
    bool GetLoop() const { return FLoop; }
    void SetLoop(bool AValue) { FLoop = AValue; }
    double GetSpeed() const { return FSpeed; }
    void SetSpeed(double AValue) { FSpeed = AValue; }
    int32_t GetTagIndex() const { return FTagIndex; }
    void SetTagIndex(int32_t AValue) { FTagIndex = AValue; }
    int32_t TimerInterval() const { return FTimerInterval; }

    TFrameEvent OnFrame;
    TNotifyEvent OnStateChange;
    TTimerEvent OnTimerChanged;

    void Play(int32_t AFrame);
    void Stop();
    // The frame after ACurrent in the playback range; moves the ping-pong phase.
    int32_t NextFrame(int32_t ACurrent);
    // The timer fired: step to the next frame or end playback.
    void Tick();

private:
    struct TRange {
        int32_t From = 0;
        int32_t To = 0;
        TAnimDirection Direction = TAnimDirection::Forward;
    };
    TRange Range() const;
    void ArmTimer();
    void SetTimer(bool AEnabled, int32_t AInterval);

    TSpriteDocument* FDocument = nullptr;
    bool FTimerEnabled = false;
    int32_t FTimerInterval = 0;
    int32_t FFrame = 0;
    bool FLoop = true;
    double FSpeed = 1.0;
    int32_t FTagIndex = -1;
    bool FPingPongBack = false;
};

} // namespace qm
