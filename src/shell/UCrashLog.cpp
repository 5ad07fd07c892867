/*
 * Writes, prunes and reads back the crash logs of one folder. WriteCrashLog names a file from the
 * local time, writes a short CR LF text with WriteFileAtomic and then prunes the folder to 20
 * files. PruneCrashLogs and LatestCrashLog both work from ListLogs, which collects the regular
 * files named "crash-*.txt" with their modification times, so age and order come from those times,
 * not from the names. Every public function catches all exceptions.
 */
#include "shell/UCrashLog.h"

#include "model/UAtomicFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <sys/utsname.h>
#include <vector>

namespace qm {

namespace fs = std::filesystem;

namespace {

bool IsCrashLogName(const std::string& AName)
{
    // The length test keeps "crash-" and ".txt" from overlapping; the shortest accepted name is
    // "crash-.txt".
    return AName.size() >= 10 && AName.starts_with("crash-") && AName.ends_with(".txt");
}

struct TLogEntry {
    fs::path Path;
    fs::file_time_type Time;
};

std::vector<TLogEntry> ListLogs(const fs::path& AFolder)
{
    std::vector<TLogEntry> logs;
    // The iterator throws when the folder cannot be read, and the callers' catch blocks absorb
    // that; an entry whose type or time cannot be read is skipped instead of failing the whole
    // listing.
    for (const auto& entry : fs::directory_iterator(AFolder)) {
        std::error_code error;
        if (!entry.is_regular_file(error) || !IsCrashLogName(entry.path().filename().string())) continue;
        const auto time = entry.last_write_time(error);
        if (!error) logs.push_back({entry.path(), time});
    }
    return logs;
}

// Number of code points counted from the start, cut at a character boundary.
std::string FirstCharacters(const std::string& AText, size_t ACount)
{
    size_t chars = 0;
    for (size_t i = 0; i < AText.size(); ++i) {
        // Continuation bytes (10xxxxxx) are not counted, so the cut falls only before a lead byte:
        // with ACount 2, "aéb" stops before "b" and keeps both bytes of "é".
        if ((static_cast<unsigned char>(AText[i]) & 0xC0) == 0x80) continue;
        if (chars == ACount) return AText.substr(0, i);
        ++chars;
    }
    return AText;
}

std::tm LocalTime(std::time_t ATime)
{
    std::tm tm {};
    // localtime_r fills the caller's struct instead of shared static storage.
    localtime_r(&ATime, &tm);
    return tm;
}

} // namespace

std::string SystemDescription()
{
    struct utsname name {};
    // When uname fails, the plain platform name is used.
    if (uname(&name) != 0) return "Linux";
    return fmt::format("{} {} {}", name.sysname, name.release, name.version);
}

std::string WriteCrashLog(const std::string& AFolder, const std::string& AVersion, const std::string& AExceptionClass,
                          const std::string& AMessage, const std::string& ALastAction)
{
    try {
        fs::create_directories(AFolder);
        const auto now = std::chrono::system_clock::now();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        const std::tm tm = LocalTime(seconds);
        const std::string stamp = fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                                              tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        fs::path path = fs::path(AFolder) / ("crash-" + stamp + ".txt");
        // A second crash in the same second gets "-2", then "-3" and so on, so an earlier log is
        // never overwritten.
        for (int n = 2; fs::exists(path); ++n) path = fs::path(AFolder) / fmt::format("crash-{}-{}.txt", stamp, n);

        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        // tm_gmtoff is in seconds east of UTC; converted to minutes, an offset of -330 prints as
        // "-05:30".
        const long offset = tm.tm_gmtoff / 60;
        const std::string date = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}{}{:02}:{:02}", tm.tm_year + 1900,
                                             tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis,
                                             offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
        // The text starts with a fixed three-byte prefix, which LatestCrashLog strips again when
        // it reads the file.
        std::string text = "\xEF\xBB\xBF";
        text += "Quillmere " + AVersion + "\r\n";
        text += "Data: " + date + "\r\n";
        text += "Sistema: " + SystemDescription() + "\r\n";
        text += "Eccezione: " + AExceptionClass + "\r\n";
        text += "Messaggio: " + AMessage + "\r\n";
        text += "Ultima azione: " + ALastAction + "\r\n";
        WriteFileAtomic(path, text);
        // Pruning runs after writing, so the new file, the newest by time, is one of the 20 kept.
        PruneCrashLogs(AFolder, 20);
        return path.string();
    } catch (...) {
        return {};
    }
}

void PruneCrashLogs(const std::string& AFolder, int AKeep)
{
    try {
        if (!fs::is_directory(AFolder)) return;
        auto logs = ListLogs(AFolder);
        if (static_cast<int>(logs.size()) <= AKeep) return;
        // Newest first; equal times fall back to file names in descending order, so the order is
        // always the same.
        std::sort(logs.begin(), logs.end(), [](const TLogEntry& A, const TLogEntry& B) {
            if (A.Time != B.Time) return A.Time > B.Time;
            return A.Path.filename().string() > B.Path.filename().string();
        });
        // A negative AKeep is treated as 0 and removes every log; a file that cannot be removed is
        // skipped and the rest are still tried.
        for (size_t i = static_cast<size_t>(std::max(AKeep, 0)); i < logs.size(); ++i) {
            std::error_code error;
            fs::remove(logs[i].Path, error);
        }
    } catch (...) {
    }
}

bool LatestCrashLog(const std::string& AFolder, int ADays, std::string& AFileName, std::string& AText)
{
    AFileName.clear();
    AText.clear();
    try {
        if (!fs::is_directory(AFolder)) return false;
        const auto logs = ListLogs(AFolder);
        if (logs.empty()) return false;
        const TLogEntry* newest = &logs.front();
        for (const auto& log : logs)
            if (log.Time > newest->Time) newest = &log;
        const auto age = fs::file_time_type::clock::now() - newest->Time;
        // Age counts whole days, rounded down: a log 47 hours old is 1 day old, so ADays 0 accepts
        // only logs younger than 24 hours.
        const auto days = std::chrono::duration_cast<std::chrono::hours>(age).count() / 24;
        if (days > ADays) return false;
        std::string text = ReadWholeFile(newest->Path);
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        AFileName = newest->Path.filename().string();
        // The 4000 is counted in code points by FirstCharacters, not in bytes.
        AText = FirstCharacters(text, 4000);
        return true;
    } catch (...) {
        // Both outputs are cleared again, so a failure part-way never leaves a name without its
        // text.
        AFileName.clear();
        AText.clear();
        return false;
    }
}

} // namespace qm
