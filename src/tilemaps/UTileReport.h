#pragma once
// The rows of the tile report window: a text, optionally a sketch of a terrain combination and
// an action button; the action gets the row's tag and tells whether it was carried out.

#include <cstdint>
#include <functional>
#include <string>

#include "model/UTileset.h"

namespace qm {

struct TTileReportRow {
    std::string Text;  // already translated
    // The row told whole, for its tooltip and for assistive technology (already translated);
    // the text when empty.
    std::string Detail;
    bool HasSketch = false;
    int32_t Center = -1;  // a terrain, -1 none, -2 any
    TPeeringBits Bits = EmptyPeeringBits();
    std::string ActionCaption;  // already translated; empty for no button
    int32_t Tag = 0;

    static TTileReportRow Create(std::string AText, int32_t ATag)
    {
        TTileReportRow row;
        row.Text = std::move(AText);
        row.Tag = ATag;
        return row;
    }
};

using TTileReportAction = std::function<bool(int32_t ATag)>;

// The window's client height for ARowCount rows: 36 per row (at least one) plus 124, at most 520.
int32_t TileReportHeight(int32_t ARowCount);

} // namespace qm
