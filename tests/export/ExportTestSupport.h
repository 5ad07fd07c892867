#pragma once
// Helpers of the export tests: small documents built in code, files read back, and the
// independent readers (Python's json, pngcheck, ImageMagick, gifsicle) run on what we write.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/UPngTestSupport.h"
#include "model/USpriteDocument.h"

namespace qm::test {

// Palette of four opaque colours: 1 red, 2 green, 3 blue, 4 white.
inline constexpr TAlphaColor kRed = 0xFFFF0000u;
inline constexpr TAlphaColor kGreen = 0xFF00FF00u;
inline constexpr TAlphaColor kBlue = 0xFF0000FFu;
inline constexpr TAlphaColor kWhite = 0xFFFFFFFFu;

inline std::unique_ptr<TSpriteDocument> MakeDocument(TDocumentKind AKind, int32_t AWidth, int32_t AHeight,
                                                     int32_t AFrames = 1)
{
    auto document = std::make_unique<TSpriteDocument>(AKind, AWidth, AHeight);
    document->Palette().Add(kRed, "rosso");
    document->Palette().Add(kGreen, "verde");
    document->Palette().Add(kBlue, "blu");
    document->Palette().Add(kWhite, "bianco");
    for (int32_t f = 1; f < AFrames; ++f) document->AddFrame(-1, 100);
    return document;
}

inline std::string ReadText(const std::filesystem::path& APath) { return ReadBytes(APath); }

// Runs a Python 3 program with arguments; its standard output comes back.
inline TCommandResult RunPython(const std::string& AProgram, const std::vector<std::string>& AArguments = {})
{
    std::string command = "/usr/bin/python3 -c " + ShellQuote(AProgram);
    for (const std::string& argument : AArguments) command += " " + ShellQuote(argument);
    return RunCommand(command);
}

// Python's json reads the file (strictly: no control characters inside strings) and prints
// every object's keys in file order, one object per line, depth first.
inline std::string PythonJsonKeyOrder(const std::filesystem::path& APath)
{
    const char* program = R"(
import json, sys
def walk(v):
    if isinstance(v, list):
        for e in v: walk(e)
    elif hasattr(v, 'keys'):
        print(','.join(k for k, _ in v.items()))
        for _, e in v.items(): walk(e)
with open(sys.argv[1], encoding='utf-8') as f:
    walk(json.loads(f.read(), strict=True))
)";
    const TCommandResult r = RunPython(program, {APath.string()});
    return r.Status == 0 ? r.Output : "python json failed";
}

inline std::vector<std::string> Lines(const std::string& AText)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : AText) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

} // namespace qm::test
