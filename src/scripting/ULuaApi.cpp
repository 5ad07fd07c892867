/*
 * Finds, loads and binds the Lua 5.4 shared library once per process. EnsureLuaLibrary runs
 * SearchAndLoad under std::call_once; it tries the first search folder that holds the file, else
 * the bare file name through the dynamic loader. LoadLocked binds every entry point into a local
 * table, copies it into LuaApi and only then publishes the handle in GHandle, which doubles as the
 * loaded flag (acquire reads, release store). GLoadMutex serialises every load. A failed attempt
 * throws out of call_once, leaving the flag unset so the next call retries. ProbeLuaLibrary does
 * the same load and bind into a scratch table and unloads.
 */
#include "scripting/ULuaApi.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "model/ULocalization.h"
#include "scripting/UDynamicLibrary.h"
#include "shell/UAppInfo.h"

namespace qm {

// Written only by LoadLocked, under GLoadMutex and before GHandle is set.
TLuaApi LuaApi;

namespace {

namespace fs = std::filesystem;

// Serialises loads between EnsureLuaLibrary and LoadLuaLibraryFrom.
std::mutex GLoadMutex;
std::once_flag GLoadOnce;
// Non-null once LuaApi holds a complete table.
std::atomic<TLibraryHandle> GHandle{nullptr};
std::atomic<bool> GSourceTreeSearch{false};

// Carries a failed first load out of std::call_once, which then lets the next call try again.
class ELoadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string FileNamePart(const std::string& APath) { return fs::path(APath).filename().string(); }

bool FileExists(const std::string& APath)
{
    std::error_code error;
    return fs::is_regular_file(APath, error);
}

// Loads and binds APath (a path, or the bare file name for the dynamic loader) into ATable.
// On success the caller owns AHandle.
bool LoadAndBind(const std::string& APath, TLuaApi& ATable, TLibraryHandle& AHandle, std::string& AError)
{
    // On a binding failure below, the handle is freed again and AHandle reset to null.
    AHandle = LoadDynamicLibrary(APath);
    if (!AHandle) {
        AError = TranslateFmt("Impossibile caricare il componente degli script: %s", APath);
        return false;
    }
    std::string missing;
    // Copied, so the lambda captures the value rather than the reference parameter.
    const TLibraryHandle handle = AHandle;
    if (!BindLuaApi([handle](const char* AName) { return GetLibraryProc(handle, AName); }, ATable, missing)) {
        FreeDynamicLibrary(AHandle);
        AHandle = nullptr;
        AError = TranslateFmt("Componente degli script non valido (%s): manca %s", APath, missing);
        return false;
    }
    return true;
}

// Under GLoadMutex.
bool LoadLocked(const std::string& APath, bool AThroughLoader, std::string& AError)
{
    AError.clear();
    // Checked again under the lock, since another caller may have loaded the library meanwhile.
    if (GHandle.load(std::memory_order_acquire)) return true;
    // A name resolved through the dynamic loader is not a file path, so it is not checked on disk.
    if (!AThroughLoader && !FileExists(APath)) {
        AError = TranslateFmt("Componente degli script mancante: %s", FileNamePart(APath));
        return false;
    }
    TLuaApi table;
    TLibraryHandle handle = nullptr;
    if (!LoadAndBind(APath, table, handle, AError)) return false;
    // The table is filled and copied before the release store, so a reader that sees GHandle set
    // through an acquire load sees the whole table.
    LuaApi = table;
    GHandle.store(handle, std::memory_order_release);
    return true;
}

bool SearchAndLoad(std::string& AError)
{
    std::lock_guard lock(GLoadMutex);
    if (GHandle.load(std::memory_order_acquire)) return true;
    for (const std::string& folder : LuaSearchFolders()) {
        const std::string path = (fs::path(folder) / LuaLibraryFileName()).string();
        // Only the first folder holding the file is tried. If that file fails to load, neither
        // later folders nor the system library are tried.
        if (FileExists(path)) return LoadLocked(path, false, AError);
    }
    // The system's library, wherever the dynamic loader keeps it.
    std::string error;
    // The loader's own error is dropped; the message names only the file.
    if (LoadLocked(LuaLibraryFileName(), true, error)) return true;
    AError = TranslateFmt("Componente degli script mancante: %s", LuaLibraryFileName());
    return false;
}

} // namespace

const std::vector<const char*>& LuaEntryPointNames()
{
    static const std::vector<const char*> names = {
#define QM_LUA_NAME(name) #name,
        QM_LUA_ENTRY_POINTS(QM_LUA_NAME)
#undef QM_LUA_NAME
    };
    return names;
}

std::string LuaPlatformFolder() { return "linux-x86_64"; }

std::string LuaLibraryFileName() { return LibraryFileName("lua5.4", "0"); }

std::vector<std::string> LuaSearchFolders()
{
    // Beside the program, then the installed data folder.
    const std::string program = ProgramFolder();
    std::vector<std::string> folders = DataSearchFolders(program);
    // With no data folders, an empty list is returned, even in source-tree mode.
    if (folders.empty()) return folders;
    std::error_code error;
    // Never a folder above the program, where anyone who can write there could plant a library,
    // unless a test asks for the development tree's Lua build.
    if (!GSourceTreeSearch.load()) return folders;
    for (fs::path folder = program; !folder.empty(); folder = folder.parent_path()) {
        const fs::path candidate = folder / "thirdparty" / "lua" / "bin" / LuaPlatformFolder();
        if (fs::is_directory(candidate, error)) {
            folders.push_back(candidate.string());
            break;
        }
        // At the root, parent_path returns the same path; this stops the walk there.
        if (folder == folder.parent_path()) break;
    }
    return folders;
}

void SetLuaSourceTreeSearch(bool AValue) { GSourceTreeSearch.store(AValue); }

bool BindLuaApi(const std::function<void*(const char*)>& ALookup, TLuaApi& ATable, std::string& AMissing)
{
    AMissing.clear();
    // Every name is looked up even after a miss; only the first missing name is reported.
    const auto bind = [&](auto& AEntry, const char* AName) {
        void* address = ALookup(AName);
        // Casts to the member's function-pointer type; a missing symbol leaves the member null.
        AEntry = reinterpret_cast<std::remove_reference_t<decltype(AEntry)>>(address);
        if (!address && AMissing.empty()) AMissing = AName;
    };
#define QM_LUA_BIND(name) bind(ATable.name, #name);
    QM_LUA_ENTRY_POINTS(QM_LUA_BIND)
#undef QM_LUA_BIND
    return AMissing.empty();
}

bool LoadLuaLibraryFrom(const std::string& APath, std::string& AError)
{
    std::lock_guard lock(GLoadMutex);
    return LoadLocked(APath, false, AError);
}

bool EnsureLuaLibrary(std::string& AError)
{
    AError.clear();
    if (GHandle.load(std::memory_order_acquire)) return true;
    try {
        // When the callable throws, std::call_once leaves GLoadOnce unset, so a later call runs
        // the search again.
        std::call_once(GLoadOnce, [] {
            std::string error;
            if (!SearchAndLoad(error)) throw ELoadFailure(error);
        });
        return true;
    } catch (const ELoadFailure& E) {
        AError = E.what();
        return false;
    }
}

bool ProbeLuaLibrary(const std::string& APath, std::string& AError)
{
    AError.clear();
    if (!FileExists(APath)) {
        AError = TranslateFmt("Componente degli script mancante: %s", FileNamePart(APath));
        return false;
    }
    TLuaApi table;
    TLibraryHandle handle = nullptr;
    if (!LoadAndBind(APath, table, handle, AError)) return false;
    // Unloads straight away; LuaApi and GHandle are never touched.
    FreeDynamicLibrary(handle);
    return true;
}

} // namespace qm
