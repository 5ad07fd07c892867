// The preferences applied to the window and saved, the preferences dialog, and the interface
// language switched while the window runs.

#include "mainwindow/UFormMain.h"
#include "mainwindow/UWindowAutosave.h"

#include "mainwindow/parts/UEffectsPart.h"
#include "mainwindow/parts/UViewPart.h"

#include "mainwindow/parts/UProjectPart.h"

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "shell/UAppInfo.h"
#include "shell/UFontCatalog.h"
#include "shell/UMainMenuTree.h"
#include "shell/UPreferenceApply.h"
#include "shell/UThemeCatalog.h"
#include "shell/ui/UFormPreferences.h"
#include "shell/ui/USystemFonts.h"
#include "shell/ui/UTextSource.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"
#include "views/USidePanel.h"
#include "views/UToolbox.h"
#include "views/core/UDocumentSession.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTranslator>

#include <algorithm>

namespace qm {

namespace {

// Clamps into 0..AMax before converting, so a stored value out of range still gives a valid enum:
// with AMax 2, 5 gives 2 and -1 gives 0.
template <typename T>
T Clamped(int AValue, int AMax)
{
    return static_cast<T>(std::clamp(AValue, 0, AMax));
}

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

} // namespace

void TFormMain::ApplyPreferences()
{
    TPreferences& prefs = *FPreferences;
    // Set first, so SavePreferences knows from now on that the window's view state reflects the
    // user's settings.
    FPreferencesApplied = true;
    // Collapsed panels and the panels' order.
    FPanelColumn->ApplyPanelPreferences();
    // In capture mode the solid isometric preview is always off, whatever the preferences say.
    if (FContext)
        FContext->SetIsoSolidPreview(FOptions.CaptureMode ? TIsoSolidPreview::None
                                                          : Clamped<TIsoSolidPreview>(prefs.IsoSolidPreview, 2));
    // Every open session gets the undo memory limit, not only the active one.
    for (const auto& session : FSessions) session->History().SetMemoryLimit(UndoMemoryBytes());
    FViewPart->ApplyViewPreferences();

    // A theme in the options overrides the preferred one; the theme is changed only when the
    // tokens differ, so an unchanged theme causes no restyle.
    const TThemeTokens tokens = TokensFor(FOptions.Theme.empty() ? prefs.Theme : FOptions.Theme);
    if (ThemeTokensDiffer(tokens, FTheme->GetTokens())) ChangeTheme(tokens);

    FAutosave->ApplyPreferences();
}

void TFormMain::SavePreferences()
{
    // Capture mode never writes preferences.
    if (FOptions.CaptureMode) return;
    TPreferences& prefs = *FPreferences;
    // Before the preferences reach the window its state is not the user's yet.
    if (FPreferencesApplied && FCanvasView) {
        FViewPart->SaveViewPreferences();
        FProjectPart->SavePreferences();
    }
    try {
        // A failed save only reaches the status bar; the preferences in memory stay as they are.
        prefs.SaveToFile(TPreferences::DefaultFileName());
    } catch (const std::exception& e) {
        SetStatusMessage(Translate("Impossibile salvare le preferenze: ") + e.what());
    }
}

void TFormMain::ActPreferences()
{
    std::string language;
    {
        TFormPreferences dialog(this, FTheme, *FPreferences);
        if (dialog.exec() != QDialog::Accepted) return;
        // The language is read before ApplyTo, so a change made in the dialog can be detected
        // below.
        language = FPreferences->Language;
        dialog.ApplyTo(*FPreferences);
    }
    ApplyPreferences();
    // SetInterfaceLanguage saves the preferences itself, so the plain save is needed only when the
    // language did not change.
    if (FPreferences->Language != language) SetInterfaceLanguage(FPreferences->Language);
    else SavePreferences();
}

void TFormMain::UpdateLanguageChecks()
{
    const std::vector<TMenuLanguage>& languages = MenuLanguages();
    for (QAction* item : FLanguageItems) {
        // Tag -1 is the system-language item; any other tag is an index into MenuLanguages(), as
        // set by BuildLanguageMenu.
        const int tag = item->data().toInt();
        item->setChecked(tag < 0 ? FPreferences->Language.empty()
                                 : FPreferences->Language == languages[static_cast<size_t>(tag)].Code);
    }
}

std::string TFormMain::SystemLanguage() { return NormalizeLanguage(QLocale::system().name().toStdString()); }

void TFormMain::SetInterfaceLanguage(const std::string& ACode)
{
    // The empty code is stored as chosen; it means "follow the system".
    FPreferences->Language = ACode;
    SavePreferences();
    const std::string effective = ACode.empty() ? SystemLanguage() : ACode;
    // Texts are redone only when the effective language differs. If the system language equals the
    // current one, choosing the system item only saves and updates the checks.
    if (effective != CurrentLanguage()) RetranslateTo(effective);
    UpdateLanguageChecks();
}

void TFormMain::LoadQtTranslations(const std::string& ACode)
{
    // A single translator shared by every call; it is replaced, never stacked.
    static QTranslator* translator = nullptr;
    // Asking again for the language already loaded does nothing.
    if (FQtLanguage == ACode && translator) return;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    FQtLanguage = ACode;
    // The copy beside the program (or installed with it), else the toolkit's own folder.
    std::string folder = InstalledDataFolder("qt-translations");
    if (folder.empty()) folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    auto* loaded = new QTranslator();
    // Load failure leaves no Qt translator installed, because the old one was removed above, so
    // Qt's own texts show untranslated.
    if (!loaded->load(Q("qtbase_" + ACode), Q(folder))) {
        delete loaded;
        return;
    }
    translator = loaded;
    QCoreApplication::installTranslator(translator);
}

void TFormMain::RetranslateTo(const std::string& ACode)
{
    // Object, kind of text, item index (used only by combo items) and the source text found for
    // it.
    struct TRetext {
        QObject* Obj;
        TTextRole Role;
        int Index;
        std::string Source;
    };
    std::vector<TRetext> texts;
    // Each text by its source: the one kept beside it, or the one the tables give for it.
    const auto add = [&texts](QObject* AObject, TTextRole ARole, int AIndex, const QString& AText) {
        // Empty texts are skipped. Sources are taken now, while the shown texts are still in the
        // old language that TextSourceOf maps back from.
        if (!AText.isEmpty()) texts.push_back(TRetext{AObject, ARole, AIndex, TextSourceOf(AObject, ARole, AText, AIndex)});
    };
    // Every window of the application that is open: the main window and its dialogs.
    std::vector<QWidget*> roots = {this};
    // Visible top-level windows other than menus are scanned as well, so open dialogs change
    // language too.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != this && top->isVisible() && !qobject_cast<QMenu*>(top)) roots.push_back(top);
    const std::function<void(QWidget*)> collect = [&](QWidget* AWidget) {
        // Menus and the menu bar are skipped; their actions are retranslated by
        // FActions->Retranslate below.
        if (qobject_cast<QMenu*>(AWidget) || qobject_cast<QMenuBar*>(AWidget)) return;
        add(AWidget, TTextRole::Hint, 0, AWidget->toolTip());
        // The main window's title is built by UpdateTitle after the switch, so only other windows'
        // titles are collected.
        if (AWidget->isWindow() && AWidget != this) add(AWidget, TTextRole::Title, 0, AWidget->windowTitle());
        if (auto* label = qobject_cast<QLabel*>(AWidget)) add(AWidget, TTextRole::Text, 0, label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(AWidget)) add(AWidget, TTextRole::Text, 0, button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(AWidget)) add(AWidget, TTextRole::Text, 0, group->title());
        if (auto* edit = qobject_cast<QLineEdit*>(AWidget)) add(AWidget, TTextRole::Prompt, 0, edit->placeholderText());
        // Editable combos are skipped, because their text is the user's.
        if (auto* combo = qobject_cast<QComboBox*>(AWidget); combo && !combo->isEditable())
            for (int i = 0; i < combo->count(); ++i) add(AWidget, TTextRole::Item, i, combo->itemText(i));
        // Child windows are not entered here; the visible ones were already added as roots.
        for (QObject* child : AWidget->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) collect(widget);
    };
    for (QWidget* root : roots) collect(root);
    std::vector<std::pair<TSidePanel*, std::string>> panels;
    // Panel titles go through their own setter, so they are collected apart from the widget texts.
    for (TSidePanel* panel : FPanelColumn->SidePanels())
        panels.emplace_back(panel, TextSourceOf(panel, TTextRole::Title, Q(panel->GetTitle())));

    // The sources above must be collected before this switch.
    SetLanguage(ACode);
    LoadQtTranslations(ACode);
    for (const TRetext& text : texts) {
        const QString translated = Q(Translate(text.Source));
        // Only widgets were collected, so the cast holds.
        auto* widget = static_cast<QWidget*>(text.Obj);
        switch (text.Role) {
        case TTextRole::Hint: widget->setToolTip(translated); break;
        case TTextRole::Title: widget->setWindowTitle(translated); break;
        case TTextRole::Prompt: static_cast<QLineEdit*>(widget)->setPlaceholderText(translated); break;
        case TTextRole::Item: {
            auto* combo = static_cast<QComboBox*>(widget);
            const int index = combo->currentIndex();
            // Signals are blocked while an item is reworded, and the index is restored, so
            // translating does not count as a change of selection.
            const QSignalBlocker blocker(combo);
            combo->setItemText(text.Index, translated);
            combo->setCurrentIndex(index);
            break;
        }
        case TTextRole::Text:
            if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(translated);
            else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(translated);
            else if (auto* group = qobject_cast<QGroupBox*>(widget)) group->setTitle(translated);
            break;
        }
    }
    for (const auto& [panel, source] : panels) panel->SetTitle(Translate(source));
    FActions->Retranslate();

    // What is built in code from the state.
    UpdateTitle();
    UpdateUndoActions();
    UpdateColorLabel();
    if (FEffectsPart) FEffectsPart->UpdateEffectActions();
    RefreshTabs();
    UpdateTilesetActions();
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->Retranslated();
    SetStatusMessage("");
    FStatusBar->ClearPointer();
    if (FDocument) UpdateSizeStatus();
    // The toolbox's buttons are built again with their texts in the new language.
    if (FToolbox) FToolbox->Rebuild();
    // The options bar is built again in the new language, for the tool in use (the map's in map mode).
    if (const std::shared_ptr<ITool> tool = ToolInUse()) SelectTool(tool);
    // The menu titles may have taken other Alt letters: the hints name the keys that work now.
    ShortcutsApplied(false);
    // Every child widget is repainted, so widgets that draw their own text show the new language.
    for (QWidget* widget : findChildren<QWidget*>()) widget->update();
}

} // namespace qm
