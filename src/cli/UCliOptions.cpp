/*
 * Parses the console command line into one TCliOptions: arguments not starting with "--" are the
 * command and then the files, bare flags set booleans, and every other option must be
 * "--name=value", dispatched by name. Path values are home-expanded, script folders made full and
 * checked, and --scale, --param and --variant checked as they are read; once all arguments are
 * read, CheckCombination refuses combinations that do not fit the command. Every refusal raises
 * ECliUsage with a translated message. UsageText builds the help text, and TryParseWholeNumber is
 * the number reader used for --scale.
 */
#include "cli/UCliOptions.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>

#include "model/UHomeFolder.h"
#include "model/UResolvedPath.h"
#include "model/ULocalization.h"
#include "model/UTextUtils.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// [[noreturn]] lets callers use it in a check without a return after the call.
[[noreturn]] void Usage(const std::string& AMessage) { throw ECliUsage(AMessage); }

// A path option's value: "--out=~/x" reaches the program unexpanded (the shell expands "~" only
// at the start of a word), so "~", "~/…", "~name" and "~name/…" are those home folders here,
// as in a shell; a home folder this computer does not know is refused, never a folder of that name.
std::string PathOptionValue(const std::string& AValue)
{
    // A non-empty text from UnknownHomeText is itself the error message; otherwise the value is
    // expanded.
    if (const std::string unknown = UnknownHomeText(AValue); !unknown.empty()) Usage(unknown);
    return ExpandHomeFolder(AValue);
}

// The folder must be a path the system can name: not empty, no component longer than a file
// name may be, not longer than a path may be.
std::string ScriptDirPath(const std::string& AArgument, const std::string& AValue)
{
    // An empty value or a component over NAME_MAX bytes fails before FullPath is called; the full
    // path must then be absolute and shorter than PATH_MAX, which counts the terminating null,
    // hence the >=.
    bool valid = !AValue.empty();
    for (const fs::path& part : fs::path(AValue))
        if (part.native().size() > NAME_MAX) valid = false;
    std::string full;
    if (valid) {
        // As the system reads it: a ".." after a link leaves the folder the link leads to.
        full = FullPath(AValue);
        if (!fs::path(full).is_absolute() || full.size() >= PATH_MAX) valid = false;
    }
    // The message names the argument as typed, not the expanded path.
    if (!valid) Usage(TranslateFmt("Cartella degli script non valida: %s", AArgument));
    return full;
}

// Appends, so repeated --target options add up, and empty pieces are kept: "a,,b" gives "a", "",
// "b", "1," gives "1" and "", and an empty value gives one empty piece.
void SplitTargets(const std::string& AValue, std::vector<std::string>& ATargets)
{
    size_t start = 0;
    for (;;) {
        const size_t comma = AValue.find(',', start);
        ATargets.push_back(AValue.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

// AName is the text between "--" and the first "=", AValue everything after it, so "--param=a=b"
// gives "param" and "a=b". A repeated single-valued option replaces the earlier value; --target,
// --script-dir and --param add up.
void ApplyValueOption(TCliOptions& AOptions, const std::string& AArgument, const std::string& AName,
                      const std::string& AValue)
{
    if (AName == "target") {
        SplitTargets(AValue, AOptions.Targets);
    } else if (AName == "out") {
        AOptions.OutDir = PathOptionValue(AValue);
    } else if (AName == "scale") {
        int64_t scale = 0;
        // A failed parse becomes 0 so that it fails the range check: "x" and "65" are both
        // refused, while "+3" gives 3.
        if (!TryParseWholeNumber(AValue, scale)) scale = 0;
        if (scale < 1 || scale > 64) Usage(TranslateFmt("Scala non valida: %s", AValue));
        AOptions.Scale = static_cast<int32_t>(scale);
    } else if (AName == "format") {
        // Format and TagName are kept untrimmed, unlike the values below; an empty --format=
        // leaves Format empty, which CheckCombination treats as no --format.
        AOptions.Format = AValue;
    } else if (AName == "tag") {
        AOptions.TagName = AValue;
    } else if (AName == "type") {
        AOptions.RpgType = TrimBlanks(AValue);
    } else if (AName == "size") {
        AOptions.Size = TrimBlanks(AValue);
    } else if (AName == "factor") {
        AOptions.Factor = TrimBlanks(AValue);
    } else if (AName == "cell") {
        AOptions.Cell = TrimBlanks(AValue);
    } else if (AName == "tile") {
        AOptions.Tile = TrimBlanks(AValue);
    } else if (AName == "method") {
        AOptions.Method = TrimBlanks(AValue);
    } else if (AName == "script-dir") {
        // The home folder is expanded before the folder check.
        AOptions.ScriptDirs.push_back(ScriptDirPath(AArgument, PathOptionValue(AValue)));
    } else if (AName == "param") {
        // The name before "=" must have at least one character while the value may be empty: "x="
        // is kept, "=1" and "x" are refused.
        const size_t equals = AValue.find('=');
        if (equals == std::string::npos || equals == 0)
            Usage(TranslateFmt("Parametro senza nome o valore: %s", AArgument));
        AOptions.ScriptParams.push_back(AValue);
    } else if (AName == "variant") {
        AOptions.Variant = TrimBlanks(AValue);
        // A value of only blanks is refused like an empty one.
        if (AOptions.Variant.empty()) Usage(TranslateFmt("Opzione senza valore: %s", AArgument));
    } else if (AName == "lang") {
        // Applied when the program starts.
    } else {
        Usage(TranslateFmt("Opzione sconosciuta: %s", AArgument));
    }
}

// Import and resize return early, so the --format checks at the end apply only to the other
// commands; for import, --format is the cell format.
void CheckCombination(const TCliOptions& AOptions)
{
    const std::string& command = AOptions.Command;
    if (command == "import-rpgmaker") {
        if (AOptions.Files.empty()) Usage(Translate("Mancano i file o le cartelle da importare"));
        if (AOptions.OutDir.empty()) Usage(Translate("Serve --out con la cartella di destinazione"));
        if (AOptions.NoGodot && AOptions.NoQuillmere)
            Usage(Translate("--no-godot e --no-quillmere insieme non lasciano nulla da scrivere"));
        return;
    }
    if (command == "resize") {
        if (AOptions.Files.size() != 1) Usage(Translate("resize vuole un solo file .quillmere"));
        // Each non-empty measure counts 1, so --factor=2 with --cell=16x16 counts 2 and is
        // refused; for resize, --size is a measure, not art or cell.
        const int measures = !AOptions.Factor.empty() + !AOptions.Size.empty() + !AOptions.Cell.empty() +
                             !AOptions.Tile.empty();
        if (measures != 1) Usage(Translate("Serve una sola misura: --factor, --size, --cell o --tile"));
        return;
    }
    if ((command == "export" || command == "list") && AOptions.Files.empty())
        Usage(Translate("Manca il file .quillmere"));
    // An empty command passes here; RunCli then prints the usage.
    if (!command.empty() && command != "export" && command != "list" && command != "help")
        Usage(TranslateFmt("Comando sconosciuto: %s", command));
    if (!AOptions.Format.empty()) {
        if (AOptions.OutDir.empty()) Usage(Translate("Con --format serve anche --out"));
        if (!AOptions.Targets.empty()) Usage(Translate("--format e --target non vanno insieme"));
    }
}

} // namespace

// One leading '+' is skipped, and a '-' after it is refused, so "+-5" fails while "-5" goes to
// from_chars. An empty text or a lone "+" fails, as do leading spaces, overflow (an error from
// from_chars) and trailing text such as "12x" (end short of last). AValue is left unchanged on
// failure.
bool TryParseWholeNumber(const std::string& AText, int64_t& AValue)
{
    const char* first = AText.data();
    const char* last = first + AText.size();
    if (first != last && *first == '+') ++first;
    if (first == last || (*first == '-' && first != AText.data())) return false;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return false;
    AValue = value;
    return true;
}

TCliOptions ParseCliOptions(const std::vector<std::string>& AArguments)
{
    TCliOptions options;
    // "--help" or "-h", wherever it stands, asks for the usage as the command "help" does.
    if (std::any_of(AArguments.begin(), AArguments.end(),
                    [](const std::string& AArgument) { return AArgument == "--help" || AArgument == "-h"; })) {
        options.Command = "help";
        return options;
    }
    for (const std::string& argument : AArguments) {
        // The first such argument is the command, every later one a file; a single-dash argument
        // such as "-x" counts here too.
        if (!argument.starts_with("--")) {
            if (options.Command.empty())
                options.Command = argument;
            else
                options.Files.push_back(argument);
            continue;
        }
        if (argument == "--recursive") {
            options.Recursive = true;
        } else if (argument == "--no-godot") {
            options.NoGodot = true;
        } else if (argument == "--no-quillmere") {
            options.NoQuillmere = true;
        } else if (argument == "--scene") {
            options.Scene = true;
        } else if (argument == "--keep-duplicates") {
            options.KeepDuplicates = true;
        } else if (argument == "--overwrite") {
            options.Overwrite = true;
        } else {
            const size_t equals = argument.find('=');
            // A bare option that is not a known flag, e.g. "--verbose", is reported as lacking a
            // value rather than as unknown.
            if (equals == std::string::npos) Usage(TranslateFmt("Opzione senza valore: %s", argument));
            // "--=x" gives an empty name, which ApplyValueOption refuses as unknown.
            ApplyValueOption(options, argument, argument.substr(2, equals - 2), argument.substr(equals + 1));
        }
    }
    // Combinations are checked only after every argument is read, so option order does not matter.
    CheckCombination(options);
    return options;
}

std::string UsageText()
{
    static constexpr const char* kLines[] = {
        "QuillmereCli export <file.quillmere>... [--target=<n|kind>[,...]] [--out=<folder>] [--scale=<n>]",
        "                    [--variant=<name>|all|base] [--overwrite]",
        "QuillmereCli export <file.quillmere> --format=<kind> --out=<folder> [--tag=<name>] [--scale=<n>]",
        "                    [--variant=<name>|all|base] [--overwrite]",
        "QuillmereCli list <file.quillmere>...",
        "QuillmereCli resize <file.quillmere> (--factor=<2|0.5|1.5|1/2> | --size=<WxH> | --cell=<WxH> | "
        "--tile=<WxH>)",
        "                    [--method=auto|nearest|mmpx|scale2x|scale3x|blocks|grid] [--out=<file.quillmere>]",
        "QuillmereCli import-rpgmaker <file|folder>... --out=<folder> [--recursive] [--format=auto|48|32|16]",
        "                    [--type=A1..A5|B..E] [--size=art|cell] [--no-godot] [--no-quillmere] [--scene]",
        "                    [--keep-duplicates] [--overwrite]",
        "",
        "kind: png, sheet, gif, sequence, sheet-doc, godot-frames, godot-tileset, map-png, aseprite, tiled, ldtk,",
        "      godot-stylebox, bmfont, script:<id>",
        "--script-dir=<folder>  --param=<name>=<value> (script parameters, with --format=script:<id>)",
        "--lang=en|it|fr|es|de",
    };
    // Each fixed line ends with "\n"; a blank line follows, then the translated notes, the last
    // with no line end.
    std::string text;
    for (const char* line : kLines) {
        text += line;
        text += '\n';
    }
    text += '\n';
    text += Translate("Senza --target si eseguono le destinazioni attive del documento. Codici d'uscita: 0 riuscito,");
    // The two translated pieces form one line, joined by a space.
    text += ' ';
    text += Translate("1 almeno un export non riuscito, 2 argomenti sbagliati o file non leggibile.");
    text += '\n';
    text += Translate("Con --overwrite si sostituiscono anche i file esistenti che l'export non ha scritto; mai un file di progetto.");
    text += '\n';
    text += Translate("import-rpgmaker sostituisce da sé solo i file che ha scritto e che nessuno ha cambiato dopo; con --overwrite anche gli altri, mai un file di progetto che non ha scritto.");
    return text;
}

} // namespace qm
