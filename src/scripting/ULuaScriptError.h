#pragma once
// The failures of a script run: an ELuaScriptError of a kind the caller tells apart (a syntax
// error, a stop, a memory failure ...), and the user-facing EScriptLocatedError that names the
// script file and line.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/UCoreTypes.h"

namespace qm {

enum class TLuaErrorKind { Syntax, Runtime, Memory, Interrupted, Timeout, Missing };

// A failed script run. Not an ESpriteError: callers decide how to present it.
class ELuaScriptError : public std::runtime_error {
public:
    ELuaScriptError(TLuaErrorKind AKind, const std::string& AMessage, std::string AScript = {}, int32_t ALine = 0,
                    std::string ADetail = {});
    TLuaErrorKind Kind() const { return FKind; }
    const std::string& Script() const { return FScript; }
    int32_t Line() const { return FLine; }
    // The full Lua message with its stack traceback; may be empty.
    const std::string& Detail() const { return FDetail; }

private:
    TLuaErrorKind FKind;
    std::string FScript;
    int32_t FLine;
    std::string FDetail;
};

// A user-facing failure that names a script file and line.
class EScriptLocatedError : public ESpriteError {
public:
    EScriptLocatedError(const std::string& AMessage, std::string AScript, int32_t ALine);
    // APrefix + ": " + the message of AError (just the message for an empty prefix), with the
    // file and line of an ELuaScriptError or EScriptLocatedError.
    static EScriptLocatedError CreateFrom(const std::string& APrefix, const std::exception& AError);
    const std::string& Script() const { return FScript; }
    int32_t Line() const { return FLine; }

private:
    std::string FScript;
    int32_t FLine;
};

// The text with control characters (but tab) and NUL written as \xNN, for messages that
// show names and texts a script chose.
std::string EscapedText(std::string_view AText);

} // namespace qm
