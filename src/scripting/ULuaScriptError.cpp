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
    for (const char c : AText) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) result += fmt::format("\\x{:02X}", static_cast<unsigned>(byte));
        else result += c;
    }
    return result;
}

} // namespace qm
