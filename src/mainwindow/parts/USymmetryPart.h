#pragma once
// Painting symmetry: the four entries of the "Simmetria" submenu, checked like radio items, the
// position of the axes, and the isometric symmetry that mirrors across the grid's origin and
// swaps the side faces.

#include "mainwindow/UWindowPart.h"

namespace qm {

enum class TSymmetryMode;

class TSymmetryPart final : public TWindowPart {
public:
    explicit TSymmetryPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void MenusBuilt() override;
    void SessionBound() override { UpdateActions(); }
    void DocumentChanged() override { UpdateActions(); }

    void ActSymmetry();
    void ActAxisPosition();
    void ActIsoSymmetry();
    // Sets the context's symmetry (the faces no longer swap) and checks its menu entry.
    void SetSymmetryMode(TSymmetryMode AMode);

private:
    // The isometric symmetry is there only on the isometric grid.
    void UpdateActions();
};

} // namespace qm
