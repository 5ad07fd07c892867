#pragma once
// The words of the crash dialog, kept apart from the dialog so they can be checked alone.

#include <cstdint>
#include <string>

namespace qm {

// "Si è verificato un errore inatteso: " and the message, two line breaks (CR LF), then the
// sentence about recovery copies when at least one was saved and the one naming the log file
// (its name without folder) when there is one. Translated.
std::string CrashDialogText(const std::string& AMessage, int32_t ARecoveryCopies, const std::string& ALogFile);

} // namespace qm
