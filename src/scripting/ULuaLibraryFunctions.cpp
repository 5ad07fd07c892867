#include "scripting/ULuaLibraryFunctions.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>

#include "scripting/ULuaApi.h"
#include "scripting/ULuaLibraryCalls.h"
#include "scripting/ULuaPatternFunctions.h"
#include "scripting/ULuaRunLimits.h"
#include "scripting/ULuaTableFunctions.h"

namespace qm {

namespace {

const TLuaApi& L_ = LuaApi;

// string.rep leaves results shorter than this to the library; longer results are written in
// slices of four times it. string.upper, lower and reverse map texts from this long on in
// slices of it.
constexpr size_t kRepSlice = size_t{1} << 20;

// The stack a call of the library's function needs beside its arguments: the function, a piece
// of a text, and the room Lua gives every C function (LUA_MINSTACK).
constexpr int kCallRoom = 2 + LUA_MINSTACK;

// The library's own functions of the calls that go straight to it.
TLibraryFunction GOwnRep, GOwnUpper, GOwnLower, GOwnReverse, GOwnFormat, GOwnDate;

// string.rep(s, n [, sep]) of a long result: the library copies the text once per repetition
// in one step; here the result's buffer is filled by doubling what is already written, a slice
// at a time (whole repetitions of 4 MiB at most, or one of a longer text), with a look at the
// limits between slices. The arguments are read once each, as the library reads them (a number
// as the text or the separator becomes its text in its slot). A short result (kRepHere bytes at
// most) is written here and pushed in one call; a call whose repetitions and result are short
// (fewer than kRepSlice repetitions, counting a separator and the step of each as a byte) goes
// straight to the library; every refusal is the library's.
constexpr size_t kRepHere = 256;

// Doubles the whole periods at the start of ABuffer from AWritten bytes up to AUpTo (nothing
// when AWritten is already past it); answers how far it is written.
size_t DoublePeriods(char* ABuffer, size_t AWritten, size_t AUpTo)
{
    while (AWritten < AUpTo) {
        const size_t step = std::min(AWritten, AUpTo - AWritten);
        std::memcpy(ABuffer + AWritten, ABuffer, step);
        AWritten += step;
    }
    return AWritten;
}

int GuardedRep(lua_State* AThread)
{
    const int top = L_.lua_gettop(AThread);
    size_t length = 0, separatorLength = 0;
    int valid = 0;
    const char* text = L_.lua_tolstring(AThread, 1, &length);
    const lua_Integer count = text ? L_.lua_tointegerx(AThread, 2, &valid) : 0;
    const char* separator = "";
    if (valid && top >= 3) {
        separator = L_.lua_tolstring(AThread, 3, &separatorLength);
        if (!separator && L_.lua_type(AThread, 3) <= LUA_TNIL) separator = "";
    }
    if (!valid || !separator) return CallLibrary(AThread, 1);
    if (count <= 0) return GOwnRep.Run(AThread, 1);
    const size_t period = length + separatorLength;
    if (static_cast<lua_Unsigned>(count) <= kRepHere && length <= kRepHere && separatorLength <= kRepHere &&
        static_cast<size_t>(count) * period <= kRepHere + separatorLength) {
        char result[2 * kRepHere];
        std::memcpy(result, text, length);
        std::memcpy(result + length, separator, separatorLength);
        const size_t total = static_cast<size_t>(count) * period - separatorLength;
        DoublePeriods(result, period, total);
        L_.lua_pushlstring(AThread, result, total);
        return 1;
    }
    if (static_cast<lua_Unsigned>(count) < kRepSlice && length < kRepSlice && separatorLength < kRepSlice &&
        static_cast<lua_Unsigned>(count) * (period + 1) < kRepSlice)
        return GOwnRep.Run(AThread, 1);
    // Nothing repeated any number of times is nothing: the library would loop once per
    // repetition with nothing to copy and nothing to allocate, which no limit ends.
    if (period == 0) {
        L_.lua_pushstring(AThread, "");
        return 1;
    }
    // A result too long is the library's refusal (Lua 5.4 refuses results over INT_MAX bytes).
    if (period > static_cast<size_t>(INT_MAX) / static_cast<size_t>(count)) return CallLibrary(AThread, 1);
    const size_t total = period * static_cast<size_t>(count) - separatorLength;
    if (total < kRepSlice) return CallLibrary(AThread, 1);
    char* buffer = static_cast<char*>(L_.lua_newuserdatauv(AThread, total + separatorLength, 0));
    std::memcpy(buffer, text, length);
    std::memcpy(buffer + length, separator, separatorLength);
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    // The buffer holds whole periods up to "written": copying whole periods from its start
    // keeps them, until the last slice. A long text is copied a period at a time.
    const size_t slice = std::max(period, kRepSlice * 4 / period * period);
    for (size_t written = period; written < total;) {
        written = DoublePeriods(buffer, written, std::min(total, written + slice));
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_pushlstring(AThread, buffer, total);
    return 1;
}

// A position of utf8.len's arguments as the library reads it: negative ones count from the end.
lua_Integer RelativePosition(lua_Integer APosition, size_t ALength)
{
    if (APosition >= 0) return APosition;
    if (static_cast<lua_Unsigned>(0) - static_cast<lua_Unsigned>(APosition) > ALength) return 0;
    return static_cast<lua_Integer>(ALength) + APosition + 1;
}

// utf8.len(s [, i [, j [, lax]]]) of a long range: the library counts it in slices that end
// before a byte that starts a character, so that every slice starts where the library's own
// walk would; a look at the limits between slices.
int GuardedUtf8Len(lua_State* AThread)
{
    size_t length = 0;
    const char* text = L_.lua_type(AThread, 1) == LUA_TSTRING ? L_.lua_tolstring(AThread, 1, &length) : nullptr;
    int valid[2] = {1, 1};
    const lua_Integer first = L_.lua_type(AThread, 2) > LUA_TNIL ? L_.lua_tointegerx(AThread, 2, &valid[0]) : 1;
    const lua_Integer last = L_.lua_type(AThread, 3) > LUA_TNIL ? L_.lua_tointegerx(AThread, 3, &valid[1]) : -1;
    if (!text || !valid[0] || !valid[1] || length < kRepSlice * 4 || L_.lua_gettop(AThread) > 4)
        return CallLibrary(AThread, LUA_MULTRET);
    const lua_Integer start = RelativePosition(first, length), end = RelativePosition(last, length);
    // Bad positions are the library's to refuse.
    if (start < 1 || start - 1 > static_cast<lua_Integer>(length) || end - 1 >= static_cast<lua_Integer>(length))
        return CallLibrary(AThread, LUA_MULTRET);
    const int lax = L_.lua_toboolean(AThread, 4);
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    lua_Integer count = 0;
    for (lua_Integer from = start; from <= end;) {
        lua_Integer to = std::min(end, from + static_cast<lua_Integer>(kRepSlice) - 1);
        // Moves the end before the next byte that starts a character.
        while (to < end && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
        L_.lua_pushvalue(AThread, lua_upvalueindex(1));
        L_.lua_pushvalue(AThread, 1);
        L_.lua_pushinteger(AThread, from);
        L_.lua_pushinteger(AThread, to);
        L_.lua_pushboolean(AThread, lax);
        L_.lua_callk(AThread, 4, 2, 0, nullptr);
        if (L_.lua_type(AThread, -2) != LUA_TNUMBER) return 2;  // fail and the position
        count += L_.lua_tointegerx(AThread, -2, nullptr);
        L_.lua_settop(AThread, -3);
        from = to + 1;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_pushinteger(AThread, count);
    return 1;
}

// string.pack, packsize and unpack of a long format and tonumber of a long text in a given base
// walk the text in C in one step of the library, a few times slower than memory. From
// kRepSlice * 4 bytes on they run in the scratch state of the pattern functions
// (ULuaPatterns.h): cut off once they have run a while, and run again on a worker while the
// script's thread hears the limits. None runs script code: every error is the library's own.
bool LongTextCall(lua_State* AThread, int AText)
{
    if (L_.lua_type(AThread, AText) != LUA_TSTRING || L_.lua_rawlen(AThread, AText) < kRepSlice * 4) return false;
    // A coroutine among the arguments is not handed to the scratch state.
    for (int i = L_.lua_gettop(AThread); i >= 1; --i)
        if (L_.lua_type(AThread, i) == LUA_TTHREAD) return false;
    return true;
}

int GuardedPack(lua_State* AThread)
{
    if (LongTextCall(AThread, 1)) return CallInScratch(AThread, "string.pack");
    return CallLibrary(AThread, 1, true);
}

int GuardedPackSize(lua_State* AThread)
{
    if (LongTextCall(AThread, 1)) return CallInScratch(AThread, "string.packsize");
    return CallLibrary(AThread, 1, true);
}

int GuardedStringUnpack(lua_State* AThread)
{
    if (LongTextCall(AThread, 1)) return CallInScratch(AThread, "string.unpack");
    return CallLibrary(AThread, LUA_MULTRET, true);
}

int GuardedToNumber(lua_State* AThread)
{
    if (L_.lua_type(AThread, 2) > LUA_TNIL && LongTextCall(AThread, 1)) return CallInScratch(AThread, "_G.tonumber");
    return CallLibrary(AThread, 1, true);
}

// string.dump of a function of millions of constants or instructions: the library writes the
// whole dump in one step, a piece for each of them; here the pieces go into the result as the
// library's own writer puts them, with a look at the limits every 4096 pieces.
struct TDumpWriter {
    luaL_Buffer Buffer;
    bool Begun = false;
    uint32_t Pieces = 0;
};

constexpr uint32_t kDumpPieces = 4096;

int DumpPiece(lua_State* AThread, const void* APiece, size_t ASize, void* AWriter)
{
    TDumpWriter& writer = *static_cast<TDumpWriter*>(AWriter);
    // The buffer begins above the function being dumped, as the library's writer begins it.
    if (!writer.Begun) {
        writer.Begun = true;
        L_.luaL_buffinit(AThread, &writer.Buffer);
    }
    L_.luaL_addlstring(&writer.Buffer, static_cast<const char*>(APiece), ASize);
    if (++writer.Pieces % kDumpPieces == 0) {
        TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
        if (limits.PollFromNative()) RaiseStop(AThread, limits);
    }
    return 0;
}

int GuardedDump(lua_State* AThread)
{
    if (L_.lua_type(AThread, 1) != LUA_TFUNCTION) return CallLibrary(AThread, 1, true);
    const int strip = L_.lua_toboolean(AThread, 2);
    L_.lua_settop(AThread, 1);
    TDumpWriter writer;
    // A C function has no dump: the library's message.
    if (L_.lua_dump(AThread, DumpPiece, &writer, strip) != 0 || !writer.Begun) return CallLibrary(AThread, 1, true);
    L_.luaL_pushresult(&writer.Buffer);
    return 1;
}

// string.upper, lower and reverse of a long text: the library's byte by byte mapping, written
// into a buffer a slice at a time with a look at the limits between slices.
// A text shorter than kRepSlice (or a number, or what the library refuses at once) goes straight
// to the library.
template <typename TMap>
int MapText(lua_State* AThread, const TLibraryFunction& AOwn, TMap AMap)
{
    if (L_.lua_rawlen(AThread, 1) < kRepSlice) return AOwn.Run(AThread, 1);
    if (L_.lua_type(AThread, 1) != LUA_TSTRING) return CallLibrary(AThread, 1);
    size_t length = 0;
    const char* text = L_.lua_tolstring(AThread, 1, &length);
    char* buffer = static_cast<char*>(L_.lua_newuserdatauv(AThread, length, 0));
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    for (size_t done = 0; done < length;) {
        const size_t end = std::min(length, done + kRepSlice);
        AMap(text, length, buffer, done, end);
        done = end;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_pushlstring(AThread, buffer, length);
    return 1;
}

int GuardedUpper(lua_State* AThread)
{
    return MapText(AThread, GOwnUpper, [](const char* AText, size_t, char* ABuffer, size_t AFrom, size_t ATo) {
        for (size_t i = AFrom; i < ATo; ++i) ABuffer[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(AText[i])));
    });
}

int GuardedLower(lua_State* AThread)
{
    return MapText(AThread, GOwnLower, [](const char* AText, size_t, char* ABuffer, size_t AFrom, size_t ATo) {
        for (size_t i = AFrom; i < ATo; ++i) ABuffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(AText[i])));
    });
}

int GuardedReverse(lua_State* AThread)
{
    return MapText(AThread, GOwnReverse, [](const char* AText, size_t ALength, char* ABuffer, size_t AFrom, size_t ATo) {
        for (size_t i = AFrom; i < ATo; ++i) ABuffer[i] = AText[ALength - i - 1];
    });
}

// What string.format's items cost to write, in units of about a nanosecond of the library's
// work: a piece of a format is written in one step of the library, so a piece holds items worth
// kPieceWork at most (a few milliseconds), whatever they are. Literal text and texts written as
// they are cost a unit a byte; "%q" writes a control byte with a formatted number, about a
// hundred units; any other item a few hundred units, more for a number written with many digits: a
// fixed-point number of d digits before the point costs about d * d / 2 (the exact decimal of
// 1e308 takes tens of microseconds), one with an exponent up to 30 * d. What converts an
// argument is counted without calling anything of the script (no metamethod).
constexpr uint64_t kPieceWork = 4000000;
constexpr uint64_t kItemWork = 300;
constexpr uint64_t kQuotedByteWork = 100;

// The slices "%q" quotes a long text in: kPieceWork of the most costly bytes.
constexpr size_t kQuoteSlice = kPieceWork / kQuotedByteWork;

// The pieces string.format writes a long format in, at most: the piece's text is copied first.
constexpr size_t kFormatPiece = 65536;

// A long text quoted by string.format's "%q" (the text at AText): the library quotes it a slice
// at a time (each slice's quotes dropped) and the slices are joined, with a look at the limits
// between slices; the quoted text is pushed. A slice never ends on a control character before a
// digit: the library writes such a character with three digits, and the end of a slice hides
// the digit that follows it.
int PushQuotedText(lua_State* AThread, int AText)
{
    size_t length = 0;
    const char* text = L_.lua_tolstring(AThread, AText, &length);
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    int pieces = 0;
    for (size_t from = 0; from < length;) {
        size_t to = std::min(length, from + kQuoteSlice);
        if (to < length && std::iscntrl(static_cast<unsigned char>(text[to - 1])) &&
            std::isdigit(static_cast<unsigned char>(text[to])))
            ++to;
        // Where the stack has no room left, the pieces made so far are joined.
        if (pieces > 1 && !L_.lua_checkstack(AThread, kCallRoom)) {
            L_.lua_concat(AThread, pieces);
            pieces = 1;
        }
        if (!L_.lua_checkstack(AThread, kCallRoom)) {
            L_.lua_pushstring(AThread, "stack overflow");
            return L_.lua_error(AThread);
        }
        L_.lua_pushvalue(AThread, lua_upvalueindex(1));
        L_.lua_pushstring(AThread, "%q");
        L_.lua_pushlstring(AThread, text + from, to - from);
        L_.lua_callk(AThread, 2, 1, 0, nullptr);
        size_t quotedLength = 0;
        const char* quoted = L_.lua_tolstring(AThread, -1, &quotedLength);
        // The opening quote stays on the first piece, the closing one on the last.
        const size_t start = from == 0 ? 0 : 1;
        const size_t end = to == length ? quotedLength : quotedLength - 1;
        L_.lua_pushlstring(AThread, quoted + start, end - start);
        L_.lua_rotate(AThread, -2, 1);
        L_.lua_settop(AThread, -2);
        ++pieces;
        from = to;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_concat(AThread, pieces);
    return 1;
}

// Where the conversion that starts with the '%' at AFrom of a format ends: its flags, width and
// precision, then the one character that names it, as the library reads them.
size_t ConversionEnd(const char* AFormat, size_t ALength, size_t AFrom)
{
    static constexpr std::string_view kSpan = "-+ #0123456789.";
    size_t end = AFrom + 1;
    while (end < ALength && kSpan.find(AFormat[end]) != std::string_view::npos) ++end;
    return std::min(ALength, end + 1);
}

// What the conversion AItem (from its '%' to the character that names it) costs written with the
// argument at AArgument (0: none is given).
uint64_t ConversionWork(lua_State* AThread, std::string_view AItem, int AArgument)
{
    if (AArgument == 0) return kItemWork;
    const char conversion = AItem.back();
    uint64_t work = kItemWork;
    if (L_.lua_type(AThread, AArgument) == LUA_TSTRING)
        work += L_.lua_rawlen(AThread, AArgument) * (conversion == 'q' ? kQuotedByteWork : 1);
    if (!std::strchr("eEfFgG", conversion) || conversion == '\0') return work;
    int valid = 0;
    const double value = static_cast<double>(L_.lua_tonumberx(AThread, AArgument, &valid));
    if (!valid || !std::isfinite(value) || value == 0) return work;
    int exponent = 0;
    std::frexp(value, &exponent);
    // Decimal digits from binary ones: log10(2) is nearly 77 / 256.
    const uint64_t digits = static_cast<uint64_t>(std::abs(exponent)) * 77 / 256 + 1;
    if (conversion == 'f' || conversion == 'F') return exponent > 0 ? work + digits * digits / 2 : work;
    return work + digits * 30;
}

// string.format(f, ...) beyond the common call: the library writes it a piece at a time, each
// piece whole items of the format (literal text, "%%", or one conversion with its flags, width
// and precision) worth kPieceWork at most with the arguments its conversions take, and the
// pieces are joined, with a look at the limits between pieces. An error names the argument's
// place in the whole call. A "%q" of a text worth more than a piece is a piece of its own,
// quoted a slice at a time; any other item worth more is a piece of its own (a text written as
// it is: a copy, as long as the text). Lua's stack holds a million values, and a script may pass
// nearly as many: a piece takes at most as many arguments as the stack has room for beside them,
// and the pieces made so far are joined into one where there is no room left for another.
constexpr int kMostPieceArguments = 4096;

// The common call of string.format: a format shorter than one piece, a few arguments, and texts
// among them worth a piece at most. The library writes it in one short step: each of the few
// numbers costs some microseconds at worst. (A number as format becomes its text in its slot, as
// the library's own reading of it does.)
bool IsCommonFormat(lua_State* AThread)
{
    constexpr int kCommonArguments = 64;
    const int top = L_.lua_gettop(AThread);
    size_t length = 0;
    const char* format = top <= kCommonArguments + 1 && top >= 1 ? L_.lua_tolstring(AThread, 1, &length) : nullptr;
    if (!format || length >= kFormatPiece) return false;
    uint64_t texts = 0;
    for (int i = 2; i <= top; ++i)
        if (L_.lua_type(AThread, i) == LUA_TSTRING) texts += L_.lua_rawlen(AThread, i);
    if (texts <= kPieceWork / kQuotedByteWork) return true;
    return texts <= kPieceWork && !std::memchr(format, 'q', length);
}

int GuardedFormat(lua_State* AThread)
{
    if (IsCommonFormat(AThread)) return GOwnFormat.Run(AThread, 1);
    size_t length = 0;
    const char* format = L_.lua_type(AThread, 1) == LUA_TSTRING ? L_.lua_tolstring(AThread, 1, &length) : nullptr;
    // A format that is no text has no conversion, or is the library's to refuse.
    if (!format) return CallLibrary(AThread, 1);
    // The arguments end here: whatever is pushed above them is this function's own.
    const int top = L_.lua_gettop(AThread);
    int most = kMostPieceArguments;
    while (most > 8 && !L_.lua_checkstack(AThread, most + kCallRoom + 1)) most /= 2;
    // Arguments up to the stack's very end are the library's to format in one step.
    if (!L_.lua_checkstack(AThread, most + kCallRoom + 1)) return CallLibrary(AThread, 1);
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    int next = 2;
    int pieces = 0;
    for (size_t from = 0; from < length;) {
        const size_t soft = std::min(length, from + kFormatPiece);
        size_t to = from;
        int taken = 0;
        uint64_t work = 0;
        bool quote = false;
        while (to < soft && taken < most && work < kPieceWork) {
            const void* percent = std::memchr(format + to, '%', soft - to);
            const size_t at = percent ? static_cast<size_t>(static_cast<const char*>(percent) - format) : soft;
            work += at - to;
            to = at;
            if (!percent) break;
            if (to + 1 < length && format[to + 1] == '%') {
                to += 2;
                continue;
            }
            const size_t end = ConversionEnd(format, length, to);
            const int argument = next + taken;
            const uint64_t cost = ConversionWork(AThread, std::string_view(format + to, end - to), argument <= top ? argument : 0);
            if (end - to == 2 && format[to + 1] == 'q' && cost > kPieceWork && argument <= top &&
                L_.lua_type(AThread, argument) == LUA_TSTRING) {
                // Alone in its piece: what comes before it is a piece of its own.
                if (to == from) {
                    to = end;
                    quote = true;
                    ++taken;
                }
                break;
            }
            // An item that would take the piece past its work begins the next one.
            if (to > from && work + cost > kPieceWork) break;
            work += cost;
            to = end;
            ++taken;
        }
        const int given = std::clamp(top - next + 1, 0, taken);
        if (pieces > 1 && !L_.lua_checkstack(AThread, given + kCallRoom)) {
            L_.lua_concat(AThread, pieces);
            pieces = 1;
        }
        if (!L_.lua_checkstack(AThread, given + kCallRoom)) {
            L_.lua_pushstring(AThread, "stack overflow");
            return L_.lua_error(AThread);
        }
        if (quote) {
            PushQuotedText(AThread, next);
        } else {
            L_.lua_pushvalue(AThread, lua_upvalueindex(1));
            L_.lua_pushlstring(AThread, format + from, to - from);
            for (int i = 0; i < given; ++i) L_.lua_pushvalue(AThread, next + i);
            const int status = L_.lua_pcallk(AThread, 1 + given, 1, 0, 0, nullptr);
            if (status != LUA_OK) return RaiseLibraryError(AThread, status, next - 2);
        }
        ++pieces;
        next += taken;
        from = to;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    if (pieces == 0) L_.lua_pushstring(AThread, "");
    else L_.lua_concat(AThread, pieces);
    return 1;
}

// os.date(format [, time]) of a long format: the library writes it a piece at a time, each
// piece whole conversions ("%c", "%Ec") of the format, all for the one time (now, read once,
// when none is given), and the pieces are joined, with a look at the limits between pieces.
// Short formats are the library's, and so is "*t" (a table; the library reads the format as a
// C text there, up to a zero byte). Only the format's first character asks for UTC time ("!",
// given again to every piece), and "*t" only after it: a piece never begins with "!" or "*".
// A wrong conversion fails the library's call of the format's rest from the piece's start on,
// whose message quotes that rest, as the library quotes it.
constexpr size_t kDatePiece = 16384;

int GuardedDate(lua_State* AThread)
{
    // A short format (none, a number's) goes straight to the library.
    if (L_.lua_rawlen(AThread, 1) < kDatePiece * 4) return GOwnDate.Run(AThread, 1);
    size_t length = 0;
    const char* format = L_.lua_type(AThread, 1) == LUA_TSTRING ? L_.lua_tolstring(AThread, 1, &length) : nullptr;
    if (!format || length < kDatePiece * 4 || L_.lua_gettop(AThread) > 2) return CallLibrary(AThread, 1);
    const bool utc = format[0] == '!';
    const size_t first = utc ? 1 : 0;
    if (std::strcmp(format + first, "*t") == 0) return CallLibrary(AThread, 1);
    L_.lua_settop(AThread, 2);
    if (L_.lua_type(AThread, 2) == LUA_TNIL) {
        L_.lua_pushinteger(AThread, static_cast<lua_Integer>(std::time(nullptr)));
        L_.lua_copy(AThread, -1, 2);
        L_.lua_settop(AThread, 2);
    }
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    int pieces = 0;
    for (size_t from = first; from < length;) {
        size_t to = from;
        while (to < length && to - from < kDatePiece) {
            if (format[to] != '%') ++to;
            else if (to + 1 < length && (format[to + 1] == 'E' || format[to + 1] == 'O')) to += 3;
            else to += 2;
        }
        to = std::min(to, length);
        while (to < length && (format[to] == '!' || format[to] == '*')) ++to;
        if (!L_.lua_checkstack(AThread, kCallRoom + 2)) {
            L_.lua_pushstring(AThread, "stack overflow");
            return L_.lua_error(AThread);
        }
        L_.lua_pushvalue(AThread, lua_upvalueindex(1));
        if (utc) L_.lua_pushstring(AThread, "!");
        L_.lua_pushlstring(AThread, format + from, to - from);
        if (utc) L_.lua_concat(AThread, 2);
        L_.lua_pushvalue(AThread, 2);
        int status = L_.lua_pcallk(AThread, 2, 1, 0, 0, nullptr);
        if (status != LUA_OK) {
            L_.lua_settop(AThread, -2);
            L_.lua_pushvalue(AThread, lua_upvalueindex(1));
            if (utc) L_.lua_pushstring(AThread, "!");
            L_.lua_pushlstring(AThread, format + from, length - from);
            if (utc) L_.lua_concat(AThread, 2);
            L_.lua_pushvalue(AThread, 2);
            status = L_.lua_pcallk(AThread, 2, 1, 0, 0, nullptr);
            if (status != LUA_OK) return RaiseLibraryError(AThread, status);
            to = length;
        }
        ++pieces;
        from = to;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    if (pieces == 0) L_.lua_pushstring(AThread, "");
    else L_.lua_concat(AThread, pieces);
    return 1;
}

// collectgarbage() and collectgarbage("collect") on a large heap: a full collection is one step
// of Lua's that nothing enters, so the collector does the same work in its own steps, with a
// look at the limits between steps, until two cycles have ended (the one under way may have
// marked objects that died since); collectgarbage("step", n) of a large n works in the same
// steps until n KiB are done or the cycle ends. A small heap gets the library's calls.
//
// The collector stays in the incremental mode: a major collection of the generational mode marks
// and sweeps the whole heap in one step (hundreds of milliseconds on a large heap, whenever the
// heap has doubled), and so does entering that mode. collectgarbage("generational") and
// collectgarbage("incremental") answer the mode asked before (upvalue 2: whether it is the
// generational one), as the library does.
//
// Each step of the incremental collector, those Lua takes as the script allocates too, works
// for 2^size bytes (times the step multiplier): a size of 40 makes every step a whole cycle. The
// size a script sets goes no higher than Lua's own, 2^13 bytes; a step of n KiB asked for goes in
// steps of kCollectStepKiB, which a step multiplier of 1000 makes as long as Lua's own step.
constexpr int kCollectStepKiB = 64;
constexpr lua_Integer kMostStepSize = 13;
constexpr int kLargeHeapKiB = 32768;

bool IsOption(const char* AOption, size_t ALength, std::string_view AName)
{
    return AOption && std::string_view(AOption, ALength) == AName;
}

int GuardedCollectGarbage(lua_State* AThread)
{
    const int top = L_.lua_gettop(AThread);
    size_t length = 0;
    const char* option = top >= 1 && L_.lua_type(AThread, 1) == LUA_TSTRING ? L_.lua_tolstring(AThread, 1, &length) : nullptr;
    const bool generational = IsOption(option, length, "generational");
    if (generational || IsOption(option, length, "incremental")) {
        // Parameters that are not integers are the library's to refuse, before any change.
        for (int i = 2; i <= std::min(top, 4); ++i) {
            int valid = 0;
            L_.lua_tointegerx(AThread, i, &valid);
            if (!valid && L_.lua_type(AThread, i) > LUA_TNIL) return CallLibrary(AThread, 1);
        }
        const bool before = L_.lua_toboolean(AThread, lua_upvalueindex(2));
        // The incremental parameters are the library's to set, the step size no higher than
        // Lua's own (the library reads it as an int; a size out of a byte's range is a
        // whole cycle too).
        if (!generational) {
            if (top >= 4 && L_.lua_type(AThread, 4) > LUA_TNIL) {
                const int size = static_cast<int>(L_.lua_tointegerx(AThread, 4, nullptr));
                if (size != 0 && (size < 1 || size > kMostStepSize)) {
                    L_.lua_pushinteger(AThread, kMostStepSize);
                    L_.lua_copy(AThread, -1, 4);
                    L_.lua_settop(AThread, -2);
                }
            }
            CallLibrary(AThread, 1);
        }
        L_.lua_pushboolean(AThread, generational);
        L_.lua_copy(AThread, -1, lua_upvalueindex(2));
        L_.lua_pushstring(AThread, before ? "generational" : "incremental");
        return 1;
    }
    const bool collect = top == 0 || (top >= 1 && L_.lua_type(AThread, 1) == LUA_TNIL) || IsOption(option, length, "collect");
    int valid = 0;
    const lua_Integer step = IsOption(option, length, "step") ? L_.lua_tointegerx(AThread, 2, &valid) : 0;
    const bool longStep = valid && step > kCollectStepKiB && step <= INT_MAX;
    if ((!collect && !longStep) || L_.lua_gc(AThread, LUA_GCCOUNT) < kLargeHeapKiB)
        return CallLibrary(AThread, LUA_MULTRET);
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    if (longStep) {
        bool ended = false;
        for (lua_Integer done = 0; done < step && !ended; done += kCollectStepKiB) {
            ended = L_.lua_gc(AThread, LUA_GCSTEP, static_cast<int>(std::min<lua_Integer>(kCollectStepKiB, step - done)));
            if (limits.PollFromNative()) return RaiseStop(AThread, limits);
        }
        L_.lua_pushboolean(AThread, ended);
        return 1;
    }
    for (int cycles = 0; cycles < 2;) {
        if (L_.lua_gc(AThread, LUA_GCSTEP, kCollectStepKiB)) ++cycles;
        if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    }
    L_.lua_pushinteger(AThread, 0);
    return 1;
}

// load(chunk, ...) of a long text: the library's load reads it through a reader that hands it
// over a piece at a time and looks at the limits before each piece, since the compiler runs no
// instruction the hook counts. A stop raised by the reader fails the load; it is raised again
// here, since a stop cannot be caught.
constexpr size_t kLoadPiece = 65536;

int LoadPiece(lua_State* AThread)
{
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    size_t length = 0;
    const char* text = L_.lua_tolstring(AThread, lua_upvalueindex(1), &length);
    const size_t offset = static_cast<size_t>(L_.lua_tointegerx(AThread, lua_upvalueindex(2), nullptr));
    if (offset >= length) return 0;
    const size_t piece = std::min(kLoadPiece, length - offset);
    L_.lua_pushinteger(AThread, static_cast<lua_Integer>(offset + piece));
    L_.lua_copy(AThread, -1, lua_upvalueindex(2));
    L_.lua_pushlstring(AThread, text + offset, piece);
    return 1;
}

// The reader that load gets in place of a script's reader function (upvalue 1): what that
// answers goes to the compiler as it is, but a long text a piece at a time (upvalue 2 the text,
// upvalue 3 how much of it is handed over), with a look at the limits before each piece. A
// reader may hand over a text of hundreds of MiB at once, which the compiler would read in one
// step.
int ReaderPiece(lua_State* AThread)
{
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    if (limits.PollFromNative()) return RaiseStop(AThread, limits);
    size_t length = 0;
    const char* text = L_.lua_type(AThread, lua_upvalueindex(2)) == LUA_TSTRING
                           ? L_.lua_tolstring(AThread, lua_upvalueindex(2), &length)
                           : nullptr;
    size_t offset = static_cast<size_t>(L_.lua_tointegerx(AThread, lua_upvalueindex(3), nullptr));
    if (!text || offset >= length) {
        L_.lua_pushvalue(AThread, lua_upvalueindex(1));
        L_.lua_callk(AThread, 0, 1, 0, nullptr);
        // The library's refusal names the line that called load: three calls up from here,
        // past the library's load and the guarded one.
        if (L_.lua_type(AThread, -1) != LUA_TNIL && !L_.lua_isstring(AThread, -1)) {
            L_.luaL_where(AThread, 3);
            L_.lua_pushstring(AThread, "reader function must return a string");
            L_.lua_concat(AThread, 2);
            return L_.lua_error(AThread);
        }
        if (L_.lua_type(AThread, -1) != LUA_TSTRING || L_.lua_rawlen(AThread, -1) <= kLoadPiece) return 1;
        L_.lua_copy(AThread, -1, lua_upvalueindex(2));
        text = L_.lua_tolstring(AThread, lua_upvalueindex(2), &length);
        offset = 0;
    }
    const size_t piece = std::min(kLoadPiece, length - offset);
    L_.lua_pushinteger(AThread, static_cast<lua_Integer>(offset + piece));
    L_.lua_copy(AThread, -1, lua_upvalueindex(3));
    L_.lua_pushlstring(AThread, text + offset, piece);
    return 1;
}

int GuardedLoad(lua_State* AThread)
{
    size_t length = 0;
    const int type = L_.lua_type(AThread, 1);
    if (type == LUA_TSTRING) L_.lua_tolstring(AThread, 1, &length);
    if (type == LUA_TFUNCTION) {
        L_.lua_pushvalue(AThread, 1);
        L_.lua_pushnil(AThread);
        L_.lua_pushinteger(AThread, 0);
        L_.lua_pushcclosure(AThread, ReaderPiece, 3);
    } else if (length >= kLoadPiece * 4) {
        // A text's chunk is named by the text itself unless a name is given.
        if (L_.lua_gettop(AThread) < 2) L_.lua_settop(AThread, 2);
        if (L_.lua_type(AThread, 2) == LUA_TNIL) L_.lua_copy(AThread, 1, 2);
        L_.lua_pushvalue(AThread, 1);
        L_.lua_pushinteger(AThread, 0);
        L_.lua_pushcclosure(AThread, LoadPiece, 2);
    } else {
        return CallLibrary(AThread, LUA_MULTRET);
    }
    L_.lua_copy(AThread, -1, 1);
    L_.lua_settop(AThread, -2);
    const int results = CallLibrary(AThread, LUA_MULTRET);
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    if (limits.Stopped()) return RaiseStop(AThread, limits);
    return results;
}

// Where the guarded load is kept for CompileChunk: scripts may replace the global.
const char kGuardedLoadKey[] = "quillmere.load";

struct TChunkText {
    std::string_view Text;
    const char* Name;
};

// Protected: the guarded load of the text (light userdata 1) under its name.
int CompileLongChunk(lua_State* AThread)
{
    const auto& chunk = *static_cast<const TChunkText*>(L_.lua_touserdata(AThread, 1));
    L_.lua_getfield(AThread, LUA_REGISTRYINDEX, kGuardedLoadKey);
    L_.lua_pushlstring(AThread, chunk.Text.data(), chunk.Text.size());
    L_.lua_pushstring(AThread, chunk.Name);
    L_.lua_pushstring(AThread, "t");
    L_.lua_callk(AThread, 3, 2, 0, nullptr);
    return 2;
}

// Coroutines: the watchdog arms the hook of the coroutine that runs (TLuaRunLimits::
// EnterThread), so each one's body runs under a starter that enters it and leaves it as it
// ends or fails, and every yield leaves it and enters it again when it goes on. The library
// functions (upvalues) do the rest, with their own messages.
int StarterDone(lua_State* AThread, int AStatus, lua_KContext)
{
    TLuaRunLimits::Of(AThread).LeaveThread(AThread);
    if (AStatus != LUA_OK && AStatus != LUA_YIELD) return L_.lua_error(AThread);
    return L_.lua_gettop(AThread);
}

// The body of a coroutine: calls the script's function (upvalue 1) with what it was given.
int Starter(lua_State* AThread)
{
    TLuaRunLimits::Of(AThread).EnterThread(AThread);
    L_.lua_pushvalue(AThread, lua_upvalueindex(1));
    L_.lua_rotate(AThread, 1, 1);
    const int status = L_.lua_pcallk(AThread, L_.lua_gettop(AThread) - 1, LUA_MULTRET, 0, 0, StarterDone);
    return StarterDone(AThread, status, 0);
}

// The C stack a thread keeps free below the last closing of a coroutine: what Lua's own limit
// of 200 nested C calls may still take inside the closing handlers, the host's calls, and the
// watchdog's signal. A thread with a small stack keeps half of it.
constexpr size_t kStackReserve = size_t{1} << 20;

// True when the calling thread's C stack has less than its reserve left. Lua 5.4.4 counts the
// nested C calls of a coroutine's closing handlers from where the coroutine last stopped, not
// from where it is closed, so closing handlers that close other coroutines nest without any
// limit of Lua's until the stack runs out (later releases count from the closing thread).
bool CStackNearlySpent()
{
    struct TStackBounds {
        uintptr_t Low = 0;
        size_t Reserve = 0;
    };
    static thread_local const TStackBounds bounds = [] {
        TStackBounds made;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return made;
        void* address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0) {
            made.Low = reinterpret_cast<uintptr_t>(address);
            made.Reserve = std::min(kStackReserve, size / 2);
        }
        pthread_attr_destroy(&attributes);
        return made;
    }();
    if (bounds.Low == 0) return false;
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < bounds.Low + bounds.Reserve;
}

// Raises Lua's own error for too many nested C calls, at the calling line. Holds no C++ object.
int RaiseCStackOverflow(lua_State* AThread)
{
    L_.luaL_where(AThread, 1);
    L_.lua_pushstring(AThread, "C stack overflow");
    L_.lua_concat(AThread, 2);
    return L_.lua_error(AThread);
}

// coroutine.create and coroutine.wrap (upvalue 1) of a function: of its starter.
int GuardedCreate(lua_State* AThread)
{
    if (L_.lua_type(AThread, 1) != LUA_TFUNCTION) return CallLibrary(AThread, 1);
    L_.lua_settop(AThread, 1);
    L_.lua_pushcclosure(AThread, Starter, 1);
    L_.lua_pushvalue(AThread, lua_upvalueindex(1));
    L_.lua_rotate(AThread, 1, 1);
    L_.lua_callk(AThread, 1, 1, 0, nullptr);
    return 1;
}

// coroutine.close (upvalue 1): the closing handlers of a suspended coroutine run on that
// coroutine, so it is entered while they run, as if it went on; the watchdog then arms its
// hook. A wrapped coroutine that fails has its handlers run inside its starter already, where
// Lua counts their C calls from the thread that resumed it. Closings nested deeper than the C
// stack allows fail with Lua's "C stack overflow". A running or normal coroutine is refused as
// Lua refuses it, at the script's line.
int GuardedCoroutineClose(lua_State* AThread)
{
    lua_State* coroutine = L_.lua_type(AThread, 1) == LUA_TTHREAD ? L_.lua_tothread(AThread, 1) : nullptr;
    if (!coroutine) return CallLibrary(AThread, LUA_MULTRET);
    if (CStackNearlySpent()) return RaiseCStackOverflow(AThread);
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    limits.EnterThread(coroutine);
    L_.lua_pushvalue(AThread, lua_upvalueindex(1));
    L_.lua_rotate(AThread, 1, 1);
    const int status = L_.lua_pcallk(AThread, L_.lua_gettop(AThread) - 1, LUA_MULTRET, 0, 0, nullptr);
    limits.LeaveThread(coroutine);
    // The closing handlers' errors are the close's answer; what it raises is its refusal.
    if (status != LUA_OK) return RaiseLibraryError(AThread, status, 0, true);
    return L_.lua_gettop(AThread);
}


// Given to calls that must keep the coroutine able to yield and never yield themselves.
int NeverResumed(lua_State*, int, lua_KContext) { return 0; }

int YieldDone(lua_State* AThread, int, lua_KContext)
{
    TLuaRunLimits::Of(AThread).EnterThread(AThread);
    return L_.lua_gettop(AThread);
}

// coroutine.yield (upvalue 1; coroutine.isyieldable is upvalue 2): leaves the coroutine while
// it is suspended. Where no yield is possible the library refuses it as ever.
int GuardedYield(lua_State* AThread)
{
    L_.lua_pushvalue(AThread, lua_upvalueindex(2));
    L_.lua_callk(AThread, 0, 1, 0, NeverResumed);
    const bool yieldable = L_.lua_toboolean(AThread, -1);
    L_.lua_settop(AThread, -2);
    if (!yieldable) return CallLibrary(AThread, LUA_MULTRET);
    TLuaRunLimits::Of(AThread).LeaveThread(AThread);
    L_.lua_pushvalue(AThread, lua_upvalueindex(1));
    L_.lua_rotate(AThread, 1, 1);
    L_.lua_callk(AThread, L_.lua_gettop(AThread) - 1, LUA_MULTRET, 0, YieldDone);
    return YieldDone(AThread, LUA_OK, 0);
}

} // namespace

void InstallGuardedLibrary(lua_State* AThread)
{
    InstallGuardedTables(AThread);
    ReplaceLibraryFunction(AThread, "string", "rep", GuardedRep, &GOwnRep);
    ReplaceLibraryFunction(AThread, "utf8", "len", GuardedUtf8Len);
    ReplaceLibraryFunction(AThread, "string", "upper", GuardedUpper, &GOwnUpper);
    ReplaceLibraryFunction(AThread, "string", "lower", GuardedLower, &GOwnLower);
    ReplaceLibraryFunction(AThread, "string", "reverse", GuardedReverse, &GOwnReverse);
    ReplaceLibraryFunction(AThread, "string", "format", GuardedFormat, &GOwnFormat);
    ReplaceLibraryFunction(AThread, "string", "pack", GuardedPack);
    ReplaceLibraryFunction(AThread, "string", "packsize", GuardedPackSize);
    ReplaceLibraryFunction(AThread, "string", "unpack", GuardedStringUnpack);
    ReplaceLibraryFunction(AThread, "string", "dump", GuardedDump);
    ReplaceLibraryFunction(AThread, "_G", "load", GuardedLoad);
    ReplaceLibraryFunction(AThread, "_G", "tonumber", GuardedToNumber);
    L_.lua_getglobal(AThread, "collectgarbage");
    L_.lua_pushboolean(AThread, 0);
    L_.lua_pushcclosure(AThread, GuardedCollectGarbage, 2);
    L_.lua_setglobal(AThread, "collectgarbage");
    ReplaceLibraryFunction(AThread, "os", "date", GuardedDate, &GOwnDate);
    L_.lua_getglobal(AThread, "load");
    L_.lua_setfield(AThread, LUA_REGISTRYINDEX, kGuardedLoadKey);
    ReplaceLibraryFunction(AThread, "coroutine", "create", GuardedCreate);
    ReplaceLibraryFunction(AThread, "coroutine", "wrap", GuardedCreate);
    ReplaceLibraryFunction(AThread, "coroutine", "close", GuardedCoroutineClose);
    // yield keeps isyieldable beside it.
    L_.lua_getglobal(AThread, "coroutine");
    L_.lua_getfield(AThread, -1, "yield");
    L_.lua_getfield(AThread, -2, "isyieldable");
    L_.lua_pushcclosure(AThread, GuardedYield, 2);
    L_.lua_setfield(AThread, -2, "yield");
    L_.lua_settop(AThread, -2);
}

int CompileChunk(lua_State* AThread, std::string_view AText, const char* AName)
{
    if (AText.size() < kLoadPiece * 4) return L_.luaL_loadbufferx(AThread, AText.data(), AText.size(), AName, "t");
    TChunkText chunk{AText, AName};
    L_.lua_pushcclosure(AThread, CompileLongChunk, 0);
    L_.lua_pushlightuserdata(AThread, &chunk);
    const int status = L_.lua_pcallk(AThread, 1, 2, 0, 0, nullptr);
    if (status != LUA_OK) return status;
    // The function and nil, or nil and the compiler's message.
    const bool compiled = L_.lua_type(AThread, -2) == LUA_TFUNCTION;
    if (!compiled) L_.lua_rotate(AThread, -2, 1);
    L_.lua_settop(AThread, -2);
    return compiled ? LUA_OK : LUA_ERRSYNTAX;
}

} // namespace qm
