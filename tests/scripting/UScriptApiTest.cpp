/*
 * Exercises the Lua API under the quillmere table: JSON encoding and decoding, JSON objects that
 * keep key order, the colour hex helpers, image objects and the word naming a document's kind.
 * Most tests build a TScriptFixture and run small chunks through it. Eval returns a chunk's result
 * as text, and Error returns the message a chunk raises, or an empty string when it runs cleanly.
 * Script errors carry the chunk name and line as a prefix, while the memory-cap message has none.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/ULocalization.h"
#include "shell/UAppInfo.h"
#include "model/USpriteDocument.h"
#include "ScriptRunSupport.h"

namespace qm::test {
namespace {

// Plain tables with no keys encode as arrays, so {} gives []. Plain tables with text keys come out
// sorted ({b=1,a=2} gives {"a":2,"b":1}), while quillmere.json.object keeps the order it was
// given. Floats keep a ".0", use an uppercase E, and are cut to 15 significant digits:
// 1234567890123456.0 has 16, so it becomes 1.23456789012346E15, and 0.1 + 0.2 prints as 0.3.
// Non-ASCII text is escaped in uppercase hex, with characters above U+FFFF written as surrogate
// pairs, and "/" is left bare.
TEST(ScriptApi, JsonEncodeForms)
{
    TScriptFixture f;
    const struct {
        const char* Code;
        const char* Text;
    } cases[] = {
        {"{}", "[]"},
        {"quillmere.json.object()", "{}"},
        {"quillmere.json.array({})", "[]"},
        {"{b = 1, a = 2}", R"({"a":2,"b":1})"},
        {"quillmere.json.object({{'b', 1}, {'a', 2}})", R"({"b":1,"a":2})"},
        {"2.0", "2.0"},
        {"2", "2"},
        {"-0.5", "-0.5"},
        {"1e20", "1E20"},
        {"1.5e-7", "1.5E-7"},
        {"0.1 + 0.2", "0.3"},
        {"123456789012345.0", "123456789012345.0"},
        {"1234567890123456.0", "1.23456789012346E15"},
        {"'è'", R"("\u00E8")"},
        {"'\\u{1F600}'", R"("\uD83D\uDE00")"},
        {"'a\\\"b\\\\c/\\n\\t\\1'", R"("a\"b\\c/\n\t\u0001")"},
        {"{1, quillmere.json.null, true}", "[1,null,true]"},
        {"{x = {}}", R"({"x":[]})"},
    };
    for (const auto& c : cases) {
        // Labels any failure with the Lua expression, so a failing case in the table can be found.
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(f.Eval(std::string("return quillmere.json.encode(") + c.Code + ")"), c.Text);
    }
    // The second argument is the indent width; nested containers step in by that many spaces per
    // level.
    EXPECT_EQ(f.Eval("return quillmere.json.encode({1, {2}}, 2)"), "[\n  1,\n  [\n    2\n  ]\n]");
    // In the indented form non-ASCII text is written raw rather than escaped, and an empty table
    // still opens and closes on separate lines.
    EXPECT_EQ(f.Eval("return quillmere.json.encode({a = {}, b = 'è'}, 2)"), "{\n  \"a\": [\n  ],\n  \"b\": \"è\"\n}");
    // Control characters stay escaped in the indented form too.
    EXPECT_EQ(f.Eval("return quillmere.json.encode('\\0\\31', 2)"), R"("\u0000\u001F")");
}

TEST(ScriptApi, JsonEncodeRefusals)
{
    TScriptFixture f;
    // A sparse table ({[1], [3]}) or an array mixed with a text key is treated as an object, so
    // its number keys are refused.
    EXPECT_EQ(f.Error("quillmere.json.encode({[1] = 1, [3] = 3})"),
              "t.lua, riga 1: JSON: le chiavi di un oggetto devono essere testi");
    EXPECT_EQ(f.Error("quillmere.json.encode({1, 2, 3, x = 1})"),
              "t.lua, riga 1: JSON: le chiavi di un oggetto devono essere testi");
    EXPECT_EQ(f.Error("quillmere.json.encode(1/0)"), "t.lua, riga 1: JSON: numero non rappresentabile");
    EXPECT_EQ(f.Error("quillmere.json.encode(print)"), "t.lua, riga 1: JSON: valore non rappresentabile");
    EXPECT_EQ(f.Error("quillmere.json.encode(quillmere.image(1, 1))"), "t.lua, riga 1: JSON: valore non rappresentabile");
    // A table holding itself is caught by the depth limit, not by a separate cycle check.
    EXPECT_EQ(f.Error("local t = {} t[1] = t quillmere.json.encode(t)"),
              "t.lua, riga 1: JSON: annidamento troppo profondo (o tabella che contiene sé stessa)");
    // nest(n) starts from one table and wraps it n - 1 times, giving n levels: 101 encode and 102
    // do not.
    const std::string nest = "local function nest(n) local t = {} for i = 2, n do t = {t} end return t end ";
    EXPECT_EQ(f.Error(nest + "quillmere.json.encode(nest(101))"), "");
    // Indentation counts against the memory cap like any other text.
    f.Runtime().SetMemoryLimit(4 << 20);
    // An indent of 1 << 40 would make each line enormous, so the text outgrows the cap before any
    // depth or type check can fail.
    EXPECT_EQ(f.Error("local t = {} for i = 1, 100 do t[i] = {{{1}}} end quillmere.json.encode(t, 1 << 40)"),
              "Lo script ha superato la memoria disponibile");
    // Runs after the memory error, showing the same fixture still reports the normal depth error.
    EXPECT_EQ(f.Error(nest + "quillmere.json.encode(nest(102))"),
              "t.lua, riga 1: JSON: annidamento troppo profondo (o tabella che contiene sé stessa)");
}

TEST(ScriptApi, JsonDecodeKeepsKindsOrderAndNull)
{
    TScriptFixture f;
    // Integers stay integers and 2.5 stays a float. null decodes to the quillmere.json.null
    // sentinel, which encodes back as null.
    EXPECT_EQ(f.Eval("local t = quillmere.json.decode('[1, 2.5, null]') return math.type(t[1]) .. math.type(t[2]) .. "
                     "tostring(t[3] == quillmere.json.null) .. quillmere.json.encode(t)"),
              "integerfloattrue[1,2.5,null]");
    // With a repeated key the last value wins but keeps the place of the first occurrence.
    EXPECT_EQ(f.Eval(R"(return quillmere.json.encode(quillmere.json.decode('{"b":1,"a":2,"b":3}')))"),
              R"({"b":3,"a":2})");
    EXPECT_EQ(f.Eval(R"(return quillmere.json.encode(quillmere.json.decode('{"e":{},"f":[]}')))"), R"({"e":{},"f":[]})");
    // 9223372036854775808 is one past the largest 64-bit integer, so it decodes as a float, as
    // does 1.0; -7 stays an integer.
    EXPECT_EQ(f.Eval("return math.type(quillmere.json.decode('9223372036854775808')) .. "
                     "math.type(quillmere.json.decode('1.0')) .. math.type(quillmere.json.decode('-7'))"),
              "floatfloatinteger");
    // Replacing quillmere.json.object from the script does not change how decode builds objects,
    // so key order is still kept.
    EXPECT_EQ(f.Eval("quillmere.json.object = function() return {} end "
                     "return quillmere.json.encode(quillmere.json.decode('{\"z\":1,\"a\":2}'))"),
              R"({"z":1,"a":2})");
    // rfind with position 0 checks only that the message starts with this prefix.
    EXPECT_EQ(f.Error("quillmere.json.decode('[1,')").rfind("t.lua, riga 1: JSON non valido: ", 0), 0u);
    EXPECT_EQ(f.Error("quillmere.json.decode('1 2')").rfind("t.lua, riga 1: JSON non valido: ", 0), 0u);
    // 201 nested empty arrays decode and 202 do not.
    EXPECT_EQ(f.Error("quillmere.json.decode(string.rep('[', 201) .. string.rep(']', 201))"), "");
    EXPECT_EQ(f.Error("quillmere.json.decode(string.rep('[', 202) .. string.rep(']', 202))"),
              "t.lua, riga 1: JSON: annidamento troppo profondo (o tabella che contiene sé stessa)");
    // An input made only of opening brackets reports the depth error rather than a syntax error.
    EXPECT_EQ(f.Error("quillmere.json.decode(string.rep('[', 100000))"),
              "t.lua, riga 1: JSON: annidamento troppo profondo (o tabella che contiene sé stessa)");
}

// Decoded texts read back through the compact encoder: escapes, number kinds, nesting and
// repeated keys survive exactly.
TEST(ScriptApi, JsonDecodeReadsEveryFormOfTheText)
{
    TScriptFixture f;
    const struct {
        const char* Text;
        const char* Encoded;
    } cases[] = {
        {R"("a\"b\\c\/d\b\f\n\r\t")", R"("a\"b\\c/d\b\f\n\r\t")"},
        {R"("\u00e8\u20AC\ud83d\ude00 è")", R"("\u00E8\u20AC\uD83D\uDE00 \u00E8")"},
        {R"("\u0000x\u001f")", R"("\u0000x\u001F")"},
        {R"([0, -0, 1.5e3, -0.0, 1E-7, 0.1])", "[0,0,1500.0,-0.0,1E-7,0.1]"},
        {"[-9223372036854775808, 9223372036854775807, -9223372036854775809, 18446744073709551615]",
         "[-9223372036854775808,9223372036854775807,-9.22337203685478E18,1.84467440737096E19]"},
        {R"({"a":[1,{"b":null,"a":true}],"a":false,"c":{"d":[[],{}]},"":"e"})", R"({"a":false,"c":{"d":[[],{}]},"":"e"})"},
        {" \n\t[ 1 , \"x\" , [ ] ] \r\n", R"([1,"x",[]])"},
        {"null", "null"},
        {"true", "true"},
        {"\"\"", "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(f.Eval(std::string("return quillmere.json.encode(quillmere.json.decode([==[") + c.Text + "]==]))"),
                  c.Encoded);
    }
    // A number with an exponent is a float even when whole, and -9223372036854775808 still fits as
    // an integer.
    EXPECT_EQ(f.Eval("local t = quillmere.json.decode('[1, 1.0, 1e3, 9223372036854775808, -9223372036854775808]') "
                     "local s = '' for i = 1, #t do s = s .. math.type(t[i]) end return s"),
              "integerfloatfloatfloatinteger");
    // A depth of 201 holds only empty containers: a value inside the deepest one is too deep.
    EXPECT_EQ(f.Error("quillmere.json.decode(string.rep('[', 201) .. '1' .. string.rep(']', 201))"),
              "t.lua, riga 1: JSON: annidamento troppo profondo (o tabella che contiene sé stessa)");
    // The reader's own message follows "JSON non valido: ", word for word, and a failed decode
    // leaves the stack as it was.
    const char* invalid[] = {"",         "[1,",      "1 2",        R"({"a" 1})", "[1,]",    R"("\ud800")",
                             R"("\x")",  "01",       "1e400",      "[1] x",      R"("abc)", "\"a\tb\"",
                             "{\"a\":1", "[1,2,3}", "nul",        "[\"\\u12\"]"};
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            // The expected text is built from the parse error that nlohmann::ordered_json itself
            // raises for the same input.
            const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text);
            ADD_FAILURE() << "read as " << parsed.dump();
        } catch (const nlohmann::ordered_json::exception& E) {
            expected = std::string("t.lua, riga 1: JSON non valido: ") + E.what();
        }
        // An input the library accepted leaves expected empty, and the test stops there.
        ASSERT_NE(expected, "");
        EXPECT_EQ(f.Error(std::string("quillmere.json.decode([==[") + text + "]==])"), expected);
        // A failed pcall gives exactly two results, false and the message.
        EXPECT_EQ(f.Eval(std::string("return select('#', pcall(quillmere.json.decode, [==[") + text + "]==]))"), "2");
    }
    // The Lua escape \255 puts a lone byte 255 in the text; the UTF-8 check rejects it with its
    // own message before the JSON reader is reached.
    EXPECT_EQ(f.Error("quillmere.json.decode('[\"\\255\"]')"), "t.lua, riga 1: testo non in UTF-8");
}

TEST(ScriptApi, JsonObjectsRememberTheOrderOfFirstAssignment)
{
    TScriptFixture f;
    // Reassigning z keeps its first place, and setting a missing key to nil adds nothing.
    EXPECT_EQ(f.Eval("local o = quillmere.json.object() o.z = 1 o.a = 2 o.z = 3 o.m = nil "
                     "return quillmere.json.encode(o)"),
              R"({"z":3,"a":2})");
    // After a is removed and set again it still encodes first, and __order in the metatable then
    // holds 3 entries.
    EXPECT_EQ(f.Eval("local o = quillmere.json.object() o.a = 1 o.b = 2 o.a = nil o.a = 5 "
                     "return quillmere.json.encode(o) .. #getmetatable(o).__order"),
              R"({"a":5,"b":2}3)");
}

TEST(ScriptApi, ColoursAndImages)
{
    TScriptFixture f;
    // Alpha is written only when a fourth value is given; missing arguments count as 0.
    EXPECT_EQ(f.Eval("return quillmere.toHex(255, 0, 0)"), "#FF0000");
    EXPECT_EQ(f.Eval("return quillmere.toHex(0, 0, 0, 128)"), "#00000080");
    EXPECT_EQ(f.Eval("return quillmere.toHex()"), "#000000");
    EXPECT_EQ(f.Error("quillmere.toHex(256)"), "t.lua, riga 1: argomento 1: un valore da 0 a 255");
    // fromHex takes the '#' as optional and any letter case, and gives alpha 255 when only six
    // digits are present.
    EXPECT_EQ(f.Eval("return table.concat({quillmere.fromHex('#ff000080')}, ',')"), "255,0,0,128");
    EXPECT_EQ(f.Eval("return table.concat({quillmere.fromHex('00FF00')}, ',')"), "0,255,0,255");
    // Three-digit shorthand and a doubled '#' are both refused.
    EXPECT_EQ(f.Error("quillmere.fromHex('#fff')"), "t.lua, riga 1: colore non valido: #fff");
    EXPECT_EQ(f.Error("quillmere.fromHex('##FF0000')"), "t.lua, riga 1: colore non valido: ##FF0000");
    EXPECT_EQ(f.Error("quillmere.image(4, 4, 'rgb')"), "t.lua, riga 1: tipo di immagine sconosciuto: rgb");
    EXPECT_EQ(f.Error("quillmere.image(0, 4)"), "t.lua, riga 1: Dimensioni dell'immagine non valide: 0 × 4");
    EXPECT_EQ(f.Eval("return quillmere.version"), AppVersion());
    EXPECT_EQ(f.Eval("return quillmere.language"), CurrentLanguage());
}

TEST(ScriptApi, ImageClassFieldsAndMethods)
{
    TScriptFixture f;
    // The size field is absent (nil), and the width, height and kind fields cannot be written.
    EXPECT_EQ(f.Eval("local i = quillmere.image(3, 2, 'indexed') return i.width .. i.height .. i.kind .. "
                     "tostring(i.size)"),
              "32indexednil");
    EXPECT_NE(f.Error("local i = quillmere.image(3, 2) i.width = 5"), "");
    // Reading outside the image gives zeros: one value for an indexed image, four for the default
    // kind.
    EXPECT_EQ(f.Eval("local i = quillmere.image(3, 2, 'indexed') return i:get(-1, 0)"), "0");
    EXPECT_EQ(f.Eval("local i = quillmere.image(3, 2) return table.concat({i:get(-1, 0)}, ',')"), "0,0,0,0");
    EXPECT_EQ(f.Error("local i = quillmere.image(3, 2, 'indexed') i:set(0, 0, 300)"),
              "t.lua, riga 1: argomento 4: un valore da 0 a 255");
    // Setting a default-kind pixel with one value leaves the other colour channels at 0 and alpha
    // at 255.
    EXPECT_EQ(f.Eval("local i = quillmere.image(3, 2) i:set(0, 0, 255) return table.concat({i:get(0, 0)}, ',')"),
              "255,0,0,255");
    // Writes outside the image, even at 2^40, are ignored without an error.
    EXPECT_EQ(f.Eval("local i = quillmere.image(10, 10, 'indexed') i:set(100, 100, 1) i:set(2^40, 0, 1) return 1"),
              "1");
    // A row of a 3-wide default image is 12 bytes (3 × 4); row 5 of a 5-high image is past the
    // end, so it is empty.
    EXPECT_EQ(f.Eval("return #quillmere.image(3, 2):row(0) .. ',' .. #quillmere.image(3, 5):row(5)"), "12,0");
    // Rotating a 3×5 image by 90 gives a 5×3 image and offsets dx = -1, dy = 1, so the result
    // reads "53-11".
    EXPECT_EQ(f.Eval("local r, dx, dy = quillmere.image(3, 5, 'indexed'):rotated(90) "
                     "return r.width .. r.height .. dx .. dy"),
              "53-11");
    EXPECT_EQ(f.Eval("local r = quillmere.image(3, 5, 'indexed'):rotated(45.5) return r.kind"), "indexed");
    EXPECT_EQ(f.Error("quillmere.image(2, 2):flipped('x')"), "t.lua, riga 1: asse sconosciuto: x");
    // With no axis, flipped mirrors left to right: the pixel at x 0 moves to x 1.
    EXPECT_EQ(f.Eval("local i = quillmere.image(2, 1, 'indexed') i:set(0, 0, 5) return i:flipped():get(1, 0)"), "5");
    EXPECT_EQ(f.Error("quillmere.image(2, 2, 'indexed'):put(quillmere.image(1, 1))"),
              "t.lua, riga 1: Le immagini devono essere dello stesso tipo");
    // Calling with a dot instead of a colon passes 1 as self, so argument 1 fails the image check.
    EXPECT_EQ(f.Error("local i = quillmere.image(2, 2) i.get(1, 2)"),
              "t.lua, riga 1: argomento 1: atteso image, trovato number");
    EXPECT_EQ(f.Error("quillmere.image(2, 2):put({})"), "t.lua, riga 1: argomento 2: atteso image, trovato table");
    // sub is limited to the image, giving width 1 from (1, 1). clone does not follow the later
    // set, and scaled(2) doubles the width to 4.
    EXPECT_EQ(f.Eval("local i = quillmere.image(2, 2, 'indexed') i:set(1, 1, 9) "
                     "local s = i:sub(1, 1, 5, 5) local c = i:clone() i:set(1, 1, 0) "
                     "return s.width .. s:get(0, 0) .. c:get(1, 1) .. i:scaled(2).width"),
              "1994");
}

TEST(ScriptApi, DocumentKindWords)
{
    TSpriteDocument still(TDocumentKind::Static, 8, 8);
    EXPECT_EQ(ScriptDocumentKind(still), "static");
    TSpriteDocument moving(TDocumentKind::Animation, 8, 8);
    EXPECT_EQ(ScriptDocumentKind(moving), "animation");
    TSheetLayout sheet;
    sheet.CellWidth = 4;
    sheet.CellHeight = 4;
    sheet.Columns = 2;
    sheet.Rows = 2;
    // Giving an animation a sheet layout changes its word from "animation" to "sheet".
    moving.SetSheet(sheet);
    EXPECT_EQ(ScriptDocumentKind(moving), "sheet");
}

} // namespace
} // namespace qm::test
