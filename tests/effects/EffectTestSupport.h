#pragma once
// Helpers of the effect tests: a small effect with one parameter of every kind, a runner for
// the independent Python checks, and a temporary folder that serves as the settings folder.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "effects/UEffectTypes.h"
#include "model/UPixelBuffer.h"

namespace qm::test {

struct TProbeOptions {
    bool Animated = false;
    bool PlaceBelow = false;
    bool NeedsShape = true;
};

// Paints ink 0 on the pixels next to the shape (two pixels deep on odd steps) and, with "take"
// on, removes the shape: all of it for a still run, every other column (shifting each step) for
// an animated one, so that the removals differ from step to step.
class TProbeEffect : public TEffect {
public:
    explicit TProbeEffect(std::string AId = "probe", bool AAnimated = false) : FId(std::move(AId))
    {
        FOptions.Animated = AAnimated;
    }
    TProbeEffect(std::string AId, TProbeOptions AOptions) : FId(std::move(AId)), FOptions(AOptions) {}
    std::string Id() const override { return FId; }
    std::string Name() const override { return "Sonda"; }
    TEffectFamily Family() const override { return TEffectFamily::Light; }
    bool Animated() const override { return FOptions.Animated; }
    bool PlaceBelow() const override { return FOptions.PlaceBelow; }
    bool NeedsShape() const override { return FOptions.NeedsShape; }
    bool TakesPixels(const TEffectSettings& ASettings) const override { return ASettings.Values[1] != 0; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("size", "Dimensione", 1, 10, 3),
                TEffectParam::Bool("take", "Prendi", false),
                TEffectParam::Choice("mode", "Modo", {"A", "B", "C"}, 1),
                TEffectParam::Color("color", "Colore", 0x80FF8000u),
                TEffectParam::Point("center", "Centro", TEffectAnchor::ShapeCenter),
                TEffectParam::Int("gap", "Spazio", -5, 5, 0).When("take")};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override { return {ASettings.Colors[3]}; }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (AInput.InShape(x, y)) {
                    if (AInput.Value(1) != 0 && (!FOptions.Animated || (x + AFrame) % 2 == 0))
                        AOutput.Remove().SetPixel(x, y, 1);
                    continue;
                }
                if (AInput.Distance(x, y) <= 1.0f + AFrame % 2) {
                    if (AInput.CanPaint(x, y))
                        AOutput.Paint().SetPixel(x, y, AInput.Ink[0]);
                    else
                        AOutput.Clipped = true;
                }
            }
    }

private:
    std::string FId;
    TProbeOptions FOptions;
};

// A fresh folder under the system's temporary folder, removed with its content.
class TTempFolder {
public:
    TTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-effects-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// Points XDG_CONFIG_HOME at a temporary folder while alive.
class TConfigHomeGuard {
public:
    TConfigHomeGuard()
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) FOld = old, FHadOld = true;
        setenv("XDG_CONFIG_HOME", FFolder.Path().c_str(), 1);
    }
    ~TConfigHomeGuard()
    {
        if (FHadOld)
            setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    const std::filesystem::path& Path() const { return FFolder.Path(); }

private:
    TTempFolder FFolder;
    std::string FOld;
    bool FHadOld = false;
};

inline std::string ReadWholeFile(const std::filesystem::path& APath)
{
    std::ifstream in(APath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteWholeFile(const std::filesystem::path& APath, const std::string& AText)
{
    std::ofstream out(APath, std::ios::binary | std::ios::trunc);
    out << AText;
}

// The Debian interpreter, which carries python3-scipy; any other python3 as a fallback.
inline std::string PythonProgram()
{
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

struct TPythonResult {
    int Status = -1;
    std::string Output;
};

// Runs a Python script with AInput as a file whose path is the script's first argument.
inline TPythonResult RunPython(const std::string& AScript, const std::string& AInput)
{
    TTempFolder folder;
    WriteWholeFile(folder.Path() / "script.py", AScript);
    WriteWholeFile(folder.Path() / "input.txt", AInput);
    const std::string command = PythonProgram() + " '" + (folder.Path() / "script.py").string() + "' '" +
                                (folder.Path() / "input.txt").string() + "'";
    TPythonResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 65536> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.Output.append(buffer.data(), got);
    result.Status = pclose(pipe);
    return result;
}

// The buffer as text rows: '.' for index 0, AOne + (index - 1) for the others.
inline std::vector<std::string> PixelRows(const TPixelBuffer& ABuffer, char AOne)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < ABuffer.Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < ABuffer.Width(); ++x) {
            const uint8_t v = ABuffer.GetPixel(x, y);
            row += v == 0 ? '.' : static_cast<char>(AOne - 1 + v);
        }
        rows.push_back(row);
    }
    return rows;
}

// A mask buffer from rows of '#' (set) and '.' (clear).
inline std::unique_ptr<TPixelBuffer> MaskFromRows(const std::vector<std::string>& ARows, uint8_t AValue = 1)
{
    auto buffer = TPixelBuffer::Create(static_cast<int32_t>(ARows[0].size()), static_cast<int32_t>(ARows.size()));
    for (size_t y = 0; y < ARows.size(); ++y)
        for (size_t x = 0; x < ARows[y].size(); ++x)
            if (ARows[y][x] != '.') buffer->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), AValue);
    return buffer;
}

} // namespace qm::test
