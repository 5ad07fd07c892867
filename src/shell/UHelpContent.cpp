/*
 * Builds the help window's rows from fixed tables of sections and fixed keys, plus the caller's
 * configurable shortcuts. The tables hold Italian source texts marked with TrNoop, which are
 * translated only inside HelpRows, so the rows follow the language in effect when it is called.
 * HelpRows emits, in order, each section's heading and paragraphs, a keyboard heading with its
 * note, the caller's shortcuts under their group names, and finally the fixed keys. When a support
 * address is given, it is appended to the report paragraph, which is recognised by its address.
 */
#include "shell/UHelpContent.h"

#include "model/ULocalization.h"

namespace qm {

namespace {

// A help section as stored: a heading, the space above it and its paragraphs, all untranslated.
struct THelpSection {
    const char* Heading;
    // The vertical space above the heading's row, copied into the row unchanged; the first section
    // uses 0 and every later one 18.
    int TopMargin;
    // The pointers refer to string literals with static storage, so the table holds them without
    // copying; ReportParagraph is among them and is compared by address in HelpRows.
    std::vector<const char*> Paragraphs;
};

// A key that cannot be reassigned, with what it does; both texts go through Translate when they
// are shown.
struct THelpFixedKey {
    // Key names such as "Maiusc" and "Canc" are source texts too, so each language can name its
    // keys in its own way.
    const char* Keys;
    const char* Description;
};

// Ends with the support address when there is one.
constexpr const char* ReportParagraph =
    TrNoop("Aiuto → Segnala un errore prepara il testo di una segnalazione; non invia nulla da solo.");

// Built once on first call and returned by reference; the order here is the order of the help.
// Translate receives these Italian texts exactly as written, so editing one changes what is looked
// up.
const std::vector<THelpSection>& HelpSections()
{
    // The report paragraph is placed through the ReportParagraph constant, not as a literal of its
    // own, so that HelpRows can recognise it by its address.
    static const std::vector<THelpSection> sections = {
        {TrNoop("Documenti"), 0,
         {
             TrNoop("File → Nuovo crea uno sprite, un'animazione o uno spritesheet. Il lavoro si salva nel formato del progetto (.quillmere) e si esporta in PNG, GIF, spritesheet con JSON, Godot, Tiled, LDtk e Aseprite."),
             TrNoop("I progetti di esempio si aprono dal menu Aiuto: vengono copiati nella cartella Documenti dell'utente e aperti da lì."),
             ReportParagraph,
             TrNoop("I file Aseprite si aprono e si esportano; prima di esportare un riepilogo elenca ciò che l'altro formato non può conservare."),
             TrNoop("Il contorno di un pixel si aggiunge attorno o dentro il contenuto dei livelli."),
             TrNoop("I timbri conservano una selezione per riusarla in qualsiasi documento."),
             TrNoop("A destra della barra di stato compaiono i tasti modificatori dello strumento attivo."),
             TrNoop("Le operazioni in blocco lavorano su molti file insieme; l'ultima si può annullare."),
             TrNoop("Le destinazioni di esportazione si aggiornano a ogni salvataggio; un comando le riesporta tutte insieme."),
             TrNoop("Il programma a riga di comando QuillmereCli esporta i progetti dagli script di compilazione."),
         }},
        {TrNoop("Più documenti"), 18,
         {
             TrNoop("Ogni documento ha la sua scheda: Ctrl+Tab passa alla successiva, Ctrl+W la chiude."),
             TrNoop("Il pannello della cartella di progetto mostra i file di una cartella e li apre con un doppio clic."),
             TrNoop("Il menu Finestra elenca i documenti aperti; alla chiusura si sceglie che cosa salvare e all'avvio si può riaprire l'ultima sessione."),
             TrNoop("I pannelli di destra si spostano: Spazio apre o chiude quello attivo, Ctrl+Su e Ctrl+Giù lo spostano, un comando ripristina l'ordine."),
             TrNoop("La finestra si riapre con la posizione e la dimensione che aveva alla chiusura."),
         }},
        {TrNoop("Colori e palette"), 18,
         {
             TrNoop("Si disegna solo con i colori della palette: clic per il colore primario, clic destro per il secondario. Modificare una voce cambia ogni pixel che la usa; i gruppi sono rampe dallo scuro al chiaro."),
             TrNoop("Le varianti della palette danno allo stesso disegno colori diversi."),
             TrNoop("Una palette collegata a un file .gpl condiviso si rilegge quando il file cambia e vi si riscrive."),
         }},
        {TrNoop("Strumenti"), 18,
         {
             TrNoop("La barra delle opzioni mostra le impostazioni dello strumento attivo. Il tasto sinistro e quello destro disegnano con i due colori; ogni tratto è un solo passo da annullare."),
         }},
        {TrNoop("Livelli e animazione"), 18,
         {
             TrNoop("Un doppio clic su un livello ne apre le proprietà. La striscia dei frame mostra l'animazione: ogni frame ha la sua durata, i tag danno un nome a un tratto di frame e la traccia dei frame vicini mostra il precedente e il successivo."),
             TrNoop("Le celle collegate condividono gli stessi pixel in più frame: modificarne una le cambia tutte."),
             TrNoop("Un livello di riferimento contiene un'immagine guida che non entra negli export."),
             TrNoop("Le viste di controllo mostrano valori, silhouette e daltonismi; i pixel isolati si possono evidenziare."),
             TrNoop("Le direzioni fanno di un'animazione un insieme di tag, uno per orientamento; quelle specchiate non si disegnano."),
             TrNoop("Le rotazioni generate creano copie ruotate dei frame per il numero di angoli scelto."),
             TrNoop("Una mappa delle normali dà rilievo alla luce nei motori di gioco."),
             TrNoop("Le nine-slice dividono un pannello in nove parti che si allungano senza deformare i bordi."),
             TrNoop("Le nine-slice si esportano anche come StyleBox di Godot."),
             TrNoop("I font bitmap tengono un carattere per cella, con avanzamento e crenatura."),
             TrNoop("I font bitmap si esportano come descrizione testuale accanto alla loro immagine."),
         }},
        {TrNoop("Effetti"), 18,
         {
             TrNoop("Il menu Effetti applica al frame uno dei 56 effetti, con anteprima."),
             TrNoop("Ogni effetto è un solo passo da annullare; un comando ripete l'ultimo effetto con le stesse impostazioni."),
             TrNoop("Un livello con un effetto ricordato si può modificare e riapplicare."),
             TrNoop("Le combinazioni di effetti salvano una sequenza di effetti da riusare."),
         }},
        {TrNoop("Dati di gioco"), 18,
         {
             TrNoop("I tipi di dati dei frame sono rettangoli (hitbox), punti (agganci) ed eventi (passi, colpi)."),
             TrNoop("Gli eventi compaiono nella striscia dei frame."),
             TrNoop("I dati dei frame entrano nel JSON del foglio e nell'export degli sprite frame, dove il motore li legge come metadati \"frame_data\"."),
             TrNoop("L'export della palette con shader permette di cambiare i colori nel gioco."),
             TrNoop("La stessa opzione c'è negli export degli sprite frame e del tileset."),
             TrNoop("Le animazioni con hitbox si provano direttamente nel motore."),
             TrNoop("Gli occlusori della luce danno le ombre 2D."),
             TrNoop("Gli sfondi in parallasse sono fatti di livelli che scorrono a velocità diverse."),
             TrNoop("L'anteprima della parallasse e il disegno avvolto aiutano a fare sfondi che si ripetono."),
         }},
        {TrNoop("Spritesheet"), 18,
         {
             TrNoop("Il menu Foglio divide un documento in celle uguali, lo ridispone e trasforma un foglio in animazione e un'animazione in foglio."),
         }},
        {TrNoop("Tileset e mappa di prova"), 18,
         {
             TrNoop("I terreni e l'autotiling scelgono da soli la tile giusta per ogni bordo."),
             TrNoop("Il menu Tileset raccoglie i comandi delle tile e delle loro proprietà."),
             TrNoop("La generazione procedurale crea terreni di 101 tipi, con colori, usura, fino a 8 frame animati e atmosfere."),
             TrNoop("La generazione da modello (Blob 47, Angoli 16, Lati 16) disegna tutte le tile di un terreno; la palette si può riportare all'origine."),
             TrNoop("Un nuovo tileset si crea anche da un'immagine di esempio."),
             TrNoop("Dall'esempio si ricavano i bordi a isola, a buco e di riempimento."),
             TrNoop("L'usura aggiunge crepe e sporco ai bordi."),
             TrNoop("L'export LDtk scrive un progetto con tileset e livelli."),
             TrNoop("L'export Tiled scrive mappe TMX e tileset TSX."),
             TrNoop("La scheda della mappa di prova (Ctrl+M) permette di dipingere con le tile e provarle."),
             TrNoop("I tileset di RPG Maker si importano con la loro disposizione."),
         }},
        {TrNoop("Griglie e isometria"), 18,
         {
             TrNoop("Le griglie con snap aiutano ad allineare; la modalità isometrica aggiunge la griglia a rombi, i piani e gli strumenti isometrici."),
         }},
        {TrNoop("Script"), 18,
         {
             TrNoop("Gli script sono file Lua nelle cartelle incorporate e personali."),
             TrNoop("Gli esportatori compaiono nel menu, nelle destinazioni di esportazione e nella riga di comando."),
             TrNoop("I comandi eseguono azioni sul documento aperto."),
             TrNoop("Il comando incorporato dei frame intermedi crea i passaggi tra due frame."),
             TrNoop("Uno script restituisce una tabella che lo descrive: nome, tipo e parametri."),
             TrNoop("L'editor degli script completa con Ctrl+Spazio, controlla con F7, esegue con F5 e mostra l'output nel suo pannello."),
             TrNoop("Gli script girano in un recinto: niente file, niente programmi, niente rete."),
         }},
        {TrNoop("Sicurezza del lavoro"), 18,
         {
             TrNoop("Ogni modifica si può annullare. Le copie di sicurezza automatiche permettono di recuperare il lavoro dopo una chiusura anomala."),
         }},
    };
    return sections;
}

const std::vector<THelpFixedKey>& HelpFixedKeys()
{
    // The fixed keys, shown after the configurable shortcuts in the order listed here.
    static const std::vector<THelpFixedKey> keys = {
        {TrNoop("Spazio (tenuto)"), TrNoop("Sposta la vista con il mouse")},
        {TrNoop("Tasto centrale"), TrNoop("Sposta la vista")},
        {TrNoop("Tasto centrale su una scheda"), TrNoop("Chiude il documento")},
        {TrNoop("Rotella"), TrNoop("Ingrandisce e riduce")},
        {TrNoop("+  −"), TrNoop("Ingrandisce e riduce")},
        {TrNoop("Alt (tenuto)"), TrNoop("Contagocce temporaneo")},
        {TrNoop("Clic destro"), TrNoop("Disegna con il colore secondario")},
        {TrNoop("X"), TrNoop("Scambia colore primario e secondario")},
        {TrNoop(",  ."), TrNoop("Colore primario precedente e successivo")},
        {TrNoop(";  :"), TrNoop("Colore secondario precedente e successivo")},
        {TrNoop("Maiusc"), TrNoop("Vincola linee e forme (angoli, proporzioni)")},
        {TrNoop("Invio  /  Esc"), TrNoop("Conferma o annulla l'operazione in corso")},
        {TrNoop("Doppio clic"), TrNoop("Chiude poligoni e curve (come Invio)")},
        {TrNoop("Frecce"), TrNoop("Spostano di un pixel la selezione o il contenuto che si sta spostando")},
        {TrNoop("Canc"), TrNoop("Cancella la selezione")},
        {TrNoop("Alt+←  Alt+→"), TrNoop("Frame precedente e successivo")},
        {TrNoop("Ctrl+Alt+frecce"), TrNoop("Sposta il contenuto del frame")},
        {TrNoop("S (tenuto)"), TrNoop("Sospende lo snap")},
        {TrNoop("N"), TrNoop("Cambia il piano isometrico")},
        {TrNoop("Pag su  /  Pag giù"), TrNoop("Livello isometrico più alto o più basso")},
        {TrNoop("Su  /  Giù"), TrNoop("Altezza di blocchi e solidi mentre si trascinano")},
        {TrNoop("Maiusc+Su  /  Giù"), TrNoop("Sposta in altezza con lo spostamento isometrico")},
        {TrNoop("Alt  /  F10"), TrNoop("Apre i menu: frecce per scegliere, Invio per eseguire")},
        {TrNoop("F6  /  Maiusc+F6"), TrNoop("Zona successiva o precedente della finestra")},
        {TrNoop("Tab  /  Maiusc+Tab"), TrNoop("Controllo successivo o precedente")},
        {TrNoop("Frecce (strumenti)"), TrNoop("Strumento precedente o successivo")},
        {TrNoop("Su  /  Giù (livelli)"), TrNoop("Livello sopra o sotto; Spazio visibilità, L blocco, F2 rinomina")},
        {TrNoop("Frecce (palette)"), TrNoop("Colore primario; con Maiusc il secondario; Invio lo modifica")},
        {TrNoop("←  →  Inizio  Fine (frame)"), TrNoop("Frame precedente, successivo, primo, ultimo")},
        {TrNoop("Spazio  /  Ctrl+Su  /  Giù (pannelli)"), TrNoop("Apre o chiude il pannello; lo sposta")},
    };
    return keys;
}

// Heading rows carry no keys; their margin comes from the caller.
THelpRow Heading(const std::string& AText, int ATopMargin)
{
    return {THelpRowKind::Heading, AText, "", ATopMargin};
}

// Paragraph rows carry no keys and no margin.
THelpRow Paragraph(const std::string& AText)
{
    return {THelpRowKind::Paragraph, AText, "", 0};
}

} // namespace

// The result always begins with the first section's heading and always ends with the fixed keys;
// an empty AShortcuts still gets the keyboard heading and its note.
std::vector<THelpRow> HelpRows(const std::vector<THelpShortcut>& AShortcuts, const std::string& ASupportEmail)
{
    std::vector<THelpRow> rows;
    for (const THelpSection& section : HelpSections()) {
        // Headings and paragraphs are translated here, at call time, not when the table is built.
        rows.push_back(Heading(Translate(section.Heading), section.TopMargin));
        for (const char* paragraph : section.Paragraphs) {
            std::string text = Translate(paragraph);
            // The pointer comparison works because the table holds this very pointer; an identical
            // sentence written as a separate literal need not share its address and would get no
            // support address. With an empty ASupportEmail the paragraph ends as written.
            if (paragraph == ReportParagraph && !ASupportEmail.empty())
                text += " " + TranslateFmt("Per inviarla scrivi a %s.", ASupportEmail);
            rows.push_back(Paragraph(text));
        }
    }
    // The margin of 26 above this heading sets the shortcut part apart from the sections, which
    // use 18; group headings and the fixed-keys heading use 12.
    rows.push_back(Heading(Translate("Scorciatoie da tastiera"), 26));
    rows.push_back(Paragraph(Translate("Quelle dei menu e degli strumenti si cambiano da Modifica → Scorciatoie da tastiera.")));
    // The group of the previous shortcut; it starts empty, so the first shortcut with a non-empty
    // group gets a heading.
    std::string group;
    for (const THelpShortcut& shortcut : AShortcuts) {
        // A heading is added only when the group changes to a non-empty name. Groups "A", "A", "",
        // "A" give headings before the first and the fourth shortcut, because the empty group
        // resets the remembered one.
        if (shortcut.Group != group && !shortcut.Group.empty()) rows.push_back(Heading(shortcut.Group, 12));
        group = shortcut.Group;
        // Shortcut names and keys are added exactly as the caller passes them, without going
        // through Translate here.
        rows.push_back({THelpRowKind::Shortcut, shortcut.Name, shortcut.Keys, 0});
    }
    rows.push_back(Heading(Translate("Tasti fissi"), 12));
    // Fixed keys use the same row kind as the shortcuts, with the translated action as the row's
    // text and the translated key as its keys, the reverse of the table's field order.
    for (const THelpFixedKey& key : HelpFixedKeys())
        rows.push_back({THelpRowKind::Shortcut, Translate(key.Description), Translate(key.Keys), 0});
    return rows;
}

} // namespace qm
