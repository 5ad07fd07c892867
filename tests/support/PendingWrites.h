#pragma once
// The records of writes in progress that the program keeps in the settings folder (TWriteRecord),
// for tests of what killed writers leave.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FailingWrite.h"
#include "model/UWriteRecords.h"

namespace qm::test {

// The records in the records folder, in its subfolders too: one for each write in progress, or
// killed and not yet swept (their paths below the records folder, sorted).
inline std::vector<std::string> PendingWriteRecords()
{
    std::vector<std::string> names;
    std::error_code error;
    const std::filesystem::path root = WriteRecordsFolder();
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().ends_with(".record")) names.push_back(it->path().lexically_relative(root).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace qm::test
