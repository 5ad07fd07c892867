#pragma once
// Small widget builders that the window and its parts share.

#include "model/UCoreTypes.h"
#include "views/core/UIconSet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QToolButton;
class QWidget;

namespace qm {

class TFillRect;
class TSidePanel;
class TTheme;
struct TThemeTokens;
enum class TDockAlign;

// A label with its own colour, family and pixel size, as the status fields and captions use.
void StyleLabel(QLabel* ALabel, const std::string& AFamily, double ASize, TAlphaColor AColor);
// A bar in the panel colour with a line on ASides, docked in AParent: ASize is its height along
// the top or bottom, else its width.
TFillRect* NewBar(QWidget* AParent, const TThemeTokens& ATokens, TDockAlign AAlign, int32_t ASize, uint8_t ASides);
// A row of the given height whose children dock.
QWidget* NewRow(QWidget* AParent, int32_t AHeight);
// A flat button showing a themed icon, docked left in AParent when there is one, whose hint is
// the translation of the Italian AHintSource, kept beside it for a change of language. Without a
// handler it stays disabled rather than pretend.
QToolButton* NewIconButton(QWidget* AParent, const std::shared_ptr<TTheme>& ATheme, TIconId AIcon,
                           const std::string& AHintSource, std::function<void()> AOnClick);
// The width of a column of captions: the longest caption's text in its own font and the current
// language (plus 2), at least AMinimum and at most AMaximum.
int CaptionColumnWidth(const std::vector<QLabel*>& ACaptions, int AMinimum, int AMaximum);
// Moves the control into the panel's header tools, right of the ones before it.
void AddHeaderTool(TSidePanel* APanel, QWidget* AControl, int32_t ARightMargin = 2);

template <typename TControl>
TControl* HeaderTool(TSidePanel* APanel, TControl* AControl, int32_t ARightMargin = 2)
{
    AddHeaderTool(APanel, AControl, ARightMargin);
    return AControl;
}

} // namespace qm
