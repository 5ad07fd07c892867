/*
 * Checks the static menu table returned by MainMenuRows, a flat list of rows that each carry a
 * depth, kind, caption, command, check style and flags. RowPaths rebuilds each row's slash-joined
 * caption path by walking that list with a stack of open menu captions. Its result is
 * index-aligned with the row vector, so the tests can look rows up by path. The tests pin the
 * top-level order, the nesting rule, unique command paths, the radio groups, and a set of marked
 * shortcuts and flags.
 */
#include "shell/UMainMenuTree.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qm {
namespace {

// The source captions of every row's menu path joined by "/", "" for separators.
std::vector<std::string> RowPaths()
{
    // stack holds the captions of the menus enclosing the current row; paths gets exactly one
    // entry per row, so entry i belongs to MainMenuRows()[i].
    std::vector<std::string> paths, stack;
    for (const TMenuRow& row : MainMenuRows()) {
        // Cutting the stack to the row's depth closes every deeper menu: after File (depth 0) and
        // Importa (depth 1) the stack is {File, Importa}, and a following depth-1 row cuts it back
        // to {File}.
        stack.resize(static_cast<size_t>(row.Depth));
        std::string path;
        for (const auto& part : stack) path += part + "/";
        // Separators still get an entry, an empty one, so the vector stays aligned with the rows;
        // callers skip empty paths.
        if (row.Kind == TMenuRowKind::Separator) {
            paths.emplace_back();
            continue;
        }
        paths.push_back(path + row.Caption);
        // Only a Menu row opens a level: its caption becomes the prefix of the rows that follow
        // one level deeper.
        if (row.Kind == TMenuRowKind::Menu) stack.push_back(row.Caption);
    }
    return paths;
}

TEST(MainMenuTree, TopMenusLeftToRight)
{
    std::vector<std::string> tops;
    // Depth-0 rows are the top menus, collected in table order.
    for (const TMenuRow& row : MainMenuRows())
        if (row.Depth == 0) tops.push_back(row.Caption);
    EXPECT_EQ(tops, (std::vector<std::string>{"File", "Modifica", "Vista", "Livello", "Animazione", "Effetti",
                                              "Foglio", "Tileset", "Palette", "Script", "Finestra", "?"}));
}

TEST(MainMenuTree, EveryRowHangsUnderAMenuAndEveryCommandPathIsUnique)
{
    const std::vector<TMenuRow>& rows = MainMenuRows();
    // The first row must be top-level, since nothing could enclose it.
    ASSERT_EQ(rows.front().Depth, 0);
    // Starting at -1 makes the limit below force the first row to depth 0.
    int menuDepth = -1;  // depth of the innermost open menu
    for (const TMenuRow& row : rows) {
        SCOPED_TRACE(row.Caption);
        // A row may go at most one level deeper than the innermost open menu.
        EXPECT_LE(row.Depth, menuDepth + 1);
        // Both sides agree only when every depth-0 row is a Menu: a depth-0 command or separator
        // makes the left side true and the right side false.
        EXPECT_EQ(row.Depth == 0, row.Kind == TMenuRowKind::Menu && row.Depth == 0);
        // After a menu, its children sit at its depth + 1; after any other row, the open menu is
        // one level above that row, so its siblings keep the same limit.
        menuDepth = row.Kind == TMenuRowKind::Menu ? row.Depth : row.Depth - 1;
    }
    // Shortcut overrides are stored under these paths: two commands must never share one.
    std::set<std::string> seen;
    for (const std::string& path : RowPaths())
        if (!path.empty()) {
            // insert reports false for a path already seen, and streaming the path names the
            // duplicate in the failure.
            EXPECT_TRUE(seen.insert(path).second) << path;
        }
    // The same caption under two submenus gives two distinct paths, so both entries can hold their
    // own override.
    EXPECT_TRUE(seen.count("File/Importa/Sequenza di PNG…"));
    EXPECT_TRUE(seen.count("File/Esporta/Sequenza di PNG…"));
}

TEST(MainMenuTree, RadioGroupsHaveDistinctTagsAndOneMemberOnAtStart)
{
    std::map<std::string, std::vector<const TMenuRow*>> groups;
    for (const TMenuRow& row : MainMenuRows())
        if (row.Check == TMenuCheck::Radio) groups[*row.Field ? row.Field : row.Command].push_back(&row);
    const std::map<std::string, std::pair<size_t, int>> expected = {
        // field (or the command of a group the window keeps no field for): members, tag of the
        // member checked at start
        {"ActCheckView", {7, 0}}, {"ActTestLight", {9, -1}},        {"ActWrapMode", {4, 0}},
        {"ActSymmetry", {4, 0}}, {"ActTerrainOverlay", {3, 1}}};
    // The set of groups must match exactly, so a new radio group or a stray radio row fails here.
    ASSERT_EQ(groups.size(), expected.size());
    for (const auto& [field, members] : groups) {
        SCOPED_TRACE(field);
        ASSERT_TRUE(expected.count(field));
        EXPECT_EQ(members.size(), expected.at(field).first);
        std::set<int> tags;
        int on = 0;
        for (size_t i = 0; i < members.size(); ++i) {
            tags.insert(members[i]->Tag);
            // Every member shares the first member's command, so one handler serves the group and
            // tells the members apart by Tag.
            EXPECT_EQ(members[i]->Command, std::string(members[0]->Command)) << "one handler per group";
            if (members[i]->CheckedAtStart) {
                ++on;
                EXPECT_EQ(members[i]->Tag, expected.at(field).second);
            }
        }
        // The tags are distinct exactly when the set ends as large as the group.
        EXPECT_EQ(tags.size(), members.size());
        // Exactly one member starts checked, and the loop above already checked that its tag is
        // the expected one.
        EXPECT_EQ(on, 1);
    }
}

TEST(MainMenuTree, MarkedRows)
{
    std::map<std::string, const TMenuRow*> byPath;
    const std::vector<std::string> paths = RowPaths();
    // Because RowPaths is index-aligned with MainMenuRows, each path maps to its own row; all
    // separators share the empty key, and the last one wins there.
    for (size_t i = 0; i < paths.size(); ++i) byPath[paths[i]] = &MainMenuRows()[i];
    const auto row = [&](const std::string& APath) {
        EXPECT_TRUE(byPath.count(APath)) << APath;
        // A missing path records a failure and yields a default row, so the checks that follow
        // fail instead of dereferencing a missing entry.
        return byPath.count(APath) ? *byPath.at(APath) : TMenuRow();
    };
    using namespace ShortcutBits;
    // Shortcuts are ShortcutBits modifier flags OR-ed with a key code; a row can carry a second
    // shortcut too.
    EXPECT_EQ(row("Modifica/Ripeti").Shortcut, Ctrl | 'Y');
    EXPECT_EQ(row("Modifica/Ripeti").SecondShortcut, Ctrl | Shift | 'Z');
    EXPECT_EQ(row("Modifica/Preferenze…").Shortcut, Ctrl | 188);
    EXPECT_EQ(row("Animazione/Registra frame").Shortcut, Shift | 120);
    EXPECT_EQ(row("Finestra/Scheda precedente").Shortcut, Ctrl | Shift | 9);
    EXPECT_EQ(row("?/Guida").Shortcut, 112);
    EXPECT_TRUE(row("Animazione/Crea frame").Flags & MenuRowFlags::DisabledAtStart);
    // A row flagged NeverEnabled has no command at all.
    EXPECT_TRUE(row("Animazione/Sposta il contenuto del frame  (Ctrl+Alt+frecce)").Flags & MenuRowFlags::NeverEnabled);
    EXPECT_EQ(std::string(row("Animazione/Sposta il contenuto del frame  (Ctrl+Alt+frecce)").Command), "");
    // The two layout entries run one command; which one is enabled follows the document kind.
    EXPECT_EQ(std::string(row("Foglio/Disposizione del foglio…").Command),
              row("Tileset/Disposizione del tileset…").Command);
    // Count every row carrying each flag across the whole table.
    int groupActions = 0, tilesetActions = 0;
    for (const TMenuRow& r : MainMenuRows()) {
        groupActions += (r.Flags & MenuRowFlags::GroupAction) ? 1 : 0;
        tilesetActions += (r.Flags & MenuRowFlags::Tileset) ? 1 : 0;
    }
    EXPECT_EQ(groupActions, 3);
    // These totals fix how many rows carry each flag; adding or removing a flagged row changes
    // them.
    EXPECT_EQ(tilesetActions, 27);
    // Menu captions that differ from their panel-button twins stay as they are.
    EXPECT_TRUE(byPath.count("Livello/Duplica livello"));
    EXPECT_TRUE(byPath.count("Palette/Gruppo/Nuovo gruppo dal primario al secondario…"));
}

} // namespace
} // namespace qm
