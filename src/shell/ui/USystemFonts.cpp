/*
 * Registers the font files in the installed data folder with the toolkit's application font
 * database, either all at once or one family at a time. A record per table entry remembers whether
 * that file was attempted and which id the database gave it, so each file is read at most once
 * until its family is unregistered. FontFamilyInstalled and IsFontInstalled answer whether the
 * database knows a family, and the second caches its answers.
 */
#include "shell/ui/USystemFonts.h"

#include "shell/UAppInfo.h"
#include "shell/UFontCatalog.h"

#include <QFontDatabase>
#include <QString>

#include <array>
#include <filesystem>
#include <iterator>
#include <map>

namespace qm {

namespace fs = std::filesystem;

namespace {

// The fonts in table order, each with the family it belongs to.
struct TEmbeddedFont {
    // The file's base name; ".woff" is appended to find it in the fonts folder.
    const char* Resource;
    const char* Family;
};

const TEmbeddedFont GFonts[] = {
    {"FONT_INTER_REGULAR", "Inter"},
    {"FONT_INTER_MEDIUM", "Inter"},
    {"FONT_INTER_SEMIBOLD", "Inter"},
    {"FONT_INTER_BOLD", "Inter"},
    {"FONT_MONO_REGULAR", "JetBrains Mono"},
    {"FONT_MONO_MEDIUM", "JetBrains Mono"},
    {"FONT_SOURCESANS_REGULAR", "Source Sans 3"},
    {"FONT_SOURCESANS_MEDIUM", "Source Sans 3"},
    {"FONT_SOURCESANS_SEMIBOLD", "Source Sans 3"},
    {"FONT_SOURCESANS_BOLD", "Source Sans 3"},
    {"FONT_PLEXSANS_REGULAR", "IBM Plex Sans"},
    {"FONT_PLEXSANS_MEDIUM", "IBM Plex Sans"},
    {"FONT_PLEXSANS_SEMIBOLD", "IBM Plex Sans"},
    {"FONT_PLEXSANS_BOLD", "IBM Plex Sans"},
    {"FONT_ATKINSON_REGULAR", "Atkinson Hyperlegible Next"},
    {"FONT_ATKINSON_MEDIUM", "Atkinson Hyperlegible Next"},
    {"FONT_ATKINSON_SEMIBOLD", "Atkinson Hyperlegible Next"},
    {"FONT_ATKINSON_BOLD", "Atkinson Hyperlegible Next"},
    {"FONT_PLEXMONO_REGULAR", "IBM Plex Mono"},
    {"FONT_PLEXMONO_MEDIUM", "IBM Plex Mono"},
    {"FONT_CODEPRO_REGULAR", "Source Code Pro"},
    {"FONT_CODEPRO_MEDIUM", "Source Code Pro"},
};
constexpr size_t kFontCount = std::size(GFonts);

// Per font of the table: tried (each file is read at most once a process) and registered.
struct TRegistration {
    bool Tried = false;
    bool Registered = false;
    // The id from addApplicationFont; a negative id means the file did not load.
    int Id = -1;  // the font database's, while registered
};
// Indexed in parallel with GFonts, one record per font file.
std::array<TRegistration, kFontCount> GRegistrations;

fs::path FontsFolder() { return InstalledDataFolder("fonts"); }

// Returns the recorded result. A file that failed to load once keeps answering false, without
// being read again, until UnregisterEmbeddedFamily resets its record.
bool RegisterFont(size_t AIndex, const fs::path& AFolder)
{
    TRegistration& registration = GRegistrations[AIndex];
    // Without the folder nothing is tried: a later call may find it.
    if (!registration.Tried && !AFolder.empty()) {
        registration.Tried = true;
        const fs::path file = AFolder / (std::string(GFonts[AIndex].Resource) + ".woff");
        registration.Id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
        registration.Registered = registration.Id >= 0;
    }
    return registration.Registered;
}

} // namespace

bool RegisterEmbeddedFonts()
{
    const fs::path folder = FontsFolder();
    // An empty fonts folder makes the answer false, even though the loop still reports files
    // already registered in earlier calls.
    bool all = !folder.empty();
    for (size_t i = 0; i < kFontCount; ++i)
        if (!RegisterFont(i, folder)) all = false;
    return all;
}

// False for a family that is not in the table. Otherwise it answers true only if every file of the
// family is registered.
bool RegisterEmbeddedFamily(const std::string& AFamily)
{
    bool bundled = false, untried = false;
    for (size_t i = 0; i < kFontCount; ++i)
        if (AFamily == GFonts[i].Family) {
            bundled = true;
            untried = untried || !GRegistrations[i].Tried;
        }
    if (!bundled) return false;
    // The folder is looked up only when some file of the family has not been attempted; otherwise
    // an empty path makes RegisterFont return only what it recorded.
    const fs::path folder = untried ? FontsFolder() : fs::path();
    bool all = true;
    for (size_t i = 0; i < kFontCount; ++i)
        if (AFamily == GFonts[i].Family && !RegisterFont(i, folder)) all = false;
    return all;
}

bool RegisterStartupFonts()
{
    // Registers the first family of each catalog, the interface one and the monospaced one; true
    // only if both are fully registered.
    const bool ui = RegisterEmbeddedFamily(FontCatalog(false).front().Family);
    const bool mono = RegisterEmbeddedFamily(FontCatalog(true).front().Family);
    return ui && mono;
}

void UnregisterEmbeddedFamily(const std::string& AFamily)
{
    for (size_t i = 0; i < kFontCount; ++i) {
        if (AFamily != GFonts[i].Family) continue;
        if (GRegistrations[i].Registered) QFontDatabase::removeApplicationFont(GRegistrations[i].Id);
        // Resets the record even for a file that failed, so a later registration call reads the
        // file again.
        GRegistrations[i] = TRegistration();
    }
}

bool FontFamilyInstalled(const std::string& AFamily)
{
    // Empty names and names of 32 or more UTF-16 units are refused without asking the database: a
    // 40-character name answers false.
    if (AFamily.empty() || QString::fromStdString(AFamily).size() >= 32) return false;
    return QFontDatabase::hasFamily(QString::fromStdString(AFamily));
}

bool IsFontInstalled(const std::string& AFamily)
{
    // Answers are kept for the life of the process, so registering a family later does not change
    // an answer already cached for it.
    static std::map<std::string, bool> cache;
    const auto it = cache.find(AFamily);
    if (it != cache.end()) return it->second;
    return cache[AFamily] = FontFamilyInstalled(AFamily);
}

} // namespace qm
