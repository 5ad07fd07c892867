/*
 * Tests that the crash dialog text starts with the error and adds the sentence on recovery copies
 * only when copies were written, and the log sentence only when a log file is named.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/UCrashReport.h"

namespace qm {
namespace {

TEST(CrashReport, TheDialogMentionsOnlyWhatWasWritten)
{
    const std::string head = "Si è verificato un errore inatteso: boom\r\n\r\n";
    const std::string copies = "I documenti modificati sono stati salvati come copie di recupero. ";
    const std::string log = "I dettagli sono nel file crash-20260101-120000.txt.";
    const struct {
        int32_t Copies;
        std::string LogFile;
        std::string Expected;
    } cases[] = {
        {0, "", head},
        {2, "", head + copies},
        {0, "/home/u/.config/Quillmere/logs/crash-20260101-120000.txt", head + log},
        {1, "/home/u/.config/Quillmere/logs/crash-20260101-120000.txt", head + copies + log},
    };
    // The log sentence names only the file, not its folder.
    for (const auto& c : cases) EXPECT_EQ(CrashDialogText("boom", c.Copies, c.LogFile), c.Expected);
}

} // namespace
} // namespace qm
