#pragma once
// The commands the command search lists, and their ranking for a query.

#include <string>
#include <vector>

namespace qm {

struct TCommandItem {
    std::string Text;    // shown: the translated menu path, or "Strumenti › " and the tool's name
    std::string Source;  // searched but not shown: the Italian menu path, or "Strumenti " and the tool's id
    std::string Keys;    // the shortcut shown at the right, or empty
    bool Enabled = true;
    int Tag = 0;         // the caller's identifier
    // The end of Text that names another command, as "Annulla" and "Ripeti" carry the name of
    // the step they take back or do again; empty for none.
    std::string Carried = {};
};

// Indexes of the items that match the query on their Text or Source. A query with words ranks
// them by score, highest first, equal scores in the given order, except that an item that
// matches only by the name it carries comes after every item that matches by its own name (the
// command itself above "Ripeti" of it); a blank query keeps every item in the given order.
std::vector<int> FilterCommandItems(const std::string& AQuery, const std::vector<TCommandItem>& AItems);

} // namespace qm
