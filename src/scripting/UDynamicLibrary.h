#pragma once
// Loading a shared library at run time and looking up its entry points by name.

#include <string>

namespace qm {

using TLibraryHandle = void*;

// Loads the library at APath (or, for a bare file name, wherever the dynamic loader finds it);
// null when it cannot be loaded. Never raises.
TLibraryHandle LoadDynamicLibrary(const std::string& APath);
// Null for a null handle or a name the library does not export.
void* GetLibraryProc(TLibraryHandle AHandle, const char* AName);
// Nothing for a null handle.
void FreeDynamicLibrary(TLibraryHandle AHandle);
// The file name of a shared library with a major version: "lua5.4", "0" gives "liblua5.4.so.0".
std::string LibraryFileName(const std::string& ABaseName, const std::string& AVersion);

} // namespace qm
