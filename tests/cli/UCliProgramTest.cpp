/*
 * Runs the console program as a whole and checks its exit codes (0, 1 and 2), what reaches
 * standard output and standard error, and the language it speaks. Most tests go through
 * TCliScratch::Run. Tests about unwritable output or a terminal of its own go through a shell,
 * because they need redirections or the script tool. One test calls RunCli in process with two
 * TConsoleLines sharing a stream, to see the order of their lines. The fixture saves
 * hero.quillmere with one png target into out/hero.png. A test that must write nothing checks that
 * this file is still absent.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "CliTestSupport.h"
#include "cli/UCliOptions.h"
#include "cli/UCliProgram.h"
#include "cli/UConsoleLines.h"
#include "model/ULocalization.h"
#include "support/TestPaths.h"

namespace qm {
namespace {

using namespace qm::test;

// English, so that messages and UsageText() match without a language option.
class CliProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage("en");
        auto document = MakeCliDocument();
        SetTargets(*document, {MakeTarget(TExportKind::Png, (Scratch / "out" / "hero.png").string())});
        fs::create_directories(Scratch / "out");
        SaveProjectFile(*document, (Scratch / "hero.quillmere").string());
    }
    TCliScratch Scratch;
};

// The output is not a terminal of the program's own, so the usage is printed without waiting for
// Enter.
TEST_F(CliProgram, NoArgumentsInASharedConsolePrintsTheEnglishUsageAndEndsWith2)
{
    const TCliRun run = Scratch.Run({});
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Out, UsageText() + "\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out.find("Press Enter"), std::string::npos);
}

TEST_F(CliProgram, HelpFollowedByAnythingPrintsTheUsageAndEndsWith0)
{
    // Words after help are not parsed, so "--target=9" is neither checked nor refused.
    const TCliRun run = Scratch.Run({"help", "whatever", "--target=9"});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out, UsageText() + "\n");
    EXPECT_EQ(run.Err, "");
}

// "--help" and "-h" print the usage and end with 0, as "help" does, alone or with a command and
// other options around them.
TEST_F(CliProgram, HelpOptionsPrintTheUsageAndEndWith0)
{
    // A help option wins even over an invalid "--scale=0", and no export is run.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
          std::vector<std::string>{"export", "hero.quillmere", "--help"}, std::vector<std::string>{"-h", "list", "--scale=0"}}) {
        SCOPED_TRACE(arguments.front());
        const TCliRun run = Scratch.Run(arguments);
        EXPECT_EQ(run.Code, 0);
        EXPECT_EQ(run.Out, UsageText() + "\n");
        EXPECT_EQ(run.Err, "");
    }
    EXPECT_FALSE(fs::exists(Scratch / "out" / "hero.png"));
}

// Output that cannot be written (here a full device) fails the run: the usage asked for by
// "help", "--help" or "-h" ends with 1, not with the 0 of a usage written, and so does a listing;
// the usage after a mistake ends with 2 as ever, whether or not it could be written.
TEST_F(CliProgram, OutputThatCannotBeWrittenEndsWithAnError)
{
    // Stdin comes from /dev/null and the outputs go where the call says. The result is the exit
    // code, or -1 when the program ended without exiting. Every write to /dev/full fails.
    const auto runInto = [&](const std::vector<std::string>& AArguments, const std::string& AOut, const std::string& AErr) {
        std::string command = "cd " + ShellQuote(Scratch.Path.string()) + " && " + ShellQuote(QM_CLI_PROGRAM);
        for (const std::string& argument : AArguments) command += " " + ShellQuote(argument);
        command += " </dev/null >" + AOut + " 2>" + AErr;
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"help"}, std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
          std::vector<std::string>{"help", "whatever"}, std::vector<std::string>{"export", "hero.quillmere", "--help"},
          std::vector<std::string>{"list", "hero.quillmere"}}) {
        SCOPED_TRACE(arguments.front() + " " + (arguments.size() > 1 ? arguments[1] : ""));
        // The same words end with 0 when the output can be written.
        EXPECT_EQ(runInto(arguments, "/dev/full", "/dev/null"), 1);
        EXPECT_EQ(runInto(arguments, "/dev/null", "/dev/null"), 0);
    }
    // An unwritable output does not turn the usage error's 2 into a 1.
    EXPECT_EQ(runInto({}, "/dev/full", "/dev/null"), 2);
    EXPECT_EQ(runInto({"export", "hero.quillmere", "--scale=0"}, "/dev/null", "/dev/full"), 2);
    // A failing export keeps its own code when its lines cannot be written either.
    EXPECT_EQ(runInto({"export", "missing.quillmere"}, "/dev/full", "/dev/full"), 2);
    EXPECT_FALSE(fs::exists(Scratch / "out" / "hero.png"));
}

TEST_F(CliProgram, UsageErrorsGoToStandardErrorWithTheUsageText)
{
    // The message comes first, then a blank line, then the usage, all on standard error.
    const TCliRun run = Scratch.Run({"export", "hero.quillmere", "--scale=0"});
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "Invalid scale: 0\n\n" + UsageText() + "\n");
    const TCliRun scripts = Scratch.Run({"export", "hero.quillmere", "--script-dir="});
    EXPECT_EQ(scripts.Code, 2);
    EXPECT_EQ(scripts.Err, "Invalid script folder: --script-dir=\n\n" + UsageText() + "\n");
    EXPECT_FALSE(fs::exists(Scratch / "out" / "hero.png"));
}

TEST_F(CliProgram, LangChoosesTheLanguageAndTheLastOneWins)
{
    // The last --lang wins. An unknown or empty language gives the English message.
    EXPECT_EQ(Scratch.Run({"list", "nothing.quillmere", "--lang=it"}).Err, "File non trovato: nothing.quillmere\n");
    EXPECT_EQ(Scratch.Run({"--lang=it", "list", "nothing.quillmere", "--lang=de"}).Err,
              "Datei nicht gefunden: nothing.quillmere\n");
    EXPECT_EQ(Scratch.Run({"list", "nothing.quillmere", "--lang=xx"}).Err, "File not found: nothing.quillmere\n");
    EXPECT_EQ(Scratch.Run({"list", "nothing.quillmere", "--lang="}).Err, "File not found: nothing.quillmere\n");
}

TEST_F(CliProgram, CommandNamesAreCaseSensitive)
{
    const TCliRun run = Scratch.Run({"List", "hero.quillmere"});
    EXPECT_EQ(run.Code, 2);
    EXPECT_TRUE(run.Err.starts_with("Unknown command: List\n\n"));
}

TEST_F(CliProgram, AMissingFileDoesNotStopTheOthers)
{
    // The missing file makes the code 2, yet hero.png is still written and its path printed.
    const TCliRun run = Scratch.Run({"export", "hero.quillmere", "missing.quillmere"});
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Out, (Scratch / "out" / "hero.png").string() + "\n");
    EXPECT_EQ(run.Err, "File not found: missing.quillmere\n");
    EXPECT_TRUE(fs::exists(Scratch / "out" / "hero.png"));
}

TEST_F(CliProgram, AnUnreadableProjectIsReportedAndTheNextFileIsListed)
{
    // A folder named like a project is reported as not found. A file that is not JSON gets its
    // name and a message. In both cases the next file is still listed.
    WriteText(Scratch / "bad.quillmere", "{ not json");
    fs::create_directory(Scratch / "folder.quillmere");
    const TCliRun run = Scratch.Run({"list", "bad.quillmere", "folder.quillmere", "hero.quillmere"});
    EXPECT_EQ(run.Code, 2);
    const std::vector<std::string> errors = Lines(run.Err);
    ASSERT_EQ(errors.size(), 2u) << run.Err;
    EXPECT_TRUE(errors[0].starts_with("bad.quillmere: ")) << errors[0];
    EXPECT_GT(errors[0].size(), std::string("bad.quillmere: ").size());
    EXPECT_EQ(errors[1], "File not found: folder.quillmere");
    EXPECT_TRUE(run.Out.starts_with("hero.quillmere\n  1  png  on  ")) << run.Out;
}

TEST_F(CliProgram, AnOutputFolderThatCannotBeCreatedStopsBeforeAnyFileIsRead)
{
    // plain is a file, so plain/sub cannot be made. The folder is checked before any project is
    // read, so the one error line does not mention missing.quillmere.
    WriteText(Scratch / "plain", "x");
    for (const char* command : {"export", "list"}) {
        const TCliRun run = Scratch.Run({command, "missing.quillmere", "--out=plain/sub", "--lang=it"});
        EXPECT_EQ(run.Code, 2);
        EXPECT_TRUE(run.Err.starts_with("Impossibile creare la cartella " + (Scratch / "plain" / "sub").string() +
                                        ": "))
            << run.Err;
        EXPECT_EQ(run.Err.find("missing.quillmere"), std::string::npos);
        EXPECT_EQ(Lines(run.Err).size(), 1u);
    }
}

TEST_F(CliProgram, LinesOfBothListsKeepTheirOrder)
{
    // Both lists write into one stream, so both.str() shows the order in which their lines
    // arrived. Each list still counts only its own lines.
    std::ostringstream both;
    TConsoleLines output(false, &both);
    TConsoleLines errors(true, &both);
    const std::string hero = (Scratch / "hero.quillmere").string();
    const std::string missing = (Scratch / "missing.quillmere").string();
    EXPECT_EQ(RunCli({"export", missing, hero, missing}, output, errors), 2);
    // Every file is read and planned before the first output writes.
    EXPECT_EQ(both.str(), "File not found: " + missing + "\nFile not found: " + missing + "\n" +
                              (Scratch / "out" / "hero.png").string() + "\n");
    EXPECT_EQ(errors.Lines().size(), 2u);
    EXPECT_EQ(output.Lines().size(), 1u);
}

TEST_F(CliProgram, ItsOwnTerminalGetsTheUserLanguageAndWaitsForEnter)
{
    // A missing script tool skips the test rather than failing it.
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script (util-linux) is missing";
    // script gives the program a terminal of its own, as a desktop launcher does.
    const fs::path out = Scratch / "tty.txt";
    // LC_ALL and LC_MESSAGES are emptied so that LANG picks German. printf's newline is the Enter
    // that ends the wait. With no arguments the run ends with 2.
    const std::string command = "cd " + ShellQuote(Scratch.Path.string()) + " && printf '\\n' | LC_ALL= LC_MESSAGES= "
                                "LANG=de_DE.UTF-8 script -qec " + ShellQuote("exec " + ShellQuote(QM_CLI_PROGRAM)) +
                                " /dev/null >" + ShellQuote(out.string()) + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string text = ReadText(out);
    EXPECT_NE(text.find("Ohne --target laufen die aktiven Ziele"), std::string::npos) << text;
    EXPECT_NE(text.find("Drücke die Eingabetaste zum Schließen."), std::string::npos) << text;
}

// LC_ALL is read before LANG. Once LC_ALL and LC_MESSAGES are unset, LANG decides. With none of
// them set, the language is "en".
TEST(CliLanguage, UserLanguageReadsTheLocaleVariablesInOrder)
{
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(UserLanguage(), "fr");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    EXPECT_EQ(UserLanguage(), "de");
    ::unsetenv("LANG");
    EXPECT_EQ(UserLanguage(), "en");
}

} // namespace
} // namespace qm
