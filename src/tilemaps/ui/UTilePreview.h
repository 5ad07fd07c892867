#pragma once
// The current tile of a tileset document enlarged, repeated three by three or among the tiles
// the autotiler would place around it for its terrain and bits. Animated tiles play, and a
// stroke in progress on the canvas shows while it is drawn. Only reads the document.

#include <array>
#include <chrono>
#include <map>

#include <QBrush>
#include <QImage>

#include "model/UCoreTypes.h"
#include "views/UBoundView.h"

class QTimer;

namespace qm {

enum class TTilePreviewMode { Repeated, Context };

class TTilePreview : public TBoundView {
    Q_OBJECT
public:
    explicit TTilePreview(QWidget* AParent = nullptr);
    ~TTilePreview() override;

    TPoint GetTile() const { return FTile; }
    void SetTile(const TPoint& AValue);
    TTilePreviewMode GetMode() const { return FMode; }
    void SetMode(TTilePreviewMode AValue);
    bool HasTile() const;
    // The atlas cells of the grid after the next rebuild (runs it when stale), [row * 3 + column].
    const std::array<TPoint, 9>& Cells();
    bool Animating() const;
    // How many cell pictures were composed since the last rebuild (for tests).
    int32_t CachedCells() const { return static_cast<int32_t>(FBitmaps.size()); }

protected:
    void DocumentBound() override;
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ContextChanged(const TToolContextEvent& AEvent) override;
    void ThemeChanged() override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    void MarkStale();
    void Rebuild();
    const QImage* CellBitmap(const TPoint& ACell);

    TPoint FTile{-1, -1};
    TTilePreviewMode FMode = TTilePreviewMode::Repeated;
    QBrush FChecker;
    std::map<std::pair<int32_t, int32_t>, QImage> FBitmaps;
    std::array<TPoint, 9> FCells;
    bool FStale = true;
    QTimer* FTimer = nullptr;
    std::chrono::steady_clock::time_point FStart;
};

} // namespace qm
