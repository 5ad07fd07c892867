#pragma once
// A font document as an AngelCode BMFont text description (.fnt) with one page image into
// which the opaque part of every glyph is packed; all metrics multiplied by a whole scale.

#include <cstdint>
#include <string>

#include "algorithms/URgbaImage.h"

namespace qm {

class TSpriteDocument;

struct TBmFontFiles {
    std::string Png;  // the page image: the path with extension ".png", its file name as the
                      // description quotes it (see BmFontQuote)
    std::string Fnt;  // the path itself
};

TBmFontFiles BmFontFiles(const std::string& APath);
// The page PNG first, then the .fnt text.
void ExportBmFont(const TSpriteDocument& ADocument, const std::string& APath, int32_t AScale);
// "Il documento non è un font bitmap" for a document without a font; APage receives the page.
std::string BmFontText(const TSpriteDocument& ADocument, const std::string& APageFileName, int32_t AScale,
                       TRgbaImage& APage);
// A double-quoted value: double quotes inside become apostrophes and control characters
// (CR, LF and the rest of U+0000..U+001F, and DEL) become "_", so a value stays on its line.
std::string BmFontQuote(const std::string& AText);

} // namespace qm
