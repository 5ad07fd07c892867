/*
 * Carries saved action paths of the form "Menu/Group/Item" over to the current menu paths after
 * items have moved. ResolveActionPath tries an exact match first, then the fixed alias table, then
 * a match on the last part scored by the groups the two paths share; the last step accepts only a
 * single best candidate that shares at least one group. MigrateActionPaths applies this to every
 * key of a shortcut map and re-keys those it resolves.
 */
#include "shell/UActionAliases.h"

#include <algorithm>

namespace qm {

const std::vector<TActionAlias>& ActionAliasTable()
{
    // Built once, on first call. Two old paths, "Tileset/Genera terreno" and
    // "Tileset/Genera/Terreno", lead to the same new path.
    static const std::vector<TActionAlias> table = {
        {"File/Importa immagine PNG", "File/Importa/Immagine PNG"},
        {"File/Apri un PNG come spritesheet", "File/Importa/PNG come spritesheet"},
        {"File/Importa spritesheet", "File/Importa/Spritesheet in un'animazione"},
        {"File/Importa sequenza di PNG", "File/Importa/Sequenza di PNG"},
        {"File/Importa un livello come tileset", "File/Importa/Livello come tileset"},
        {"File/Importa tileset RPG Maker", "File/Importa/Tileset RPG Maker"},
        {"File/Esporta spritesheet", "File/Esporta/Spritesheet"},
        {"File/Esporta GIF animata", "File/Esporta/GIF animata"},
        {"File/Esporta sequenza di PNG", "File/Esporta/Sequenza di PNG"},
        {"Foglio/Esporta il foglio con JSON", "File/Esporta/Foglio con JSON"},
        {"File/Esporta il font (BMFont)", "File/Esporta/Font BMFont"},
        {"File/Esporta in Aseprite", "File/Esporta/Aseprite"},
        {"Tileset/Esporta il tileset per Tiled", "File/Esporta/Tileset per Tiled"},
        {"Tileset/Esporta il tileset per LDtk", "File/Esporta/Tileset per LDtk"},
        {"Tileset/Esporta la mappa in PNG", "File/Esporta/Mappa di prova in PNG"},
        {"File/Esporta con uno script", "File/Esporta/Con uno script"},
        {"File/Esporta per Godot (SpriteFrames)", "File/Esporta per Godot/SpriteFrames"},
        {"File/Esporta per Godot (StyleBox nine-slice)", "File/Esporta per Godot/StyleBox nine-slice"},
        {"Tileset/Esporta il tileset per Godot", "File/Esporta per Godot/Tileset"},
        {"File/Operazioni in blocco", "File/Operazioni in blocco/Esegui"},
        {"File/Annulla l'ultima operazione in blocco", "File/Operazioni in blocco/Annulla l'ultima"},
        {"Vista/Assi guida isometrici", "Vista/Isometrica/Assi guida"},
        {"Vista/Simmetria isometrica (scambia le facce)", "Vista/Isometrica/Simmetria (scambia le facce)"},
        {"Animazione/Direzioni", "Animazione/Direzioni/Imposta le direzioni"},
        {"Tileset/Genera le tile dai pezzi", "Tileset/Genera/Tile dai pezzi"},
        {"Tileset/Genera terreno", "Tileset/Genera/Terreno procedurale"},
        {"Tileset/Genera/Terreno", "Tileset/Genera/Terreno procedurale"},
        {"Tileset/Mostra i terreni", "Tileset/Mostra i terreni/Zone piene"},
        {"Tileset/Mappa di prova", "Tileset/Mappa di prova/Mostra la mappa"},
    };
    return table;
}

bool ContainsPath(const std::vector<std::string>& APaths, const std::string& APath)
{
    return std::find(APaths.begin(), APaths.end(), APath) != APaths.end();
}

std::string LeafName(const std::string& APath)
{
    const size_t slash = APath.rfind('/');
    // A path with no slash is its own leaf.
    return slash == std::string::npos ? APath : APath.substr(slash + 1);
}

namespace {

// Every part of the path but the last, empty parts kept.
std::vector<std::string> Groups(const std::string& APath)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The text after the last slash is never added, so "A//B/C" gives {"A", "", "B"}.
    for (size_t slash; (slash = APath.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(APath.substr(start, slash - start));
    return parts;
}

} // namespace

int SharedGroupCount(const std::string& AOld, const std::string& ANew)
{
    const auto newGroups = Groups(ANew);
    int count = 0;
    // Counts the old groups that are a prefix of some new group. For example, "File/Esporta GIF
    // animata" has {"File"} and "File/Esporta/GIF animata" has {"File", "Esporta"}, giving 1. An
    // empty old group counts whenever the new path has any group.
    for (const auto& group : Groups(AOld))
        if (std::any_of(newGroups.begin(), newGroups.end(), [&](const std::string& g) { return g.starts_with(group); }))
            ++count;
    return count;
}

std::string ResolveActionPath(const std::string& AOld, const std::vector<std::string>& ACurrent)
{
    if (ContainsPath(ACurrent, AOld)) return AOld;
    for (const auto& alias : ActionAliasTable())
        if (AOld == alias.Old) return ContainsPath(ACurrent, alias.New) ? alias.New : std::string();
    const std::string leaf = LeafName(AOld);
    int best = -1;
    int reaching = 0;
    const std::string* winner = nullptr;
    for (const auto& candidate : ACurrent) {
        if (LeafName(candidate) != leaf) continue;
        const int score = SharedGroupCount(AOld, candidate);
        // reaching counts the candidates at the best score, so a tie at the top leaves reaching
        // above 1. For example, old "Vista/Foo" with "Vista/X/Foo" (score 1) and "Modifica/Foo"
        // (score 0) picks the first.
        if (score > best) {
            best = score;
            reaching = 1;
            winner = &candidate;
        } else if (score == best) {
            ++reaching;
        }
    }
    // Empty when no leaf matches, when the best candidate shares no group, or when the best score
    // is tied.
    return winner && best >= 1 && reaching == 1 ? *winner : std::string();
}

int MigrateActionPaths(std::map<std::string, uint16_t>& AShortcuts, const std::vector<std::string>& ACurrent)
{
    std::vector<std::string> keys;
    // The keys are copied first because the loop below inserts into and erases from the map it
    // would otherwise be walking.
    for (const auto& [key, code] : AShortcuts) keys.push_back(key);
    int moved = 0;
    for (const auto& key : keys) {
        if (ContainsPath(ACurrent, key)) continue;
        const std::string target = ResolveActionPath(key, ACurrent);
        if (target.empty()) continue;
        const uint16_t code = AShortcuts.at(key);
        // emplace does not overwrite a target that already has a shortcut, yet the old key is
        // erased anyway, so its code is dropped in that case and still counted as moved.
        AShortcuts.emplace(target, code);
        AShortcuts.erase(key);
        ++moved;
    }
    return moved;
}

} // namespace qm
