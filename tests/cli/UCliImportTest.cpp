/*
 * Runs the console's import-rpgmaker command end to end and checks its exit code, its lines on
 * standard output and error, and the files left in the output folder. Each test writes RPG Maker
 * sheets into its own scratch folder through Sheet, then runs the program through Import, which
 * prefixes the command name and asks for Italian messages. In these tests code 0 means every sheet
 * went through, and 1 means some sheet was skipped or refused while the run went on. Code 2 marks
 * usage errors, reported alone before anything is written.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "CliTestSupport.h"
#include "tilemaps/RpgSheetSupport.h"
#include "tilemaps/URpgMakerImport.h"

namespace qm {
namespace {

using namespace qm::test;

class CliImport : public ::testing::Test {
protected:
    // Creates the parent folders first, so nested names such as "in/sub/Deep_A5.png" can be
    // written without preparing the folder.
    void Sheet(const std::string& AName, const TRgbaImage& AImage) const
    {
        const fs::path path = Scratch / AName;
        fs::create_directories(path.parent_path());
        WritePngFileSafely(path.string(), AImage);
    }
    // Takes the arguments by value so the caller's list is left as it was; "--lang=it" goes last,
    // which is why every expected message below is in Italian.
    TCliRun Import(std::vector<std::string> AArguments) const
    {
        AArguments.insert(AArguments.begin(), "import-rpgmaker");
        AArguments.push_back("--lang=it");
        return Scratch.Run(AArguments);
    }

    // Sheet writes under it, and the tests look for outputs under it, while Import passes short
    // paths such as "in" and "--out=o" that the tests resolve against it.
    TCliScratch Scratch;
};

TEST_F(CliImport, AFolderIsImportedWithDuplicatesReportedOnOutput)
{
    // Same_A2 holds the same art as Outside_A2, so the run reports it as a duplicate on standard
    // output, not as an error, and writes no project for it.
    Sheet("in/Outside_A2.png", FullSheet(TRpgTileType::A2, 16));
    Sheet("in/Same_A2.png", FullSheet(TRpgTileType::A2, 16));
    Sheet("in/sub/Deep_A5.png", FullSheet(TRpgTileType::A5, 16));
    const TCliRun run = Import({"in", "--out=game/tiles", "--no-godot", "--recursive"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, "in/Outside_A2.png: A2 16 px · 1504 tile, 32 terreni · 40960 colori ridotti a 255 nel "
                       "documento\nin/Same_A2.png: A2 16 px · doppione di Outside_A2\n"
                       "in/sub/Deep_A5.png: A5 16 px · 128 tile · 32768 colori ridotti a 255 nel documento\n");
    EXPECT_TRUE(fs::exists(Scratch / "game" / "tiles" / "Outside_A2.quillmere"));
    EXPECT_TRUE(fs::exists(Scratch / "game" / "tiles" / "sub" / "Deep_A5.quillmere"));
    EXPECT_FALSE(fs::exists(Scratch / "game" / "tiles" / "Same_A2.quillmere"));
    // With --no-godot the sheet's PNG is not copied beside its project.
    EXPECT_FALSE(fs::exists(Scratch / "game" / "tiles" / "Outside_A2.png"));

    // Without --recursive the "sub" folder is not entered, and --keep-duplicates gives the
    // duplicate a project of its own.
    const TCliRun kept = Import({"in", "--out=kept", "--no-godot", "--keep-duplicates"});
    EXPECT_EQ(kept.Code, 0);
    EXPECT_TRUE(fs::exists(Scratch / "kept" / "Same_A2.quillmere"));
    EXPECT_FALSE(fs::exists(Scratch / "kept" / "sub"));
}

TEST_F(CliImport, ByDefaultTheGodotFilesAndTheProjectAreWritten)
{
    Sheet("in/Dungeon_A4.png", FullSheet(TRpgTileType::A4, 16));
    const TCliRun run = Import({"in/Dungeon_A4.png", "--out=o", "--scene"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_TRUE(run.Out.starts_with("in/Dungeon_A4.png: A4 16 px · 1512 tile, 48 terreni")) << run.Out;
    for (const char* name : {"Dungeon_A4.png", "Dungeon_A4.tres", "Dungeon_A4-map.tscn", "Dungeon_A4.quillmere"})
        EXPECT_TRUE(fs::exists(Scratch / "o" / name)) << name;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Scratch / "o")) names.push_back(entry.path().filename().string());
    // Beside them the folder's record of what the import wrote.
    EXPECT_EQ(names.size(), 5u);
    EXPECT_TRUE(fs::exists(Scratch / "o" / ".quillmere-exports.json"));
    // No temporary project file may be left behind once the write is finished.
    EXPECT_FALSE(fs::exists(Scratch / "o" / "Dungeon_A4.quillmere.tmp"));
}

TEST_F(CliImport, EnlargedArtShowsItsScaleAndSizeCellKeepsTheCells)
{
    // A 16 px sheet scaled ×3 has 48 px cells; the line reports both the 48 and the ×3.
    Sheet("in/Big_A5.png", Enlarged(FullSheet(TRpgTileType::A5, 16), 3));
    TCliRun run = Import({"in/Big_A5.png", "--out=o", "--no-godot"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_TRUE(run.Out.starts_with("in/Big_A5.png: A5 48 px ×3 · 128 tile")) << run.Out;
    // By default the project keeps the art's unit of 16 px; --size=CELL keeps the 48 px cell
    // instead.
    EXPECT_EQ(LoadProjectFile((Scratch / "o" / "Big_A5.quillmere").string())->Sheet().CellWidth, 16);
    run = Import({"in/Big_A5.png", "--out=o", "--no-godot", "--size=CELL"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(LoadProjectFile((Scratch / "o" / "Big_A5.quillmere").string())->Sheet().CellWidth, 48);
}

TEST_F(CliImport, SheetsThatCannotBeImportedGoToErrorsAndTheRunGoesOn)
{
    // Tries ImageMagick for a 96×128 picture; "|| true" makes the shell succeed even when convert
    // is missing, and the next line then writes the picture itself.
    ASSERT_EQ(std::system(("convert -size 96x128 xc:'#336699' " + ShellQuote((Scratch / "in" / "xp.png").string()) +
                           " 2>/dev/null || true")
                              .c_str()),
              0);
    if (!fs::exists(Scratch / "in" / "xp.png")) Sheet("in/xp.png", TRgbaImage(96, 128));
    Sheet("in/Tiles_B.png", FullSheet(TRpgTileType::BE, 16));
    WriteText(Scratch / "in" / "broken.png", "no");
    const TCliRun run = Import({"in", "--out=o", "--no-godot"});
    // Skipped sheets make the code 1, yet Tiles_B is still imported; each skipped sheet gets one
    // line on standard error.
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "in/broken.png: ? 0 px · saltato: non è un PNG leggibile\n"
                       "in/xp.png: ? 0 px · saltato: dimensioni di un autotile di RPG Maker XP: formato non gestito\n");
    EXPECT_TRUE(run.Out.starts_with("in/Tiles_B.png: B–E 16 px · 256 tile")) << run.Out;
}

TEST_F(CliImport, ForcedTypesAndFormats)
{
    Sheet("in/Plain.png", FullSheet(TRpgTileType::A2, 16));
    TCliRun run = Import({"in/Plain.png", "--out=o", "--no-godot"});
    // A2 art under a name that carries no type is not recognised without help.
    EXPECT_EQ(run.Code, 1);
    // Lowercase "a1" is accepted, and the forced type reads the A2 art as A1 (566 tiles, 16
    // terrains).
    run = Import({"in/Plain.png", "--out=o", "--no-godot", "--type=a1", "--format=AUTO"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_TRUE(run.Out.starts_with("in/Plain.png: A1 16 px · 566 tile, 16 terreni")) << run.Out;
    Sheet("in/Square.png", FullSheet(TRpgTileType::BE, 16));
    run = Import({"in/Square.png", "--out=o", "--no-godot", "--type=c", "--format=16"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    // Forcing 32 px onto 16 px art leaves a layout the import cannot recognise.
    run = Import({"in/Square.png", "--out=o", "--no-godot", "--format=32"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "in/Square.png: ? 0 px · saltato: disposizione non riconosciuta\n");
}

// Importing again replaces what the import wrote and nobody changed since; a user's file in an
// output's place, or one the user changed since, fails the sheet without a write, naming both
// ways on (--overwrite, or another folder, which keeps them), unless --overwrite says otherwise.
// A project file the import never wrote there (a user's project saved under an output's name,
// whatever that name) is never replaced, --overwrite or not: the sheet fails naming it and the
// way on, and nothing of it is written.
TEST_F(CliImport, ImportingAgainRefusesTheUsersFiles)
{
    TRgbaImage art = FullSheet(TRpgTileType::BE, 16);
    const fs::path out = Scratch / "out";
    // The user's project alone in the folder, saved there before any import.
    const auto userProject = [&](const std::string& AName) {
        fs::remove_all(out);
        fs::create_directories(out);
        SaveProjectFile(*MakeCliDocument(), (out / AName).string());
    };
    const struct {
        const char* name;
        // The last row holds none, so the import is expected to go through.
        const char* held;  // "" for none
        bool project;
        std::function<void()> prepare;
    } rows[] = {
        {"a user's file", "Set_B.png", false, [&] { WriteText(out / "Set_B.png", "a picture the user saved there"); }},
        {"a project the import wrote, edited since", "Set_B.quillmere", false,
         [&] { WriteText(out / "Set_B.quillmere", ReadText(out / "Set_B.quillmere") + " "); }},
        {"a user's project under the project's name", "Set_B.quillmere", true, [&] { userProject("Set_B.quillmere"); }},
        {"a user's project under the tileset's name", "Set_B.tres", true, [&] { userProject("Set_B.tres"); }},
        {"its own files, unchanged", "", false, [] {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Sheet("in/Set_B.png", art);
        // A first import fills the folder and its record, so prepare can then alter or replace
        // what the import wrote.
        ASSERT_EQ(Import({"in/Set_B.png", "--out=out"}).Code, 0);
        row.prepare();
        // A snapshot of every byte in the folder, to show that a refused import writes nothing.
        const std::map<std::string, std::string> before = FolderBytes(out);
        // art is kept across rows, so each row's sheet differs from the import before it.
        art.Row(0)[0] += 1;  // the sheet changed: the ordinary reason to import again
        Sheet("in/Set_B.png", art);
        TCliRun run = Import({"in/Set_B.png", "--out=out"});
        const std::string project = "in/Set_B.png: B–E 16 px · non eseguito: " + (out / row.held).string() +
                                    " è un file di progetto che l'import non ha scritto (per importare: un'altra cartella con --out)\n";
        if (*row.held == 0) {
            EXPECT_EQ(run.Code, 0) << run.Err;
            EXPECT_NE(ReadText(out / "Set_B.png"), before.at("Set_B.png"));
        } else if (row.project) {
            EXPECT_EQ(run.Code, 1);
            EXPECT_EQ(run.Err, project);
            EXPECT_EQ(FolderBytes(out), before);
            run = Import({"in/Set_B.png", "--out=out", "--overwrite"});
            EXPECT_EQ(run.Code, 1);
            EXPECT_EQ(run.Err, project);
            EXPECT_EQ(FolderBytes(out), before);
        } else {
            EXPECT_EQ(run.Code, 1);
            EXPECT_EQ(run.Err, "in/Set_B.png: B–E 16 px · non eseguito: sostituirebbe file che non ha scritto (" +
                                   (out / row.held).string() + "; per sostituirli: --overwrite; per tenerli: un'altra cartella con --out)\n");
            EXPECT_EQ(FolderBytes(out), before);
            run = Import({"in/Set_B.png", "--out=out", "--overwrite"});
            EXPECT_EQ(run.Code, 0) << run.Err;
            EXPECT_NE(ReadText(out / row.held), before.at(row.held));
        }
        fs::remove_all(out);
    }
}

// A file in the project's place that the import never wrote is kept, --overwrite or not; what it
// holds, not its name, says whether the line calls it a project.
TEST_F(CliImport, AFileKeptInTheProjectsPlaceIsNamedByWhatItHolds)
{
    const fs::path out = Scratch / "out";
    const std::string held = (out / "Outside_A2.quillmere").string();
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string words;
    } rows[] = {
        {"a text file named like the project", [&] { WriteText(held, "mine"); },
         " è un file che l'import non ha scritto e non è un progetto (per importare: un'altra cartella con --out)\n"},
        {"a user's project", [&] { SaveProjectFile(*MakeCliDocument(), held); },
         " è un file di progetto che l'import non ha scritto (per importare: un'altra cartella con --out)\n"},
    };
    Sheet("in/Outside_A2.png", FullSheet(TRpgTileType::A2, 16));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(out);
        fs::create_directories(out);
        row.prepare();
        const std::map<std::string, std::string> before = FolderBytes(out);
        // Runs with --overwrite first, so a file it wrongly replaced would also show up in the run
        // without it.
        for (const bool overwrite : {true, false}) {
            std::vector<std::string> arguments{"in/Outside_A2.png", "--out=out"};
            if (overwrite) arguments.push_back("--overwrite");
            const TCliRun run = Import(arguments);
            EXPECT_EQ(run.Code, 1);
            EXPECT_EQ(run.Out, "");
            // The words depend on whether the file reads as a project, not on its ".quillmere"
            // name.
            EXPECT_EQ(run.Err, "in/Outside_A2.png: A2 16 px · non eseguito: " + held + row.words);
            EXPECT_EQ(FolderBytes(out), before);
        }
    }
}

TEST_F(CliImport, UsageErrorsAreReportedAloneBeforeAnythingIsWritten)
{
    Sheet("in/Outside_A2.png", FullSheet(TRpgTileType::A2, 16));
    WriteText(Scratch / "plain", "x");
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Message;
    };
    // A destination inside a folder or file being imported is refused, including the folder
    // itself; the message names the source it falls under.
    const TCase cases[] = {
        {{"in", "--out=in/out"}, "La destinazione non può stare dentro una cartella da importare: in"},
        {{"in", "--out=in"}, "La destinazione non può stare dentro una cartella da importare: in"},
        {{"in/Outside_A2.png", "--out=in/x"},
         "La destinazione non può stare dentro una cartella da importare: in/Outside_A2.png"},
        {{"in", "gone", "--out=o"}, "File o cartella inesistente: gone"},
        {{"in", "--out=o", "--type=BE"}, "Tipo non valido: BE"},
        {{"in", "--out=o", "--type=A6"}, "Tipo non valido: A6"},
        {{"in", "--out=o", "--format=64"}, "Formato non valido: 64"},
        {{"in", "--out=o", "--size=small"}, "Grandezza non valida: small"},
    };
    for (const TCase& c : cases) {
        const TCliRun run = Import(c.Arguments);
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Err, c.Message + "\n");
        EXPECT_EQ(run.Out, "");
    }
    // "plain" is a file, so "plain/sub" cannot be created; that failure is still a single line
    // with code 2.
    const TCliRun folder = Import({"in", "--out=plain/sub"});
    EXPECT_EQ(folder.Code, 2);
    EXPECT_TRUE(folder.Err.starts_with("Impossibile creare la cartella " + (Scratch / "plain" / "sub").string() + ": "))
        << folder.Err;
    EXPECT_EQ(Lines(folder.Err).size(), 1u);

    // With both kinds of output turned off there is nothing to write, so the message is followed
    // by a blank line and the usage text.
    const TCliRun nothing = Import({"in", "--out=o", "--no-godot", "--no-quillmere"});
    EXPECT_EQ(nothing.Code, 2);
    EXPECT_TRUE(nothing.Err.starts_with("--no-godot e --no-quillmere insieme non lasciano nulla da scrivere\n\n"
                                        "QuillmereCli export"));
    // No usage error creates the output folder or a folder inside the source.
    EXPECT_FALSE(fs::exists(Scratch / "o"));
    EXPECT_FALSE(fs::exists(Scratch / "in" / "out"));
}

} // namespace
} // namespace qm
