/*
 * Builds the About dialog as one column of labels stacked in a vertical layout on FContent, placed
 * by hand at a fixed width, and sizes the dialog from that column's height. AddText makes every
 * text row with the theme font, a colour and optional space above. The site, support and donation
 * parts appear only when their text is non-empty, so the window's height varies with them.
 */
#include "shell/ui/UFormAbout.h"

#include "model/ULocalization.h"
#include "shell/UAppInfo.h"
#include "shell/UAuthorInfo.h"
#include "shell/ui/UAppLogo.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UShellOpen.h"
#include "shell/UThemeStyle.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

namespace {

// The 480-pixel client width minus the 20-pixel margin that the final setGeometry leaves on each
// side.
constexpr int ContentWidth = 440;

} // namespace

// Makes a word-wrapped, top-left aligned label in the theme's UI family at ASize points, DemiBold
// when ASemibold. ATopMargin becomes layout spacing only when positive, so 0 adds nothing. Returns
// the label so callers can set an object name on it.
QLabel* TFormAbout::AddText(QVBoxLayout* ALayout, const std::string& AText, double ASize, TAlphaColor AColor,
                            bool ASemibold, int ATopMargin)
{
    auto* label = new QLabel(QString::fromStdString(AText));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(ThemeFont(FTokens.Fonts.UIFamily, ASize, ASemibold ? QFont::DemiBold : QFont::Normal));
    SetTextColor(label, AColor);
    if (ATopMargin > 0) ALayout->addSpacing(ATopMargin);
    ALayout->addWidget(label);
    return label;
}

TFormAbout::TFormAbout(QWidget* AOwner, const IThemePtr& ATheme) : QDialog(AOwner), FTokens(DialogTokens(ATheme.get()))
{
    const TThemeColors& c = FTokens.Colors;
    const TThemeFonts& f = FTokens.Fonts;
    const TAuthorContact& author = AuthorContact();
    ApplyDialogLook(this, FTokens, Translate("Informazioni su Quillmere"), 480);

    FContent = new QWidget(this);
    FContent->setObjectName("AboutContent");
    auto* rows = new QVBoxLayout(FContent);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    // Header: the logo beside the name, version and purpose.
    auto* header = new QWidget;
    // At least the logo's height; more where the purpose line wraps in a longer translation.
    header->setMinimumHeight(72);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(16);
    // A null logo hides the label instead of leaving an empty 64x64 slot, and the hidden widget
    // takes no room in the row.
    const QImage logo = AppLogoImage();
    auto* image = new QLabel;
    image->setObjectName("Logo");
    image->setFixedSize(64, 64);
    image->setContentsMargins(0, 0, 0, 0);
    if (!logo.isNull())
        image->setPixmap(QPixmap::fromImage(logo.scaled(64, 64, Qt::KeepAspectRatio, Qt::FastTransformation)));
    else
        image->hide();
    headerRow->addWidget(image, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(0);
    const std::string version = AppVersion();
    AddText(titles, "Quillmere", 22, c.Text, true, 4);
    // An empty version string shows as a dash, so the line never ends on "Versione " with nothing
    // after it.
    AddText(titles, TranslateFmt("Versione %s", version.empty() ? std::string("—") : version), f.SizeBody,
            c.TextMuted, false, 0);
    AddText(titles, Translate("Editor di pixel art per sprite, animazioni e spritesheet"), f.SizeBody, c.TextMuted,
            false, 0);
    titles->addStretch();
    headerRow->addLayout(titles, 1);
    rows->addWidget(header);

    AddText(rows, TranslateFmt("Di %s", author.Name), f.SizeBody, c.Text, true, 16);
    AddText(rows,
            Translate("Quillmere è nato per le mie esigenze e poi è stato sistemato con funzioni più generali.") + " " +
                Translate("È freeware al 100%: gratuito, senza pubblicità e senza limitazioni."),
            f.SizeBody, c.Text, false, 6);
    AddText(rows,
            Translate("Uso l'AI per le traduzioni, per generare parte del codice, per le fasi di debugging e per scrivere parte dei testi del sito e della guida."),
            f.SizeBody, c.Text, false, 6);

    // Each link goes straight into the main column, left-aligned so it is only as wide as its
    // text, in the accent colour.
    const auto addLink = [&](const std::string& AText, const std::string& ATarget, const char* AName) {
        auto* link = new TLinkLabel(AText, ATarget, nullptr);
        link->setObjectName(AName);
        link->setFont(ThemeFont(f.UIFamily, f.SizeBody, QFont::Normal));
        SetTextColor(link, c.AccentFg);
        rows->addWidget(link, 0, Qt::AlignLeft);
    };
    if (!author.WebSite.empty()) {
        AddText(rows, Translate("Sito"), f.SizeLabel, c.TextMuted, true, 14)->setObjectName("SiteHeading");
        addLink(author.WebSite, author.WebSite, "SiteLink");
    }
    if (!author.SupportEmail.empty()) {
        AddText(rows, Translate("Informazioni e supporto"), f.SizeLabel, c.TextMuted, true, 8)
            ->setObjectName("SupportHeading");
        // The visible text is the bare address; the target is a mailto: URL built from it.
        addLink(author.SupportEmail, "mailto:" + author.SupportEmail, "SupportLink");
    }

    // The privacy note in a framed box.
    rows->addSpacing(16);
    FPrivacy = new QFrame;
    FPrivacy->setObjectName("PrivacyBox");
    // The selector #PrivacyBox scopes the background and border to the frame alone, not to the
    // labels inside it. The theme's panel radius is truncated to whole pixels.
    FPrivacy->setStyleSheet(QString::fromStdString(
        "#PrivacyBox { background-color: " + StyleColorText(c.BgInput) + "; border: 1px solid " +
        StyleColorText(c.Line) + "; border-radius: " + std::to_string(static_cast<int>(FTokens.Metrics.RadiusPanel)) +
        "px; }"));
    auto* privacy = new QVBoxLayout(FPrivacy);
    // The padding counts from the box's outer edge, its 1-pixel border included.
    privacy->setContentsMargins(13, 9, 13, 11);
    privacy->setSpacing(0);
    AddText(privacy, "Privacy", f.SizeBody, c.Text, true, 0);
    AddText(privacy,
            Translate("Quillmere non raccoglie dati personali e non comunica con nessun server: niente statistiche d'uso, niente telemetria, niente tracciamento, nessuna connessione a Internet.") +
                " " +
                Translate("I disegni, le preferenze e le copie di sicurezza restano sul tuo computer, nei file che scegli tu e nella cartella delle impostazioni del tuo utente."),
            f.SizeLabel + 1, c.TextMuted, false, 4);
    rows->addWidget(FPrivacy);

    // Donations need the web site's page.
    const std::string donate = DonatePageUrl();
    // The donation text and the button below both test this same DonatePageUrl result, so with no
    // page neither of them appears.
    if (!donate.empty())
        AddText(rows,
                Translate("Se Quillmere ti è utile puoi offrirmi una birra.") + " " +
                    Translate("Le donazioni sono del tutto volontarie e non danno diritto a nessuna contropartita: sostengono soltanto il progetto."),
                f.SizeLabel + 1, c.TextMuted, false, 16)
            ->setObjectName("DonateText");

    rows->addSpacing(18);
    auto* buttons = new QWidget;
    buttons->setFixedHeight(28);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    if (!donate.empty()) {
        auto* beer = new QPushButton(QString::fromStdString(Translate("Offrimi una birra")));
        beer->setObjectName("Donate");
        beer->setFixedSize(180, 28);
        // With autoDefault off, the donate button does not become the default while it has focus,
        // so Enter still goes to Close.
        beer->setAutoDefault(false);
        beer->setToolTip(QString::fromStdString(donate));
        // The URL is captured by value, so the lambda keeps its own copy after the constructor's
        // local is gone.
        connect(beer, &QPushButton::clicked, this, [donate] { OpenUrl(donate); });
        buttonRow->addWidget(beer);
    }
    buttonRow->addStretch();
    auto* close = new QPushButton(QString::fromStdString(Translate("Chiudi")));
    close->setObjectName("Close");
    close->setFixedSize(96, 28);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttonRow->addWidget(close);
    rows->addWidget(buttons);

    // The content's stacked height decides the window's.
    const int height = rows->heightForWidth(ContentWidth) > 0 ? rows->heightForWidth(ContentWidth)
                                                              : rows->sizeHint().height();
    // heightForWidth counts wrapped labels at 440 pixels; when it reports 0 or less, the size
    // hint's height is used instead. The content sits 20 pixels from the top left, and the client
    // area adds 40 for the top and bottom margins: a 500-pixel column gives a 540-pixel-high
    // client area.
    FContent->setGeometry(20, 20, ContentWidth, height);
    SetDialogClientSize(this, 480, height + 40);
}

} // namespace qm
