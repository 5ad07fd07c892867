#pragma once
// The output folder of an exporter script: every name a script gives is confined to one
// folder. Names are relative ("a.png", "data/level.json"); absolute names, parent references,
// empty pieces and names the file system would trim are refused, and no symbolic link inside
// the folder is followed, for reading or writing. Files are replaced atomically.

#include <functional>
#include <string>
#include <string_view>

namespace qm {

class TLuaRuntime;

class TScriptOutput {
public:
    static constexpr uint64_t kMaxReadBytes = 67108864;

    // An empty AReadFolder reads from AFolder.
    TScriptOutput(std::string AFolder, std::string AReadFolder);

    const std::string& Folder() const { return FFolder; }
    const std::string& ReadFolder() const { return FReadFolder; }
    // The full path of AName inside the folder; "Nome di file non valido: %s" when refused.
    std::string Resolve(const std::string& AName) const;
    // False and an empty text when the file does not exist below the read folder.
    bool ReadText(const std::string& AName, std::string& AText) const;
    // Creates the missing folders and replaces the file; AOnSlice as WriteFileAtomic calls it.
    void WriteBytes(const std::string& AName, std::string_view ABytes,
                    const std::function<void()>& AOnSlice = {}) const;

private:
    std::string FFolder;
    std::string FReadFolder;
};

void DefineOutputClass(TLuaRuntime& ARuntime);
// A not-owned "output" object: its creator frees it after the script.
void PushOutput(TLuaRuntime& ARuntime, TScriptOutput& AOutput);

} // namespace qm
