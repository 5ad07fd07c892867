/*
 * Wires a precise Qt timer to a TAnimationPlayer: each timeout calls Tick, and the player's
 * OnTimerChanged callback stops the timer, then restarts it at the given interval when enabled.
 */
#include "views/UAnimationPlayerTimer.h"

#include "views/core/UAnimationPlayer.h"

namespace qm {

TAnimationPlayerTimer::TAnimationPlayerTimer(TAnimationPlayer& APlayer, QObject* AParent)
    : QObject(AParent), FPlayer(APlayer)
{
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] { FPlayer.Tick(); });
    FPlayer.OnTimerChanged = [this](bool AEnabled, int32_t AInterval) {
        FTimer.stop();
        if (!AEnabled) return;
        FTimer.setInterval(AInterval);
        FTimer.start();
    };
}

TAnimationPlayerTimer::~TAnimationPlayerTimer()
{
    // The callback captures this, so it is cleared before the timer is destroyed.
    FPlayer.OnTimerChanged = nullptr;
    FTimer.stop();
}

} // namespace qm
