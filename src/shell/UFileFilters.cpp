/*
 * Converts "description|patterns" filter strings into the platform file dialog's "description
 * (patterns)" entries, and holds the table of file types that the program names in its dialogs.
 * Split and Trimmed do the parsing, and FileDialogFilters walks the pieces two at a time.
 */
#include "shell/UFileFilters.h"

#include "model/ULocalization.h"

#include <string_view>

namespace qm {

namespace {

std::vector<std::string> Split(std::string_view AText, char ASeparator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = AText.find(ASeparator, start);
        // Empty pieces are kept, so "a||b" gives "a", "" and "b", and descriptions stay paired
        // with their patterns.
        parts.emplace_back(AText.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::string Trimmed(std::string_view AText)
{
    // Only spaces are trimmed, not tabs.
    const size_t first = AText.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(AText.substr(first, AText.find_last_not_of(' ') - first + 1));
}

} // namespace

std::vector<std::string> FileDialogFilters(const std::string& AFilter)
{
    std::vector<std::string> result;
    if (AFilter.empty()) return result;
    const std::vector<std::string> parts = Split(AFilter, '|');
    // Pieces are taken in pairs; an odd last piece is a description without patterns.
    for (size_t i = 0; i < parts.size(); i += 2) {
        std::string description = Trimmed(parts[i]);
        if (description.ends_with(')')) {
            // The last "(" is used, so "Images (PNG) (*.png)" keeps "Images (PNG)"; a ")" with no
            // "(" leaves the description as it is.
            const size_t open = description.rfind('(');
            if (open != std::string::npos) description = Trimmed(std::string_view(description).substr(0, open));
        }
        std::string patterns;
        if (i + 1 < parts.size())
            for (const std::string& pattern : Split(parts[i + 1], ';')) {
                const std::string clean = Trimmed(pattern);
                // Empty patterns, as from ";;" or a trailing ";", are skipped.
                if (clean.empty()) continue;
                if (!patterns.empty()) patterns += ' ';
                patterns += clean;
                // Linux file names are case-sensitive but extensions are not: "A.PNG" is a
                // picture too, so the upper-case spelling is offered beside the given one.
                std::string upper = clean;
                for (char& c : upper)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                // "*.png; *.gif" becomes "*.png *.PNG *.gif *.GIF"; "*" and patterns already in
                // upper case are not doubled.
                if (upper != clean) patterns.append(" ").append(upper);
            }
        std::string entry = std::move(description);
        // With no patterns the list is "*": "All files|" gives "All files (*)".
        entry.append(" (").append(patterns.empty() ? std::string_view("*") : std::string_view(patterns)).append(")");
        result.push_back(std::move(entry));
    }
    return result;
}

const std::vector<TProgramFileType>& ProgramFileTypes()
{
    // Built once on first call. Names are Italian source texts for Translate; "ase" repeats the
    // name of "aseprite", and "jpeg" repeats that of "jpg".
    static const std::vector<TProgramFileType> types = {
        {"quillmere", TrNoop("Progetto Quillmere"), true},
        {"aseprite", TrNoop("Sprite Aseprite"), false},
        {"ase", TrNoop("Sprite Aseprite"), false},
        {"gpl", TrNoop("Palette GIMP"), false},
        {"hex", TrNoop("Palette esadecimale"), false},
        {"fnt", TrNoop("Font BMFont"), false},
        {"tres", TrNoop("Risorsa di Godot"), false},
        {"tscn", TrNoop("Scena di Godot"), false},
        {"lua", TrNoop("Script Lua"), false},
        {"png", TrNoop("Immagine PNG"), false},
        {"gif", TrNoop("Immagine GIF"), false},
        {"jpg", TrNoop("Immagine JPEG"), false},
        {"jpeg", TrNoop("Immagine JPEG"), false},
        {"bmp", TrNoop("Immagine BMP"), false},
    };
    return types;
}

} // namespace qm
