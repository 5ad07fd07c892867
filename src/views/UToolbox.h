#pragma once
// The column of tool buttons beside the canvas: one square button per registered tool, in
// registry order and as many columns as fit, a line between tool groups, one button per flyout
// showing the member last chosen (its menu lists the others), hidden groups, and an optional
// record button at the end. Picks are reported through OnToolSelected.

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/UToolTypes.h"
#include "views/UBoundView.h"

class QMenu;
class QToolButton;
class QButtonGroup;

namespace qm {

class ITool;
class TFillRect;
class TPixelIcon;
class TToolRegistry;

class TToolbox : public TBoundView {
    Q_OBJECT
public:
    explicit TToolbox(QWidget* AParent = nullptr);
    ~TToolbox() override;

    TToolRegistry* GetRegistry() const { return FRegistry; }
    // Stores the registry and rebuilds, even for the same registry.
    void SetRegistry(TToolRegistry* AValue);
    // Bit g set: the tools of group g (0..31) get no button.
    uint32_t GetHiddenGroups() const { return FHiddenGroups; }
    void SetHiddenGroups(uint32_t AValue);
    const std::shared_ptr<ITool>& GetActiveTool() const { return FActiveTool; }
    void SetActiveTool(const std::shared_ptr<ITool>& AValue);
    bool GetRecording() const { return FRecording; }
    void SetRecording(bool AValue);
    const std::string& GetRecordHint() const { return FRecordHint; }
    void SetRecordHint(const std::string& AValue);
    // The record button exists only while a handler is set.
    void SetOnRecordClick(std::function<void(TToolbox&)> AHandler);
    // Shift, Ctrl and Alt held when the tool button was pressed; valid while OnToolSelected runs.
    TToolModifiers ClickShift() const { return FClickShift; }

    // Makes the buttons again; while the box is hidden it only marks them stale, so that the
    // settings made before it first shows (registry, hidden groups, record button, size) build
    // it once. Every accessor of the buttons builds stale ones first.
    void Rebuild();
    // The column count for a width with the theme's button size.
    int32_t ColumnsFor(int32_t AWidth) const;
    int32_t Columns() const
    {
        EnsureBuilt();
        return FColumns;
    }
    // The fewest columns (AMinColumns..AMaxColumns) whose buttons fit in AHeight with the groups
    // hidden now: the buttons of ARegistry's tools, or of the tools shown when it is null.
    int32_t ColumnsToFit(int32_t AHeight, int32_t AMinColumns, int32_t AMaxColumns,
                         const TToolRegistry* ARegistry = nullptr) const;
    int32_t WidthFor(int32_t AColumns) const;
    // The height that shows every button at that width, with the margin below the last.
    int32_t HeightFor(int32_t AWidth) const;
    // The lower edge of the lowest button as laid out now.
    int32_t ContentBottom() const;
    const std::vector<QToolButton*>& Buttons() const
    {
        EnsureBuilt();
        return FButtons;
    }
    const std::vector<TPixelIcon*>& Icons() const
    {
        EnsureBuilt();
        return FIcons;
    }
    const std::vector<TFillRect*>& Separators() const
    {
        EnsureBuilt();
        return FSeparators;
    }
    QToolButton* RecordButton() const
    {
        EnsureBuilt();
        return FRecordButton;
    }
    TPixelIcon* RecordIcon() const
    {
        EnsureBuilt();
        return FRecordIcon;
    }
    QMenu* FlyoutMenu() const { return FFlyoutMenu; }
    // The registry index a tool button shows.
    static int32_t ButtonIndex(const QToolButton* AButton);

    std::function<void(TToolbox&)> OnToolSelected;

protected:
    void ThemeChanged() override { Rebuild(); }
    void paintEvent(QPaintEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    friend class TToolboxButton;
    void BuildButtons();
    // Builds stale buttons for a caller that looks at them; the box only changes its children.
    void EnsureBuilt() const
    {
        if (FStale) const_cast<TToolbox*>(this)->BuildButtons();
    }
    int32_t FirstOfFlyout(const std::string& AFlyout) const;
    void RefreshPressed();
    void ButtonPressed(QToolButton* AButton, Qt::MouseButton AMouse, const QPoint& APos, Qt::KeyboardModifiers AMods);
    void ButtonClicked(QToolButton* AButton);
    void OpenFlyout(QToolButton* AButton);
    void FlyoutItemClick(int32_t AIndex);
    void RecordClicked();

    TToolRegistry* FRegistry = nullptr;
    std::shared_ptr<ITool> FActiveTool;
    std::vector<QToolButton*> FButtons;
    std::vector<TPixelIcon*> FIcons;
    std::vector<TFillRect*> FSeparators;
    TToolModifiers FClickShift;
    uint32_t FHiddenGroups = 0;
    int32_t FColumns = 0;
    QToolButton* FRecordButton = nullptr;
    TPixelIcon* FRecordIcon = nullptr;
    bool FRecording = false;
    std::string FRecordHint;
    std::function<void(TToolbox&)> FOnRecordClick;
    std::map<std::string, std::string> FFlyoutChoice;
    QMenu* FFlyoutMenu = nullptr;
    QButtonGroup* FGroup = nullptr;
    QPointer<QToolButton> FFlyoutButton;
    bool FMenuClick = false;
    bool FStale = false;
};

} // namespace qm
