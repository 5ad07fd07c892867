// The layer and palette side panels of the real window with a document of several layers and a
// palette linked to a file whose link broke, the window's one-line questions and the choices
// of the palette and palette-link commands.

#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UPalettePart.h"
#include "tests/support/WindowParts.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UInputQuery.h"
#include "tools/UToolContext.h"
#include "views/USidePanel.h"

#include <QApplication>

namespace qm {

namespace {

// Builds a 48 x 48 static document with a twelve-colour named palette and two added variants, the
// first active. The palette is linked to a file path, and there are four layers in different
// states: plain, locked, Multiply at opacity 128, and hidden with a long name.
std::unique_ptr<TSpriteDocument> SampleDocument()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 48, 48);
    TPalette& palette = document->Palette();
    const TAlphaColor ramp[] = {0xFF3B1F2B, 0xFF7A3B3F, 0xFFC2705A, 0xFFF0B58A, 0xFFFFE3C4, 0xFF1F4A2C,
                                0xFF2E7D3A, 0xFF5DB04A, 0xFF9BDB6A, 0xFFD9F59B, 0xFF1B2A4F, 0xFF3569B5};
    // Colours are added without names.
    for (TAlphaColor color : ramp) palette.Add(color, "");
    palette.SetPaletteName("Bosco autunnale");
    palette.AddVariant("Notte", -1);
    palette.AddVariant("Neve", -1);
    // Called after the variants are added, so variant 0 is the one shown.
    palette.SetActiveVariant(0);
    // Only the link path is set here; the broken state comes from the session flag set in
    // SidePanelWithSample.
    palette.SetLinkPath("/home/anna/Palette/Bosco autunnale.gpl");
    document->GetLayer(0).SetName("Sfondo");
    // Returns the layer at LayerCount() - 1. That is the layer just added as long as AddLayer with
    // -1 puts it last.
    const auto add = [&](const char* AName) -> TSpriteLayer& {
        document->AddLayer(AName, -1);
        return document->GetLayer(document->LayerCount() - 1);
    };
    add("Corpo").SetLocked(true);
    TSpriteLayer& shadows = add("Ombre");
    shadows.SetBlendMode(TBlendMode::Multiply);
    shadows.SetOpacity(128);
    add("Contorno ritoccato a mano").SetVisible(false);
    return document;
}

// The side panel, grabbed while the sample document is the window's active one.
std::unique_ptr<QWidget> SidePanelWithSample(TFormMain& AMain, const std::string& APanel)
{
    // The window takes ownership of the sample document and makes its session the active one. That
    // session is closed again before returning.
    AMain.OpenDocument(SampleDocument(), "");
    TDocumentSession* session = AMain.ActiveSession();
    // Marks the palette link as broken on the session, not in the document.
    session->PaletteLinkBroken = true;
    // Index 2 selects the third layer, so the panel shows a selection that is not the top or
    // bottom row.
    AMain.Context()->SetLayerIndex(2);
    // The palette info and layer controls are refreshed explicitly, then pending events run, so
    // the panel is laid out and painted before it is grabbed.
    test::PartOf<TPalettePart>(AMain).UpdatePaletteInfo();
    AMain.UpdateLayerControls();
    QApplication::processEvents();
    // APanel is the side panel's name, "layers" or "palette" in the entries below.
    TSidePanel* panel = AMain.PanelColumn().FindSidePanel(APanel);
    // grab() copies the panel into a picture, so the returned widget stays valid after the session
    // is closed.
    auto picture = std::make_unique<TPictureWidget>(panel->grab());
    // Closing the session leaves the window as it was for the next screenshot.
    AMain.CloseSession(session);
    return picture;
}

// Every dialog in this list is built on its own with a null parent and only the window's theme.
// The two panel entries use the real window.
std::vector<TScreenshotWindow> EditingCommandWindows()
{
    return {
        {"main-layers-panel", [](TFormMain& AMain) { return SidePanelWithSample(AMain, "layers"); }},
        {"main-palette-panel-linked", [](TFormMain& AMain) { return SidePanelWithSample(AMain, "palette"); }},
        {"input-query-scroll",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // Labels and default values pair by position: two fields, both starting at "0".
             return CreateInputQuery(nullptr, AMain.Theme(), Translate("Scorri con avvolgimento"),
                                     {Translate("Pixel verso destra"), Translate("Pixel verso il basso")}, {"0", "0"});
         }},
        {"input-query-group",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // The title and the default name are both formatted strings, with 3, 7 and 2 filled
             // in.
             return CreateInputQuery(nullptr, AMain.Theme(), TranslateFmt("Nuovo gruppo: colori da %d a %d", 3, 7),
                                     {Translate("Nome")}, {TranslateFmt("Gruppo %d", 2)});
         }},
        {"choice-link-palette",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // The counts 24 and 12 are each formatted with the singular or plural pattern chosen
             // for them. The results fill the second and third %s of the question.
             return std::make_unique<TFormChoice>(
                 nullptr, AMain.Theme(), Translate("Collega a un file di palette"),
                 TranslateFmt("Il file %s ha %s e la palette del documento %s. Quali colori valgono?",
                              std::string("Bosco autunnale.gpl"), TranslatePlural("%d colore", "%d colori", 24),
                              TranslatePlural("%d colore", "%d colori", 12)),
                 std::vector<std::string>{Translate("Usa il file (i colori del documento diventano quelli del file)"),
                                          Translate("Scrivi nel file (il file diventa la palette del documento)")},
                 0, Translate("Collega"), Translate("Annulla"));
         }},
        {"choice-linked-save",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // Three options here; the other choice dialogs offer two.
             return std::make_unique<TFormChoice>(
                 nullptr, AMain.Theme(), Translate("Palette collegata"),
                 TranslateFmt("Il file %s è cambiato dopo che questo documento l'ha letto, e anche i colori del documento sono diversi.",
                              std::string("Bosco autunnale.gpl")),
                 std::vector<std::string>{Translate("Sovrascrivi il file con la palette del documento"),
                                          Translate("Usa il file (i colori cambiati qui si perdono)"),
                                          Translate("Scollega il documento dal file")},
                 0, Translate("Continua"), Translate("Annulla"));
         }},
        {"choice-linked-foreign",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFormChoice>(
                 nullptr, AMain.Theme(), Translate("Palette collegata"),
                 TranslateFmt("Il file %s non è la palette che questo documento ha letto o scritto l'ultima volta: non si legge come palette, o è comparso mentre il collegamento era interrotto.",
                              std::string("Bosco autunnale.gpl")),
                 std::vector<std::string>{Translate("Lascia il file com'è"),
                                          Translate("Sovrascrivi il file con la palette del documento")},
                 0, Translate("Continua"), Translate("Annulla"));
         }},
        {"choice-linked-conflict",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // Unlike the other choice dialogs, this one passes 1 rather than 0 as the integer
             // after the options.
             return std::make_unique<TFormChoice>(
                 nullptr, AMain.Theme(), Translate("Palette collegata"),
                 TranslateFmt("Il file %s è cambiato sul disco, ma i colori di «%s» hanno modifiche che il file non ha. Quali colori valgono?",
                              std::string("Bosco autunnale.gpl"), std::string("Eroe.quillmere")),
                 std::vector<std::string>{Translate("Usa il file (i colori cambiati qui si perdono)"),
                                          Translate("Tieni i colori del documento (il file si aggiorna al salvataggio)")},
                 1, Translate("Continua"), Translate("Annulla"));
         }},
        {"choice-remove-color",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             // Both numbers, 3 and 5, are formatted into the translated texts.
             return std::make_unique<TFormChoice>(
                 nullptr, AMain.Theme(), Translate("Rimuovi colore"),
                 TranslateFmt("Il colore %d è usato nel disegno. Cosa diventano i suoi pixel?", 3),
                 std::vector<std::string>{TranslateFmt("Il colore più vicino (%d)", 5), Translate("Trasparenza")}, 0,
                 Translate("Rimuovi"), Translate("Annulla"));
         }},
    };
}

// The list is built once, when the registrar is initialised at static initialisation time.
const TScreenshotRegistrar registrar(EditingCommandWindows());

} // namespace

} // namespace qm
