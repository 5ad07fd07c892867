#pragma once
// Helpers of the export tests: small documents built in code, files read back, and the
// independent readers (Python's json, pngcheck, ImageMagick, gifsicle) run on what we write.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/UPngTestSupport.h"
#include "export/UFrameImages.h"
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

// What a GIF can show of a rendered pixel: transparent below alpha 128, else the colour opaque.
inline TAlphaColor ShownInGif(TAlphaColor APixel) { return APixel >> 24 < 128 ? 0u : (APixel | 0xFF000000u); }

// Every frame's PNG export at the scale, read back by ImageMagick, frames one after another,
// each pixel as a GIF can show it.
inline std::vector<TAlphaColor> PngExportPixels(const TSpriteDocument& ADocument, int32_t AScale,
                                                const std::filesystem::path& AFolder)
{
    std::vector<TAlphaColor> pixels;
    for (int32_t f = 0; f < ADocument.FrameCount(); ++f) {
        const auto path = AFolder / ("frame" + std::to_string(f) + ".png");
        SaveFramePng(ADocument, f, path.string(), AScale);
        for (const TAlphaColor pixel : MagickPixels(path)) pixels.push_back(ShownInGif(pixel));
    }
    return pixels;
}

inline int64_t DifferingPixels(const std::vector<TAlphaColor>& AOne, const std::vector<TAlphaColor>& AOther)
{
    int64_t differing = 0;
    for (size_t i = 0; i < std::min(AOne.size(), AOther.size()); ++i) differing += AOne[i] != AOther[i] ? 1 : 0;
    return differing;
}

// 16 x 32, one frame: 255 palette colours, each shown twice, fill a GIF's table, and a Multiply
// shading layer at 55 % opacity blends new ones on row 8.
inline std::unique_ptr<TSpriteDocument> ManyColouredShadedSprite()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 32);
    for (int32_t k = 1; k <= 255; ++k)
        document->Palette().Add(MakeAlphaColor(static_cast<uint8_t>(k), static_cast<uint8_t>(k * 3),
                                               static_cast<uint8_t>(255 - k), 255),
                                "c" + std::to_string(k));
    for (int32_t i = 0; i < 512; ++i) document->Cel(0, 0).SetPixel(i % 16, i / 16, static_cast<uint8_t>(i % 256));
    TSpriteLayer& shading = document->AddLayer("ombra", -1);
    shading.SetOpacity(140);
    shading.SetBlendMode(TBlendMode::Multiply);
    for (int32_t x = 4; x < 12; ++x) document->Cel(1, 0).SetPixel(x, 8, 40);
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
