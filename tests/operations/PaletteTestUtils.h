#pragma once
// Shared fixtures of the palette tests: a document with a palette and painted cels, a history
// that counts its recorded steps, and checks of refusal messages.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "algorithms/UPngTestSupport.h"
#include "model/UHistory.h"
#include "model/USpriteDocument.h"

namespace qm::test {

inline TAlphaColor Rgb(uint32_t ARgb) { return 0xFF000000u | ARgb; }

// An opaque grey per index, so colours tell indices apart.
inline TAlphaColor GreyOf(int32_t AIndex)
{
    const auto v = static_cast<TAlphaColor>(AIndex * 10);
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

inline void FillPalette(TPalette& APalette, int32_t ACount)
{
    for (int32_t i = 1; i <= ACount; ++i) APalette.Add(GreyOf(i), "c" + std::to_string(i));
}

inline std::vector<TAlphaColor> ColorsOf(const TPalette& APalette)
{
    std::vector<TAlphaColor> result;
    for (int32_t i = 1; i <= APalette.Count(); ++i) result.push_back(APalette.GetColor(i));
    return result;
}

// Every cel's bytes, frame by frame and layer by layer.
inline std::vector<std::vector<uint8_t>> CelBytesOf(const TSpriteDocument& ADocument)
{
    std::vector<std::vector<uint8_t>> result;
    for (int32_t f = 0; f < ADocument.FrameCount(); ++f)
        for (int32_t l = 0; l < ADocument.LayerCount(); ++l) {
            const TPixelBuffer& cel = ADocument.Cel(l, f);
            result.emplace_back(cel.Data(), cel.Data() + cel.ByteSize());
        }
    return result;
}

// Counts the steps the history records (its change event fires once per Execute).
struct TCountingHistory {
    TCountingHistory() : History(64 << 20)
    {
        History.SetOnChange([this](THistory&) { ++Changes; });
    }
    THistory History;
    int32_t Changes = 0;
};

template <typename TException, typename TFunc>
void ExpectRefused(TFunc AFunc, const std::string& AMessage)
{
    try {
        AFunc();
        ADD_FAILURE() << "no exception, expected " << AMessage;
    } catch (const TException& e) {
        EXPECT_EQ(std::string(e.what()), AMessage);
    }
}

} // namespace qm::test

namespace qm::test {

// A fresh private folder, removed with everything in it at the end of the test.
class TTempFolder {
public:
    TTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-ops-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TTempFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(const std::string& AName) const { return FPath + "/" + AName; }

private:
    std::string FPath;
};

inline void WriteText(const std::string& AFileName, const std::string& AText)
{
    std::ofstream out(AFileName, std::ios::binary);
    out << AText;
}

inline std::string ReadText(const std::string& AFileName)
{
    std::ifstream in(AFileName, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string Quoted(const std::string& APath) { return "'" + APath + "'"; }

} // namespace qm::test
