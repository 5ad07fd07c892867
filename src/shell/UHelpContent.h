#pragma once
// The built-in guide's content: short sections on the editor's features, then every keyboard
// shortcut, the user's own first and the fixed keys last. Window-free: the help window only lays
// out these rows.

#include <string>
#include <vector>

namespace qm {

// One shortcut of the menus or tools, as the main window hands it in: already translated and
// ordered by group.
struct THelpShortcut {
    std::string Group;
    std::string Name;
    std::string Keys;
};

enum class THelpRowKind { Heading, Paragraph, Shortcut };

struct THelpRow {
    THelpRowKind Kind = THelpRowKind::Paragraph;
    std::string Text;  // heading, paragraph or the shortcut's description
    std::string Keys;  // shortcut rows only
    int TopMargin = 0;  // headings only
};

// Every row in order, texts translated. A non-empty support address ends the paragraph on
// error reports. A shortcut's group becomes a heading whenever it differs from the previous
// shortcut's (the first shortcut's from the empty text); an empty group never does.
std::vector<THelpRow> HelpRows(const std::vector<THelpShortcut>& AShortcuts, const std::string& ASupportEmail);

} // namespace qm
