#pragma once
// The fixed catalogue behind the code editor's completion list and help line: the Lua keywords,
// the global functions and library tables the sandbox keeps, the fields of a script descriptor
// and the scripting interface (the table quillmere, the document object, images, the export
// output and the effect input and output), in groups keyed by what precedes the completed word.

#include <map>
#include <string>
#include <vector>

namespace qm {

// Local marks a word taken from the script's own text; catalogue entries have the other kinds.
enum class TLuaItemKind { Keyword, Func, Method, Field, Module, Local };

// One candidate: Help is an Italian source text, shown through Translate.
struct TLuaCompletion {
    std::string Text;
    std::string Signature;
    std::string Help;
    TLuaItemKind Kind = TLuaItemKind::Keyword;
    friend bool operator==(const TLuaCompletion&, const TLuaCompletion&) = default;
};
using TEntry = TLuaCompletion;

// Group key ("", "descriptor", "quillmere.", "doc:", ...) to its entries in catalogue order.
using TLuaCatalogue = std::map<std::string, std::vector<TEntry>>;

// Builds the catalogue on the first call (thread-safe) and answers it; it never changes after.
const TLuaCatalogue& Catalogue();
// The group keys in the order the catalogue adds them.
const std::vector<std::string>& CatalogueGroupOrder();

TEntry MakeEntry(std::string AText, std::string ASignature, std::string AHelp, TLuaItemKind AKind);
// Appends the entries to the group, creating it on first use.
void AddCatalogueGroup(TLuaCatalogue& ACatalogue, const std::string& AKey, const std::vector<TEntry>& AEntries);
TLuaCatalogue BuildCatalogue();

} // namespace qm
