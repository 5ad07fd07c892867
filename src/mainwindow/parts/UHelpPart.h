#pragma once
// The "?" menu and the support commands: the command search, the guide, the samples, the error
// report, the donation (its menu item and the button at the right end of the options row) and
// the About box.

#include "mainwindow/UWindowPart.h"

class QToolButton;

namespace qm {

class THelpPart final : public TWindowPart {
public:
    explicit THelpPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    // The donation button in the options row.
    void BuildWidgets() override;
    // Without a donation address the donation item and button stay hidden.
    void MenusBuilt() override;

    // Every registered command and every tool the toolbox shows, searched by name; the chosen
    // one runs.
    void ActCommandSearch();
    // The guide with the current shortcuts; its button leads to the shortcut editor.
    void ActHelp();
    // Copies the bundled samples into the user's folder (those missing) and opens the one chosen.
    void ActOpenSample();
    void ActReportBug();
    void OpenDonatePage();
    // Asks first, then opens the donation page.
    void AskDonation();
    void ActAbout();

private:
    // The tools the toolbox shows now: the map tools in map mode, else the pixel tools.
    TToolRegistry& ShownTools() const;
    QToolButton* FBeerButton = nullptr;
};

} // namespace qm
