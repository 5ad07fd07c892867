/*
 * Builds the main window's menu bar as one flat, ordered list of TMenuRow values, along with a
 * fixed list of interface languages. Small helpers in the unnamed namespace make each kind of row:
 * top menus, submenus, command items and separators. Wrappers then add a check mark, a radio
 * choice or flag bits to a row. BuildRows appends one block per menu in bar order, so a row's
 * nesting is carried only by its Depth and its position after its parent. MainMenuRows and
 * MenuLanguages build their lists once, on the first call, and return the same constant vector
 * every time after that.
 */
#include "shell/UMainMenuTree.h"

#include "model/ULocalization.h"

namespace qm {

namespace {

using namespace ShortcutBits;

// Key codes for keys without a printable character, named for the keys they stand for. They
// combine with the ShortcutBits modifiers by bitwise OR, just like the codes that Key builds from
// characters.
constexpr TShortCut F1 = 112;
constexpr TShortCut F9 = 120;
constexpr TShortCut Tab = 9;
constexpr TShortCut Comma = 188;

// Turns a character into a key code through its character value, so Key('N') is 78 and Key('0') is
// 48. Every call in this file passes an uppercase letter or a digit; a lowercase letter would give
// a different code, for example 110 for 'n'.
constexpr TShortCut Key(char AChar) { return static_cast<TShortCut>(AChar); }

// Makes a row of kind Menu with an optional Field. Depth is left at the TMenuRow default, so only
// the top-level menus call this directly, and Sub builds on it for nested menus.
TMenuRow Top(const char* ACaption, const char* AField = "")
{
    TMenuRow row;
    row.Kind = TMenuRowKind::Menu;
    row.Caption = ACaption;
    row.Field = AField;
    return row;
}

// A submenu is a Menu row from Top with an explicit depth. Every submenu in BuildRows uses depth 1
// and puts its own items at depth 2.
TMenuRow Sub(int ADepth, const char* ACaption, const char* AField = "")
{
    TMenuRow row = Top(ACaption, AField);
    row.Depth = ADepth;
    return row;
}

// Builds a command item and leaves Kind at the TMenuRow default. A shortcut of 0 is the value used
// for rows without a key; some calls pass 0 explicitly, which is the same as the default. Few rows
// set AField: "FActUndo", "FActRedo", "FActNextTab" and "FActPrevTab" among the items, and
// "FLanguageMenu" and "FWindowMenu" on menu rows.
TMenuRow Act(int ADepth, const char* ACaption, const char* ACommand, TShortCut AShortcut = 0, const char* AField = "")
{
    TMenuRow row;
    row.Depth = ADepth;
    row.Caption = ACaption;
    row.Command = ACommand;
    row.Shortcut = AShortcut;
    row.Field = AField;
    return row;
}

// A separator carries only its kind and depth. Its depth follows the items it sits between: Sep(2)
// divides submenu items, and Sep(1) divides a top menu's items.
TMenuRow Sep(int ADepth)
{
    TMenuRow row;
    row.Depth = ADepth;
    row.Kind = TMenuRowKind::Separator;
    return row;
}

// Takes the row by value and returns the changed copy, so it can wrap an Act call directly.
// CheckedAtStart is the initial state; for example, the pixel grid starts on and the onion-skin
// trace starts off.
TMenuRow Checked(TMenuRow ARow, bool AOn)
{
    ARow.Check = TMenuCheck::Check;
    ARow.CheckedAtStart = AOn;
    return ARow;
}

// Radio rows that share one command form a group, and ATag tells them apart. The check-view rows
// all run "ActCheckView" with tags 0 to 6, while the test light uses -1 for off and 0 to 7 for its
// eight directions. Each group in BuildRows marks exactly one row as on at start.
TMenuRow Radio(TMenuRow ARow, int ATag, bool AOn)
{
    ARow.Check = TMenuCheck::Radio;
    ARow.Tag = ATag;
    ARow.CheckedAtStart = AOn;
    return ARow;
}

// ORs the new flags into the existing ones, so wrappers stack. For example,
// Tileset(Checked(Act(...), true)) keeps the check mark and adds the Tileset bit.
TMenuRow Marked(TMenuRow ARow, uint32_t AFlags)
{
    ARow.Flags |= AFlags;
    return ARow;
}

// Shorthand for the Tileset flag. It is applied to the tileset export items and to most items in
// the Tileset menu.
TMenuRow Tileset(TMenuRow ARow) { return Marked(ARow, MenuRowFlags::Tileset); }

// Returns the rows of the whole bar in display order. Each block opens with its Top row, followed
// by that menu's items and submenus.
std::vector<TMenuRow> BuildRows()
{
    std::vector<TMenuRow> rows;
    // Each call appends its list to the end of rows, so menus appear in the order of the add calls
    // and rows within a block keep their written order. The rows of the initializer list are
    // copied into the vector.
    const auto add = [&rows](std::initializer_list<TMenuRow> AList) { rows.insert(rows.end(), AList); };

    // File menu. Depth-2 rows follow their Sub row until the next depth-1 row, which gives the
    // Import, Export and Godot submenus. The Tiled, LDtk, map PNG and Godot tileset exports carry
    // the Tileset flag.
    add({
        Top(TrNoop("File")),
        Act(1, TrNoop("Nuovo…"), "ActNew", Ctrl | Key('N')),
        Act(1, TrNoop("Apri…"), "ActOpen", Ctrl | Key('O')),
        Sub(1, TrNoop("Apri recenti")),
        Sub(1, TrNoop("Importa")),
        Act(2, TrNoop("Immagine PNG…"), "ActImportPng", Ctrl | Key('I')),
        Act(2, TrNoop("PNG come spritesheet…"), "ActImportSheetPng"),
        Act(2, TrNoop("Spritesheet in un'animazione…"), "ActImportSpritesheet"),
        Act(2, TrNoop("Sequenza di PNG…"), "ActImportPngSequence"),
        Sep(2),
        Act(2, TrNoop("Livello come tileset…"), "ActImportLevelTileset"),
        Act(2, TrNoop("Tileset RPG Maker…"), "ActImportRpgMaker"),
        Sep(1),
        Act(1, TrNoop("Salva"), "ActSave", Ctrl | Key('S')),
        Act(1, TrNoop("Salva con nome…"), "ActSaveAs", Ctrl | Shift | Key('S')),
        Sep(1),
        Act(1, TrNoop("Esporta PNG…"), "ActExportPng", Ctrl | Key('E')),
        Act(1, TrNoop("Esporta PNG indicizzato…"), "ActExportIndexedPng", Ctrl | Shift | Key('E')),
        Sub(1, TrNoop("Esporta")),
        Act(2, TrNoop("Spritesheet…"), "ActExportSpritesheet"),
        Act(2, TrNoop("GIF animata…"), "ActExportGif"),
        Act(2, TrNoop("Sequenza di PNG…"), "ActExportSequence"),
        Act(2, TrNoop("Foglio con JSON…"), "ActExportSheetDocument"),
        Act(2, TrNoop("Font BMFont…"), "ActExportBmFont"),
        Act(2, TrNoop("Aseprite…"), "ActExportAseprite"),
        Sep(2),
        Tileset(Act(2, TrNoop("Tileset per Tiled…"), "ActExportTiled")),
        Tileset(Act(2, TrNoop("Tileset per LDtk…"), "ActExportLdtk")),
        Tileset(Act(2, TrNoop("Mappa di prova in PNG…"), "ActExportMapPng")),
        Sep(2),
        Act(2, TrNoop("Con uno script…"), "ActExportWithScript"),
        Sub(1, TrNoop("Esporta per Godot")),
        Act(2, TrNoop("SpriteFrames…"), "ActExportGodotFrames"),
        Act(2, TrNoop("Animazioni con hitbox…"), "ActExportGodotAnimations"),
        Act(2, TrNoop("StyleBox nine-slice…"), "ActExportStyleBox"),
        Act(2, TrNoop("Palette con shader…"), "ActExportGodotPalette"),
        Act(2, TrNoop("Sfondo con parallasse…"), "ActExportParallax"),
        Tileset(Act(2, TrNoop("Tileset…"), "ActExportGodotTileset")),
        Sep(1),
        Act(1, TrNoop("Destinazioni d'export…"), "ActExportTargets"),
        Act(1, TrNoop("Riesporta tutto"), "ActReexportAll"),
        Sep(1),
        Sub(1, TrNoop("Operazioni in blocco")),
        Act(2, TrNoop("Esegui…"), "ActBatch"),
        Act(2, TrNoop("Annulla l'ultima"), "ActUndoBatch"),
        Sep(1),
        Act(1, TrNoop("Esci"), "ActExit"),
    });

    // Redo is built on its own so that its second shortcut can be set before it is added. Its
    // primary key is Ctrl+Y and its second is Ctrl+Shift+Z, next to Undo's Ctrl+Z.
    TMenuRow redo = Act(1, TrNoop("Ripeti"), "ActRedo", Ctrl | Key('Y'), "FActRedo");
    redo.SecondShortcut = Ctrl | Shift | Key('Z');
    // Edit menu. "Cancella  (Canc)" names its key only in the caption and passes no shortcut. The
    // Transform submenu uses Shift+H, Shift+V and Shift+R. The Language submenu is left empty here
    // and is marked by the "FLanguageMenu" field.
    add({
        Top(TrNoop("Modifica")),
        Act(1, TrNoop("Annulla"), "ActUndo", Ctrl | Key('Z'), "FActUndo"),
        redo,
        Sep(1),
        Act(1, TrNoop("Taglia"), "ActCut", Ctrl | Key('X')),
        Act(1, TrNoop("Copia"), "ActCopy", Ctrl | Key('C')),
        Act(1, TrNoop("Incolla"), "ActPaste", Ctrl | Key('V')),
        Act(1, TrNoop("Incolla in un nuovo livello"), "ActPasteNewLayer", Ctrl | Shift | Key('V')),
        Act(1, TrNoop("Cancella  (Canc)"), "ActClear"),
        Sep(1),
        Act(1, TrNoop("Seleziona tutto"), "ActSelectAll", Ctrl | Key('A')),
        Act(1, TrNoop("Deseleziona"), "ActDeselect", Ctrl | Key('D')),
        Act(1, TrNoop("Inverti la selezione"), "ActInvertSelection", Ctrl | Shift | Key('I')),
        Sep(1),
        Act(1, TrNoop("Dimensione del canvas…"), "ActCanvasSize"),
        Act(1, TrNoop("Ridimensiona il documento…"), "ActResizeDocument"),
        Act(1, TrNoop("Contorno…"), "ActOutline"),
        Act(1, TrNoop("Array…"), "ActArray"),
        Sub(1, TrNoop("Timbri")),
        Act(2, TrNoop("Crea timbro personalizzato…"), "ActCreateStamp"),
        Act(2, TrNoop("Usa un timbro personalizzato…"), "ActUseStamp"),
        Act(1, TrNoop("Anteprima nine-slice…"), "ActNineSlicePreview"),
        Sep(1),
        Act(1, TrNoop("Preferenze…"), "ActPreferences", Ctrl | Comma),
        Act(1, TrNoop("Scorciatoie da tastiera…"), "ActShortcuts"),
        Sub(1, TrNoop("Lingua"), "FLanguageMenu"),
        Sep(1),
        Sub(1, TrNoop("Trasforma")),
        Act(2, TrNoop("Ribalta orizzontalmente"), "ActFlipHorizontal", Shift | Key('H')),
        Act(2, TrNoop("Ribalta verticalmente"), "ActFlipVertical", Shift | Key('V')),
        Sep(2),
        Act(2, TrNoop("Ruota di 90° in senso orario"), "ActRotateClockwise", Shift | Key('R')),
        Act(2, TrNoop("Ruota di 90° in senso antiorario"), "ActRotateCounterClockwise"),
        Act(2, TrNoop("Ruota di 180°"), "ActRotate180"),
        Sep(2),
        Act(2, TrNoop("Scala…"), "ActScaleDialog"),
        Sep(2),
        Act(2, TrNoop("Scorri con avvolgimento…"), "ActScroll"),
    });

    // View menu, made of checkable toggles with their start states and four radio groups: check
    // view, test light, wrap mode and symmetry. Each group starts on its tag-0 choice, except the
    // light, which starts on -1. The zoom keys and the key that suspends snap appear only in the
    // captions.
    add({
        Top(TrNoop("Vista")),
        Act(1, TrNoop("Ingrandisci  (+)"), "ActZoomIn"),
        Act(1, TrNoop("Riduci  (−)"), "ActZoomOut"),
        Act(1, TrNoop("Adatta alla finestra"), "ActFitToWindow", Ctrl | Key('0')),
        Sep(1),
        Checked(Act(1, TrNoop("Griglia dei pixel"), "ActPixelGrid", Ctrl | Key('G')), true),
        Checked(Act(1, TrNoop("Traccia dei frame vicini"), "ActToggleOnion", Ctrl | Shift | Key('O')), false),
        Act(1, TrNoop("Impostazioni della traccia…"), "ActOnionSettings"),
        Checked(Act(1, TrNoop("Mostra i dati di gioco"), "ActToggleFrameData"), true),
        Checked(Act(1, TrNoop("Nine-slice"), "ActToggleNineSlice"), true),
        Sep(1),
        Act(1, TrNoop("Griglie e snap…"), "ActGridsDialog"),
        Checked(Act(1, TrNoop("Mostra le griglie"), "ActToggleGrids"), true),
        Checked(Act(1, TrNoop("Righelli"), "ActToggleRulers", Ctrl | Alt | Key('R')), false),
        Checked(Act(1, TrNoop("Mostra le guide"), "ActToggleGuides"), false),
        Checked(Act(1, TrNoop("Blocca le guide"), "ActToggleLockGuides"), false),
        Checked(Act(1, TrNoop("Aggancia alle guide"), "ActToggleSnapGuides"), false),
        Act(1, TrNoop("Cancella tutte le guide"), "ActClearGuides"),
        Checked(Act(1, TrNoop("Snap  (tieni premuto S per sospenderlo)"), "ActToggleSnap", Ctrl | Shift | Key('G')),
                false),
        Sep(1),
        Sub(1, TrNoop("Controllo")),
        Radio(Act(2, TrNoop("Colori normali"), "ActCheckView"), 0, true),
        Radio(Act(2, TrNoop("Valori (scala di grigi)"), "ActCheckView", Ctrl | Alt | Key('V')), 1,
              false),
        Radio(Act(2, TrNoop("Silhouette"), "ActCheckView"), 2, false),
        Radio(Act(2, TrNoop("Protanopia"), "ActCheckView"), 3, false),
        Radio(Act(2, TrNoop("Deuteranopia"), "ActCheckView"), 4, false),
        Radio(Act(2, TrNoop("Tritanopia"), "ActCheckView"), 5, false),
        Radio(Act(2, TrNoop("Acromatopsia"), "ActCheckView"), 6, false),
        Checked(Act(1, TrNoop("Mostra gli occluder"), "ActToggleOccluders"), false),
        Checked(Act(1, TrNoop("Pixel isolati"), "ActToggleIsolated"), false),
        Sub(1, TrNoop("Luce di prova")),
        Radio(Act(2, TrNoop("Spenta"), "ActTestLight"), -1, true),
        Radio(Act(2, TrNoop("Da nord"), "ActTestLight"), 0, false),
        Radio(Act(2, TrNoop("Da nord-est"), "ActTestLight"), 1, false),
        Radio(Act(2, TrNoop("Da est"), "ActTestLight"), 2, false),
        Radio(Act(2, TrNoop("Da sud-est"), "ActTestLight"), 3, false),
        Radio(Act(2, TrNoop("Da sud"), "ActTestLight"), 4, false),
        Radio(Act(2, TrNoop("Da sud-ovest"), "ActTestLight"), 5, false),
        Radio(Act(2, TrNoop("Da ovest"), "ActTestLight"), 6, false),
        Radio(Act(2, TrNoop("Da nord-ovest"), "ActTestLight"), 7, false),
        Sep(1),
        Sub(1, TrNoop("Isometrica")),
        Act(2, TrNoop("Modalità isometrica…"), "ActIsoSettings"),
        Checked(Act(2, TrNoop("Assi guida"), "ActToggleAxisGuides"), false),
        Checked(Act(2, TrNoop("Simmetria (scambia le facce)"), "ActToggleIsoSymmetry"), false),
        Act(1, TrNoop("Anteprima di tassellatura…"), "ActTilingPreview"),
        Act(1, TrNoop("Anteprima della parallasse…"), "ActParallaxPreview", 0),
        Sub(1, TrNoop("Disegno avvolto")),
        Radio(Act(2, TrNoop("Spento"), "ActWrapMode"), 0, true),
        Radio(Act(2, TrNoop("Orizzontale"), "ActWrapMode"), 1, false),
        Radio(Act(2, TrNoop("Verticale"), "ActWrapMode"), 2, false),
        Radio(Act(2, TrNoop("In tutte e due le direzioni"), "ActWrapMode"), 3, false),
        Sep(1),
        Sub(1, TrNoop("Simmetria")),
        Radio(Act(2, TrNoop("Nessuna"), "ActSymmetry"), 0, true),
        Radio(Act(2, TrNoop("Asse verticale (sinistra e destra)"), "ActSymmetry"), 1, false),
        Radio(Act(2, TrNoop("Asse orizzontale (alto e basso)"), "ActSymmetry"), 2, false),
        Radio(Act(2, TrNoop("Entrambi gli assi"), "ActSymmetry"), 3, false),
        Sep(2),
        Act(2, TrNoop("Posizione degli assi…"), "ActAxisPosition"),
    });

    // Layer menu. Only "Nuovo livello" has a shortcut, Ctrl+Shift+N; the reference, normals and
    // effect items are grouped into submenus.
    add({
        Top(TrNoop("Livello")),
        Act(1, TrNoop("Nuovo livello"), "ActNewLayer", Ctrl | Shift | Key('N')),
        Act(1, TrNoop("Duplica livello"), "ActDuplicateLayer"),
        Act(1, TrNoop("Elimina livello"), "ActDeleteLayer"),
        Act(1, TrNoop("Rinomina livello…"), "ActRenameLayer"),
        Sep(1),
        Sub(1, TrNoop("Riferimento")),
        Act(2, TrNoop("Nuovo livello di riferimento da file…"), "ActReferenceFromFile"),
        Act(2, TrNoop("Nuovo livello di riferimento dagli appunti"), "ActReferenceFromClipboard"),
        Act(2, TrNoop("Posizione e scala del riferimento…"), "ActReferenceProps"),
        Sub(1, TrNoop("Normali")),
        Act(2, TrNoop("Nuovo livello di normali"), "ActNewNormalLayer"),
        Act(2, TrNoop("Riempi piatto (normali)"), "ActFillFlat"),
        Act(1, TrNoop("Parallasse…"), "ActLayerParallax"),
        Sub(1, TrNoop("Effetto")),
        Act(2, TrNoop("Modifica l'effetto…"), "ActEditEffect"),
        Act(2, TrNoop("Dimentica l'effetto"), "ActForgetEffect"),
        Sep(1),
        Act(1, TrNoop("Sposta su"), "ActLayerUp"),
        Act(1, TrNoop("Sposta giù"), "ActLayerDown"),
        Sep(1),
        Act(1, TrNoop("Unisci con il livello sotto"), "ActMergeDown"),
        Act(1, TrNoop("Unisci i livelli visibili"), "ActMergeVisible"),
        Act(1, TrNoop("Appiattisci"), "ActFlatten"),
    });

    // Animation menu. "Registra frame" is a check item on Shift+F9, and "Crea frame" uses F9 but
    // starts disabled through DisabledAtStart. The frame-content move row has an empty command and
    // the NeverEnabled flag, and shows its Ctrl+Alt+arrow keys only in its caption, as the
    // previous-frame and next-frame rows do with Alt+arrows.
    add({
        Top(TrNoop("Animazione")),
        Act(1, TrNoop("Riproduci / ferma"), "ActPlayStop", Ctrl | Key('P')),
        Sub(1, TrNoop("Vai a")),
        Act(2, TrNoop("Primo frame"), "ActFirstFrame"),
        Act(2, TrNoop("Frame precedente  (Alt+←)"), "ActPreviousFrame"),
        Act(2, TrNoop("Frame successivo  (Alt+→)"), "ActNextFrame"),
        Act(2, TrNoop("Ultimo frame"), "ActLastFrame"),
        Sep(1),
        Act(1, TrNoop("Nuovo frame"), "ActNewFrame", Alt | Key('N')),
        Act(1, TrNoop("Duplica i frame selezionati"), "ActDuplicateFrame", Alt | Key('D')),
        Act(1, TrNoop("Duplica collegati i frame selezionati"), "ActDuplicateFrameLinked"),
        Act(1, TrNoop("Elimina i frame selezionati"), "ActDeleteFrame"),
        Act(1, TrNoop("Sposta prima"), "ActMoveFramesEarlier"),
        Act(1, TrNoop("Sposta dopo"), "ActMoveFramesLater"),
        Act(1, TrNoop("Durata…"), "ActFrameDuration"),
        Sep(1),
        Act(1, TrNoop("Copia i frame selezionati"), "ActCopyFrames"),
        Act(1, TrNoop("Incolla i frame"), "ActPasteFrames"),
        Act(1, TrNoop("Copia qui il frame precedente"), "ActCopyPreviousFrame", Alt | Key('C')),
        Act(1, TrNoop("Ribalta i frame orizzontalmente"), "ActFlipFramesHorizontal"),
        Act(1, TrNoop("Ribalta i frame verticalmente"), "ActFlipFramesVertical"),
        Checked(Act(1, TrNoop("Registra frame"), "ActRecord", Shift | F9), false),
        Marked(Act(1, TrNoop("Crea frame"), "ActCaptureFrame", F9), MenuRowFlags::DisabledAtStart),
        Marked(Act(1, TrNoop("Sposta il contenuto del frame  (Ctrl+Alt+frecce)"), ""), MenuRowFlags::NeverEnabled),
        Sep(1),
        Sub(1, TrNoop("Tag")),
        Act(2, TrNoop("Nuovo tag dai frame selezionati…"), "ActNewTag"),
        Act(2, TrNoop("Modifica il tag…"), "ActEditTag"),
        Act(2, TrNoop("Elimina il tag"), "ActDeleteTag"),
        Sub(1, TrNoop("Direzioni")),
        Act(2, TrNoop("Imposta le direzioni…"), "ActDirections"),
        Act(2, TrNoop("Riconosci le direzioni dai nomi dei tag"), "ActRecognizeDirections"),
        Sep(2),
        Act(2, TrNoop("Genera le rotazioni…"), "ActGenerateRotations"),
        Sep(1),
        Act(1, TrNoop("Converti in animazione"), "ActConvertToAnimation"),
    });

    // Adds the Effects menu as a lone top row, with no items under it in this list.
    add({Top(TrNoop("Effetti"))});

    // Sheet menu. Its layout row runs "ActSheetLayout", the same command as the layout row in the
    // Tileset menu. Ctrl+Alt+A selects the cell under the cursor.
    add({
        Top(TrNoop("Foglio")),
        Act(1, TrNoop("Disposizione del foglio…"), "ActSheetLayout"),
        Act(1, TrNoop("Seleziona la cella sotto il cursore"), "ActSelectCell", Ctrl | Alt | Key('A')),
        Sep(1),
        Act(1, TrNoop("Converti il foglio in animazione"), "ActSheetToAnimation"),
        Act(1, TrNoop("Disponi i frame in un foglio…"), "ActFramesToSheet"),
    });

    // Tileset menu. The terrain-overlay radio group starts on tag 1 ("Zone piene") rather than 0.
    // The Tileset flag is left off the submenu rows, the tile-wrap toggle, the overlay choices and
    // "Nuovo da campione". The two map toggles pass shortcut 0 explicitly and start checked.
    add({
        Top(TrNoop("Tileset")),
        Act(1, TrNoop("Disposizione del tileset…"), "ActSheetLayout"),
        Sep(1),
        Checked(Act(1, TrNoop("Disegno avvolto nella tile"), "ActToggleWrapTiles"), false),
        Sub(1, TrNoop("Mostra i terreni")),
        Radio(Act(2, TrNoop("Nascosti"), "ActTerrainOverlay"), 0, false),
        Radio(Act(2, TrNoop("Zone piene"), "ActTerrainOverlay"), 1, true),
        Radio(Act(2, TrNoop("Solo contorno"), "ActTerrainOverlay"), 2, false),
        Sep(1),
        Tileset(Checked(Act(1, TrNoop("Mostra le collisioni"), "ActToggleCollisions"), true)),
        Sep(1),
        Sub(1, TrNoop("Terreni")),
        Tileset(Act(2, TrNoop("Nuovo terrain set…"), "ActNewTerrainSet")),
        Tileset(Act(2, TrNoop("Modalità del terrain set…"), "ActTerrainSetMode")),
        Tileset(Act(2, TrNoop("Elimina il terrain set"), "ActDeleteTerrainSet")),
        Sep(2),
        Tileset(Act(2, TrNoop("Nuovo terreno…"), "ActNewTerrain")),
        Tileset(Act(2, TrNoop("Modifica il terreno…"), "ActEditTerrain")),
        Tileset(Act(2, TrNoop("Elimina il terreno"), "ActDeleteTerrain")),
        Tileset(Act(1, TrNoop("Controlla le giunzioni…"), "ActCheckSeams")),
        Tileset(Act(1, TrNoop("Copertura delle combinazioni…"), "ActCoverageReport")),
        Sub(1, TrNoop("Genera")),
        Act(2, TrNoop("Nuovo da campione…"), "ActNewFromSample"),
        Sep(2),
        Tileset(Act(2, TrNoop("Terreno procedurale…"), "ActProceduralTerrain")),
        Tileset(Act(2, TrNoop("Tile dai pezzi…"), "ActTilesFromPieces")),
        Tileset(Act(2, TrNoop("Copia trasformata…"), "ActTransformedCopy")),
        Sub(1, TrNoop("Collisioni e dati")),
        Tileset(Act(2, TrNoop("Collisioni dalla trasparenza…"), "ActCollisionsFromAlpha")),
        Sep(2),
        Tileset(Act(2, TrNoop("Nuovo livello fisico…"), "ActNewPhysicsLayer")),
        Tileset(Act(2, TrNoop("Elimina un livello fisico…"), "ActDeletePhysicsLayer")),
        Sep(2),
        Tileset(Act(2, TrNoop("Nuovo livello di dati…"), "ActNewDataLayer")),
        Tileset(Act(2, TrNoop("Elimina un livello di dati…"), "ActDeleteDataLayer")),
        Sep(1),
        Sub(1, TrNoop("Mappa di prova")),
        Tileset(Act(2, TrNoop("Mostra la mappa"), "ActShowMap", Ctrl | Key('M'))),
        Sep(2),
        Tileset(Act(2, TrNoop("Dimensione della mappa…"), "ActMapSize")),
        Tileset(Act(2, TrNoop("Riempi la mappa a caso"), "ActMapRandom")),
        Tileset(Act(2, TrNoop("Svuota la mappa"), "ActMapClear")),
        Sep(2),
        Tileset(Checked(Act(2, TrNoop("Segna le combinazioni mancanti"), "ActToggleMissing", 0), true)),
        Tileset(Checked(Act(2, TrNoop("Riproduci le animazioni"), "ActToggleTileAnimations", 0),
                        true)),
    });

    // Palette menu. Rename, sort and delete group carry the GroupAction flag, but "Nuovo gruppo"
    // does not. The palette library opens with Ctrl+L.
    add({
        Top(TrNoop("Palette")),
        Act(1, TrNoop("Aggiungi colore…"), "ActAddColor"),
        Act(1, TrNoop("Duplica colore"), "ActDuplicateColor"),
        Act(1, TrNoop("Modifica colore…"), "ActEditColor"),
        Act(1, TrNoop("Rinomina colore…"), "ActRenameColor"),
        Act(1, TrNoop("Rimuovi colore…"), "ActRemoveColor"),
        Sep(1),
        Sub(1, TrNoop("Gruppo")),
        Act(2, TrNoop("Nuovo gruppo dal primario al secondario…"), "ActNewGroup"),
        Marked(Act(2, TrNoop("Rinomina gruppo…"), "ActRenameGroup"), MenuRowFlags::GroupAction),
        Marked(Act(2, TrNoop("Ordina gruppo dallo scuro al chiaro"), "ActSortGroup"), MenuRowFlags::GroupAction),
        Marked(Act(2, TrNoop("Elimina gruppo"), "ActDeleteGroup"), MenuRowFlags::GroupAction),
        Sep(1),
        Act(1, TrNoop("Proprietà della palette…"), "ActPaletteProperties"),
        Checked(Act(1, TrNoop("Palette bloccata"), "ActLockPalette"), false),
        Sep(1),
        Sub(1, TrNoop("Varianti")),
        Act(2, TrNoop("Nuova variante…"), "ActNewVariant"),
        Act(2, TrNoop("Rinomina la variante…"), "ActRenameVariant"),
        Act(2, TrNoop("Elimina la variante"), "ActDeleteVariant"),
        Sub(1, TrNoop("File collegato")),
        Act(2, TrNoop("Collega a un file di palette…"), "ActLinkPalette"),
        Act(2, TrNoop("Ricarica la palette dal file"), "ActReloadPalette"),
        Act(2, TrNoop("Scollega la palette"), "ActUnlinkPalette"),
        Sep(1),
        Act(1, TrNoop("Libreria delle palette…"), "ActPaletteLibrary", Ctrl | Key('L')),
        Act(1, TrNoop("Salva nella libreria…"), "ActSaveToLibrary"),
        Sub(1, TrNoop("File di palette")),
        Act(2, TrNoop("Importa palette…"), "ActImportPalette"),
        Act(2, TrNoop("Estrai da un'immagine…"), "ActExtractPalette"),
        Act(2, TrNoop("Esporta palette…"), "ActExportPalette"),
    });

    // Script menu. The script editor opens with Ctrl+Shift+L, and the block ends with a separator
    // after its last item.
    add({
        Top(TrNoop("Script")),
        Act(1, TrNoop("Editor di script…"), "ActScriptEditor", Ctrl | Shift | Key('L')),
        Act(1, TrNoop("Gestisci gli script…"), "ActManageScripts"),
        Act(1, TrNoop("Apri la cartella degli script"), "ActOpenScriptsFolder"),
        Act(1, TrNoop("Ricarica gli script"), "ActReloadScripts"),
        Sep(1),
    });

    // Window menu. Its Top row carries the "FWindowMenu" field, tab switching uses Ctrl+Tab and
    // Ctrl+Shift+Tab with their own fields, and the block ends with a separator.
    add({
        Top(TrNoop("Finestra"), "FWindowMenu"),
        Checked(Act(1, TrNoop("Cartella di progetto"), "ActProjectFolder"), false),
        Sep(1),
        Act(1, TrNoop("Scheda successiva"), "ActNextTab", Ctrl | Tab, "FActNextTab"),
        Act(1, TrNoop("Scheda precedente"), "ActPrevTab", Ctrl | Shift | Tab, "FActPrevTab"),
        Sep(1),
        Act(1, TrNoop("Chiudi"), "ActCloseTab", Ctrl | Key('W')),
        Act(1, TrNoop("Chiudi gli altri"), "ActCloseOthers"),
        Act(1, TrNoop("Chiudi tutti"), "ActCloseAll"),
        Sep(1),
        Act(1, TrNoop("Ripristina la disposizione dei pannelli"), "ResetPanelLayout"),
        Sep(1),
    });

    // Help menu, the last block on the bar. The guide opens with F1 and the command search with
    // Ctrl+Shift+P.
    add({
        Top(TrNoop("?")),
        Act(1, TrNoop("Guida"), "ActHelp", F1),
        Act(1, TrNoop("Cerca un comando…"), "ActCommandSearch", Ctrl | Shift | Key('P')),
        Act(1, TrNoop("Apri un esempio…"), "ActOpenSample"),
        Act(1, TrNoop("Segnala un errore…"), "ActBugReport"),
        Sep(1),
        Act(1, TrNoop("Offrimi una birra…"), "ActDonate"),
        Sep(1),
        Act(1, TrNoop("Informazioni su Quillmere…"), "ActAbout"),
    });
    return rows;
}

} // namespace

// The function-local static runs BuildRows on the first call only; C++ guarantees that this
// initialization happens once even if calls race. Every caller gets a reference to the same
// vector, which stays valid until the program exits.
const std::vector<TMenuRow>& MainMenuRows()
{
    static const std::vector<TMenuRow> rows = BuildRows();
    return rows;
}

// Pairs a language code with its display name, each name written in its own language, with Italian
// listed first. Like the menu rows, the list is built once and shared by reference.
const std::vector<TMenuLanguage>& MenuLanguages()
{
    static const std::vector<TMenuLanguage> languages = {
        {"it", "Italiano"}, {"en", "English"}, {"fr", "Français"}, {"es", "Español"}, {"de", "Deutsch"}};
    return languages;
}

} // namespace qm
