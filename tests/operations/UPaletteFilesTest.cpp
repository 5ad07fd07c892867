/*
 * Tests reading and writing palettes as GIMP text (.gpl), hex lists (.hex) and PNG swatches.
 * LoadPaletteFile picks the format from the file extension and fills a TPalette together with its
 * TPaletteMeta; SavePaletteFile writes them back, and SaveGpl and SaveHex produce the text lines
 * directly. The fixture writes text into a temporary folder and loads it into the same Palette and
 * Meta. Each load starts the palette over, and a failed load leaves it reset but still linked.
 * Coverage includes the header and name lines, comment lines carrying limits, bit depth, groups
 * and variants, refused lines reported by number, text encodings, unknown extensions, alpha
 * handling in each format, and round trips checked against a Python reader and external PNG tools.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "algorithms/UPngReader.h"
#include "model/UPalette.h"
#include "operations/PaletteTestUtils.h"
#include "operations/UPaletteFiles.h"
#include "support/TestPaths.h"

using namespace qm;
using namespace qm::test;

namespace {

class PaletteFilesTest : public ::testing::Test {
protected:
    // Reads AText as the file AName of the temporary folder.
    void Load(const std::string& AName, const std::string& AText)
    {
        // Any refusal or I/O error from LoadPaletteFile reaches the test unchanged.
        WriteText(Folder.File(AName), AText);
        LoadPaletteFile(Folder.File(AName), Palette, Meta);
    }
    std::string Gpl(const std::string& ABody) { return "GIMP Palette\nName: P\n" + ABody; }
    // Line i holds red i with zero green and blue, so colour index i+1 has red i.
    std::string ColorLines(int32_t ACount)
    {
        std::string text;
        for (int32_t i = 0; i < ACount; ++i) text += std::to_string(i) + " 0 0\n";
        return text;
    }

    TTempFolder Folder;
    TPalette Palette;
    TPaletteMeta Meta;
};

} // namespace

TEST_F(PaletteFilesTest, UpperCaseExtensionAndHeaderOnlyFile)
{
    // The header is matched ignoring case and surrounding blanks, CRLF endings are accepted, the
    // name is trimmed, and an upper-case extension still selects the GIMP reader. A file with no
    // colours is read as a template.
    Load("a.GPL", "  gimp palette  \r\nName:   Foresta  \r\n");
    EXPECT_EQ(Palette.Count(), 0);
    EXPECT_EQ(Palette.Name(), "Foresta");
    EXPECT_TRUE(Meta.Template);

    // ExpectRefused checks both the exception type and its message.
    ExpectRefused<EPaletteFormat>([&] { Load("b.gpl", "JASC-PAL\n"); }, "Il file non è una palette GIMP");
    ExpectRefused<EPaletteFormat>([&] { Load("c.gpl", ""); }, "Il file non è una palette GIMP");
    // Without a name line the file's name stands in.
    Load("Senza nome.hex", "ff0000\n");
    EXPECT_EQ(Palette.Name(), "Senza nome");
    // A hex file is not a template, even though it has no header at all.
    EXPECT_FALSE(Meta.Template);
}

TEST_F(PaletteFilesTest, ColorLimitCommentNeverFallsBelowTheColoursRead)
{
    // With 20 colours the limit of 16 is raised to 20; with 10 it stays 16; a value that is not a
    // number gives 255.
    Load("a.gpl", Gpl("# Colors: 16\n" + ColorLines(20)));
    EXPECT_EQ(Palette.MaxColors(), 20);
    Load("a.gpl", Gpl("# Colors: 16\n" + ColorLines(10)));
    EXPECT_EQ(Palette.MaxColors(), 16);
    Load("a.gpl", Gpl("# Colors: many\n" + ColorLines(3)));
    EXPECT_EQ(Palette.MaxColors(), 255);
}

TEST_F(PaletteFilesTest, BitsCommentQuantisesColoursAndVariantColours)
{
    // Bits 3 quantises both the base colour and the variant colour on load, so both equal the
    // quantised 0xC86407.
    Load("a.gpl", Gpl("# Bits: 3\n200 100 7\n# Variant: Notte\n# VariantColors: #c86407 zz #123\n"));
    EXPECT_EQ(Palette.ChannelBits(), 3);
    const TAlphaColor expected = TPalette::QuantizeColor(Rgb(0xC86407), 3);
    EXPECT_EQ(Palette.GetColor(1), expected);
    EXPECT_EQ(Palette.VariantColor(0, 1), expected);
    // An out-of-range depth falls back to 8 bits.
    Load("a.gpl", Gpl("# Bits: 99\n1 2 3\n"));
    EXPECT_EQ(Palette.ChannelBits(), 8);
}

TEST_F(PaletteFilesTest, GroupsSplitAtTheLastColonAndKeepMembersInRange)
{
    // Only the last colon separates the name, so "Luci: calde" keeps its inner colon. Members 300
    // and 0, and the word, are dropped; 3 is kept because four colours exist.
    Load("a.gpl", Gpl("# Group: Luci: calde: 1 2 300 0 word 3\n" + ColorLines(4)));
    ASSERT_EQ(Palette.GroupCount(), 1);
    EXPECT_EQ(Palette.GetGroup(0).Name, "Luci: calde");
    EXPECT_EQ(Palette.GetGroup(0).Indices, (std::vector<uint8_t>{1, 2, 3}));
    // With two colours, member 3 is out of range and dropped.
    Load("a.gpl", Gpl("# Group: Luci: calde: 1 2 300 0 word 3\n" + ColorLines(2)));
    EXPECT_EQ(Palette.GetGroup(0).Indices, (std::vector<uint8_t>{1, 2}));
}

TEST_F(PaletteFilesTest, VariantsNeedANameFirstAndAreAddedOnce)
{
    // The colours line before any Variant line is ignored. "SERA" matches "Sera" ignoring case, so
    // no second variant is added, and the line after it leaves variant 0's first colour at
    // #00ff00.
    Load("a.gpl", Gpl("# VariantColors: #ff0000\n# Variant: Sera\n# VariantColors: #00ff00\n"
                      "# Variant: SERA\n# VariantColors: #0000ff\n1 1 1\n2 2 2\n"));
    ASSERT_EQ(Palette.VariantCount(), 1);
    EXPECT_EQ(Palette.GetVariantName(0), "Sera");
    EXPECT_EQ(Palette.VariantColor(0, 1), Rgb(0x00FF00));
    EXPECT_EQ(Palette.VariantColor(0, 2), Rgb(0x020202));  // the list ran out: the base colour
}

TEST_F(PaletteFilesTest, ColourLines)
{
    ExpectRefused<EPaletteFormat>([&] { Load("a.gpl", Gpl("# x\n1 2\n")); },
                                  "Riga 4 della palette non valida: 1 2");
    ExpectRefused<EPaletteFormat>([&] { Load("a.gpl", Gpl("1 2 x\n")); },
                                  "Riga 3 della palette non valida: 1 2 x");
    // Channels are clamped (300 to 255, -5 to 0), and runs of blanks inside the name shrink to one
    // space.
    Load("a.gpl", Gpl("300 -5 20 Rosso   acceso\n"));
    EXPECT_EQ(Palette.GetColor(1), Rgb(0xFF0014));
    EXPECT_EQ(Palette.GetName(1), "Rosso acceso");

    // 255 colours are accepted, and one more is refused.
    Load("a.gpl", Gpl(ColorLines(255)));
    EXPECT_EQ(Palette.Count(), 255);
    ExpectRefused<EPaletteFormat>([&] { Load("a.gpl", Gpl(ColorLines(256))); }, "La palette ha più di 255 colori");
}

TEST_F(PaletteFilesTest, HexLines)
{
    // Lines starting with ';' or '//' and blank lines are skipped. Eight digits are read as
    // RRGGBBAA, so ff000080 becomes 0x80FF0000 with alpha in the top byte. A leading '#',
    // surrounding blanks and mixed case are all accepted.
    Load("a.hex", "; comment\n// another\n\nff000080\n#00ff00\n  AbCdEf  \n");
    EXPECT_EQ(Palette.Count(), 3);
    EXPECT_EQ(Palette.GetColor(1), 0x80FF0000u);
    EXPECT_EQ(Palette.GetColor(2), Rgb(0x00FF00));
    EXPECT_EQ(Palette.GetColor(3), Rgb(0xABCDEF));
    // Five digits are refused, and the message repeats the raw line, leading space included.
    ExpectRefused<EPaletteFormat>([&] { Load("a.hex", "ff0000\n fffff\n"); },
                                  "Riga 2 della palette non valida:  fffff");
    // A sign and a 0x prefix are both refused.
    ExpectRefused<EPaletteFormat>([&] { Load("a.hex", "-fffff\n"); }, "Riga 1 della palette non valida: -fffff");
    ExpectRefused<EPaletteFormat>([&] { Load("a.hex", "0x12345\n"); },
                                  "Riga 1 della palette non valida: 0x12345");
}

TEST_F(PaletteFilesTest, ColumnsLineFollowsTheColourCount)
{
    // Columns equals the colour count up to 16 (40 gives 16), and an empty palette still writes 1.
    for (auto [count, columns] : std::vector<std::pair<int32_t, std::string>>{{3, "3"}, {40, "16"}, {0, "1"}}) {
        TPalette palette;
        FillPalette(palette, count);
        std::vector<std::string> lines;
        SaveGpl(lines, palette, {});
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], "Columns: " + columns) << count;
    }
}

TEST_F(PaletteFilesTest, AlphaThroughEachFormat)
{
    TPalette source;
    source.Add(0x80102030u, "semi");
    source.Add(0x7F405060u, "faint");
    source.Add(Rgb(0x708090), "solid");
    // Hex keeps every alpha; from PNG the 0x80 entry returns and the 0x7F entry does not; GIMP
    // text drops alpha, so all three come back opaque.
    for (const std::string name : {"a.hex", "a.png", "a.gpl"}) {
        SavePaletteFile(Folder.File(name), source, {});
        LoadPaletteFile(Folder.File(name), Palette, Meta);
        if (name == "a.hex") {
            EXPECT_EQ(ColorsOf(Palette), ColorsOf(source));
        } else if (name == "a.png") {
            EXPECT_EQ(ColorsOf(Palette), (std::vector<TAlphaColor>{0x80102030u, Rgb(0x708090)}));
        } else {
            EXPECT_EQ(ColorsOf(Palette), (std::vector<TAlphaColor>{Rgb(0x102030), Rgb(0x405060), Rgb(0x708090)}));
        }
    }
    // Opaque colours are written with six digits and the others with eight, RRGGBBAA in lower
    // case.
    EXPECT_EQ(ReadText(Folder.File("a.hex")), "10203080\n4050607f\n708090\n");
}

TEST_F(PaletteFilesTest, TextEncodings)
{
    // ISO-8859-1: "Verde più scuro" with a lone 0xF9.
    Load("a.gpl", Gpl("1 2 3 Verde pi\xF9 scuro\n"));
    // The lone 0xF9 byte is read as ISO-8859-1 and stored as the UTF-8 character.
    EXPECT_EQ(Palette.GetName(1), "Verde più scuro");
    // A UTF-8 byte order mark before the header is skipped.
    Load("a.gpl", "\xEF\xBB\xBFGIMP Palette\nName: Caffè\n");
    EXPECT_EQ(Palette.Name(), "Caffè");
    // ReadPaletteText returns the text without the byte order mark.
    EXPECT_EQ(ReadPaletteText(Folder.File("a.gpl")), "GIMP Palette\nName: Caffè\n");
}

TEST_F(PaletteFilesTest, UnknownExtensionsAndMissingFiles)
{
    // The extension appears lower-cased in the message.
    ExpectRefused<EPaletteFormat>([&] { Load("a.ACT", "x"); }, "Formato di palette non riconosciuto: .act");
    ExpectRefused<EPaletteFormat>([&] { SavePaletteFile(Folder.File("b.txt"), Palette, {}); },
                                  "Formato di palette non riconosciuto: .txt");
    // The save is refused before any file is created.
    EXPECT_FALSE(std::filesystem::exists(Folder.File("b.txt")));
    // The text is read before the extension is judged.
    EXPECT_THROW(LoadPaletteFile(Folder.File("missing.act"), Palette, Meta), std::system_error);
    EXPECT_THROW(LoadPaletteFile(Folder.File("missing.png"), Palette, Meta), std::system_error);
    // An empty palette cannot be saved as a PNG swatch.
    ExpectRefused<EPaletteFormat>([&] { SavePaletteFile(Folder.File("e.png"), Palette, {}); }, "La palette è vuota");
}

TEST_F(PaletteFilesTest, ReaderFailureLeavesThePaletteResetButLinked)
{
    FillPalette(Palette, 5);
    Palette.SetLocked(true);
    Palette.SetLinkPath("/x.gpl");
    // The second body line is a bad line, so the whole load throws.
    EXPECT_THROW(Load("a.gpl", Gpl("1 2 3\nbad\n")), EPaletteFormat);
    // One colour remains, the one read before the bad line; the lock is cleared and the link path
    // is kept.
    EXPECT_EQ(Palette.Count(), 1);
    EXPECT_FALSE(Palette.Locked());
    EXPECT_EQ(Palette.LinkPath(), "/x.gpl");
}

// A palette with everything the GIMP format carries, including names with line breaks, reads
// back as the same palette, and a reader of our own in Python sees the same colours.
TEST_F(PaletteFilesTest, GplRoundTripMatchesAnIndependentReader)
{
    TPalette source;
    // The name carries a line break followed by text that looks like a Bits comment, to check that
    // writing cannot create a new comment line.
    source.SetPaletteName("Bosco\r\n# Bits: 1");
    source.Add(Rgb(0x336699), "Blu\nprofondo");
    source.Add(Rgb(0xFFFFFF), "");
    source.Add(Rgb(0x000000), "Nero");
    source.AddGroup("Freddi\r: scuri", {3, 1});
    source.AddVariant("Notte\nfonda", -1);
    source.SetVariantColor(0, 2, Rgb(0x112233));
    source.SetChannelBits(6);
    source.SetMaxColors(32);
    // The description and source hold a line break and a trailing carriage return, which are
    // expected to read back as a space and nothing.
    const TPaletteMeta meta{"Una\ndescrizione", "Fonte\r", true, true};
    const std::string file = Folder.File("round.gpl");
    SavePaletteFile(file, source, meta);

    LoadPaletteFile(file, Palette, Meta);
    // Each line-break character becomes a space, so "\r\n" gives two spaces and "# Bits: 1" stays
    // inside the name.
    EXPECT_EQ(Palette.Name(), "Bosco  # Bits: 1");
    EXPECT_EQ(Palette.GetName(1), "Blu profondo");
    EXPECT_EQ(Palette.GetGroup(0).Name, "Freddi : scuri");
    EXPECT_EQ(Palette.GetVariantName(0), "Notte fonda");
    EXPECT_EQ(Palette.ChannelBits(), 6);
    EXPECT_EQ(Palette.MaxColors(), 32);
    EXPECT_EQ(ColorsOf(Palette), ColorsOf(source));
    EXPECT_EQ(Palette.VariantColor(0, 2), source.VariantColor(0, 2));
    EXPECT_EQ(Meta, (TPaletteMeta{"Una descrizione", "Fonte", true, true}));
    // What was read is written and read again unchanged.
    const std::string again = Folder.File("again.gpl");
    // A second save and load must reproduce the first read exactly.
    SavePaletteFile(again, Palette, Meta);
    TPalette reread;
    TPaletteMeta rereadMeta;
    LoadPaletteFile(again, reread, rereadMeta);
    EXPECT_TRUE(reread.SameContent(&Palette));
    EXPECT_EQ(rereadMeta, Meta);

    // Quoted keeps the paths intact even if they contain spaces; the script prints JSON on
    // standard output.
    const auto result = RunCommand("/usr/bin/python3 " + Quoted(std::string(QM_SOURCE_DIR) + "/tests/operations/read_gpl.py") +
                                   " " + Quoted(file));
    ASSERT_EQ(result.Status, 0) << result.Output;
    const auto json = nlohmann::json::parse(result.Output);
    EXPECT_EQ(json["name"], "Bosco  # Bits: 1");
    // Three colours give three columns.
    EXPECT_EQ(json["columns"], 3);
    ASSERT_EQ(json["colors"].size(), 3u);
    for (int32_t i = 1; i <= 3; ++i) {
        const TAlphaColor color = source.GetColor(i);
        EXPECT_EQ(json["colors"][i - 1], nlohmann::json::array({RedOf(color), GreenOf(color), BlueOf(color),
                                                                Palette.GetName(i)}));
    }
    EXPECT_EQ(json["meta"]["Bits"], "6");
    EXPECT_EQ(json["meta"]["Colors"], "32");
    EXPECT_EQ(json["meta"]["Description"], "Una descrizione");
    EXPECT_EQ(json["groups"][0]["members"], nlohmann::json::array({3, 1}));
    // The reader sees only RGB, so the alpha byte is masked off before comparing.
    EXPECT_EQ(json["variants"][0]["colors"][1], source.VariantColor(0, 2) & 0xFFFFFF);
}

TEST_F(PaletteFilesTest, PngSwatchesPassPngcheckAndImageMagick)
{
    TPalette source;
    source.Add(Rgb(0xFF0000), "");
    source.Add(0x8000FF00u, "");
    source.Add(Rgb(0x0000FF), "");
    const std::string file = Folder.File("sw.png");
    SavePaletteFile(file, source, {});
    // The echo prints pngcheck's exit status, so "0" means the file passed.
    EXPECT_EQ(RunCommand("pngcheck -q " + Quoted(file) + " >/dev/null 2>&1; echo $?").Output, "0\n");
    // Dumps raw RGBA bytes as hex: three pixels, the middle one with alpha 0x80.
    const auto pixels = RunCommand("convert " + Quoted(file) + " -depth 8 rgba:- | od -An -tx1 | tr -d ' \\n'");
    EXPECT_EQ(pixels.Output, "ff0000ff00ff00800000ffff");
    // One pixel per colour, in a single row.
    EXPECT_EQ(RunCommand("identify -format '%w %h' " + Quoted(file)).Output, "3 1");
    // Saving again replaces the file and leaves no temporary file behind.
    SavePaletteFile(file, source, {});
    // Only sw.png remains in the folder after saving twice.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()), {}), 1);
}

TEST_F(PaletteFilesTest, GplLinesInTheirOrder)
{
    TPalette palette;
    palette.SetPaletteName("Mare");
    palette.Add(Rgb(0x05A0FF), "Onda");
    palette.Add(0x80000000u, "");
    palette.AddGroup("Acqua", {1, 2});
    palette.AddVariant("Tramonto", -1);
    palette.SetVariantColor(0, 1, Rgb(0xFF8000));
    palette.SetMaxColors(8);
    std::vector<std::string> lines;
    SaveGpl(lines, palette, TPaletteMeta{"", "Io", false, true});
    // Order: header, name, columns, meta comments (an empty description is omitted), limit,
    // half-bright flag, groups, a lone "#", then colour lines padded to width 3 with a tab only
    // before a non-empty name. Alpha is dropped, variants come after the colours, and colour 2
    // with no variant colour of its own shows its base #000000.
    EXPECT_EQ(lines, (std::vector<std::string>{"GIMP Palette", "Name: Mare", "Columns: 2", "# Source: Io",
                                               "# Colors: 8", "# HalfBright: yes", "# Group: Acqua: 1 2", "#",
                                               "  5 160 255\tOnda", "  0   0   0", "# Variant: Tramonto",
                                               "# VariantColors: #ff8000 #000000"}));
    std::vector<std::string> hex;
    SaveHex(hex, palette);
    // Opaque 05a0ff takes six digits; the transparent black takes eight, ending in 80.
    EXPECT_EQ(hex, (std::vector<std::string>{"05a0ff", "00000080"}));
}
