/*
 * Works out the target size of a resize and runs it on one project file. The target comes from the
 * first option given, in this order: a factor applied to the document's base size, a plain size, a
 * cell size or a tile size. Size, cell and tile are each accepted only for a document of the
 * matching layout. Text that cannot be read, or an option that does not fit the document, raises
 * ECliUsage. A resize the document refuses is added to the error list and returns 1; success saves
 * the project and prints the old and new sizes.
 */
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <memory>

#include "cli/UCliCommands.h"
#include "cli/UCliOptions.h"
#include "cli/UConsoleLines.h"
#include "files/UProjectFile.h"
#include "model/UAtomicFile.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "operations/UResize.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// Digits with at most one "." and nothing else (no sign, no exponent, no blanks).
bool TryParsePlainDecimal(const std::string& AText, double& AValue)
{
    // Signs, exponents, blanks and empty text are turned away before from_chars sees the text, so
    // "-2", "1e3" and " 2" all fail.
    if (AText.empty() || AText.find_first_not_of("0123456789.") != std::string::npos) return false;
    // Text with two dots, such as "1.2.3", and a lone "." are refused here.
    if (std::count(AText.begin(), AText.end(), '.') > 1 || AText == ".") return false;
    // The fixed format reads no exponent, and the end check rejects a number followed by anything
    // else.
    const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), AValue,
                                              std::chars_format::fixed);
    return error == std::errc() && end == AText.data() + AText.size();
}

// Keeps empty pieces, so the piece count is always the separator count plus one: "3x" gives "3"
// and "", and "" gives one empty piece.
std::vector<std::string> Split(const std::string& AText, char ASeparator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t at = AText.find(ASeparator, start);
        pieces.push_back(AText.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return pieces;
        start = at + 1;
    }
}

TScaleMethod ParseMethod(const std::string& AText)
{
    static constexpr std::pair<const char*, TScaleMethod> kMethods[] = {
        {"auto", TScaleMethod::Auto},       {"nearest", TScaleMethod::Nearest}, {"mmpx", TScaleMethod::Mmpx},
        {"scale2x", TScaleMethod::Scale2x}, {"scale3x", TScaleMethod::Scale3x}, {"blocks", TScaleMethod::Blocks},
        {"grid", TScaleMethod::Grid},
    };
    for (const auto& [name, method] : kMethods)
        if (SameTextAscii(AText, name)) return method;
    throw ECliUsage(TranslateFmt("Metodo sconosciuto: %s", AText));
}

} // namespace

// Needs exactly two positive decimal integers around an "x" of either case: "16X24" gives 16 and
// 24, while "0x5", "1x2x3" and "16x" raise ECliUsage. The outputs are written only when both
// pieces pass.
void ParseSizeOption(const std::string& AText, int32_t& AWidth, int32_t& AHeight)
{
    std::string lower = AText;
    for (char& c : lower) c = LowerAscii(c);
    const std::vector<std::string> pieces = Split(lower, 'x');
    int32_t values[2] = {0, 0};
    bool valid = pieces.size() == 2;
    for (size_t i = 0; valid && i < 2; ++i) {
        const std::string& piece = pieces[i];
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), values[i]);
        // The digits-only test turns away a sign, which from_chars would read. A value too large
        // for int32_t makes from_chars report an error.
        valid = !piece.empty() && piece.find_first_not_of("0123456789") == std::string::npos &&
                error == std::errc() && end == piece.data() + piece.size() && values[i] > 0;
    }
    if (!valid) throw ECliUsage(TranslateFmt("Misura non valida: %s", AText));
    AWidth = values[0];
    AHeight = values[1];
}

// A comma counts as a decimal point, and "a/b" is a fraction. "3/2" gives 1.5 and "1,5" gives 1.5.
// A zero divisor, a zero result, more than one "/", or a result above 64 raises ECliUsage.
double ParseFactorOption(const std::string& AText)
{
    std::string text = AText;
    std::replace(text.begin(), text.end(), ',', '.');
    const std::vector<std::string> pieces = Split(text, '/');
    double factor = 0;
    bool valid = false;
    double a = 0, b = 0;
    if (pieces.size() == 2 && TryParsePlainDecimal(pieces[0], a) && TryParsePlainDecimal(pieces[1], b) && b > 0) {
        factor = a / b;
        valid = true;
    } else if (pieces.size() == 1 && TryParsePlainDecimal(pieces[0], a)) {
        factor = a;
        valid = true;
    }
    if (!valid || !(factor > 0) || factor > 64) throw ECliUsage(TranslateFmt("Fattore non valido: %s", AText));
    return factor;
}

int RunResizeCommand(const std::string& AFileName, const TCliOptions& AOptions, TConsoleLines& AOutput,
                     TConsoleLines& AErrors)
{
    // --out names the project file to write: a path spelt as a folder never becomes one (FullPath
    // would drop its separator), whatever is there.
    if (SpeltAsFolder(AOptions.OutDir)) throw ECliUsage(FileWriteErrorText(AOptions.OutDir, EISDIR));
    // The document is loaded first because both the base size and the cell or tileset layout
    // decide how the options are read.
    const std::unique_ptr<TSpriteDocument> document =
        LoadProjectFile(FullPath(AFileName));
    TResizeOptions options = TResizeOptions::Default(*document);
    const TPoint base = ResizeBaseSize(*document);
    if (!AOptions.Method.empty()) options.Method = ParseMethod(AOptions.Method);

    // Only the first non-empty option among factor, size and cell is used. When none of them is
    // given the tile text is parsed, and an empty one fails as an invalid size.
    if (!AOptions.Factor.empty()) {
        const double factor = ParseFactorOption(AOptions.Factor);
        // Rounds half to even and never goes below one pixel. A base of 32 × 16 with factor 1.5
        // gives 48 × 24, and factor 0.01 gives 0.32 and 0.16, both raised to 1.
        options.Width = std::max(1, RoundHalfEven(base.X * factor));
        options.Height = std::max(1, RoundHalfEven(base.Y * factor));
    } else if (!AOptions.Size.empty()) {
        if (HasSheetLayout(*document))
            throw ECliUsage(Translate("Il documento è a celle: usa --cell (o --tile per un tileset)"));
        ParseSizeOption(AOptions.Size, options.Width, options.Height);
    } else if (!AOptions.Cell.empty()) {
        if (!HasSheetLayout(*document)) throw ECliUsage(Translate("Il documento non è a celle: usa --size"));
        ParseSizeOption(AOptions.Cell, options.Width, options.Height);
    } else {
        if (!document->IsTileset()) throw ECliUsage(Translate("Il documento non è un tileset: usa --size o --cell"));
        ParseSizeOption(AOptions.Tile, options.Width, options.Height);
    }

    // An empty text means the resize is accepted. A refusal is a per-file failure with exit code
    // 1, not a usage error, and nothing is written.
    const std::string refusal = ValidateResize(*document, options);
    if (!refusal.empty()) {
        AErrors.Add(AFileName + ": " + refusal);
        return 1;
    }
    ResizeDocument(*document, options);
    // Without --out the source file itself is overwritten.
    const std::string output =
        FullPath(AOptions.OutDir.empty() ? AFileName : AOptions.OutDir);
    SaveProjectFile(*document, output);
    AOutput.Add(TranslateFmt("%s: %d × %d → %d × %d", output, base.X, base.Y, options.Width, options.Height));
    return 0;
}

} // namespace qm
