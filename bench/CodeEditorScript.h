#pragma once
// A long, realistic Lua script for the code editor's benchmarks.

#include <cstdint>
#include <string>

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
