#pragma once
// The records of writes in progress that the program keeps in the settings folder (TWriteRecord),
// for tests of what killed writers leave.

#include <string>
#include <vector>

#include "FailingWrite.h"
#include "model/UWriteRecords.h"

namespace qm::test {

// The records in the records folder: one for each write in progress, or killed and not yet swept.
inline std::vector<std::string> PendingWriteRecords()
{
    std::vector<std::string> names = FolderNames(WriteRecordsFolder());
    std::erase_if(names, [](const std::string& AName) { return !AName.ends_with(".record"); });
    return names;
}

} // namespace qm::test
