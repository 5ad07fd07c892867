#pragma once
// The value codecs of the project file and the typed reading rules every section follows:
// colours as "#RRGGBBAA", byte blocks as zlib (level 9) plus Base64, enumerations by name,
// paths relative to the project's folder. Readers are lenient: a key with a default takes it
// when it is missing, null or of another type; a required value that cannot be read raises
// EJsonValue, which the project reader reports with its generic message.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/UCoreTypes.h"

namespace qm {

class TPixelBuffer;

// JSON tree of the project format; ordered, because the writer's member order is part of the
// format.
using TJson = nlohmann::ordered_json;

// A file that breaks the project format; the message is translated.
class EProjectFormat : public ESpriteError {
public:
    using ESpriteError::ESpriteError;
};

// A required value missing or of the wrong type, or an array element of the wrong type.
class EJsonValue : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A zlib stream that does not inflate.
class EZlibError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "#" and eight upper-case hexadecimal digits: red, green, blue, alpha.
std::string ColorToHex(TAlphaColor AColor);
// EProjectFormat "Colore non valido: %s" for anything but "#" and eight hexadecimal digits.
TAlphaColor HexToColor(std::string_view AText);

std::string EncodeBytes(std::span<const uint8_t> ABytes);
// Base64 (EBase64Error) and zlib (EZlibError) failures propagate. Inflating stops after
// ALimit bytes, so a block never grows beyond what its caller can use.
std::vector<uint8_t> DecodeBytes(std::string_view AText, size_t ALimit);
// Exactly ASize bytes, or an empty block: ASize outside 1..16777216, a text that does not
// decode, or a block of another length.
std::vector<uint8_t> DecodeBytesChecked(std::string_view AText, int64_t ASize);

std::string EncodeCel(const TPixelBuffer& ACel);
// Fills ACel (of the document's size) from a byte block: EProjectFormat "Dati di un cel non
// leggibili: " + the failure, or "Dimensione dei dati di un cel non valida".
void DecodeCel(std::string_view AText, TPixelBuffer& ACel);

// Index of the entry equal to AText ignoring ASCII letter case; EProjectFormat
// "%s non valido: %s" with the translated ACaption (an Italian source text) otherwise.
int32_t ParseEnumName(std::string_view AText, std::span<const std::string_view> ANames, std::string_view ACaption);

// APath relative to ABaseFolder with "/" separators when both are absolute ("./" before a
// relative path that would start with "~"); otherwise APath as it is. A path inside the folder as
// the system reads both (links followed) is stored below it however either is spelt: the part
// below the folder as APath spells it.
std::string MakeRelativePath(const std::string& APath, const std::string& ABaseFolder);
// A relative AText resolved against ABaseFolder ("." and ".." folded, nothing on disk
// consulted); absolute texts and every text read without a base folder stay as stored. A
// leading "~", "~/", "~name" or "~name/" is that home folder first (ExpandHomeFolder), as in a
// shell; when it is not known here, the text stays as stored.
std::string ResolvePath(const std::string& AText, const std::string& ABaseFolder);
// True when APath, resolved as far as the disk allows (symbolic links that exist are
// followed), does not lie inside AFolder.
bool IsPathOutsideFolder(const std::string& APath, const std::string& AFolder);

// Typed reading. "Read..." give ADefault for a missing key, null or another type;
// "Require..." raise EJsonValue. Numbers beyond the 32-bit range saturate.
bool TryGetInt64(const TJson& AValue, int64_t& AResult);
int32_t SaturateInt32(int64_t AValue);
int32_t ReadInt(const TJson& AObject, const char* AKey, int32_t ADefault);
int64_t ReadInt64(const TJson& AObject, const char* AKey, int64_t ADefault);
double ReadDouble(const TJson& AObject, const char* AKey, double ADefault);
bool ReadBool(const TJson& AObject, const char* AKey, bool ADefault);
std::string ReadString(const TJson& AObject, const char* AKey, const std::string& ADefault = {});
// The member when it holds an array (or object); null otherwise.
const TJson* FindArray(const TJson& AObject, const char* AKey);
const TJson* FindObject(const TJson& AObject, const char* AKey);
int32_t RequireInt(const TJson& AObject, const char* AKey);
std::string RequireString(const TJson& AObject, const char* AKey);
const TJson& RequireArray(const TJson& AObject, const char* AKey);
const TJson& RequireObject(const TJson& AObject, const char* AKey);
// An array element that must be an object, or an integer.
const TJson& AsObject(const TJson& AElement);
int32_t AsInt(const TJson& AElement);
// The text of a value: a string as it is, a number or a boolean as its JSON text, anything
// else empty.
std::string ValueText(const TJson& AValue);
// ValueText read as a whole decimal integer; ADefault when it is not one.
int32_t TextAsInt(const TJson& AValue, int32_t ADefault);
// Compact JSON text of a value, non-ASCII characters kept.
std::string CompactJson(const TJson& AValue);

} // namespace qm
