/*
 * Exercises the stamp library: name sanitising, saving an RGBA picture as a PNG in a stamp folder,
 * loading with a size check, listing, renaming and deleting, capturing selected document pixels as
 * a stamp, and turning a stamp back into palette indices. The fixture gives each test a temporary
 * folder whose "stamps" subfolder is the library, plus helpers that build pictures, write PNGs
 * directly and read back the listed names. Saved files are inspected with the pngcheck, identify,
 * convert and od commands, so the save test needs them installed. Refusals are matched against the
 * exact Italian message the user sees.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "algorithms/UPngWriter.h"
#include "model/UPalette.h"
#include "operations/PaletteTestUtils.h"
#include "operations/UStampLibrary.h"

using namespace qm;
using namespace qm::test;

namespace {

class StampLibraryTest : public ::testing::Test {
protected:
    // Path of the library folder; tests that only save leave its creation to SaveStamp, the others
    // create it first.
    std::string Stamps() const { return Folder.File("stamps"); }
    // A w x h picture whose pixels count up from 1 in red, opaque.
    static TRgbaImage Picture(int32_t AWidth, int32_t AHeight)
    {
        TRgbaImage picture(AWidth, AHeight);
        // Pixel i gets i + 1 in the red byte, so a 3 x 2 picture runs 0xFF010000 to 0xFF060000;
        // red stays distinct only up to 255 pixels.
        for (size_t i = 0; i < picture.Pixels.size(); ++i)
            picture.Pixels[i] = 0xFF000000u | static_cast<TAlphaColor>((i + 1) << 16);
        return picture;
    }
    static void WritePng(const std::string& AFileName, int32_t AWidth, int32_t AHeight)
    {
        // Encoding in memory with WritePngRgba gives a PNG of exactly the asked size without going
        // through SaveStamp.
        std::ostringstream png;
        const TRgbaImage picture(AWidth, AHeight);
        WritePngRgba(png, AWidth, AHeight, picture.Pixels);
        WriteText(AFileName, png.str());
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // Names keep ListStamps order, so comparing them also checks the sorting.
        for (const auto& stamp : ListStamps(Stamps())) names.push_back(stamp.Name);
        return names;
    }

    TTempFolder Folder;
};

} // namespace

TEST(StampNames, Sanitising)
{
    // Cases show the rules: path and shell characters and tabs become '_', control bytes are
    // dropped, outer spaces and trailing dots are trimmed repeatedly, and a leading dot survives.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  a/b:c..  ", "a_b_c"},   {"...", ""},         {" . . ", ""},
        {"a\tb", "a_b"},            {"x\"*<>?\\|y", "x_______y"}, {"Albero grande", "Albero grande"},
        {"\x01nome\x1f", "nome"},   {"ok.v2", "ok.v2"}, {"fine . .", "fine"}, {"./x", "._x"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(SanitizeStampName(name), expected) << name;
    // The name is sanitised before joining, so " a:b. " becomes "a_b" plus ".png".
    EXPECT_EQ(StampFileName("/s", " a:b. "), "/s/a_b.png");
}

TEST_F(StampLibraryTest, SaveWritesACheckedPngAndReplacesSafely)
{
    ExpectRefused<ESpriteError>([&] { SaveStamp(Stamps(), " .. ", Picture(2, 2)); }, "Scrivi un nome per il timbro");
    ExpectRefused<ESpriteError>([&] { SaveStamp(Stamps(), "a", TRgbaImage()); }, "Il timbro è vuoto");

    SaveStamp(Stamps(), "Albero", Picture(3, 2));
    const std::string file = Stamps() + "/Albero.png";
    // pngcheck -q is silent on a sound file; echo $? prints its exit status, 0 when the PNG
    // passes.
    EXPECT_EQ(RunCommand("pngcheck -q " + Quoted(file) + " >/dev/null 2>&1; echo $?").Output, "0\n");
    EXPECT_EQ(RunCommand("identify -format '%w %h' " + Quoted(file)).Output, "3 2");
    // Raw RGBA of the first two pixels: red 1 then 2 read back as 01 00 00 ff and 02 00 00 ff.
    const auto bytes = RunCommand("convert " + Quoted(file) + " -depth 8 rgba:- | od -An -tx1 | tr -d ' \\n'");
    EXPECT_EQ(bytes.Output.substr(0, 16), "010000ff020000ff");

    // Saving the same name replaces: the 1 x 1 picture loads, the list keeps one entry and no .tmp
    // file is left.
    SaveStamp(Stamps(), "Albero", Picture(1, 1));
    EXPECT_EQ(LoadStamp(file).Width, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Albero"}));
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));

    // A link in place of the stamp is refused and what it points at stays untouched.
    const std::string victim = Folder.File("victim.txt");
    WriteText(victim, "keep");
    std::filesystem::create_symlink(victim, Stamps() + "/Link.png");
    // SaveStamp must check the existing entry without following the link; writing through it would
    // overwrite victim.txt.
    ExpectRefused<ESpriteError>([&] { SaveStamp(Stamps(), "Link", Picture(1, 1)); },
                                "Il timbro non è un file normale: " + Stamps() + "/Link.png");
    EXPECT_EQ(ReadText(victim), "keep");
}

TEST_F(StampLibraryTest, LoadChecksTheSizeBeforeDecoding)
{
    std::filesystem::create_directories(Stamps());
    // A decodable 5000 x 10 PNG is refused while the 4096 x 1 one below loads, so the width limit
    // lies between the two.
    WritePng(Stamps() + "/wide.png", 5000, 10);
    ExpectRefused<ESpriteError>([&] { LoadStamp(Stamps() + "/wide.png"); }, "Il timbro è troppo grande");

    // A header announcing a huge picture over data that could never hold it.
    std::string header = "\x89PNG\r\n\x1a\n";
    // Only junk follows the IHDR chunk, so the refusal can come only from the announced size read
    // before decoding.
    header += std::string("\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0", 21) + "junk";
    WriteText(Stamps() + "/huge.png", header);
    ExpectRefused<ESpriteError>([&] { LoadStamp(Stamps() + "/huge.png"); }, "Il timbro è troppo grande");

    WritePng(Stamps() + "/ok.png", 4096, 1);
    EXPECT_EQ(LoadStamp(Stamps() + "/ok.png").Width, 4096);

    try {
        LoadStamp(Stamps() + "/none.png");
        ADD_FAILURE();
    } catch (const ESpriteError& e) {
        // Only the prefix is fixed; the rest is the reason given by the system.
        EXPECT_TRUE(std::string(e.what()).starts_with("Impossibile leggere il timbro: ")) << e.what();
    }
    WriteText(Stamps() + "/bad.png", "not a png at all");
    EXPECT_THROW(LoadStamp(Stamps() + "/bad.png"), ESpriteError);
}

TEST_F(StampLibraryTest, ListingIgnoresTheExtensionsCaseAndSortsIgnoringCase)
{
    // The error starts non-empty to prove that a missing folder clears it: no folder means no
    // stamps, not a failure.
    std::string error = "x";
    EXPECT_TRUE(ListStamps(Folder.File("missing"), &error).empty());
    EXPECT_EQ(error, "");
    EXPECT_TRUE(ListStamps("").empty());
    // A folder that cannot be read is reported, never taken for an empty one.
    WriteText(Folder.File("plain"), "");
    // A plain file in place of the folder yields an error text instead of an empty listing.
    EXPECT_TRUE(ListStamps(Folder.File("plain"), &error).empty());
    EXPECT_EQ(error, "Impossibile leggere la cartella \"" + Folder.File("plain") + "\": la cartella non esiste");
    std::filesystem::create_directories(Stamps());
    // Files ending in .png in any letter case are listed; notes.txt, the nameless .png and the
    // directory sub.png are skipped, and A sorts before b regardless of case.
    for (const std::string name : {"b.png", "A.png", "c.png", "upper.PNG", "notes.txt", ".png"})
        WriteText(Stamps() + "/" + name, "");
    std::filesystem::create_directories(Stamps() + "/sub.png");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "b", "c", "upper"}));
    // FileName keeps the extension as found on disk, which is the path a later load must open.
    EXPECT_EQ(ListStamps(Stamps())[0].FileName, Stamps() + "/A.png");
    EXPECT_EQ(ListStamps(Stamps())[3].FileName, Stamps() + "/upper.PNG");
}

// A stamp whose file ends in ".PNG" is the same stamp for every command that takes its name.
TEST_F(StampLibraryTest, AnUpperCaseExtensionIsFoundBySaveRenameAndDelete)
{
    std::filesystem::create_directories(Stamps());
    WritePng(Stamps() + "/tree.PNG", 1, 1);
    EXPECT_TRUE(StampExists(Stamps(), "tree"));
    // Saving "tree" rewrites tree.PNG in place instead of adding a tree.png beside it.
    SaveStamp(Stamps(), "tree", Picture(3, 1));
    EXPECT_EQ(LoadStamp(Stamps() + "/tree.PNG").Width, 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"tree"}));
    WritePng(Stamps() + "/rock.Png", 1, 1);
    // rock.Png counts as taken, with yet another spelling of the extension.
    ExpectRefused<ESpriteError>([&] { RenameStamp(Stamps(), "tree", "rock"); }, "Esiste già un timbro \"rock\"");
    RenameStamp(Stamps(), "tree", "bush");
    EXPECT_EQ(Names(), (std::vector<std::string>{"bush", "rock"}));
    DeleteStamp(Stamps(), "rock");
    EXPECT_EQ(Names(), (std::vector<std::string>{"bush"}));
}

TEST_F(StampLibraryTest, RenameAllowsCaseChangesAndRefusesTakenNames)
{
    SaveStamp(Stamps(), "albero", Picture(1, 1));
    SaveStamp(Stamps(), "Casa", Picture(2, 1));
    ExpectRefused<ESpriteError>([&] { RenameStamp(Stamps(), "albero", " . . "); }, "Scrivi un nome per il timbro");
    // "albero." sanitises to the current name, so the rename is a no-op rather than a clash.
    RenameStamp(Stamps(), "albero", "albero.");  // the same sanitised name: nothing happens
    EXPECT_EQ(Names(), (std::vector<std::string>{"albero", "Casa"}));

    RenameStamp(Stamps(), "albero", "Albero");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Albero", "Casa"}));
    ExpectRefused<ESpriteError>([&] { RenameStamp(Stamps(), "Albero", "Casa"); }, "Esiste già un timbro \"Casa\"");
    // On a case-sensitive file system "casa" is another file, and a free name.
    RenameStamp(Stamps(), "Albero", "casa");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Casa", "casa"}));
    EXPECT_EQ(LoadStamp(StampFileName(Stamps(), "Casa")).Width, 2);

    try {
        RenameStamp(Stamps(), "missing", "other");
        ADD_FAILURE();
    } catch (const ESpriteError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Impossibile rinominare il timbro: ")) << e.what();
    }
}

TEST_F(StampLibraryTest, DeleteRemovesTheFileWhenThere)
{
    SaveStamp(Stamps(), "a", Picture(1, 1));
    // " a " sanitises to "a"; "..." sanitises to an empty name, which never exists.
    EXPECT_TRUE(StampExists(Stamps(), " a "));
    EXPECT_FALSE(StampExists(Stamps(), "..."));
    DeleteStamp(Stamps(), "a");
    EXPECT_FALSE(StampExists(Stamps(), "a"));
    // Deleting a missing stamp or an empty name returns without throwing.
    DeleteStamp(Stamps(), "a");
    DeleteStamp(Stamps(), "");
    // Root ignores directory permissions, so the failure case runs only for other users.
    if (::geteuid() != 0) {
        SaveStamp(Stamps(), "b", Picture(1, 1));
        // Without write permission on the folder the file cannot be unlinked, so DeleteStamp must
        // throw.
        std::filesystem::permissions(Stamps(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        try {
            DeleteStamp(Stamps(), "b");
            ADD_FAILURE();
        } catch (const ESpriteError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("Impossibile eliminare il timbro: ")) << e.what();
        }
        // Full owner permissions are restored so the folder can be removed afterwards.
        std::filesystem::permissions(Stamps(), std::filesystem::perms::owner_all);
    }
}

TEST(StampCapture, TakesSelectedPixelsOfOneLayerOrTheTopVisibleOne)
{
    TSpriteDocument document(TDocumentKind::Static, 6, 6);
    FillPalette(document.Palette(), 4);
    document.AddLayer("top", -1);
    // With no selection capture is refused before any layer is read.
    ExpectRefused<ESpriteError>([&] { CaptureStampImage(document, 0, 0, false); },
                                "Seleziona la parte da salvare come timbro");
    // Selected (1,1), (2,2) and (3,2) span columns 1 to 3 and rows 1 to 2, so the stamp is 3 x 2
    // and (x, y) lands at index (y - 1) * 3 + (x - 1).
    TSelection selection(6, 6);
    selection.SetPixel(1, 1, true);
    selection.SetPixel(3, 2, true);
    selection.SetPixel(2, 2, true);
    document.SetSelection(selection);
    document.Cel(0, 0).SetPixel(1, 1, 2);
    document.Cel(0, 0).SetPixel(2, 2, 3);
    document.Cel(0, 0).SetPixel(2, 1, 4);  // inside the bounds but not selected
    document.Cel(1, 0).SetPixel(2, 2, 1);
    document.Cel(1, 0).SetPixel(3, 2, 9);  // beyond the palette

    const TRgbaImage bottom = CaptureStampImage(document, 0, 0, false);
    ASSERT_EQ(bottom.Width, 3);
    ASSERT_EQ(bottom.Height, 2);
    // Layer 0 alone: (1,1) gives index 0 and (2,2) index 4; (2,1) is inside the box but
    // unselected, so index 1 stays transparent, as does the unset (3,2).
    EXPECT_EQ(bottom.Pixels, (std::vector<TAlphaColor>{GreyOf(2), 0, 0, 0, GreyOf(3), 0}));

    const TRgbaImage all = CaptureStampImage(document, 0, 0, true);
    // With the top visible pixel, layer 1's colour 1 covers (2,2), and its out-of-palette 9 at
    // (3,2) still leaves index 5 transparent.
    EXPECT_EQ(all.Pixels, (std::vector<TAlphaColor>{GreyOf(2), 0, 0, 0, GreyOf(1), 0}));
    document.GetLayer(1).SetVisible(false);
    // With layer 1 hidden, layer 0 is the top visible one again even though layer 1 is passed.
    EXPECT_EQ(CaptureStampImage(document, 0, 1, true).Pixels,
              (std::vector<TAlphaColor>{GreyOf(2), 0, 0, 0, GreyOf(3), 0}));

    document.GetLayer(1).SetKind(TLayerKind::Reference);
    // A reference layer and the nonexistent layer 7 are refused with the same message.
    ExpectRefused<ESpriteError>([&] { CaptureStampImage(document, 0, 1, false); },
                                "Il timbro si prende da un livello di colore");
    ExpectRefused<ESpriteError>([&] { CaptureStampImage(document, 0, 7, false); },
                                "Il timbro si prende da un livello di colore");
    // Semi-transparent palette colours are captured opaque.
    document.Palette().SetColor(2, 0x40112233u);
    // Only the alpha changes: capture forces it to 0xFF.
    EXPECT_EQ(CaptureStampImage(document, 0, 0, false).Pixels[0], 0xFF112233u);
}

TEST(StampPixels, AlphaThresholdExactMatchesAndNewColours)
{
    TPalette palette;
    palette.Add(Rgb(0x102030), "");
    palette.Add(Rgb(0xF0F0F0), "");
    TRgbaImage picture(3, 2);
    picture.Pixels = {0x7F102030u, 0x80102030u, 0xFF123456u, 0xFFF0F0F0u, 0x00000000u, 0xC0123456u};
    // copy is grown in place, leaving the original palette for the second call.
    TPalette copy;
    copy.Assign(palette);
    const auto grown = StampToPixels(copy, picture, true);
    // Alpha 0x7F is below the threshold and gives 0, while 0x80 matches colour 1 exactly; the
    // unknown 0x123456 is appended as 3 and reused for the 0xC0 pixel.
    EXPECT_EQ(std::vector<uint8_t>(grown->Data(), grown->Data() + 6), (std::vector<uint8_t>{0, 1, 3, 2, 0, 3}));
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.GetColor(3), Rgb(0x123456));

    const auto nearest = StampToPixels(palette, picture, false);
    // Without growing, 0x123456 falls to its nearest entry, 1 (0x102030), and the palette keeps
    // its two colours.
    EXPECT_EQ(std::vector<uint8_t>(nearest->Data(), nearest->Data() + 6), (std::vector<uint8_t>{0, 1, 1, 2, 0, 1}));
    EXPECT_EQ(palette.Count(), 2);
}
