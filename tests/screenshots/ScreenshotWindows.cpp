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
#include "shell/ui/UFormTagEdit.h"

#include <QPlainTextEdit>

namespace qm {

namespace {

TBugReportInfo SampleReportInfo()
{
    return {"0.1.0", "Debian GNU/Linux 12", "it", "sprite.qm (64 x 64, 8 frame, 3 livelli)", "Riempi",
            "crash-20261213-101500.log", "Eccezione: accesso non valido\n  in TFillTool.PointerDown"};
}

// Builds the window with the author's contact filled in, so the links and buttons it shows
// only then can be looked at as well.
template <typename TMake>
std::unique_ptr<QWidget> WithSampleContact(TMake AMake)
{
    const TAuthorContact saved = AuthorContact();
    AuthorContact().WebSite = "https://quillmere.example/";
    AuthorContact().SupportEmail = "help@quillmere.example";
    std::unique_ptr<QWidget> window = AMake();
    AuthorContact() = saved;
    return window;
}

} // namespace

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
             return WithSampleContact([&] { return std::make_unique<TFormAbout>(nullptr, AMain.Theme()); });
         }},
        {"bug-report",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFormBugReport>(nullptr, AMain.Theme(), SampleReportInfo());
         }},
        {"bug-report-text",
         [](TFormMain& AMain) {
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
        {"command-search",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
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
