#include "shell/ui/USystemFonts.h"

#include "shell/UAppInfo.h"

#include <QFontDatabase>
#include <QString>

#include <filesystem>
#include <map>

namespace qm {

namespace fs = std::filesystem;

namespace {

const char* const GFontResources[] = {
    "FONT_INTER_REGULAR",      "FONT_INTER_MEDIUM",       "FONT_INTER_SEMIBOLD",      "FONT_INTER_BOLD",
    "FONT_MONO_REGULAR",       "FONT_MONO_MEDIUM",        "FONT_SOURCESANS_REGULAR",  "FONT_SOURCESANS_MEDIUM",
    "FONT_SOURCESANS_SEMIBOLD", "FONT_SOURCESANS_BOLD",   "FONT_PLEXSANS_REGULAR",    "FONT_PLEXSANS_MEDIUM",
    "FONT_PLEXSANS_SEMIBOLD",  "FONT_PLEXSANS_BOLD",      "FONT_ATKINSON_REGULAR",    "FONT_ATKINSON_MEDIUM",
    "FONT_ATKINSON_SEMIBOLD",  "FONT_ATKINSON_BOLD",      "FONT_PLEXMONO_REGULAR",    "FONT_PLEXMONO_MEDIUM",
    "FONT_CODEPRO_REGULAR",    "FONT_CODEPRO_MEDIUM",
};

fs::path FontsFolder() { return InstalledDataFolder("fonts"); }

} // namespace

bool RegisterEmbeddedFonts()
{
    const fs::path folder = FontsFolder();
    bool all = !folder.empty();
    for (const char* name : GFontResources) {
        const fs::path file = folder / (std::string(name) + ".woff");
        if (folder.empty() || QFontDatabase::addApplicationFont(QString::fromStdString(file.string())) < 0) all = false;
    }
    return all;
}

bool FontFamilyInstalled(const std::string& AFamily)
{
    if (AFamily.empty() || QString::fromStdString(AFamily).size() >= 32) return false;
    return QFontDatabase::hasFamily(QString::fromStdString(AFamily));
}

bool IsFontInstalled(const std::string& AFamily)
{
    static std::map<std::string, bool> cache;
    const auto it = cache.find(AFamily);
    if (it != cache.end()) return it->second;
    return cache[AFamily] = FontFamilyInstalled(AFamily);
}

} // namespace qm
