/*
 * Tests TPaletteLibrary, which gathers palette presets from a built-in folder and a personal
 * folder, together with TPalettePreset, which holds one palette file and builds a palette from it,
 * and the palette built in code. A template preset takes the current palette's colours and cuts or
 * extends them to the template's depth and limit, while a plain preset gives a copy of its own
 * palette. The fixture creates both folders in a temporary folder before each test, and Names
 * reads preset names in library order. Further checks cover saving into the personal folder with
 * file name sanitising, the default palette in two languages, and the palettes shipped with the
 * build.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "operations/PaletteTestUtils.h"
#include "operations/UDefaultPalette.h"
#include "operations/UPaletteFiles.h"
#include "operations/UPaletteLibrary.h"
#include "operations/UPalettePreset.h"
#include "shell/UAppInfo.h"
#include "support/TestPaths.h"

using namespace qm;
using namespace qm::test;

namespace {

class PaletteLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Load reads these folders, so they must exist before any test writes into them.
        std::filesystem::create_directories(BuiltIn());
        std::filesystem::create_directories(Personal());
    }
    std::string BuiltIn() const { return Folder.File("builtin"); }
    std::string Personal() const { return Folder.File("personal"); }
    static void WritePalette(const std::string& AFileName, const std::string& AName, const std::string& AExtra = {})
    {
        // Writes a one-colour GIMP file; AExtra goes between the name line and the colour, where
        // comment lines belong.
        WriteText(AFileName, "GIMP Palette\nName: " + AName + "\n" + AExtra + "1 2 3\n");
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < Library.Count(); ++i) names.push_back(Library.Presets(i).Name());
        return names;
    }

    TTempFolder Folder;
    TPaletteLibrary Library;
};

// A template preset file with the given comment lines.
std::unique_ptr<TPalettePreset> TemplatePreset(const TTempFolder& AFolder, const std::string& AComments)
{
    const std::string file = AFolder.File("template.gpl");
    // The Template line makes the preset a template, and AComments adds its limits after that
    // line.
    WriteText(file, "GIMP Palette\nName: Modello\n# Template: yes\n" + AComments);
    return std::make_unique<TPalettePreset>(file, true);
}

} // namespace

TEST_F(PaletteLibraryTest, ScansBuiltInThenPersonalAndRecordsBrokenFiles)
{
    WritePalette(BuiltIn() + "/b.gpl", "Bosco");
    WritePalette(BuiltIn() + "/a.GPL", "Alba");
    WriteText(BuiltIn() + "/c.hex", "ff0000\n");
    WriteText(BuiltIn() + "/notes.txt", "not a palette");
    WriteText(BuiltIn() + "/broken.gpl", "GIMP Palette\n1 2\n");
    std::filesystem::create_directories(BuiltIn() + "/sub");
    WritePalette(BuiltIn() + "/sub/deep.gpl", "Profondo");
    WritePalette(Personal() + "/mine.gpl", "bosco");
    ASSERT_EQ(::mkfifo((Personal() + "/pipe.gpl").c_str(), 0600), 0);  // would block a reader
    Library.Load(BuiltIn(), Personal());

    // Built-in presets come first, in file-name order; the hex file takes its file name as its
    // name; notes.txt, the broken file, the subfolder and the pipe all yield no preset; personal
    // presets follow.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alba", "Bosco", "c", "bosco"}));
    EXPECT_TRUE(Library.Presets(0).ReadOnly());
    EXPECT_FALSE(Library.Presets(3).ReadOnly());
    ASSERT_EQ(Library.Errors().size(), 1u);
    // Each error names the file and then gives the reader's message.
    EXPECT_EQ(Library.Errors()[0], "broken.gpl: Riga 2 della palette non valida: 1 2");
    // Same name in both folders: the built-in one is found first.
    ASSERT_NE(Library.Find("BOSCO"), nullptr);
    EXPECT_TRUE(Library.Find("BOSCO")->ReadOnly());
    EXPECT_EQ(Library.Find("nessuna"), nullptr);
    // An index past the end throws rather than returning a preset.
    EXPECT_THROW(Library.Presets(4), std::out_of_range);

    // A missing built-in folder and an empty personal path give an empty library, and errors from
    // the earlier load are cleared.
    Library.Load(Folder.File("missing"), "");
    EXPECT_EQ(Library.Count(), 0);
    EXPECT_TRUE(Library.Errors().empty());
}

TEST_F(PaletteLibraryTest, SavePersonalSanitisesTheNameAndReplacesTheFile)
{
    // With no personal folder set, saving is refused.
    ExpectRefused<EPaletteFormat>([&] { Library.SavePersonal(TPalette(), ""); },
                                  "Cartella delle palette personali non impostata");
    Library.Load(BuiltIn(), Personal() + "/new/deeper");
    TPalette palette;
    FillPalette(palette, 2);
    palette.SetPaletteName(" Luce/ombra? ");
    const std::string path = Library.SavePersonal(palette, "mia");
    // The name is trimmed, '/' and '?' become '_', and the missing nested folders are created.
    EXPECT_EQ(path, Personal() + "/new/deeper/Luce_ombra_.gpl");
    ASSERT_EQ(Library.Count(), 1);
    EXPECT_EQ(Library.Presets(0).Description(), "mia");

    palette.Add(Rgb(0xFF0000), "");
    // Same name, same path: the file is replaced and the single preset now holds 3 colours.
    EXPECT_EQ(Library.SavePersonal(palette, "mia"), path);
    ASSERT_EQ(Library.Count(), 1);
    EXPECT_EQ(Library.Presets(0).Palette().Count(), 3);

    palette.SetPaletteName("   ");
    // A blank name falls back to "Palette".
    EXPECT_EQ(Library.SavePersonal(palette, ""), Personal() + "/new/deeper/Palette.gpl");
    EXPECT_EQ(PersonalPaletteFileName("a\tb\"c*d:e<f>g\\h|i"), "a_b_c_d_e_f_g_h_i");
}

TEST_F(PaletteLibraryTest, PresetThatIsNoTemplateGivesAnUnlockedCopy)
{
    const std::string file = Folder.File("p.gpl");
    WriteText(file, "GIMP Palette\nName: P\n# Colors: 9\n10 20 30 uno\n");
    TPalettePreset preset(file, false);
    EXPECT_FALSE(preset.IsTemplate());
    TPalette current;
    FillPalette(current, 4);
    current.SetLocked(true);
    // A plain preset ignores the current palette's colours and returns its own, with the Colors
    // limit of 9 and unlocked even though the current palette is locked.
    const auto built = preset.BuildFor(current);
    EXPECT_EQ(ColorsOf(*built), (std::vector<TAlphaColor>{Rgb(0x0A141E)}));
    EXPECT_EQ(built->MaxColors(), 9);
    EXPECT_FALSE(built->Locked());
    // A missing file makes the constructor throw.
    EXPECT_THROW(TPalettePreset(Folder.File("none.gpl"), true), std::system_error);
}

TEST_F(PaletteLibraryTest, HalfBrightTemplateTakesHalfTheLimitAndAddsDarkerCopies)
{
    const auto preset = TemplatePreset(Folder, "# HalfBright: yes\n# Colors: 32\n");
    TPalette current;
    FillPalette(current, 40);
    current.SetColor(1, Rgb(0xFF0102));
    current.AddGroup("Tutti", {1, 2, 20, 30});
    current.AddVariant("ignorata", -1);
    // Limit 32 with half-bright: colours 1 to 16 come from the current palette, and 17 to 32 are
    // darker unnamed copies of them. The group keeps only members 1 and 2, the variants are
    // dropped, and the name comes from the template.
    const auto built = preset->BuildFor(current);
    ASSERT_EQ(built->Count(), 32);
    EXPECT_EQ(built->Name(), "Modello");
    EXPECT_EQ(built->MaxColors(), 32);
    EXPECT_EQ(built->GetColor(1), Rgb(0xFF0102));
    EXPECT_EQ(built->GetName(1), "c1");
    EXPECT_EQ(built->GetColor(17), Rgb(0x7F0001));  // 255 -> 127, 1 -> 0, 2 -> 1
    EXPECT_EQ(built->GetName(17), "");
    ASSERT_EQ(built->GroupCount(), 1);
    EXPECT_EQ(built->GetGroup(0).Indices, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(built->VariantCount(), 0);
    EXPECT_EQ(HalfBrightChannel(255, 3), 109);  // level 7 -> 3
}

TEST_F(PaletteLibraryTest, TemplateKeepsItsDepthAndLimit)
{
    const auto preset = TemplatePreset(Folder, "# Bits: 2\n# Colors: 3\n");
    TPalette current;
    FillPalette(current, 5);
    current.AddGroup("vuoto dopo il taglio", {4, 5});
    // The first 3 colours are kept and quantised to 2 bits, and the group {4, 5} is removed
    // because none of its members survive the cut.
    const auto built = preset->BuildFor(current);
    EXPECT_EQ(built->Count(), 3);
    EXPECT_EQ(built->ChannelBits(), 2);
    EXPECT_EQ(built->GetColor(3), TPalette::QuantizeColor(GreyOf(3), 2));
    EXPECT_EQ(built->GroupCount(), 0);

    // An empty current palette still takes the template's name, depth and limit.
    const auto empty = preset->BuildFor(TPalette());
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_EQ(empty->Name(), "Modello");
    EXPECT_EQ(empty->ChannelBits(), 2);
    EXPECT_EQ(empty->MaxColors(), 3);
}

TEST(DefaultPalette, SixteenNamedColoursInFourGroups)
{
    TPalette palette;
    BuildDefaultPalette(palette);
    ASSERT_EQ(palette.Count(), 16);
    EXPECT_EQ(palette.Name(), "Quillmere 16");
    EXPECT_EQ(palette.GetColor(7), Rgb(0xE0463C));
    EXPECT_EQ(palette.GetName(7), "Rosso");
    EXPECT_EQ(palette.GetColor(16), Rgb(0x8A5A3B));
    ASSERT_EQ(palette.GroupCount(), 4);
    EXPECT_EQ(palette.GetGroup(3).Name, "Blu");
    // Colour indices start at 1 and group indices at 0, so group 1 holds colours 6 to 9.
    EXPECT_EQ(palette.GetGroup(1).Indices, (std::vector<uint8_t>{6, 7, 8, 9}));

    SetLanguage("en");
    TPalette english;
    BuildDefaultPalette(english);
    // Italian is set back before the checks so that a failing check cannot leave English active;
    // the palette name is not translated.
    SetLanguage("it");
    EXPECT_EQ(english.GetName(1), "Black");
    EXPECT_EQ(english.GetGroup(0).Name, "Greys");
    EXPECT_EQ(english.Name(), "Quillmere 16");
}

// The palettes shipped with the program load without errors, and the default one matches the
// palette built in code.
TEST(BuiltInPalettes, ShippedFolderLoadsCleanly)
{
    // The build puts the data beside the programs at the build tree's root.
    SetDataProgramFolder(QM_BINARY_DIR);
    const std::string folder = BuiltInPaletteFolder();
    // The data folder is cleared again so that later tests do not use it.
    SetDataProgramFolder("");
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::equivalent(folder, std::filesystem::path(QM_BINARY_DIR) / "palettes"));
    EXPECT_EQ(folder, BuiltInPaletteFolderFrom(QM_BINARY_DIR));
    TPaletteLibrary library;
    library.Load(folder, "");
    EXPECT_TRUE(library.Errors().empty()) << library.Errors()[0];
    EXPECT_GE(library.Count(), 4);
    const TPalettePreset* preset = library.Find("quillmere 16");
    ASSERT_NE(preset, nullptr);
    TPalette built;
    BuildDefaultPalette(built);
    // The shipped default palette file must match the palette built in code.
    EXPECT_TRUE(preset->Palette().SameContent(&built));
    bool anyTemplate = false;
    // At least one shipped preset must be a template.
    for (int32_t i = 0; i < library.Count(); ++i) anyTemplate |= library.Presets(i).IsTemplate();
    EXPECT_TRUE(anyTemplate);
}
