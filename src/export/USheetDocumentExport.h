#pragma once
// A sheet document (one image cut into equal cells) as a PNG and a JSON file beside it listing
// every cell in the spritesheet's "frames" and "meta" layout, so one loader reads both.

#include <cstdint>
#include <string>

namespace qm {

class TSpriteDocument;

// Frame 0 at APath and the JSON at APath with extension ".json".
void ExportSheetDocument(const TSpriteDocument& ADocument, const std::string& APath, int32_t AScale);
// "Il documento non è un foglio" when the document has no sheet layout.
std::string SheetDocumentJson(const TSpriteDocument& ADocument, int32_t AScale, const std::string& AImageName);

} // namespace qm
