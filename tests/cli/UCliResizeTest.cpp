/*
 * Tests the console program's resize command: each test saves a document into a scratch folder,
 * runs the command, then checks the exit code, the printed line or error, and the saved file.
 * Plain documents take --factor or --size, sheets take --cell, and documents with a tileset also
 * take --tile. Exit code 0 means the document was resized, 1 a refused resize that leaves the file
 * as it was, and 2 a usage, reading or writing failure. The last test calls the size and factor
 * parsers directly and compares their Italian messages.
 */
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "cli/UCliCommands.h"
#include "cli/UCliOptions.h"
#include "model/ULocalization.h"
#include "model/USheetLayout.h"
#include "model/UTileset.h"
#include "support/ByteFiles.h"

namespace qm {
namespace {

using namespace qm::test;

class CliResize : public ::testing::Test {
protected:
    // Returns the full path, which is the form the command prints at the start of its output line.
    std::string Save(const std::string& AName, std::unique_ptr<TSpriteDocument> ADocument)
    {
        const std::string path = (Scratch / AName).string();
        SaveProjectFile(*ADocument, path);
        return path;
    }
    std::string SavePlain(int32_t ASide) { return Save("plain.quillmere", MakeCliDocument(ASide, ASide)); }
    std::string SaveSheet(bool ATileset)
    {
        // 32×16 split into 8×8 cells gives 4 columns by 2 rows, which cover the picture exactly;
        // with ATileset a tileset is attached as well, which --tile needs.
        auto document = MakeCliDocument(32, 16);
        document->SetSheet(TSheetLayout::Create(8, 8, 4, 2, 0, 0));
        if (ATileset) {
            TTileset tileset;
            document->SetTileset(&tileset);
        }
        return Save("sheet.quillmere", std::move(document));
    }

    // Run starts the program inside this folder, so the relative project names in the arguments
    // resolve here.
    TCliScratch Scratch;
};

TEST_F(CliResize, AFactorHalvesTheDocumentInPlace)
{
    const std::string path = SavePlain(32);
    // A fraction factor: 32 × 1/2 = 16 on each side; without --out the input file itself is
    // rewritten.
    const TCliRun run = Scratch.Run({"resize", "plain.quillmere", "--factor=1/2", "--lang=it"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, path + ": 32 × 32 → 16 × 16\n");
    const auto document = LoadProjectFile(path);
    EXPECT_EQ(document->Width(), 16);
    EXPECT_EQ(document->Height(), 16);
}

// Beside t.quillmere, a user's backup of it, a copy of another project and an empty file, named as
// a save names its temporary files and untouched for two hours, stay through the console
// program's save of t.quillmere: no record of a write names them.
TEST_F(CliResize, TheUsersFilesNamedLikeASavesTemporaryFilesStay)
{
    const std::string path = Save("t.quillmere", MakeCliDocument(8, 8));
    const std::string other = Save("other.quillmere", MakeCliDocument(4, 4));
    const std::vector<std::pair<std::string, std::string>> planted = {
        {".t.quillmere.backup01.tmp", ReadText(path)},
        {".t.quillmere.abcdefgh.tmp", ReadText(other)},
        {".t.quillmere.empty000.tmp", ""},
    };
    for (const auto& [name, bytes] : planted) {
        WriteText(Scratch / name, bytes);
        ASSERT_TRUE(SetUntouchedFor(Scratch / name, std::chrono::hours(2))) << name;
    }
    const TCliRun run = Scratch.Run({"resize", "t.quillmere", "--factor=2"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(LoadProjectFile(path)->Width(), 16);
    // The save doubled the width to 16, and every planted file must still be there with the same
    // bytes.
    for (const auto& [name, bytes] : planted) {
        ASSERT_TRUE(fs::exists(Scratch / name)) << name;
        EXPECT_EQ(ReadText(Scratch / name), bytes) << name;
    }
}

TEST_F(CliResize, ATinyFactorNeverGivesZero)
{
    const std::string path = SavePlain(16);
    // 16 × 0.01 = 0.16 would round to 0; the command keeps each side at least 1, so the result is
    // 1 × 1.
    const TCliRun run = Scratch.Run({"resize", "plain.quillmere", "--factor=0.01", "--method=nearest"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, path + ": 16 × 16 → 1 × 1\n");
}

TEST_F(CliResize, OutWritesAnotherFileAndLeavesTheInputAlone)
{
    const std::string path = SavePlain(8);
    const std::string before = ReadText(path);
    // Capital X and "Nearest" are accepted as written; the new size need not keep the 1:1 ratio.
    const TCliRun run = Scratch.Run({"resize", "plain.quillmere", "--size=24X16", "--method=Nearest", "--out=big.quillmere"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, (Scratch / "big.quillmere").string() + ": 8 × 8 → 24 × 16\n");
    EXPECT_EQ(ReadText(path), before);
    EXPECT_EQ(LoadProjectFile((Scratch / "big.quillmere").string())->Width(), 24);
}

TEST_F(CliResize, MeasuresMustSuitTheDocument)
{
    SavePlain(8);
    SaveSheet(false);
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Message;
    };
    // Each case fails with code 2, prints only the message and nothing on standard output: --size
    // on a sheet, --cell on a plain document, --tile without a tileset, "×" in place of x, an
    // unknown method, and a division by zero.
    const TCase cases[] = {
        {{"sheet.quillmere", "--size=16x16"}, "Il documento è a celle: usa --cell (o --tile per un tileset)"},
        {{"plain.quillmere", "--cell=16x16"}, "Il documento non è a celle: usa --size"},
        {{"sheet.quillmere", "--tile=16x16"}, "Il documento non è un tileset: usa --size o --cell"},
        {{"plain.quillmere", "--size=64 × 48"}, "Misura non valida: 64 × 48"},
        {{"plain.quillmere", "--factor=2", "--method=bicubic"}, "Metodo sconosciuto: bicubic"},
        {{"plain.quillmere", "--factor=1/0"}, "Fattore non valido: 1/0"},
    };
    for (const TCase& c : cases) {
        // --lang=it comes before the file name, so options and the file are accepted in any order.
        std::vector<std::string> arguments = {"resize", "--lang=it"};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const TCliRun run = Scratch.Run(arguments);
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Err, c.Message + "\n");
        EXPECT_EQ(run.Out, "");
    }
}

TEST_F(CliResize, CellsAndTilesResizeSheets)
{
    SaveSheet(true);
    // Cells go from 8 to 16; the following --tile=4x4 then brings them to 4, so 4 columns × 4 = a
    // width of 16.
    TCliRun run = Scratch.Run({"resize", "sheet.quillmere", "--cell=16x16", "--method=nearest"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_TRUE(run.Out.ends_with(": 8 × 8 → 16 × 16\n"));
    run = Scratch.Run({"resize", "sheet.quillmere", "--tile=4x4", "--method=nearest"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    const auto document = LoadProjectFile((Scratch / "sheet.quillmere").string());
    EXPECT_EQ(document->Sheet().CellWidth, 4);
    EXPECT_EQ(document->Width(), 16);
}

TEST_F(CliResize, RefusalsReadingAndWritingFailures)
{
    const std::string path = SavePlain(8);
    const std::string before = ReadText(path);
    // A 5000-pixel width is refused with code 1, and the file keeps its bytes.
    TCliRun run = Scratch.Run({"resize", "plain.quillmere", "--size=5000x8", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.starts_with("plain.quillmere: Il documento diventerebbe 5000 × 8 pixel")) << run.Err;
    EXPECT_EQ(ReadText(path), before);

    // Writing into a folder that does not exist fails with code 2, and the folder is not created.
    run = Scratch.Run({"resize", "plain.quillmere", "--factor=2", "--out=nowhere/x.quillmere"});
    EXPECT_EQ(run.Code, 2);
    EXPECT_TRUE(run.Err.starts_with("plain.quillmere: ")) << run.Err;
    EXPECT_FALSE(fs::exists(Scratch / "nowhere"));

    run = Scratch.Run({"resize", "gone.quillmere", "--factor=2", "--lang=it"});
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Err, "File non trovato: gone.quillmere\n");

    // "[]" can be read but is not a project, so loading fails with code 2.
    WriteText(Scratch / "bad.quillmere", "[]");
    run = Scratch.Run({"resize", "bad.quillmere", "--factor=2"});
    EXPECT_EQ(run.Code, 2);
    EXPECT_TRUE(run.Err.starts_with("bad.quillmere: ")) << run.Err;
}

TEST(CliMeasures, SizesAndFactorsParseOrAreRefused)
{
    // Makes the thrown messages Italian, which the factor checks below compare in full.
    SetLanguage("it");
    int32_t w = 0, h = 0;
    ParseSizeOption("64X48", w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // Refused: a missing side, a third part, zero, any sign, a leading space, decimals, and the
    // "×" sign.
    for (const char* bad : {"64", "64x", "x48", "64x48x2", "0x5", "-4x4", "+4x4", " 4x4", "4.0x4", "64×48"}) {
        EXPECT_THROW(ParseSizeOption(bad, w, h), ECliUsage) << bad;
    }
    // Both comma and dot act as the decimal separator, and 64 is accepted while 65 is refused.
    EXPECT_DOUBLE_EQ(ParseFactorOption("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(ParseFactorOption("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(ParseFactorOption("1/2"), 0.5);
    EXPECT_DOUBLE_EQ(ParseFactorOption("64"), 64);
    // Zero in any form, exponents, negatives and malformed fractions all throw, and the message
    // repeats the input exactly.
    for (const char* bad : {"0", "65", "1/0", "a", "", "2/", "1/2/3", "-2", "1e2", "0/5"}) {
        try {
            ParseFactorOption(bad);
            ADD_FAILURE() << bad;
        } catch (const ECliUsage& error) {
            EXPECT_EQ(error.what(), "Fattore non valido: " + std::string(bad));
        }
    }
}

} // namespace
} // namespace qm
