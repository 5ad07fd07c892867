// The document tab strip (fitting and overflowing) and the save-changes dialog.

#include "tests/screenshots/ScreenshotWindows.h"

#include <QVBoxLayout>

#include "mainwindow/UFormMain.h"
#include "model/ULocalization.h"
#include "shell/ui/UThemeRemap.h"
#include "views/UDocumentTabs.h"
#include "views/UFormSaveChanges.h"

namespace qm {

namespace {

std::unique_ptr<QWidget> TabStrips(TFormMain& AMain)
{
    auto host = std::make_unique<QWidget>();
    const TThemeTokens tokens = AMain.Theme()->GetTokens();
    host->setStyleSheet(QString("background: %1;").arg(ToQColor(tokens.Colors.BgApp).name()));
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    const std::vector<TDocumentTabInfo> items = {
        TDocumentTabInfo::Create("eroe", "/arte/eroe.quillmere", false),
        TDocumentTabInfo::Create("tileset foresta", "/arte/tileset foresta.quillmere", true),
        TDocumentTabInfo::Create(TranslateFmt("Senza titolo %d", 2), "", true),
        TDocumentTabInfo::Create("un nome di documento davvero molto lungo da tagliare", "", false),
        TDocumentTabInfo::Create("x", "", false),
    };
    auto* wide = new TDocumentTabs(host.get());
    wide->SetTheme(AMain.Theme());
    wide->setFixedWidth(760);
    wide->SetTabs(items, 1);
    layout->addWidget(wide);
    auto* narrow = new TDocumentTabs(host.get());
    narrow->SetTheme(AMain.Theme());
    narrow->setFixedWidth(420);
    narrow->SetTabs(items, 2);
    layout->addWidget(narrow);
    host->resize(776, 88);
    return host;
}

} // namespace

static const TScreenshotRegistrar registrar({
    {"document-tabs", TabStrips},
    {"save-changes",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         return std::unique_ptr<QWidget>(TFormSaveChanges::CreateDialog(
             nullptr, AMain.Theme(),
             {TSaveChangesItem::Create("eroe", "/home/artista/Documenti/arte/eroe.quillmere"),
              TSaveChangesItem::Create(Translate("Senza titolo"), Translate("Senza titolo")),
              TSaveChangesItem::Create(TranslateFmt("Senza titolo %d", 2),
                                       TranslateFmt("importato da %s: chiederà dove salvarlo", "eroe.png")),
              TSaveChangesItem::Create("tileset foresta",
                                       "/home/artista/Documenti/progetti/un percorso molto lungo che non entra nella "
                                       "riga/tileset foresta.quillmere")}));
     }},
});

} // namespace qm
