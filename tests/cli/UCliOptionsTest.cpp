/*
 * Checks how ParseCliOptions turns console words into a TCliOptions and how it refuses them,
 * together with the usage text and TryParseWholeNumber. A refusal is an ECliUsage whose text is
 * the translated message. UsageMessage folds both outcomes into one string, so a table row can
 * expect either a message or "(accepted)". The fixture sets Italian before each test because the
 * expected messages are the Italian ones. The usage test then switches to English to compare the
 * translated end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/UCliOptions.h"
#include "model/UHomeFolder.h"
#include "model/ULocalization.h"
#include "support/ScopedEnv.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Every test starts from Italian, whichever language an earlier test left behind.
class CliOptions : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage("it"); }
};

// ParseCliOptions returning normally gives "(accepted)". Any exception other than ECliUsage
// escapes and fails the calling test.
std::string UsageMessage(const std::vector<std::string>& AArguments)
{
    try {
        ParseCliOptions(AArguments);
    } catch (const ECliUsage& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST_F(CliOptions, FillsEveryFieldFromItsOption)
{
    // A word with a single leading dash, as in "-b.quillmere", is taken as a file, not an option.
    // Giving --recursive twice is not refused. Values with spaces around them are trimmed, as in "
    // night " and " A2 ".
    const TCliOptions o = ParseCliOptions(
        {"export", "a.quillmere", "-b.quillmere", "--target=2,png", "--target=,gif", "--out=build", "--scale=3",
         "--tag=run", "--variant= night ", "--recursive", "--no-godot", "--scene", "--keep-duplicates", "--overwrite", "--type= A2 ",
         "--size= 64x48 ", "--factor= 2 ", "--cell= 8x8 ", "--tile= 4x4 ", "--method= MMPX ", "--param=a=1=2",
         "--script-dir=scripts", "--lang=de", "--recursive"});
    EXPECT_EQ(o.Command, "export");
    EXPECT_EQ(o.Files, (std::vector<std::string>{"a.quillmere", "-b.quillmere"}));
    // Each --target is split on commas, and the pieces are appended in order, empty ones included:
    // "2,png" and ",gif" give 2, png, "" and gif.
    EXPECT_EQ(o.Targets, (std::vector<std::string>{"2", "png", "", "gif"}));
    EXPECT_EQ(o.OutDir, "build");
    EXPECT_EQ(o.Scale, 3);
    EXPECT_EQ(o.TagName, "run");
    EXPECT_EQ(o.Variant, "night");
    EXPECT_TRUE(o.Recursive && o.NoGodot && o.Scene && o.KeepDuplicates && o.Overwrite);
    EXPECT_FALSE(o.NoQuillmere);
    EXPECT_EQ(o.RpgType, "A2");
    EXPECT_EQ(o.Size, "64x48");
    EXPECT_EQ(o.Factor, "2");
    EXPECT_EQ(o.Cell, "8x8");
    EXPECT_EQ(o.Tile, "4x4");
    EXPECT_EQ(o.Method, "MMPX");
    // Only the first "=" ends the option name. The rest, "a=1=2", is kept whole, with both of its
    // "=".
    EXPECT_EQ(o.ScriptParams, (std::vector<std::string>{"a=1=2"}));
    ASSERT_EQ(o.ScriptDirs.size(), 1u);
    // A relative script folder is made absolute against the current folder.
    EXPECT_EQ(o.ScriptDirs[0], (fs::current_path() / "scripts").string());
}

TEST_F(CliOptions, LaterSingleValuesReplaceEarlierOnes)
{
    // "--out=" is not refused. It empties OutDir after "--out=x", while a blank --variant is
    // refused.
    const TCliOptions o = ParseCliOptions({"list", "a", "--out=x", "--out=", "--scale=2", "--scale=5"});
    EXPECT_EQ(o.OutDir, "");
    EXPECT_EQ(o.Scale, 5);
}

TEST_F(CliOptions, RefusesWrongArgumentsWithTheirMessage)
{
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Message;
    };
    // Names are matched with case. A word with no "=" that matches no flag, such as "--out" or
    // "--Recursive", is reported as lacking a value. With an "=" it is unknown. The scale must lie
    // in 1..64. In the "frobnicate" row the unknown option is reported before the unknown command.
    // --format needs a non-empty --out and refuses --target. resize takes exactly one file and
    // exactly one measure.
    const TCase cases[] = {
        {{"export", "a", "--out"}, "Opzione senza valore: --out"},
        {{"export", "a", "--Recursive"}, "Opzione senza valore: --Recursive"},
        {{"export", "a", "--Out=x"}, "Opzione sconosciuta: --Out=x"},
        {{"export", "a", "--scale=0"}, "Scala non valida: 0"},
        {{"export", "a", "--scale=65"}, "Scala non valida: 65"},
        {{"export", "a", "--scale=big"}, "Scala non valida: big"},
        {{"export", "a", "--param==1"}, "Parametro senza nome o valore: --param==1"},
        {{"export", "a", "--param=a"}, "Parametro senza nome o valore: --param=a"},
        {{"export", "a", "--variant=   "}, "Opzione senza valore: --variant=   "},
        {{"export", "a", "--script-dir="}, "Cartella degli script non valida: --script-dir="},
        {{"export", "a", "--script-dir=x/" + std::string(300, 'n')},
         "Cartella degli script non valida: --script-dir=x/" + std::string(300, 'n')},
        {{"export"}, "Manca il file .quillmere"},
        {{"list"}, "Manca il file .quillmere"},
        {{"Export", "a"}, "Comando sconosciuto: Export"},
        {{"frobnicate", "a", "--bogus=1"}, "Opzione sconosciuta: --bogus=1"},
        {{"export", "a", "--format=png"}, "Con --format serve anche --out"},
        {{"export", "a", "--format=png", "--out="}, "Con --format serve anche --out"},
        {{"export", "a", "--format=png", "--out=o", "--target=1"}, "--format e --target non vanno insieme"},
        {{"import-rpgmaker", "--out=o"}, "Mancano i file o le cartelle da importare"},
        {{"import-rpgmaker", "a.png"}, "Serve --out con la cartella di destinazione"},
        {{"import-rpgmaker", "a.png", "--out=o", "--no-godot", "--no-quillmere"},
         "--no-godot e --no-quillmere insieme non lasciano nulla da scrivere"},
        {{"resize", "a", "b", "--factor=2", "--size=2x2"}, "resize vuole un solo file .quillmere"},
        {{"resize", "a", "--factor=2", "--size=2x2"}, "Serve una sola misura: --factor, --size, --cell o --tile"},
        {{"resize", "a"}, "Serve una sola misura: --factor, --size, --cell o --tile"},
    };
    // The last argument is printed so that a failing row can be told apart.
    for (const TCase& c : cases) EXPECT_EQ(UsageMessage(c.Arguments), c.Message) << c.Arguments.back();
}

// Every option that takes a path reads a leading "~" as a shell does (it reaches the program
// unexpanded after "="): "~", "~/…" the user's home folder, "~name", "~name/…" that account's; an
// account this computer lacks is refused, never a folder named so.
TEST_F(CliOptions, EveryPathOptionReadsTildeAsTheHomeFolder)
{
    // HomeFolderOf("root") gives the expected folder for "~root" as this system records it. "~/"
    // gives the bare home folder, with no trailing separator. "a~/b" shows that only a leading "~"
    // is read.
    const test::TScopedEnv home("HOME", "/home/u");
    const std::string root = HomeFolderOf("root");
    ASSERT_FALSE(root.empty());
    const struct {
        std::string Value, Path;
    } cases[] = {{"~", "/home/u"}, {"~/", "/home/u"}, {"~/x/y", "/home/u/x/y"}, {"~root", root}, {"~root/b", root + "/b"},
                 {"a~/b", "a~/b"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        const TCliOptions o = ParseCliOptions({"export", "a", "--out=" + c.Value, "--script-dir=" + c.Value});
        EXPECT_EQ(o.OutDir, c.Path);
        ASSERT_EQ(o.ScriptDirs.size(), 1u);
        // Joining an absolute path onto the current folder yields that path alone. So only "a~/b"
        // ends up under the current folder here.
        EXPECT_EQ(o.ScriptDirs[0], (fs::current_path() / c.Path).lexically_normal().string());
    }
    const std::string unknown =
        "Il percorso «~qm-no-such-user/b» comincia con la cartella home di qm-no-such-user, un utente che su questo computer non c'è";
    // --out and --script-dir give the same message, and so does import-rpgmaker's --out.
    for (const std::string option : {"--out", "--script-dir"})
        EXPECT_EQ(UsageMessage({"export", "a", option + "=~qm-no-such-user/b"}), unknown) << option;
    EXPECT_EQ(UsageMessage({"import-rpgmaker", "a.png", "--out=~qm-no-such-user/b"}), unknown);
}

// list does not apply export's --format and --out check, and an unknown or empty --lang is not
// refused. help takes any words after it. An empty argument list parses without refusal.
TEST_F(CliOptions, AcceptsWhatTheCommandIgnores)
{
    EXPECT_EQ(UsageMessage({"list", "a", "--format=png", "--out=o", "--lang=xx"}), "(accepted)");
    EXPECT_EQ(UsageMessage({"export", "a", "--recursive", "--lang="}), "(accepted)");
    EXPECT_EQ(UsageMessage({"help", "anything", "--lang=it"}), "(accepted)");
    EXPECT_EQ(UsageMessage({}), "(accepted)");
}

// The command lines stay the same in every language. Only the closing paragraph is translated, and
// the text holds no carriage return.
TEST_F(CliOptions, UsageTextHasItsFixedLinesAndTheTranslatedEnd)
{
    const std::string text = UsageText();
    EXPECT_TRUE(text.starts_with("QuillmereCli export <file.quillmere>... [--target=<n|kind>[,...]]"));
    EXPECT_NE(text.find("\n                    [--keep-duplicates] [--overwrite]\n\nkind: png, sheet,"), std::string::npos);
    EXPECT_NE(text.find("\n      godot-stylebox, bmfont, script:<id>\n"), std::string::npos);
    EXPECT_NE(text.find("[--variant=<name>|all|base] [--overwrite]\nQuillmereCli export <file.quillmere> --format="),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("--lang=en|it|fr|es|de\n\nSenza --target si eseguono le destinazioni attive del "
                               "documento. Codici d'uscita: 0 riuscito, 1 almeno un export non riuscito, 2 "
                               "argomenti sbagliati o file non leggibile.\nCon --overwrite si sostituiscono anche i "
                               "file esistenti che l'export non ha scritto; mai un file di progetto.\nimport-rpgmaker sostituisce "
                               "da sé solo i file che ha scritto e che nessuno ha cambiato dopo; con --overwrite anche "
                               "gli altri, mai un file di progetto che non ha scritto."));
    SetLanguage("en");
    EXPECT_TRUE(UsageText().ends_with("Exit codes: 0 success, 1 at least one export failed, 2 wrong arguments or "
                                      "unreadable file.\nWith --overwrite, existing files the export did not write "
                                      "are replaced too; never a project file.\nimport-rpgmaker replaces on its own only "
                                      "the files it wrote and nobody changed since; with --overwrite the others too, "
                                      "never a project file it did not write."));
    EXPECT_EQ(UsageText().find('\r'), std::string::npos);
}

// One optional sign followed by decimal digits is accepted, and nothing else. Spaces, a second
// sign, a point, a hex prefix, the empty string and a lone sign are refused. The 20-digit value is
// above the int64 maximum, 9223372036854775807, which has 19 digits.
TEST(CliWholeNumber, ReadsSignedDecimalsOnly)
{
    int64_t v = 0;
    EXPECT_TRUE(TryParseWholeNumber("-12", v));
    EXPECT_EQ(v, -12);
    EXPECT_TRUE(TryParseWholeNumber("+7", v));
    EXPECT_EQ(v, 7);
    for (const char* bad : {"", "+", "+-1", " 1", "1 ", "1.0", "0x10", "99999999999999999999"})
        EXPECT_FALSE(TryParseWholeNumber(bad, v)) << bad;
}

} // namespace
} // namespace qm
