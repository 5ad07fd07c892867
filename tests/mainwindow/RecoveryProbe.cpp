// A test program, never shipped: the editor's window as the editor starts it, which once its
// documents are open draws one pencil dot of the primary colour at (0, 0) of the active
// document, writes the recovery snapshots at once and says on standard output when they are on
// disk. The crash-recovery test kills it there.

#include "mainwindow/UEditorApplication.h"
#include "mainwindow/UFormMain.h"
#include "mainwindow/UWindowAutosave.h"
#include "model/ULocalization.h"
#include "tools/UToolContext.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qm::RunEditor(argc, argv, args, [](qm::TFormMain& AForm) {
        qm::TToolContext* context = AForm.Context();
        if (!context) return;
        AForm.RunDocumentCommand([context] {
            if (!context->BeginEdit()) return;
            context->Plot(0, 0, std::max<uint8_t>(1, context->PrimaryIndex()));
            context->CommitEdit(qm::Translate("Matita"));
        });
        // Snapshots are written off the interface thread: wait for them before saying so.
        const int32_t started = AForm.Autosave().AutosaveTick();
        AForm.Autosave().FinishAutosaveWrites();
        if (started > 0) std::cout << "snapshot written" << std::endl;
    });
}
