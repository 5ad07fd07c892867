/*
 * Exercises TScriptOutput, through which a script writes files below a chosen folder and reads
 * text through a second one. Each name is checked before anything is touched, backslashes count as
 * separators, and missing folders on the way are created. Symbolic links inside the folder are
 * refused for reads and writes alike. A failed write names the file in the destination folder even
 * when it goes through a staging folder, and the last test drives the same object from Lua through
 * PushOutput.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "model/UAtomicFile.h"
#include "model/UCoreTypes.h"
#include "scripting/UScriptOutput.h"
#include "ScriptRunSupport.h"
#include "ScriptTestSupport.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

TEST(ScriptOutput, NamesThatLeaveTheFolderAreRefused)
{
    TTempFolder folder;
    TScriptOutput output(folder.Path(), "");
    // Refused names include empty, absolute or drive-qualified names and a colon. Also refused are
    // parent or dot segments, an empty segment, and a trailing slash, dot or space. So are the
    // characters ?, |, tab, *, <, > and the double quote.
    const char* refused[] = {"", "/a.png", "\\a.png", "C:/a.png", "a:b", "../a.png", "a/../b.png", "a/./b.png",
                             "a//b.png", "a/", "a.", "a ", "a?.png", "a|b", "a\tb", "a*b", "a<b", "a>b", "a\"b"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf([&] { output.WriteBytes(name, "x"); }), std::string("Nome di file non valido: ") + name);
    }
    // Every refusal happens before anything is created, so the folder stays empty.
    EXPECT_EQ(fs::directory_iterator(folder.Path()), fs::directory_iterator());
    EXPECT_EQ(output.Resolve("data\\one.json"), folder / "data/one.json");
    // A non-ASCII letter and an inner space are allowed.
    output.WriteBytes("è.png", "1");
    output.WriteBytes("a b.png", "2");
    EXPECT_EQ(ReadFile(folder / "è.png"), "1");
}

TEST(ScriptOutput, WritesCreateFoldersAndReplaceFiles)
{
    TTempFolder folder;
    TScriptOutput output(folder.Path(), "");
    output.WriteBytes("data/levels/one.json", "first");
    // The same file named with backslashes is replaced, and empty content still leaves a zero-byte
    // regular file.
    output.WriteBytes("data\\levels\\one.json", "second");
    EXPECT_EQ(ReadFile(folder / "data/levels/one.json"), "second");
    output.WriteBytes("empty.bin", "");
    EXPECT_TRUE(fs::is_regular_file(folder / "empty.bin"));
    EXPECT_EQ(fs::file_size(folder / "empty.bin"), 0u);
}

TEST(ScriptOutput, SymbolicLinksInsideTheFolderAreNeverFollowed)
{
    TTempFolder folder;
    TTempFolder outside;
    WriteFile(outside / "secret.txt", "secret");
    // A folder link and a file link inside the output folder both point outside it.
    fs::create_directory_symlink(outside.Path(), folder / "linked");
    fs::create_symlink(outside / "secret.txt", folder / "file.txt");
    TScriptOutput output(folder.Path(), "");
    std::string text;
    for (const char* name : {"linked/new.txt", "file.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf([&] { output.WriteBytes(name, "x"); }),
                  std::string("Collegamento simbolico rifiutato: ") + name);
    }
    EXPECT_EQ(ErrorOf([&] { output.ReadText("linked/secret.txt", text); }),
              "Collegamento simbolico rifiutato: linked/secret.txt");
    EXPECT_EQ(ErrorOf([&] { output.ReadText("file.txt", text); }), "Collegamento simbolico rifiutato: file.txt");
    // Nothing appeared outside, and the linked file kept its content.
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_EQ(ReadFile(outside / "secret.txt"), "secret");
}

TEST(ScriptOutput, ReadTextComesFromTheReadFolder)
{
    TTempFolder destination;
    const std::string staging = destination / ".quillmere-export-x";
    fs::create_directory(staging);
    WriteFile(destination / "config.json", "\xEF\xBB\xBF{\"a\":1}");
    WriteFile(destination / "latin.txt", "caff\xE8");
    // Writes go to the staging folder while ReadText reads from the destination. So config.json
    // still reads as the old content, with its UTF-8 byte order mark dropped.
    TScriptOutput output(staging, destination.Path());
    output.WriteBytes("config.json", "new");
    std::string text;
    ASSERT_TRUE(output.ReadText("config.json", text));
    EXPECT_EQ(text, "{\"a\":1}");
    // A missing file, or a missing folder on the way, gives false rather than an error. A file
    // that is not UTF-8 throws.
    EXPECT_FALSE(output.ReadText("missing.json", text));
    EXPECT_FALSE(output.ReadText("no/such/folder.json", text));
    EXPECT_EQ(ErrorOf([&] { output.ReadText("latin.txt", text); }), "latin.txt: il file non è in UTF-8");
}

// A write the system refuses names the file in the folder the export goes to, not the staging
// folder or the descriptor it is written through.
TEST(ScriptOutput, AFailedWriteNamesTheFileInTheChosenFolder)
{
    TTempFolder destination;
    const std::string staging = destination / ".quillmere-export-x";
    fs::create_directory(staging);
    TScriptOutput output(staging, destination.Path());
    // The file system refuses a 300-character component with ENAMETOOLONG.
    const std::string name = "data/" + std::string(300, 'n') + ".png";
    EXPECT_EQ(ErrorOf([&] { output.WriteBytes(name, "x"); }),
              FileWriteErrorText(fs::path(destination.Path()) / name, ENAMETOOLONG));
}

TEST(ScriptOutput, TheLuaClass)
{
    TTempFolder folder;
    TScriptOutput output(folder.Path(), "");
    TScriptFixture f;
    TLuaRuntime& runtime = f.Runtime();
    // out() hands Lua the object made above. It shows no fields, so o.anything and o.folder are
    // nil.
    runtime.Register("out", [&](TLuaRuntime& ARuntime) {
        PushOutput(ARuntime, output);
        return 1;
    });
    EXPECT_EQ(f.Error("local o = out() o:text('a/b.txt', 'hé') o:bytes('raw.bin', '\\0\\255') "
                      "local img = quillmere.image(2, 1) img:set(0, 0, 255, 0, 0) o:png('p.png', img) "
                      "assert(o:readText('a/b.txt') == 'hé') assert(o:readText('none.txt') == nil) "
                      "assert(o.anything == nil and o.folder == nil)"),
              "");
    EXPECT_EQ(ReadFile(folder / "raw.bin"), std::string("\0\xFF", 2));
    EXPECT_EQ(ReadFile(folder / "p.png").substr(1, 3), "PNG");
    // The image is argument 3 because a Lua method call passes the object as argument 1. A number
    // in place of the name does not change which argument is reported.
    EXPECT_EQ(f.Error("out():png('a.png', {})"), "t.lua, riga 1: argomento 3: atteso image, trovato table");
    EXPECT_EQ(f.Error("out():png(5, {})"), "t.lua, riga 1: argomento 3: atteso image, trovato table");
    // A refused name or non-UTF-8 text becomes a Lua error, with the script's file and line in
    // front.
    EXPECT_EQ(f.Error("out():text('../x', 'y')"), "t.lua, riga 1: Nome di file non valido: ../x");
    EXPECT_EQ(f.Error("out():text('x', '\\255')"), "t.lua, riga 1: testo non in UTF-8");
}

} // namespace
} // namespace qm::test
