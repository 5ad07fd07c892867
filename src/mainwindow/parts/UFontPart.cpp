// The "Font" side panel of font documents: the font's metrics, the chosen glyph's advance and
// kerning, the kerning pairs that name it, the empty-glyph warning and the sample-text preview;
// adding and removing characters; and the BMFont export.

#include "mainwindow/parts/UFontPart.h"

#include "mainwindow/parts/UPartWidgets.h"
#include "shell/UTheme.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

#include "export/UExportProposal.h"
#include "model/UBitmapFont.h"
#include "model/UExportTargets.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/UFontOps.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFieldValues.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"
#include "views/UBoundView.h"
#include "views/UDockLayout.h"
#include "views/UFontPreview.h"
#include "views/USidePanel.h"
#include "views/core/UDocumentSession.h"
#include "views/core/UFontPanelRules.h"

namespace qm {

namespace {

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// The height of one line of the panel's notes.
constexpr int kInfoLineHeight = 18;

// The kerning row's caption: its least width, and the most it takes from its box.
constexpr int kKernCaptionWidth = 64;
constexpr int kKernCaptionMaxWidth = 110;
constexpr int kKernCharWidth = 36;

// Marks the panel's own labels, which paint themselves in a colour of the theme.
constexpr const char* kFontLabelProperty = "qmFontLabel";

// A label in a colour of the theme. On one line it shows its text cut with an ellipsis when it
// does not fit; a wrapping one breaks it between words and takes the height of its lines
// (FitHeight). text() keeps the whole text, so the language switch finds its source.
class TFontPanelLabel : public QLabel {
public:
    // Starts in the default pen colour until SetColor is called; NewFontLabel always sets it from
    // the theme.
    explicit TFontPanelLabel(QWidget* AParent = nullptr) : QLabel(AParent) {}
    void SetColor(TAlphaColor AColor)
    {
        FColor = AColor;
        update();
    }
    // A wrapping label as high as its lines at its width (at least ALeast).
    void FitHeight(int ALeast)
    {
        // A one-line label keeps the height it was given; only wrapping labels grow or shrink.
        if (!wordWrap()) return;
        // The label never becomes lower than ALeast. For example, a two-line text at 200 px might
        // need 36 px and is resized to that, while a short text needing 14 px stays at 18.
        const int height = std::max(ALeast, heightForWidth(width()));
        // Resizing only when the height differs stops the loop in which resize fires resizeEvent,
        // which calls FitHeight again.
        if (height != this->height()) resize(width(), height);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(ToQColor(FColor));
        const QRect area = contentsRect();
        if (wordWrap()) {
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
            return;
        }
        // The elision width is clamped at 0, so a label squeezed smaller than its margins never
        // asks for a negative width.
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, area.width())));
    }
    // Each width change (docking, panel resize) refits a wrapping label to its new line count.
    void resizeEvent(QResizeEvent* AEvent) override
    {
        QLabel::resizeEvent(AEvent);
        FitHeight(kInfoLineHeight);
    }

private:
    TAlphaColor FColor = 0xFF000000u;
};

// The property set here is how the theme handler in EnsureWidgets finds these labels again to
// restyle them.
TFontPanelLabel* NewFontLabel(QWidget* AParent, const TThemeTokens& ATokens, TAlphaColor AColor)
{
    auto* label = new TFontPanelLabel(AParent);
    label->setProperty(kFontLabelProperty, true);
    label->setFont(ThemeFont(ATokens.Fonts.UIFamily, 11));
    label->SetColor(AColor);
    return label;
}

QWidget* AddFontRow(TSidePanel* APanel)
{
    auto* row = new QWidget;
    row->resize(200, 24);
    DockLayoutOf(row);
    APanel->AddContent(row, QMargins(0, 6, 0, 0));
    return row;
}

// The caption (96 px) and then the spin (84 px) are docked left in that order, so every metric row
// lines its spins up in one column.
QSpinBox* AddFontSpin(QWidget* ARow, const TThemeTokens& ATokens, const std::string& ACaption, int AMin, int AMax)
{
    TFontPanelLabel* caption = NewFontLabel(ARow, ATokens, ATokens.Colors.TextMuted);
    caption->setText(Q(ACaption));
    caption->resize(96, 24);
    Dock(caption, TDockAlign::Left, QMargins(0, 0, 4, 0));
    auto* spin = new QSpinBox(ARow);
    spin->resize(84, 24);
    spin->setRange(AMin, AMax);
    // The edit is one step when it is confirmed, not one per typed digit.
    spin->setKeyboardTracking(false);
    Dock(spin, TDockAlign::Left);
    return spin;
}

TFontPanelLabel* AddFontInfoLabel(TSidePanel* APanel, const TThemeTokens& ATokens, TAlphaColor AColor,
                                  int ATopMargin = 6)
{
    // Created without a parent; AddContent places the label in the panel.
    TFontPanelLabel* label = NewFontLabel(nullptr, ATokens, AColor);
    // A long text (the kerning pairs, a warning) takes more lines rather than losing its end.
    label->setWordWrap(true);
    label->resize(200, kInfoLineHeight);
    APanel->AddContent(label, QMargins(0, ATopMargin, 0, 0));
    return label;
}

QCheckBox* AddFontCheck(TSidePanel* APanel, const std::string& ACaption, int ATopMargin)
{
    auto* check = new QCheckBox(Q(ACaption));
    check->resize(200, 22);
    APanel->AddContent(check, QMargins(0, ATopMargin, 0, 0));
    return check;
}

} // namespace

// Only the BMFont export is a menu command; the add and remove tools live in the panel's header.
void TFontPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActExportBmFont", [this] { ActExportBmFont(); });
}

void TFontPart::BuildWidgets()
{
    // The panel shows only for font documents: its content is built when it first shows.
    FFontSection = FHost.AddSidePanel("font", TIconId::Font, Translate("Font"));
    // Only the header exists at this point. OnFirstShow builds the content the first time the
    // panel shows, and EnsureWidgets clears the callback.
    FFontSection->OnFirstShow = [this](TSidePanel&) { EnsureWidgets(); };
    FFontSection->hide();
}

void TFontPart::EnsureWidgets()
{
    // FWidgetsBuilt is set before anything is built. This matters because EnsureWidgets ends with
    // RefreshFontPanel, which calls EnsureWidgets again; that nested call must return here.
    if (FWidgetsBuilt || !FFontSection) return;
    FWidgetsBuilt = true;
    FFontSection->OnFirstShow = nullptr;
    const std::shared_ptr<TTheme> theme = FHost.Theme();
    const TThemeTokens tokens = theme->GetTokens();
    QToolButton* add = NewIconButton(nullptr, theme, TIconId::Plus, "Aggiungi caratteri…", [this] { ActAddCharacters(); });
    add->setObjectName("FontAddCharacters");
    QToolButton* remove =
        NewIconButton(nullptr, theme, TIconId::Trash, "Togli il carattere scelto", [this] { ActRemoveCharacter(); });
    remove->setObjectName("FontRemoveCharacter");
    // Both tools are added to the header with a 2 px gap on their right, then Realign lays the
    // header out once.
    for (QToolButton* button : {add, remove}) {
        FFontSection->AddTool(button);
        DockLayoutOf(FFontSection->Tools()).SetMargins(button, QMargins(0, 0, 2, 0));
    }
    FFontSection->Realign();

    FFontPreview = new TFontPreview;
    FFontPreview->setObjectName("FontPreview");
    FFontPreview->SetTheme(theme);
    FFontPreview->SetContext(FHost.Context());
    // The preview receives the sample as is, while the edit shows it in its editable form
    // (FontSampleToEdit). FontTextChange converts it back with FontSampleFromEdit, so the two
    // forms must stay each other's inverse.
    FFontPreview->SetText(DefaultFontSample());
    FFontSection->AddContent(FFontPreview, QMargins(0, 8, 0, 0));

    FFontText = new QLineEdit(Q(FontSampleToEdit(DefaultFontSample())));
    FFontText->setObjectName("FontText");
    // The cursor is put at 0 so that the beginning of a long sample is what shows in the box.
    FFontText->setCursorPosition(0);
    FFontText->resize(200, 24);
    FFontText->setToolTip(Q(Translate("Testo di prova, scritto con i caratteri del font; \\n va a capo")));
    FFontSection->AddContent(FFontText, QMargins(0, 6, 0, 0));
    QObject::connect(FFontText, &QLineEdit::textChanged, FFontText, [this] { FontTextChange(); });

    // 4096 is only the starting top. Each refresh sets the baseline's maximum from
    // state.BaselineMax.
    FFontBaseline = AddFontSpin(AddFontRow(FFontSection), tokens, Translate("Linea di base"), 0, 4096);
    FFontBaseline->setToolTip(Q(Translate("Righe dall'alto della cella")));
    FFontLineHeight = AddFontSpin(AddFontRow(FFontSection), tokens, Translate("Altezza riga"), 1, 4096);
    FFontSpacing = AddFontSpin(AddFontRow(FFontSection), tokens, Translate("Spaziatura"), -64, 64);
    FFontSpacing->setToolTip(Q(Translate("Pixel tra una lettera e la successiva")));
    FFontSpaceWidth = AddFontSpin(AddFontRow(FFontSection), tokens, Translate("Spazio"), 0, 4096);
    FFontSpaceWidth->setToolTip(Q(Translate("Larghezza dello spazio")));
    FFontMono = AddFontCheck(FFontSection, Translate("Monospaziato"), 6);

    // The glyph caption has a larger top gap (10) than the other notes, setting the glyph controls
    // apart from the font-wide metrics above.
    FFontCharLabel = AddFontInfoLabel(FFontSection, tokens, tokens.Colors.TextMuted, 10);
    FFontAdvance = AddFontSpin(AddFontRow(FFontSection), tokens, Translate("Avanzamento"), 0, 4096);
    FFontAutoAdvance = AddFontCheck(FFontSection, Translate("Avanzamento automatico"), 4);

    QWidget* kernRow = AddFontRow(FFontSection);
    FFontKernChar = new QLineEdit(kernRow);
    FFontKernChar->resize(kKernCharWidth, 24);
    // Two UTF-16 units let the box hold one character outside the Basic Multilingual Plane, which
    // takes a surrogate pair.
    FFontKernChar->setMaxLength(2);
    FFontKernChar->setPlaceholderText(Q(Translate("car.")));
    FFontKernChar->setToolTip(Q(Translate("Carattere che segue quello scelto")));
    Dock(FFontKernChar, TDockAlign::Left, QMargins(0, 0, 4, 0));
    FFontKernCaption = NewFontLabel(kernRow, tokens, tokens.Colors.TextMuted);
    FFontKernCaption->setText(Q(Translate("Crenatura")));
    FFontKernCaption->resize(kKernCaptionWidth, 24);
    Dock(FFontKernCaption, TDockAlign::Left, QMargins(0, 0, 4, 0));
    // This must come after FFontKernChar is created, since FitKernCaption resizes that box without
    // checking it. A non-null caption therefore always implies the box exists.
    FitKernCaption();
    FFontKern = new QSpinBox(kernRow);
    FFontKern->resize(84, 24);
    FFontKern->setRange(-64, 64);
    FFontKern->setKeyboardTracking(false);
    // The kerning spin is docked as Client, so it takes whatever width the character box and the
    // caption leave.
    Dock(FFontKern, TDockAlign::Client);
    FFontKernList = AddFontInfoLabel(FFontSection, tokens, tokens.Colors.TextMuted);
    FFontWarning = AddFontInfoLabel(FFontSection, tokens, tokens.Overlay.Warning);
    FFontWarning->hide();

    const std::vector<std::pair<QSpinBox*, const char*>> names = {
        {FFontBaseline, "FontBaseline"}, {FFontLineHeight, "FontLineHeight"}, {FFontSpacing, "FontSpacing"},
        {FFontSpaceWidth, "FontSpaceWidth"}, {FFontAdvance, "FontAdvance"}, {FFontKern, "FontKern"}};
    for (const auto& [spin, name] : names) spin->setObjectName(name);
    FFontMono->setObjectName("FontMono");
    FFontAutoAdvance->setObjectName("FontAutoAdvance");
    FFontKernChar->setObjectName("FontKernChar");
    FFontCharLabel->setObjectName("FontCharLabel");
    FFontKernList->setObjectName("FontKernList");
    FFontWarning->setObjectName("FontWarning");

    // All four metric spins and the monospace box feed one handler, which writes every metric at
    // once.
    for (QSpinBox* spin : {FFontBaseline, FFontLineHeight, FFontSpacing, FFontSpaceWidth})
        QObject::connect(spin, qOverload<int>(&QSpinBox::valueChanged), spin, [this] { FontMetricChange(); });
    QObject::connect(FFontMono, &QCheckBox::toggled, FFontMono, [this] { FontMetricChange(); });
    QObject::connect(FFontAdvance, qOverload<int>(&QSpinBox::valueChanged), FFontAdvance, [this] { FontAdvanceChange(); });
    QObject::connect(FFontAutoAdvance, &QCheckBox::toggled, FFontAutoAdvance, [this] { FontAdvanceChange(); });
    // Typing a following character only refreshes the panel to show that pair's kerning; it edits
    // nothing (see FontKernChange).
    QObject::connect(FFontKernChar, &QLineEdit::textChanged, FFontKernChar, [this] { FontKernChange(FFontKernChar); });
    QObject::connect(FFontKern, qOverload<int>(&QSpinBox::valueChanged), FFontKern, [this] { FontKernChange(FFontKern); });

    // The labels paint in the theme's colours.
    theme->Subscribe(FFontSection, [this](ITheme& ATheme) {
        const TThemeTokens current = ATheme.GetTokens();
        // Only labels marked by NewFontLabel are restyled. The static_cast relies on that property
        // being set only on TFontPanelLabel objects. The warning keeps the warning colour and the
        // rest the muted text colour, as when they were created.
        for (QLabel* child : FFontSection->findChildren<QLabel*>()) {
            if (!child->property(kFontLabelProperty).toBool()) continue;
            auto* label = static_cast<TFontPanelLabel*>(child);
            label->setFont(ThemeFont(current.Fonts.UIFamily, 11));
            label->SetColor(label == FFontWarning ? current.Overlay.Warning : current.Colors.TextMuted);
        }
        // A new theme font changes text widths, so the caption and the notes are fitted again.
        FitKernCaption();
        FitInfoLabels();
    });
    // The key is captured as a plain pointer because the section is being destroyed when this
    // runs. The captured shared_ptr keeps the theme alive until it is unsubscribed.
    QObject::connect(FFontSection, &QObject::destroyed, FFontSection,
            [theme, section = static_cast<void*>(FFontSection)] { theme->Unsubscribe(section); });

    // The panel shows the active document as the hooks would have kept it.
    FFontPreview->SetDocument(FHost.Document());
    RefreshFontPanel();
}

void TFontPart::FitInfoLabels()
{
    for (QLabel* label : {FFontCharLabel, FFontKernList, FFontWarning})
        if (label) static_cast<TFontPanelLabel*>(label)->FitHeight(kInfoLineHeight);
}

void TFontPart::FitKernCaption()
{
    if (!FFontKernCaption) return;
    // The caption width is clamped between 64 and 110 px, and the kerning spin docked as Client
    // takes the rest of the row.
    FFontKernCaption->resize(CaptionColumnWidth({FFontKernCaption}, kKernCaptionWidth, kKernCaptionMaxWidth),
                             FFontKernCaption->height());
    // The next character's box shows its prompt whole in every language.
    FFontKernChar->resize(WidthForPlaceholder(FFontKernChar, kKernCharWidth), FFontKernChar->height());
}

TSpriteDocument* TFontPart::FontDocument() const
{
    TSpriteDocument* document = FHost.Document();
    return document && document->IsFont() ? document : nullptr;
}

// This is true only for a font document whose chosen cell is below the glyph count.
bool TFontPart::GlyphChosen() const
{
    const TSpriteDocument* document = FontDocument();
    return document && FFontCell < document->Font()->Count();
}

// Ops dereferences the active document and history. Every caller first checks FontDocument or
// GlyphChosen.
TFontOps TFontPart::Ops() const { return TFontOps(*FHost.Document(), *FHost.History()); }

void TFontPart::SetFontCell(int32_t ACell)
{
    FFontCell = ACell;
    // The choice is stored on the active session as well, so SessionBound can restore it when the
    // user returns to that document.
    if (TDocumentSession* session = FHost.ActiveSession()) session->FontGlyph = ACell;
}

void TFontPart::SessionBound()
{
    // Each document keeps the glyph chosen in it.
    const TDocumentSession* session = FHost.ActiveSession();
    // A document without a session starts at glyph 0.
    FFontCell = session ? session->FontGlyph : 0;
    if (FFontPreview) {
        FFontPreview->SetDocument(FHost.Document());
        FFontPreview->SetContext(FHost.Context());
    }
    UpdateFontPanel();
}

void TFontPart::CanvasPress(int32_t X, int32_t Y, bool AInside)
{
    const TSpriteDocument* document = FHost.Document();
    if (!AInside || !document) return;
    if (const TBitmapFont* font = document->Font()) {
        // NineSliceCellAt gives a negative cell outside every cell. Only a different, existing
        // glyph changes the choice and refreshes the panel.
        const int32_t cell = document->NineSliceCellAt(X, Y);
        if (cell >= 0 && cell < font->Count() && cell != FFontCell) {
            SetFontCell(cell);
            RefreshFontPanel();
        }
    }
}

void TFontPart::Release()
{
    if (!FFontPreview) return;
    // The preview is detached from the document and context, so it no longer reads them after
    // release.
    FFontPreview->SetDocument(nullptr);
    FFontPreview->SetContext(nullptr);
}

void TFontPart::UpdateFontPanel()
{
    const bool font = FontDocument() != nullptr;
    // The export command is enabled for any font document, even before the panel has been built.
    if (QAction* exportFont = FHost.CommandAction("ActExportBmFont")) exportFont->setEnabled(font);
    if (!FFontSection) return;
    // The visibility changes only when it disagrees with the document kind: a hidden panel with a
    // font document shows, and a shown one with another kind hides. ApplyPanelOrder runs only on
    // such a change.
    if (FFontSection->isHidden() == font) {
        FFontSection->setVisible(font);
        FHost.ApplyPanelOrder();
    }
    RefreshFontPanel();
}

void TFontPart::RefreshFontPanel()
{
    // FFontUpdating also blocks re-entry while the controls are being filled.
    if (!FFontSection || !FontDocument() || FFontUpdating) return;
    // A font document's panel shows: it is built by now, or here.
    EnsureWidgets();
    // While this flag is set, the value and toggle signals fired by filling the controls reach the
    // change handlers, which return at once. A refresh therefore never records an edit. The scope
    // guard clears the flag on every exit path.
    FFontUpdating = true;
    const auto done = qScopeGuard([this] { FFontUpdating = false; });
    // The kerning shown depends on the following character typed in the box, so its text is part
    // of the state.
    const TFontPanelState state = FontPanelState(*FHost.Document(), FFontCell, FFontKernChar->text().toStdString());
    // The cell the state settled on is stored back, keeping FFontCell and the session's glyph in
    // step with what the panel shows.
    SetFontCell(state.Cell);
    // The maximum is set before the value, since QSpinBox clamps a value to its current range.
    FFontBaseline->setMaximum(state.BaselineMax);
    ShowFieldValue(*FFontBaseline, state.Baseline);
    ShowFieldValue(*FFontLineHeight, state.LineHeight);
    ShowFieldValue(*FFontSpacing, state.Spacing);
    ShowFieldValue(*FFontSpaceWidth, state.SpaceWidth);
    FFontMono->setChecked(state.Monospace);
    FFontCharLabel->setText(Q(state.GlyphLabel));
    // With no glyph, the glyph's controls keep their last values.
    if (state.HasGlyph) {
        ShowFieldValue(*FFontAdvance, state.Advance);
        FFontAutoAdvance->setChecked(state.AutoAdvance);
        FFontAdvance->setEnabled(state.AdvanceEnabled);
        FFontAutoAdvance->setEnabled(state.AutoAdvanceEnabled);
        ShowFieldValue(*FFontKern, state.Kerning);
        FFontKern->setEnabled(state.KerningEnabled);
        FFontKernList->setText(Q(state.KerningList));
    }
    FFontWarning->setText(Q(state.Warning));
    // The tooltip repeats the warning, so its whole text can still be read when the label is
    // narrow.
    FFontWarning->setToolTip(Q(state.Warning));
    FitInfoLabels();
    // As in UpdateFontPanel, the warning's visibility changes only when it disagrees with the
    // state, and the section is realigned only then.
    if (FFontWarning->isHidden() == state.WarningVisible) {
        FFontWarning->setVisible(state.WarningVisible);
        FFontSection->Realign();
    }
}

void TFontPart::FontMetricChange()
{
    if (FFontUpdating || !FontDocument()) return;
    TFontMetricValues values;
    values.Baseline = FFontBaseline->value();
    values.LineHeight = FFontLineHeight->value();
    values.Spacing = FFontSpacing->value();
    values.SpaceWidth = FFontSpaceWidth->value();
    values.Monospace = FFontMono->isChecked();
    // All five controls are read and applied as one Edit, so each change is a single history step
    // holding the whole set of metrics.
    Ops().Edit(Translate("Metriche del font"), [values](TBitmapFont& AFont) { ApplyFontMetrics(AFont, values); });
}

void TFontPart::FontAdvanceChange()
{
    if (FFontUpdating || !GlyphChosen()) return;
    // A checked automatic box sends -1 in place of the spin's width.
    Ops().SetAdvance(FFontCell, FFontAutoAdvance->isChecked() ? -1 : FFontAdvance->value());
}

void TFontPart::FontKernChange(QObject* ASender)
{
    if (FFontUpdating || !GlyphChosen()) return;
    // A change of the following character only shows that pair's stored kerning; only the spin
    // writes a value.
    if (ASender == FFontKernChar) {
        RefreshFontPanel();
        return;
    }
    const int32_t second = KerningSecondOf(FFontKernChar->text().toStdString());
    // When KerningSecondOf answers negative (an empty box, for example), the spin's value is not
    // stored.
    if (second < 0) return;
    const int32_t first = FontDocument()->Font()->GetGlyph(FFontCell).CodePoint;
    Ops().SetKerning(first, second, FFontKern->value());
}

void TFontPart::FontTextChange()
{
    // The sample text changes only the preview; it is not part of the document or its history.
    if (FFontPreview) FFontPreview->SetText(FontSampleFromEdit(FFontText->text().toStdString()));
}

std::unique_ptr<QDialog> TFontPart::NewAddCharactersDialog(QWidget* AOwner, std::shared_ptr<ITheme> ATheme)
{
    auto form = std::make_unique<QDialog>(AOwner);
    constexpr int kWidth = 460;
    TDialogBuilder builder(form.get(), std::move(ATheme), Translate("Aggiungi caratteri"), kWidth, 110);
    QLineEdit* edit = builder.AddEdit(Translate("Caratteri"), "");
    edit->setPlaceholderText(Q(Translate("Scrivi i caratteri da aggiungere")));
    builder.AddNote(Translate("Quelli che il font ha già si saltano; le celle nuove vanno in fondo."));
    builder.Gap(28);
    builder.Finish("Aggiungi");
    return form;
}

std::unique_ptr<QDialog> TFontPart::NewBmFontExportDialog(QWidget* AOwner, std::shared_ptr<ITheme> ATheme)
{
    auto form = std::make_unique<QDialog>(AOwner);
    TDialogBuilder builder(form.get(), std::move(ATheme), Translate("Esporta il font (BMFont)"), 440, 150);
    builder.AddSpin(Translate("Scala"), 1, 16, 1);
    builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), false);
    builder.Gap(4);
    builder.Finish("Esporta");
    return form;
}

void TFontPart::ActAddCharacters()
{
    if (!FontDocument()) return;
    FHost.PrepareCommand();
    const std::unique_ptr<QDialog> form = NewAddCharactersDialog(FHost.DialogOwner(), FHost.Theme());
    // findChild takes the edit that AddEdit created, which is the only line edit the builder call
    // adds here.
    QLineEdit* edit = form->findChild<QLineEdit*>();
    const uint64_t identity = ActiveIdentity();
    // The modal dialog lets other events run. Its text is used only when it is accepted and the
    // document it was opened for is still active.
    if (form->exec() != QDialog::Accepted || !StillActive(identity)) return;
    try {
        // AddCharacters answers with how many characters it added, which the status line reports.
        // An ESpriteError becomes an error message rather than leaving the command.
        const int32_t added = Ops().AddCharacters(StringToCodePoints(edit->text().toStdString()));
        FHost.SetStatusMessage(TranslateFmt("Caratteri aggiunti: %d", added));
    } catch (const ESpriteError& e) {
        FHost.ShowError(e.what());
    }
}

void TFontPart::ActRemoveCharacter()
{
    const TSpriteDocument* document = FontDocument();
    // A font is never reduced below one glyph.
    if (!document || document->Font()->Count() <= 1) return;
    FHost.PrepareCommand();
    // The clamp keeps the index within the font. For example, a chosen cell of 7 in a 5-glyph font
    // removes cell 4.
    Ops().RemoveCharacter(std::clamp(FFontCell, 0, document->Font()->Count() - 1));
}

void TFontPart::ActExportBmFont()
{
    if (!FontDocument()) return;
    FHost.PrepareCommand();
    // The command's questions and the run's wait let the window's events in: it exports the
    // document it began with.
    const TDocumentHold hold = HoldActive();
    TExportTarget target = TExportTarget::Default(TExportKind::BmFont);
    const std::unique_ptr<QDialog> form = NewBmFontExportDialog(FHost.DialogOwner(), FHost.Theme());
    // The spin and the check are found by type, since NewBmFontExportDialog adds one of each.
    QSpinBox* scale = form->findChild<QSpinBox*>();
    QCheckBox* remember = form->findChild<QCheckBox*>();
    // As with the other dialogs, the answer is dropped when the held document is no longer the
    // active one.
    if (form->exec() != QDialog::Accepted || !StillActive(hold.Identity())) return;
    target.Scale = scale->value();
    // The proposal is the document's file with a .fnt extension, for example "art/tiny" becomes
    // "art/tiny.fnt". It is empty for a document never saved.
    const std::string proposed =
        FHost.FileName().empty() ? std::string() : std::filesystem::path(FHost.FileName()).replace_extension(".fnt").string();
    const std::string path =
        ChooseExportFile(FHost.DialogOwner(), Translate("Font BMFont (*.fnt)|*.fnt"), "fnt", FHost.DefaultDialogFolder(),
                         DistinctExportPath(HeldSession(hold)->Document(), target, proposed));
    if (path.empty() || !StillActive(hold.Identity())) return;
    try {
        target.Path = path;
        // When ExportNow answers false, the command ends with no status message and nothing
        // remembered.
        if (!FHost.Exports().ExportNow(hold, target, remember->isChecked())) return;
        FHost.SetStatusMessage(Translate("Font esportato in ") + path);
        // The target is remembered on the held session only after a successful export, and only
        // when the box was checked.
        if (remember->isChecked()) FHost.Exports().RememberExportTarget(target, HeldSession(hold));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare il font: ") + e.what());
    }
}

} // namespace qm
