/*
 * Builds two pages as same-sized sibling widgets on the dialog and switches between them by hiding
 * one and showing the other. The description page is laid out by hand. A running y coordinate
 * places each row and finally sets the height both pages share. ShowText composes the report from
 * the three memos and a copy of FInfo, then shows the result page. From there the text can be
 * copied, opened as an e-mail, or taken back for editing.
 */
#include "shell/ui/UFormBugReport.h"

#include "model/ULocalization.h"
#include "shell/UAuthorInfo.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UShellOpen.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qm {

namespace {

// 640 leaves a 16-pixel margin on each side of the 608-pixel rows.
constexpr int ClientWidth = 640;
constexpr int RowWidth = 608;
// Beyond this the e-mail link leaves out the body; the user pastes the copied text instead.
constexpr size_t MailtoLimit = 1800;

// Places a top-left aligned label at fixed geometry in AParent; there is no layout, so nothing
// reflows when the text changes.
QLabel* AddCaption(QWidget* AParent, const std::string& AText, const QRect& ABounds)
{
    auto* label = new QLabel(QString::fromStdString(AText), AParent);
    label->setGeometry(ABounds);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Buttons are not auto-default, so only the one marked setDefault answers Enter.
QPushButton* AddButton(QWidget* AParent, const std::string& AText, const QRect& ABounds, const char* AName)
{
    auto* button = new QPushButton(QString::fromStdString(AText), AParent);
    button->setObjectName(AName);
    button->setGeometry(ABounds);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The caption is 20 pixels high, the memo starts 22 below the caption's top, and AY moves past
// both plus a 12-pixel gap. From y=76, a 150-high memo leaves AY at 76+22+150+12=260. Tab moves
// focus instead of typing a tab.
QPlainTextEdit* TFormBugReport::AddMemo(const std::string& ACaption, int AHeight, int& AY)
{
    AddCaption(FDescribe, ACaption, QRect(16, AY, RowWidth, 20));
    auto* memo = new QPlainTextEdit(FDescribe);
    memo->setGeometry(16, AY + 22, RowWidth, AHeight);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setTabChangesFocus(true);
    AY += 22 + AHeight + 12;
    return memo;
}

TFormBugReport::TFormBugReport(QWidget* AOwner, const IThemePtr& ATheme, const TBugReportInfo& AInfo)
    : QDialog(AOwner), FTheme(ATheme), FTokens(DialogTokens(ATheme.get())), FInfo(AInfo)
{
    const TThemeColors& c = FTokens.Colors;
    const std::string& email = AuthorContact().SupportEmail;
    ApplyDialogLook(this, FTokens, Translate("Segnala un errore"), ClientWidth);

    // First page: the description.
    FDescribe = new QWidget(this);
    FDescribe->setObjectName("Describe");
    int y = 16;
    QLabel* intro = AddCaption(
        FDescribe,
        Translate("Descrivi l'errore in modo che si possa ripetere: scrivi i passi esatti, dall'apertura del programma o del documento fino all'errore.") +
            " " + Translate("Il modulo non invia niente: alla fine ti mostra il testo da mandare per e-mail."),
        QRect(16, y, RowWidth, 52));
    intro->setWordWrap(true);
    SetTextColor(intro, c.TextMuted);
    // Skips the intro's fixed 52-pixel box plus an 8-pixel gap, so the first memo starts at y=76.
    y += 60;
    FSteps = AddMemo(Translate("Passi per riprodurre l'errore (uno per riga)"), 150, y);
    FSteps->setPlainText("1. \n2. \n3. ");
    FHappened = AddMemo(Translate("Che cosa è successo (messaggio d'errore, risultato sbagliato…)"), 80, y);
    FExpected = AddMemo(Translate("Che cosa ti aspettavi"), 60, y);
    FIncludeLog = new QCheckBox(FDescribe);
    FIncludeLog->setGeometry(16, y, RowWidth, 24);
    // With no crash log the box is unchecked and disabled, so the user cannot add a log and
    // ShowText drops the empty one.
    if (!FInfo.CrashLog.empty()) {
        FIncludeLog->setText(
            QString::fromStdString(TranslateFmt("Aggiungi l'ultimo registro degli errori (%s)", FInfo.CrashLogName)));
        FIncludeLog->setChecked(true);
    } else {
        FIncludeLog->setText(QString::fromStdString(Translate("Nessun registro degli errori recente da aggiungere")));
        FIncludeLog->setChecked(false);
        FIncludeLog->setEnabled(false);
    }
    y += 24 + 8;
    SetTextColor(AddCaption(FDescribe,
                            Translate("Se puoi, allega all'e-mail anche il documento e un'immagine dell'errore."),
                            QRect(16, y, RowWidth, 20)),
                 c.TextMuted);
    y += 20 + 16;
    QPushButton* cancel = AddButton(FDescribe, Translate("Annulla"), QRect(360, y, 96, 28), "Cancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* prepare = AddButton(FDescribe, Translate("Prepara il testo"), QRect(464, y, 160, 28), "Prepare");
    prepare->setDefault(true);
    connect(prepare, &QPushButton::clicked, this, [this] { ShowText(); });
    // The description page fixes the dialog height here; the result page reuses it instead of
    // measuring its own contents.
    const int height = y + 28 + 16;
    SetDialogClientSize(this, ClientWidth, height);
    FDescribe->setGeometry(0, 0, ClientWidth, height);

    // Second page: the composed text.
    FResult = new QWidget(this);
    FResult->setObjectName("Result");
    FResult->setGeometry(0, 0, ClientWidth, height);
    FResult->hide();
    QLabel* sendTo = AddCaption(FResult, Translate("Copia questo testo e mandalo per e-mail a:"),
                                QRect(16, 16, RowWidth, 20));
    auto* address = new TLinkLabel(email, "mailto:" + email, FResult);
    address->setObjectName("Address");
    QFont bold = ThemeFont(FTokens.Fonts.UIFamily, FTokens.Fonts.SizeBody, QFont::Bold);
    address->setFont(bold);
    SetTextColor(address, c.AccentFg);
    address->move(16, 38);
    address->resize(address->sizeHint().width(), 22);
    // Stays empty until CopyText confirms a copy; ShowText clears it so an old confirmation does
    // not stand beside new text.
    FCopied = AddCaption(FResult, "", QRect(320, 38, 304, 22));
    FCopied->setAlignment(Qt::AlignCenter);
    SetTextColor(FCopied, c.TextMuted);
    FText = new QPlainTextEdit(FResult);
    // The text fills the page from y=64 down to 60 pixels above the bottom, above the button row
    // at height-44.
    FText->setGeometry(16, 64, RowWidth, height - 60 - 64);
    FText->setReadOnly(true);
    FText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FText->setFont(ThemeFont(FTokens.Fonts.MonoFamily, FTokens.Fonts.SizeMono, QFont::Normal));
    connect(AddButton(FResult, Translate("Modifica la descrizione"), QRect(16, height - 44, 170, 28), "Edit"),
            &QPushButton::clicked, this, [this] { EditDescription(); });
    connect(AddButton(FResult, Translate("Copia il testo"), QRect(232, height - 44, 130, 28), "Copy"),
            &QPushButton::clicked, this, [this] { CopyText(); });
    QPushButton* mail = AddButton(FResult, Translate("Scrivi l'e-mail"), QRect(370, height - 44, 150, 28), "Mail");
    connect(mail, &QPushButton::clicked, this, [this] { WriteEmail(); });
    connect(AddButton(FResult, Translate("Chiudi"), QRect(528, height - 44, 96, 28), "Close"), &QPushButton::clicked,
            this, &QDialog::accept);
    // Without a support address there is nobody to write to.
    if (email.empty()) {
        sendTo->hide();
        address->hide();
        mail->hide();
    }
}

// Works on a copy of FInfo, so an unchecked box drops the log from this report only; checking it
// again and preparing again brings the log back.
void TFormBugReport::ShowText()
{
    TBugReportInfo info = FInfo;
    if (!FIncludeLog->isChecked()) {
        info.CrashLogName.clear();
        info.CrashLog.clear();
    }
    FText->setPlainText(QString::fromStdString(ComposeBugReport(FSteps->toPlainText().toStdString(),
                                                                FHappened->toPlainText().toStdString(),
                                                                FExpected->toPlainText().toStdString(), info)));
    FCopied->clear();
    FDescribe->hide();
    FResult->show();
}

void TFormBugReport::EditDescription()
{
    FResult->hide();
    FDescribe->show();
}

void TFormBugReport::CopyText()
{
    QClipboard* clipboard = QApplication::clipboard();
    // When no clipboard is returned, nothing is copied and no confirmation is shown.
    if (!clipboard) return;
    clipboard->setText(FText->toPlainText());
    FCopied->setText(QString::fromStdString(Translate("Testo copiato.")));
}

void TFormBugReport::WriteEmail()
{
    const std::string& email = AuthorContact().SupportEmail;
    // The support address is read again here; without one there is nobody to write to. MailtoLimit
    // caps the length at which the link still carries the body.
    if (email.empty()) return;
    OpenUrl(BuildMailtoLink(email, BugReportSubject(FInfo.Version), FText->toPlainText().toStdString(), MailtoLimit));
}

} // namespace qm
