// The "Effetti" menu and the effect commands: applying one effect through its dialog, repeating
// the last one, the combinations, script effects, and redrawing or forgetting an effect layer.

#include "mainwindow/UFormMain.h"

#include "effects/UEffectCombinations.h"
#include "effects/UEffectDialogRules.h"
#include "effects/UEffectOps.h"
#include "mainwindow/UFormEffect.h"
#include "mainwindow/UFormEffectCombinations.h"
#include "files/UProjectFile.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/ULayerOps.h"
#include "scripting/UScriptEffect.h"
#include "scripting/UScriptLibrary.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UShortcutKeys.h"
#include "tools/UToolContext.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace qm {

namespace {

// Animated effects have no place in sheets, tilesets and fonts.
bool RefusesAnimatedEffects(const TSpriteDocument* ADocument)
{
    // A null document refuses nothing here. UpdateEffectActions separately disables the animated
    // actions when no document is open.
    return ADocument && (ADocument->Sheet().IsSheet() || ADocument->Tileset() || ADocument->Font());
}

} // namespace

// Creates an action owned by the window for the effect lists that are deleted and rebuilt
// (combinations and script effects). A trigger calls the handler only when ActionListExecute
// accepts the action and a handler was given.
QAction* TFormMain::NewEffectAction(const std::string& ACaption, std::function<void()> AOnExecute)
{
    auto* action = new QAction(QString::fromStdString(ACaption), this);
    // The action's own pointer is captured so ActionListExecute knows which action fired. The
    // handler is moved into the lambda and lives as long as the connection.
    connect(action, &QAction::triggered, this, [this, action, handler = std::move(AOnExecute)] {
        if (ActionListExecute(action) && handler) handler();
    });
    return action;
}

// After registering the action under AId, a shortcut the user stored for that same id is put back
// on the action. Without a stored entry, the action keeps the shortcut it already has.
void TFormMain::RegisterEffectAction(const std::string& AId, const std::string& AName, QAction* AAction)
{
    RegisterDynamicAction(AId, AName, AAction);
    const auto& stored = FPreferences->ActionShortcuts();
    if (const auto found = stored.find(AId); found != stored.end())
        AAction->setShortcut(ShortcutToKeySequence(found->second));
}

// Built-in effects are found through the "effectId" property that BuildEffectsMenu sets. Script
// effects are found through the id list that RebuildScriptEffects keeps. The result is null when
// neither source has the id.
QAction* TFormMain::EffectAction(const std::string& AEffectId) const
{
    for (QAction* action : FActions)
        if (const QVariant id = action->property("effectId"); id.isValid() && id.toString().toStdString() == AEffectId)
            return action;
    // RebuildScriptEffects fills the two vectors in step, so position i in the ids belongs to
    // position i in the actions. The loop stops at the shorter of the two.
    for (size_t i = 0; i < FScriptEffectIds.size() && i < FScriptEffectActions.size(); ++i)
        if (FScriptEffectIds[i] == AEffectId) return FScriptEffectActions[i];
    return nullptr;
}

// Builds one submenu per group from EffectMenuGroups. Each submenu's title stays empty until
// UpdateEffectFamilyCaptions runs at the end. FEffectFamilyMenus is keyed by (animated, family) so
// RebuildScriptEffects can later find the two script submenus and fill them.
void TFormMain::BuildEffectsMenu(QMenu* AMenu)
{
    bool separated = false;
    for (const TEffectMenuGroup& group : EffectMenuGroups()) {
        // The separator is added only once, before the first animated group. For groups static,
        // static, animated, animated, one separator falls between the second and the third.
        if (group.Animated && !separated) {
            AMenu->addSeparator();
            separated = true;
        }
        QMenu* submenu = AMenu->addMenu(QString());
        FSources[submenu] = group.Source;
        FEffectFamilyMenus[{group.Animated, group.Family}] = submenu;
        // Script effects arrive with the script library; their submenus wait for them hidden.
        if (group.Family == TEffectFamily::Script) submenu->menuAction()->setVisible(false);
        for (const int32_t index : group.Effects) {
            const TEffect& effect = EffectAt(index);
            // The index is captured instead of the effect, because syncing script effects can
            // change the effect list. For that reason it is checked against EffectCount again when
            // the action fires.
            QAction* action = NewAction(effect.Name(), QKeySequence(), [this, index] {
                if (index >= 0 && index < EffectCount()) ApplyEffect(EffectAt(index));
            });
            action->setData(index);
            // EffectAction matches on this property.
            action->setProperty("effectId", QString::fromStdString(effect.Id()));
            submenu->addAction(action);
            // Collected so that UpdateEffectActions can enable or disable every animated effect at
            // once, depending on the document.
            if (group.Animated) FAnimatedEffectActions.push_back(action);
        }
    }
    UpdateEffectFamilyCaptions();
    AMenu->addSeparator();
    // Starts disabled. ApplyEffect enables it once a dialog has been accepted.
    // RebuildScriptEffects disables it again when the remembered effect no longer exists.
    FActRepeatEffect = NewAction(TrNoop("Ripeti l'ultimo effetto…"), QKeySequence(), [this] { ActRepeatEffect(); });
    FActRepeatEffect->setEnabled(false);
    AMenu->addAction(FActRepeatEffect);
    AMenu->addSeparator();
    FActCombinations = NewAction(TrNoop("Combinazioni…"), QKeySequence(), [this] { ActCombinations(); });
    AMenu->addAction(FActCombinations);
    // Its items come from RebuildCombinationMenu. The FSources entry holds the untranslated
    // caption, next to the translated title.
    FCombinationMenu = AMenu->addMenu(QString::fromStdString(Translate("Applica una combinazione")));
    FSources[FCombinationMenu] = "Applica una combinazione";
}

// Titles come from EffectMenuGroupCaption(animated, family). This runs after the menu is built and
// after every rebuild of the script effects, and entries with no menu are skipped.
void TFormMain::UpdateEffectFamilyCaptions()
{
    for (const auto& [key, menu] : FEffectFamilyMenus)
        if (menu) menu->setTitle(QString::fromStdString(EffectMenuGroupCaption(key.first, key.second)));
}

// Fills both rebuilt lists, the script effects from the script library and the combination menu
// from the personal combinations.
void TFormMain::BindEffectEvents()
{
    RebuildScriptEffects();
    RebuildCombinationMenu();
}

void TFormMain::RebuildCombinationMenu()
{
    // Nothing to fill until BuildEffectsMenu has created the combination submenu.
    if (!FCombinationMenu) return;
    FCombinationMenu->clear();
    // The actions are unregistered before they are deleted, so the registry keeps no pointers to
    // the deleted actions.
    UnregisterDynamicActions(FCombinationActions);
    for (QAction* action : FCombinationActions) delete action;
    FCombinationActions.clear();
    // FCombinationList is replaced as a whole. This is why each action below refers to its row by
    // position and checks it again when fired.
    FCombinationList = CombinationRows(FPersonalCombinations);
    for (size_t k = 0; k < FCombinationList.size(); ++k) {
        const TEffectCombination& combination = FCombinationList[k];
        const std::string caption = EffectCombinationCaption(combination);
        // The lambda captures the row position k. When it fires, a k past the end of the current
        // list does nothing.
        QAction* action = NewEffectAction(caption, [this, k] {
            if (k < FCombinationList.size()) ApplyCombination(FCombinationList[k]);
        });
        action->setData(static_cast<int>(k));
        FCombinationMenu->addAction(action);
        FCombinationActions.push_back(action);
        // The id comes from CombinationActionId, so a stored shortcut follows the combination for
        // as long as that id does.
        RegisterEffectAction(CombinationActionId(combination), Translate("Effetti") + " › " + caption, action);
    }
    // An empty list gets a disabled placeholder item. It is not kept in FCombinationActions, and
    // the next clear() removes it.
    if (FCombinationList.empty()) {
        QAction* none = FCombinationMenu->addAction(QString::fromStdString(Translate("Nessuna combinazione")));
        none->setEnabled(false);
    }
}

// Both script submenus must exist, which means BuildEffectsMenu has already run. Otherwise there
// is nowhere to put the actions and the method returns.
void TFormMain::RebuildScriptEffects()
{
    const auto staticMenu = FEffectFamilyMenus.find({false, TEffectFamily::Script});
    const auto animatedMenu = FEffectFamilyMenus.find({true, TEffectFamily::Script});
    if (staticMenu == FEffectFamilyMenus.end() || animatedMenu == FEffectFamilyMenus.end()) return;
    UnregisterDynamicActions(FScriptEffectActions);
    for (QAction* action : FScriptEffectActions) {
        // Each old action is also taken out of FAnimatedEffectActions before deletion, so
        // UpdateEffectActions never touches a deleted action.
        std::erase(FAnimatedEffectActions, action);
        delete action;
    }
    FScriptEffectItems.clear();
    FScriptEffectActions.clear();
    FScriptEffectIds.clear();
    SyncScriptEffects(ScriptLibrary());
    // If the last applied effect was a script that is no longer in the library, FindEffect fails.
    // Then the last effect and its values are forgotten, and Repeat is disabled.
    if (!FLastEffect.empty() && !FindEffect(FLastEffect)) {
        FLastEffect.clear();
        FLastEffectValues.clear();
        if (FActRepeatEffect) FActRepeatEffect->setEnabled(false);
    }
    bool anyStatic = false, anyAnimated = false;
    for (int32_t i = 0; i < EffectCount(); ++i) {
        const TEffect& effect = EffectAt(i);
        if (effect.Family() != TEffectFamily::Script) continue;
        const bool animated = effect.Animated();
        (animated ? anyAnimated : anyStatic) = true;
        // The tag is the action's position in FScriptEffectIds and in FScriptEffectActions. When
        // fired, the effect is found again by its id, not by its position in the effect list.
        const int32_t tag = static_cast<int32_t>(FScriptEffectIds.size());
        FScriptEffectIds.push_back(effect.Id());
        QAction* action = NewEffectAction(effect.Name(), [this, tag] {
            if (tag < 0 || tag >= static_cast<int32_t>(FScriptEffectIds.size())) return;
            if (const TEffect* found = FindEffect(FScriptEffectIds[static_cast<size_t>(tag)])) ApplyEffect(*found);
        });
        // Each action goes into the animated or the static script submenu, according to the
        // effect.
        action->setData(tag);
        (animated ? animatedMenu : staticMenu)->second->addAction(action);
        FScriptEffectItems.push_back(action);
        FScriptEffectActions.push_back(action);
        if (animated) {
            FAnimatedEffectActions.push_back(action);
            // With an open document, an animated script effect is disabled at once for sheets,
            // tilesets and fonts. With no document it stays as created until UpdateEffectActions
            // runs.
            if (FDocument) action->setEnabled(!RefusesAnimatedEffects(FDocument));
        }
        // The "Effetti/" prefix plus the effect id is the key under which a user's shortcut for
        // this script effect is stored.
        RegisterEffectAction("Effetti/" + effect.Id(), Translate("Effetti") + " › " + effect.Name(), action);
    }
    // A script submenu is shown only when at least one script effect of its kind exists.
    staticMenu->second->menuAction()->setVisible(anyStatic);
    animatedMenu->second->menuAction()->setVisible(anyAnimated);
    UpdateEffectFamilyCaptions();
}

// Animated effects are enabled only for an open document that is not a sheet, tileset or font.
// Edit effect and Forget effect are enabled when the current layer index is valid and that layer
// carries an effect record.
void TFormMain::UpdateEffectActions()
{
    const bool refuses = RefusesAnimatedEffects(FDocument);
    for (QAction* action : FAnimatedEffectActions) action->setEnabled(FDocument && !refuses);
    bool remembers = false;
    if (FDocument && FContext) {
        const int32_t index = FContext->LayerIndex();
        remembers = index >= 0 && index < FDocument->LayerCount() && !FDocument->GetLayer(index).Effect().IsEmpty();
    }
    if (FActEditEffect) FActEditEffect->setEnabled(remembers);
    if (FActForgetEffect) FActForgetEffect->setEnabled(remembers);
}

// Applies an effect. It opens the dialog with the parameters stored for the effect if there are
// any, otherwise with the defaults from InitialEffectSettings. When the dialog is accepted, it
// saves the chosen values, then runs the effect and selects the layer it wrote.
void TFormMain::ApplyEffect(const TEffect& AEffect)
{
    if (!FDocument || !FHistory || !FContext) return;
    CommitFloating();
    FContext->CancelEdit();
    const std::string effectId = AEffect.Id();
    const auto& remembered = FPreferences->EffectParams();
    const auto stored = remembered.find(effectId);
    // Layer and frame are read before the dialog opens. The same pair goes to the dialog and to
    // RunEffect.
    const int32_t layer = FContext->LayerIndex(), frame = FContext->FrameIndex();
    TEffectSettings settings = InitialEffectSettings(AEffect, *FDocument, frame, stored != remembered.end(),
                                                     stored != remembered.end() ? stored->second : std::string());
    // The film strip's range when the current frame lies inside it, else the current frame.
    SelectedFrames(settings.SelectedFrom, settings.SelectedTo);
    // This identity is compared after the dialog closes. A different document at that point
    // abandons the apply.
    const uint64_t identity = FDocument->Identity();
    {
        // The scope ends the dialog's life before the effect runs on the document.
        TFormEffect dialog(this, FTheme, *FDocument, AEffect, settings, layer, frame, false);
        if (dialog.exec() != QDialog::Accepted) return;
        settings = dialog.GetSettings();
    }
    // The dialog may have outlived the document it was opened on, or the effect itself.
    const TEffect* effect = FindEffect(effectId);
    if (!effect || !FDocument || FDocument->Identity() != identity) return;
    const std::string values = EffectSettingsToJson(*effect, settings, false);
    // The values are stored as the effect's parameters and as the last effect before running it.
    // So they are kept even if RunEffect then throws.
    FPreferences->EffectParams()[effectId] = values;
    FLastEffect = effectId;
    FLastEffectValues = values;
    if (FActRepeatEffect) FActRepeatEffect->setEnabled(true);
    try {
        const int32_t written = RunEffect(*FDocument, *FHistory, *effect, settings, layer, frame);
        // A negative result means no layer is selected.
        if (written >= 0) FContext->SetLayerIndex(written);
        SetStatusMessage(TranslateFmt("Effetto applicato: %s", EffectCaption(*effect)));
    } catch (const ESpriteError& error) {
        ShowError(error.what());
    }
    UpdateLayerControls();
}

// Repeat goes through the dialog again. Since ApplyEffect stored the values under the effect's id,
// the dialog opens on the values used last.
void TFormMain::ActRepeatEffect()
{
    if (FLastEffect.empty()) return;
    if (const TEffect* effect = FindEffect(FLastEffect)) ApplyEffect(*effect);
}

// There is no dialog here. The combination runs on the current layer and frame, and the layer it
// writes is selected.
void TFormMain::ApplyCombination(const TEffectCombination& ACombination)
{
    if (!FDocument || !FHistory || !FContext) return;
    CommitFloating();
    FContext->CancelEdit();
    // A copy: the list it came from is rebuilt when the menu is.
    const TEffectCombination combination = ACombination;
    try {
        const int32_t written =
            RunEffectCombination(*FDocument, *FHistory, combination, FContext->LayerIndex(), FContext->FrameIndex());
        if (written >= 0) FContext->SetLayerIndex(written);
        SetStatusMessage(TranslateFmt("Combinazione applicata: %s", EffectCombinationCaption(combination)));
    } catch (const ESpriteError& error) {
        ShowError(error.what());
    }
    UpdateLayerControls();
}

// The dialog receives the personal combinations and the last effect with its values. Changes are
// taken whether or not the dialog was accepted. A chosen combination is applied only while the
// same document is still open.
void TFormMain::ActCombinations()
{
    if (!FDocument || !FContext) return;
    CommitFloating();
    FContext->CancelEdit();
    const uint64_t identity = FDocument->Identity();
    TFormEffectCombinations dialog(this, FTheme, *FDocument, FContext->LayerIndex(), FContext->FrameIndex(),
                                   FPersonalCombinations, FLastEffect, FLastEffectValues);
    dialog.exec();
    if (dialog.Changed()) {
        FPersonalCombinations = dialog.Personal();
        // In capture mode nothing is written to disk. A failed save is reported, but the new list
        // is still kept in memory and in the menu.
        if (!FOptions.CaptureMode) {
            try {
                SaveEffectCombinations(EffectCombinationsFileName(), FPersonalCombinations);
            } catch (const std::exception& error) {
                ShowError(Translate("Non riesco a salvare le combinazioni personali: ") + error.what());
            }
        }
        RebuildCombinationMenu();
    }
    if (dialog.HasChoice() && FDocument && FDocument->Identity() == identity) ApplyCombination(dialog.Chosen());
}

// Redraws an effect layer with new values. The dialog works on a copy of the document from which
// that layer's effect has been stripped, with the live selection copied in. The real document
// stays untouched until the dialog is accepted.
void TFormMain::EditLayerEffect(int32_t ALayer)
{
    if (!FDocument || !FHistory || !FContext) return;
    CommitFloating();
    FContext->CancelEdit();
    if (ALayer < 0 || ALayer >= FDocument->LayerCount() || FDocument->GetLayer(ALayer).Effect().IsEmpty()) return;
    const uint64_t identity = FDocument->Identity();
    int32_t sourceLayer = -1, sourceFrame = -1;
    std::string effectId;
    TEffectSettings settings;
    std::unique_ptr<TSpriteDocument> copy;
    try {
        // LayerEffectOf also reports the source layer and frame the effect was drawn from. The
        // dialog and the new-layer fallback use them in place of the current layer.
        const TEffect& effect = LayerEffectOf(*FDocument, ALayer, sourceLayer, sourceFrame);
        effectId = effect.Id();
        settings = LayerEffectSettings(*FDocument, ALayer);
        // The settings saved on the layer are adjusted by SettingsForRegenerate before the dialog
        // sees them.
        settings = SettingsForRegenerate(*FDocument, effect, settings, FDocument->GetLayer(ALayer).Effect());
        copy = CloneDocument(*FDocument);
        copy->SetSelection(FDocument->Selection());
        StripLayerEffect(*copy, ALayer);
    } catch (const ESpriteError& error) {
        ShowError(error.what());
        return;
    }
    {
        TFormEffect dialog(this, FTheme, *copy, *FindEffect(effectId), settings, sourceLayer, sourceFrame, true);
        if (dialog.exec() != QDialog::Accepted) return;
        settings = dialog.GetSettings();
    }
    // The copy was only needed by the dialog and is released before the real document changes.
    copy.reset();
    const TEffect* effect = FindEffect(effectId);
    if (!effect || !FDocument || FDocument->Identity() != identity) return;
    // The layer index is checked again against the current layer count before the layer is read.
    if (ALayer >= FDocument->LayerCount()) return;
    const std::string title = Translate("Modifica l'effetto");
    // A layer touched up by hand after the effect needs the user's confirmation, because redrawing
    // erases those touch-ups. In capture mode the redraw goes ahead without asking.
    if (FDocument->GetLayer(ALayer).Effect().HandEdited && !FOptions.CaptureMode &&
        !ShowConfirm(this, FTheme, title,
                     Translate("Il livello è stato ritoccato a mano dopo l'effetto: ridisegnarlo cancella i ritocchi."),
                     TrNoop("Ridisegna"), "Annulla"))
        return;
    try {
        int32_t written = -1;
        // A redraw refused with EEffectFramesInUse can become a fresh application of the effect on
        // a new layer, from the source layer and frame. Other ESpriteError failures, from either
        // path, reach the outer catch.
        try {
            written = RunRegenerateEffect(*FDocument, *FHistory, ALayer, settings);
        } catch (const EEffectFramesInUse& error) {
            // In capture mode no question is asked, and nothing is written.
            if (FOptions.CaptureMode) return;
            const std::string question =
                std::string(error.what()) + " " + Translate("Applicare l'effetto con i valori nuovi in un livello nuovo?");
            if (!ShowConfirm(this, FTheme, title, question, TrNoop("Livello nuovo"), "Annulla")) return;
            written = RunEffect(*FDocument, *FHistory, *effect, settings, sourceLayer, sourceFrame);
        }
        if (written >= 0) FContext->SetLayerIndex(written);
        SetStatusMessage(TranslateFmt("Effetto ridisegnato: %s", EffectCaption(*effect)));
    } catch (const ESpriteError& error) {
        ShowError(error.what());
    }
    UpdateLayerControls();
}

void TFormMain::ActEditEffect()
{
    if (FContext) EditLayerEffect(FContext->LayerIndex());
}

void TFormMain::LayerEditEffect(int32_t ALayer)
{
    // The layer is selected first, so the context's current layer is the one whose effect is being
    // edited.
    if (!FDocument || !FContext || ALayer < 0 || ALayer >= FDocument->LayerCount()) return;
    FContext->SetLayerIndex(ALayer);
    EditLayerEffect(ALayer);
}

void TFormMain::ActForgetEffect()
{
    if (!FDocument || !FHistory || !FContext) return;
    const int32_t index = FContext->LayerIndex();
    // Runs only when the current layer exists and has an effect record. This is the same condition
    // that enables the Forget action.
    if (index < 0 || index >= FDocument->LayerCount() || FDocument->GetLayer(index).Effect().IsEmpty()) return;
    try {
        TLayerOps(*FDocument, *FHistory).ForgetEffect(index);
    } catch (const ESpriteError& error) {
        ShowError(error.what());
    }
    // Layer controls are refreshed whether or not ForgetEffect threw.
    UpdateLayerControls();
}

} // namespace qm
