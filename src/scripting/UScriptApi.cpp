/*
 * Builds the global `quillmere` table a script sees. Native functions for JSON, image creation and
 * colour conversion are registered first, then version, language and json.null are set as plain
 * fields. A short Lua prelude then defines json.object and json.array: json.object gives a table
 * whose metatable records new keys in insertion order under __order, and json.array only tags a
 * table with __jsontype. Once the prelude has run, both constructors are copied into the registry
 * for the decoder. The field steps expect quillmere and quillmere.json to exist once the
 * registrations are done.
 */
#include "scripting/UScriptApi.h"

#include <limits>

#include <fmt/format.h>

#include "algorithms/URgbaImage.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptImage.h"
#include "scripting/UScriptOutput.h"
#include "shell/UAppInfo.h"

namespace qm {

namespace {

// Defines quillmere.json.object and quillmere.json.array; decoding keeps copies of both in
// the registry, so a script replacing them changes nothing that decode builds.
const char kJsonPrelude[] = R"lua(local json = quillmere.json
local setmetatable, rawset, ipairs = setmetatable, rawset, ipairs
function json.object(init)
  local order = {}
  local t = setmetatable({}, {
    __jsontype = "object",
    __order = order,
    __newindex = function(t, k, v)
      rawset(t, k, v)
      if v ~= nil then order[#order + 1] = k end
    end })
  if init then
    for _, pair in ipairs(init) do t[pair[1]] = pair[2] end
  end
  return t
end
function json.array(t)
  return setmetatable(t or {}, { __jsontype = "array" })
end
)lua";

// Gives the value of one hexadecimal digit in either case, so 'c' and 'C' both give 12; -1 marks
// any other character, which FromHexFunction treats as invalid.
int HexDigit(char AChar)
{
    if (AChar >= '0' && AChar <= '9') return AChar - '0';
    if (AChar >= 'a' && AChar <= 'f') return AChar - 'a' + 10;
    if (AChar >= 'A' && AChar <= 'F') return AChar - 'A' + 10;
    return -1;
}

int32_t ImageFunction(TLuaRuntime& ARuntime)
{
    // The kind is read and checked before the sizes, so an unknown kind is reported even when
    // width or height are wrong too; it is "rgba" when argument 3 is not given.
    const std::string kind = ARuntime.OptString(3, "rgba");
    if (kind != "indexed" && kind != "rgba")
        throw std::runtime_error(TranslateFmt("tipo di immagine sconosciuto: %s", EscapedText(kind)));
    const int64_t width = ARuntime.ArgInteger(1);
    const int64_t height = ARuntime.ArgInteger(2);
    // The size is checked on the 64-bit values before any image is made.
    TScriptImage::CheckSize(width, height);
    PushImage(ARuntime, std::make_unique<TScriptImage>(kind == "indexed" ? TScriptImageKind::Indexed
                                                                         : TScriptImageKind::Rgba,
                                                       static_cast<int32_t>(width), static_cast<int32_t>(height)));
    return 1;
}

int32_t ToHexFunction(TLuaRuntime& ARuntime)
{
    // Missing channels default to 0, and alpha to 255.
    const uint8_t r = ArgByte(ARuntime, 1, 0);
    const uint8_t g = ArgByte(ARuntime, 2, 0);
    const uint8_t b = ArgByte(ARuntime, 3, 0);
    const uint8_t a = ArgByte(ARuntime, 4, 255);
    // Alpha appears in the text only when argument 4 is given and is not nil: ArgType answers
    // LUA_TNIL or LUA_TNONE otherwise, so toHex(255, 0, 0) leaves alpha out.
    ARuntime.PushString(ColorToHex(MakeAlphaColor(r, g, b, a), ARuntime.ArgType(4) > LUA_TNIL));
    return 1;
}

int32_t FromHexFunction(TLuaRuntime& ARuntime)
{
    const std::string given = ARuntime.ArgString(1);
    std::string text = given;
    // One leading '#' is optional; the text as given is kept for the error message.
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    // Only six or eight hex digits pass: "#ff8000" gives r=255, g=128, b=0 with alpha 255, while a
    // three-digit form fails.
    bool valid = text.size() == 6 || text.size() == 8;
    for (char c : text) valid = valid && HexDigit(c) >= 0;
    if (!valid) throw std::runtime_error(TranslateFmt("colore non valido: %s", EscapedText(given)));
    // Each byte is two digits, high digit first: "80" is 8*16+0 = 128.
    const auto byteAt = [&](size_t AAt) { return static_cast<uint8_t>(HexDigit(text[AAt]) * 16 + HexDigit(text[AAt + 1])); };
    return PushColor(ARuntime, MakeAlphaColor(byteAt(0), byteAt(2), byteAt(4), text.size() == 8 ? byteAt(6) : 255));
}

} // namespace

void InstallScriptApi(TLuaRuntime& ARuntime)
{
    DefineImageClass(ARuntime);
    DefineOutputClass(ARuntime);
    ARuntime.Register("quillmere.json.encode", JsonEncodeFunction);
    ARuntime.Register("quillmere.json.decode", JsonDecodeFunction);
    ARuntime.Register("quillmere.image", ImageFunction);
    ARuntime.Register("quillmere.toHex", ToHexFunction);
    ARuntime.Register("quillmere.fromHex", FromHexFunction);

    // The stack holds globals, then quillmere. Each SetField stores the pushed value in the table
    // below it, and json is pushed on top of quillmere. Pop(3) then removes json, quillmere and
    // globals.
    lua_State* state = ARuntime.State();
    LuaApi.lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    ARuntime.GetField(-1, "quillmere");
    ARuntime.PushString(AppVersion());
    ARuntime.SetField("version");
    ARuntime.PushString(CurrentLanguage());
    ARuntime.SetField("language");
    ARuntime.GetField(-1, "json");
    PushJsonNull(ARuntime);
    ARuntime.SetField("null");
    ARuntime.Pop(3);

    // The prelude runs only after quillmere.json exists, since its first line takes that table; it
    // returns no values.
    ARuntime.Run(kJsonPrelude, "quillmere", 0);
    // Fetches json.object and json.array after the prelude and stores them in the registry under
    // their dotted names. lua_setfield on the registry pops each function, so Pop(3) removes json,
    // quillmere and globals.
    LuaApi.lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    ARuntime.GetField(-1, "quillmere");
    ARuntime.GetField(-1, "json");
    ARuntime.GetField(-1, "object");
    LuaApi.lua_setfield(state, LUA_REGISTRYINDEX, "quillmere.json.object");
    ARuntime.GetField(-1, "array");
    LuaApi.lua_setfield(state, LUA_REGISTRYINDEX, "quillmere.json.array");
    ARuntime.Pop(3);
}

} // namespace qm
