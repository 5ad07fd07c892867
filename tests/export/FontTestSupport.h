#pragma once
// A three-glyph font document shared by the bitmap-text and BMFont tests: 4 x 6 cells in one
// row. 'A' fills columns 1..2, rows 1..4 of cell 0 in red (automatic advance); the space
// (cell 1) is empty; 'B' has a green pixel at (0, 0) and a blue one at (3, 5) of cell 2 and an
// advance of 5. Spacing 1, space width 3, line height 7, baseline 5; kerning A->B -1 and a
// pair naming 'C', which the font lacks.

#include "export/ExportTestSupport.h"

namespace qm::test {

inline std::unique_ptr<TSpriteDocument> MakeFontDocument()
{
    auto document = MakeDocument(TDocumentKind::Static, 12, 6);
    document->Cel(0, 0).FillRect({1, 1, 3, 5}, 1);
    document->Cel(0, 0).SetPixel(8, 0, 2);
    document->Cel(0, 0).SetPixel(11, 5, 3);
    document->SetSheet(TSheetLayout::Create(4, 6, 3, 1, 0, 0));
    TBitmapFont font(4, 6);
    font.AddGlyph(TFontGlyph::Create('A', -1));
    font.AddGlyph(TFontGlyph::Create(' ', -1));
    font.AddGlyph(TFontGlyph::Create('B', 5));
    font.SetSpacing(1);
    font.SetSpaceWidth(3);
    font.SetLineHeight(7);
    font.SetBaseline(5);
    font.SetKerning('A', 'B', -1);
    font.SetKerning('A', 'C', 2);
    document->SetFont(&font);
    return document;
}

} // namespace qm::test
