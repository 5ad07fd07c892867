#pragma once
// The script values the classes of the scripting interface share: colour arguments and
// results, the "image" objects handed to and taken from scripts, coordinates, and the kind
// name of a document.

#include <cstdint>
#include <memory>
#include <string>

#include "model/UCoreTypes.h"

namespace qm {

class TLuaRuntime;
class TScriptImage;
class TSpriteDocument;
enum class TScriptImageKind;

// "tileset", "font", "sheet", "animation" or "static": the first that applies.
std::string ScriptDocumentKind(const TSpriteDocument& ADocument);

// An optional integer argument of 0..255; "argomento %d: un valore da 0 a 255" otherwise.
uint8_t ArgByte(TLuaRuntime& ARuntime, int32_t AIndex, int64_t ADefault);
// Pushes r, g, b, a and answers 4.
int32_t PushColor(TLuaRuntime& ARuntime, TAlphaColor AColor);
// "#RRGGBB", then "AA" when asked.
std::string ColorToHex(TAlphaColor AColor, bool AWithAlpha);
TScriptImage& ImageAt(TLuaRuntime& ARuntime, int32_t AIndex);
// Hands the image to Lua's collector.
void PushImage(TLuaRuntime& ARuntime, std::unique_ptr<TScriptImage> AImage);
std::string ImageKindName(TScriptImageKind AKind);
// A script coordinate as a pixel position; values beyond 32 bits stay outside every image.
int32_t CoordOf(int64_t AValue);

} // namespace qm
