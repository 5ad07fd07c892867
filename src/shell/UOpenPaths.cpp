/*
 * Decides whether a path may be opened and words the messages for a refused path or a failed read.
 * CheckOpenPath's verdict feeds OpenPathRefusal, and OpenFailureText is for a file that passed the
 * check but could not be read.
 */
#include "shell/UOpenPaths.h"

#include "model/ULocalization.h"

#include <sys/stat.h>

namespace qm {

TOpenPathCheck CheckOpenPath(const std::string& APath)
{
    struct stat info {};
    // Any stat failure, not only a missing entry, is reported as Missing. stat follows links, so
    // S_ISREG tests the link's target.
    if (APath.empty() || ::stat(APath.c_str(), &info) != 0) return TOpenPathCheck::Missing;
    return S_ISREG(info.st_mode) ? TOpenPathCheck::Ok : TOpenPathCheck::NotRegularFile;
}

std::string OpenPathRefusal(TOpenPathCheck ACheck, const std::string& APath)
{
    switch (ACheck) {
    case TOpenPathCheck::Ok: return {};
    case TOpenPathCheck::Missing: return TranslateFmt("Il file non esiste: %s", APath);
    case TOpenPathCheck::NotRegularFile: return TranslateFmt("Non è un file che si possa aprire: %s", APath);
    }
    return {};
}

std::string OpenFailureText(const std::string& APrefix, const std::string& APath, const std::string& AReason)
{
    if (APath.empty() || AReason.find(APath) != std::string::npos) return APrefix + AReason;
    return APrefix + APath + "\n" + AReason;
}

} // namespace qm
