/*
 * Exercises the conversion between a script's declared parameters and the dialog that edits them.
 * ScriptParamRow and ScriptParamRows take a parameter, an optional document and the stored JSON,
 * and build a row with a control kind and its starting state. ScriptParamsJson turns what the
 * dialog reads back into JSON. Stored values win over defaults when they fit the control. Given
 * the stored text as well, the writer puts back the values the user left alone, and the undeclared
 * keys, exactly as they were.
 */
#include <gtest/gtest.h>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/UScriptParamValues.h"

namespace qm {
namespace {

// Caption is set to the id, so each row has something to show.
TScriptParam Param(const std::string& AId, TScriptParamKind AKind, const std::string& ADefault = "")
{
    TScriptParam param;
    param.Id = AId;
    param.Kind = AKind;
    param.Caption = AId;
    param.Default = ADefault;
    return param;
}

class ScriptParamValues : public testing::Test {
protected:
    // Fixed to Italian because the tag list starts with a localised item that the tests compare as
    // text.
    void SetUp() override { SetLanguage("it"); }
};

TEST_F(ScriptParamValues, ControlsStartFromTheStoredTextOrTheDefault)
{
    TScriptParam wide = Param("n", TScriptParamKind::Integer, "5");
    TScriptParam narrow = Param("m", TScriptParamKind::Integer);
    narrow.MinValue = 2.6;
    narrow.MaxValue = 9;
    TScriptParam choice = Param("c", TScriptParamKind::Choice, "b");
    choice.Choices = {"a", "b", "b"};
    choice.ChoiceCaptions = {"A", "B", "B2"};

    struct Case {
        TScriptParam Param;
        std::string Json;
        TScriptParamControl Control;
        int32_t Min, Max, Value;
        std::string Text;
        bool Checked;
        int32_t ItemIndex;
    };
    // Integers without bounds get a spin box from -1000000 to 1000000. A stored "$10" reads as hex
    // 16, while text or a fraction falls back to an edit box holding it. The minimum 2.6 becomes
    // 3, and a stored 100 is held to the maximum 9. A number with an unreadable default shows "0",
    // and booleans accept "1", "0" and "TRUE".
    const Case cases[] = {
        {wide, "", TScriptParamControl::Spin, -1000000, 1000000, 5, "", false, 0},
        {wide, R"({"n":"$10"})", TScriptParamControl::Spin, -1000000, 1000000, 16, "", false, 0},
        {wide, R"({"n":"x"})", TScriptParamControl::Edit, 0, 0, 0, "x", false, 0},
        {wide, R"({"n":2.5})", TScriptParamControl::Edit, 0, 0, 0, "2.5", false, 0},
        {narrow, R"({"m":100})", TScriptParamControl::Spin, 3, 9, 9, "", false, 0},
        {Param("f", TScriptParamKind::Number, "1.5"), "", TScriptParamControl::Edit, 0, 0, 0, "1.5", false, 0},
        {Param("f", TScriptParamKind::Number, "zz"), "", TScriptParamControl::Edit, 0, 0, 0, "0", false, 0},
        {Param("b", TScriptParamKind::Boolean, "1"), "", TScriptParamControl::Check, 0, 0, 0, "", true, 0},
        {Param("b", TScriptParamKind::Boolean), R"({"b":"0"})", TScriptParamControl::Check, 0, 0, 0, "", false, 0},
        {Param("b", TScriptParamKind::Boolean), R"({"b":"TRUE"})", TScriptParamControl::Check, 0, 0, 0, "", true, 0},
        {choice, "", TScriptParamControl::Combo, 0, 0, 0, "", false, 2},
        {choice, R"({"c":"gone"})", TScriptParamControl::Combo, 0, 0, 0, "", false, 3},
        {Param("p", TScriptParamKind::Folder, "/tmp"), "[1]", TScriptParamControl::BrowseFolder, 0, 0, 0, "/tmp", false, 0},
        {Param("p", TScriptParamKind::FileName), R"({"p":"a.txt"})", TScriptParamControl::BrowseFile, 0, 0, 0, "a.txt", false, 0},
        {Param("t", TScriptParamKind::Point, "1,2"), "not json", TScriptParamControl::Edit, 0, 0, 0, "1,2", false, 0},
    };
    // In the choice rows, the repeated "b" selects its later entry, index 2. The unknown "gone" is
    // selected as a fourth item after the three choices. Stored JSON that is not an object, or not
    // JSON at all, leaves the defaults.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Param.Id + " " + c.Json);
        const TScriptParamRow row = ScriptParamRow(c.Param, nullptr, c.Json);
        EXPECT_EQ(row.Control, c.Control);
        // Range and value only mean something for spin boxes, so other rows skip them.
        if (c.Control == TScriptParamControl::Spin) {
            EXPECT_EQ(row.Min, c.Min);
            EXPECT_EQ(row.Max, c.Max);
            EXPECT_EQ(row.Value, c.Value);
        }
        EXPECT_EQ(row.Text, c.Text);
        EXPECT_EQ(row.Checked, c.Checked);
        EXPECT_EQ(row.ItemIndex, c.ItemIndex);
    }
}

TEST_F(ScriptParamValues, LayersAndTagsComeFromTheDocumentAndKeepAnUnknownTag)
{
    TSpriteDocument document(TDocumentKind::Animation, 8, 8);
    while (document.LayerCount() > 1) document.DeleteLayer(1);
    document.GetLayer(0).SetName("Sfondo");
    document.AddLayer("Eroe", 1);
    document.AddLayer("Sfondo", 2);
    while (document.FrameCount() < 4) document.AddFrame(document.FrameCount(), 100);
    document.AddTag("corsa", 0, 1, TAnimDirection::Forward);

    const TScriptParam layer = Param("l", TScriptParamKind::Layer, "Sfondo");
    TScriptParamRow row = ScriptParamRow(layer, &document, "");
    EXPECT_EQ(row.Items, (std::vector<std::string>{"Sfondo", "Eroe", "Sfondo"}));
    // Of the two layers named Sfondo, the later one, index 2, is selected. A stored name that no
    // layer has is appended and selected, and with no document the list holds just the stored
    // name.
    EXPECT_EQ(row.ItemIndex, 2);
    row = ScriptParamRow(layer, &document, R"({"l":"nessuno"})");
    EXPECT_EQ(row.Items, (std::vector<std::string>{"Sfondo", "Eroe", "Sfondo", "nessuno"}));
    EXPECT_EQ(row.ItemIndex, 3);
    row = ScriptParamRow(layer, nullptr, R"({"l":"Eroe"})");
    EXPECT_EQ(row.Items, std::vector<std::string>{"Eroe"});

    TScriptInfo info;
    info.Params = {Param("t", TScriptParamKind::Tag), Param("u", TScriptParamKind::Tag)};
    const std::string stored = R"({"t":"salto","u":"corsa"})";
    const auto rows = ScriptParamRows(info, &document, stored);
    // The first tag item is the localised all-frames entry, followed by the document's tag. The
    // vanished "salto" is appended for the row that stored it, while the other row finds "corsa"
    // at 1.
    EXPECT_EQ(rows[0].Items, (std::vector<std::string>{"Tutti i frame", "corsa", "salto"}));
    EXPECT_EQ(rows[0].ItemIndex, 2);
    EXPECT_EQ(rows[1].ItemIndex, 1);
    // Confirmed without changes, the vanished tag is stored again unchanged.
    const std::vector<TScriptParamReading> readings = {{0, "salto", false, 2}, {0, "corsa", false, 1}};
    EXPECT_EQ(ScriptParamsJson(info, rows, readings), stored);
    // Choosing the all-frames entry, or no item at all, writes an empty string.
    EXPECT_EQ(ScriptParamsJson(info, rows, {{0, "Tutti i frame", false, 0}, {0, "", false, -1}}), R"({"t":"","u":""})");
}

TEST_F(ScriptParamValues, ConfirmingWithoutAChangeWritesBackExactlyWhatWasStored)
{
    TSpriteDocument document(TDocumentKind::Static, 8, 8);
    TScriptInfo info;
    TScriptParam narrow = Param("m", TScriptParamKind::Integer);
    narrow.MaxValue = 9;
    TScriptParam choice = Param("c", TScriptParamKind::Choice, "a");
    choice.Choices = {"a", "b"};
    choice.ChoiceCaptions = {"A", "B"};
    info.Params = {Param("b", TScriptParamKind::Boolean), Param("i", TScriptParamKind::Integer),
                   Param("l", TScriptParamKind::Layer),   choice,
                   narrow,                                 Param("f", TScriptParamKind::Number),
                   Param("s", TScriptParamKind::Text)};
    // The stored values do not fit their controls: a fraction for an integer, an unknown layer and
    // choice, a comma decimal, a number for text. It also has keys that no parameter declares, and
    // a null.
    const std::string stored =
        R"({"b":"1","i":2.5,"l":"nessuno","c":"gone","m":100,"f":"1,5","s":7,"extra":{"a":[1,"x"]},"z":null})";
    const auto rows = ScriptParamRows(info, &document, stored);
    // The controls as they started, as the dialog reads them back.
    std::vector<TScriptParamReading> readings;
    // Each reading takes the spin value, the selected item's text for combos or the edit text
    // otherwise, the check state and the item index, in that order.
    for (const TScriptParamRow& row : rows)
        readings.push_back({row.Value, row.Control == TScriptParamControl::Combo ? row.Items[static_cast<size_t>(row.ItemIndex)] : row.Text,
                            row.Checked, row.ItemIndex});
    // With the stored text passed in, unchanged controls write back byte for byte what was stored.
    EXPECT_EQ(ScriptParamsJson(info, rows, readings, stored), stored);

    // Values the user changes are written; the others and the undeclared keys stay.
    readings[0].Checked = false;
    // Spaces around an integer are trimmed, and choice index 1 writes "b". Only the changed values
    // are replaced, with proper JSON types; the rest stay in place.
    readings[1].Text = " 4 ";
    readings[3].ItemIndex = 1;
    EXPECT_EQ(ScriptParamsJson(info, rows, readings, stored),
              R"({"b":false,"i":4,"l":"nessuno","c":"b","m":100,"f":"1,5","s":7,"extra":{"a":[1,"x"]},"z":null})");
}

TEST_F(ScriptParamValues, JsonFollowsParameterOrderInPlainAscii)
{
    TScriptInfo info;
    // The colour default $FF00FF is 16711935 in decimal.
    TScriptParam colour = Param("col", TScriptParamKind::Color, "$FF00FF");
    colour.MinValue = 0;
    colour.MaxValue = 4294967295.0;
    TScriptParam choice = Param("c", TScriptParamKind::Choice);
    choice.Choices = {"x", "y"};
    choice.ChoiceCaptions = {"X", "Y"};
    info.Params = {Param("i", TScriptParamKind::Integer, "3"),
                   Param("f", TScriptParamKind::Number),
                   Param("g", TScriptParamKind::Number),
                   Param("b", TScriptParamKind::Boolean),
                   choice,
                   Param("s", TScriptParamKind::Text),
                   colour,
                   Param("l", TScriptParamKind::Layer)};
    // There is no stored JSON and no document, so every row starts from its default.
    const auto rows = ScriptParamRows(info, nullptr, "");
    std::vector<TScriptParamReading> readings(rows.size());
    readings[0].Value = 7;
    // A comma decimal with spaces is read as 2.5. "abc" is not a number, so g is left out.
    readings[1].Text = " 2,5 ";
    readings[2].Text = "abc";
    readings[3].Checked = true;
    // Index 9 past two choices writes the last one, "y". A layer with no selection is left out.
    readings[4].ItemIndex = 9;
    // Non-ASCII letters, tab, quote and backslash are escaped so the output is plain ASCII, and
    // the emoji becomes a surrogate pair.
    readings[5].Text = "città\t\"q\"\\ 😀";
    readings[6].Value = rows[6].Value;  // untouched: the colour the spin box cannot show survives
    readings[7].ItemIndex = -1;
    EXPECT_EQ(ScriptParamsJson(info, rows, readings),
              R"({"i":7,"f":2.5,"b":true,"c":"y","s":"citt\u00e0\u0009\"q\"\\ \ud83d\ude00","col":16711935})");
    // Once the colour value is changed, it is written as given.
    readings[6].Value = 12;
    EXPECT_NE(ScriptParamsJson(info, rows, readings).find(R"("col":12)"), std::string::npos);
    // No parameters give an empty object.
    EXPECT_EQ(ScriptParamsJson(TScriptInfo(), {}, {}), "{}");
}

} // namespace
} // namespace qm
