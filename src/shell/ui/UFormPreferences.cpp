/*
 * Builds the preferences dialog row by row with TDialogBuilder, seeding each control from a
 * TPreferences. Nothing is written back until ApplyTo reads every control. The two font combos
 * keep their choice lists in FUIFonts and FMonoFonts in the same order as their items, so ApplyTo
 * can turn a combo index back into a font id. The theme combo relies on the order of ThemeIds() in
 * the same way. Two tick boxes enable or disable their dependent spin box live.
 */
#include "shell/ui/UFormPreferences.h"

#include "model/ULocalization.h"
#include "shell/UPreferenceChoices.h"
#include "shell/UThemeCatalog.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/USystemFonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QSpinBox>

namespace qm {

namespace {

// The hint shows on hover over the control and over its caption, the label just left of it.
void SetHint(QWidget* AControl, const std::string& AHint)
{
    // One QString serves both the control and its caption, so the two tooltips cannot differ.
    const QString hint = QString::fromStdString(AHint);
    AControl->setToolTip(hint);
    // Captions are found by position among the parent's direct child labels: same top edge,
    // further left. Any such label on that row gets the hint. This only works if the row is
    // already placed, so SetHint must follow the builder's Add call.
    for (auto* label : AControl->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (label->y() == AControl->y() && label->x() < AControl->x()) label->setToolTip(hint);
}

} // namespace

TFormPreferences::TFormPreferences(QWidget* AOwner, const IThemePtr& ATheme, const TPreferences& APrefs,
                                   TFontInstalled AInstalled)
    : QDialog(AOwner)
{
    // An empty predicate is replaced by a system query, so tests can pass their own answer and
    // skip the font database.
    if (!AInstalled) AInstalled = [](const std::string& AFamily) { return IsFontInstalled(AFamily); };
    TDialogBuilder builder(this, ATheme, Translate("Preferenze"), 540, 210);

    // Index 0 is the system language. LanguageComboIndex maps a stored code to a combo index, and
    // ApplyTo maps back with LanguageCodeAt.
    std::vector<std::string> languages = {Translate("Lingua del sistema")};
    for (const TLanguageChoice& language : LanguageChoices()) languages.push_back(language.DisplayName);
    FLanguage = builder.AddCombo(Translate("Lingua"), languages, LanguageComboIndex(APrefs.Language));

    std::vector<std::string> themes;
    // Items follow ThemeIds() order, so a combo index is also an index into ThemeIds(), as ApplyTo
    // assumes.
    for (const std::string& id : ThemeIds()) themes.push_back(Translate(ThemeDisplayName(id)));
    FTheme = builder.AddCombo(Translate("Tema"), themes, ThemeIndex(APrefs.Theme));
    SetHint(FTheme, Translate("Colori dell'interfaccia; cambiano subito. Grafite, con i grigi neutri, è il più adatto per giudicare i colori della palette."));
    FUIFont = AddFontCombo(builder, Translate("Carattere dell'interfaccia"), false, APrefs.UIFont, AInstalled, FUIFonts);
    SetHint(FUIFont, Translate("Carattere di menu, pannelli e finestre; cambia subito."));
    FMonoFont = AddFontCombo(builder, Translate("Carattere dei numeri"), true, APrefs.MonoFont, AInstalled, FMonoFonts);
    SetHint(FMonoFont, Translate("Carattere a larghezza fissa di coordinate, misure, durate e codice degli script."));

    builder.Gap(8);
    FUndoMB = builder.AddSpin(Translate("Memoria per annullare (MB)"), 8, 4096, APrefs.UndoMemoryMB);

    builder.Gap(8);
    FPixelGrid = builder.AddCheck(Translate("Griglia dei pixel visibile"), APrefs.ShowPixelGrid);
    FGridOpacity = builder.AddSpin(Translate("Opacità della griglia dei pixel (%)"), 0, 100, APrefs.PixelGridOpacity);
    FShowGrids = builder.AddCheck(Translate("Griglie del documento visibili"), APrefs.ShowGrids);
    // The item order must follow TCheckerScheme's values, since the stored value is cast to the
    // index here and back in ApplyTo.
    FChecker = builder.AddCombo(Translate("Scacchiera della trasparenza"),
                                {Translate("Del tema"), Translate("Media"), Translate("Chiara")},
                                static_cast<int>(APrefs.Checker));

    builder.Gap(8);
    FAutosave = builder.AddCheck(Translate("Copia di sicurezza automatica"), APrefs.AutosaveEnabled);
    SetHint(FAutosave, Translate("Dopo una chiusura anomala, all'avvio si propone di recuperare il lavoro"));
    FMinutes = builder.AddSpin(Translate("Ogni quanti minuti"), 1, 60, APrefs.AutosaveMinutes);

    builder.Gap(8);
    FReopen = builder.AddCheck(Translate("Riapri i documenti dell'ultima sessione"), APrefs.ReopenSession);
    SetHint(FReopen, Translate("All'avvio riapre i file salvati che erano aperti alla chiusura"));
    // Finish comes before follow() so the boxes and fields are fully built when their states are
    // first set.
    builder.Finish("OK");
    // The grid's opacity and the copies' interval apply only while their tick box is ticked.
    const auto follow = [](QCheckBox* ABox, QSpinBox* AField) {
        // The reason names the tick box by its own caption. The field's state is set once now,
        // then kept in step on every toggle. Using AField as the connection's context ends the
        // connection with the field.
        const std::string why = TranslateFmt("Si attiva spuntando %s", ABox->text().toStdString());
        SetEnabledBy(AField, ABox->isChecked(), why);
        QObject::connect(ABox, &QCheckBox::toggled, AField, [AField, why](bool AOn) { SetEnabledBy(AField, AOn, why); });
    };
    follow(FPixelGrid, FGridOpacity);
    follow(FAutosave, FMinutes);
}

QComboBox* TFormPreferences::AddFontCombo(TDialogBuilder& ABuilder, const std::string& ACaption, bool AMono,
                                          const std::string& ACurrentId, const TFontInstalled& AInstalled,
                                          std::vector<TFontChoice>& AChoices)
{
    // Fills the member list passed in, so its order is the combo's item order for the dialog's
    // whole life.
    AChoices = AvailableFonts(AMono, AInstalled);
    std::vector<std::string> items;
    for (const TFontChoice& choice : AChoices)
        items.push_back(choice.Bundled ? choice.Family : TranslateFmt("%s (di sistema)", choice.Family));
    // IndexOfFontId picks the item whose id matches the stored preference.
    QComboBox* combo = ABuilder.AddCombo(ACaption, items, IndexOfFontId(AChoices, ACurrentId));
    // Each entry of the list shows itself in its own family.
    for (int i = 0; i < combo->count(); ++i) {
        // Bundled families are registered before their font is set on the entry.
        if (AChoices[i].Bundled) RegisterEmbeddedFamily(AChoices[i].Family);
        // Starting from the combo's own font keeps its size and weight; only the family changes.
        QFont font = combo->font();
        font.setFamilies({QString::fromStdString(AChoices[i].Family)});
        // Qt::FontRole makes the view draw that item's text in this font.
        combo->setItemData(i, font, Qt::FontRole);
    }
    return combo;
}

void TFormPreferences::ApplyTo(TPreferences& APrefs) const
{
    APrefs.UndoMemoryMB = FUndoMB->value();
    APrefs.PixelGridOpacity = FGridOpacity->value();
    APrefs.AutosaveMinutes = FMinutes->value();
    APrefs.ShowPixelGrid = FPixelGrid->isChecked();
    APrefs.ShowGrids = FShowGrids->isChecked();
    APrefs.AutosaveEnabled = FAutosave->isChecked();
    APrefs.ReopenSession = FReopen->isChecked();
    // A missing selection (-1) is clamped to the first scheme instead of being cast as is.
    APrefs.Checker = static_cast<TCheckerScheme>(std::max(0, FChecker->currentIndex()));
    const std::vector<std::string> themes = ThemeIds();
    const int theme = FTheme->currentIndex();
    // An out-of-range index, such as -1 with no themes, leaves APrefs' previous theme untouched;
    // the two fonts below follow the same rule.
    if (theme >= 0 && theme < static_cast<int>(themes.size())) APrefs.Theme = themes[theme];
    const int ui = FUIFont->currentIndex();
    if (ui >= 0 && ui < static_cast<int>(FUIFonts.size())) APrefs.UIFont = FUIFonts[ui].Id;
    const int mono = FMonoFont->currentIndex();
    if (mono >= 0 && mono < static_cast<int>(FMonoFonts.size())) APrefs.MonoFont = FMonoFonts[mono].Id;
    APrefs.Language = LanguageCodeAt(FLanguage->currentIndex());
}

} // namespace qm
