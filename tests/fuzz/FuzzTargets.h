#pragma once
// The fuzz targets of this folder, for the replay of their corpora in the normal build.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qm::test {

using TFuzzEntry = int (*)(const uint8_t* AData, size_t ASize);

struct TFuzzTarget {
    std::string Name;  // fuzz_<Name>.cpp, corpus/<Name>/
    TFuzzEntry Entry;
};

const std::vector<TFuzzTarget>& FuzzTargets();

// Test names and messages show the target's name.
inline void PrintTo(const TFuzzTarget& ATarget, std::ostream* AStream) { *AStream << ATarget.Name; }

} // namespace qm::test
