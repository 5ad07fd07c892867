// The "Palette" and "Gruppi" side panels and the Palette menu: colours, groups, properties and
// lock; palette files, the library and the variants.

#include "mainwindow/parts/UPalettePart.h"

#include "mainwindow/parts/UPartWidgets.h"

#include "algorithms/UPaletteMapping.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "operations/UEditingCommandRules.h"
#include "operations/UPaletteFiles.h"
#include "operations/UPaletteLibrary.h"
#include "operations/UPaletteOps.h"
#include "operations/UPalettePreset.h"
#include "operations/ui/UFormColorEdit.h"
#include "operations/ui/UFormPaletteProperties.h"
#include "shell/UTheme.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormImportReport.h"
#include "shell/ui/UInputQuery.h"
#include "tools/UToolContext.h"
#include "views/UDockLayout.h"
#include "views/UPaletteGroupsView.h"
#include "views/UPaletteView.h"
#include "views/UPixelIcon.h"
#include "views/USidePanel.h"
#include "views/core/UDocumentSession.h"
#include "views/core/USessionTexts.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

namespace qm {

namespace {

// Short helper to turn a std::string into a QString for Qt calls.
QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// The first entry combines every pattern, so all supported formats show at once. The later entries
// narrow to one format each.
constexpr const char* kImportFilter =
    TrNoop("Palette (*.gpl;*.hex;*.png)|*.gpl;*.hex;*.png|GIMP (*.gpl)|*.gpl|Hex (*.hex)|*.hex|Immagine PNG (*.png)|*.png");
constexpr const char* kExtractFilter = TrNoop("Immagine PNG (*.png)|*.png");
constexpr const char* kExportFilter = TrNoop("GIMP (*.gpl)|*.gpl|Hex (*.hex)|*.hex|Immagine PNG (*.png)|*.png");

// Adds a note when the palette was linked before a palette was applied. For example, "Palette Sky:
// 16 colori" gets " · " and the translated note appended.
std::string WithLinkNote(std::string AText, bool AWasLinked)
{
    if (AWasLinked) AText += " · " + Translate("la palette non è più collegata al file");
    return AText;
}

} // namespace

// Each Palette menu action name maps to a lambda that calls the matching handler on this part.
void TPalettePart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.insert({
        {"ActAddColor", [this] { ActAddColor(); }},
        {"ActDuplicateColor", [this] { ActDuplicateColor(); }},
        {"ActEditColor", [this] { ActEditColor(); }},
        {"ActRenameColor", [this] { ActRenameColor(); }},
        {"ActRemoveColor", [this] { ActRemoveColor(); }},
        {"ActNewGroup", [this] { ActNewGroup(); }},
        {"ActRenameGroup", [this] { ActRenameGroup(); }},
        {"ActSortGroup", [this] { ActSortGroup(); }},
        {"ActDeleteGroup", [this] { ActDeleteGroup(); }},
        {"ActPaletteProperties", [this] { ActPaletteProperties(); }},
        {"ActLockPalette", [this] { ActLockPalette(); }},
        {"ActImportPalette", [this] { ActImportPalette(); }},
        {"ActExtractPalette", [this] { ActExtractPalette(); }},
        {"ActExportPalette", [this] { ActExportPalette(); }},
        {"ActPaletteLibrary", [this] { ActPaletteLibrary(); }},
        {"ActSaveToLibrary", [this] { ActSaveToLibrary(); }},
        {"ActNewVariant", [this] { ActNewVariant(); }},
        {"ActRenameVariant", [this] { ActRenameVariant(); }},
        {"ActDeleteVariant", [this] { ActDeleteVariant(); }},
        {"ActLinkPalette", [this] { ActLinkPalette(); }},
        {"ActReloadPalette", [this] { ActReloadPalette(); }},
        {"ActUnlinkPalette", [this] { ActUnlinkPalette(); }},
    });
}

// Builds two side panels. "Palette" holds header info, link and lock buttons, a colour button row,
// a variant row, a hidden link row and the palette view. "Gruppi" holds group buttons and the
// groups view. Both views share the host's context.
void TPalettePart::BuildWidgets()
{
    const std::shared_ptr<TTheme> theme = FHost.Theme();
    const auto button = [&theme](QWidget* AParent, TIconId AIcon, const std::string& AHint, std::function<void()> AOnClick) {
        return NewIconButton(AParent, theme, AIcon, AHint, std::move(AOnClick));
    };
    FPaletteSection = FHost.AddSidePanel("palette", TIconId::PanelPalette, Translate("Palette"));
    FPaletteInfo = new QLabel;
    FPaletteInfo->resize(64, 24);
    FPaletteInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
    FPaletteInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    HeaderTool(FPaletteSection, FPaletteInfo, 4);
    FLinkButton = HeaderTool(FPaletteSection, button(nullptr, TIconId::Link, "Collega la palette a un file .gpl",
                                                     [this] { ActLinkPalette(); }));
    FLockButton = HeaderTool(FPaletteSection, button(nullptr, TIconId::Unlock, "Blocca o sblocca la palette",
                                                     [this] { ActLockPalette(); }), 0);
    QWidget* paletteButtons = NewRow(nullptr, 26);
    FPaletteSection->AddContent(paletteButtons, QMargins(0, 8, 0, 0));
    button(paletteButtons, TIconId::Plus, "Aggiungi colore", [this] { ActAddColor(); });
    button(paletteButtons, TIconId::Duplicate, "Duplica colore", [this] { ActDuplicateColor(); });
    button(paletteButtons, TIconId::Pencil, "Modifica colore (doppio clic)", [this] { ActEditColor(); });
    button(paletteButtons, TIconId::Trash, "Rimuovi colore", [this] { ActRemoveColor(); });
    QWidget* variantRow = NewRow(nullptr, 26);
    FPaletteSection->AddContent(variantRow, QMargins(0, 6, 0, 0));
    // Each tool gets an icon, a hint, a left margin and a click handler. Every tool is docked to
    // the right of the variant row.
    const struct {
        TIconId Icon;
        const char* Hint;
        int Left;
        std::function<void()> OnClick;
    } variantTools[] = {{TIconId::Trash, TrNoop("Elimina la variante"), 2, [this] { ActDeleteVariant(); }},
                        {TIconId::Pencil, TrNoop("Rinomina la variante"), 2, [this] { ActRenameVariant(); }},
                        {TIconId::Plus, TrNoop("Nuova variante dai colori mostrati"), 4, [this] { ActNewVariant(); }}};
    for (const auto& tool : variantTools) {
        QToolButton* variantButton = button(variantRow, tool.Icon, tool.Hint, tool.OnClick);
        Dock(variantButton, TDockAlign::Right, QMargins(tool.Left, 0, 0, 0));
    }
    // Fills the width left by the right-docked buttons. Item 0 stands for the base palette and
    // item i for variant i - 1 (see UpdateVariantCombo and VariantComboChange).
    FVariantCombo = new QComboBox(variantRow);
    FVariantCombo->setToolTip(Q(Translate("Variante della palette mostrata e modificata")));
    Dock(FVariantCombo, TDockAlign::Client);
    FLinkRow = NewRow(nullptr, 22);
    FPaletteSection->AddContent(FLinkRow, QMargins(0, 4, 0, 0));
    FUnlinkButton = button(FLinkRow, TIconId::Close, "Scollega la palette dal file", [this] { ActUnlinkPalette(); });
    FUnlinkButton->resize(22, FUnlinkButton->height());
    Dock(FUnlinkButton, TDockAlign::Right);
    FLinkLabel = new QLabel(FLinkRow);
    FLinkLabel->setWordWrap(false);
    Dock(FLinkLabel, TDockAlign::Client, QMargins(2, 0, 0, 0));
    // Starts hidden; UpdateLinkRow decides whether it shows.
    FLinkRow->hide();
    FPaletteView = new TPaletteView;
    FPaletteSection->AddContent(FPaletteView, QMargins(2, 8, 0, 0));
    FPaletteView->SetTheme(theme);
    FPaletteView->SetContext(FHost.Context());

    FGroupsSection = FHost.AddSidePanel("groups", TIconId::PanelGroups, Translate("Gruppi"));
    HeaderTool(FGroupsSection, button(nullptr, TIconId::Plus, "Nuovo gruppo dal colore primario al secondario",
                                      [this] { ActNewGroup(); }));
    HeaderTool(FGroupsSection, button(nullptr, TIconId::Minus, "Elimina il gruppo selezionato",
                                      [this] { ActDeleteGroup(); }), 0);
    FGroupsView = new TPaletteGroupsView;
    FGroupsSection->AddContent(FGroupsView, QMargins(4, 6, 0, 0));
    FGroupsView->SetTheme(theme);
    FGroupsView->SetContext(FHost.Context());

    QObject::connect(FVariantCombo, &QComboBox::currentIndexChanged, FVariantCombo, [this] { VariantComboChange(); });
    // The entry index is ignored: editing always works on the primary colour.
    FPaletteView->OnEntryDoubleClick = [this](TPaletteView&, int32_t) { ActEditColor(); };
    FPaletteView->OnMoveEntry = [this](TPaletteView&, int32_t AFrom, int32_t ATo) { PaletteMoveEntry(AFrom, ATo); };
    // A new selection re-enables the group actions and rechecks any shown refusal, such as the one
    // from ActDeleteGroup.
    FGroupsView->OnSelectGroup = [this](TPaletteGroupsView&) {
        UpdateGroupActions();
        if (TToolContext* context = FHost.Context()) context->CheckRefusal();
    };
    // Selects the clicked group first, because ActRenameGroup reads the view's selection.
    FGroupsView->OnGroupDoubleClick = [this](TPaletteGroupsView& ASender, int32_t AGroup) {
        ASender.SetSelectedGroup(AGroup);
        ActRenameGroup();
    };

    // The labels take the theme's fonts and colours.
    ApplyLabelStyles();
    // The subscription is keyed on the section. On the section's destruction the key is passed as
    // a plain pointer, since the object is going away.
    theme->Subscribe(FPaletteSection, [this](ITheme&) { ApplyLabelStyles(); });
    QObject::connect(FPaletteSection, &QObject::destroyed, FPaletteSection,
                     [theme, section = static_cast<void*>(FPaletteSection)] { theme->Unsubscribe(section); });
}

// Runs once the menus exist. A command can have several actions, such as a menu item and a toolbar
// button, so each group keeps every one of them.
void TPalettePart::MenusBuilt()
{
    const auto actionsOf = [this](std::initializer_list<const char*> ACommands) {
        std::vector<QAction*> actions;
        for (const char* command : ACommands)
            for (QAction* action : FHost.CommandActions(command)) actions.push_back(action);
        return actions;
    };
    FLockAction = FHost.CommandAction("ActLockPalette");
    FGroupActions = actionsOf({"ActRenameGroup", "ActSortGroup", "ActDeleteGroup"});
    FVariantActions = actionsOf({"ActRenameVariant", "ActDeleteVariant"});
    FLinkActions = actionsOf({"ActUnlinkPalette", "ActReloadPalette"});
    UpdateGroupActions();
}

void TPalettePart::ApplyLabelStyles()
{
    const TThemeTokens tokens = FHost.Theme()->GetTokens();
    StyleLabel(FPaletteInfo, tokens.Fonts.MonoFamily, 11, tokens.Colors.TextMuted);
    StyleLabel(FLinkLabel, tokens.Fonts.UIFamily, 11, tokens.Colors.TextMuted);
}

// Binds both views to the new session's document. The session's palette notice is shown once and
// cleared, then the link is checked, and a non-empty result replaces the status message.
void TPalettePart::SessionBound()
{
    TDocumentSession* session = FHost.ActiveSession();
    for (TBoundView* view : std::initializer_list<TBoundView*>{FPaletteView, FGroupsView})
        if (view) view->SetDocument(FHost.Document());
    // An empty notice leaves the message standing (a warning from start-up stays readable).
    if (!session->PaletteNotice.empty()) FHost.SetStatusMessage(session->PaletteNotice);
    session->PaletteNotice.clear();
    if (const std::string notice = CheckPaletteLink(session, false, false); !notice.empty()) FHost.SetStatusMessage(notice);
    // The file's colours may have come in.
    FHost.UpdateColorLabel();
    UpdatePaletteInfo();
    UpdateGroupActions();
}

// Detaches each view that was built from both the document and the context.
void TPalettePart::Release()
{
    for (TBoundView* view : std::initializer_list<TBoundView*>{FPaletteView, FGroupsView}) {
        if (!view) continue;
        view->SetDocument(nullptr);
        view->SetContext(nullptr);
    }
}

// Shows the palette's summary and its lock state on both the menu action and the header button.
// Then the link row and the variant list are refreshed.
void TPalettePart::UpdatePaletteInfo()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document || !FPaletteInfo) return;
    FPaletteInfo->setText(Q(PaletteInfoText(document->Palette())));
    const bool locked = document->Palette().Locked();
    if (FLockAction) FLockAction->setChecked(locked);
    // The button's icon is reached through its "qmIcon" property. When that property holds no
    // pointer, the icon is left as it is.
    if (FLockButton)
        if (auto* icon = static_cast<TPixelIcon*>(FLockButton->property("qmIcon").value<void*>()))
            icon->SetIcon(locked ? TIconId::Lock : TIconId::Unlock);
    UpdateLinkRow();
    UpdateVariantCombo();
}

// Rename, sort and delete apply only while a group is selected (index 0 or more).
void TPalettePart::UpdateGroupActions()
{
    const bool selected = FGroupsView && FGroupsView->GetSelectedGroup() >= 0;
    for (QAction* action : FGroupActions) action->setEnabled(selected);
}

void TPalettePart::SetCheckView(TCheckView AView)
{
    if (FPaletteView) FPaletteView->SetCheckView(AView);
    if (FGroupsView) FGroupsView->SetCheckView(AView);
}

// Both indices are cast to uint8_t. After a successful move, the primary colour follows the moved
// entry to ATo.
void TPalettePart::PaletteMoveEntry(int32_t AFrom, int32_t ATo)
{
    TToolContext* context = FHost.Context();
    TSpriteDocument* document = context ? context->Document() : nullptr;
    THistory* history = context ? context->History() : nullptr;
    if (!document || !history) return;
    const bool done = FHost.RunPaletteCommand([&] {
        TPaletteOps(*document, *history).MoveColor(static_cast<uint8_t>(AFrom), static_cast<uint8_t>(ATo));
    });
    if (done) context->SetPrimaryIndex(static_cast<uint8_t>(ATo));
}

std::unique_ptr<TPaletteOps> TPalettePart::PaletteOps() const
{
    if (!FHost.Document() || !FHost.History()) return nullptr;
    return std::make_unique<TPaletteOps>(*FHost.Document(), *FHost.History());
}

// Runs the shared input dialog with this window's owner and theme.
bool TPalettePart::InputQuery(const std::string& ACaption, const std::vector<std::string>& APrompts,
                              std::vector<std::string>& AValues)
{
    return qm::InputQuery(FHost.DialogOwner(), FHost.Theme(), ACaption, APrompts, AValues);
}

// Returns the primary index, or 0 for "nothing to change". It returns 0 when there is no document,
// the primary is 0, or the primary is past the palette's count. A locked palette is refused only
// when ALockedText is given; duplicate and rename pass null and still work on a locked palette.
uint8_t TPalettePart::ColorToChange(const char* ALockedText)
{
    const TSpriteDocument* document = FHost.Document();
    const uint8_t primary = FHost.Context()->PrimaryIndex();
    if (!document || primary == 0 || primary > document->Palette().Count()) return 0;
    if (ALockedText && document->Palette().Locked()) {
        FHost.Context()->ShowRefusal(Translate(ALockedText));
        return 0;
    }
    return primary;
}

// A locked palette gets a refusal; a full palette gets an error naming its count.
void TPalettePart::ActAddColor()
{
    auto ops = PaletteOps();
    if (!ops) return;
    const TPalette& palette = FHost.Document()->Palette();
    if (palette.Locked()) {
        FHost.Context()->ShowRefusal(Translate("La palette è bloccata: sbloccala per aggiungere colori"));
        return;
    }
    if (palette.Count() >= palette.MaxColors()) {
        FHost.ShowError(TranslatePlural("La palette ha già %d colore, il suo limite. Il limite si cambia nelle proprietà della palette.",
                                  "La palette ha già %d colori, il suo limite. Il limite si cambia nelle proprietà della palette.",
                                  palette.Count()));
        return;
    }
    const uint8_t primary = FHost.Context()->PrimaryIndex();
    // The dialog starts from the primary colour when it is a valid entry, otherwise from a fixed
    // default.
    const TAlphaColor start = primary != 0 && primary <= palette.Count() ? palette.GetColor(primary) : 0xFFFFFFFFu;
    TFormColorEdit dialog(FHost.DialogOwner(), FHost.Theme(), Translate("Aggiungi colore"), start, "", palette.ChannelBits());
    const uint64_t identity = ActiveIdentity();
    // The result is dropped if the active document changed while the dialog was open.
    if (dialog.exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TAlphaColor color = dialog.Color();
    const std::string name = dialog.EntryName();
    uint8_t added = 0;
    // On success the new entry becomes the primary colour.
    if (FHost.RunPaletteCommand([&] { added = ops->AddColor(color, name); })) FHost.Context()->SetPrimaryIndex(added);
}

void TPalettePart::ActDuplicateColor()
{
    auto ops = PaletteOps();
    const uint8_t primary = ColorToChange(nullptr);
    if (!ops || primary == 0) return;
    uint8_t copy = 0;
    if (FHost.RunPaletteCommand([&] { copy = ops->DuplicateColor(primary); })) FHost.Context()->SetPrimaryIndex(copy);
}

// When a variant is active, the dialog shows and edits that variant's colour. Otherwise it edits
// the base colour.
void TPalettePart::ActEditColor()
{
    auto ops = PaletteOps();
    const uint8_t primary = ColorToChange(TrNoop("La palette è bloccata: sbloccala per modificare i colori"));
    if (!ops || primary == 0) return;
    const TPalette& palette = FHost.Document()->Palette();
    const int32_t variant = palette.ActiveVariant();
    const bool inVariant = variant >= 0 && variant < palette.VariantCount();
    const std::string title = inVariant ? TranslateFmt("Modifica colore %d nella variante «%s»", static_cast<int32_t>(primary),
                                                       palette.GetVariantName(variant))
                                        : TranslateFmt("Modifica colore %d", static_cast<int32_t>(primary));
    // The entry's name is shared, so it comes from the base palette in both cases.
    const TAlphaColor start = inVariant ? palette.VariantColor(variant, primary) : palette.GetColor(primary);
    TFormColorEdit dialog(FHost.DialogOwner(), FHost.Theme(), title, start, palette.GetName(primary), palette.ChannelBits());
    const uint64_t identity = ActiveIdentity();
    if (dialog.exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TAlphaColor color = dialog.Color();
    const std::string name = dialog.EntryName();
    FHost.RunPaletteCommand([&] {
        if (!inVariant) {
            ops->SetColor(primary, color, name);
            return;
        }
        // The variant's colour and the entry's name (shared by every variant) are two steps.
        ops->SetVariantColor(variant, primary, color);
        ops->RenameColor(primary, name);
    });
}

// Works even on a locked palette, because ColorToChange gets no refusal text here.
void TPalettePart::ActRenameColor()
{
    auto ops = PaletteOps();
    const uint8_t primary = ColorToChange(nullptr);
    if (!ops || primary == 0) return;
    std::vector<std::string> answer = {FHost.Document()->Palette().GetName(primary)};
    const uint64_t identity = ActiveIdentity();
    if (!InputQuery(TranslateFmt("Rinomina colore %d", static_cast<int32_t>(primary)), {Translate("Nome")}, answer) ||
        !StillActive(identity))
        return;
    FHost.RunPaletteCommand([&] { ops->RenameColor(primary, answer.front()); });
}

// replacement 0 sends the removed colour's pixels to transparency. The user is asked only when the
// colour is used in the drawing.
void TPalettePart::ActRemoveColor()
{
    auto ops = PaletteOps();
    const uint8_t primary = ColorToChange(TrNoop("La palette è bloccata: sbloccala per rimuovere colori"));
    if (!ops || primary == 0) return;
    const TPalette& palette = FHost.Document()->Palette();
    uint8_t replacement = 0;
    if (FHost.Document()->UsedIndices()[primary]) {
        // 0 means no other colour is near enough to offer, and the only choice left is
        // transparency.
        const uint8_t nearest = NearestOtherIndex(palette, primary);
        const int32_t index = primary;
        const uint64_t identity = ActiveIdentity();
        const int choice =
            nearest != 0
                ? ShowChoice(FHost.DialogOwner(), FHost.Theme(), Translate("Rimuovi colore"),
                             TranslateFmt("Il colore %d è usato nel disegno. Cosa diventano i suoi pixel?", index),
                             {TranslateFmt("Il colore più vicino (%d)", static_cast<int32_t>(nearest)), Translate("Trasparenza")},
                             0, Translate("Rimuovi"))
                : ShowChoice(FHost.DialogOwner(), FHost.Theme(), Translate("Rimuovi colore"),
                             TranslateFmt("Il colore %d è usato nel disegno. I suoi pixel diventano trasparenti.", index),
                             {Translate("Trasparenza")}, 0, Translate("Rimuovi"));
        if (choice < 0 || !StillActive(identity)) return;
        // The choice maps by position. With nearest = 5, choice 0 gives 5 and choice 1 gives 0
        // (transparent). Without a nearest colour, the single option 0 gives 0.
        replacement = nearest != 0 && choice == 0 ? nearest : 0;
    }
    FHost.RunPaletteCommand([&] { ops->RemoveColor(primary, replacement); });
}

// The group's members come from the primary and secondary indices. An empty result gets a refusal
// that stays as long as the context's pair still gives no members.
void TPalettePart::ActNewGroup()
{
    auto ops = PaletteOps();
    if (!ops) return;
    const std::vector<uint8_t> members = NewGroupMembers(FHost.Context()->PrimaryIndex(), FHost.Context()->SecondaryIndex());
    if (members.empty()) {
        FHost.Context()->ShowRefusal(Translate("Scegli come primario e secondario il primo e l'ultimo colore del gruppo"),
                                     [](const TToolContext& AContext) {
                                         return NewGroupMembers(AContext.PrimaryIndex(), AContext.SecondaryIndex()).empty();
                                     });
        return;
    }
    // The default name counts on from the existing groups: with 2 groups it offers "Gruppo 3".
    std::vector<std::string> answer = {TranslateFmt("Gruppo %d", FHost.Document()->Palette().GroupCount() + 1)};
    const uint64_t identity = ActiveIdentity();
    if (!InputQuery(TranslateFmt("Nuovo gruppo: colori da %d a %d", static_cast<int32_t>(members.front()),
                                 static_cast<int32_t>(members.back())),
                    {Translate("Nome")}, answer) ||
        !StillActive(identity))
        return;
    int32_t group = -1;
    // The view selects the new group only when the command succeeded.
    if (FHost.RunPaletteCommand([&] { group = ops->AddGroup(answer.front(), members); }) && FGroupsView)
        FGroupsView->SetSelectedGroup(group);
    UpdateGroupActions();
}

void TPalettePart::ActRenameGroup()
{
    auto ops = PaletteOps();
    const int32_t group = FGroupsView ? FGroupsView->GetSelectedGroup() : -1;
    // The index is checked against the group count before the name is read.
    if (!ops || group < 0 || group >= FHost.Document()->Palette().GroupCount()) return;
    std::vector<std::string> answer = {FHost.Document()->Palette().GetGroup(group).Name};
    const uint64_t identity = ActiveIdentity();
    if (!InputQuery(Translate("Rinomina gruppo"), {Translate("Nome")}, answer) || !StillActive(identity)) return;
    FHost.RunPaletteCommand([&] { ops->RenameGroup(group, answer.front()); });
}

// Only a negative index is refused here.
void TPalettePart::ActSortGroup()
{
    auto ops = PaletteOps();
    const int32_t group = FGroupsView ? FGroupsView->GetSelectedGroup() : -1;
    if (!ops || group < 0) return;
    FHost.RunPaletteCommand([&] { ops->SortGroup(group); });
}

void TPalettePart::ActDeleteGroup()
{
    auto ops = PaletteOps();
    if (!ops) return;
    const int32_t group = FGroupsView ? FGroupsView->GetSelectedGroup() : -1;
    if (group < 0) {
        // The groups view checks it again when its selection changes.
        FHost.Context()->ShowRefusal(Translate("Seleziona prima un gruppo con un clic sul nome"), [this](const TToolContext&) {
            return !FGroupsView || FGroupsView->GetSelectedGroup() < 0;
        });
        return;
    }
    // After a successful delete the selection is cleared, and the group actions are updated to
    // match.
    if (FHost.RunPaletteCommand([&] { ops->DeleteGroup(group); }) && FGroupsView) FGroupsView->SetSelectedGroup(-1);
    UpdateGroupActions();
}

void TPalettePart::ActPaletteProperties()
{
    auto ops = PaletteOps();
    if (!ops) return;
    TFormPaletteProperties dialog(FHost.DialogOwner(), FHost.Theme(), FHost.Document()->Palette());
    const uint64_t identity = ActiveIdentity();
    if (dialog.exec() != QDialog::Accepted || !StillActive(identity)) return;
    // Blanks are trimmed from the name. All four properties go to one command.
    const std::string name = TrimBlanks(dialog.PaletteName());
    const int limit = dialog.MaxColors();
    const int bits = dialog.ChannelBits();
    const bool locked = dialog.Locked();
    FHost.RunPaletteCommand([&] { ops->SetProperties(name, limit, bits, locked); });
    UpdatePaletteInfo();
}

// Inverts the lock as one palette command, then refreshes the info so the header icon and the menu
// check follow.
void TPalettePart::ActLockPalette()
{
    auto ops = PaletteOps();
    if (!ops) return;
    const bool locked = FHost.Document()->Palette().Locked();
    FHost.RunPaletteCommand([&] { ops->SetLocked(!locked); });
    UpdatePaletteInfo();
}

// Loads into a fresh palette, so a failed or empty read leaves the document untouched. The user
// then chooses how pixels adapt: choice 0 maps to the nearest colour, choice 1 keeps indices.
void TPalettePart::ApplyPaletteFile(const std::string& APath, const std::string& ATitle)
{
    auto ops = PaletteOps();
    if (!ops) return;
    std::unique_ptr<TPalette> loaded = TPalette::Create();
    TPaletteMeta meta;
    try {
        LoadPaletteFile(APath, *loaded, meta);
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile leggere la palette: ") + e.what());
        return;
    }
    if (loaded->Count() == 0) {
        FHost.ShowError(Translate("Il file non contiene colori"));
        return;
    }
    // A file without a palette name is named after its stem.
    const std::string name = loaded->Name().empty() ? std::filesystem::path(APath).stem().string() : loaded->Name();
    const uint64_t identity = ActiveIdentity();
    const int choice = ShowChoice(FHost.DialogOwner(), FHost.Theme(), ATitle,
                                  TranslateFmt("La palette \"%s\" ha %d colori. Come si adattano i pixel del disegno?",
                                               name, loaded->Count()),
                                  {Translate("Colore più vicino"), Translate("Stessi indici")}, 0, Translate("Applica"));
    if (choice < 0 || !StillActive(identity)) return;
    const TPaletteApplyMode mode = choice == 0 ? TPaletteApplyMode::NearestColor : TPaletteApplyMode::KeepIndices;
    // Read before applying, because WithLinkNote needs the link state from before the change.
    const bool wasLinked = FHost.Document()->Palette().Linked();
    if (!FHost.RunPaletteCommand([&] { ops->ApplyPalette(*loaded, mode, ATitle); })) return;
    FHost.SetStatusMessage(WithLinkNote(TranslatePlural("Palette %s: %d colore", "Palette %s: %d colori", loaded->Count(), name, loaded->Count()), wasLinked));
    UpdatePaletteInfo();
}

// ChoosePaletteFile is shared by import and extract; they differ only in filter and title.
void TPalettePart::ChoosePaletteFile(const std::string& AFilter, const std::string& ATitle)
{
    if (!FHost.Document()) return;
    const std::string path = ChooseOpenFile(FHost.DialogOwner(), AFilter, FHost.DefaultDialogFolder());
    if (!path.empty()) ApplyPaletteFile(path, ATitle);
}

void TPalettePart::ActImportPalette() { ChoosePaletteFile(Translate(kImportFilter), Translate("Importa palette")); }

void TPalettePart::ActExtractPalette() { ChoosePaletteFile(Translate(kExtractFilter), Translate("Estrai palette dall'immagine")); }

// Asks for a path, completes its extension from the chosen filter, and confirms overwriting that
// completed name. Paths open in a tab, or holding a project, are refused, then the palette is
// saved with empty metadata.
void TPalettePart::ActExportPalette()
{
    if (!FHost.Document()) return;
    int filter = 0;
    std::string path = ChooseSaveFileAs(FHost.DialogOwner(), Translate(kExportFilter), FHost.DefaultDialogFolder(),
                                        SafeFileNamePart(FHost.Document()->Palette().Name()), true, filter);
    if (path.empty()) return;
    const std::string chosen = path;
    path = CompletePaletteExportName(path, filter);
    // The save dialog asked about the name the user typed; an existing file under the name the
    // filter's extension completes is asked about here, and kept on Enter as on Escape.
    std::error_code error;
    if (path != chosen && std::filesystem::exists(path, error) &&
        !ShowImportReport(FHost.DialogOwner(), FHost.Theme(), Translate("Sostituire i file esistenti?"),
                          Translate("Questo export scrive questi file, che esistono già e non li ha scritti questo export. Sostituirli?"),
                          {path}, true, TrNoop("Sostituisci"), true)) {
        FHost.SetStatusMessage(Translate("Export annullato: i file esistenti restano come sono"));
        return;
    }
    // A picture or a project open in a tab, and a project file whatever its name, keep their
    // bytes, as every export leaves them.
    std::string kept = OpenTabFileAmong({path}, OpenTabFiles(FHost.Sessions()));
    // The project check covers a file that holds a project whatever its extension.
    if (kept.empty() && FileHoldsProject(path)) kept = path;
    if (!kept.empty()) {
        FHost.ShowError(Translate("Impossibile esportare la palette: ") + ExportRefusalText(kept));
        return;
    }
    try {
        SavePaletteFile(path, FHost.Document()->Palette(), TPaletteMeta{});
        FHost.SetStatusMessage(Translate("Palette esportata in ") + path);
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare la palette: ") + e.what());
    }
}

// The preset is built against the current palette and applied with the mode chosen in the dialog.
// The undo step is named from the preset.
void TPalettePart::ActPaletteLibrary()
{
    auto ops = PaletteOps();
    if (!ops || !FHost.Library()) return;
    TFormPalettePresets dialog(FHost.DialogOwner(), FHost.Theme(), *FHost.Library(), FHost.Document()->Palette());
    const uint64_t identity = ActiveIdentity();
    if (dialog.exec() != QDialog::Accepted || !dialog.Preset() || !StillActive(identity)) return;
    const TPalettePreset& preset = *dialog.Preset();
    const std::unique_ptr<TPalette> built = preset.BuildFor(FHost.Document()->Palette());
    const bool wasLinked = FHost.Document()->Palette().Linked();
    const TPaletteApplyMode mode = dialog.Mode();
    const TText step = TText::Joined(TText::Translate("Palette "), preset.DisplayText());
    if (!FHost.RunPaletteCommand([&] { ops->ApplyPalette(*built, mode, step); })) return;
    FHost.SetStatusMessage(WithLinkNote(TranslateFmt("Palette %s applicata", preset.DisplayName()), wasLinked));
    UpdatePaletteInfo();
}

// Saves a renamed clone into the personal library, leaving the document's palette unchanged.
void TPalettePart::ActSaveToLibrary()
{
    if (!FHost.Document() || !FHost.Library()) return;
    std::vector<std::string> answer = {FHost.Document()->Palette().Name()};
    const uint64_t identity = ActiveIdentity();
    if (!InputQuery(Translate("Salva nella libreria"), {Translate("Nome della palette")}, answer) || answer.front().empty() ||
        !StillActive(identity))
        return;
    try {
        const std::unique_ptr<TPalette> copy = FHost.Document()->Palette().Clone();
        const bool locked = copy->Locked();
        // The clone's lock is lifted around the rename and then restored, so the saved copy keeps
        // the document palette's lock state.
        copy->SetLocked(false);
        copy->SetPaletteName(answer.front());
        copy->SetLocked(locked);
        const std::string path = FHost.Library()->PersonalPath(*copy);
        // A library path that is open in a tab is refused through the same catch as a failed save.
        if (const std::string open = OpenTabFileAmong({path}, OpenTabFiles(FHost.Sessions())); !open.empty())
            throw ESpriteError(OpenTabRefusalText(open));
        FHost.Library()->SavePersonal(*copy, "");
        FHost.SetStatusMessage(Translate("Palette salvata in ") + path);
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile salvare la palette: ") + e.what());
    }
}

// The items are rebuilt only when their texts differ. Then the current index is set to
// ActiveVariant + 1, so -1 (base) selects item 0. FUpdatingVariants keeps VariantComboChange from
// reacting to either step.
void TPalettePart::UpdateVariantCombo()
{
    if (!FHost.Document() || !FVariantCombo) return;
    const TPalette& palette = FHost.Document()->Palette();
    const std::vector<std::string> items = VariantComboItems(palette);
    bool same = FVariantCombo->count() == static_cast<int>(items.size());
    for (size_t i = 0; same && i < items.size(); ++i)
        same = FVariantCombo->itemText(static_cast<int>(i)).toStdString() == items[i];
    FUpdatingVariants = true;
    if (!same) {
        FVariantCombo->clear();
        for (const std::string& item : items) FVariantCombo->addItem(QString::fromStdString(item));
    }
    FVariantCombo->setCurrentIndex(std::max(0, palette.ActiveVariant() + 1));
    FUpdatingVariants = false;
    const bool active = palette.ActiveVariant() >= 0;
    // Rename and delete of a variant apply only while a variant is active.
    for (QAction* action : FVariantActions) action->setEnabled(active);
}

// Item i selects variant i - 1: item 2 selects variant 1, and item 0 returns to the base (-1). The
// document's active variant is set directly, not through a palette command.
void TPalettePart::VariantComboChange()
{
    if (FUpdatingVariants || !FHost.Document() || !FVariantCombo || FVariantCombo->currentIndex() < 0) return;
    FHost.Document()->SetActiveVariant(FVariantCombo->currentIndex() - 1);
    UpdatePaletteInfo();
    FHost.UpdateColorLabel();
}

// The new variant copies the active variant's colours, or the base's when none is active. It then
// becomes active.
void TPalettePart::ActNewVariant()
{
    auto ops = PaletteOps();
    if (!ops) return;
    const TPalette& palette = FHost.Document()->Palette();
    std::vector<std::string> answer = {TranslateFmt("Variante %d", palette.VariantCount() + 1)};
    const uint64_t identity = ActiveIdentity();
    if (!InputQuery(Translate("Nuova variante"), {Translate("Nome")}, answer) || !StillActive(identity)) return;
    const int32_t source = std::max(-1, palette.ActiveVariant());
    int32_t added = -1;
    if (!FHost.RunPaletteCommand([&] { added = ops->AddVariant(answer.front(), source); })) return;
    FHost.Document()->SetActiveVariant(added);
    UpdatePaletteInfo();
    FHost.SetStatusMessage(Translate("Variante creata: i colori che modifichi ora cambiano solo in questa variante"));
}

// Returns the active variant. When none is active, a refusal is shown that stays while the
// context's document still has none. Callers stop on a negative result.
int32_t TPalettePart::ChosenVariant()
{
    const int32_t active = FHost.Document()->Palette().ActiveVariant();
    if (active < 0)
        FHost.Context()->ShowRefusal(Translate("Scegli prima una variante nell'elenco del pannello Palette"),
                                     [](const TToolContext& AContext) {
                                         return AContext.Document() && AContext.Document()->Palette().ActiveVariant() < 0;
                                     });
    return active;
}

void TPalettePart::ActRenameVariant()
{
    auto ops = PaletteOps();
    if (!ops) return;
    const int32_t active = ChosenVariant();
    if (active < 0) return;
    std::vector<std::string> answer = {FHost.Document()->Palette().GetVariantName(active)};
    const uint64_t identity = ActiveIdentity();
    if (!InputQuery(Translate("Rinomina la variante"), {Translate("Nome")}, answer) || !StillActive(identity)) return;
    FHost.RunPaletteCommand([&] { ops->RenameVariant(active, answer.front()); });
    UpdatePaletteInfo();
}

void TPalettePart::ActDeleteVariant()
{
    auto ops = PaletteOps();
    if (!ops) return;
    const int32_t active = ChosenVariant();
    if (active < 0) return;
    const std::string name = FHost.Document()->Palette().GetVariantName(active);
    // The export targets that use the variant are collected before deletion, because afterwards
    // they can no longer be found by it.
    const std::vector<std::string> users = ops->VariantTargetFiles(active);
    const auto count = static_cast<int64_t>(users.size());
    // The targets that keep it by name fail with "no longer exists" once it has gone: the click
    // asks first, naming them (capture mode asks nothing).
    if (!users.empty() && !FHost.StartOptions().CaptureMode) {
        const uint64_t identity = ActiveIdentity();
        if (!ShowImportReport(FHost.DialogOwner(), FHost.Theme(), Translate("Elimina la variante"),
                              TranslatePlural("La variante «%s» la usa %d destinazione d'export, che non riuscirà finché non scegli altri colori. Eliminarla?",
                                              "La variante «%s» la usano %d destinazioni d'export, che non riusciranno finché non scegli altri colori. Eliminarla?",
                                              count, name, count),
                              users, true, TrNoop("Elimina")) ||
            !StillActive(identity))
            return;
    }
    // A refused delete still refreshes the info, so the combo and actions match the palette.
    if (!FHost.RunPaletteCommand([&] { ops->DeleteVariant(active); })) {
        UpdatePaletteInfo();
        return;
    }
    // After deletion the base palette is shown again.
    FHost.Document()->SetActiveVariant(-1);
    UpdatePaletteInfo();
    // The targets that kept it by name now fail with "no longer exists": said here, where it began.
    if (!users.empty()) {
        std::string list;
        // The names are joined with ", ": for targets a.png and b.png the list reads "a.png,
        // b.png".
        for (const std::string& file : users) list += (list.empty() ? "" : ", ") + file;
        FHost.SetStatusMessage(TranslatePlural(
            "Variante «%s» eliminata: la usava la destinazione d'export %s, che non riuscirà finché non scegli altri colori",
            "Variante «%s» eliminata: la usavano le destinazioni d'export %s, che non riusciranno finché non scegli altri colori",
            count, name, list));
    }
}

} // namespace qm
