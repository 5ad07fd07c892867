// The "Effetti" menu and the effect commands: applying one effect through its dialog, repeating
// the last one, the combinations, script effects, and redrawing or forgetting an effect layer.

#include "mainwindow/parts/UEffectsPart.h"

#include "effects/UEffectCombinations.h"
#include "effects/UEffectDialogRules.h"
#include "effects/UEffectOps.h"
#include "effects/ui/UPreviewWorker.h"
#include "mainwindow/UFormEffect.h"
#include "mainwindow/UFormEffectCombinations.h"
#include "files/UProjectFile.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/ULayerOps.h"
#include "scripting/UScriptEffect.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/ui/UFormScriptEditor.h"
#include "shell/UPreferences.h"
#include "shell/UTheme.h"
#include "shell/ui/UFormChoice.h"
#include "tools/UToolContext.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace qm {

namespace {

// Animated effects have no place in sheets, tilesets and fonts.
bool RefusesAnimatedEffects(const TSpriteDocument* ADocument)
{
    // A null document refuses nothing, so animated effects are refused only for a real sheet,
    // tileset or font document.
    return ADocument && (ADocument->Sheet().IsSheet() || ADocument->Tileset() || ADocument->Font());
}

} // namespace

TEffectsPart::TEffectsPart(IWindowHost& AHost) : TWindowPart(AHost)
{
    // In capture mode the personal combinations are not loaded, which leaves the list and
    // FCombinationsProblem empty. Otherwise any load problem waits in FCombinationsProblem until
    // ReportCombinationsProblem shows it.
    if (!FHost.StartOptions().CaptureMode)
        FPersonalCombinations = LoadEffectCombinations(EffectCombinationsFileName(), FCombinationsProblem);
}

void TEffectsPart::AddMenuCommands(TMenuCommands& ACommands)
{
    // Only the edit and forget commands are fixed here. The effect, repeat and combination actions
    // are created later, in MenusBuilt.
    ACommands.emplace("ActEditEffect", [this] { ActEditEffect(); });
    ACommands.emplace("ActForgetEffect", [this] { ActForgetEffect(); });
    AddScriptMenuCommands(ACommands);
}

// The script library's refresh is stopped when the part goes away.
TEffectsPart::~TEffectsPart() { ScriptLibrary().StopRefresh(); }

void TEffectsPart::MenusBuilt()
{
    // Scripts are read first. BuildEffectsMenu then creates the family submenus that
    // RebuildScriptEffects needs, and RebuildScriptEffects returns early when they are missing.
    ReadScripts();
    FActEditEffect = FHost.CommandAction("ActEditEffect");
    FActForgetEffect = FHost.CommandAction("ActForgetEffect");
    if (QMenu* menu = FHost.TopMenu("Effetti")) BuildEffectsMenu(menu);
    FScriptMenu = FHost.TopMenu("Script");
    // This records how many actions the Script menu has before any script entries are added.
    FScriptFixedCount = FScriptMenu ? static_cast<int>(FScriptMenu->actions().size()) : 0;
    RebuildScriptEffects();
    RebuildCombinationMenu();
    RebuildScriptMenu();
}

void TEffectsPart::Retranslated()
{
    UpdateEffectFamilyCaptions();
    RebuildCombinationMenu();
    RebuildScriptMenu();
    // Hidden or shown, the editor keeps its texts for the next opening.
    if (FScriptEditor) FScriptEditor->Retranslate();
}

void TEffectsPart::ReportCombinationsProblem()
{
    if (!FCombinationsProblem.empty()) FHost.SetStatusMessage(FCombinationsProblem);
}

void TEffectsPart::EnableAnimatedEffects(bool AEnabled)
{
    // The list holds the built-in animated effect actions and the animated script effect actions.
    for (QAction* action : FAnimatedEffectActions) action->setEnabled(AEnabled);
}

QAction* TEffectsPart::NewEffectAction(const std::string& ACaption, std::function<void()> AOnExecute)
{
    // The action is parented to the dialog owner. Its connection uses the action as context, so
    // deleting the action also drops the handler.
    auto* action = new QAction(QString::fromStdString(ACaption), FHost.DialogOwner());
    QObject::connect(action, &QAction::triggered, action, [this, action, handler = std::move(AOnExecute)] {
        // The handler runs only when ActionListExecute returns true for this action.
        if (FHost.ActionListExecute(action) && handler) handler();
    });
    return action;
}

void TEffectsPart::RegisterEffectAction(const std::string& AId, const std::string& AName, QAction* AAction)
{
    // The registry gives it the key the user stored for it.
    FHost.RegisterDynamicAction(AId, AName, AAction);
}

QAction* TEffectsPart::EffectAction(const std::string& AEffectId) const
{
    // Built-in actions are matched through their "effectId" property. Script actions are matched
    // by position, because FScriptEffectIds and FScriptEffectActions run in parallel.
    for (QAction* action : FEffectActions)
        if (const QVariant id = action->property("effectId"); id.isValid() && id.toString().toStdString() == AEffectId)
            return action;
    for (size_t i = 0; i < FScriptEffectIds.size() && i < FScriptEffectActions.size(); ++i)
        if (FScriptEffectIds[i] == AEffectId) return FScriptEffectActions[i];
    return nullptr;
}

void TEffectsPart::BuildEffectsMenu(QMenu* AMenu)
{
    bool separated = false;
    for (const TEffectMenuGroup& group : EffectMenuGroups()) {
        // A single separator goes before the first animated group, so every animated group after
        // it shares that separator.
        if (group.Animated && !separated) {
            AMenu->addSeparator();
            separated = true;
        }
        // Titled by UpdateEffectFamilyCaptions.
        QMenu* submenu = FHost.NewMenu(AMenu, group.Source);
        // Submenus are keyed by the pair (animated, family). RebuildScriptEffects looks up the two
        // Script entries by this key.
        FEffectFamilyMenus[{group.Animated, group.Family}] = submenu;
        // Script effects arrive with the script library; their submenus wait for them hidden.
        if (group.Family == TEffectFamily::Script) submenu->menuAction()->setVisible(false);
        for (const int32_t index : group.Effects) {
            const TEffect& effect = EffectAt(index);
            QAction* action = FHost.NewAction(effect.Name(), QKeySequence(), [this, index] {
                // The index is checked again when the action is triggered, and the effect is
                // looked up only then.
                if (index >= 0 && index < EffectCount()) ApplyEffect(EffectAt(index));
            });
            action->setData(index);
            action->setProperty("effectId", QString::fromStdString(effect.Id()));
            submenu->addAction(action);
            FEffectActions.push_back(action);
            if (group.Animated) FAnimatedEffectActions.push_back(action);
        }
    }
    UpdateEffectFamilyCaptions();
    AMenu->addSeparator();
    FActRepeatEffect = FHost.NewAction(TrNoop("Ripeti l'ultimo effetto…"), QKeySequence(), [this] { ActRepeatEffect(); });
    // Repeat stays disabled until an effect has been applied through its dialog, or after
    // RebuildScriptEffects forgets the last effect.
    FActRepeatEffect->setEnabled(false);
    AMenu->addAction(FActRepeatEffect);
    AMenu->addSeparator();
    FActCombinations = FHost.NewAction(TrNoop("Combinazioni…"), QKeySequence(), [this] { ActCombinations(); });
    AMenu->addAction(FActCombinations);
    // The combination submenu starts empty, and RebuildCombinationMenu fills it.
    FCombinationMenu = FHost.NewMenu(AMenu, "Applica una combinazione");
}

void TEffectsPart::UpdateEffectFamilyCaptions()
{
    for (const auto& [key, menu] : FEffectFamilyMenus)
        if (menu) menu->setTitle(QString::fromStdString(EffectMenuGroupCaption(key.first, key.second)));
}

void TEffectsPart::RebuildCombinationMenu()
{
    if (!FCombinationMenu) return;
    FCombinationMenu->clear();
    // The old combination actions are unregistered and deleted before the list is cleared, so no
    // stale action stays registered or in the menu.
    FHost.UnregisterDynamicActions(FCombinationActions);
    for (QAction* action : FCombinationActions) delete action;
    FCombinationActions.clear();
    FCombinationList = CombinationRows(FPersonalCombinations);
    for (size_t k = 0; k < FCombinationList.size(); ++k) {
        const TEffectCombination& combination = FCombinationList[k];
        const std::string caption = EffectCombinationCaption(combination);
        QAction* action = NewEffectAction(caption, [this, k] {
            // The lambda holds only the row number and checks it against the current list, because
            // the list is replaced on every rebuild.
            if (k < FCombinationList.size()) ApplyCombination(FCombinationList[k]);
        });
        action->setData(static_cast<int>(k));
        FCombinationMenu->addAction(action);
        FCombinationActions.push_back(action);
        RegisterEffectAction(CombinationActionId(combination), Translate("Effetti") + " › " + caption, action);
    }
    if (FCombinationList.empty()) {
        // The placeholder entry is owned by the menu and is not kept in FCombinationActions. The
        // clear() at the start of the next rebuild removes it.
        QAction* none = FCombinationMenu->addAction(QString::fromStdString(Translate("Nessuna combinazione")));
        none->setEnabled(false);
    }
}

void TEffectsPart::RebuildScriptEffects()
{
    const auto staticMenu = FEffectFamilyMenus.find({false, TEffectFamily::Script});
    const auto animatedMenu = FEffectFamilyMenus.find({true, TEffectFamily::Script});
    // Before BuildEffectsMenu has made both Script submenus, nothing is rebuilt.
    if (staticMenu == FEffectFamilyMenus.end() || animatedMenu == FEffectFamilyMenus.end()) return;
    FHost.UnregisterDynamicActions(FScriptEffectActions);
    for (QAction* action : FScriptEffectActions) {
        // Each action is taken out of the animated list before it is deleted, so
        // EnableAnimatedEffects and UpdateEffectActions never reach a deleted action.
        std::erase(FAnimatedEffectActions, action);
        delete action;
    }
    FScriptEffectItems.clear();
    FScriptEffectActions.clear();
    FScriptEffectIds.clear();
    // A closed effect dialog's render may still be ending on its thread, reading the effect it was given.
    JoinRetiredPreviewWorkers();
    // While the library is read the registry keeps the script effects it has.
    if (!ScriptLibrary().Refreshing()) SyncScriptEffects(ScriptLibrary());
    // When the last effect no longer exists after syncing, repeating is forgotten and disabled.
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
        // The tag is the action's index into FScriptEffectIds. The trigger looks the effect up by
        // id again, so a removed effect is simply ignored.
        const int32_t tag = static_cast<int32_t>(FScriptEffectIds.size());
        FScriptEffectIds.push_back(effect.Id());
        QAction* action = NewEffectAction(effect.Name(), [this, tag] {
            if (tag < 0 || tag >= static_cast<int32_t>(FScriptEffectIds.size())) return;
            if (const TEffect* found = FindEffect(FScriptEffectIds[static_cast<size_t>(tag)])) ApplyEffect(*found);
        });
        action->setData(tag);
        (animated ? animatedMenu : staticMenu)->second->addAction(action);
        FScriptEffectItems.push_back(action);
        FScriptEffectActions.push_back(action);
        if (animated) {
            FAnimatedEffectActions.push_back(action);
            // With a document, an animated script action is enabled according to that document at
            // once. Without one, it keeps the default enabled state until UpdateEffectActions
            // runs.
            if (FHost.Document()) action->setEnabled(!RefusesAnimatedEffects(FHost.Document()));
        }
        RegisterEffectAction("Effetti/" + effect.Id(), Translate("Effetti") + " › " + effect.Name(), action);
    }
    // Each Script submenu is shown only when it received at least one effect.
    staticMenu->second->menuAction()->setVisible(anyStatic);
    animatedMenu->second->menuAction()->setVisible(anyAnimated);
    UpdateEffectFamilyCaptions();
}

void TEffectsPart::UpdateEffectActions()
{
    // Animated effects are enabled only when there is a document and that document does not refuse
    // them.
    const bool refuses = RefusesAnimatedEffects(FHost.Document());
    for (QAction* action : FAnimatedEffectActions) action->setEnabled(FHost.Document() && !refuses);
    bool remembers = false;
    if (FHost.Document() && FHost.Context()) {
        const int32_t index = FHost.Context()->LayerIndex();
        // Edit and forget need an active layer inside the layer range whose stored effect is not
        // empty.
        remembers = index >= 0 && index < FHost.Document()->LayerCount() && !FHost.Document()->GetLayer(index).Effect().IsEmpty();
    }
    if (FActEditEffect) FActEditEffect->setEnabled(remembers);
    if (FActForgetEffect) FActForgetEffect->setEnabled(remembers);
}

void TEffectsPart::ApplyEffect(const TEffect& AEffect, std::optional<bool> APerFrame)
{
    // Nothing happens when a script run is refused or when the document, history or context is
    // missing.
    if (ScriptRunRefused(nullptr) || !FHost.Document() || !FHost.History() || !FHost.Context()) return;
    FHost.PrepareCommand();
    const std::string effectId = AEffect.Id();
    const auto& remembered = FHost.Preferences().EffectParams();
    const auto stored = remembered.find(effectId);
    const int32_t layer = FHost.Context()->LayerIndex(), frame = FHost.Context()->FrameIndex();
    // The parameters remembered in the preferences for this effect id are passed on only when an
    // entry exists.
    TEffectSettings settings = InitialEffectSettings(AEffect, *FHost.Document(), frame, stored != remembered.end(),
                                                     stored != remembered.end() ? stored->second : std::string());
    // A given per-frame choice overrides the initial settings. Repeating passes the one used last
    // time.
    if (APerFrame) settings.PerFrame = *APerFrame;
    // The film strip's range when the current frame lies inside it, else the current frame.
    FHost.Frames().SelectedFrames(settings.SelectedFrom, settings.SelectedTo);
    const uint64_t identity = FHost.Document()->Identity();
    {
        // The dialog lives in its own scope, so it is destroyed before the effect runs.
        TFormEffect dialog(FHost.DialogOwner(), FHost.Theme(), *FHost.Document(), AEffect, settings, layer, frame, false);
        if (dialog.exec() != QDialog::Accepted) return;
        settings = dialog.GetSettings();
    }
    // The dialog may have outlived the document it was opened on, or the effect itself.
    const TEffect* effect = FindEffect(effectId);
    if (!effect || !FHost.Document() || FHost.Document()->Identity() != identity) return;
    // The values are stored in the preferences and as the last effect before the run. A run that
    // throws can therefore still be repeated with them.
    const std::string values = EffectSettingsToJson(*effect, settings, false);
    FHost.Preferences().EffectParams()[effectId] = values;
    FLastEffect = effectId;
    FLastEffectValues = values;
    FLastPerFrame = settings.PerFrame;
    if (FActRepeatEffect) FActRepeatEffect->setEnabled(true);
    try {
        // RunEffect returns the layer it wrote. A negative value makes MoveToWrittenLayer do
        // nothing.
        const int32_t written = RunEffect(*FHost.Document(), *FHost.History(), *effect, settings, layer, frame);
        MoveToWrittenLayer(layer, written);
        FHost.SetStatusMessage(
            WithLinkedFramesNote(TranslateFmt("Effetto applicato: %s", EffectCaption(*effect)), *FHost.Document(), written));
    } catch (const ESpriteError& error) {
        FHost.ShowError(error.what());
    }
    FHost.UpdateLayerControls();
}

void TEffectsPart::MoveToWrittenLayer(int32_t AActive, int32_t AWritten)
{
    // A negative layer means nothing was written, so the history and the active layer stay as they
    // are.
    if (AWritten < 0) return;
    // The step just run goes back to the layer that was active when it is undone.
    FHost.History()->SetLastLayers(AActive, AWritten);
    FHost.Context()->SetLayerIndex(AWritten);
}

void TEffectsPart::ActRepeatEffect()
{
    if (FLastEffect.empty()) return;
    // Repeating opens the dialog again. Its values come from the preferences written by the last
    // ApplyEffect, not from FLastEffectValues.
    if (const TEffect* effect = FindEffect(FLastEffect)) ApplyEffect(*effect, FLastPerFrame);
}

void TEffectsPart::ApplyCombination(const TEffectCombination& ACombination)
{
    if (!FHost.Document() || !FHost.History() || !FHost.Context()) return;
    FHost.PrepareCommand();
    // A copy: the list it came from is rebuilt when the menu is.
    const TEffectCombination combination = ACombination;
    try {
        const int32_t layer = FHost.Context()->LayerIndex();
        // A combination runs without a dialog, on the active layer and frame. Any ESpriteError is
        // shown as an error.
        const int32_t written =
            RunEffectCombination(*FHost.Document(), *FHost.History(), combination, layer, FHost.Context()->FrameIndex());
        MoveToWrittenLayer(layer, written);
        FHost.SetStatusMessage(WithLinkedFramesNote(
            TranslateFmt("Combinazione applicata: %s", EffectCombinationCaption(combination)), *FHost.Document(), written));
    } catch (const ESpriteError& error) {
        FHost.ShowError(error.what());
    }
    FHost.UpdateLayerControls();
}

void TEffectsPart::ActCombinations()
{
    if (!FHost.Document() || !FHost.Context()) return;
    FHost.PrepareCommand();
    const uint64_t identity = FHost.Document()->Identity();
    // The dialog edits a copy of the personal combinations and is also given the last effect and
    // its values.
    TFormEffectCombinations dialog(FHost.DialogOwner(), FHost.Theme(), *FHost.Document(), FHost.Context()->LayerIndex(), FHost.Context()->FrameIndex(),
                                   FPersonalCombinations, FLastEffect, FLastEffectValues);
    dialog.exec();
    if (dialog.Changed()) {
        FPersonalCombinations = dialog.Personal();
        // A failed save is reported, but the changed list is still kept in memory and put into the
        // menu.
        if (!FHost.StartOptions().CaptureMode) {
            try {
                SaveEffectCombinations(EffectCombinationsFileName(), FPersonalCombinations);
            } catch (const std::exception& error) {
                FHost.ShowError(Translate("Non riesco a salvare le combinazioni personali: ") + error.what());
            }
        }
        RebuildCombinationMenu();
    }
    // A chosen combination is applied only if the document that was active when the dialog opened
    // is still active.
    if (dialog.HasChoice() && FHost.Document() && FHost.Document()->Identity() == identity) ApplyCombination(dialog.Chosen());
}

void TEffectsPart::EditLayerEffect(int32_t ALayer)
{
    if (!FHost.Document() || !FHost.History() || !FHost.Context()) return;
    FHost.PrepareCommand();
    // The call is ignored unless the layer exists and carries a stored effect.
    if (ALayer < 0 || ALayer >= FHost.Document()->LayerCount() || FHost.Document()->GetLayer(ALayer).Effect().IsEmpty()) return;
    const uint64_t identity = FHost.Document()->Identity();
    int32_t sourceLayer = -1, sourceFrame = -1;
    std::string effectId;
    TEffectSettings settings;
    std::unique_ptr<TSpriteDocument> copy;
    try {
        // The stored effect names its source layer and frame, and the dialog opens on those.
        const TEffect& effect = LayerEffectOf(*FHost.Document(), ALayer, sourceLayer, sourceFrame);
        effectId = effect.Id();
        settings = LayerEffectSettings(*FHost.Document(), ALayer);
        settings = SettingsForRegenerate(*FHost.Document(), effect, settings, FHost.Document()->GetLayer(ALayer).Effect());
        // The dialog previews on a copy of the document as shown, with this layer's effect
        // stripped out.
        copy = CloneDocumentAsShown(*FHost.Document());
        StripLayerEffect(*copy, ALayer);
    } catch (const ESpriteError& error) {
        FHost.ShowError(error.what());
        return;
    }
    {
        TFormEffect dialog(FHost.DialogOwner(), FHost.Theme(), *copy, *FindEffect(effectId), settings, sourceLayer, sourceFrame, true);
        if (dialog.exec() != QDialog::Accepted) return;
        settings = dialog.GetSettings();
    }
    // The copy is released before anything runs on the real document.
    copy.reset();
    const TEffect* effect = FindEffect(effectId);
    if (!effect || !FHost.Document() || FHost.Document()->Identity() != identity) return;
    // The layer count is checked again, because layers may have been removed while the dialog was
    // open.
    if (ALayer >= FHost.Document()->LayerCount()) return;
    const std::string title = Translate("Modifica l'effetto");
    // A layer retouched by hand after its effect needs confirmation before it is redrawn. In
    // capture mode it is redrawn without asking.
    if (FHost.Document()->GetLayer(ALayer).Effect().HandEdited && !FHost.StartOptions().CaptureMode &&
        !ShowConfirm(FHost.DialogOwner(), FHost.Theme(), title,
                     Translate("Il livello è stato ritoccato a mano dopo l'effetto: ridisegnarlo cancella i ritocchi."),
                     TrNoop("Ridisegna"), "Annulla"))
        return;
    const int32_t activeLayer = FHost.Context()->LayerIndex();
    try {
        int32_t written = -1;
        try {
            written = RunRegenerateEffect(*FHost.Document(), *FHost.History(), ALayer, settings);
        } catch (const EEffectFramesInUse& error) {
            // When the effect's frames are in use, capture mode gives up. Otherwise the user may
            // run the effect with the new values from its source layer and frame into a new layer.
            if (FHost.StartOptions().CaptureMode) return;
            const std::string question =
                std::string(error.what()) + " " + Translate("Applicare l'effetto con i valori nuovi in un livello nuovo?");
            if (!ShowConfirm(FHost.DialogOwner(), FHost.Theme(), title, question, TrNoop("Livello nuovo"), "Annulla")) return;
            written = RunEffect(*FHost.Document(), *FHost.History(), *effect, settings, sourceLayer, sourceFrame);
        }
        // The layer active before the redraw is the one the history returns to on undo.
        MoveToWrittenLayer(activeLayer, written);
        FHost.SetStatusMessage(
            WithLinkedFramesNote(TranslateFmt("Effetto ridisegnato: %s", EffectCaption(*effect)), *FHost.Document(), written));
    } catch (const ESpriteError& error) {
        FHost.ShowError(error.what());
    }
    FHost.UpdateLayerControls();
}

void TEffectsPart::ActEditEffect()
{
    if (FHost.Context()) EditLayerEffect(FHost.Context()->LayerIndex());
}

void TEffectsPart::LayerEditEffect(int32_t ALayer)
{
    if (!FHost.Document() || !FHost.Context() || ALayer < 0 || ALayer >= FHost.Document()->LayerCount()) return;
    // The layer is made active first, so the edit works on the layer that is shown as selected.
    FHost.Context()->SetLayerIndex(ALayer);
    EditLayerEffect(ALayer);
}

void TEffectsPart::ActForgetEffect()
{
    if (!FHost.Document() || !FHost.History() || !FHost.Context()) return;
    const int32_t index = FHost.Context()->LayerIndex();
    // Forgetting needs an active layer inside the layer range that carries a stored effect. An
    // ESpriteError is shown, and the layer controls are updated either way.
    if (index < 0 || index >= FHost.Document()->LayerCount() || FHost.Document()->GetLayer(index).Effect().IsEmpty()) return;
    try {
        TLayerOps(*FHost.Document(), *FHost.History()).ForgetEffect(index);
    } catch (const ESpriteError& error) {
        FHost.ShowError(error.what());
    }
    FHost.UpdateLayerControls();
}

} // namespace qm
