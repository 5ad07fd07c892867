#pragma once
// Shared fixtures of the scripting tests: a private temporary folder made with mkdtemp (mode
// 0700, a unique name, removed afterwards) and small file helpers.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "scripting/UScriptLibrary.h"

namespace qm::test {

class TTempFolder {
public:
    TTempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qm-scripting-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TTempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(FPath, error);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& AName) const { return (std::filesystem::path(FPath) / AName).string(); }

private:
    std::string FPath;
};

inline void WriteFile(const std::string& APath, const std::string& ABytes)
{
    std::filesystem::create_directories(std::filesystem::path(APath).parent_path());
    std::ofstream out(APath, std::ios::binary | std::ios::trunc);
    out << ABytes;
}

// The message of the exception AAction raises, "" when it raises none.
inline std::string ErrorOf(const std::function<void()>& AAction)
{
    try {
        AAction();
    } catch (const std::exception& E) {
        return E.what();
    }
    return {};
}

// Writes AId.lua into AFolder and reads its descriptor.
inline TScriptInfo ReadScriptFile(const std::string& AFolder, const std::string& AId, const std::string& ACode)
{
    const std::string path = (std::filesystem::path(AFolder) / (AId + ".lua")).string();
    WriteFile(path, ACode);
    TScriptInfo info;
    info.Id = AId;
    info.FileName = path;
    info.Reload();
    return info;
}

inline TScriptInfo ReadScriptFile(const TTempFolder& AFolder, const std::string& AId, const std::string& ACode)
{
    return ReadScriptFile(AFolder.Path(), AId, ACode);
}

inline std::string ReadFile(const std::string& APath)
{
    std::ifstream in(APath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace qm::test
