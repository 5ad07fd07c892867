/*
 * Checks the small codecs the project reader and writer rely on: colour text, Base64, zlib-packed
 * byte blocks and a checked decoder that reports any mismatch as an empty result, pixel buffers as
 * byte blocks, enum names matched without regard to case, paths stored relative to a project
 * folder, and typed JSON reads that fall back to defaults. Each TEST builds its own inputs. Only
 * the path tests reach outside the process: the "~" cases set HOME for one block, and the link
 * cases build a temporary folder tree and remove it at the end.
 */
#include "files/UProjectCodecs.h"
#include "model/UHomeFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

#include "files/UBase64.h"
#include "model/UPixelBuffer.h"
#include "support/ScopedEnv.h"

namespace qm {
namespace {

TEST(ProjectCodecs, ColourTextIsRedGreenBlueAlpha)
{
    // The value keeps alpha in its top byte, but the text puts alpha last. So 0x80FF1002 reads as
    // red FF, green 10, blue 02, alpha 80, giving "#FF100280".
    EXPECT_EQ(ColorToHex(0x80FF1002u), "#FF100280");
    EXPECT_EQ(HexToColor("#FF100280"), 0x80FF1002u);
    // Lower-case digits are read too. The last pair, c0, becomes the alpha byte, giving
    // 0xC0FF10A2.
    EXPECT_EQ(HexToColor("#ff10a2c0"), 0xC0FF10A2u);
    // Each bad text is one digit short or one digit long, lacks the leading "#", holds a non-hex
    // letter, or puts a sign or a space where a digit belongs.
    for (const char* bad : {"", "#FF10028", "#FF1002800", "FF100280A", "#FF1002G0", "#+F100280", "# F100280"}) {
        SCOPED_TRACE(bad);
        try {
            HexToColor(bad);
            // Reached only when HexToColor returned instead of throwing.
            ADD_FAILURE();
        } catch (const EProjectFormat& e) {
            // The message is a fixed prefix followed by the rejected text, so for the empty input
            // it ends right after the prefix.
            EXPECT_EQ(std::string(e.what()), std::string("Colore non valido: ") + bad);
        }
    }
}

TEST(ProjectCodecs, Base64MatchesTheStandardAlphabet)
{
    const struct {
        std::string plain;
        std::string encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFB\xFF", "+/8="}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes(c.plain.begin(), c.plain.end());
        EXPECT_EQ(Base64Encode(bytes), c.encoded);
        EXPECT_EQ(Base64Decode(c.encoded), bytes);
    }
    // Missing padding is accepted: "Zm9vYg" decodes as if it were "Zm9vYg==".
    EXPECT_EQ(Base64Decode("Zm9vYg"), (std::vector<uint8_t>{'f', 'o', 'o', 'b'}));
    // Rejected inputs: a lone digit, a character outside the alphabet, data after padding, too
    // much padding, and the '-' digit of the URL-safe alphabet. Each throws EBase64Error.
    for (const char* bad : {"Z", "Zm9v!", "Zg==Zg==", "Zg===", "Z===", "Zm-v"}) EXPECT_THROW(Base64Decode(bad), EBase64Error) << bad;
}

TEST(ProjectCodecs, ByteBlocksAreZlibLevelNineThenBase64)
{
    // A thousand equal bytes compress to very little, so the test checks the stream header rather
    // than the packed size.
    const std::vector<uint8_t> bytes(1000, 7);
    const std::string text = EncodeBytes(bytes);
    const std::vector<uint8_t> packed = Base64Decode(text);
    ASSERT_GE(packed.size(), 2u);
    // A zlib stream opens with 0x78 for deflate with a 32 KiB window. The second byte 0xDA is the
    // flag byte written for the highest compression level.
    EXPECT_EQ(packed[0], 0x78);
    EXPECT_EQ(packed[1], 0xDA);  // best compression
    // The second argument caps the decoded size. A cap of 5000 is above 1000, so every byte comes
    // back.
    EXPECT_EQ(DecodeBytes(text, 5000), bytes);
    // A cap below the real size cuts the output to 10 bytes instead of failing.
    EXPECT_EQ(DecodeBytes(text, 10).size(), 10u);
    // Base64 of the raw bytes has no zlib framing, so the inflate step throws EZlibError.
    EXPECT_THROW(DecodeBytes(Base64Encode(bytes), 5000), EZlibError);
    // Eight Base64 digits carry only six packed bytes, a stream cut short, which inflate also
    // rejects.
    EXPECT_THROW(DecodeBytes(text.substr(0, 8), 5000), EZlibError);
}

TEST(ProjectCodecs, CheckedBlocksAreExactOrEmpty)
{
    const std::string text = EncodeBytes(std::vector<uint8_t>(6, 1));
    // DecodeBytesChecked returns the bytes only when the decoded length equals the expected count
    // exactly.
    EXPECT_EQ(DecodeBytesChecked(text, 6).size(), 6u);
    EXPECT_TRUE(DecodeBytesChecked(text, 5).empty());
    // Six bytes against an expected seven give an empty result, not a padded one.
    EXPECT_TRUE(DecodeBytesChecked(text, 7).empty());
    EXPECT_TRUE(DecodeBytesChecked(text, 0).empty());
    // A zero count and a huge count both give empty. So do text that is not Base64 and Base64
    // without zlib framing. Each failure shows as an empty vector, never as an exception.
    EXPECT_TRUE(DecodeBytesChecked(text, 16777217).empty());
    EXPECT_TRUE(DecodeBytesChecked("not base64!", 6).empty());
    EXPECT_TRUE(DecodeBytesChecked(Base64Encode(std::vector<uint8_t>(6, 1)), 6).empty());
}

TEST(ProjectCodecs, CelsCarryTheirPixelsRowByRow)
{
    TPixelBuffer cel(3, 2);
    cel.SetPixel(2, 0, 9);
    cel.SetPixel(0, 1, 4);
    // Pixels are laid out row by row at index y*3+x. So (2,0) lands at index 2 and (0,1) at index
    // 3, giving 0,0,9,4,0,0.
    EXPECT_EQ(DecodeBytes(EncodeCel(cel), 100), (std::vector<uint8_t>{0, 0, 9, 4, 0, 0}));
    TPixelBuffer read(3, 2);
    // DecodeCel fills a buffer the caller has already sized, instead of returning a new one.
    DecodeCel(EncodeCel(cel), read);
    EXPECT_TRUE(read.SameAs(&cel));
}

TEST(ProjectCodecs, EnumNamesIgnoreLetterCase)
{
    constexpr std::array<std::string_view, 3> names = {"normal", "multiply", "screen"};
    // "MULTIPLY" matches "multiply" regardless of case, and the result is its index in the array,
    // 1.
    EXPECT_EQ(ParseEnumName("MULTIPLY", names, "Fusione"), 1);
    try {
        ParseEnumName("darken", names, "Fusione");
        ADD_FAILURE();
    } catch (const EProjectFormat& e) {
        // The third argument names the field in the message, and the rejected text follows it.
        EXPECT_EQ(std::string(e.what()), "Fusione non valido: darken");
    }
}

TEST(ProjectCodecs, PathsRelativeToTheProjectFolder)
{
    const struct {
        const char* path;
        const char* base;
        const char* stored;
    } cases[] = {{"/p/pal/a.gpl", "/p", "pal/a.gpl"},
                 {"/p/pal/a.gpl", "/p/", "pal/a.gpl"},
                 {"/q/a.gpl", "/p", "../q/a.gpl"},
                 {"/P/a.gpl", "/p", "../P/a.gpl"},  // names are case-sensitive
                 {"rel/a.gpl", "/p", "rel/a.gpl"},
                 {"/p/a.gpl", "", "/p/a.gpl"},
                 {"", "/p", ""}};
    // A path under the base loses the base, with or without a trailing slash on the base. A path
    // outside climbs with "..". Letter case counts. A relative path, or any path with an empty
    // base, keeps its text, and an empty path stays empty.
    for (const auto& c : cases) EXPECT_EQ(MakeRelativePath(c.path, c.base), c.stored) << c.path << " in " << c.base;
    EXPECT_EQ(ResolvePath("pal/a.gpl", "/p"), "/p/pal/a.gpl");
    // The base and the path are joined, then normalised: /p/r plus ../q/./a.gpl gives /p/q/a.gpl.
    EXPECT_EQ(ResolvePath("../q/./a.gpl", "/p/r"), "/p/q/a.gpl");
    EXPECT_EQ(ResolvePath("pal/a.gpl", ""), "pal/a.gpl");
    // An absolute path ignores the base entirely.
    EXPECT_EQ(ResolvePath("/abs/a.gpl", "/p"), "/abs/a.gpl");
    EXPECT_EQ(ResolvePath("", "/p"), "");
    {
        // "~" leads to the home folder as in a shell, stored without a base folder too, and "~name/"
        // to that account's: one this computer lacks stays as written, never a folder of the
        // project; anywhere else, or a name such as "~.png" alone, it is a name like any other.
        const test::TScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(ResolvePath("~/tilde.png", "/p"), "/home/u/tilde.png");
        // With an empty base the home folder is joined but not normalised, so "a/.." stays in the
        // result.
        EXPECT_EQ(ResolvePath("~/a/../b.png", ""), "/home/u/a/../b.png");
        EXPECT_EQ(ResolvePath("~", "/p"), "/home/u");
        // An account that does not exist leaves the text unchanged, instead of resolving it under
        // /p.
        EXPECT_EQ(ResolvePath("~qm-no-such-user/x.png", "/p"), "~qm-no-such-user/x.png");
        EXPECT_EQ(ResolvePath("out/~/x.png", "/p"), "/p/out/~/x.png");
        EXPECT_EQ(ResolvePath("~.png", "/p"), "/p/~.png");
        // The expected value comes from HomeFolderOf, so the check holds whatever home the root
        // account has on this machine.
        EXPECT_EQ(ResolvePath("~root/x.png", "/p"), HomeFolderOf("root") + "/x.png");
    }
    EXPECT_FALSE(IsPathOutsideFolder("/p/out/a.png", "/p"));
    // "/p/../q" climbs out of /p lexically. "/pq" starts with the same text as /p but is a
    // different folder component, so it also counts as outside.
    EXPECT_TRUE(IsPathOutsideFolder("/p/../q/a.png", "/p"));
    EXPECT_TRUE(IsPathOutsideFolder("/pq/a.png", "/p"));
}

// A path into the project's folder as the system reads both is stored below it, however either is
// spelt: the folder opened through a link and the file chosen by its real path, the reverse, a
// link from outside into a subfolder. Paths outside it and links inside it keep their text.
TEST(ProjectCodecs, APathInTheFolderAsItResolvesIsStoredBelowItHoweverSpelt)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "qm-relative-XXXXXX").string();
    // mkdtemp fills in the XXXXXX and creates the folder. canonical resolves any link in the
    // temporary path, so the expected text matches the real paths the code compares.
    const fs::path root = fs::canonical(::mkdtemp(pattern.data()));
    fs::create_directories(root / "work" / "game" / "godot");
    fs::create_directories(root / "elsewhere");
    // The link targets are relative: lnk points to work/game, into points to work/game/godot, and
    // away inside game points to elsewhere.
    fs::create_directory_symlink("work/game", root / "lnk");
    fs::create_directory_symlink("work/game/godot", root / "into");
    fs::create_directory_symlink("../../elsewhere", root / "work" / "game" / "away");
    // at turns a path under the scratch root into an absolute string.
    const auto at = [&root](const std::string& ARelative) { return (root / ARelative).string(); };
    const struct {
        std::string Path, Base, Stored;
    } rows[] = {
        {at("work/game/godot/h.tres"), at("lnk"), "godot/h.tres"},
        {at("work/game/godot/h.tres"), at("lnk/"), "godot/h.tres"},
        {at("lnk/godot/h.tres"), at("work/game"), "godot/h.tres"},
        {at("lnk/new/deeper/h.tres"), at("work/game"), "new/deeper/h.tres"},
        {at("into/h.tres"), at("work/game"), "godot/h.tres"},
        {at("work/game/~x/h.tres"), at("lnk"), "./~x/h.tres"},
        // As before: spelt alike, outside, and a link inside that leads out.
        {at("lnk/godot/h.tres"), at("lnk"), "godot/h.tres"},
        {at("elsewhere/h.tres"), at("lnk"), "../elsewhere/h.tres"},
        {at("work/h.tres"), at("lnk"), "../work/h.tres"},
        {at("work/game/away/h.tres"), at("work/game"), "away/h.tres"},
        {at("elsewhere/h.tres"), at("work/game"), "../../elsewhere/h.tres"},
    };
    // A stored folder name that starts with "~" gets a "./" prefix, so it cannot later be read
    // back as a home folder.
    for (const auto& row : rows) EXPECT_EQ(MakeRelativePath(row.Path, row.Base), row.Stored) << row.Path << " in " << row.Base;
    // Removes the scratch tree. A failed EXPECT does not stop the test before this line.
    fs::remove_all(root);
}

TEST(ProjectCodecs, TypedReadingFallsBackToDefaults)
{
    const TJson object = TJson::parse(R"({"i": 7, "f": 2.0, "h": 2.5, "big": 1e30, "neg": -9000000000,
        "s": "testo", "n": null, "b": true, "u": 18446744073709551615, "t": "12"})");
    EXPECT_EQ(ReadInt(object, "i", 0), 7);
    // The integral float 2.0 reads as 2, but 2.5 has a fraction and falls back to the default.
    EXPECT_EQ(ReadInt(object, "f", 0), 2);
    EXPECT_EQ(ReadInt(object, "h", -1), -1);
    // Out-of-range numbers clamp rather than wrap: 1e30 and 2^64-1 become INT32_MAX, and
    // -9000000000 becomes INT32_MIN.
    EXPECT_EQ(ReadInt(object, "big", 0), INT32_MAX);
    EXPECT_EQ(ReadInt(object, "neg", 0), INT32_MIN);
    EXPECT_EQ(ReadInt(object, "u", 0), INT32_MAX);
    // A value of the wrong type, null, or a missing key each returns the default given.
    EXPECT_EQ(ReadInt(object, "s", 5), 5);
    EXPECT_EQ(ReadInt(object, "n", 5), 5);
    EXPECT_EQ(ReadInt(object, "missing", 5), 5);
    EXPECT_EQ(ReadString(object, "i", "d"), "d");
    EXPECT_EQ(ReadBool(object, "s", false), false);
    EXPECT_EQ(ReadBool(object, "b", false), true);
    // TextAsInt also reads a digit string, so "12" gives 12. A non-numeric string or a fractional
    // number gives the default.
    EXPECT_EQ(TextAsInt(object["t"], 0), 12);
    EXPECT_EQ(TextAsInt(object["i"], 0), 7);
    EXPECT_EQ(TextAsInt(object["h"], -1), -1);
    EXPECT_EQ(TextAsInt(object["s"], -1), -1);
    // The Require readers throw EJsonValue instead of returning a default, and AsObject throws the
    // same for a value that is not an object.
    EXPECT_THROW(RequireInt(object, "s"), EJsonValue);
    EXPECT_THROW(RequireString(object, "missing"), EJsonValue);
    EXPECT_THROW(RequireArray(object, "i"), EJsonValue);
    EXPECT_THROW(AsObject(object["i"]), EJsonValue);
}

} // namespace
} // namespace qm
