#pragma once
// What the project panel shows and allows, apart from its widgets: the file list's grid and row
// geometry, its multiple selection, the name filter, the breadcrumb's fitting, the context
// actions' enabled state and what opening an entry leads to.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "views/core/UPanelGeometry.h"
#include "views/core/UProjectFolder.h"

namespace qm {

enum class TProjectViewMode { Grid, List };
enum class TProjectAction { Open, Reexport, Batch, LinkPalette, Reveal };

// ---- File list geometry (logical pixels) ----

inline constexpr double kProjectGridCellMin = 84;
inline constexpr double kProjectGridCellHeight = 92;
inline constexpr double kProjectRowHeight = 28;
inline constexpr double kProjectGridThumb = 64;
inline constexpr double kProjectRowThumb = 22;

int32_t ProjectListColumns(TProjectViewMode AMode, double AWidth);
// The cell of entry AIndex.
TPanelRect ProjectListItemRect(TProjectViewMode AMode, double AWidth, int32_t AIndex);
// The first entry whose cell holds the point, -1 for none.
int32_t ProjectListIndexAt(TProjectViewMode AMode, double AWidth, int32_t ACount, double X, double Y);
// The control's height for ACount entries: one empty row or cell at least.
double ProjectListHeight(TProjectViewMode AMode, double AWidth, int32_t ACount);
// Inside one cell: the thumbnail's box, the name's area and the round open mark.
TPanelRect ProjectThumbBox(TProjectViewMode AMode, const TPanelRect& ACell);
TPanelRect ProjectNameRect(TProjectViewMode AMode, const TPanelRect& ACell);
TPanelRect ProjectOpenMarkRect(TProjectViewMode AMode, const TPanelRect& ACell);
// The whole-number factor (when at least 1) or the fraction a thumbnail is drawn at in its box.
double ProjectThumbScale(double ABoxWidth, double ABoxHeight, double AImageWidth, double AImageHeight);

// The text shortened to AWidth: whole when it fits, else its first n characters and "…", n
// shrinking one character per measurement but never below 1.
std::string EllipsizeText(const std::string& AText, double AWidth, const std::function<double(const std::string&)>& AMeasure);

// ---- Selection of the file list ----

enum class TProjectPress { Plain, Shift, Toggle };

struct TProjectSelection {
    std::vector<bool> Selected;
    int32_t Anchor = -1;

    // Count entries, none selected, no anchor.
    void Reset(int32_t ACount);
    // A left or middle press on AIndex (-1: empty space, which clears but keeps the anchor).
    void Press(int32_t AIndex, TProjectPress AKind);
    // A right press: an unselected entry becomes the only one, a selected one keeps the rest.
    void RightPress(int32_t AIndex);
    std::vector<int32_t> Indexes() const;
};

// ---- The panel ----

// The entries whose name holds the filter text (trimmed of blanks and control characters at
// both ends, both lowered by ALower); all of them for an empty filter. Folders are filtered too.
std::vector<TProjectEntry> FilterProjectEntries(const std::vector<TProjectEntry>& AEntries, const std::string& AFilter,
                                                const std::function<std::string(const std::string&)>& ALower);

// Which tail of the folder chain the breadcrumb shows: the index of the first label shown (the
// last label is always shown). A label before it is included while the width used so far, a
// separator, the label and (when yet another label would remain hidden) the elision mark fit.
int32_t FirstTrailLabel(const std::vector<double>& ALabelWidths, double ASeparatorWidth, double AElisionWidth,
                        double AWidth);

// Whether a context action may run on the selected entries.
bool ProjectActionEnabled(TProjectAction AAction, const std::vector<TProjectEntry>& ASelected);

// What opening an entry does.
enum class TProjectOpenStep { None, OpenFile, ImportImage, ApplyPalette, AskLinkPalette };
TProjectOpenStep ProjectOpenStep(const TProjectEntry& AEntry);

// The project files among the entries, in order (re-export and batch skip every other kind).
std::vector<std::string> ProjectFilePaths(const std::vector<TProjectEntry>& AEntries);

// The folder as it is remembered: no trailing "/", but a root keeps its own.
std::string NormalizeProjectFolder(const std::string& AFolder);

} // namespace qm
