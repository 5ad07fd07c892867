/*
 * Tests the export JSON writer's text in two ways. Its fixed layout keeps keys in insertion order.
 * Its escaping is checked by having Python's json module parse a written file back.
 */
#include "export/UExportJson.h"

#include <nlohmann/json.hpp>

#include "export/ExportTestSupport.h"

namespace qm {
namespace {

using namespace qm::test;

TEST(ExportJson, LayoutIsOneMemberPerLineWithTwoLineEmptyContainers)
{
    nlohmann::ordered_json value{{"b", 1}, {"a", nlohmann::ordered_json::array()}, {"c", {{"x", true}}}};
    value["d"] = nlohmann::ordered_json::array({1, "t"});
    // Keys keep insertion order, nesting indents by two spaces, and an empty array still opens and
    // closes on two lines.
    EXPECT_EQ(ExportJsonText(value),
              "{\n  \"b\": 1,\n  \"a\": [\n  ],\n  \"c\": {\n    \"x\": true\n  },\n  \"d\": [\n    1,\n    \"t\"\n  ]\n}\n");
}

TEST(ExportJson, EveryControlCharacterIsEscapedAndTheTextParses)
{
    std::string name;
    for (int c = 0; c < 0x20; ++c) name += static_cast<char>(c);
    name += "\"\\/è😀";
    // Characters with a named JSON escape use it; the others become a six-character escape with
    // uppercase hex.
    EXPECT_EQ(JsonQuoted(std::string("\x01\x1F\t\n\r\b\f", 7)), "\"\\u0001\\u001F\\t\\n\\r\\b\\f\"");
    TTempDir folder;
    const auto path = folder / "names.json";
    WriteBytes(path, ToBytes(ExportJsonText(nlohmann::ordered_json{{"name", name}})));
    const TCommandResult r = RunPython(
        "import json,sys\nv=json.load(open(sys.argv[1],encoding='utf-8'))['name']\nprint(','.join(str(ord(c)) for c in v))",
        {path.string()});
    ASSERT_EQ(r.Status, 0);
    std::string expected;
    for (int c = 0; c < 0x20; ++c) expected += std::to_string(c) + ",";
    // 34, 92 and 47 are the quote, backslash and slash, followed by the code points of è and the
    // emoji, so every character came back unchanged.
    expected += "34,92,47,232,128512\n";
    EXPECT_EQ(r.Output, expected);
}

} // namespace
} // namespace qm
