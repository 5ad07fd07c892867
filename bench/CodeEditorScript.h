#pragma once
// A long, realistic Lua script for the code editor's benchmarks, and the typing cases both
// keystroke benchmarks run on it.

#include <cstdint>
#include <string>

#include "scripting/UCodeEditorCore.h"

inline std::string MakeCodeEditorBenchScript(int32_t ALines)
{
    static const char* const block[] = {
        "-- Exports every frame with a description",
        "local function frameName(base, i)",
        "  return string.format(\"%s_%02d.png\", base, i)",
        "end",
        "local data = { frames = {}, size = 0x10, scale = 2.5e0 }",
        "for i = 1, #doc.frames do",
        "  local img = doc:compose(i, { scale = params.scale })",
        "  out:png(frameName(out.baseName, i), img)",
        "  data.frames[#data.frames + 1] = { ms = doc.frames[i].duration }",
        "end",
        "--[[ the description keeps",
        "     the order of the frames ]]",
        "local text = [==[ header ]==] .. quillmere.json.encode(data, 2)",
        "if #text > 0 then out:text(out.fileName, text) else error('empty', 0) end",
    };
    constexpr int32_t blockLines = static_cast<int32_t>(sizeof(block) / sizeof(block[0]));
    std::string script;
    for (int32_t i = 0; i < ALines; ++i) {
        script += block[i % blockLines];
        if (i % blockLines == 4) script += " -- " + std::to_string(i);
        script += '\n';
    }
    return script;
}

// What one keystroke benchmark types, in the middle of the 20,000-line script.
enum class TTypingCase {
    Comment,         // letters at the end of a line comment
    Identifier,      // an identifier on a new line of a loop, the completion popup open from its second letter
    AfterCaretMove,  // each letter after the caret moved away and back, so each opens an undo step
    InsideBrackets,  // digits between the brackets of a call, beside its closing bracket
    BesideUnmatched, // letters of a name just before an opening bracket that nothing closes yet
    LongLine,        // digits in the middle of a 6,000-character table line
    FarBracket,      // the first letter after an opening bracket whose partner is 60 lines down
};

inline const char* TypingCaseName(TTypingCase ACase)
{
    switch (ACase) {
    case TTypingCase::Comment: return "comment";
    case TTypingCase::Identifier: return "identifier, popup open";
    case TTypingCase::AfterCaretMove: return "after a caret move";
    case TTypingCase::InsideBrackets: return "inside brackets";
    case TTypingCase::BesideUnmatched: return "beside an unmatched bracket";
    case TTypingCase::LongLine: return "long line";
    case TTypingCase::FarBracket: return "after a bracket closed far away";
    }
    return "";
}

// Loads the script, puts the caret where the case types and answers the characters typed in
// turn; after the last one the benchmark undoes the run (outside the timing) and starts again.
inline std::string PrepareTypingCase(qm::TCodeEditorCore& ACore, TTypingCase ACase)
{
    ACore.Code().SetText(MakeCodeEditorBenchScript(20000));
    ACore.States();
    // Line 10002 is "  local img = doc:compose(...)" inside a loop; 10000 ends in a comment.
    ACore.GotoLine(ACase == TTypingCase::Comment ? 10000 : 10002);
    ACore.Code().MoveEnd(false);
    switch (ACase) {
    case TTypingCase::Comment: return "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    case TTypingCase::Identifier:
    case TTypingCase::AfterCaretMove:
        ACore.Code().InsertText("\n  ", false);
        // The popup stays open while the typed letters begin a word of the script.
        return ACase == TTypingCase::Identifier ? "frameNam" : "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    case TTypingCase::InsideBrackets:
        ACore.Code().InsertText("\n  frameName(data, )", false);
        ACore.Code().MoveHorizontal(-1, false);
        return "12345678901234567890123456789012";
    case TTypingCase::BesideUnmatched:
        ACore.Code().InsertText("\n  call_(", false);
        ACore.Code().MoveHorizontal(-1, false);
        return "abcdefghijklmnopqrstuvwxyzabcdef";
    case TTypingCase::FarBracket: {
        // One letter a run: the undo puts the caret back beside the bracket.
        std::string table = "\n  local t = {";
        for (int i = 0; i < 60; ++i) table += "\n    " + std::to_string(i) + ",";
        table += "\n  }";
        ACore.Code().InsertText(table, false);
        ACore.Code().SetCaret({ACore.Code().Caret().Line - 61, 13}, false);
        return "x";
    }
    case TTypingCase::LongLine: {
        std::string line = "\nlocal sizes = {";
        for (int i = 0; i < 1000; ++i) line += std::to_string(10000 + i) + ", ";
        line += "}";
        ACore.Code().InsertText(line, false);
        ACore.Code().SetCaret({ACore.Code().Caret().Line, 15 + 500 * 7}, false);
        return "12345678901234567890123456789012";
    }
    }
    return {};
}
