#include "scripting/UDynamicLibrary.h"

#include <dlfcn.h>

namespace qm {

TLibraryHandle LoadDynamicLibrary(const std::string& APath)
{
    try {
        // RTLD_NOW: a library with unresolved symbols fails here, not at its first call.
        return ::dlopen(APath.c_str(), RTLD_NOW | RTLD_LOCAL);
    } catch (...) {
        return nullptr;
    }
}

void* GetLibraryProc(TLibraryHandle AHandle, const char* AName)
{
    if (!AHandle) return nullptr;
    return ::dlsym(AHandle, AName);
}

void FreeDynamicLibrary(TLibraryHandle AHandle)
{
    if (AHandle) ::dlclose(AHandle);
}

std::string LibraryFileName(const std::string& ABaseName, const std::string& AVersion)
{
    return "lib" + ABaseName + ".so." + AVersion;
}

} // namespace qm
