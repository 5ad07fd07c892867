#pragma once
// One small text file per unexpected exception in the logs folder, the newest 20 kept.

#include <string>

namespace qm {

// Full path of the log written, or "" on any failure; never raises.
std::string WriteCrashLog(const std::string& AFolder, const std::string& AVersion, const std::string& AExceptionClass,
                          const std::string& AMessage, const std::string& ALastAction);
// Deletes all but the newest AKeep logs ("crash-*.txt") of the folder.
void PruneCrashLogs(const std::string& AFolder, int AKeep);
// The newest log when its age in whole days is at most ADays: its name and first 4000 characters.
bool LatestCrashLog(const std::string& AFolder, int ADays, std::string& AFileName, std::string& AText);

// "Name version build" of the running system, as the crash log and the error report show it.
std::string SystemDescription();

} // namespace qm
