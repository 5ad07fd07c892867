#pragma once
// The "Palette" and "Gruppi" side panels and the Palette menu: colours, groups, properties and
// lock; palette files, the library and the variants; and the link between the palette and a GIMP
// palette file (UPalettePartLink.cpp), whose state the palette panel shows in its link row.

#include "mainwindow/UWindowPart.h"
#include "operations/UPaletteLinkCheck.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QToolButton;

namespace qm {

class TPaletteGroupsView;
class TPaletteOps;
class TPaletteView;
class TSidePanel;
enum class TCheckView;

class TPalettePart final : public TWindowPart, public IPaletteFiles {
public:
    explicit TPalettePart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void BuildWidgets() override;
    void MenusBuilt() override;
    void SessionBound() override;
    void DocumentChanged() override { UpdatePaletteInfo(); }
    void Retranslated() override { UpdatePaletteInfo(); }
    void Release() override;

    // The header's count and lock, the link row and the variant list follow the palette.
    void UpdatePaletteInfo();
    // The group commands are enabled while a group is selected.
    void UpdateGroupActions();
    // The colour check shows in the palette and group views too.
    void SetCheckView(TCheckView AView);
    // A drag in the palette view moves an entry; the moved colour becomes the primary one.
    void PaletteMoveEntry(int32_t AFrom, int32_t ATo);

    void ActAddColor();
    void ActDuplicateColor();
    void ActEditColor();
    void ActRenameColor();
    void ActRemoveColor();
    void ActNewGroup();
    void ActRenameGroup();
    void ActSortGroup();
    void ActDeleteGroup();
    void ActPaletteProperties();
    void ActLockPalette();
    void ActImportPalette();
    void ActExtractPalette();
    void ActExportPalette();
    void ActPaletteLibrary();
    void ActSaveToLibrary();
    void ActNewVariant();
    void ActRenameVariant();
    void ActDeleteVariant();
    // Applies a palette file to the document, asking how the pixels follow.
    void ApplyPaletteFile(const std::string& APath, const std::string& ATitle) override;

    // The linked palette file (UPalettePartLink.cpp).
    void ActLinkPalette();
    void ActReloadPalette();
    void ActUnlinkPalette();
    void LinkPaletteFile(const std::string& APath) override;
    // Takes the file's colours into a session whose linked file changed on disk (asking when both
    // sides changed); answers the notice for the status line, "" when nothing happened.
    std::string CheckPaletteLink(TDocumentSession* ASession, bool ADirect, bool AForce);
    // Before a save: writes the palette to its linked file (asking when the file changed too);
    // false when the user stopped the save.
    bool SaveLinkedPalette() override;
    // Brings the other tabs linked to APath in step; answers the notice for the status line.
    std::string SyncOtherLinkedSessions(const std::string& APath) override;
    // The window became the active one: the linked file may have changed meanwhile.
    void WindowActivated();

    TPaletteView* PaletteView() const { return FPaletteView; }
    TPaletteGroupsView* GroupsView() const { return FGroupsView; }
    QComboBox* VariantCombo() const { return FVariantCombo; }
    QWidget* LinkRow() const { return FLinkRow; }
    QLabel* LinkLabel() const { return FLinkLabel; }

private:
    std::unique_ptr<TPaletteOps> PaletteOps() const;
    // The primary colour a colour command works on; 0 when none is chosen, and when ALockedText
    // is given and the palette is locked (the text then goes to the status line).
    uint8_t ColorToChange(const char* ALockedText);
    bool InputQuery(const std::string& ACaption, const std::vector<std::string>& APrompts,
                    std::vector<std::string>& AValues);
    void ChoosePaletteFile(const std::string& AFilter, const std::string& ATitle);
    void UpdateVariantCombo();
    // The variant shown, or -1 (with a hint on the status line) when the palette's own colours are.
    int32_t ChosenVariant();
    void VariantComboChange();
    void UpdateLinkRow();
    void ApplyLabelStyles();
    TLinkConflictChoice AskLinkConflict(TDocumentSession& ASession, const std::string& AFileName);

    TSidePanel* FPaletteSection = nullptr;
    TPaletteView* FPaletteView = nullptr;
    QLabel* FPaletteInfo = nullptr;
    QToolButton* FLinkButton = nullptr;
    QToolButton* FLockButton = nullptr;
    QComboBox* FVariantCombo = nullptr;
    QWidget* FLinkRow = nullptr;
    QLabel* FLinkLabel = nullptr;
    QToolButton* FUnlinkButton = nullptr;
    TSidePanel* FGroupsSection = nullptr;
    TPaletteGroupsView* FGroupsView = nullptr;
    // The menu actions the panel's state enables or checks.
    QAction* FLockAction = nullptr;
    std::vector<QAction*> FGroupActions, FVariantActions, FLinkActions;
    bool FUpdatingVariants = false;
    bool FCheckingLink = false;
};

} // namespace qm
