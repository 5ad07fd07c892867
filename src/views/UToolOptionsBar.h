#pragma once
// The bar above the canvas: the current tool's icon and name, then one control per option of
// the tool (spin box, check box, a row of choice buttons, or a combo box for six or more
// choices). Edits write the option at once; RefreshValues brings the controls up to date after
// an option changed elsewhere.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "views/UBoundView.h"
#include "views/core/UIconSet.h"

namespace qm {

class ITool;
class TToolOption;

class TToolOptionsBar : public TBoundView {
    Q_OBJECT
public:
    explicit TToolOptionsBar(QWidget* AParent = nullptr);
    ~TToolOptionsBar() override;

    // Stores both and rebuilds; a null tool leaves the bar empty. The tool's options must outlive
    // the bar's use of them: give the bar another tool (or none) before they go.
    void SetTool(const std::shared_ptr<ITool>& ATool, TIconId AIcon);
    const std::shared_ptr<ITool>& GetTool() const { return FTool; }
    TIconId GetToolIcon() const { return FToolIcon; }
    void RefreshValues();
    QWidget* Content() const { return FContent; }
    // The option a control of the bar edits; null for other controls.
    static TToolOption* OptionOf(const QObject* AControl);
    // The width the bar gives a text: measured in "Inter" at the body size, rounded up, plus 2.
    int32_t TextWidth(const std::string& AText) const;
    // The height of one line of groups; 0 (the default) takes the bar's height when it builds.
    // A group that would pass the bar's right edge starts a new line below the others, so a
    // narrow window shows every option whole on more lines.
    void SetLineHeight(int32_t AHeight);
    // The height the bar's lines need at its present width.
    int32_t NeededHeight() const { return FNeededHeight; }
    // Called when the lines the bar needs change (a new tool, a new width).
    std::function<void(int32_t AHeight)> OnHeightChange;

protected:
    // The bar rebuilds on a new theme binding, not on later changes of that theme.
    void ThemeBound() override { Rebuild(); }
    void ThemeChanged() override {}
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void Rebuild();
    // Places the groups in lines at the bar's width.
    void PlaceGroups();

    std::shared_ptr<ITool> FTool;
    TIconId FToolIcon = TIconId::Pencil;
    QWidget* FContent = nullptr;
    bool FRefreshing = false;
    int32_t FLineHeight = 0;
    // The line height the groups were built with, the groups in order, and the separator before
    // the first option's group (null without options).
    int32_t FBuiltLineHeight = 0;
    std::vector<QWidget*> FGroups;
    QWidget* FSeparator = nullptr;
    int32_t FNeededHeight = 0;
};

} // namespace qm
