/*
 * Works out the project panel's file list layout, its selection, and the panel's choices as plain
 * functions of their inputs, with no widgets involved. The cell of each entry comes from the
 * column count, and the thumbnail box, name area and open mark are cut from that cell; hit testing
 * reuses the same cells. TProjectSelection keeps one flag per entry and an anchor, so Reset must
 * size it for the current list before presses refer to indexes. Text widths come from a function
 * the caller passes.
 */
#include "views/core/UProjectPanelRules.h"

#include <algorithm>
#include <cmath>

#include "model/UTextUtils.h"

namespace qm {

// A grid fits as many whole 84-pixel columns as the width allows, at least one: a width of 300
// gives 3.
int32_t ProjectListColumns(TProjectViewMode AMode, double AWidth)
{
    if (AMode == TProjectViewMode::List) return 1;
    return std::max(1, static_cast<int32_t>(std::floor(AWidth / kProjectGridCellMin)));
}

TPanelRect ProjectListItemRect(TProjectViewMode AMode, double AWidth, int32_t AIndex)
{
    if (AMode == TProjectViewMode::List)
        return {0, AIndex * kProjectRowHeight, AWidth, (AIndex + 1) * kProjectRowHeight};
    const int32_t columns = ProjectListColumns(AMode, AWidth);
    // Cells share the width evenly: with a width of 300 and 3 columns, entry 4 lies in column 1,
    // row 1, at {100, 92, 200, 184}.
    const double cellWidth = AWidth / columns;
    const int32_t column = AIndex % columns, row = AIndex / columns;
    return {column * cellWidth, row * kProjectGridCellHeight, (column + 1) * cellWidth,
            (row + 1) * kProjectGridCellHeight};
}

int32_t ProjectListIndexAt(TProjectViewMode AMode, double AWidth, int32_t ACount, double X, double Y)
{
    if (X < 0 || Y < 0) return -1;
    // Only the cell under the row of Y can hold the point; the check below keeps the half-open rule.
    const int32_t columns = ProjectListColumns(AMode, AWidth);
    const double rowHeight = AMode == TProjectViewMode::List ? kProjectRowHeight : kProjectGridCellHeight;
    // Only the entries of that row are tested, so a point in a row past the last entry gives -1.
    const int32_t row = static_cast<int32_t>(Y / rowHeight);
    for (int32_t i = row * columns; i < std::min(ACount, (row + 1) * columns); ++i)
        if (ProjectListItemRect(AMode, AWidth, i).Contains(X, Y)) return i;
    return -1;
}

double ProjectListHeight(TProjectViewMode AMode, double AWidth, int32_t ACount)
{
    if (AMode == TProjectViewMode::List) return std::max(1, ACount) * kProjectRowHeight;
    const int32_t columns = ProjectListColumns(AMode, AWidth);
    // Rows round up: 7 entries in 3 columns take 3 rows, which is 276 pixels.
    const int32_t rows = (ACount + columns - 1) / columns;
    return std::max(1, rows) * kProjectGridCellHeight;
}

TPanelRect ProjectThumbBox(TProjectViewMode AMode, const TPanelRect& ACell)
{
    // In a list row the box sits 6 pixels in and is centred vertically (3 down in a 28-pixel row);
    // in a grid cell it is centred horizontally, 4 below the top.
    if (AMode == TProjectViewMode::List) {
        const double top = ACell.Top + (ACell.Height() - kProjectRowThumb) / 2;
        return {ACell.Left + 6, top, ACell.Left + 6 + kProjectRowThumb, top + kProjectRowThumb};
    }
    const double left = ACell.Left + (ACell.Width() - kProjectGridThumb) / 2;
    return {left, ACell.Top + 4, left + kProjectGridThumb, ACell.Top + 4 + kProjectGridThumb};
}

TPanelRect ProjectNameRect(TProjectViewMode AMode, const TPanelRect& ACell)
{
    const TPanelRect box = ProjectThumbBox(AMode, ACell);
    // In a list the name stops 16 short of the right edge, leaving room for the open mark.
    if (AMode == TProjectViewMode::List) return {box.Right + 8, ACell.Top, ACell.Right - 16, ACell.Bottom};
    return {ACell.Left + 4, box.Bottom + 2, ACell.Right - 4, ACell.Bottom - 2};
}

TPanelRect ProjectOpenMarkRect(TProjectViewMode AMode, const TPanelRect& ACell)
{
    if (AMode == TProjectViewMode::List) {
        const double centre = (ACell.Top + ACell.Bottom) / 2;
        return {ACell.Right - 12, centre - 4, ACell.Right - 4, centre + 4};
    }
    const TPanelRect box = ProjectThumbBox(AMode, ACell);
    return {box.Right - 3, box.Top - 1, box.Right + 5, box.Top + 7};
}

double ProjectThumbScale(double ABoxWidth, double ABoxHeight, double AImageWidth, double AImageHeight)
{
    if (AImageWidth <= 0 || AImageHeight <= 0) return 1;
    const double scale = std::min(ABoxWidth / AImageWidth, ABoxHeight / AImageHeight);
    // Only whole factors enlarge; shrinking keeps the fraction. A 64 x 64 box gives min(3.2, 6.4)
    // = 3 for a 20 x 10 image and 0.5 for a 128 x 64 one.
    return scale >= 1 ? std::floor(scale) : scale;
}

namespace {

// The byte length of the first ACount characters of a UTF-8 text.
size_t PrefixBytes(const std::string& AText, size_t ACount)
{
    size_t bytes = 0;
    for (size_t n = 0; n < ACount && bytes < AText.size(); ++n) {
        // Continuation bytes (10xxxxxx) are skipped, so a cut never splits a character; asking for
        // more characters than the text has gives its whole length.
        ++bytes;
        while (bytes < AText.size() && (static_cast<unsigned char>(AText[bytes]) & 0xC0) == 0x80) ++bytes;
    }
    return bytes;
}

size_t CharacterCount(const std::string& AText)
{
    return static_cast<size_t>(std::count_if(AText.begin(), AText.end(), [](char AByte) {
        return (static_cast<unsigned char>(AByte) & 0xC0) != 0x80;
    }));
}

} // namespace

std::string EllipsizeText(const std::string& AText, double AWidth, const std::function<double(const std::string&)>& AMeasure)
{
    if (AMeasure(AText) <= AWidth) return AText;
    static const std::string kEllipsis = "\u2026";
    size_t n = CharacterCount(AText);
    while (n > 1 && AMeasure(AText.substr(0, PrefixBytes(AText, n)) + kEllipsis) > AWidth) --n;
    return AText.substr(0, PrefixBytes(AText, n)) + kEllipsis;
}

void TProjectSelection::Reset(int32_t ACount)
{
    Selected.assign(static_cast<size_t>(std::max(0, ACount)), false);
    Anchor = -1;
}

void TProjectSelection::Press(int32_t AIndex, TProjectPress AKind)
{
    const int32_t count = static_cast<int32_t>(Selected.size());
    // An index outside the list clears every flag and returns before the anchor is touched.
    if (AIndex < 0 || AIndex >= count) {
        std::fill(Selected.begin(), Selected.end(), false);
        return;
    }
    // The span between anchor and index replaces the selection and the anchor stays: anchor 2,
    // then Shift on 5 selects 2..5, and Shift on 0 next selects 0..2. With no anchor, Shift acts
    // as a plain press.
    if (AKind == TProjectPress::Shift && Anchor >= 0) {
        const int32_t from = std::min(Anchor, AIndex), to = std::max(Anchor, AIndex);
        for (int32_t i = 0; i < count; ++i) Selected[static_cast<size_t>(i)] = i >= from && i <= to;
        return;
    }
    if (AKind == TProjectPress::Toggle) {
        Selected[static_cast<size_t>(AIndex)] = !Selected[static_cast<size_t>(AIndex)];
    } else {
        std::fill(Selected.begin(), Selected.end(), false);
        Selected[static_cast<size_t>(AIndex)] = true;
    }
    Anchor = AIndex;
}

void TProjectSelection::RightPress(int32_t AIndex)
{
    // A press outside the list or on an already selected entry changes nothing, not even the
    // anchor.
    if (AIndex < 0 || AIndex >= static_cast<int32_t>(Selected.size()) || Selected[static_cast<size_t>(AIndex)]) return;
    std::fill(Selected.begin(), Selected.end(), false);
    Selected[static_cast<size_t>(AIndex)] = true;
    Anchor = AIndex;
}

std::vector<int32_t> TProjectSelection::Indexes() const
{
    std::vector<int32_t> result;
    for (size_t i = 0; i < Selected.size(); ++i)
        if (Selected[i]) result.push_back(static_cast<int32_t>(i));
    return result;
}

std::vector<TProjectEntry> FilterProjectEntries(const std::vector<TProjectEntry>& AEntries, const std::string& AFilter,
                                                const std::function<std::string(const std::string&)>& ALower)
{
    // The same ALower is applied to the filter and to each name, and the match is a plain
    // substring search.
    const std::string needle = ALower(TrimBlanks(AFilter));
    if (needle.empty()) return AEntries;
    std::vector<TProjectEntry> kept;
    for (const TProjectEntry& entry : AEntries)
        if (ALower(entry.Name).find(needle) != std::string::npos) kept.push_back(entry);
    return kept;
}

int32_t FirstTrailLabel(const std::vector<double>& ALabelWidths, double ASeparatorWidth, double AElisionWidth,
                        double AWidth)
{
    if (ALabelWidths.empty()) return 0;
    int32_t first = static_cast<int32_t>(ALabelWidths.size()) - 1;
    double used = ALabelWidths.back();
    while (first > 0) {
        const double label = ALabelWidths[static_cast<size_t>(first - 1)];
        // The elision mark is only checked, never added to used. With widths 40, 30, 50, separator
        // 10 and mark 12, a width of 100 shows the last label alone (50 + 10 + 30 + 12 = 102), and
        // 110 shows the last two.
        const double elision = first - 1 > 0 ? AElisionWidth : 0;
        if (AWidth < used + ASeparatorWidth + label + elision) break;
        used += ASeparatorWidth + label;
        --first;
    }
    return first;
}

bool ProjectActionEnabled(TProjectAction AAction, const std::vector<TProjectEntry>& ASelected)
{
    const bool anyProject = std::any_of(ASelected.begin(), ASelected.end(), [](const TProjectEntry& AEntry) {
        return AEntry.Kind == TProjectEntryKind::Project;
    });
    switch (AAction) {
    // Open is allowed for any selection, even an empty one.
    case TProjectAction::Open: return true;
    case TProjectAction::Reexport:
    case TProjectAction::Batch: return anyProject;
    case TProjectAction::LinkPalette:
        return ASelected.size() == 1 && ASelected.front().Kind == TProjectEntryKind::Palette &&
               HasExtension(ASelected.front().Name, ".gpl");
    case TProjectAction::Reveal: return ASelected.size() == 1;
    }
    return false;
}

TProjectOpenStep ProjectOpenStep(const TProjectEntry& AEntry)
{
    switch (AEntry.Kind) {
    case TProjectEntryKind::Project:
    case TProjectEntryKind::Aseprite: return TProjectOpenStep::OpenFile;
    case TProjectEntryKind::Image: return TProjectOpenStep::ImportImage;
    case TProjectEntryKind::Palette:
        // A .gpl palette asks whether to link it; any other palette is applied at once.
        return HasExtension(AEntry.Name, ".gpl") ? TProjectOpenStep::AskLinkPalette : TProjectOpenStep::ApplyPalette;
    case TProjectEntryKind::Folder: return TProjectOpenStep::None;
    }
    return TProjectOpenStep::None;
}

std::vector<std::string> ProjectFilePaths(const std::vector<TProjectEntry>& AEntries)
{
    std::vector<std::string> paths;
    for (const TProjectEntry& entry : AEntries)
        if (entry.Kind == TProjectEntryKind::Project) paths.push_back(entry.Path);
    return paths;
}

// Trailing slashes go, but one character always stays: "/a/b//" gives "/a/b", and "//" gives "/".
std::string NormalizeProjectFolder(const std::string& AFolder)
{
    std::string folder = AFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

} // namespace qm
