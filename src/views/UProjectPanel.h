#pragma once
// The project folder panel beside the tool column: a header with its title and four buttons,
// the breadcrumb of the folder's path, a name filter and the file list. It holds no rule of
// files or folders: the owner lists the folder and passes the result to SetFolder, renders the
// thumbnails the panel asks for, answers which files are open, and carries out what the events
// ask. The right edge is a grip that changes the panel's width.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "views/UBoundView.h"
#include "views/core/UIconSet.h"
#include "views/core/UProjectPanelRules.h"

class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolButton;

namespace qm {

class TPixelIcon;
class TProjectFileList;
class TTrimmedLabel;

// The breadcrumb: painted and pressed through its owner.
class TProjectTrail : public QWidget {
    Q_OBJECT
public:
    explicit TProjectTrail(QWidget* AParent = nullptr) : QWidget(AParent) {}
    std::function<void(QPainter&)> OnPaint;
    std::function<void(QPointF)> OnPress;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
};

class TProjectPanel : public TBoundView {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TProjectPanel& ASender)>;
    using TProjectPathEvent = std::function<void(TProjectPanel& ASender, const std::string& APath)>;
    using TProjectOpenEvent = std::function<void(TProjectPanel& ASender, const TProjectEntry& AEntry)>;
    using TProjectActionEvent =
        std::function<void(TProjectPanel& ASender, TProjectAction AAction, const std::vector<TProjectEntry>& AEntries)>;
    using TProjectEntriesEvent = std::function<void(TProjectPanel& ASender, const std::vector<TProjectEntry>& AEntries)>;
    using TProjectStateEvent = std::function<void(const std::string& APath, bool& AOpen, bool& AModified)>;

    static constexpr int kMinWidth = 160;
    static constexpr int kMaxWidth = 800;
    static constexpr double kGripWidth = 6;

    explicit TProjectPanel(QWidget* AParent = nullptr);

    TProjectViewMode GetViewMode() const;
    // Does not fire OnViewModeChange.
    void SetViewMode(TProjectViewMode AMode);
    // Shows a folder's entries; the filter is kept for the same folder and emptied for another.
    void SetFolder(const std::string& AFolder, const std::vector<TProjectEntry>& AEntries);
    const std::string& Folder() const { return FFolder; }
    void SetThumbnail(const std::string& AKey, const TRgbaImage& AImage, bool AOk);
    // Repaints the list so that its open and modified marks are asked again.
    void RefreshStates();
    void SetRecentFolders(std::vector<std::string> AFolders) { FRecentFolders = std::move(AFolders); }
    const std::vector<std::string>& RecentFolders() const { return FRecentFolders; }
    void SetOnQueryState(TProjectStateEvent AEvent);
    // The selected entries of the list, in list order.
    std::vector<TProjectEntry> SelectedEntries() const;
    // The clickable parts of the breadcrumb found by its last paint.
    const std::vector<std::pair<QRectF, std::string>>& TrailHits() const { return FTrailHits; }
    // Whether the breadcrumb's last paint began with the elision mark.
    bool TrailElided() const { return FTrailElided; }
    bool InResizeGrip(double X) const { return X >= width() - kGripWidth; }

    TProjectFileList* List() const { return FList; }
    QLineEdit* FilterEdit() const { return FFilter; }
    TProjectTrail* Trail() const { return FTrail; }
    TTrimmedLabel* Title() const { return FTitle; }
    QScrollArea* Scroll() const { return FScroll; }
    // The header buttons from left to right: folder, refresh, view mode, close.
    const std::vector<QToolButton*>& HeaderButtons() const { return FButtons; }
    QToolButton* ViewButton() const { return FViewButton; }
    TPixelIcon* ViewButtonIcon() const;
    QMenu* FolderMenu() const { return FFolderMenu; }
    QMenu* ContextMenu() const { return FContextMenu; }
    // Re-reads the translated texts (after a change of language).
    void Retranslate();

    TNotifyEvent OnChooseFolder;
    TProjectPathEvent OnNavigate;
    TNotifyEvent OnRefresh;
    TNotifyEvent OnCloseRequest;
    TProjectOpenEvent OnOpenEntry;
    TProjectActionEvent OnAction;
    TProjectEntriesEvent OnNeedThumbnails;
    TNotifyEvent OnViewModeChange;

protected:
    void ThemeChanged() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    QToolButton* AddHeaderButton(TIconId AIcon, std::function<void()> AOnClick);
    void ApplyFilter();
    void TrailPaint(QPainter& APainter);
    void TrailMouseDown(QPointF APoint);
    void FolderButtonClick();
    void ViewButtonClick();
    void ListOpen(int32_t AIndex);
    void ListContext(int32_t AIndex, QPoint AScreenPoint);
    void UpdateViewIcon();
    void StyleTitle();

    std::string FFolder;
    std::vector<TProjectEntry> FAll;
    std::vector<TProjectEntry> FShown;
    std::vector<std::string> FRecentFolders;
    QWidget* FHeader = nullptr;
    TTrimmedLabel* FTitle = nullptr;
    QToolButton* FViewButton = nullptr;
    std::vector<QToolButton*> FButtons;
    TProjectTrail* FTrail = nullptr;
    std::vector<std::pair<QRectF, std::string>> FTrailHits;
    bool FTrailElided = false;
    QLineEdit* FFilter = nullptr;
    QScrollArea* FScroll = nullptr;
    TProjectFileList* FList = nullptr;
    QMenu* FFolderMenu = nullptr;
    QMenu* FContextMenu = nullptr;
    bool FResizing = false;
    double FResizeStartX = 0;
    int FResizeStartWidth = 0;
};

} // namespace qm
