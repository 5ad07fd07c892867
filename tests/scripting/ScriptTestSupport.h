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

// Lua code that makes ALevels coroutines, each suspended inside a block whose closing handler
// closes the coroutine made before it, and then closes the last one: the closings nest ALevels
// deep. It raises what the outermost close answered.
inline std::string NestedClosings(int ALevels)
{
    return "local last for i = 1, " + std::to_string(ALevels) +
           " do local previous = last local co = coroutine.create(function() "
           "local x <close> = setmetatable({}, {__close = function() if previous then local ok, e = "
           "coroutine.close(previous) if not ok then error(e, 0) end end end}) coroutine.yield() end) "
           "coroutine.resume(co) last = co end local ok, e = coroutine.close(last) error(e, 0)";
}

} // namespace qm::test
