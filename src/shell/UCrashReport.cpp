/*
 * Puts together the crash dialog's message from translated sentences, adding the recovery sentence
 * and the log-file sentence only when each applies.
 */
#include "shell/UCrashReport.h"

#include <filesystem>

#include "model/ULocalization.h"

namespace qm {

std::string CrashDialogText(const std::string& AMessage, int32_t ARecoveryCopies, const std::string& ALogFile)
{
    std::string text = Translate("Si è verificato un errore inatteso: ") + AMessage + "\r\n\r\n";
    if (ARecoveryCopies > 0) text += Translate("I documenti modificati sono stati salvati come copie di recupero. ");
    if (!ALogFile.empty())
        text += Translate("I dettagli sono nel file ") + std::filesystem::path(ALogFile).filename().string() + ".";
    return text;
}

} // namespace qm
