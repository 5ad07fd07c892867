#pragma once
// The bar above the canvas: the current tool's icon and name, then one control per option of
// the tool (spin box, check box, a row of choice buttons, or a combo box for six or more
// choices). Edits write the option at once; RefreshValues brings the controls up to date after
// an option changed elsewhere.

#include <memory>
#include <string>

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
    void RefreshValues();
    QWidget* Content() const { return FContent; }
    // The option a control of the bar edits; null for other controls.
    static TToolOption* OptionOf(const QObject* AControl);
    // The width the bar gives a text: measured in "Inter" at the body size, rounded up, plus 2.
    int32_t TextWidth(const std::string& AText) const;

protected:
    // The bar rebuilds on a new theme binding, not on later changes of that theme.
    void ThemeBound() override { Rebuild(); }
    void ThemeChanged() override {}
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void Rebuild();

    std::shared_ptr<ITool> FTool;
    TIconId FToolIcon = TIconId::Pencil;
    QWidget* FContent = nullptr;
    bool FRefreshing = false;
};

} // namespace qm
