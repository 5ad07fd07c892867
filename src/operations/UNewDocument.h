#pragma once
// A new document from the answers of the new-document dialog: kind and size, the sheet grid of
// the sheet-based types, the font's characters, the tileset's template and the starting palette.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/USheetLayout.h"
#include "tilegen/UTileTemplates.h"

namespace qm {

class TPalettePreset;
class TSpriteDocument;

struct TNewDocumentRequest {
    TDocumentKind Kind = TDocumentKind::Static;
    int32_t Width = 32;   // the whole sheet's for the sheet-based types
    int32_t Height = 32;
    bool IsSheet = false;  // sheet, tileset and font
    bool IsTileset = false;
    bool IsFont = false;
    TSheetLayout Layout;
    std::vector<int32_t> CodePoints;  // of a font, in order
    int32_t Baseline = 0;             // of a font, already within the cell
    TTileTemplate Template = TTileTemplate::Blob47;
};

// The default palette, replaced by APreset's palette for the document when one is given.
std::unique_ptr<TSpriteDocument> BuildNewDocument(const TNewDocumentRequest& ARequest, const TPalettePreset* APreset);

} // namespace qm
