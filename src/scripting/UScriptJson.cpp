// quillmere.json.encode and quillmere.json.decode: Lua values to JSON text and back, with the
// text forms scripts rely on (escapes, indentation, number forms) and bounded nesting.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <vector>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "model/ULocalization.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptLimits.h"
#include "model/UUtf8.h"

namespace qm {

namespace {

const TLuaApi& L_ = LuaApi;
const char kJsonNull = 0;
constexpr int32_t kMaxEncodeDepth = 100;
constexpr int32_t kMaxDecodeDepth = 200;

std::runtime_error TooDeep()
{
    return std::runtime_error(Translate("JSON: annidamento troppo profondo (o tabella che contiene sé stessa)"));
}

class TJsonWriter {
public:
    TJsonWriter(TLuaRuntime& ARuntime, int64_t AIndent) : FRuntime(ARuntime), FIndent(AIndent) {}

    void Value(int32_t AIndex, int32_t ADepth, int32_t ALevel);
    std::string& Text() { return FText; }

private:
    void Table(int32_t AIndex, int32_t ADepth, int32_t ALevel);
    void String(const std::string& AText);
    void Float(double AValue);
    void Break(int32_t ALevel);
    void Grew();

    TLuaRuntime& FRuntime;
    int64_t FIndent;
    std::string FText;
    uint32_t FSteps = 0;
};

void TJsonWriter::Grew()
{
    // The text lives outside Lua's allocator: it counts against the same cap.
    if (FRuntime.MemoryUsed() + FRuntime.HostMemory() + FText.capacity() > FRuntime.MemoryLimit())
        throw ELuaScriptError(TLuaErrorKind::Memory, Translate("Lo script ha superato la memoria disponibile"));
    ScriptCheckpointEvery(FSteps, 256);
}

void TJsonWriter::Break(int32_t ALevel)
{
    FText += '\n';
    FText.append(static_cast<size_t>(std::min<int64_t>(FIndent, 1 << 16) * ALevel), ' ');
    Grew();
}

void TJsonWriter::String(const std::string& AText)
{
    const bool compact = FIndent <= 0;
    FText += '"';
    const std::u16string units = compact ? Utf16Units(AText) : std::u16string();
    const auto escape = [&](char32_t ACode) -> bool {
        switch (ACode) {
        case '"': FText += "\\\""; return true;
        case '\\': FText += "\\\\"; return true;
        case '\b': FText += "\\b"; return true;
        case '\t': FText += "\\t"; return true;
        case '\n': FText += "\\n"; return true;
        case '\f': FText += "\\f"; return true;
        case '\r': FText += "\\r"; return true;
        default: break;
        }
        // Control characters are escaped in both forms, so no JSON reader ever sees them raw.
        if (ACode < 0x20) {
            FText += fmt::format("\\u{:04X}", static_cast<unsigned>(ACode));
            return true;
        }
        return false;
    };
    if (compact) {
        for (char16_t unit : units) {
            if (escape(unit)) continue;
            if (unit > 0x7F) FText += fmt::format("\\u{:04X}", static_cast<unsigned>(unit));
            else FText += static_cast<char>(unit);
        }
    } else {
        for (char c : AText)
            if (!escape(static_cast<unsigned char>(c))) FText += c;
    }
    FText += '"';
    Grew();
}

void TJsonWriter::Float(double AValue)
{
    const int digits = std::fabs(AValue) > 1.7976931348623151E308 ? 17 : 15;
    const std::string scientific = fmt::format("{:.{}e}", AValue, digits - 1);
    const size_t e = scientific.find('e');
    const int exponent = std::stoi(scientific.substr(e + 1));
    std::string text;
    if (exponent < 15 && exponent >= -5) {
        text = fmt::format("{:.{}f}", AValue, std::max(0, digits - 1 - exponent));
        if (text.find('.') != std::string::npos) {
            while (text.back() == '0') text.pop_back();
            if (text.back() == '.') text.pop_back();
        }
    } else {
        std::string mantissa = scientific.substr(0, e);
        if (mantissa.find('.') != std::string::npos) {
            while (mantissa.back() == '0') mantissa.pop_back();
            if (mantissa.back() == '.') mantissa.pop_back();
        }
        text = mantissa + "E" + std::to_string(exponent);
    }
    if (text.find('.') == std::string::npos && text.find('E') == std::string::npos) text += ".0";
    FText += text;
}

void TJsonWriter::Value(int32_t AIndex, int32_t ADepth, int32_t ALevel)
{
    if (ADepth > kMaxEncodeDepth) throw TooDeep();
    lua_State* L = FRuntime.Current();
    switch (L_.lua_type(L, AIndex)) {
    case LUA_TNIL: FText += "null"; break;
    case LUA_TBOOLEAN: FText += L_.lua_toboolean(L, AIndex) ? "true" : "false"; break;
    case LUA_TLIGHTUSERDATA:
        if (L_.lua_touserdata(L, AIndex) != &kJsonNull) throw std::runtime_error(Translate("JSON: valore non rappresentabile"));
        FText += "null";
        break;
    case LUA_TNUMBER:
        if (L_.lua_isinteger(L, AIndex)) {
            FText += std::to_string(L_.lua_tointegerx(L, AIndex, nullptr));
        } else {
            const double value = L_.lua_tonumberx(L, AIndex, nullptr);
            if (!std::isfinite(value)) throw std::runtime_error(Translate("JSON: numero non rappresentabile"));
            Float(value);
        }
        break;
    case LUA_TSTRING: String(FRuntime.StringAt(AIndex)); break;
    case LUA_TTABLE: Table(AIndex, ADepth, ALevel); break;
    default: throw std::runtime_error(Translate("JSON: valore non rappresentabile"));
    }
}

void TJsonWriter::Table(int32_t AIndex, int32_t ADepth, int32_t ALevel)
{
    lua_State* L = FRuntime.Current();
    const int table = L_.lua_absindex(L, AIndex);
    const int top = L_.lua_gettop(L);
    try {
        FRuntime.EnsureStack(8);
        std::string type;
        int order = 0;
        if (L_.lua_getmetatable(L, table)) {
            type = FRuntime.TableString(-1, "__jsontype", "");
            if (FRuntime.GetField(-1, "__order") == LUA_TTABLE) order = L_.lua_gettop(L);
            else FRuntime.Pop(1);
        }
        bool isArray = type == "array";
        if (type.empty()) {
            int64_t count = 0, largest = 0;
            bool allIndices = true;
            L_.lua_pushnil(L);
            while (L_.lua_next(L, table)) {
                FRuntime.Pop(1);
                ScriptCheckpointEvery(FSteps, 4096);
                if (allIndices && L_.lua_type(L, -1) == LUA_TNUMBER && L_.lua_isinteger(L, -1)) {
                    const int64_t key = L_.lua_tointegerx(L, -1, nullptr);
                    if (key < 1) allIndices = false;
                    else largest = std::max(largest, std::min<int64_t>(key, 2147483647));
                } else {
                    allIndices = false;
                }
                ++count;
            }
            isArray = allIndices && largest == count;
        }
        if (isArray) {
            const lua_Unsigned length = L_.lua_rawlen(L, table);
            FText += '[';
            for (lua_Unsigned i = 1; i <= length; ++i) {
                if (FIndent > 0) Break(ALevel + 1);
                L_.lua_rawgeti(L, table, static_cast<lua_Integer>(i));
                Value(-1, ADepth + 1, ALevel + 1);
                FRuntime.Pop(1);
                if (i < length) FText += ',';
                // Numbers and flags write nothing that checks: the limits are looked at here.
                Grew();
            }
            if (FIndent > 0) Break(ALevel);
            FText += ']';
        } else {
            std::vector<std::string> keys;
            if (order) {
                const lua_Unsigned length = L_.lua_rawlen(L, order);
                for (lua_Unsigned i = 1; i <= length; ++i) {
                    // Each key is looked for among all those before it.
                    ScriptCheckpoint();
                    if (L_.lua_rawgeti(L, order, static_cast<lua_Integer>(i)) == LUA_TSTRING) {
                        std::string key = FRuntime.StringAt(-1);
                        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
                    }
                    FRuntime.Pop(1);
                }
            } else {
                L_.lua_pushnil(L);
                while (L_.lua_next(L, table)) {
                    FRuntime.Pop(1);
                    ScriptCheckpointEvery(FSteps, 4096);
                    if (L_.lua_type(L, -1) != LUA_TSTRING)
                        throw std::runtime_error(Translate("JSON: le chiavi di un oggetto devono essere testi"));
                    keys.push_back(FRuntime.StringAt(-1));
                }
                std::sort(keys.begin(), keys.end(), [this](const std::string& A, const std::string& B) {
                    ScriptCheckpointEvery(FSteps, 4096);
                    return Utf16Units(A) < Utf16Units(B);
                });
            }
            FText += '{';
            bool first = true;
            for (const std::string& key : keys) {
                FRuntime.PushString(key);
                if (L_.lua_rawget(L, table) == LUA_TNIL) {
                    FRuntime.Pop(1);
                    continue;
                }
                if (!first) FText += ',';
                first = false;
                if (FIndent > 0) Break(ALevel + 1);
                String(key);
                FText += FIndent > 0 ? ": " : ":";
                Value(-1, ADepth + 1, ALevel + 1);
                FRuntime.Pop(1);
            }
            if (FIndent > 0) Break(ALevel);
            FText += '}';
        }
        Grew();
    } catch (...) {
        L_.lua_settop(L, top);
        throw;
    }
    L_.lua_settop(L, top);
}

// Characters read between two looks at the time limit and the stop.
constexpr uint32_t kCharsPerCheckpoint = 65536;

// Deepest bracket nesting of a JSON text, strings skipped; stops counting past ALimit.
int32_t NestingDepth(std::string_view AText, int32_t ALimit)
{
    int32_t depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < AText.size(); ++i) {
        if ((i & (kCharsPerCheckpoint - 1)) == 0) ScriptCheckpoint();
        const char c = AText[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > ALimit) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

using TJson = nlohmann::ordered_json;

// The text as the reader takes it, one character at a time: long stretches without a value
// (white space, one long string) still hear the time limit and the stop.
class TTextCursor {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TTextCursor() = default;
    TTextCursor(const char* APosition, uint32_t* ASteps) : FPosition(APosition), FSteps(ASteps) {}
    reference operator*() const { return *FPosition; }
    TTextCursor& operator++()
    {
        ++FPosition;
        ScriptCheckpointEvery(*FSteps, kCharsPerCheckpoint);
        return *this;
    }
    TTextCursor operator++(int)
    {
        TTextCursor before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TTextCursor& AOther) const { return FPosition == AOther.FPosition; }

private:
    const char* FPosition = nullptr;
    uint32_t* FSteps = nullptr;
};

// Builds the Lua value while the reader goes through the text: every value is pushed as it is
// read and stored into its container at once, so no tree of the whole text is ever held, and
// a stop or a failure leaves nothing to take apart but the Lua values (collected with the
// state). The reader calls one member per event, in text order.
class TJsonBuilder {
public:
    explicit TJsonBuilder(TLuaRuntime& ARuntime) : FRuntime(ARuntime), FL(ARuntime.Current()) {}

    // A value inside more containers than decoding allows; found while reading, raised only
    // when the whole text has been read, so that a text that is not JSON says so first.
    bool WentTooDeep() const { return FTooDeep; }

    bool null()
    {
        return Scalar([&] { PushJsonNull(FRuntime); });
    }
    bool boolean(bool AValue)
    {
        return Scalar([&] { FRuntime.PushBoolean(AValue); });
    }
    bool number_integer(TJson::number_integer_t AValue)
    {
        return Scalar([&] { FRuntime.PushInteger(AValue); });
    }
    // Past the signed 64-bit range a number is a float.
    bool number_unsigned(TJson::number_unsigned_t AValue)
    {
        return Scalar([&] {
            if (AValue <= static_cast<uint64_t>(INT64_MAX)) FRuntime.PushInteger(static_cast<int64_t>(AValue));
            else FRuntime.PushNumber(static_cast<double>(AValue));
        });
    }
    bool number_float(TJson::number_float_t AValue, const TJson::string_t&)
    {
        return Scalar([&] { FRuntime.PushNumber(AValue); });
    }
    bool string(TJson::string_t& AValue)
    {
        return Scalar([&] { FRuntime.PushString(AValue); });
    }
    bool binary(TJson::binary_t&) { return true; }
    bool start_array(std::size_t)
    {
        if (Begin()) Open("quillmere.json.array", false);
        return true;
    }
    bool end_array()
    {
        if (!FTooDeep) Close();
        return true;
    }
    bool start_object(std::size_t)
    {
        if (Begin()) Open("quillmere.json.object", true);
        return true;
    }
    // The key stays on the stack under its value until the value is stored.
    bool key(TJson::string_t& AKey)
    {
        if (FTooDeep) return true;
        TLevel& level = FLevels.back();
        FRuntime.PushString(AKey);
        L_.lua_pushvalue(FL, -1);
        level.KeyPresent = L_.lua_rawget(FL, level.Table) != LUA_TNIL;
        FRuntime.Pop(1);
        return true;
    }
    bool end_object()
    {
        if (!FTooDeep) Close();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& AError)
    {
        throw std::runtime_error(TranslateFmt("JSON non valido: %s", AError.what()));
    }

private:
    struct TLevel {
        int Table = 0;
        int Order = 0;  // the object's order list on the stack, 0 for none
        lua_Integer Count = 0;
        bool Object = false;
        bool KeyPresent = false;
    };

    template <typename TPush>
    bool Scalar(TPush APush)
    {
        if (Begin()) {
            APush();
            Place();
        }
        return true;
    }

    // Before every value: its depth, the cap, and now and then the time limit and the stop.
    bool Begin()
    {
        if (FTooDeep) return false;
        if (FLevels.size() > static_cast<size_t>(kMaxDecodeDepth)) {
            FTooDeep = true;
            return false;
        }
        FRuntime.EnsureStack(6);
        FRuntime.CheckMemory();
        ScriptCheckpointEvery(FSteps, 256);
        return true;
    }

    // A new table from the registry's maker (a script that replaces quillmere.json.object or
    // array does not change what decoding builds).
    void Open(const char* AMaker, bool AObject)
    {
        L_.lua_getfield(FL, LUA_REGISTRYINDEX, AMaker);
        FRuntime.CallProtected(0, 1);
        TLevel level;
        level.Table = L_.lua_gettop(FL);
        level.Object = AObject;
        if (AObject && L_.lua_getmetatable(FL, level.Table)) {
            if (FRuntime.GetField(-1, "__order") == LUA_TTABLE) level.Order = L_.lua_gettop(FL);
            else FRuntime.Pop(1);
        }
        FLevels.push_back(level);
    }

    void Close()
    {
        L_.lua_settop(FL, FLevels.back().Table);
        FLevels.pop_back();
        Place();
    }

    // Stores the value on top into the container being read; the outermost value stays.
    // What an object's __newindex does, without running Lua from native code: a new key joins
    // the order list, a present one only changes its value.
    void Place()
    {
        if (FLevels.empty()) return;
        TLevel& level = FLevels.back();
        if (!level.Object) {
            L_.lua_rawseti(FL, level.Table, ++level.Count);
            return;
        }
        if (!level.KeyPresent && level.Order) {
            L_.lua_pushvalue(FL, -2);
            L_.lua_rawseti(FL, level.Order, static_cast<lua_Integer>(L_.lua_rawlen(FL, level.Order) + 1));
        }
        L_.lua_rawset(FL, level.Table);
    }

    TLuaRuntime& FRuntime;
    lua_State* FL;
    std::vector<TLevel> FLevels;
    uint32_t FSteps = 0;
    bool FTooDeep = false;
};

} // namespace

void PushJsonNull(TLuaRuntime& ARuntime)
{
    L_.lua_pushlightuserdata(ARuntime.Current(), const_cast<char*>(&kJsonNull));
}

int32_t JsonEncodeFunction(TLuaRuntime& ARuntime)
{
    const int64_t indent = ARuntime.OptInteger(2, 0);
    TJsonWriter writer(ARuntime, indent);
    writer.Value(1, 0, 0);
    ARuntime.PushString(writer.Text());
    return 1;
}

int32_t JsonDecodeFunction(TLuaRuntime& ARuntime)
{
    // Read where Lua keeps it: the argument stays on the stack for the whole call.
    const std::string_view text = ARuntime.ArgText(1);
    if (NestingDepth(text, kMaxDecodeDepth + 1) > kMaxDecodeDepth + 1) throw TooDeep();
    // The reader holds the raw text since its last string or number and the text of the token
    // it reads: each may be as long as the whole text, in blocks that grow by doubling.
    ARuntime.ChargeTransient(4 * static_cast<uint64_t>(text.size()));
    ScriptCheckpoint();
    const int top = L_.lua_gettop(ARuntime.Current());
    try {
        TJsonBuilder builder(ARuntime);
        uint32_t chars = 0;
        TJson::sax_parse(TTextCursor(text.data(), &chars), TTextCursor(text.data() + text.size(), &chars), &builder);
        if (builder.WentTooDeep()) throw TooDeep();
    } catch (...) {
        L_.lua_settop(ARuntime.Current(), top);
        throw;
    }
    return 1;
}

} // namespace qm
