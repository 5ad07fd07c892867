#pragma once
// Helpers of the sample pipeline tests: pictures drawn in code, ImageMagick runs that enlarge
// or roughen them, and Python runs for independent reference values. Work files live in a
// private mkdtemp folder.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "algorithms/UPngReader.h"
#include "algorithms/UPngWriter.h"
#include "algorithms/URgbaImage.h"

namespace qm::test {

class TSampleWorkFolder {
public:
    TSampleWorkFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-sample-XXXXXX").string();
        if (mkdtemp(pattern.data())) FPath = pattern;
    }
    ~TSampleWorkFolder()
    {
        std::error_code ec;
        if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
    }
    TSampleWorkFolder(const TSampleWorkFolder&) = delete;
    TSampleWorkFolder& operator=(const TSampleWorkFolder&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

inline std::string RunForOutput(const std::string& ACommand, int* AStatus = nullptr)
{
    std::string output;
    FILE* pipe = popen(ACommand.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 65536> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), got);
    const int status = pclose(pipe);
    if (AStatus) *AStatus = status;
    return output;
}

// Output of a Python script run by the Debian interpreter.
inline std::string RunPythonScript(const std::string& AScript)
{
    TSampleWorkFolder folder;
    const auto path = folder.Path() / "script.py";
    std::ofstream(path) << AScript;
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    return RunForOutput(python + " '" + path.string() + "'");
}

// The picture ImageMagick's convert makes from AArguments (all but the output).
inline TRgbaImage FromImageMagick(const std::string& AArguments)
{
    TSampleWorkFolder folder;
    const auto out = folder.Path() / "out.png";
    RunForOutput("convert " + AArguments + " 'PNG32:" + out.string() + "' 2>&1");
    return LoadPngFile(out.string());
}

// APicture passed through ImageMagick's convert with AArguments (between input and output).
inline TRgbaImage ThroughImageMagick(const TRgbaImage& APicture, const std::string& AArguments)
{
    TSampleWorkFolder folder;
    const auto in = folder.Path() / "in.png";
    {
        std::ofstream file(in, std::ios::binary);
        WritePngRgba(file, APicture.Width, APicture.Height, APicture.Pixels);
    }
    return FromImageMagick("'" + in.string() + "' " + AArguments);
}

// A 64 x 64 pond of hard pixels as ImageMagick draws it: two circles on grass, eight single-pixel
// specks of darker grass and three of light water. Five colours.
inline TRgbaImage HardPixelPond()
{
    return FromImageMagick(
        "-size 64x64 xc:'#4a8f3a' +antialias -fill '#3c7a2e' -draw 'point 5,7 point 20,3 point 40,50 point 55,12 "
        "point 10,44 point 33,9 point 60,60 point 2,30' -fill '#d8c48a' -draw 'circle 32,32 32,14' -fill '#2f5fa8' "
        "-draw 'circle 32,32 32,17' -fill '#6fa0e0' -draw 'point 28,30 point 36,34 point 30,38'");
}

// A picture from rows of characters, each character looked up in AColors by its position in
// AKeys ('.' and unknown characters transparent).
inline TRgbaImage CharPicture(const std::vector<std::string>& ARows, const std::string& AKeys,
                              const std::vector<TAlphaColor>& AColors)
{
    TRgbaImage picture(static_cast<int32_t>(ARows[0].size()), static_cast<int32_t>(ARows.size()));
    for (size_t y = 0; y < ARows.size(); ++y)
        for (size_t x = 0; x < ARows[y].size(); ++x) {
            const size_t k = AKeys.find(ARows[y][x]);
            if (k != std::string::npos) picture.Row(static_cast<int32_t>(y))[x] = AColors[k];
        }
    return picture;
}

} // namespace qm::test

namespace qm::test {

// ASide x ASide: a square of earth (two browns) on grass (two greens), dappled in 2-pixel
// blobs; read as an island.
inline TRgbaImage IslandSamplePicture(int32_t ASide = 48)
{
    static const TAlphaColor colors[] = {0xFF305020, 0xFF4A7030, 0xFF907050, 0xFFA88860};
    TRgbaImage picture(ASide, ASide);
    const int32_t a = ASide / 4, b = ASide - ASide / 4;
    for (int32_t y = 0; y < ASide; ++y)
        for (int32_t x = 0; x < ASide; ++x) {
            const bool earth = x >= a && x < b && y >= a && y < b;
            const uint32_t h = (static_cast<uint32_t>(x / 2) * 73856093u) ^ (static_cast<uint32_t>(y / 2) * 19349663u) ^
                               (earth ? 7u : 9u);
            picture.Row(y)[x] = colors[(earth ? 2 : 0) + (h >> 3) % 2];
        }
    return picture;
}

} // namespace qm::test
