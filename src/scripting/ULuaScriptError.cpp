#include "scripting/ULuaScriptError.h"

#include <utility>

#include <fmt/format.h>

namespace qm {

ELuaScriptError::ELuaScriptError(TLuaErrorKind AKind, const std::string& AMessage, std::string AScript, int32_t ALine,
                                 std::string ADetail)
    : std::runtime_error(AMessage), FKind(AKind), FScript(std::move(AScript)), FLine(ALine),
      FDetail(std::move(ADetail))
{
}

EScriptLocatedError::EScriptLocatedError(const std::string& AMessage, std::string AScript, int32_t ALine)
    : ESpriteError(AMessage), FScript(std::move(AScript)), FLine(ALine)
{
}

EScriptLocatedError EScriptLocatedError::CreateFrom(const std::string& APrefix, const std::exception& AError)
{
    const std::string message = APrefix.empty() ? std::string(AError.what()) : APrefix + ": " + AError.what();
    if (const auto* lua = dynamic_cast<const ELuaScriptError*>(&AError))
        return EScriptLocatedError(message, lua->Script(), lua->Line());
    if (const auto* located = dynamic_cast<const EScriptLocatedError*>(&AError))
        return EScriptLocatedError(message, located->Script(), located->Line());
    return EScriptLocatedError(message, {}, 0);
}

std::string EscapedText(std::string_view AText)
{
    std::string result;
    result.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        const auto byte = static_cast<unsigned char>(AText[i]);
        // The C1 controls (U+0080 to U+009F) too: a terminal may take U+009B for the start of an
        // escape sequence.
        const bool c1 = byte == 0xC2 && i + 1 < AText.size() && (static_cast<unsigned char>(AText[i + 1]) & 0xE0) == 0x80;
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            result += fmt::format("\\x{:02X}", static_cast<unsigned>(byte));
        } else if (c1) {
            result += fmt::format("\\xC2\\x{:02X}", static_cast<unsigned>(static_cast<unsigned char>(AText[i + 1])));
            ++i;
        } else {
            result += AText[i];
        }
    }
    return result;
}

} // namespace qm
