#pragma once
// The fonts that come with the editor, registered for this process only, and the question
// whether a family is available to the text engine.

#include <string>

namespace qm {

// Registers the 22 interface fonts from the fonts/ folder beside the program (or the installed
// data folder); true when every one was registered. Each file is read at most once a process.
bool RegisterEmbeddedFonts();
// Registers the fonts of one bundled family (the editor registers a family when it is first
// used, not all 22 fonts at start-up); true when the family is bundled and all its fonts are
// registered, false for any other family.
bool RegisterEmbeddedFamily(const std::string& AFamily);
// Registers the bundled families the window starts with (the catalogue's default interface and
// monospaced families) once the application exists, before any window: the editor's start-up
// calls it, and so does every test program of windows, so tests measure texts in the fonts the
// editor draws with. True when both families are registered.
bool RegisterStartupFonts();
// Takes the fonts of a bundled family out of this process again; the next registration of the
// family reads its files anew.
void UnregisterEmbeddedFamily(const std::string& AFamily);
// Asks the font database once per family name; later answers come from a cache.
bool IsFontInstalled(const std::string& AFamily);
// The uncached query: empty names and names of 32 characters or more are not installed.
bool FontFamilyInstalled(const std::string& AFamily);

} // namespace qm
