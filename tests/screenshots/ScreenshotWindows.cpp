/*
 * Builds the core list of screenshot entries. Each entry pairs a name with a factory that takes
 * the main window and returns one dialog, with no parent, filled with sample Italian content, for
 * the caller to show and grab. Helpers in the anonymous namespace supply shared samples: bug
 * report details, a temporarily filled author contact, a long-lived isometric tile and a two-grid
 * setting. Several factories also drive the dialog after building it (spin boxes, text fields, a
 * shortcut assignment, scrolling), so the picture shows that later state.
 */
#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"
#include "shell/UAuthorInfo.h"
#include "shell/ui/UFormAbout.h"
#include "shell/ui/UFormBugReport.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormCommandSearch.h"
#include "shell/ui/UFormFrameDataType.h"
#include "shell/ui/UFormGuidePosition.h"
#include "shell/ui/UFormImportReport.h"
#include "shell/ui/UFormGrids.h"
#include "shell/ui/UFormHelp.h"
#include "shell/ui/UFormIsoSettings.h"
#include "shell/ui/UFormPreferences.h"
#include "shell/ui/UFormShortcuts.h"
#include "shell/ui/UFormSheetLayout.h"
#include "shell/ui/UFormTagEdit.h"
#include "shell/ui/UFormTilingPreview.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"


#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>

namespace qm {

namespace {

TBugReportInfo SampleReportInfo()
{
    // The brace list fills TBugReportInfo's fields in their declared order, so the order of these
    // values has to follow the struct.
    return {"0.1.0", "Debian GNU/Linux 12", "it", "sprite.qm (64 x 64, 8 frame, 3 livelli)", "Riempi",
            "crash-20261213-101500.log", "Eccezione: accesso non valido\n  in TFillTool.PointerDown"};
}

// Builds the window with the author's contact filled in, so the links and buttons it shows
// only then can be looked at as well.
template <typename TMake>
std::unique_ptr<QWidget> WithSampleContact(TMake AMake)
{
    // The current contact is copied, replaced with sample values, and put back once AMake returns.
    // The window therefore sees the sample contact only while it is being constructed.
    const TAuthorContact saved = AuthorContact();
    AuthorContact().WebSite = "https://quillmere.example/";
    AuthorContact().SupportEmail = "help@quillmere.example";
    std::unique_ptr<QWidget> window = AMake();
    AuthorContact() = saved;
    return window;
}

// A 32 x 16 grass tile on a 2:1 isometric grid: a diamond with a lit and a shaded edge. Lives as
// long as the program, since the tiling preview borrows it.
const TSpriteDocument& SampleIsoTile()
{
    // The tile is allocated on the heap once and never deleted. The reference returned to every
    // tiling preview therefore stays valid for the whole run.
    static TSpriteDocument* document = [] {
        auto* doc = new TSpriteDocument(TDocumentKind::Static, 32, 16);
        // Three colours are appended to the palette, and the pixels below use indexes 1 to 3.
        for (TAlphaColor color : {0xFF4E8F3Au, 0xFF6DB34Fu, 0xFF2F5E2Bu}) doc->Palette().Add(color, "");
        TPixelBuffer& cel = doc->Cel(0, 0);
        for (int y = 0; y < 16; ++y) {
            // The half width grows by 2 per row in rows 0 to 7 (2, 4, ... 16) and shrinks in rows
            // 8 to 15 (16, ... 2). Rows 7 and 8 therefore span all 32 columns, and each row covers
            // columns 16 - half up to 16 + half - 1.
            const int half = y < 8 ? 2 * y + 2 : 2 * (15 - y) + 2;
            for (int x = 16 - half; x < 16 + half; ++x) {
                // Only the first and last pixel of a row are edge pixels: index 2 in the top half
                // and 3 in the bottom half. Interior pixels take index 1, except where (x + y) % 7
                // == 0, which gives a scattering of index 2.
                const bool edge = x == 16 - half || x == 16 + half - 1;
                cel.SetPixel(x, y, edge ? (y < 8 ? 2 : 3) : ((x + y) % 7 == 0 ? 2 : 1));
            }
        }
        return doc;
    }();
    return *document;
}

TGridSettings SampleGrids()
{
    // There are two grids: an unnamed 16 x 16 one and a named, dashed 64 x 48 one with a colour of
    // its own. Snapping is turned on.
    TGridSettings settings;
    TGridDef tiles = TGridDef::Create(16, 16);
    TGridDef rooms = TGridDef::Create(64, 48);
    rooms.Name = "Stanze";
    rooms.Color = 0x8CE05050u;
    rooms.Style = TGridStyle::Dashed;
    settings.Add(tiles);
    settings.Add(rooms);
    settings.SnapEnabled = true;
    return settings;
}

} // namespace

// Each call builds a fresh vector. Every factory makes its widget with a null parent and the main
// window's theme, and the caller takes ownership.
std::vector<TScreenshotWindow> ScreenshotWindows()
{
    return {
        {"choice",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFormChoice>(
                 nullptr, AMain.Theme(), "Unisci il livello", "Il livello ha effetti non applicati: che cosa vuoi fare?",
                 std::vector<std::string>{"Applica gli effetti e poi unisci", "Unisci senza effetti", "Lascia stare"}, 0,
                 "OK", "Annulla");
         }},
        {"confirm",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // The same choice form as above, but with an empty list of options, so it serves as a
             // plain yes or no confirmation.
             return std::make_unique<TFormChoice>(nullptr, AMain.Theme(), "Elimina",
                                                  "Eliminare la tavolozza personale «Tramonto»? Non si può annullare.",
                                                  std::vector<std::string>{}, 0, "OK", "Annulla");
         }},
        {"tag-edit",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFormTagEdit>(nullptr, AMain.Theme(), "Tag", "corsa", 2, 7, 12,
                                                   TAnimDirection::PingPong, TFacing::SE);
         }},
        {"guide-position",
         [](TFormMain& AMain) {
             // The creator returns a raw pointer, which is wrapped here so the caller owns the
             // widget like every other entry's.
             return std::unique_ptr<QWidget>(CreateGuidePositionForm(nullptr, AMain.Theme(), true, 64, 16));
         }},
        {"frame-data-type",
         [](TFormMain& AMain) {
             return std::unique_ptr<QWidget>(CreateFrameDataTypeForm(
                 nullptr, AMain.Theme(), "Tipo di dati del frame", TFrameDataType::Create("hitbox", TFrameDataKind::Box, 3)));
         }},
        {"about", [](TFormMain& AMain) -> std::unique_ptr<QWidget> { return std::make_unique<TFormAbout>(nullptr, AMain.Theme()); }},
        {"about-with-contact",
         [](TFormMain& AMain) {
             // The factory runs inside WithSampleContact, so the sample contact is in place only
             // while the About window is built.
             return WithSampleContact([&] { return std::make_unique<TFormAbout>(nullptr, AMain.Theme()); });
         }},
        {"bug-report",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFormBugReport>(nullptr, AMain.Theme(), SampleReportInfo());
         }},
        {"bug-report-text",
         [](TFormMain& AMain) {
             // Filling the three text fields and calling ShowText all happen inside the lambda.
             // Every step therefore runs while the sample contact is still set.
             return WithSampleContact([&] {
                 auto report = std::make_unique<TFormBugReport>(nullptr, AMain.Theme(), SampleReportInfo());
                 report->Steps()->setPlainText("1. Apri sprite.qm\n2. Scegli il secchiello\n3. Fai clic sulla tela");
                 report->Happened()->setPlainText("Il programma si chiude.");
                 report->Expected()->setPlainText("Che l'area venga riempita.");
                 report->ShowText();
                 return report;
             });
         }},
        {"import-report",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFormImportReport>(
                 nullptr, AMain.Theme(), "Esporta in Aseprite",
                 "Alcune parti del documento non si possono scrivere in un file Aseprite. Esportare comunque?",
                 std::vector<std::string>{"I livelli di riferimento non vengono esportati.",
                                          "Gli effetti dei livelli vengono applicati ai pixel.",
                                          "I dati dei frame (hitbox, punti, eventi) non hanno un posto nel formato "
                                          "Aseprite e vengono lasciati fuori dal file esportato."},
                 true, "Esporta");
         }},
        {"sheet-layout",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFormSheetLayout>(nullptr, AMain.Theme(), TSheetLayout::Create(32, 32, 4, 4, 0, 0), 0);
         }},
        {"sheet-layout-lost-cells",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // The form starts from the same layout as the plain entry. Its column and row spin
             // boxes are then both set to 3, so the picture shows the form after that edit.
             auto form = std::make_unique<TFormSheetLayout>(nullptr, AMain.Theme(), TSheetLayout::Create(32, 32, 4, 4, 0, 0), 0);
             form->Columns()->setValue(3);
             form->Rows()->setValue(3);
             return form;
         }},
        {"sheet-layout-frames",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFormSheetLayout>(nullptr, AMain.Theme(), TSheetLayout::Create(48, 48, 4, 1, 2, 1), 10);
         }},
        {"sheet-layout-too-large",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // This layout is built with Unchecked, while the other layout entries use Create.
             return std::make_unique<TFormSheetLayout>(nullptr, AMain.Theme(), TSheetLayout::Unchecked(65, 8, 64, 1, 0, 0), 0);
         }},
        {"tiling-preview",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFormTilingPreview>(nullptr, AMain.Theme(), SampleIsoTile(), 0);
         }},
        {"grids",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFormGrids>(nullptr, AMain.Theme(), SampleGrids());
         }},
        {"grids-own-colour",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // The grid settings are edited by copying grid 0 out with GetGrid, changing its
             // colour and writing it back with SetGrid.
             TGridSettings settings = SampleGrids();
             TGridDef own = settings.GetGrid(0);
             own.Color = 0xB4A05AC8u;
             settings.SetGrid(0, own);
             return std::make_unique<TFormGrids>(nullptr, AMain.Theme(), settings);
         }},
        {"grids-empty",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // Default-constructed settings, so the form opens with no grids at all.
             return std::make_unique<TFormGrids>(nullptr, AMain.Theme(), TGridSettings());
         }},
        {"iso-settings",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFormIsoSettings>(nullptr, AMain.Theme(), TGridSettings(), 200, 120);
         }},
        {"preferences",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // This form receives the main window's own preferences object, not a sample.
             return std::make_unique<TFormPreferences>(nullptr, AMain.Theme(), AMain.Preferences());
         }},
        {"shortcuts",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // A key value is a modifier bit ORed with a character, for example ctrl | 'N'. Each
             // entry carries two key values, and the two differ only for the Export and Redo rows.
             constexpr TShortCut ctrl = ShortcutBits::Ctrl, shift = ShortcutBits::Shift;
             auto form = std::make_unique<TFormShortcuts>(
                 nullptr, AMain.Theme(),
                 std::vector<TShortcutEntry>{{"File/Nuovo…", "File › Nuovo…", false, ctrl | 'N', ctrl | 'N'},
                                             {"File/Apri…", "File › Apri…", false, ctrl | 'O', ctrl | 'O'},
                                             {"File/Salva", "File › Salva", false, ctrl | 'S', ctrl | 'S'},
                                             {"File/Esporta", "File › Esporta…", false, ctrl | shift | 'E', ctrl | 'E'},
                                             {"Modifica/Annulla", "Modifica › Annulla", false, ctrl | 'Z', ctrl | 'Z'},
                                             {"Modifica/Ripeti", "Modifica › Ripeti", false, ctrl | shift | 'Z', ctrl | 'Y'},
                                             {"Vista/Griglia", "Vista › Griglia dei pixel", false, 0, 0},
                                             {"tool:pencil", "Strumenti › Matita", true, 'B', 'B'},
                                             {"tool:fill", "Strumenti › Secchiello", true, 'G', 'G'},
                                             {"tool:eraser", "Strumenti › Gomma", true, 'E', 'E'}});
             // Ctrl+Z given to Redo: the status names both keys the change takes away.
             form->List()->setCurrentRow(5);
             // Row 5 is the sixth entry, Modifica/Ripeti. The key edit first shows Ctrl+Z, then
             // AssignShortcut gives that row Ctrl+Z, which row 4 (Annulla) also holds.
             form->KeyEdit()->setText(QString::fromStdString(ShortcutText(ctrl | 'Z')));
             form->AssignShortcut(5, ctrl | 'Z');
             return form;
         }},
        {"help",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFormHelp>(nullptr, AMain.Theme(),
                                                std::vector<THelpShortcut>{{"File", "Nuovo…", "Ctrl+N"},
                                                                           {"File", "Salva", "Ctrl+S"},
                                                                           {"Modifica", "Annulla", "Ctrl+Z"}});
         }},
        {"help-shortcuts",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             auto form = std::make_unique<TFormHelp>(
                 nullptr, AMain.Theme(),
                 std::vector<THelpShortcut>{{"File", "Nuovo…", "Ctrl+N"},
                                            {"File", "Esporta come foglio di sprite con dati JSON per il motore di gioco", "Ctrl+Shift+E"},
                                            {"Modifica", "Annulla", "Ctrl+Z"},
                                            {"Strumenti", "Matita", "B"}});
             // Scrolled to the end, where the shortcut tables stand.
             form->show();
             // The form is shown before scrolling, so the scroll area has real geometry to scroll
             // by. The target is the last widget in Rows().
             form->Scroll()->ensureWidgetVisible(form->Rows().back());
             return form;
         }},
        {"command-search",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // Each command item carries two texts, a key label, a flag and a number. For the two
             // tool items the second text differs from the first, and their numbers (100000 and
             // 100001) are far from the 0 to 5 of the menu items.
             return std::make_unique<TFormCommandSearch>(
                 nullptr, AMain.Theme(),
                 std::vector<TCommandItem>{{"File › Nuovo…", "File › Nuovo…", "Ctrl+N", true, 0},
                                           {"File › Apri…", "File › Apri…", "Ctrl+O", true, 1},
                                           {"File › Salva", "File › Salva", "Ctrl+S", true, 2},
                                           {"Modifica › Annulla", "Modifica › Annulla", "Ctrl+Z", false, 3},
                                           {"Modifica › Ripeti", "Modifica › Ripeti", "Ctrl+Shift+Z", false, 4},
                                           {"Livello › Nuovo livello", "Livello › Nuovo livello", "Shift+Ctrl+N", true, 5},
                                           {"Strumenti › Matita", "Strumenti pencil", "B", true, 100000},
                                           {"Strumenti › Secchiello", "Strumenti fill", "G", true, 100001}});
         }},
    };
}

} // namespace qm
