#include <gtest/gtest.h>

#include "shell/UFileFilters.h"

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

} // namespace
} // namespace qm
