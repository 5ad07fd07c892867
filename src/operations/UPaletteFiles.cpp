/*
 * Reads and writes palettes in three file formats, choosing the format from the lower-cased
 * extension. Text formats share one path: the bytes become UTF-8 text, are split into lines, and a
 * line reader fills the palette after ResetPalette. Writers append lines that JoinPaletteLines
 * joins into one LF-ended text, which is then written atomically. GIMP files carry extra data in
 * "# Key: value" comment lines (description, source, depth, limit, template flags, groups and
 * variants); groups and variants are gathered while reading and applied only after every colour is
 * in. PNG swatches skip the text path: reading quantizes a picture, writing stores one pixel per
 * colour.
 */
#include "operations/UPaletteFiles.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "algorithms/UColorQuantize.h"
#include "algorithms/UPngReader.h"
#include "algorithms/UPngWriter.h"
#include "model/UAtomicFile.h"
#include "model/UChosenFile.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UTextUtils.h"

namespace qm {

namespace {

// The most colours any file may hold. Colours are numbered from 1, so group members above this are
// dropped on load, and the reset palette takes it as its limit.
constexpr int32_t kMaxFileColors = 255;


// Letters are compared without regard to ASCII case; a text shorter than the prefix never matches.
bool StartsWithText(std::string_view AText, std::string_view APrefix)
{
    return AText.size() >= APrefix.size() && SameTextAscii(AText.substr(0, APrefix.size()), APrefix);
}

// Parts between spaces and tabs, empty ones dropped.
std::vector<std::string> SplitWords(std::string_view AText)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < AText.size()) {
        while (start < AText.size() && (AText[start] == ' ' || AText[start] == '\t')) ++start;
        size_t end = start;
        while (end < AText.size() && AText[end] != ' ' && AText[end] != '\t') ++end;
        // Only non-empty runs are kept, so "  12\t\t34 " gives {"12", "34"} and a blank text gives
        // none.
        if (end > start) parts.emplace_back(AText.substr(start, end - start));
        start = end;
    }
    return parts;
}

// A decimal integer with an optional sign and nothing else.
bool TryParseInt(std::string_view AText, int32_t& AValue)
{
    // std::from_chars accepts a leading minus but no plus, so one plus is stripped by hand and the
    // next check refuses a second one: "+12" gives 12, while "++1" and "+" fail.
    if (!AText.empty() && AText.front() == '+') AText.remove_prefix(1);
    if (AText.empty() || AText.front() == '+') return false;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
    // Trailing characters make the whole text fail, so "12a" is refused rather than read as 12.
    if (error != std::errc() || end != AText.data() + AText.size()) return false;
    AValue = value;
    return true;
}

int32_t IntOr(std::string_view AText, int32_t ADefault)
{
    // Any text that is not a whole integer gives ADefault; for example, IntOr("eight", 8) is 8.
    int32_t value = ADefault;
    return TryParseInt(AText, value) ? value : ADefault;
}

// Hexadecimal digits only, at most eight.
bool TryParseHex(std::string_view AText, uint32_t& AValue)
{
    // More than eight digits cannot fit in 32 bits, so longer text is refused before parsing;
    // "0x1F" also fails, because parsing stops at the 'x'.
    if (AText.empty() || AText.size() > 8) return false;
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), value, 16);
    if (error != std::errc() || end != AText.data() + AText.size()) return false;
    AValue = value;
    return true;
}

bool IsYes(const std::string& AValue)
{
    // Only these four words count as yes, with ASCII letter case ignored; any other value,
    // including an empty one, is no.
    return SameTextAscii(AValue, "yes") || SameTextAscii(AValue, "true") || SameTextAscii(AValue, "sì") ||
           AValue == "1";
}

// Every CR and LF as a space, so a text can never end its line early.
std::string OneLine(std::string AText)
{
    // Used on every name and text written into a line-based file, so a name containing a line
    // break cannot start a second line that the reader would parse as a colour or a key.
    std::replace(AText.begin(), AText.end(), '\r', ' ');
    std::replace(AText.begin(), AText.end(), '\n', ' ');
    return AText;
}

// Each lead byte fixes the sequence length, and each continuation byte must be 10xxxxxx. The
// decoded value must not be overlong, a surrogate or above U+10FFFF. For example, C3 A9 decodes to
// (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so it passes; C0 80 decodes to 0 and is
// refused as overlong.
bool IsValidUtf8(std::string_view AText)
{
    size_t i = 0;
    while (i < AText.size()) {
        const auto lead = static_cast<unsigned char>(AText[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t code = 0;
        uint32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails instead of reading past it.
        if (AText.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(AText[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// Each ISO-8859-1 byte is its own code point, so bytes from 0x80 upward take two UTF-8 bytes: 0xE9
// becomes 0xC3 0xA9. The reserve covers the case where every byte doubles.
std::string Latin1ToUtf8(std::string_view AText)
{
    std::string result;
    result.reserve(AText.size() * 2);
    for (char c : AText) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            result.push_back(c);
        } else {
            result.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            result.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return result;
}

// Drops everything the palette held except its link path.
void ResetPalette(TPalette& APalette)
{
    APalette.SetLocked(false);
    APalette.Clear();
    // Depth goes back to 8 bits and the limit back to kMaxFileColors, so a .gpl file that leaves
    // out its Bits or Colors line gets these defaults rather than the palette's previous values.
    APalette.SetChannelBits(8);
    APalette.SetMaxColors(kMaxFileColors);
    APalette.SetPaletteName(std::string());
}

[[noreturn]] void BadLine(size_t ALineIndex, const std::string& ALine)
{
    throw EPaletteFormat(
        TranslateFmt("Riga %d della palette non valida: %s", static_cast<int32_t>(ALineIndex + 1), ALine));
}

void CheckRoomForOneMore(const TPalette& APalette)
{
    // Called before each Add, so the 255th colour still loads and the 256th raises.
    if (APalette.Count() >= kMaxFileColors)
        throw EPaletteFormat(TranslateFmt("La palette ha più di %d colori", kMaxFileColors));
}

[[noreturn]] void UnknownFormat(const std::string& AExtension)
{
    throw EPaletteFormat(TranslateFmt("Formato di palette non riconosciuto: %s", AExtension));
}

std::string FileNameOnly(const std::string& AFileName)
{
    // Only '/' is treated as a folder separator here.
    const size_t slash = AFileName.rfind('/');
    return slash == std::string::npos ? AFileName : AFileName.substr(slash + 1);
}

// A group read from "# Group: name: 1 2 3". It is held until every colour is read, because its
// members are checked against the final count.
struct TPendingGroup {
    std::string Name;
    std::vector<uint8_t> Indices;
};

// A variant together with the colours of the VariantColors lines that follow it; like groups, it
// is applied after the colours.
struct TPendingVariant {
    std::string Name;
    std::vector<TAlphaColor> Colors;
};

} // namespace

std::string SafeFileNamePart(std::string_view AText)
{
    // Bytes of 128 and above are kept, so non-ASCII UTF-8 names survive; " a:b? " becomes "a_b_".
    std::string name = TrimBlanks(AText);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos)
            c = '_';
    return name;
}

std::string LowerExtension(const std::string& AFileName)
{
    // Only the file name part is searched, so a dot in a folder name is not an extension:
    // "old.d/list" gives "", while "a.tar.GPL" gives ".gpl".
    const std::string name = FileNameOnly(AFileName);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(), LowerAscii);
    return extension;
}

namespace {

std::string PaletteText(std::string ABytes)
{
    if (ABytes.size() >= 3 && ABytes.compare(0, 3, "\xEF\xBB\xBF") == 0) ABytes.erase(0, 3);
    // The choice is made for the whole file: one invalid sequence makes every byte from 0x80
    // upward read as Latin-1, including bytes that formed valid UTF-8 elsewhere in the file.
    if (IsValidUtf8(ABytes)) return ABytes;
    return Latin1ToUtf8(ABytes);
}

} // namespace

std::string ReadPaletteText(const std::string& AFileName)
{
    return PaletteText(ReadWholeFile(AFileName, kChosenTextBytes));
}

std::vector<std::string> SplitPaletteLines(const std::string& AText)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < AText.size()) {
        const size_t end = AText.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(AText.substr(start));
            break;
        }
        lines.push_back(AText.substr(start, end - start));
        start = end + 1;
        // A CR directly followed by LF ends one line, not two, while a lone CR or LF each end a
        // line. So "a\r\nb\n" gives {"a", "b"}, "a\n\nb" keeps the empty middle line, and "\r\r"
        // gives two empty lines.
        if (AText[end] == '\r' && start < AText.size() && AText[start] == '\n') ++start;
    }
    return lines;
}

std::string JoinPaletteLines(const std::vector<std::string>& ALines)
{
    std::string text;
    for (const auto& line : ALines) {
        text += line;
        text += '\n';
    }
    return text;
}

void LoadGpl(const std::vector<std::string>& ALines, TPalette& APalette, TPaletteMeta& AMeta)
{
    ResetPalette(APalette);
    // The first line, trimmed, must begin with "GIMP Palette", ASCII case ignored. The palette is
    // already reset, so a refused file leaves it empty.
    if (ALines.empty() || !StartsWithText(TrimBlanks(ALines[0]), "GIMP Palette"))
        throw EPaletteFormat(Translate("Il file non è una palette GIMP"));

    int32_t bits = 8;
    int32_t colorLimit = 0;
    std::vector<TPendingGroup> groups;
    std::vector<TPendingVariant> variants;
    for (size_t n = 1; n < ALines.size(); ++n) {
        const std::string line = TrimBlanks(ALines[n]);
        if (line.empty()) continue;
        if (line[0] == '#') {
            const std::string content = TrimBlanks(std::string_view(line).substr(1));
            const size_t colon = content.find(':');
            // A comment line counts as a key only when a colon follows a non-empty key, so "#"
            // alone and ordinary comments are skipped.
            if (colon == std::string::npos || colon == 0) continue;
            const std::string key = TrimBlanks(std::string_view(content).substr(0, colon));
            const std::string value = TrimBlanks(std::string_view(content).substr(colon + 1));
            if (SameTextAscii(key, "Description")) {
                AMeta.Description = value;
            } else if (SameTextAscii(key, "Source")) {
                AMeta.Source = value;
            } else if (SameTextAscii(key, "Bits")) {
                // Bad values are clamped or replaced by a default rather than refused: "Bits: 12"
                // gives 8, and "Bits: x" falls back to 8.
                bits = std::clamp(IntOr(value, 8), 1, 8);
            } else if (SameTextAscii(key, "Colors")) {
                // 0 means no usable limit line; "Colors: 300" is clamped to 255.
                colorLimit = std::clamp(IntOr(value, 0), 0, kMaxFileColors);
            } else if (SameTextAscii(key, "Template")) {
                AMeta.Template = IsYes(value);
            } else if (SameTextAscii(key, "HalfBright")) {
                AMeta.HalfBright = IsYes(value);
            } else if (SameTextAscii(key, "Group")) {
                // The last colon splits the name from the members, so a name may itself contain
                // colons. For "Skin: warm: 1 2 x 300", the name is "Skin: warm" and the indices
                // are {1, 2}: "x" reads as 0 and 300 is above the maximum, so both are dropped.
                const size_t last = value.rfind(':');
                if (last == std::string::npos || last == 0) continue;
                TPendingGroup group{TrimBlanks(std::string_view(value).substr(0, last)), {}};
                for (const auto& part : SplitWords(std::string_view(value).substr(last + 1))) {
                    const int32_t member = IntOr(part, 0);
                    if (member >= 1 && member <= kMaxFileColors) group.Indices.push_back(static_cast<uint8_t>(member));
                }
                groups.push_back(std::move(group));
            } else if (SameTextAscii(key, "Variant")) {
                // Each Variant line opens a new variant; VariantColors lines add to the last one
                // opened and are ignored before any Variant.
                variants.push_back({value, {}});
            } else if (SameTextAscii(key, "VariantColors")) {
                if (variants.empty()) continue;
                for (const auto& part : SplitWords(value)) {
                    uint32_t rgb = 0;
                    // Only "#rrggbb" words are taken, and each is made fully opaque. A malformed
                    // word is skipped, which shifts the later colours down to lower indices.
                    if (part.size() == 7 && part[0] == '#' && TryParseHex(std::string_view(part).substr(1), rgb))
                        variants.back().Colors.push_back(0xFF000000u | rgb);
                }
            }
            continue;
        }
        // Name and Columns lines are matched only outside comments; the Columns value is not read
        // at all.
        if (StartsWithText(line, "Name:")) {
            APalette.SetPaletteName(TrimBlanks(std::string_view(line).substr(5)));
            continue;
        }
        if (StartsWithText(line, "Columns:")) continue;

        const auto parts = SplitWords(line);
        int32_t rgb[3] = {0, 0, 0};
        // Fewer than three words, or a non-integer among the first three, refuses the whole file.
        // Values outside 0..255 are clamped below instead, so "300 -5 10" loads as 255 0 10.
        if (parts.size() < 3) BadLine(n, ALines[n]);
        for (int c = 0; c < 3; ++c)
            if (!TryParseInt(parts[c], rgb[c])) BadLine(n, ALines[n]);
        CheckRoomForOneMore(APalette);
        std::string name;
        // Words after the third form the colour name, joined by single spaces, so tabs and runs of
        // spaces inside a name collapse: "10 20 30\tDark   red" is named "Dark red".
        for (size_t p = 3; p < parts.size(); ++p) name += (p > 3 ? " " : "") + parts[p];
        APalette.Add(MakeAlphaColor(static_cast<uint8_t>(std::clamp(rgb[0], 0, 255)),
                                    static_cast<uint8_t>(std::clamp(rgb[1], 0, 255)),
                                    static_cast<uint8_t>(std::clamp(rgb[2], 0, 255)), 255),
                     name);
    }

    APalette.SetChannelBits(bits);
    // The limit never drops below the colours actually read: "Colors: 16" with 20 colour lines
    // gives a limit of 20.
    if (colorLimit > 0) APalette.SetMaxColors(std::max(colorLimit, APalette.Count()));
    for (const auto& variant : variants) {
        // A variant with an empty or repeated name is skipped, so the first of a name wins.
        // Colours past the palette count are dropped, and colour i of the list goes to palette
        // index i + 1.
        if (variant.Name.empty() || APalette.IndexOfVariant(variant.Name) >= 0) continue;
        const int32_t index = APalette.AddVariant(variant.Name, -1);
        const size_t count = std::min(variant.Colors.size(), static_cast<size_t>(APalette.Count()));
        for (size_t i = 0; i < count; ++i)
            APalette.SetVariantColor(index, static_cast<int32_t>(i + 1), variant.Colors[i]);
    }
    for (auto& group : groups) {
        // Members past the final count are removed only here, after all colour lines, so a Group
        // line may come before the colours it names.
        std::erase_if(group.Indices, [&](uint8_t AIndex) { return AIndex > APalette.Count(); });
        APalette.AddGroup(group.Name, group.Indices);
    }
    // A file without colour lines is marked as a template.
    if (APalette.Count() == 0) AMeta.Template = true;
}

void SaveGpl(std::vector<std::string>& ALines, const TPalette& APalette, const TPaletteMeta& AMeta)
{
    ALines.push_back("GIMP Palette");
    ALines.push_back("Name: " + OneLine(APalette.Name()));
    // Clamped so that an empty palette still writes "Columns: 1" and larger ones wrap at 16.
    ALines.push_back("Columns: " + std::to_string(std::clamp(APalette.Count(), 1, 16)));
    if (!AMeta.Description.empty()) ALines.push_back("# Description: " + OneLine(AMeta.Description));
    if (!AMeta.Source.empty()) ALines.push_back("# Source: " + OneLine(AMeta.Source));
    // Depth and limit are written only when they differ from what LoadGpl assumes when the line is
    // absent, so reading back restores them either way.
    if (APalette.ChannelBits() < 8) ALines.push_back("# Bits: " + std::to_string(APalette.ChannelBits()));
    if (APalette.MaxColors() < kMaxFileColors) ALines.push_back("# Colors: " + std::to_string(APalette.MaxColors()));
    if (AMeta.Template) ALines.push_back("# Template: yes");
    if (AMeta.HalfBright) ALines.push_back("# HalfBright: yes");
    for (int32_t g = 0; g < APalette.GroupCount(); ++g) {
        const TPaletteGroup group = APalette.GetGroup(g);
        std::string line = "# Group: " + OneLine(group.Name) + ":";
        for (uint8_t index : group.Indices) line += " " + std::to_string(index);
        ALines.push_back(std::move(line));
    }
    // A bare "#" has no colon, so the reader skips it.
    ALines.push_back("#");
    for (int32_t i = 1; i <= APalette.Count(); ++i) {
        const TAlphaColor color = APalette.GetColor(i);
        // Each component is right-aligned in three columns, as in "  0 128 255"; a non-empty name
        // follows after a tab.
        std::string line = fmt::sprintf("%3d %3d %3d", int{RedOf(color)}, int{GreenOf(color)}, int{BlueOf(color)});
        const std::string name = OneLine(APalette.GetName(i));
        if (!name.empty()) line += "\t" + name;
        ALines.push_back(std::move(line));
    }
    for (int32_t v = 0; v < APalette.VariantCount(); ++v) {
        ALines.push_back("# Variant: " + OneLine(APalette.GetVariantName(v)));
        std::string line = "# VariantColors:";
        for (int32_t i = 1; i <= APalette.Count(); ++i)
            line += fmt::sprintf(" #%06x", APalette.VariantColor(v, i) & 0x00FFFFFFu);
        ALines.push_back(std::move(line));
    }
}

void LoadHex(const std::vector<std::string>& ALines, TPalette& APalette)
{
    ResetPalette(APalette);
    for (size_t n = 0; n < ALines.size(); ++n) {
        std::string line = TrimBlanks(ALines[n]);
        // Blank lines and lines starting with ';' or "//" are skipped; a leading '#' is optional.
        if (line.empty() || line[0] == ';' || line.starts_with("//")) continue;
        if (line[0] == '#') line.erase(0, 1);
        uint32_t value = 0;
        if ((line.size() != 6 && line.size() != 8) || !TryParseHex(line, value)) BadLine(n, ALines[n]);
        CheckRoomForOneMore(APalette);
        // Six digits are RRGGBB and become opaque. Eight digits are RRGGBBAA, and the last byte
        // moves to the top: "11223380" gives 0x80112233.
        const TAlphaColor color = line.size() == 6 ? 0xFF000000u | value : (value >> 8) | ((value & 0xFFu) << 24);
        APalette.Add(color, std::string());
    }
}

void SaveHex(std::vector<std::string>& ALines, const TPalette& APalette)
{
    for (int32_t i = 1; i <= APalette.Count(); ++i) {
        const TAlphaColor color = APalette.GetColor(i);
        // The reverse of LoadHex: opaque colours get six digits and others get eight, with alpha
        // last.
        if (AlphaOf(color) == 255)
            ALines.push_back(fmt::sprintf("%.2x%.2x%.2x", unsigned{RedOf(color)}, unsigned{GreenOf(color)}, unsigned{BlueOf(color)}));
        else
            ALines.push_back(
                fmt::sprintf("%.2x%.2x%.2x%.2x", unsigned{RedOf(color)}, unsigned{GreenOf(color)},
                             unsigned{BlueOf(color)}, unsigned{AlphaOf(color)}));
    }
}

void LoadPngSwatches(const std::string& AFileName, TPalette& APalette)
{
    ResetPalette(APalette);
    const TRgbaImage picture = LoadPngFile(AFileName);
    // The quantizer is asked for at most kMaxFileColors colours, and they are added in the order
    // it returns them.
    for (TAlphaColor color : QuantizeImageColors(picture, kMaxFileColors, 128)) APalette.Add(color, std::string());
}

void SavePngSwatches(const std::string& AFileName, const TPalette& APalette)
{
    // An empty palette would give a picture zero pixels wide, so it is refused first.
    if (APalette.Count() == 0) throw EPaletteFormat(Translate("La palette è vuota"));
    std::vector<TAlphaColor> pixels;
    for (int32_t i = 1; i <= APalette.Count(); ++i) pixels.push_back(APalette.GetColor(i));
    std::ostringstream stream;
    // A picture Count pixels wide and 1 high, with colour 1 leftmost, built in memory and then
    // written in one atomic step.
    WritePngRgba(stream, APalette.Count(), 1, pixels);
    WriteFileAtomic(AFileName, stream.str());
}

namespace {

void NameAfterFileWhenUnnamed(const std::string& AFileName, TPalette& APalette)
{
    // Only the last extension is removed: "/pal/Retro.v2.gpl" names the palette "Retro.v2".
    if (APalette.Name().empty()) {
        std::string name = FileNameOnly(AFileName);
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.erase(dot);
        APalette.SetPaletteName(name);
    }
}

} // namespace

void LoadPaletteBytes(std::string ABytes, const std::string& AFileName, TPalette& APalette, TPaletteMeta& AMeta)
{
    // Cleared first, so a .hex file, or a .gpl without metadata lines, returns empty metadata
    // instead of whatever AMeta held before.
    AMeta = TPaletteMeta{};
    const std::string extension = LowerExtension(AFileName);
    const auto lines = SplitPaletteLines(PaletteText(std::move(ABytes)));
    if (extension == ".gpl")
        LoadGpl(lines, APalette, AMeta);
    else if (extension == ".hex")
        LoadHex(lines, APalette);
    else
        UnknownFormat(extension);
    NameAfterFileWhenUnnamed(AFileName, APalette);
}

void LoadPaletteFile(const std::string& AFileName, TPalette& APalette, TPaletteMeta& AMeta)
{
    // Text formats go through LoadPaletteBytes; only .png reads the picture directly, so the text
    // path never reads a PNG.
    if (LowerExtension(AFileName) != ".png") return LoadPaletteBytes(ReadWholeFile(AFileName, kChosenTextBytes), AFileName, APalette, AMeta);
    AMeta = TPaletteMeta{};
    LoadPngSwatches(AFileName, APalette);
    NameAfterFileWhenUnnamed(AFileName, APalette);
}

void SavePaletteFile(const std::string& AFileName, const TPalette& APalette, const TPaletteMeta& AMeta)
{
    const std::string extension = LowerExtension(AFileName);
    std::vector<std::string> lines;
    // PNG writes its own file. Text formats are built into lines first, and an unknown extension
    // throws before WriteFileAtomic runs.
    if (extension == ".png") {
        SavePngSwatches(AFileName, APalette);
        return;
    }
    if (extension == ".gpl")
        SaveGpl(lines, APalette, AMeta);
    else if (extension == ".hex")
        SaveHex(lines, APalette);
    else
        UnknownFormat(extension);
    WriteFileAtomic(AFileName, JoinPaletteLines(lines));
}

} // namespace qm
