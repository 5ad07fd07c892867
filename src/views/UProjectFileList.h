#pragma once
// The project panel's file list: the entries of one folder as a grid of thumbnails with their
// names below, or as rows with a small thumbnail beside the name. It keeps the thumbnails it is
// given, marks files open (and modified) in a tab, and tracks a multiple selection; it reads no
// file itself. Its height follows its entries, so a scroll area around it scrolls it.

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QImage>

#include "views/UBoundView.h"
#include "views/core/UProjectPanelRules.h"

namespace qm {

class TProjectFileList : public TBoundView {
    Q_OBJECT
public:
    using TProjectEntryEvent = std::function<void(TProjectFileList& ASender, int32_t AIndex)>;
    using TProjectContextEvent = std::function<void(TProjectFileList& ASender, int32_t AIndex, QPoint AScreenPoint)>;
    // Answered by the owner: whether the file is open in a tab, and whether that tab is modified.
    using TProjectStateEvent = std::function<void(const std::string& APath, bool& AOpen, bool& AModified)>;
    using TNotifyEvent = std::function<void(TProjectFileList& ASender)>;

    explicit TProjectFileList(QWidget* AParent = nullptr);

    TProjectViewMode GetViewMode() const { return FViewMode; }
    void SetViewMode(TProjectViewMode AMode);
    // Replaces the entries; the selection is cleared and the anchor dropped.
    void SetEntries(const std::vector<TProjectEntry>& AEntries);
    const std::vector<TProjectEntry>& Entries() const { return FEntries; }
    // A delivered thumbnail; a failure (or an empty picture) marks the key as failed.
    void SetThumbnail(const std::string& AKey, const TRgbaImage& AImage, bool AOk);
    // True when the key has a thumbnail or a failure mark: it is not asked for again.
    bool HasThumbnail(const std::string& AKey) const;
    bool HasFailed(const std::string& AKey) const { return FFailed.count(AKey) > 0; }
    // Forgets thumbnails and failure marks of every key but those of AKeep.
    void DropUnusedThumbnails(const std::vector<TProjectEntry>& AKeep);
    size_t ThumbnailCount() const { return FThumbs.size(); }
    std::vector<int32_t> SelectedIndexes() const { return FSelection.Indexes(); }
    int32_t Anchor() const { return FSelection.Anchor; }
    int32_t ColumnCount() const;
    QRectF ItemRect(int32_t AIndex) const;
    int32_t IndexAt(double X, double Y) const;
    void UpdateHeight();

    TProjectEntryEvent OnOpen;
    TProjectContextEvent OnContext;
    TProjectStateEvent OnQueryState;
    TNotifyEvent OnSelectionChange;

protected:
    void ThemeChanged() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
    const QImage& KindIcon(TProjectEntryKind AKind, TAlphaColor AColor);

    std::vector<TProjectEntry> FEntries;
    TProjectSelection FSelection;
    std::unordered_map<std::string, QImage> FThumbs;
    std::unordered_set<std::string> FFailed;
    std::map<int, QImage> FIcons;
    TProjectViewMode FViewMode = TProjectViewMode::Grid;
};

} // namespace qm
