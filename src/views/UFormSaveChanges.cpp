/*
 * Builds the checklist dialog by placing each widget by hand. The message comes first, then one
 * checked box per item with a muted, elided detail line under it, and finally a row of equal-width
 * buttons whose width follows their captions. The running y grows as rows are added, so the client
 * size is set only after the list is laid out. Each button ends the dialog with its own result
 * code. Each toggle of a box re-checks whether the main button may be pressed.
 */
#include "views/UFormSaveChanges.h"

#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Rounds half to even, then converts to int.
int RoundToInt(double AValue) { return static_cast<int>(RoundHalfEven(AValue)); }

} // namespace

int SaveChangesButtonWidth(const TThemeTokens& ATokens, const std::string& AOk, const std::string& ANo,
                           const std::string& ACancel)
{
    const QFontMetricsF metrics(ThemeFont(ATokens.Fonts.UIFamily, ATokens.Fonts.SizeBody, QFont::Normal));
    double width = 152;
    // Empty captions, such as a left-out No, do not count. For example, a caption 130.2 wide gives
    // ceil 131 + 32 = 163, which beats the floor of 152.
    for (const std::string* caption : {&AOk, &ANo, &ACancel}) {
        if (caption->empty()) continue;
        width = std::max(width, std::ceil(metrics.horizontalAdvance(QString::fromStdString(*caption))) + 32);
    }
    return static_cast<int>(width);
}

TFormSaveChanges* TFormSaveChanges::CreateDialog(QWidget* AOwner, const IThemePtr& ATheme,
                                                 const std::vector<TSaveChangesItem>& AItems)
{
    return CreateChecklist(AOwner, ATheme, Translate("Modifiche non salvate"),
                           Translate("Questi documenti hanno modifiche non salvate. Quali vuoi salvare?"), AItems,
                           Translate("Salva i selezionati"), Translate("Non salvare"), Translate("Annulla"));
}

TFormSaveChanges* TFormSaveChanges::CreateChecklist(QWidget* AOwner, const IThemePtr& ATheme,
                                                    const std::string& ATitle, const std::string& AMessage,
                                                    const std::vector<TSaveChangesItem>& AItems,
                                                    const std::string& AOk, const std::string& ANo,
                                                    const std::string& ACancel)
{
    return new TFormSaveChanges(AOwner, ATheme, ATitle, AMessage, AItems, AOk, ANo, ACancel);
}

TFormSaveChanges::TFormSaveChanges(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                                   const std::string& AMessage, const std::vector<TSaveChangesItem>& AItems,
                                   const std::string& AOk, const std::string& ANo, const std::string& ACancel)
    : QDialog(AOwner)
{
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    const int w = SaveChangesButtonWidth(tokens, AOk, ANo, ACancel);
    // Room for three buttons, two 8-pixel gaps and two 16-pixel margins. With w = 152 that is 456
    // + 48 = 504, so the minimum of 520 wins.
    const int cw = std::max(520, RoundToInt(3.0 * w + 16 + 32));
    TDialogBuilder builder(this, ATheme, ATitle, cw, 0);
    int y = RoundToInt(builder.Y());

    QLabel* message = builder.AddLabel(AMessage, false);
    // The message has a fixed 36-pixel box, room for about two wrapped lines. The list starts 40
    // below its top.
    message->setGeometry(16, y, cw - 32, 36);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    y += 40;

    QFont detailFont = ThemeFont(tokens.Fonts.UIFamily, 11, QFont::Normal);
    const QFontMetrics detailMetrics(detailFont);
    for (const TSaveChangesItem& item : AItems) {
        auto* check = new QCheckBox(QString::fromStdString(item.Title), this);
        check->setGeometry(16, y, cw - 32, 22);
        // Every item starts checked, so the default answer saves them all.
        check->setChecked(true);
        FChecks.push_back(check);
        y += 22;

        auto* detail = new QLabel(this);
        detail->setObjectName("detail");
        detail->setGeometry(40, y, cw - 56, 18);
        detail->setFont(detailFont);
        SetTextColor(detail, tokens.Colors.TextMuted);
        detail->setWordWrap(false);
        detail->setToolTip(QString::fromStdString(item.Detail));
        // The label shows the detail cut at its own width, cw - 56. The tooltip keeps the full
        // text.
        detail->setText(detailMetrics.elidedText(QString::fromStdString(item.Detail), Qt::ElideRight, cw - 56));
        y += 24;
    }

    // The client height is the end of the list, an 8 gap, a 28-high button row and a 16 margin.
    // That is why the buttons' top is ch - 44.
    const int ch = RoundToInt(y + 8.0 + 28 + 16);
    SetDialogClientSize(this, cw, ch);
    const int top = ch - 44;
    FCancel = new QPushButton(QString::fromStdString(ACancel), this);
    FCancel->setObjectName("cancel");
    FCancel->setGeometry(16, top, w, 28);
    // With auto-default off, Enter goes to the main button, which is the default, and not to a
    // button that happens to have focus.
    FCancel->setAutoDefault(false);
    connect(FCancel, &QPushButton::clicked, this, [this] { done(kResultCancel); });
    FMain = new QPushButton(QString::fromStdString(AOk), this);
    FMain->setObjectName("main");
    FMain->setGeometry(cw - 16 - w, top, w, 28);
    FMain->setDefault(true);
    connect(FMain, &QPushButton::clicked, this, [this] { done(kResultOk); });
    if (!ANo.empty()) {
        FNo = new QPushButton(QString::fromStdString(ANo), this);
        FNo->setObjectName("no");
        FNo->setGeometry(cw - 16 - w - 8 - w, top, w, 28);
        FNo->setAutoDefault(false);
        connect(FNo, &QPushButton::clicked, this, [this] { done(kResultNo); });
    }
    // The toggle handlers are connected only after every box exists. The single call below then
    // sets the starting state.
    for (QCheckBox* check : FChecks) connect(check, &QCheckBox::toggled, this, [this] { UpdateMainButton(); });
    UpdateMainButton();
}

void TFormSaveChanges::UpdateMainButton()
{
    // With no items there is nothing to uncheck: the main button stays enabled.
    if (FChecks.empty()) {
        FMain->setEnabled(true);
        return;
    }
    // The main button is disabled once every box is unchecked, since there would be nothing to act
    // on.
    FMain->setEnabled(std::any_of(FChecks.begin(), FChecks.end(), [](QCheckBox* ACheck) { return ACheck->isChecked(); }));
}

std::vector<bool> TFormSaveChanges::Selected() const
{
    std::vector<bool> result;
    result.reserve(FChecks.size());
    // Results follow FChecks, which was filled in the order of AItems.
    for (const QCheckBox* check : FChecks) result.push_back(check->isChecked());
    return result;
}

// QDialog's own reject would finish with Rejected (0). Overriding it makes Escape and the close
// box give kResultCancel, like the Cancel button.
void TFormSaveChanges::reject() { done(kResultCancel); }

} // namespace qm
