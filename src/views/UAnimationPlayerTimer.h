#pragma once
// Drives a TAnimationPlayer with a single-shot-per-frame Qt timer on the user-interface thread.

#include <QObject>
#include <QTimer>

namespace qm {

class TAnimationPlayer;

class TAnimationPlayerTimer : public QObject {
    Q_OBJECT
public:
    // Takes over APlayer's timer callback; the player must outlive this object.
    explicit TAnimationPlayerTimer(TAnimationPlayer& APlayer, QObject* AParent = nullptr);
    ~TAnimationPlayerTimer() override;
    const QTimer& Timer() const { return FTimer; }

private:
    TAnimationPlayer& FPlayer;
    QTimer FTimer;
};

} // namespace qm
