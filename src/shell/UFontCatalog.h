#pragma once
// The interface and monospaced font families the user can choose, by stable id.

#include <functional>
#include <string>
#include <vector>

namespace qm {

struct TFontChoice {
    std::string Id;
    std::string Family;
    bool Bundled = false;  // the font files come with the program
};

using TFontInstalled = std::function<bool(const std::string& AFamily)>;

const std::vector<TFontChoice>& FontCatalog(bool AMono);
// The bundled entries and those the predicate accepts, in catalogue order.
std::vector<TFontChoice> AvailableFonts(bool AMono, const TFontInstalled& AInstalled = {});
// Position of the entry with exactly that id; 0 when there is none.
int IndexOfFontId(const std::vector<TFontChoice>& AList, const std::string& AId);
// The family of that id when it is bundled or installed, else the catalogue's first family.
std::string ResolveFontFamily(bool AMono, const std::string& AId, const TFontInstalled& AInstalled = {});

} // namespace qm
