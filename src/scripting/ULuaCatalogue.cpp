/*
 * Builds the fixed completion catalogue as a map from group key to entry list. Six local Add
 * functions each append one or more groups through AddCatalogueGroup, and BuildCatalogue calls
 * them in a fixed sequence. Catalogue keeps the result in a function-local static built on first
 * use. Because std::map iterates in sorted key order rather than insertion order,
 * CatalogueGroupOrder separately lists the keys in the sequence they are added. Keys ending in "."
 * hold the fields and functions of a table, keys ending in ":" hold methods, "" holds keywords and
 * globals, and "descriptor" holds the fields of the returned script table.
 */
#include "scripting/ULuaCatalogue.h"

#include "model/ULocalization.h"

namespace qm {

namespace {

// One-letter aliases for the item kinds keep each entry row on one line. G marks a library table
// (Module) and D marks a field.
constexpr TLuaItemKind K = TLuaItemKind::Keyword;
constexpr TLuaItemKind F = TLuaItemKind::Func;
constexpr TLuaItemKind M = TLuaItemKind::Method;
constexpr TLuaItemKind D = TLuaItemKind::Field;
constexpr TLuaItemKind G = TLuaItemKind::Module;

// Converts the literal arguments to the std::string parameters of MakeEntry. An empty help text
// means the entry shows only its signature.
TEntry E(const char* AText, const char* ASignature, const char* AHelp, TLuaItemKind AKind)
{
    return MakeEntry(AText, ASignature, AHelp, AKind);
}

// Fills the "" group, which is offered whenever the completed word has no "." or ":" before it.
void AddGlobals(TLuaCatalogue& C)
{
    std::vector<TEntry> entries;
    // The Lua reserved words have no signature and no help. TCandidates::Add drops an entry whose
    // text equals the typed prefix and whose signature is empty, so a keyword already typed in
    // full is not offered again.
    for (const char* word : {"and", "break", "do", "else", "elseif", "end", "false", "for", "function", "goto", "if", "in",
                             "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"})
        entries.push_back(E(word, "", "", K));
    // Global functions carry their argument list as the signature. The library tables are Module
    // entries with no signature, and their members live in the matching "name." groups.
    const std::vector<TEntry> rest = {
        E("assert", "(v [, message])", TrNoop("Errore se v è falso o nil."), F),
        E("error", "(message [, level])", TrNoop("Ferma lo script con un errore; livello 0 = senza la posizione."), F),
        E("ipairs", "(t)", TrNoop("Scorre una lista: indice e valore da 1."), F),
        E("next", "(t [, key])", TrNoop("Campo dopo la chiave."), F),
        E("pairs", "(t)", TrNoop("Scorre tutti i campi di una tabella."), F),
        E("pcall", "(f, …)", TrNoop("Chiama f e restituisce false e il messaggio invece di fermarsi."), F),
        E("print", "(…)", TrNoop("Scrive una riga nell'uscita."), F),
        E("rawequal", "(a, b)", TrNoop("Uguaglianza senza metametodi."), F),
        E("rawget", "(t, k)", TrNoop("Legge un campo senza metametodi."), F),
        E("rawlen", "(v)", TrNoop("Lunghezza senza metametodi."), F),
        E("rawset", "(t, k, v)", TrNoop("Scrive un campo senza metametodi."), F),
        E("require", "(name)", TrNoop("Carica un modulo dalla cartella dello script (es. \"lib.ids\")."), F),
        E("select", "(n, …)", TrNoop("Argomenti da n in poi; \"#\" = quanti sono."), F),
        E("setmetatable", "(t, mt)", TrNoop("Assegna la metatabella."), F),
        E("getmetatable", "(t)", TrNoop("Metatabella di t."), F),
        E("tonumber", "(v [, base])", TrNoop("Numero da un testo; nil se non lo è."), F),
        E("tostring", "(v)", TrNoop("Testo di un valore."), F),
        E("type", "(v)", TrNoop("Tipo: \"nil\", \"number\", \"string\", \"table\", \"function\"…"), F),
        E("xpcall", "(f, msgh, …)", TrNoop("Come pcall, con una funzione per l'errore."), F),
        E("load", "(text [, name])", TrNoop("Compila un testo Lua in una funzione."), F),
        E("string", "", TrNoop("Funzioni sui testi."), G),
        E("table", "", TrNoop("Funzioni sulle tabelle."), G),
        E("math", "", TrNoop("Funzioni matematiche."), G),
        E("utf8", "", TrNoop("Testi UTF-8."), G),
        E("os", "", TrNoop("Solo clock, time, date, difftime."), G),
        E("coroutine", "", TrNoop("Coroutine."), G),
        E("quillmere", "", TrNoop("Il modulo di Quillmere: immagini, JSON, colori."), G),
        // Also kept by the sandbox, so offered too.
        E("collectgarbage", "([opt [, arg]])", "", F),
        E("warn", "(msg, …)", "", F),
    };
    // Appending after the keywords keeps the group ordered as keywords, then functions, then
    // library tables. Within a group, TCandidates keeps this order.
    entries.insert(entries.end(), rest.begin(), rest.end());
    // The empty key is the group that CompletionsOf adds for plain words.
    AddCatalogueGroup(C, "", entries);
}

// Fields of the table a script returns. Each signature starts with " = " and a sample value, so
// the help line reads like the assignment to write. CompletionsOf offers this group only when the
// word is the first thing on its line and InDescriptorTableOf finds the caret directly inside the
// top-level "return {" table.
void AddDescriptor(TLuaCatalogue& C)
{
    AddCatalogueGroup(C, "descriptor", {
        E("name", " = \"…\"", TrNoop("Nome mostrato (testo o tabella di lingue)."), D),
        E("description", " = \"…\"", TrNoop("Descrizione (testo o tabella di lingue)."), D),
        E("kind", " = \"exporter\"", TrNoop("\"exporter\", \"command\" o \"effect\"."), D),
        E("documents", " = { … }", TrNoop("Tipi di documento ammessi: static, animation, sheet, tileset, font."), D),
        E("extension", " = \".png\"", TrNoop("Export: estensione del file principale."), D),
        E("minVersion", " = \"1.1\"", TrNoop("Versione minima di Quillmere."), D),
        E("params", " = { … }", TrNoop("Parametri: id, kind, label, default, min, max, choices."), D),
        E("export", " = function(doc, out, params)", TrNoop("Export: scrive i file con out."), D),
        E("run", " = function(doc, params)", TrNoop("Comando: cambia doc; tutto diventa un passo da annullare."), D),
        E("render", " = function(input, frame, out)", TrNoop("Effetto: disegna un frame nella zona."), D),
        E("inks", " = function(values)", TrNoop("Effetto: i colori \"#rrggbb\" usati."), D),
        E("animated", " = true", TrNoop("Effetto animato."), D),
        E("cyclic", " = true", TrNoop("Effetto ciclico: dopo l'ultimo frame torna il primo."), D),
        E("frames", " = 8", TrNoop("Effetto: frame proposti."), D),
        E("duration", " = 100", TrNoop("Effetto: durata dei frame in ms."), D),
        E("movesContent", " = true", TrNoop("Effetto: i pixel segnati con out:remove passano al livello dell'effetto."), D),
        E("needsShape", " = false", TrNoop("Effetto: serve una forma nella zona."), D),
    });
}

// Fills two groups. "quillmere." lists the module's fields and functions, and "quillmere.json."
// lists the json subtable. GroupKeyFor reaches the second one from a receiver of either
// "quillmere.json" or plain "json".
void AddQuillmere(TLuaCatalogue& C)
{
    AddCatalogueGroup(C, "quillmere.", {
        E("version", "", TrNoop("Versione del programma."), D),
        E("language", "", TrNoop("Lingua dell'interfaccia (\"it\", \"en\"…)."), D),
        E("image", "(w, h [, \"indexed\"|\"rgba\"])", TrNoop("Immagine nuova trasparente."), F),
        E("toHex", "(r, g, b [, a])", TrNoop("Colore come testo \"#rrggbb\"."), F),
        E("fromHex", "(\"#rrggbb\")", TrNoop("Da testo a r, g, b, a."), F),
        E("json", "", TrNoop("encode, decode, object, array, null."), G),
    });
    // This group is separate from "quillmere." because the receiver before the dot differs. Typing
    // "quillmere.json." looks up this key, not the parent.
    AddCatalogueGroup(C, "quillmere.json.", {
        E("encode", "(v [, indent])", TrNoop("JSON come gli export inclusi; con il rientro su più righe."), F),
        E("decode", "(text)", TrNoop("Da JSON a tabelle."), F),
        E("object", "()", TrNoop("Oggetto che scrive le chiavi nell'ordine in cui le metti."), F),
        E("array", "()", TrNoop("Lista (anche vuota)."), F),
        E("null", "", TrNoop("Il valore null."), D),
    });
}

// One group per standard library table. The keys match the library names that GroupKeyFor maps by
// exact name when followed by a dot, so "math." opens the "math." group. Many math, utf8 and
// coroutine entries have empty help and show only their signature.
void AddLibraries(TLuaCatalogue& C)
{
    // The last two string entries have no help text but are still listed so that their signatures
    // appear.
    AddCatalogueGroup(C, "string.", {
        E("byte", "(s [, i, j])", TrNoop("Codici dei caratteri."), F),
        E("char", "(…)", TrNoop("Testo dai codici."), F),
        E("find", "(s, pattern [, init, plain])", TrNoop("Cerca un modello: inizio e fine."), F),
        E("format", "(format, …)", TrNoop("Testo formattato (%d, %s, %.2f…)."), F),
        E("gmatch", "(s, pattern)", TrNoop("Scorre le corrispondenze."), F),
        E("gsub", "(s, pattern, repl [, n])", TrNoop("Sostituisce le corrispondenze."), F),
        E("len", "(s)", TrNoop("Lunghezza in byte."), F),
        E("lower", "(s)", TrNoop("Minuscole."), F),
        E("match", "(s, pattern [, init])", TrNoop("Prima corrispondenza."), F),
        E("rep", "(s, n [, sep])", TrNoop("Ripete un testo."), F),
        E("reverse", "(s)", TrNoop("Testo al contrario."), F),
        E("sub", "(s, i [, j])", TrNoop("Parte di un testo."), F),
        E("upper", "(s)", TrNoop("Maiuscole."), F),
        E("pack", "(format, …)", TrNoop("Valori in byte."), F),
        E("unpack", "(format, s [, pos])", TrNoop("Byte in valori."), F),
        E("dump", "(f [, strip])", "", F),
        E("packsize", "(format)", "", F),
    });
    AddCatalogueGroup(C, "table.", {
        E("concat", "(t [, sep, i, j])", TrNoop("Unisce gli elementi in un testo."), F),
        E("insert", "(t, [pos,] v)", TrNoop("Aggiunge un elemento."), F),
        E("remove", "(t [, pos])", TrNoop("Toglie un elemento."), F),
        E("sort", "(t [, comp])", TrNoop("Ordina la lista."), F),
        E("unpack", "(t [, i, j])", TrNoop("Elementi come valori separati."), F),
        E("pack", "(…)", TrNoop("Valori in una tabella con n."), F),
        E("move", "(a1, f, e, t [, a2])", TrNoop("Copia elementi."), F),
    });
    // The math group mixes functions (F) and constants such as pi and huge (D). Constants have an
    // empty signature.
    AddCatalogueGroup(C, "math.", {
        E("abs", "(x)", "", F), E("ceil", "(x)", "", F), E("floor", "(x)", "", F), E("max", "(x, …)", "", F),
        E("min", "(x, …)", "", F), E("sqrt", "(x)", "", F), E("sin", "(x)", "", F), E("cos", "(x)", "", F),
        E("tan", "(x)", "", F), E("atan", "(y [, x])", "", F), E("exp", "(x)", "", F), E("log", "(x [, base])", "", F),
        E("fmod", "(x, y)", "", F), E("modf", "(x)", "", F), E("tointeger", "(x)", "", F), E("type", "(x)", "", F),
        E("random", "([m [, n]])", TrNoop("Numero casuale (diverso a ogni esecuzione)."), F),
        E("randomseed", "([x])", "", F), E("pi", "", "", D), E("huge", "", "", D), E("maxinteger", "", "", D),
        E("mininteger", "", "", D), E("ult", "(m, n)", "", F),
        // The Lua 5.3 compatibility functions the library is built with.
        E("acos", "(x)", "", F), E("asin", "(x)", "", F), E("atan2", "(y, x)", "", F), E("cosh", "(x)", "", F),
        E("deg", "(x)", "", F), E("frexp", "(x)", "", F), E("ldexp", "(m, e)", "", F), E("log10", "(x)", "", F),
        E("pow", "(x, y)", "", F), E("rad", "(x)", "", F), E("sinh", "(x)", "", F), E("tanh", "(x)", "", F),
    });
    AddCatalogueGroup(C, "utf8.", {
        E("char", "(…)", "", F), E("codepoint", "(s [, i, j])", "", F), E("codes", "(s)", "", F),
        E("len", "(s [, i, j])", "", F), E("offset", "(s, n [, i])", "", F), E("charpattern", "", "", D),
    });
    // Only the four os functions named in the "os" module help are listed.
    AddCatalogueGroup(C, "os.", {
        E("clock", "()", TrNoop("Secondi di processore usati."), F),
        E("time", "([t])", TrNoop("Ora attuale in secondi."), F),
        E("date", "([format, time])", TrNoop("Data come testo o tabella."), F),
        E("difftime", "(t2, t1)", "", F),
    });
    AddCatalogueGroup(C, "coroutine.", {
        E("create", "(f)", "", F), E("resume", "(co, …)", "", F), E("yield", "(…)", "", F), E("status", "(co)", "", F),
        E("wrap", "(f)", "", F), E("isyieldable", "()", "", F), E("running", "()", "", F), E("close", "(co)", "", F),
    });
}

// The document object is split by separator. "doc." holds readable fields and "doc:" holds
// methods. GroupKeyFor picks between them from the typed character whenever the last segment of
// the receiver is "doc" or "document".
void AddDocument(TLuaCatalogue& C)
{
    AddCatalogueGroup(C, "doc.", {
        E("kind", "", TrNoop("static, animation, sheet, tileset, font."), D),
        E("width", "", TrNoop("Larghezza in pixel."), D),
        E("height", "", TrNoop("Altezza in pixel."), D),
        E("palette", "", TrNoop("count, colors[i], groups[i], variants, activeVariant."), D),
        E("layers", "", TrNoop("Livelli da 1 (in basso): name, kind, visible, locked, opacity, blend."), D),
        E("frames", "", TrNoop("Frame da 1: duration, mirrored, data."), D),
        E("tags", "", TrNoop("Tag: name, from, to, direction, color, facing."), D),
        E("frameDataTypes", "", TrNoop("Tipi dei dati di gioco."), D),
        E("directions", "", TrNoop("Impostazioni delle direzioni."), D),
        E("nineSlices", "", TrNoop("Nine-slice."), D),
        E("pivot", "", TrNoop("Perno (x, y)."), D),
        E("iso", "", TrNoop("Griglia isometrica."), D),
        E("sheet", "", TrNoop("Celle dello spritesheet (nil se non lo è)."), D),
        E("font", "", TrNoop("Font bitmap (nil se non lo è)."), D),
        E("selection", "", TrNoop("Rettangolo della selezione (x, y, w, h), nil senza."), D),
        E("activeLayer", "", TrNoop("Comandi: livello attivo."), D),
        E("activeFrame", "", TrNoop("Comandi: frame attivo."), D),
        E("primaryColor", "", TrNoop("Comandi: colore primario."), D),
        E("secondaryColor", "", TrNoop("Comandi: colore secondario."), D),
    });
    // Most help texts here begin with the same marker word, which separates the methods usable
    // only from command scripts from the read-only ones such as cel and compose.
    AddCatalogueGroup(C, "doc:", {
        E("cel", "(layer, frame)", TrNoop("Il cel come immagine indicizzata."), M),
        E("compose", "(frame [, {scale, trim}])", TrNoop("Il frame composto come negli export, RGBA."), M),
        E("packSheet", "({layout, columns, spacing, trim, scale…})", TrNoop("Lo spritesheet come l'export incluso."), M),
        E("isSelected", "(x, y)", TrNoop("True se il pixel è selezionato (o non c'è selezione)."), M),
        E("setPixel", "(layer, frame, x, y, index)", TrNoop("Comandi: scrive un pixel."), M),
        E("setCel", "(layer, frame, img [, x, y])", TrNoop("Comandi: copia un'immagine indicizzata nel cel."), M),
        E("addLayer", "(name [, position])", TrNoop("Comandi: nuovo livello."), M),
        E("deleteLayer", "(layer)", TrNoop("Comandi: elimina un livello."), M),
        E("duplicateLayer", "(layer)", TrNoop("Comandi: duplica un livello."), M),
        E("moveLayer", "(layer, position)", TrNoop("Comandi: sposta un livello."), M),
        E("setLayer", "(layer, {name, visible, locked, opacity, blend})", TrNoop("Comandi: proprietà del livello."), M),
        E("addFrame", "([position, duration])", TrNoop("Comandi: nuovo frame."), M),
        E("duplicateFrame", "(frame)", TrNoop("Comandi: duplica un frame."), M),
        E("deleteFrame", "(frame)", TrNoop("Comandi: elimina un frame."), M),
        E("moveFrame", "(frame, position)", TrNoop("Comandi: sposta un frame."), M),
        E("setDuration", "(frame, ms)", TrNoop("Comandi: durata del frame."), M),
        E("addTag", "(name, from, to [, direction])", TrNoop("Comandi: nuovo tag."), M),
        E("deleteTag", "(tag)", TrNoop("Comandi: elimina un tag."), M),
        E("addColor", "(r, g, b [, a])", TrNoop("Comandi: aggiunge un colore alla palette."), M),
        E("setColor", "(index, r, g, b [, a])", TrNoop("Comandi: cambia un colore."), M),
        E("select", "(x, y, w, h)", TrNoop("Comandi: seleziona un rettangolo."), M),
        E("selectAll", "()", TrNoop("Comandi: seleziona tutto."), M),
        E("deselect", "()", TrNoop("Comandi: toglie la selezione."), M),
    });
}

// Groups for images, effect input and export or effect output. There is no "out." group:
// GroupKeyFor answers "" for out or output followed by a dot.
void AddImagesAndEffects(TLuaCatalogue& C)
{
    AddCatalogueGroup(C, "img.", {
        E("width", "", TrNoop("Larghezza."), D),
        E("height", "", TrNoop("Altezza."), D),
        E("kind", "", TrNoop("\"indexed\" o \"rgba\"."), D),
    });
    // Methods of image values. GroupKeyFor returns "img:" for any ":" receiver it does not
    // otherwise recognise, so this group is the default list for method calls.
    AddCatalogueGroup(C, "img:", {
        E("get", "(x, y)", TrNoop("Un pixel: l'indice, o r, g, b, a."), M),
        E("set", "(x, y, …)", TrNoop("Scrive un pixel (indice, o r, g, b, a)."), M),
        E("row", "(y)", TrNoop("Una riga come testo di byte."), M),
        E("sub", "(x, y, w, h)", TrNoop("Immagine nuova: un rettangolo."), M),
        E("clone", "()", TrNoop("Una copia."), M),
        E("scaled", "(n)", TrNoop("Ingrandita di un intero."), M),
        E("flipped", "(\"h\"|\"v\")", TrNoop("Specchiata."), M),
        E("rotated", "(degrees)", TrNoop("Ruotata in senso orario (solo indicizzate); anche dx, dy."), M),
        E("put", "(src, x, y)", TrNoop("Copia src da x, y."), M),
        E("paste", "(src, x, y)", TrNoop("Copia src da x, y saltando i pixel trasparenti."), M),
    });
    // Fields of the effect input. GroupKeyFor selects "input." or "input:" when the last segment
    // of the receiver is exactly "input".
    AddCatalogueGroup(C, "input.", {
        E("width", "", TrNoop("Larghezza della zona."), D),
        E("height", "", TrNoop("Altezza della zona."), D),
        E("frames", "", TrNoop("Frame dell'effetto."), D),
        E("seed", "", TrNoop("Seme."), D),
    });
    AddCatalogueGroup(C, "input:", {
        E("shape", "(x, y)", TrNoop("True sui pixel della forma."), M),
        E("area", "(x, y)", TrNoop("True sui pixel selezionati."), M),
        E("source", "(x, y)", TrNoop("Indice di palette della forma."), M),
        E("distance", "(x, y)", TrNoop("Distanza dalla forma (0 sulla forma)."), M),
        E("luma", "(x, y)", TrNoop("Luminosità del colore, da 0 a 1."), M),
        E("point", "(id)", TrNoop("Un punto: x, y."), M),
        E("value", "(id)", TrNoop("Il valore di un parametro."), M),
        E("ink", "(i)", TrNoop("Indice del colore i (da 1) chiesto da inks."), M),
        E("rand", "(a, b, c)", TrNoop("Numero da 0 a 1 sempre uguale per a, b, c e il seme."), M),
    });
    AddCatalogueGroup(C, "out:", {
        E("paint", "(x, y, index)", TrNoop("Effetti: disegna un pixel."), M),
        E("remove", "(x, y)", TrNoop("Effetti: toglie un pixel dal livello attivo."), M),
        E("png", "(name, img)", TrNoop("Export: scrive un PNG."), M),
        E("text", "(name, text)", TrNoop("Export: scrive un testo UTF-8."), M),
        E("bytes", "(name, data)", TrNoop("Export: scrive dei byte."), M),
        E("readText", "(name)", TrNoop("Export: legge un testo della cartella di destinazione (nil se manca)."), M),
    });
}

} // namespace

// Takes the strings by value and moves them into the aggregate. The brace order must follow the
// struct's field order: Text, Signature, Help, Kind.
TEntry MakeEntry(std::string AText, std::string ASignature, std::string AHelp, TLuaItemKind AKind)
{
    return {std::move(AText), std::move(ASignature), std::move(AHelp), AKind};
}

// Appends rather than replaces, so several calls with one key extend the same group in call order.
void AddCatalogueGroup(TLuaCatalogue& ACatalogue, const std::string& AKey, const std::vector<TEntry>& AEntries)
{
    // operator[] creates an empty vector the first time a key is seen, so a group needs no prior
    // registration.
    std::vector<TEntry>& group = ACatalogue[AKey];
    group.insert(group.end(), AEntries.begin(), AEntries.end());
}

// Each group key is filled by exactly one of these calls. The call sequence here is the sequence
// that CatalogueGroupOrder must list.
TLuaCatalogue BuildCatalogue()
{
    TLuaCatalogue catalogue;
    AddGlobals(catalogue);
    AddDescriptor(catalogue);
    AddQuillmere(catalogue);
    AddLibraries(catalogue);
    AddDocument(catalogue);
    AddImagesAndEffects(catalogue);
    return catalogue;
}

// A function-local static is initialised once, even with concurrent first calls. The returned
// reference stays valid for the rest of the program.
const TLuaCatalogue& Catalogue()
{
    // BuildCatalogue runs only on the first call, so later calls cost a single reference return.
    static const TLuaCatalogue catalogue = BuildCatalogue();
    return catalogue;
}

const std::vector<std::string>& CatalogueGroupOrder()
{
    // Must name every key that BuildCatalogue creates, in the same sequence. A group added there
    // but not here is absent from this list even though Catalogue still holds it.
    static const std::vector<std::string> order = {
        "", "descriptor", "quillmere.", "quillmere.json.", "string.", "table.", "math.", "utf8.", "os.",
        "coroutine.", "doc.", "doc:", "img.", "img:", "input.", "input:", "out:"};
    return order;
}

} // namespace qm
