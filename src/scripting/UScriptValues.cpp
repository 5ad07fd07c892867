/*
 * Converts between script values and the model: colours split into byte components or hex text,
 * Lua image objects fetched or handed over under the type name "image", 64-bit coordinates clamped
 * to 32 bits, and a document's kind word.
 */
#include "scripting/UScriptValues.h"

#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptImage.h"

namespace qm {

std::string ScriptDocumentKind(const TSpriteDocument& ADocument)
{
    if (ADocument.IsTileset()) return "tileset";
    if (ADocument.IsFont()) return "font";
    // Tileset and font are tested first, so a tileset that is also laid out as a sheet still
    // reports "tileset".
    if (ADocument.Sheet().IsSheet()) return "sheet";
    if (ADocument.Kind() == TDocumentKind::Animation) return "animation";
    return "static";
}

uint8_t ArgByte(TLuaRuntime& ARuntime, int32_t AIndex, int64_t ADefault)
{
    const int64_t value = ARuntime.OptInteger(AIndex, ADefault);
    if (value < 0 || value > 255) throw std::runtime_error(TranslateFmt("argomento %d: un valore da 0 a 255", AIndex));
    return static_cast<uint8_t>(value);
}

int32_t PushColor(TLuaRuntime& ARuntime, TAlphaColor AColor)
{
    // TAlphaColor keeps alpha in the top byte with red, green and blue below it; the pushes
    // reorder that to r, g, b, a, so 0x80FF2010 pushes 255, 32, 16 and 128.
    ARuntime.PushInteger((AColor >> 16) & 0xFF);
    ARuntime.PushInteger((AColor >> 8) & 0xFF);
    ARuntime.PushInteger(AColor & 0xFF);
    ARuntime.PushInteger(AColor >> 24);
    return 4;
}

std::string ColorToHex(TAlphaColor AColor, bool AWithAlpha)
{
    std::string text = fmt::format("#{:02X}{:02X}{:02X}", (AColor >> 16) & 0xFF, (AColor >> 8) & 0xFF, AColor & 0xFF);
    if (AWithAlpha) text += fmt::format("{:02X}", AColor >> 24);
    return text;
}

TScriptImage& ImageAt(TLuaRuntime& ARuntime, int32_t AIndex) { return ARuntime.ObjectAt<TScriptImage>(AIndex, "image"); }

void PushImage(TLuaRuntime& ARuntime, std::unique_ptr<TScriptImage> AImage)
{
    // The pointer is released only after PushObject returns, so if the push throws, the unique_ptr
    // still deletes the image.
    ARuntime.PushObject(AImage.get(), "image", true);
    AImage.release();
}

std::string ImageKindName(TScriptImageKind AKind) { return AKind == TScriptImageKind::Indexed ? "indexed" : "rgba"; }

int32_t CoordOf(int64_t AValue)
{
    if (AValue < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (AValue > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(AValue);
}

} // namespace qm
