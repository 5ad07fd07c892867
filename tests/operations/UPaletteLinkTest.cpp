/*
 * Exercises the link between a palette and a .gpl file on disk. LoadLinkedPalette reads such a
 * file and WriteLinkedPalette writes a palette back to it. ReadFileStamp captures a file's size
 * and time so that a later change can be noticed, and LinkedPaletteFits checks a palette against
 * the indices a drawing uses. Each test builds its files under the fixture's Folder, naming them
 * through Folder.File. Refusals are checked by their exact message through ExpectRefused.
 */
#include <gtest/gtest.h>

#include "operations/PaletteTestUtils.h"
#include "operations/UPaletteFiles.h"
#include "operations/UPaletteLink.h"

using namespace qm;
using namespace qm::test;

namespace {

class PaletteLinkTest : public ::testing::Test {
protected:
    TTempFolder Folder;
};

// Returns the palette it filled, so a call can sit inside an argument list as the write-back test
// does.
TPalette& ThreeColours(TPalette& APalette)
{
    FillPalette(APalette, 3);
    APalette.SetPaletteName("Tre");
    return APalette;
}

} // namespace

TEST_F(PaletteLinkTest, LoadAcceptsOnlyExistingGplFiles)
{
    // The upper-case extension is accepted, so the .gpl check ignores letter case.
    const std::string file = Folder.File("forest.GPL");
    WriteText(file, "GIMP Palette\nName: Foresta\n1 2 3\n");
    const auto palette = LoadLinkedPalette(file);
    EXPECT_EQ(palette->Name(), "Foresta");
    EXPECT_EQ(palette->LinkPath(), file);

    // A missing file with the right extension is refused, and the message carries its full path.
    ExpectRefused<ESpriteError>([&] { LoadLinkedPalette(Folder.File("none.gpl")); },
                                "Il file di palette non esiste: " + Folder.File("none.gpl"));
    // Files that exist but end in .hex or .png are refused on their extension alone, whatever they
    // hold.
    for (const std::string name : {"a.hex", "a.png"}) {
        WriteText(Folder.File(name), "ff0000\n");
        ExpectRefused<ESpriteError>([&] { LoadLinkedPalette(Folder.File(name)); },
                                    "Si possono collegare solo palette .gpl");
    }
    WriteText(Folder.File("bad.gpl"), "nope\n");
    // A .gpl file without the palette header is a format error, thrown as EPaletteFormat rather
    // than as a refusal.
    EXPECT_THROW(LoadLinkedPalette(Folder.File("bad.gpl")), EPaletteFormat);
}

TEST_F(PaletteLinkTest, WriteBackKeepsDescriptionAndSourceAndDropsTemplate)
{
    const std::string file = Folder.File("forest.gpl");
    WriteText(file, "GIMP Palette\nName: X\n# Description: Bosco\n# Source: io\n# Template: yes\n"
                    "# HalfBright: yes\n");
    TPalette palette;
    WriteLinkedPalette(file, ThreeColours(palette));
    TPalette back;
    TPaletteMeta meta;
    LoadPaletteFile(file, back, meta);
    EXPECT_TRUE(back.SameContent(&palette));
    // Description and source come from the old header, and the third field, the template flag the
    // test name says is dropped, reads false.
    EXPECT_EQ(meta, (TPaletteMeta{"Bosco", "io", false, true}));
    // Only the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()), {}), 1);

    // When the old file is not a palette there is nothing to carry over: the new file has no
    // comment lines and loads with default metadata.
    WriteText(file, "not a palette\n");
    WriteLinkedPalette(file, palette);
    EXPECT_EQ(ReadText(file).find("# "), std::string::npos);
    LoadPaletteFile(file, back, meta);
    EXPECT_EQ(meta, TPaletteMeta{});

    // A missing file is created.
    WriteLinkedPalette(Folder.File("new.gpl"), palette);
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder.File("new.gpl")));
}

TEST_F(PaletteLinkTest, WriteBackRefusesOtherTargetsAndKeepsTheOldFileOnFailure)
{
    TPalette palette;
    ThreeColours(palette);
    ExpectRefused<ESpriteError>([&] { WriteLinkedPalette(Folder.File("a.hex"), palette); },
                                "Si possono collegare solo palette .gpl");

    // A symbolic link to another file is refused: its target keeps its text and the link stays a
    // link.
    const std::string victim = Folder.File("victim.txt");
    WriteText(victim, "keep");
    const std::string link = Folder.File("link.gpl");
    std::filesystem::create_symlink(victim, link);
    ExpectRefused<ESpriteError>([&] { WriteLinkedPalette(link, palette); },
                                "Il file di palette collegato non è un file normale: " + link);
    EXPECT_EQ(ReadText(victim), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    // A directory that merely carries the extension is refused too.
    std::filesystem::create_directory(Folder.File("dir.gpl"));
    EXPECT_THROW(WriteLinkedPalette(Folder.File("dir.gpl"), palette), ESpriteError);

    // Skipped as root, where folder permissions do not stop the write.
    if (::geteuid() != 0) {
        const std::string file = Folder.File("old.gpl");
        WriteText(file, "GIMP Palette\nName: Vecchia\n");
        // With the folder left read-only the write fails with std::system_error, and the check
        // below requires the old text to survive intact.
        std::filesystem::permissions(Folder.Path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_THROW(WriteLinkedPalette(file, palette), std::system_error);
        // Write permission is given back so that the folder can be removed afterwards.
        std::filesystem::permissions(Folder.Path(), std::filesystem::perms::owner_all);
        EXPECT_EQ(ReadText(file), "GIMP Palette\nName: Vecchia\n");
    }
}

TEST_F(PaletteLinkTest, StampsTellChangesAndMissingFiles)
{
    const std::string file = Folder.File("s.gpl");
    // An empty path reads as a missing file instead of throwing.
    EXPECT_FALSE(ReadFileStamp("").Exists);
    const TPaletteFileStamp missing = ReadFileStamp(file);
    EXPECT_FALSE(missing.Exists);
    EXPECT_EQ(missing.Size, 0);
    WriteText(file, "GIMP Palette\n");
    const TPaletteFileStamp first = ReadFileStamp(file);
    EXPECT_TRUE(first.Exists);
    // Thirteen bytes: the twelve characters of the header line plus its newline.
    EXPECT_EQ(first.Size, 13);
    EXPECT_GT(first.Time, 40000.0);  // a date after 2009 in days since 1899-12-30
    EXPECT_TRUE(first.SameAs(ReadFileStamp(file)));
    EXPECT_FALSE(first.SameAs(missing));
    // The new text is 21 bytes long, so the stamps differ by size even if the clock has not moved.
    WriteText(file, "GIMP Palette\nName: x\n");
    EXPECT_FALSE(first.SameAs(ReadFileStamp(file)));
}

TEST_F(PaletteLinkTest, PaletteFitsWhenItCoversTheHighestUsedIndex)
{
    TSpriteDocument document(TDocumentKind::Animation, 3, 3);
    document.AddFrame(-1, 100);
    std::string message = "stale";
    // An empty palette fits a blank drawing, and the stale message is cleared.
    EXPECT_TRUE(LinkedPaletteFits(document, TPalette(), message));
    EXPECT_EQ(message, "");
    // The highest index, 12, sits in the second frame, so every frame is inspected and not only
    // the first.
    document.Cel(0, 1).SetPixel(2, 2, 12);
    document.Cel(0, 0).SetPixel(0, 0, 3);
    TPalette eleven;
    FillPalette(eleven, 11);
    EXPECT_FALSE(LinkedPaletteFits(document, eleven, message));
    EXPECT_EQ(message, "Il file ha 11 colori, ma il disegno usa il colore 12");
    // Twelve colours cover index 12, so index n needs at least n entries.
    eleven.Add(Rgb(1), "");
    EXPECT_TRUE(LinkedPaletteFits(document, eleven, message));
}
