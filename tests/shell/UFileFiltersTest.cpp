#include <gtest/gtest.h>

#include "shell/UFileFilters.h"

#include "support/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace qm {
namespace {

TEST(FileFilters, EntriesBecomeDescriptionsWithTheirPatterns)
{
    using TList = std::vector<std::string>;
    EXPECT_EQ(FileDialogFilters("Progetti e file Aseprite|*.quillmere;*.aseprite;*.ase|Progetto Quillmere (*.quillmere)|"
                                "*.quillmere|Aseprite (*.aseprite, *.ase)|*.aseprite;*.ase"),
              (TList{"Progetti e file Aseprite (*.quillmere *.QUILLMERE *.aseprite *.ASEPRITE *.ase *.ASE)",
                     "Progetto Quillmere (*.quillmere *.QUILLMERE)", "Aseprite (*.aseprite *.ASEPRITE *.ase *.ASE)"}));
    // Extensions are found in either spelling.
    EXPECT_EQ(FileDialogFilters("Immagine PNG (*.png)|*.png"), (TList{"Immagine PNG (*.png *.PNG)"}));
    EXPECT_EQ(FileDialogFilters("Tutto|"), (TList{"Tutto (*)"}));
    EXPECT_EQ(FileDialogFilters("Solo descrizione"), (TList{"Solo descrizione (*)"}));
    EXPECT_TRUE(FileDialogFilters("").empty());
}

// Every extension that a file filter of the program lists ("*.ext" in its sources) has a name the
// file dialogs show where no type of the desktop claims it, and the project's own is marked so.
TEST(FileFilters, EveryExtensionTheFiltersListHasAName)
{
    std::set<std::string> listed;
    static const std::regex pattern(R"(\*\.([A-Za-z0-9]+))");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(QM_SOURCE_DIR) / "src")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
        std::stringstream text;
        text << std::ifstream(entry.path()).rdbuf();
        const std::string source = text.str();
        for (auto it = std::sregex_iterator(source.begin(), source.end(), pattern); it != std::sregex_iterator(); ++it)
            listed.insert((*it)[1].str());
    }
    EXPECT_TRUE(listed.contains("quillmere"));
    std::set<std::string> named;
    for (const TProgramFileType& type : ProgramFileTypes()) {
        named.insert(type.Extension);
        EXPECT_EQ(type.Own, std::string(type.Extension) == "quillmere") << type.Extension;
    }
    for (const std::string& extension : listed) EXPECT_TRUE(named.contains(extension)) << extension;
}

} // namespace
} // namespace qm
