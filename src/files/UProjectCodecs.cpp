/*
 * Provides the building blocks the project reader and writer share: colours as "#RRGGBBAA" text,
 * byte blocks deflated at level 9 and carried as Base64, and paths stored relative to the
 * project's folder and resolved back. It also has typed readers of JSON members. InflateLimited
 * never produces more than its limit, so callers ask for one byte more than they expect and treat
 * any other length as an error; DecodeBytesChecked and DecodeCel both work that way. The Read*
 * functions fall back to a default on a missing or mistyped member, while the Require* and As*
 * functions throw EJsonValue. Integers go through TryGetInt64 and are then clamped by
 * SaturateInt32.
 */
#include "files/UProjectCodecs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "files/UBase64.h"
#include "model/UHomeFolder.h"
#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"
#include "model/UResolvedPath.h"
#include "model/UTextUtils.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// The largest expected size DecodeBytesChecked accepts; anything larger gives an empty result
// without decoding.
constexpr int64_t kMaxCheckedBlock = 16777216;

int HexDigit(char AChar)
{
    // Returns -1 for any character that is not a hex digit, in either case.
    if (AChar >= '0' && AChar <= '9') return AChar - '0';
    if (AChar >= 'a' && AChar <= 'f') return AChar - 'a' + 10;
    if (AChar >= 'A' && AChar <= 'F') return AChar - 'A' + 10;
    return -1;
}

std::vector<uint8_t> InflateLimited(std::span<const uint8_t> AInput, size_t ALimit)
{
    std::vector<uint8_t> out;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw EZlibError("zlib: cannot start inflating");
    stream.next_in = const_cast<Bytef*>(AInput.data());
    // Input beyond what a uInt can count is not offered to zlib.
    stream.avail_in = static_cast<uInt>(std::min<size_t>(AInput.size(), std::numeric_limits<uInt>::max()));
    // Deflate expands at most about 1032 times: room for that much output (never more than
    // the limit) makes one allocation enough for nearly every block.
    size_t capacity = std::min<size_t>(ALimit, AInput.size() * 1032 + 1024);
    // With 10 input bytes and a limit of 1000, the capacity is min(1000, 11344), which is 1000.
    out.resize(capacity);
    int result = Z_OK;
    while (true) {
        // The output buffer never grows past ALimit and avail_out never exceeds the room left, so
        // total_out reaches the limit at most. Inflation then stops there, leaving any further
        // data unread.
        if (stream.total_out >= ALimit) break;
        // A full buffer doubles, capped at the limit.
        if (stream.total_out == out.size()) {
            capacity = std::min<size_t>(ALimit, out.size() * 2);
            out.resize(capacity);
        }
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - stream.total_out,
                                                              std::numeric_limits<uInt>::max()));
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) break;
        // Z_BUF_ERROR with input left only means the output was full, and the loop grows it. With
        // no input left, the stream was cut short.
        if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            inflateEnd(&stream);
            throw EZlibError("zlib: the stream ends too early");
        }
        if (result != Z_OK && result != Z_BUF_ERROR) {
            const std::string message = stream.msg ? stream.msg : "invalid data";
            inflateEnd(&stream);
            throw EZlibError("zlib: " + message);
        }
    }
    // For a block that inflates past the limit, the result is exactly ALimit bytes long, which is
    // how callers detect oversize data.
    out.resize(std::min<size_t>(stream.total_out, ALimit));
    inflateEnd(&stream);
    return out;
}

const TJson* Member(const TJson& AObject, const char* AKey)
{
    // Non-object values and missing keys both give nullptr, so every Read* function treats them
    // alike.
    if (!AObject.is_object()) return nullptr;
    const auto it = AObject.find(AKey);
    return it == AObject.end() ? nullptr : &*it;
}

[[noreturn]] void MissingOrMistyped(const char* AKey, const char* AType)
{
    throw EJsonValue(std::string("\"") + AKey + "\": missing or not " + AType);
}

} // namespace

std::string ColorToHex(TAlphaColor AColor)
{
    // Memory holds AARRGGBB; the text puts alpha last.
    return fmt::sprintf("#%.2X%.2X%.2X%.2X", (AColor >> 16) & 0xFF, (AColor >> 8) & 0xFF, AColor & 0xFF,
                        AColor >> 24);
}

TAlphaColor HexToColor(std::string_view AText)
{
    // Exactly nine characters: '#' followed by eight hex digits.
    bool valid = AText.size() == 9 && AText[0] == '#';
    uint32_t value = 0;
    for (size_t i = 1; valid && i < AText.size(); ++i) {
        const int digit = HexDigit(AText[i]);
        valid = digit >= 0;
        // std::max keeps an invalid digit from shifting in a negative value; valid is already
        // false in that case.
        value = (value << 4) | static_cast<uint32_t>(std::max(digit, 0));
    }
    if (!valid) throw EProjectFormat(TranslateFmt("Colore non valido: %s", std::string(AText)));
    // RRGGBBAA in the text, AARRGGBB in memory.
    return (value >> 8) | (value << 24);
}

std::string EncodeBytes(std::span<const uint8_t> ABytes)
{
    // One compressor per thread, reset between blocks: setting up level 9 allocates and clears
    // a few hundred kilobytes, which would otherwise cost more than packing a small cel. The
    // output is the same as compress2 at level 9.
    struct TDeflater {
        z_stream Stream{};
        bool Ready = false;
        ~TDeflater()
        {
            if (Ready) deflateEnd(&Stream);
        }
    };
    // thread_local gives each thread its own compressor, and its destructor calls deflateEnd at
    // thread exit.
    thread_local TDeflater deflater;
    if (!deflater.Ready) {
        if (deflateInit(&deflater.Stream, 9) != Z_OK) throw EZlibError("zlib: cannot compress");
        deflater.Ready = true;
    } else if (deflateReset(&deflater.Stream) != Z_OK) {
        throw EZlibError("zlib: cannot compress");
    }
    z_stream& stream = deflater.Stream;
    // deflateBound sizes the buffer so that one deflate call with Z_FINISH must finish; any other
    // result is treated as an error.
    std::vector<uint8_t> packed(deflateBound(&stream, static_cast<uLong>(ABytes.size())));
    stream.next_in = const_cast<Bytef*>(ABytes.data());
    stream.avail_in = static_cast<uInt>(ABytes.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw EZlibError("zlib: cannot compress");
    packed.resize(stream.total_out);
    return Base64Encode(packed);
}

std::vector<uint8_t> DecodeBytes(std::string_view AText, size_t ALimit)
{
    return InflateLimited(Base64Decode(AText), ALimit);
}

std::vector<uint8_t> DecodeBytesChecked(std::string_view AText, int64_t ASize)
{
    // An expected size below 1 or above kMaxCheckedBlock yields an empty vector, the same value
    // that signals failure.
    if (ASize < 1 || ASize > kMaxCheckedBlock) return {};
    try {
        // Asking for one byte more separates an exact block from a longer one: with ASize 4, data
        // that inflates to 10 bytes comes back as 5 and is rejected.
        std::vector<uint8_t> bytes = DecodeBytes(AText, static_cast<size_t>(ASize) + 1);
        if (static_cast<int64_t>(bytes.size()) == ASize) return bytes;
    } catch (const EBase64Error&) {
    } catch (const EZlibError&) {
    }
    return {};
}

std::string EncodeCel(const TPixelBuffer& ACel)
{
    return EncodeBytes(std::span<const uint8_t>(ACel.Data(), ACel.ByteSize()));
}

void DecodeCel(std::string_view AText, TPixelBuffer& ACel)
{
    std::vector<uint8_t> bytes;
    try {
        // Same one-extra-byte limit, so a block longer than the cel shows up as the size error
        // below rather than being cut to fit.
        bytes = DecodeBytes(AText, ACel.ByteSize() + 1);
    } catch (const EBase64Error& e) {
        throw EProjectFormat(Translate("Dati di un cel non leggibili: ") + e.what());
    } catch (const EZlibError& e) {
        throw EProjectFormat(Translate("Dati di un cel non leggibili: ") + e.what());
    }
    if (bytes.size() != ACel.ByteSize()) throw EProjectFormat(Translate("Dimensione dei dati di un cel non valida"));
    std::copy(bytes.begin(), bytes.end(), ACel.Data());
}

int32_t ParseEnumName(std::string_view AText, std::span<const std::string_view> ANames, std::string_view ACaption)
{
    // Names compare ignoring ASCII case; the first match gives the index.
    for (size_t i = 0; i < ANames.size(); ++i)
        if (SameTextAscii(AText, ANames[i])) return static_cast<int32_t>(i);
    throw EProjectFormat(TranslateFmt("%s non valido: %s", Translate(ACaption), std::string(AText)));
}

std::string MakeRelativePath(const std::string& APath, const std::string& ABaseFolder)
{
    // Empty input, or a relative path or base, is returned unchanged.
    if (APath.empty() || ABaseFolder.empty()) return APath;
    const fs::path path(APath);
    const fs::path base(ABaseFolder);
    if (!path.is_absolute() || !base.is_absolute()) return APath;
    // Lexical only: "/p/art/a.png" from base "/p" gives "art/a.png", while "/q/a.png" gives
    // "../q/a.png". An empty relative path, for example from different roots, keeps the absolute
    // path.
    const fs::path relative = path.lexically_normal().lexically_relative(base.lexically_normal());
    if (relative.empty()) return APath;
    std::string text = relative.generic_string();
    // A path spelt otherwise than the folder (through a link, or the link's target while the
    // project was opened through the link) that still leads into it is stored from the folder as
    // the system reads both, so that a copy of the folder or the other spelling finds it there.
    if ((text == ".." || text.starts_with("../")) && IsInFolder(APath, ABaseFolder)) {
        std::string below = PathBelowFolder(APath, ABaseFolder);
        // A link outside the folder that leads into it: the file from its folder as it really is.
        if (below.empty())
            below = PathBelowFolder((fs::path(ResolvedPath(path.parent_path().string())) / path.filename()).string(), ABaseFolder);
        if (!below.empty()) text = below;
    }
    // A folder of the project named "~…" is written so that no reader takes it for a home folder.
    return text.starts_with('~') ? "./" + text : text;
}

std::string ResolvePath(const std::string& AText, const std::string& ABaseFolder)
{
    // "~/" is the home folder, as in a shell, and "~name/" that account's, never a folder of
    // that name: one this computer does not know stays as it is written, and no run writes it.
    const std::string text = ExpandHomeFolder(AText);
    // A name such as "~.png" alone, no account here, is a file of the project's folder, as an
    // earlier release stored it.
    if (text.empty() || ABaseFolder.empty() || (text.starts_with('~') && text.find('/') != std::string::npos)) return text;
    const fs::path path(text);
    // Absolute paths are returned as they are.
    if (path.is_absolute()) return text;
    std::error_code error;
    fs::path base = fs::absolute(fs::path(ABaseFolder), error);
    // If the base cannot be made absolute, it is used as written.
    if (error) base = fs::path(ABaseFolder);
    // "art/a.png" with base "/p" gives "/p/art/a.png", and ".." parts are folded lexically.
    return (base / path).lexically_normal().string();
}

bool IsPathOutsideFolder(const std::string& APath, const std::string& AFolder)
{
    // With no folder, nothing counts as outside.
    return !AFolder.empty() && !IsInFolder(APath, AFolder);
}

bool TryGetInt64(const TJson& AValue, int64_t& AResult)
{
    // The unsigned check is needed because nlohmann's is_number_integer is also true for unsigned
    // values.
    if (AValue.is_number_integer() && !AValue.is_number_unsigned()) {
        AResult = AValue.get<int64_t>();
        return true;
    }
    if (AValue.is_number_unsigned()) {
        const uint64_t value = AValue.get<uint64_t>();
        // Unsigned values above INT64_MAX saturate to it.
        AResult = value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                      ? std::numeric_limits<int64_t>::max()
                      : static_cast<int64_t>(value);
        return true;
    }
    if (AValue.is_number_float()) {
        const double value = AValue.get<double>();
        // Whole numbers written with an exponent or a fraction of zero still count.
        if (!std::isfinite(value) || value != std::floor(value)) return false;
        // 1e3 gives 1000, 2.5 is rejected, and values at or beyond ±9.2e18 saturate to the int64
        // limits.
        if (value >= 9.2e18) AResult = std::numeric_limits<int64_t>::max();
        else if (value <= -9.2e18) AResult = std::numeric_limits<int64_t>::min();
        else AResult = static_cast<int64_t>(value);
        return true;
    }
    return false;
}

int32_t SaturateInt32(int64_t AValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(AValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int64_t ReadInt64(const TJson& AObject, const char* AKey, int64_t ADefault)
{
    const TJson* value = Member(AObject, AKey);
    int64_t result = 0;
    return value && TryGetInt64(*value, result) ? result : ADefault;
}

int32_t ReadInt(const TJson& AObject, const char* AKey, int32_t ADefault)
{
    // 5000000000 in the file gives INT32_MAX.
    return SaturateInt32(ReadInt64(AObject, AKey, ADefault));
}

double ReadDouble(const TJson& AObject, const char* AKey, double ADefault)
{
    const TJson* value = Member(AObject, AKey);
    // Any number type is accepted and converted to double.
    return value && value->is_number() ? value->get<double>() : ADefault;
}

bool ReadBool(const TJson& AObject, const char* AKey, bool ADefault)
{
    const TJson* value = Member(AObject, AKey);
    return value && value->is_boolean() ? value->get<bool>() : ADefault;
}

std::string ReadString(const TJson& AObject, const char* AKey, const std::string& ADefault)
{
    const TJson* value = Member(AObject, AKey);
    return value && value->is_string() ? value->get<std::string>() : ADefault;
}

const TJson* FindArray(const TJson& AObject, const char* AKey)
{
    const TJson* value = Member(AObject, AKey);
    return value && value->is_array() ? value : nullptr;
}

const TJson* FindObject(const TJson& AObject, const char* AKey)
{
    const TJson* value = Member(AObject, AKey);
    return value && value->is_object() ? value : nullptr;
}

int32_t RequireInt(const TJson& AObject, const char* AKey)
{
    const TJson* value = Member(AObject, AKey);
    int64_t result = 0;
    // The value is clamped, never rejected, once it is an integer.
    if (!value || !TryGetInt64(*value, result)) MissingOrMistyped(AKey, "an integer");
    return SaturateInt32(result);
}

std::string RequireString(const TJson& AObject, const char* AKey)
{
    const TJson* value = Member(AObject, AKey);
    if (!value || !value->is_string()) MissingOrMistyped(AKey, "a string");
    return value->get<std::string>();
}

const TJson& RequireArray(const TJson& AObject, const char* AKey)
{
    const TJson* value = FindArray(AObject, AKey);
    if (!value) MissingOrMistyped(AKey, "an array");
    return *value;
}

const TJson& RequireObject(const TJson& AObject, const char* AKey)
{
    const TJson* value = FindObject(AObject, AKey);
    if (!value) MissingOrMistyped(AKey, "an object");
    return *value;
}

const TJson& AsObject(const TJson& AElement)
{
    if (!AElement.is_object()) throw EJsonValue("an array element is not an object");
    return AElement;
}

int32_t AsInt(const TJson& AElement)
{
    int64_t result = 0;
    if (!TryGetInt64(AElement, result)) throw EJsonValue("an array element is not an integer");
    return SaturateInt32(result);
}

std::string ValueText(const TJson& AValue)
{
    if (AValue.is_string()) return AValue.get<std::string>();
    // Numbers and booleans come back as their JSON text, such as "12" or "true"; other types give
    // "".
    if (AValue.is_number() || AValue.is_boolean()) return AValue.dump();
    return {};
}

int32_t TextAsInt(const TJson& AValue, int32_t ADefault)
{
    const std::string text = ValueText(AValue);
    int64_t result = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, result);
    // "12" and 12 both give 12. "12.5", "3.0", "+4", "true" and "" all give ADefault, since
    // from_chars must consume the whole text.
    if (text.empty() || error != std::errc() || ptr != end) return ADefault;
    return SaturateInt32(result);
}

std::string CompactJson(const TJson& AValue)
{
    // Compact output with no indentation and non-ASCII kept as UTF-8. Invalid UTF-8 is replaced
    // instead of throwing.
    return AValue.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

} // namespace qm
